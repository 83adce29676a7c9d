#!/usr/bin/env python3
"""Writes the factory presets, resources/presets/<name>.zembra, from the recipes in
tools/presets/recipes/*.recipe.

A recipe names a preset, its category, its gesture count and the older state shape it is written
in, and lists per pad the values that differ from the defaults (tools/README.md describes the
format; the comment at the top of every recipe describes its sound). The generator checks every value
against its parameter's range, turns choice names into indices, makes sure the pads of a preset
all differ from each other, and writes the XML of a "ZembraState" tree the way the framework
writes a preset file (UTF-8 declaration, CR LF line ends, attributes wrapped after 60 columns).

Usage: python3 tools/presets/make_presets.py [--check] [recipe ...]
  --check   write nothing; fail when a written file would differ from the one in resources/presets
Only the Python standard library is used.
"""

import argparse
import math
import os
import shlex
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
RECIPE_DIR = os.path.join(ROOT, "tools", "presets", "recipes")
OUTPUT_DIR = os.path.join(ROOT, "resources", "presets")

# --------------------------------------------------------------------------------------------------
# The 72 parameters in creation order: id, kind, lowest, highest, interval, default, choices.
DIVISIONS = ["1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64"]


def _switch(pid, default):
    return (pid, "switch", 0.0, 1.0, 1.0, float(default), None)


def _choice(pid, choices, default):
    return (pid, "choice", 0.0, float(len(choices) - 1), 1.0, float(default), choices)


def _float(pid, lo, hi, step, default):
    return (pid, "float", float(lo), float(hi), step, float(default), None)


def _percent(pid, default):
    return _float(pid, 0, 100, 0.1, default)


PARAMETERS = [
    _switch("global.enabled", 1),
    _percent("global.dryWet", 100),
    _float("global.outputGain", -24, 6, 0.1, 0),
    _choice("global.triggerMode", ["MIDI", "Auto"], 0),
    _choice("global.gestureLength", ["1/16", "1/8", "1/4", "1/2", "1 Bar", "2 Bars", "4 Bars", "Hold"], 7),
    _choice("global.quantize", ["Off", "1/32", "1/16", "1/8", "1/4", "1/2", "1 Bar"], 2),
    _switch("global.latch", 0),
    _switch("global.limiter", 1),
    _switch("stutter.trigger", 0),
    _percent("macro.repeat", 50),
    _switch("macro.repeatDiv", 1),
    _percent("macro.movement", 50),
    _percent("macro.space", 50),
    _percent("macro.destroy", 0),
    _switch("stutter.on", 1),
    _choice("stutter.division", DIVISIONS, 3),
    _choice("stutter.divisionType", ["Straight", "Dotted", "Triplet"], 0),
    _float("stutter.smoothing", 1, 50, 0.1, 8),
    _switch("stutter.reverse", 0),
    _switch("gate.on", 0),
    _choice("gate.division", DIVISIONS, 4),
    _percent("gate.depth", 100),
    _float("gate.attack", 0.1, 50, 0.1, 2),
    _float("gate.release", 1, 200, 0.1, 30),
    ("gate.pattern", "int", 0.0, 255.0, 1.0, 85.0, None),
    _switch("filter.on", 0),
    _choice("filter.type", ["Low-pass", "High-pass", "Band-pass"], 0),
    _float("filter.cutoff", 40, 18000, 1, 1200),
    _percent("filter.resonance", 30),
    _float("filter.mod", -4, 4, 0.1, 2),
    _switch("pitch.on", 0),
    _float("pitch.semitones", -24, 24, 0.01, -12),
    _float("pitch.glide", 0, 500, 0.1, 80),
    _switch("delay.on", 0),
    _choice("delay.division", DIVISIONS, 3),
    _percent("delay.feedback", 40),
    _float("delay.filterFreq", 200, 18000, 1, 4000),
    _percent("delay.mix", 35),
    _switch("delay.pingpong", 1),
    _switch("crush.on", 0),
    _float("crush.bits", 2, 16, 0.1, 8),
    _float("crush.rate", 1, 50, 1, 4),
    _percent("crush.mix", 100),
    _switch("tape.on", 0),
    _percent("tape.curve", 50),
    _switch("reverb.on", 0),
    _percent("reverb.size", 50),
    _percent("reverb.damp", 50),
    _percent("reverb.mix", 30),
    _switch("divide.on", 0),
    _choice("divide.factor", ["/2", "/3", "x2"], 0),
    _choice("divide.bars", ["1 Bar", "2 Bars", "4 Bars"], 0),
    _float("divide.smoothing", 1, 80, 0.1, 15),
    _switch("flanger.on", 0),
    _float("flanger.rate", 0.02, 10, 0.01, 0.25),
    _float("flanger.depth", 0.5, 15, 0.1, 6),
    _percent("flanger.feedback", 30),
    _percent("flanger.mix", 50),
    _switch("flanger.stereo", 1),
    _switch("drive.on", 0),
    _percent("drive.amount", 35),
    _percent("drive.tone", 50),
    _percent("drive.mix", 100),
    _switch("ringmod.on", 0),
    _float("ringmod.freq", 1, 4000, 0.1, 220),
    _percent("ringmod.mix", 60),
    _choice("motion.target", ["Off", "Filter Cutoff", "Pitch", "Gate Depth", "Crush Mix", "Delay Mix", "Volume"], 0),
    _choice("motion.shape", ["Line", "Accel", "Decel", "S-Curve", "Impulse", "Random"], 0),
    _choice("motion.direction", ["Up", "Down", "Up-Down"], 0),
    _percent("motion.amount", 50),
    _float("clock.bpm", 40, 240, 0.01, 120),
    _switch("link.enabled", 0),
]
PARAM = {p[0]: p for p in PARAMETERS}
assert len(PARAMETERS) == 72

# The 60 gesture values in value-index order; the other 12 parameters are global.
GESTURE_IDS = [
    "stutter.on", "stutter.division", "stutter.divisionType", "stutter.smoothing", "stutter.reverse",
    "gate.on", "gate.division", "gate.depth", "gate.attack", "gate.release", "gate.pattern",
    "filter.on", "filter.type", "filter.cutoff", "filter.resonance", "filter.mod",
    "pitch.on", "pitch.semitones", "pitch.glide",
    "delay.on", "delay.division", "delay.feedback", "delay.filterFreq", "delay.mix", "delay.pingpong",
    "crush.on", "crush.bits", "crush.rate", "crush.mix",
    "tape.on", "tape.curve",
    "reverb.on", "reverb.size", "reverb.damp", "reverb.mix",
    "divide.on", "divide.factor", "divide.bars", "divide.smoothing",
    "flanger.on", "flanger.rate", "flanger.depth", "flanger.feedback", "flanger.mix", "flanger.stereo",
    "drive.on", "drive.amount", "drive.tone", "drive.mix",
    "ringmod.on", "ringmod.freq", "ringmod.mix",
    "motion.target", "motion.shape", "motion.direction", "motion.amount",
    "macro.repeat", "macro.movement", "macro.space", "macro.destroy",
]
assert len(GESTURE_IDS) == 60 and all(g in PARAM for g in GESTURE_IDS)
GLOBAL_IDS = [p[0] for p in PARAMETERS if p[0] not in GESTURE_IDS]

PAD_NOTE_NAMES = ["C1", "C#1", "D1", "D#1", "E1", "F1", "F#1", "G1",
                  "G#1", "A1", "A#1", "B1", "C2", "C#2", "D2", "D#2"]
PAD_KEYS = "QZSEDFTGYHUJKOLP"
PADS_PER_BANK = 16


def module_ids(*modules):
    return [p[0] for p in PARAMETERS if p[0].split(".")[0] in modules]


# --------------------------------------------------------------------------------------------------
# State shapes of the older versions the factory presets were saved with.
class Shape:
    def __init__(self, title, missing_params, missing_values, gesture_meta, legacy_names,
                 legacy_active_bank, root):
        self.title = title
        self.params = [p[0] for p in PARAMETERS if p[0] not in missing_params]
        self.values = [g for g in GESTURE_IDS if g not in missing_values]
        self.gesture_meta = gesture_meta  # which of "name" and "colour" a GESTURE carries
        self.legacy_names = legacy_names  # gestures named "G1", "G2", ...
        self.legacy_active_bank = legacy_active_bank  # "GESTURES" carries "activeBank"
        self.root = root  # (property, value) pairs besides the category and the macro mappings


def _pad_keys(count):
    return [("padKey%d" % i, str(ord(PAD_KEYS[i]))) for i in range(count)]


SHAPES = {
    # The first release: no flanger, drive, ring modulator or motion, no internal clock or Link;
    # gestures carry a "G<n>" name and their 43 values.
    "1.0": Shape("1.0", module_ids("flanger", "drive", "ringmod", "motion") + ["clock.bpm", "link.enabled"],
                 module_ids("flanger", "drive", "ringmod", "motion"), ("name",), True, True,
                 [("uiAdvancedMode", "0"), ("uiTheme", "0")] + _pad_keys(12)),
    # Flanger and motion arrive, gestures get a colour and names of their own; no "Repeat Div"
    # switch yet.
    "1.1": Shape("1.1", module_ids("drive", "ringmod") + ["macro.repeatDiv", "clock.bpm", "link.enabled"],
                 module_ids("drive", "ringmod"), ("name", "colour"), False, True,
                 [("uiAdvancedMode", "1"), ("uiTheme", "0"), ("uiGreenAccent", "0")] + _pad_keys(12)),
    # "Repeat Div" arrives; "GESTURES" no longer carries the active bank.
    "1.2": Shape("1.2", module_ids("drive", "ringmod") + ["clock.bpm", "link.enabled"],
                 module_ids("drive", "ringmod"), ("name", "colour"), False, False,
                 [("generateIntensity", "1"), ("uiTheme", "1"), ("uiGreenAccent", "0")] + _pad_keys(12)),
    # Drive and ring modulator arrive: every gesture value, 62 properties per gesture.
    "1.3": Shape("1.3", ["clock.bpm", "link.enabled"], [], ("name", "colour"), False, False,
                 [("generateIntensity", "1"), ("generateLocks", "0"), ("uiTheme", "1")]),
    # A 1.3 state whose banks came from a 1.2 bank file: 53 properties per gesture, the values only.
    "1.3-bankfile": Shape("1.3-bankfile", ["clock.bpm", "link.enabled"], module_ids("drive", "ringmod"), (),
                          False, False, [("generateIntensity", "1"), ("generateLocks", "0"), ("uiTheme", "1")]),
}
EXPECTED_COUNTS = {"1.0": (53, 43), "1.1": (62, 53), "1.2": (63, 53), "1.3": (70, 60), "1.3-bankfile": (70, 53)}
for _name, (_params, _values) in EXPECTED_COUNTS.items():
    assert len(SHAPES[_name].params) == _params and len(SHAPES[_name].values) == _values, _name

LEGACY_MACRO_MAPPINGS = 4  # "macroCC0".."macroCC3", kept at -1: no controller


# --------------------------------------------------------------------------------------------------
class RecipeError(Exception):
    pass


def snap(pid, value):
    """Rounds a value to its parameter's interval and checks it against the range."""
    _, kind, lo, hi, step, _, _ = PARAM[pid]
    if isinstance(value, float) and (math.isnan(value) or math.isinf(value)):
        raise RecipeError("%s: %r is not a number" % (pid, value))
    snapped = round(round(value / step) * step, 6)
    if kind != "float":
        snapped = float(int(round(snapped)))
    if snapped < lo - 1e-9 or snapped > hi + 1e-9:
        raise RecipeError("%s: %s lies outside %s..%s" % (pid, format_number(snapped), lo, hi))
    return snapped


def parse_value(pid, text):
    """A recipe value: a number, a choice name, on/off for a switch, or an 8-step gate pattern
    written with x (open) and . (closed), first step first."""
    if pid not in PARAM:
        raise RecipeError("unknown parameter %r" % pid)
    _, kind, _, _, _, _, choices = PARAM[pid]
    if kind == "switch" and text.lower() in ("on", "off", "true", "false"):
        return 1.0 if text.lower() in ("on", "true") else 0.0
    if kind == "choice" and text in choices:
        return snap(pid, float(choices.index(text)))
    if pid == "gate.pattern" and len(text) == 8 and set(text) <= set("x."):
        return float(sum(1 << i for i, c in enumerate(text) if c == "x"))
    try:
        number = float(text)
    except ValueError:
        extra = (" (choices: %s)" % ", ".join(choices)) if choices else ""
        raise RecipeError("%s: cannot read %r%s" % (pid, text, extra))
    return snap(pid, number)


def parse_assignments(tokens, allowed):
    values = {}
    for token in tokens:
        if "=" not in token:
            raise RecipeError("expected id=value, found %r" % token)
        pid, text = token.split("=", 1)
        if pid not in allowed:
            raise RecipeError("%r cannot be set here" % pid)
        values[pid] = parse_value(pid, text)
    return values


class Section:
    """One bank of pads: listed pad by pad, or derived from another bank."""

    def __init__(self, bank, source=None, overrides=None):
        self.bank = bank
        self.source = source
        self.overrides = overrides or {}
        self.base = {}
        self.columns = {}  # id -> ("ramp", a, b) or ("each", [values])
        self.names = None
        self.pads = []  # (name, overrides)


class Recipe:
    def __init__(self, path):
        self.path = path
        self.name = None
        self.category = None
        self.shape = None
        self.gestures = None
        self.selected = 0
        self.valueless = []
        self.globals = {}
        self.base = {}
        self.sections = []
        self._parse()

    def _parse(self):
        with open(self.path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        for number, line in enumerate(lines, 1):
            try:
                tokens = shlex.split(line, comments=True)
            except ValueError as e:
                raise RecipeError("%s:%d: %s" % (self.path, number, e))
            if not tokens:
                continue
            try:
                self._directive(tokens[0], tokens[1:])
            except RecipeError as e:
                raise RecipeError("%s:%d: %s" % (self.path, number, e))
        for field in ("name", "category", "shape", "gestures"):
            if getattr(self, field) is None:
                raise RecipeError("%s: no %r line" % (self.path, field))

    def _section(self):
        if not self.sections:
            self.sections.append(Section(0))
        return self.sections[-1]

    def _directive(self, word, args):
        if word == "name":
            self.name = " ".join(args)
        elif word == "category":
            text = " ".join(args)
            self.category = "" if text == "(none)" else text
        elif word == "shape":
            if len(args) != 1 or args[0] not in SHAPES:
                raise RecipeError("shape must be one of %s" % ", ".join(SHAPES))
            self.shape = SHAPES[args[0]]
        elif word == "gestures":
            if args not in (["12"], ["64"]):
                raise RecipeError("gestures must be 12 or 64")
            self.gestures = int(args[0])
        elif word == "selected":
            self.selected = None if args == ["none"] else int(args[0])
        elif word == "valueless":
            for pid in args:
                if pid not in PARAM:
                    raise RecipeError("unknown parameter %r" % pid)
            self.valueless += args
        elif word == "global":
            self.globals.update(parse_assignments(args, GLOBAL_IDS))
        elif word == "base":
            target = self.base if not self.sections else self._section().base
            target.update(parse_assignments(args, GESTURE_IDS))
        elif word == "bank":
            if not args:
                raise RecipeError("bank needs a number")
            bank = int(args[0])
            rest = args[1:]
            source = None
            if rest[:1] == ["from"]:
                source = int(rest[1])
                rest = rest[2:]
            if any(s.bank == bank for s in self.sections):
                raise RecipeError("bank %d given twice" % bank)
            self.sections.append(Section(bank, source, parse_assignments(rest, GESTURE_IDS)))
        elif word in ("ramp", "each"):
            if not args:
                raise RecipeError("%s needs an id" % word)
            pid, texts = args[0], args[1:]
            section = self._section()
            if pid == "name" and word == "each":
                section.names = texts
                return
            if pid not in GESTURE_IDS:
                raise RecipeError("%r is not a gesture value" % pid)
            if pid in section.columns:
                raise RecipeError("%s has a ramp or list already" % pid)
            if word == "ramp":
                if len(texts) != 2:
                    raise RecipeError("ramp needs a first and a last value")
                section.columns[pid] = ("ramp", parse_value(pid, texts[0]), parse_value(pid, texts[1]))
            else:
                section.columns[pid] = ("each", [parse_value(pid, t) for t in texts])
        elif word == "pad":
            if not args:
                raise RecipeError("pad needs a name")
            section = self._section()
            if section.source is not None:
                raise RecipeError("a derived bank takes no pad lines")
            section.pads.append((args[0], parse_assignments(args[1:], GESTURE_IDS)))
        else:
            raise RecipeError("unknown directive %r" % word)

    # ----------------------------------------------------------------------------------------------
    def build_pads(self):
        """Returns the stored gestures in slot order as (name, {id: value}) with all 60 values."""
        defaults = {pid: PARAM[pid][5] for pid in GESTURE_IDS}
        banks = {}
        for section in self.sections:
            if section.source is not None:
                if section.source not in banks:
                    raise RecipeError("bank %d derives from bank %d, which comes later or is missing"
                                      % (section.bank, section.source))
                source = banks[section.source]
                pads = [(name, dict(values)) for name, values in source]
                for _, values in pads:
                    values.update(section.base)
                    values.update(section.overrides)
            else:
                pads = []
                for name, overrides in section.pads:
                    values = dict(defaults)
                    values.update(self.base)
                    values.update(section.base)
                    pads.append((name, values, overrides))
            count = len(pads)
            for pid, column in section.columns.items():
                if column[0] == "each" and len(column[1]) != count:
                    raise RecipeError("bank %d: %s lists %d values for %d pads"
                                      % (section.bank, pid, len(column[1]), count))
                for i, pad in enumerate(pads):
                    if column[0] == "ramp":
                        t = i / (count - 1) if count > 1 else 0.0
                        pad[1][pid] = snap(pid, column[1] + (column[2] - column[1]) * t)
                    else:
                        pad[1][pid] = column[1][i]
            if section.source is None:
                pads = [(name, values) for name, values, _ in pads]
                for (_, values), (_, overrides) in zip(pads, section.pads):
                    values.update(overrides)
            if section.names is not None:
                if len(section.names) != count:
                    raise RecipeError("bank %d: %d names for %d pads" % (section.bank, len(section.names), count))
                pads = [(section.names[i], values) for i, (_, values) in enumerate(pads)]
            banks[section.bank] = pads

        expected_banks = self.gestures // PADS_PER_BANK if self.gestures == 64 else 1
        pads_per_bank = PADS_PER_BANK if self.gestures == 64 else self.gestures
        if sorted(banks) != list(range(expected_banks)):
            raise RecipeError("%s: expected banks 0..%d" % (self.name, expected_banks - 1))
        result = []
        for bank in range(expected_banks):
            if len(banks[bank]) != pads_per_bank:
                raise RecipeError("%s: bank %d has %d pads, expected %d"
                                  % (self.name, bank, len(banks[bank]), pads_per_bank))
            result += banks[bank]
        return result


# --------------------------------------------------------------------------------------------------
def format_number(value):
    """A number as the framework writes a double property: whole numbers with ".0"."""
    if value == int(value):
        return "%d.0" % int(value)
    return repr(round(value, 6))


def property_name(pid):
    return pid.replace(".", "_")


LEGAL = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:-()_+=?!$#@[]/|*%~{}'\\")


def escape(text):
    out = []
    for c in text:
        if c in LEGAL:
            out.append(c)
        else:
            out.append({"&": "&amp;", '"': "&quot;", ">": "&gt;", "<": "&lt;"}.get(c, "&#%d;" % ord(c)))
    return "".join(out)


NEW_LINE = "\r\n"
LINE_WRAP = 60


def write_element(out, tag, attributes, children, indent):
    """Writes an element as juce::XmlElement::writeTo does with its default text format."""
    out.append(" " * indent + "<" + tag)
    attribute_indent = indent + len(tag) + 1
    line_length = 0
    for key, value in attributes:
        if line_length > LINE_WRAP:
            out.append(NEW_LINE + " " * attribute_indent)
            line_length = 0
        text = ' %s="%s"' % (key, escape(value))
        out.append(text)
        line_length += len(text)
    if children:
        out.append(">")
        for child in children:
            out.append(NEW_LINE)
            write_element(out, child[0], child[1], child[2], indent + 2)
        out.append(NEW_LINE + " " * indent + "</" + tag + ">")
    else:
        out.append("/>")


def check_distinct(recipe, rows):
    defaults = tuple(PARAM[pid][5] for pid in recipe.shape.values)
    seen = {}
    for slot, row in enumerate(rows):
        key = tuple(row[pid] for pid in recipe.shape.values)
        if key in seen:
            raise RecipeError("%s: gestures %d and %d are the same" % (recipe.name, seen[key] + 1, slot + 1))
        if recipe.gestures < 64 and key == defaults:
            raise RecipeError("%s: gesture %d is the default gesture, like the pads the repair adds"
                              % (recipe.name, slot + 1))
        seen[key] = slot


def render(recipe):
    shape = recipe.shape
    pads = recipe.build_pads()
    rows = [values for _, values in pads]

    for slot, (name, values) in enumerate(pads):
        for pid in GESTURE_IDS:
            if pid not in shape.values and values[pid] != PARAM[pid][5]:
                raise RecipeError("%s: gesture %d (%s) sets %s, which state shape %s does not carry"
                                  % (recipe.name, slot + 1, name, pid, shape.title))
    check_distinct(recipe, rows)

    selected = recipe.selected if recipe.selected is not None else 0
    if not 0 <= selected < PADS_PER_BANK:
        raise RecipeError("%s: selected must be 0..15" % recipe.name)
    live = rows[selected] if selected < len(rows) else {pid: PARAM[pid][5] for pid in GESTURE_IDS}

    for pid in recipe.valueless:
        if pid not in shape.params:
            raise RecipeError("%s: valueless %s is not a parameter of shape %s" % (recipe.name, pid, shape.title))
    for pid in recipe.globals:
        if pid not in shape.params:
            raise RecipeError("%s: %s is not a parameter of shape %s" % (recipe.name, pid, shape.title))

    # The framework keeps its "PARAM" children in the order of its parameter map: sorted by id.
    param_children = []
    for pid in sorted(shape.params):
        if pid in recipe.valueless:
            param_children.append(("PARAM", [("id", pid)], []))
            continue
        if pid in GESTURE_IDS:
            value = live[pid] if pid in shape.values else PARAM[pid][5]
        else:
            value = recipe.globals.get(pid, PARAM[pid][5])
        param_children.append(("PARAM", [("id", pid), ("value", format_number(value))], []))

    gesture_children = []
    for slot, (name, values) in enumerate(pads):
        attributes = []
        if "name" in shape.gesture_meta:
            attributes.append(("name", "G%d" % (slot + 1) if shape.legacy_names else name))
        if "colour" in shape.gesture_meta:
            attributes.append(("colour", str(slot % PADS_PER_BANK)))
        for pid in shape.values:
            attributes.append((property_name(pid), format_number(values[pid])))
        gesture_children.append(("GESTURE", attributes, []))

    gestures_attributes = []
    if recipe.selected is not None:
        gestures_attributes.append(("selectedGesture", str(recipe.selected)))
    if shape.legacy_active_bank:
        gestures_attributes.append(("activeBank", "0"))

    root_attributes = [("currentPresetName", recipe.name), ("presetCategory", recipe.category)]
    root_attributes += shape.root
    root_attributes += [("macroCC%d" % i, "-1") for i in range(LEGACY_MACRO_MAPPINGS)]

    children = param_children + [("GESTURES", gestures_attributes, gesture_children)]
    out = ['<?xml version="1.0" encoding="UTF-8"?>' + NEW_LINE + NEW_LINE]
    write_element(out, "ZembraState", root_attributes, children, 0)
    out.append(NEW_LINE)
    return "".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true", help="compare with resources/presets, write nothing")
    parser.add_argument("recipes", nargs="*", help="recipe files (default: every recipe)")
    args = parser.parse_args()

    paths = args.recipes or sorted(os.path.join(RECIPE_DIR, f) for f in os.listdir(RECIPE_DIR)
                                   if f.endswith(".recipe"))
    names = set()
    stale = []
    try:
        for path in paths:
            recipe = Recipe(path)
            if recipe.name in names:
                raise RecipeError("%s: preset %r named twice" % (path, recipe.name))
            names.add(recipe.name)
            text = render(recipe)
            target = os.path.join(OUTPUT_DIR, recipe.name + ".zembra")
            if args.check:
                try:
                    with open(target, "rb") as f:
                        same = f.read() == text.encode("utf-8")
                except OSError:
                    same = False
                if not same:
                    stale.append(target)
                continue
            os.makedirs(OUTPUT_DIR, exist_ok=True)
            with open(target, "wb") as f:
                f.write(text.encode("utf-8"))
            print("wrote %s (%d bytes)" % (os.path.relpath(target, ROOT), len(text)))
    except RecipeError as e:
        print("error: %s" % e, file=sys.stderr)
        return 1
    if stale:
        for target in stale:
            print("out of date: %s" % os.path.relpath(target, ROOT), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

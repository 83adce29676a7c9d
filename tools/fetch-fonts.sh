#!/usr/bin/env bash
# Fetches the five embedded fonts and their licences into resources/fonts/.
#
# The fonts are the published Chakra Petch Medium, SemiBold and Bold, Share Tech Mono Regular and
# Zilla Slab Medium Italic, all under the SIL Open Font License 1.1. Debian does not package them;
# the npm registry's Google-fonts packages ship the TTF files together with the licence text. The
# packages are unpacked in a scratch folder under /tmp (never in the repository), each font is
# checked against the family and style its name table must say, and only then copied.
#
# Run by hand from anywhere (needs npm, tar and python3); the build never runs it. The package
# versions are pinned so that a second run gives the same files.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="$repo/resources/fonts"

chakra_petch_package="@expo-google-fonts/chakra-petch@0.4.1"
share_tech_mono_package="@expo-google-fonts/share-tech-mono@0.4.1"
zilla_slab_package="@expo-google-fonts/zilla-slab@0.4.1"

scratch="$(mktemp -d /tmp/quillmoor-fonts-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT

# unpack PACKAGE FOLDER: npm pack into the scratch folder, unpacked to scratch/FOLDER.
unpack() {
    local tarball
    tarball="$(cd "$scratch" && npm pack --silent "$1" | tail -n 1)"
    mkdir -p "$scratch/$2"
    tar -xzf "$scratch/$tarball" -C "$scratch/$2" --strip-components=1
}

unpack "$chakra_petch_package" chakra-petch
unpack "$share_tech_mono_package" share-tech-mono
unpack "$zilla_slab_package" zilla-slab

# source in the scratch folder | file in resources/fonts | family | style (typographic names,
# name IDs 16 and 17, else the legacy IDs 1 and 2).
fonts=(
    "chakra-petch/500Medium/ChakraPetch_500Medium.ttf|chakra-petch-500.ttf|Chakra Petch|Medium"
    "chakra-petch/600SemiBold/ChakraPetch_600SemiBold.ttf|chakra-petch-600.ttf|Chakra Petch|SemiBold"
    "chakra-petch/700Bold/ChakraPetch_700Bold.ttf|chakra-petch-700.ttf|Chakra Petch|Bold"
    "share-tech-mono/400Regular/ShareTechMono_400Regular.ttf|share-tech-mono-400.ttf|Share Tech Mono|Regular"
    "zilla-slab/500Medium_Italic/ZillaSlab_500Medium_Italic.ttf|zilla-slab-500-italic.ttf|Zilla Slab|Medium Italic"
)

# One licence per family: the package's LICENSE_FONT is the font's copyright line followed by
# the OFL 1.1 text.
licences=(
    "chakra-petch/LICENSE_FONT|chakra-petch-OFL.txt"
    "share-tech-mono/LICENSE_FONT|share-tech-mono-OFL.txt"
    "zilla-slab/LICENSE_FONT|zilla-slab-OFL.txt"
)

# check_font FILE FAMILY STYLE: fails unless FILE is a TrueType font whose name table says FAMILY
# and STYLE.
check_font() {
    python3 - "$@" <<'PY'
import struct, sys

path, family, style = sys.argv[1:4]
data = open(path, "rb").read()

if data[:4] != b"\x00\x01\x00\x00":
    sys.exit(f"{path}: not a TrueType font")

num_tables = struct.unpack(">H", data[4:6])[0]
tables = {}
for i in range(num_tables):
    tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i : 28 + 16 * i])
    tables[tag] = offset

if b"name" not in tables:
    sys.exit(f"{path}: no name table")

base = tables[b"name"]
count, strings = struct.unpack(">HH", data[base + 2 : base + 6])
names = {}
for i in range(count):
    platform, encoding, language, name_id, length, offset = struct.unpack(
        ">6H", data[base + 6 + 12 * i : base + 18 + 12 * i])
    raw = data[base + strings + offset : base + strings + offset + length]
    # Windows Unicode, US English.
    if platform == 3 and encoding in (0, 1) and language == 0x409:
        names[name_id] = raw.decode("utf-16-be")

found_family = names.get(16, names.get(1))
found_style = names.get(17, names.get(2))
if (found_family, found_style) != (family, style):
    sys.exit(f"{path}: name table says {found_family!r} {found_style!r}, expected {family!r} {style!r}")
print(f"{path.rsplit('/', 1)[-1]}: {found_family} {found_style}")
PY
}

for entry in "${fonts[@]}"; do
    IFS='|' read -r source target family style <<<"$entry"
    check_font "$scratch/$source" "$family" "$style"
done

for entry in "${licences[@]}"; do
    IFS='|' read -r source target <<<"$entry"
    grep -q "SIL OPEN FONT LICENSE Version 1.1" "$scratch/$source" \
        || { echo "$source: not the SIL Open Font License 1.1" >&2; exit 1; }
done

mkdir -p "$dest"
for entry in "${fonts[@]}"; do
    IFS='|' read -r source target family style <<<"$entry"
    cp "$scratch/$source" "$dest/$target"
done
for entry in "${licences[@]}"; do
    IFS='|' read -r source target <<<"$entry"
    cp "$scratch/$source" "$dest/$target"
done

echo "Fonts and licences written to $dest"

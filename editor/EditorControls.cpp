// Construction of the editor's control groups, in the order the constructor calls them.

#include "editor/ActiveKnobDrags.h"
#include "editor/EditorTimer.h"
#include "editor/QuillmoorEditor.h"
#include "look/StyleProperties.h"
#include "look/ThemeColours.h"

namespace
{
/** One knob of the two knob rows: its parameter, label, tooltip and double-click value. */
struct KnobSpec
{
    // Handed to the SliderAttachment in buildKnobRows, so it has to match an id in the processor's
    // parameter tree exactly. The order of the rows matters as well: a row's index chooses the
    // knob it fills and is the target number given to showMacroLearnMenu.
    const char* parameterId;
    const char* label;
    const char* tooltip;
    // In the parameter's own units, not normalised to 0..1: the FILTER CUT row returns to 1200.0
    // and PITCH to -12.0.
    double doubleClickValue;
};

// clang-format off
const std::array<KnobSpec, 8> knobTable { {
    { "macro.repeat", "REPEAT",
      "Length of the stutter fragments, +/-2 octaves (50 = neutral). Div: steps by x4 x2 x1 x1/2 x1/4", 50.0 },
    { "macro.movement", "MOVEMENT", "Amount of modulation (curves + filter sweep)", 50.0 },
    { "macro.space", "SPACE", "Delay and reverb send level", 50.0 },
    { "macro.destroy", "DESTROY", "Destruction: progressive bitcrush", 0.0 },
    { "ringmod.freq", "RING FREQ", "Ring mod frequency (Ring Mod module)", 220.0 },
    { "pitch.semitones", "PITCH", "Pitch in semitones (Pitch module)", -12.0 },
    { "delay.mix", "DELAY D/W", "Delay dry/wet (Delay module)", 35.0 },
    { "filter.cutoff", "FILTER CUT", "Cutoff frequency (Filter module)", 1200.0 },
} };
// clang-format on

/** The knobs turn through 280 degrees, 140 either side of the top. */
constexpr float kKnobHalfArc = 2.4434609f;
// The second knob row gets the wider value box, 64 against 58; both rows share the height.
constexpr int kFirstRowTextBoxWidth = 58, kSecondRowTextBoxWidth = 64, kKnobTextBoxHeight = 16;
constexpr int kOutputTextBoxWidth = 58, kOutputTextBoxHeight = 20;

const juce::Colour editorLabelColour { 0xff9d9e9b };
constexpr const char* kMonoFontName = "Courier New";

// Component id of one element of an array member, written like the C++ expression: indexedId
// ("bankButtons", 2) gives "bankButtons[2]". The index is zero-based, unlike the bank numbers the
// user sees.
juce::String indexedId (const char* name, int index)
{
    return juce::String (name) + "[" + juce::String (index) + "]";
}

/** The key name bank b's tooltip gives. */
juce::String bankKeyName (int bank)
{
    static const char* const names[] = { "@", "&", "accented e", "\"" };
    // The clamp keeps an out-of-range index inside the array: -1 gives the first name and 7 the
    // last. A fifth bank would therefore repeat the fourth bank's key name until both the array
    // and the upper limit of 3 are extended.
    return names[juce::jlimit (0, 3, bank)];
}
} // namespace

// Sets up the four status labels as children of the canvas, not of the editor itself. The title
// and the key legend receive their text here; the tempo and gesture info labels get only their
// style, so their text has to be supplied while the editor runs.
void QuillmoorEditor::buildStatusLabels()
{
    titleLabel.setComponentID ("titleLabel");
    titleLabel.setText ("Quillmoor", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (30.0f, juce::Font::bold));
    // The property is a mark on the component and draws nothing by itself: the code that paints
    // the label has to look it up by this name.
    titleLabel.getProperties().set (StyleProperties::emboss, true);
    canvas.addAndMakeVisible (titleLabel);

    tempoLabel.setComponentID ("tempoLabel");
    tempoLabel.setFont (juce::Font (kMonoFontName, 11.0f, juce::Font::bold));
    tempoLabel.setJustificationType (juce::Justification::centred);
    // Takes the combo box text colour as it is at this moment and stores it on the label as a
    // fixed colour. The lookup runs before the label joins the canvas, so a look set on the canvas
    // or above has no part in it, and a later change of look does not alter the stored colour.
    tempoLabel.setColour (juce::Label::textColourId, tempoLabel.findColour (juce::ComboBox::textColourId));
    tempoScreen.attachTo (tempoLabel);
    canvas.addAndMakeVisible (tempoLabel);

    gestureInfoLabel.setComponentID ("gestureInfoLabel");
    gestureInfoLabel.setFont (juce::Font (kMonoFontName, 12.0f, juce::Font::bold));
    // The accent is copied into the label, not followed: after a change of theme the colour has to
    // be set again for the label to show it.
    gestureInfoLabel.setColour (juce::Label::textColourId, themeColours().accent);
    canvas.addAndMakeVisible (gestureInfoLabel);

    legendLabel.setComponentID ("legendLabel");
    legendLabel.setText (EditorStatus::keyLegend(), juce::dontSendNotification);
    legendLabel.setFont (juce::Font (9.0f));
    legendLabel.setJustificationType (juce::Justification::centredRight);
    legendLabel.setColour (juce::Label::textColourId, themeTeal);
    canvas.addAndMakeVisible (legendLabel);
}

// Controls bound to a parameter get their state from an attachment. The Keys toggle is the
// exception: it is an editor option, read with readOption and handled by keysClicked.
void QuillmoorEditor::buildEngineControls()
{
    auto& state = processor.parameters;

    onToggle.setComponentID ("onToggle");
    onToggle.setButtonText ("On");
    canvas.addAndMakeVisible (onToggle);
    onToggle.setTooltip ("Global bypass");
    onToggle.getProperties().set (StyleProperties::led, true);
    // Constructing the attachment sets the toggle from the parameter at once, and from then on
    // carries changes both ways, so no initial state is set by hand. It refers to the button, so
    // it must be destroyed before the button is.
    onAttachment = std::make_unique<ButtonAttachment> (state, "global.enabled", onToggle);

    // A choice parameter as a combo box with its label: the parameter's value strings, ids from 1.
    const auto buildChoiceRow = [this, &state] (juce::ComboBox& box, const char* boxId, juce::Label& label,
                                                const char* labelId, const char* parameterId, const char* text,
                                                const char* tooltip)
    {
        box.setComponentID (boxId);

        // With an unknown parameter id the box stays empty instead of dereferencing null. Ids
        // start at 1 because a combo box uses id 0 for "nothing selected".
        if (auto* parameter = state.getParameter (parameterId))
            box.addItemList (parameter->getAllValueStrings(), 1);

        box.setTooltip (tooltip);
        canvas.addAndMakeVisible (box);

        label.setComponentID (labelId);
        label.setText (text, juce::dontSendNotification);
        label.setColour (juce::Label::textColourId, editorLabelColour);
        label.setFont (juce::Font (12.0f));
        canvas.addAndMakeVisible (label);
    };

    buildChoiceRow (lengthBox, "lengthBox", lengthLabel, "lengthLabel", "global.gestureLength", "Length",
                    "Gesture duration");
    // Has to come after the items are added: the attachment turns the normalised value into an
    // item index using the number of items. With five items a value of 0.5 becomes round (0.5 * 4)
    // = 2, the third item; with an empty box there would be nothing to select.
    lengthAttachment = std::make_unique<ComboBoxAttachment> (state, "global.gestureLength", lengthBox);
    buildChoiceRow (quantizeBox, "quantizeBox", quantizeLabel, "quantizeLabel", "global.quantize", "Quant",
                    "Triggering waits for the next grid boundary");
    quantizeAttachment = std::make_unique<ComboBoxAttachment> (state, "global.quantize", quantizeBox);

    latchToggle.setComponentID ("latchToggle");
    latchToggle.setButtonText ("Latch");
    latchToggle.setTooltip ("Hold length only. Releasing: OFF = stops immediately, ON = the Gesture finishes the "
                            "current bar. Fixed lengths always play out in full");
    canvas.addAndMakeVisible (latchToggle);
    latchAttachment = std::make_unique<ButtonAttachment> (state, "global.latch", latchToggle);

    keysToggle.setComponentID ("keysToggle");
    keysToggle.setButtonText ("Keys");
    keysToggle.setTooltip ("Plugin keyboard shortcuts to play the pads (QZSE/DFTG/YHUJ/KOLP). W/X = previous/next "
                           "bank, C/V = output gain -2/+2 dB. TURN OFF if Ableton's computer MIDI keyboard is active "
                           "(M key in Live), otherwise double triggering");
    // Set without notification, so building the editor does not run keysClicked as though the user
    // had pressed the button.
    keysToggle.setToggleState (readOption ("uiKeysEnabled", true), juce::dontSendNotification);
    keysToggle.onClick = [this] { keysClicked(); };
    canvas.addAndMakeVisible (keysToggle);

    linkToggle.setComponentID ("linkToggle");
    linkToggle.setButtonText ("Ableton Link");
    canvas.addAndMakeVisible (linkToggle);
    linkAttachment = std::make_unique<ButtonAttachment> (state, "link.enabled", linkToggle);
    // Comes after addAndMakeVisible, which would show the toggle again. In a plugin host the
    // toggle is hidden but still attached, so it keeps following link.enabled.
    linkToggle.setVisible (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone);
}

// The toggles here are view options, not parameters: they have no attachment, and their state
// comes from readOption. As that state is set silently, the click handlers do not run, and this
// method itself passes the dark and LITE states on to what depends on them.
void QuillmoorEditor::buildViewToggles()
{
    skinButton.setComponentID ("skinButton");
    skinButton.setButtonText ("SKIN");
    skinButton.setTooltip ("Pick a .quillskin skin file or go back to the factory look -- visual only, no effect on "
                           "the sound");
    skinButton.onClick = [this] { showSkinMenu(); };
    canvas.addAndMakeVisible (skinButton);

    darkToggle.setComponentID ("darkToggle");
    darkToggle.setButtonText ("Dark");
    darkToggle.setTooltip ("Switches the chassis and the 5 bays to dark styling -- visual only, no effect on the "
                           "sound");
    darkToggle.setToggleState (readOption ("uiDarkMode", false), juce::dontSendNotification);
    darkToggle.onClick = [this] { darkClicked(); };
    canvas.addAndMakeVisible (darkToggle);

    // The silent setToggleState above did not call darkClicked, so the stored mode is pushed by
    // hand to the look and to each panel that keeps its own dark flag. A new component with such a
    // flag needs a line here too, or it opens in its default styling.
    mainLook.setDarkMode (darkToggle.getToggleState());
    modulePanel.setDarkMode (darkToggle.getToggleState());
    motionPanel.setDarkMode (darkToggle.getToggleState());
    visualiser.setDarkMode (darkToggle.getToggleState());
    // The main look, the menu look and the gesture grid's own menu look are separate objects, so
    // each is told to take the accent.
    mainLook.applyFactoryAccent();
    menuLook.applyFactoryAccent();
    gestureGrid.getMenuLook().applyFactoryAccent();

    liteToggle.setComponentID ("liteToggle");
    liteToggle.setButtonText ("Lite");
    liteToggle.setTooltip ("Switches to the compact LITE view (pads, banks and engine knobs only) -- visual only, no "
                           "effect on the sound");
    liteToggle.setToggleState (readOption ("uiLiteMode", false), juce::dontSendNotification);
    liteToggle.onClick = [this] { liteClicked(); };
    canvas.addAndMakeVisible (liteToggle);

    spectrumToggle.setComponentID ("spectrumToggle");
    spectrumToggle.setButtonText ("Spectrum");
    spectrumToggle.setTooltip ("Shows/hides the reduced engine spectrum in the LITE view");
    spectrumToggle.setToggleState (readOption ("uiLiteSpectrum", true), juce::dontSendNotification);
    spectrumToggle.onClick = [this] { spectrumClicked(); };
    canvas.addAndMakeVisible (spectrumToggle);
    // The spectrum toggle belongs to the LITE view alone. This needs liteToggle's state to have
    // been read already, and must follow addAndMakeVisible, which makes the button visible
    // whatever the mode.
    spectrumToggle.setVisible (liteToggle.getToggleState());
    // Stands in for the click that did not happen: it brings the rest of the view in line with the
    // LITE state just read.
    updateViewModeVisibility (liteToggle.getToggleState());

    motionToggle.setComponentID ("motionToggle");
    motionToggle.setButtonText ("Motion");
    motionToggle.setTooltip ("Turn off to hide the MOTION bay and expand MODULES in its place");
    motionToggle.setToggleState (readOption ("uiMotionEnabled", false), juce::dontSendNotification);
    motionToggle.onClick = [this] { motionClicked(); };
    canvas.addAndMakeVisible (motionToggle);
}

void QuillmoorEditor::buildBankButtons()
{
    for (int b = 0; b < (int) bankButtons.size(); ++b)
    {
        auto& button = bankButtons[(size_t) b];
        button.setComponentID (indexedId ("bankButtons", b));
        button.setButtonText ("Bank " + juce::String (b + 1));
        // A click does not flip the button's own toggle state; it only asks the processor for the
        // bank. Showing which bank is active is left to code that sets the state from the
        // processor, so a bank change from elsewhere can be shown in the same way.
        button.setClickingTogglesState (false);
        button.setTooltip ("Bank " + juce::String (b + 1) + ": 16 independent Gestures. Key " + bankKeyName (b) +
                           " (subject to the KEYS button). Switching bank STOPS the current Gesture");
        // b is captured by value because the loop variable is gone when the click comes. The
        // processor and the menu take the zero-based index, while the text adds 1: the button
        // "Bank 3" passes 2.
        button.onClick = [this, b] { processor.setActiveBank (b); };
        button.onPopupMenu = [this, b] { showBankMenu (b); };
        canvas.addAndMakeVisible (button);
    }

    gestureDisplayLabel.setComponentID ("gestureDisplayLabel");
    gestureDisplayLabel.setJustificationType (juce::Justification::centred);
    gestureDisplayLabel.setFont (juce::Font (26.0f, juce::Font::bold));
    gestureDisplayLabel.setColour (juce::Label::textColourId, themeColours().accent);
    canvas.addAndMakeVisible (gestureDisplayLabel);
}

void QuillmoorEditor::buildGestureActions()
{
    // Shared set-up for the plain push buttons of this group. The action is taken by value and
    // moved into onClick, so each button owns its callback.
    const auto buildButton = [this] (juce::TextButton& button, const char* id, const char* text, const char* tooltip,
                                     std::function<void()> action)
    {
        button.setComponentID (id);
        button.setButtonText (text);
        button.setTooltip (tooltip);
        button.onClick = std::move (action);
        canvas.addAndMakeVisible (button);
    };

    buildButton (randomButton, "randomButton", "RANDOM",
                 "Randomizes the SELECTED Gesture only (or right-click a pad) - the others stay untouched. Undoable",
                 [this] { randomClicked(); });
    buildButton (randomAllButton, "randomAllButton", "ALL", "Randomizes all 16 Gestures at once (start from scratch)",
                 [this] { randomAllClicked(); });
    buildButton (clearButton, "clearButton", "CLEAR",
                 "Resets the SELECTED Gesture (Backspace key, or Alt + right-click a pad). Locked modules are "
                 "spared. Undoable",
                 [this] { clearClicked(); });
    buildButton (clearAllButton, "clearAllButton", "CLEAR ALL",
                 "Resets all 16 Gestures and stops everything playing (start from scratch, no randomness)",
                 [this] { clearAllClicked(); });

    // The selector is given a getter and a setter instead of a parameter attachment, so the
    // intensity itself stays behind the editor's two methods. The order of the names must match
    // the numbers those methods use, with SUBTLE first.
    intensitySelector = std::make_unique<ChoiceBank> ([this] { return getGenerateIntensity(); },
                                                      [this] (int i) { setGenerateIntensity (i); },
                                                      juce::StringArray { "SUBTLE", "CREATIVE", "EXTREME" });
    intensitySelector->setComponentID ("intensitySelector");
    intensitySelector->setTooltip ("Randomization intensity (Random)");
    canvas.addAndMakeVisible (*intensitySelector);

    buildButton (undoButton, "undoButton", "Undo", "Undoes the last operation (Random, preset, A/B)",
                 [this] { undoClicked(); });
    buildButton (redoButton, "redoButton", "Redo", "Redoes the undone operation", [this] { redoClicked(); });
}

void QuillmoorEditor::buildPresetRow()
{
    // What the row's controls do is in PresetControls.cpp.
    presetBox.setComponentID ("presetBox");
    // Shown while no entry is selected, which is the case here, as the box has no items yet.
    presetBox.setTextWhenNothingSelected ("Presets...");
    presetBox.setTooltip ("Load a preset (full state: 4 banks of 16 Gestures + macros)");
    // A combo box also calls onChange for selections made in code, so code that merely shows the
    // current preset has to select it with dontSendNotification, or presetChosen would run as if
    // the user had picked it.
    presetBox.onChange = [this] { presetChosen(); };
    canvas.addAndMakeVisible (presetBox);

    saveButton.setComponentID ("saveButton");
    saveButton.setButtonText ("SAVE");
    saveButton.setTooltip ("Save the full state as a preset");
    saveButton.onClick = [this] { promptSavePreset(); };
    canvas.addAndMakeVisible (saveButton);

    favouriteButton.setComponentID ("favouriteButton");
    // fromUTF8 is needed because the plain char constructor of juce::String expects 7-bit ASCII,
    // and these bytes are above that range.
    favouriteButton.setButtonText (juce::String::fromUTF8 ("\xe2\x98\x85"));
    // The button flips before onClick is called, so favouriteClicked finds the new state, not the
    // one before the click. When another preset is shown, the state has to be set in code.
    favouriteButton.setClickingTogglesState (true);
    favouriteButton.setColour (juce::TextButton::buttonOnColourId, themeColours().accent);
    favouriteButton.setTooltip ("Mark/unmark the shown preset as favorite");
    favouriteButton.getProperties().set (StyleProperties::star, true);
    favouriteButton.onClick = [this] { favouriteClicked(); };
    canvas.addAndMakeVisible (favouriteButton);

    previousPresetButton.setComponentID ("previousPresetButton");
    previousPresetButton.setButtonText ("<");
    previousPresetButton.onClick = [this] { stepPreset (-1); };
    canvas.addAndMakeVisible (previousPresetButton);
    nextPresetButton.setComponentID ("nextPresetButton");
    nextPresetButton.setButtonText (">");
    nextPresetButton.onClick = [this] { stepPreset (1); };
    canvas.addAndMakeVisible (nextPresetButton);

    browseButton.setComponentID ("browseButton");
    browseButton.setButtonText ("BROWSE");
    browseButton.setTooltip ("Preset browser: search, categories, favorites");
    browseButton.onClick = [this] { browseClicked(); };
    canvas.addAndMakeVisible (browseButton);

    presetMessageLabel.setComponentID ("presetMessageLabel");
    presetMessageLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    presetMessageLabel.setJustificationType (juce::Justification::centred);
    // Lets clicks pass through the label to whatever lies beneath it. As the last child added here
    // it sits in front of the row's other controls, and could otherwise block them where they
    // overlap.
    presetMessageLabel.setInterceptsMouseClicks (false, false);
    canvas.addAndMakeVisible (presetMessageLabel);
}

// Runs after the methods that build these controls: intensitySelector is a null pointer until
// buildGestureActions has made it, and is dereferenced here without a test.
void QuillmoorEditor::applyHeaderButtonStyle()
{
    intensitySelector->setHeaderStyle();

    // Pointers to the base class let different button types share one list. The bank buttons are
    // named one by one, so a further bank has to be added here by hand to get the header style.
    juce::Button* headerButtons[] = { &randomButton,   &randomAllButton, &clearButton,          &clearAllButton,
                                      &skinButton,     &saveButton,      &favouriteButton,      &browseButton,
                                      &undoButton,     &redoButton,      &previousPresetButton, &nextPresetButton,
                                      &bankButtons[0], &bankButtons[1],  &bankButtons[2],       &bankButtons[3] };

    for (auto* button : headerButtons)
    {
        button->getProperties().set (StyleProperties::headerButton, true);
        // Only the text colour of the "off" state is replaced. The accent that favouriteButton
        // uses as its "on" background has a different colour id and stays as set in
        // buildPresetRow.
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (HostWindowStyle::headerButtonTextArgb));
    }
}

void QuillmoorEditor::buildTriggerButton()
{
    triggerButton.setComponentID ("triggerButton");
    triggerButton.setTooltip ("Triggers the selected Gesture (automatable) -- held like a pad, not a click-toggle");
    triggerButton.getProperties().set (StyleProperties::style, StyleProperties::triggerStyle);
    canvas.addAndMakeVisible (triggerButton);
    // The flag tells press from release, so triggerPressed has to handle both; an onClick handler
    // would report just one event and could not hold the gesture.
    triggerButton.onPress = [this] (bool down) { triggerPressed (down); };
}

// One pass over knobTable fills both rows. macroKnobs and moduleKnobs together must hold at least
// as many knobs as the table has rows, and knobAttachments as many entries, or the indexing runs
// past their ends.
void QuillmoorEditor::buildKnobRows()
{
    for (size_t k = 0; k < knobTable.size(); ++k)
    {
        const auto& row = knobTable[k];
        // The first macroKnobs.size() rows of the table go to the macro row and the rest to the
        // module row, with columns counted from 0 again. With four macro knobs, k = 5 is the PITCH
        // row: second row, column 1.
        const bool firstRow = k < macroKnobs.size();
        const auto column = firstRow ? k : k - macroKnobs.size();
        auto& knob = firstRow ? macroKnobs[column] : moduleKnobs[column];
        auto& label = firstRow ? macroKnobLabels[column] : moduleKnobLabels[column];

        knob.setComponentID (indexedId (firstRow ? "macroKnobs" : "moduleKnobs", (int) column));
        knob.getProperties().set (StyleProperties::flatBody, true);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // The framework wants positive angles: the same arc, one turn on.
        knob.setRotaryParameters (juce::MathConstants<float>::twoPi - kKnobHalfArc,
                                  juce::MathConstants<float>::twoPi + kKnobHalfArc, true);
        // The false leaves the value box editable, so a value can also be typed.
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false,
                              firstRow ? kFirstRowTextBoxWidth : kSecondRowTextBoxWidth, kKnobTextBoxHeight);
        knob.setTooltip (row.tooltip);
        // This assigns onDragStart and onDragEnd. Setting either again later would replace the
        // counting and leave activeKnobDrags unbalanced.
        countDragsOf (knob);
        // The target is the index over both rows, not the column, and is copied into the callback
        // because k ends with the loop.
        knob.onPopupMenu = [this, target = (int) k] { showMacroLearnMenu (target); };
        canvas.addAndMakeVisible (knob);
        knobAttachments[k] = std::make_unique<SliderAttachment> (processor.parameters, row.parameterId, knob);
        // After the attachment, which gives the slider the parameter's range.
        knob.setDoubleClickReturnValue (true, row.doubleClickValue, juce::ModifierKeys::altModifier);

        label.setComponentID (indexedId (firstRow ? "macroKnobLabels" : "moduleKnobLabels", (int) column));
        label.setText (row.label, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setFont (juce::Font (12.0f, juce::Font::bold));
        canvas.addAndMakeVisible (label);
    }
}

void QuillmoorEditor::buildOutputSection()
{
    // Shared by both output sliders. The attachment is left to the caller, since it has to be made
    // before the double-click value is set.
    const auto buildSlider =
        [this] (juce::Slider& slider, const char* sliderId, juce::Label& label, const char* labelId, const char* text)
    {
        slider.setComponentID (sliderId);
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, kOutputTextBoxWidth, kOutputTextBoxHeight);
        countDragsOf (slider);
        canvas.addAndMakeVisible (slider);

        label.setComponentID (labelId);
        label.setText (text, juce::dontSendNotification);
        canvas.addAndMakeVisible (label);
    };

    buildSlider (dryWetSlider, "dryWetSlider", dryWetLabel, "dryWetLabel", "Dry/Wet");
    dryWetAttachment = std::make_unique<SliderAttachment> (processor.parameters, "global.dryWet", dryWetSlider);
    // Must follow the attachment, which installs the parameter's default as the double-click value
    // and would overwrite this one. The modifier makes a single Alt-click reset the slider as
    // well.
    dryWetSlider.setDoubleClickReturnValue (true, 100.0, juce::ModifierKeys::altModifier);

    buildSlider (outputSlider, "outputSlider", outputLabel, "outputLabel", "Output");
    outputAttachment = std::make_unique<SliderAttachment> (processor.parameters, "global.outputGain", outputSlider);
    outputSlider.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);

    limitToggle.setComponentID ("limitToggle");
    limitToggle.setButtonText ("Limit");
    limitToggle.setTooltip ("Safety output limiter (-0.2 dBFS)");
    limitToggle.getProperties().set (StyleProperties::led, true);
    canvas.addAndMakeVisible (limitToggle);
    limiterAttachment = std::make_unique<ButtonAttachment> (processor.parameters, "global.limiter", limitToggle);

    divToggle.setComponentID ("divToggle");
    divToggle.setButtonText ("Div");
    divToggle.setTooltip ("Repeat in division steps (x4 x2 x1 x1/2 x1/4) instead of a continuous stretch");
    canvas.addAndMakeVisible (divToggle);
    // Although built with the output controls, this switch belongs to the REPEAT knob: it selects
    // whether that macro moves in division steps or continuously.
    repeatDivAttachment = std::make_unique<ButtonAttachment> (processor.parameters, "macro.repeatDiv", divToggle);
}

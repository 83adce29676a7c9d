/*
 * Sets up and tears down the plug-in window and ties its size to the view mode. The constructor
 * reads the stored options, installs the look, builds the controls, applies the size limits and
 * only then sets the size and starts the timer. A resize goes through resized(), which scales the
 * fixed canvas, runs the lite or normal layout and writes the size to the processor's state.
 * storedSize() reads that state when the next window is built.
 */
#include "editor/QuillmoorEditor.h"

#include "editor/EditorLayout.h"
#include "editor/EditorSizeRules.h"
#include "editor/GenerateIntensity.h"
#include "look/EmbeddedTypefaces.h"

namespace
{
constexpr int kTooltipDelayMs = 600;
constexpr int kTimerHz = 20;

const juce::Identifier uiWidthId { "uiWidth" }, uiHeightId { "uiHeight" };
const juce::Identifier uiLiteWidthId { "uiLiteWidth" }, uiLiteHeightId { "uiLiteHeight" };
const juce::Identifier uiLiteModeId { "uiLiteMode" }, uiLiteSpectrumId { "uiLiteSpectrum" };
} // namespace

QuillmoorEditor::QuillmoorEditor (QuillmoorProcessor& p)
    : juce::AudioProcessorEditor (p)
    , processor (p)
    , mainLook (factoryPalette())
    , tooltipWindow (this, kTooltipDelayMs)
    , gestureGrid (p)
    , modulePanel (p)
    , motionPanel (p)
    , visualiser (p)
    , presetBrowser (p)
    , tempoScreen (p)
    , keyStateSource (std::make_unique<KeyStateSource>())
{
    // Read up front because the size limits and the first size below need both options. With
    // nothing stored, the window opens in the normal view.
    const bool lite = readOption ("uiLiteMode", false);
    const bool spectrum = readOption ("uiLiteSpectrum", true);

    // The look goes in before any child exists, so every font and colour resolves through it.
    setLookAndFeel (&mainLook);
    EmbeddedTypefaces::installDefaultLook (&mainLook);

    addAndMakeVisible (canvas);
    canvas.addAndMakeVisible (gestureGrid);
    gestureGrid.setComponentID ("gestureGrid");
    gestureGrid.setMenuPresenter (menuPresenter);
    canvas.addAndMakeVisible (modulePanel);
    modulePanel.setComponentID ("modulePanel");
    motionPanel.setComponentID ("motionPanel");
    canvas.addAndMakeVisible (motionPanel);
    visualiser.setComponentID ("visualiser");
    canvas.addAndMakeVisible (visualiser);

    buildStatusLabels();
    buildEngineControls();
    buildViewToggles();
    buildBankButtons();
    buildGestureActions();
    buildPresetRow();
    applyHeaderButtonStyle();
    buildPresetBrowser();
    refreshPresetControls (processor.getStateProperty ("currentPresetName").toString());
    buildTriggerButton();
    buildKnobRows();
    buildOutputSection();

    // The groups built after the view toggles were added visible; the view mode decides again.
    updateViewModeVisibility (liteToggle.getToggleState());

    setWantsKeyboardFocus (true);
    setResizable (true, true);
    applySizeLimits (lite, spectrum);

    restoreSkin();
    sendLookAndFeelChange();

    const auto size = storedSize (lite, spectrum);
    setSize (size.x, size.y);

    // Off until here, so that resizes during construction cannot overwrite the stored size.
    sizePersistenceEnabled = true;
    repeatDivValue = processor.parameters.getRawParameterValue ("macro.repeatDiv");
    startTimerHz (kTimerHz);
}

QuillmoorEditor::~QuillmoorEditor()
{
    // These steps need the members alive. A pad key still held down gets its release here, because
    // this window will not hear the key go up.
    closeSaveDialog();
    stopTimer();
    releaseHeldPads();

    // Another editor of the process may have installed its own look since; leave that one.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &mainLook)
        EmbeddedTypefaces::installDefaultLook (nullptr);

    // The base class outlives the member mainLook, so its pointer to the look has to go before the
    // members are destroyed.
    setLookAndFeel (nullptr);
}

bool QuillmoorEditor::readOption (const char* property, bool fallback)
{
    // A missing property comes back void, which keeps it apart from a stored false: with fallback
    // true, a stored false gives false and a missing one true.
    const auto stored = processor.getStateProperty (juce::Identifier (property));
    return stored.isVoid() ? fallback : static_cast<bool> (stored);
}

void QuillmoorEditor::resized()
{
    const bool lite = liteToggle.getToggleState();
    const auto design = EditorSizeRules::designCanvas (lite, spectrumToggle.getToggleState());

    // The previous scale is dropped first, so the bounds are set in plain design units.
    canvas.setTransform ({});
    canvas.setBounds (design);

    // The smaller ratio keeps the whole design inside the window. At 1.5 times the design's height
    // and 2 times its width the scale is 1.5, and the extra width is left over.
    const auto scale =
        juce::jmin ((float) getHeight() / (float) design.getHeight(), (float) getWidth() / (float) design.getWidth());
    canvas.setTransform (juce::AffineTransform::scale (scale));

    if (lite)
        applyLiteLayout();
    else
        applyNormalLayout();

    if (sizePersistenceEnabled)
    {
        // Each view has its own pair of properties, so a resize in one view leaves the other's
        // size alone. storedSize() reads back only the width; the size rules derive the height.
        processor.setStateProperty (lite ? uiLiteWidthId : uiWidthId, getWidth());
        processor.setStateProperty (lite ? uiLiteHeightId : uiHeightId, getHeight());
    }
}

juce::Point<int> QuillmoorEditor::storedSize (bool lite, bool spectrum)
{
    if (lite)
        return EditorSizeRules::computeLiteEditorSize (
            EditorSizeRules::readStoredWidth (processor.getStateProperty (uiLiteWidthId),
                                              EditorSizeRules::kDefaultLiteWidth),
            spectrum);

    return EditorSizeRules::computeNormalEditorSize (EditorSizeRules::readStoredWidth (
        processor.getStateProperty (uiWidthId), EditorSizeRules::kDefaultNormalWidth));
}

int QuillmoorEditor::getGenerateIntensity() const
{
    return GenerateIntensity::read (processor);
}

void QuillmoorEditor::applySizeLimits (bool lite, bool spectrum)
{
    if (auto* editorConstrainer = getConstrainer())
        editorConstrainer->setFixedAspectRatio (lite ? EditorSizeRules::liteAspectRatio (spectrum)
                                                     : EditorSizeRules::kNormalAspectRatio);

    const auto limits = lite ? EditorSizeRules::liteResizeLimits (spectrum) : EditorSizeRules::normalResizeLimits();
    setResizeLimits (limits.minWidth, limits.minHeight, limits.maxWidth, limits.maxHeight);
}

void QuillmoorEditor::setKeyStateSource (std::unique_ptr<KeyStateSource> source)
{
    // A null source puts the default one back, so the pointer is never left null.
    keyStateSource = source != nullptr ? std::move (source) : std::make_unique<KeyStateSource>();
}

void QuillmoorEditor::setMenuPresenter (MenuPresenter& presenter)
{
    // The grid was handed its own pointer in the constructor, so both have to change together.
    menuPresenter = &presenter;
    gestureGrid.setMenuPresenter (&presenter);
}

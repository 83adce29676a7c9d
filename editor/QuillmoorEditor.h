#pragma once

#include "editor/EditorKeyboard.h"
#include "editor/HeaderActions.h"
#include "editor/MenuPresenter.h"
#include "editor/RightClickControls.h"
#include "editor/TempoLabel.h"
#include "editor/views/ChoiceBank.h"
#include "editor/views/GestureGridView.h"
#include "editor/views/ModulePanel.h"
#include "engine/QuillmoorProcessor.h"
#include "look/Alt3dLookAndFeel.h"
#include "look/BuiltInSkins.h"
#include "look/ContextMenuLookAndFeel.h"
#include "look/SkinFile.h"

#include <array>
#include <atomic>
#include <memory>
#include <optional>

/** The plug-in window, one per open view: the processor's createEditor builds it on the message
    thread and the wrapper deletes it before the processor. It owns the window's looks and every
    view and control, binds the controls to the processor's parameters, keeps its options in the
    processor's state tree so that each instance reopens as it was left, and scales one fixed
    design canvas to whatever size the host gives the window.

    Where each concern lives: construction of the control groups in EditorControls.cpp, layout in
    EditorLayout, painting in EditorPainting, the 20 Hz timer in EditorTimer, the computer keyboard
    in EditorKeyboard, the header buttons and option toggles in HeaderActions, the tempo display in
    TempoLabel, skins in EditorSkin.

    Threads: everything on the message thread. The editor reads the processor's published atomics
    and changes the sound only through parameters, the trigger ring, the engine's stop request and
    the processor's message-thread operations. */
class QuillmoorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit QuillmoorEditor (QuillmoorProcessor& processor);
    ~QuillmoorEditor() override;

    //==============================================================================================
    /** Restyles the standalone program's window around the editor, once (HeaderActions.cpp). */
    void parentHierarchyChanged() override;
    /** Recolours the header texts that lie on the chassis (EditorPainting.cpp). */
    void lookAndFeelChanged() override;
    /** The chassis, the bays, their titles and the tagline (EditorPainting.cpp). */
    void paint (juce::Graphics& g) override;
    /** Ctrl shortcuts, then the key-state pass (EditorKeyboard.cpp). */
    bool keyPressed (const juce::KeyPress& key) override;
    /** Plays pads, switches banks and steps the output gain from the keys' current states
        (EditorKeyboard.cpp). */
    bool keyStateChanged (bool isKeyDown) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    /** Scales the canvas to the window, applies the view mode's layout and stores the size. */
    void resized() override;
    /** The 20 Hz poll of the processor (EditorTimer.cpp). */
    void timerCallback() override;

    //==============================================================================================
    /** The generate intensity "generateIntensity": 0 SUBTLE, 1 CREATIVE (when absent), 2 EXTREME;
        a stored value outside 0..2 is clamped. */
    int getGenerateIntensity() const;

    /** The built-in skins in menu order. */
    static const std::vector<BuiltInSkin>& getBuiltInSkins() { return builtInSkins(); }

    // Layout (EditorLayout.cpp) -----------------------------------------------------------------
    /** Places every control of the normal view; the motion panel shows only while "Motion" is on. */
    void applyNormalLayout();
    /** Places every control of the lite view; the visualiser only while "Spectrum" is on. */
    void applyLiteLayout();
    /** Shows what the view mode shows and hides the rest. */
    void updateViewModeVisibility (bool lite);

    // Skins (EditorSkin.cpp) --------------------------------------------------------------------
    /** Applies a skin's colours and image, or the factory look with nullptr, to the whole window,
        and stores its id ("uiSkin"). The callers set currentSkinFile and currentSkinId first. */
    void applySkin (const Skin* skin);
    /** Applies the built-in skin with this id ("light-mint", "fluo-green", "fluo-full"; the legacy
        "dark-mint" is "light-mint" with dark mode on); an unknown id changes nothing. */
    void selectBuiltInSkin (const juce::String& id);
    /** Applies the skin the state names ("uiSkin"), once, at construction. */
    void restoreSkin();
    /** The "Dark" toggle's state. */
    bool isDarkModeOn() const;
    /** Draws the applied skin's image, placed over the whole window, clipped to area; nothing
        without a skin image. */
    void drawSkinImage (juce::Graphics& g, juce::Rectangle<float> area);

    // Tempo display ------------------------------------------------------------------------------
    /** Applies a tempo chosen on the tempo display (40..240 BPM): to Link when Link is the tempo
        source, else to "clock.bpm". */
    void setTempoFromScreen (double bpm);

    //==============================================================================================
    // Seams: the editor's only ways to the desktop, replaceable by tests.

    /** Replaces the source of key states and modifiers the keyboard handling polls (the
        framework's by default). */
    void setKeyStateSource (std::unique_ptr<KeyStateSource> source);
    /** Replaces the presenter of every menu the editor and its views open (the framework's by
        default). The presenter must outlive the editor. */
    void setMenuPresenter (MenuPresenter& presenter);
    /** The presenter the editor's menus go through. */
    MenuPresenter& getMenuPresenter() const noexcept { return *menuPresenter; }

    //==============================================================================================
    // Members, in construction order (destruction runs in reverse: attachments before the
    // controls they bind, the looks after every component that uses them).

    QuillmoorProcessor& processor;
    Alt3dLookAndFeel mainLook;
    std::optional<Skin> currentSkin;
    juce::Image skinImage;
    juce::TooltipWindow tooltipWindow;
    juce::Component canvas;
    GestureGridView gestureGrid;
    ModulePanel modulePanel;
    std::array<MacroSlider, 4> macroKnobs;
    std::array<juce::Label, 4> macroKnobLabels;
    std::array<MacroSlider, 4> moduleKnobs;
    std::array<juce::Label, 4> moduleKnobLabels;
    std::array<BankButton, 4> bankButtons;
    ContextMenuLookAndFeel menuLook;
    TriggerButton triggerButton;
    juce::TextButton randomButton, randomAllButton, clearButton, clearAllButton;
    juce::TextButton saveButton, favouriteButton, browseButton;
    juce::TextButton previousPresetButton, nextPresetButton, undoButton, redoButton;
    juce::ComboBox presetBox;
    std::unique_ptr<ChoiceBank> intensitySelector;
    juce::ToggleButton onToggle, latchToggle, keysToggle, linkToggle;
    bool hostWindowRestyled = false;
    juce::TextButton skinButton;
    juce::File currentSkinFile;
    juce::String currentSkinId;
    std::unique_ptr<juce::FileChooser> skinChooser;
    juce::ToggleButton darkToggle, liteToggle, spectrumToggle, motionToggle, limitToggle, divToggle;
    juce::ComboBox lengthBox, quantizeBox;
    juce::Slider dryWetSlider, outputSlider;
    juce::Label titleLabel, gestureInfoLabel, legendLabel, gestureDisplayLabel, dryWetLabel, outputLabel, lengthLabel,
        quantizeLabel;
    TempoLabel tempoLabel;
    TempoScreen tempoScreen;
    HeldKeys heldKeys;
    int lastShownBank = -1;
    int lastFollowedGesture = -1;
    bool followPending = false;
    int conflictTicks = 0;
    bool sizePersistenceEnabled = false;

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    std::unique_ptr<ButtonAttachment> onAttachment, linkAttachment, latchAttachment, limiterAttachment,
        repeatDivAttachment;
    std::unique_ptr<ComboBoxAttachment> lengthAttachment, quantizeAttachment;
    std::unique_ptr<SliderAttachment> dryWetAttachment, outputAttachment;
    std::array<std::unique_ptr<SliderAttachment>, 8> knobAttachments;

private:
    // Construction, one group of controls each (EditorControls.cpp), in the order the
    // constructor calls them.
    void buildStatusLabels();
    void buildEngineControls();
    void buildViewToggles();
    void buildBankButtons();
    void buildGestureActions();
    void buildPresetRow();
    void applyHeaderButtonStyle();
    void buildTriggerButton();
    void buildKnobRows();
    void buildOutputSection();
    /** Aspect ratio and resize limits of a view mode, on the editor's constrainer. */
    void applySizeLimits (bool lite, bool spectrum);
    /** The window size of a view mode from its stored width (the default width when none is
        stored), by the size rules. */
    juce::Point<int> storedSize (bool lite, bool spectrum);
    /** A boolean editor option of the state tree, fallback when absent. */
    bool readOption (const char* property, bool fallback);
    /** Writes an editor option to the state tree (without undo). */
    void writeOption (const char* property, const juce::var& value);

    // Header buttons and option toggles (HeaderActions.cpp).
    void randomClicked();
    void randomAllClicked();
    void clearClicked();
    void clearAllClicked();
    void undoClicked();
    void redoClicked();
    void setGenerateIntensity (int intensity);
    void triggerPressed (bool down);
    void keysClicked();
    void darkClicked();
    void liteClicked();
    void spectrumClicked();
    void motionClicked();
    /** Repaints what shows the gestures after they changed. */
    void repaintGestureViews();

    // Keyboard (EditorKeyboard.cpp).
    void snapshotHeldKeys();
    /** Stores the current state of W, X, C and V. */
    void snapshotStepAndGainKeys();
    /** Sends the release of every pad key the editor holds, and forgets them. */
    void releaseHeldPads();

    /** What the background depends on: when any of it changes, the background is drawn again. */
    struct BackgroundKey
    {
        int width = 0, height = 0;
        int scalePercent = 0;
        bool dark = false, lite = false, spectrum = false, motion = false, skinActive = false;
        int skinSerial = 0;
        std::array<juce::uint32, 5> colours {};

        bool operator== (const BackgroundKey& other) const noexcept;
    };

    /** Chassis, bays, titles and tagline, drawn into the background image (EditorPainting.cpp). */
    void paintBackground (juce::Graphics& g);
    BackgroundKey currentBackgroundKey (float scale) const;

    juce::Image backgroundImage;
    BackgroundKey backgroundKey;
    /** Counts the skins applied, so that the background knows when the skin changed. */
    int skinSerial = 0;

    /** The skin's image placed over the whole window at the window's size, made at the first
        paint after the skin or the size changed, so that painting only blends it. */
    juce::Image skinImageForWindow;

    /** "macro.repeatDiv", looked up once for the timer. */
    std::atomic<float>* repeatDivValue = nullptr;

    std::unique_ptr<KeyStateSource> keyStateSource;
    MenuPresenter* menuPresenter = &MenuPresenter::framework();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillmoorEditor)
};

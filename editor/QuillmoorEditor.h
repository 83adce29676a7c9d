#pragma once

#include "editor/BankActions.h"
#include "editor/EditorKeyboard.h"
#include "editor/HeaderActions.h"
#include "editor/LearnMenus.h"
#include "editor/MenuPresenter.h"
#include "editor/PresetControls.h"
#include "editor/RightClickControls.h"
#include "editor/SkinSelection.h"
#include "editor/TempoLabel.h"
#include "editor/views/BufferVisualizer.h"
#include "editor/views/ChoiceBank.h"
#include "editor/views/GestureGridView.h"
#include "editor/views/ModulePanel.h"
#include "editor/views/MotionPanel.h"
#include "editor/views/PresetBrowserView.h"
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
    TempoLabel, skins in EditorSkin with the skin menu in SkinSelection, the preset row and its save
    dialog in PresetControls, the bank actions and edit shortcuts in BankActions, the MIDI-learn
    menus in LearnMenus.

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
    /** The "SKIN" button: lists the skins folder and opens the skin menu. */
    void showSkinMenu();
    /** Carries out the skin menu's result; menuFiles are the files that menu listed. */
    void handleSkinMenuResult (int result, const juce::Array<juce::File>& menuFiles);
    /** Applies a skin file, first copied into the skins folder when copyIntoSkinsFolder and it lies
        elsewhere; a file that is not a valid skin shows the warning and changes nothing. */
    void loadSkinFromFile (const juce::File& file, bool copyIntoSkinsFolder);
    /** Replaces the file dialog, file browser and warning box the skins use (the framework's by
        default). The desktop must outlive the editor. */
    void setSkinDesktop (SkinSelection::SkinDesktop& desktop) { skinDesktop = &desktop; }
    SkinSelection::SkinDesktop& getSkinDesktop() const noexcept { return *skinDesktop; }

    // Preset row (PresetControls.cpp) -----------------------------------------------------------
    /** Fills the preset box from the preset folder and the factory list and shows name (selected
        when listed); a non-empty name is stored as "currentPresetName". Then the star. */
    void refreshPresetControls (const juce::String& name);
    /** Shows the state's "currentPresetName" in the preset box (after undo and redo), then the star. */
    void showStatePresetName();
    /** Lights the star when the shown preset is a favourite; enabled only while a name shows. */
    void updateFavouriteStar();
    /** Opens the save dialog ("SAVE"); it saves when it ends with Save and a name. */
    void promptSavePreset();

    // Tempo display ------------------------------------------------------------------------------
    /** Applies a tempo chosen on the tempo display (40..240 BPM): to Link when Link is the tempo
        source, else to "clock.bpm". */
    void setTempoFromScreen (double bpm);

    // Bank actions, edit shortcuts (BankActions.cpp) and MIDI-learn menus (LearnMenus.cpp) -------
    /** Bank action 1 regenerate, 2 clear, 3 copy or 4 paste (BankActions::Action) on bank 0..3.
        Copy only fills the bank clipboard; paste without a copied bank does nothing; the others
        take one undo step, stop everything first when the bank is the active one, and refresh
        the pads. Any other bank or action does nothing. */
    void performBankAction (int bank, int action);
    /** Ctrl+R, Ctrl+Backspace, Ctrl+C and Ctrl+V act on what the pointer is over: a pad of this
        window (GesturePad::performAction) or one of its bank buttons (performBankAction). True
        for those four keys whatever lies under the pointer, false for every other key. */
    bool handleEditShortcut (const juce::KeyPress& key);
    /** The learn menu of knob target 0..7 (clamped): learn, remove its assignment, cancel. */
    BuiltMenu buildMacroLearnMenu (int target);
    /** Bank b's menu (clamped to 0..3): a "Bank n" header, the four bank actions with their
        shortcut texts ("Paste" only once a bank was copied), a separator and the learn items of
        bank target 8 + b. Drawn with menuLook. */
    BuiltMenu buildBankMenu (int bank);
    /** Shows the menus above through the menu presenter: a knob's and a bank button's right
        click. */
    void showMacroLearnMenu (int target);
    void showBankMenu (int bank);
    /** LearnMenus::formatMidiAssignment: "CC 74", "Note C1". */
    static juce::String formatMidiAssignment (int mapping);
    /** Replaces the lookup of the component under the pointer that the edit shortcuts act on
        (BankActions::componentUnderMainMouse by default; an empty lookup puts it back). */
    void setPointerLookup (BankActions::PointerLookup lookup);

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
    /** Replaces the presenter of the save dialog (the framework's by default). The presenter must
        outlive the editor. */
    void setSaveDialogPresenter (SaveDialogPresenter& presenter);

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
    MotionPanel motionPanel;
    BufferVisualizer visualiser;
    std::array<MacroSlider, 4> macroKnobs;
    std::array<juce::Label, 4> macroKnobLabels;
    std::array<MacroSlider, 4> moduleKnobs;
    std::array<juce::Label, 4> moduleKnobLabels;
    std::array<BankButton, 4> bankButtons;
    ContextMenuLookAndFeel menuLook;
    TriggerButton triggerButton;
    juce::TextButton randomButton, randomAllButton, clearButton, clearAllButton;
    juce::TextButton saveButton, favouriteButton, browseButton;
    PresetBrowserView presetBrowser;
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

    // Preset row (PresetControls.cpp).
    /** The preset box's change callback: loads the chosen preset after an undo step; a preset that
        cannot load changes nothing and shows a message. */
    void presetChosen();
    /** "<" (direction -1) and ">" (+1). */
    void stepPreset (int direction);
    void favouriteClicked();
    /** Shows the preset browser with a fresh list ("BROWSE"). */
    void browseClicked();
    /** The browser's callbacks and its place on the canvas, hidden until "BROWSE". */
    void buildPresetBrowser();
    /** Saves when the dialog ended with Save and a name; a failed save shows a message. */
    void finishSavePreset (int result, const juce::String& name, const juce::String& category);
    /** Shows text in the preset row's message line for PresetRow::messageTicks timer ticks. */
    void showPresetMessage (const juce::String& text);
    /** One timer tick of the message line: clears it when its time is up. */
    void tickPresetMessage();
    /** Deletes the save dialog this editor opened when it is still there (the editor's destructor). */
    void closeSaveDialog();

    /** The preset row's message line, empty while there is nothing to say. */
    juce::Label presetMessageLabel;
    int presetMessageTicks = 0;
    SaveDialogPresenter* saveDialogPresenter = &SaveDialogPresenter::framework();
    /** The save dialog this editor opened last, while it exists (its presenter or the modal
        manager keeps it). */
    juce::Component::SafePointer<PresetSaveDialog> saveDialog;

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
    SkinSelection::SkinDesktop* skinDesktop = &SkinSelection::SkinDesktop::framework();
    BankActions::PointerLookup pointerLookup { BankActions::componentUnderMainMouse };
    /** The key code of the last edit shortcut that acted, for telling its repeats from new presses. */
    int heldShortcutKey = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillmoorEditor)
};

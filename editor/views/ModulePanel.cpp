/*
 * Builds a panel of module pages from one static table: a grid of selector buttons on top, then a
 * title row and the controls of the page in view. The controls of all pages are created once and
 * stay children; showPage switches their visibility and lays out the current page. Attachments
 * carry values between controls and parameters, while a timer polls the generate locks and the on
 * state shown by the selectors. One index runs through it all: a module's table entry, page,
 * selector button and lock bit share it.
 */
#include "editor/views/ModulePanel.h"

#include "editor/ActiveKnobDrags.h"
#include "engine/QuillmoorProcessor.h"
#include "look/BrenlowLookAndFeel.h"
#include "look/StyleProperties.h"
#include "look/ThemeColours.h"

namespace
{
using Kind = ModulePanel::RowKind;

// Selector grid
constexpr int kButtonsPerRow = 4;
constexpr int kGridGapPx = 7; ///< between buttons, across and down
constexpr int kMinButtonHeightPx = 34;
constexpr int kPageReservePx = 191; ///< height kept for the page when the buttons grow square

// Page
constexpr int kGapBelowGridPx = 8;
constexpr int kTitleRowPx = 24;
constexpr int kLockWidthPx = 64;
constexpr int kActiveWidthPx = 72;
constexpr int kGapBelowTitlePx = 6;
constexpr int kContentInsetXPx = 9;
constexpr int kContentInsetYPx = 7;

// List rows (choices, the pattern) and the toggle
constexpr int kListRowPx = 22;
constexpr int kListRowGapPx = 7;
constexpr int kListLabelWidthPx = 66;
constexpr int kToggleTextPaddingPx = 20;
constexpr int kToggleMinWidthPx = 36;
constexpr int kToggleMaxWidthPx = 90;
constexpr int kToggleInsetYPx = 2;
constexpr int kToggleGapPx = 8;
constexpr int kPatternInsetYPx = 1;

// Knob strip
constexpr int kKnobStripTopPx = 58;
constexpr int kKnobColumns = 4;
constexpr int kKnobLabelPx = 14;
constexpr int kMaxKnobSidePx = 58;
constexpr double kKnobArcRadians = 2.443461; // 140 degrees either side of straight up

// Painting
constexpr float kPanelCorner = 4.0f;
constexpr float kBayCorner = 3.0f;
constexpr float kTitleFontHeight = 11.0f;
constexpr float kRowFontHeight = 10.5f;
constexpr float kBrightnessThreshold = 0.5f;

const char* const kLockTooltip = "Locks this module: Random no longer modifies it";

// Tells a toggle row by the type of its control: a knob row holds a Slider, a choice row a
// ComboBox, and a pattern row nothing, where the cast of null gives null.
bool isToggleControl (const ModulePanel::Row& row)
{
    return dynamic_cast<juce::TextButton*> (row.control.get()) != nullptr;
}

/** Choice rows and the pattern row: the rows stacked from the top of the page. */
bool isListRow (const ModulePanel::Row& row)
{
    return row.valueLabel == nullptr && ! isToggleControl (row);
}

// Returns a hidden child of parent, which showPage makes visible with its page. The caller must
// keep the pointer: parent does not own the label, and the label leaves it when destroyed.
std::unique_ptr<juce::Label> makeRowLabel (juce::Component& parent, const juce::String& text, const juce::String& id)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setComponentID (id);
    label->setColour (juce::Label::textColourId, themeMist);
    parent.addChildComponent (*label);
    return label;
}
} // namespace

// The order carries meaning: an entry's position is the lock number given to the gesture bank and
// picks the selector button, and the Gate entry must stay at kGatePage, or its pattern editor
// appears on another page. Within an entry the rows are laid out in the order listed, list rows
// downwards and knobs from left to right.
const std::vector<ModulePanel::PageSpec>& ModulePanel::pageTable()
{
    static const std::vector<PageSpec> table {
        { "Stutter",
          "stutter.on",
          { { Kind::choice, "stutter.division", "Division" },
            { Kind::choice, "stutter.divisionType", "Type" },
            { Kind::knob, "stutter.smoothing", "Smooth" },
            { Kind::toggle, "stutter.reverse", "Reverse" } } },
        { "Gate",
          "gate.on",
          { { Kind::choice, "gate.division", "Division" },
            { Kind::knob, "gate.depth", "Depth" },
            { Kind::knob, "gate.attack", "Attack" },
            { Kind::knob, "gate.release", "Release" },
            { Kind::pattern, "gate.pattern", "Pattern" } } },
        { "Pitch", "pitch.on", { { Kind::knob, "pitch.semitones", "Pitch" }, { Kind::knob, "pitch.glide", "Glide" } } },
        { "Filter",
          "filter.on",
          { { Kind::choice, "filter.type", "Type" },
            { Kind::knob, "filter.cutoff", "Cutoff" },
            { Kind::knob, "filter.resonance", "Reso" },
            { Kind::knob, "filter.mod", "Mod" } } },
        { "Crush",
          "crush.on",
          { { Kind::knob, "crush.bits", "Bits" },
            { Kind::knob, "crush.rate", "Rate" },
            { Kind::knob, "crush.mix", "Mix" } } },
        { "Tape", "tape.on", { { Kind::knob, "tape.curve", "Curve" } } },
        { "Delay",
          "delay.on",
          { { Kind::choice, "delay.division", "Division" },
            { Kind::knob, "delay.feedback", "Feedback" },
            { Kind::knob, "delay.filterFreq", "Filter" },
            { Kind::knob, "delay.mix", "Mix" },
            { Kind::toggle, "delay.pingpong", "Ping-Pong" } } },
        { "Reverb",
          "reverb.on",
          { { Kind::knob, "reverb.size", "Size" },
            { Kind::knob, "reverb.damp", "Damp" },
            { Kind::knob, "reverb.mix", "Mix" } } },
        { "Divide",
          "divide.on",
          { { Kind::choice, "divide.factor", "Factor" },
            { Kind::choice, "divide.bars", "Bars" },
            { Kind::knob, "divide.smoothing", "Smooth" } } },
        { "Flanger",
          "flanger.on",
          { { Kind::knob, "flanger.rate", "Rate" },
            { Kind::knob, "flanger.depth", "Depth" },
            { Kind::knob, "flanger.feedback", "Feedback" },
            { Kind::knob, "flanger.mix", "Mix" },
            { Kind::toggle, "flanger.stereo", "Stereo" } } },
        { "Drive",
          "drive.on",
          { { Kind::knob, "drive.amount", "Amount" },
            { Kind::knob, "drive.tone", "Tone" },
            { Kind::knob, "drive.mix", "Mix" } } },
        { "Ring Mod", "ringmod.on", { { Kind::knob, "ringmod.freq", "Freq" }, { Kind::knob, "ringmod.mix", "Mix" } } },
    };
    return table;
}

ModulePanel::ModulePanel (QuillmoorProcessor& processorToEdit)
    : processor (processorToEdit)
    , parameters (processorToEdit.parameters)
{
    const auto& table = pageTable();
    pages.reserve (table.size());

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& entry = table[i];
        const int index = (int) i;
        auto& page = pages.emplace_back();
        page.title = entry.title;
        page.onParamId = entry.onParamId;

        page.activeButton = std::make_unique<juce::ToggleButton> ("Active");
        page.activeButton->setComponentID (page.onParamId);
        addChildComponent (*page.activeButton);

        // Without a parameter of that id the button stays unattached: it can be clicked but
        // changes no parameter.
        if (parameters.getParameter (page.onParamId) != nullptr)
            buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
                parameters, page.onParamId, *page.activeButton));

        page.lockButton = std::make_unique<juce::ToggleButton> ("Lock");
        page.lockButton->setComponentID ("pages[" + juce::String (index) + "].lockButton");
        page.lockButton->setTooltip (kLockTooltip);
        auto* lock = page.lockButton.get();
        // JUCE flips the toggle before it calls onClick, so getToggleState already gives the new
        // lock state.
        page.lockButton->onClick = [this, index, lock]
        { processor.gestureBank.setGenerateLock (index, lock->getToggleState()); };
        addChildComponent (*page.lockButton);

        auto* selector = moduleButtons.add (new juce::TextButton (page.title));
        selector->setComponentID ("moduleButtons[" + juce::String (index) + "]");
        // The toggle state marks the page in view and is set by timerCallback; a click that
        // flipped it would unmark the current page when its button is pressed again.
        selector->setClickingTogglesState (false);
        selector->getProperties().set (StyleProperties::moduleButton, true);
        selector->setColour (juce::TextButton::textColourOnId, juce::Colour (kDarkButtonTextArgb));
        selector->onClick = [this, index] { showPage (index); };
        // Its sprite is scaled to the button on every paint, the dearest part of the panel; the
        // button keeps the result until it changes (state, colour, look, dark mode).
        selector->setBufferedToImage (true);
        addAndMakeVisible (selector);
    }

    for (size_t i = 0; i < table.size(); ++i)
    {
        for (const auto& row : table[i].rows)
        {
            switch (row.kind)
            {
                case Kind::knob:
                    addSliderRow (pages[i], row.paramId, row.label);
                    break;
                case Kind::choice:
                    addChoiceRow (pages[i], row.paramId, row.label);
                    break;
                case Kind::toggle:
                    addToggleRow (pages[i], row.paramId, row.label);
                    break;
                case Kind::pattern:
                    addPatternRow (pages[i], row.paramId, row.label);
                    break;
            }
        }
    }

    // The window repaints far more often than the panel changes; the panel keeps its picture and
    // draws again only the parts whose children or state changed.
    setBufferedToImage (true);

    // Comes after both loops because it lays out and refreshes what they built; until here the
    // page controls are hidden.
    showPage (0);
    startTimerHz (kRefreshHz);
}

ModulePanel::~ModulePanel()
{
    // Ends the polling before the pages and buttons that timerCallback reads are destroyed.
    stopTimer();
}

void ModulePanel::addSliderRow (Page& page, const char* paramId, const juce::String& label)
{
    const juce::String id (paramId);
    Row row;

    row.label = makeRowLabel (*this, label, id + ".label");
    row.label->setJustificationType (juce::Justification::centred);
    row.label->setFont (juce::Font (kRowFontHeight));

    row.valueLabel = makeRowLabel (*this, {}, id + ".value");
    row.valueLabel->setJustificationType (juce::Justification::centred);
    row.valueLabel->setFont (juce::Font ("Courier New", kRowFontHeight, juce::Font::plain));

    auto knob = std::make_unique<juce::Slider>();
    knob->setComponentID (id);
    knob->getProperties().set (StyleProperties::moduleKnob, true);
    knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob->setRotaryParameters ((float) -kKnobArcRadians, (float) kKnobArcRadians, true);
    knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    countDragsOf (*knob);

    auto* slider = knob.get();
    auto* valueLabel = row.valueLabel.get();
    // The raw pointers stay valid when the row moves into the page, since that moves the owning
    // pointers and not the label or slider. One decimal is shown, so 12 reads 12.0.
    knob->onValueChange = [slider, valueLabel]
    { valueLabel->setText (juce::String (slider->getValue(), 1), juce::dontSendNotification); };
    addChildComponent (*knob);

    if (parameters.getParameter (id) != nullptr)
        sliderAttachments.push_back (
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (parameters, id, *knob));

    // Fills the value label even when no change was reported, for example if the parameter's value
    // equals the slider's start value or there is no parameter. It must come before the move
    // below, which leaves knob null.
    knob->onValueChange();
    row.control = std::move (knob);
    page.rows.push_back (std::move (row));
}

void ModulePanel::addChoiceRow (Page& page, const char* paramId, const juce::String& label)
{
    const juce::String id (paramId);
    Row row;
    row.label = makeRowLabel (*this, label, id + ".label");

    auto box = std::make_unique<juce::ComboBox>();
    box->setComponentID (id);
    addChildComponent (*box);

    if (auto* parameter = parameters.getParameter (id))
    {
        // Ids start at 1 because a ComboBox uses 0 for no selection. The items must be in place
        // before the attachment, which selects the entry for the parameter's current value as it
        // is created.
        box->addItemList (parameter->getAllValueStrings(), 1);
        comboAttachments.push_back (
            std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (parameters, id, *box));
    }

    row.control = std::move (box);
    page.rows.push_back (std::move (row));
}

void ModulePanel::addToggleRow (Page& page, const char* paramId, const juce::String& label)
{
    const juce::String id (paramId);
    Row row;

    // The text sits on the button itself, so the row gets no label; layoutPageContent finds it by
    // its type and gives it no line of its own.
    auto button = std::make_unique<juce::TextButton> (label);
    button->setComponentID (id);
    button->setClickingTogglesState (true);
    addChildComponent (*button);

    if (parameters.getParameter (id) != nullptr)
        buttonAttachments.push_back (
            std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (parameters, id, *button));

    row.control = std::move (button);
    page.rows.push_back (std::move (row));
}

void ModulePanel::addPatternRow (Page& page, const char* paramId, const juce::String& label)
{
    const juce::String id (paramId);
    Row row;
    row.label = makeRowLabel (*this, label, id + ".label");
    // The row goes in with neither control nor value label. layoutPageContent takes the missing
    // control as the sign to place gateEditor, which is a single member: a second pattern row in
    // the table would replace the first editor.
    page.rows.push_back (std::move (row));

    if (auto* parameter = parameters.getParameter (id))
    {
        gateEditor = std::make_unique<GatePatternEditor> (*parameter);
        gateEditor->setComponentID ("gateEditor");
        addChildComponent (*gateEditor);
    }
}

void ModulePanel::showPage (int index)
{
    // With twelve pages, -3 gives 0 and 40 gives 11. If there were no pages, index 0 would give
    // -1, which resized and paint test for.
    currentPage = index < 0 ? 0 : juce::jmin (index, (int) pages.size() - 1);

    for (size_t i = 0; i < pages.size(); ++i)
    {
        auto& page = pages[i];
        const bool shown = (int) i == currentPage;
        page.activeButton->setVisible (shown);
        page.lockButton->setVisible (shown);

        for (auto& row : page.rows)
            for (juce::Component* part :
                 { (juce::Component*) row.label.get(), row.control.get(), (juce::Component*) row.valueLabel.get() })
                if (part != nullptr)
                    part->setVisible (shown);
    }

    // The pattern editor is not the control of a row, so the loop above does not reach it.
    if (gateEditor != nullptr)
        gateEditor->setVisible (currentPage == kGatePage);

    // Only the current page's controls get bounds, so a page just made visible must be laid out
    // now. The timerCallback call marks its selector at once instead of at the next tick.
    resized();
    timerCallback();
    repaint();
}

void ModulePanel::setDarkMode (bool shouldBeDark)
{
    if (shouldBeDark == darkMode)
        return;

    darkMode = shouldBeDark;

    // The look draws the selector buttons with another sprite in dark mode; their kept images
    // are stale.
    for (auto* button : moduleButtons)
        button->repaint();

    // The row texts sit on the bay, which is dark in both modes.
    for (auto& page : pages)
        for (auto& row : page.rows)
            for (auto* label : { row.label.get(), row.valueLabel.get() })
                if (label != nullptr)
                    label->setColour (juce::Label::textColourId, themeMist);

    repaint();
}

//==============================================================================
int ModulePanel::layoutSelectorGrid (juce::Rectangle<int> bounds)
{
    const int n = moduleButtons.size();

    if (n == 0)
        return 0;

    const int w = bounds.getWidth();
    const int h = bounds.getHeight();
    // Rounded up, with the buttons spread evenly: twelve give 3 rows of 4, while ten would give 3
    // rows with perRow 3 and longerRows 1, so 4, 3 and 3.
    const int rows = (n + kButtonsPerRow - 1) / kButtonsPerRow;
    const int perRow = n / rows;
    const int longerRows = n % rows;
    const int buttonWidth = (w - (kButtonsPerRow - 1) * kGridGapPx) / kButtonsPerRow;
    // What each row can have once the gaps and the page's reserve are taken off. At 300 x 500 with
    // 3 rows the width is (300 - 21) / 4 = 69 and heightFree (500 - 21 - 191) / 3 = 96, so the
    // buttons become 69 px squares. At a height of 300 heightFree is 29, below the minimum; the
    // buttons are then 34 px high and eat into the reserve.
    const int heightFree = (h - kGridGapPx * rows - kPageReservePx) / rows;
    const int buttonHeight = heightFree < kMinButtonHeightPx
                                 ? kMinButtonHeightPx
                                 : juce::jmin (juce::jmax (buttonWidth, kMinButtonHeightPx), heightFree);

    int next = 0;

    for (int r = 0; r < rows; ++r)
    {
        const int count = perRow + (r < longerRows ? 1 : 0);
        // The gap after the last button does not count. Three buttons of 69 px measure 3 * 76 - 7
        // = 221 px and start 39 px in at a width of 300, so a shorter row is centred.
        const int rowWidth = count * (buttonWidth + kGridGapPx) - kGridGapPx;
        const int left = bounds.getX() + (w - rowWidth) / 2;
        const int top = bounds.getY() + r * (buttonHeight + kGridGapPx);

        for (int k = 0; k < count && next < n; ++k, ++next)
            moduleButtons[next]->setBounds (left + k * (buttonWidth + kGridGapPx), top, buttonWidth, buttonHeight);
    }

    // Capped at h, as the minimum button height can make the grid taller than a very low panel.
    return juce::jmin (rows * (buttonHeight + kGridGapPx) - kGridGapPx, h);
}

void ModulePanel::resized()
{
    auto b = getLocalBounds();
    b.removeFromTop (layoutSelectorGrid (b));
    b.removeFromTop (kGapBelowGridPx);

    // titleArea and bayArea are kept for paint, so they are set before the return for a missing
    // page.
    titleArea = b.removeFromTop (kTitleRowPx);
    b.removeFromTop (kGapBelowTitlePx);
    bayArea = b;

    if (currentPage < 0 || currentPage >= (int) pages.size())
        return;

    auto& page = pages[(size_t) currentPage];
    // A copy to cut from: paint centres the title in the whole of titleArea.
    auto titleRow = titleArea;
    // The lock is cut off first and so has priority in a narrow panel: at 100 px it gets 64 and
    // the active button the remaining 36.
    page.lockButton->setBounds (titleRow.removeFromRight (juce::jmin (titleRow.getWidth(), kLockWidthPx)));
    page.activeButton->setBounds (titleRow.removeFromLeft (juce::jmin (titleRow.getWidth(), kActiveWidthPx)));

    layoutPageContent (page, bayArea.reduced (kContentInsetXPx, kContentInsetYPx));
}

void ModulePanel::layoutPageContent (Page& page, juce::Rectangle<int> content)
{
    juce::TextButton* toggle = nullptr;

    for (auto& row : page.rows)
        if (isToggleControl (row))
        {
            toggle = static_cast<juce::TextButton*> (row.control.get());
            break;
        }

    // The toggle's width: its text in capitals at a 22 px button's font, padded, within limits.
    const auto toggleWidth = [toggle] (int widthLeft)
    {
        // Called only when toggle is set. A text of 50 px gives 70, one of 10 px is raised to 36
        // and one of 80 px is held at 90; widthLeft then caps the result.
        const auto font = toggle->getLookAndFeel().getTextButtonFont (*toggle, kListRowPx);
        const int text = juce::roundToInt (font.getStringWidthFloat (toggle->getButtonText().toUpperCase()));
        return juce::jmin (juce::jlimit (kToggleMinWidthPx, kToggleMaxWidthPx, text + kToggleTextPaddingPx), widthLeft);
    };

    auto list = content;
    bool firstListRow = true;
    bool togglePlaced = false;

    for (auto& row : page.rows)
    {
        if (! isListRow (row))
            continue;

        auto area = list.removeFromTop (kListRowPx);

        if (row.label != nullptr)
            row.label->setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), kListLabelWidthPx)));

        // The toggle shares the first list row, at its right end. With 280 px of content and a 70
        // px toggle the control keeps 280 - 66 - 70 - 8 = 136 px.
        if (firstListRow && toggle != nullptr)
        {
            auto slot = area.removeFromRight (toggleWidth (area.getWidth()));
            toggle->setBounds (slot.getX(), slot.getY() + kToggleInsetYPx, slot.getWidth(),
                               juce::jmax (slot.getHeight() - 2 * kToggleInsetYPx, 0));
            area.removeFromRight (kToggleGapPx);
            togglePlaced = true;
        }

        firstListRow = false;

        if (row.control != nullptr)
            row.control->setBounds (area);
        else if (gateEditor != nullptr && currentPage == kGatePage)
            gateEditor->setBounds (area.reduced (0, kPatternInsetYPx));

        // Each list row uses 22 + 7 = 29 px, so two of them end at 58, exactly where the knob
        // strip begins. A third would run into the knobs.
        list.removeFromTop (kListRowGapPx);
    }

    // A page without list rows, such as Flanger, has its toggle in the top right corner of the
    // content, level with where a first list row would be.
    if (toggle != nullptr && ! togglePlaced)
    {
        const int width = toggleWidth (content.getWidth());
        toggle->setBounds (content.getRight() - width, content.getY() + kToggleInsetYPx, width,
                           juce::jmax (juce::jmin (content.getHeight(), kListRowPx) - 2 * kToggleInsetYPx, 0));
    }

    // The knobs sit at a fixed depth whatever the number of list rows above them.
    const juce::Rectangle<int> strip (content.getX(), content.getY() + kKnobStripTopPx, content.getWidth(),
                                      juce::jmax (content.getHeight() - kKnobStripTopPx, 0));
    // A quarter of the width whatever the number of knobs, so the columns stay in place from page
    // to page; there is no room for a fifth knob.
    const int columnWidth = content.getWidth() / kKnobColumns;
    int column = 0;

    for (auto& row : page.rows)
    {
        if (row.valueLabel == nullptr)
            continue;

        auto area =
            juce::Rectangle<int> (content.getX() + column * columnWidth, strip.getY(), columnWidth, strip.getHeight());
        ++column;

        row.label->setBounds (area.removeFromTop (kKnobLabelPx));
        row.valueLabel->setBounds (area.removeFromBottom (kKnobLabelPx));

        // Square and centred in what the two labels leave: with a 70 px column and 50 px of height
        // the side is 50, set 10 px in from the column's edges. With more height it stops at 58.
        const int side = juce::jmin (columnWidth, area.getHeight(), kMaxKnobSidePx);
        row.control->setBounds (area.getX() + (columnWidth - side) / 2, area.getY() + (area.getHeight() - side) / 2,
                                side, side);
    }
}

//==============================================================================
void ModulePanel::paint (juce::Graphics& g)
{
    const auto& theme = themeColours();
    g.setColour (darkMode ? theme.bayDark : theme.bay);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), kPanelCorner);

    // Under another look no bay is drawn, and the panel colour filled above shows instead.
    if (! bayArea.isEmpty())
        if (auto* look = dynamic_cast<BrenlowLookAndFeel*> (&getLookAndFeel()))
            look->drawBay (g, bayArea.toFloat(), darkMode, kBayCorner,
                           darkMode ? juce::Colours::transparentBlack : themeGraphite);

    if (! titleArea.isEmpty() && currentPage >= 0 && currentPage < (int) pages.size())
    {
        g.setColour (theme.accent);
        g.setFont (juce::Font (kTitleFontHeight, juce::Font::bold));
        g.drawText (pages[(size_t) currentPage].title.toUpperCase(), titleArea, juce::Justification::centred, true);
    }
}

void ModulePanel::timerCallback()
{
    const int locks = processor.gestureBank.getGenerateLocks();

    // Bit i belongs to page i: a value of 5 (binary 101) ticks Stutter and Pitch. No notification
    // is sent, or this update would run onClick and write the lock back to the bank.
    for (size_t i = 0; i < pages.size(); ++i)
        pages[i].lockButton->setToggleState (((locks >> (int) i) & 1) != 0, juce::dontSendNotification);

    const auto& theme = themeColours();
    // An active skin decides by the brightness of its module colour, whatever darkMode says;
    // without one darkMode decides. Below 0.5 the colour counts as dark and the text turns light.
    const bool lightText =
        theme.skinActive ? theme.skinModules.getPerceivedBrightness() < kBrightnessThreshold : darkMode;
    const auto offText = lightText ? themeSteel : juce::Colour (kDarkButtonTextArgb);

    for (int i = 0; i < moduleButtons.size(); ++i)
    {
        auto* button = moduleButtons[i];

        if (const auto* value = parameters.getRawParameterValue (pages[(size_t) i].onParamId))
        {
            const bool on = value->load() > 0.5f;

            // The dim property carries the module's on state. Setting a property does not repaint
            // a component, so the repaint is explicit, and it comes only on a change: at each tick
            // it would throw away the button's buffered image.
            if (StyleProperties::isSet (*button, StyleProperties::dim) != on)
            {
                button->getProperties().set (StyleProperties::dim, on);
                button->repaint();
            }
        }

        // Runs at each tick, yet JUCE repaints only if the colour or the toggle state really
        // differs, so the buffered images last.
        button->setColour (juce::TextButton::textColourOffId, offText);
        button->setToggleState (i == currentPage, juce::dontSendNotification);
    }
}

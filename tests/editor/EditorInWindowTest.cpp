// The processor's editor as the deliverables open it: made through the factory the entry point
// installs, inside a document window like the standalone's (window, content component, editor),
// never put on the desktop.

#include "EditorTestSupport.h"

#include "editor/EditorFactory.h"
#include "editor/QuillmoorEditor.h"

namespace
{
using EditorTestSupport::findById;

/** The standalone's arrangement without its audio: the content component holds the editor and
    the window holds the content. */
class StandaloneLikeWindow : public juce::DocumentWindow
{
public:
    explicit StandaloneLikeWindow (QuillmoorProcessor& processorToOpen)
        : juce::DocumentWindow ("Quillmoor", juce::Colours::black, juce::DocumentWindow::closeButton, false)
        , owner (processorToOpen)
    {
        editor.reset (owner.createEditorIfNeeded());

        if (editor != nullptr)
        {
            content.setSize (editor->getWidth(), editor->getHeight());
            content.addAndMakeVisible (*editor);
        }

        setContentNonOwned (&content, true);
    }

    ~StandaloneLikeWindow() override
    {
        clearContentComponent();

        if (editor != nullptr)
        {
            owner.editorBeingDeleted (editor.get());
            editor = nullptr;
        }
    }

    QuillmoorProcessor& owner;
    juce::Component content;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

struct EditorInWindow : ::testing::Test
{
    EditorInWindow() { processor.editorFactory = createQuillmoorEditor; }

    QuillmoorProcessor processor;
};

TEST_F (EditorInWindow, TheWindowHoldsTheProductsEditorWithItsGestureGrid)
{
    StandaloneLikeWindow window (processor);

    ASSERT_FALSE (window.isOnDesktop());
    ASSERT_NE (dynamic_cast<QuillmoorEditor*> (window.editor.get()), nullptr);
    EXPECT_EQ (processor.getActiveEditor(), window.editor.get());

    auto* grid = findById (window, "gestureGrid");
    ASSERT_NE (grid, nullptr);

    // Off the desktop nothing is showing, so each level is asked whether it is visible.
    for (auto* level = grid; level != nullptr && level != &window; level = level->getParentComponent())
        EXPECT_TRUE (level->isVisible()) << "hidden: " << level->getName() << " " << level->getComponentID();

    // The grid lies inside the editor's GESTURES bay, scaled from the design to the window.
    const auto& editor = *window.editor;
    const float scale = (float) editor.getWidth() / 1396.0f;
    const auto bay = juce::Rectangle<float> (19.0f, 114.0f, 516.0f, 570.0f) * scale;
    const auto gridArea = editor.getLocalArea (grid, grid->getLocalBounds()).toFloat();

    EXPECT_FALSE (gridArea.isEmpty());
    EXPECT_TRUE (bay.expanded (1.0f).contains (gridArea))
        << "grid " << gridArea.toString() << " outside bay " << bay.toString();

    for (int pad = 0; pad < 16; ++pad)
        EXPECT_NE (findById (*grid, "pad[" + juce::String (pad) + "]"), nullptr) << "pad " << pad;
}

TEST_F (EditorInWindow, AFreshEditorOpensAtItsDefaultSize)
{
    StandaloneLikeWindow window (processor);
    ASSERT_NE (window.editor, nullptr);

    EXPECT_EQ (window.editor->getWidth(), 1237);
    EXPECT_EQ (window.editor->getHeight(), 670);
}
} // namespace

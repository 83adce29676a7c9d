#pragma once

#include "editor/EditorTestSupport.h"
#include "editor/QuillmoorEditor.h"
#include "engine/QuillmoorProcessor.h"
#include "look/Alt3dLookAndFeel.h"
#include "look/EmbeddedTypefaces.h"
#include "look/ThemeColours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

/** What the tests of the editor's displays (visualiser, motion preview and panel) share: the
    product look as the process default, as the editor installs it, a processor, and pixel
    measures. */
namespace DisplayTestSupport
{
/** Largest difference of one colour channel between two colours (alpha included). */
inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
}

/** True when every channel of a is within tolerance of b. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return channelDistance (a, b) <= tolerance;
}

/** over with paint of colour on top. */
inline juce::Colour blended (juce::Colour over, juce::Colour paint)
{
    return over.overlaidWith (paint);
}

/** Sets a parameter to a value in its own range, as the host would. */
inline void setParameter (QuillmoorProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Makes the engine look as though voice `voice` sounds at progress; the other voice is given a
    different progress, so that a reader of the wrong voice is seen. */
inline void publishSounding (QuillmoorProcessor& processor, bool sounding, int voice = 1, float progress = 0.25f)
{
    auto& engine = processor.gestureEngine;
    engine.anyVoiceSounding.store (sounding);
    engine.currentVoice.store (voice);
    engine.voices[(size_t) voice].progress.store (progress);
    engine.voices[(size_t) (1 - voice)].progress.store (1.0f - progress);
}

/** The product look installed as the default, a processor, and an editor when a test opens one. */
class DisplayTest : public ::testing::Test
{
protected:
    void SetUp() override { EmbeddedTypefaces::installDefaultLook (&look); }

    void TearDown() override
    {
        if (editor != nullptr && editor->currentSkin.has_value())
            editor->applySkin (nullptr);

        editor.reset();
        EditorTestSupport::runPendingMessages();
        EmbeddedTypefaces::installDefaultLook (nullptr);
    }

    QuillmoorEditor& openEditor()
    {
        editor = std::make_unique<QuillmoorEditor> (*processor);
        return *editor;
    }

    void store (const char* property, const juce::var& value)
    {
        processor->setStateProperty (juce::Identifier (property), value);
    }

    juce::var stored (const char* property) { return processor->getStateProperty (juce::Identifier (property)); }

    Alt3dLookAndFeel look { factoryPalette() };
    std::unique_ptr<QuillmoorProcessor> processor = std::make_unique<QuillmoorProcessor>();
    std::unique_ptr<QuillmoorEditor> editor;
};
} // namespace DisplayTestSupport

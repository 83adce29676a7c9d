#include "engine/Parameters.h"
#include "engine/QuillmoorProcessor.h"

#include <gtest/gtest.h>

TEST (Parameters, ProcessorExposesAllParametersInOrder)
{
    QuillmoorProcessor processor;
    const auto& list = processor.getParameters();
    ASSERT_EQ (list.size(), kNumParameters);
    EXPECT_EQ (list.getFirst()->getName (64), "On/Off");
    EXPECT_EQ (list.getLast()->getName (64), "Ableton Link");
}

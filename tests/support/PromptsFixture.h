#pragma once

#include "ScriptedPrompts.h"

#include <gtest/gtest.h>

// A test whose prompts are answered from a script: an answer queued for a
// prompt that never came fails it.
class PromptsFixture : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(prompts.queueEmpty()); }

    ScriptedPrompts prompts;
};

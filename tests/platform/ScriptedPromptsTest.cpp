/*
 * Checks the scripted prompt double. Queued answers are handed out, in order, to each MsgBox call,
 * and every call is recorded with its text, style, icon and title; the title is "Brimfane" unless
 * the caller gives one. A call with no matching answer adds a non-fatal test failure instead of
 * waiting.
 */
#include "ScriptedPrompts.h"
#include "QtPrint.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

TEST(ScriptedPrompts, RecordsEachBoxAndAnswersInOrder) {
    ScriptedPrompts prompts;
    prompts.answerMsgBox(MsgBoxResult::No).answerMsgBox(MsgBoxResult::Yes);
    EXPECT_EQ(prompts.MsgBox(nullptr, "first", MsgBoxStyle::YesNoCancel, MsgBoxStyle::NoIcon),
              MsgBoxResult::No);
    EXPECT_EQ(prompts.MsgBox(nullptr, "second", MsgBoxStyle::OKOnly, MsgBoxStyle::Information, "Other"),
              MsgBoxResult::Yes);
    ASSERT_EQ(prompts.records().size(), 2u);
    EXPECT_EQ(prompts.records()[0].text, "first");
    EXPECT_EQ(prompts.records()[0].buttons, 3);
    EXPECT_EQ(prompts.records()[0].title, "Brimfane");
    EXPECT_EQ(prompts.records()[1].icon, 64);
    EXPECT_EQ(prompts.records()[1].title, "Other");
    EXPECT_TRUE(prompts.queueEmpty());
}

TEST(ScriptedPrompts, UnansweredPromptFailsAtOnceWithoutBlocking) {
    ScriptedPrompts prompts;
    // With nothing queued, MsgBox must report a failure and return rather than block.
    EXPECT_NONFATAL_FAILURE(prompts.MsgBox(nullptr, "nobody answers", 0, 0), "no answer queued");
    prompts.answerFolder("/x");
    // A queued folder answer does not satisfy a message box: the call fails with a message about
    // another kind, and the folder answer stays queued, as pending() then shows.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(prompts.MsgBox(nullptr, "wrong kind", 0, 0), MsgBoxResult::Cancel),
                            "another kind");
    EXPECT_EQ(prompts.pending(), 1u);
}

} // namespace

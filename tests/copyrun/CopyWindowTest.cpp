// The Copy command and the copy window: the window is modal, so each test acts
// inside it from a timer scheduled before the command.
#include "CopyCommand.h"
#include "CopyWindowFixture.h"
#include "JobDouble.h"
#include "QtPrint.h"
#include "TestSupport.h"
#include "frmCopying.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The Copy command itself, on a job of its own.
class CopyWindowTest : public CopyWindowFixture<JobDouble> {
protected:
    // The fixture's copy step, here the real Copy command on the job w, so its checks of the lists
    // run before any window.
    void copy() override { CopyCommand(w); }
};

// Sources are checked before targets: with neither, the sources message wins, and only sources
// without targets get the targets message.
TEST_P(CopyWindowTest, CopyChecksTheSourcesFirstThenTheTargets) {
    const QString sourcesMissing = "Please add source file(s) or folder(s) before you proceed!";
    const QString targetsMissing = "Please add target folder(s) before you proceed!";
    struct Case {
        int sources, targets;
        QString message;
    } cases[] = {{0, 0, sourcesMissing}, {1, 0, targetsMissing}, {0, 1, sourcesMissing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        w.ListSource->clear();
        w.ListTarget->clear();
        w.ListSource->addItems(sources(c.sources));
        w.ListTarget->addItems(targets(c.targets));
        // Records are cleared for each case, so exactly one message box must be seen per case,
        // answered by the one scripted OK.
        prompts.clearRecords();
        prompts.answerMsgBox(MsgBoxResult::OK);
        // The action would close a window at once if one opened; the single record and the empty
        // call log show that no copying began.
        EXPECT_FALSE(copyWith([](frmCopying* form) { form->done(0); }));
        ASSERT_EQ(prompts.records().size(), 1u);
        const ScriptedPrompts::Record& r = prompts.records()[0];
        EXPECT_EQ(r.kind, ScriptedPrompts::Record::MsgBox);
        EXPECT_EQ(r.text, c.message);
        EXPECT_EQ(r.buttons, MsgBoxStyle::OKOnly);
        EXPECT_EQ(r.icon, MsgBoxStyle::Information);
        EXPECT_EQ(r.title, "Brimfane");
        EXPECT_EQ(r.owner, &w);
        EXPECT_TRUE(fs.calls.isEmpty());
    }
}

// A press at once does not stop the source in progress: the button goes off and the flag is set,
// but the window keeps its title until the first source has reached both targets. The window then
// hides itself with the bar at 1.
TEST_P(CopyWindowTest, CancelWithinTheFirstSecondStillCopiesTheFirstSource) {
    const QStringList src = sources(3);
    w.ListSource->addItems(src);
    w.ListTarget->addItems(targets(2));
    QStringList lines;
    copyWith([&](frmCopying* form) {
        form->cmdCancel->click();
        EXPECT_FALSE(form->cmdCancel->isEnabled());
        EXPECT_TRUE(form->blnCancel);
        EXPECT_EQ(form->windowTitle(), "Copying...");
        EXPECT_TRUE(form->isVisible());
        // A cancelled run hides the window by itself once its current source is done, so waiting
        // for that is waiting for the run's end.
        EXPECT_TRUE(waitUntil([&] { return !form->isVisible(); }));
        lines = linesOf(form);
        EXPECT_EQ(form->windowTitle(), "Completed");
        EXPECT_EQ(form->ProgressBar1->value(), 1);
    });
    EXPECT_EQ(lines, QStringList({"Copied: " + src[0], "Completed"}));
    EXPECT_EQ(TempTree::read(t / "t1/s1.txt"), "1");
    EXPECT_EQ(TempTree::read(t / "t2/s1.txt"), "1");
    EXPECT_FALSE(QFileInfo::exists(t / "t1/s2.txt"));
}

TEST_P(CopyWindowTest, CancelDuringASourceEndsTheRunOnceThatSourceHasGoneEverywhere) {
    // The press is made while source number "at" goes to t1, and that source still reaches all
    // three targets. For at = 2, S2/in.txt exists in t1 to t3 and S3 does not; the lines list two
    // sources and the bar shows 2.
    for (const int at : {2, 5}) { // a middle source, and the last
        SCOPED_TRACE(at);
        // The targets are emptied so the second round's checks see only that round's copies.
        QDir(t / "t1").removeRecursively();
        QDir(t / "t2").removeRecursively();
        QDir(t / "t3").removeRecursively();
        w.ListSource->clear();
        w.ListTarget->clear();
        const QStringList src = sources(5, "folder");
        w.ListSource->addItems(src);
        w.ListTarget->addItems(targets(3));
        frmCopying* running = nullptr;
        // The click is queued rather than made inside the file-system hook, so it arrives as a
        // press from the event loop during the copy.
        fs.beforeCopy = [&](const QString& source, const QString& destination) {
            // A press that arrives while the source goes to its first target.
            if (source == src[at - 1] && destination.startsWith(t / "t1"))
                QMetaObject::invokeMethod(running->cmdCancel, &QPushButton::click, Qt::QueuedConnection);
        };
        QStringList lines;
        int bar = -1;
        copyWith([&](frmCopying* form) {
            running = form;
            EXPECT_TRUE(waitUntil([&] { return !form->isVisible(); }));
            lines = linesOf(form);
            bar = form->ProgressBar1->value();
        });
        QStringList expected;
        for (int i = 0; i < at; ++i)
            expected << "Copied: " + src[i];
        expected << "Completed";
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(bar, at);
        for (const QString& target : targets(3)) {
            EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/S%1/in.txt").arg(at)));
            EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/S%1").arg(at + 1)));
        }
    }
}

// Esc and close() behave like the button: during a run they cancel but leave the window up until
// the run ends, and after a finished run they close the window.
TEST_P(CopyWindowTest, EscapeAndCloseRequestsActAsTheButton) {
    const std::pair<const char*, std::function<void(frmCopying*)>> requests[] = {
        {"Esc",
         [](frmCopying* form) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(form, &esc);
         }},
        {"close", [](frmCopying* form) { form->close(); }},
    };
    const QStringList src = sources(3);
    w.ListSource->addItems(src);
    w.ListTarget->addItems(targets(1));
    w.chkOverwrite->setChecked(true); // every run copies again
    for (const auto& [what, request] : requests) {
        SCOPED_TRACE(what);
        // During a run: it cancels, and the window stays until the run ends.
        frmCopying* running = nullptr;
        bool visibleAfterRequest = false, visibleAfterSecond = false;
        fs.beforeCopy = [&](const QString& source, const QString&) {
            if (source != src[1])
                return;
            // Queued onto the window, so the request runs from the event loop while src[1] is
            // being copied, and the run ends after src[1] with two sources listed.
            QMetaObject::invokeMethod(
                running,
                [&, request = request] {
                    request(running);
                    visibleAfterRequest = running->isVisible();
                    EXPECT_TRUE(running->blnCancel);
                    EXPECT_FALSE(running->cmdCancel->isEnabled());
                    request(running); // the button is off now: nothing more happens
                    visibleAfterSecond = running->isVisible();
                },
                Qt::QueuedConnection);
        };
        QStringList lines;
        copyWith([&](frmCopying* form) {
            running = form;
            EXPECT_TRUE(waitUntil([&] { return !form->isVisible(); }));
            lines = linesOf(form);
        });
        EXPECT_TRUE(visibleAfterRequest);
        EXPECT_TRUE(visibleAfterSecond);
        EXPECT_EQ(lines, QStringList({"Copied: " + src[0], "Copied: " + src[1], "Completed"}));

        // After a finished run: it closes the window.
        fs.beforeCopy = nullptr;
        // With the hook cleared this run is not cancelled; once it has ended, the window stays up
        // until the request closes it.
        copyWith([&, request = request](frmCopying* form) {
            ASSERT_TRUE(waitForEnd(form));
            EXPECT_TRUE(form->isVisible());
            request(form);
            EXPECT_FALSE(form->isVisible());
        });
    }
}

// A second Copy after a cancelled run must open with the title, list, bar, button, flag and timer
// as new.
TEST_P(CopyWindowTest, ARunAfterACancelledRunStartsFresh) {
    w.ListSource->addItems(sources(2));
    w.ListTarget->addItems(targets(1));
    copyWith([&](frmCopying* form) {
        form->cmdCancel->click();
        EXPECT_TRUE(waitUntil([&] { return !form->isVisible(); }));
    });
    copyWith([&](frmCopying* form) {
        EXPECT_EQ(form->windowTitle(), "Copying...");
        EXPECT_EQ(form->ListCopied->count(), 0);
        EXPECT_EQ(form->ProgressBar1->value(), 0);
        EXPECT_TRUE(form->cmdCancel->isEnabled());
        EXPECT_FALSE(form->blnCancel);
        EXPECT_TRUE(form->Timer1->isActive());
        ASSERT_TRUE(waitForEnd(form));
        // Three lines: one for each of the two sources, then "Completed"; the click after the end
        // closes the window.
        EXPECT_EQ(form->ListCopied->count(), 3);
        form->cmdCancel->click();
    });
}

// Each source going to its targets at once, and one after the other.
INSTANTIATE_TEST_SUITE_P(Modes, CopyWindowTest, ::testing::Values(false, true),
                         [](const auto& testInfo) { return testInfo.param ? "InTurn" : "AtOnce"; });

} // namespace

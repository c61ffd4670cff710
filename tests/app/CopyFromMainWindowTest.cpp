// The copy window opened by the main window's Copy button, and the main window
// after the run.
#include "CopyWindowFixture.h"
#include "QtPrint.h"
#include "frmMain.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

// copy() is the hook this fixture overrides, here pressing the main window's Copy button.
class CopyFromMainWindow : public CopyWindowFixture<frmMain> {
protected:
    void copy() override { w.cmdCopy->click(); }
};

TEST_P(CopyFromMainWindow, AFinishedRunWaitsForTheButtonAndLeavesTheMainWindowAsItWas) {
    // More lines than the list can show.
    const QStringList src = sources(30);
    // Thirty sources and one target. The copy window lists one line per source and then
    // "Completed", 31 lines in all.
    w.ListSource->addItems(src);
    w.ListTarget->addItems(targets(1));
    w.show();
    // The clock starts before the copy, so the check after the run can show it lasted at least 900
    // ms, close to Timer1's 1000 ms interval.
    QElapsedTimer clock;
    clock.start();

    // The lambda inspects the copy window while it is open. Its checks run inside copyWith, whose
    // result is checked after it returns.
    const bool opened = copyWith([&](frmCopying* form) {
        // As it opens: the window and its controls.
        EXPECT_EQ(form->windowTitle(), "Copying...");
        EXPECT_TRUE(form->isModal());
        EXPECT_EQ(form->parentWidget(), &w);
        EXPECT_EQ(form->size(), QSize(577, 423));
        // A fixed size: the minimum equals the maximum, so the window cannot be resized.
        EXPECT_EQ(form->minimumSize(), form->maximumSize());
        const Qt::WindowFlags flags = form->windowFlags();
        for (const Qt::WindowType absent : {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint,
                                            Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
            EXPECT_FALSE(flags.testFlag(absent)) << absent;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The window must be centred on the primary screen to within 4 pixels, measured as a
        // Manhattan distance.
        EXPECT_LE((form->frameGeometry().center() - screen.center()).manhattanLength(), 4);
        EXPECT_EQ(form->ProgressBar1->geometry(), QRect(8, 8, 561, 25));
        EXPECT_EQ(form->ProgressBar1->minimum(), 0);
        EXPECT_EQ(form->ProgressBar1->maximum(), 100);
        EXPECT_EQ(form->ProgressBar1->value(), 0);
        EXPECT_EQ(form->ListCopied->geometry(), QRect(8, 40, 561, 329));
        EXPECT_FALSE(form->ListCopied->isEnabled());
        EXPECT_EQ(form->ListCopied->palette().color(QPalette::Disabled, QPalette::Base), QColor(Qt::white));
        EXPECT_EQ(form->ListCopied->count(), 0);
        EXPECT_EQ(form->cmdCancel->geometry(), QRect(435, 380, 133, 33));
        EXPECT_EQ(form->cmdCancel->text(), "Cancel");
        EXPECT_EQ(form->cmdCancel->toolTip(), "Cancel");
        EXPECT_TRUE(form->cmdCancel->isEnabled());
        EXPECT_TRUE(form->Timer1->isActive());
        EXPECT_EQ(form->Timer1->interval(), 1000);
        EXPECT_FALSE(form->blnCancel);
        // No file call has been made yet when the window first shows.
        EXPECT_TRUE(fs.calls.isEmpty());

        ASSERT_TRUE(waitForEnd(form));
        EXPECT_GE(clock.elapsed(), 900); // the run waited for its timer
        EXPECT_FALSE(form->Timer1->isActive());
        QStringList expected;
        for (const QString& s : src)
            expected << "Copied: " + s;
        expected << "Completed";
        EXPECT_EQ(linesOf(form), expected);
        // The maximum is reset to the number of sources, 30, and the value reaches it.
        EXPECT_EQ(form->ProgressBar1->value(), 30);
        EXPECT_EQ(form->ProgressBar1->maximum(), 30);
        // Nothing scrolled the list: its first line is still in view, its last is not.
        EXPECT_EQ(form->ListCopied->verticalScrollBar()->value(), 0);
        const QRect view = form->ListCopied->viewport()->rect();
        EXPECT_TRUE(view.intersects(form->ListCopied->visualItemRect(form->ListCopied->item(0))));
        // Item 30 is the "Completed" line after the 30 copied lines, and it lies outside the
        // unscrolled view.
        EXPECT_FALSE(view.intersects(form->ListCopied->visualItemRect(form->ListCopied->item(30))));

        // Finished: open until the button, still "Cancel", is pressed.
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->cmdCancel->isEnabled());
        EXPECT_EQ(form->cmdCancel->text(), "Cancel");
        form->cmdCancel->click();
        EXPECT_FALSE(form->isVisible());
    });
    EXPECT_TRUE(opened);
    // The last source reached the single target with its content.
    EXPECT_EQ(TempTree::read(t / "t1/s30.txt"), "30");
    // Afterwards the main window is unchanged: untitled, unmodified, both lists as filled and the
    // checkbox unchecked.
    EXPECT_EQ(w.windowTitle(), "Untitled - Tallowind");
    EXPECT_FALSE(w.blnModified);
    EXPECT_EQ(w.ListSource->count(), 30);
    EXPECT_EQ(w.ListTarget->count(), 1);
    EXPECT_EQ(w.chkOverwrite->checkState(), Qt::Unchecked);
}

// Each source going to its targets at once, and one after the other.
INSTANTIATE_TEST_SUITE_P(Modes, CopyFromMainWindow, ::testing::Values(false, true),
                         [](const auto& testInfo) { return testInfo.param ? "InTurn" : "AtOnce"; });

} // namespace

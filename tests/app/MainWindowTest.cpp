/*
 * Checks the real frmMain window: its starting state, centring, control names, captions, tooltips
 * and focus order, menus, resizing in pixels against the twips layout, minimising, and the
 * deferred end of the program on close. Each test builds its own window with the fixture's
 * scripted prompts. Size checks convert between pixels and twips at 15 twips per pixel, so a
 * client area of 793 by 722 pixels goes with the 12135 by 11715 twips outer bound. Closing is
 * observed through EndProgram, replaced by a counter, and the hidden dummy window whose timer
 * leads to it.
 */
#include "CommonControls.h"
#include "PromptsFixture.h"
#include "QtPrint.h"
#include "TestSupport.h"
#include "frmDummy.h"
#include "frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class MainWindowTest : public PromptsFixture {};

TEST_F(MainWindowTest, StartsWithAnEmptyUntitledJobAndFocusOnTheSourceList) {
    // Counted before construction because earlier tests may already have built windows; building
    // one must add exactly one init.
    const int initsBefore = commonControlsInitCount();
    frmMain w(prompts);
    EXPECT_EQ(commonControlsInitCount(), initsBefore + 1);
    w.show();
    // Activating the window lets focus land, which is then awaited.
    QApplication::setActiveWindow(&w);
    EXPECT_EQ(w.windowTitle(), "Untitled - Tallowind");
    EXPECT_EQ(w.ListSource->count(), 0);
    EXPECT_EQ(w.ListTarget->count(), 0);
    EXPECT_EQ(w.ListSource->currentRow(), -1);
    EXPECT_TRUE(w.ListSource->selectedItems().isEmpty());
    EXPECT_EQ(w.chkOverwrite->checkState(), Qt::Unchecked);
    EXPECT_FALSE(w.blnModified);
    EXPECT_EQ(w.strCurrentFile, "Untitled");
    EXPECT_TRUE(waitUntil([&] { return w.focusWidget() == w.ListSource; }));
    // Client area 11895 by 10830 twips.
    EXPECT_EQ(w.centralWidget()->size(), QSize(793, 722));
    EXPECT_EQ(w.windowIcon().pixmap(48, 48).size(), QSize(48, 48));
}

TEST_F(MainWindowTest, OpensCentredOnItsScreen) {
    frmMain w(prompts);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QPoint screenCentre = w.screen()->availableGeometry().center();
    // Within a pixel or two on each axis: the frame's edges are not all alike.
    const QPoint off = w.frameGeometry().center() - screenCentre;
    // manhattanLength adds the two axis offsets, so 4 allows about two pixels on each axis.
    EXPECT_LE(off.manhattanLength(), 4) << off.x() << "," << off.y();
}

TEST_F(MainWindowTest, ControlsCarryTheirNamesCaptionsTooltipsAndFocusOrder) {
    frmMain w(prompts);
    struct Button {
        const char* name;
        const char* caption;
        const char* tip;
    };
    // cmdCopy has no tooltip, and the Remove All buttons share the Remove tip.
    for (const Button& b :
         {Button{"cmdAdd_Source", "Add", "Add"}, Button{"cmdRemove_Source", "Remove", "Remove"},
          Button{"cmdRemoveAll_Source", "Remove All", "Remove"}, Button{"cmdAdd_Target", "Add", "Add"},
          Button{"cmdRemove_Target", "Remove", "Remove"},
          Button{"cmdRemoveAll_Target", "Remove All", "Remove"}, Button{"cmdCopy", "Copy", ""}}) {
        auto* button = w.findChild<QPushButton*>(b.name);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->text(), b.caption);
        EXPECT_EQ(button->toolTip(), b.tip);
    }
    EXPECT_EQ(w.findChild<QLabel*>("lblFileFolder")->text(), "Source Files / Folders");
    EXPECT_EQ(w.findChild<QLabel*>("lblTargetFolders")->text(), "Copy To Folders");
    EXPECT_EQ(w.findChild<QCheckBox*>("chkOverwrite")->text(), "Overwrite Existing ");
    EXPECT_EQ(w.cmdCopy->font().family(), "MS Sans Serif");
    EXPECT_DOUBLE_EQ(w.cmdCopy->font().pointSizeF(), 9.75);
    EXPECT_TRUE(w.cmdCopy->font().bold());

    // Expected tab order over focusable widgets only.
    const char* order[] = {"ListSource",   "cmdAdd_Source", "cmdRemove_Source", "cmdRemoveAll_Source",
                           "ListTarget",   "cmdAdd_Target", "cmdRemove_Target", "cmdRemoveAll_Target",
                           "chkOverwrite", "cmdCopy"};
    QWidget* at = w.findChild<QWidget*>(order[0]);
    for (size_t i = 1; i < std::size(order); ++i) {
        at = at->nextInFocusChain();
        // Skips widgets that take no focus, such as labels, between entries of the order.
        while (at->focusPolicy() == Qt::NoFocus)
            at = at->nextInFocusChain();
        EXPECT_EQ(at->objectName(), order[i]);
    }
    EXPECT_EQ(w.ListSource->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(w.ListSource->isSortingEnabled());
}

TEST_F(MainWindowTest, MenuBarAndPopupsHoldTheirItemsInOrder) {
    frmMain w(prompts);
    const QList<QAction*> bar = w.menuBar()->actions();
    ASSERT_EQ(bar.size(), 2);
    EXPECT_EQ(bar[0]->text(), "&File");
    EXPECT_EQ(bar[1]->text(), "&Help");

    // One string per action: the caption, or "-" for a separator, then the object name and
    // shortcut, joined by "|". This checks order, names and keys in one comparison.
    auto captions = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QString("-") : a->text()) + "|" + a->objectName() + "|" +
                       a->shortcut().toString();
        return out;
    };
    EXPECT_EQ(captions(w.mnuFile),
              QStringList({"New|mnuNew|Ctrl+N", "Open...|mnuOpen|Ctrl+O", "Save|mnuSave|Ctrl+S",
                           "Save As...|mnuSaveAs|", "-|mnuDash2|", "E&xit|mnuExit|"}));
    EXPECT_EQ(captions(w.mnuHelp),
              QStringList({"How To Tallowind|mnuTutorials|", "-|mnuDash1|", "About...|mnuAbout|"}));
    EXPECT_EQ(captions(w.mnuAdd),
              QStringList({"File(s)|mnuAddSourceFile|", "Folder(s)|mnuAddSourceFolder|"}));
    EXPECT_EQ(captions(w.mnuRightSource), QStringList({"Add|mnuAddSource|", "Remove|mnuRemoveSource|",
                                                       "Remove All|mnuRemoveAllSource|"}));
    EXPECT_EQ(captions(w.mnuAddSource),
              QStringList({"File(s)|mnuRightAddFileSource|", "Folder(s)|mnuRightAddFolderSource|"}));
    EXPECT_EQ(captions(w.mnuRightFolder),
              QStringList({"Add|mnuRightAdd|", "Remove|mnuRightRemove|", "Remove All|mnuRightRemoveAll|"}));
}

TEST_F(MainWindowTest, ResizingAppliesTheRulesAndTheBounds) {
    frmMain w(prompts);
    w.show();
    // Height of everything outside the central widget, such as the menu bar, so that client sizes
    // can be set exactly.
    const int chrome = w.height() - w.centralWidget()->height();
    // Wider and taller than the bounds: laid out for that size.
    w.resize(793 + 60, 722 + 40 + chrome);
    ASSERT_TRUE(waitUntil([&] { return w.centralWidget()->width() == 853; }));
    // 12135 + 900 − 480 gives 12555 twips for the source list.
    EXPECT_DOUBLE_EQ(w.geometryTwips().ListSource.Width, 12135 + 900 - 480);
    EXPECT_DOUBLE_EQ(w.geometryTwips().cmdCopy.Top, 11715 + 600 - 1885);
    // cmdCopy is laid out to the same width in pixels as the list.
    EXPECT_EQ(w.cmdCopy->geometry().width(), twipsToPixels(12135 + 900 - 480));
    // Below the bounds: set back to them.
    w.resize(500, 400);
    ASSERT_TRUE(waitUntil([&] { return w.centralWidget()->size() == QSize(793, 722); }));
    EXPECT_EQ(w.outerWidthTwips(), 12135);
    EXPECT_EQ(w.outerHeightTwips(), 11715);
    // 11715 / 2 − 2093 gives 3764.5, the half-twip list height at the bound.
    EXPECT_DOUBLE_EQ(w.geometryTwips().ListSource.Height, 11715 / 2.0 - 2093);
}

TEST_F(MainWindowTest, MinimisingChangesNoControl) {
    frmMain w(prompts);
    w.show();
    w.resize(900, 900);
    // Waits until the layout has run for the larger size.
    ASSERT_TRUE(waitUntil([&] { return w.geometryTwips().Width > 12135; }));
    const MainGeometry before = w.geometryTwips();
    const QRect copyBefore = w.cmdCopy->geometry();
    w.showMinimized();
    QCoreApplication::processEvents();
    // A size change that arrives while minimised moves nothing either.
    w.resize(1000, 1000);
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.isMinimized());
    // Neither the twips layout nor the button's pixel geometry changed while minimised.
    EXPECT_TRUE(w.geometryTwips() == before);
    EXPECT_EQ(w.cmdCopy->geometry(), copyBefore);
    // Restoring lays the controls out for the size the window has.
    w.showNormal();
    // After restoring, the layout width catches up with the window's outer width.
    ASSERT_TRUE(waitUntil([&] { return w.geometryTwips().Width == w.outerWidthTwips(); }));
    // The 1000-pixel client converted to twips, plus the frame width.
    EXPECT_EQ(w.outerWidthTwips(), pixelsToTwips(1000) + MainFrameWidth);
    EXPECT_EQ(w.cmdCopy->geometry().width(), twipsToPixels(w.outerWidthTwips() - 480));
}

TEST_F(MainWindowTest, ClosingArmsTheDeferredEndWhichEndsTheProgram) {
    frmMain w(prompts);
    int ended = 0;
    // Replaced with a counter so that the test process is not ended.
    w.EndProgram = [&] { ++ended; };
    w.show();
    // No dummy window exists before closing.
    EXPECT_EQ(w.dummyWindow(), nullptr);
    QElapsedTimer clock;
    clock.start();
    // close() returns true, so the close was accepted.
    EXPECT_TRUE(w.close());
    ASSERT_NE(w.dummyWindow(), nullptr);
    EXPECT_FALSE(w.dummyWindow()->isVisible());
    // A 300 ms timer; the end comes only when it fires.
    EXPECT_EQ(w.dummyWindow()->Timer1->interval(), 300);
    EXPECT_TRUE(w.dummyWindow()->Timer1->isActive());
    // Nothing ends synchronously inside close().
    EXPECT_EQ(ended, 0);
    ASSERT_TRUE(waitUntil([&] { return ended > 0; }, 3000));
    // At least 250 ms must have passed, which allows timer slack below the 300 ms interval.
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_FALSE(w.isVisible());
}

} // namespace

/*
 * Drives the main window's Remove and Remove All commands through every button, Delete key and
 * popup route on both lists, then checks right-press behaviour, which mouse buttons open popups,
 * and the Add popups. Each Route carries a run function that acts on a shown frmMain and the
 * scripted prompts. The table-driven tests loop over routes and cases and build a fresh window
 * each time. In that window the other list holds X, Y with Y selected, so any stray effect on it
 * is caught. Popup routes script the chosen item before the click that opens the popup.
 */
#include "ListTestSupport.h"
#include "PromptsFixture.h"
#include "QtPrint.h"
#include "TestSupport.h"
#include "frmMain.h"

#include <QAction>
#include <QCursor>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// One way of reaching Remove or Remove All on one list.
struct Route {
    // Passed to SCOPED_TRACE so that a failure names the route.
    const char* name;
    // The list the route acts on: true for ListSource, false for ListTarget.
    bool onSource;
    // Takes the prompts as well, because popup routes must script their item before opening.
    std::function<void(frmMain&, ScriptedPrompts&)> run;
};

// A member pointer lets one helper serve any of frmMain's button fields; the button is read from
// whichever window is passed to run.
Route buttonRoute(const char* name, bool source, QPushButton* frmMain::*button) {
    return {name, source, [button](frmMain& w, ScriptedPrompts&) { (w.*button)->click(); }};
}

// Sends Delete with the given modifiers to the list; the table expects plain, Shift, Ctrl and Alt
// Delete all to act as Remove.
Route keyRoute(const char* name, bool source, Qt::KeyboardModifiers modifiers) {
    return {name, source, [source, modifiers](frmMain& w, ScriptedPrompts&) {
                key(listOf(w, source), Qt::Key_Delete, modifiers);
            }};
}

// The item is scripted before the right press, because the press opens the popup at once.
Route popupRoute(const char* name, bool source, const char* item) {
    return {name, source, [source, item](frmMain& w, ScriptedPrompts& prompts) {
                prompts.choosePopupItem(item);
                // Presses near the viewport's top-left corner.
                click(listOf(w, source), Qt::RightButton, QPoint(4, 4));
            }};
}

// Every route by which Remove is reached, split across the two lists.
const Route RemoveRoutes[] = {
    buttonRoute("cmdRemove_Source", true, &frmMain::cmdRemove_Source),
    buttonRoute("cmdRemove_Target", false, &frmMain::cmdRemove_Target),
    keyRoute("Delete in ListSource", true, Qt::NoModifier),
    keyRoute("Shift+Delete in ListSource", true, Qt::ShiftModifier),
    keyRoute("Ctrl+Delete in ListTarget", false, Qt::ControlModifier),
    keyRoute("Alt+Delete in ListTarget", false, Qt::AltModifier),
    popupRoute("mnuRemoveSource", true, "mnuRemoveSource"),
    popupRoute("mnuRightRemove", false, "mnuRightRemove"),
};

// Remove All has no key route, only buttons and popup items.
const Route RemoveAllRoutes[] = {
    buttonRoute("cmdRemoveAll_Source", true, &frmMain::cmdRemoveAll_Source),
    buttonRoute("cmdRemoveAll_Target", false, &frmMain::cmdRemoveAll_Target),
    popupRoute("mnuRemoveAllSource", true, "mnuRemoveAllSource"),
    popupRoute("mnuRightRemoveAll", false, "mnuRightRemoveAll"),
};

// Contents of the list not under test, checked afterwards to prove the command touched one list
// only.
const QStringList Other = {"X", "Y"};

class ListCommandsTest : public PromptsFixture {
protected:
    // A shown window whose other list holds X, Y with Y selected.
    std::unique_ptr<frmMain> window(bool source) {
        auto w = std::make_unique<frmMain>(prompts);
        w->show();
        // The negated flag picks the other list, which gets Other with row 1 (Y) selected.
        fill(listOf(*w, !source), Other, 1);
        return w;
    }
    void expectOtherListUntouched(frmMain& w, bool source) {
        EXPECT_EQ(entries(listOf(w, !source)), Other);
        EXPECT_EQ(selectedRow(listOf(w, !source)), 1);
    }
};

TEST_F(ListCommandsTest, RemoveTakesTheSelectedEntryAndSelectsTheOneAbove) {
    struct Case {
        QStringList before;
        int selected;
        QStringList after;
        int selectedAfter;
        bool modified;
    };
    // Each case gives the entries and selected row before, the expected entries and row after, and
    // whether blnModified ends up set. For example, A,B,C with B selected becomes A,C with row 0
    // (A) selected.
    const Case cases[] = {
        {{}, -1, {}, -1, false},                           // empty list
        {{"A", "B", "C"}, -1, {"A", "B", "C"}, -1, false}, // nothing selected
        {{"A", "B", "C"}, 0, {"B", "C"}, 0, true},
        {{"A", "B", "C"}, 1, {"A", "C"}, 0, true}, // the entry above, not C
        {{"A", "B", "C"}, 2, {"A", "B"}, 1, true},
        {{"A"}, 0, {}, -1, true},
    };
    // Every route runs every case on its own fresh window, so no state carries over between cases.
    for (const Route& route : RemoveRoutes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << route.name << ", " << c.before.join(",").toStdString()
                                              << " selected " << c.selected);
            auto w = window(route.onSource);
            QListWidget* list = listOf(*w, route.onSource);
            fill(list, c.before, c.selected);
            // For a list with entries but no selection, row 1 is made current and the selection is
            // then cleared. A route that went by the current row instead of the selection would
            // remove B and fail the case.
            if (c.selected < 0 && !c.before.isEmpty()) {
                // A current row without a selection is not a selected entry.
                list->setCurrentRow(1);
                list->clearSelection();
            }
            route.run(*w, prompts);
            EXPECT_EQ(entries(list), c.after);
            EXPECT_EQ(selectedRow(list), c.selectedAfter);
            // A new window starts with blnModified false, so the flag reads true only if an entry
            // was removed.
            EXPECT_EQ(w->blnModified, c.modified);
            expectOtherListUntouched(*w, route.onSource);
        }
    }
}

TEST_F(ListCommandsTest, RemoveAllEmptiesOneListAndAsksNothing) {
    for (const Route& route : RemoveAllRoutes) {
        SCOPED_TRACE(route.name);
        auto w = window(route.onSource);
        QListWidget* list = listOf(*w, route.onSource);
        fill(list, {"A", "B"}, 0);
        route.run(*w, prompts);
        EXPECT_TRUE(entries(list).isEmpty());
        EXPECT_TRUE(w->blnModified);
        expectOtherListUntouched(*w, route.onSource);

        // Nothing to remove: the flag keeps its value.
        w->blnModified = false;
        route.run(*w, prompts);
        EXPECT_FALSE(w->blnModified);
        // No message box appeared in either run.
        EXPECT_TRUE(prompts.recordsOf(ScriptedPrompts::Record::MsgBox).empty());
    }
}

TEST_F(ListCommandsTest, RightPressKeepsTheSelectionAndItsRemoveTakesTheEntrySelectedBefore) {
    for (const bool source : {true, false}) {
        SCOPED_TRACE(source ? "ListSource" : "ListTarget");
        auto w = window(source);
        QListWidget* list = listOf(*w, source);
        fill(list, {"A", "B", "C"}, 0);
        // A fixed pointer position that the popup record must repeat, showing the popup opens at
        // the pointer rather than at the press.
        QCursor::setPos(QPoint(321, 123));
        // Drops any records made while building the window, so the popup count below is exact.
        prompts.clearRecords();

        prompts.choosePopupItem(source ? "mnuRemoveSource" : "mnuRightRemove");
        // Right press on C while A is selected. The remove must take A, which proves the right
        // press did not move the selection.
        click(list, Qt::RightButton, list->visualItemRect(list->item(2)).center());

        EXPECT_EQ(entries(list), QStringList({"B", "C"}));
        EXPECT_EQ(selectedRow(list), 0);
        const auto popups = prompts.recordsOf(ScriptedPrompts::Record::Popup);
        ASSERT_EQ(popups.size(), 1u);
        // The popup's object name depends on the list pressed.
        EXPECT_EQ(popups[0].text, source ? "mnuRightSource" : "mnuRightFolder");
        // The popup's position is the pointer position set above, not the press point.
        EXPECT_EQ(popups[0].at, QCursor::pos());

        // Closed without a choice: nothing runs, and still nothing moves.
        prompts.choosePopupItem("");
        click(list, Qt::RightButton, list->visualItemRect(list->item(1)).center());
        EXPECT_EQ(entries(list), QStringList({"B", "C"}));
        EXPECT_EQ(selectedRow(list), 0);
    }
}

// Each button and modifier case runs on both lists.
TEST_F(ListCommandsTest, OnlyTheRightButtonOpensThePopupWhateverTheShiftState) {
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    };
    const Case cases[] = {
        {Qt::LeftButton, Qt::NoModifier, false},
        {Qt::MiddleButton, Qt::NoModifier, false},
        {Qt::LeftButton, Qt::ShiftModifier, false},
        {Qt::RightButton, Qt::ShiftModifier, true},
        {Qt::RightButton, Qt::ControlModifier | Qt::AltModifier, true},
    };
    for (const bool source : {true, false}) {
        auto w = window(source);
        QListWidget* list = listOf(*w, source);
        for (const Case& c : cases) {
            // Refilled with no selection for each case, so the blnModified check below shows no
            // case removed anything.
            fill(list, {"A", "B"}, -1);
            prompts.clearRecords();
            // Only cases expected to open a popup get a scripted answer.
            if (c.opens)
                prompts.choosePopupItem("");
            // Below the last entry.
            click(list, c.button, QPoint(4, list->viewport()->height() - 4), c.modifiers);
            // A right press opens exactly one popup whatever the modifiers; the other buttons open
            // none.
            EXPECT_EQ(prompts.recordsOf(ScriptedPrompts::Record::Popup).size(), c.opens ? 1u : 0u)
                << c.button << " " << c.modifiers;
            EXPECT_FALSE(w->blnModified);
        }
    }
}

TEST_F(ListCommandsTest, KeysOtherThanDeleteRemoveNothing) {
    auto w = window(true);
    fill(w->ListSource, {"A", "B"}, 1);
    // Backspace, Insert, a letter and a punctuation key are each sent, and none of them may remove
    // anything.
    for (const int qtKey : {Qt::Key_Backspace, Qt::Key_Insert, Qt::Key_D, Qt::Key_Period})
        key(w->ListSource, qtKey);
    EXPECT_EQ(entries(w->ListSource), QStringList({"A", "B"}));
    EXPECT_FALSE(w->blnModified);
}

TEST_F(ListCommandsTest, AddSourceOpensItsMenuAtThePointerFromMouseOrKeyboard) {
    auto w = window(true);
    // From the keyboard: Space on the button, with the pointer far from it.
    QCursor::setPos(QPoint(700, 40));
    prompts.choosePopupItem("");
    // Press and release are sent straight to the button. A QPushButton clicks on the release of
    // Space, so the menu opens while the pointer is far from the button.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(w->cmdAdd_Source, &space);
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(w->cmdAdd_Source, &spaceUp);
    // From the mouse.
    QCursor::setPos(QPoint(15, 300));
    prompts.choosePopupItem("");
    w->cmdAdd_Source->click();

    // Both popups are the Add menu, each opened at the pointer position current when it opened.
    const auto popups = prompts.recordsOf(ScriptedPrompts::Record::Popup);
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_EQ(popups[0].text, "mnuAdd");
    EXPECT_EQ(popups[0].at, QPoint(700, 40));
    EXPECT_EQ(popups[1].text, "mnuAdd");
    EXPECT_EQ(popups[1].at, QPoint(15, 300));
    // Closed without a choice: nothing ran.
    EXPECT_EQ(prompts.records().size(), 2u);
    EXPECT_FALSE(w->blnModified);
}

// Every adding item of the pop-ups runs the add command of its list.
TEST_F(ListCommandsTest, PopupAddItemsRunTheAddCommands) {
    // TempTree supplies a real file and folder for the scripted dialogs to return.
    TempTree tree;
    const QString file = tree.file("a.txt");
    struct Case {
        const char* popupItem;
        // Opens the popup for this case, either with the Add button or with a right press on a
        // list.
        std::function<void(frmMain&)> open;
        // Whether the item asks for files or for a folder, which decides the scripted dialog
        // answer.
        bool fileAdd;
        bool toSource;
    };
    // The Add button belongs to the source list only.
    auto addButton = [](frmMain& w) { w.cmdAdd_Source->click(); };
    auto rightPress = [](bool source) {
        return [source](frmMain& w) { click(listOf(w, source), Qt::RightButton, QPoint(4, 4)); };
    };
    const Case cases[] = {
        {"mnuAddSourceFile", addButton, true, true},
        {"mnuAddSourceFolder", addButton, false, true},
        {"mnuRightAddFileSource", rightPress(true), true, true},
        {"mnuRightAddFolderSource", rightPress(true), false, true},
        {"mnuRightAdd", rightPress(false), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popupItem);
        // A fresh window per case, so both lists start empty.
        frmMain w(prompts);
        w.show();
        prompts.clearRecords();
        prompts.choosePopupItem(c.popupItem);
        const QString added = c.fileAdd ? file : tree.path();
        if (c.fileAdd)
            prompts.answerFiles({file});
        else
            prompts.answerFolder(tree.path());
        c.open(w);
        EXPECT_EQ(entries(listOf(w, c.toSource)), QStringList({added}));
        // The other list stays empty, so the item ran the add command of its own list.
        EXPECT_TRUE(entries(listOf(w, !c.toSource)).isEmpty());
        EXPECT_EQ(prompts.records().size(), 2u); // the pop-up and one dialog: the item ran once
    }
}

} // namespace

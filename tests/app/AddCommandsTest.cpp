/*
 * Drives the main window's add commands (the target folder button, the source folder menu item and
 * the source file menu item) against scripted prompts, then checks what lands in the lists, the
 * modified flag and what each prompt was asked. PromptsFixture supplies prompts, and the window
 * under test is built on it. Each test queues answers on prompts before firing a command, then
 * reads back the records prompts kept of every dialog and message box. The folder tests loop over
 * the FolderAdds table so both folder commands meet one set of expectations. The file tests create
 * real files in a TempTree so that existence checks see them.
 */
#include "CommonDialog.h"
#include "Error.h"
#include "ListTestSupport.h"
#include "PromptsFixture.h"
#include "QtPrint.h"
#include "TestSupport.h"
#include "frmMain.h"

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The window is built on the base's prompts, which already exists because base classes are
// constructed before members.
class AddCommandsTest : public PromptsFixture {
protected:
    frmMain w{prompts};
};

// One row per folder command: a trace label, the action that fires it, and whether it fills the
// source list (true) or the target list (false).
struct FolderAdd {
    const char* name;
    std::function<void(frmMain&)> run;
    bool toSource;
};

const FolderAdd FolderAdds[] = {
    {"target folder add", [](frmMain& w) { w.cmdAdd_Target->click(); }, false},
    {"source folder add", [](frmMain& w) { w.mnuAddSourceFolder->trigger(); }, true},
};

TEST_F(AddCommandsTest, FolderAddsAppendTheChosenFolderAsGiven) {
    for (const FolderAdd& add : FolderAdds) {
        SCOPED_TRACE(add.name);
        QListWidget* list = listOf(w, add.toSource);
        // One old entry is selected at row 0, so the test can see that new folders go after it and
        // the selection stays put.
        fill(list, {"/old"}, 0);
        w.blnModified = false;
        prompts.clearRecords();

        // The answers are used up in order, one per run; the third repeats the first to show that
        // a duplicate folder is kept.
        prompts.answerFolder("/home/ann/Photos").answerFolder("/").answerFolder("/home/ann/Photos");
        for (int i = 0; i < 3; ++i)
            add.run(w);
        // The root keeps its separator; the same folder may stand twice.
        EXPECT_EQ(entries(list), QStringList({"/old", "/home/ann/Photos", "/", "/home/ann/Photos"}));
        EXPECT_EQ(selectedRow(list), 0);
        EXPECT_TRUE(w.blnModified);
        // For the second row this is the list the first row filled, so it relies on the clear at
        // the end of each pass.
        EXPECT_TRUE(entries(listOf(w, !add.toSource)).isEmpty());
        for (const auto& r : prompts.records()) {
            EXPECT_EQ(r.kind, ScriptedPrompts::Record::Folder);
            EXPECT_EQ(r.browse.hwndOwner, &w);
            EXPECT_EQ(r.browse.lpszTitle, "Select folder");
        }
        // Both rows share one window, so the list is emptied for the next row's check that the
        // other list holds nothing.
        list->clear();
    }
}

TEST_F(AddCommandsTest, CancellingTheBrowserAppendsNothingButMarksTheJobModified) {
    for (const FolderAdd& add : FolderAdds) {
        SCOPED_TRACE(add.name);
        w.blnModified = false;
        // An empty folder answer stands for a cancelled browser: nothing is added, yet the flag is
        // still set.
        prompts.answerFolder("");
        add.run(w);
        EXPECT_EQ(listOf(w, add.toSource)->count(), 0);
        EXPECT_TRUE(w.blnModified);
    }
}

TEST_F(AddCommandsTest, AnErrorInTheBrowserShowsItsNumberAndDescriptionAndChangesNothing) {
    for (const FolderAdd& add : FolderAdds) {
        SCOPED_TRACE(add.name);
        QListWidget* list = listOf(w, add.toSource);
        fill(list, {"/a"}, 0);
        w.blnModified = false;
        prompts.clearRecords();
        // The browser raises error 70, and the message box that follows is answered OK.
        prompts.failFolder(TlwError(70, "Permission denied")).answerMsgBox(MsgBoxResult::OK);
        add.run(w);

        const auto boxes = prompts.recordsOf(ScriptedPrompts::Record::MsgBox);
        ASSERT_EQ(boxes.size(), 1u);
        // The message is the error number, a line break, then the description, shown with buttons
        // and icon both 0 under the program's title.
        EXPECT_EQ(boxes[0].text, "70\nPermission denied");
        EXPECT_EQ(boxes[0].buttons, 0);
        EXPECT_EQ(boxes[0].icon, 0);
        EXPECT_EQ(boxes[0].title, "Brimfane");
        EXPECT_EQ(entries(list), QStringList({"/a"}));
        EXPECT_FALSE(w.blnModified);
        list->clear();
    }
}

TEST_F(AddCommandsTest, FileAddSetsUpTheDialogAfreshEachTime) {
    TempTree tree;
    const QString a = tree.file("a.txt");
    // Leftovers of an earlier showing must not reach this one.
    w.CommonDialog1->FileName = "/stale.txt";
    w.CommonDialog1->FilterIndex = 3;
    w.CommonDialog1->Flags = 0;
    prompts.answerFiles({a}).answerFiles({a});
    w.mnuAddSourceFile->trigger();
    w.mnuAddSourceFile->trigger();
    const auto dialogs = prompts.recordsOf(ScriptedPrompts::Record::FileDialog);
    ASSERT_EQ(dialogs.size(), 2u);
    for (const auto& d : dialogs) {
        EXPECT_EQ(d.owner, &w);
        EXPECT_FALSE(d.fileRequest.save);
        // The flags are compared as one combined number, exactly as the command sets them.
        EXPECT_EQ(d.fileRequest.flags, 2621952);
        EXPECT_EQ(d.fileRequest.filter, "Select Files |*.*");
        EXPECT_EQ(d.fileRequest.filterIndex, 1);
        EXPECT_EQ(d.fileRequest.fileName, "");
    }
    EXPECT_EQ(w.CommonDialog1->MaxFileSize, 20000);
    EXPECT_EQ(entries(w.ListSource), QStringList({a, a}));
}

TEST_F(AddCommandsTest, FileAddAppendsEveryReadableNameInTheDialogsOrder) {
    // Each case: the files chosen, in the dialog's order ("-" marks one that
    // does not exist), and those that end up in the list.
    struct Chosen {
        const char* name;
        qint64 size;
    };
    struct Case {
        const char* title;
        std::vector<Chosen> chosen;
        QStringList appended;
    };
    // A folder name long enough that every result overflows the default room of 260.
    const QString longName = QString(250, 'n');
    const Case cases[] = {
        {"one file", {{"a.txt", 1}}, {"a.txt"}},
        {"three files", {{"c.txt", 1}, {"a.txt", 2}, {"b.txt", 3}}, {"c.txt", "a.txt", "b.txt"}},
        {"an empty file among them", {{"a.txt", 1}, {"b.txt", 0}, {"c.txt", 1}}, {"a.txt", "b.txt", "c.txt"}},
        {"a missing file", {{"-gone.txt", 0}}, {}},
        {"a missing file among them", {{"a.txt", 1}, {"-gone.txt", 0}, {"c.txt", 1}}, {"a.txt", "c.txt"}},
        {"a folder typed as a name", {{"/sub", 0}}, {}},
        {"a file of several gigabytes", {{"big.bin", 5LL << 30}}, {"big.bin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempTree tree;
        const QString dir = tree.folder(longName);
        tree.folder(longName + "/sub");
        QStringList paths;
        for (const Chosen& f : c.chosen) {
            // Strips the marker: "-gone.txt" becomes "gone.txt" and "/sub" becomes "sub", the
            // folder made above.
            const QString name = QString(f.name).remove(QRegularExpression("^[-/]"));
            const QString path = dir + "/" + name;
            // Only unmarked names get a real file. Names marked "-" stay absent, and "/sub" points
            // at the folder rather than a file.
            if (f.name[0] != '-' && f.name[0] != '/') {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                ASSERT_TRUE(file.resize(f.size)); // sparse for the large one
            }
            paths << path;
        }
        QStringList expected;
        for (const QString& name : c.appended)
            expected << dir + "/" + name;

        // Each case starts from one selected entry, "/first", so that appended names must follow
        // it.
        fill(w.ListSource, {"/first"}, 0);
        w.blnModified = false;
        prompts.answerFiles(paths);
        w.mnuAddSourceFile->trigger();
        // For "a missing file among them" the list becomes /first, dir/a.txt, dir/c.txt; gone.txt
        // is skipped and the dialog's order is kept.
        EXPECT_EQ(entries(w.ListSource), QStringList({"/first"}) + expected);
        EXPECT_EQ(selectedRow(w.ListSource), 0);
        // Set once the loop has been through every name, even when none was appended.
        EXPECT_TRUE(w.blnModified);
    }
}

TEST_F(AddCommandsTest, FileAddWithNoResultLeavesTheJobAsItWas) {
    TempTree tree;
    const QString a = tree.file("a.txt");
    prompts.answerFiles({a});
    w.mnuAddSourceFile->trigger();
    ASSERT_EQ(entries(w.ListSource), QStringList({a}));
    // The flag is cleared after the first add, so the final check sees only the cancelled and the
    // oversized showings.
    w.blnModified = false;

    // Cancelled: the earlier name is not taken again.
    prompts.cancelFileDialog();
    w.mnuAddSourceFile->trigger();
    // A result that does not fit the room fails the showing, which is passed over.
    QStringList many;
    // Each name is at least 104 characters before its folder, so 200 of them together go far past
    // the 20000 room asserted in the previous test.
    for (int i = 0; i < 200; ++i)
        many << tree.file(QString("%1-%2.txt").arg(i).arg(QString(100, 'x')));
    prompts.answerFiles(many);
    w.mnuAddSourceFile->trigger();

    EXPECT_EQ(entries(w.ListSource), QStringList({a}));
    EXPECT_FALSE(w.blnModified);
    // Neither the cancel nor the oversized result shows a message box.
    EXPECT_TRUE(prompts.recordsOf(ScriptedPrompts::Record::MsgBox).empty());
}

} // namespace

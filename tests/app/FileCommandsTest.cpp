// The File menu commands and the closing of the main window, driven through
// the real window's menu items with scripted answers.
#include "CommonDialog.h"
#include "FailingFileCalls.h"
#include "PromptsFixture.h"
#include "QtPrint.h"
#include "TestSupport.h"
#include "frmDummy.h"
#include "frmMain.h"

#include <QAction>
#include <QCheckBox>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The only message that Save or Save As shows for a job with no entries; nothing is written.
const QString EmptyJob = QStringLiteral("Please add File / Folder before you proceed!");

class FileCommandsTest : public PromptsFixture {
protected:
    // EndProgram only counts its calls so that exiting does not end the test process. The window
    // is shown so that the visibility checks mean something.
    FileCommandsTest() {
        w.EndProgram = [this] { ++ended; };
        w.show();
    }
    // A modified job of one source and one target.
    void modifiedJob(const QString& file = QStringLiteral("Untitled")) {
        setEntries(w.ListSource, {"/src/a"});
        setEntries(w.ListTarget, {"/dst"});
        w.strCurrentFile = file;
        w.blnModified = true;
    }
    std::vector<ScriptedPrompts::Record> messages() const {
        return prompts.recordsOf(ScriptedPrompts::Record::MsgBox);
    }
    std::vector<ScriptedPrompts::Record> dialogs() const {
        return prompts.recordsOf(ScriptedPrompts::Record::FileDialog);
    }
    // Counts the end as armed when the dummy window exists and its Timer1 is running; closing the
    // main window hands the program's end to that timer.
    bool endArmed() const { return w.dummyWindow() && w.dummyWindow()->Timer1->isActive(); }

    TempTree tree;
    frmMain w{prompts};
    // The number of times EndProgram ran, raised by the armed timer.
    int ended = 0;
};

// Every message box is also checked for the program's own title.
void expectMessage(const ScriptedPrompts::Record& r, const QString& text, int buttons, int icon) {
    EXPECT_EQ(r.text, text);
    EXPECT_EQ(r.buttons, buttons);
    EXPECT_EQ(r.icon, icon);
    EXPECT_EQ(r.title, "Brimfane");
}

TEST_F(FileCommandsTest, SaveAndSaveAsOfAnEmptyJobOnlySayTheJobIsEmpty) {
    const QString file = tree / "job.tlwf";
    // Both commands are tried with and without a current file. Each time the only record is the
    // empty-job message answered OK, the flag and name stay as they were, and no file appears.
    for (QAction* command : {w.mnuSave, w.mnuSaveAs}) {
        for (const QString& current : {QStringLiteral("Untitled"), file}) {
            prompts.clearRecords();
            w.strCurrentFile = current;
            w.blnModified = true;
            prompts.answerMsgBox(MsgBoxResult::OK);
            command->trigger();
            ASSERT_EQ(prompts.records().size(), 1u);
            expectMessage(prompts.records()[0], EmptyJob, 0, 0);
            EXPECT_TRUE(w.blnModified);
            EXPECT_EQ(w.strCurrentFile, current);
        }
    }
    EXPECT_TRUE(filesIn(tree.path()).isEmpty());
}

TEST_F(FileCommandsTest, SaveAsAddsTheExtensionWhateverTheNameEndsWith) {
    struct Case {
        const char* typed;
        const char* written;
    };
    // The extension is always appended: "job" is written as job.tlwf, and "job.tlwf" as
    // job.tlwf.tlwf.
    for (const Case& c : {Case{"job", "job.tlwf"}, Case{"job.tlwf", "job.tlwf.tlwf"}}) {
        SCOPED_TRACE(c.typed);
        prompts.clearRecords();
        modifiedJob();
        setEntries(w.ListTarget, {});                          // one list is enough
        w.CommonDialogSaveAs->DialogTitle = "Open Saved File"; // as Open leaves it
        prompts.answerFiles({tree / c.typed});
        w.mnuSaveAs->trigger();

        ASSERT_EQ(dialogs().size(), 1u);
        const FileDialogRequest request = dialogs()[0].fileRequest;
        EXPECT_TRUE(request.save);
        EXPECT_EQ(request.filter, ".tlwf");
        EXPECT_EQ(request.flags, 0);
        EXPECT_EQ(request.title, ""); // the platform's own save title
        EXPECT_EQ(TempTree::read(tree / c.written), "Source|/src/a\r\n");
        EXPECT_EQ(w.strCurrentFile, tree / c.written);
        // In both cases the title shows "job", with every extension dropped.
        EXPECT_EQ(w.windowTitle(), "job - Tallowind");
        EXPECT_FALSE(w.blnModified);
        // The dialog keeps the name it returned, without the added extension.
        EXPECT_EQ(w.CommonDialogSaveAs->FileName, tree / c.typed);
    }
}

TEST_F(FileCommandsTest, SaveWritesTheCurrentFileWithoutAskingAndSaveAsOffersTheLastName) {
    modifiedJob();
    prompts.answerFiles({tree / "job"});
    w.mnuSave->trigger(); // no file yet: Save As
    ASSERT_EQ(dialogs().size(), 1u);
    const QByteArray saved = TempTree::read(tree / "job.tlwf");
    ASSERT_EQ(saved, "Source|/src/a\r\nTarget|/dst\r\n");

    // Save writes again without a dialog, even when nothing changed.
    tree.file("job.tlwf", "spoilt");
    w.mnuSave->trigger();
    EXPECT_EQ(TempTree::read(tree / "job.tlwf"), saved);
    EXPECT_EQ(dialogs().size(), 1u);

    // A second Save As opens with the name chosen last; confirming it writes the same file.
    tree.file("job.tlwf", "spoilt");
    prompts.answerFiles({tree / "job"});
    w.mnuSaveAs->trigger();
    ASSERT_EQ(dialogs().size(), 2u);
    // The name offered is the one typed last, without the extension that was added.
    EXPECT_EQ(dialogs()[1].fileRequest.fileName, tree / "job");
    EXPECT_EQ(TempTree::read(tree / "job.tlwf"), saved);
    // Still one file: confirming the same name does not pile on a second extension.
    EXPECT_EQ(filesIn(tree.path()), QStringList({"job.tlwf"}));
}

TEST_F(FileCommandsTest, CancellingTheSaveDialogChangesNothing) {
    modifiedJob();
    prompts.cancelFileDialog();
    w.mnuSaveAs->trigger();
    EXPECT_EQ(w.strCurrentFile, "Untitled");
    EXPECT_TRUE(w.blnModified);
    EXPECT_EQ(w.windowTitle(), "Untitled - Tallowind");
    EXPECT_TRUE(filesIn(tree.path()).isEmpty());
}

TEST_F(FileCommandsTest, OpenAsksForAJobFileAndReplacesTheJobWithIt) {
    // One "Kind|path" line per entry, ending in CRLF. A Target line may come first and still lands
    // in the target list, with sources kept in file order.
    const QString file = tree.file("a.tlwf", "Target|/t\r\nSource|/s1\r\nSource|/s2\r\n");
    modifiedJob();
    w.blnModified = false;
    // Stale dialog state; the request below must still show an empty name and flags 0.
    w.CommonDialogSaveAs->FileName = "left over";
    w.CommonDialogSaveAs->Flags = 0;
    prompts.answerFiles({file});
    w.mnuOpen->trigger();

    ASSERT_EQ(prompts.records().size(), 1u); // not modified: no question
    const FileDialogRequest request = dialogs()[0].fileRequest;
    EXPECT_FALSE(request.save);
    EXPECT_EQ(request.fileName, "");
    EXPECT_EQ(request.title, "Open Saved File");
    EXPECT_EQ(request.filter, "Saved File |*.tlwf");
    EXPECT_EQ(request.flags, 0);
    // Open leaves the shared dialog set to raise on cancel, which the later Save As tests depend
    // on.
    EXPECT_TRUE(w.CommonDialogSaveAs->CancelError);
    EXPECT_EQ(entries(w.ListSource), QStringList({"/s1", "/s2"}));
    EXPECT_EQ(entries(w.ListTarget), QStringList({"/t"}));
    EXPECT_EQ(w.strCurrentFile, file);
    EXPECT_EQ(w.windowTitle(), "a - Tallowind");
    EXPECT_FALSE(w.blnModified);
}

TEST_F(FileCommandsTest, SaveAsAfterOpenOffersTheOpenedFile) {
    const QString file = tree.file("a.tlwf", "Source|/s\r\n");
    // The answers are used in order: the file for Open, then a cancel for the Save As that
    // follows.
    prompts.answerFiles({file}).cancelFileDialog();
    w.mnuOpen->trigger();
    // Open leaves the dialog raising cancels; cancelling Save As still changes nothing.
    w.mnuSaveAs->trigger();
    ASSERT_EQ(dialogs().size(), 2u);
    // Save As offers the opened file's name under the platform's own title.
    EXPECT_EQ(dialogs()[1].fileRequest.fileName, file);
    EXPECT_EQ(dialogs()[1].fileRequest.title, "");
    EXPECT_EQ(w.strCurrentFile, file);
    EXPECT_EQ(w.windowTitle(), "a - Tallowind");
    EXPECT_EQ(filesIn(tree.path()), QStringList({"a.tlwf"}));

    prompts.answerFiles({file});
    w.mnuSaveAs->trigger();
    // Confirming the opened name again appends the extension: a.tlwf becomes a.tlwf.tlwf, and the
    // title still reads "a".
    EXPECT_EQ(w.strCurrentFile, file + ".tlwf");
    EXPECT_EQ(TempTree::read(file + ".tlwf"), "Source|/s\r\n");
    EXPECT_EQ(w.windowTitle(), "a - Tallowind");
}

TEST_F(FileCommandsTest, CancelledOpenLeavesAnEmptyNameForSaveAs) {
    modifiedJob(tree / "job.tlwf");
    w.CommonDialogSaveAs->FileName = tree / "job";
    // The answers are No to the save question, a cancel for Open's dialog, then a cancel for the
    // Save As further down.
    prompts.answerMsgBox(MsgBoxResult::No).cancelFileDialog().cancelFileDialog();
    w.mnuOpen->trigger();
    // No keeps the changes for Open; the cancelled dialog ends it quietly.
    EXPECT_EQ(entries(w.ListSource), QStringList({"/src/a"}));
    EXPECT_EQ(w.strCurrentFile, tree / "job.tlwf");
    EXPECT_TRUE(w.blnModified);
    // A cancelled Open empties the dialog's name, so the next Save As offers an empty name.
    EXPECT_EQ(w.CommonDialogSaveAs->FileName, "");
    w.mnuSaveAs->trigger();
    EXPECT_EQ(dialogs()[1].fileRequest.fileName, "");
    EXPECT_TRUE(filesIn(tree.path()).isEmpty());
}

TEST_F(FileCommandsTest, OpenTakesAnyNameAndGivesAnUnmodifiedJobCarryingIt) {
    // Unknown kinds, including a lower-case "source", give no entries at all.
    const QString useless = tree.file("useless.tlwf", "Folder|/x\r\nsource|/y\r\n");
    const QString missing = tree / "missing.tlwf";
    // A named pipe with no writer: opening it must not wait for one.
    const QString pipe = tree / "pipe.tlwf";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The missing file comes last, so the title check after the loop sees its name.
    for (const QString& file : {useless, pipe, missing}) {
        modifiedJob();
        w.blnModified = false;
        prompts.answerFiles({file});
        w.mnuOpen->trigger();
        EXPECT_EQ(w.ListSource->count(), 0);
        EXPECT_EQ(w.ListTarget->count(), 0);
        EXPECT_EQ(w.strCurrentFile, file);
        EXPECT_FALSE(w.blnModified);
    }
    EXPECT_EQ(w.windowTitle(), "missing - Tallowind");
    // A following Save creates the named file.
    setEntries(w.ListSource, {"/new"});
    w.mnuSave->trigger();
    // Save writes to the opened name even though that file did not exist.
    EXPECT_EQ(TempTree::read(missing), "Source|/new\r\n");
}

// A typed name that ends in a separator names no file and has no name to show:
// Open takes nothing of it, so the prompt can still name the job later.
TEST_F(FileCommandsTest, OpenOfANameEndingInASeparatorChangesNothing) {
    const QString file = tree / "job.tlwf";
    modifiedJob(file);
    w.setWindowTitle("job - Tallowind");
    // The answers are No to the save question, then a name ending in "/".
    prompts.answerMsgBox(MsgBoxResult::No).answerFiles({tree / "new/"});
    w.mnuOpen->trigger();
    EXPECT_EQ(w.strCurrentFile, file);
    EXPECT_EQ(w.windowTitle(), "job - Tallowind");
    EXPECT_EQ(entries(w.ListSource), QStringList({"/src/a"}));
    EXPECT_TRUE(w.blnModified);

    prompts.answerMsgBox(MsgBoxResult::Cancel);
    // close() returns false after Cancel; the question still names "job", so the current name was
    // kept.
    EXPECT_FALSE(w.close());
    ASSERT_EQ(messages().size(), 2u);
    expectMessage(messages()[1], "Save changes to job?", 3, 0);
}

// Closing is the window's own close, as opposed to the Exit menu item.
enum class Command { New, Open, Exit, Closing };

// One row per command and answer to the save question. saves tells whether the job file exists
// afterwards, and goesOn whether the command carried on.
struct AnswerCase {
    const char* name;
    Command command;
    int answer;
    bool saves;
    bool goesOn;
    // Gives gtest the row's name in failure output.
    friend void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }
};

class UnsavedChangesAnswers : public FileCommandsTest, public ::testing::WithParamInterface<AnswerCase> {
protected:
    void run(Command command) {
        switch (command) {
        case Command::New:
            w.mnuNew->trigger();
            break;
        case Command::Open:
            w.mnuOpen->trigger();
            break;
        case Command::Exit:
            w.mnuExit->trigger();
            break;
        case Command::Closing:
            // close()'s result is not used here; the checks below look at visibility and the armed
            // end.
            w.close();
            break;
        }
    }
};

TEST_P(UnsavedChangesAnswers, DoWhatTheCommandNeeds) {
    const AnswerCase& c = GetParam();
    const QString file = tree / "job.tlwf";
    const QString other = tree.file("other.tlwf", "Source|/o\r\n");
    modifiedJob(file);
    w.setWindowTitle("job - Tallowind");
    // One answer for the save question. Open needs a file answer as well, but only when it goes
    // on.
    prompts.answerMsgBox(c.answer);
    if (c.command == Command::Open && c.goesOn)
        prompts.answerFiles({other});
    run(c.command);

    ASSERT_GE(messages().size(), 1u);
    expectMessage(messages()[0], "Save changes to job?", 3, 0);
    EXPECT_EQ(messages().size(), 1u); // closing after Exit does not ask again
    // The named file did not exist before, so it exists only when Yes saved it.
    EXPECT_EQ(QFileInfo::exists(file), c.saves);
    if (c.saves) {
        EXPECT_EQ(TempTree::read(file), "Source|/src/a\r\nTarget|/dst\r\n");
    }

    // Cancel leaves everything as it was and opens no dialog.
    if (!c.goesOn) {
        EXPECT_EQ(entries(w.ListSource), QStringList({"/src/a"}));
        EXPECT_TRUE(w.blnModified);
        EXPECT_EQ(w.strCurrentFile, file);
        EXPECT_EQ(w.windowTitle(), "job - Tallowind");
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(endArmed());
        EXPECT_TRUE(dialogs().empty());
        return;
    }
    // No discards the changes and the file name, except for Open, which then replaces them.
    EXPECT_FALSE(w.blnModified);
    switch (c.command) {
    case Command::New:
        EXPECT_EQ(w.ListSource->count() + w.ListTarget->count(), 0);
        EXPECT_EQ(w.strCurrentFile, "Untitled");
        EXPECT_EQ(w.windowTitle(), "Untitled - Tallowind");
        break;
    case Command::Open:
        EXPECT_EQ(entries(w.ListSource), QStringList({"/o"}));
        EXPECT_EQ(w.strCurrentFile, other);
        EXPECT_EQ(w.windowTitle(), "other - Tallowind");
        break;
    case Command::Exit:
    case Command::Closing:
        // After No the name resets to Untitled; after Yes it stays on the saved file.
        EXPECT_EQ(w.strCurrentFile, c.saves ? file : QStringLiteral("Untitled"));
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(endArmed());
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnsavedChangesAnswers,
    ::testing::Values(AnswerCase{"NewYes", Command::New, MsgBoxResult::Yes, true, true},
                      AnswerCase{"NewNo", Command::New, MsgBoxResult::No, false, true},
                      AnswerCase{"NewCancel", Command::New, MsgBoxResult::Cancel, false, false},
                      AnswerCase{"OpenYes", Command::Open, MsgBoxResult::Yes, true, true},
                      AnswerCase{"OpenNo", Command::Open, MsgBoxResult::No, false, true},
                      AnswerCase{"OpenCancel", Command::Open, MsgBoxResult::Cancel, false, false},
                      AnswerCase{"ExitYes", Command::Exit, MsgBoxResult::Yes, true, true},
                      AnswerCase{"ExitNo", Command::Exit, MsgBoxResult::No, false, true},
                      AnswerCase{"ExitCancel", Command::Exit, MsgBoxResult::Cancel, false, false},
                      AnswerCase{"ClosingYes", Command::Closing, MsgBoxResult::Yes, true, true},
                      AnswerCase{"ClosingNo", Command::Closing, MsgBoxResult::No, false, true},
                      AnswerCase{"ClosingCancel", Command::Closing, MsgBoxResult::Cancel, false, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(FileCommandsTest, AnUnmodifiedJobIsReplacedOrClosedWithoutAQuestion) {
    modifiedJob(tree / "job.tlwf");
    w.blnModified = false;
    // The checkbox is set before New to show that New leaves it alone.
    w.chkOverwrite->setChecked(true);
    w.mnuNew->trigger();
    EXPECT_TRUE(prompts.records().empty());
    EXPECT_EQ(w.ListSource->count() + w.ListTarget->count(), 0);
    EXPECT_EQ(w.strCurrentFile, "Untitled");
    EXPECT_EQ(w.windowTitle(), "Untitled - Tallowind");
    EXPECT_TRUE(w.chkOverwrite->isChecked()); // the option is not the job's

    // With no file, Save goes to Save As.
    setEntries(w.ListSource, {"/s"});
    prompts.cancelFileDialog();
    w.mnuSave->trigger();
    EXPECT_EQ(dialogs().size(), 1u);

    w.mnuExit->trigger();
    EXPECT_EQ(messages().size(), 0u);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(endArmed());
    // The armed timer ends the program once.
    ASSERT_TRUE(waitUntil([&] { return ended == 1; }));
}

// Yes, then the save dialog cancelled: nothing is saved and each command still goes on.
TEST_F(FileCommandsTest, YesWithACancelledSaveDialogStillGoesOn) {
    modifiedJob();
    // The name is Untitled, so Yes leads to the save dialog, which is then cancelled.
    prompts.answerMsgBox(MsgBoxResult::Yes).cancelFileDialog();
    w.mnuNew->trigger();
    EXPECT_EQ(w.ListSource->count() + w.ListTarget->count(), 0);
    EXPECT_TRUE(w.blnModified); // the empty job still counts as modified
    EXPECT_EQ(w.windowTitle(), "Untitled - Tallowind");

    modifiedJob();
    // The answers are Yes, a cancel for the save dialog, then a cancel for the open dialog.
    // Counting New's dialog, that makes three dialogs.
    prompts.answerMsgBox(MsgBoxResult::Yes).cancelFileDialog().cancelFileDialog();
    w.mnuOpen->trigger(); // goes on to the open dialog
    ASSERT_EQ(dialogs().size(), 3u);
    EXPECT_FALSE(dialogs()[2].fileRequest.save);
    EXPECT_EQ(entries(w.ListSource), QStringList({"/src/a"}));

    // Exit asks again through the close handling; Cancel there keeps the window.
    prompts.clearRecords();
    // Exit asks and gets Yes, then a cancelled save; the close handling asks again and gets
    // Cancel.
    prompts.answerMsgBox(MsgBoxResult::Yes).cancelFileDialog().answerMsgBox(MsgBoxResult::Cancel);
    w.mnuExit->trigger();
    ASSERT_EQ(messages().size(), 2u);
    expectMessage(messages()[1], "Save changes to Untitled?", 3, 0);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(endArmed());

    // Closing goes on and the changes are lost.
    prompts.answerMsgBox(MsgBoxResult::Yes).cancelFileDialog();
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(endArmed());
    EXPECT_TRUE(filesIn(tree.path()).isEmpty());
}

TEST_F(FileCommandsTest, ExitAsksAgainWhenSaveFoundTheJobEmpty) {
    // A job with no entries that is still marked modified.
    w.blnModified = true; // every entry removed
    // Yes leads to Save, which finds the job empty and is answered OK; the close handling then
    // asks again and gets No.
    prompts.answerMsgBox(MsgBoxResult::Yes).answerMsgBox(MsgBoxResult::OK).answerMsgBox(MsgBoxResult::No);
    w.mnuExit->trigger();
    ASSERT_EQ(messages().size(), 3u);
    EXPECT_EQ(messages()[1].text, EmptyJob);
    EXPECT_EQ(messages()[2].text, "Save changes to Untitled?");
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(endArmed());
}

TEST_F(FileCommandsTest, CancelInTheCloseBoxPromptKeepsTheProgramRunning) {
    modifiedJob();
    prompts.answerMsgBox(MsgBoxResult::Cancel);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.dummyWindow(), nullptr);
    EXPECT_EQ(ended, 0);
}

// A failed save is told, and the changes stay offered for saving.
TEST_F(FileCommandsTest, FailedSaveShowsWhyAndKeepsTheJobModified) {
    const QByteArray old = "Source|/old\r\n";
    const QString file = tree.file("job.tlwf", old);
    modifiedJob(file);
    w.setWindowTitle("job - Tallowind");
    FailingFileCalls calls;
    // Writes now go through a FailingFileCalls set to fail after 10. The error reaches the
    // message, shown with icon 48, and the old content survives.
    calls.failWritesAfter = 10;
    w.jobFileCalls = &calls;
    prompts.answerMsgBox(MsgBoxResult::OK);
    w.mnuSave->trigger();
    ASSERT_EQ(messages().size(), 1u);
    expectMessage(messages()[0], "Could not save " + file + ": No space left on device", 0, 48);
    EXPECT_EQ(TempTree::read(file), old);
    EXPECT_TRUE(w.blnModified);
    EXPECT_EQ(w.windowTitle(), "job - Tallowind");

    // Save As: the new name becomes current all the same; here the folder is a file.
    w.jobFileCalls = nullptr;
    // A regular file stands where the folder should be.
    const QString underFile = tree.file("plain") + "/job";
    prompts.answerFiles({underFile}).answerMsgBox(MsgBoxResult::OK);
    w.mnuSaveAs->trigger();
    ASSERT_EQ(messages().size(), 2u);
    expectMessage(messages()[1], "Could not save " + underFile + ".tlwf: Not a directory", 0, 48);
    // The failed name still becomes current, while the title keeps showing "job".
    EXPECT_EQ(w.strCurrentFile, underFile + ".tlwf");
    EXPECT_TRUE(w.blnModified);
    EXPECT_EQ(w.windowTitle(), "job - Tallowind");

    // An entry with a line break cannot be stored: named in the message, nothing written.
    setEntries(w.ListTarget, {"/dst", "/two\nlines"});
    w.strCurrentFile = file;
    prompts.answerMsgBox(MsgBoxResult::OK);
    w.mnuSave->trigger();
    ASSERT_EQ(messages().size(), 3u);
    EXPECT_TRUE(messages()[2].text.startsWith("Could not save " + file + ": "));
    EXPECT_TRUE(messages()[2].text.contains("/two\nlines"));
    EXPECT_EQ(TempTree::read(file), old);
    // Nothing stray was left in the folder by the failed saves, only job.tlwf and plain.
    EXPECT_EQ(filesIn(tree.path()), QStringList({"job.tlwf", "plain"}));
    EXPECT_TRUE(w.blnModified);

    // A pipe where the job file was is no job file: said so, and left a pipe.
    const QString fifo = tree / "fifo.tlwf";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    setEntries(w.ListTarget, {"/dst"});
    w.strCurrentFile = fifo;
    prompts.answerMsgBox(MsgBoxResult::OK);
    w.mnuSave->trigger();
    ASSERT_EQ(messages().size(), 4u);
    expectMessage(messages()[3], "Could not save " + fifo + ": a pipe, not a regular file", 0, 48);
    EXPECT_TRUE(w.blnModified);
    EXPECT_EQ(w.windowTitle(), "job - Tallowind");
    struct stat st {};
    // lstat inspects the fifo itself, confirming that the save left it a pipe.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace

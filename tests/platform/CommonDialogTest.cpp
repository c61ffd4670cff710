/*
 * Tests a file dialog object driven by scripted prompts. Answers and cancels queued on the
 * fixture's prompts are used one per ShowOpen or ShowSave, in order, and prompts.records() keeps
 * each request the dialog made, so a test can check which settings reached it. A parameterised
 * suite checks resultText, which joins a multi-selection as folder, NUL, then names. The other
 * cases cover FileName and settings carried between showings, the MaxFileSize room counted with
 * closing NULs, refusing files from several folders with a message box, and when a cancel is
 * thrown as TlwError.
 */
#include "CommonDialog.h"
#include "Error.h"
#include "PromptsFixture.h"
#include "QtPrint.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// A NUL separates the folder and names in a multi-selection result; appending this QChar builds
// such strings, since a C string literal would end at its first NUL.
const QChar NUL(0);

struct ResultCase {
    const char* name;
    PathStyle style;
    QStringList paths;
    QString expected;
    // Lets gtest print a case by its name in failure output.
    friend void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }
};

class MultiSelectResult : public ::testing::TestWithParam<ResultCase> {};

TEST_P(MultiSelectResult, FormsFolderThenNames) {
    const ResultCase& c = GetParam();
    EXPECT_EQ(CommonDialog::resultText(c.paths, true, c.style), c.expected);
}

// A drive or file system root keeps its trailing separator, "C:\" or "/", as the folder part,
// other folders lose it, and a single file stays one full path.
INSTANTIATE_TEST_SUITE_P(
    Cases, MultiSelectResult,
    ::testing::Values(ResultCase{"WinOneFile", PathStyle::Windows, {"C:\\Dir\\a.txt"}, "C:\\Dir\\a.txt"},
                      ResultCase{"WinTwoFiles",
                                 PathStyle::Windows,
                                 {"C:\\Dir\\a.txt", "C:\\Dir\\b.txt"},
                                 QString("C:\\Dir") + NUL + "a.txt" + NUL + "b.txt"},
                      ResultCase{"WinDriveRoot",
                                 PathStyle::Windows,
                                 {"C:\\a.txt", "C:\\b.txt"},
                                 QString("C:\\") + NUL + "a.txt" + NUL + "b.txt"},
                      ResultCase{"PosixTwoFiles",
                                 PathStyle::Posix,
                                 {"/home/ann/a.txt", "/home/ann/b.txt"},
                                 QString("/home/ann") + NUL + "a.txt" + NUL + "b.txt"},
                      ResultCase{"PosixRoot",
                                 PathStyle::Posix,
                                 {"/a.txt", "/b.txt", "/c"},
                                 QString("/") + NUL + "a.txt" + NUL + "b.txt" + NUL + "c"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

class CommonDialogTest : public PromptsFixture {};

TEST_F(CommonDialogTest, SettingsReachTheDialogAndStayBetweenShowings) {
    CommonDialog dlg(prompts, nullptr, PathStyle::Posix);
    dlg.Flags = 2621952;
    dlg.Filter = "Select Files |*.*";
    dlg.FilterIndex = 1;
    dlg.DialogTitle = "Pick";
    dlg.MaxFileSize = 20000;
    // The first ShowOpen takes the queued file, the second takes the cancel.
    prompts.answerFiles({"/d/a.txt"}).cancelFileDialog();
    EXPECT_TRUE(dlg.ShowOpen());
    EXPECT_EQ(dlg.FileName, "/d/a.txt");
    // The second showing opens with what the first returned, and every setting kept.
    EXPECT_FALSE(dlg.ShowOpen());
    // A cancel leaves FileName as it was, here the first showing's result.
    EXPECT_EQ(dlg.FileName, "/d/a.txt");
    ASSERT_EQ(prompts.records().size(), 2u);
    const FileDialogRequest& second = prompts.records()[1].fileRequest;
    EXPECT_FALSE(second.save);
    EXPECT_EQ(second.fileName, "/d/a.txt");
    EXPECT_EQ(second.title, "Pick");
    EXPECT_EQ(second.filter, "Select Files |*.*");
    EXPECT_EQ(second.filterIndex, 1);
    EXPECT_EQ(second.flags, 2621952);
    EXPECT_EQ(dlg.MaxFileSize, 20000);
}

TEST_F(CommonDialogTest, RoomDefaultsTo260) {
    CommonDialog dlg(prompts, nullptr);
    EXPECT_EQ(dlg.MaxFileSize, 260);
}

TEST_F(CommonDialogTest, MultipleSelectionOnlyWithTheFlag) {
    CommonDialog dlg(prompts, nullptr, PathStyle::Posix);
    prompts.answerFiles({"/d/a", "/d/b"});
    dlg.Flags = 0x200;
    ASSERT_TRUE(dlg.ShowOpen());
    EXPECT_EQ(dlg.FileName, QString("/d") + NUL + "a" + NUL + "b");
}

TEST_F(CommonDialogTest, FilesOfSeveralFoldersAreRefusedAsACancel) {
    struct Case {
        const char* name;
        PathStyle style;
        QStringList paths;
    };
    const Case cases[] = {
        {"PosixSubfolder", PathStyle::Posix, {"/data/a.txt", "/data/Photos/c.txt"}},
        {"PosixParent", PathStyle::Posix, {"/data/Photos/c.txt", "/data/a.txt", "/data/Photos/d.txt"}},
        {"PosixRootAndFolder", PathStyle::Posix, {"/a.txt", "/data/a.txt"}},
        {"WindowsDrives", PathStyle::Windows, {"C:\\Dir\\a.txt", "D:\\Dir\\b.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings are tried: without CancelError ShowOpen returns false, with it the refusal
        // is thrown; either way FileName is kept and exactly one OK-only exclamation box is shown.
        for (const bool cancelError : {false, true}) {
            // Records are cleared each round so the single-box count holds per round.
            prompts.clearRecords();
            CommonDialog dlg(prompts, nullptr, c.style);
            dlg.Flags = 2621952;
            dlg.CancelError = cancelError;
            dlg.FileName = "kept";
            // The queued OK answers the warning box.
            prompts.answerFiles(c.paths).answerMsgBox(MsgBoxResult::OK);
            if (cancelError)
                EXPECT_THROW(dlg.ShowOpen(), TlwError);
            else
                EXPECT_FALSE(dlg.ShowOpen());
            EXPECT_EQ(dlg.FileName, "kept");
            const auto boxes = prompts.recordsOf(ScriptedPrompts::Record::MsgBox);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, CommonDialog::MixedFoldersMessage());
            EXPECT_EQ(boxes[0].buttons, MsgBoxStyle::OKOnly);
            EXPECT_EQ(boxes[0].icon, MsgBoxStyle::Exclamation);
            EXPECT_EQ(boxes[0].title, "Brimfane");
        }
    }
}

TEST_F(CommonDialogTest, ResultThatDoesNotFitIsNoResult) {
    CommonDialog dlg(prompts, nullptr, PathStyle::Posix);
    dlg.FileName = "before";
    dlg.MaxFileSize = 10;
    // "/d/abcdefg" is 10 characters; with its closing NUL it needs 11.
    prompts.answerFiles({"/d/abcdefg"}).answerFiles({"/d/abcdef"});
    // The first answer needs 11 characters against room for 10, so the showing fails and FileName
    // stays; the second, 9 characters plus NUL, fits exactly in 10.
    EXPECT_EQ(errorNumberOf([&] { dlg.ShowOpen(); }), ErrNo::DialogBufferTooSmall)
        << "a result that does not fit must fail the showing";
    EXPECT_EQ(dlg.FileName, "before");
    EXPECT_TRUE(dlg.ShowOpen());
    EXPECT_EQ(dlg.FileName, "/d/abcdef");
}

TEST_F(CommonDialogTest, MultiSelectionCountsItsDoubleNul) {
    CommonDialog dlg(prompts, nullptr, PathStyle::Posix);
    dlg.Flags = 0x200;
    const QString text = QString("/d") + NUL + "a" + NUL + "b"; // 6 characters, 8 with two NULs
    dlg.MaxFileSize = 7;
    prompts.answerFiles({"/d/a", "/d/b"}).answerFiles({"/d/a", "/d/b"});
    // Room of 7 is one short of the 8 the text needs, so the showing throws; 8 fits exactly.
    EXPECT_THROW(dlg.ShowOpen(), TlwError);
    dlg.MaxFileSize = 8;
    EXPECT_TRUE(dlg.ShowOpen());
    EXPECT_EQ(dlg.FileName, text);
}

TEST_F(CommonDialogTest, CancelIsRaisedOnlyWithCancelError) {
    CommonDialog dlg(prompts, nullptr);
    dlg.FileName = "kept";
    prompts.cancelFileDialog().cancelFileDialog();
    EXPECT_FALSE(dlg.ShowSave());
    dlg.CancelError = true;
    // Two cancels are queued: the first, without CancelError, only returns false; the second is
    // raised as DialogCancelled.
    EXPECT_EQ(errorNumberOf([&] { dlg.ShowSave(); }), ErrNo::DialogCancelled)
        << "a cancel with CancelError set must be raised";
    EXPECT_EQ(dlg.FileName, "kept");
    ASSERT_EQ(prompts.records().size(), 2u);
    // ShowSave marks its request as a save.
    EXPECT_TRUE(prompts.records()[1].fileRequest.save);
}

} // namespace

// The job file format: what the writer writes and what the reader takes back.
#include "JobFile.h"
#include "CodePage.h"
#include "Error.h"
#include "JobFileTestSupport.h"
#include "ScriptedPrompts.h"
#include "TestSupport.h"
#include "frmMain.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class JobFileTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(prompts.queueEmpty()); }

    ScriptedPrompts prompts; // the format routines never ask or tell anything
    TempTree tree;
    frmMain w{prompts};
};

TEST_F(JobFileTest, ExampleJobIsWrittenAsSixtyTwoBytesAndReadBack) {
    setEntries(w.ListSource, {"D:\\Photos", "C:\\Notes\\list.txt"});
    setEntries(w.ListTarget, {"E:\\Backup"});
    w.blnModified = true;
    w.strCurrentFile = tree / "my.backup.tlwf";
    SaveJobFile(w, w.strCurrentFile);

    const QByteArray expected = "Source|D:\\Photos\r\nSource|C:\\Notes\\list.txt\r\nTarget|E:\\Backup\r\n";
    EXPECT_EQ(expected.size(), 62);
    EXPECT_EQ(TempTree::read(w.strCurrentFile), expected);
    // The title names the current job file up to its first dot; nothing else moves.
    EXPECT_EQ(w.windowTitle(), "my - Tallowind");
    EXPECT_TRUE(w.blnModified);
    EXPECT_EQ(entries(w.ListSource), QStringList({"D:\\Photos", "C:\\Notes\\list.txt"}));

    setEntries(w.ListSource, {"old"});
    setEntries(w.ListTarget, {"old"});
    w.setWindowTitle("kept");
    LoadJobFile(w, w.strCurrentFile);
    EXPECT_EQ(entries(w.ListSource), QStringList({"D:\\Photos", "C:\\Notes\\list.txt"}));
    EXPECT_EQ(entries(w.ListTarget), QStringList({"E:\\Backup"}));
    EXPECT_TRUE(w.blnModified);
    EXPECT_EQ(w.strCurrentFile, tree / "my.backup.tlwf");
    EXPECT_EQ(w.windowTitle(), "kept");
}

struct ReaderCase {
    const char* name;
    QByteArray content;
    QStringList sources;
    QStringList targets;
    friend void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }
};

class JobFileReader : public JobFileTest, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(JobFileReader, ReplacesBothListsWithTheEntriesItCanUse) {
    const ReaderCase& c = GetParam();
    setEntries(w.ListSource, {"before"});
    setEntries(w.ListTarget, {"before"});
    LoadJobFile(w, tree.file("job.tlwf", c.content));
    EXPECT_EQ(entries(w.ListSource), c.sources);
    EXPECT_EQ(entries(w.ListTarget), c.targets);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JobFileReader,
    ::testing::Values(
        ReaderCase{"Comma", "Source|D:\\Invoices, paid\r\n", {"D:\\Invoices, paid"}, {}},
        ReaderCase{"SourcesOnly", "Source|/a\r\nSource|/b\r\n", {"/a", "/b"}, {}},
        ReaderCase{"KindsInAnyOrder",
                   "Target|T1\r\nSource|S1\r\nTarget|T2\r\nSource|S2\r\n",
                   {"S1", "S2"},
                   {"T1", "T2"}},
        ReaderCase{"LinesItCannotUse",
                   "source|a\r\nSOURCE|b\r\nSource\r\n\r\nFolder|c\r\n Source|d\r\n"
                   "Target d\r\n|e\r\nSources|f\r\nSourc|g\r\nSource|kept\r\n",
                   {"kept"},
                   {}},
        // Everything after the first bar: a path may hold one.
        ReaderCase{"SecondBar", "Source|/mnt/a|b\r\nTarget|x||\r\n", {"/mnt/a|b"}, {"x||"}},
        ReaderCase{"EmptyEntry", "Source|\r\n", {""}, {}},
        ReaderCase{"NothingTrimmedDuplicatesKept", "Source| a \r\nSource| a \r\n", {" a ", " a "}, {}},
        ReaderCase{"LastLineWithoutEnd", "Source|a\r\nTarget|b", {"a"}, {"b"}},
        ReaderCase{"LoneLineFeeds", "Source|a\nTarget|b\n", {"a"}, {"b"}},
        ReaderCase{"LoneCarriageReturns", "Source|a\rTarget|b\rSource|c", {"a", "c"}, {"b"}},
        ReaderCase{"MixedLineEnds", "Source|a\n\rSource|b\r\r\nSource|c\r\n\n", {"a", "b", "c"}, {}},
        ReaderCase{"HostCodePage",
                   "Source|/home/ann/\xC3\xA9t\xC3\xA9\r\n",
                   {QString::fromUtf8("/home/ann/\xC3\xA9t\xC3\xA9")},
                   {}},
        ReaderCase{"Empty", "", {}, {}}, ReaderCase{"OnlyLineEnds", "\r\n\r\n\n\r", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobFileTest, ReaderClearsBothListsWhenTheFileCannotBeOpened) {
    for (const QString& path : {tree / "missing.tlwf", tree.folder("folder.tlwf")}) {
        setEntries(w.ListSource, {"before"});
        setEntries(w.ListTarget, {"before"});
        LoadJobFile(w, path);
        EXPECT_EQ(w.ListSource->count(), 0) << path.toStdString();
        EXPECT_EQ(w.ListTarget->count(), 0) << path.toStdString();
    }
}

TEST_F(JobFileTest, LongJobsAndPathsWithBarsReadBackWhole) {
    // Enough lines that some cross the reader's chunks, of every length.
    QStringList sources;
    for (int i = 0; i < 4000; ++i)
        sources << QStringLiteral("/data/%1/").arg(i) + QString(i % 97, QLatin1Char('x'));
    sources << "/mnt/odd|name"
            << "/mnt/ends with bar|";
    setEntries(w.ListSource, sources);
    setEntries(w.ListTarget, {"/backup"});
    w.strCurrentFile = tree / "long.tlwf";
    SaveJobFile(w, w.strCurrentFile);
    ASSERT_GT(QFileInfo(w.strCurrentFile).size(), 3 * 64 * 1024);
    w.ListSource->clear();
    w.ListTarget->clear();
    LoadJobFile(w, w.strCurrentFile);
    EXPECT_EQ(entries(w.ListSource), sources);
    EXPECT_EQ(entries(w.ListTarget), QStringList({"/backup"}));
}

TEST_F(JobFileTest, SavingOverALongerFileLeavesNothingOfIt) {
    w.strCurrentFile = tree.file("job.tlwf", QByteArray("Source|/a very long old line\r\n").repeated(50));
    setEntries(w.ListTarget, {"/t"});
    SaveJobFile(w, w.strCurrentFile);
    EXPECT_EQ(TempTree::read(w.strCurrentFile), "Target|/t\r\n");
    EXPECT_EQ(filesIn(tree.path()), QStringList({"job.tlwf"}));
}

TEST_F(JobFileTest, CharactersTheCodePageCannotHoldBecomeQuestionMarks) {
    const JobFileCodePage cp1252{&toWindows1252, &fromWindows1252};
    // é is in Windows-1252, ĉ is not.
    setEntries(w.ListSource, {QString::fromUtf8("C:\\Caf\xC3\xA9\\\xC4\x89u")});
    w.strCurrentFile = tree / "job.tlwf";
    SaveJobFile(w, w.strCurrentFile, cp1252);
    EXPECT_EQ(TempTree::read(w.strCurrentFile), "Source|C:\\Caf\xE9\\?u\r\n");
    LoadJobFile(w, w.strCurrentFile, cp1252);
    EXPECT_EQ(entries(w.ListSource), QStringList({QString::fromUtf8("C:\\Caf\xC3\xA9\\?u")}));

    // The system's own code page: a lone surrogate is the one thing UTF-8 cannot hold.
    QString broken = QStringLiteral("/a");
    broken += QChar(0xD800);
    setEntries(w.ListSource, {broken});
    SaveJobFile(w, w.strCurrentFile);
#ifndef _WIN32
    EXPECT_EQ(TempTree::read(w.strCurrentFile), "Source|/a?\r\n");
#endif
    LoadJobFile(w, w.strCurrentFile);
    EXPECT_EQ(entries(w.ListSource), QStringList({"/a?"}));
}

TEST_F(JobFileTest, FailedWritesLeaveTheOldFileAsItWasAndTheTitleAlone) {
    const QByteArray old = "Source|/old\r\n";
    w.strCurrentFile = tree.file("job.tlwf", old);
    w.setWindowTitle("before");
    setEntries(w.ListSource, {"/one", "/two", "/three"});

    struct Failure {
        const char* name;
        QStringList targets;
        qint64 room; // bytes the file takes before its writes fail
        const char* reason;
    };
    for (const Failure& f : {Failure{"DiskFull", {"/t"}, 20, "No space left on device"},
                             Failure{"LineBreak", {"/t", "/two\nlines"}, 1 << 20, "/two\nlines"}}) {
        SCOPED_TRACE(f.name);
        setEntries(w.ListTarget, f.targets);
        int opened = 0;
        w.openJobFileForWriting = [&](const QString& path) {
            ++opened;
            return std::make_unique<FailingSaveFile>(path, f.room);
        };
        try {
            SaveJobFile(w, w.strCurrentFile);
            ADD_FAILURE() << "the write must fail";
        } catch (const TlwError& e) {
            EXPECT_TRUE(e.Description.contains(QLatin1String(f.reason))) << e.Description.toStdString();
        }
        EXPECT_EQ(TempTree::read(w.strCurrentFile), old);
        EXPECT_EQ(filesIn(tree.path()), QStringList({"job.tlwf"}));
        EXPECT_EQ(w.windowTitle(), "before");
        // An entry with a line break is refused before any file is opened.
        EXPECT_EQ(opened, QByteArray(f.name) == "LineBreak" ? 0 : 1);
    }
}

TEST_F(JobFileTest, WritesThatCannotStartRaiseTheReason) {
    const QString underFile = tree.file("file.txt") + "/job.tlwf";
    const QString folder = tree.folder("folder.tlwf");
    setEntries(w.ListSource, {"/a"});
    w.setWindowTitle("before");
    for (const QString& path : {underFile, folder}) {
        w.strCurrentFile = path;
        EXPECT_THROW(SaveJobFile(w, path), TlwError) << path.toStdString();
        EXPECT_EQ(w.windowTitle(), "before");
    }
    EXPECT_EQ(filesIn(tree.path()), QStringList({"file.txt", "folder.tlwf"}));
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

} // namespace

// The job file format: what the writer writes and what the reader takes back.
#include "JobFile.h"
#include "CodePage.h"
#include "Error.h"
#include "FailingFileCalls.h"
#include "FileHandle.h"
#include "JobDouble.h"
#include "PromptsFixture.h"
#include "QtPrint.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// The format routines never ask or tell anything: no answer is queued.
class JobFileTest : public PromptsFixture {
protected:
    TempTree tree;
    JobDouble w{prompts};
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
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(JobFileTest, ReaderClearsBothListsWhenTheFileCannotBeOpened) {
    // A named pipe without a writer would keep an open waiting for good, and a
    // device such as /dev/zero never ends: neither is a job file, nor is a pipe
    // that holds a line.
    const QString fifo = tree / "pipe.tlwf";
    const QString fedFifo = tree / "fed.tlwf";
    for (const QString& path : {fifo, fedFifo})
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const int feeder = ::open(QFile::encodeName(fedFifo).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(feeder, 0);
    ASSERT_EQ(::write(feeder, "Source|/x\r\n", 11), 11);
    // A hang here ends the test program rather than the test run.
    ::alarm(60);
    for (const QString& path :
         {tree / "missing.tlwf", tree.folder("folder.tlwf"), fifo, fedFifo, QString("/dev/zero")}) {
        setEntries(w.ListSource, {"before"});
        setEntries(w.ListTarget, {"before"});
        LoadJobFile(w, path);
        EXPECT_EQ(w.ListSource->count(), 0) << path.toStdString();
        EXPECT_EQ(w.ListTarget->count(), 0) << path.toStdString();
    }
    ::alarm(0);
    ::close(feeder);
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

// Resident memory of this process, in kB: now, and its peak since the last reset.
qint64 statusKb(const char* field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return -1;
}

bool resetPeakMemory() {
    QFile clearRefs("/proc/self/clear_refs");
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

TEST_F(JobFileTest, LinesLongerThan32767CharactersArePassedOver) {
    struct Case {
        const char* name;
        QString character; // one, two, three and four bytes in UTF-8
        qsizetype count;   // characters after the keyword
        bool kept;
    };
    const QString euro = QString::fromUtf8("\xE2\x82\xAC");
    const QString smiley = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 characters
    const Case cases[] = {
        {"AsciiLongest", "x", 32760, true},         {"AsciiOneTooMany", "x", 32761, false},
        {"TwoBytesLongest", "\u00e9", 32760, true}, {"TwoBytesOneTooMany", "\u00e9", 32761, false},
        {"ThreeBytesLongest", euro, 32760, true},   {"ThreeBytesOneTooMany", euro, 32761, false},
        {"SurrogatesLongest", smiley, 16380, true}, {"SurrogatesOneTooMany", smiley, 16381, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString entry = c.character.repeated(c.count);
        const QString path =
            tree.file("long.tlwf", "Source|/a\r\nSource|" + entry.toUtf8() + "\r\nTarget|/t");
        LoadJobFile(w, path);
        EXPECT_EQ(entries(w.ListSource), c.kept ? QStringList({"/a", entry}) : QStringList({"/a"}));
        EXPECT_EQ(entries(w.ListTarget), QStringList({"/t"}));
    }
}

TEST_F(JobFileTest, AHugeLineIsReadWithMemoryFarBelowItsSize) {
    const QString path = tree / "huge.tlwf";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Source|/a\r\nSource|/");
        const QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 10; ++i)
            file.write(block);
        file.write("\r\nTarget|/t\r\n");
    }
    ASSERT_TRUE(resetPeakMemory());
    const qint64 before = statusKb("VmRSS:");
    LoadJobFile(w, path);
    const qint64 peak = statusKb("VmHWM:");
    ASSERT_GT(before, 0);
    // The file is 10 MB; holding its line whole would take at least that.
    EXPECT_LT(peak - before, 3 * 1024) << "peak grew by " << peak - before << " kB";
    EXPECT_EQ(entries(w.ListSource), QStringList({"/a"}));
    EXPECT_EQ(entries(w.ListTarget), QStringList({"/t"}));
}

TEST_F(JobFileTest, SavingOverALongerFileLeavesNothingOfIt) {
    w.strCurrentFile = tree.file("job.tlwf", QByteArray("Source|/a very long old line\r\n").repeated(50));
    setEntries(w.ListTarget, {"/t"});
    SaveJobFile(w, w.strCurrentFile);
    EXPECT_EQ(TempTree::read(w.strCurrentFile), "Target|/t\r\n");
    EXPECT_EQ(filesIn(tree.path()), QStringList({"job.tlwf"}));
}

TEST_F(JobFileTest, SavingThroughALinkReplacesTheFileItLeadsToAndKeepsItsPermissions) {
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        return st.st_mode & 07777;
    };
    const QString real = tree.file("real.tlwf", "Source|/old\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link("real.tlwf", tree / "link.tlwf"));
    ASSERT_TRUE(QFile::link("gone.tlwf", tree / "dangling.tlwf"));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    setEntries(w.ListSource, {"/new"});

    SaveJobFile(w, tree / "link.tlwf");
    EXPECT_TRUE(QFileInfo(tree / "link.tlwf").isSymLink());
    EXPECT_EQ(TempTree::read(real), "Source|/new\r\n");
    EXPECT_EQ(modeOf(real), 0640u);

    // A dangling link makes the file it names.
    SaveJobFile(w, tree / "dangling.tlwf");
    EXPECT_TRUE(QFileInfo(tree / "dangling.tlwf").isSymLink());
    EXPECT_EQ(TempTree::read(tree / "gone.tlwf"), "Source|/new\r\n");
    EXPECT_EQ(modeOf(tree / "gone.tlwf"), 0666u & ~mask);
    EXPECT_EQ(filesIn(tree.path()), QStringList({"dangling.tlwf", "gone.tlwf", "link.tlwf", "real.tlwf"}));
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
        int fsyncErrno;
        const char* reason;
    };
    for (const Failure& f : {Failure{"DiskFull", {"/t"}, 20, 0, "No space left on device"},
                             Failure{"SyncFails", {"/t"}, 1 << 20, EIO, "Input/output error"},
                             Failure{"LineBreak", {"/t", "/two\nlines"}, 1 << 20, 0, "/two\nlines"}}) {
        SCOPED_TRACE(f.name);
        setEntries(w.ListTarget, f.targets);
        FailingFileCalls calls;
        calls.failWritesAfter = f.room;
        calls.fsyncErrno = f.fsyncErrno;
        w.jobFileCalls = &calls;
        try {
            SaveJobFile(w, w.strCurrentFile);
            ADD_FAILURE() << "the write must fail";
        } catch (const TlwError& e) {
            EXPECT_TRUE(e.Description.contains(QLatin1String(f.reason))) << e.Description.toStdString();
        }
        w.jobFileCalls = nullptr;
        EXPECT_EQ(TempTree::read(w.strCurrentFile), old);
        EXPECT_EQ(filesIn(tree.path()), QStringList({"job.tlwf"}));
        EXPECT_EQ(w.windowTitle(), "before");
        // An entry with a line break is refused before any file is opened.
        EXPECT_EQ(calls.newFiles, QByteArray(f.name) == "LineBreak" ? 0 : 1);
    }
}

TEST_F(JobFileTest, AJobFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
    const QString job = tree.file("job.tlwf", QByteArray("Source|/a very long old line\r\n").repeated(20));
    w.strCurrentFile = job;
    setEntries(w.ListSource, {"/one"});
    struct Case {
        int err;
        QStringList targets;
        QByteArray written; // each shorter than the one before: nothing of it may stay
    };
    for (const Case& c : {Case{EACCES, {"/t", "/u"}, "Source|/one\r\nTarget|/t\r\nTarget|/u\r\n"},
                          Case{EPERM, {"/t"}, "Source|/one\r\nTarget|/t\r\n"}}) {
        SCOPED_TRACE(c.err);
        setEntries(w.ListTarget, c.targets);
        w.setWindowTitle("before");
        // The folder refuses the new file beside the job file, as the system
        // refuses it (root passes every permission).
        FailingFileCalls calls;
        calls.newFileErrno = c.err;
        w.jobFileCalls = &calls;
        SaveJobFile(w, job);
        w.jobFileCalls = nullptr;
        EXPECT_EQ(TempTree::read(job), c.written);
        EXPECT_EQ(filesIn(tree.path()), QStringList({"job.tlwf"}));
        EXPECT_EQ(w.windowTitle(), "job - Tallowind");
    }
}

TEST_F(JobFileTest, WritesThatNoFallbackCanSaveRaiseTheReason) {
    const QByteArray old = "Source|/old\r\n";
    setEntries(w.ListSource, {"/a"});
    struct Case {
        const char* name;
        QString path;
        int err; // how the temporary file beside it is refused
        int number;
        int fsyncErrno = 0;
        std::optional<size_t> writeRoom = {};
    };
    const QByteArray longOld = QByteArray("Source|/a long old entry\r\n").repeated(10);
    const Case cases[] = {
        // No job file there to write in place, and none may be made.
        {"NoFileYet", tree / "new.tlwf", EACCES, ErrNo::PermissionDenied},
        // Written in place, where the disk shows full only once the data must reach it.
        {"InPlaceSyncFails", tree.file("synced.tlwf", old), EACCES, ErrNo::DiskFull, ENOSPC},
        // Only a folder that refuses new files leads to the file itself.
        {"OtherRefusal", tree.file("old.tlwf", old), ENOSPC, ErrNo::DiskFull},
        // Written in place until the disk fills: the old job is overwritten, not emptied first.
        {"InPlaceDiskFullPartWay", tree.file("long.tlwf", longOld), EACCES, ErrNo::DiskFull, 0, 4},
        // A named pipe that nobody reads is no file to write in place: no wait for a reader.
        {"InPlaceFifoWithoutReader", tree / "fifo.tlwf", EACCES, ErrNo::PermissionDenied},
    };
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree / "fifo.tlwf").constData(), 0600), 0);
    // A hang here ends the test program rather than the test run.
    ::alarm(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.setWindowTitle("before");
        w.strCurrentFile = c.path;
        FailingFileCalls calls;
        calls.newFileErrno = c.err;
        calls.fsyncErrno = c.fsyncErrno;
        calls.failWritesAfter = c.writeRoom;
        w.jobFileCalls = &calls;
        try {
            SaveJobFile(w, c.path);
            ADD_FAILURE() << "the write must fail";
        } catch (const TlwError& e) {
            EXPECT_EQ(e.Number, c.number) << e.Description.toStdString();
        }
        w.jobFileCalls = nullptr;
        EXPECT_EQ(w.windowTitle(), "before");
    }
    ::alarm(0);
    EXPECT_EQ(filesIn(tree.path()), QStringList({"fifo.tlwf", "long.tlwf", "old.tlwf", "synced.tlwf"}));
    EXPECT_EQ(TempTree::read(tree / "long.tlwf"), "Sour" + longOld.mid(4));
    EXPECT_EQ(TempTree::read(tree / "old.tlwf"), old);
}

// What a node is beyond its name: a rename over it would make another one.
struct Node {
    dev_t dev;
    ino_t ino;
    mode_t type;
    dev_t rdev;
    bool operator==(const Node&) const = default;
    friend void PrintTo(const Node& n, std::ostream* os) {
        *os << "inode " << n.ino << " type " << std::oct << n.type << std::dec << " rdev " << n.rdev;
    }
};

std::optional<Node> nodeAt(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return Node{st.st_dev, st.st_ino, st.st_mode & S_IFMT, st.st_rdev};
}

// A listening socket at path, or -1.
int boundSocket(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (static_cast<size_t>(name.size()) >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Only a regular file takes a job: a device, a pipe or a socket at the path, or
// at the end of a link, is refused before a file is made beside it or anything
// is written into it, and stays the node it was.
TEST_F(JobFileTest, SavingOverWhatIsNoRegularFileIsRefused) {
    const QString fifo = tree / "fifo.tlwf";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A reader waits, so that a job written into the pipe would get through.
    FileHandle reader(::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader.ok());
    const QString socket = tree / "socket.tlwf";
    FileHandle listener(boundSocket(socket));
    ASSERT_TRUE(listener.ok());
    // A null device of the tree's own, which a rename over it could replace
    // without harm to the system's.
    const QString device = tree / "null.tlwf";
    const bool haveDevice =
        ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const int mknodErrno = errno;
    if (haveDevice) {
        ASSERT_TRUE(QFile::link(device, tree / "device-link.tlwf"));
    }
    ASSERT_TRUE(QFile::link("/dev/null", tree / "system-link.tlwf"));
    const QStringList files = filesIn(tree.path());
    setEntries(w.ListSource, {"/a"});
    setEntries(w.ListTarget, {"/t"});

    struct Case {
        const char* name;
        QString path;
        QString leadsTo;     // the node at the end of the path
        QString description; // what the caller shows after the path it saved to
        bool system;         // one of the system's own nodes
    };
    std::vector<Case> cases = {
        {"Fifo", fifo, fifo, "a pipe, not a regular file", false},
        {"Socket", socket, socket, "a socket, not a regular file", false},
        {"DevNull", "/dev/null", "/dev/null", "a device, not a regular file", true},
        {"DevFull", "/dev/full", "/dev/full", "a device, not a regular file", true},
        {"LinkToDevNull", tree / "system-link.tlwf", "/dev/null", "/dev/null: a device, not a regular file",
         true},
    };
    if (haveDevice) {
        cases.push_back({"Device", device, device, "a device, not a regular file", false});
        cases.push_back({"LinkToDevice", tree / "device-link.tlwf", device,
                         device + ": a device, not a regular file", false});
    }
    for (const Case& c : cases) {
        // Beside the node, and in place where the folder takes no new file;
        // the system's own nodes only in place, where nothing can be made
        // beside them even if the refusal failed.
        for (const int newFileErrno : {0, EACCES}) {
            if (c.system && newFileErrno == 0)
                continue;
            SCOPED_TRACE(std::string(c.name) + (newFileErrno ? " in place" : " beside"));
            const auto node = nodeAt(c.path);
            const auto end = nodeAt(c.leadsTo);
            ASSERT_TRUE(node && end);
            w.setWindowTitle("before");
            w.strCurrentFile = c.path;
            FailingFileCalls calls;
            calls.newFileErrno = newFileErrno;
            w.jobFileCalls = &calls;
            try {
                SaveJobFile(w, c.path);
                ADD_FAILURE() << "the save must be refused";
            } catch (const TlwError& e) {
                EXPECT_EQ(e.Number, ErrNo::PermissionDenied);
                EXPECT_EQ(e.Description, c.description);
            }
            w.jobFileCalls = nullptr;
            EXPECT_EQ(calls.written, 0u);
            EXPECT_EQ(calls.newFiles, 0);
            EXPECT_EQ(nodeAt(c.path), node);
            EXPECT_EQ(nodeAt(c.leadsTo), end);
            EXPECT_EQ(w.windowTitle(), "before");
        }
    }
    char byte;
    EXPECT_LE(::read(reader.get(), &byte, 1), 0) << "the pipe got part of a job";
    EXPECT_EQ(filesIn(tree.path()), files);
    if (!haveDevice)
        GTEST_SKIP() << "no device could be made here (mknod: " << std::strerror(mknodErrno)
                     << "); the rest was checked";
}

// A small file system of the test's own, which it can fill up: mounted before
// the test and unmounted after it whatever happens.
class FullDiskTest : public JobFileTest {
protected:
    void SetUp() override {
        disk = tree.folder("disk");
        if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                    "size=256k") != 0)
            GTEST_SKIP() << "a small tmpfs cannot be mounted here: " << std::strerror(errno);
        mounted = true;
    }
    void TearDown() override {
        if (mounted) {
            EXPECT_EQ(::umount2(QFile::encodeName(disk).constData(), MNT_DETACH), 0) << std::strerror(errno);
        }
        mounted = false;
        JobFileTest::TearDown();
    }

    // Fills the disk with one file until `room` bytes are left free.
    void fillLeaving(off_t room) const {
        FileHandle filler(::open(QFile::encodeName(disk + "/filler").constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        ASSERT_TRUE(filler.ok());
        const QByteArray block(4096, 'f');
        off_t size = 0;
        for (ssize_t put;
             (put = ::write(filler.get(), block.constData(), static_cast<size_t>(block.size()))) > 0;)
            size += put;
        ASSERT_EQ(errno, ENOSPC);
        ASSERT_GT(size, room);
        ASSERT_EQ(::ftruncate(filler.get(), size - room), 0);
    }

    // A job of far more bytes than the room left on a nearly full disk.
    void largeJob() {
        QStringList sources;
        for (int i = 0; i < 3000; ++i)
            sources << QStringLiteral("/data/entry/%1").arg(i);
        setEntries(w.ListSource, sources);
        setEntries(w.ListTarget, {"/backup"});
    }

    QString disk;
    bool mounted = false;
};

TEST_F(FullDiskTest, ASaveBesideAJobFileFailsWithDiskFullAndLeavesItWhole) {
    const QByteArray old = "Source|/old\r\n";
    const QString job = tree.file("disk/job.tlwf", old);
    fillLeaving(16 * 1024);
    largeJob();
    w.strCurrentFile = job;
    w.setWindowTitle("before");
    try {
        SaveJobFile(w, job);
        ADD_FAILURE() << "the disk is full";
    } catch (const TlwError& e) {
        EXPECT_EQ(e.Number, ErrNo::DiskFull) << e.Description.toStdString();
    }
    EXPECT_EQ(TempTree::read(job), old);
    EXPECT_EQ(filesIn(disk), QStringList({"filler", "job.tlwf"}));
    EXPECT_EQ(w.windowTitle(), "before");
}

TEST_F(FullDiskTest, ASaveInPlaceOnAFullDiskRaisesDiskFull) {
    const QString job = tree.file("disk/job.tlwf", "Source|/old\r\n");
    fillLeaving(16 * 1024);
    largeJob();
    w.strCurrentFile = job;
    w.setWindowTitle("before");
    // The folder takes no new file, so the job goes into the old one.
    FailingFileCalls calls;
    calls.newFileErrno = EACCES;
    w.jobFileCalls = &calls;
    try {
        SaveJobFile(w, job);
        ADD_FAILURE() << "the disk is full";
    } catch (const TlwError& e) {
        EXPECT_EQ(e.Number, ErrNo::DiskFull) << e.Description.toStdString();
    }
    w.jobFileCalls = nullptr;
    EXPECT_GT(calls.written, 0u) << "written in place until the disk filled";
    EXPECT_EQ(filesIn(disk), QStringList({"filler", "job.tlwf"}));
    EXPECT_EQ(w.windowTitle(), "before");
}

// A rename beside it would get past a file the user may not write: it is refused.
TEST_F(JobFileTest, AJobFileTheUserMayNotWriteIsLeftAlone) {
    const QByteArray old = "Source|/old\r\n";
    const QString job = tree.file("job.tlwf", old);
    ASSERT_EQ(::chmod(QFile::encodeName(job).constData(), 0444), 0);
    setEntries(w.ListSource, {"/a"});
    // Root may write any file: there the refusal is the access test's own.
    FailingFileCalls calls;
    calls.noWriteAccess = geteuid() == 0;
    w.jobFileCalls = &calls;
    try {
        SaveJobFile(w, job);
        ADD_FAILURE() << "the write must fail";
    } catch (const TlwError& e) {
        EXPECT_EQ(e.Number, ErrNo::PermissionDenied) << e.Description.toStdString();
    }
    w.jobFileCalls = nullptr;
    EXPECT_EQ(TempTree::read(job), old);
    EXPECT_EQ(filesIn(tree.path()), QStringList({"job.tlwf"}));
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

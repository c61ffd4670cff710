#include "ReplaceFile.h"
#include "FailingFileCalls.h"
#include "QtPrint.h"
#include "TestSupport.h"
#include "TreeHelpers.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class ReplaceFileTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { calls.noTmpFile = GetParam(); }

    // Everything in the folder, links shown with what they hold.
    QStringList listing() const {
        QStringList out;
        for (const QFileInfo& info : QDir(t.path()).entryInfoList(
                 QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
            out << info.fileName() + (info.isSymLink()
                                          ? " -> " + info.symLinkTarget()
                                          : " " + QString::fromUtf8(TempTree::read(info.filePath())));
        return out;
    }

    int write(const char* name, const QByteArray& data, bool replace,
              ReplaceFile::Sync sync = ReplaceFile::Sync::No) {
        ReplaceFile file(calls);
        const QByteArray path = QFile::encodeName(t / QString::fromUtf8(name));
        if (const int err = file.open(path.constData(), 0644))
            return err;
        EXPECT_EQ(file.named(), GetParam());
        EXPECT_EQ(::write(file.fd(), data.constData(), data.size()), data.size());
        // Unfinished, it has no name unless the file system refuses that.
        EXPECT_EQ(listing().filter(".tlw-").size(), GetParam() ? 1 : 0);
        return file.commit(replace, sync);
    }

    TempTree t;
    FailingFileCalls calls;
};

TEST_P(ReplaceFileTest, GivesTheNameOnlyOnceCompleteAndNeverWritesThroughALink) {
    t.file("elsewhere", "keep");
    ::symlink("elsewhere", QFile::encodeName(t / "link").constData());
    ::symlink("nowhere", QFile::encodeName(t / "dangling").constData());

    EXPECT_EQ(write("new", "one", false), 0);
    EXPECT_EQ(write("new", "two", false), EEXIST);
    EXPECT_EQ(write("dangling", "three", false), EEXIST); // any entry counts, a dangling link too
    EXPECT_EQ(write("link", "four", true), 0);            // the link itself is replaced
    EXPECT_EQ(listing(),
              QStringList({"dangling -> " + t / "nowhere", "elsewhere keep", "link four", "new one"}));

    EXPECT_EQ(write("new", "five", true), 0);
    EXPECT_EQ(TempTree::read(t / "new"), "five");

    // A failed rename or a discard leaves what had the name.
    calls.failRename = true;
    EXPECT_EQ(write("new", "six", true), EIO);
    calls.failRename = false;
    {
        ReplaceFile file(calls);
        ASSERT_EQ(file.open(QFile::encodeName(t / "new").constData(), 0644), 0);
        ASSERT_EQ(::write(file.fd(), "seven", 5), 5);
        file.discard();
    }
    {
        ReplaceFile dropped(calls); // uncommitted: its destructor discards it
        ASSERT_EQ(dropped.open(QFile::encodeName(t / "new").constData(), 0644), 0);
    }
    EXPECT_EQ(listing().filter(".tlw-"), QStringList());
    EXPECT_EQ(TempTree::read(t / "new"), "five");
    EXPECT_EQ(TempTree::read(t / "elsewhere"), "keep");
}

TEST_P(ReplaceFileTest, SyncsBeforeTheNameOnlyWhenAsked) {
    const auto syncs = [&] { return std::count(calls.log.begin(), calls.log.end(), "fsync"); };
    // The call that gives the name (a link may be tried twice the first time).
    const std::string placed = GetParam() ? "rename" : "link";

    EXPECT_EQ(write("copy", "bulk", true), 0);
    EXPECT_EQ(syncs(), 0);
    ASSERT_FALSE(calls.log.empty());
    EXPECT_EQ(calls.log.back(), placed);

    calls.log.clear();
    EXPECT_EQ(write("doc", "mine", true, ReplaceFile::Sync::BeforeRename), 0);
    EXPECT_EQ(syncs(), 1);
    ASSERT_FALSE(calls.log.empty());
    EXPECT_EQ(calls.log.front(), "fsync");
    EXPECT_EQ(calls.log.back(), placed);

    // Data that could not be made safe takes no name.
    calls.log.clear();
    calls.fsyncErrno = EIO;
    EXPECT_EQ(write("doc", "lost", true, ReplaceFile::Sync::BeforeRename), EIO);
    EXPECT_EQ(calls.log, std::vector<std::string>({"fsync"}));
    EXPECT_EQ(TempTree::read(t / "doc"), "mine");
    EXPECT_EQ(listing().filter(".tlw-"), QStringList());
}

// How each link was asked for; optionally refusing to link a descriptor by
// itself, as the kernel does for a process without the right to.
class LinkCalls : public FailingFileCalls {
public:
    bool refuseEmptyPath = false;
    std::vector<int> linkFlags;

    int sysLinkAt(int fromDirFd, const char* from, int toDirFd, const char* to, int flags) override {
        linkFlags.push_back(flags);
        if (refuseEmptyPath && (flags & AT_EMPTY_PATH) != 0) {
            errno = ENOENT;
            return -1;
        }
        return FailingFileCalls::sysLinkAt(fromDirFd, from, toDirFd, to, flags);
    }
};

int writeFile(FileCalls& calls, const QString& path, const QByteArray& data, bool replace) {
    ReplaceFile file(calls);
    if (const int err = file.open(QFile::encodeName(path).constData(), 0644))
        return err;
    EXPECT_FALSE(file.named());
    EXPECT_EQ(::write(file.fd(), data.constData(), data.size()), data.size());
    return file.commit(replace);
}

TEST(ReplaceFileLinkTest, AFolderRemovedMeanwhileFailsThatFileAloneWithItsOwnReason) {
    TempTree t;
    LinkCalls calls;
    {
        ReplaceFile file(calls);
        ASSERT_EQ(file.open(QFile::encodeName(t.folder("gone") + "/f").constData(), 0644), 0);
        ASSERT_FALSE(file.named());
        ASSERT_EQ(::rmdir(QFile::encodeName(t / "gone").constData()), 0);
        EXPECT_EQ(file.commit(false), ENOENT);
    }
    // The next file is placed the cheaper way still, where this process may (root may).
    calls.linkFlags.clear();
    EXPECT_EQ(writeFile(calls, t / "next", "data", false), 0);
    EXPECT_EQ(calls.linkFlags, std::vector<int>({AT_EMPTY_PATH}));
    EXPECT_EQ(TempTree::read(t / "next"), "data");
}

TEST(ReplaceFileLinkTest, WithoutTheRightToLinkADescriptorItGoesThroughProcWithTheRealReasons) {
    TempTree t;
    LinkCalls calls;
    calls.refuseEmptyPath = true;
    t.file("taken", "old");

    // The refusal hides why the name was not given; /proc tells.
    EXPECT_EQ(writeFile(calls, t / "taken", "new", false), EEXIST);
    EXPECT_EQ(writeFile(calls, t / "taken", "new", true), 0);
    EXPECT_EQ(TempTree::read(t / "taken"), "new");

    // /proc linked what was refused: from now on only /proc is asked.
    calls.linkFlags.clear();
    EXPECT_EQ(writeFile(calls, t / "more", "more", false), 0);
    EXPECT_EQ(calls.linkFlags, std::vector<int>({AT_SYMLINK_FOLLOW}));
    EXPECT_EQ(filesIn(t.path()), QStringList({"more", "taken"}));
}

std::atomic<int> g_ownHandlerCalls{0};

// What happens in the process that a death test starts: 0 when all went well.
int signalHandedOnThenWriteAgain(const QString& folder) {
    ::signal(SIGTERM, [](int) { g_ownHandlerCalls.fetch_add(1); }); // before the cleanup's
    FailingFileCalls calls;
    calls.noTmpFile = true;
    ReplaceFile first(calls);
    if (first.open(QFile::encodeName(folder + "/first").constData(), 0644) != 0 || !first.named())
        return 1;
    ::raise(SIGTERM);
    if (g_ownHandlerCalls.load() != 1 || !filesIn(folder).isEmpty())
        return 2; // handed on, and the unfinished file removed
    ReplaceFile second(calls);
    if (second.open(QFile::encodeName(folder + "/second").constData(), 0644) != 0 || !second.named() ||
        second.commit(false) != 0)
        return 3;
    return filesIn(folder) == QStringList({"second"}) ? 0 : 4;
}

// In a process of its own, where the program's own SIGTERM handler comes
// before the cleanup's: once that handler returns, files are made again.
TEST(ReplaceFileSignalTest, AfterAHandlerThatReturnsFilesAreMadeAgain) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int result = 0;
            {
                TempTree t;
                result = signalHandedOnThenWriteAgain(t.path());
            }
            std::_Exit(result);
        },
        ::testing::ExitedWithCode(0), "");
}

// A pid that no process has: a child that has ended and been reaped.
pid_t endedPid() {
    const pid_t pid = ::fork();
    if (pid == 0)
        std::_Exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

TEST(RemoveLeftoverTempsTest, RemovesOnlyFilesAndLinksNamedLikeOursOfEndedProcesses) {
    TempTree t;
    const QString dead = QString::number(endedPid());
    const QString in = t.folder("in");
    t.file("outside", "kept");
    enum Kind { File, Folder, Link };
    const struct {
        QString name;
        Kind kind;
        bool goes;
    } entries[] = {
        {".tlw-" + dead + "-3.tmp", File, true},
        {".tlw-" + dead + "-6.tmp", Link, true}, // the link, not what it points to
        {".tlw-" + QString::number(::getpid()) + "-4.tmp", File, false},
        {".tlw-1-4.tmp", File, false}, // a process that lives
        {".tlw-" + dead + "-5.tmp", Folder, false},
        {".tlw-" + dead + "-x.tmp", File, false},
        {"tlw-" + dead + "-3.tmp", File, false},
        {".tlw-" + dead + "-3.tmp.keep", File, false},
        {".tlw-" + dead + "-.tmp", File, false},
        {".tlw-0" + dead + "-3.tmp", File, false}, // not as a pid is written
        {".tlw-" + dead + "-03.tmp", File, false},
        {".tlw-" + QString::number((1ULL << 32) + dead.toULongLong()) + "-3.tmp", File, false},
    };
    QStringList kept;
    for (const auto& entry : entries) {
        const QString path = in + "/" + entry.name;
        if (entry.kind == File)
            t.file("in/" + entry.name);
        else if (entry.kind == Folder)
            t.folder("in/" + entry.name);
        else
            ASSERT_TRUE(makeLink(t / "outside", path));
        if (!entry.goes)
            kept << entry.name;
    }
    const int dirFd = ::open(QFile::encodeName(in).constData(), PathOnly | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    EXPECT_EQ(RemoveLeftoverTemps(dirFd), 2);
    ::close(dirFd);
    QStringList left = filesIn(in);
    left.sort();
    kept.sort();
    EXPECT_EQ(left, kept);
    EXPECT_EQ(TempTree::read(t / "outside"), "kept");
}

// Run as an ordinary user, a process it may not signal lives all the same.
TEST(RemoveLeftoverTempsTest, AsAnotherUserLeavesTheNamesOfProcessesItMayNotSignal) {
    TempTree t;
    const QString in = t.folder("in");
    ASSERT_EQ(::chmod(QFile::encodeName(in).constData(), 0777), 0);
    t.file("in/.tlw-1-3.tmp"); // init's
    t.file("in/.tlw-" + QString::number(endedPid()) + "-3.tmp");
    const int dirFd = ::open(QFile::encodeName(in).constData(), PathOnly | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            std::_Exit(100);
        std::_Exit(RemoveLeftoverTemps(dirFd));
    }
    ::close(dirFd);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_EQ(filesIn(in), QStringList({".tlw-1-3.tmp"}));
}

INSTANTIATE_TEST_SUITE_P(UnfinishedFile, ReplaceFileTest, ::testing::Values(false, true),
                         [](const auto& testInfo) { return testInfo.param ? "Named" : "Unnamed"; });

} // namespace

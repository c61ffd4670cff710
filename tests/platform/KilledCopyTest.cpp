// A program killed in the middle of a copy: the old destination stays byte for
// byte, and no unfinished file is left behind but the one name SIGKILL can
// leave, which the next cleanup of its folder removes.
#include "QtPrint.h"
#include "ReplaceFile.h"
#include "TestSupport.h"
#include "TreeHelpers.h"

#include <QDir>
#include <QRandomGenerator>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

struct Kill {
    bool named; // the file system refuses unnamed files
    int signal;
};

class KilledCopyTest : public ::testing::TestWithParam<Kill> {};

// Starts the child with these arguments; its pid once it has printed
// `line`, else 0 (and it is gone).
pid_t startChild(QList<QByteArray> args, const std::string& line) {
    int out[2];
    if (::pipe(out) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    args.prepend(TLW_COPY_KILL_CHILD);
    std::vector<char*> argv;
    for (QByteArray& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const bool spawned =
        ::posix_spawn(&pid, TLW_COPY_KILL_CHILD, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    pollfd p{out[0], POLLIN, 0};
    char said[8] = {};
    const bool saidIt =
        spawned && ::poll(&p, 1, 60000) == 1 && ::read(out[0], said, sizeof said - 1) > 0 && said == line;
    ::close(out[0]);
    if (spawned && !saidIt) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return saidIt ? pid : 0;
}

// Its unfinished file, as the child's open descriptors show it.
bool holdsUnnamedFileIn(pid_t pid, const QString& folder) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::System | QDir::Files)) {
        const QString target = linkText(fds.filePath(fd));
        if (target.startsWith(folder + "/#") && target.endsWith(" (deleted)"))
            return true;
    }
    return false;
}

TEST_P(KilledCopyTest, LeavesTheOldDestinationAndNoUnfinishedFile) {
    const auto [named, sig] = GetParam();
    TempTree t;
    // 256 MB with no two megabytes alike, and no holes.
    const QString src = t / "big.bin";
    {
        const int fd = ::open(QFile::encodeName(src).constData(), O_WRONLY | O_CREAT, 0644);
        QByteArray block = randomBytes(1 << 20, 1);
        for (int i = 0; i < 256; ++i) {
            std::memcpy(block.data(), &i, sizeof i);
            ASSERT_EQ(::write(fd, block.constData(), block.size()), block.size());
        }
        ::close(fd);
    }
    const QByteArray old = randomBytes(3 << 20, 2);
    const QString dst = t.file("dst/big.bin", old);

    const pid_t pid =
        startChild({QFile::encodeName(src), QFile::encodeName(dst), named ? "named" : "unnamed"}, "mid\n");
    if (pid == 0)
        GTEST_SKIP() << "the copy finished without moving data (the file system shares blocks)";
    if (named)
        EXPECT_EQ(leftoverTemps(t / "dst").size(), 1); // the unfinished file is there, under a name
    else {
        EXPECT_EQ(leftoverTemps(t / "dst"), QStringList());
        EXPECT_TRUE(holdsUnnamedFileIn(pid, t / "dst"));
    }

    ASSERT_EQ(::kill(pid, sig), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;

    EXPECT_EQ(TempTree::read(dst), old);
    const QStringList left = leftoverTemps(t / "dst");
    if (named && sig == SIGKILL)
        EXPECT_EQ(left.size(), 1); // nothing runs after SIGKILL: only an unnamed file is safe from it
    else
        EXPECT_EQ(left, QStringList());
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledCopyTest,
                         ::testing::Values(Kill{false, SIGKILL}, Kill{false, SIGTERM}, Kill{true, SIGTERM},
                                           Kill{true, SIGINT}, Kill{true, SIGHUP}, Kill{true, SIGKILL}),
                         [](const auto& testInfo) {
                             return std::string(testInfo.param.named ? "Named" : "Unnamed") +
                                    (testInfo.param.signal == SIGKILL   ? "SIGKILL"
                                     : testInfo.param.signal == SIGTERM ? "SIGTERM"
                                     : testInfo.param.signal == SIGINT  ? "SIGINT"
                                                                        : "SIGHUP");
                         });

// SIGKILL between the two steps of replacing a file (linked in under a hidden
// name, then renamed over the old one) leaves that name; the next cleanup of
// the folder removes it once the process has ended, and every file is whole.
TEST(KilledReplaceTest, ALeftoverNameGoesWithTheNextCleanupAndEveryFileIsWhole) {
    TempTree t;
    constexpr int Files = 2000;
    const auto content = [](const char* kind, int i, int times) {
        return (QByteArray(kind) + ' ' + QByteArray::number(i) + '\n').repeated(times);
    };
    for (int i = 0; i < Files; ++i) {
        t.file(QStringLiteral("src/f%1").arg(i), content("new", i, 100));
        t.file(QStringLiteral("dst/src/f%1").arg(i), content("old", i, 70));
    }
    const QString folder = t / "dst/src";
    const auto leftovers = [&] {
        return QDir(folder).entryList({".tlw-*"}, QDir::AllEntries | QDir::Hidden);
    };

    // The window is a few microseconds per file: kill until a run strikes it.
    QRandomGenerator delays(5);
    QStringList left;
    int tries = 0;
    for (; tries < 200 && left.isEmpty(); ++tries) {
        const pid_t pid =
            startChild({"over", QFile::encodeName(t / "src"), QFile::encodeName(t / "dst")}, "in\n");
        ASSERT_NE(pid, 0) << "the copy never replaced a file";
        std::this_thread::sleep_for(std::chrono::microseconds(delays.bounded(150000)));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
        left = leftovers();
    }
    if (left.isEmpty())
        GTEST_SKIP() << "no kill in " << tries << " struck between the two steps";

    const int dirFd = ::open(QFile::encodeName(folder).constData(), PathOnly | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    EXPECT_EQ(RemoveLeftoverTemps(dirFd), left.size()) << left.join(", ").toStdString();
    ::close(dirFd);
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), Files);
    QStringList broken;
    for (int i = 0; i < Files; ++i) {
        const QByteArray data = TempTree::read(folder + QStringLiteral("/f%1").arg(i));
        if (data != content("old", i, 70) && data != content("new", i, 100))
            broken << QStringLiteral("f%1").arg(i);
    }
    EXPECT_EQ(broken, QStringList());
}

} // namespace

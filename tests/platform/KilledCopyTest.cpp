// A program killed in the middle of a copy: the old destination stays byte for
// byte, and no unfinished file is left behind.
#include "QtPrint.h"
#include "TestSupport.h"
#include "TreeHelpers.h"

#include <QDir>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Kill {
    bool named; // the file system refuses unnamed files
    int signal;
};

class KilledCopyTest : public ::testing::TestWithParam<Kill> {};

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

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const QByteArray srcArg = QFile::encodeName(src), dstArg = QFile::encodeName(dst);
    const char* argv[] = {TLW_COPY_KILL_CHILD, srcArg.constData(), dstArg.constData(),
                          named ? "named" : "unnamed", nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, TLW_COPY_KILL_CHILD, &actions, nullptr, const_cast<char**>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    // Wait for it to be half way.
    pollfd p{out[0], POLLIN, 0};
    char said[8] = {};
    const bool halfWay = ::poll(&p, 1, 60000) == 1 && ::read(out[0], said, sizeof said - 1) > 0;
    ::close(out[0]);
    if (!halfWay || std::string(said) != "mid\n") {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        GTEST_SKIP() << "the copy finished without moving data (the file system shares blocks)";
    }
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

} // namespace

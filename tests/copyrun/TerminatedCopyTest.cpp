// A copy to several targets at once, on a file system without unnamed files,
// ended by SIGTERM wherever its workers stand: no named unfinished file is
// left in any target.
#include "QtPrint.h"
#include "TestSupport.h"
#include "TreeHelpers.h"

#include <QDir>
#include <QDirIterator>
#include <QRandomGenerator>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// The names of unfinished files anywhere below root.
QStringList unfinishedFiles(const QString& root) {
    QStringList out;
    QDirIterator it(root, {QStringLiteral(".tlw-*")}, QDir::AllEntries | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    return out;
}

// Starts the copy; its pid once the first copy has its name, else 0.
pid_t startCopy(bool widened, const QString& source, const QStringList& targets) {
    int out[2];
    if (::pipe(out) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    QList<QByteArray> args = {TLW_COPY_SIGNAL_CHILD, widened ? "widened" : "plain",
                              QFile::encodeName(source)};
    for (const QString& target : targets)
        args << QFile::encodeName(target);
    std::vector<char*> argv;
    for (QByteArray& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, TLW_COPY_SIGNAL_CHILD, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    pollfd p{out[0], POLLIN, 0};
    char said[8] = {};
    const bool in = spawned == 0 && ::poll(&p, 1, 30000) == 1 && ::read(out[0], said, sizeof said - 1) > 0 &&
                    std::string(said) == "in\n";
    ::close(out[0]);
    if (spawned == 0 && !in) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return in ? pid : 0;
}

TEST(TerminatedCopyTest, LeavesNoNamedUnfinishedFileWhereverTheWorkersStand) {
    TempTree t;
    // 3000 files of 1 to 8 KB in a few folders.
    QRandomGenerator sizes(7);
    const QByteArray data = randomBytes(8 << 10, 3);
    for (int i = 0; i < 3000; ++i)
        t.file(QStringLiteral("src/d%1/f%2").arg(i % 5).arg(i), data.left(1024 + sizes.bounded(7 << 10)));

    QRandomGenerator delays(11);
    QStringList failures;
    for (int run = 0; run < 60; ++run) {
        const QString runFolder = t / QStringLiteral("run");
        // Every other run stretches the moments the signal can strike in (see the child).
        const bool widened = run % 2 == 1;
        const pid_t pid =
            startCopy(widened, t / "src", {t.folder("run/a"), t.folder("run/b"), t.folder("run/c")});
        ASSERT_NE(pid, 0) << "the copy never placed a file";
        const int delay = delays.bounded(201);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);

        const QString at =
            QStringLiteral("run %1%2, %3 ms in: ").arg(run).arg(widened ? " (widened)" : "").arg(delay);
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM)
            failures << at + QStringLiteral("ended with status %1").arg(status);
        if (const QStringList left = unfinishedFiles(runFolder); !left.isEmpty())
            failures << at + left.join(QStringLiteral(", "));
        ASSERT_TRUE(QDir(runFolder).removeRecursively());
    }
    EXPECT_EQ(failures, QStringList());
}

} // namespace

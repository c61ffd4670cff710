// Copies one folder to three targets at once on worker threads, on a file
// system that has no unnamed files, so that a test can end it with SIGTERM
// anywhere in the middle.
//
//   copy_signal_child plain|widened SOURCE TARGET TARGET TARGET
//
// Prints "in" once the first copy has its name. Whether the copy succeeds or
// not, it then waits for the signal for good, so that a late one ends it all
// the same.
//
// "widened" stretches the moments a signal can strike in: each named file is
// made a little after its name is entered and filled slowly, and the program
// has a SIGTERM handler of its own, which the cleanup hands the signal on to,
// that takes a millisecond before the process ends while the other
// threads go on.
#include "CopyWorkers.h"
#include "FileSystemObject.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace {

void pauseFor(long ns) {
    const struct timespec wait = {0, ns};
    ::nanosleep(&wait, nullptr);
}

// As a program that saves its state on the way out, then ends by the
// signal's own action at once.
void slowOwnHandler(int sig) {
    pauseFor(1'000'000);
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
}

class NoUnnamedFiles : public FileSystemObject {
public:
    bool widened = false;

protected:
    int sysOpenAt(int dirFd, const char* path, int flags, mode_t mode) override {
        if ((flags & O_TMPFILE) == O_TMPFILE) {
            errno = EOPNOTSUPP;
            return -1;
        }
        if (widened && (flags & O_CREAT) != 0)
            pauseFor(300'000);
        return FileSystemObject::sysOpenAt(dirFd, path, flags, mode);
    }
    ssize_t sysCopyFileRange(int in, int out, size_t length) override {
        if (widened)
            pauseFor(2'000'000);
        return FileSystemObject::sysCopyFileRange(in, out, length);
    }
    ssize_t sysWrite(int fd, const void* buffer, size_t length) override {
        if (widened)
            pauseFor(2'000'000);
        return FileSystemObject::sysWrite(fd, buffer, length);
    }
    int sysRenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, bool replace) override {
        const int result = FileSystemObject::sysRenameAt(fromDirFd, from, toDirFd, to, replace);
        if (result == 0 && !m_saidIn.exchange(true))
            (void)::write(STDOUT_FILENO, "in\n", 3);
        return result;
    }

private:
    std::atomic<bool> m_saidIn{false};
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 6)
        return 2;
    NoUnnamedFiles fs;
    fs.widened = std::strcmp(argv[1], "widened") == 0;
    if (fs.widened)
        ::signal(SIGTERM, slowOwnHandler); // before the cleanup's, which hands on to it
    const QString source = QString::fromLocal8Bit(argv[2]);
    const QStringList targets = {QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                                 QString::fromLocal8Bit(argv[5])};
    CopyWorkers workers(3);
    try {
        CopyToTargets(
            &workers, source, targets,
            [&](int j) {
                fs.CopyFolder(source, targets[j], true);
                return false;
            },
            [] {});
    } catch (const TlwError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Description));
    }
    for (;;)
        ::pause();
}

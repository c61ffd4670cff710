// Copies one large file and stops half way, so that a test can kill it there.
//
//   copy_kill_child SOURCE DESTINATION named|unnamed
//
// Once some data has moved it prints "mid" and waits for a signal for good.
//
//   copy_kill_child over SOURCE FOLDER
//
// Copies the folder SOURCE into FOLDER over the files already there, and
// prints "in" once the first of them is replaced, so that a test can kill it
// anywhere in the middle.
#include "FileSystemObject.h"

#include <QString>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

class StallingFileSystem : public FileSystemObject {
public:
    bool named = false;

protected:
    int sysOpenAt(int dirFd, const char* path, int flags, mode_t mode) override {
        if (named && (flags & O_TMPFILE) == O_TMPFILE) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return FileSystemObject::sysOpenAt(dirFd, path, flags, mode);
    }
    ssize_t sysCopyFileRange(int in, int out, size_t length) override {
        stallOnceHalfWay();
        return FileSystemObject::sysCopyFileRange(in, out, std::min<size_t>(length, 8 << 20));
    }
    ssize_t sysWrite(int fd, const void* buffer, size_t length) override {
        stallOnceHalfWay();
        return FileSystemObject::sysWrite(fd, buffer, length);
    }

private:
    void stallOnceHalfWay() {
        if (++m_calls < 4)
            return;
        std::puts("mid");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    int m_calls = 0;
};

class SayingWhenIn : public FileSystemObject {
protected:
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
    if (argc == 4 && std::strcmp(argv[1], "over") == 0) {
        SayingWhenIn fs;
        try {
            fs.CopyFolder(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), true);
        } catch (const TlwError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        return 0;
    }
    if (argc != 4)
        return 2;
    StallingFileSystem fs;
    fs.named = std::strcmp(argv[3], "named") == 0;
    try {
        fs.CopyFile(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), true);
    } catch (const TlwError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

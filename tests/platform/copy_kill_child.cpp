// Copies one large file and stops half way, so that a test can kill it there.
//
//   copy_kill_child SOURCE DESTINATION named|unnamed
//
// Once some data has moved it prints "mid" and waits for a signal for good.
#include "FileSystemObject.h"

#include <QString>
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

} // namespace

int main(int argc, char** argv) {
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

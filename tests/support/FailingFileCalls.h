#pragma once

#include "ReplaceFile.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <optional>
#include <string>
#include <vector>

// The real file calls with chosen ones made to fail, as root cannot be refused
// by permissions, and a record of the calls that sync and place files.
class FailingFileCalls : public FileCalls {
public:
    // The file system refuses unnamed files (O_TMPFILE), so named ones are used.
    bool noTmpFile = false;
    // Making any new file in a folder (named or not) fails with this errno, as
    // in a folder that takes no new file; 0: it is made.
    int newFileErrno = 0;
    // Writes fail with writeErrno once this many bytes have gone through, as
    // on a full disk.
    std::optional<size_t> failWritesAfter;
    int writeErrno = ENOSPC;
    // Syncs fail with this errno; 0: they succeed.
    int fsyncErrno = 0;
    // Renames fail with EIO.
    bool failRename = false;
    // The write-access test says no, as to a user who may not write the file.
    bool noWriteAccess = false;

    // "fsync", "link" and "rename", in the order called.
    std::vector<std::string> log;
    // New files asked for (named or not).
    int newFiles = 0;
    size_t written = 0;

    int sysOpenAt(int dirFd, const char* path, int flags, mode_t mode) override {
        const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
        if (unnamed || (flags & O_CREAT) != 0) {
            ++newFiles;
            if (newFileErrno != 0)
                return fail(newFileErrno);
            if (unnamed && noTmpFile)
                return fail(EOPNOTSUPP);
        }
        return FileCalls::sysOpenAt(dirFd, path, flags, mode);
    }
    ssize_t sysWrite(int fd, const void* buffer, size_t length) override {
        if (failWritesAfter) {
            const size_t room = *failWritesAfter - std::min(written, *failWritesAfter);
            if (room == 0)
                return fail(writeErrno);
            length = std::min(length, room);
        }
        const ssize_t put = FileCalls::sysWrite(fd, buffer, length);
        if (put > 0)
            written += static_cast<size_t>(put);
        return put;
    }
    int sysFsync(int fd) override {
        log.emplace_back("fsync");
        if (fsyncErrno != 0)
            return fail(fsyncErrno);
        return FileCalls::sysFsync(fd);
    }
    int sysAccessWrite(const char* path) override {
        if (noWriteAccess)
            return fail(EACCES);
        return FileCalls::sysAccessWrite(path);
    }
    int sysLinkAt(int fromDirFd, const char* from, int toDirFd, const char* to, int flags) override {
        log.emplace_back("link");
        return FileCalls::sysLinkAt(fromDirFd, from, toDirFd, to, flags);
    }
    int sysRenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, bool replace) override {
        log.emplace_back("rename");
        if (failRename)
            return fail(EIO);
        return FileCalls::sysRenameAt(fromDirFd, from, toDirFd, to, replace);
    }

private:
    static int fail(int err) {
        errno = err;
        return -1;
    }
};

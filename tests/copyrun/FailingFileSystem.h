#pragma once

#include "FileSystemObject.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <utility>

// The real file system object with chosen calls made to fail, and a record of
// the operations the copy loop asked for.
class FailingFileSystem : public FileSystemObject {
public:
    // Moving file data fails with dataErrno once this many bytes have gone through.
    std::optional<size_t> failDataAfter;
    int dataErrno = ENOSPC;
    // copy_file_range reports itself unsupported, so the read/write path runs.
    bool noCopyRange = false;
    // Making a folder of this name fails with EACCES.
    std::string failMkdirName;
    // Renaming a finished temporary file into place fails with EIO.
    bool failRename = false;
    // The file system refuses unnamed files (O_TMPFILE), so named ones are used.
    bool noTmpFile = false;
    // Called once data starts to move, the first time only: a test may change the source here.
    std::function<void()> duringData;

    // Called before each copy, with the source; a test can press buttons here.
    std::function<void(const QString& source, const QString& destination)> beforeCopy;
    // "CreateFolder <path>", "CopyFile <source> <destination>", "CopyFolder <source> <destination>".
    QStringList calls;

    // Every parent name asked for.
    QStringList parentQueries;

    size_t dataSoFar = 0;

    QString GetParentFolderName(const QString& path) override {
        parentQueries << path;
        return FileSystemObject::GetParentFolderName(path);
    }

    void CreateFolder(const QString& path) override {
        calls << QStringLiteral("CreateFolder ") + path;
        FileSystemObject::CreateFolder(path);
    }
    void CopyFile(const QString& source, const QString& destination, bool overwrite) override {
        calls << QStringLiteral("CopyFile ") + source + QLatin1Char(' ') + destination;
        if (beforeCopy)
            beforeCopy(source, destination);
        FileSystemObject::CopyFile(source, destination, overwrite);
    }
    void CopyFolder(const QString& source, const QString& destination, bool overwrite) override {
        calls << QStringLiteral("CopyFolder ") + source + QLatin1Char(' ') + destination;
        if (beforeCopy)
            beforeCopy(source, destination);
        FileSystemObject::CopyFolder(source, destination, overwrite);
    }

protected:
    int sysOpenAt(int dirFd, const char* path, int flags, mode_t mode) override {
#ifdef O_TMPFILE
        if (noTmpFile && (flags & O_TMPFILE) == O_TMPFILE) {
            errno = EOPNOTSUPP;
            return -1;
        }
#endif
        return FileSystemObject::sysOpenAt(dirFd, path, flags, mode);
    }
    ssize_t sysCopyFileRange(int in, int out, size_t length) override {
        if (noCopyRange) {
            errno = ENOSYS;
            return -1;
        }
        if (!allow(length))
            return -1;
        return counted(FileSystemObject::sysCopyFileRange(in, out, length));
    }
    ssize_t sysWrite(int fd, const void* buffer, size_t length) override {
        if (!allow(length))
            return -1;
        return counted(FileSystemObject::sysWrite(fd, buffer, length));
    }
    int sysMkdirAt(int dirFd, const char* name, mode_t mode) override {
        const std::string path(name);
        const std::string tail = "/" + failMkdirName;
        if (!failMkdirName.empty() &&
            (path == failMkdirName || (path.size() > tail.size() &&
                                       path.compare(path.size() - tail.size(), tail.size(), tail) == 0))) {
            errno = EACCES;
            return -1;
        }
        return FileSystemObject::sysMkdirAt(dirFd, name, mode);
    }
    int sysRenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, bool replace) override {
        if (failRename) {
            errno = EIO;
            return -1;
        }
        return FileSystemObject::sysRenameAt(fromDirFd, from, toDirFd, to, replace);
    }

private:
    // Lets data through up to the limit, then fails.
    bool allow(size_t& length) {
        if (duringData)
            std::exchange(duringData, nullptr)();
        if (!failDataAfter)
            return true;
        if (dataSoFar >= *failDataAfter) {
            errno = dataErrno;
            return false;
        }
        length = std::min(length, *failDataAfter - dataSoFar);
        return true;
    }
    ssize_t counted(ssize_t n) {
        if (n > 0)
            dataSoFar += static_cast<size_t>(n);
        return n;
    }
};

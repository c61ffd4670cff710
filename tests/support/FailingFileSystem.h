#pragma once

#include "FileSystemObject.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

// The real file system object with chosen calls made to fail, and a record of
// the operations the copy loop asked for. Safe to share between the copy
// run's threads; failures chosen by name strike the same calls however the
// copies interleave.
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
    // Opening a file to read it fails with EACCES when its name holds this.
    std::string failOpenMarker;
    // Moving the data of a file whose name holds this fails with dataErrno.
    std::string failDataMarker;
    // Giving a finished copy its name fails with EIO when the name holds this.
    std::string failRenameMarker;
    // The file system refuses unnamed files (O_TMPFILE), so named ones are used.
    bool noTmpFile = false;
    // Called once data starts to move, the first time only: a test may change the source here.
    std::function<void()> duringData;

    // Called before each copy, with the source, on the thread that copies; a
    // test can post events to the window here.
    std::function<void(const QString& source, const QString& destination)> beforeCopy;
    // "CreateFolder <path>", "CopyFile <source> <destination>", "CopyFolder <source> <destination>".
    QStringList calls;

    // Every parent name asked for.
    QStringList parentQueries;

    size_t dataSoFar = 0;

    QString GetParentFolderName(const QString& path) override {
        record(parentQueries, path);
        return FileSystemObject::GetParentFolderName(path);
    }

    void CreateFolder(const QString& path) override {
        record(calls, QStringLiteral("CreateFolder ") + path);
        FileSystemObject::CreateFolder(path);
    }
    void CopyFile(const QString& source, const QString& destination, bool overwrite) override {
        record(calls, QStringLiteral("CopyFile ") + source + QLatin1Char(' ') + destination);
        if (beforeCopy)
            beforeCopy(source, destination);
        FileSystemObject::CopyFile(source, destination, overwrite);
    }
    void CopyFolder(const QString& source, const QString& destination, bool overwrite) override {
        record(calls, QStringLiteral("CopyFolder ") + source + QLatin1Char(' ') + destination);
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
        if ((flags & (O_WRONLY | O_RDWR | O_DIRECTORY)) == 0) {
            if (holds(path, failOpenMarker)) {
                errno = EACCES;
                return -1;
            }
            t_dataFails = holds(path, failDataMarker); // for the data of this file, on this thread
        }
        return FileSystemObject::sysOpenAt(dirFd, path, flags, mode);
    }
    ssize_t sysRead(int fd, void* buffer, size_t length) override {
        if (t_dataFails) {
            errno = dataErrno;
            return -1;
        }
        return FileSystemObject::sysRead(fd, buffer, length);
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
    int sysLinkAt(int fromDirFd, const char* from, int toDirFd, const char* to, int flags) override {
        if (holds(to, failRenameMarker)) {
            errno = EIO;
            return -1;
        }
        return FileSystemObject::sysLinkAt(fromDirFd, from, toDirFd, to, flags);
    }
    int sysRenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, bool replace) override {
        if (failRename || holds(to, failRenameMarker)) {
            errno = EIO;
            return -1;
        }
        return FileSystemObject::sysRenameAt(fromDirFd, from, toDirFd, to, replace);
    }

private:
    static bool holds(const char* name, const std::string& marker) {
        return !marker.empty() && std::string(name).find(marker) != std::string::npos;
    }
    void record(QStringList& list, const QString& entry) {
        std::lock_guard lock(m_mutex);
        list << entry;
    }

    // Lets data through up to the limit, then fails.
    bool allow(size_t& length) {
        std::function<void()> once;
        {
            std::lock_guard lock(m_mutex);
            once = std::exchange(duringData, nullptr);
        }
        if (once)
            once();
        if (t_dataFails) {
            errno = dataErrno;
            return false;
        }
        std::lock_guard lock(m_mutex);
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
        std::lock_guard lock(m_mutex);
        if (n > 0)
            dataSoFar += static_cast<size_t>(n);
        return n;
    }

    std::mutex m_mutex;
    static inline thread_local bool t_dataFails = false;
};

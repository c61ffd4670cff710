#pragma once

#include "Error.h"

#include <QString>
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// The file system as the copy run sees it: existence tests, folder creation
// and copies, on the real file system. Failures raise TlwError with the
// classic file-error numbers.
//
// A copy never writes into a file that is already there: it writes a
// temporary file next to the destination and renames it into place once
// complete, so a failed copy leaves what was there before untouched and no
// temporary file behind. Copies keep the source's permission bits and times.
//
// One object may serve several threads at once: the copy run copies a source
// to its targets in parallel through the same object.
class FileSystemObject {
public:
    FileSystemObject();
    virtual ~FileSystemObject();
    FileSystemObject(const FileSystemObject&) = delete;
    FileSystemObject& operator=(const FileSystemObject&) = delete;

    // Something other than a folder exists at the path (links followed).
    virtual bool FileExists(const QString& path);
    // A folder exists at the path (links followed).
    virtual bool FolderExists(const QString& path);
    // The path without its last part; the empty text for a root and for a
    // relative path of one part.
    virtual QString GetParentFolderName(const QString& path);
    // Makes one folder, whose parent must exist.
    virtual void CreateFolder(const QString& path);
    // Copies a file to exactly the destination path. Without overwrite, a
    // file already there is an error.
    virtual void CopyFile(const QString& source, const QString& destination, bool overwrite);
    // Copies a folder with everything in it into the destination folder,
    // under the source's own name. A folder of that name already there is
    // merged into: files of the same name are replaced (without overwrite
    // they are errors), everything else stays. Links inside the source are
    // copied as links. An item that cannot be copied does not stop the rest;
    // the first such failure is raised at the end.
    virtual void CopyFolder(const QString& source, const QString& destinationFolder, bool overwrite);

protected:
    // The calls that create, move or fill files. Tests override one to make
    // it fail, as root cannot be refused by permissions. They set errno and
    // return -1 on failure, like the system calls they stand for.
    virtual int sysOpenAt(int dirFd, const char* path, int flags, mode_t mode);
    virtual ssize_t sysCopyFileRange(int in, int out, size_t length);
    virtual ssize_t sysRead(int fd, void* buffer, size_t length);
    virtual ssize_t sysWrite(int fd, const void* buffer, size_t length);
    virtual int sysMkdirAt(int dirFd, const char* name, mode_t mode);
    virtual int sysSymlinkAt(const char* target, int dirFd, const char* name);
    // Without replace, an existing destination makes it fail with EEXIST.
    virtual int sysRenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, bool replace);

private:
    struct Failure {
        int err = 0;
        bool atSource = false;
        explicit operator bool() const { return err != 0; }
    };
    struct Walk;

    Failure copyRegular(int in, const struct stat& st, int dirFd, const char* name, bool overwrite);
    Failure copyData(int in, int out, off_t size);
    std::string tempName();
    int openTemp(int dirFd, std::string& name, mode_t mode);
    void keepModeAndTimes(int fd, const struct stat& st, mode_t createdWith);

    void copyTree(int srcFd, int dstFd, Walk& walk, bool overwrite);
    void copyEntryFile(int srcDirFd, const char* name, int dstDirFd, Walk& walk, bool overwrite);
    void copyEntryFolder(int srcDirFd, const char* name, int dstDirFd, Walk& walk, bool overwrite);
    void copyEntryLink(int srcDirFd, const char* name, int dstDirFd, Walk& walk, bool overwrite);

    mode_t m_umask = 022;
    int m_pid = 0; // names temporary files
    std::atomic<bool> m_copyRangeWorks{true};
};

#pragma once

#include "Error.h"
#include "FileHandle.h"
#include "ReplaceFile.h"

#include <QString>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// A folder copy in which some items could not be copied: one error per
// item, in the order met, each naming the item. Its own description is the
// first of them with the count of the others.
class FolderCopyError : public TlwError {
public:
    explicit FolderCopyError(std::vector<TlwError> items);
    std::vector<TlwError> Items;
};

// The destination folder of a copy could not be opened: nothing was copied
// there. A caller that tried to make that folder knows the better reason.
class DestinationFolderError : public TlwError {
public:
    explicit DestinationFolderError(const TlwError& error) : TlwError(error) {}
};

// The file system as the copy run sees it: existence tests, folder creation
// and copies, on the real file system. Failures raise TlwError with the
// classic file-error numbers; a path holding a NUL character is refused with
// "Bad file name or number" before it reaches any system call.
//
// A copy never writes into a file that is already there: it writes beside
// the destination (ReplaceFile) and gives the copy its name once complete, so
// a failed or killed copy leaves what was there before untouched and no
// temporary file behind. A source whose size or modification time changes
// while it is copied gives no copy. Copies keep the source's permission bits
// and times; they share blocks with the source where the file system can, and
// keep holes as holes. Nothing is ever written through a link at a
// destination name.
//
// The first copy into a folder that was there before removes the hidden files
// that a copy killed there left behind, once their process has ended.
//
// Safe to use from several threads at once: all state of a copy lives in the
// call.
class FileSystemObject : protected FileCalls {
public:
    FileSystemObject();
    ~FileSystemObject() override;
    FileSystemObject(const FileSystemObject&) = delete;
    FileSystemObject& operator=(const FileSystemObject&) = delete;

    // Something other than a folder exists at the path (links followed).
    virtual bool FileExists(const QString& path);
    // A folder exists at the path (links followed).
    virtual bool FolderExists(const QString& path);
    // Any entry has the path, a link not followed: a dangling link counts.
    virtual bool EntryExists(const QString& path);
    // The path without its last part; the empty text for a root and for a
    // relative path of one part.
    virtual QString GetParentFolderName(const QString& path);
    // Makes one folder, whose parent must exist.
    virtual void CreateFolder(const QString& path);
    // Copies a file to exactly the destination path. Without overwrite, any
    // entry already there is an error that names it; with it, a file or link
    // there is replaced (a link itself, not what it points to). A file in a
    // folder that takes no new file is written where it stands.
    virtual void CopyFile(const QString& source, const QString& destination, bool overwrite);
    // Copies a folder with everything in it into the destination folder,
    // under the source's own name. A folder of that name already there is
    // merged into: files of the same name are replaced (without overwrite
    // they are errors), everything else stays; a link or file of that name is
    // an error, at every level. Links inside the source are copied as links.
    // An item that cannot be copied does not stop the rest; at the end a
    // FolderCopyError lists them all. A folder's mode is set once all it holds
    // is copied.
    virtual void CopyFolder(const QString& source, const QString& destinationFolder, bool overwrite);

    // Open descriptors a folder copy holds: this many per level of the tree,
    // and at most DescriptorsBesideLevels more at any moment.
    static constexpr int DescriptorsPerLevel = 2;
    static constexpr int DescriptorsBesideLevels = 8;

protected:
    // The calls that create, move or fill files (sysOpenAt, sysLinkAt,
    // sysRenameAt and sysWrite come from FileCalls). Tests override one to
    // make it fail.
    virtual ssize_t sysCopyFileRange(int in, int out, size_t length);
    virtual ssize_t sysRead(int fd, void* buffer, size_t length);
    virtual int sysMkdirAt(int dirFd, const char* name, mode_t mode);
    virtual int sysSymlinkAt(const char* target, int dirFd, const char* name);

private:
    struct Failure {
        int err = 0; // an errno value, or SourceChanged
        bool atSource = false;
        explicit operator bool() const { return err != 0; }
    };
    static constexpr int SourceChanged = -1;
    struct Walk;
    using Fd = FileHandle;

    Failure copyRegular(int in, const struct stat& st, int dirFd, const char* name, bool overwrite,
                        bool& tryClone);
    Failure copyInPlace(int in, const struct stat& st, int dirFd, const char* name, bool& tryClone,
                        int refused);
    Failure copyData(int in, int out, const struct stat& st, bool& tryClone);
    Failure copySparse(int in, int out, off_t size);
    Failure copyRange(int in, int out, off_t length);
    void keepModeAndTimes(int fd, const struct stat& st, mode_t createdWith);

    void copyTree(int srcFd, int dstFd, Walk& walk, bool overwrite);
    void copyEntryFile(int srcDirFd, const char* name, int dstDirFd, Walk& walk, bool overwrite);
    void copyEntryFolder(int srcDirFd, const char* name, int parentDst, Walk& walk, bool overwrite);
    void copyEntryLink(int srcDirFd, const char* name, int dstDirFd, Walk& walk, bool overwrite);

    // Removes once per folder what copies killed there left (RemoveLeftoverTemps).
    void removeLeftovers(int dirFd);

    const mode_t m_umask;
    std::mutex m_sweptMutex;
    std::set<std::pair<dev_t, ino_t>> m_swept;
    std::atomic<bool> m_copyRangeWorks{true};
};

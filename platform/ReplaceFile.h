#pragma once

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <sys/types.h>

// Opens a folder only to act on the names in it (O_PATH where the system has it).
#ifdef O_PATH
inline constexpr int PathOnly = O_PATH;
#else
inline constexpr int PathOnly = O_RDONLY;
#endif

// The system calls that create, fill and place files. Tests override one to
// make it fail, as root cannot be refused by permissions. Each sets errno and
// returns -1 on failure, like the call it stands for.
class FileCalls {
public:
    virtual ~FileCalls() = default;
    virtual int sysOpenAt(int dirFd, const char* path, int flags, mode_t mode);
    virtual int sysLinkAt(int fromDirFd, const char* from, int toDirFd, const char* to, int flags);
    // Without replace, an existing destination makes it fail with EEXIST.
    virtual int sysRenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, bool replace);
    virtual ssize_t sysWrite(int fd, const void* buffer, size_t length);
    virtual int sysFsync(int fd);
    // Whether this process may write the file at path (effective ids).
    virtual int sysAccessWrite(const char* path);

    // All of data through sysWrite, in as many calls as it takes; 0 or an
    // errno value.
    int writeAll(int fd, const void* data, size_t length);

    // The real calls, for callers that need no test hooks.
    static FileCalls& real();

private:
    friend class ReplaceFile;
    // Linking a descriptor in by itself (AT_EMPTY_PATH) was refused while
    // /proc linked the same descriptor: the capability is missing, so later
    // links go through /proc at once.
    std::atomic<bool> m_emptyPathRefused{false};
};

// Makes an entry beside `name` in the folder open at dirFd, under a
// temporary name that make(temp) creates (0 or an errno value), then renames
// it over `name` (without replace: failing with EEXIST if any entry has it).
// Until then the temporary name is removed on termination signals, like a
// named unfinished file; while one is being handled, nothing is made and the
// result is ECANCELED. 0 or an errno value.
int PlaceAside(FileCalls& calls, int dirFd, const char* name, bool replace,
               const std::function<int(const char* temp)>& make);

// Removes from the folder open at dirFd what a process killed with SIGKILL
// may have left there: entries named exactly like ours, ".tlw-<pid>-<n>.tmp",
// whose process has ended (kill(pid, 0) says ESRCH; a living one, this
// process included, keeps its names). Only files and links go, never what a
// link points to, nor folders or anything else. Safe to call from several
// threads at once. The number of entries removed, or -1 with errno set when
// the folder cannot be read.
int RemoveLeftoverTemps(int dirFd);

// A file written beside its final name and given that name only once it is
// complete, so a failure or a killed program leaves whatever had the name
// untouched.
//
// On Linux the unfinished file has no name at all (O_TMPFILE in the final
// folder), so nothing of it survives the process, SIGKILL included. Only
// replacing a file has a moment with a name: the finished file is linked in
// under a hidden ".tlw-<pid>-<n>.tmp", then renamed over the old one, and
// SIGKILL between the two leaves that name (for RemoveLeftoverTemps).
//
// Where the file system refuses unnamed files, the unfinished file is a
// hidden ".tlw-<pid>-<n>.tmp" beside the final name, removed on failure, on
// discard, and on SIGTERM, SIGINT and SIGHUP (a handler installed on first
// use, which then lets the signal take its former course). From the moment
// such a signal arrives until a handler it is handed on to returns, no thread
// makes a named file: open fails with ECANCELED. Only SIGKILL can leave such
// a named file behind.
//
// Functions give 0 or an errno value. One object places one file; it is not
// shared between threads, but any number may be in use at once.
class ReplaceFile {
public:
    explicit ReplaceFile(FileCalls& calls = FileCalls::real());
    ~ReplaceFile(); // discards an uncommitted file
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    // Starts the file that will be `name` in the folder open at dirFd (which
    // must stay open until commit or discard). mode: its permission bits,
    // less the umask, as open() gives them.
    int open(int dirFd, const char* name, mode_t mode);
    // The same for a full path; the folder is opened here and held.
    int open(const char* path, mode_t mode);

    // Where to write; -1 before open and after commit or discard.
    int fd() const { return m_fd; }
    // True when the file system refused an unnamed file and a named one is used.
    bool named() const { return m_slot >= 0; }

    // Synced only when asked: job and INI files are (small, the user's own); copies are not (bulk, as cp).
    enum class Sync { No, BeforeRename };

    // Gives the finished file its name, replacing whatever entry had it (a
    // file or a link, never what a link points to), or without replace
    // failing with EEXIST when any entry (a dangling link included) has it.
    // The file is closed either way; on failure it is gone.
    int commit(bool replace, Sync sync = Sync::No);
    // Drops the unfinished file.
    void discard();

private:
    int linkIn(const char* name);
    int placeUnder(const char* name, bool replace);
    void release();

    FileCalls& m_calls;
    int m_dirFd = -1;
    int m_ownDirFd = -1; // a folder this object opened or duplicated
    int m_fd = -1;
    int m_slot = -1; // the named file's entry in the cleanup table
    char m_name[256] = {};
    char m_tempName[64] = {};
};

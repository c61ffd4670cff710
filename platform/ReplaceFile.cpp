#include "ReplaceFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// ---- Named unfinished files, removed when a termination signal arrives ----
//
// A fixed table that the signal handler can walk without locks or
// allocation: a slot is claimed by one atomic exchange, filled, then marked
// ready; the handler removes what ready slots name.
//
// A name is entered before its file exists, so the handler may walk the table
// before the file is made. It therefore first raises a flag that every
// creation checks after entering its name, and waits for the creations that
// passed that check already; with sequentially consistent atomics either a
// creation sees the flag and makes nothing, or the handler sees it in flight.

enum SlotState : int { Free = 0, Filling = 1, Ready = 2 };

struct Slot {
    std::atomic<int> state{Free};
    int dirFd = -1;
    char name[64] = {};
};

constexpr int SlotCount = 1024;
Slot g_slots[SlotCount];

constexpr int CleanupSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction g_previous[3];
std::once_flag g_installOnce;

// Handlers running: while any is, no named file is made.
std::atomic<int> g_stopping{0};
// Named creations that found no handler running and have not ended yet.
std::atomic<int> g_creating{0};
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");

// How long the handler waits for creations in flight at most: a file system
// that hangs must not keep the process from ending.
constexpr long CreationWaitMs = 1500;

void removeNamedFiles() {
    for (Slot& slot : g_slots)
        if (slot.state.load(std::memory_order_acquire) == Ready)
            ::unlinkat(slot.dirFd, slot.name, 0);
}

// A named creation, from after its name is entered until the file exists or
// the attempt has failed. The termination signals are held back on this
// thread meanwhile, so the handler never waits for the thread it runs on.
class NamedCreation {
public:
    NamedCreation() {
        sigset_t hold;
        sigemptyset(&hold);
        for (int s : CleanupSignals)
            sigaddset(&hold, s);
        ::pthread_sigmask(SIG_BLOCK, &hold, &m_mask);
        g_creating.fetch_add(1);
        m_allowed = g_stopping.load() == 0;
    }
    ~NamedCreation() {
        g_creating.fetch_sub(1);
        ::pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
    }
    NamedCreation(const NamedCreation&) = delete;
    NamedCreation& operator=(const NamedCreation&) = delete;

    // False once the process is being ended: make nothing.
    bool allowed() const { return m_allowed; }

private:
    sigset_t m_mask;
    bool m_allowed = false;
};

long long monotonicMs() {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Only async-signal-safe calls.
void waitForCreations() {
    const long long until = monotonicMs() + CreationWaitMs;
    while (g_creating.load() > 0 && monotonicMs() < until) {
        const struct timespec pause = {0, 1000000}; // a millisecond
        ::nanosleep(&pause, nullptr);
    }
}

void onTerminationSignal(int sig, siginfo_t* info, void* context) {
    const int saved = errno;
    g_stopping.fetch_add(1);
    waitForCreations();
    removeNamedFiles();
    int k = 0;
    while (CleanupSignals[k] != sig)
        ++k;
    const struct sigaction& previous = g_previous[k];
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(sig, info, context);
        g_stopping.fetch_sub(1); // the process goes on: files may be made again
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(sig);
        g_stopping.fetch_sub(1);
    } else {
        // Take the signal's own course: the process ends as it would have.
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        ::sigaction(sig, &dfl, nullptr);
        ::raise(sig); // delivered once this handler returns; until then the flag stays up
    }
    errno = saved;
}

void installHandler() {
    for (int k = 0; k < 3; ++k) {
        struct sigaction current {};
        if (::sigaction(CleanupSignals[k], nullptr, &current) != 0)
            continue;
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN)
            continue; // ignored on purpose (nohup): it stays ignored
        g_previous[k] = current;
        struct sigaction ours {};
        ours.sa_sigaction = onTerminationSignal;
        ours.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&ours.sa_mask);
        for (int s : CleanupSignals)
            sigaddset(&ours.sa_mask, s);
        ::sigaction(CleanupSignals[k], &ours, nullptr);
    }
}

// Enters a name to remove on a termination signal; -1 with errno when the
// table is full or the folder cannot be held.
int registerName(int dirFd, const char* name) {
    std::call_once(g_installOnce, installHandler);
    for (int i = 0; i < SlotCount; ++i) {
        int expected = Free;
        if (!g_slots[i].state.compare_exchange_strong(expected, Filling, std::memory_order_acq_rel))
            continue;
        Slot& slot = g_slots[i];
        slot.dirFd = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
        if (slot.dirFd < 0) {
            const int err = errno;
            slot.state.store(Free, std::memory_order_release);
            errno = err;
            return -1;
        }
        std::snprintf(slot.name, sizeof slot.name, "%s", name);
        slot.state.store(Ready, std::memory_order_release);
        return i;
    }
    errno = EMFILE;
    return -1;
}

void unregisterName(int i) {
    Slot& slot = g_slots[i];
    const int fd = slot.dirFd;
    slot.state.store(Free, std::memory_order_release);
    ::close(fd);
}

std::atomic<unsigned> g_tempCounter{0};

void tempName(char (&out)[64]) {
    std::snprintf(out, sizeof out, ".tlw-%d-%u.tmp", static_cast<int>(::getpid()),
                  g_tempCounter.fetch_add(1, std::memory_order_relaxed));
}

// Reads a number as tempName writes it (no sign, no leading zero) up to max.
bool readDecimal(const char*& p, unsigned long long max, unsigned long long& value) {
    if (*p < '0' || *p > '9' || (*p == '0' && p[1] >= '0' && p[1] <= '9'))
        return false;
    value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<unsigned>(*p - '0');
        if (value > max)
            return false;
    }
    return true;
}

// The process that made a name tempName writes; 0 for any other name.
pid_t tempNameOwner(const char* name) {
    constexpr char Prefix[] = ".tlw-";
    if (std::strncmp(name, Prefix, sizeof Prefix - 1) != 0)
        return 0;
    const char* p = name + sizeof Prefix - 1;
    unsigned long long pid = 0, n = 0;
    if (!readDecimal(p, INT_MAX, pid) || *p++ != '-' || !readDecimal(p, UINT_MAX, n) ||
        std::strcmp(p, ".tmp") != 0)
        return 0;
    return static_cast<pid_t>(pid);
}

} // namespace

int RemoveLeftoverTemps(int dirFd) {
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = tempNameOwner(entry->d_name);
        if (owner <= 0)
            continue;
        unsigned char type = entry->d_type;
        struct stat st;
        if (type == DT_UNKNOWN && ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            type = IFTODT(st.st_mode);
        if (type != DT_REG && type != DT_LNK)
            continue;
        // EPERM: a process of another user, alive.
        if (::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        // Flags 0: never a folder, whatever took the name meanwhile.
        if (::unlinkat(fd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

// ---- The real calls ----

int FileCalls::sysOpenAt(int dirFd, const char* path, int flags, mode_t mode) {
    return ::openat(dirFd, path, flags, mode);
}

int FileCalls::sysLinkAt(int fromDirFd, const char* from, int toDirFd, const char* to, int flags) {
    return ::linkat(fromDirFd, from, toDirFd, to, flags);
}

int FileCalls::sysRenameAt(int fromDirFd, const char* from, int toDirFd, const char* to, bool replace) {
    if (replace)
        return ::renameat(fromDirFd, from, toDirFd, to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(fromDirFd, from, toDirFd, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
#endif
    // No atomic rename without replace here: a link fails on any entry of
    // that name, then the old name goes.
    if (::linkat(fromDirFd, from, toDirFd, to, 0) == 0) {
        ::unlinkat(fromDirFd, from, 0);
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return -1;
    struct stat st;
    if (::fstatat(toDirFd, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(fromDirFd, from, toDirFd, to);
}

ssize_t FileCalls::sysWrite(int fd, const void* buffer, size_t length) {
    return ::write(fd, buffer, length);
}

int FileCalls::sysFsync(int fd) {
    return ::fsync(fd);
}

int FileCalls::sysAccessWrite(const char* path) {
    return ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS);
}

int FileCalls::writeAll(int fd, const void* data, size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t put = sysWrite(fd, p, length);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (put == 0)
            return EIO;
        p += put;
        length -= static_cast<size_t>(put);
    }
    return 0;
}

FileCalls& FileCalls::real() {
    static FileCalls calls;
    return calls;
}

// ---- ReplaceFile ----

ReplaceFile::ReplaceFile(FileCalls& calls) : m_calls(calls) {}

ReplaceFile::~ReplaceFile() {
    discard();
}

int ReplaceFile::open(const char* path, mode_t mode) {
    discard();
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    if (*name == '\0')
        return EISDIR;
    char dir[4096];
    if (!slash)
        std::snprintf(dir, sizeof dir, ".");
    else if (slash == path)
        std::snprintf(dir, sizeof dir, "/");
    else if (static_cast<size_t>(slash - path) >= sizeof dir)
        return ENAMETOOLONG;
    else
        std::snprintf(dir, sizeof dir, "%.*s", static_cast<int>(slash - path), path);
    const int dirFd = ::open(dir, PathOnly | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return errno;
    const int err = open(dirFd, name, mode);
    if (err != 0) {
        ::close(dirFd);
        return err;
    }
    m_ownDirFd = dirFd;
    return 0;
}

int ReplaceFile::open(int dirFd, const char* name, mode_t mode) {
    discard();
    if (std::strlen(name) >= sizeof m_name)
        return ENAMETOOLONG;
    std::snprintf(m_name, sizeof m_name, "%s", name);
    m_dirFd = dirFd;
#ifdef O_TMPFILE
    m_fd = m_calls.sysOpenAt(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (m_fd >= 0)
        return 0;
    // Kernels and file systems without unnamed files say so in several ways.
    if (errno != EOPNOTSUPP && errno != ENOTSUP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
        return errno;
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName(m_tempName);
        // Entered before it exists, so no moment passes with a named file the handler would miss.
        m_slot = registerName(dirFd, m_tempName);
        if (m_slot < 0)
            return errno;
        int err = ECANCELED;
        {
            const NamedCreation creation;
            if (creation.allowed()) {
                m_fd = m_calls.sysOpenAt(dirFd, m_tempName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
                err = errno;
            }
        }
        if (m_fd >= 0)
            return 0;
        unregisterName(m_slot);
        m_slot = -1;
        if (err != EEXIST)
            return err;
    }
    return EEXIST;
}

int ReplaceFile::linkIn(const char* name) {
    char proc[40];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", m_fd);
#ifdef AT_EMPTY_PATH
    // Linking the descriptor itself is the cheaper way, but a process may
    // lack the right to it, which the kernel reports as ENOENT (or EPERM).
    // Only /proc then linking that same descriptor proves it: one failure
    // alone may be a folder removed meanwhile, and must not change how
    // later files are placed.
    if (!m_calls.m_emptyPathRefused.load(std::memory_order_relaxed)) {
        if (m_calls.sysLinkAt(m_fd, "", m_dirFd, name, AT_EMPTY_PATH) == 0)
            return 0;
        const int first = errno;
        if (first != ENOENT && first != EPERM)
            return first;
        if (m_calls.sysLinkAt(AT_FDCWD, proc, m_dirFd, name, AT_SYMLINK_FOLLOW) == 0) {
            m_calls.m_emptyPathRefused.store(true, std::memory_order_relaxed);
            return 0;
        }
        // A refused right says ENOENT before anything else is looked at,
        // so then /proc gives the real reason (EEXIST for a name taken).
        return first == ENOENT ? errno : first;
    }
#endif
    if (m_calls.sysLinkAt(AT_FDCWD, proc, m_dirFd, name, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    return errno;
}

int PlaceAside(FileCalls& calls, int dirFd, const char* name, bool replace,
               const std::function<int(const char* temp)>& make) {
    char temp[64];
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName(temp);
        const int slot = registerName(dirFd, temp);
        if (slot < 0)
            return errno;
        int err = ECANCELED;
        {
            const NamedCreation creation;
            if (creation.allowed())
                err = make(temp);
        }
        if (err == 0 && calls.sysRenameAt(dirFd, temp, dirFd, name, replace) != 0) {
            err = errno;
            ::unlinkat(dirFd, temp, 0);
            unregisterName(slot);
            return err;
        }
        unregisterName(slot);
        if (err != EEXIST) // EEXIST from make: that temporary name was taken
            return err;
    }
    return EEXIST;
}

int ReplaceFile::placeUnder(const char* name, bool replace) {
    const int err = linkIn(name);
    if (err != EEXIST || !replace)
        return err;
    // Something has the name: link in beside it, then rename over it in one step.
    return PlaceAside(m_calls, m_dirFd, name, true, [this](const char* temp) { return linkIn(temp); });
}

int ReplaceFile::commit(bool replace, Sync sync) {
    if (m_fd < 0)
        return EBADF;
    int err = 0;
    if (sync == Sync::BeforeRename && m_calls.sysFsync(m_fd) != 0)
        err = errno;
    if (m_slot < 0) {
        if (err == 0)
            err = placeUnder(m_name, replace);
        ::close(m_fd);
        m_fd = -1;
    } else {
        // Close first: some file systems report a failed write only here.
        if (::close(m_fd) != 0 && errno != EINTR && err == 0)
            err = errno;
        m_fd = -1;
        if (err == 0 && m_calls.sysRenameAt(m_dirFd, m_tempName, m_dirFd, m_name, replace) != 0)
            err = errno;
        if (err != 0)
            ::unlinkat(m_dirFd, m_tempName, 0);
    }
    release();
    return err;
}

void ReplaceFile::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        if (m_slot >= 0)
            ::unlinkat(m_dirFd, m_tempName, 0);
    }
    release();
}

void ReplaceFile::release() {
    if (m_slot >= 0)
        unregisterName(m_slot);
    m_slot = -1;
    if (m_ownDirFd >= 0)
        ::close(m_ownDirFd);
    m_ownDirFd = -1;
    m_dirFd = -1;
}

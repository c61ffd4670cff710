#include "FileSystemObject.h"
#include "PathOnly.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

// Large enough to keep the fallback copy near the disk's speed, small enough
// never to matter: a file is never held whole in memory.
constexpr size_t FallbackBufferSize = 256 * 1024;

std::atomic<unsigned> g_tempCounter{0};

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

mode_t readUmask() {
    // Read without changing it; the umask() dance is the fallback.
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value = 0;
        bool found = false;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                found = true;
                break;
            }
        std::fclose(f);
        if (found)
            return static_cast<mode_t>(value);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// The last part of a path, trailing separators left out; empty for a root.
QByteArray lastPart(const QByteArray& path) {
    qsizetype end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    const qsizetype slash = path.lastIndexOf('/', end - 1);
    return path.mid(slash + 1, end - slash - 1);
}

TlwError refusal(const QString& text) {
    return TlwError(ErrNo::InvalidProcedureCall, text);
}

// True when the folder open at fd is the given folder or lies somewhere
// below it, however it was reached (links and bind mounts included).
bool liesWithin(int fd, const struct stat& folder) {
    struct stat at;
    if (::fstat(fd, &at) != 0)
        return false;
    Fd current(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    for (int depth = 0; current.ok() && depth < 4096; ++depth) {
        if (sameFile(at, folder))
            return true;
        Fd parent(::openat(current.get(), "..", PathOnly | O_DIRECTORY | O_CLOEXEC));
        struct stat up;
        if (!parent.ok() || ::fstat(parent.get(), &up) != 0 || sameFile(up, at))
            return false; // at the top
        current.reset(parent.release());
        at = up;
    }
    return false;
}

} // namespace

// What a folder copy has seen so far: where it is, and what went wrong.
struct FileSystemObject::Walk {
    QString sourceRoot;
    QString destRoot;
    std::string rel;                           // path below both roots, as the file system spells it
    std::vector<std::pair<dev_t, ino_t>> open; // folders being copied, outermost first
    std::optional<TlwError> first;
    int failures = 0;

    QString where(bool atSource) const {
        return (atSource ? sourceRoot : destRoot) + QLatin1Char('/') + QFile::decodeName(rel.c_str());
    }
    void fail(const TlwError& error) {
        if (!first)
            first = error;
        ++failures;
    }
    void fail(Failure f) { fail(TlwError::fromErrno(f.err, where(f.atSource))); }
    void fail(int err, bool atSource) { fail(Failure{err, atSource}); }
    bool isOpen(const struct stat& st) const {
        for (const auto& [dev, ino] : open)
            if (dev == st.st_dev && ino == st.st_ino)
                return true;
        return false;
    }
};

FileSystemObject::FileSystemObject() : m_umask(readUmask()), m_pid(static_cast<int>(::getpid())) {}
FileSystemObject::~FileSystemObject() = default;

// ---- The calls tests may fail ----

int FileSystemObject::sysOpenAt(int dirFd, const char* path, int flags, mode_t mode) {
    return ::openat(dirFd, path, flags, mode);
}

ssize_t FileSystemObject::sysCopyFileRange(int in, int out, size_t length) {
#ifdef __linux__
    return ::copy_file_range(in, nullptr, out, nullptr, length, 0);
#else
    (void)in;
    (void)out;
    (void)length;
    errno = ENOSYS;
    return -1;
#endif
}

ssize_t FileSystemObject::sysRead(int fd, void* buffer, size_t length) {
    return ::read(fd, buffer, length);
}
ssize_t FileSystemObject::sysWrite(int fd, const void* buffer, size_t length) {
    return ::write(fd, buffer, length);
}
int FileSystemObject::sysMkdirAt(int dirFd, const char* name, mode_t mode) {
    return ::mkdirat(dirFd, name, mode);
}
int FileSystemObject::sysSymlinkAt(const char* target, int dirFd, const char* name) {
    return ::symlinkat(target, dirFd, name);
}

int FileSystemObject::sysRenameAt(int fromDirFd, const char* from, int toDirFd, const char* to,
                                  bool replace) {
    if (replace)
        return ::renameat(fromDirFd, from, toDirFd, to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(fromDirFd, from, toDirFd, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
#endif
    // No atomic way on this file system: test, then rename.
    struct stat st;
    if (::fstatat(toDirFd, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(fromDirFd, from, toDirFd, to);
}

// ---- Existence and folders ----

bool FileSystemObject::FileExists(const QString& path) {
    struct stat st;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FileSystemObject::FolderExists(const QString& path) {
    struct stat st;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString FileSystemObject::GetParentFolderName(const QString& path) {
    const QChar sep = QLatin1Char('/');
    qsizetype end = path.size();
    while (end > 0 && path[end - 1] == sep)
        --end;
    if (end == 0)
        return {}; // a root, or nothing
    const qsizetype slash = path.lastIndexOf(sep, end - 1);
    if (slash < 0)
        return {};
    qsizetype parentEnd = slash;
    while (parentEnd > 0 && path[parentEnd - 1] == sep)
        --parentEnd;
    return parentEnd == 0 ? QString(sep) : path.left(parentEnd);
}

void FileSystemObject::CreateFolder(const QString& path) {
    if (sysMkdirAt(AT_FDCWD, QFile::encodeName(path).constData(), 0777) != 0)
        throw TlwError::fromErrno(errno, path);
}

// ---- Copies ----

std::string FileSystemObject::tempName() {
    char buf[64];
    std::snprintf(buf, sizeof buf, ".tlw-%d-%u.tmp", m_pid, g_tempCounter.fetch_add(1));
    return buf;
}

int FileSystemObject::openTemp(int dirFd, std::string& name, mode_t mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = tempName();
        const int fd = sysOpenAt(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

FileSystemObject::Failure FileSystemObject::copyData(int in, int out, off_t size) {
    off_t done = 0;
    if (size > 0 && m_copyRangeWorks.load(std::memory_order_relaxed)) {
        while (done < size) {
            const ssize_t n = sysCopyFileRange(in, out, static_cast<size_t>(size - done));
            if (n > 0) {
                done += n;
                continue;
            }
            if (n == 0)
                break; // shorter than it was, or a file system that only reads: finish below
            if (errno == EINTR)
                continue;
            const bool unsupported = errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP ||
                                     errno == ENOTSUP || errno == EINVAL;
            if (!unsupported || done > 0)
                return {errno, false};
            if (errno == ENOSYS)
                m_copyRangeWorks.store(false, std::memory_order_relaxed);
            break;
        }
        if (done == size)
            return {};
    }
    // Plain reads and writes through one bounded buffer per thread, to the source's end.
    thread_local std::unique_ptr<char[]> buffer;
    if (!buffer)
        buffer = std::make_unique<char[]>(FallbackBufferSize);
    char* const buf = buffer.get();
    for (;;) {
        const ssize_t n = sysRead(in, buf, FallbackBufferSize);
        if (n == 0)
            return {};
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {errno, true};
        }
        for (ssize_t put = 0; put < n;) {
            const ssize_t w = sysWrite(out, buf + put, static_cast<size_t>(n - put));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return {errno, false};
            }
            if (w == 0)
                return {EIO, false};
            put += w;
        }
    }
}

void FileSystemObject::keepModeAndTimes(int fd, const struct stat& st, mode_t createdWith) {
    // Best effort, like the data's own attributes on file systems that keep none.
    const mode_t mode = st.st_mode & 0777;
    if (createdWith != mode || (mode & m_umask) != 0)
        (void)::fchmod(fd, mode);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    (void)::futimens(fd, times);
}

FileSystemObject::Failure FileSystemObject::copyRegular(int in, const struct stat& st, int dirFd,
                                                        const char* name, bool overwrite) {
    const mode_t mode = st.st_mode & 0777;
    std::string temp;
    Fd out(openTemp(dirFd, temp, mode));
    if (!out.ok())
        return {errno, false};
    Failure failure = copyData(in, out.get(), st.st_size);
    if (!failure) {
        keepModeAndTimes(out.get(), st, mode);
        if (::close(out.release()) != 0 && errno != EINTR)
            failure = {errno, false};
    }
    if (!failure && sysRenameAt(dirFd, temp.c_str(), dirFd, name, overwrite) != 0)
        failure = {errno, false};
    if (failure) {
        out.reset();
        ::unlinkat(dirFd, temp.c_str(), 0);
    }
    return failure;
}

void FileSystemObject::CopyFile(const QString& source, const QString& destination, bool overwrite) {
    const QByteArray src = QFile::encodeName(source);
    const QByteArray dst = QFile::encodeName(destination);

    // The source chosen is followed if it is a link; O_NONBLOCK keeps a pipe from hanging the open.
    Fd in(sysOpenAt(AT_FDCWD, src.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0));
    if (!in.ok())
        throw TlwError::fromErrno(errno, source);
    struct stat st;
    if (::fstat(in.get(), &st) != 0)
        throw TlwError::fromErrno(errno, source);
    if (S_ISDIR(st.st_mode))
        throw TlwError(ErrNo::FileNotFound, source + QStringLiteral(": is a folder, not a file"));
    if (!S_ISREG(st.st_mode))
        throw TlwError(ErrNo::PermissionDenied, source + QStringLiteral(": not a regular file"));

    const QByteArray name = lastPart(dst);
    if (name.isEmpty() || dst.endsWith('/'))
        throw TlwError(ErrNo::PathNotFound, destination + QStringLiteral(": no file name"));
    const qsizetype slash = dst.lastIndexOf('/');
    const QByteArray dirPath = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : dst.left(slash);
    Fd dir(::open(dirPath.constData(), PathOnly | O_DIRECTORY | O_CLOEXEC));
    if (!dir.ok())
        throw TlwError::fromErrno(errno, QFile::decodeName(dirPath));

    struct stat there;
    if (::fstatat(dir.get(), name.constData(), &there, 0) == 0) {
        if (sameFile(there, st))
            throw refusal(destination + QStringLiteral(": cannot copy a file onto itself"));
        if (S_ISDIR(there.st_mode))
            throw TlwError::fromErrno(EISDIR, destination);
        if (!overwrite)
            throw TlwError(ErrNo::FileAlreadyExists, destination + QStringLiteral(": File already exists"));
    }
    if (Failure f = copyRegular(in.get(), st, dir.get(), name.constData(), overwrite))
        throw TlwError::fromErrno(f.err, f.atSource ? source : destination);
}

void FileSystemObject::CopyFolder(const QString& source, const QString& destinationFolder, bool overwrite) {
    const QByteArray src = QFile::encodeName(source);
    Fd srcFd(sysOpenAt(AT_FDCWD, src.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (!srcFd.ok())
        throw TlwError::fromErrno(errno, source);
    struct stat st;
    if (::fstat(srcFd.get(), &st) != 0)
        throw TlwError::fromErrno(errno, source);
    Fd dstDir(::open(QFile::encodeName(destinationFolder).constData(), PathOnly | O_DIRECTORY | O_CLOEXEC));
    if (!dstDir.ok())
        throw TlwError::fromErrno(errno, destinationFolder);

    // Where the copy lands: a folder of the source's name already there, else
    // the destination folder. Neither may be the source or lie inside it: the
    // copy would replace itself or never end. A root has no name to land under.
    const QByteArray name = lastPart(src);
    {
        Fd landing(name.isEmpty()
                       ? -1
                       : ::openat(dstDir.get(), name.constData(), PathOnly | O_DIRECTORY | O_CLOEXEC));
        if (name.isEmpty() || liesWithin(landing.ok() ? landing.get() : dstDir.get(), st))
            throw refusal(source + QStringLiteral(": cannot copy a folder into itself"));
    }

    QString destRoot = destinationFolder;
    while (destRoot.size() > 1 && destRoot.endsWith(QLatin1Char('/')))
        destRoot.chop(1);
    destRoot =
        (destRoot == QStringLiteral("/") ? QString() : destRoot) + QLatin1Char('/') + QFile::decodeName(name);

    const mode_t firstMode = (st.st_mode & 0700) == 0700 ? (st.st_mode & 0777) : 0700;
    bool created = sysMkdirAt(dstDir.get(), name.constData(), firstMode) == 0;
    if (!created && errno != EEXIST)
        throw TlwError::fromErrno(errno, destRoot);
    Fd top(sysOpenAt(dstDir.get(), name.constData(),
                     (created ? O_RDONLY : PathOnly) | O_DIRECTORY | O_CLOEXEC, 0));
    if (!top.ok())
        throw TlwError::fromErrno(errno == ENOTDIR ? EEXIST : errno, destRoot);

    Walk walk;
    walk.sourceRoot = source;
    while (walk.sourceRoot.size() > 1 && walk.sourceRoot.endsWith(QLatin1Char('/')))
        walk.sourceRoot.chop(1);
    walk.destRoot = destRoot;
    walk.open.emplace_back(st.st_dev, st.st_ino);
    copyTree(srcFd.release(), top.get(), walk, overwrite);
    if (created)
        keepModeAndTimes(top.get(), st, firstMode);

    if (walk.first) {
        TlwError error = *walk.first;
        if (walk.failures > 1)
            error = TlwError(error.Number,
                             error.Description +
                                 QStringLiteral(" (and %1 more not copied)").arg(walk.failures - 1));
        throw error;
    }
}

void FileSystemObject::copyTree(int srcFd, int dstFd, Walk& walk, bool overwrite) {
    DIR* dir = ::fdopendir(srcFd);
    if (!dir) {
        walk.fail(errno, true);
        ::close(srcFd);
        return;
    }
    const int dirFd = ::dirfd(dir);
    const size_t relLength = walk.rel.size();
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                walk.fail(errno, true);
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (relLength > 0)
            walk.rel += '/';
        walk.rel += name;

        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = IFTODT(st.st_mode);
            else
                walk.fail(errno, true);
        }
        switch (type) {
        case DT_UNKNOWN:
            break; // already reported
        case DT_REG:
            copyEntryFile(dirFd, name, dstFd, walk, overwrite);
            break;
        case DT_DIR:
            copyEntryFolder(dirFd, name, dstFd, walk, overwrite);
            break;
        case DT_LNK:
            copyEntryLink(dirFd, name, dstFd, walk, overwrite);
            break;
        default:
            // Pipes, sockets and devices have no content to copy; opening one could hang.
            walk.fail(
                TlwError(ErrNo::PermissionDenied, walk.where(true) + QStringLiteral(": not a regular file")));
            break;
        }
        walk.rel.resize(relLength);
    }
    ::closedir(dir);
}

void FileSystemObject::copyEntryFile(int srcDirFd, const char* name, int dstDirFd, Walk& walk,
                                     bool overwrite) {
    Fd in(sysOpenAt(srcDirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0));
    if (!in.ok())
        return walk.fail(errno, true);
    struct stat st;
    if (::fstat(in.get(), &st) != 0)
        return walk.fail(errno, true);
    if (!S_ISREG(st.st_mode))
        return walk.fail(
            TlwError(ErrNo::PermissionDenied, walk.where(true) + QStringLiteral(": not a regular file")));
    if (Failure f = copyRegular(in.get(), st, dstDirFd, name, overwrite))
        walk.fail(f);
}

void FileSystemObject::copyEntryFolder(int srcDirFd, const char* name, int dstDirFd, Walk& walk,
                                       bool overwrite) {
    Fd sub(sysOpenAt(srcDirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
    if (!sub.ok())
        return walk.fail(errno, true);
    struct stat st;
    if (::fstat(sub.get(), &st) != 0)
        return walk.fail(errno, true);
    if (walk.isOpen(st)) // a folder mounted inside itself
        return walk.fail(refusal(walk.where(true) + QStringLiteral(": folder contains itself")));

    // Made writable for us first; its own mode once it is filled.
    const mode_t firstMode = (st.st_mode & 0700) == 0700 ? (st.st_mode & 0777) : 0700;
    const bool created = sysMkdirAt(dstDirFd, name, firstMode) == 0;
    if (!created && errno != EEXIST)
        return walk.fail(errno, false);
    // Never through a link on the destination side: it could lead anywhere.
    Fd dst(
        sysOpenAt(dstDirFd, name, (created ? O_RDONLY : PathOnly) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
    if (!dst.ok())
        return walk.fail(errno == ENOTDIR || errno == ELOOP ? EEXIST : errno, false);

    walk.open.emplace_back(st.st_dev, st.st_ino);
    copyTree(sub.release(), dst.get(), walk, overwrite);
    walk.open.pop_back();
    if (created)
        keepModeAndTimes(dst.get(), st, firstMode);
}

void FileSystemObject::copyEntryLink(int srcDirFd, const char* name, int dstDirFd, Walk& walk,
                                     bool overwrite) {
    char target[PATH_MAX + 1];
    const ssize_t length = ::readlinkat(srcDirFd, name, target, PATH_MAX);
    if (length < 0)
        return walk.fail(errno, true);
    if (length >= PATH_MAX)
        return walk.fail(ENAMETOOLONG, true);
    target[length] = '\0';

    if (sysSymlinkAt(target, dstDirFd, name) != 0) {
        if (errno != EEXIST)
            return walk.fail(errno, false);
        // Something of that name is there: make the link aside and rename it over.
        std::string temp;
        bool made = false;
        for (int attempt = 0; attempt < 100 && !made; ++attempt) {
            temp = tempName();
            made = sysSymlinkAt(target, dstDirFd, temp.c_str()) == 0;
            if (!made && errno != EEXIST)
                break;
        }
        if (!made)
            return walk.fail(errno, false);
        if (sysRenameAt(dstDirFd, temp.c_str(), dstDirFd, name, overwrite) != 0) {
            const int err = errno;
            ::unlinkat(dstDirFd, temp.c_str(), 0);
            return walk.fail(err, false);
        }
    }
    struct stat st;
    if (::fstatat(srcDirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        (void)::utimensat(dstDirFd, name, times, AT_SYMLINK_NOFOLLOW);
    }
}

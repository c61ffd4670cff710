#include "FileSystemObject.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>
#ifdef __linux__
#include <linux/fs.h>
#endif

namespace {

// Large enough to keep the fallback copy near the disk's speed, small enough
// never to matter: a file is never held whole in memory. One per thread.
constexpr size_t FallbackBufferSize = size_t{256} * 1024;

char* fallbackBuffer() {
    thread_local std::unique_ptr<char[]> buffer;
    if (!buffer)
        buffer = std::make_unique<char[]>(FallbackBufferSize);
    return buffer.get();
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool changedWhileCopied(const struct stat& before, const struct stat& after) {
    return before.st_size != after.st_size || before.st_mtim.tv_sec != after.st_mtim.tv_sec ||
           before.st_mtim.tv_nsec != after.st_mtim.tv_nsec;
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

// The path as the system calls take it. A NUL would cut it short there, so
// that the call would act on another path than the one shown.
QByteArray nativePath(const QString& path) {
    if (path.contains(QChar(u'\0')))
        throw TlwError(ErrNo::BadFileName, TlwError::of(ErrNo::BadFileName).Description +
                                               QStringLiteral(": the name holds a NUL character"));
    return QFile::encodeName(path);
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

QString kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISLNK(mode))
        return QStringLiteral("a link");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("a file");
}

TlwError notRegular(const QString& path, mode_t mode) {
    return TlwError(ErrNo::PermissionDenied,
                    path + QStringLiteral(": ") + kindOf(mode) + QStringLiteral(", not a regular file"));
}

// What stands at a destination name where something else was to go.
TlwError inTheWay(const QString& shown, mode_t there, const char* wanted) {
    return TlwError(ErrNo::FileAlreadyExists, shown + QStringLiteral(": ") + kindOf(there) +
                                                  QStringLiteral(" is there, not ") + QLatin1String(wanted));
}

// Why the folder `name` could not be opened in dirFd: what is there instead
// when something is, else the system's reason.
TlwError folderInTheWay(int dirFd, const char* name, const QString& shown, int err) {
    struct stat st;
    if ((err == ENOTDIR || err == ELOOP || err == ENOENT) &&
        ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
        return inTheWay(shown, st.st_mode, "a folder");
    return TlwError::fromErrno(err, shown);
}

// A folder that has been removed while it is open still reads as a folder, but
// takes nothing new.
bool removed(int dirFd) {
    struct stat st;
    return ::fstat(dirFd, &st) == 0 && st.st_nlink == 0;
}

// True when the folder open at fd is the given folder or lies somewhere
// below it, however it was reached (links and bind mounts included).
bool liesWithin(int fd, const struct stat& folder) {
    struct stat at;
    if (::fstat(fd, &at) != 0)
        return false;
    int current = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    bool within = false;
    for (int depth = 0; current >= 0 && depth < 4096; ++depth) {
        if (sameFile(at, folder)) {
            within = true;
            break;
        }
        const int parent = ::openat(current, "..", PathOnly | O_DIRECTORY | O_CLOEXEC);
        struct stat up;
        ::close(current);
        current = parent;
        if (parent < 0 || ::fstat(parent, &up) != 0 || sameFile(up, at))
            break; // at the top
        at = up;
    }
    if (current >= 0)
        ::close(current);
    return within;
}

} // namespace

FolderCopyError::FolderCopyError(std::vector<TlwError> items)
    : TlwError(items.front().Number,
               items.size() > 1 ? items.front().Description +
                                      QStringLiteral(" (and %1 more not copied)").arg(items.size() - 1)
                                : items.front().Description),
      Items(std::move(items)) {}

// What a folder copy has seen so far: where it is, and what went wrong.
struct FileSystemObject::Walk {
    QString sourceRoot;
    QString destRoot;
    std::string rel;                           // path below both roots, as the file system spells it
    std::vector<std::pair<dev_t, ino_t>> open; // folders being copied, outermost first
    std::vector<TlwError> failures;
    bool tryClone = true; // until the file systems say they cannot share blocks

    QString where(bool atSource) const {
        const QString& root = atSource ? sourceRoot : destRoot;
        return rel.empty() ? root : root + QLatin1Char('/') + QFile::decodeName(rel.c_str());
    }
    void fail(const TlwError& error) { failures.push_back(error); }
    void fail(Failure f) {
        fail(f.err == SourceChanged
                 ? refusal(where(true) + QStringLiteral(": the source changed while it was copied"))
                 : TlwError::fromErrno(f.err, where(f.atSource)));
    }
    void fail(int err, bool atSource) { fail(Failure{err, atSource}); }
    bool isOpen(const struct stat& st) const {
        for (const auto& [dev, ino] : open)
            if (dev == st.st_dev && ino == st.st_ino)
                return true;
        return false;
    }
};

FileSystemObject::FileSystemObject() : m_umask(readUmask()) {}
FileSystemObject::~FileSystemObject() = default;

// ---- The calls tests may fail ----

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
int FileSystemObject::sysMkdirAt(int dirFd, const char* name, mode_t mode) {
    return ::mkdirat(dirFd, name, mode);
}
int FileSystemObject::sysSymlinkAt(const char* target, int dirFd, const char* name) {
    return ::symlinkat(target, dirFd, name);
}

void FileSystemObject::removeLeftovers(int dirFd) {
    struct stat st;
    if (::fstat(dirFd, &st) != 0)
        return;
    {
        std::lock_guard lock(m_sweptMutex);
        if (!m_swept.emplace(st.st_dev, st.st_ino).second)
            return;
    }
    (void)RemoveLeftoverTemps(dirFd);
}

// ---- Existence and folders ----

bool FileSystemObject::FileExists(const QString& path) {
    const QByteArray p = nativePath(path);
    struct stat st;
    return !path.isEmpty() && ::stat(p.constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FileSystemObject::FolderExists(const QString& path) {
    const QByteArray p = nativePath(path);
    struct stat st;
    return !path.isEmpty() && ::stat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileSystemObject::EntryExists(const QString& path) {
    const QByteArray p = nativePath(path);
    struct stat st;
    return !path.isEmpty() && ::lstat(p.constData(), &st) == 0;
}

QString FileSystemObject::GetParentFolderName(const QString& path) {
    nativePath(path); // refused like every other operation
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
    if (sysMkdirAt(AT_FDCWD, nativePath(path).constData(), 0777) != 0)
        throw TlwError::fromErrno(errno, path);
}

// ---- Copies ----

// `length` bytes from the current position of in to that of out; less when
// the source ends sooner (the check after the copy tells).
FileSystemObject::Failure FileSystemObject::copyRange(int in, int out, off_t length) {
    off_t done = 0;
    if (length > 0 && m_copyRangeWorks.load(std::memory_order_relaxed)) {
        while (done < length) {
            const ssize_t n = sysCopyFileRange(in, out, static_cast<size_t>(length - done));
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
        if (done == length)
            return {};
    }
    // Plain reads and writes through one bounded buffer.
    char* const buf = fallbackBuffer();
    while (done < length) {
        const ssize_t n =
            sysRead(in, buf, static_cast<size_t>(std::min<off_t>(length - done, FallbackBufferSize)));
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
        done += n;
    }
    return {};
}

// Only the data regions move; the holes between them stay holes.
FileSystemObject::Failure FileSystemObject::copySparse(int in, int out, off_t size) {
    off_t pos = 0;
    while (pos < size) {
        const off_t data = ::lseek(in, pos, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break; // a hole to the end
            if (pos == 0 && (errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP)) {
                ::lseek(in, 0, SEEK_SET);
                return copyRange(in, out, size); // no way to find the holes here
            }
            return {errno, true};
        }
        if (data >= size)
            break;
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0)
            return {errno, true};
        hole = std::min(hole, size);
        if (::lseek(in, data, SEEK_SET) < 0)
            return {errno, true};
        if (::lseek(out, data, SEEK_SET) < 0)
            return {errno, false};
        if (Failure f = copyRange(in, out, hole - data))
            return f;
        pos = hole;
    }
    if (::ftruncate(out, size) != 0)
        return {errno, false};
    return {};
}

FileSystemObject::Failure FileSystemObject::copyData(int in, int out, const struct stat& st, bool& tryClone) {
    if (st.st_size == 0)
        return {};
#ifdef FICLONE
    // Shared blocks: no data moves at all, and holes stay as they are.
    if (tryClone) {
        if (::ioctl(out, FICLONE, in) == 0)
            return {};
        if (errno == EOPNOTSUPP || errno == ENOTTY || errno == EXDEV || errno == EINVAL || errno == ENOSYS)
            tryClone = false;
    }
#else
    (void)tryClone;
#endif
    // Fewer blocks than the size holds: there are holes to keep.
    if (static_cast<off_t>(st.st_blocks) * 512 < st.st_size)
        return copySparse(in, out, st.st_size);
    return copyRange(in, out, st.st_size);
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
                                                        const char* name, bool overwrite, bool& tryClone) {
    const mode_t mode = st.st_mode & 0777;
    ReplaceFile out(*this);
    if (const int err = out.open(dirFd, name, mode)) {
        // A folder that takes no new file (a read-only tree backed up before)
        // may still hold a file that can be written where it stands.
        if (overwrite && (err == EACCES || err == EPERM))
            return copyInPlace(in, st, dirFd, name, tryClone, err);
        return {err, false};
    }
    if (Failure f = copyData(in, out.fd(), st, tryClone))
        return f;
    // A copy that matches no state of the source is no copy.
    struct stat after;
    if (::fstat(in, &after) != 0)
        return {errno, true};
    if (changedWhileCopied(st, after))
        return {SourceChanged, true};
    keepModeAndTimes(out.fd(), st, mode);
    if (const int err = out.commit(overwrite))
        return {err, false};
    return {};
}

// Not atomic: a failure part way leaves the file cut short. Only a regular
// file that is there already is written, never through a link, and never the
// source itself; otherwise the folder's refusal stands.
FileSystemObject::Failure FileSystemObject::copyInPlace(int in, const struct stat& st, int dirFd,
                                                        const char* name, bool& tryClone, int refused) {
    struct stat there;
    if (::fstatat(dirFd, name, &there, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(there.st_mode) ||
        sameFile(there, st))
        return {refused, false};
    Fd out(sysOpenAt(dirFd, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
    if (!out.ok())
        return {errno, false};
    struct stat opened;
    if (::fstat(out.get(), &opened) != 0 || !sameFile(opened, there))
        return {refused, false}; // replaced meanwhile
    if (::ftruncate(out.get(), 0) != 0)
        return {errno, false};
    if (Failure f = copyData(in, out.get(), st, tryClone))
        return f;
    struct stat after;
    if (::fstat(in, &after) != 0)
        return {errno, true};
    if (changedWhileCopied(st, after))
        return {SourceChanged, true};
    keepModeAndTimes(out.get(), st, there.st_mode & 0777);
    if (!out.close())
        return {errno, false};
    return {};
}

void FileSystemObject::CopyFile(const QString& source, const QString& destination, bool overwrite) {
    const QByteArray src = nativePath(source);
    const QByteArray dst = nativePath(destination);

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
        throw notRegular(source, st.st_mode);

    const QByteArray name = lastPart(dst);
    if (name.isEmpty() || dst.endsWith('/'))
        throw TlwError(ErrNo::PathNotFound, destination + QStringLiteral(": no file name"));
    const qsizetype slash = dst.lastIndexOf('/');
    const QByteArray dirPath = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : dst.left(slash);
    Fd dir(::open(dirPath.constData(), PathOnly | O_DIRECTORY | O_CLOEXEC));
    if (!dir.ok())
        throw DestinationFolderError(TlwError::fromErrno(errno, QFile::decodeName(dirPath)));
    removeLeftovers(dir.get());

    struct stat there, resolved;
    if (::fstatat(dir.get(), name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        if (::fstatat(dir.get(), name.constData(), &resolved, 0) == 0 && sameFile(resolved, st))
            throw refusal(destination + QStringLiteral(": cannot copy a file onto itself"));
        if (S_ISDIR(there.st_mode))
            throw overwrite ? TlwError::fromErrno(EISDIR, destination)
                            : inTheWay(destination, there.st_mode, "a file");
        if (!overwrite)
            throw S_ISLNK(there.st_mode)
                ? inTheWay(destination, there.st_mode, "a file")
                : TlwError(ErrNo::FileAlreadyExists, destination + QStringLiteral(": File already exists"));
    }
    bool tryClone = true;
    if (Failure f = copyRegular(in.get(), st, dir.get(), name.constData(), overwrite, tryClone)) {
        if (f.err == SourceChanged)
            throw refusal(source + QStringLiteral(": the source changed while it was copied"));
        throw TlwError::fromErrno(f.err, f.atSource ? source : destination);
    }
}

void FileSystemObject::CopyFolder(const QString& source, const QString& destinationFolder, bool overwrite) {
    const QByteArray src = nativePath(source);
    const QByteArray dstPath = nativePath(destinationFolder);
    Fd srcFd(sysOpenAt(AT_FDCWD, src.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (!srcFd.ok())
        throw TlwError::fromErrno(errno, source);
    struct stat st;
    if (::fstat(srcFd.get(), &st) != 0)
        throw TlwError::fromErrno(errno, source);
    // The target folder the user chose is followed, a link included.
    Fd dstDir(::open(dstPath.constData(), PathOnly | O_DIRECTORY | O_CLOEXEC));
    if (!dstDir.ok())
        throw DestinationFolderError(TlwError::fromErrno(errno, destinationFolder));

    // Where the copy lands: a folder of the source's name already there, else
    // the destination folder. Neither may be the source or lie inside it: the
    // copy would replace itself or never end. A root has no name to land under.
    const QByteArray name = lastPart(src);
    // "." and ".." name no folder of their own: the copy would land in the
    // target itself or beside it, where the lists do not say.
    if (name == "." || name == "..")
        throw TlwError(ErrNo::BadFileName,
                       source + QStringLiteral(": the name ends in \"%1\", which names no "
                                               "folder of its own")
                                    .arg(QString::fromLatin1(name)));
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
    // As at every level below: never through a link at the destination name.
    Fd top(sysOpenAt(dstDir.get(), name.constData(),
                     (created ? O_RDONLY : PathOnly) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
    if (!top.ok())
        throw folderInTheWay(dstDir.get(), name.constData(), destRoot, errno);
    if (!created)
        removeLeftovers(top.get());

    Walk walk;
    walk.sourceRoot = source;
    while (walk.sourceRoot.size() > 1 && walk.sourceRoot.endsWith(QLatin1Char('/')))
        walk.sourceRoot.chop(1);
    walk.destRoot = destRoot;
    walk.open.emplace_back(st.st_dev, st.st_ino);
    // The landing too: reached again from the source (a bind mount can hide
    // that it lies inside it), it would be copied into itself without end.
    struct stat landed;
    if (::fstat(top.get(), &landed) == 0)
        walk.open.emplace_back(landed.st_dev, landed.st_ino);
    copyTree(srcFd.release(), top.get(), walk, overwrite);
    if (created)
        keepModeAndTimes(top.get(), st, firstMode);

    if (!walk.failures.empty())
        throw FolderCopyError(std::move(walk.failures));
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
        const size_t failedBefore = walk.failures.size();

        unsigned char type = entry->d_type;
        mode_t mode = DTTOIF(type);
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                type = IFTODT(st.st_mode);
                mode = st.st_mode;
            } else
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
            walk.fail(notRegular(walk.where(true), mode));
            break;
        }
        walk.rel.resize(relLength);
        // A folder removed while it is copied fails everything after: one line
        // says so, in place of what failed in it for that reason.
        if (walk.failures.size() > failedBefore && removed(dstFd)) {
            walk.failures.erase(walk.failures.begin() + static_cast<std::ptrdiff_t>(failedBefore),
                                walk.failures.end());
            walk.fail(
                TlwError(ErrNo::PathNotFound,
                         walk.where(false) + QStringLiteral(": the folder was removed while it was copied")));
            break;
        }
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
        return walk.fail(notRegular(walk.where(true), st.st_mode));
    if (Failure f = copyRegular(in.get(), st, dstDirFd, name, overwrite, walk.tryClone))
        walk.fail(f);
}

void FileSystemObject::copyEntryFolder(int srcDirFd, const char* name, int parentDst, Walk& walk,
                                       bool overwrite) {
    Fd sub(sysOpenAt(srcDirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
    if (!sub.ok())
        return walk.fail(errno, true);
    struct stat st;
    if (::fstat(sub.get(), &st) != 0)
        return walk.fail(errno, true);
    if (walk.isOpen(st)) // a folder mounted inside itself
        return walk.fail(refusal(walk.where(true) + QStringLiteral(": folder contains itself")));

    // Made writable for us first; its own mode once it is filled, so that a
    // folder that may not be entered or written still gets all it holds.
    const mode_t firstMode = (st.st_mode & 0700) == 0700 ? (st.st_mode & 0777) : 0700;
    const bool created = sysMkdirAt(parentDst, name, firstMode) == 0;
    if (!created && errno != EEXIST)
        return walk.fail(errno, false);
    // Never through a link on the destination side: it could lead anywhere.
    Fd dst(sysOpenAt(parentDst, name, (created ? O_RDONLY : PathOnly) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC,
                     0));
    if (!dst.ok())
        return walk.fail(folderInTheWay(parentDst, name, walk.where(false), errno));
    if (!created)
        removeLeftovers(dst.get());

    // Two descriptors per level, the source's (its place in the listing) and
    // the copy's, so the walk never climbs back through "..".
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
        const int err = PlaceAside(*this, dstDirFd, name, overwrite, [&](const char* temp) {
            return sysSymlinkAt(target, dstDirFd, temp) == 0 ? 0 : errno;
        });
        if (err != 0)
            return walk.fail(err, false);
    }
    struct stat st;
    if (::fstatat(srcDirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        (void)::utimensat(dstDirFd, name, times, AT_SYMLINK_NOFOLLOW);
    }
}

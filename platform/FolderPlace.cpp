/*
 * Identifies folders by the device and inode numbers of every folder from them up to the root,
 * measures trees, and reports free space. FolderPlace::of climbs ".." from a path-only descriptor
 * and records each folder's identity; within compares one place against another's chain.
 * measureTree stats the path and, for a folder, lets addTree recurse through it, counting entries
 * and bytes rounded up to whole blocks, while freeRoomAt reports the space and entries the file
 * system still offers.
 */
#include "FolderPlace.h"
#include "ReplaceFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Deeper than any real tree; stops a climb that never meets the root.
constexpr int MaxClimb = 4096;

// Rounds up to a whole number of blocks: size 5000 with block 4096 gives (5000+4095)/4096 = 2
// blocks, so 8192; size 0 stays 0.
unsigned long long roundUp(unsigned long long size, unsigned long long block) {
    return (size + block - 1) / block * block;
}

// Adds what lies below the folder open at dirFd (which it closes), one level
// down. Goes on past what it cannot read, which leaves the size incomplete.
// False when descriptors ran out: the depth is then unknown.
bool addTree(int dirFd, unsigned long long block, unsigned level, TreeSize& size) {
    // Levels keeps the deepest level reached; the top folder's contents are level 1.
    size.levels = std::max(size.levels, level);
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        size.complete = false;
        return true;
    }
    bool known = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            // Readdir returns null both at the end and on failure; only a nonzero errno marks a
            // failure, so errno is cleared before each call.
            size.complete = size.complete && errno == 0;
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            size.complete = false;
            continue;
        }
        ++size.entries;
        // Anything but a regular file (folder, link, device) counts as one block.
        size.bytes +=
            S_ISREG(st.st_mode) ? roundUp(static_cast<unsigned long long>(st.st_size), block) : block;
        if (S_ISDIR(st.st_mode)) {
            const int sub = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // Running out of descriptors aborts the whole walk instead of skipping the entry,
            // because the depth could no longer be known.
            if (sub < 0 && (errno == EMFILE || errno == ENFILE)) {
                known = false;
                break;
            }
            if (sub < 0)
                size.complete = false;
            else if (!addTree(sub, block, level + 1, size)) {
                known = false;
                break;
            }
        }
    }
    ::closedir(dir);
    return known;
}

} // namespace

std::optional<FolderPlace> FolderPlace::of(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.isEmpty() || encoded.contains('\0'))
        return std::nullopt;
    int fd = ::open(encoded.constData(), PathOnly | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    FolderPlace place;
    place.m_path = path;
    struct stat at;
    bool ok = ::fstat(fd, &at) == 0;
    // Each step records the current folder, then opens its parent; the climb stops at the root or
    // after MaxClimb steps.
    for (int depth = 0; ok && depth < MaxClimb; ++depth) {
        place.m_chain.emplace_back(at.st_dev, at.st_ino);
        const int parent = ::openat(fd, "..", PathOnly | O_DIRECTORY | O_CLOEXEC);
        struct stat up;
        ok = parent >= 0 && ::fstat(parent, &up) == 0;
        ::close(fd);
        fd = parent;
        // A parent with the same device and inode as its child is the root.
        if (ok && up.st_dev == at.st_dev && up.st_ino == at.st_ino)
            break; // the root is its own parent
        at = up;
    }
    if (fd >= 0)
        ::close(fd);
    if (!ok || place.m_chain.empty())
        return std::nullopt;
    return place;
}

bool FolderPlace::within(const FolderPlace& other) const {
    // Other's own folder heads its chain, so a match means this folder is that folder or lies
    // somewhere below it.
    const auto& self = other.m_chain.front();
    for (const auto& id : m_chain)
        if (id == self)
            return true;
    return false;
}

std::optional<FreeRoom> freeRoomAt(const QString& folder) {
    struct statvfs vfs;
    if (::statvfs(QFile::encodeName(folder).constData(), &vfs) != 0)
        return std::nullopt;
    FreeRoom room;
    room.bytes = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
    // A file system reporting no inode total is taken as having no limit on entries.
    room.entries = vfs.f_files == 0 ? ~0ULL : static_cast<unsigned long long>(vfs.f_favail);
    room.blockSize = vfs.f_bsize > 0 ? vfs.f_bsize : 4096;
    return room;
}

std::optional<TreeSize> measureTree(const QString& path, unsigned long long blockSize) {
    const QByteArray encoded = QFile::encodeName(path);
    // A zero block size is refused because roundUp divides by it.
    if (encoded.isEmpty() || encoded.contains('\0') || blockSize == 0)
        return std::nullopt;
    struct stat st;
    if (::stat(encoded.constData(), &st) != 0)
        return std::nullopt;
    TreeSize size;
    // The path itself counts as one entry and, for a folder, one block.
    size.entries = 1;
    if (!S_ISDIR(st.st_mode)) {
        size.bytes = roundUp(static_cast<unsigned long long>(st.st_size), blockSize);
        return size;
    }
    size.bytes = blockSize;
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || !addTree(fd, blockSize, 1, size))
        return std::nullopt;
    return size;
}

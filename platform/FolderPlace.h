#pragma once

#include <QString>
#include <optional>
#include <sys/types.h>
#include <utility>
#include <vector>

// Where a folder sits in the file system, however a path reached it (links,
// "..", a second name): the folder's identity and that of every folder above
// it, up to the root. Tells whether two folders are one, or one lies below
// the other, which no comparison of path texts can.
class FolderPlace {
public:
    // The folder at the path, links followed; nothing when no folder is there.
    static std::optional<FolderPlace> of(const QString& path);

    // This folder is the other one or lies somewhere below it.
    bool within(const FolderPlace& other) const;
    // One of the two holds the other (or they are one folder).
    bool overlaps(const FolderPlace& other) const { return within(other) || other.within(*this); }

    dev_t device() const { return m_chain.front().first; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    std::vector<std::pair<dev_t, ino_t>> m_chain; // this folder first, the root last
};

// Room left on the file system that holds a folder, as an unprivileged writer
// may use it.
struct FreeRoom {
    unsigned long long bytes = 0;
    unsigned long long entries =
        0; // free inodes; the most there can be when the file system does not count them
    unsigned long long blockSize = 4096;
};
std::optional<FreeRoom> freeRoomAt(const QString& folder);

// What a copy of a file or a folder tree takes at most on a file system of the
// given block size: every file's size rounded up to whole blocks, a block for
// each folder and link, and the number of entries; and how many levels of
// folders it has (0 for a file, 1 for a folder of files only). Links are not
// followed. What cannot be read is left out, and the size is then not
// complete; nothing when the path cannot be read at all, or when descriptors
// run out before the deepest level is reached.
struct TreeSize {
    unsigned long long bytes = 0;
    unsigned long long entries = 0;
    unsigned levels = 0;
    bool complete = true;
};
std::optional<TreeSize> measureTree(const QString& path, unsigned long long blockSize);

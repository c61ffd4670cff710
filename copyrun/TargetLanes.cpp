#include "TargetLanes.h"

#include "DestinationNames.h"
#include "FileSystemObject.h"
#include "FolderPlace.h"
#include "OpenFileLimit.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <sys/stat.h>

namespace {

// Descriptors a lane may want beside its copy: the event pump and the thread
// that waits on the lanes open a few of their own now and then.
constexpr long DescriptorMargin = 8;

// The folders a copy to one target may write in, each with all it holds.
struct Footprint {
    bool placed = true; // false: where it writes is not known
    std::vector<FolderPlace> folders;
};

// The path without its last part, as folder creation climbs it; empty when
// nothing is left.
QString parentPath(const QString& path) {
    const QChar sep = QLatin1Char('/');
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == sep)
        --end;
    const qsizetype slash = path.lastIndexOf(sep, end - 1);
    if (slash < 0)
        return {};
    return slash == 0 ? QString(sep) : path.left(slash);
}

bool hasDotParts(const QString& path) {
    for (const QString& part : path.split(QLatin1Char('/')))
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return true;
    return false;
}

// An entry that is no folder, a dangling link included.
bool somethingBesidesAFolderAt(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool placeable(const QString& path) {
    return !path.isEmpty() && !path.contains(QChar(0));
}

Footprint footprintOf(const QString& target, const QString& landingName) {
    if (!placeable(target))
        return {false, {}};
    if (std::optional<FolderPlace> folder = FolderPlace::of(target)) {
        Footprint f{true, {*folder}};
        // A folder already at the landing name is merged into: it may be a link to anywhere.
        if (!landingName.isEmpty())
            if (std::optional<FolderPlace> landing =
                    FolderPlace::of(CopyDestinationFolder(target) + landingName))
                f.folders.push_back(*landing);
        return f;
    }
    // Made with its missing parents below the nearest folder that exists; a
    // "." or ".." there could lead anywhere once the folders before it exist.
    if (hasDotParts(target))
        return {false, {}};
    if (somethingBesidesAFolderAt(target))
        return {false, {}};
    for (QString path = parentPath(target); !path.isEmpty();) {
        if (std::optional<FolderPlace> folder = FolderPlace::of(path))
            return {true, {*folder}};
        // A link that leads nowhere yet may lead into another target's folder
        // once that is made; a file there makes the creation fail. Either way
        // where this copy writes is not known.
        if (somethingBesidesAFolderAt(path))
            return {false, {}};
        const QString up = parentPath(path);
        if (up == path)
            break;
        path = up;
    }
    return {false, {}};
}

bool overlap(const Footprint& a, const Footprint& b) {
    for (const FolderPlace& x : a.folders)
        for (const FolderPlace& y : b.folders)
            if (x.overlaps(y))
                return true;
    return false;
}

class Groups {
public:
    explicit Groups(int count) : m_parent(static_cast<size_t>(count)) {
        std::iota(m_parent.begin(), m_parent.end(), 0);
    }
    int find(int i) {
        while (parent(i) != i)
            i = parent(i) = parent(parent(i));
        return i;
    }
    void unite(int a, int b) {
        a = find(a);
        b = find(b);
        if (a != b)
            m_parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
    }

private:
    int& parent(int i) { return m_parent[static_cast<size_t>(i)]; }
    std::vector<int> m_parent;
};

std::vector<std::vector<int>> oneLane(int count) {
    std::vector<int> all(static_cast<size_t>(count));
    std::iota(all.begin(), all.end(), 0);
    return {all};
}

} // namespace

std::vector<std::vector<int>> PlanTargetLanes(const QString& source, const QStringList& targets,
                                              int maxAtOnce) {
    const int m = static_cast<int>(targets.size());
    if (m < 2 || !placeable(source))
        return oneLane(m);

    // What the copies read: the source folder, or the folder that holds a file.
    std::optional<FolderPlace> read = FolderPlace::of(source);
    const bool folderSource = read.has_value();
    if (!folderSource) {
        if (!QFileInfo::exists(source))
            return oneLane(m); // its targets' folder creation might make it
        const QString holder = parentPath(source);
        read = FolderPlace::of(holder.isEmpty() ? QStringLiteral(".") : holder);
        if (!read)
            return oneLane(m);
    }
    const QString landingName = folderSource ? CopyFolderSourceName(source) : QString();

    std::vector<Footprint> prints;
    prints.reserve(static_cast<size_t>(m));
    for (const QString& target : targets) {
        prints.push_back(footprintOf(target, landingName));
        const Footprint& f = prints.back();
        if (!f.placed)
            return oneLane(m);
        for (const FolderPlace& folder : f.folders)
            if (folder.overlaps(*read))
                return oneLane(m);
    }

    Groups groups(m);
    for (int j = 0; j < m; ++j)
        for (int k = j + 1; k < m; ++k)
            if (overlap(prints[static_cast<size_t>(j)], prints[static_cast<size_t>(k)]))
                groups.unite(j, k);

    // Copies at once on one file system: when they might not all fit, a full
    // disk would strike other copies than in turn, so they go in turn.
    std::map<dev_t, std::vector<int>> onDevice;
    std::map<dev_t, QString> someFolder;
    for (int j = 0; j < m; ++j)
        for (const FolderPlace& folder : prints[static_cast<size_t>(j)].folders) {
            std::vector<int>& there = onDevice[folder.device()];
            if (there.empty() || there.back() != j)
                there.push_back(j);
            someFolder.emplace(folder.device(), folder.path());
        }
    // The source is measured once, in the blocks of the first file system that asks.
    std::optional<std::optional<TreeSize>> measured;
    const auto tree = [&](unsigned long long blockSize) -> const std::optional<TreeSize>& {
        if (!measured)
            measured = measureTree(source, blockSize);
        return *measured;
    };
    for (const auto& [device, there] : onDevice) {
        bool severalLanes = false;
        for (const int j : there)
            severalLanes = severalLanes || groups.find(j) != groups.find(there.front());
        if (!severalLanes)
            continue;
        bool fits = false;
        if (const std::optional<FreeRoom> room = freeRoomAt(someFolder[device])) {
            const std::optional<TreeSize>& one = tree(room->blockSize);
            if (one && one->complete) {
                const unsigned long long copies = there.size();
                // A margin for what folders and their entries take beyond the estimate.
                const unsigned long long bytes = room->bytes - room->bytes / 16;
                fits = one->bytes <= bytes / copies && one->entries <= room->entries / copies;
            }
        }
        if (!fits)
            for (const int j : there)
                groups.unite(there.front(), j);
    }

    std::vector<std::vector<int>> lanes;
    std::map<int, size_t> laneOf;
    for (int j = 0; j < m; ++j) {
        const int root = groups.find(j);
        auto at = laneOf.find(root);
        if (at == laneOf.end()) {
            at = laneOf.emplace(root, lanes.size()).first;
            lanes.emplace_back();
        }
        lanes[at->second].push_back(j);
    }
    if (lanes.size() < 2)
        return lanes;

    // Each lane holds descriptors for every level of the tree it copies: as
    // many lanes run at once as the descriptors free now hold, so that no copy
    // runs out of them where it would not in turn.
    const std::optional<TreeSize>& one = tree(4096);
    if (!one)
        return oneLane(m);
    const long perLane = static_cast<long>(FileSystemObject::DescriptorsPerLevel) * one->levels +
                         FileSystemObject::DescriptorsBesideLevels + DescriptorMargin;
    const long fit = FreeDescriptors() / perLane;
    const long atOnce = std::min<long>(static_cast<long>(lanes.size()), maxAtOnce);
    if (fit < 2)
        return oneLane(m);
    if (fit < atOnce) {
        // Lanes joined in turns: a lane's targets stay in list order.
        std::vector<std::vector<int>> joined(static_cast<size_t>(fit));
        for (size_t k = 0; k < lanes.size(); ++k) {
            std::vector<int>& into = joined[k % joined.size()];
            into.insert(into.end(), lanes[k].begin(), lanes[k].end());
        }
        for (std::vector<int>& lane : joined)
            std::sort(lane.begin(), lane.end());
        return joined;
    }
    return lanes;
}

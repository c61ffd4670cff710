// Which targets of a source may be copied to at once, and which must go one
// after the other: by folder identity, not path text.
#include "TargetLanes.h"
#include "CopyWorkers.h"
#include "QtPrint.h"
#include "TestSupport.h"
#include "TreeHelpers.h"

#include <QDir>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace {

using Lanes = std::vector<std::vector<int>>;

TEST(TargetLanesTest, TargetsThatCouldSeeEachOthersWorkShareALane) {
    TempTree t;
    const QString P = t.folder("src/P");
    t.file("src/P/in.txt", "in");
    const QString file = t.file("src/f.txt", "f");
    const QString a = t.folder("a"), b = t.folder("b"), c = t.folder("c");
    t.folder("a/inner");
    makeLink(a, t / "la");
    t.folder("d");
    // Copying P into d lands on d/P, which is a link to c, so d and c can see each other's work;
    // the case below expects them to share a lane {1, 2}.
    makeLink(c, t / "d/P"); // where P lands in d: a link to c
    t.file("afile");
    // a/dl points at b/later, which does not exist yet; a target reached through it is expected to
    // put every target in one lane.
    makeLink(t / "b/later", t / "a/dl"); // leads nowhere until b/later is made

    struct Case {
        const char* what;
        QString source;
        QStringList targets;
        Lanes lanes;
    } cases[] = {
        {"three folders", P, {a, b, c}, {{0}, {1}, {2}}},
        {"a file source", file, {a, b, c}, {{0}, {1}, {2}}},
        {"one target", P, {a}, {{0}}},
        {"one folder twice", P, {a, b, a}, {{0, 2}, {1}}},
        {"a second spelling", P, {a, t / "b/../a/", c}, {{0, 1}, {2}}},
        {"a link to a folder", P, {a, t / "la", c}, {{0, 1}, {2}}},
        {"one inside another", P, {t / "a/inner", c, a}, {{0, 2}, {1}}},
        {"a landing that links to another target", P, {a, t / "d", c}, {{0}, {1, 2}}},
        {"the same with a file source, which lands on no folder", file, {a, t / "d", c}, {{0}, {1}, {2}}},
        {"missing, made inside another target", P, {a, t / "a/new/deeper", c}, {{0, 1}, {2}}},
        {"missing, made beside", P, {b, t / "a/new", c}, {{0}, {1}, {2}}},
        {"two missing in one place", P, {t / "a/x", b, t / "a/y"}, {{0, 2}, {1}}},
        {"missing below a file", P, {b, t / "afile/x", c}, {{0, 1, 2}}},
        {"inside the source", P, {a, t / "src/P/sub", c}, {{0, 1, 2}}},
        {"made inside the source", P, {a, t / "src/P/new/sub", c}, {{0, 1, 2}}},
        {"holding the source", P, {a, t / "src", c}, {{0, 1, 2}}},
        {"holding a file source", file, {a, t / "src", c}, {{0, 1, 2}}},
        {"a missing source", t / "src/gone", {a, b, c}, {{0, 1, 2}}},
        {"an empty target", P, {a, QString(), c}, {{0, 1, 2}}},
        {"a NUL in a target", P, {a, b + QChar(0) + "x", c}, {{0, 1, 2}}},
        {"a NUL in the source", P + QChar(0), {a, b, c}, {{0, 1, 2}}},
        {"dots in a missing target", P, {a, t / "b/new/../../c/x", c}, {{0, 1, 2}}},
        {"a relative missing target", P, {a, "tlw-no-such-part/x", c}, {{0, 1, 2}}},
        {"missing behind a link that leads nowhere yet", P, {t / "b/later", t / "a/dl/x", c}, {{0, 1, 2}}},
    };
    // Lanes hold target indexes. The expected values list each lane in ascending order, with lanes
    // ordered by their first index, so a correct plan must come out in exactly that order.
    for (const Case& k : cases)
        EXPECT_EQ(PlanTargetLanes(k.source, k.targets), k.lanes) << k.what;
}

// A small file system of its own, when this process may mount one.
class SmallDisk {
public:
    // The mount point is made first because mount needs an existing folder. Without the right to
    // mount, the call fails, m_mounted stays false and the test skips.
    SmallDisk(const QString& at, const char* size) : m_at(at) {
        QDir().mkpath(at);
        const QByteArray options = QByteArray("size=") + size;
        m_mounted = ::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    // MNT_DETACH unmounts even if something still holds the disk open. A disk that was never
    // mounted is left alone.
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_at).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

private:
    QString m_at;
    bool m_mounted = false;
};

TEST(TargetLanesTest, TargetsOnOneDiskGoInTurnUnlessAllTheirCopiesFit) {
    TempTree t;
    SmallDisk disk(t / "disk", "1m");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    const QString x = t.folder("disk/x"), y = t.folder("disk/y"), other = t.folder("other");
    const QString small = t.file("src/small.bin", randomBytes(100 * 1024, 1));
    const QString big = t.file("src/big.bin", randomBytes(500 * 1024, 2));
    const QString folder = t.folder("src/F");
    t.file("src/F/one", randomBytes(420 * 1024, 3));
    t.file("src/F/two", randomBytes(100 * 1024, 4));

    // Two copies of 100 KiB, 200 KiB in all, fit on the 1 MiB disk, so x and y each get a lane of
    // their own.
    EXPECT_EQ(PlanTargetLanes(small, {x, other, y}), (Lanes{{0}, {1}, {2}}));
    // Two copies of 500 KiB need 1000 KiB and are expected not to fit on 1 MiB, so x and y, both
    // on the disk, share a lane.
    EXPECT_EQ(PlanTargetLanes(big, {x, other, y}), (Lanes{{0, 2}, {1}}));
    // The folder holds 420 + 100 = 520 KiB, and twice that is 1040 KiB, more than 1024 KiB.
    EXPECT_EQ(PlanTargetLanes(folder, {x, other, y}), (Lanes{{0, 2}, {1}}));
    EXPECT_EQ(PlanTargetLanes(big, {x, other}), (Lanes{{0}, {1}})); // one copy there fits
}

TEST(TargetLanesTest, CopyToTargetsRunsLanesAtOnceAndReportsInTargetOrder) {
    TempTree t;
    const QString source = t.folder("src/P");
    // Targets 0 and 2 are both a, so the expected lanes are {0, 2}, {1} and {3}: three lanes for
    // three workers.
    const QStringList targets = {t.folder("a"), t.folder("b"), t / "a", t.folder("c")};
    CopyWorkers workers(3);
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    std::atomic<int> sawAllLanes{0};
    QStringList order; // targets of lane {0, 2} in the order they ran
    const auto toTarget = [&](int j) {
        std::unique_lock lock(mutex);
        // Only lane {0, 2} is recorded; "0" before "2" shows its targets ran in turn.
        if (j == 0 || j == 2)
            order << QString::number(j);
        // Target 2 neither counts as started nor waits, so exactly three first targets meet at the
        // wait.
        if (j == 2) // the second of its lane: it must not start before the first is done
            return j % 2 == 0;
        ++started;
        changed.notify_all();
        // Three lanes at once: each first target waits until all have started.
        if (changed.wait_for(lock, std::chrono::seconds(10), [&] { return started == 3; }))
            ++sawAllLanes;
        // Target 3 throws, and CopyToTargets is expected to raise it only after the other lanes
        // have finished.
        if (j == 3)
            throw std::runtime_error("lane three fails");
        return j % 2 == 0;
    };
    std::vector<int> events;
    EXPECT_THROW(CopyToTargets(&workers, source, targets, toTarget, [&] { events.push_back(started); }),
                 std::runtime_error);
    EXPECT_EQ(sawAllLanes, 3);
    EXPECT_EQ(order, QStringList({"0", "2"}));
    // Only targets 0 and 2 return true, and the two events both saw started == 3.
    EXPECT_EQ(events, (std::vector<int>{3, 3})); // after targets 0 and 2, before 3's failure is raised

    // Without workers: every target here, in list order.
    std::vector<int> ran;
    // With no workers, each target runs on this thread in list order, the duplicate at index 2
    // included.
    CopyToTargets(
        nullptr, source, targets, [&](int j) { return ran.push_back(j), false; }, [] {});
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
}

} // namespace

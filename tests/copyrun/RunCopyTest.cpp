// The copy loop, run straight from the copy window's timer handler, with each
// source going to its targets at once and one after the other.
#include "EventPoints.h"
#include "FailingFileSystem.h"
#include "QtPrint.h"
#include "ScriptedPrompts.h"
#include "TestSupport.h"
#include "TreeHelpers.h"
#include "frmCopying.h"
#include "frmMain.h"

#include <QCheckBox>
#include <QListWidget>
#include <QProgressBar>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

struct RunResult {
    QStringList lines;
    QString caption;
    bool closedItself = false;
    int value = -1, maximum = -1;
};

class RunCopyTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        w.fileSystem = &fs;
        w.copyTargetsInTurn = GetParam();
    }
    void TearDown() override { EXPECT_TRUE(prompts.queueEmpty()); }

    void job(const QStringList& sources, const QStringList& targets, bool overwrite = false) {
        w.ListSource->clear();
        w.ListTarget->clear();
        w.ListSource->addItems(sources);
        w.ListTarget->addItems(targets);
        w.chkOverwrite->setCheckState(overwrite ? Qt::Checked : Qt::Unchecked);
    }

    RunResult run() {
        frmCopying form(w, &w);
        RunResult r;
        QObject::connect(&form, &QDialog::finished, [&] { r.closedItself = true; });
        form.Timer1_Timer();
        for (int i = 0; i < form.ListCopied->count(); ++i)
            r.lines << form.ListCopied->item(i)->text();
        r.caption = form.windowTitle();
        r.value = form.ProgressBar1->value();
        r.maximum = form.ProgressBar1->maximum();
        return r;
    }

    ScriptedPrompts prompts;
    frmMain w{prompts};
    FailingFileSystem fs;
    TempTree t;
};

TEST_P(RunCopyTest, EverySourceGoesToEveryTargetMakingMissingFolders) {
    const QString file = t.file("src/x.txt", "X");
    const QString folder = t.folder("src/Photos");
    t.file("src/Photos/p1.jpg", "P1");
    t.file("src/Photos/sub/p2.jpg", "P2");
    makeLink(QStringLiteral(".."), t / "src/Photos/sub/up"); // a cycle, were links followed
    const QString missing = t / "src/gone";
    const QString t1 = t.folder("t1");
    const QString t2 = t / "t2/new/sub";
    job({file, folder, missing}, {t1, t2});

    const RunResult r = run();

    EXPECT_EQ(r.lines,
              QStringList({"Copied: " + file, "Copied: " + folder, "Not found: " + missing, "Completed"}));
    EXPECT_EQ(r.caption, "Completed");
    EXPECT_FALSE(r.closedItself);
    EXPECT_EQ(fs.calls, QStringList({
                            "CopyFile " + file + " " + t1 + "/x.txt",
                            "CreateFolder " + t / "t2",
                            "CreateFolder " + t / "t2/new",
                            "CreateFolder " + t2,
                            "CopyFile " + file + " " + t2 + "/x.txt",
                            "CopyFolder " + folder + " " + t1 + "/",
                            "CopyFolder " + folder + " " + t2 + "/",
                        }));
    for (const QString& target : {t1, t2}) {
        EXPECT_EQ(TempTree::read(target + "/x.txt"), "X");
        EXPECT_EQ(treeListing(target + "/Photos"), treeListing(folder));
        EXPECT_EQ(linkText(target + "/Photos/sub/up"), "..");
    }
}

TEST_P(RunCopyTest, AMissingSourceStillHasItsTargetFoldersMade) {
    const QString missing = t / "nothing";
    job({missing}, {t / "a/b"});
    EXPECT_EQ(run().lines, QStringList({"Not found: " + missing, "Completed"}));
    EXPECT_TRUE(QFileInfo(t / "a/b").isDir());
}

TEST_P(RunCopyTest, OverwriteDecidesWhetherExistingDestinationsAreCopiedOver) {
    const QString file = t.file("src/x.txt", "new x");
    const QString folder = t.folder("src/P");
    t.file("src/P/same.txt", "new same");
    t.file("src/P/added.txt", "added");
    const QString target = t.folder("dst");

    const std::pair<Qt::CheckState, bool> cases[] = {
        {Qt::Unchecked, false}, {Qt::Checked, true}, {Qt::PartiallyChecked, true}};
    for (const auto& [state, copiesOver] : cases) {
        SCOPED_TRACE(state);
        QDir(target).removeRecursively();
        t.file("dst/x.txt", "old x");
        t.file("dst/P/same.txt", "old same");
        t.file("dst/P/mine.txt", "mine");
        job({file, folder}, {target});
        w.chkOverwrite->setTristate(true);
        w.chkOverwrite->setCheckState(state);
        fs.calls.clear();

        const RunResult r = run();

        EXPECT_EQ(r.lines, QStringList({"Copied: " + file, "Copied: " + folder, "Completed"}));
        EXPECT_EQ(fs.calls.size(), copiesOver ? 2 : 0);
        EXPECT_EQ(TempTree::read(target + "/x.txt"), copiesOver ? "new x" : "old x");
        EXPECT_EQ(TempTree::read(target + "/P/same.txt"), copiesOver ? "new same" : "old same");
        EXPECT_EQ(QFileInfo::exists(target + "/P/added.txt"), copiesOver);
        EXPECT_EQ(TempTree::read(target + "/P/mine.txt"), "mine");
    }
}

TEST_P(RunCopyTest, SameNamedAndRepeatedSourcesLandOnOneDestination) {
    const QString a = t.file("a/x.txt", "A");
    const QString b = t.file("b/x.txt", "B");
    const QString target = t.folder("dst");
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        QFile::remove(target + "/x.txt");
        job({a, b, a, b}, {target}, overwrite);
        fs.calls.clear();
        const RunResult r = run();
        EXPECT_EQ(r.lines,
                  QStringList({"Copied: " + a, "Copied: " + b, "Copied: " + a, "Copied: " + b, "Completed"}));
        EXPECT_EQ(fs.calls.size(), overwrite ? 4 : 1);
        EXPECT_EQ(TempTree::read(target + "/x.txt"), overwrite ? "B" : "A");
    }
}

TEST_P(RunCopyTest, TheBarCountsSourcesAndEventsRunOnlyAtTheirTwoPoints) {
    const QString f1 = t.file("s/f1.txt");
    const QString folder = t.folder("s/D");
    const QString f2 = t.file("s/f2.txt");
    job({f1, folder, f2}, {t.folder("t1"), t.folder("t2")});

    frmCopying form(w, &w);
    std::vector<EventPoints::Seen> seen;
    {
        EventPoints points(&form);
        form.Timer1_Timer();
        seen = points.seen;
    }

    const QString c1 = "Copied: " + f1, cD = "Copied: " + folder, c2 = "Copied: " + f2;
    const std::vector<EventPoints::Seen> expected = {
        {0, 3, {c1}, "Copying...", true},         // after the file source; none between its targets
        {1, 3, {c1}, "Copying...", true},         // after the folder's first target
        {1, 3, {c1}, "Copying...", true},         // and its second
        {1, 3, {c1, cD}, "Copying...", true},     // after the folder source
        {2, 3, {c1, cD, c2}, "Copying...", true}, // after the last source
    };
    EXPECT_EQ(seen.size(), expected.size());
    EXPECT_TRUE(seen == expected);
    EXPECT_EQ(form.ProgressBar1->value(), 3);
    EXPECT_EQ(form.ListCopied->count(), 4);
}

TEST_P(RunCopyTest, DistinctFoldersTakeASourceAtOnceOnWorkersUnlessInTurn) {
    const QString folder = t.folder("src/P");
    t.file("src/P/in.txt", "P");
    const QStringList targets = {t.folder("t1"), t.folder("t2"), t.folder("t3")};
    job({folder}, targets);
    const bool inTurn = GetParam();
    const std::thread::id mainThread = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable arrived;
    int copies = 0, together = 0, onMainThread = 0;
    fs.beforeCopy = [&](const QString&, const QString&) {
        std::unique_lock lock(mutex);
        ++copies;
        onMainThread += std::this_thread::get_id() == mainThread;
        arrived.notify_all();
        // At once, each copy waits here until all three have begun.
        if (!inTurn && arrived.wait_for(lock, std::chrono::seconds(10), [&] { return copies == 3; }))
            ++together;
    };

    EXPECT_EQ(run().lines, QStringList({"Copied: " + folder, "Completed"}));
    EXPECT_EQ(together, inTurn ? 0 : 3);
    EXPECT_EQ(onMainThread, inTurn ? 3 : 0);
    for (const QString& target : targets)
        EXPECT_EQ(TempTree::read(target + "/P/in.txt"), "P");
}

TEST_P(RunCopyTest, FailedTargetsGetTheirOwnLinesAndTheRunGoesOn) {
    const QString file = t.file("src/x.txt", "X");
    const QString folder = t.folder("src/P");
    t.file("src/P/p.txt", "P");
    const QString good = t.folder("good");
    const QString aFile = t.file("afile", "in the way");
    const QString refused = t / "locked/sub";
    fs.failMkdirName = "locked";
    job({file, folder}, {aFile, refused, QString(), good});

    const RunResult r = run();

    ASSERT_EQ(r.lines.size(), 7);
    for (const QString& source : {file, folder}) {
        const int at = source == file ? 0 : 3;
        EXPECT_TRUE(r.lines[at].startsWith("Failed: " + source + " -> " + aFile + ": "))
            << r.lines[at].toStdString();
        EXPECT_TRUE(r.lines[at + 1].startsWith("Failed: " + source + " -> " + refused + ": "));
        EXPECT_TRUE(r.lines[at + 1].contains("Permission denied")) << r.lines[at + 1].toStdString();
        EXPECT_EQ(r.lines[at + 2], "Failed: " + source + " -> : Path not found");
    }
    EXPECT_EQ(r.lines.last(), "Completed");
    EXPECT_EQ(r.value, 2);
    EXPECT_EQ(TempTree::read(aFile), "in the way");
    EXPECT_EQ(TempTree::read(good + "/x.txt"), "X");
    EXPECT_EQ(TempTree::read(good + "/P/p.txt"), "P");
}

TEST_P(RunCopyTest, CopiesOntoOrIntoThemselvesAndHalfWayFailuresChangeNothing) {
    const QString file = t.file("src/x.txt", "precious");
    const QString folder = t.folder("src/P");
    t.file("src/P/sub/p.txt", "P");
    const QString big = t.file("src/big.bin", randomBytes(400 * 1024, 5));
    const QString oldBig = t.file("dst/big.bin", "old big");
    const ino_t fileInode = statOf(file).st_ino;
    fs.beforeCopy = [&](const QString& source, const QString&) {
        fs.failDataAfter.reset();
        if (source == big)
            fs.failDataAfter = fs.dataSoFar + 100 * 1024;
    };
    job({file, folder, big}, {t / "src", t / "src/P/sub", t / "dst"}, true);

    const RunResult r = run();

    ASSERT_EQ(r.lines.size(), 7);
    EXPECT_EQ(r.lines[0],
              "Failed: " + file + " -> " + t / "src" + ": " + file + ": cannot copy a file onto itself");
    EXPECT_EQ(r.lines[1], "Failed: " + folder + " -> " + t / "src" + ": " + folder +
                              ": cannot copy a folder into itself");
    EXPECT_EQ(r.lines[2], "Failed: " + folder + " -> " + t / "src/P/sub" + ": " + folder +
                              ": cannot copy a folder into itself");
    EXPECT_EQ(r.lines[3],
              "Failed: " + big + " -> " + t / "src" + ": " + big + ": cannot copy a file onto itself");
    for (const int at : {4, 5}) {
        EXPECT_TRUE(r.lines[at].startsWith("Failed: " + big + " -> " +
                                           (at == 4 ? t / "src/P/sub" : t / "dst") + ": "));
        EXPECT_TRUE(r.lines[at].contains("No space left")) << r.lines[at].toStdString();
    }
    EXPECT_EQ(r.lines[6], "Completed");
    EXPECT_EQ(r.value, 3);

    EXPECT_EQ(TempTree::read(file), "precious");
    EXPECT_EQ(statOf(file).st_ino, fileInode);
    EXPECT_FALSE(QFileInfo::exists(t / "src/P/sub/P"));
    EXPECT_FALSE(QFileInfo::exists(t / "src/P/sub/big.bin"));
    EXPECT_EQ(TempTree::read(t / "src/P/sub/x.txt"), "precious"); // the one copy that could be made there
    EXPECT_EQ(TempTree::read(t / "dst/x.txt"), "precious");
    EXPECT_EQ(TempTree::read(t / "dst/P/sub/p.txt"), "P");
    EXPECT_EQ(TempTree::read(oldBig), "old big");
    EXPECT_EQ(leftoverTemps(t.path()), QStringList());
}

TEST_P(RunCopyTest, CreateFolderRecursiveClimbsOnlyAsFarAsItMust) {
    const QString aFile = t.file("afile");
    t.folder("have");
    frmCopying form(w, &w);
    struct Case {
        QString path;
        bool result;
        QStringList made;
        QStringList parentsAsked;
    } cases[] = {
        {t / "have", true, {}, {}},
        {aFile, false, {}, {}},
        {t / "have/a/b/c",
         true,
         {t / "have/a", t / "have/a/b", t / "have/a/b/c"},
         {t / "have/a/b/c", t / "have/a/b", t / "have/a"}},
        {aFile + "/below", false, {}, {aFile + "/below"}},
        {QStringLiteral("tlw-no-such-part/sub"), false, {}, {"tlw-no-such-part/sub", "tlw-no-such-part"}},
        {QString(), false, {}, {QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        fs.calls.clear();
        fs.parentQueries.clear();
        EXPECT_EQ(form.CreateFolderRecursive(c.path), c.result);
        QStringList made;
        for (const QString& call : fs.calls)
            made << call.mid(QStringLiteral("CreateFolder ").size());
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(fs.parentQueries, c.parentsAsked);
    }
    EXPECT_FALSE(QFileInfo::exists("tlw-no-such-part"));

    // A parent that cannot be made stops the climb back down; what was made stays.
    fs.failMkdirName = "blocked";
    EXPECT_FALSE(form.CreateFolderRecursive(t / "new/blocked/child"));
    EXPECT_TRUE(QFileInfo(t / "new").isDir());
    EXPECT_FALSE(QFileInfo::exists(t / "new/blocked"));
}

INSTANTIATE_TEST_SUITE_P(Modes, RunCopyTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InTurn" : "AtOnce"; });

} // namespace

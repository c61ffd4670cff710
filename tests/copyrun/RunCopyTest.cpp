// The copy loop, run straight from the copy window's timer handler, with each
// source going to its targets at once and one after the other.
#include "EventPoints.h"
#include "FailingFileSystem.h"
#include "JobDouble.h"
#include "PromptsFixture.h"
#include "QtPrint.h"
#include "TestSupport.h"
#include "TreeHelpers.h"
#include "frmCopying.h"

#include <QCheckBox>
#include <QListWidget>
#include <QProgressBar>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

// What one run leaves in the copy window: the ListCopied lines, the caption, whether the dialog's
// finished signal fired, and the progress bar's value and maximum. The -1 defaults are always
// overwritten by run().
struct RunResult {
    QStringList lines;
    QString caption;
    bool closedItself = false;
    int value = -1, maximum = -1;
};

// Each test runs twice. The bool parameter goes into copyTargetsInTurn: true copies a source to
// its targets one after the other, false copies to them at once (see the names given at the
// instantiation below).
class RunCopyTest : public PromptsFixture, public ::testing::WithParamInterface<bool> {
protected:
    // Points the job double at the failing file system, so every call the copy loop makes is
    // recorded in fs.calls and can be made to fail.
    void SetUp() override {
        w.fileSystem = &fs;
        w.copyTargetsInTurn = GetParam();
    }
    // Clears both lists before filling them, so a test may call job again inside a loop and get
    // only the new sources and targets. Overwrite maps to Checked or Unchecked only; a test that
    // wants PartiallyChecked sets the box afterwards.
    void job(const QStringList& sources, const QStringList& targets, bool overwrite = false) {
        w.ListSource->clear();
        w.ListTarget->clear();
        w.ListSource->addItems(sources);
        w.ListTarget->addItems(targets);
        w.chkOverwrite->setCheckState(overwrite ? Qt::Checked : Qt::Unchecked);
    }

    // A fresh copy window per call, so no state carries over between runs in one test.
    // Timer1_Timer is called directly and does the whole run before it returns, which is why the
    // window can be read straight afterwards, before the form is destroyed at the end of this
    // function.
    RunResult run() {
        frmCopying form(w, &w);
        RunResult r;
        // Fires only if the window closes itself. A run that completes is expected to stay open
        // showing "Completed", so tests check this stays false.
        QObject::connect(&form, &QDialog::finished, [&] { r.closedItself = true; });
        form.Timer1_Timer();
        for (int i = 0; i < form.ListCopied->count(); ++i)
            r.lines << form.ListCopied->item(i)->text();
        r.caption = form.windowTitle();
        r.value = form.ProgressBar1->value();
        r.maximum = form.ProgressBar1->maximum();
        return r;
    }

    // The job double is built on the fixture's prompts; SetUp then gives it fs. Each test gets its
    // own TempTree t, and t / "rel" gives a path under it.
    JobDouble w{prompts};
    FailingFileSystem fs;
    TempTree t;
};

// Targets: t1 exists; t2 is three levels that do not exist yet. Folder copies go to the target
// plus a trailing separator, so P lands at t1/P.
TEST_P(RunCopyTest, EverySourceGoesToEveryTargetMakingMissingFolders) {
    const QString file = t.file("src/x.txt", "X");
    const QString folder = t.folder("src/Photos");
    t.file("src/Photos/p1.jpg", "P1");
    t.file("src/Photos/sub/p2.jpg", "P2");
    // "up" points at its own parent. The listing and linkText checks below show the link is copied
    // as a link and never followed, so the copy ends.
    makeLink(QStringLiteral(".."), t / "src/Photos/sub/up"); // a cycle, were links followed
    const QString missing = t / "src/gone";
    const QString t1 = t.folder("t1");
    const QString t2 = t / "t2/new/sub";
    // The missing source makes no file system call; it only adds a "Not found" line.
    job({file, folder, missing}, {t1, t2});

    const RunResult r = run();

    EXPECT_EQ(r.lines,
              QStringList({"Copied: " + file, "Copied: " + folder, "Not found: " + missing, "Completed"}));
    EXPECT_EQ(r.caption, "Completed");
    EXPECT_FALSE(r.closedItself);
    // The missing target path is made top down, each level by its own CreateFolder call, before
    // t2's first copy.
    const QStringList expected = {
        "CopyFile " + file + " " + t1 + "/x.txt", "CreateFolder " + t / "t2",
        "CreateFolder " + t / "t2/new",           "CreateFolder " + t2,
        "CopyFile " + file + " " + t2 + "/x.txt", "CopyFolder " + folder + " " + t1 + "/",
        "CopyFolder " + folder + " " + t2 + "/",
    };
    // In turn, calls follow source order, then target order within each source. At once, only each
    // target's own sequence is fixed. Filtering by t / "t2" also catches the CreateFolder calls
    // for t2 and t2/new. The size check rules out extra calls.
    if (GetParam()) {
        EXPECT_EQ(fs.calls, expected);
    } else { // each target's calls in order; the two targets' calls may interleave
        for (const QString& target : {t1, t / "t2"})
            EXPECT_EQ(fs.calls.filter(target), expected.filter(target)) << target.toStdString();
        EXPECT_EQ(fs.calls.size(), expected.size());
    }
    for (const QString& target : {t1, t2}) {
        EXPECT_EQ(TempTree::read(target + "/x.txt"), "X");
        EXPECT_EQ(treeListing(target + "/Photos"), treeListing(folder));
        EXPECT_EQ(linkText(target + "/Photos/sub/up"), "..");
    }
}

// The target folders are made even though the only source is missing. So target creation does not
// wait on the source existing.
TEST_P(RunCopyTest, AMissingSourceStillHasItsTargetFoldersMade) {
    const QString missing = t / "nothing";
    job({missing}, {t / "a/b"});
    EXPECT_EQ(run().lines, QStringList({"Not found: " + missing, "Completed"}));
    EXPECT_TRUE(QFileInfo(t / "a/b").isDir());
}

// Any state but Unchecked counts as Overwrite. Without it, existing destinations are still
// reported "Copied:", but no copy call reaches the file system at all. With it, the file is
// replaced and the folder merges: same.txt is replaced, added.txt appears, and mine.txt, which
// only the destination had, stays.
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
        // The previous case may have overwritten dst, so it is rebuilt each time with the old
        // contents.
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

// a and b share the name x.txt, so all four copies aim at dst/x.txt. Without Overwrite only the
// first makes a call (1), and the other three see the file already there. With it every copy calls
// (4), and the last, b, wins. Every source still gets its "Copied:" line.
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

// Traced from the expected records. The file source adds its line, events run with the bar still
// 0, then the bar steps to 1. The folder runs events after each of its two targets, adds its line,
// runs events, and steps to 2. f2 adds its line, runs events at 2, and steps to 3. "Completed" is
// added with no later pass, hence 4 lines and no fifth-line record. The maximum is the number of
// sources.
TEST_P(RunCopyTest, TheBarCountsSourcesAndEventsRunOnlyAtTheirTwoPoints) {
    const QString f1 = t.file("s/f1.txt");
    const QString folder = t.folder("s/D");
    const QString f2 = t.file("s/f2.txt");
    job({f1, folder, f2}, {t.folder("t1"), t.folder("t2")});

    // The window is built here rather than in run() so EventPoints can watch it. points is scoped
    // so it stops recording before the checks, and its records are copied out first.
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

// Each folder copy gets one target. At once, all three copies must run on threads other than the
// main one and be in progress together. In turn, all three run on the main thread.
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
    // beforeCopy runs on whichever thread makes the copy, so the counters are shared under the
    // mutex. wait_for releases the lock while waiting, which lets the other copies enter. The
    // 10-second bound stops a one-at-a-time run from hanging; it then leaves together below 3.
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

// Targets that fail in three ways: a file standing where a folder must be, a folder whose creation
// is refused with EACCES through failMkdirName, and an empty name. A fourth target works. A source
// with failed targets gets one line per failure and no "Copied:" line. Its copies to good still
// happen.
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
        // The empty target shows as nothing after the arrow.
        EXPECT_EQ(r.lines[at + 2], "Failed: " + source + " -> : Path not found");
    }
    EXPECT_EQ(r.lines.last(), "Completed");
    // The bar counts sources, whether or not they failed.
    EXPECT_EQ(r.value, 2);
    EXPECT_EQ(TempTree::read(aFile), "in the way");
    EXPECT_EQ(TempTree::read(good + "/x.txt"), "X");
    EXPECT_EQ(TempTree::read(good + "/P/p.txt"), "P");
}

// Where the target folder could not be made, that is the reason only for
// copies that it stopped; a source that fails on its own says so.
TEST_P(RunCopyTest, EachFailureShowsTheReasonOfWhatFailed) {
    // The reason names the source itself when the source fails first: the unreadable file and the
    // pipe. It names the locked parent only for sources that were fine.
    const QString unreadable = t.file("src/x.txt-unreadable", "X");
    const QString pipe = t / "src/a.pipe";
    // A named pipe is not a regular file. The expected line shows the copy refuses it rather than
    // reading from it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString good = t.file("src/good.txt", "G");
    const QString folder = t.folder("src/P");
    fs.failOpenMarker = "-unreadable";
    fs.failMkdirName = "locked";
    const QString target = t / "locked/sub";
    job({unreadable, pipe, good, folder}, {target});

    const QString head = " -> " + target + ": ";
    EXPECT_EQ(run().lines,
              QStringList({"Failed: " + unreadable + head + unreadable + ": Permission denied",
                           "Failed: " + pipe + head + pipe + ": a pipe, not a regular file",
                           "Failed: " + good + head + t / "locked: Permission denied",
                           "Failed: " + folder + head + t / "locked: Permission denied", "Completed"}));
}

// Targets src and src/P/sub put the copies onto or into their own sources. Example: P into src
// would land at src/P, which is P itself. P into src/P/sub would copy a folder into its own
// subtree. big gets 100 KiB through, then fails with ENOSPC at the two targets where it is not its
// own source.
TEST_P(RunCopyTest, CopiesOntoOrIntoThemselvesAndHalfWayFailuresChangeNothing) {
    const QString file = t.file("src/x.txt", "precious");
    const QString folder = t.folder("src/P");
    t.file("src/P/sub/p.txt", "P");
    const QString big = t.file("src/big.bin", randomBytes(400 * 1024, 5));
    const QString oldBig = t.file("dst/big.bin", "old big");
    const ino_t fileInode = statOf(file).st_ino;
    // failDataAfter is compared with the running total dataSoFar, so the limit is set as the
    // current total plus 100 KiB. The limit is reset first, so it applies only to copies of big.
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
    // Three sources, though every one had a failure.
    EXPECT_EQ(r.value, 3);

    // Same content and same inode: the file copied onto itself was neither rewritten nor replaced.
    EXPECT_EQ(TempTree::read(file), "precious");
    EXPECT_EQ(statOf(file).st_ino, fileInode);
    EXPECT_FALSE(QFileInfo::exists(t / "src/P/sub/P"));
    EXPECT_FALSE(QFileInfo::exists(t / "src/P/sub/big.bin"));
    EXPECT_EQ(TempTree::read(t / "src/P/sub/x.txt"), "precious"); // the one copy that could be made there
    EXPECT_EQ(TempTree::read(t / "dst/x.txt"), "precious");
    EXPECT_EQ(TempTree::read(t / "dst/P/sub/p.txt"), "P");
    // The old big.bin survives the half-way failure, and no temporary file is left anywhere. So a
    // failed file copy leaves the destination as it was.
    EXPECT_EQ(TempTree::read(oldBig), "old big");
    EXPECT_EQ(leftoverTemps(t.path()), QStringList());
}

// The expected parent queries show the climb. For have/a/b/c it asks for the parents of c, b and
// a, in that order, stops at have because it exists, then makes a, a/b and a/b/c top down. An
// existing folder needs no query, and an existing file fails with none. A path under a file fails
// after one query. The relative and empty paths fail with nothing made.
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
    // Nothing was made in the working directory by the relative case.
    EXPECT_FALSE(QFileInfo::exists("tlw-no-such-part"));

    // A parent that cannot be made stops the climb back down; what was made stays.
    fs.failMkdirName = "blocked";
    // new is made, blocked is refused, and child is never tried. new is not removed.
    EXPECT_FALSE(form.CreateFolderRecursive(t / "new/blocked/child"));
    EXPECT_TRUE(QFileInfo(t / "new").isDir());
    EXPECT_FALSE(QFileInfo::exists(t / "new/blocked"));
}

// A QString may hold a NUL, but a C path ends at the first one. Passed on, nulTarget would name
// home and nulSource would name home/x.txt. Every source fails on the bad target, and the bad
// source fails on a good target as well. No file system call is recorded and the tree is
// unchanged, so the names are checked before anything is done.
TEST_P(RunCopyTest, ANameHoldingANulFailsAndNothingIsCopiedAnywhere) {
    const QString file = t.file("home/x.txt", "new");
    const QString folder = t.folder("home/P");
    t.file("home/P/p.txt", "P");
    const QString home = t.folder("home");
    const QString good = t.folder("good");
    const QChar nul(u'\0');
    // A target shown as .../home<NUL>/Backups must not become .../home; a source
    // .../home/x.txt<NUL>/y must not become .../home/x.txt.
    const QString nulTarget = home + nul + "/Backups";
    const QString nulSource = file + nul + "/y";
    const QStringList before = treeListing(t.path());
    const QString reason = "Bad file name or number: the name holds a NUL character";
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        job({file, folder, nulSource}, {nulTarget}, overwrite);
        EXPECT_EQ(run().lines,
                  QStringList({"Failed: " + file + " -> " + nulTarget + ": " + reason,
                               "Failed: " + folder + " -> " + nulTarget + ": " + reason,
                               "Failed: " + nulSource + " -> " + nulTarget + ": " + reason, "Completed"}));
        job({nulSource}, {good}, overwrite);
        EXPECT_EQ(run().lines,
                  QStringList({"Failed: " + nulSource + " -> " + good + ": " + reason, "Completed"}));
    }
    EXPECT_EQ(treeListing(t.path()), before);
    EXPECT_TRUE(fs.calls.isEmpty()) << fs.calls.join('\n').toStdString();

    // Every operation of the file system object refuses such a name.
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"FileExists", [&] { fs.FileExists(nulSource); }},
        {"FolderExists", [&] { fs.FolderExists(nulTarget); }},
        {"EntryExists", [&] { fs.EntryExists(nulTarget); }},
        {"GetParentFolderName", [&] { fs.GetParentFolderName(nulTarget); }},
        {"CreateFolder", [&] { fs.CreateFolder(nulTarget); }},
        {"CopyFile from", [&] { fs.CopyFile(nulSource, good + "/y", true); }},
        {"CopyFile to", [&] { fs.CopyFile(file, nulTarget + "/x.txt", true); }},
        {"CopyFolder from", [&] { fs.CopyFolder(folder + nul, good, true); }},
        {"CopyFolder to", [&] { fs.CopyFolder(folder, nulTarget, true); }},
    };
    // Each operation, called directly, reports ErrNo::BadFileName through errorNumberOf.
    for (const auto& [what, operation] : operations) {
        EXPECT_EQ(errorNumberOf([&] { operation(); }), ErrNo::BadFileName) << what;
    }
    EXPECT_EQ(treeListing(t.path()), before);
}

// A folder source whose path ends in ".." or "." (a job file can hold one),
// trailing separators or not, names no folder of its own: copied, it would
// land beside the target or spill into it. It fails, and nothing is written,
// with or without Overwrite.
TEST_P(RunCopyTest, AFolderSourceEndingInADotPartFailsAndWritesNothing) {
    t.file("src/secret.txt", "S");
    t.file("src/sub/s.txt", "s");
    const QString target = t.folder("backup/t");
    // Example of a spill: src/sub/.. is src. Copied into backup/t under its last part "..", it
    // would land in backup, and src/secret.txt would overwrite backup/secret.txt. The listing
    // check proves that did not happen.
    t.file("backup/secret.txt", "old");
    const QStringList before = treeListing(t.path());
    for (const QString& source : {t / "src/sub/..", t / "src/sub/.", t / "src/sub/../", t / "src/sub/.//"}) {
        for (const bool overwrite : {false, true}) {
            SCOPED_TRACE((source + (overwrite ? " overwrite" : "")).toStdString());
            job({source}, {target}, overwrite);
            const RunResult r = run();
            ASSERT_EQ(r.lines.size(), 2);
            EXPECT_TRUE(r.lines[0].startsWith("Failed: " + source + " -> " + target + ": "))
                << r.lines[0].toStdString();
            EXPECT_TRUE(r.lines[0].contains("names no folder of its own")) << r.lines[0].toStdString();
            EXPECT_EQ(treeListing(t.path()), before);
        }
    }
}

// A folder source written with a trailing separator lands under its own name,
// as it does without one.
TEST_P(RunCopyTest, AFolderSourceWithATrailingSeparatorLandsUnderItsName) {
    t.file("src/P/in.txt", "P");
    // With one or two trailing separators, dst ends up holding only P. No extra or empty-named
    // entry appears.
    for (const QString& source : {t / "src/P/", t / "src/P//"}) {
        for (const bool overwrite : {false, true}) {
            SCOPED_TRACE((source + (overwrite ? " overwrite" : "")).toStdString());
            const QString target = t / "dst";
            QDir(target).removeRecursively();
            job({source}, {target}, overwrite);
            EXPECT_EQ(run().lines, QStringList({"Copied: " + source, "Completed"}));
            EXPECT_EQ(TempTree::read(target + "/P/in.txt"), "P");
            EXPECT_EQ(filesIn(target), QStringList({"P"}));
        }
    }
}

// A target removed while a folder is copied into it: one line says so.
TEST_P(RunCopyTest, ATargetRemovedDuringTheCopySaysTheFolderIsGone) {
    // Twenty files of 1000 bytes each make sure data moves, so duringData fires once, on the first
    // move, and removes the whole target. The run gives a single line naming target/P, not one per
    // file, and does not make the target again.
    const QString folder = t.folder("src/P");
    for (int i = 0; i < 20; ++i)
        t.file(QStringLiteral("src/P/sub/f%1.txt").arg(i), randomBytes(1000, i));
    const QString target = t.folder("dst");
    fs.duringData = [&] { QDir(target).removeRecursively(); };
    job({folder}, {target}, true);
    EXPECT_EQ(run().lines, QStringList({"Failed: " + folder + " -> " + target + ": " + target +
                                            "/P: the folder was removed while it was copied",
                                        "Completed"}));
    EXPECT_FALSE(QFileInfo::exists(target));
}

// What stands at the destination name decides what a copy does there.
// Without Overwrite, a copy of the same kind (or a link to one) is there
// already; anything else is left alone and the target fails naming it. With
// Overwrite, a file replaces a file or a link itself, and a folder merges into
// a folder and is refused by anything else. Nothing is written through a link.
TEST_P(RunCopyTest, WhatStandsAtTheDestinationNameDecidesTheLineAndTheTree) {
    // Notable rows: a link to a file counts as a file already there without Overwrite. With
    // Overwrite the link itself is replaced, and what it points at stays unchanged. A file onto a
    // folder gives the system's "Is a directory" only with Overwrite. A folder never goes onto any
    // link.
    enum There { Nothing, SameKind, OtherKind, LinkToSame, LinkToOther, Dangling };
    enum After { New, Old, Merged, AsItWas };
    struct Case {
        bool folder;
        There there;
        bool overwrite;
        const char* reason; // null: "Copied: "
        After after;
    } cases[] = {
        {false, Nothing, false, nullptr, New},
        {false, Nothing, true, nullptr, New},
        {false, SameKind, false, nullptr, Old},
        {false, SameKind, true, nullptr, New},
        {false, OtherKind, false, "a folder is there, not a file", AsItWas},
        {false, OtherKind, true, "Is a directory", AsItWas},
        {false, LinkToSame, false, nullptr, AsItWas},
        {false, LinkToSame, true, nullptr, New},
        {false, LinkToOther, false, "a link is there, not a file", AsItWas},
        {false, LinkToOther, true, nullptr, New},
        {false, Dangling, false, "a link is there, not a file", AsItWas},
        {false, Dangling, true, nullptr, New},
        {true, Nothing, false, nullptr, New},
        {true, Nothing, true, nullptr, New},
        {true, SameKind, false, nullptr, Old},
        {true, SameKind, true, nullptr, Merged},
        {true, OtherKind, false, "a file is there, not a folder", AsItWas},
        {true, OtherKind, true, "a file is there, not a folder", AsItWas},
        {true, LinkToSame, false, nullptr, AsItWas},
        {true, LinkToSame, true, "a link is there, not a folder", AsItWas},
        {true, LinkToOther, false, "a link is there, not a folder", AsItWas},
        {true, LinkToOther, true, "a link is there, not a folder", AsItWas},
        {true, Dangling, false, "a link is there, not a folder", AsItWas},
        {true, Dangling, true, "a link is there, not a folder", AsItWas},
    };
    const QString file = t.file("src/x.txt", "new");
    const QString folder = t.folder("src/P");
    t.file("src/P/in.txt", "new");
    const QString elsewhereFile = t.file("elsewhere/file", "other");
    const QString elsewhereFolder = t.folder("elsewhere/dir");
    t.file("elsewhere/dir/keep.txt", "keep");
    const QStringList elsewhere = treeListing(t / "elsewhere");
    const QString target = t / "dst";

    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 source, case %2, overwrite %3")
                         .arg(c.folder ? "folder" : "file")
                         .arg(c.there)
                         .arg(c.overwrite)
                         .toStdString());
        QDir(target).removeRecursively();
        t.folder("dst");
        const QString source = c.folder ? folder : file;
        const QString at = target + (c.folder ? "/P" : "/x.txt");
        const QString sameKind = c.folder ? elsewhereFolder : elsewhereFile;
        const QString otherKind = c.folder ? elsewhereFile : elsewhereFolder;
        switch (c.there) {
        case Nothing:
            break;
        case SameKind:
        case OtherKind:
            // A folder stands at the name when the source is a folder and SameKind is wanted, or
            // the source is a file and OtherKind is wanted. It holds in.txt "old" and mine.txt.
            // Otherwise a file "old" stands there. at.mid(...) turns the absolute path back into a
            // path under t.
            if (c.folder == (c.there == SameKind)) {
                t.file(at.mid(t.path().size() + 1) + "/in.txt", "old");
                t.file(at.mid(t.path().size() + 1) + "/mine.txt", "mine");
            } else {
                t.file(at.mid(t.path().size() + 1), "old");
            }
            break;
        case LinkToSame:
            makeLink(sameKind, at);
            break;
        case LinkToOther:
            makeLink(otherKind, at);
            break;
        case Dangling:
            makeLink(t / "nowhere", at);
            break;
        }
        const QStringList before = treeListing(target);
        job({source}, {target}, c.overwrite);

        EXPECT_EQ(run().lines, QStringList({c.reason ? "Failed: " + source + " -> " + target + ": " + at +
                                                           ": " + QString::fromLatin1(c.reason)
                                                     : "Copied: " + source,
                                            "Completed"}));
        // For a folder the content checked is its in.txt. mine.txt can only survive a merge.
        const QString content = c.folder ? at + "/in.txt" : at;
        switch (c.after) {
        case New:
        case Merged:
            EXPECT_FALSE(QFileInfo(at).isSymLink());
            EXPECT_EQ(TempTree::read(content), "new");
            EXPECT_EQ(QFileInfo::exists(at + "/mine.txt"), c.after == Merged);
            break;
        case Old:
            EXPECT_EQ(TempTree::read(content), "old");
            [[fallthrough]];
        case AsItWas:
            EXPECT_EQ(treeListing(target), before);
            break;
        }
        // Nothing written through a link: the targets in elsewhere are untouched, and the dangling
        // link's target was not created.
        EXPECT_EQ(treeListing(t / "elsewhere"), elsewhere);
        EXPECT_FALSE(QFileInfo::exists(t / "nowhere"));
    }
}

// Inside a copied folder, a link at a name is replaced by a file and refuses a
// folder. The target folder itself may be a link: the user chose it.
TEST_P(RunCopyTest, InsideACopiedFolderNothingIsWrittenThroughALink) {
    // Inside the copied folder, the link at x.txt is replaced by a real file, while the link at Q
    // fails the folder's copy and keeps its text. This holds for a dangling link and for one to an
    // existing folder, and elsewhere stays empty. The last run makes dst itself a link, and the
    // copy follows it into elsewhere.
    const QString folder = t.folder("src/P");
    t.file("src/P/x.txt", "new inner x");
    t.file("src/P/Q/q.txt", "q");
    const QString elsewhere = t.folder("elsewhere");
    const QString target = t / "dst";
    for (const QString& to : {t / "nowhere", elsewhere}) {
        SCOPED_TRACE(to.toStdString());
        QDir(target).removeRecursively();
        t.folder("dst/P");
        makeLink(to, target + "/P/x.txt");
        makeLink(to, target + "/P/Q");
        job({folder}, {target}, true);
        EXPECT_EQ(run().lines, QStringList({"Failed: " + folder + " -> " + target + ": " + target +
                                                "/P/Q: a link is there, not a folder",
                                            "Completed"}));
        EXPECT_EQ(TempTree::read(target + "/P/x.txt"), "new inner x");
        EXPECT_EQ(linkText(target + "/P/Q"), to);
        EXPECT_EQ(treeListing(elsewhere), QStringList());
    }
    QDir(target).removeRecursively();
    makeLink(elsewhere, target);
    job({folder}, {target}, true);
    EXPECT_EQ(run().lines, QStringList({"Copied: " + folder, "Completed"}));
    EXPECT_EQ(TempTree::read(elsewhere + "/P/Q/q.txt"), "q");
}

// One folder meets four failures: a dangling link and a file where folders go, a folder where a
// file goes, and a pipe as source. Each gets its own line, and b.txt is still copied. The pipe's
// line names the source path; the others name the destination.
TEST_P(RunCopyTest, EachItemOfAFolderThatFailsGetsItsOwnLineNamingWhatIsThere) {
    const QString folder = t.folder("src/P");
    t.file("src/P/a/x.txt", "A");
    t.file("src/P/b.txt", "B");
    t.file("src/P/c/y.txt", "C");
    t.file("src/P/d.txt", "D");
    ASSERT_EQ(::mkfifo(QFile::encodeName(t / "src/P/e.pipe").constData(), 0600), 0);
    const QString target = t.folder("dst");
    t.folder("dst/P");
    makeLink(QStringLiteral("nowhere"), target + "/P/a"); // where a folder goes
    t.file("dst/P/c", "a file where a folder goes");
    t.file("dst/P/d.txt/inside", "a folder where a file goes");
    job({folder}, {target}, true);

    QStringList lines = run().lines;
    ASSERT_FALSE(lines.isEmpty());
    // "Completed" is dropped before sorting, so the order of the folder listing does not matter.
    lines.removeLast();
    lines.sort(); // the order met is the folder's own listing order
    const QString head = "Failed: " + folder + " -> " + target + ": ";
    EXPECT_EQ(lines, QStringList({head + target + "/P/a: a link is there, not a folder",
                                  head + target + "/P/c: a file is there, not a folder",
                                  head + target + "/P/d.txt: Is a directory",
                                  head + folder + "/e.pipe: a pipe, not a regular file"}));
    EXPECT_EQ(TempTree::read(target + "/P/b.txt"), "B");
}

// A process that has ended: its hidden files are anybody's to remove.
pid_t endedProcess() {
    // The child leaves at once through _exit, skipping the parent's exit handlers. waitpid reaps
    // it, so the pid returned belongs to a process that has ended.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// The hidden file a copy killed between its two steps of replacing a file left
// behind goes with the next copy into that folder, once its process has ended.
TEST_P(RunCopyTest, TheNextCopyIntoAFolderRemovesWhatAKilledCopyLeftThere) {
    const QString file = t.file("src/x.txt", "X");
    const QString folder = t.folder("src/P");
    t.file("src/P/sub/p.txt", "P");
    const QString target = t.folder("dst");
    // Hidden names carry a process id. The dead one's file is removed both at the top of dst and
    // in the nested folder; the one carrying this process's own id stays.
    const QString dead = QStringLiteral(".tlw-%1-7.tmp").arg(endedProcess());
    const QString alive = QStringLiteral(".tlw-%1-7.tmp").arg(::getpid());
    for (const QString& in : {QStringLiteral("dst/"), QStringLiteral("dst/P/sub/")}) {
        t.file(in + dead, "left");
        t.file(in + alive, "being written");
    }
    job({file, folder}, {target}, true);
    EXPECT_EQ(run().lines, QStringList({"Copied: " + file, "Copied: " + folder, "Completed"}));
    EXPECT_EQ(filesIn(target), QStringList({alive, "P", "x.txt"}));
    EXPECT_EQ(filesIn(target + "/P/sub"), QStringList({alive, "p.txt"}));
}

// The descriptors this process holds now.
int descriptorsInUse() {
    // Counts the entries under /proc/self/fd, so this is Linux only.
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Sets both open-file limits for as long as it lives: the run raises the soft
// one to the hard one, so only the hard one bounds it. Root may raise the hard
// limit back; elsewhere each test runs in a process of its own.
class OpenFileLimit {
public:
    // Sets soft and hard limits to the same value, and only when that is no higher than the
    // current hard limit. Otherwise m_set stays false and nothing is changed.
    explicit OpenFileLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        const struct rlimit tight { limit, limit };
        m_set = limit <= m_saved.rlim_max && ::setrlimit(RLIMIT_NOFILE, &tight) == 0;
    }
    ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    bool set() const { return m_set; }

private:
    struct rlimit m_saved {};
    bool m_set = false;
};

// A tree of the given number of folder levels below src, with a file at the bottom.
QString deepTree(TempTree& t, const QString& name, int levels) {
    // levels folders in all: src/name, then levels minus 1 "d" folders. Example: levels 3 gives
    // src/T/d/d/leaf.txt, and "src/T/d/d" is returned.
    QString rel = "src/" + name;
    for (int i = 0; i < levels - 1; ++i)
        rel += QStringLiteral("/d");
    t.file(rel + "/leaf.txt", "deep");
    return rel;
}

// With 1000 levels the limit leaves room for about 2000 more descriptors, not 3000. The copy
// succeeds only if each level holds at most two open at once.
TEST_P(RunCopyTest, ATreeOfAThousandLevelsIsCopiedWithTwoDescriptorsPerLevel) {
    constexpr int levels = 1000;
    const QString rel = deepTree(t, "T", levels);
    const QString target = t.folder("dst");
    // Room for two descriptors per level and a few more, not for three.
    const OpenFileLimit limit(static_cast<rlim_t>(descriptorsInUse() + 2 * levels + 32));
    if (!limit.set())
        GTEST_SKIP() << "the hard limit is too low for this test";
    job({t / "src/T"}, {target});
    EXPECT_EQ(run().lines, QStringList({"Copied: " + t / "src/T", "Completed"}));
    // rel.mid(3) drops "src", leaving "/T/d/...", so the leaf is looked for under target/T.
    EXPECT_EQ(TempTree::read(target + rel.mid(3) + "/leaf.txt"), "deep");
}

// Three deep copies at once would need more descriptors than the limit grants;
// the run takes as many at once as fit, and copies what it copies in turn.
TEST_P(RunCopyTest, UnderATightOpenFileLimitDeepTreesGoWhereTheyGoInTurn) {
    // At 600 levels one copy needs about 1200 descriptors, and the limit adds 1800 plus 64. One
    // copy fits, two at once (about 2400) do not. The run at once must still copy the tree to all
    // three targets.
    constexpr int levels = 600;
    const QString rel = deepTree(t, "T", levels);
    const QStringList targets = {t.folder("t1"), t.folder("t2"), t.folder("t3")};
    // One copy's descriptors and half as many again: one at a time fits, two do not.
    const OpenFileLimit limit(static_cast<rlim_t>(descriptorsInUse() + 3 * levels + 64));
    if (!limit.set())
        GTEST_SKIP() << "the hard limit is too low for this test";
    job({t / "src/T"}, targets);
    EXPECT_EQ(run().lines, QStringList({"Copied: " + t / "src/T", "Completed"}));
    for (const QString& target : targets)
        EXPECT_EQ(TempTree::read(target + rel.mid(3) + "/leaf.txt"), "deep") << target.toStdString();
}

// The run may use every descriptor the system grants; what the program starts
// afterwards gets the limit it was started with.
TEST_P(RunCopyTest, TheRunRaisesTheOpenFileLimitAndPutsItBack) {
    // The soft limit is lowered to 64 below a hard limit above 64, so raising it during the run
    // can be seen. The hook reads the soft limit while the copy is under way.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max <= 64)
        GTEST_SKIP() << "the hard limit is too low for this test";
    struct rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(64, saved.rlim_max - 1);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    rlim_t during = 0;
    fs.beforeCopy = [&](const QString&, const QString&) {
        struct rlimit now {};
        ::getrlimit(RLIMIT_NOFILE, &now);
        during = now.rlim_cur;
    };
    job({t.file("src/x.txt")}, {t.folder("dst")});
    EXPECT_EQ(run().lines, QStringList({"Copied: " + t / "src/x.txt", "Completed"}));
    struct rlimit after {};
    ::getrlimit(RLIMIT_NOFILE, &after);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    // The limits were put back just above, before these checks, so a failure here leaves the
    // process as it was. During the copy the soft limit equals the hard one; afterwards it is back
    // at 64.
    EXPECT_EQ(during, saved.rlim_max);
    EXPECT_EQ(after.rlim_cur, low.rlim_cur);
}

// Runs every test once per mode. The suffixes AtOnce and InTurn tell the two runs apart.
INSTANTIATE_TEST_SUITE_P(Modes, RunCopyTest, ::testing::Values(false, true),
                         [](const auto& testInfo) { return testInfo.param ? "InTurn" : "AtOnce"; });

} // namespace

// The proof that a source going to its targets at once changes nothing but
// the time: on generated trees and jobs, a run at once and a run in turn give
// the same lines, the same window at every point where events run, and the
// same trees, byte for byte and mode for mode; also under an open-file limit
// that holds one deep copy at a time. And both say what happened: a source
// listed as copied is there in every target, as what it is.
#include "CopyWindowFixture.h"
#include "DestinationNames.h"
#include "EventPoints.h"
#include "FailingFileSystem.h"
#include "JobDouble.h"
#include "QtPrint.h"
#include "ScriptedPrompts.h"
#include "TargetLanes.h"
#include "TestSupport.h"
#include "TreeHelpers.h"
#include "frmCopying.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// Builds one job from a seed: the same seed lays out the same files below any root.
class Scenario {
public:
    Scenario(const QString& root, quint32 seed, int deepLevels) : m_root(root), m_gen(seed) {
        if (deepLevels > 0) {
            QString rel = QStringLiteral("src/Deep");
            for (int level = 1; level < deepLevels; ++level) {
                rel += QStringLiteral("/d");
                if (pick(20) == 0)
                    file(rel + QStringLiteral("/f.txt"));
            }
            file(rel + QStringLiteral("/leaf.txt"));
            sources << at(QStringLiteral("src/Deep"));
        }
        const int sourceCount = 1 + pick(4);
        for (int s = 0; s < sourceCount; ++s) {
            const QString name = QStringLiteral("S%1").arg(s);
            if (pick(3) == 0)
                sources << file(QStringLiteral("src/") + name + QStringLiteral(".txt"));
            else
                sources << tree(QStringLiteral("src/") + name, 2);
        }
        for (const QString& disk : {QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("d3")}) {
            mkdir(disk);
            // What is already there: the same names, of the same kind or the other.
            for (const QString& source : sources)
                if (pick(3) == 0) {
                    const QString there = disk + QLatin1Char('/') + source.section(QLatin1Char('/'), -1);
                    if ((pick(2) == 0) == QFileInfo(source).isDir())
                        tree(there, 1);
                    else
                        file(there);
                }
        }
        mkdir(QStringLiteral("d1/inner"));
        ::symlink("d1", QFile::encodeName(at("ld1")).constData());
        file(QStringLiteral("afile"));

        QStringList pool = {at("d1"),    at("d2"),       at("d3"),           at("d1"),
                            at("ld1"),   at("d1/inner"), at("d2/n/y"),       at("d3/deny/z"),
                            at("afile"), at("new/x"),    at("src/S0/inside")};
        const int targetCount = 2 + pick(4);
        for (int j = 0; j < targetCount; ++j)
            targets << pool[pick(static_cast<int>(pool.size()))];
        if (pick(4) == 0)
            sources << at("src/gone");
        if (pick(4) == 0)
            sources << sources[pick(static_cast<int>(sources.size()))];
        overwrite = pick(2) == 1;
    }

    QStringList sources, targets;
    bool overwrite = false;

private:
    int pick(int n) { return static_cast<int>(m_gen.bounded(n)); }
    QString at(const QString& rel) const { return m_root + QLatin1Char('/') + rel; }
    void mkdir(const QString& rel) { QDir().mkpath(at(rel)); }

    // A file of random bytes and mode; now and then named to fail on the way.
    QString file(const QString& rel) {
        static const char* const markers[] = {"", "", "", "", "", "", "-unreadable", "-short", "-norename"};
        const QString path = at(rel) + QString::fromLatin1(markers[pick(9)]);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(randomBytes(pick(3) == 0 ? 0 : pick(70000), m_gen.generate()));
        f.close();
        static const mode_t modes[] = {0644, 0600, 0755, 0444, 0640};
        ::chmod(QFile::encodeName(path).constData(), modes[pick(5)]);
        return path;
    }

    QString tree(const QString& rel, int depth) {
        mkdir(rel);
        const int entries = 1 + pick(4);
        for (int e = 0; e < entries; ++e) {
            const QString name = rel + QStringLiteral("/e%1").arg(e);
            switch (pick(depth > 0 ? 4 : 3)) {
            case 0:
            case 1:
                file(name);
                break;
            case 2: {
                static const char* const links[] = {"e0", "../x", "nowhere", "."};
                ::symlink(links[pick(4)], QFile::encodeName(at(name + QStringLiteral("-link"))).constData());
                break;
            }
            default:
                tree(pick(6) == 0 ? rel + QStringLiteral("/deny") : name, depth - 1);
                break;
            }
        }
        if (pick(3) == 0)
            ::chmod(QFile::encodeName(at(rel)).constData(), 0750);
        return at(rel);
    }

    QString m_root;
    QRandomGenerator m_gen;
};

// Every item below a folder with its kind, mode and content or link text.
QStringList snapshot(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const struct stat st = statOf(path, false);
        QString line = QDir(root).relativeFilePath(path) + QStringLiteral(" %1 ").arg(st.st_mode, 0, 8);
        if (S_ISLNK(st.st_mode))
            line += linkText(path);
        else if (S_ISREG(st.st_mode))
            line += QString::fromLatin1(
                QCryptographicHash::hash(TempTree::read(path), QCryptographicHash::Sha1).toHex());
        out << line;
    }
    out.sort();
    return out;
}

struct Outcome {
    QStringList lines;
    std::vector<EventPoints::Seen> seen;
    QStringList tree;
};

// Each source that a line lists as copied is there in every target, as what
// it is, links followed; the rest is what each line says.
void expectCopiedSourcesThere(const Scenario& job, const QStringList& lines) {
    for (const QString& source : job.sources) {
        if (!lines.contains(QStringLiteral("Copied: ") + source))
            continue;
        const bool folder = QFileInfo(source).isDir();
        for (const QString& target : job.targets) {
            const QString there = target + QLatin1Char('/') + CopyFolderSourceName(source);
            EXPECT_EQ(QFileInfo(there).isDir(), folder)
                << source.toStdString() << " is listed as copied, and " << there.toStdString() << " is "
                << (QFileInfo::exists(there) ? "of the other kind" : "not there");
        }
    }
}

Outcome runIn(const QString& root, quint32 seed, bool inTurn, int* concurrentSources = nullptr,
              int deepLevels = 0) {
    const Scenario job(root, seed, deepLevels);
    ScriptedPrompts prompts;
    JobDouble w{prompts};
    FailingFileSystem fs;
    fs.failOpenMarker = "-unreadable";
    fs.failDataMarker = "-short";
    fs.failRenameMarker = "-norename";
    fs.failMkdirName = "deny";
    fs.noCopyRange = seed % 2 == 0; // half the jobs through the read/write path
    w.fileSystem = &fs;
    w.copyTargetsInTurn = inTurn;
    w.ListSource->addItems(job.sources);
    w.ListTarget->addItems(job.targets);
    w.chkOverwrite->setChecked(job.overwrite);
    if (concurrentSources)
        for (const QString& source : job.sources)
            *concurrentSources += PlanTargetLanes(source, job.targets).size() > 1;

    Outcome out;
    frmCopying form(w, &w);
    {
        EventPoints points(&form);
        form.Timer1_Timer();
        out.seen = points.seen;
    }
    // Both runs' paths read alike.
    const auto common = [&](QString text) { return text.replace(root, QStringLiteral("<root>")); };
    for (int i = 0; i < form.ListCopied->count(); ++i)
        out.lines << common(form.ListCopied->item(i)->text());
    for (EventPoints::Seen& s : out.seen)
        for (QString& line : s.lines)
            line = common(line);
    out.tree = snapshot(root);
    EXPECT_TRUE(prompts.queueEmpty());
    for (const QString& line : out.lines)
        EXPECT_TRUE(line == QStringLiteral("Completed") || line.startsWith(QStringLiteral("Copied: ")) ||
                    line.startsWith(QStringLiteral("Not found: ")) ||
                    line.startsWith(QStringLiteral("Failed: ")))
            << line.toStdString();
    expectCopiedSourcesThere(job, linesOf(&form));
    return out;
}

TEST(CopyModesTest, AtOnceAndInTurnLeaveTheSameLinesWindowAndTrees) {
    int concurrentSources = 0, failedLines = 0;
    for (quint32 seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        TempTree atOnce, inTurn;
        const Outcome a = runIn(atOnce.path(), seed, false, &concurrentSources);
        const Outcome b = runIn(inTurn.path(), seed, true);
        EXPECT_EQ(a.lines, b.lines);
        EXPECT_EQ(a.seen.size(), b.seen.size());
        EXPECT_TRUE(a.seen == b.seen);
        EXPECT_EQ(a.tree, b.tree);
        EXPECT_EQ(leftoverTemps(atOnce.path()), QStringList());
        failedLines += static_cast<int>(a.lines.filter(QStringLiteral("Failed: ")).size());
    }
    // The jobs did run sources at once, and did fail now and then.
    EXPECT_GE(concurrentSources, 40);
    EXPECT_GE(failedLines, 20);
}

TEST(CopyModesTest, UnderATightOpenFileLimitAtOnceAndInTurnStillAgree) {
    constexpr int levels = 150;
    for (quint32 seed = 101; seed <= 110; ++seed) {
        SCOPED_TRACE(seed);
        TempTree atOnce, inTurn;
        const int inUse = static_cast<int>(
            QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
        // One deep copy's descriptors and half as many again: one at a time.
        struct rlimit saved {};
        ::getrlimit(RLIMIT_NOFILE, &saved);
        const rlim_t tight = static_cast<rlim_t>(inUse + 3 * levels + 64);
        if (tight > saved.rlim_max)
            GTEST_SKIP() << "the hard limit is too low for this test";
        const struct rlimit limit { tight, tight };
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
        const Outcome a = runIn(atOnce.path(), seed, false, nullptr, levels);
        const Outcome b = runIn(inTurn.path(), seed, true, nullptr, levels);
        ::setrlimit(RLIMIT_NOFILE, &saved); // root may raise the hard limit again
        EXPECT_EQ(a.lines, b.lines);
        EXPECT_TRUE(a.seen == b.seen);
        EXPECT_EQ(a.tree, b.tree);
        EXPECT_FALSE(a.lines.join('\n').contains(QStringLiteral("Too many open files")))
            << a.lines.join('\n').toStdString();
    }
}

} // namespace

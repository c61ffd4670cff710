// Saves and opens jobs of 10,000 and 100,000 entries through the real main
// window (offscreen), and sets opening against a bare read and split of the
// same file, all measured in the same run.
//
// Goals: the cost per entry at 100,000 at most 1.3 times that at 10,000, and
// opening 100,000 entries within 3 times the bare read and split.
#include "CodePage.h"
#include "Prompts.h"
#include "frmMain.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Answers the open and save dialogs with a set path; nothing else may ask.
class BenchPrompts : public Prompts {
public:
    QString path;

    int ShowMessageBox(QWidget*, const QString& text, int, int, const QString&) override {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(text));
        std::exit(2);
    }
    FileDialogAnswer ShowFileDialog(const FileDialogRequest&) override { return {true, {path}}; }
    QString BrowseForFolder(const BrowseInfo&) override { return {}; }
    void ShellExecute(QWidget*, const QString&, const QString&, int) override {}
    QAction* PopupMenu(QMenu*, const QPoint&) override { return nullptr; }
};

void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

QStringList paths(int count, const char* root) {
    QStringList out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("/home/ann/%1/Projects %2/reports, %3/file-%4.txt")
                   .arg(QLatin1String(root))
                   .arg(i % 97)
                   .arg(i % 13)
                   .arg(i);
    return out;
}

template <typename F> double timedMs(F&& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// The file read whole, cut into lines and each line at its bar, with no list
// to fill and no events to run.
qsizetype readAndSplit(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray all = file.readAll();
    QStringList entries;
    QByteArrayView rest(all);
    while (!rest.isEmpty()) {
        qsizetype end = rest.indexOf('\n');
        if (end < 0)
            end = rest.size();
        QByteArrayView line = rest.first(end);
        rest = rest.sliced(std::min(end + 1, rest.size()));
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype bar = line.indexOf('|');
        if (bar >= 0)
            entries << fromAnsi(QByteArray::fromRawData(line.data() + bar + 1, line.size() - bar - 1));
    }
    return entries.size();
}

// One job size, in a main window of its own, so both sizes are measured in
// turn under the same conditions.
struct Job {
    int count = 0;
    QString path;
    BenchPrompts prompts;
    std::unique_ptr<frmMain> window;
    double saveMs = std::numeric_limits<double>::max();
    double openMs = std::numeric_limits<double>::max();
    double referenceMs = std::numeric_limits<double>::max();
    double layoutMs = 0;

    int entries() const { return window->ListSource->count() + window->ListTarget->count(); }
};

[[noreturn]] void fail(const char* what, const Job& job) {
    std::fprintf(stderr, "%s (%d entries)\n", what, job.count);
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QTemporaryDir dir;

    std::vector<std::unique_ptr<Job>> jobs;
    for (const int count : {10000, 100000}) {
        auto job = std::make_unique<Job>();
        job->count = count;
        job->path = dir.filePath(QStringLiteral("job%1.tlwf").arg(count));
        job->prompts.path = job->path;
        job->window = std::make_unique<frmMain>(job->prompts);
        frmMain& w = *job->window;
        w.EndProgram = [] {};
        w.ListSource->addItems(paths(count / 2, "src"));
        w.ListTarget->addItems(paths(count - count / 2, "dst"));
        w.strCurrentFile = job->path;
        w.show();
        jobs.push_back(std::move(job));
    }
    settle();

    // Rounds that take each size in turn; the least time of each is its cost.
    // Each save starts from a window that has laid out its lists, as after any
    // command. Each open starts from an empty job, so it costs what it reads and
    // not the dropping of the job before it; the bare read and split runs just
    // before it, from the same state.
    const int rounds = 10;
    for (int round = 0; round < rounds; ++round) {
        for (auto& job : jobs) {
            frmMain& w = *job->window;
            const int repeats = job->count == 10000 ? 4 : 1; // the small job is noisier
            for (int i = 0; i < repeats; ++i) {
                settle();
                w.blnModified = true;
                job->saveMs = std::min(job->saveMs, timedMs([&] { w.mnuSave->trigger(); }));
                if (w.blnModified)
                    fail("save failed", *job);
                w.ListSource->clear();
                w.ListTarget->clear();
                settle();
                qsizetype split = 0;
                job->referenceMs =
                    std::min(job->referenceMs, timedMs([&] { split = readAndSplit(job->path); }));
                if (split != job->count)
                    fail("the reference read another number of entries", *job);
                job->openMs = std::min(job->openMs, timedMs([&] { w.mnuOpen->trigger(); }));
                if (job->entries() != job->count)
                    fail("open read another number of entries", *job);
            }
        }
    }
    // What the window then spends laying out its lists, once; no goal is set on it.
    for (auto& job : jobs) {
        settle();
        job->window->ListSource->clear();
        job->window->ListTarget->clear();
        settle();
        job->window->mnuOpen->trigger();
        job->layoutMs = timedMs(settle);
    }

    std::printf("%9s %10s %10s %15s %15s %15s\n", "entries", "save ms", "open ms", "save us/entry",
                "open us/entry", "read+split ms");
    for (const auto& job : jobs)
        std::printf("%9d %10.2f %10.2f %15.3f %15.3f %15.2f\n", job->count, job->saveMs, job->openMs,
                    1000 * job->saveMs / job->count, 1000 * job->openMs / job->count, job->referenceMs);
    const Job& small = *jobs[0];
    const Job& large = *jobs[1];
    const double saveGrowth = (large.saveMs / large.count) / (small.saveMs / small.count);
    const double openGrowth = (large.openMs / large.count) / (small.openMs / small.count);
    const double referenceGrowth = (large.referenceMs / large.count) / (small.referenceMs / small.count);
    const double openVsReference = large.openMs / large.referenceMs;
    const auto verdict = [](bool met) { return met ? "goal met" : "GOAL MISSED"; };
    std::printf(
        "growth of the cost per entry, 10,000 -> 100,000: save %.2fx, open %.2fx (goal <= 1.3x): %s\n",
        saveGrowth, openGrowth, verdict(saveGrowth <= 1.3 && openGrowth <= 1.3));
    std::printf("  (the bare read and split itself grows %.2fx)\n", referenceGrowth);
    std::printf("opening 100,000 entries vs reading and splitting the same file: %.2fx (goal <= 3x): %s\n",
                openVsReference, verdict(openVsReference <= 3.0));
    std::printf("after opening, the window laid its lists out in %.1f ms (10,000) and %.1f ms (100,000)\n",
                small.layoutMs, large.layoutMs);
    return 0;
}

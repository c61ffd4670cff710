// Copy speed against `cp -r`, `cp -a` and `rsync -a` (when installed), and
// against three `cp -a` run side by side, one per target, as a shell user
// copies to three disks; measured in one run on the same data.
//
// Three data sets: many small files in nested folders, a few large files, and
// a few sparse files (large, mostly holes). Each round copies a set into three
// fresh target folders with the real copy loop (offscreen) twice, taking the
// source to its targets at once and one after the other, and with each
// reference tool; the order turns from round to round. Prints each set's
// median ratios of our two times to each tool's, the blocks each copy takes,
// the core count, and the process's peak memory before and after each set.
// The goals against `cp -r`: at most 0.6 at once, at most 1.15 in turn; against
// the three `cp -a` side by side: at most 1.0 at once. Run as
// root, it copies the small and the large set again with the three targets on
// three file systems of their own (tmpfs mounts).
//
//   copy_bench [--dir PATH] [--rounds N] [--small-files N] [--small-min-kb N]
//              [--small-max-kb N] [--large-files N] [--large-mb N]
//              [--sparse-files N] [--sparse-mb N]
#include "FileSystemObject.h"
#include "JobState.h"
#include "frmCopying.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <ftw.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Options {
    QString dir;
    int rounds = 7;
    int smallFiles = 20000;
    int smallMinKb = 1;
    int smallMaxKb = 16;
    int largeFiles = 4;
    int largeMb = 256;
    int sparseFiles = 4;
    int sparseMb = 1024; // each holding 1 MB of data in four pieces
};

// The job the copy loop reads: the two lists and the overwrite option.
class BenchJob : public JobState {
public:
    BenchJob() {
        ListSource = &m_sources;
        ListTarget = &m_targets;
        chkOverwrite = &m_overwrite;
    }
    QWidget* jobWindow() override { return &m_window; }

private:
    QWidget m_window;
    QListWidget m_sources, m_targets;
    QCheckBox m_overwrite;
};

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "copy_bench: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(2);
}

long peakKb() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Random bytes to cut file contents from, so no two files are alike.
const std::vector<char>& pool() {
    static const std::vector<char> bytes = [] {
        std::vector<char> b(2 << 20);
        QRandomGenerator gen(42);
        gen.fillRange(reinterpret_cast<quint32*>(b.data()), b.size() / sizeof(quint32));
        return b;
    }();
    return bytes;
}

void writeFile(const std::string& path, size_t size, size_t seed) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        die(path);
    const std::vector<char>& p = pool();
    size_t offset = (seed * 7919) % (p.size() / 2);
    for (size_t done = 0; done < size;) {
        const size_t chunk = std::min(size - done, p.size() / 2);
        const ssize_t n = ::write(fd, p.data() + offset, chunk);
        if (n <= 0)
            die(path);
        done += static_cast<size_t>(n);
        offset = (offset + 4099) % (p.size() / 2);
    }
    ::close(fd);
}

void makeSmallSet(const std::string& root, const Options& o) {
    // Ten folders of ten folders, the files spread over their hundred leaves.
    QRandomGenerator gen(7);
    std::filesystem::create_directories(root);
    for (int i = 0; i < o.smallFiles; ++i) {
        const int leaf = i % 100;
        const std::string dir = root + "/d" + std::to_string(leaf / 10) + "/e" + std::to_string(leaf % 10);
        if (i < 100)
            std::filesystem::create_directories(dir);
        const size_t size = static_cast<size_t>(gen.bounded(o.smallMinKb * 1024, o.smallMaxKb * 1024 + 1));
        writeFile(dir + "/f" + std::to_string(i) + ".dat", size, static_cast<size_t>(i));
    }
}

void makeLargeSet(const std::string& root, const Options& o) {
    std::filesystem::create_directories(root);
    for (int i = 0; i < o.largeFiles; ++i)
        writeFile(root + "/big" + std::to_string(i) + ".bin", static_cast<size_t>(o.largeMb) << 20,
                  static_cast<size_t>(i + 1));
}

void makeSparseSet(const std::string& root, const Options& o) {
    std::filesystem::create_directories(root);
    const std::vector<char>& p = pool();
    for (int i = 0; i < o.sparseFiles; ++i) {
        const std::string path = root + "/sparse" + std::to_string(i) + ".img";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            die(path);
        const off_t size = static_cast<off_t>(o.sparseMb) << 20;
        for (int piece = 0; piece < 4; ++piece)
            if (::pwrite(fd, p.data() + piece * 4096, 256 << 10, size / 4 * piece) != 256 << 10)
                die(path);
        if (::ftruncate(fd, size) != 0)
            die(path);
        ::close(fd);
    }
}

// Files, bytes and blocks below a folder, to check that a copy is whole and
// to see how much room it takes.
struct Tally {
    long files = 0;
    long long bytes = 0;
    long long blocks = 0; // not compared: each tool may lay the data out its own way
    bool operator==(const Tally& other) const { return files == other.files && bytes == other.bytes; }
};
Tally g_tally;
int tallyOne(const char*, const struct stat* st, int type, struct FTW*) {
    if (type == FTW_F) {
        ++g_tally.files;
        g_tally.bytes += st->st_size;
        g_tally.blocks += st->st_blocks;
    }
    return 0;
}
Tally tally(const std::string& root) {
    g_tally = {};
    ::nftw(root.c_str(), tallyOne, 64, FTW_PHYS);
    return g_tally;
}

// A reference tool: its name as printed and its command before the two
// paths; run once per target one after the other, or all at once.
struct Tool {
    std::string name;
    std::vector<std::string> command;
    bool sideBySide = false;
};

bool installed(const char* program) {
    const std::string probe = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

pid_t startTool(const Tool& tool, const std::string& source, const std::string& targetFolder) {
    std::vector<std::string> args = tool.command;
    args.push_back(source);
    args.push_back(targetFolder + "/");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        die(tool.name);
    return pid;
}

void waitForTool(const Tool& tool, pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "copy_bench: %s failed\n", tool.name.c_str());
        std::exit(2);
    }
}

void freshTargets(const std::vector<std::string>& targets) {
    for (const std::string& t : targets) {
        std::filesystem::remove_all(t);
        std::filesystem::create_directories(t);
    }
    ::sync(); // start each timing with no writeback pending from the last
}

double timeOurs(const std::string& source, const std::vector<std::string>& targets, bool inTurn) {
    BenchJob job;
    job.copyTargetsInTurn = inTurn;
    job.ListSource->addItem(QString::fromStdString(source));
    for (const std::string& t : targets)
        job.ListTarget->addItem(QString::fromStdString(t));
    frmCopying form(job, nullptr);
    const auto start = std::chrono::steady_clock::now();
    form.Timer1_Timer();
    const double took = seconds(std::chrono::steady_clock::now() - start);
    const QString first = form.ListCopied->item(0)->text();
    if (!first.startsWith(QStringLiteral("Copied: "))) {
        std::fprintf(stderr, "copy_bench: our copy failed: %s\n", qPrintable(first));
        std::exit(2);
    }
    return took;
}

double timeTool(const Tool& tool, const std::string& source, const std::vector<std::string>& targets) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> running;
    for (const std::string& t : targets) {
        running.push_back(startTool(tool, source, t));
        if (!tool.sideBySide)
            waitForTool(tool, running.back());
    }
    if (tool.sideBySide)
        for (const pid_t pid : running)
            waitForTool(tool, pid);
    return seconds(std::chrono::steady_clock::now() - start);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int cores() {
    return static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
}

// Copies a set into three targets, one in each of the places: ours at once
// (column 0), ours in turn (column 1), then each tool.
void benchSet(const char* label, const std::vector<std::string>& places, const std::string& source,
              const Options& o, const std::vector<Tool>& tools) {
    const std::string name = std::filesystem::path(source).filename();
    const Tally expected = tally(source);
    constexpr size_t AtOnce = 0, InTurn = 1, Ours = 2;
    const size_t columns = tools.size() + Ours;
    std::vector<std::vector<std::string>> targets(columns);
    for (size_t c = 0; c < columns; ++c)
        for (const std::string& place : places)
            targets[c].push_back(place + "/t" + std::to_string(c));
    const auto columnName = [&](size_t c) {
        return c == AtOnce   ? std::string("at once")
               : c == InTurn ? std::string("in turn")
                             : tools[c - Ours].name;
    };
    std::vector<std::vector<double>> times(columns), atOnceRatios(columns), inTurnRatios(columns);
    std::vector<long long> blocks(columns);
    const long peakBefore = peakKb();
    for (int round = 0; round < o.rounds; ++round) {
        std::vector<double> took(columns);
        for (size_t turn = 0; turn < columns; ++turn) {
            const size_t c = (turn + static_cast<size_t>(round)) % columns;
            freshTargets(targets[c]);
            took[c] = c < Ours ? timeOurs(source, targets[c], c == InTurn)
                               : timeTool(tools[c - Ours], source, targets[c]);
            blocks[c] = 0;
            for (const std::string& t : targets[c]) {
                const Tally copied = tally(t + "/" + name);
                if (!(copied == expected)) {
                    std::fprintf(stderr, "copy_bench: the copy in %s is not whole\n", t.c_str());
                    std::exit(2);
                }
                blocks[c] += copied.blocks;
            }
            for (const std::string& t : targets[c])
                std::filesystem::remove_all(t);
        }
        std::printf("  %s round %d:", label, round + 1);
        for (size_t c = 0; c < columns; ++c) {
            times[c].push_back(took[c]);
            atOnceRatios[c].push_back(took[AtOnce] / took[c]);
            inTurnRatios[c].push_back(took[InTurn] / took[c]);
            std::printf("%s %s %.3f s", c == 0 ? "" : ",", columnName(c).c_str(), took[c]);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("%s: %ld files, %.1f MB (%.1f MB on disk), x3 targets, %d cores, median times and ratios "
                "of ours at once and in turn to each tool:\n",
                label, expected.files, expected.bytes / 1048576.0, expected.blocks * 512 / 1048576.0,
                cores());
    for (size_t c = 0; c < columns; ++c) {
        std::printf("  %-10s %8.3f s", columnName(c).c_str(), median(times[c]));
        if (c >= Ours) {
            const double atOnce = median(atOnceRatios[c]), inTurn = median(inTurnRatios[c]);
            std::printf("  at once %.3f, in turn %.3f", atOnce, inTurn);
            if (c == Ours)
                std::printf(" (goals <= 0.6: %s, <= 1.15: %s)", atOnce <= 0.6 ? "met" : "missed",
                            inTurn <= 1.15 ? "met" : "missed");
            if (tools[c - Ours].sideBySide)
                std::printf(" (goal at once <= 1.0: %s)", atOnce <= 1.0 ? "met" : "missed");
        }
        std::printf("  copies take %.1f MB\n", blocks[c] * 512 / 1048576.0);
    }
    std::printf("  peak memory %ld KB before, %ld KB after\n", peakBefore, peakKb());
    std::fflush(stdout);
}

// Three tmpfs mounts for the targets, when this process may mount; gone with it.
class SeparateFileSystems {
public:
    SeparateFileSystems(const std::string& base, unsigned long long bytes) {
        const std::string options = "size=" + std::to_string(bytes);
        for (int i = 1; i <= 3; ++i) {
            const std::string at = base + "/fs" + std::to_string(i);
            std::filesystem::create_directories(at);
            if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) {
                m_why = std::string("cannot mount tmpfs: ") + std::strerror(errno);
                break;
            }
            m_places.push_back(at);
        }
        if (!m_why.empty())
            unmount();
    }
    ~SeparateFileSystems() { unmount(); }
    const std::vector<std::string>& places() const { return m_places; }
    const std::string& why() const { return m_why; }

private:
    void unmount() {
        for (const std::string& at : m_places)
            ::umount2(at.c_str(), MNT_DETACH);
        m_places.clear();
    }
    std::vector<std::string> m_places;
    std::string m_why;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    Options o;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString key = args[i];
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "copy_bench: %s needs a value\n", qPrintable(key));
            return 2;
        }
        const QString value = args[++i];
        if (key == "--dir")
            o.dir = value;
        else if (key == "--rounds")
            o.rounds = value.toInt();
        else if (key == "--small-files")
            o.smallFiles = value.toInt();
        else if (key == "--small-min-kb")
            o.smallMinKb = value.toInt();
        else if (key == "--small-max-kb")
            o.smallMaxKb = value.toInt();
        else if (key == "--large-files")
            o.largeFiles = value.toInt();
        else if (key == "--large-mb")
            o.largeMb = value.toInt();
        else if (key == "--sparse-files")
            o.sparseFiles = value.toInt();
        else if (key == "--sparse-mb")
            o.sparseMb = value.toInt();
        else {
            std::fprintf(stderr, "copy_bench: unknown option %s\n", qPrintable(key));
            return 2;
        }
    }
    if (o.rounds < 1 || o.smallFiles < 1 || o.largeFiles < 1 || o.largeMb < 1 || o.sparseFiles < 1 ||
        o.sparseMb < 1 || o.smallMinKb < 0 || o.smallMaxKb < o.smallMinKb) {
        std::fprintf(stderr, "copy_bench: bad sizes\n");
        return 2;
    }

    QTemporaryDir work(o.dir.isEmpty() ? QDir::tempPath() + "/copy_bench-XXXXXX"
                                       : o.dir + "/copy_bench-XXXXXX");
    if (!work.isValid())
        die("temporary folder");
    const std::string root = work.path().toStdString();
    std::printf("copy_bench in %s: %d rounds\n", root.c_str(), o.rounds);
    // One tiny run first, so what the window and the toolkit load once is not
    // counted against the first data set.
    std::filesystem::create_directories(root + "/warm/data");
    writeFile(root + "/warm/data/f", 1000, 0);
    freshTargets({root + "/warm/t"});
    timeOurs(root + "/warm/data", {root + "/warm/t"}, false);
    std::filesystem::remove_all(root + "/warm");
    std::printf("peak memory after warming up: %ld KB\n", peakKb());

    std::vector<Tool> tools = {
        {"cp -r", {"cp", "-r"}}, {"cp -a", {"cp", "-a"}}, {"3x cp -a", {"cp", "-a"}, true}};
    if (installed("rsync"))
        tools.push_back({"rsync -a", {"rsync", "-a"}});
    else
        std::printf("rsync is not installed: no rsync column\n");

    std::printf("%d cores\n", cores());

    // The targets: three folders on one disk; for the small and the large set
    // also three file systems of their own, each with room for one copy.
    const std::vector<std::string> oneDisk = {root + "/t1", root + "/t2", root + "/t3"};
    const unsigned long long largeBytes =
        static_cast<unsigned long long>(o.largeFiles) * (static_cast<unsigned long long>(o.largeMb) << 20);
    const unsigned long long smallBytes =
        static_cast<unsigned long long>(o.smallFiles) * (o.smallMaxKb + 4) * 1024;
    const unsigned long long room = std::max(largeBytes, smallBytes) * 11 / 10 + (64ULL << 20);
    std::unique_ptr<SeparateFileSystems> separate;
    if (::geteuid() == 0)
        separate = std::make_unique<SeparateFileSystems>(root + "/mounts", room);
    const auto onEach = [&](const char* label, const std::string& source, bool apart) {
        benchSet(label, oneDisk, source, o, tools);
        if (apart && separate && separate->why().empty())
            benchSet((std::string(label) + ", 3 file systems").c_str(), separate->places(), source, o, tools);
    };

    makeSmallSet(root + "/small/data", o);
    ::sync();
    onEach("small files", root + "/small/data", true);
    std::filesystem::remove_all(root + "/small");

    makeLargeSet(root + "/large/data", o);
    ::sync();
    onEach("large files", root + "/large/data", true);
    std::filesystem::remove_all(root + "/large");

    makeSparseSet(root + "/sparse/data", o);
    ::sync();
    onEach("sparse files", root + "/sparse/data", false);
    std::filesystem::remove_all(root + "/sparse");

    if (!separate)
        std::printf("3 file systems: skipped (mounting needs root)\n");
    else if (!separate->why().empty())
        std::printf("3 file systems: skipped (%s)\n", separate->why().c_str());
    return 0;
}

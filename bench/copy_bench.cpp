// Copy speed against `cp -r`, measured in one run on the same data.
//
// Two data sets: many small files in nested folders, and a few large files.
// Each round copies a set into three fresh target folders three ways: with the
// real copy loop (offscreen) taking the source to its targets at once, with
// it taking them one after the other, and with `cp -r` once per target; the
// order turns from round to round. Prints each set's median ratios of our
// times to cp's, the core count, and the process's peak memory before and
// after each set. Run as root, it does both sets again with the three targets
// on three file systems of their own (tmpfs mounts).
//
//   copy_bench [--dir PATH] [--rounds N] [--small-files N] [--small-min-kb N]
//              [--small-max-kb N] [--large-files N] [--large-mb N]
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

// Files and bytes below a folder, to check that a copy is whole.
struct Tally {
    long files = 0;
    long long bytes = 0;
    bool operator==(const Tally&) const = default;
};
Tally g_tally;
int tallyOne(const char*, const struct stat* st, int type, struct FTW*) {
    if (type == FTW_F) {
        ++g_tally.files;
        g_tally.bytes += st->st_size;
    }
    return 0;
}
Tally tally(const std::string& root) {
    g_tally = {};
    ::nftw(root.c_str(), tallyOne, 64, FTW_PHYS);
    return g_tally;
}

void runCp(const std::string& source, const std::string& targetFolder) {
    std::vector<std::string> args = {"cp", "-r", source, targetFolder + "/"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (::posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0)
        die("cp");
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "copy_bench: cp failed\n");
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

double timeCp(const std::string& source, const std::vector<std::string>& targets) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& t : targets)
        runCp(source, t);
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

// The three ways a round copies a set.
enum Way { AtOnce, InTurn, Cp, Ways };
const char* const wayNames[Ways] = {"at-once", "in-turn", "cp"};

// Copies a set into three targets, one in each of the places, the three ways.
void benchSet(const char* label, const std::vector<std::string>& places, const std::string& source,
              const Options& o) {
    const std::string name = std::filesystem::path(source).filename();
    const Tally expected = tally(source);
    std::vector<double> times[Ways], atOnceRatios, inTurnRatios;
    const long peakBefore = peakKb();
    for (int round = 0; round < o.rounds; ++round) {
        double took[Ways] = {};
        for (int turn = 0; turn < Ways; ++turn) {
            const Way way = static_cast<Way>((round + turn) % Ways);
            std::vector<std::string> targets;
            for (const std::string& place : places)
                targets.push_back(place + "/" + wayNames[way]);
            freshTargets(targets);
            took[way] = way == Cp ? timeCp(source, targets) : timeOurs(source, targets, way == InTurn);
            for (const std::string& t : targets)
                if (!(tally(t + "/" + name) == expected)) {
                    std::fprintf(stderr, "copy_bench: the %s copy in %s is not whole\n", wayNames[way],
                                 t.c_str());
                    std::exit(2);
                }
            for (const std::string& t : targets)
                std::filesystem::remove_all(t);
        }
        for (int way = 0; way < Ways; ++way)
            times[way].push_back(took[way]);
        atOnceRatios.push_back(took[AtOnce] / took[Cp]);
        inTurnRatios.push_back(took[InTurn] / took[Cp]);
        std::printf("  %s round %d: at once %.3f s, in turn %.3f s, cp %.3f s\n", label, round + 1,
                    took[AtOnce], took[InTurn], took[Cp]);
        std::fflush(stdout);
    }
    const double atOnce = median(atOnceRatios);
    std::printf("%s: %ld files, %.1f MB, x3 targets: median at once %.3f s, in turn %.3f s, cp %.3f s; "
                "ratio to cp: at once %.3f (goal <= 0.6: %s), in turn %.3f (goal <= 1.15); %d cores; "
                "peak memory %ld KB before, %ld KB after\n",
                label, expected.files, expected.bytes / 1048576.0, median(times[AtOnce]),
                median(times[InTurn]), median(times[Cp]), atOnce, atOnce <= 0.6 ? "met" : "missed",
                median(inTurnRatios), cores(), peakBefore, peakKb());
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
        else {
            std::fprintf(stderr, "copy_bench: unknown option %s\n", qPrintable(key));
            return 2;
        }
    }
    if (o.rounds < 1 || o.smallFiles < 1 || o.largeFiles < 1 || o.largeMb < 1 || o.smallMinKb < 0 ||
        o.smallMaxKb < o.smallMinKb) {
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

    std::printf("%d cores\n", cores());

    // The targets: three folders on one disk, then on three file systems of their own.
    const std::vector<std::string> oneDisk = {root + "/t1", root + "/t2", root + "/t3"};
    const unsigned long long largeBytes =
        static_cast<unsigned long long>(o.largeFiles) * (static_cast<unsigned long long>(o.largeMb) << 20);
    const unsigned long long smallBytes =
        static_cast<unsigned long long>(o.smallFiles) * (o.smallMaxKb + 4) * 1024;
    const unsigned long long room = std::max(largeBytes, smallBytes) * 11 / 10 + (64ULL << 20);
    std::unique_ptr<SeparateFileSystems> separate;
    if (::geteuid() == 0)
        separate = std::make_unique<SeparateFileSystems>(root + "/mounts", room);
    const auto onEach = [&](const char* label, const std::string& source) {
        benchSet(label, oneDisk, source, o);
        if (separate && separate->why().empty())
            benchSet((std::string(label) + ", 3 file systems").c_str(), separate->places(), source, o);
    };

    makeSmallSet(root + "/small/data", o);
    ::sync();
    onEach("small files", root + "/small/data");
    std::filesystem::remove_all(root + "/small");

    makeLargeSet(root + "/large/data", o);
    ::sync();
    onEach("large files", root + "/large/data");
    std::filesystem::remove_all(root + "/large");

    if (!separate)
        std::printf("3 file systems: skipped (mounting needs root)\n");
    else if (!separate->why().empty())
        std::printf("3 file systems: skipped (%s)\n", separate->why().c_str());
    return 0;
}

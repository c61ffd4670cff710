// The job file reader on any bytes: it must take every "Source|" and "Target|"
// line whole, pass over the rest, and whatever it read must save and read back
// the same.
#include "Error.h"
#include "JobDouble.h"
#include "JobFile.h"
#include "JobLines.h"
#include "ListEntries.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir* g_dir = nullptr;
JobDouble* g_job = nullptr;

// The lines found another way: every line end made a LF, then cut at LFs.
QList<QByteArray> plainLines(QByteArray bytes) {
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "jobfile_fuzz: %s\n", what);
        std::abort();
    }
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the input file");
    check(file.write(bytes) == bytes.size(), "cannot write the input file");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv); // lives as long as the fuzzer
    // Saving syncs the file to disk; in memory that costs nothing.
    g_dir = QDir(QStringLiteral("/dev/shm")).exists()
                ? new QTemporaryDir(QStringLiteral("/dev/shm/jobfile_fuzz-XXXXXX"))
                : new QTemporaryDir;
    g_job = new JobDouble;
    // The fuzzer ends with exit(); the folder goes with it.
    std::atexit([] { delete g_dir; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> lines = plainLines(bytes);

    // Fed whole or a byte at a time, the splitter finds the same lines.
    for (const qsizetype chunk : {qsizetype(1), bytes.size() + 1}) {
        QList<QByteArray> found;
        const auto take = [&](QByteArrayView line) { found << line.toByteArray(); };
        JobLineSplitter splitter;
        for (qsizetype at = 0; at < bytes.size(); at += chunk)
            splitter.feed(bytes.constData() + at, std::min(chunk, bytes.size() - at), take);
        splitter.finish(take);
        check(found == lines, "the splitter found other lines");
    }

    QStringList sources;
    QStringList targets;
    for (const QByteArray& line : lines) {
        // A line longer than 32,767 characters is no entry.
        if (QString::fromUtf8(line).size() > 32767)
            continue;
        if (line.startsWith("Source|"))
            sources << QString::fromUtf8(line.mid(7));
        else if (line.startsWith("Target|"))
            targets << QString::fromUtf8(line.mid(7));
    }
    JobDouble& job = *g_job;
    const QString in = g_dir->filePath(QStringLiteral("in.tlwf"));
    writeFile(in, bytes);
    LoadJobFile(job, in);
    check(entries(job.ListSource) == sources, "other sources read");
    check(entries(job.ListTarget) == targets, "other targets read");

    // What was read holds no line break, so it saves and reads back unchanged.
    job.strCurrentFile = g_dir->filePath(QStringLiteral("out.tlwf"));
    try {
        SaveJobFile(job, job.strCurrentFile);
    } catch (const TlwError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        check(false, "what was read cannot be saved");
    }
    LoadJobFile(job, job.strCurrentFile);
    check(entries(job.ListSource) == sources, "sources changed in a save and read back");
    check(entries(job.ListTarget) == targets, "targets changed in a save and read back");
    return 0;
}

#include "JobFile.h"
#include "JobNames.h"

#include "CodePage.h"
#include "Error.h"
#include "EventPump.h"
#include "JobLines.h"
#include "JobState.h"
#include "PathParts.h"

#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSaveFile>
#include <QStringList>
#include <QWidget>
#include <cerrno>
#include <memory>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr qint64 ReadChunk = 64 * 1024;

// No path that a list can hold on Windows is longer, so a longer line is no
// entry. In the system's code page a character takes at most three bytes, so a
// line of more bytes than this is too long before it is decoded.
constexpr qsizetype MaxJobLineChars = 32767;
constexpr qsizetype MaxJobLineBytes = 3 * MaxJobLineChars;

// Opens path for reading if it is a regular file. A named pipe, a device or a
// folder is no job file: it could keep the reader waiting or never end.
bool openRegularFile(QFile& file, const QString& path) {
#ifdef _WIN32
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
#else
    // Without O_NONBLOCK, opening a pipe would wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#endif
}

// The reason a file call failed: the system's number where it left one, and
// the file's own words.
TlwError fileError(const QFileDevice& file, int err) {
    const int number = err != 0 ? TlwError::fromErrno(err).Number : ErrNo::PermissionDenied;
    return {number, file.errorString()};
}

void refuseLineBreaks(const QListWidget* list) {
    for (int i = 0, n = list->count(); i < n; ++i) {
        const QString text = list->item(i)->text();
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
            throw TlwError(ErrNo::InvalidProcedureCall,
                           QStringLiteral("the entry \"%1\" holds a line break, which a job file cannot hold")
                               .arg(text));
    }
}

void writeLines(QFileDevice& file, const QListWidget* list, const char* keyword,
                const JobFileCodePage& codePage) {
    const int count = list->count();
    for (int i = 0; i < count; ++i) {
        const QListWidgetItem* item = list->item(i);
        if (!item)
            throw TlwError::of(ErrNo::SubscriptOutOfRange);
        QByteArray line = keyword;
        line += codePage.toBytes(item->text());
        line += "\r\n";
        errno = 0;
        if (file.write(line) != line.size())
            throw fileError(file, errno);
        DoEvents();
    }
}

void writeJob(QFileDevice& file, const JobState& job, const JobFileCodePage& codePage) {
    writeLines(file, job.ListSource, "Source|", codePage);
    writeLines(file, job.ListTarget, "Target|", codePage);
}

// Where no new file may be made in the folder, the temporary file can't be made
// beside the job file; a job file that exists and may be written is then
// written in place. Gives false, writing nothing, when it can't be opened.
bool writeInPlace(const QString& path, const JobState& job, const JobFileCodePage& codePage) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::ExistingOnly))
        return false;
    writeJob(file, job, codePage);
    errno = 0;
    if (!file.flush())
        throw fileError(file, errno);
#ifndef _WIN32
    // A full disk may show only when the data reaches it.
    if (::fsync(file.handle()) != 0)
        throw TlwError::fromErrno(errno, path);
#endif
    return true;
}

} // namespace

QString JobWindowTitle(const QString& file) {
    return JobTitle(GetPathPart(file, 1));
}

JobFileCodePage systemCodePage() {
    return {&toAnsi, &fromAnsi};
}

void SaveJobFile(JobState& job, const QString& path, const JobFileCodePage& codePage) {
    // User input waits until the file is written, so no command can change the
    // lists or start another job file meanwhile.
    UserInputHold hold;
    refuseLineBreaks(job.ListSource);
    refuseLineBreaks(job.ListTarget);

    std::unique_ptr<QSaveFile> file =
        job.openJobFileForWriting ? job.openJobFileForWriting(path) : std::make_unique<QSaveFile>(path);
    errno = 0;
    if (file->open(QIODevice::WriteOnly)) {
        writeJob(*file, job, codePage);
        errno = 0;
        if (!file->commit())
            throw fileError(*file, errno);
    } else {
        const int err = errno;
        const bool folderRefused = err == EACCES || err == EPERM;
        if (!folderRefused || !writeInPlace(path, job, codePage))
            throw fileError(*file, err);
    }

    job.jobWindow()->setWindowTitle(JobWindowTitle(job.strCurrentFile));
}

void LoadJobFile(JobState& job, const QString& path, const JobFileCodePage& codePage) {
    UserInputHold hold;
    QFile file;
    const bool opened = openRegularFile(file, path);
    job.ListSource->clear();
    job.ListTarget->clear();
    if (!opened)
        return;

    // The entries reach the lists in one step at the end: a list laid out
    // again after every line would make a long job quadratic.
    QStringList sources;
    QStringList targets;
    const auto takeLine = [&](QByteArrayView line) {
        const JobLineKind kind = jobLineKind(line);
        if (kind != JobLineKind::Other) {
            const QByteArrayView entry = line.sliced(JobLinePrefixSize);
            QString text = codePage.fromBytes(QByteArray::fromRawData(entry.data(), entry.size()));
            if (JobLinePrefixSize + text.size() <= MaxJobLineChars)
                (kind == JobLineKind::Source ? sources : targets).append(std::move(text));
        }
        DoEvents();
    };

    JobLineSplitter lines(MaxJobLineBytes);
    QByteArray chunk(ReadChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), ReadChunk);
        if (got < 0)
            break; // a failed read keeps what came before; the line it cut is lost
        if (got == 0) {
            lines.finish(takeLine);
            break;
        }
        lines.feed(chunk.constData(), got, takeLine);
    }
    job.ListSource->addItems(sources);
    job.ListTarget->addItems(targets);
}

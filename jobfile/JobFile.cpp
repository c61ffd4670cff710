#include "JobFile.h"
#include "JobNames.h"

#include "CodePage.h"
#include "Error.h"
#include "EventPump.h"
#include "FileHandle.h"
#include "JobLines.h"
#include "JobState.h"
#include "PathParts.h"
#include "ReplaceFile.h"

#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QStringList>
#include <QWidget>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr qint64 ReadChunk = qint64{64} * 1024;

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

void refuseLineBreaks(const QListWidget* list) {
    for (int i = 0, n = list->count(); i < n; ++i) {
        const QString text = list->item(i)->text();
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
            throw TlwError(ErrNo::InvalidProcedureCall,
                           QStringLiteral("the entry \"%1\" holds a line break, which a job file cannot hold")
                               .arg(text));
    }
}

// The lines go out in blocks, so that a long job takes few system calls.
constexpr qsizetype WriteBlock = qsizetype{64} * 1024;

void writeJob(FileCalls& calls, int fd, const JobState& job, const JobFileCodePage& codePage) {
    QByteArray block;
    const auto flush = [&] {
        if (const int err = calls.writeAll(fd, block.constData(), static_cast<size_t>(block.size())))
            throw TlwError::fromErrno(err);
        block.resize(0);
    };
    for (const auto& [list, keyword] :
         {std::pair{job.ListSource, "Source|"}, std::pair{job.ListTarget, "Target|"}}) {
        for (int i = 0, count = list->count(); i < count; ++i) {
            const QListWidgetItem* item = list->item(i);
            if (!item)
                throw TlwError::of(ErrNo::SubscriptOutOfRange);
            block += keyword;
            block += codePage.toBytes(item->text());
            block += "\r\n";
            if (block.size() >= WriteBlock)
                flush();
            DoEvents();
        }
    }
    flush();
}

// The file that a link at path leads to, through a chain of links: the job
// file is replaced there and the link stays a link. A dangling link leads to
// the file it names, which the save makes.
QByteArray followLinks(QByteArray path) {
    for (int hop = 0; hop < 40; ++hop) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), target, sizeof target);
        if (n <= 0 || n == static_cast<ssize_t>(sizeof target))
            break;
        QByteArray next(target, n);
        if (!next.startsWith('/'))
            next.prepend(path.left(path.lastIndexOf('/') + 1));
        path = std::move(next);
    }
    return path;
}

// What stands at a path in place of a regular file, in the user's words.
QString kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("something");
}

// A job goes only into a regular file: a device or a pipe would swallow it,
// and a rename beside one would put a plain file in place of the node. The
// caller names the path it saved to; the file a link led to is named here.
TlwError notRegular(const QByteArray& target, const QString& path, mode_t mode) {
    QString what = kindOf(mode) + QStringLiteral(", not a regular file");
    if (target != QFile::encodeName(path))
        what.prepend(QFile::decodeName(target) + QStringLiteral(": "));
    return TlwError(ErrNo::PermissionDenied, what);
}

// Where no new file may be made in the folder, nothing can be written beside
// the job file; a job file that exists and may be written is then written in
// place. Gives false, writing nothing, when it can't be opened.
bool writeInPlace(FileCalls& calls, const QByteArray& path, const QString& shownPath, const JobState& job,
                  const JobFileCodePage& codePage) {
    // O_NONBLOCK: a named pipe there must not hold the program until someone
    // reads it. No O_TRUNC: the job overwrites the old one in its own blocks
    // and the rest is cut off after, so a disk that fills up part way finds
    // less of the old file gone.
    FileHandle file(calls.sysOpenAt(AT_FDCWD, path.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK, 0));
    if (!file.ok())
        return false;
    // The path was a regular file when looked at; it may not be any more.
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        throw TlwError::fromErrno(errno);
    if (!S_ISREG(st.st_mode))
        throw notRegular(path, shownPath, st.st_mode);
    writeJob(calls, file.get(), job, codePage);
    const off_t length = ::lseek(file.get(), 0, SEEK_CUR);
    if (length < 0 || ::ftruncate(file.get(), length) != 0)
        throw TlwError::fromErrno(errno);
    // A full disk may show only when the data reaches it.
    if (calls.sysFsync(file.get()) != 0 || !file.close())
        throw TlwError::fromErrno(errno);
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

    FileCalls& calls = job.jobFileCalls ? *job.jobFileCalls : FileCalls::real();
    const QByteArray target = followLinks(QFile::encodeName(path));
    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        throw notRegular(target, path, existing.st_mode);
    // A file the user may not write is refused first: a rename beside it would
    // get past that, and so would the write in place below.
    if (exists && calls.sysAccessWrite(target.constData()) != 0)
        throw TlwError::fromErrno(errno);
    ReplaceFile file(calls);
    const int err = file.open(target.constData(), exists ? 0600 : 0666);
    if (err == 0) {
        if (exists)
            (void)::fchmod(file.fd(), existing.st_mode & 0777); // the old file's permissions
        writeJob(calls, file.fd(), job, codePage);
        if (const int e = file.commit(true, ReplaceFile::Sync::BeforeRename))
            throw TlwError::fromErrno(e);
    } else {
        const bool folderRefused = err == EACCES || err == EPERM;
        if (!folderRefused || !writeInPlace(calls, target, path, job, codePage))
            throw TlwError::fromErrno(err);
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

#include "JobFile.h"

#include "CodePage.h"
#include "Error.h"
#include "EventPump.h"
#include "JobLines.h"
#include "JobState.h"
#include "PathParts.h"

#include <QFile>
#include <QListWidget>
#include <QSaveFile>
#include <QStringList>
#include <QWidget>
#include <cerrno>
#include <memory>
#include <utility>

namespace {

constexpr qint64 ReadChunk = 64 * 1024;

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

void writeLines(QSaveFile& file, const QListWidget* list, const char* keyword,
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

} // namespace

QString JobWindowTitle(const QString& file) {
    return GetPathPart(file, 1) + QStringLiteral(" - Tallowind");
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
    if (!file->open(QIODevice::WriteOnly))
        throw fileError(*file, errno);
    writeLines(*file, job.ListSource, "Source|", codePage);
    writeLines(*file, job.ListTarget, "Target|", codePage);
    errno = 0;
    if (!file->commit())
        throw fileError(*file, errno);

    job.jobWindow()->setWindowTitle(JobWindowTitle(job.strCurrentFile));
}

void LoadJobFile(JobState& job, const QString& path, const JobFileCodePage& codePage) {
    UserInputHold hold;
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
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
            (kind == JobLineKind::Source ? sources : targets).append(std::move(text));
        }
        DoEvents();
    };

    JobLineSplitter lines;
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

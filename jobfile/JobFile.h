#pragma once

#include <QByteArray>
#include <QString>

class JobState;

// The text code page a job file is kept in: the system's, unless a caller
// names another (the tests show the "?" rule with a single-byte one).
struct JobFileCodePage {
    QByteArray (*toBytes)(const QString& text);
    QString (*fromBytes)(const QByteArray& bytes);
};
JobFileCodePage systemCodePage();

// The main window's title for a job kept in file: the file's name up to its
// first dot, then " - Tallowind". Raises error 9 for a name ending in a separator.
QString JobWindowTitle(const QString& file);

// Writes both lists to the job file at path, one "Source|" or "Target|" line
// per entry, each ended by CR LF, then titles the window after the current job
// file. The lines go to a temporary file beside path that replaces it only once
// complete, so a failure leaves any old file as it was. An entry that holds a
// line break cannot be stored, and is refused before anything is written.
// Raises a TlwError on failure; shows nothing itself.
void SaveJobFile(JobState& job, const QString& path, const JobFileCodePage& codePage = systemCodePage());

// Replaces both lists with the entries of the job file at path. Both lists are
// cleared first, even when the file cannot be opened; lines it cannot use are
// passed over, and a failed read keeps what was read before it. Never fails.
void LoadJobFile(JobState& job, const QString& path, const JobFileCodePage& codePage = systemCodePage());

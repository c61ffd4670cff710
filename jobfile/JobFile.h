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
// file. The lines go to a new file beside path (ReplaceFile) that is synced and
// replaces it only once complete, so a failure leaves any old file as it was.
// A link at path is followed, and a file replaced keeps its permission bits;
// anything else that stands there (a device, a pipe, a socket, a folder) is
// refused before anything is written.
// Where the folder lets no new file be made, a job file that exists and may be
// written is written in place instead. An entry that holds a line break cannot be stored, and is
// refused before anything is written. Raises a TlwError on failure; shows
// nothing itself.
void SaveJobFile(JobState& job, const QString& path, const JobFileCodePage& codePage = systemCodePage());

// Replaces both lists with the entries of the job file at path. Both lists are
// cleared first, even when the file cannot be opened; anything but a regular
// file counts as one that cannot be opened. Lines it cannot use, and lines
// longer than 32,767 characters, are passed over; a failed read keeps what was
// read before it. Memory grows with the entries kept, not with the file.
// Never fails.
void LoadJobFile(JobState& job, const QString& path, const JobFileCodePage& codePage = systemCodePage());

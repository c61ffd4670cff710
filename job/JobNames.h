#pragma once

#include <QString>

// The name a job carries until it is saved to or opened from a file.
inline const QString UntitledJob = QStringLiteral("Untitled");

// The extension every job file gets.
inline const QString JobFileExtension = QStringLiteral(".tlwf");

// The main window's title for a job of the given name.
inline QString JobTitle(const QString& jobName) {
    return jobName + QStringLiteral(" - Tallowind");
}

#pragma once

#include "ListEntries.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// Runs events until the condition holds or the deadline passes; true when it held.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Everything in a folder (hidden entries included), by name.
inline QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// The number of the error the call raises; 0 when it raises none.
int errorNumberOf(const std::function<void()>& call);
// What the call gives, or "<error n>" when it raises error n.
QString textOrError(const std::function<QString()>& call);

// A temporary folder with helpers to lay out a small tree of files.
class TempTree {
public:
    TempTree();
    QString path() const { return m_dir.path(); }
    QString operator/(const QString& rel) const { return m_dir.filePath(rel); }
    // Writes a file (making its folders), returns its full path.
    QString file(const QString& rel, const QByteArray& content = "x");
    QString folder(const QString& rel);
    static QByteArray read(const QString& fullPath);

private:
    QTemporaryDir m_dir;
};

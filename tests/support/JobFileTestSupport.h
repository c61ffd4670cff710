#pragma once

#include "TestSupport.h"

#include <QDir>
#include <QListWidget>
#include <QSaveFile>
#include <QStringList>

inline void setEntries(QListWidget* list, const QStringList& items) {
    list->clear();
    list->addItems(items);
}

inline QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// A job file whose writes fail once a given number of bytes has gone through,
// as a full disk would.
class FailingSaveFile : public QSaveFile {
public:
    FailingSaveFile(const QString& path, qint64 room) : QSaveFile(path), m_room(room) {}

protected:
    qint64 writeData(const char* data, qint64 len) override {
        if (len > m_room) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        m_room -= len;
        return QSaveFile::writeData(data, len);
    }

private:
    qint64 m_room;
};

#pragma once

#include "TestSupport.h"

#include <QSaveFile>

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

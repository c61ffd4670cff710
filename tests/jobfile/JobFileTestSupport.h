/*
 * Helpers for job-file tests: replace a list widget's entries, and list every entry name in a
 * folder except "." and "..".
 */
#pragma once

#include "TestSupport.h"

#include <QDir>
#include <QListWidget>
#include <QStringList>

inline void setEntries(QListWidget* list, const QStringList& items) {
    list->clear();
    list->addItems(items);
}

inline QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

#pragma once

#include <QListWidget>
#include <QStringList>

// The entries of a list, top to bottom.
inline QStringList entries(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Replaces the entries of a list.
inline void setEntries(QListWidget* list, const QStringList& items) {
    list->clear();
    list->addItems(items);
}

#pragma once

#include "TestSupport.h"

#include "ScriptedPrompts.h"
#include "frmMain.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QStringList>

// The source list or the target list of a main window.
inline QListWidget* listOf(frmMain& w, bool source) {
    return source ? w.ListSource : w.ListTarget;
}

// The row of the selected entry, or -1.
inline int selectedRow(const QListWidget* list) {
    const auto selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

// Fills a list and selects one row (-1: none).
inline void fill(QListWidget* list, const QStringList& items, int selected) {
    list->clear();
    list->addItems(items);
    if (selected >= 0)
        list->setCurrentRow(selected);
}

// A press and release of a mouse button on the list's viewport.
inline void click(QListWidget* list, Qt::MouseButton button, QPoint at,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* viewport = list->viewport();
    const QPointF global(viewport->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, button, button, modifiers);
    QCoreApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, button, Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(viewport, &release);
}

// A key press and release on the list.
inline void key(QListWidget* list, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers);
    QCoreApplication::sendEvent(list, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers);
    QCoreApplication::sendEvent(list, &release);
}

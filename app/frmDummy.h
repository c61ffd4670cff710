#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

// A hidden window that only carries the timer which ends the program once the
// main window has closed. It is never shown.
class frmDummy : public QWidget {
    Q_OBJECT
public:
    frmDummy(QWidget* mainWindow, std::function<void()> endProgram);

    QTimer* Timer1 = nullptr;

private:
    void Timer1_Timer();

    QPointer<QWidget> m_mainWindow;
    std::function<void()> m_endProgram;
};

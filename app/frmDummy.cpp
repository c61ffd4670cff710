#include "frmDummy.h"

#include "Twips.h"

frmDummy::frmDummy(QWidget* mainWindow, std::function<void()> endProgram)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), m_mainWindow(mainWindow),
      m_endProgram(std::move(endProgram)) {
    setObjectName(QStringLiteral("frmDummy"));
    resize(twipsToPixels(1170), twipsToPixels(885));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &frmDummy::Timer1_Timer);
}

void frmDummy::Timer1_Timer() {
    // The main window is normally gone by now; if not, it goes without its handlers.
    if (m_mainWindow && m_mainWindow->isVisible())
        m_mainWindow->hide();
    m_endProgram();
}

#include "EventPump.h"

#include <QCoreApplication>

namespace {
int g_holds = 0;
}

void DoEvents() {
    QCoreApplication::processEvents(g_holds > 0 ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
}

UserInputHold::UserInputHold() { ++g_holds; }
UserInputHold::~UserInputHold() { --g_holds; }
bool UserInputHold::active() { return g_holds > 0; }

#include "EventPump.h"

#include <QCoreApplication>
#include <chrono>

namespace {
int g_holds = 0;
std::chrono::steady_clock::time_point g_lastHeldRun;

// Holds are taken around loops that let events run once per line of a file;
// running the event loop at most this often keeps the window painting without
// paying for a pass on every line.
constexpr auto HeldInterval = std::chrono::milliseconds(10);
} // namespace

void DoEvents() {
    if (g_holds > 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now - g_lastHeldRun < HeldInterval)
            return;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        g_lastHeldRun = std::chrono::steady_clock::now();
        return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

UserInputHold::UserInputHold() {
    // The first line of a new read or write lets events run at once.
    if (g_holds++ == 0)
        g_lastHeldRun = {};
}
UserInputHold::~UserInputHold() { --g_holds; }
bool UserInputHold::active() { return g_holds > 0; }

#include "EventPump.h"

#include <QCoreApplication>
#include <chrono>

namespace {
int g_holds = 0;
std::chrono::steady_clock::time_point g_lastHeldRun;
unsigned g_heldCalls = 0;

// Holds are taken around loops that let events run once per line of a file;
// running the event loop at most this often keeps the window painting without
// paying for a pass on every line. Even the clock costs more than a short
// line, so it is read on every so many calls only.
constexpr auto HeldInterval = std::chrono::milliseconds(10);
constexpr unsigned HeldCallsPerClockRead = 32;
} // namespace

void DoEvents() {
    if (g_holds > 0) {
        if (g_heldCalls++ % HeldCallsPerClockRead != 0)
            return;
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
    if (g_holds++ == 0) {
        g_lastHeldRun = {};
        g_heldCalls = 0;
    }
}
UserInputHold::~UserInputHold() {
    --g_holds;
}
bool UserInputHold::active() {
    return g_holds > 0;
}

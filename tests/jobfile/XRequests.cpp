/*
 * Wraps one Xlib display connection, opened at construction from the environment's default display
 * and closed in the destructor only if it opened. It asks a window to close by sending a
 * WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, moves a window, and flushes pending
 * requests with XSync.
 */
#include "XRequests.h"

#include <X11/Xlib.h>

namespace {
Display* display(void* d) {
    return static_cast<Display*>(d);
}
} // namespace

XRequests::XRequests() : m_display(XOpenDisplay(nullptr)) {}

XRequests::~XRequests() {
    if (m_display)
        XCloseDisplay(display(m_display));
}

void XRequests::requestClose(unsigned long window) {
    Display* d = display(m_display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &event);
}

void XRequests::move(unsigned long window, QPoint to) {
    XMoveWindow(display(m_display), window, to.x(), to.y());
}

void XRequests::sync() {
    XSync(display(m_display), False);
}

/*
 * Opens a plain X connection with no extension check, then forwards close and move requests over
 * it; sync() waits until the server has handled them.
 */
#include "XRequests.h"

#include "XCloseRequest.h"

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
    sendCloseRequest(display(m_display), window);
}

void XRequests::move(unsigned long window, QPoint to) {
    XMoveWindow(display(m_display), window, to.x(), to.y());
}

void XRequests::sync() {
    XSync(display(m_display), False);
}

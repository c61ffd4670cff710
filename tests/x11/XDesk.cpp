/*
 * Opens its own X connection at construction and keeps it only if the server offers the XTest
 * extension, so connected() also tells whether input can be faked. The query methods read window
 * properties and geometry straight from the server. The input methods inject pointer events
 * through XTest and call sync() after each one, so every event has reached the server before the
 * call returns. drag() and wheel() are built from movePointer(), press() and release(), with short
 * sleeps between drag steps.
 */
#include "XDesk.h"

#include "XCloseRequest.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <thread>

namespace {
Display* display(void* d) {
    return static_cast<Display*>(d);
}
void step() {
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
}
} // namespace

XDesk::XDesk() : m_display(XOpenDisplay(nullptr)) {
    int event, error, major, minor;
    // Without XTest the connection is closed and dropped, leaving m_display null so connected()
    // reports false.
    if (m_display && !XTestQueryExtension(display(m_display), &event, &error, &major, &minor)) {
        XCloseDisplay(display(m_display));
        m_display = nullptr;
    }
}

XDesk::~XDesk() {
    if (m_display)
        XCloseDisplay(display(m_display));
}

bool XDesk::framed(unsigned long window) {
    // A missing property and all-zero extents both give a null QMargins, so both count as
    // unframed.
    return !frameExtents(window).isNull();
}

QMargins XDesk::frameExtents(unsigned long window) {
    Display* d = display(m_display);
    const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    QMargins m;
    if (XGetWindowProperty(d, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 4) {
        const long* v = reinterpret_cast<const long*>(data);
        // _NET_FRAME_EXTENTS stores left, right, top, bottom, while QMargins takes left, top,
        // right, bottom, hence the index order 0, 2, 1, 3.
        m = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3])); // left, right, top, bottom
    }
    if (data)
        XFree(data);
    return m;
}

QRect XDesk::clientOnScreen(unsigned long window) {
    Display* d = display(m_display);
    Window root, child;
    int x, y, rx, ry;
    unsigned int w, h, border, depth;
    if (!XGetGeometry(d, window, &root, &x, &y, &w, &h, &border, &depth))
        return {};
    // XGetGeometry's x and y are relative to the parent, which may be a window manager's frame, so
    // the origin is translated to root coordinates instead.
    XTranslateCoordinates(d, window, root, 0, 0, &rx, &ry, &child);
    return QRect(rx, ry, int(w), int(h));
}

QSize XDesk::minimumSizeHint(unsigned long window) {
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(display(m_display), window, &hints, &supplied) || !(hints.flags & PMinSize))
        return {};
    return QSize(hints.min_width, hints.min_height);
}

void XDesk::movePointer(QPoint at) {
    XTestFakeMotionEvent(display(m_display), -1, at.x(), at.y(), CurrentTime);
    sync();
}

void XDesk::press(unsigned int button) {
    XTestFakeButtonEvent(display(m_display), button, True, CurrentTime);
    sync();
}

void XDesk::release(unsigned int button) {
    XTestFakeButtonEvent(display(m_display), button, False, CurrentTime);
    sync();
}

void XDesk::drag(QPoint from, QPoint to, const std::function<void()>& eachStep, unsigned int button) {
    movePointer(from);
    step();
    press(button);
    const int steps = 20;
    for (int i = 1; i <= steps; ++i) {
        step();
        // Step i lies i/20 of the way; from (0,0) to (100,40), step 5 lands at (25,10) and step 20
        // exactly at `to`.
        movePointer(from + (to - from) * i / steps);
        if (eachStep)
            eachStep();
    }
    step();
    release(button);
}

void XDesk::wheel(QPoint at, unsigned int button, int clicks) {
    movePointer(at);
    for (int i = 0; i < clicks; ++i) {
        // Each wheel click is a full press and release, each synced on its own.
        press(button);
        release(button);
    }
}

void XDesk::requestClose(unsigned long window) {
    sendCloseRequest(display(m_display), window);
}

void XDesk::moveWindow(unsigned long window, QPoint to) {
    XMoveWindow(display(m_display), window, to.x(), to.y());
}

void XDesk::sync() {
    XSync(display(m_display), False);
}

// Finds the top-level X window with a given title and sends it a close request
// (WM_DELETE_WINDOW), as a window manager's close button does.
#include "XCloseRequest.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::string windowTitle(Display* dpy, Window w) {
    // Reads the UTF-8 _NET_WM_NAME first, asking for up to 1024 32-bit units. The type is
    // UTF8_STRING, so count is the length in bytes.
    const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    // Falls back to the older WM_NAME when the window has no _NET_WM_NAME or it is empty.
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(dpy, w, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

// Depth-first search from w. Returns w if it is viewable and has the wanted title; otherwise it
// searches w's children, even when w itself is not viewable. Returns 0 when nothing matches or the
// tree query fails.
Window findViewable(Display* dpy, Window w, const std::string& wanted) {
    XWindowAttributes attrs;
    if (XGetWindowAttributes(dpy, w, &attrs) && attrs.map_state == IsViewable &&
        windowTitle(dpy, w) == wanted)
        return w;
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n))
        return 0;
    Window found = 0;
    // Stops at the first match, and children is freed either way.
    for (unsigned int i = 0; i < n && !found; ++i)
        found = findViewable(dpy, children[i], wanted);
    if (children)
        XFree(children);
    return found;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: x11_close TITLE [TIMEOUT_MS]\n");
        return 2;
    }
    const std::string wanted = argv[1];
    // With no timeout given, the wait is 10 seconds. atoi gives 0 for a non-numeric argument, so
    // the search then ends after a single try.
    const int timeoutMs = argc > 2 ? std::atoi(argv[2]) : 10000;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "x11_close: cannot open the display\n");
        return 2;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Window w = 0;
    // Polls every 50 ms until a matching viewable window appears, and exits with 1 once the
    // deadline has passed.
    while (!(w = findViewable(dpy, DefaultRootWindow(dpy), wanted))) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "x11_close: no window titled \"%s\" appeared\n", wanted.c_str());
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::printf("window \"%s\" is shown\n", wanted.c_str());
    sendCloseRequest(dpy, w);
    // Sends the queued close request to the server before the connection is closed.
    XFlush(dpy);
    XCloseDisplay(dpy);
    return 0;
}

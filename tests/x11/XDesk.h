#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

// A second connection to the X server, as the user's hands and the window
// manager see it: the pointer driven through the XTest extension, what the
// server knows of a top-level window (its place on the screen, the frame the
// window manager drew around it, the size hints it was given), and requests
// sent to it as a window manager sends them, which reach the program as real
// events.
class XDesk {
public:
    XDesk();
    ~XDesk();
    XDesk(const XDesk&) = delete;
    XDesk& operator=(const XDesk&) = delete;

    bool connected() const { return m_display != nullptr; }
    // True once a window manager has put a frame around the window.
    bool framed(unsigned long window);
    // The frame's widths around the window's client area.
    QMargins frameExtents(unsigned long window);
    // The client area in root coordinates, as the server holds it.
    QRect clientOnScreen(unsigned long window);
    // The least size in the window's size hints (WM_NORMAL_HINTS), or an empty size.
    QSize minimumSizeHint(unsigned long window);

    void movePointer(QPoint at);
    void press(unsigned int button);
    void release(unsigned int button);
    // Presses at `from`, moves to `to` in steps and releases there; `eachStep`
    // runs after every step, the button still held.
    void drag(QPoint from, QPoint to, const std::function<void()>& eachStep = {}, unsigned int button = 1);
    // Wheel clicks: button 4 up, 5 down, 6 left, 7 right.
    void wheel(QPoint at, unsigned int button, int clicks);

    // The window manager's close request (WM_DELETE_WINDOW).
    void requestClose(unsigned long window);
    void moveWindow(unsigned long window, QPoint to);
    // Returns once the server has handled every request sent so far.
    void sync();

private:
    void* m_display = nullptr;
};

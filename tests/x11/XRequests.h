#pragma once

#include <QPoint>

// Requests sent to a window through a second connection to the X server, as
// a window manager would send them: they reach the program as real events.
class XRequests {
public:
    XRequests();
    ~XRequests();
    XRequests(const XRequests&) = delete;
    XRequests& operator=(const XRequests&) = delete;

    bool connected() const { return m_display != nullptr; }
    // The window manager's close request (WM_DELETE_WINDOW).
    void requestClose(unsigned long window);
    void move(unsigned long window, QPoint to);
    // Returns once the server has handled every request sent so far.
    void sync();

private:
    void* m_display = nullptr;
};

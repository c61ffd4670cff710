#include "QtPrompts.h"
#include "frmMain.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

// Without a display Qt would fail deep inside its platform plugin; say it plainly.
bool haveDisplay() {
#if defined(__linux__) || defined(__unix__)
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

} // namespace

int main(int argc, char* argv[]) {
    if (!haveDisplay()) {
        std::fputs("Tallowind needs a graphical display, and none is set (DISPLAY is empty).\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallowind"));
    // The program ends through the main window's deferred end, not when its last window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    QtPrompts prompts;
    frmMain mainWindow(prompts);
    mainWindow.show();
    return QApplication::exec();
}

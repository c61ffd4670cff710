#include "CommonControls.h"

#include <QApplication>
#include <QProgressBar>
#include <QStyle>

namespace {
int g_initCount = 0;
}

bool InitCommonControls() {
    ++g_initCount;
    // Qt creates its style lazily; touching it here makes the first window's
    // controls (the progress bar among them) ready before that window loads.
    return QApplication::style() != nullptr;
}

int commonControlsInitCount() {
    return g_initCount;
}

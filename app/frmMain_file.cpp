// The File menu and the closing of the main window.
#include "frmMain.h"

void frmMain::wireFileCommands() {
    connect(mnuExit, &QAction::triggered, this, [this] { close(); });
}

void frmMain::Form_Unload(bool& Cancel) {
    Cancel = false;
    ArmDeferredEnd();
}

// The File menu and the closing of the main window.
#include "FileCommands.h"
#include "frmMain.h"

#include <QAction>

// Each File item passes the window, with its job state, to a command of its own.
void frmMain::wireFileCommands() {
    connect(mnuNew, &QAction::triggered, this, [this] { NewJob(*this); });
    connect(mnuOpen, &QAction::triggered, this, [this] { OpenJob(*this); });
    connect(mnuSave, &QAction::triggered, this, [this] { SaveJob(*this); });
    connect(mnuSaveAs, &QAction::triggered, this, [this] { SaveJobAs(*this); });
    connect(mnuExit, &QAction::triggered, this, [this] { ExitProgram(*this); });
}

// Only when QueryUnload leaves Cancel clear is the hidden window's timer armed, so the program
// ends 300 ms later.
void frmMain::Form_Unload(bool& Cancel) {
    QueryUnload(*this, Cancel);
    if (!Cancel)
        ArmDeferredEnd();
}

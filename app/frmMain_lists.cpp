// Adding and removing list entries.
#include "frmMain.h"

void frmMain::wireListCommands() {}
void frmMain::cmdAdd_Target_Click() {}
void frmMain::mnuAddSourceFolder_Click() {}
void frmMain::mnuAddSourceFile_Click() {}
void frmMain::cmdAdd_Source_Click() {}
void frmMain::RemoveFrom(QListWidget*) {}
void frmMain::RemoveAllFrom(QListWidget*) {}
void frmMain::ListSource_KeyDown(int, int) {}
void frmMain::ListTarget_KeyDown(int, int) {}
void frmMain::ListSource_MouseDown(int, int, int, int) {}
void frmMain::ListTarget_MouseDown(int, int, int, int) {}
int frmMain::CountSubFolders(const QString&) { return 0; }

// The Help menu.
#include "frmMain.h"

void frmMain::wireHelpCommands() {}
void frmMain::mnuTutorials_Click() {}
void frmMain::mnuAbout_Click() {}

// The Copy command.
#include "frmMain.h"

void frmMain::wireCopyCommand() {}
void frmMain::cmdCopy_Click() {}

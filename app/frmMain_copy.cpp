// The Copy command.
#include "frmMain.h"

#include "CopyCommand.h"

#include <QPushButton>

void frmMain::wireCopyCommand() {
    connect(cmdCopy, &QPushButton::clicked, this, &frmMain::cmdCopy_Click);
}

// Passes the whole window, which also carries the job state through JobState.
void frmMain::cmdCopy_Click() {
    CopyCommand(*this);
}

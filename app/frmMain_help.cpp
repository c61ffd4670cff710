// The Help menu.
#include "Prompts.h"
#include "WebPages.h"
#include "frmAbout.h"
#include "frmMain.h"

#include <QAction>

void frmMain::wireHelpCommands() {
    connect(mnuTutorials, &QAction::triggered, this, [this] { mnuTutorials_Click(); });
    connect(mnuAbout, &QAction::triggered, this, [this] { mnuAbout_Click(); });
}

void frmMain::mnuTutorials_Click() {
    OpenWebPage(*prompts, this, HowToPageAddress());
}

void frmMain::mnuAbout_Click() {
    // Loaded afresh for each showing and gone once closed.
    frmAbout about(*prompts, this);
    about.exec();
}

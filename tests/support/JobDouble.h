#pragma once

#include "CommonDialog.h"
#include "JobNames.h"
#include "JobState.h"

#include <QCheckBox>
#include <QListWidget>
#include <QWidget>
#include <memory>

// A job without the main window, for the routines below it: a plain window
// that carries the title, the two lists and the overwrite check box and, given
// prompts, the two common dialogs that show on them. It starts as the main
// window's new job does: untitled and unmodified.
class JobDouble : public QWidget, public JobState {
public:
    JobDouble() {
        ListSource = new QListWidget(this);
        ListTarget = new QListWidget(this);
        chkOverwrite = new QCheckBox(this);
        strCurrentFile = UntitledJob;
        setWindowTitle(JobTitle(UntitledJob));
    }
    explicit JobDouble(Prompts& jobPrompts) : JobDouble() {
        prompts = &jobPrompts;
        CommonDialog1 = std::make_unique<CommonDialog>(jobPrompts, this);
        CommonDialogSaveAs = std::make_unique<CommonDialog>(jobPrompts, this);
    }

    QWidget* jobWindow() override { return this; }
};

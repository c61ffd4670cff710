/*
 * Checks that the job has sources and then targets, and runs each copy in a new modal copying
 * window, reporting whichever list is still empty.
 */
#include "CopyCommand.h"

#include "JobState.h"
#include "Prompts.h"
#include "frmCopying.h"

#include <QListWidget>
#include <QTimer>

void CopyCommand(JobState& job) {
    if (job.ListSource->count() == 0) {
        job.prompts->MsgBox(job.jobWindow(),
                            QStringLiteral("Please add source file(s) or folder(s) before you proceed!"),
                            MsgBoxStyle::OKOnly, MsgBoxStyle::Information);
    } else if (job.ListTarget->count() > 0) {
        StartCopyRun(job);
    } else {
        job.prompts->MsgBox(job.jobWindow(),
                            QStringLiteral("Please add target folder(s) before you proceed!"),
                            MsgBoxStyle::OKOnly, MsgBoxStyle::Information);
    }
}

void StartCopyRun(JobState& job) {
    frmCopying form(job, job.jobWindow());
    // Started before exec, so the first tick, one second into the modal loop, calls RunCopy; exec
    // returns only once the window closes.
    form.Timer1->start();
    form.exec();
}

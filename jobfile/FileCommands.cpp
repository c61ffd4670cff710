#include "FileCommands.h"

#include "CommonDialog.h"
#include "Error.h"
#include "JobFile.h"
#include "JobNames.h"
#include "JobState.h"
#include "PathParts.h"
#include "Prompts.h"

#include <QListWidget>
#include <QWidget>

namespace {

bool jobIsEmpty(const JobState& job) {
    return job.ListSource->count() == 0 && job.ListTarget->count() == 0;
}

void tellJobIsEmpty(JobState& job) {
    job.prompts->MsgBox(job.jobWindow(), QStringLiteral("Please add File / Folder before you proceed!"),
                        MsgBoxStyle::OKOnly, MsgBoxStyle::NoIcon);
}

// Writes the job to path and clears the modified flag. A failed write is told
// to the user and keeps the flag, so the changes are still offered for saving.
void writeJob(JobState& job, const QString& path) {
    try {
        SaveJobFile(job, path);
    } catch (const TlwError& e) {
        job.prompts->MsgBox(job.jobWindow(),
                            QStringLiteral("Could not save ") + path + QStringLiteral(": ") + e.Description,
                            MsgBoxStyle::OKOnly, MsgBoxStyle::Exclamation);
        return;
    }
    job.blnModified = false;
}

} // namespace

bool AskSaveChanges(JobState& job, bool discardOnNo) {
    if (!job.blnModified)
        return true;
    const QString text =
        QStringLiteral("Save changes to ") + GetPathPart(job.strCurrentFile, 1) + QStringLiteral("?");
    switch (job.prompts->MsgBox(job.jobWindow(), text, MsgBoxStyle::YesNoCancel, MsgBoxStyle::NoIcon)) {
    case MsgBoxResult::Yes:
        SaveJob(job);
        return true;
    case MsgBoxResult::No:
        if (discardOnNo) {
            job.blnModified = false;
            job.strCurrentFile = UntitledJob;
        }
        return true;
    default:
        return false;
    }
}

void SaveJob(JobState& job) {
    if (jobIsEmpty(job)) {
        tellJobIsEmpty(job);
        return;
    }
    if (job.strCurrentFile != UntitledJob) {
        writeJob(job, job.strCurrentFile);
        return;
    }
    SaveJobAs(job);
}

void SaveJobAs(JobState& job) {
    if (jobIsEmpty(job)) {
        tellJobIsEmpty(job);
        return;
    }
    CommonDialog& dialog = *job.CommonDialogSaveAs;
    dialog.Filter = JobFileExtension;
    try {
        if (!dialog.ShowSave())
            return;
    } catch (const TlwError&) {
        // A cancel raised as an error (Open leaves CancelError set), or a name
        // too long for the dialog: either way no name was chosen.
        return;
    }
    if (dialog.FileName.isEmpty())
        return;
    // The filter is the extension, added whatever the name already ends with.
    job.strCurrentFile = dialog.FileName + dialog.Filter;
    writeJob(job, job.strCurrentFile);
}

void NewJob(JobState& job) {
    if (!AskSaveChanges(job, true))
        return;
    job.ListSource->clear();
    job.ListTarget->clear();
    job.jobWindow()->setWindowTitle(JobTitle(UntitledJob));
    job.strCurrentFile = UntitledJob;
}

void OpenJob(JobState& job) {
    if (!AskSaveChanges(job, false))
        return;
    // From here any failure, a cancelled dialog included, ends Open quietly.
    try {
        CommonDialog& dialog = *job.CommonDialogSaveAs;
        dialog.FileName.clear();
        dialog.DialogTitle = QStringLiteral("Open Saved File");
        dialog.CancelError = true;
        dialog.Filter = QStringLiteral("Saved File |*") + JobFileExtension;
        dialog.ShowOpen();
        if (dialog.FileName.isEmpty())
            return;
        // A name that ends in a separator has no name part: it raises here,
        // before the job takes it, or every later prompt would raise on it.
        const QString title = JobWindowTitle(dialog.FileName);
        job.strCurrentFile = dialog.FileName;
        job.jobWindow()->setWindowTitle(title);
        LoadJobFile(job, job.strCurrentFile);
        job.blnModified = false;
    } catch (const TlwError&) {
    }
}

void ExitProgram(JobState& job) {
    if (!AskSaveChanges(job, true))
        return;
    // The close handling asks again while the job is still modified.
    job.jobWindow()->close();
}

void QueryUnload(JobState& job, bool& Cancel) {
    Cancel = !AskSaveChanges(job, true);
}

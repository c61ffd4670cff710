#pragma once

#include "CommonDialog.h"

#include <QString>
#include <memory>

class QListWidget;
class QCheckBox;
class QWidget;
class Prompts;
class FileSystemObject;
class FileCalls;

// The job as the main window holds it. The copy run and the job file commands
// work on this; the main window is the one place that owns it.
class JobState {
public:
    virtual ~JobState() = default;

    // The window that shows the job: owner of its dialogs and carrier of the title.
    virtual QWidget* jobWindow() = 0;

    QListWidget* ListSource = nullptr;
    QListWidget* ListTarget = nullptr;
    QCheckBox* chkOverwrite = nullptr;
    std::unique_ptr<CommonDialog> CommonDialog1;
    std::unique_ptr<CommonDialog> CommonDialogSaveAs;
    Prompts* prompts = nullptr;
    // The file system a copy run works on; null: a real one made for each run.
    FileSystemObject* fileSystem = nullptr;
    // A copy run takes a source to its targets one after the other instead of
    // at once; tests compare the two.
    bool copyTargetsInTurn = false;

    bool blnModified = false;
    QString strCurrentFile;

    // The calls a job file is written through; null: the real ones. Tests
    // hand in calls that fail a chosen one.
    FileCalls* jobFileCalls = nullptr;
};

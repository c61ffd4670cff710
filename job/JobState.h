#pragma once

#include "CommonDialog.h"

#include <QString>
#include <functional>
#include <memory>

class QListWidget;
class QCheckBox;
class QWidget;
class Prompts;
class FileSystemObject;
class QSaveFile;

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

    // How a job file is opened for writing; unset, a QSaveFile on the path.
    // Tests hand in one that fails a chosen call.
    std::function<std::unique_ptr<QSaveFile>(const QString& path)> openJobFileForWriting;
};

#pragma once

#include "Error.h"

#include <QDialog>
#include <memory>
#include <optional>

class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class FileSystemObject;
class JobState;

// The copy window: one per run, modal over the main window. Its timer starts
// the copy loop a second after it opens; its one button cancels the run
// between two sources, and closes the window once the run has ended.
class frmCopying : public QDialog {
    Q_OBJECT
public:
    frmCopying(JobState& job, QWidget* owner);
    ~frmCopying() override;

    QProgressBar* ProgressBar1 = nullptr;
    QListWidget* ListCopied = nullptr;
    QPushButton* cmdCancel = nullptr;
    QTimer* Timer1 = nullptr;

    // Set by cmdCancel during a run; the copy loop stops after the source in hand.
    bool blnCancel = false;

    // Makes the folder and its missing parents, highest first. True when the
    // folder exists on return.
    bool CreateFolderRecursive(const QString& path);

    // Once the caption reads "Completed": the list takes the mouse and keys,
    // so every line can be scrolled into view. Nothing can be selected.
    void ListCopied_OpenForReading();

    void Timer1_Timer();
    void cmdCancel_Click();

    // Esc and every close request (Alt+F4, the window manager) land here:
    // they act as a press of cmdCancel rather than closing the window.
    void reject() override;

private:
    void Form_Load();
    void RunCopy();
    void Unload();
    FileSystemObject& fileSystem();

    JobState& m_job;
    std::unique_ptr<FileSystemObject> m_runFileSystem;
};

#pragma once

#include "PathStyle.h"

#include <QString>

class Prompts;
class QWidget;

// The common open and save dialog control. Its settings stay from one showing
// to the next; a command changes only what it sets.
class CommonDialog {
public:
    static constexpr long cdlOFNAllowMultiselect = 0x200;
    static constexpr int DefaultMaxFileSize = 260;

    CommonDialog(Prompts& prompts, QWidget* owner, PathStyle style = hostPathStyle());

    QString FileName;
    QString DialogTitle; // shown by ShowOpen only
    QString Filter;
    int FilterIndex = 1;
    long Flags = 0;
    bool CancelError = false;
    int MaxFileSize = DefaultMaxFileSize; // room for the result, in characters

    // Show the dialog modal to the owner. True when the user confirmed and the
    // result fit; FileName then holds it. On a cancel FileName stays as it was,
    // and with CancelError set the cancel is raised as a TlwError. A result
    // that does not fit the room leaves FileName alone and raises a TlwError.
    bool ShowOpen();
    bool ShowSave();

    // The result text for the paths chosen: one file gives its full path;
    // several give their folder (with a final separator only for a root), then
    // each name after a NUL, with no NUL at the end. Several paths must share
    // one folder, the only one the text can name.
    static QString resultText(const QStringList& paths, bool multiSelect, PathStyle style);

    // Shown when the files chosen together lie in more than one folder; the
    // showing then ends as a cancelled one does.
    static const QString& MixedFoldersMessage();

private:
    bool show(bool save);

    Prompts& m_prompts;
    QWidget* m_owner;
    PathStyle m_style;
};

#pragma once

#include "Prompts.h"

// The real prompts, on Qt's message boxes, file dialogs and desktop services.
class QtPrompts : public Prompts {
public:
    int ShowMessageBox(QWidget* owner, const QString& text, int buttons, int icon,
                       const QString& title) override;
    FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) override;
    QString BrowseForFolder(const BrowseInfo& info) override;
    void ShellExecute(QWidget* owner, const QString& verb, const QString& file, int showCmd) override;
    QAction* PopupMenu(QMenu* menu, const QPoint& globalPos) override;
};

// Turns "desc|pattern|desc|pattern" into Qt's name filters ("desc (pattern)").
QStringList qtNameFilters(const QString& filter);

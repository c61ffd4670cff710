#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

class QWidget;
class QMenu;
class QAction;

// Message box buttons, icons and results, as the classic toolkit numbers them.
namespace MsgBoxStyle {
inline constexpr int OKOnly = 0;
inline constexpr int YesNoCancel = 3;
inline constexpr int NoIcon = 0;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
} // namespace MsgBoxStyle

namespace MsgBoxResult {
inline constexpr int OK = 1;
inline constexpr int Cancel = 2;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
} // namespace MsgBoxResult

// The application title that message boxes carry when the caller names none.
inline const QString& AppTitle() {
    static const QString title = QStringLiteral("Brimfane");
    return title;
}

// What an open or save dialog is shown with.
struct FileDialogRequest {
    QWidget* owner = nullptr;
    bool save = false;
    QString fileName;    // what the dialog opens with
    QString title;       // empty: the platform's own open or save title
    QString filter;      // "description|pattern|description|pattern..."
    int filterIndex = 1; // 1 is the first entry
    long flags = 0;      // 0x200 allows multiple selection
};

// What the user did in it: the full paths chosen or typed, in the dialog's order.
struct FileDialogAnswer {
    bool confirmed = false;
    QStringList paths;
};

// The browse record handed to the folder browser.
struct BrowseInfo {
    QWidget* hwndOwner = nullptr;
    const void* pidlRoot = nullptr; // null: the browser's root is the desktop
    char* pszDisplayName = nullptr; // no display-name buffer
    QString lpszTitle;
    unsigned ulFlags = 0;       // 1: only file-system folders can be confirmed
    const void* lpfn = nullptr; // no callback, so no folder is preselected
    long lParam = 0;
    int iImage = 0;
};
inline constexpr unsigned BIF_RETURNONLYFSDIRS = 1;

// Everything the program asks of the user, or hands to the desktop, goes through
// this interface: the real one shows Qt's windows, the scripted one in the tests
// answers from a queue and records what was asked.
class Prompts {
public:
    virtual ~Prompts() = default;

    // Modal; returns 1 OK, 2 Cancel, 6 Yes, 7 No.
    int MsgBox(QWidget* owner, const QString& text, int buttons, int icon,
               const QString& title = AppTitle()) {
        return ShowMessageBox(owner, text, buttons, icon, title);
    }
    virtual int ShowMessageBox(QWidget* owner, const QString& text, int buttons, int icon,
                               const QString& title) = 0;

    virtual FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) = 0;

    // The chosen folder in the host's path form (no trailing separator but a
    // root's), or the empty text when the user cancelled. May raise TlwError.
    virtual QString BrowseForFolder(const BrowseInfo& info) = 0;

    // The shell's "open" verb; the result is never read by the program.
    virtual void ShellExecute(QWidget* owner, const QString& verb, const QString& file, int showCmd) = 0;

    // Shows a pop-up menu at the given screen point and returns the chosen
    // item, or null when the menu closed without a choice. The item is not
    // triggered here: the caller runs it.
    virtual QAction* PopupMenu(QMenu* menu, const QPoint& globalPos) = 0;
};

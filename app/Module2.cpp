#include "Module2.h"

#include "Prompts.h"

QString SelectFolder(QWidget* owner, const QString& title, Prompts& prompts) {
    BrowseInfo info;
    info.hwndOwner = owner;
    info.pidlRoot = nullptr; // the browser's root is the desktop
    info.pszDisplayName = nullptr;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = nullptr; // no folder preselected
    info.lParam = 0;
    info.iImage = 0;
    return prompts.BrowseForFolder(info);
}

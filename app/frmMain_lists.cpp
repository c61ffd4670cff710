// Adding and removing list entries.
#include "frmMain.h"

#include "Error.h"
#include "EventPump.h"
#include "Module2.h"
#include "Module3.h"
#include "Prompts.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

fs::path toFsPath(const QString& path) {
#ifdef _WIN32
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

// The selected entry's index, or -1 when none is selected. The current row
// alone does not count: Qt can keep one without a selection.
int listIndex(const QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

// Runs the item chosen from a pop-up; a menu closed without a choice runs nothing.
void runChosen(QAction* chosen) {
    if (chosen)
        chosen->trigger();
}

// The target and source folder adds: one folder from the browser, appended as
// the browser gave it. Cancelling marks the job modified too.
void addFolderTo(frmMain& w, QListWidget* list) {
    try {
        const QString folder = SelectFolder(&w, QStringLiteral("Select folder"), *w.prompts);
        if (!folder.isEmpty())
            list->addItem(folder);
        w.blnModified = true;
    } catch (const TlwError& e) {
        w.prompts->MsgBox(&w, QString::number(e.Number) + QLatin1Char('\n') + e.Description,
                          MsgBoxStyle::OKOnly, MsgBoxStyle::NoIcon);
    }
}

} // namespace

void frmMain::wireListCommands() {
    connect(cmdAdd_Source, &QPushButton::clicked, this, [this] { cmdAdd_Source_Click(); });
    connect(cmdRemove_Source, &QPushButton::clicked, this, [this] { RemoveFrom(ListSource); });
    connect(cmdRemoveAll_Source, &QPushButton::clicked, this, [this] { RemoveAllFrom(ListSource); });
    connect(cmdAdd_Target, &QPushButton::clicked, this, [this] { cmdAdd_Target_Click(); });
    connect(cmdRemove_Target, &QPushButton::clicked, this, [this] { RemoveFrom(ListTarget); });
    connect(cmdRemoveAll_Target, &QPushButton::clicked, this, [this] { RemoveAllFrom(ListTarget); });

    for (QAction* item : {mnuAddSourceFile, mnuRightAddFileSource})
        connect(item, &QAction::triggered, this, [this] { mnuAddSourceFile_Click(); });
    for (QAction* item : {mnuAddSourceFolder, mnuRightAddFolderSource})
        connect(item, &QAction::triggered, this, [this] { mnuAddSourceFolder_Click(); });
    connect(mnuRemoveSource, &QAction::triggered, this, [this] { RemoveFrom(ListSource); });
    connect(mnuRemoveAllSource, &QAction::triggered, this, [this] { RemoveAllFrom(ListSource); });
    connect(mnuRightAdd, &QAction::triggered, this, [this] { cmdAdd_Target_Click(); });
    connect(mnuRightRemove, &QAction::triggered, this, [this] { RemoveFrom(ListTarget); });
    connect(mnuRightRemoveAll, &QAction::triggered, this, [this] { RemoveAllFrom(ListTarget); });
}

void frmMain::cmdAdd_Target_Click() {
    addFolderTo(*this, ListTarget);
}

void frmMain::mnuAddSourceFolder_Click() {
    addFolderTo(*this, ListSource);
}

void frmMain::mnuAddSourceFile_Click() {
    CommonDialog& dialog = *CommonDialog1;
    try {
        dialog.Flags = 2621952; // multiple selection, explorer style, long names
        dialog.Filter = QStringLiteral("Select Files |*.*");
        dialog.FilterIndex = 1;
        dialog.MaxFileSize = 20000;
        dialog.FileName.clear();
        dialog.ShowOpen();
    } catch (const TlwError&) {
        // A failed showing is passed over: FileName, still empty, decides.
    }
    const QString result = dialog.FileName;
    if (result.isEmpty())
        return;

    const int16_t count = CountSelectedFiles(result);
    for (int i = 1; i <= count; ++i) {
        const QString path = GetSelectedFile(result, static_cast<int16_t>(i));
        // A name whose size cannot be read is skipped; an empty file is a
        // file like any other.
        const QFileInfo file(path);
        if (!file.isFile())
            continue;
        ListSource->addItem(path);
    }
    blnModified = true;
}

void frmMain::cmdAdd_Source_Click() {
    // At the pointer, also when the button was pressed from the keyboard.
    runChosen(prompts->PopupMenu(mnuAdd, QCursor::pos()));
}

void frmMain::RemoveFrom(QListWidget* list) {
    if (list->count() == 0)
        return;
    const int removed = listIndex(list);
    if (removed == -1)
        return;
    blnModified = true;
    delete list->takeItem(removed);
    if (list->count() == 0)
        return;
    // The entry above the removed one; the new first entry when the first went.
    list->setCurrentRow(removed == 0 ? 0 : removed - 1);
}

void frmMain::RemoveAllFrom(QListWidget* list) {
    if (list->count() == 0)
        return;
    list->clear();
    blnModified = true;
}

void frmMain::ListSource_KeyDown(int keyCode, int /*shift*/) {
    if (keyCode == vbKeyDelete)
        RemoveFrom(ListSource);
}

void frmMain::ListTarget_KeyDown(int keyCode, int /*shift*/) {
    if (keyCode == vbKeyDelete)
        RemoveFrom(ListTarget);
}

void frmMain::ListSource_MouseDown(int button, int /*shift*/, int /*x*/, int /*y*/) {
    if (button == vbRightButton)
        runChosen(prompts->PopupMenu(mnuRightSource, QCursor::pos()));
}

void frmMain::ListTarget_MouseDown(int button, int /*shift*/, int /*x*/, int /*y*/) {
    if (button == vbRightButton)
        runChosen(prompts->PopupMenu(mnuRightFolder, QCursor::pos()));
}

int16_t frmMain::CountSubFolders(const QString& folderPath) {
    const fs::path folder = toFsPath(folderPath);
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw TlwError::of(ErrNo::PathNotFound);
    fs::directory_iterator it(folder, ec);
    if (ec)
        throw TlwError::fromErrno(ec.value(), folderPath);
    int16_t count = 0;
    // A failed step ends the walk with ec set.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code kind;
        if (!it->is_directory(kind))
            continue;
        // Other handlers may run while a large folder is counted.
        DoEvents();
        if (count == INT16_MAX)
            throw TlwError::of(ErrNo::Overflow);
        ++count;
    }
    if (ec)
        throw TlwError::fromErrno(ec.value(), folderPath);
    return count;
}

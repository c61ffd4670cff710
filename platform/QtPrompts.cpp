#include "QtPrompts.h"

#include "CommonDialog.h"
#include "Error.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <vector>

int QtPrompts::ShowMessageBox(QWidget* owner, const QString& text, int buttons, int icon,
                              const QString& title) {
    QMessageBox box(owner);
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case MsgBoxStyle::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgBoxStyle::Information:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    if (buttons == MsgBoxStyle::YesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MsgBoxResult::Yes;
    case QMessageBox::No:
        return MsgBoxResult::No;
    case QMessageBox::Ok:
        return MsgBoxResult::OK;
    default:
        return MsgBoxResult::Cancel;
    }
}

QStringList qtNameFilters(const QString& filter) {
    QStringList out;
    if (filter.isEmpty())
        return out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString& desc = parts[i];
        if (i + 1 < parts.size()) {
            QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
#ifndef _WIN32
            // "*.*" means every file to the dialog's designers; here it would
            // hide every name without a dot.
            for (QString& pattern : patterns)
                if (pattern.trimmed() == QLatin1String("*.*"))
                    pattern = QStringLiteral("*");
#endif
            out << QStringLiteral("%1 (%2)").arg(desc.trimmed(), patterns.join(QLatin1Char(' ')));
        } else {
            // An entry without a pattern shows its description and lists everything.
            out << QStringLiteral("%1 (*)").arg(desc.trimmed());
        }
    }
    return out;
}

FileDialogAnswer QtPrompts::ShowFileDialog(const FileDialogRequest& request) {
    QFileDialog dialog(request.owner);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (request.save) {
        dialog.setFileMode(QFileDialog::AnyFile);
        // The save dialog asks nothing before an existing file: the caller
        // decides what is written, and it may not be the name chosen here.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else
        dialog.setFileMode((request.flags & CommonDialog::cdlOFNAllowMultiselect) ? QFileDialog::ExistingFiles
                                                                                  : QFileDialog::AnyFile);
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    const QStringList filters = qtNameFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const qsizetype index = std::clamp<qsizetype>(request.filterIndex, 1, filters.size()) - 1;
        dialog.selectNameFilter(filters[index]);
    }
    // No dialog adds an extension of its own to the returned name.
    dialog.setDefaultSuffix(QString());
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    FileDialogAnswer answer;
    if (dialog.exec() == QDialog::Accepted) {
        answer.confirmed = true;
        for (const QString& f : dialog.selectedFiles())
            answer.paths << QDir::toNativeSeparators(f);
    }
    return answer;
}

QString QtPrompts::BrowseForFolder(const BrowseInfo& info) {
    // With no folder preselected the browser opens at the user's home, not in
    // whatever folder the program was started from.
    const QString dir = QFileDialog::getExistingDirectory(info.hwndOwner, info.lpszTitle, QDir::homePath(),
                                                          QFileDialog::ShowDirsOnly);
    if (dir.isEmpty())
        return {};
    QString path = QDir::toNativeSeparators(QDir::cleanPath(dir));
    return path;
}

void QtPrompts::ShellExecute(QWidget* /*owner*/, const QString& verb, const QString& file, int /*showCmd*/) {
    if (verb == QLatin1String("open"))
        QDesktopServices::openUrl(QUrl(file));
}

namespace {

void collectItems(QMenu* menu, std::vector<QAction*>& out) {
    for (QAction* item : menu->actions()) {
        out.push_back(item);
        if (QMenu* sub = item->menu())
            collectItems(sub, out);
    }
}

} // namespace

QAction* QtPrompts::PopupMenu(QMenu* menu, const QPoint& globalPos) {
    // The caller runs the chosen item itself, so the menu must not trigger it
    // as well: the items stay quiet while the menu is open.
    std::vector<QAction*> items;
    collectItems(menu, items);
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    quiet.reserve(items.size());
    for (QAction* item : items)
        quiet.push_back(std::make_unique<QSignalBlocker>(item));
    return menu->exec(globalPos);
}

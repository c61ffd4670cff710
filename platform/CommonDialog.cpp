#include "CommonDialog.h"

#include "Error.h"
#include "Prompts.h"

#include <QStringList>
#include <algorithm>

CommonDialog::CommonDialog(Prompts& prompts, QWidget* owner, PathStyle style)
    : m_prompts(prompts), m_owner(owner), m_style(style) {}

bool CommonDialog::ShowOpen() {
    return show(false);
}
bool CommonDialog::ShowSave() {
    return show(true);
}

QString CommonDialog::resultText(const QStringList& paths, bool multiSelect, PathStyle style) {
    if (paths.isEmpty())
        return {};
    if (paths.size() == 1 || !multiSelect)
        return paths.first();
    const QChar sep = pathSeparator(style);
    const QString& first = paths.first();
    const qsizetype cut = first.lastIndexOf(sep);
    QString folder = first.left(cut);
    // A root keeps its separator: "/" on POSIX, "C:\" on Windows.
    if (folder.isEmpty() ||
        (style == PathStyle::Windows && folder.size() == 2 && folder[1] == QLatin1Char(':')))
        folder += sep;
    QString text = folder;
    for (const QString& p : paths) {
        text += QChar(0);
        text += p.mid(p.lastIndexOf(sep) + 1);
    }
    return text;
}

const QString& CommonDialog::MixedFoldersMessage() {
    static const QString text = QStringLiteral(
        "The files chosen lie in different folders. Please choose files of one folder at a time.");
    return text;
}

namespace {

QStringView folderOf(const QString& path, QChar sep) {
    return QStringView(path).left(path.lastIndexOf(sep));
}

bool shareOneFolder(const QStringList& paths, QChar sep) {
    const QStringView folder = folderOf(paths.first(), sep);
    return std::all_of(paths.begin(), paths.end(),
                       [&](const QString& p) { return folderOf(p, sep) == folder; });
}

} // namespace

bool CommonDialog::show(bool save) {
    FileDialogRequest request;
    request.owner = m_owner;
    request.save = save;
    request.fileName = FileName;
    // A title set for opening never shows on the save dialog, which carries
    // the platform's own.
    request.title = save ? QString() : DialogTitle;
    request.filter = Filter;
    request.filterIndex = FilterIndex;
    request.flags = Flags;
    const FileDialogAnswer answer = m_prompts.ShowFileDialog(request);
    const bool multi = !save && (Flags & cdlOFNAllowMultiselect);
    bool chosen = answer.confirmed && !answer.paths.isEmpty();
    // The dialog takes typed full paths from several folders, but the result
    // text names one folder for every name: such a choice is refused rather
    // than turned into files nobody chose.
    if (chosen && multi && !shareOneFolder(answer.paths, pathSeparator(m_style))) {
        m_prompts.MsgBox(m_owner, MixedFoldersMessage(), MsgBoxStyle::OKOnly, MsgBoxStyle::Exclamation);
        chosen = false;
    }
    if (!chosen) {
        if (CancelError)
            throw TlwError::of(ErrNo::DialogCancelled);
        return false;
    }
    const QString text = resultText(answer.paths, multi, m_style);
    // The result and its closing NUL (two for a multiple selection) must fit the room.
    const qsizetype needed = text.size() + (multi && answer.paths.size() > 1 ? 2 : 1);
    if (needed > MaxFileSize)
        throw TlwError::of(ErrNo::DialogBufferTooSmall);
    FileName = text;
    return true;
}

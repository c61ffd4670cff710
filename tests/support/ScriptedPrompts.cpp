/*
 * Answers each prompt from the head of a queue that the test fills through the chained answer
 * methods, and keeps a Record of every prompt asked, in order. Each show method first records the
 * prompt, then calls take<T>; on an empty queue or a head meant for another kind of prompt, take
 * fails the test without stopping it and leaves the queue as it was, and the caller answers as if
 * cancelled. ShellExecute only records and never takes from the queue. Answers must therefore be
 * queued in the exact order the prompts will come.
 */
#include "ScriptedPrompts.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

ScriptedPrompts::~ScriptedPrompts() = default;

// Each queue builder returns *this, so a test can chain answers in prompt order.
ScriptedPrompts& ScriptedPrompts::answerMsgBox(int result) {
    m_queue.push_back(MsgBoxAnswer{result});
    return *this;
}
ScriptedPrompts& ScriptedPrompts::answerFiles(const QStringList& paths) {
    m_queue.push_back(FileAnswer{FileDialogAnswer{true, paths}});
    return *this;
}
ScriptedPrompts& ScriptedPrompts::cancelFileDialog() {
    m_queue.push_back(FileAnswer{FileDialogAnswer{false, {}}});
    return *this;
}
ScriptedPrompts& ScriptedPrompts::answerFolder(const QString& path) {
    m_queue.push_back(FolderAnswer{path, std::nullopt});
    return *this;
}
ScriptedPrompts& ScriptedPrompts::failFolder(const TlwError& error) {
    m_queue.push_back(FolderAnswer{QString(), error});
    return *this;
}
ScriptedPrompts& ScriptedPrompts::choosePopupItem(const QString& objectName) {
    m_queue.push_back(PopupAnswer{objectName});
    return *this;
}

std::vector<ScriptedPrompts::Record> ScriptedPrompts::recordsOf(Record::Kind kind) const {
    std::vector<Record> out;
    for (const Record& r : m_records)
        if (r.kind == kind)
            out.push_back(r);
    return out;
}

template <typename T> std::optional<T> ScriptedPrompts::take(const char* what) {
    if (m_queue.empty()) {
        ADD_FAILURE() << "unexpected " << what << ": no answer queued";
        return std::nullopt;
    }
    // A mismatched head stays queued, so the fixture's teardown check still reports it as unused.
    if (!std::holds_alternative<T>(m_queue.front())) {
        ADD_FAILURE() << "unexpected " << what << ": the next queued answer is for another kind of prompt";
        return std::nullopt;
    }
    // Copied out before pop_front, which would destroy the element front() refers to.
    T answer = std::get<T>(m_queue.front());
    m_queue.pop_front();
    return answer;
}

int ScriptedPrompts::ShowMessageBox(QWidget* owner, const QString& text, int buttons, int icon,
                                    const QString& title) {
    Record r;
    r.kind = Record::MsgBox;
    r.owner = owner;
    r.text = text;
    r.buttons = buttons;
    r.icon = icon;
    r.title = title;
    m_records.push_back(r);
    // With no matching answer the box reports Cancel.
    const auto answer = take<MsgBoxAnswer>(("message box \"" + text.toStdString() + "\"").c_str());
    return answer ? answer->result : MsgBoxResult::Cancel;
}

FileDialogAnswer ScriptedPrompts::ShowFileDialog(const FileDialogRequest& request) {
    Record r;
    r.kind = Record::FileDialog;
    r.owner = request.owner;
    r.text = request.title;
    r.fileRequest = request;
    m_records.push_back(r);
    const auto answer = take<FileAnswer>("file dialog");
    // With no matching answer a default-constructed FileDialogAnswer is returned.
    return answer ? answer->answer : FileDialogAnswer{};
}

QString ScriptedPrompts::BrowseForFolder(const BrowseInfo& info) {
    Record r;
    r.kind = Record::Folder;
    r.owner = info.hwndOwner;
    r.text = info.lpszTitle;
    r.browse = info;
    m_records.push_back(r);
    const auto answer = take<FolderAnswer>("folder browser");
    if (!answer)
        return {};
    // An answer queued by failFolder is thrown as its TlwError, after the prompt has been
    // recorded.
    if (answer->error)
        throw *answer->error;
    return answer->path;
}

void ScriptedPrompts::ShellExecute(QWidget* owner, const QString& verb, const QString& file, int showCmd) {
    Record r;
    r.kind = Record::Url;
    r.owner = owner;
    r.text = file;
    r.verb = verb;
    r.showCmd = showCmd;
    m_records.push_back(r);
}

// Pop-up records carry the menu's object name and position but no owner.
QAction* ScriptedPrompts::PopupMenu(QMenu* menu, const QPoint& globalPos) {
    Record r;
    r.kind = Record::Popup;
    r.text = menu->objectName();
    r.at = globalPos;
    m_records.push_back(r);
    const auto answer = take<PopupAnswer>(("pop-up menu " + menu->objectName().toStdString()).c_str());
    // An empty item name, or no matching answer, means the menu closed without a choice.
    if (!answer || answer->itemName.isEmpty())
        return nullptr;
    QAction* item = menu->findChild<QAction*>(answer->itemName);
    if (!item) {
        // Items of a submenu belong to the submenu object.
        for (QMenu* sub : menu->findChildren<QMenu*>())
            if ((item = sub->findChild<QAction*>(answer->itemName)))
                break;
    }
    // A name that matches no action fails the test and still returns nullptr.
    if (!item)
        ADD_FAILURE() << "pop-up " << menu->objectName().toStdString() << " has no item "
                      << answer->itemName.toStdString();
    return item;
}

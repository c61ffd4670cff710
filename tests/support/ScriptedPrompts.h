#pragma once

#include "Error.h"
#include "Prompts.h"

#include <QStringList>
#include <deque>
#include <optional>
#include <variant>
#include <vector>

// Prompts answered from a queue that the test fills. Every prompt is recorded;
// a prompt whose kind does not match the head of the queue (or an empty queue)
// fails the test at once and is answered as cancelled, so nothing ever blocks.
class ScriptedPrompts : public Prompts {
public:
    struct MsgBoxAnswer {
        int result;
    };
    struct FileAnswer {
        FileDialogAnswer answer;
    };
    struct FolderAnswer {
        QString path; // empty: cancelled
        std::optional<TlwError> error;
    };
    struct PopupAnswer {
        QString itemName; // objectName of the item chosen; empty: closed without a choice
    };
    using Answer = std::variant<MsgBoxAnswer, FileAnswer, FolderAnswer, PopupAnswer>;

    struct Record {
        enum Kind { MsgBox, FileDialog, Folder, Url, Popup } kind = MsgBox;
        QWidget* owner = nullptr;
        QString text; // message text, file dialog title, browse title, url, popup menu name
        int buttons = 0;
        int icon = 0;
        QString title; // message box title
        FileDialogRequest fileRequest;
        BrowseInfo browse;
        QString verb;
        int showCmd = 0;
        QPoint at;
    };

    ~ScriptedPrompts() override;

    // Queue answers, in the order the prompts will come.
    ScriptedPrompts& answerMsgBox(int result);
    ScriptedPrompts& answerFiles(const QStringList& paths); // confirmed with these paths
    ScriptedPrompts& cancelFileDialog();
    ScriptedPrompts& answerFolder(const QString& path); // empty: cancelled
    ScriptedPrompts& failFolder(const TlwError& error);
    ScriptedPrompts& choosePopupItem(const QString& objectName); // empty: none

    bool queueEmpty() const { return m_queue.empty(); }
    size_t pending() const { return m_queue.size(); }
    const std::vector<Record>& records() const { return m_records; }
    std::vector<Record> recordsOf(Record::Kind kind) const;
    void clearRecords() { m_records.clear(); }

    int ShowMessageBox(QWidget* owner, const QString& text, int buttons, int icon,
                       const QString& title) override;
    FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) override;
    QString BrowseForFolder(const BrowseInfo& info) override;
    void ShellExecute(QWidget* owner, const QString& verb, const QString& file, int showCmd) override;
    QAction* PopupMenu(QMenu* menu, const QPoint& globalPos) override;

private:
    template <typename T> std::optional<T> take(const char* what);

    std::deque<Answer> m_queue;
    std::vector<Record> m_records;
};

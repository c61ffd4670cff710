// The real prompts on Qt's own windows, driven on the offscreen platform.
#include "QtPrompts.h"
#include "QtPrint.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Sends the keys one by one to whichever pop-up is open at the time.
void typeIntoPopups(QList<int> keys) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, keys]() mutable {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        if (keys.isEmpty()) {
            timer->deleteLater();
            return;
        }
        const int key = keys.takeFirst();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(popup, &press);
        if (keys.isEmpty())
            timer->deleteLater();
    });
    timer->start();
}

// What a message box showed, and how the user closed it.
struct SeenBox {
    bool shown = false;
    QWidget* parent = nullptr;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Closes the next message box shown as a top-level window: by a click on one
// of its buttons, or by a key (Return for the default button, Escape).
void closeMessageBox(SeenBox* seen, QObject* scope, QMessageBox::StandardButton click, int key = 0) {
    auto* timer = new QTimer(scope);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box || !box->isVisible())
                continue;
            timer->stop();
            *seen = {true,        box->parentWidget(), box->windowTitle(),
                     box->text(), box->icon(),         box->standardButtons()};
            if (key)
                QTest::keyClick(box, Qt::Key(key));
            else
                box->button(click)->click();
            return;
        }
    });
    timer->start();
}

TEST(QtPrompts, MessageBoxesShowTheirTextTitleIconAndButtons) {
    QtPrompts prompts;
    QWidget owner;
    owner.show();
    using B = QMessageBox;
    struct Case {
        const char* name;
        int buttons;
        int icon;
        QMessageBox::Icon shownIcon;
        QMessageBox::StandardButtons shownButtons;
        QMessageBox::StandardButton click; // NoButton: the key below
        int key;
        int result;
    };
    const B::StandardButtons yesNoCancel = B::Yes | B::No | B::Cancel;
    const Case cases[] = {
        {"OkClicked", MsgBoxStyle::OKOnly, MsgBoxStyle::NoIcon, B::NoIcon, B::Ok, B::Ok, 0, MsgBoxResult::OK},
        {"OkByReturn", MsgBoxStyle::OKOnly, MsgBoxStyle::NoIcon, B::NoIcon, B::Ok, B::NoButton,
         Qt::Key_Return, MsgBoxResult::OK},
        {"Exclamation", MsgBoxStyle::OKOnly, MsgBoxStyle::Exclamation, B::Warning, B::Ok, B::Ok, 0,
         MsgBoxResult::OK},
        {"Information", MsgBoxStyle::OKOnly, MsgBoxStyle::Information, B::Information, B::Ok, B::Ok, 0,
         MsgBoxResult::OK},
        {"Yes", MsgBoxStyle::YesNoCancel, MsgBoxStyle::NoIcon, B::NoIcon, yesNoCancel, B::Yes, 0,
         MsgBoxResult::Yes},
        {"No", MsgBoxStyle::YesNoCancel, MsgBoxStyle::NoIcon, B::NoIcon, yesNoCancel, B::No, 0,
         MsgBoxResult::No},
        {"Cancel", MsgBoxStyle::YesNoCancel, MsgBoxStyle::NoIcon, B::NoIcon, yesNoCancel, B::Cancel, 0,
         MsgBoxResult::Cancel},
        // Yes is the default button, and Escape cancels.
        {"DefaultIsYes", MsgBoxStyle::YesNoCancel, MsgBoxStyle::NoIcon, B::NoIcon, yesNoCancel, B::NoButton,
         Qt::Key_Return, MsgBoxResult::Yes},
        {"EscapeCancels", MsgBoxStyle::YesNoCancel, MsgBoxStyle::NoIcon, B::NoIcon, yesNoCancel, B::NoButton,
         Qt::Key_Escape, MsgBoxResult::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeenBox seen;
        QObject scope;
        closeMessageBox(&seen, &scope, c.click, c.key);
        const QString text = QStringLiteral("Save changes to job?\nSecond line");
        EXPECT_EQ(prompts.MsgBox(&owner, text, c.buttons, c.icon), c.result);
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.parent, &owner);
        EXPECT_EQ(seen.title, "Brimfane");
        EXPECT_EQ(seen.text, text);
        EXPECT_EQ(seen.icon, c.shownIcon);
        EXPECT_EQ(seen.buttons, c.shownButtons);
    }
    // A title of the caller's own.
    SeenBox seen;
    QObject scope;
    closeMessageBox(&seen, &scope, B::Ok);
    prompts.MsgBox(&owner, "text", MsgBoxStyle::OKOnly, MsgBoxStyle::NoIcon, "Other");
    EXPECT_EQ(seen.title, "Other");
}

TEST(QtPrompts, PopupMenuGivesTheChosenItemWithoutRunningIt) {
    QtPrompts prompts;
    QMenu menu;
    QAction* first = menu.addAction("First");
    QMenu* sub = menu.addMenu("Sub");
    QAction* inner = sub->addAction("Inner");
    int runs = 0;
    for (QAction* item : {first, inner})
        QObject::connect(item, &QAction::triggered, [&] { ++runs; });

    typeIntoPopups({Qt::Key_Down, Qt::Key_Return});
    EXPECT_EQ(prompts.PopupMenu(&menu, QPoint(10, 10)), first);

    typeIntoPopups({Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Return});
    EXPECT_EQ(prompts.PopupMenu(&menu, QPoint(10, 10)), inner);

    typeIntoPopups({Qt::Key_Escape});
    EXPECT_EQ(prompts.PopupMenu(&menu, QPoint(10, 10)), nullptr);

    EXPECT_EQ(runs, 0);
    // The items are live again once the menu has closed.
    first->trigger();
    EXPECT_EQ(runs, 1);
}

// The folder browser as the program shows it: no owner, no folder preselected.
QString browseForFolder(QtPrompts& prompts) {
    BrowseInfo info;
    info.lpszTitle = QStringLiteral("Select folder");
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    return prompts.BrowseForFolder(info);
}

// Answers the next folder dialog: opens it at dir and confirms, or cancels when dir is empty.
void answerFolderDialog(const QString& dir, QString* seenTitle) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, dir, seenTitle] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        *seenTitle = dialog->windowTitle();
        if (dir.isEmpty()) {
            dialog->reject();
        } else {
            dialog->setDirectory(dir);
            QMetaObject::invokeMethod(dialog, "accept");
        }
        timer->deleteLater();
    });
    timer->start();
}

TEST(QtPrompts, FolderBrowserGivesTheHostFormOfTheChosenFolder) {
    TempTree tree;
    const QString photos = tree.folder("Photos");
    QtPrompts prompts;
    struct Case {
        QString opened;
        QString expected;
    };
    const Case cases[] = {
        {photos + "/", photos}, // no trailing separator
        {"/", "/"},             // but the root keeps its own
        {"", ""},               // cancelled
    };
    for (const Case& c : cases) {
        QString title;
        answerFolderDialog(c.opened, &title);
        EXPECT_EQ(browseForFolder(prompts), c.expected) << c.opened.toStdString();
        EXPECT_EQ(title, "Select folder");
    }
}

TEST(QtPrompts, FolderBrowserOpensAtTheUsersHome) {
    TempTree home;
    TempTree elsewhere;
    const QByteArray oldHome = qgetenv("HOME");
    const QString oldCurrent = QDir::currentPath();
    qputenv("HOME", QFile::encodeName(home.path()));
    QDir::setCurrent(elsewhere.path());
    QtPrompts prompts;
    QString opened;
    QObject scope;
    auto* timer = new QTimer(&scope);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            opened = dialog->directory().absolutePath();
            dialog->reject();
            timer->stop();
        }
    });
    timer->start();
    EXPECT_EQ(browseForFolder(prompts), "");
    qputenv("HOME", oldHome);
    QDir::setCurrent(oldCurrent);
    EXPECT_EQ(opened, QDir(home.path()).absolutePath());
}

// Confirms the next file dialog as it opened, answering No to any question it
// asks first (then cancelling it), and tells whether it asked. The helper
// ends with scope at the latest.
void confirmFileDialog(bool* asked, QObject* scope) {
    auto* timer = new QTimer(scope);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, asked, accepted = false]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            *asked = true;
            box->reject();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            if (*asked) {
                dialog->reject();
                timer->deleteLater();
            } else if (!accepted) {
                // Queued: a question would block here, and this timer cannot fire meanwhile.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                accepted = true;
            }
        } else if (accepted) {
            timer->deleteLater();
        }
    });
    timer->start();
}

TEST(QtPrompts, SaveDialogTakesAnExistingFileWithoutAQuestion) {
    TempTree tree;
    const QString existing = tree.file("a.tlwf", "Source|/s\r\n");
    QtPrompts prompts;
    FileDialogRequest request;
    request.save = true;
    request.fileName = existing;
    request.filter = ".tlwf";
    bool asked = false;
    QObject scope;
    confirmFileDialog(&asked, &scope);
    const FileDialogAnswer answer = prompts.ShowFileDialog(request);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(answer.confirmed);
    EXPECT_EQ(answer.paths, QStringList({existing}));
}

TEST(QtPrompts, FileDialogFiltersShowTheFilesTheirPatternsMean) {
    TempTree tree;
    tree.file("Makefile");
    tree.file("a.txt");
    tree.file("job.tlwf");
    const std::pair<QString, QStringList> cases[] = {
        {"Select Files |*.*", {"Makefile", "a.txt", "job.tlwf"}}, // every file, a dot or not
        {"Saved File |*.tlwf", {"job.tlwf"}},
        {".tlwf", {"Makefile", "a.txt", "job.tlwf"}}, // no pattern: everything
    };
    for (const auto& [filter, shown] : cases) {
        SCOPED_TRACE(filter.toStdString());
        const QStringList filters = qtNameFilters(filter);
        ASSERT_EQ(filters.size(), 1);
        // The dialog matches the patterns between the parentheses.
        const QString patterns = filters[0].section(QLatin1Char('('), -1).chopped(1);
        QStringList seen = QDir(tree.path()).entryList(patterns.split(QLatin1Char(' ')), QDir::Files);
        seen.sort();
        EXPECT_EQ(seen, shown);
    }
}

} // namespace

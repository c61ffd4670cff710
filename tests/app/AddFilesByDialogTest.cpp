// Files added to the source list through the real file dialog.
#include "CommonDialog.h"
#include "QtPrint.h"
#include "QtPrompts.h"
#include "TestSupport.h"
#include "frmMain.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Types into the next file dialog's name field and confirms it, then closes
// the message box that may follow, keeping its text. The helper ends with
// scope at the latest.
void typeIntoFileDialog(const QString& typed, QString* message, QObject* scope) {
    auto* timer = new QTimer(scope);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, typed, message, accepted = false]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            *message = box->text();
            box->button(QMessageBox::Ok)->click();
            timer->deleteLater();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            if (accepted)
                return;
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(typed);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            accepted = true;
        }
    });
    timer->start();
}

TEST(QtPrompts, FilesTypedFromSeveralFoldersAddNoFileNobodyChose) {
    TempTree tree;
    const QString a = tree.file("a.txt");
    const QString b = tree.file("b.txt");
    const QString c = tree.file("Photos/c.txt");
    tree.file("c.txt"); // what the first file's folder would wrongly make of c.txt
    QtPrompts prompts;
    frmMain w(prompts);
    struct Case {
        const char* name;
        QStringList typed;
        QStringList added;
        bool refused;
    };
    const Case cases[] = {
        {"OneFolder", {a, b}, {a, b}, false},
        {"TwoFolders", {a, c}, {}, true},
        {"TwoFoldersDeeperFirst", {c, a}, {}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        w.ListSource->clear();
        w.blnModified = false;
        QString message;
        QObject scope;
        typeIntoFileDialog("\"" + k.typed.join("\" \"") + "\"", &message, &scope);
        w.mnuAddSourceFile->trigger();
        EXPECT_EQ(entries(w.ListSource), k.added);
        EXPECT_EQ(message, k.refused ? CommonDialog::MixedFoldersMessage() : QString());
        // A refused choice is a cancelled dialog: the job is not modified.
        EXPECT_EQ(w.blnModified, !k.refused);
    }
}

} // namespace

// Clicks go through the window, as a user's do, so a modal window blocks them.
#define QTEST_QPA_MOUSE_HANDLING

#include "ImageArea.h"
#include "PromptsFixture.h"
#include "QtPrint.h"
#include "QtPrompts.h"
#include "TestSupport.h"
#include "frmAbout.h"
#include "frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

const QString HowToPage = QStringLiteral("https://" TLW_SITE_HOST "/how-to-tallowind.html");
const QString ProductPage = QStringLiteral("https://" TLW_SITE_HOST "/tallowind.html");

class HelpMenuTest : public PromptsFixture {};

void leftClick(QWidget* widget, QPoint at = QPoint()) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

// What the user can see of the main window and the program's other windows.
QStringList visibleState(frmMain& w) {
    // Builds a snapshot in a fixed order: title, current file name, modified flag, current row and
    // visibility, then each list entry, then each visible top-level window. Comparing two
    // snapshots catches any side effect of a command, including a stray dialog.
    QStringList state{w.windowTitle(), w.strCurrentFile, w.blnModified ? "modified" : "saved",
                      QString::number(w.ListSource->currentRow()), w.isVisible() ? "shown" : "hidden"};
    for (int i = 0; i < w.ListSource->count(); ++i)
        state << w.ListSource->item(i)->text();
    // Each visible top-level window is listed by object name and class, so an extra window such as
    // a message box changes the snapshot.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            state << "window " + top->objectName() + " " + top->metaObject()->className();
    return state;
}

TEST_F(HelpMenuTest, HowToOpensItsPageEachTimeOwnedByTheMainWindow) {
    frmMain w(prompts);
    w.show();
    w.ListSource->addItems({"a", "b"});
    // A non-zero current row is set so that a command that reset the row would show up in the
    // snapshot.
    w.ListSource->setCurrentRow(1);
    const QStringList before = visibleState(w);

    // The command is triggered twice to show it does not stop after its first open; each trigger
    // must produce its own record.
    w.mnuTutorials->trigger();
    w.mnuTutorials->trigger();
    // Flushes queued events so that anything the command posts has landed before the records are
    // counted.
    QCoreApplication::processEvents();

    // Two opens and nothing else: no message of the program's own.
    ASSERT_EQ(prompts.records().size(), 2u);
    for (const ScriptedPrompts::Record& r : prompts.records()) {
        EXPECT_EQ(r.kind, ScriptedPrompts::Record::Url);
        // The owner recorded for each open is the main window that issued the command.
        EXPECT_EQ(r.owner, &w);
        EXPECT_EQ(r.verb, "open");
        EXPECT_EQ(r.text, HowToPage);
        EXPECT_EQ(r.showCmd, 1);
    }
    EXPECT_EQ(visibleState(w), before);
}

// The About window is modal, so trigger() blocks until it closes; every check on the open window
// has to run from inside that modal loop.
TEST_F(HelpMenuTest, AboutIsModalOverTheMainWindowAndLoadedAfreshEachTime) {
    frmMain w(prompts);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.ListSource->addItems({"a", "b"});
    w.ListSource->setCurrentRow(0);
    const QPoint secondRow = w.ListSource->visualItemRect(w.ListSource->item(1)).center();
    // Both points are computed before the modal window opens, so the same positions can be clicked
    // while blocked and again afterwards.
    const QPoint helpTitle = w.menuBar()->actionGeometry(w.mnuHelp->menuAction()).center();

    std::vector<QWidget*> abouts;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first showing" : "second showing");
        bool ran = false;
        QPointer<frmAbout> about;
        // A zero-delay timer fires from the event loop that the modal window runs. The lambda
        // therefore runs after trigger() has entered it, and first waits for the About window to
        // become the active modal widget.
        QTimer::singleShot(0, &w, [&] {
            waitUntil([&] { return qobject_cast<frmAbout*>(QApplication::activeModalWidget()) != nullptr; });
            // A QPointer turns null once the window is deleted, so the check after closing sees
            // null instead of a dangling pointer.
            about = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
            if (about) {
                // The raw pointers are kept only to compare with the owners recorded for each URL
                // open; they are never dereferenced after the window is gone.
                abouts.push_back(about);
                EXPECT_TRUE(about->isVisible());
                EXPECT_EQ(about->parentWidget(), &w);
                // The main window's list, check box and menus take no input meanwhile.
                leftClick(w.ListSource->viewport(), secondRow);
                leftClick(w.chkOverwrite);
                leftClick(w.menuBar(), helpTitle);
                // Lets the three clicks be delivered before checking that none of them took
                // effect.
                QCoreApplication::processEvents();
                EXPECT_EQ(w.ListSource->currentRow(), 0);
                EXPECT_EQ(w.chkOverwrite->checkState(), Qt::Unchecked);
                // The Help menu staying closed shows that the menu bar click was blocked.
                EXPECT_FALSE(w.mnuHelp->isVisible());
                // The About window's own link works, and leaves it open.
                leftClick(about->Image1);
                EXPECT_TRUE(about->isVisible());
                // Closing ends the modal loop, which lets trigger() return.
                about->close();
            }
            ran = true;
        });
        w.mnuAbout->trigger();
        // The command returns only once the window has closed, and it is gone then.
        EXPECT_TRUE(ran);
        // Guards the rest of the round: the size and null checks below only make sense once the
        // lambda has run.
        ASSERT_TRUE(waitUntil([&] { return ran; }));
        ASSERT_EQ(abouts.size(), size_t(round + 1));
        // A null QPointer means the window was deleted, not just hidden.
        EXPECT_TRUE(about.isNull());
        // No frmAbout is left among the main window's children either, so the second round must
        // get a newly built window.
        EXPECT_TRUE(w.findChildren<frmAbout*>().isEmpty());
    }

    // There is one URL open per showing, each owned by the About window that was showing at the
    // time.
    const auto opens = prompts.recordsOf(ScriptedPrompts::Record::Url);
    ASSERT_EQ(opens.size(), 2u);
    for (size_t i = 0; i < opens.size(); ++i) {
        EXPECT_EQ(opens[i].owner, abouts[i]);
        EXPECT_EQ(opens[i].text, ProductPage);
        EXPECT_EQ(opens[i].verb, "open");
        EXPECT_EQ(opens[i].showCmd, 1);
    }
    // The two opens are the only records, so nothing else was asked of the prompts.
    EXPECT_EQ(prompts.records().size(), 2u);

    // Once the About window is closed the same clicks reach the main window.
    leftClick(w.ListSource->viewport(), secondRow);
    leftClick(w.chkOverwrite);
    EXPECT_EQ(w.ListSource->currentRow(), 1);
    EXPECT_EQ(w.chkOverwrite->checkState(), Qt::Checked);
    leftClick(w.menuBar(), helpTitle);
    // The menu opens asynchronously, so the test waits for it rather than checking at once.
    EXPECT_TRUE(waitUntil([&] { return w.mnuHelp->isVisible(); }));
    // Closes the popup so it does not outlive the test.
    w.mnuHelp->close();
}

// Receives what the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL delivered to catchUrl, in arrival order.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this slot by the name given to setUrlHandler, so the two names must
    // match.
    void catchUrl(const QUrl& url) { urls << url; }
};

// Uses the real QtPrompts rather than the scripted one, with an https handler registered so the
// URL goes to the catcher.
TEST(RealPrompts, OpenHandsTheAddressAsItStandsToTheDesktop) {
    UrlCatcher catcher;
    // While this is registered, https URLs opened through QDesktopServices::openUrl go to the
    // catcher's slot.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "catchUrl");
    QtPrompts real;
    QWidget owner;
    real.ShellExecute(&owner, QStringLiteral("open"), ProductPage, 1);
    // Unregistered straight after the call so that later tests see the default handling.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.urls.size(), 1);
    // Comparing toString() checks that the address arrives unaltered.
    EXPECT_EQ(catcher.urls[0].toString(), ProductPage);
}

} // namespace

#include "HelpMenuTest.moc"

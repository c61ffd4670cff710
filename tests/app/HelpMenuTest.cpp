#include "QtPrompts.h"
#include "ScriptedPrompts.h"
#include "TestSupport.h"
#include "frmMain.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QListWidget>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

const QString HowToPage = QStringLiteral("https://" TLW_SITE_HOST "/how-to-tallowind.html");
const QString ProductPage = QStringLiteral("https://" TLW_SITE_HOST "/tallowind.html");

class HelpMenuTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(prompts.queueEmpty()); }
    ScriptedPrompts prompts;
};

// What the user can see of the main window and the program's other windows.
QStringList visibleState(frmMain& w) {
    QStringList state{w.windowTitle(), w.strCurrentFile, w.blnModified ? "modified" : "saved",
                      QString::number(w.ListSource->currentRow()), w.isVisible() ? "shown" : "hidden"};
    for (int i = 0; i < w.ListSource->count(); ++i)
        state << w.ListSource->item(i)->text();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            state << "window " + top->objectName() + " " + top->metaObject()->className();
    return state;
}

TEST_F(HelpMenuTest, HowToOpensItsPageEachTimeOwnedByTheMainWindowWhateverTheOutcome) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the open fails" : "the open succeeds");
        prompts.clearRecords();
        prompts.failShellExecute = fails;
        frmMain w(prompts);
        w.show();
        w.ListSource->addItems({"a", "b"});
        w.ListSource->setCurrentRow(1);
        const QStringList before = visibleState(w);

        w.mnuTutorials->trigger();
        w.mnuTutorials->trigger();
        QCoreApplication::processEvents();

        // Two opens and nothing else: no message of the program's own.
        ASSERT_EQ(prompts.records().size(), 2u);
        for (const ScriptedPrompts::Record& r : prompts.records()) {
            EXPECT_EQ(r.kind, ScriptedPrompts::Record::Url);
            EXPECT_EQ(r.owner, &w);
            EXPECT_EQ(r.verb, "open");
            EXPECT_EQ(r.text, HowToPage);
            EXPECT_EQ(r.showCmd, 1);
        }
        EXPECT_EQ(visibleState(w), before);
    }
}

// Receives what the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void catchUrl(const QUrl& url) { urls << url; }
};

TEST(RealPrompts, OpenHandsTheAddressAsItStandsToTheDesktop) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "catchUrl");
    QtPrompts real;
    QWidget owner;
    real.ShellExecute(&owner, QStringLiteral("open"), ProductPage, 1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toString(), ProductPage);
}

} // namespace

#include "HelpMenuTest.moc"

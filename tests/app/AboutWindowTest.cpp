// Clicks go through the window, as a user's do, so they land on whatever
// control lies under the point.
#define QTEST_QPA_MOUSE_HANDLING

#include "ImageArea.h"
#include "ProductPicture.h"
#include "PromptsFixture.h"
#include "QtPrint.h"
#include "TestSupport.h"
#include "frmAbout.h"
#include "frmSplash.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The exact text every opening click must record. The host comes from the TLW_SITE_HOST build
// definition.
const QString ProductPage = QStringLiteral("https://" TLW_SITE_HOST "/tallowind.html");

// Each test gets the fixture's scripted prompts, whose records show which prompt calls a window
// made instead of acting on them.
class AboutWindowTest : public PromptsFixture {};

// Dark pixel: every channel under 140, so text and its darker edge pixels count. For example
// (20,20,20) counts, while (150,20,20) fails on red.
bool isInk(QRgb c) {
    return qRed(c) < 140 && qGreen(c) < 140 && qBlue(c) < 140;
}
// Strong red with little green or blue. For example (200,40,40) counts, while a grey (160,160,160)
// fails the green test.
bool isRed(QRgb c) {
    return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90;
}

// The point the windows are expected to centre on when they have no owner.
QPoint screenCentre() {
    return QGuiApplication::primaryScreen()->availableGeometry().center();
}

// Clicks at window points, each expecting the product page to open with the
// window as owner, or nothing at all; the window stays as it was either way.
struct ClickCase {
    // Label for SCOPED_TRACE, so a failure names its case.
    const char* what;
    // In window coordinates, as QTest::mouseClick takes them.
    QPoint at;
    Qt::MouseButton button;
    bool opens;
};

// For each case: clear the records, grab the window, click, and let events run. Then expect either
// one Url record or none, and a window that is still shown and unchanged pixel for pixel.
void runClicks(ScriptedPrompts& prompts, QWidget& window, const std::vector<ClickCase>& cases) {
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(std::string(c.what));
        prompts.clearRecords();
        const QImage before = window.grab().toImage();
        QTest::mouseClick(&window, c.button, {}, c.at);
        // Lets queued events run, so a click handled later is recorded before the checks.
        QCoreApplication::processEvents();
        if (c.opens) {
            // ASSERT returns from runClicks, so a wrong count ends the remaining cases rather than
            // reading a record that is not there.
            ASSERT_EQ(prompts.records().size(), 1u);
            const ScriptedPrompts::Record& r = prompts.records()[0];
            EXPECT_EQ(r.kind, ScriptedPrompts::Record::Url);
            EXPECT_EQ(r.owner, &window);
            EXPECT_EQ(r.verb, "open");
            EXPECT_EQ(r.text, ProductPage);
            EXPECT_EQ(r.showCmd, 1);
        } else {
            EXPECT_TRUE(prompts.records().empty());
        }
        EXPECT_TRUE(window.isVisible());
        // Comparing with the earlier grab catches any highlight, focus frame or movement a click
        // might cause.
        EXPECT_EQ(window.grab().toImage(), before);
    }
}

TEST_F(AboutWindowTest, AboutWindowIsBuiltAsDesigned) {
    frmAbout about(prompts);
    about.show();
    EXPECT_EQ(about.objectName(), "frmAbout");
    EXPECT_EQ(about.windowTitle(), "About...");
    const Qt::WindowFlags flags = about.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
    // Fixed single border: 6000 by 3825 twips, and no other size.
    EXPECT_EQ(about.size(), QSize(400, 255));
    // Equal minimum and maximum sizes leave the window no size but the fixed one.
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_FALSE(about.windowIcon().isNull());
    // Allows 4 pixels of x and y difference summed, against the primary screen's centre.
    EXPECT_LE((about.geometry().center() - screenCentre()).manhattanLength(), 4);

    EXPECT_EQ(about.lblVersion->objectName(), "lblVersion");
    EXPECT_EQ(about.lblVersion->text(), "v1.1");
    EXPECT_EQ(about.lblVersion->geometry(), QRect(333, 184, 33, 17));
    EXPECT_EQ(about.Image1->objectName(), "Image1");
    EXPECT_EQ(about.Image1->geometry(), QRect(312, 8, 89, 17));
    // The window has no button and no other control.
    EXPECT_EQ(about.findChildren<QWidget*>().size(), 2);
}

TEST_F(AboutWindowTest, AboutWindowShowsThePictureWithTheVersionOnTop) {
    frmAbout about(prompts);
    about.show();
    const QImage shot = about.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The capture is written to TLW_RENDER_DIR, and a failed save stops the test.
    ASSERT_TRUE(shot.save(QStringLiteral(TLW_RENDER_DIR "/about.png")));
    const QImage picture = productPicture().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), picture.size());

    // The client area is exactly the picture, from the top left; only the
    // version's letters lie on it, in their colour, on no background of their own.
    const QRect label = about.lblVersion->geometry();
    // 255 * 3 is above the largest possible channel sum (765), so the first label pixel always
    // replaces it.
    int darkest = 255 * 3, changed = 0;
    QRgb darkestColour = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb s = shot.pixel(x, y);
            if (!label.contains(x, y)) {
                // Outside the label the window must be the picture exactly, which stops the test
                // at the first stray pixel.
                ASSERT_EQ(s, picture.pixel(x, y)) << x << "," << y;
                continue;
            }
            if (s != picture.pixel(x, y))
                ++changed;
            if (qRed(s) + qGreen(s) + qBlue(s) < darkest) {
                darkest = qRed(s) + qGreen(s) + qBlue(s);
                darkestColour = s;
            }
        }
    // More than 10 changed pixels shows that letters were drawn. Fewer than half the label's area
    // (33 by 17 = 561, so under 280) rules out a filled background.
    EXPECT_GT(changed, 10);
    EXPECT_LT(changed, label.width() * label.height() / 2);
    // The darkest pixel in the label stands for the letters' colour, expected near (20,20,20)
    // within 3 per channel.
    EXPECT_NEAR(qRed(darkestColour), 20, 3);
    EXPECT_NEAR(qGreen(darkestColour), 20, 3);
    EXPECT_NEAR(qBlue(darkestColour), 20, 3);
}

TEST_F(AboutWindowTest, OnlyTheLinkOverTheAddressOpensTheProductPage) {
    frmAbout about(prompts);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    // The link spans x 312 to 400 and y 8 to 24. The cases probe its corners and the pixel just
    // outside each edge.
    runClicks(prompts, about,
              {{"link, top left", {312, 8}, Qt::LeftButton, true},
               {"link, middle", {356, 16}, Qt::LeftButton, true},
               {"link, bottom right", {399, 24}, Qt::LeftButton, true},
               {"link, right button", {356, 16}, Qt::RightButton, false},
               {"left of the link", {311, 16}, Qt::LeftButton, false},
               {"above the link", {356, 7}, Qt::LeftButton, false},
               {"below the link", {356, 25}, Qt::LeftButton, false},
               {"version label", {349, 192}, Qt::LeftButton, false},
               {"picture's middle", {200, 110}, Qt::LeftButton, false},
               {"top left corner", {0, 0}, Qt::LeftButton, false}});

    // A double click on the link opens the page once.
    prompts.clearRecords();
    // A double click must give exactly one record, not one per press.
    QTest::mouseDClick(&about, Qt::LeftButton, {}, QPoint(356, 16));
    EXPECT_EQ(prompts.records().size(), 1u);

    // No Cancel button, so Escape does not close it.
    QTest::keyClick(&about, Qt::Key_Escape);
    // The window stays shown after Escape.
    EXPECT_TRUE(about.isVisible());
}

TEST_F(AboutWindowTest, SplashWindowShowsThePictureInItsPictureBoxWithTheLink) {
    frmSplash splash(prompts);
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    EXPECT_EQ(splash.objectName(), "frmSplash");
    EXPECT_EQ(splash.windowType(), Qt::SplashScreen);
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(splash.size(), QSize(402, 259));
    EXPECT_LE((splash.geometry().center() - screenCentre()).manhattanLength(), 4);
    EXPECT_EQ(splash.Picture1->objectName(), "Picture1");
    // One pixel wider and two taller than the 400 by 255 picture, so a strip of the box shows
    // beyond it.
    EXPECT_EQ(splash.Picture1->geometry(), QRect(0, 0, 401, 257));
    EXPECT_EQ(splash.Image1->objectName(), "Image1");
    EXPECT_EQ(splash.Image1->parentWidget(), splash.Picture1);
    EXPECT_EQ(splash.Image1->geometry(), QRect(320, 0, 81, 33));

    const QImage shot = splash.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.save(QStringLiteral(TLW_RENDER_DIR "/splash.png")));
    const QImage picture = productPicture().convertToFormat(QImage::Format_RGB32);
    // The picture fills the top left 400 by 255 of the window unchanged.
    EXPECT_EQ(shot.copy(0, 0, 400, 255), picture);
    // Beyond the picture the picture box shows the window colour, and beyond
    // the picture box the form its own.
    const QRgb windowColour = splash.palette().color(QPalette::Base).rgb();
    const QRgb formColour = splash.palette().color(QPalette::Window).rgb();
    // The colours must differ, or the edge checks below could not tell the box from the form.
    ASSERT_NE(windowColour, formColour);
    // x 400 and y 256 lie inside the picture box (0 to 400, 0 to 256) but past the picture. x 401
    // and y 258 lie past the box.
    EXPECT_EQ(shot.pixel(400, 100), windowColour);
    EXPECT_EQ(shot.pixel(100, 256), windowColour);
    EXPECT_EQ(shot.pixel(401, 100), formColour);
    EXPECT_EQ(shot.pixel(100, 258), formColour);
    EXPECT_EQ(splash.Picture1->palette().color(splash.Picture1->foregroundRole()),
              splash.palette().color(QPalette::Text));

    // Here the link spans x 320 to 400 and y 0 to 32, probed at its corners and just outside them.
    runClicks(prompts, splash,
              {{"link, top left", {320, 0}, Qt::LeftButton, true},
               {"link, bottom right", {400, 32}, Qt::LeftButton, true},
               {"left of the link", {319, 10}, Qt::LeftButton, false},
               {"below the link", {360, 33}, Qt::LeftButton, false},
               {"picture's middle", {200, 110}, Qt::LeftButton, false},
               {"the form beyond the picture box", {401, 258}, Qt::LeftButton, false}});
}

TEST_F(AboutWindowTest, PictureHasTheAddressUnderBothLinksTheIconInTheMiddleAndTheNameBelow) {
    const QImage picture = productPicture();
    EXPECT_EQ(picture.size(), QSize(400, 255));
    EXPECT_EQ(picture.depth(), 24);
    const QRgb background = picture.pixel(0, 0);
    EXPECT_GT(qGray(background), 190);

    frmAbout about(prompts);
    frmSplash splash(prompts);
    // About's link (312,8,89,17) meets splash's (320,0,81,33), shifted by Picture1's position
    // (0,0), in x 320 to 400 and y 8 to 24.
    const QRect bothLinks =
        about.Image1->geometry() & splash.Image1->geometry().translated(splash.Picture1->pos());

    int addressInk = 0, nameInk = 0, iconRed = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            // The top right region, x from 250 and y under 45, may differ from the background only
            // inside that shared rectangle.
            if (x >= 250 && y < 45) {
                // The top right corner holds nothing but the address, under both links.
                if (c != background) {
                    ASSERT_TRUE(bothLinks.contains(x, y)) << x << "," << y;
                }
                addressInk += isInk(c);
            }
            // Dark pixels from row 200 down count as the name.
            if (y >= 200)
                nameInk += isInk(c);
            // Red is allowed only within x 140 to 259 and y 40 to 169, where the icon lies.
            if (QRect(140, 40, 120, 130).contains(x, y)) {
                iconRed += isRed(c);
            } else {
                ASSERT_FALSE(isRed(c)) << x << "," << y;
            }
        }
    // The minimum counts of dark and red pixels that show the address, name and icon were drawn.
    EXPECT_GT(addressInk, 40);
    EXPECT_GT(nameInk, 1500);
    EXPECT_GT(iconRed, 4000);
}

} // namespace

// The windows as a user meets them: real widgets on an X server managed by
// openbox, the platform's default fonts, the pointer driven through XTest.
#include "PromptsFixture.h"
#include "QtPrint.h"
#include "TestSupport.h"
#include "XDesk.h"
#include "frmAbout.h"
#include "frmCopying.h"
#include "frmMain.h"
#include "frmSplash.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFontInfo>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

// Readable failures.
void PrintTo(const QSize& s, std::ostream* os) {
    *os << s.width() << "x" << s.height();
}
void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "(" << p.x() << "," << p.y() << ")";
}

namespace {

class UnderWm : public PromptsFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run this under tests/x11/with-wm.sh";
        ASSERT_TRUE(desk.connected()) << "no X server with the XTest extension";
    }

    // Shows a window and waits until the window manager has framed it.
    void showManaged(QWidget& window) {
        window.show();
        ASSERT_TRUE(waitUntil([&] {
            return window.windowHandle() && window.windowHandle()->isExposed() && desk.framed(window.winId());
        }));
    }

    XDesk desk;
};

// ---- Captions ----

struct Caption {
    QString control, text;
    QSize needed, room;
};

// What a control's caption needs, in the font the control really has, and
// the room the style leaves it inside the control.
std::optional<Caption> captionOf(QWidget* control) {
    const QFontMetrics fm(control->font());
    Caption c;
    c.control = control->objectName();
    QRect room;
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        QStyleOptionButton opt;
        opt.initFrom(box);
        opt.text = c.text = box->text();
        room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = c.text = button->text();
        room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        c.text = label->text();
        room = label->contentsRect().marginsRemoved(
            QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
    }
    if (c.text.isEmpty())
        return std::nullopt;
    c.needed = QSize(fm.horizontalAdvance(c.text), fm.height());
    c.room = room.size();
    return c;
}

void expectCaptionsFit(QWidget& window) {
    const QFontInfo font(window.font());
    std::printf("%s: default font %s %.1f pt (%d px)\n", qPrintable(window.objectName()),
                qPrintable(font.family()), font.pointSizeF(), font.pixelSize());
    int seen = 0;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        const std::optional<Caption> c = captionOf(control);
        if (!c)
            continue;
        ++seen;
        std::printf("  %-20s \"%s\" in %s: needs %d x %d px, has %d x %d px (control %d px wide)\n",
                    qPrintable(c->control), qPrintable(c->text),
                    qPrintable(QFontInfo(control->font()).family()), c->needed.width(), c->needed.height(),
                    c->room.width(), c->room.height(), control->width());
        SCOPED_TRACE(c->control.toStdString());
        EXPECT_LE(c->needed.width(), c->room.width());
        EXPECT_LE(c->needed.height(), c->room.height());
        // The control itself lies whole inside its window, and a control that
        // grew for its caption covers none of its neighbours.
        EXPECT_TRUE(control->parentWidget()->rect().contains(control->geometry()));
        // (The table itself lets a label's last pixel row touch its list.)
        for (QWidget* other : control->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == control || !other->isVisible() || other->objectName().isEmpty() ||
                other->objectName().startsWith(QLatin1String("qt_")))
                continue;
            const QRect shared = control->geometry().intersected(other->geometry());
            EXPECT_FALSE(shared.width() > 1 && shared.height() > 1)
                << "covers " << other->objectName().toStdString();
        }
    }
    EXPECT_GT(seen, 0);
    if (auto* main = qobject_cast<QMainWindow*>(&window)) {
        QMenuBar* bar = main->menuBar();
        const QFontMetrics fm(bar->font());
        for (QAction* item : bar->actions()) {
            QString text = item->text();
            text.remove(QLatin1Char('&'));
            const QRect room = bar->actionGeometry(item);
            std::printf("  menu bar \"%s\": needs %d px, has %d px\n", qPrintable(text),
                        fm.horizontalAdvance(text), room.width());
            EXPECT_LE(fm.horizontalAdvance(text), room.width()) << text.toStdString();
            EXPECT_LE(fm.height(), room.height()) << text.toStdString();
        }
    }
}

TEST_F(UnderWm, EveryCaptionOfEveryWindowIsReadableInFull) {
    frmMain main(prompts);
    showManaged(main);
    {
        SCOPED_TRACE("frmMain");
        expectCaptionsFit(main);
    }
    // The check box grows leftward: its right edge stays where the rules put
    // it, and it reaches no other control.
    const QRect box = main.chkOverwrite->geometry();
    EXPECT_EQ(box.right() + 1, twipsToPixels(main.geometryTwips().chkOverwrite.Left) +
                                   twipsToPixels(main.geometryTwips().chkOverwrite.Width));
    EXPECT_EQ(box.top(), main.geometryTwips().chkOverwrite.toPixels().top());
    for (QWidget* other : {static_cast<QWidget*>(main.cmdRemoveAll_Target),
                           static_cast<QWidget*>(main.ListTarget), static_cast<QWidget*>(main.cmdCopy)})
        EXPECT_FALSE(box.intersects(other->geometry())) << other->objectName().toStdString();

    frmCopying copying(main, &main);
    showManaged(copying);
    {
        SCOPED_TRACE("frmCopying");
        expectCaptionsFit(copying);
    }
    copying.hide();

    frmAbout about(prompts, &main);
    showManaged(about);
    {
        SCOPED_TRACE("frmAbout");
        expectCaptionsFit(about);
    }
}

// ---- Size bounds ----

TEST_F(UnderWm, DraggingTheFrameBelowTheBoundsStopsAtThemAndMovesNothing) {
    frmMain w(prompts);
    showManaged(w);
    const unsigned long id = w.winId();
    const QSize bound = w.size(); // it opens at the bound size
    ASSERT_EQ(w.outerWidthTwips(), 12135);
    ASSERT_EQ(w.outerHeightTwips(), 11715);
    // The window manager is told the bound itself.
    EXPECT_EQ(desk.minimumSizeHint(id), bound);

    const QPoint origin = desk.clientOnScreen(id).topLeft();
    const QMargins frame = desk.frameExtents(id);
    std::printf("client at %d,%d, %dx%d px; frame left %d top %d right %d bottom %d\n", origin.x(),
                origin.y(), bound.width(), bound.height(), frame.left(), frame.top(), frame.right(),
                frame.bottom());
    // openbox's grip at the frame's bottom right corner.
    auto grip = [&] {
        const QRect client = desk.clientOnScreen(id);
        return client.bottomRight() + QPoint(frame.right(), frame.bottom()) - QPoint(2, 2);
    };
    auto settledAt = [&](QSize size) {
        return waitUntil([&] { return w.size() == size && desk.clientOnScreen(id).size() == size; });
    };

    // The grip works: a drag outward grows the window.
    desk.drag(grip(), grip() + QPoint(120, 90));
    ASSERT_TRUE(settledAt(bound + QSize(120, 90))) << "now " << w.width() << "x" << w.height();
    EXPECT_EQ(desk.clientOnScreen(id).topLeft(), origin);

    // Well below the bounds: the window stops at them, where it stands, and
    // is never smaller on the screen on its way there.
    QSize least = desk.clientOnScreen(id).size();
    desk.drag(grip(), grip() - QPoint(500, 450), [&] {
        QCoreApplication::processEvents();
        least = least.boundedTo(desk.clientOnScreen(id).size());
    });
    EXPECT_EQ(least, bound);
    EXPECT_TRUE(settledAt(bound)) << "now " << w.width() << "x" << w.height();
    std::printf("after the drag below the bounds: %dx%d px, outer %.0f x %.0f twips, client at %d,%d\n",
                w.width(), w.height(), w.outerWidthTwips(), w.outerHeightTwips(), desk.clientOnScreen(id).x(),
                desk.clientOnScreen(id).y());
    EXPECT_EQ(w.outerWidthTwips(), 12135);
    EXPECT_EQ(w.outerHeightTwips(), 11715);
    EXPECT_EQ(desk.clientOnScreen(id).topLeft(), origin);
    // Every control stays inside the window.
    for (QWidget* c : {static_cast<QWidget*>(w.cmdCopy), static_cast<QWidget*>(w.chkOverwrite),
                       static_cast<QWidget*>(w.cmdRemoveAll_Target)})
        EXPECT_TRUE(w.centralWidget()->rect().contains(c->geometry())) << c->objectName().toStdString();

    // A resize from the program keeps the same bounds, and the same place.
    w.resize(300, 200);
    EXPECT_TRUE(settledAt(bound));
    EXPECT_EQ(desk.clientOnScreen(id).topLeft(), origin);

    // Maximised, the window is not bounded; restored, it is again.
    w.showMaximized();
    ASSERT_TRUE(waitUntil([&] { return w.isMaximized() && w.width() > bound.width(); }));
    EXPECT_TRUE(waitUntil([&] { return desk.minimumSizeHint(id).width() < bound.width(); }));
    w.showNormal();
    ASSERT_TRUE(waitUntil([&] { return !w.isMaximized() && desk.minimumSizeHint(id) == bound; }));
}

// ---- The copy window's lines ----

// WCAG relative luminance and contrast.
double luminance(QRgb c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// Paints the widget again as it stands now and returns once that paint has
// been delivered (and so flushed to the window): a change such as enabling it
// only queues an update, and a grab taken before that update still shows the
// old pixels.
bool repaintedOnScreen(QWidget* widget) {
    struct PaintSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* event) override {
            seen = seen || event->type() == QEvent::Paint;
            return false;
        }
    } watch;
    widget->installEventFilter(&watch);
    widget->update();
    const bool painted = waitUntil([&] { return watch.seen; });
    widget->removeEventFilter(&watch);
    return painted;
}

// The contrast between the lines on the screen and the list's background, as
// the list is painted in its present state.
double lineContrast(QListWidget* list) {
    QWidget* view = list->viewport();
    if (!repaintedOnScreen(view)) {
        ADD_FAILURE() << "the list's lines were never painted again";
        return 0;
    }
    const QPoint at = view->mapToGlobal(QPoint(0, 0));
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, at.x(), at.y(), view->width(), view->height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    // The background is the colour most pixels have; the ink the darkest.
    QHash<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ++counts[shot.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    QRgb ink = background;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < qGray(ink))
                ink = shot.pixel(x, y);
    const double a = luminance(background), b = luminance(ink);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QPoint centreOnScreen(QWidget* widget) {
    return widget->mapToGlobal(widget->rect().center());
}

// A job whose lines run past the list's bottom and right edge: every fourth
// source fails, because a folder of its name stands in the target.
class CopyWindowUnderWm : public UnderWm {
protected:
    void SetUp() override {
        UnderWm::SetUp();
        const QString target = tree.folder("target");
        QStringList sources;
        for (int i = 0; i < 40; ++i) {
            const QString name = QStringLiteral("quarterly-report-of-the-northern-region-%1.txt")
                                     .arg(i, 2, 10, QLatin1Char('0'));
            sources << tree.file("a rather long folder name/and one more below it/" + name);
            if (i % 4 == 0)
                tree.folder("target/" + name);
        }
        setEntries(main.ListSource, sources);
        setEntries(main.ListTarget, {target});
        main.chkOverwrite->setChecked(true);
    }
    TempTree tree;
    frmMain main{prompts};
};

TEST_F(CopyWindowUnderWm, DuringTheRunTheLinesReadWellAndNothingScrollsThem) {
    showManaged(main);
    frmCopying copying(main, &main);
    showManaged(copying);
    QListWidget* list = copying.ListCopied;

    bool checked = false;
    double contrast = 0;
    int vertical = -1, horizontal = -1;
    std::function<void()> whenFull = [&] {
        // Runs from the run's passes of events, once the lines overflow both ways.
        if (list->verticalScrollBar()->maximum() == 0 || list->horizontalScrollBar()->maximum() == 0) {
            QTimer::singleShot(0, &copying, whenFull);
            return;
        }
        EXPECT_FALSE(list->isEnabled());
        contrast = lineContrast(list);
        desk.wheel(centreOnScreen(list), 5, 5);
        desk.wheel(centreOnScreen(list), 7, 5);
        // The press of Cancel goes after the wheel, so once it has come in the
        // wheel has too.
        desk.movePointer(centreOnScreen(copying.cmdCancel));
        desk.press(1);
        desk.release(1);
        const QDeadlineTimer deadline(5000);
        while (copying.cmdCancel->isEnabled() && !deadline.hasExpired())
            QCoreApplication::processEvents();
        checked = !copying.cmdCancel->isEnabled();
        vertical = list->verticalScrollBar()->value();
        horizontal = list->horizontalScrollBar()->value();
    };
    QTimer::singleShot(0, &copying, whenFull);
    copying.Timer1_Timer();

    ASSERT_TRUE(checked) << "the press of Cancel never came";
    std::printf("contrast of the lines during the run: %.1f:1\n", contrast);
    EXPECT_GE(contrast, 7.0);
    EXPECT_EQ(vertical, 0);
    EXPECT_EQ(horizontal, 0);
    // The cancelled run closed its window itself.
    EXPECT_FALSE(copying.isVisible());
}

TEST_F(CopyWindowUnderWm, AfterTheRunEveryLineCanBeScrolledIntoView) {
    showManaged(main);
    frmCopying copying(main, &main);
    showManaged(copying);
    QListWidget* list = copying.ListCopied;
    copying.Timer1_Timer();
    ASSERT_EQ(copying.windowTitle(), "Completed");
    ASSERT_TRUE(list->item(0)->text().startsWith("Failed: "));
    ASSERT_TRUE(waitUntil([&] {
        return list->verticalScrollBar()->maximum() > 0 && list->horizontalScrollBar()->maximum() > 0;
    }));

    // The pictures of both windows after a run with failures.
    ASSERT_TRUE(main.grab().save(QStringLiteral(TLW_RENDER_DIR "/main.png")));
    ASSERT_TRUE(copying.grab().save(QStringLiteral(TLW_RENDER_DIR "/copying.png")));
    ASSERT_TRUE(list->isEnabled());
    const double contrast = lineContrast(list);
    std::printf("contrast of the lines after the run: %.1f:1\n", contrast);
    EXPECT_GE(contrast, 7.0);

    QScrollBar* down = list->verticalScrollBar();
    QScrollBar* across = list->horizontalScrollBar();
    desk.wheel(centreOnScreen(list), 5, 100);
    EXPECT_TRUE(waitUntil([&] { return down->value() == down->maximum(); }));
    EXPECT_TRUE(list->visualItemRect(list->item(list->count() - 1)).bottom() < list->viewport()->height());
    desk.wheel(centreOnScreen(list), 7, 100);
    EXPECT_TRUE(waitUntil([&] { return across->value() == across->maximum(); }));
    desk.wheel(centreOnScreen(list), 4, 100);
    desk.wheel(centreOnScreen(list), 6, 100);
    EXPECT_TRUE(waitUntil([&] { return down->value() == 0 && across->value() == 0; }));

    // A click reads, it does not select.
    desk.movePointer(centreOnScreen(list));
    desk.press(1);
    desk.release(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->selectedItems().isEmpty());

    // The window is still open until its button closes it.
    EXPECT_TRUE(copying.isVisible());
    copying.cmdCancel->click();
    EXPECT_FALSE(copying.isVisible());
}

} // namespace

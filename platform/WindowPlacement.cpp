#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void centerOnScreen(QWidget* window, const QWidget* owner) {
    QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen)
        window->move(screen->availableGeometry().center() -
                     QPoint(window->width() / 2, window->height() / 2));
}

void placeControl(QWidget* control, const TwipsRect& box, CaptionGrowth growth) {
    QRect r = box.toPixels();
    // The size hint is the caption measured in the control's own font, with
    // the style's margins, indicator and spacing around it.
    const int needed = control->sizeHint().width();
    if (needed > r.width()) {
        if (growth == CaptionGrowth::Leftward)
            r.setLeft(r.right() + 1 - needed);
        else
            r.setWidth(needed);
    }
    control->setGeometry(r);
}

#include "ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void drawDocument(QPainter& p, const QRectF& r, const QColor& fill) {
    const qreal fold = r.width() * 0.3;
    QPainterPath page;
    page.moveTo(r.left(), r.top());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.right(), r.bottom());
    page.lineTo(r.left(), r.bottom());
    page.closeSubpath();
    p.setPen(QPen(QColor(110, 10, 10), 1.5));
    p.setBrush(fill);
    p.drawPath(page);
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(fill.lighter(140));
    p.drawPath(corner);
    p.setPen(QPen(QColor(255, 235, 235), 1.5));
    for (int i = 0; i < 3; ++i) {
        const qreal y = r.top() + fold + 5 + i * 5;
        if (y < r.bottom() - 3)
            p.drawLine(QPointF(r.left() + 4, y), QPointF(r.right() - 4, y));
    }
}

} // namespace

QImage programIconImage() {
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Two overlapping documents: the copy behind, the original in front.
    drawDocument(p, QRectF(16.5, 3.5, 26, 32), QColor(200, 40, 40));
    drawDocument(p, QRectF(6.5, 13.5, 26, 32), QColor(225, 30, 30));
    p.end();
    return image;
}

QIcon programIcon() { return QIcon(QPixmap::fromImage(programIconImage())); }

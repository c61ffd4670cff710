#include "ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

void drawDocumentGlyph(QPainter& p, const QRectF& page, const QColor& fill) {
    // Pen widths and line spacing follow the page's size, so one drawing
    // serves the 48-pixel icon and the product picture alike.
    const qreal unit = page.width() / 26.0;
    const qreal fold = page.width() * 0.3;
    QPainterPath sheet;
    sheet.moveTo(page.left(), page.top());
    sheet.lineTo(page.right() - fold, page.top());
    sheet.lineTo(page.right(), page.top() + fold);
    sheet.lineTo(page.right(), page.bottom());
    sheet.lineTo(page.left(), page.bottom());
    sheet.closeSubpath();
    p.setPen(QPen(QColor(110, 10, 10), 1.5 * std::min<qreal>(unit, 1.7), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(sheet);

    QPainterPath corner;
    corner.moveTo(page.right() - fold, page.top());
    corner.lineTo(page.right() - fold, page.top() + fold);
    corner.lineTo(page.right(), page.top() + fold);
    corner.closeSubpath();
    p.setBrush(fill.lighter(140));
    p.drawPath(corner);

    // A few lines of "text" on the page.
    p.setPen(QPen(QColor(255, 234, 234), 1.5 * std::min<qreal>(unit, 2.0), Qt::SolidLine, Qt::RoundCap));
    const qreal margin = 4 * std::min<qreal>(unit, 2.5);
    const qreal step = 5 * std::min<qreal>(unit, 2.2);
    for (qreal y = page.top() + fold + step; y < page.bottom() - 3 * unit; y += step)
        p.drawLine(QPointF(page.left() + margin, y), QPointF(page.right() - margin, y));
}

QImage programIconImage() {
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Two overlapping documents: the copy behind, the original in front.
    drawDocumentGlyph(p, QRectF(16.5, 3.5, 26, 32), QColor(200, 40, 40));
    drawDocumentGlyph(p, QRectF(6.5, 13.5, 26, 32), QColor(225, 30, 30));
    p.end();
    return image;
}

QIcon programIcon() {
    return QIcon(QPixmap::fromImage(programIconImage()));
}

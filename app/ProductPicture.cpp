#include "ProductPicture.h"

#include "ProgramIcon.h"
#include "WebPages.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor Background(224, 224, 224);
const QColor Ink(28, 28, 28);

// The largest pixel size from `largest` down to `smallest` at which the text
// fits the box; below that the text is squeezed across so that it still fits.
void drawFitted(QPainter& p, const QString& text, QFont font, const QRectF& box, int largest, int smallest,
                Qt::Alignment align) {
    int size = largest;
    for (; size > smallest; --size) {
        font.setPixelSize(size);
        const QFontMetricsF m(font);
        if (m.horizontalAdvance(text) <= box.width() && m.height() <= box.height() + 1)
            break;
    }
    font.setPixelSize(size);
    const QFontMetricsF m(font);
    const qreal width = m.horizontalAdvance(text);
    p.save();
    p.setFont(font);
    p.setPen(Ink);
    p.setClipRect(box);
    if (width > box.width()) {
        p.translate(box.left(), 0);
        p.scale(box.width() / width, 1);
        p.drawText(QRectF(0, box.top(), width, box.height()), align, text);
    } else {
        p.drawText(box, align, text);
    }
    p.restore();
}

} // namespace

QImage productPicture() {
    QImage image(ProductPictureWidth, ProductPictureHeight, QImage::Format_RGB32);
    image.fill(Background);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    // Two overlapping documents in the middle: the copy behind, the original in front.
    drawDocumentGlyph(p, QRectF(178, 46, 68, 88), QColor(196, 36, 36));
    drawDocumentGlyph(p, QRectF(154, 70, 68, 88), QColor(222, 30, 30));

    // The product's name along the bottom edge, clear of the version label above its end.
    QFont name(QStringLiteral("Sans Serif"));
    name.setBold(true);
    drawFitted(p, QStringLiteral("Tallowind"), name, QRectF(20, 196, 360, 56), 52, 30,
               Qt::AlignHCenter | Qt::AlignBottom);

    // The site's address, small, in the top right corner under the link areas.
    QFont address(QStringLiteral("Sans Serif"));
    drawFitted(p, SiteHost(), address, QRectF(ProductAddressBox), 11, 8, Qt::AlignRight | Qt::AlignVCenter);

    p.end();
    return image.convertToFormat(QImage::Format_RGB888);
}

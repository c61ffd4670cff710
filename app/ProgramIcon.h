#pragma once

#include <QIcon>
#include <QImage>

// The program's icon: one 48 by 48 picture, 32 bits per pixel, drawn here.
QImage programIconImage();
QIcon programIcon();

class QPainter;
class QRectF;
class QColor;
// One page with a folded corner and lines of text: the glyph of the icon and
// of the product picture.
void drawDocumentGlyph(QPainter& p, const QRectF& page, const QColor& fill);

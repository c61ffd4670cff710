#include "ImageArea.h"

#include <QMouseEvent>

ImageArea::ImageArea(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

void ImageArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    event->accept();
}

void ImageArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const bool click = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        emit Click();
}

void ImageArea::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is no second Click: a double click
    // on a link opens its page once.
    m_pressed = false;
    event->accept();
}

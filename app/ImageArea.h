#pragma once

#include <QWidget>

// A click area without a picture of its own: it paints nothing, so whatever
// lies under it shows through.
class ImageArea : public QWidget {
    Q_OBJECT
public:
    explicit ImageArea(QWidget* parent);

signals:
    // A left press and release, both on the area.
    void Click();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

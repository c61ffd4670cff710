#pragma once

class QWidget;

// Centres a window on the screen it will show on (its owner's, else the
// primary one), not over its owner.
void centerOnScreen(QWidget* window, const QWidget* owner = nullptr);

#pragma once

#include "Twips.h"

class QWidget;

// Centres a window on the screen it will show on (its owner's, else the
// primary one), not over its owner.
void centerOnScreen(QWidget* window, const QWidget* owner = nullptr);

// Where a control grows when its caption needs more room than its box.
enum class CaptionGrowth {
    Rightward, // the left edge stays
    Leftward,  // the right edge stays
};

// Places a control at its box in twips. The fonts are the platform's, so a
// caption may need more width than the box gives it; the control then grows
// toward free space, just enough to show the caption whole in the font it
// really has. Positions stay as the box puts them.
void placeControl(QWidget* control, const TwipsRect& box, CaptionGrowth growth = CaptionGrowth::Rightward);

#pragma once

#include <QRect>
#include <cmath>

// Geometry is kept in twips and shown at 15 twips per (device-independent) pixel.
inline constexpr int TwipsPerPixel = 15;

inline int twipsToPixels(double twips) {
    return static_cast<int>(std::lround(twips / TwipsPerPixel));
}
inline double pixelsToTwips(int pixels) {
    return static_cast<double>(pixels) * TwipsPerPixel;
}

struct TwipsRect {
    double Left = 0, Top = 0, Width = 0, Height = 0;
    QRect toPixels() const {
        return QRect(twipsToPixels(Left), twipsToPixels(Top), twipsToPixels(Width), twipsToPixels(Height));
    }
    bool operator==(const TwipsRect&) const = default;
};

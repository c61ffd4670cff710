/*
 * Gives the main window's control geometry in twips, from the design positions at the opening size
 * and from the resize rules for a new outer size. The design's outer size, 11895 + 240 by 10830 +
 * 885, equals the minimum bounds. applyMainResizeRules changes only some fields of g in place, so
 * g should start as the design geometry. The readBack hook lets each button row follow the height
 * a list really takes, not the height set on it.
 */
#include "MainLayout.h"

MainGeometry mainDesignGeometry() {
    MainGeometry g;
    g.Width = MainClientWidth + MainFrameWidth;
    g.Height = MainClientHeight + MainFrameHeight;
    g.lblFileFolder = {120, 120, 2175, 255};
    g.ListSource = {120, 360, 11655, 3765};
    g.cmdAdd_Source = {120, 4200, 2000, 495};
    g.cmdRemove_Source = {2190, 4200, 2000, 495};
    g.cmdRemoveAll_Source = {4260, 4200, 2000, 495};
    g.lblTargetFolders = {120, 5040, 2175, 255};
    g.ListTarget = {120, 5280, 11655, 3765};
    g.cmdAdd_Target = {120, 9130, 2000, 495};
    g.cmdRemove_Target = {2190, 9120, 2000, 495};
    g.cmdRemoveAll_Target = {4260, 9120, 2000, 495};
    g.chkOverwrite = {10080, 9240, 1575, 375};
    g.cmdCopy = {120, 9830, 11655, 855};
    return g;
}

double wholePixelReadBack(double twips) {
    return pixelsToTwips(twipsToPixels(twips));
}

void applyMainResizeRules(MainGeometry& g, double width, double height, bool applyBounds,
                          const TwipsReadBack& readBack) {
    // With no readBack, the heights are used just as they were set.
    const auto listHeight = [&](double v) { return readBack ? readBack(v) : v; };
    g.Width = width;
    g.Height = height;
    // The tests are strict: exactly the bound is left alone.
    if (applyBounds && g.Width < MainMinWidth)
        g.Width = MainMinWidth;
    if (applyBounds && g.Height < MainMinHeight)
        g.Height = MainMinHeight;
    const double W = g.Width, H = g.Height;
    g.ListSource.Width = W - 480;
    g.ListTarget.Width = W - 480;
    g.ListSource.Height = H / 2 - 2093;
    g.ListTarget.Height = H / 2 - 2093;
    g.cmdCopy.Width = W - 480;
    // At the minimum height of 11715, a list is set to 3764.5 twips and wholePixelReadBack gives
    // back 3765. The source buttons then sit at 360 + 3765 + 75 = 4200, the design's value.
    const double sourceButtons = g.ListSource.Top + listHeight(g.ListSource.Height) + 75;
    g.cmdAdd_Source.Top = sourceButtons;
    g.cmdRemove_Source.Top = sourceButtons;
    g.cmdRemoveAll_Source.Top = sourceButtons;
    g.lblTargetFolders.Top = H / 2 - 818;
    g.ListTarget.Top = g.lblTargetFolders.Top + 240;
    const double targetButtons = g.ListTarget.Top + listHeight(g.ListTarget.Height) + 85;
    g.cmdRemoveAll_Target.Top = targetButtons;
    g.cmdAdd_Target.Top = targetButtons;
    g.cmdRemove_Target.Top = targetButtons;
    g.cmdCopy.Top = H - 1885;
    // This follows the target button row, so it must come after that row is set.
    g.chkOverwrite.Top = g.cmdRemove_Target.Top + 120;
    g.chkOverwrite.Left = W - 2055;
}

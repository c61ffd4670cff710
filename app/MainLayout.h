#pragma once

#include "Twips.h"

#include <functional>

// Geometry of the main window's controls in client twips, and the window's
// outer size in twips (the client area plus 240 across and 885 down).
struct MainGeometry {
    double Width = 0, Height = 0;
    TwipsRect lblFileFolder, ListSource, cmdAdd_Source, cmdRemove_Source, cmdRemoveAll_Source;
    TwipsRect lblTargetFolders, ListTarget, cmdAdd_Target, cmdRemove_Target, cmdRemoveAll_Target;
    TwipsRect chkOverwrite, cmdCopy;
    bool operator==(const MainGeometry&) const = default;
};

inline constexpr double MainFrameWidth = 240;  // twips the frame adds across
inline constexpr double MainFrameHeight = 885; // twips the frame, title and menu bar add down
inline constexpr double MainClientWidth = 11895;
inline constexpr double MainClientHeight = 10830;
inline constexpr double MainMinWidth = 12135;
inline constexpr double MainMinHeight = 11715;

// The controls where the window's design puts them, at the opening size.
MainGeometry mainDesignGeometry();

// The height a list gives back for the height set on it: it holds whole pixels,
// so a list set to 3764.5 twips reports 3765. The default gives it back as set.
using TwipsReadBack = std::function<double(double)>;
double wholePixelReadBack(double twips);

// The resize rules, run in their order on g for a window of the given outer size.
// applyBounds false skips the size bounds (a maximised window).
void applyMainResizeRules(MainGeometry& g, double width, double height, bool applyBounds = true,
                          const TwipsReadBack& readBack = {});

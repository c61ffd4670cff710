/*
 * Checks the layout rules that applyMainResizeRules applies to a MainGeometry in twips, without
 * any window. Each test starts from mainDesignGeometry and applies a window size. It then compares
 * positions and sizes with the design, with a laid-out base, or with worked values. At the 12135
 * by 11715 bound controls stand where the design puts them, and widening changes three widths and
 * one left edge. Heightening splits the growth between the two lists, and sizes below the bounds
 * are set back unless the bounds flag is false.
 */
#include "MainLayout.h"
#include "QtPrint.h"

#include <gtest/gtest.h>

namespace {

// Half a twip of tolerance, because the geometry keeps halves such as 3764.5 while the design
// values are whole.
void expectRect(const TwipsRect& actual, const TwipsRect& expected, const char* name) {
    SCOPED_TRACE(name);
    EXPECT_NEAR(actual.Left, expected.Left, 0.5);
    EXPECT_NEAR(actual.Top, expected.Top, 0.5);
    EXPECT_NEAR(actual.Width, expected.Width, 0.5);
    EXPECT_NEAR(actual.Height, expected.Height, 0.5);
}

TEST(MainLayout, AtTheBoundSizeEveryControlStandsWhereTheDesignPutsIt) {
    MainGeometry g = mainDesignGeometry();
    // Controls hold whole pixels, so each list reports 3765 for the 3764.5 it is given.
    applyMainResizeRules(g, 12135, 11715, true, wholePixelReadBack);
    // A second, untouched copy of the design to compare against.
    const MainGeometry d = mainDesignGeometry();
    EXPECT_EQ(g.Width, 12135);
    EXPECT_EQ(g.Height, 11715);
    // Half twips are kept, not cut.
    EXPECT_DOUBLE_EQ(g.ListSource.Height, 3764.5);
    EXPECT_DOUBLE_EQ(g.lblTargetFolders.Top, 5039.5);
    expectRect(g.lblFileFolder, d.lblFileFolder, "lblFileFolder");
    expectRect(g.ListSource, d.ListSource, "ListSource");
    // The read-back function rounds the half-twip height up to 3765.
    EXPECT_EQ(wholePixelReadBack(g.ListSource.Height), 3765);
    expectRect(g.cmdAdd_Source, d.cmdAdd_Source, "cmdAdd_Source");
    expectRect(g.cmdRemove_Source, d.cmdRemove_Source, "cmdRemove_Source");
    expectRect(g.cmdRemoveAll_Source, d.cmdRemoveAll_Source, "cmdRemoveAll_Source");
    expectRect(g.lblTargetFolders, d.lblTargetFolders, "lblTargetFolders");
    expectRect(g.ListTarget, d.ListTarget, "ListTarget");
    expectRect(g.cmdAdd_Target, d.cmdAdd_Target, "cmdAdd_Target");
    expectRect(g.cmdCopy, d.cmdCopy, "cmdCopy");
    // The target buttons line up with cmdAdd_Target, 10 twips below their design;
    // the check box follows them down.
    expectRect(g.cmdRemove_Target, {2190, 9130, 2000, 495}, "cmdRemove_Target");
    expectRect(g.cmdRemoveAll_Target, {4260, 9130, 2000, 495}, "cmdRemoveAll_Target");
    expectRect(g.chkOverwrite, {10080, 9250, 1575, 375}, "chkOverwrite");
}

TEST(MainLayout, WideningMovesOnlyWidthsAndTheCheckBox) {
    MainGeometry base = mainDesignGeometry();
    applyMainResizeRules(base, 12135, 11715);
    // Widens a copy of the already laid-out base, so every difference comes only from the extra
    // 900 twips.
    MainGeometry g = base;
    applyMainResizeRules(g, 12135 + 900, 11715);
    EXPECT_DOUBLE_EQ(g.ListSource.Width, base.ListSource.Width + 900);
    EXPECT_DOUBLE_EQ(g.ListTarget.Width, base.ListTarget.Width + 900);
    EXPECT_DOUBLE_EQ(g.cmdCopy.Width, base.cmdCopy.Width + 900);
    EXPECT_DOUBLE_EQ(g.chkOverwrite.Left, base.chkOverwrite.Left + 900);
    // Copies the four changed values and the width into base; any other difference then fails the
    // whole-struct comparison.
    base.ListSource.Width = g.ListSource.Width;
    base.ListTarget.Width = g.ListTarget.Width;
    base.cmdCopy.Width = g.cmdCopy.Width;
    base.chkOverwrite.Left = g.chkOverwrite.Left;
    base.Width = g.Width;
    EXPECT_TRUE(g == base) << "nothing else may move";
}

TEST(MainLayout, HeighteningByTwoDSplitsTheGrowthBetweenTheLists) {
    // With d of 600 the window grows by 1200 twips and each list by 600.
    const double d = 600;
    MainGeometry base = mainDesignGeometry();
    applyMainResizeRules(base, 12135, 11715);
    MainGeometry g = base;
    applyMainResizeRules(g, 12135, 11715 + 2 * d);
    EXPECT_DOUBLE_EQ(g.ListSource.Height, base.ListSource.Height + d);
    EXPECT_DOUBLE_EQ(g.ListTarget.Height, base.ListTarget.Height + d);
    EXPECT_DOUBLE_EQ(g.ListSource.Top, base.ListSource.Top);
    EXPECT_DOUBLE_EQ(g.lblFileFolder.Top, base.lblFileFolder.Top);
    // Controls between the two lists move down by d, the growth of the upper list.
    for (auto m :
         {&MainGeometry::cmdAdd_Source, &MainGeometry::cmdRemove_Source, &MainGeometry::cmdRemoveAll_Source,
          &MainGeometry::lblTargetFolders, &MainGeometry::ListTarget})
        EXPECT_DOUBLE_EQ((g.*m).Top, (base.*m).Top + d);
    // Controls below the lower list move down by 2d, the growth of both lists.
    for (auto m : {&MainGeometry::cmdAdd_Target, &MainGeometry::cmdRemove_Target,
                   &MainGeometry::cmdRemoveAll_Target, &MainGeometry::chkOverwrite, &MainGeometry::cmdCopy})
        EXPECT_DOUBLE_EQ((g.*m).Top, (base.*m).Top + 2 * d);
    // cmdCopy keeps its height; only its top moves.
    EXPECT_DOUBLE_EQ(g.cmdCopy.Height, 855);
}

struct BoundCase {
    // The requested width and height, then the size expected after the rules.
    double w, h, expectW, expectH;
    // Lets gtest name each case by its requested size in failure output.
    friend void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.w << "x" << c.h; }
};

class MainLayoutBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(MainLayoutBounds, SizesBelowTheBoundsAreSetBackStrictly) {
    const BoundCase c = GetParam();
    MainGeometry g = mainDesignGeometry();
    applyMainResizeRules(g, c.w, c.h);
    EXPECT_EQ(g.Width, c.expectW);
    EXPECT_EQ(g.Height, c.expectH);
}

// One twip under both bounds is raised to them, and exactly at them is kept. Each axis is bounded
// on its own: 5000 wide becomes 12135 while 20000 high stays. A fractional size above the bound is
// kept as given.
INSTANTIATE_TEST_SUITE_P(Cases, MainLayoutBounds,
                         ::testing::Values(BoundCase{12134, 11714, 12135, 11715},
                                           BoundCase{12135, 11715, 12135, 11715},
                                           BoundCase{5000, 20000, 12135, 20000},
                                           BoundCase{20000, 3000, 20000, 11715},
                                           BoundCase{12136.5, 11716, 12136.5, 11716}));

TEST(MainLayout, WithoutBoundsASmallMaximisedWindowKeepsItsSize) {
    MainGeometry g = mainDesignGeometry();
    // With the bounds off, 9000 by 8000 stays. ListSource's width is 9000 − 480 = 8520 and
    // cmdCopy's top is 8000 − 1885 = 6115.
    applyMainResizeRules(g, 9000, 8000, false);
    EXPECT_EQ(g.Width, 9000);
    EXPECT_EQ(g.Height, 8000);
    EXPECT_DOUBLE_EQ(g.ListSource.Width, 9000 - 480);
    EXPECT_DOUBLE_EQ(g.cmdCopy.Top, 8000 - 1885);
}

} // namespace

/*
 * Checks the sentinel and angle constants, the screen-fit test on window placements, and how
 * SeriesStatValues merges minimum and maximum. Small builders, Placement and Range, fill just the
 * fields each test needs.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "framework/utils/Definitions.h"

TEST(Definitions, Sentinels)
{
    EXPECT_EQ(NullIntValue(), static_cast<std::int32_t>(0x80000000u));
    EXPECT_DOUBLE_EQ(NullDoubleValue, -999999999.9);
    EXPECT_FLOAT_EQ(NullFloatValue, -999999.9f);
    EXPECT_DOUBLE_EQ(DegToRad * 180.0, pi);
}

struct FitsCase {
    win_parms_struct parms;
    bool fits;
};

// Builds a placement from position and size, leaving the other fields at their defaults.
win_parms_struct Placement(int top, int left, int height, int width)
{
    win_parms_struct p;
    p.Top = top;
    p.Left = left;
    p.Height = height;
    p.Width = width;
    return p;
}

TEST(Definitions, FitsScreenTable)
{
    const int w = 1920, h = 1080;
    // On a 1920 by 1080 screen a placement fits when it is at least 11 by 11 and its top-left
    // corner lies on the screen. With top h - 1 and left w - 1 it still fits even though the
    // window runs off the edge, and a default-built placement does not fit.
    const FitsCase cases[] = {
        {Placement(0, 0, 11, 11), true},
        {Placement(0, 0, 10, 11), false},
        {Placement(0, 0, 11, 10), false},
        {Placement(h, 0, 300, 300), false},
        {Placement(h - 1, w - 1, 300, 300), true},
        {Placement(0, w, 300, 300), false},
        {Placement(0, -1, 300, 300), false},
        {Placement(-1, 0, 300, 300), false},
        {win_parms_struct(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.parms.FitsScreen(w, h), c.fits)
            << c.parms.Top << "," << c.parms.Left << "," << c.parms.Height << "," << c.parms.Width;
    // With false as the third argument a default placement is accepted; Visible defaults to true.
    EXPECT_TRUE(win_parms_struct().FitsScreen(w, h, false));
    EXPECT_TRUE(win_parms_struct().Visible);
}

SeriesStatValues Range(double lo, double hi)
{
    SeriesStatValues s;
    s.minimum = lo;
    s.maximum = hi;
    return s;
}

TEST(Definitions, MergeMinMax)
{
    SeriesStatValues s = Range(-5, 5);
    s.mean = 1.5;
    // A narrower range leaves the bounds alone and a wider one replaces them; mean and flag are
    // untouched.
    s.MergeMinMax(Range(-1, 1));
    EXPECT_EQ(s.minimum, -5);
    EXPECT_EQ(s.maximum, 5);
    s.MergeMinMax(Range(-10, 10));
    EXPECT_EQ(s.minimum, -10);
    EXPECT_EQ(s.maximum, 10);
    EXPECT_EQ(s.mean, 1.5);
    EXPECT_FALSE(s.flag);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Merging NaN bounds changes nothing, and a series whose own bounds are NaN stays NaN after a
    // merge.
    s.MergeMinMax(Range(nan, nan));
    EXPECT_EQ(s.minimum, -10);
    EXPECT_EQ(s.maximum, 10);

    SeriesStatValues n = Range(nan, nan);
    n.MergeMinMax(Range(-1, 1));
    EXPECT_TRUE(std::isnan(n.minimum));
    EXPECT_TRUE(std::isnan(n.maximum));

    s.Clear();
    EXPECT_EQ(s.minimum, 0);
    EXPECT_EQ(s.maximum, 0);
    EXPECT_EQ(s.mean, 0);
}

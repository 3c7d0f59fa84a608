#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "framework/utils/Definitions.h"
#include "framework/utils/Mathutils.h"

using namespace Utils;

TEST(Mathutils, IsBetween)
{
    EXPECT_TRUE(IsBetween(5, 10, 1));
    EXPECT_TRUE(IsBetween(10, 1, 10));
    EXPECT_TRUE(IsBetween(1, 1, 10));
    EXPECT_FALSE(IsBetween(0, 1, 10));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(IsBetween(nan, 1, 10));
    EXPECT_FALSE(IsBetween(5, nan, 10));
    EXPECT_FALSE(IsBetween(5, 1, nan));
}

struct RoundCase {
    double value;
    int decimals;
    double expected;
};

TEST(Mathutils, RoundToDecimalsIsHalfUpTowardsPlusInfinity)
{
    const RoundCase cases[] = {
        {0.125, 2, 0.13},  {-1.25, 1, -1.2}, {2.5, 0, 3.0},     {-2.5, 0, -2.0},
        {-3.5, 0, -3.0},   {-3.51, 0, -4.0}, {1.005, 2, 1.0},   {1.234567, 3, 1.235},
        {-0.125, 2, -0.12}, {12345.0, -2, 12300.0}, {12350.0, -2, 12400.0}, {0.0, 3, 0.0},
    };
    for (const RoundCase& c : cases)
        EXPECT_DOUBLE_EQ(RoundToDecimals(c.value, c.decimals), c.expected)
            << c.value << " to " << c.decimals;
}

TEST(Mathutils, RoundToDecimalsNeverAnswersNegativeZero)
{
    for (const double v : {-0.4, -0.0, -0.004, -0.5}) {
        const double r = RoundToDecimals(v, v == -0.004 ? 2 : 0);
        EXPECT_EQ(r, 0.0) << v;
        EXPECT_FALSE(std::signbit(r)) << v;
    }
    EXPECT_TRUE(std::isnan(RoundToDecimals(std::numeric_limits<double>::quiet_NaN(), 2)));
}

TEST(Mathutils, FloorToMultiple)
{
    EXPECT_DOUBLE_EQ(FloorToMultiple(-3, 2), -4);
    EXPECT_DOUBLE_EQ(FloorToMultiple(7.5, 1), 7);
    EXPECT_DOUBLE_EQ(FloorToMultiple(5, 0), 5);
    EXPECT_DOUBLE_EQ(FloorToMultiple(5, -2), 5);
    EXPECT_DOUBLE_EQ(FloorToMultiple(6, 2), 6);
    EXPECT_DOUBLE_EQ(FloorToMultiple(-0.5, 1), -1);
    EXPECT_FALSE(std::signbit(FloorToMultiple(-0.0, 1)));
}

TEST(Mathutils, SafeAtan2OnTheYAxis)
{
    EXPECT_EQ(SafeAtan2(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(SafeAtan2(1, 0), pi / 2);
    EXPECT_DOUBLE_EQ(SafeAtan2(-1, 0), -pi / 2);
    EXPECT_EQ(SafeAtan2(std::numeric_limits<double>::quiet_NaN(), 0), 0.0);
    EXPECT_DOUBLE_EQ(SafeAtan2(1, 1), pi / 4);
}

TEST(Mathutils, CheckedSqrtRaisesWithTheMessage)
{
    try {
        CheckedSqrt(-1);
        FAIL() << "no exception";
    } catch (const X_EMathError& e) {
        EXPECT_EQ(e.Message(), "Math error type DOMAIN: sqrt; -1, 0");
    }
}

TEST(Mathutils, CheckedSqrtPassesGoodArguments)
{
    EXPECT_DOUBLE_EQ(CheckedSqrt(2.25), 1.5);
    EXPECT_DOUBLE_EQ(CheckedSqrt(0), 0);
}

TEST(Mathutils, MathErrorMessageFormatsArgumentsWithDot)
{
    EXPECT_EQ(MathErrorMessage(MathErrorKind::TLoss, "sin", 1.5e300, 0.125),
              "Math error type TLOSS: sin; 1.5e+300, 0.125");
    EXPECT_EQ(MathErrorMessage(MathErrorKind::Domain, "acos", 1.0 / 3.0, 0),
              "Math error type DOMAIN: acos; 0.333333333333333, 0");
    EXPECT_EQ(MathErrorMessage(MathErrorKind::PLoss, "sin", 1, 0), "");
    EXPECT_NO_THROW(RaiseMathError(MathErrorKind::PLoss, "sin", 1, 0));
}

/*
 * Checks the numeric helpers in Utils: parity and range tests, rounding to a number of decimals,
 * flooring to a multiple, a zero-safe atan2, bearing wrapping, and the checked wrappers around the
 * C math functions. Each checked wrapper either returns the C library result or throws an
 * X_EMathError whose text comes from MathErrorMessage. Cases sit in small tables that a loop runs,
 * and each failure names the input that caused it.
 */
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

#include "framework/utils/Definitions.h"
#include "framework/utils/Mathutils.h"

using namespace Utils;

// Negative odd and even numbers must classify the same way as their positive counterparts, so
// IsEven cannot rely on a remainder being exactly 1.
TEST(Mathutils, IsEvenAndIsBetween)
{
    EXPECT_TRUE(IsEven(0));
    EXPECT_TRUE(IsEven(4));
    EXPECT_FALSE(IsEven(3));
    EXPECT_FALSE(IsEven(-3));
    EXPECT_TRUE(IsEven(-4));

    // The bounds may come in either order, as (5, 10, 1) shows, and both ends count as inside.
    EXPECT_TRUE(IsBetween(5, 10, 1));
    EXPECT_TRUE(IsBetween(10, 1, 10));
    EXPECT_TRUE(IsBetween(1, 1, 10));
    EXPECT_FALSE(IsBetween(0, 1, 10));
    // Any NaN, whether the value or a bound, makes the check false, because every comparison with
    // NaN is false.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(IsBetween(nan, 1, 10));
    EXPECT_FALSE(IsBetween(5, nan, 10));
    EXPECT_FALSE(IsBetween(5, 1, nan));
}

// One rounding row: the input, the number of decimals to keep (negative means tens, hundreds and
// so on), and the expected result.
struct RoundCase {
    double value;
    int decimals;
    double expected;
};

// Halves go up towards plus infinity, so -1.25 at one decimal gives -1.2 and -2.5 gives -2, while
// -3.51 gives -4 because it is past the half. 1.005 gives 1.0 because the nearest double is
// slightly below 1.005. With -2 decimals, 12350 becomes 12400.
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

// EXPECT_EQ treats -0.0 and 0.0 as equal, so signbit is what proves the sign was dropped.
TEST(Mathutils, RoundToDecimalsNeverAnswersNegativeZero)
{
    for (const double v : {-0.4, -0.0, -0.004, -0.5}) {
        // -0.004 is rounded to two decimals and the others to none, and every one of them lands on
        // zero.
        const double r = RoundToDecimals(v, v == -0.004 ? 2 : 0);
        EXPECT_EQ(r, 0.0) << v;
        EXPECT_FALSE(std::signbit(r)) << v;
    }
    // NaN is passed through and is not turned into a number.
    EXPECT_TRUE(std::isnan(RoundToDecimals(std::numeric_limits<double>::quiet_NaN(), 2)));
}

// A step of zero or less leaves the value unchanged. Otherwise the result is the largest multiple
// at or below the value, so -3 with step 2 gives -4.
TEST(Mathutils, FloorToMultiple)
{
    EXPECT_DOUBLE_EQ(FloorToMultiple(-3, 2), -4);
    EXPECT_DOUBLE_EQ(FloorToMultiple(7.5, 1), 7);
    EXPECT_DOUBLE_EQ(FloorToMultiple(5, 0), 5);
    EXPECT_DOUBLE_EQ(FloorToMultiple(5, -2), 5);
    EXPECT_DOUBLE_EQ(FloorToMultiple(6, 2), 6);
    EXPECT_DOUBLE_EQ(FloorToMultiple(-0.5, 1), -1);
    // Flooring -0.0 must give +0.
    EXPECT_FALSE(std::signbit(FloorToMultiple(-0.0, 1)));
}

// The first argument is y, since (1, 0) gives pi/2. Where the library atan2 would be undefined,
// (0, 0) or a NaN y, the answer is 0.
TEST(Mathutils, SafeAtan2OnTheYAxis)
{
    EXPECT_EQ(SafeAtan2(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(SafeAtan2(1, 0), pi / 2);
    EXPECT_DOUBLE_EQ(SafeAtan2(-1, 0), -pi / 2);
    EXPECT_EQ(SafeAtan2(std::numeric_limits<double>::quiet_NaN(), 0), 0.0);
    EXPECT_DOUBLE_EQ(SafeAtan2(1, 1), pi / 4);
}

// One wrap row: the angle, the reference it should stay near (NullDoubleValue for none), and the
// expected angle.
struct WrapCase {
    double value;
    double reference;
    double expected;
};

// Without a reference the angle is mapped into [0, 360), so 725 gives 5. With a reference, the
// rows show it is moved by one period only when it is more than 270 from the reference: 350 next
// to 10 becomes -10, while 350 next to 80 (exactly 270 apart) and 180 next to 0 stay as they are.
TEST(Mathutils, WrapToPeriodKeepsBearingsContinuous)
{
    const WrapCase cases[] = {
        {-30, NullDoubleValue, 330},
        {725, NullDoubleValue, 5},
        {360, NullDoubleValue, 0},
        {2, 359, 362},
        {358, 1, -2},
        {350, 10, -10},
        {350, 80, 350},   // exactly 270 apart: not shifted
        {80, 350, 80},    // the same the other way
        {79.999, 350, 439.999},
        {180, 0, 180},
    };
    for (const WrapCase& c : cases) {
        double v = c.value;
        // WrapToPeriod changes its first argument in place, which is why each row works on a copy.
        WrapToPeriod(v, c.reference, 360);
        // The tolerance absorbs the inexact sum in rows such as 79.999 + 360.
        EXPECT_NEAR(v, c.expected, 1e-9) << c.value << " next to " << c.reference;
    }
}

// Messages follow "Math error type KIND: name; first, second", and one-argument functions show 0
// as the second. NaN and infinities print in capitals, and 1/3 prints with 15 significant digits.
// A pole (log of 0, 0 to a negative power) is SING, an exp result out of range is OVERFLOW or
// UNDERFLOW, and negative, NaN or infinite inputs are DOMAIN.
TEST(Mathutils, CheckedFunctionsRaiseWithTheMessage)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        // std::function lets lambdas that capture nan and inf sit in the same table as lambdas
        // that capture nothing.
        std::function<double()> call;
        const char* message;
    };
    const Case cases[] = {
        {[] { return CheckedSqrt(-1); }, "Math error type DOMAIN: sqrt; -1, 0"},
        {[&] { return CheckedSqrt(nan); }, "Math error type DOMAIN: sqrt; NAN, 0"},
        {[&] { return CheckedSqrt(inf); }, "Math error type DOMAIN: sqrt; INF, 0"},
        {[] { return CheckedLog(0); }, "Math error type SING: log; 0, 0"},
        {[] { return CheckedLog(-2); }, "Math error type DOMAIN: log; -2, 0"},
        {[&] { return CheckedLog(nan); }, "Math error type DOMAIN: log; NAN, 0"},
        {[&] { return CheckedLog(inf); }, "Math error type DOMAIN: log; INF, 0"},
        {[] { return CheckedLog10(0); }, "Math error type SING: log10; 0, 0"},
        {[&] { return CheckedLog10(-inf); }, "Math error type DOMAIN: log10; -INF, 0"},
        {[] { return CheckedExp(1000); }, "Math error type OVERFLOW: exp; 1000, 0"},
        {[] { return CheckedExp(-1000); }, "Math error type UNDERFLOW: exp; -1000, 0"},
        {[&] { return CheckedExp(nan); }, "Math error type DOMAIN: exp; NAN, 0"},
        {[&] { return CheckedExp(-inf); }, "Math error type DOMAIN: exp; -INF, 0"},
        {[] { return CheckedPow(10, 400); }, "Math error type OVERFLOW: pow; 10, 400"},
        {[] { return CheckedPow(-8, 1.0 / 3.0); }, "Math error type DOMAIN: pow; -8, 0.333333333333333"},
        {[] { return CheckedPow(0, -1); }, "Math error type SING: pow; 0, -1"},
        {[&] { return CheckedPow(nan, 2); }, "Math error type DOMAIN: pow; NAN, 2"},
        {[&] { return CheckedPow(2, inf); }, "Math error type DOMAIN: pow; 2, INF"},
        {[] { return CheckedAsin(-1.0000001); }, "Math error type DOMAIN: asin; -1.0000001, 0"},
        {[&] { return CheckedAsin(nan); }, "Math error type DOMAIN: asin; NAN, 0"},
        {[] { return CheckedAcos(1.5); }, "Math error type DOMAIN: acos; 1.5, 0"},
        {[&] { return CheckedAcos(nan); }, "Math error type DOMAIN: acos; NAN, 0"},
        {[] { return CheckedAtan2(0, 0); }, "Math error type DOMAIN: atan2; 0, 0"},
        {[&] { return CheckedAtan2(nan, 1); }, "Math error type DOMAIN: atan2; NAN, 1"},
        {[&] { return CheckedAtan2(1, -inf); }, "Math error type DOMAIN: atan2; 1, -INF"},
        {[&] { return CheckedSin(inf); }, "Math error type DOMAIN: sin; INF, 0"},
        {[&] { return CheckedSin(nan); }, "Math error type DOMAIN: sin; NAN, 0"},
        {[&] { return CheckedCos(nan); }, "Math error type DOMAIN: cos; NAN, 0"},
        {[&] { return CheckedTan(-inf); }, "Math error type DOMAIN: tan; -INF, 0"},
    };
    for (const Case& c : cases) {
        try {
            // If the call returns instead of throwing, the row fails and shows the value it
            // produced.
            const double result = c.call();
            ADD_FAILURE() << c.message << ": no exception, " << result;
        } catch (const App::Exception& e) {  // X_EMathError is the library's exception too
            EXPECT_NE(dynamic_cast<const X_EMathError*>(&e), nullptr) << c.message;
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// These are neighbours of the rejected rows that must still pass. pow(-2, 3) works because the
// exponent is whole, pow(0, 2) works where pow(0, -1) does not, and atan2(0, -1) gives pi where
// only (0, 0) is refused.
TEST(Mathutils, CheckedFunctionsPassGoodArguments)
{
    EXPECT_DOUBLE_EQ(CheckedSqrt(2.25), 1.5);
    EXPECT_DOUBLE_EQ(CheckedSqrt(0), 0);
    EXPECT_DOUBLE_EQ(CheckedPow(-2, 3), -8);
    EXPECT_DOUBLE_EQ(CheckedPow(0, 2), 0);
    EXPECT_DOUBLE_EQ(CheckedLog10(1000), 3);
    EXPECT_DOUBLE_EQ(CheckedAcos(1), 0);
    EXPECT_DOUBLE_EQ(CheckedAtan2(0, -1), pi);
    EXPECT_DOUBLE_EQ(CheckedExp(0), 1);
}

TEST(Mathutils, MathErrorMessageFormatsArgumentsWithDot)
{
    // Large values use exponent form with a sign ("1.5e+300").
    EXPECT_EQ(MathErrorMessage(MathErrorKind::TLoss, "sin", 1.5e300, 0.125),
              "Math error type TLOSS: sin; 1.5e+300, 0.125");
    EXPECT_EQ(MathErrorMessage(MathErrorKind::Domain, "acos", 1.0 / 3.0, 0),
              "Math error type DOMAIN: acos; 0.333333333333333, 0");
    // PLoss yields an empty message, and raising it throws nothing, so that kind is never
    // reported.
    EXPECT_EQ(MathErrorMessage(MathErrorKind::PLoss, "sin", 1, 0), "");
    EXPECT_NO_THROW(RaiseMathError(MathErrorKind::PLoss, "sin", 1, 0));
}

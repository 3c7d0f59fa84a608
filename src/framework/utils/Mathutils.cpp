/*
 * Rounds and snaps doubles, wraps periodic values near a reference, and puts checked forms around
 * the C library's square root, logarithm, exponential, power and trigonometric functions. A bad
 * argument or an out-of-range result throws X_EMathError instead of flowing on as a NaN or an
 * infinity. Each checked function tests its arguments before the call. The exp and pow results are
 * also tested afterwards through CheckRange. Every failure goes through RaiseMathError, which
 * takes its text from MathErrorMessage.
 */
#include "framework/utils/Mathutils.h"

#include <cfloat>
#include <cmath>

#include "framework/utils/Definitions.h"
#include "framework/utils/Stringutils.h"

namespace Utils {

bool IsEven(std::int32_t value) { return value % 2 == 0; }

bool IsBetween(double value, double a, double b)
{
    return (a <= value && value <= b) || (b <= value && value <= a);
}

double RoundToDecimals(double value, std::int32_t decimals)
{
    const double scale = std::pow(10.0, static_cast<double>(decimals));
    const double v = value * scale;
    const double f = std::floor(v);
    // Ties go up: 2.5 with 0 decimals has floor 2 and fraction 0.5, so ceil gives 3; -2.5 has
    // floor -3 and fraction 0.5, so ceil gives -2.
    const double r = (v - f < 0.5) ? f : std::ceil(v);
    // -0.2 with 0 decimals has ceil -0.0; adding 0.0 turns that into +0.0.
    return r / scale + 0.0;
}

double FloorToMultiple(double value, double step)
{
    // A zero, negative or NaN step fails this test and leaves value as it is.
    if (!(step > 0.0))
        return value;
    // fmod keeps the sign of value: 7 with step 3 gives 1, so 6; -7 with step 3 gives -1, so -7 -
    // (3 - 1) = -9.
    const double f = std::fmod(value, step);
    if (f > 0.0)
        return value - f + 0.0;
    if (f < 0.0)
        return value - (step + f) + 0.0;
    return value + 0.0;
}

double SafeAtan2(double y, double x)
{
    if (x != 0.0)
        return CheckedAtan2(y, x);
    // On the y axis the angle is straight up or down. The origin answers 0, where CheckedAtan2
    // would raise.
    if (y > 0.0)
        return pi / 2.0;
    if (y < 0.0)
        return -pi / 2.0;
    return 0.0;
}

void WrapToPeriod(double& value, double reference, double period)
{
    // -30 with period 360 gives -30 from fmod, and adding the period makes it 330.
    value = std::fmod(value, period);
    if (value < 0.0)
        value += period;
    if (reference == NullDoubleValue)
        return;
    // With reference 10, 330 lies 320 above it, more than 270, so it goes back to -30 and the
    // series stays continuous.
    if (value - reference > 0.75 * period)
        value -= period;
    else if (reference - value > 0.75 * period)
        value += period;
}

std::string MathErrorMessage(MathErrorKind kind, const char* function, double arg1, double arg2)
{
    const char* name = nullptr;
    switch (kind) {
    case MathErrorKind::Domain: name = "DOMAIN"; break;
    case MathErrorKind::Sing: name = "SING"; break;
    case MathErrorKind::Overflow: name = "OVERFLOW"; break;
    case MathErrorKind::Underflow: name = "UNDERFLOW"; break;
    case MathErrorKind::TLoss: name = "TLOSS"; break;
    // PLoss gives the empty text, which RaiseMathError takes as nothing to raise.
    case MathErrorKind::PLoss: return {};
    }
    return std::string("Math error type ") + name + ": " + (function ? function : "") + "; " +
           FormatGeneralDot(arg1) + ", " + FormatGeneralDot(arg2);
}

void RaiseMathError(MathErrorKind kind, const char* function, double arg1, double arg2)
{
    std::string message = MathErrorMessage(kind, function, arg1, arg2);
    if (!message.empty())
        throw X_EMathError(std::move(message));
}

namespace {

// A result of finite arguments that left the range of doubles.
void CheckRange(const char* function, double x, double y, double result)
{
    if (std::isinf(result))
        RaiseMathError(MathErrorKind::Overflow, function, x, y);
    // Exact zero counts too: exp(-800) gives 0 and is refused here.
    if (std::fabs(result) < DBL_MIN)  // zero or subnormal
        RaiseMathError(MathErrorKind::Underflow, function, x, y);
}

}  // namespace

double CheckedSqrt(double x)
{
    if (!std::isfinite(x) || x < 0.0)
        RaiseMathError(MathErrorKind::Domain, "sqrt", x, 0.0);
    return std::sqrt(x);
}

double CheckedLog(double x)
{
    if (!std::isfinite(x) || x < 0.0)
        RaiseMathError(MathErrorKind::Domain, "log", x, 0.0);
    if (x == 0.0)
        RaiseMathError(MathErrorKind::Sing, "log", x, 0.0);
    return std::log(x);
}

double CheckedLog10(double x)
{
    if (!std::isfinite(x) || x < 0.0)
        RaiseMathError(MathErrorKind::Domain, "log10", x, 0.0);
    if (x == 0.0)
        RaiseMathError(MathErrorKind::Sing, "log10", x, 0.0);
    return std::log10(x);
}

double CheckedExp(double x)
{
    if (!std::isfinite(x))
        RaiseMathError(MathErrorKind::Domain, "exp", x, 0.0);
    const double r = std::exp(x);
    CheckRange("exp", x, 0.0, r);
    return r;
}

double CheckedPow(double x, double y)
{
    // (-8)^(1/3) is refused: a negative base needs a whole exponent.
    if (!std::isfinite(x) || !std::isfinite(y) || (x < 0.0 && std::trunc(y) != y))
        RaiseMathError(MathErrorKind::Domain, "pow", x, y);
    if (x == 0.0 && y < 0.0)
        RaiseMathError(MathErrorKind::Sing, "pow", x, y);
    const double r = std::pow(x, y);
    // pow(0, y) with y > 0 is exactly 0 and would read as an underflow, so a zero base skips the
    // range check.
    if (x != 0.0)
        CheckRange("pow", x, y, r);
    return r;
}

double CheckedAsin(double x)
{
    // The test is a negated <=, so a NaN argument, for which every comparison is false, is refused
    // as well.
    if (!(std::fabs(x) <= 1.0))
        RaiseMathError(MathErrorKind::Domain, "asin", x, 0.0);
    return std::asin(x);
}

double CheckedAcos(double x)
{
    if (!(std::fabs(x) <= 1.0))
        RaiseMathError(MathErrorKind::Domain, "acos", x, 0.0);
    return std::acos(x);
}

double CheckedAtan2(double y, double x)
{
    // Unlike SafeAtan2, the origin is a domain error here.
    if (!std::isfinite(y) || !std::isfinite(x) || (x == 0.0 && y == 0.0))
        RaiseMathError(MathErrorKind::Domain, "atan2", y, x);
    return std::atan2(y, x);
}

double CheckedSin(double x)
{
    if (!std::isfinite(x))
        RaiseMathError(MathErrorKind::Domain, "sin", x, 0.0);
    return std::sin(x);
}

double CheckedCos(double x)
{
    if (!std::isfinite(x))
        RaiseMathError(MathErrorKind::Domain, "cos", x, 0.0);
    return std::cos(x);
}

double CheckedTan(double x)
{
    if (!std::isfinite(x))
        RaiseMathError(MathErrorKind::Domain, "tan", x, 0.0);
    return std::tan(x);
}

}  // namespace Utils

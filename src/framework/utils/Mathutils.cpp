#include "framework/utils/Mathutils.h"

#include <cfloat>
#include <cmath>

#include "framework/utils/Definitions.h"
#include "framework/utils/Stringutils.h"

namespace Utils {

bool IsBetween(double value, double a, double b)
{
    return (a <= value && value <= b) || (b <= value && value <= a);
}

double RoundToDecimals(double value, std::int32_t decimals)
{
    const double scale = std::pow(10.0, static_cast<double>(decimals));
    const double v = value * scale;
    const double f = std::floor(v);
    const double r = (v - f < 0.5) ? f : std::ceil(v);
    return r / scale + 0.0;
}

double FloorToMultiple(double value, double step)
{
    if (!(step > 0.0))
        return value;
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
        return std::atan2(y, x);
    if (y > 0.0)
        return pi / 2.0;
    if (y < 0.0)
        return -pi / 2.0;
    return 0.0;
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

double CheckedSqrt(double x)
{
    if (x < 0.0)
        RaiseMathError(MathErrorKind::Domain, "sqrt", x, 0.0);
    return std::sqrt(x);
}

}  // namespace Utils

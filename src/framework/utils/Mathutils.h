#pragma once
// Small numerical helpers (rounding, multiples, ranges, angles, periodic wrapping) and
// the math-error exception raised by the checked mathematical functions.
#include <cstdint>
#include <string>

#include "framework/utils/Exception.h"

// Raised where a mathematical function meets a domain error, a singularity, an overflow,
// an underflow or a total loss of significance.
class X_EMathError : public App::Exception {
public:
    explicit X_EMathError(std::string message) : App::Exception(std::move(message)) {}
};

namespace Utils {

// Bounds included, in either order; false when any value is NaN.
bool IsBetween(double value, double a, double b);
// Half up (towards +infinity): 2.5 -> 3, -2.5 -> -2; never answers -0.
double RoundToDecimals(double value, std::int32_t decimals);
// The largest multiple of step not above value (step > 0); value itself otherwise.
double FloorToMultiple(double value, double step);
// atan2, but 0 (and no error) for (0, 0) and +-pi/2 on the y axis.
double SafeAtan2(double y, double x);

// The kinds of math error; PLoss (partial loss) is never raised.
enum class MathErrorKind { Domain, Sing, Overflow, Underflow, TLoss, PLoss };

// "Math error type DOMAIN: sqrt; -1, 0"; empty for a kind that is not raised.
std::string MathErrorMessage(MathErrorKind kind, const char* function, double arg1, double arg2);
// Throws X_EMathError for the five raised kinds; returns for the others.
void RaiseMathError(MathErrorKind kind, const char* function, double arg1, double arg2);

// Checked forms of the run-time functions the numerical code calls: each raises
// X_EMathError where the C library would signal the error, with the run-time's name.
double CheckedSqrt(double x);

}  // namespace Utils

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

bool IsEven(std::int32_t value);
// Bounds included, in either order; false when any value is NaN.
bool IsBetween(double value, double a, double b);
// Half up (towards +infinity): 2.5 -> 3, -2.5 -> -2; never answers -0.
double RoundToDecimals(double value, std::int32_t decimals);
// The largest multiple of step not above value (step > 0); value itself otherwise.
double FloorToMultiple(double value, double step);
// atan2, but 0 (and no error) for (0, 0) and +-pi/2 on the y axis; off the y axis the
// checked atan2, so an argument that is not a finite number raises.
double SafeAtan2(double y, double x);
// Brings value into [0, period), then within 0.75 period of the reference (unless the
// reference is NullDoubleValue), so a series of bearings stays continuous.
void WrapToPeriod(double& value, double reference, double period);

// The kinds of math error; PLoss (partial loss) is never raised.
enum class MathErrorKind { Domain, Sing, Overflow, Underflow, TLoss, PLoss };

// "Math error type DOMAIN: sqrt; -1, 0"; empty for a kind that is not raised.
std::string MathErrorMessage(MathErrorKind kind, const char* function, double arg1, double arg2);
// Throws X_EMathError for the five raised kinds; returns for the others.
void RaiseMathError(MathErrorKind kind, const char* function, double arg1, double arg2);

// Checked forms of the run-time functions the numerical code calls: each raises
// X_EMathError where the C library would signal the error, with the run-time's name.
// An argument that is not a finite number is a domain error: it would only pass a NaN or
// an infinity on to the caller's result.
double CheckedSqrt(double x);
double CheckedLog(double x);
double CheckedLog10(double x);
double CheckedExp(double x);
double CheckedPow(double x, double y);
double CheckedAsin(double x);
double CheckedAcos(double x);
double CheckedAtan2(double y, double x);
double CheckedSin(double x);
double CheckedCos(double x);
double CheckedTan(double x);

}  // namespace Utils

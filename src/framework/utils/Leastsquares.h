#pragma once
// Linear least squares over caller-supplied basis functions, Gauss-Jordan inversion
// with full pivoting, and polynomial helpers. Indices start at 0; matrices are arrays
// of row pointers of which only the upper-left corner is used. They show nothing: a
// failure's text goes to *failure when given, and the caller shows it if it must.
#include <functional>
#include <string>
#include <vector>

// Fills afunc[0 .. ma-1] with the basis values at x; x is single precision on purpose.
using BasisFunction = std::function<void(float x, double* afunc, int ma)>;

// Gauss-Jordan results: -1 success; 0 .. n-1 singular, found at that column; -2 the
// work arrays were not obtained or the elimination raised.
inline constexpr int GaussJordanOk = -1;
inline constexpr int GaussJordanFailed = -2;

// Fits the parameters whose ia entry is non-zero; the others stay at the caller's
// values and their contribution is taken off y. On success covar's upper-left
// mfit x mfit corner holds the inverse normal matrix of the fitted parameters.
bool LinearLeastSquaresFit(const double* x, const double* y, const double* sig, int ndat, std::vector<double>& a,
                           const int* ia, int ma, double* const* covar, const BasisFunction& funcs,
                           std::string* failure = nullptr);
bool LinearLeastSquaresFitArrays(const double* x, const double* y, const double* sig, int ndat, double* a,
                                 const int* ia, int ma, double* const* covar, const BasisFunction& funcs,
                                 std::string* failure = nullptr);

// Inverts a in place and solves a.x = b in place.
int GaussJordanInverse(double* const* a, double* b, int n, std::string* failure = nullptr);
// The same for m right-hand sides held in extended precision (b: n rows of m values).
int GaussJordanInverseExtended(double* const* a, int n, long double* const* b, int m,
                               std::string* failure = nullptr);

// 1, x, x^2, ... x^(ma-1).
void PolynomialBasis(float x, double* afunc, int ma);
// Horner's scheme; c lowest order first. No coefficient gives 0.
double EvalPolynomial(float x, const double* c, int n);
double EvalPolynomial(float x, const std::vector<double>& c);

// slope 0 when the two abscissas are equal.
void LineThroughPoints(double x1, double y1, double x2, double y2, double& slope, double& intercept);

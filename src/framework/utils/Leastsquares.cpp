/*
 * Fits linear least squares by building the weighted normal equations from the caller's basis
 * values, then solving and inverting them with Gauss-Jordan elimination. Both fit entry points run
 * the same core and differ only in how the parameters are stored. Both inversion entry points run
 * one elimination template. The plain form keeps one double right-hand side. The extended form
 * keeps several long double ones, which the fit uses for its sums. The polynomial helpers supply a
 * basis for the fit and evaluate its coefficients.
 */
#include "framework/utils/Leastsquares.h"

#include <cmath>
#include <new>
#include <string>
#include <utility>

namespace {

// The failure text is optional; a null pointer discards it.
void SetFailure(std::string* failure, const char* text)
{
    if (failure != nullptr)
        *failure = text;
}

// Full-pivoting elimination shared by both forms. Scale is the type in which the
// pivot's inverse and the right-hand sides are kept; rhs(row) answers a right-hand
// side row of m values. Answers -1 or the column at which a singularity was found.
template <typename Scale, typename RhsRow>
int Eliminate(double* const* a, int n, RhsRow rhs, int m, int* indxc, int* indxr, int* ipiv,
              std::string* failure)
{
    // ipiv counts how often each column has served as pivot: 0 still free, 1 used.
    for (int j = 0; j < n; ++j)
        ipiv[j] = 0;
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        int irow = 0;
        int icol = 0;
        // The pivot is the largest magnitude among rows and columns not yet used.
        for (int j = 0; j < n; ++j) {
            if (ipiv[j] == 1)
                continue;
            for (int k = 0; k < n; ++k) {
                if (ipiv[k] == 0) {
                    // ">=": of equal candidates the last in row-then-column order wins.
                    if (std::fabs(a[j][k]) >= big) {
                        big = std::fabs(a[j][k]);
                        irow = j;
                        icol = k;
                    }
                } else if (ipiv[k] > 1) {
                    SetFailure(failure, "Singular matrix");
                    return k;
                }
            }
        }
        // The pivot row is swapped onto the diagonal, with its right-hand side row, so the pivot
        // lands at a[icol][icol].
        ++ipiv[icol];
        if (irow != icol) {
            for (int l = 0; l < n; ++l)
                std::swap(a[irow][l], a[icol][l]);
            for (int l = 0; l < m; ++l)
                std::swap(rhs(irow)[l], rhs(icol)[l]);
        }
        indxr[i] = irow;
        indxc[i] = icol;
        // Because ">=" accepts zeros, an all-zero remainder still picks a pivot and stops here: a
        // 2x2 zero matrix picks row 1, column 1, and answers 1.
        if (a[icol][icol] == 0.0) {
            SetFailure(failure, "Singular matrix");
            return icol;
        }
        // In the extended form the inverse is taken in long double and only rounded to double for
        // the matrix rows, so the right-hand sides keep the wider precision.
        const Scale pivinv = Scale(1) / static_cast<Scale>(a[icol][icol]);
        const double pivinvDouble = static_cast<double>(pivinv);
        // Setting 1 before scaling leaves pivinv on the diagonal, so the inverse builds up in
        // place of a.
        a[icol][icol] = 1.0;
        for (int l = 0; l < n; ++l)
            a[icol][l] *= pivinvDouble;
        for (int l = 0; l < m; ++l)
            rhs(icol)[l] *= pivinv;
        for (int ll = 0; ll < n; ++ll) {
            if (ll == icol)
                continue;
            const double dum = a[ll][icol];
            // The same trick for the other rows: zeroing the column first leaves -dum*pivinv
            // there, the inverse's entry.
            a[ll][icol] = 0.0;
            for (int l = 0; l < n; ++l)
                a[ll][l] -= a[icol][l] * dum;
            for (int l = 0; l < m; ++l)
                rhs(ll)[l] -= rhs(icol)[l] * dum;
        }
    }
    // Columns are swapped back in the reverse order of pivoting to undo the pivot permutation in
    // the inverse; the right-hand sides need no change.
    for (int l = n - 1; l >= 0; --l) {
        if (indxr[l] != indxc[l]) {
            for (int k = 0; k < n; ++k)
                std::swap(a[k][indxr[l]], a[k][indxc[l]]);
        }
    }
    return GaussJordanOk;
}

bool FitCore(const double* x, const double* y, const double* sig, int ndat, double* a, const int* ia, int ma,
             double* const* covar, const BasisFunction& funcs, std::string* failure)
{
    int mfit = 0;
    for (int j = 0; j < ma; ++j)
        if (ia[j])
            ++mfit;
    if (mfit == 0) {
        SetFailure(failure, "No parameters to be fitted in routine lfit");
        return false;
    }
    // Only the mfit x mfit corner is cleared and used.
    for (int j = 0; j < mfit; ++j)
        for (int k = 0; k < mfit; ++k)
            covar[j][k] = 0.0;
    // The right-hand sums accumulate in long double over every data point.
    std::vector<long double> beta(static_cast<size_t>(mfit), 0.0L);
    std::vector<double> afunc(static_cast<size_t>(ma), 0.0);

    for (int i = 0; i < ndat; ++i) {
        funcs(static_cast<float>(x[i]), afunc.data(), ma);
        double ym = y[i];
        // Fixed parameters contribute their caller's values, which are taken off y before fitting.
        if (mfit < ma) {
            for (int j = 0; j < ma; ++j)
                if (!ia[j])
                    ym -= a[j] * afunc[static_cast<size_t>(j)];
        }
        // Weight is 1/sig squared: sig 2 gives 0.25.
        const double w = 1.0 / sig[i] / sig[i];
        int j = 0;
        // j and k index the fitted parameters only; only the lower triangle (m <= l) is summed
        // here.
        for (int l = 0; l < ma; ++l) {
            if (!ia[l])
                continue;
            const double wt = afunc[static_cast<size_t>(l)] * w;
            int k = 0;
            for (int m = 0; m <= l; ++m) {
                if (ia[m])
                    covar[j][k++] += wt * afunc[static_cast<size_t>(m)];
            }
            beta[static_cast<size_t>(j)] += static_cast<long double>(ym) * wt;
            ++j;
        }
    }
    // The upper triangle is mirrored from the lower one, which is the only part summed.
    for (int j = 1; j < mfit; ++j)
        for (int k = 0; k < j; ++k)
            covar[k][j] = covar[j][k];

    std::vector<long double*> betaRows(static_cast<size_t>(mfit));
    for (int j = 0; j < mfit; ++j)
        betaRows[static_cast<size_t>(j)] = &beta[static_cast<size_t>(j)];
    // On success covar holds the inverse and beta the solution, in fitted order.
    if (GaussJordanInverseExtended(covar, mfit, betaRows.data(), 1, failure) != GaussJordanOk)
        return false;

    // Each solution value goes back to its fitted slot; fixed slots are left as they were.
    int j = 0;
    for (int l = 0; l < ma; ++l)
        if (ia[l])
            a[l] = static_cast<double>(beta[static_cast<size_t>(j++)]);
    return true;
}

}  // namespace

bool LinearLeastSquaresFit(const double* x, const double* y, const double* sig, int ndat, std::vector<double>& a,
                           const int* ia, int ma, double* const* covar, const BasisFunction& funcs,
                           std::string* failure)
{
    // a grows to ma with zeros but never shrinks; existing entries stay, and serve as the fixed
    // values.
    if (a.size() < static_cast<size_t>(ma))
        a.resize(static_cast<size_t>(ma), 0.0);
    return FitCore(x, y, sig, ndat, a.data(), ia, ma, covar, funcs, failure);
}

bool LinearLeastSquaresFitArrays(const double* x, const double* y, const double* sig, int ndat, double* a,
                                 const int* ia, int ma, double* const* covar, const BasisFunction& funcs,
                                 std::string* failure)
{
    return FitCore(x, y, sig, ndat, a, ia, ma, covar, funcs, failure);
}

int GaussJordanInverse(double* const* a, double* b, int n, std::string* failure)
{
    // One block of 3n ints is split into the three work arrays.
    std::vector<int> work;
    try {
        work.assign(static_cast<size_t>(n) * 3, 0);
    } catch (const std::bad_alloc&) {
        SetFailure(failure, "gaussj allocation error");
        return GaussJordanFailed;
    }
    int* indxc = work.data();
    int* indxr = indxc + n;
    int* ipiv = indxr + n;
    try {
        // The single right-hand side is b itself: row r answers a pointer to b[r], with m = 1.
        return Eliminate<double>(a, n, [b](int row) { return b + row; }, 1, indxc, indxr, ipiv, failure);
    } catch (...) {
        SetFailure(failure, "Unable to compute matrix inverse");
        return GaussJordanFailed;
    }
}

int GaussJordanInverseExtended(double* const* a, int n, long double* const* b, int m, std::string* failure)
{
    std::vector<int> work(static_cast<size_t>(n) * 3, 0);
    int* indxc = work.data();
    int* indxr = indxc + n;
    int* ipiv = indxr + n;
    return Eliminate<long double>(a, n, [b](int row) { return b[row]; }, m, indxc, indxr, ipiv, failure);
}

// ma < 1 leaves afunc untouched; x = 2, ma = 3 gives 1, 2, 4.
void PolynomialBasis(float x, double* afunc, int ma)
{
    if (ma < 1)
        return;
    afunc[0] = 1.0;
    for (int i = 1; i < ma; ++i)
        afunc[i] = afunc[i - 1] * x;
}

double EvalPolynomial(float x, const double* c, int n)
{
    if (n < 1)
        return 0.0;
    // For c = {1, 2, 3} and x = 2: r = 3, then 3*2+2 = 8, then 8*2+1 = 17.
    double r = c[n - 1];
    for (int i = n - 2; i >= 0; --i)
        r = r * x + c[i];
    return r;
}

double EvalPolynomial(float x, const std::vector<double>& c)
{
    return EvalPolynomial(x, c.data(), static_cast<int>(c.size()));
}

void LineThroughPoints(double x1, double y1, double x2, double y2, double& slope, double& intercept)
{
    const double dx = x2 - x1;
    slope = dx != 0.0 ? (y2 - y1) / dx : 0.0;
    // For (0,1) and (2,5): slope 2, intercept 5 - 4 = 1. Equal abscissas give intercept y2.
    intercept = y2 - x2 * slope;
}

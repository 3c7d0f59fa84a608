#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/utils/Leastsquares.h"
#include "framework/utils/Rowmatrix.h"
#include "support/Recordingmessageservice.h"

namespace {

struct FitCase {
    const char* name;
    std::vector<double> coefficients;  // lowest order first
    std::vector<double> x;
};

// Cases print by their names in test listings, not as bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class PolynomialFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(PolynomialFit, RecoversKnownCoefficients)
{
    const FitCase& c = GetParam();
    const int ma = static_cast<int>(c.coefficients.size());
    std::vector<double> y, sig(c.x.size(), 0.5);
    for (double x : c.x)
        y.push_back(EvalPolynomial(static_cast<float>(x), c.coefficients));
    std::vector<double> a(static_cast<size_t>(ma), 99.0);
    std::vector<int> ia(static_cast<size_t>(ma), 1);
    RowMatrix<double> covar(ma, ma);
    std::string failure;
    ASSERT_TRUE(LinearLeastSquaresFit(c.x.data(), y.data(), sig.data(), static_cast<int>(c.x.size()), a, ia.data(), ma,
                                      covar.Rows(), PolynomialBasis, &failure));
    for (int i = 0; i < ma; ++i)
        EXPECT_NEAR(a[static_cast<size_t>(i)], c.coefficients[static_cast<size_t>(i)], 1e-6) << c.name << " a" << i;
    // The covariance is symmetric.
    for (int i = 0; i < ma; ++i)
        for (int j = 0; j < ma; ++j)
            EXPECT_DOUBLE_EQ(covar[i][j], covar[j][i]);
    EXPECT_TRUE(failure.empty());

    // The array form gives the same.
    std::vector<double> b(static_cast<size_t>(ma), 0.0);
    RowMatrix<double> covar2(ma, ma);
    ASSERT_TRUE(LinearLeastSquaresFitArrays(c.x.data(), y.data(), sig.data(), static_cast<int>(c.x.size()), b.data(),
                                            ia.data(), ma, covar2.Rows(), PolynomialBasis));
    EXPECT_EQ(a, b);
}

INSTANTIATE_TEST_SUITE_P(Leastsquares, PolynomialFit,
                         ::testing::Values(FitCase{"line", {3, 2}, {0, 1, 2, 3, 4}},
                                           FitCase{"quadratic", {-1.5, 0.25, 2}, {-3, -1, 0, 1, 2, 5, 7}},
                                           FitCase{"cubic", {4, -2, 0.5, 0.125}, {-4, -2, -1, 0, 1, 2, 3, 6}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Leastsquares, HeldParameterIsSubtractedAndCovarHoldsFittedOnes)
{
    // y = 1 + 5x + 2x^2, fitting parameters 0 and 2 with a[1] held at 5.
    std::vector<double> x{-2, -1, 0, 1, 2, 3}, y, sig(x.size(), 1.0);
    for (double v : x)
        y.push_back(1 + 5 * v + 2 * v * v);
    std::vector<double> a{0, 5, 0};
    const int ia[] = {1, 0, 1};
    RowMatrix<double> covar(3, 3);
    ASSERT_TRUE(LinearLeastSquaresFit(x.data(), y.data(), sig.data(), 6, a, ia, 3, covar.Rows(), PolynomialBasis));
    EXPECT_NEAR(a[0], 1, 1e-9);
    EXPECT_EQ(a[1], 5);
    EXPECT_NEAR(a[2], 2, 1e-9);
    // Normal matrix of (1, x^2): [[n, sum x^2], [sum x^2, sum x^4]].
    double s2 = 0, s4 = 0;
    for (double v : x) {
        s2 += v * v;
        s4 += v * v * v * v;
    }
    const double det = 6 * s4 - s2 * s2;
    EXPECT_NEAR(covar[0][0], s4 / det, 1e-12);
    EXPECT_NEAR(covar[0][1], -s2 / det, 1e-12);
    EXPECT_NEAR(covar[1][1], 6 / det, 1e-12);
    EXPECT_EQ(covar[2][2], 0.0);  // outside the 2 x 2 corner: untouched
}

TEST(Leastsquares, NothingToFitLeavesEverythingAndSaysWhy)
{
    std::vector<double> x{0, 1}, y{1, 2}, sig{1, 1}, a{7, 8};
    const int ia[] = {0, 0};
    RowMatrix<double> covar(2, 2);
    covar[0][0] = 42;
    TestSupport::ScopedRecordingMessageService boxes;
    EXPECT_FALSE(LinearLeastSquaresFit(x.data(), y.data(), sig.data(), 2, a, ia, 2, covar.Rows(), PolynomialBasis));
    std::string failure;
    EXPECT_FALSE(
        LinearLeastSquaresFit(x.data(), y.data(), sig.data(), 2, a, ia, 2, covar.Rows(), PolynomialBasis, &failure));
    EXPECT_EQ(failure, "No parameters to be fitted in routine lfit");
    EXPECT_TRUE(boxes.Messages().empty());  // the caller shows what it must
    EXPECT_EQ(a, (std::vector<double>{7, 8}));
    EXPECT_EQ(covar[0][0], 42);
}

TEST(Leastsquares, SingularNormalMatrixFailsAndKeepsParameters)
{
    // Every point at the same abscissa: a line cannot be fitted.
    std::vector<double> x{2, 2, 2}, y{1, 2, 3}, sig{1, 1, 1}, a{7, 8};
    const int ia[] = {1, 1};
    RowMatrix<double> covar(2, 2);
    std::string failure;
    EXPECT_FALSE(
        LinearLeastSquaresFit(x.data(), y.data(), sig.data(), 3, a, ia, 2, covar.Rows(), PolynomialBasis, &failure));
    EXPECT_EQ(failure, "Singular matrix");
    EXPECT_EQ(a, (std::vector<double>{7, 8}));
}

TEST(GaussJordan, InvertsAndSolves)
{
    RowMatrix<double> m{{4, 7}, {2, 6}};
    double b[] = {1, 2};  // solution of 4x + 7y = 1, 2x + 6y = 2
    EXPECT_EQ(GaussJordanInverse(m.Rows(), b, 2), -1);
    EXPECT_NEAR(m[0][0], 0.6, 1e-15);
    EXPECT_NEAR(m[0][1], -0.7, 1e-15);
    EXPECT_NEAR(m[1][0], -0.2, 1e-15);
    EXPECT_NEAR(m[1][1], 0.4, 1e-15);
    EXPECT_NEAR(b[0], -0.8, 1e-15);
    EXPECT_NEAR(b[1], 0.6, 1e-15);

    // Several right-hand sides in extended precision.
    RowMatrix<double> e{{2, 1, 0}, {1, 3, 1}, {0, 1, 4}};
    RowMatrix<long double> rhs{{3, 2}, {5, 5.5L}, {5, 9}};  // solutions (1,1,1) and (0.5,1,2)
    EXPECT_EQ(GaussJordanInverseExtended(e.Rows(), 3, rhs.Rows(), 2), -1);
    const long double expected[3][2] = {{1, 0.5L}, {1, 1}, {1, 2}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(static_cast<double>(rhs[r][c]), static_cast<double>(expected[r][c]), 1e-15);
}

TEST(GaussJordan, SingularMatrixAnswersItsColumn)
{
    struct Case {
        RowMatrix<double>* m;
        int expected;
    };
    // A zero column: the pivot search takes the zero itself and stops at it.
    RowMatrix<double> zeroColumn{{1, 0, 2}, {3, 0, 4}, {5, 0, 7}};
    // Two equal rows: the second step finds nothing but zeros in the free columns.
    RowMatrix<double> equalRows{{1, 2}, {1, 2}};
    for (auto* m : {&zeroColumn, &equalRows}) {
        std::vector<double> b(static_cast<size_t>(m->RowCount()), 1.0);
        std::string failure;
        const int result = GaussJordanInverse(m->Rows(), b.data(), m->RowCount(), &failure);
        EXPECT_GE(result, 0);
        EXPECT_LT(result, m->RowCount());
        EXPECT_EQ(failure, "Singular matrix");
    }
    RowMatrix<double> z{{1, 0, 2}, {3, 0, 4}, {5, 0, 7}};
    double b[3] = {1, 1, 1};
    EXPECT_EQ(GaussJordanInverse(z.Rows(), b, 3), 1);
}

TEST(GaussJordan, PivotTakesTheLastOfEqualCandidates)
{
    // All entries of equal size: with ">=" the last candidate, (1, 1), is the first
    // pivot; the second step then meets a zero at (0, 0) and reports column 0. Taking
    // the first candidate instead would report column 1 or miss the singularity.
    RowMatrix<double> ones{{1, 1}, {1, 1}};
    double ob[] = {1, 1};
    EXPECT_EQ(GaussJordanInverse(ones.Rows(), ob, 2), 0);

    RowMatrix<double> m{{1, -1}, {1, 1}};
    double b[] = {0, 2};
    EXPECT_EQ(GaussJordanInverse(m.Rows(), b, 2), -1);
    EXPECT_DOUBLE_EQ(m[0][0], 0.5);
    EXPECT_DOUBLE_EQ(m[0][1], 0.5);
    EXPECT_DOUBLE_EQ(m[1][0], -0.5);
    EXPECT_DOUBLE_EQ(m[1][1], 0.5);
    EXPECT_DOUBLE_EQ(b[0], 1);
    EXPECT_DOUBLE_EQ(b[1], 1);

    // A permutation matrix needs row swaps and the final column unscrambling.
    RowMatrix<double> p{{0, 0, 2}, {3, 0, 0}, {0, 4, 0}};
    double pb[] = {2, 3, 4};
    EXPECT_EQ(GaussJordanInverse(p.Rows(), pb, 3), -1);
    const double inverse[3][3] = {{0, 1.0 / 3, 0}, {0, 0, 0.25}, {0.5, 0, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_DOUBLE_EQ(p[r][c], inverse[r][c]) << r << "," << c;
    EXPECT_DOUBLE_EQ(pb[0], 1);
    EXPECT_DOUBLE_EQ(pb[1], 1);
    EXPECT_DOUBLE_EQ(pb[2], 1);
}

TEST(GaussJordan, FailureOnAWorkerThreadShowsNoBox)
{
    TestSupport::ScopedRecordingMessageService boxes;
    std::string failure;
    std::thread worker([&failure] {
        RowMatrix<double> m{{0, 0}, {0, 0}};
        double b[2] = {0, 0};
        GaussJordanInverse(m.Rows(), b, 2, &failure);
    });
    worker.join();
    EXPECT_EQ(failure, "Singular matrix");
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST(Polynomial, BasisEvaluationAndLine)
{
    const double c[] = {1, 0, 3};
    EXPECT_EQ(EvalPolynomial(2.0f, c, 3), 13.0);
    EXPECT_EQ(EvalPolynomial(2.0f, std::vector<double>{1, 0, 3}), 13.0);
    // The abscissa is single precision.
    EXPECT_EQ(EvalPolynomial(0.1f, std::vector<double>{0, 1}), static_cast<double>(0.1f));
    EXPECT_NE(EvalPolynomial(0.1f, std::vector<double>{0, 1}), 0.1);
    double basis[4];
    PolynomialBasis(0.1f, basis, 4);
    EXPECT_EQ(basis[0], 1.0);
    EXPECT_EQ(basis[1], static_cast<double>(0.1f));
    EXPECT_EQ(basis[3], static_cast<double>(0.1f) * 0.1f * 0.1f);

    double slope = -1, intercept = -1;
    LineThroughPoints(1, 2, 3, 8, slope, intercept);
    EXPECT_EQ(slope, 3);
    EXPECT_EQ(intercept, -1);
    LineThroughPoints(4, 2, 4, 9, slope, intercept);
    EXPECT_EQ(slope, 0);
    EXPECT_EQ(intercept, 9);
}

}  // namespace

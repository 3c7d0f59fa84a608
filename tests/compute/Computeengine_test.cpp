#include "compute/Computeengine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "model/Recordtexts.h"
#include "model/Testlevels.h"
#include "model/Tessorprojectmanager.h"
#include "support/Recordingmessageservice.h"

namespace {

constexpr double TruthE = 450123.25;
constexpr double TruthN = 6700456.5;
constexpr double TruthDepth = 85.0;

// Counts what the engine reports to its run.
class TestEngine : public ComputeEngine {
public:
    int finished = 0;
    int results = 0;
    std::vector<bool> hasPicks;

protected:
    void ReportTransponderFinished() override { ++finished; }
    void ReportResults() override { ++results; }
    void PublishHasPicks(bool value) override { hasPicks.push_back(value); }
};

// One receiver with its sources, built around a known position.
struct Scene {
    tessor_parms_struct parms;
    receiver_struct rx;
    std::vector<source_struct> sources;
    TestEngine engine;

    Scene()
    {
        ResetProjectParms(parms);
        parms.Solve_Scale = false;
        parms.Solve_CO = false;
        parms.Convergence = 1e-9f;
        parms.Max_Iterations = 99;
        // Position rejection is tested on its own; here every solution passes it.
        parms.Min_DoF = 0;
        parms.Max_Sma = 1000.0f;
        parms.Max_Extrel = 1000.0f;
        parms.Max_Uv = 1000.0f;
        parms.Max_Ellipse_Flat = 1.0f;
        rx.linenum = 1001;
        rx.num = 2002.25;
        rx.sps_index = 1;
        rx.compute.E0 = TruthE + 7.0;
        rx.compute.N0 = TruthN - 5.0;
        rx.compute.Z0 = 70.0;
    }

    // A source at a bearing (degrees from north, seen from the receiver) and distance.
    int AddSource(double bearingDeg, double distance, double z = 0.0)
    {
        source_struct s;
        s.E = TruthE + distance * std::sin(bearingDeg * pi / 180.0);
        s.N = TruthN + distance * std::cos(bearingDeg * pi / 180.0);
        s.Z = z;
        sources.push_back(s);
        return static_cast<int>(sources.size()) - 1;
    }

    FB_struct& AddObs(char type, double observed, int source)
    {
        FB_struct fb;
        fb.type = type;
        fb.observed = observed;
        fb.s_idx = source;
        fb.status = ObservationStatus::Good;
        fb.day = 100;
        fb.time = 3600.0 + static_cast<double>(rx.fbs.size());
        fb.name = std::string(1, type) + std::to_string(rx.fbs.size());
        rx.fbs.push_back(fb);
        return rx.fbs.back();
    }

    double HorizontalTo(int s) const
    {
        return std::hypot(TruthE - sources[static_cast<std::size_t>(s)].E,
                          TruthN - sources[static_cast<std::size_t>(s)].N);
    }

    // Runs the steps up to the first iteration's model: the used observations indexed
    // and reduced, and with model set also the design matrix and misclosures.
    bool Start(bool model)
    {
        engine.Attach(rx, sources, parms);
        engine.PrepareReceiver();
        if (!engine.BuildObservations())
            return false;
        engine.NameUnknowns();
        engine.IndexUsedObservations();
        engine.ReduceObservations();
        if (model) {
            engine.BuildDesignMatrix();
            engine.ComputeMisclosures();
        }
        return true;
    }

    bool Run()
    {
        engine.Attach(rx, sources, parms);
        return engine.AdjustReceiver();
    }
};

// ---------------------------------------------------------------------------------------
// Noise-free observations of every type converge on the truth.
// ---------------------------------------------------------------------------------------

struct TruthCase {
    const char* name;
    int unknowns;
    bool depthSolved;
    std::function<void(Scene&)> build;
};

void AddHorizontalRanges(Scene& s, int count)
{
    for (int k = 0; k < count; ++k) {
        const int src = s.AddSource(10.0 + k * 360.0 / count, 300.0 + 70.0 * k);
        s.AddObs('H', s.HorizontalTo(src), src);
    }
}

const std::vector<TruthCase>& TruthCases()
{
    static const std::vector<TruthCase> cases = {
        {"HorizontalRanges", 2, false, [](Scene& s) { AddHorizontalRanges(s, 8); }},
        {"SlopeRangesWithDepth", 3, true,
         [](Scene& s) {
             for (int k = 0; k < 9; ++k) {
                 const int src = s.AddSource(k * 40.0 + 5.0, 150.0 + 90.0 * k);
                 s.AddObs('L', std::hypot(s.HorizontalTo(src), TruthDepth), src);
             }
         }},
        {"SlopeRangesAtFixedDepth", 2, false,
         [](Scene& s) {
             s.parms.Compute_Depth = false;
             s.parms.Cable_Depth = static_cast<float>(TruthDepth);
             for (int k = 0; k < 7; ++k) {
                 const int src = s.AddSource(k * 51.0 + 3.0, 200.0 + 60.0 * k, 5.0);
                 s.AddObs('L', std::hypot(s.HorizontalTo(src), TruthDepth - 5.0), src);
             }
         }},
        {"SlopeRangesAtFixedPingerDepth", 2, false,
         [](Scene& s) {
             s.parms.Compute_Depth = false;
             s.parms.Cable_Depth = static_cast<float>(TruthDepth);
             s.parms.Use_Pinger_Depth = true;
             s.parms.Pinger_Depth = 6.0f;
             for (int k = 0; k < 7; ++k) {
                 const int src = s.AddSource(k * 51.0 + 3.0, 200.0 + 60.0 * k);
                 s.AddObs('L', std::hypot(s.HorizontalTo(src), TruthDepth - 6.0), src);
             }
         }},
        {"FirstBreakPicks", 2, false,
         [](Scene& s) {
             // Horizontal distance an exact quadratic of a time that float holds exactly.
             for (int k = 0; k < 14; ++k) {
                 const double t = 1000.0 + 125.0 * k;
                 const double h = 20.0 + 0.5 * t + 1e-4 * t * t;
                 const int src = s.AddSource(k * 137.5, h);
                 s.AddObs('T', t, src);
             }
         }},
        {"PicksAsSlopeRanges", 3, true,
         [](Scene& s) {
             s.parms.Slope_Range = true;
             s.engine.mainSlopeRange = true;
             for (int k = 0; k < 9; ++k) {
                 const int src = s.AddSource(k * 40.0 + 5.0, 150.0 + 90.0 * k);
                 s.AddObs('T', std::hypot(s.HorizontalTo(src), TruthDepth), src);
             }
         }},
        {"Bearings", 2, false,
         [](Scene& s) {
             for (int k = 0; k < 6; ++k) {
                 const int src = s.AddSource(k * 60.0 + 15.0, 400.0 + 50.0 * k);
                 const auto& so = s.sources[static_cast<std::size_t>(src)];
                 s.AddObs('B', std::atan2(TruthE - so.E, TruthN - so.N), src);
             }
         }},
        {"UsblOffsets", 2, false,
         [](Scene& s) {
             for (int k = 0; k < 4; ++k) {
                 const int src = s.AddSource(k * 90.0 + 20.0, 100.0 + 30.0 * k);
                 const auto& so = s.sources[static_cast<std::size_t>(src)];
                 const double dE = TruthE - so.E;
                 const double dN = TruthN - so.N;
                 const double g = 0.3 + 0.7 * k;
                 s.AddObs('X', dE * std::cos(g) - dN * std::sin(g), src).gyro = g;
                 s.AddObs('Y', dN * std::cos(g) + dE * std::sin(g), src).gyro = g;
             }
         }},
        {"UsblDepthWithHorizontalRanges", 3, true,
         [](Scene& s) {
             AddHorizontalRanges(s, 5);
             for (int k = 0; k < 3; ++k)
                 s.AddObs('Z', -TruthDepth, k);
         }},
        {"ConstrainedPosition", 2, false,
         [](Scene& s) {
             s.rx.compute.constrained = true;
             s.rx.compute.E0 = TruthE;
             s.rx.compute.N0 = TruthN;
             AddHorizontalRanges(s, 4);
             s.AddObs('E', 0.0, -1);
             s.AddObs('N', 0.0, -1);
         }},
        {"SlopeRangesWithScaleAndClockOffset", 5, true,
         [](Scene& s) {
             s.parms.Solve_Scale = true;
             s.parms.Solve_CO = true;
             const double scale = 1.0005;
             const double co = 0.8;
             for (int k = 0; k < 16; ++k) {
                 const int src = s.AddSource(k * 137.5, 100.0 + 95.0 * k);
                 const double r = std::hypot(s.HorizontalTo(src), TruthDepth);
                 s.AddObs('L', (r - co) / scale, src);
             }
         }},
    };
    return cases;
}

class TruthTest : public testing::TestWithParam<int> {};

TEST_P(TruthTest, ConvergesOnTheTruthWithZeroResiduals)
{
    const TruthCase& c = TruthCases()[static_cast<std::size_t>(GetParam())];
    SCOPED_TRACE(c.name);
    Scene s;
    c.build(s);
    ASSERT_TRUE(s.Run());
    const receiver_compute_struct& cp = s.rx.compute;
    EXPECT_EQ(s.rx.status, ReceiverStatus::Solved) << s.rx.failflags.Bits();
    EXPECT_TRUE(s.rx.solved);
    EXPECT_FALSE(cp.solve);
    EXPECT_EQ(s.engine.UnknownCount(), c.unknowns);
    EXPECT_NEAR(cp.E, TruthE, 1e-6);
    EXPECT_NEAR(cp.N, TruthN, 1e-6);
    EXPECT_EQ(s.rx.depth_computed, c.depthSolved);
    if (c.depthSolved) {
        EXPECT_NEAR(cp.Z, TruthDepth, 1e-6);
    }
    if (c.unknowns == 5) {
        EXPECT_NEAR(cp.scale, 1.0005, 1e-9);
        EXPECT_NEAR(cp.co, 0.8, 1e-6);
    }
    const int n = static_cast<int>(s.rx.fbs.size());
    EXPECT_EQ(s.rx.obs_input, n);
    EXPECT_EQ(cp.deg_freedom, n - c.unknowns);
    EXPECT_EQ(s.rx.obs_rejected, 0);
    for (const FB_struct& fb : s.rx.fbs) {
        EXPECT_EQ(fb.status, ObservationStatus::Good);
        EXPECT_NEAR(fb.resid, 0.0, 1e-6) << ObservationName(fb);
    }
    EXPECT_GE(cp.num_iterations, 3);
    EXPECT_EQ(s.engine.finished, 1);
    EXPECT_EQ(s.engine.results, 1);
    EXPECT_EQ(s.rx.day, 100);
    EXPECT_DOUBLE_EQ(s.rx.time, 3600.0);
}

INSTANTIATE_TEST_SUITE_P(EveryObservationType, TruthTest,
                         testing::Range(0, static_cast<int>(TruthCases().size())),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(
                                 TruthCases()[static_cast<std::size_t>(info.param)].name);
                         });

TEST(ComputeEngine, PicksPublishHasPicksAndKeepTheirPolynomial)
{
    Scene s;
    TruthCases()[4].build(s);
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(s.engine.hasPicks, (std::vector<bool>{false, true}));
    ASSERT_EQ(s.rx.compute.coefficients.size(), 3u);
    EXPECT_NEAR(s.rx.compute.coefficients[0], 20.0, 1e-5);
    EXPECT_NEAR(s.rx.compute.coefficients[1], 0.5, 1e-8);
    EXPECT_NEAR(s.rx.compute.coefficients[2], 1e-4, 1e-11);
    // The model value of a pick is the polynomial's distance.
    EXPECT_NEAR(s.rx.fbs[0].dist, 20.0 + 500.0 + 100.0, 1e-6);

    Scene ranges;
    AddHorizontalRanges(ranges, 4);
    ASSERT_TRUE(ranges.Run());
    EXPECT_EQ(ranges.engine.hasPicks, (std::vector<bool>{false}));
}

// A receiver whose observations are too few the next time it is adjusted fails before its
// fit: nothing of the earlier solution (pick polynomial, rejections, measures) stays with it.
TEST(ComputeEngine, AReceiverFailingBeforeItsFitKeepsNothingOfTheEarlierSolution)
{
    Scene s;
    TruthCases()[4].build(s);
    s.rx.fbs[5].observed += 80.0;  // a gross pick for the earlier run to reject
    ASSERT_TRUE(s.Run());
    ASSERT_EQ(s.rx.status, ReceiverStatus::Solved);
    ASSERT_EQ(s.rx.compute.coefficients.size(), 3u);
    ASSERT_GT(s.rx.obs_rejected, 0);
    ASSERT_GT(s.rx.compute.num_iterations, 0);
    ASSERT_GT(s.rx.compute.sma, 0.0);

    // The person rejects all but one pick.
    for (std::size_t k = 1; k < s.rx.fbs.size(); ++k)
        s.rx.fbs[k].status = ObservationStatus::Reject;
    EXPECT_FALSE(s.Run());
    EXPECT_EQ(s.rx.status, ReceiverStatus::Failed);
    EXPECT_TRUE(s.rx.failflags.Contains(FailInsufficientObs));
    EXPECT_TRUE(s.rx.compute.coefficients.empty());
    EXPECT_EQ(s.rx.obs_rejected, 0);
    EXPECT_EQ(s.rx.compute.num_iterations, 0);
    EXPECT_EQ(s.rx.compute.sma, 0.0);
    EXPECT_EQ(s.rx.compute.unit_variance, 0.0);
    // Its observations hold no result of the earlier solution, rejected or not.
    for (const FB_struct& fb : s.rx.fbs)
        for (const double result : {fb.dist, fb.comp, fb.resid, fb.Wstat, fb.MDE})
            EXPECT_EQ(result, 0.0) << ObservationName(fb);
}

// ---------------------------------------------------------------------------------------
// Quality measures on a geometry with a known answer.
// ---------------------------------------------------------------------------------------

TEST(ComputeEngine, FourRangesFromTheCardinalPointsGiveTheTextbookMeasures)
{
    Scene s;
    s.parms.Default_Acoustic_Sd = 1.0f;
    s.parms.Confidence = 2;  // 95 %
    s.parms.Power = 4;       // 20 %
    for (double bearing : {0.0, 90.0, 180.0, 270.0}) {
        const int src = s.AddSource(bearing, 250.0);
        s.AddObs('H', s.HorizontalTo(src), src);
    }
    ASSERT_TRUE(s.Run());
    const receiver_compute_struct& cp = s.rx.compute;
    ASSERT_EQ(s.rx.status, ReceiverStatus::Solved);
    EXPECT_NEAR(cp.sma, 1.731, 5e-4);
    EXPECT_NEAR(cp.smb, 1.731, 5e-4);
    EXPECT_NEAR(cp.ellipse_f, 0.0, 1e-9);
    EXPECT_EQ(cp.sd_depth, 0.0);
    EXPECT_NEAR(cp.extrel, 2.802, 5e-4);
    EXPECT_EQ(cp.deg_freedom, 2);
    for (double sdv : s.engine.ResidualSDs())
        EXPECT_NEAR(sdv, 0.7071, 5e-5);
    for (const FB_struct& fb : s.rx.fbs)
        EXPECT_NEAR(fb.MDE, 3.963, 5e-4);
    // No redundancy problem: residuals are zero, so is the unit variance.
    EXPECT_NEAR(cp.unit_variance, 0.0, 1e-12);
}

TEST(ComputeEngine, ElongatedEllipsePointsAlongTheWeakDirection)
{
    Scene s;
    s.parms.Default_Acoustic_Sd = 1.0f;
    // Three ranges along 30/210 degrees, two across at 120/300 degrees: the weak axis
    // is 120 degrees, which as an axis is -60 degrees.
    const double geometry[][2] = {
        {30.0, 300.0}, {210.0, 300.0}, {30.0, 600.0}, {120.0, 300.0}, {300.0, 400.0}};
    for (const auto& g : geometry) {
        const int src = s.AddSource(g[0], g[1]);
        s.AddObs('H', s.HorizontalTo(src), src);
    }
    ASSERT_TRUE(s.Run());
    const receiver_compute_struct& cp = s.rx.compute;
    ASSERT_EQ(s.rx.status, ReceiverStatus::Solved);
    EXPECT_NEAR(cp.psi, -pi / 3.0, 1e-9);
    EXPECT_NEAR(cp.sma, 2.448 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(cp.smb, 2.448 / std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(cp.ellipse_f, 1.0 - std::sqrt(2.0 / 3.0), 1e-9);
}

TEST(ComputeEngine, DepthUnknownGivesTheDepthSd)
{
    Scene s;
    TruthCases()[1].build(s);
    ASSERT_TRUE(s.Run());
    const EngineMatrix& q = s.engine.Cofactors();
    EXPECT_NEAR(s.rx.compute.sd_depth, 2.0 * std::sqrt(std::fabs(q[2][2])), 1e-12);
    EXPECT_GT(s.rx.compute.sd_depth, 0.0);
}

// ---------------------------------------------------------------------------------------
// Data snooping
// ---------------------------------------------------------------------------------------

void BuildOutlierScene(Scene& s, int outlier)
{
    const double bearings[] = {0, 20, 75, 140, 190, 230, 300, 330};
    const double distances[] = {200, 650, 300, 900, 450, 250, 700, 350};
    for (int k = 0; k < 8; ++k) {
        const int src = s.AddSource(bearings[k], distances[k]);
        s.AddObs('H', s.HorizontalTo(src) + (k == outlier ? 25.0 : 0.0), src);
    }
}

TEST(ComputeEngine, AutoRejectRemovesTheOutlierAndOnlyIt)
{
    Scene s;
    s.engine.keepPasses = true;
    BuildOutlierScene(s, 3);
    ASSERT_TRUE(s.Run());
    const receiver_compute_struct& cp = s.rx.compute;
    ASSERT_EQ(s.rx.status, ReceiverStatus::Solved);
    EXPECT_NEAR(cp.E, TruthE, 1e-6);
    EXPECT_NEAR(cp.N, TruthN, 1e-6);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(s.rx.fbs[static_cast<std::size_t>(k)].status, k == 3 ? ObservationStatus::AutoRej : ObservationStatus::Good) << k;
    EXPECT_EQ(s.rx.obs_rejected, 1);
    EXPECT_EQ(cp.deg_freedom, 8 - 1 - 2);
    EXPECT_NEAR(s.rx.fbs[3].resid, 25.0, 1e-3);
    // The converged pass already carried the rejected observation at its tiny weight.
    const adjustment_pass_struct& last = s.engine.Passes().back();
    EXPECT_NEAR(last.P[3], 1.0 / (99999.0 * 99999.0), 1e-20);
    EXPECT_EQ(last.inversion, -1);
}

TEST(ComputeEngine, UnfilledTestValuesComeFromTheLevels)
{
    Scene s;
    s.parms.Default_Acoustic_Sd = 1.0f;
    BuildOutlierScene(s, 3);
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(s.rx.status, ReceiverStatus::Solved);
    EXPECT_EQ(s.rx.obs_rejected, 1);
    EXPECT_EQ(s.rx.fbs[3].status, ObservationStatus::AutoRej);
    // 99.9 % and 20 %, the levels of a new project.
    const double expectedMde = NonCentralityOf(6, 4) / s.engine.Weights()[0] / s.engine.ResidualSDs()[0];
    EXPECT_NEAR(s.rx.fbs[0].MDE, expectedMde, 1e-9);
}

TEST(ComputeEngine, NoTestLeavesTheOutlierIn)
{
    Scene s;
    s.parms.Test_Type = 0;
    BuildOutlierScene(s, 3);
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(s.rx.status, ReceiverStatus::Solved);
    EXPECT_EQ(s.rx.obs_rejected, 0);
    EXPECT_EQ(s.rx.fbs[3].status, ObservationStatus::Good);
    EXPECT_GT(std::hypot(s.rx.compute.E - TruthE, s.rx.compute.N - TruthN), 0.5);
    EXPECT_GT(s.rx.compute.unit_variance, 1.5);
}

TEST(ComputeEngine, AutoWeightInflatesTheOutliersSd)
{
    Scene s;
    s.parms.Test_Type = 2;
    BuildOutlierScene(s, 5);
    ASSERT_TRUE(s.Run());
    ASSERT_EQ(s.rx.status, ReceiverStatus::Solved);
    const FB_struct& bad = s.rx.fbs[5];
    EXPECT_TRUE(bad.status == ObservationStatus::AutoWt || bad.status == ObservationStatus::AutoRej);
    EXPECT_GT(bad.SD, 3.0);
    for (int k = 0; k < 8; ++k)
        if (k != 5) {
            EXPECT_EQ(s.rx.fbs[static_cast<std::size_t>(k)].SD, 3.0) << k;
        }
    // Weighting stops once the test passes, so the outlier keeps a little influence.
    for (const FB_struct& fb : s.rx.fbs)
        EXPECT_LE(std::fabs(fb.Wstat), CriticalValueOf(s.parms.Confidence)) << ObservationName(fb);
    EXPECT_LT(std::hypot(s.rx.compute.E - TruthE, s.rx.compute.N - TruthN), 1.0);
}

TEST(ComputeEngine, ForcedUnitVarianceScalesAndLimitsSds)
{
    Scene s;
    AddHorizontalRanges(s, 4);
    ASSERT_TRUE(s.Start(false));
    s.rx.fbs[0].SD = 400.0;
    s.rx.fbs[1].SD = 0.1;
    s.rx.fbs[2].SD = 2.0;
    s.rx.fbs[3].SD = 2.0;
    s.rx.fbs[3].status = ObservationStatus::AutoRej;
    s.rx.compute.unit_variance = 9.0;
    int counter = 0;
    s.engine.ForceUnitVariance(counter);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(s.rx.fbs[0].SD, 1000.0);
    EXPECT_EQ(s.rx.fbs[1].SD, 0.5);
    EXPECT_DOUBLE_EQ(s.rx.fbs[2].SD, 6.0);
    EXPECT_EQ(s.rx.fbs[3].SD, 2.0);
}

TEST(ComputeEngine, ForceUvOnAScaledProblemBringsTheUnitVarianceToOne)
{
    Scene s;
    s.parms.Test_Type = 0;
    s.parms.Force_Uv = true;
    BuildOutlierScene(s, -1);
    // Small deterministic errors well above the a priori SD of 3 m.
    const double errors[] = {9, -7, 8, -10, 6, -9, 11, -8};
    for (int k = 0; k < 8; ++k)
        s.rx.fbs[static_cast<std::size_t>(k)].observed += errors[k];
    ASSERT_TRUE(s.Run());
    ASSERT_EQ(s.rx.status, ReceiverStatus::Solved);
    EXPECT_NEAR(s.rx.compute.unit_variance, 1.0, 0.1);
    EXPECT_GT(s.rx.fbs[0].SD, 3.0);
}

// ---------------------------------------------------------------------------------------
// Choice of observations
// ---------------------------------------------------------------------------------------

TEST(ComputeEngine, ObservationSkipRules)
{
    Scene s;
    AddHorizontalRanges(s, 4);
    s.AddObs('H', 50.0, 0).status = ObservationStatus::Reject;             // 4: user rejected
    s.AddObs('H', 120000.0, 0);                              // 5: outside the data window
    s.AddObs('H', 120000.0, 1).status = ObservationStatus::IndexGated;       // 6: index gated, outside too
    s.AddObs('L', 300.0, 2).status = ObservationStatus::IndexGated;          // 7: index gated
    s.AddObs('E', 0.0, -1);                                  // 8: not constrained
    s.AddObs('Z', -20.0, 0);                                 // 9: depth off
    s.AddObs('Q', 1.0, 0);                                   // 10: no such type
    s.sources.push_back(source_struct{});
    s.sources.back().use = false;
    s.AddObs('H', 10.0, static_cast<int>(s.sources.size()) - 1);  // 11: source not used
    s.AddObs('H', 10.0, 99);                                 // 12: no such source
    s.AddObs('H', 10.0, -1);                                 // 13: no source at all
    FB_struct& own = s.AddObs('H', 0.0, 99);                 // 14: own position
    own.has_position = true;
    own.E = TruthE + 500.0;
    own.N = TruthN;
    own.observed = 500.0;
    s.parms.Compute_Depth = false;

    ASSERT_TRUE(s.Run());
    std::vector<bool> active;
    for (const FB_struct& fb : s.rx.fbs)
        active.push_back(fb.active);
    EXPECT_EQ(active, (std::vector<bool>{true, true, true, true, false, false, false, false,
                                         false, false, false, false, false, false, true}));
    EXPECT_EQ(s.rx.obs_input, 5);
    EXPECT_EQ(s.rx.fbs[4].status, ObservationStatus::Reject);
    EXPECT_TRUE(s.rx.fbs[5].range_gated);
    EXPECT_EQ(s.rx.fbs[5].status, ObservationStatus::Good);
    EXPECT_TRUE(s.rx.fbs[6].range_gated);
    EXPECT_EQ(s.rx.fbs[6].status, ObservationStatus::IndexGated);
    EXPECT_EQ(s.rx.fbs[7].status, ObservationStatus::IndexGated);
    EXPECT_FALSE(s.rx.fbs[0].range_gated);
    // Only the sources of used observations are marked.
    EXPECT_TRUE(s.sources[0].active);
    EXPECT_FALSE(s.sources.back().active);
    // The two observations without a known source give one line for the receiver.
    const std::vector<std::string> lines = s.engine.TakeMessages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Transponder R1001.00-2002.25-1: 2 observations refer to no known "
                        "source and were not used");
    EXPECT_TRUE(s.engine.Messages().empty());
    EXPECT_EQ(s.rx.status, ReceiverStatus::Solved);

    // Built again for the same receiver (as movement detection does): no second line.
    s.engine.PrepareReceiver();
    ASSERT_TRUE(s.engine.BuildObservations());
    EXPECT_TRUE(s.engine.Messages().empty());
}

TEST(ComputeEngine, EachReceiverLeavesOnlyItsOwnSourcesActive)
{
    Scene s;
    const int a = s.AddSource(0.0, 500.0);
    const int b = s.AddSource(90.0, 500.0);
    const int c = s.AddSource(180.0, 500.0);
    s.AddObs('L', 500.0, a);
    s.AddObs('L', 500.0, b);
    s.engine.Attach(s.rx, s.sources, s.parms);
    s.engine.PrepareReceiver();
    s.engine.BuildObservations();
    EXPECT_TRUE(s.sources[a].active);
    EXPECT_TRUE(s.sources[b].active);

    // The next receiver observes b and c: a is cleared, though the engine only visits
    // the sources it marked before.
    receiver_struct next = s.rx;
    next.fbs.clear();
    for (const int k : {b, c}) {
        FB_struct fb = s.rx.fbs[0];
        fb.s_idx = k;
        next.fbs.push_back(fb);
    }
    s.engine.Attach(next, s.sources, s.parms);
    s.engine.PrepareReceiver();
    s.engine.BuildObservations();
    EXPECT_FALSE(s.sources[a].active);
    EXPECT_TRUE(s.sources[b].active);
    EXPECT_TRUE(s.sources[c].active);

    // Another source list (or one that changed size) is cleared whole.
    std::vector<source_struct> others = s.sources;
    for (source_struct& o : others)
        o.active = true;
    s.engine.Attach(next, others, s.parms);
    s.engine.PrepareReceiver();
    s.engine.BuildObservations();
    EXPECT_FALSE(others[a].active);
    EXPECT_TRUE(others[c].active);
}

TEST(ComputeEngine, SlopeRangeFlagComesFromTheMainSet)
{
    Scene s;
    TruthCases()[5].build(s);  // picks that are slope ranges
    s.parms.Slope_Range = false;
    s.engine.Attach(s.rx, s.sources, s.parms);
    s.engine.mainSlopeRange = true;  // the working set is the RMD set
    s.engine.PrepareReceiver();
    ASSERT_TRUE(s.engine.BuildObservations());
    EXPECT_TRUE(s.rx.fbs[0].is_slope_range);
    EXPECT_TRUE(s.engine.DepthUnknown());
    EXPECT_FALSE(s.engine.PicksUsed());
}

TEST(ComputeEngine, PrepareReceiverStartsFromTheInitialPositionWithANegativeDepth)
{
    struct Case {
        double z0;
        double datum;
        double expected;
    };
    for (const Case& c : {Case{70.0, -3.0, -70.0}, Case{-40.0, -3.0, -40.0},
                          Case{0.0, -3.0, -3.0}, Case{0.0, 12.0, -12.0}, Case{0.0, 0.0, -10.0}}) {
        Scene s;
        s.rx.compute.Z0 = c.z0;
        s.rx.failflags.Include(5);
        s.rx.pass = true;
        s.engine.datumOffset = c.datum;
        s.engine.Attach(s.rx, s.sources, s.parms);
        s.engine.PrepareReceiver();
        EXPECT_EQ(s.rx.compute.Z, c.expected) << c.z0 << " " << c.datum;
        EXPECT_EQ(s.rx.compute.E, s.rx.compute.E0);
        EXPECT_TRUE(s.rx.failflags.Empty());
        EXPECT_FALSE(s.rx.pass);
        EXPECT_TRUE(s.rx.compute.active);
        EXPECT_EQ(s.rx.compute.poly_order, 3);
        EXPECT_EQ(s.rx.compute.scale, 1.0);
        EXPECT_EQ(s.rx.label, "R1001.00-2002.25-1");
    }
}

TEST(ComputeEngine, SolvedDepthBecomesTheNextDatumOffset)
{
    Scene s;
    TruthCases()[1].build(s);
    s.engine.datumOffset = -3.0;
    ASSERT_TRUE(s.Run());
    EXPECT_NEAR(s.engine.datumOffset, -TruthDepth, 1e-6);
    EXPECT_NEAR(s.rx.compute.Z, TruthDepth, 1e-6);
}

// A receiver too short of observations to be adjusted holds its own start depth: the one
// carried from the receiver solved before would make it read differently after a run that
// solves it alone.
TEST(ComputeEngine, AReceiverFailingForTooFewObservationsHoldsItsOwnStartDepth)
{
    struct Case {
        double z0;
        double datum;
        double expected;
    };
    for (const Case& c : {Case{0.0, -99.7, -10.0}, Case{0.0, 0.0, -10.0}, Case{70.0, -99.7, -70.0}}) {
        SCOPED_TRACE(testing::Message() << c.z0 << " " << c.datum);
        Scene s;
        s.rx.compute.Z0 = c.z0;
        AddHorizontalRanges(s, 1);
        s.engine.datumOffset = c.datum;
        EXPECT_FALSE(s.Run());
        EXPECT_TRUE(s.rx.failflags.Contains(FailInsufficientObs));
        EXPECT_EQ(s.rx.compute.Z, c.expected);
        // The next receiver still starts from the depth solved before.
        EXPECT_EQ(s.engine.datumOffset, c.datum);
    }
}

TEST(ComputeEngine, FixedDepthStaysNegativeWhileAdjustedAndIsStoredPositive)
{
    Scene s;
    TruthCases()[2].build(s);
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(s.rx.compute.Z, TruthDepth);
    EXPECT_EQ(s.engine.datumOffset, -TruthDepth);
}

TEST(ComputeEngine, OwnDepthsOfFixedDepthRangesAreCounted)
{
    Scene s;
    s.parms.Compute_Depth = false;
    for (int k = 0; k < 4; ++k) {
        const double e = TruthE + 300.0 * std::sin(k * 1.6);
        const double n = TruthN + 300.0 * std::cos(k * 1.6);
        FB_struct& fb = s.AddObs('L', 0.0, -1);
        fb.has_position = true;
        fb.E = e;
        fb.N = n;
        fb.depth = k == 3 ? NullDoubleValue : 40.0;
        fb.observed = std::hypot(std::hypot(TruthE - e, TruthN - n), k == 3 ? 0.0 : 40.0);
    }
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(s.rx.status, ReceiverStatus::Solved);
    EXPECT_NEAR(s.rx.compute.E, TruthE, 1e-6);
    EXPECT_EQ(s.rx.compute.num_z, 3);
    EXPECT_EQ(s.rx.compute.z_val, 120.0);
}

TEST(ComputeEngine, BearingMisclosureWrapsAroundPi)
{
    Scene s;
    s.rx.compute.E0 = TruthE;
    s.rx.compute.N0 = TruthN;
    for (double angle : {-3.1, 1.0}) {
        source_struct so;
        so.E = TruthE - 500.0 * std::sin(angle);
        so.N = TruthN - 500.0 * std::cos(angle);
        s.sources.push_back(so);
    }
    s.AddObs('B', 3.1, 0);
    s.AddObs('B', 1.0, 1);
    ASSERT_TRUE(s.Start(true));
    EXPECT_NEAR(s.engine.ComputedValues()[0], -3.1, 1e-12);
    EXPECT_NEAR(s.engine.Misclosures()[0], 6.2 - 2.0 * pi, 1e-12);
    EXPECT_NEAR(s.engine.Misclosures()[1], 0.0, 1e-12);
    EXPECT_NEAR(s.rx.fbs[0].SD, 0.1 * pi / 180.0, 1e-9);
}

TEST(ComputeEngine, SourceOnTheEstimateDoesNotDivideByZero)
{
    Scene s;
    s.rx.compute.E0 = TruthE;
    s.rx.compute.N0 = TruthN;
    AddHorizontalRanges(s, 3);
    s.sources.push_back(source_struct{});
    s.sources.back().E = TruthE;
    s.sources.back().N = TruthN;
    s.AddObs('H', 0.0, 3);
    ASSERT_TRUE(s.Start(true));
    EXPECT_NEAR(s.engine.ComputedValues()[3], std::sqrt(2.0) * 1e-7, 1e-15);
    EXPECT_NEAR(s.engine.DesignMatrix()[3][0], std::sqrt(0.5), 1e-12);
}

TEST(ComputeEngine, WeightsOfRejectedObservationsAndBadSds)
{
    Scene s;
    AddHorizontalRanges(s, 3);
    ASSERT_TRUE(s.Start(false));
    s.rx.fbs[0].status = ObservationStatus::AutoRej;
    s.rx.fbs[0].SD = 0.0;
    s.rx.fbs[1].SD = 2.0;
    ASSERT_TRUE(s.engine.BuildWeights());
    EXPECT_NEAR(s.engine.Weights()[0], 1.00002e-10, 1e-15);
    EXPECT_EQ(s.engine.Weights()[1], 0.25);
    s.rx.fbs[2].SD = -1.0;
    EXPECT_FALSE(s.engine.BuildWeights());
}

// ---------------------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------------------

struct FailureCase {
    const char* name;
    std::function<void(Scene&)> build;
    int reason;
    bool built;                          // the observations were enough to adjust
    std::vector<std::string> boxes;      // error boxes asked for, in order
    bool measures;                       // quality measures computed
};

const std::vector<FailureCase>& FailureCases()
{
    static const std::vector<FailureCase> cases = {
        {"TooFewObservations", [](Scene& s) { AddHorizontalRanges(s, 1); }, FailInsufficientObs,
         false, {}, false},
        {"TooFewForScaleAndClockOffset",
         [](Scene& s) {
             s.parms.Solve_Scale = true;
             s.parms.Solve_CO = true;
             AddHorizontalRanges(s, 3);
         },
         FailInsufficientObs, false, {}, false},
        {"PolynomialCannotBeFitted",
         [](Scene& s) {
             s.parms.Poly_Order = 0;
             s.parms.Suppress_Error_Messages = false;
             TruthCases()[4].build(s);
         },
         FailError, true,
         {"No parameters to be fitted in routine lfit", "Unable to compute polynomial coefficients"},
         false},
        {"ZeroAPrioriSd",
         [](Scene& s) {
             s.parms.Default_Acoustic_Sd = 0.0f;
             AddHorizontalRanges(s, 4);
         },
         FailError, true, {"Cannot create weight matrix\n\nCheck that a priori SD is greater than 0"},
         false},
        {"SingularNormalMatrix",
         [](Scene& s) {
             s.parms.Suppress_Error_Messages = false;
             s.rx.compute.constrained = true;
             s.AddObs('E', 0.0, -1);
             s.AddObs('E', 0.0, -1);
         },
         FailError, true,
         {"Singular matrix", "Cannot solve transponder 2002 index 1 line 1001\n\nContinue adjustment?"},
         false},
        {"SingularNormalMatrixSuppressed",
         [](Scene& s) {
             s.rx.compute.constrained = true;
             s.AddObs('E', 0.0, -1);
             s.AddObs('E', 0.0, -1);
         },
         FailError, true, {}, false},
        {"CorrectionAboveLimit",
         [](Scene& s) {
             for (double bearing : {90.0, 0.0, 270.0}) {
                 source_struct so;
                 so.E = s.rx.compute.E0 + 1e10 * std::sin(bearing * pi / 180.0);
                 so.N = s.rx.compute.N0 + 1e10 * std::cos(bearing * pi / 180.0);
                 s.sources.push_back(so);
                 s.AddObs('B', bearing * pi / 180.0 + pi + 0.3,
                          static_cast<int>(s.sources.size()) - 1);
             }
         },
         FailConvergence, true, {}, true},
        {"IterationLimit",
         [](Scene& s) {
             s.parms.Max_Iterations = 1;
             AddHorizontalRanges(s, 5);
         },
         FailConvergence, true, {}, true},
    };
    return cases;
}

class FailureTest : public testing::TestWithParam<int> {};

TEST_P(FailureTest, MarksTheReceiverFailedWithItsReason)
{
    const FailureCase& c = FailureCases()[static_cast<std::size_t>(GetParam())];
    TestSupport::ScopedRecordingMessageService boxes;
    Scene s;
    s.rx.solved = true;  // left over from an earlier run
    c.build(s);
    for (FB_struct& fb : s.rx.fbs)
        fb.dist = fb.comp = fb.resid = fb.Wstat = fb.MDE = 1234.5;  // so are these
    EXPECT_EQ(s.Run(), c.built);
    EXPECT_EQ(s.rx.status, ReceiverStatus::Failed);
    EXPECT_FALSE(s.rx.solved);
    EXPECT_FALSE(s.rx.depth_computed);
    EXPECT_EQ(s.rx.failflags.Bits(), 1u << c.reason);
    // The engine shows nothing itself: it hands over what to ask.
    EXPECT_TRUE(boxes.Texts().empty());
    std::vector<std::string> asked;
    for (const auto& question : s.engine.Questions())
        asked.push_back(question.text);
    EXPECT_EQ(asked, c.boxes);
    // The application-start cursor shows while adjusting and is restored on every exit.
    EXPECT_EQ(boxes.CursorDepth(), 0);
    EXPECT_EQ(boxes.CursorHistory(),
              c.built ? std::vector<App::CursorKind>{App::CursorKind::AppStart}
                      : std::vector<App::CursorKind>{});
    EXPECT_EQ(s.engine.finished, 1);
    EXPECT_EQ(s.engine.results, c.built ? 1 : 0);
    EXPECT_TRUE(s.rx.compute.solve);
    if (c.built) {
        EXPECT_EQ(s.rx.compute.E, s.rx.compute.E0);
        EXPECT_EQ(s.rx.compute.N, s.rx.compute.N0);
        EXPECT_EQ(s.rx.compute.Z, s.rx.compute.Z0);
    }
    if (c.measures)
        EXPECT_GT(s.rx.compute.sma, 0.0);
    else
        EXPECT_EQ(s.rx.compute.sma, 0.0);
    // No row keeps a result of the earlier run: those this adjustment did not reach hold
    // none, as after a fresh read.
    for (const FB_struct& fb : s.rx.fbs) {
        SCOPED_TRACE(ObservationName(fb));
        for (const double result : {fb.dist, fb.comp, fb.resid, fb.Wstat, fb.MDE})
            EXPECT_NE(result, 1234.5);
        if (!c.measures)
            for (const double result : {fb.comp, fb.resid, fb.Wstat, fb.MDE})
                EXPECT_EQ(result, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryReason, FailureTest,
                         testing::Range(0, static_cast<int>(FailureCases().size())),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(
                                 FailureCases()[static_cast<std::size_t>(info.param)].name);
                         });

TEST(ComputeEngine, NoToContinueAdjustmentAsksTheRunToStop)
{
    for (const int answer : {App::IDYES, App::IDNO}) {
        Scene s;
        s.parms.Suppress_Error_Messages = false;
        s.rx.compute.constrained = true;
        s.AddObs('E', 0.0, -1);
        s.AddObs('E', 0.0, -1);
        EXPECT_TRUE(s.Run());
        EXPECT_EQ(s.rx.status, ReceiverStatus::Failed);
        const auto questions = s.engine.TakeQuestions();
        ASSERT_EQ(questions.size(), 2u);
        EXPECT_EQ(questions[0].buttons, App::MB_OK);
        EXPECT_EQ(questions[1].buttons, App::MB_YESNO);
        EXPECT_TRUE(s.engine.Questions().empty());
        s.engine.Answer(questions[0], App::IDOK);
        EXPECT_FALSE(s.engine.StopRequested());
        s.engine.Answer(questions[1], answer);
        EXPECT_EQ(s.engine.StopRequested(), answer == App::IDNO);
    }
}

// A-priori values that make the adjustment meet a math error: the receiver fails with
// the error reason and a message that names it, and keeps no result that is not a number;
// its a-priori position stays as it was given, so a bad one is never stored as 0.
// An observation whose geometry meets one takes no part and is counted; values so large
// that every observation's geometry overflows leave a singular system, and the questions
// name the transponder.
TEST(ComputeEngine, MathErrorsFailTheReceiverWithAMessageNamingIt)
{
    struct MathCase {
        const char* name;
        double E0, N0, Z0;
        std::vector<std::string> messages;  // the start of each run message
        std::vector<std::string> questions;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::string> singular = {"Singular matrix",
                                               "Cannot solve transponder 2002 index 1 line 1001\n\nContinue adjustment?"};
    const std::string failed = "Transponder R1001.00-2002.25-1 failed: Math error type ";
    const std::string leftOut =
        "Transponder R1001.00-2002.25-1: 6 observations met a math error and were not used: Math error type DOMAIN: sqrt; ";
    const std::vector<MathCase> cases = {
        // A position that is not a number takes every observation out (their rows are
        // zeroed), so the system is singular too.
        {"NotANumber", nan, TruthN, 70.0, {failed + "DOMAIN: E0; NAN, 0", leftOut + "NAN, 0"}, singular},
        {"Infinite", TruthE, inf, 70.0, {failed + "OVERFLOW: N0; INF, 0", leftOut + "INF, 0"}, singular},
        {"InfiniteDepth", TruthE, TruthN, -inf, {failed}, {}},
        {"OverflowLeavesASingularSystem", 1e300, TruthN, 70.0, {leftOut + "INF, 0"}, singular},
        {"NorthingOverflowLeavesASingularSystem", TruthE, -1e300, 70.0, {leftOut + "INF, 0"}, singular},
    };
    for (const MathCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::ScopedRecordingMessageService boxes;
        Scene s;
        s.parms.Suppress_Error_Messages = false;
        AddHorizontalRanges(s, 6);
        s.rx.compute.E0 = c.E0;
        s.rx.compute.N0 = c.N0;
        s.rx.compute.Z0 = c.Z0;
        s.rx.solved = true;
        s.Run();
        EXPECT_EQ(s.rx.status, ReceiverStatus::Failed);
        EXPECT_FALSE(s.rx.solved);
        EXPECT_TRUE(s.rx.failflags.Contains(FailError));
        const std::vector<std::string> messages = s.engine.TakeMessages();
        ASSERT_EQ(messages.size(), c.messages.size()) << testing::PrintToString(messages);
        for (std::size_t k = 0; k < messages.size(); ++k)
            EXPECT_EQ(messages[k].rfind(c.messages[k], 0), 0u) << messages[k];
        std::vector<std::string> asked;
        for (const auto& question : s.engine.Questions())
            asked.push_back(question.text);
        EXPECT_EQ(asked, c.questions);
        const receiver_compute_struct& cp = s.rx.compute;
        for (double value : {cp.E, cp.N, cp.Z, cp.scale, cp.co, cp.Ef, cp.Nf, cp.Zf, cp.alpha, cp.sma, cp.smb,
                             cp.sd_depth, cp.extrel, cp.psi, cp.unit_variance, cp.ellipse_f})
            EXPECT_TRUE(std::isfinite(value));
        // Bit for bit: a NaN stays that NaN.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(cp.E0), std::bit_cast<std::uint64_t>(c.E0));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(cp.N0), std::bit_cast<std::uint64_t>(c.N0));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(cp.Z0), std::bit_cast<std::uint64_t>(c.Z0));
        EXPECT_TRUE(boxes.Texts().empty());
    }
}

// An observation whose own values make its equation meet a math error (a gyro or a source
// position that is not a number) takes no part: the receiver is adjusted from the others,
// and the run's messages count such observations once per receiver, over all its
// adjustments, with the first error met.
TEST(ComputeEngine, ObservationsMeetingAMathErrorAreLeftOutAndCounted)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct LeftOutCase {
        const char* name;
        std::function<void(Scene&)> spoil;
        const char* message;
    };
    const LeftOutCase cases[] = {
        {"UsblGyroNotANumber", [&](Scene& s) { s.AddObs('X', 3.0, s.AddSource(45.0, 200.0)).gyro = nan; },
         "1 observation met a math error and was not used: Math error type DOMAIN: cos; NAN, 0"},
        {"UsblGyroInfinite", [&](Scene& s) { s.AddObs('Y', 3.0, s.AddSource(45.0, 200.0)).gyro = -inf; },
         "1 observation met a math error and was not used: Math error type DOMAIN: sin; -INF, 0"},
        {"SourceNotANumber",
         [&](Scene& s) {
             const int src = s.AddSource(45.0, 200.0);
             s.AddObs('H', s.HorizontalTo(src), src);
             s.sources[static_cast<std::size_t>(src)].N = nan;
         },
         "1 observation met a math error and was not used: Math error type DOMAIN: sqrt; NAN, 0"},
        {"TwoOfThem",
         [&](Scene& s) {
             s.AddObs('X', 3.0, s.AddSource(45.0, 200.0)).gyro = nan;
             s.AddObs('Y', 3.0, s.AddSource(95.0, 200.0)).gyro = inf;
         },
         "2 observations met a math error and were not used: Math error type DOMAIN: cos; NAN, 0"},
    };
    for (const LeftOutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        AddHorizontalRanges(s, 5);
        c.spoil(s);
        ASSERT_TRUE(s.Run());
        EXPECT_EQ(s.rx.status, ReceiverStatus::Solved);
        EXPECT_NEAR(s.rx.compute.E, TruthE, 1e-6);
        EXPECT_NEAR(s.rx.compute.N, TruthN, 1e-6);
        // Adjusted again (as movement detection adjusts each window): still one line.
        s.engine.SetStartValues();
        s.engine.ResetObservationTests();
        s.engine.AdjustAndReport();
        const std::string line = "Transponder R1001.00-2002.25-1: " + std::string(c.message);
        EXPECT_EQ(s.engine.TakeMessages(), std::vector<std::string>{line});
    }
}

// A math error in a step that has no observation to leave out (the pick distances) fails
// the receiver with the error named, as one after the iterations does.
TEST(ComputeEngine, AMathErrorInAnIterationFailsTheReceiverNamingIt)
{
    Scene s;
    for (int k = 0; k < 8; ++k) {
        const double t = 1000.0 + 125.0 * k;
        s.AddObs('T', t, s.AddSource(k * 45.0, 20.0 + 0.5 * t));
    }
    s.sources[3].E = std::numeric_limits<double>::quiet_NaN();
    s.rx.solved = true;
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(s.rx.status, ReceiverStatus::Failed);
    EXPECT_TRUE(s.rx.failflags.Contains(FailError));
    EXPECT_FALSE(s.rx.solved);
    EXPECT_EQ(s.rx.compute.E, s.rx.compute.E0);
    EXPECT_EQ(s.engine.TakeMessages(),
              std::vector<std::string>{"Transponder R1001.00-2002.25-1 failed: Math error type DOMAIN: sqrt; NAN, 0"});
}

// No. Iterations never exceeds the limit: with a limit of one the receiver fails after it.
TEST(ComputeEngine, IterationLimitOfOneFailsAfterTheFirstIteration)
{
    Scene s;
    s.parms.Max_Iterations = 1;
    AddHorizontalRanges(s, 5);
    s.Run();
    EXPECT_EQ(s.rx.status, ReceiverStatus::Failed);
    EXPECT_EQ(s.rx.compute.num_iterations, 1);
}

TEST(ComputeEngine, ConvergenceNeedsThreeIterationsEvenFromTheTruth)
{
    Scene s;
    s.parms.Convergence = 0.1f;
    s.rx.compute.E0 = TruthE;
    s.rx.compute.N0 = TruthN;
    AddHorizontalRanges(s, 5);
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(s.rx.status, ReceiverStatus::Solved);
    EXPECT_EQ(s.rx.compute.num_iterations, 3);
}

// ---------------------------------------------------------------------------------------
// Blunders under the default limits, and under a small Max Iterations: it bounds each
// convergence, not the number of blunders, and a solution that does not settle is still
// tested.
// ---------------------------------------------------------------------------------------

struct BlunderCase {
    const char* name;
    int blunders;      // of the slope ranges, spread over them
    bool pinger;       // pinger circles with two gross ranges instead
    bool twoRadii;     // the circles of two radii (else scale and depth cannot be told apart)
    bool solveScale;
    bool settles;      // the solution settles and is solved
    int maxIterations = 0;  // else the new project's
};

// Cases print by their names in test listings, not as bytes.
void PrintTo(const BlunderCase& c, std::ostream* os) { *os << c.name; }

// About fifty slope ranges to a receiver whose depth is solved, with the default settings
// of a new project (limits, test levels, a priori SD of 3 m).
void BuildBlunderScene(Scene& s, const BlunderCase& c)
{
    ResetProjectParms(s.parms);
    s.parms.Solve_CO = false;
    s.parms.Solve_Scale = c.solveScale;
    s.parms.Compute_Depth = true;
    if (c.maxIterations > 0)
        s.parms.Max_Iterations = c.maxIterations;
    if (c.pinger) {
        // Two turns of 26 pings, about 4,500 m and 2,100 m of slant range (or 4,500 m alone);
        // two of them gross.
        for (int k = 0; k < 52; ++k) {
            const bool inner = c.twoRadii && k >= 26;
            const int src = s.AddSource(k * 360.0 / 26 + (k >= 26 ? 7.0 : 0.0), inner ? 1500.0 : 4240.0);
            // Half a metre of noise, so that one radius leaves scale and depth unsettled.
            const double range = std::hypot(s.HorizontalTo(src), 1500.0) + 0.5 * std::sin(2.3 * k);
            s.AddObs('L', k == 5 ? 2626.0 : k == 40 ? 3016.0 : range, src);
        }
        s.rx.compute.Z0 = 1490.0;
        return;
    }
    const int n = 52;
    const int stride = c.blunders > 0 ? n / c.blunders : n + 1;
    int put = 0;
    for (int k = 0; k < n; ++k) {
        const int src = s.AddSource(k * 137.5, 150.0 + 17.0 * k);
        double range = std::hypot(s.HorizontalTo(src), TruthDepth);
        if (put < c.blunders && k % stride == 1) {
            range += (put % 2 ? -1.0 : 1.0) * (40.0 + 3.0 * put);
            ++put;
        }
        s.AddObs('L', range, src);
    }
}

// Whether the range is not the truth's.
bool IsBlunder(const FB_struct& fb, const Scene& s, bool pinger)
{
    const source_struct& so = s.sources[static_cast<std::size_t>(fb.s_idx)];
    const double depth = pinger ? 1500.0 : TruthDepth;
    return std::fabs(fb.observed - std::hypot(std::hypot(TruthE - so.E, TruthN - so.N), depth)) > 1.0;
}

class BlunderTest : public testing::TestWithParam<BlunderCase> {};

TEST_P(BlunderTest, RejectsExactlyTheBlundersWithinTheLimits)
{
    const BlunderCase& c = GetParam();
    Scene s;
    BuildBlunderScene(s, c);
    ASSERT_TRUE(s.Run());
    const receiver_compute_struct& cp = s.rx.compute;
    // No. Iterations never above the limit, whatever the blunders.
    EXPECT_LE(cp.num_iterations, s.parms.Max_Iterations);
    EXPECT_GE(cp.num_iterations, 1);
    int gross = 0;
    for (const FB_struct& fb : s.rx.fbs) {
        const bool blunder = IsBlunder(fb, s, c.pinger);
        gross += blunder ? 1 : 0;
        if (c.settles || blunder)
            EXPECT_EQ(fb.status, blunder ? ObservationStatus::AutoRej : ObservationStatus::Good)
                << (&fb - s.rx.fbs.data()) << " " << fb.observed;
    }
    ASSERT_EQ(gross, c.pinger ? 2 : c.blunders);
    if (c.settles) {
        EXPECT_EQ(s.rx.status, ReceiverStatus::Solved) << FailReasonsText(s.rx, false);
        EXPECT_TRUE(s.rx.solved);
        EXPECT_EQ(s.rx.obs_rejected, gross);
        // The pinger's ranges carry half a metre of noise.
        const double within = c.pinger ? 0.1 : 0.01;
        EXPECT_NEAR(cp.E, TruthE, within);
        EXPECT_NEAR(cp.N, TruthN, within);
        return;
    }
    // It never settles: tested all the same (the gross ranges are out), and told as what it
    // is, a receiver that did not converge, at its initial position.
    EXPECT_EQ(s.rx.status, ReceiverStatus::Failed);
    EXPECT_FALSE(s.rx.solved);
    EXPECT_TRUE(s.rx.failflags.Contains(FailConvergence)) << FailReasonsText(s.rx, false);
    EXPECT_GE(s.rx.obs_rejected, 2);
    EXPECT_EQ(cp.E, cp.E0);
    EXPECT_EQ(cp.N, cp.N0);
}

INSTANTIATE_TEST_SUITE_P(
    IterationLimits, BlunderTest,
    testing::Values(BlunderCase{"NoBlunder", 0, false, false, false, true},
                    BlunderCase{"FiveBlunders", 5, false, false, false, true},
                    BlunderCase{"TwentyFiveBlunders", 25, false, false, false, true},
                    BlunderCase{"GrossRangePairScaleFixed", 0, true, true, false, true},
                    BlunderCase{"GrossRangePairScaleSolved", 0, true, true, true, true},
                    BlunderCase{"GrossRangePairOneRadiusScaleSolved", 0, true, false, true, false},
                    // Six convergences of at most four iterations each: all of them counted
                    // together would pass the limit.
                    BlunderCase{"FiveBlundersUnderMaxIterationsFour", 5, false, false, false, true, 4},
                    // The last convergence takes all three iterations the limit allows (three
                    // are the fewest that converge): a convergence may take Max Iterations, and
                    // a pass that rejects never declares convergence.
                    BlunderCase{"FiveBlundersUnderMaxIterationsThree", 5, false, false, false, true, 3}),
    [](const testing::TestParamInfo<BlunderCase>& info) { return std::string(info.param.name); });

// A solution that never settles is tested from the receiver's own start: the depth of the
// receiver solved before decides none of its rejections.
TEST(ComputeEngine, AnUnsettledSolutionIsTestedWhateverWasSolvedBefore)
{
    std::vector<std::vector<ObservationStatus>> outcomes;
    for (const double datum : {0.0, -3.0, -1500.0, -4000.0}) {
        SCOPED_TRACE(datum);
        Scene s;
        BuildBlunderScene(s, BlunderCase{"", 0, true, false, true, false});
        s.rx.compute.Z0 = 0.0;
        s.engine.datumOffset = datum;
        ASSERT_TRUE(s.Run());
        EXPECT_EQ(s.rx.status, ReceiverStatus::Failed);
        EXPECT_LE(s.rx.compute.num_iterations, s.parms.Max_Iterations);
        std::vector<ObservationStatus> statuses;
        for (const FB_struct& fb : s.rx.fbs)
            statuses.push_back(fb.status);
        outcomes.push_back(statuses);
    }
    for (std::size_t k = 1; k < outcomes.size(); ++k)
        EXPECT_EQ(outcomes[k], outcomes[0]) << k;
}

TEST(ComputeEngine, KeepsEveryPassForTheDebugLog)
{
    Scene s;
    s.engine.keepPasses = true;
    AddHorizontalRanges(s, 5);
    ASSERT_TRUE(s.Run());
    const auto& passes = s.engine.Passes();
    ASSERT_EQ(static_cast<int>(passes.size()), s.rx.compute.num_iterations);
    for (std::size_t k = 0; k < passes.size(); ++k) {
        const adjustment_pass_struct& p = passes[k];
        EXPECT_EQ(p.iteration, static_cast<int>(k));
        EXPECT_EQ(p.A.Rows(), 5);
        EXPECT_EQ(p.A.Cols(), 2);
        EXPECT_EQ(p.w.size(), 5u);
        EXPECT_EQ(p.v.size(), 5u);
        // N times its inverse is the identity.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                const double e = p.N[r][0] * p.Ninv[0][c] + p.N[r][1] * p.Ninv[1][c];
                EXPECT_NEAR(e, r == c ? 1.0 : 0.0, 1e-9);
            }
    }
    // The first pass moves from the start towards the truth.
    EXPECT_NEAR(passes[0].solution[0], TruthE, 0.1);
    EXPECT_EQ(passes[0].x.size(), 2u);
    EXPECT_EQ(s.engine.UnknownNames(), (std::vector<std::string>{"E", "N"}));

    Scene quiet;
    AddHorizontalRanges(quiet, 5);
    ASSERT_TRUE(quiet.Run());
    EXPECT_TRUE(quiet.engine.Passes().empty());
}

TEST(ComputeEngine, ParameterSetIndexesAreCopiedOutsideMovementDetection)
{
    Scene s;
    s.parms.Comp_Parm_Set = 4;
    s.parms.Rej_Parm_Set = 2;
    AddHorizontalRanges(s, 4);
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(s.rx.comp_parm_set, 4);
    EXPECT_EQ(s.rx.rej_parm_set, 2);

    Scene rmd;
    rmd.parms.Comp_Parm_Set = 4;
    rmd.parms.Rmd_Parms.RMD_Enable = true;
    AddHorizontalRanges(rmd, 4);
    ASSERT_TRUE(rmd.Run());
    EXPECT_EQ(rmd.rx.comp_parm_set, 0);
}

// ---------------------------------------------------------------------------------------
// Position rejection
// ---------------------------------------------------------------------------------------

struct RejectionCase {
    const char* name;
    std::function<void(receiver_struct&)> change;
    std::uint16_t bits;
};

TEST(ComputeEngine, PositionRejectionSetsEachBitOnStrictComparisons)
{
    const std::vector<RejectionCase> cases = {
        {"AllWithin", [](receiver_struct&) {}, 0},
        {"AllAtTheirLimits",
         [](receiver_struct& r) {
             r.compute.E = r.compute.E0 + 60.0;
             r.compute.N = r.compute.N0 + 80.0;
             r.compute.sma = 5.0;
             r.compute.extrel = 5.0;
             r.compute.unit_variance = 1.5;
             r.compute.ellipse_f = 0.5;
             r.compute.deg_freedom = 10;
         },
         0},
        {"DeltaPos", [](receiver_struct& r) { r.compute.N = r.compute.N0 - 100.001; }, 1u << 3},
        {"Sma", [](receiver_struct& r) { r.compute.sma = 5.001; }, 1u << 4},
        {"ExternalRel", [](receiver_struct& r) { r.compute.extrel = 5.001; }, 1u << 5},
        {"UnitVar", [](receiver_struct& r) { r.compute.unit_variance = 1.501; }, 1u << 6},
        {"Geometry", [](receiver_struct& r) { r.compute.ellipse_f = 0.501; }, 1u << 7},
        {"DoF", [](receiver_struct& r) { r.compute.deg_freedom = 9; }, 1u << 8},
        {"Several",
         [](receiver_struct& r) {
             r.compute.sma = 6.0;
             r.compute.deg_freedom = 0;
         },
         (1u << 4) | (1u << 8)},
        {"TwoConstraintsSkipReliabilityAndUnitVariance",
         [](receiver_struct& r) {
             r.compute.constrained = true;
             r.obs_input = 2;
             r.compute.extrel = 50.0;
             r.compute.unit_variance = 50.0;
         },
         0},
        {"ThreeConstrainedObservationsAreTested",
         [](receiver_struct& r) {
             r.compute.constrained = true;
             r.obs_input = 3;
             r.compute.extrel = 50.0;
             r.compute.unit_variance = 50.0;
         },
         (1u << 5) | (1u << 6)},
    };
    for (const RejectionCase& c : cases) {
        Scene s;
        s.parms.Max_Delta_Pos = 100.0f;
        s.parms.Max_Sma = 5.0f;
        s.parms.Max_Extrel = 5.0f;
        s.parms.Max_Uv = 1.5f;
        s.parms.Max_Ellipse_Flat = 0.5f;
        s.parms.Min_DoF = 10;
        receiver_struct& r = s.rx;
        r.status = ReceiverStatus::Solved;
        r.solved = true;
        r.obs_input = 20;
        r.compute.E = r.compute.E0;
        r.compute.N = r.compute.N0;
        r.compute.sma = 1.0;
        r.compute.extrel = 1.0;
        r.compute.unit_variance = 1.0;
        r.compute.ellipse_f = 0.1;
        r.compute.deg_freedom = 20;
        c.change(r);
        s.engine.Attach(r, s.sources, s.parms);
        s.engine.CheckPositionRejection();
        EXPECT_EQ(r.failflags.Bits(), c.bits) << c.name;
        EXPECT_EQ(r.status, c.bits ? ReceiverStatus::Failed : ReceiverStatus::Solved) << c.name;
        EXPECT_TRUE(r.solved) << c.name;
    }
}

TEST(ComputeEngine, RejectedPositionKeepsItsSolution)
{
    Scene s;
    s.parms.Min_DoF = 10;
    AddHorizontalRanges(s, 5);
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(s.rx.status, ReceiverStatus::Failed);
    EXPECT_TRUE(s.rx.solved);
    EXPECT_EQ(s.rx.failflags.Bits(), 1u << FailDoF);
    EXPECT_NEAR(s.rx.compute.E, TruthE, 1e-6);
}

}  // namespace

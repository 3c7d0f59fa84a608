// Generated receivers adjusted through the adjustment engine: noise-free surveys give back
// the true positions, range noise stays inside the 95 % error ellipses, outliers are
// rejected; pick noise and straight-ray picks are measured and reported.
#include "Surveygen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "compute/Computeengine.h"
#include "model/Tessorprojectmanager.h"
#include "support/Recordingmessageservice.h"

namespace {

using namespace SurveyGen;

// Results of adjusting every receiver of a survey, kept in the survey's truth order so that each
// index matches Truth() and Observations().
struct Adjusted {
    std::vector<receiver_struct> receivers;
    std::vector<double> errors;  // horizontal distance from the truth, m
    // Root mean square of errors; worst is their largest value; solved counts receivers whose
    // solved flag is set.
    double rms = 0.0;
    double worst = 0.0;
    int solved = 0;
};

// The project parameters the survey would be written with, set to converge at 1e-4 within at most
// 50 iterations.
tessor_parms_struct AdjustmentParms(const Survey& survey)
{
    tessor_parms_struct p = SurveyProjectParms(survey, "unused");
    p.Convergence = 1e-4f;
    p.Max_Iterations = 50;
    return p;
}

// Adjusts each receiver in turn on one engine against the same copy of the sources. It then
// measures the horizontal miss from the truth. For example, misses of 0.003 m and 0.004 m give a
// sum of squares of 2.5e-5 and an rms of about 0.0035 m.
Adjusted AdjustAll(const Survey& survey, const tessor_parms_struct& parms)
{
    TestSupport::ScopedRecordingMessageService messages;
    std::vector<source_struct> sources = survey.Sources();
    Adjusted out;
    ComputeEngine engine;
    double sum = 0.0;
    for (int i = 0; i < survey.ReceiverCount(); ++i) {
        receiver_struct rx = survey.Transponder(i);
        // Attach must come before AdjustReceiver; the adjusted values are read from rx afterwards.
        engine.Attach(rx, sources, parms);
        engine.AdjustReceiver();
        const truth_receiver_struct& t = survey.Truth()[static_cast<std::size_t>(i)];
        const double error = std::hypot(rx.compute.E - t.E, rx.compute.N - t.N);
        out.errors.push_back(error);
        sum += error * error;
        out.worst = std::max(out.worst, error);
        out.solved += rx.solved ? 1 : 0;
        // Moved only after its error and solved flag are taken.
        out.receivers.push_back(std::move(rx));
    }
    out.rms = std::sqrt(sum / survey.ReceiverCount());
    return out;
}

// Prints one summary line to standard output, shown alongside the test output.
void Report(const char* what, const Adjusted& a)
{
    std::printf("[ survey   ] %s: %d of %zu solved, rms %.4f m, worst %.4f m\n", what, a.solved,
                a.receivers.size(), a.rms, a.worst);
}

struct NoiseFreeCase {
    const char* name;
    ObservationKinds kinds;
    ShotPattern pattern;
};

// Cases print by their names in test listings, not as bytes.
void PrintTo(const NoiseFreeCase& c, std::ostream* os) { *os << c.name; }

class NoiseFreeSurvey : public ::testing::TestWithParam<NoiseFreeCase> {};

// Noise-free data must place each receiver within 1 cm horizontally and reject nothing. Depth is
// checked only where ranges are present, since the picks-only case is not required to compute it.
TEST_P(NoiseFreeSurvey, RecoversEveryReceiverWithinOneCentimetre)
{
    survey_spec_struct spec;
    spec.receiverLines = 2;
    spec.receiversPerLine = 6;
    spec.observationsPerReceiver = 60;
    spec.kinds = GetParam().kinds;
    spec.pattern = GetParam().pattern;
    const Survey survey(spec);
    const Adjusted a = AdjustAll(survey, AdjustmentParms(survey));
    Report(GetParam().name, a);
    for (int i = 0; i < survey.ReceiverCount(); ++i) {
        SCOPED_TRACE(i);
        const receiver_struct& rx = a.receivers[static_cast<std::size_t>(i)];
        ASSERT_TRUE(rx.solved);
        EXPECT_LT(a.errors[static_cast<std::size_t>(i)], 0.01);
        if (spec.kinds != ObservationKinds::Picks) {
            EXPECT_TRUE(rx.depth_computed);
            EXPECT_NEAR(rx.compute.Z, survey.Truth()[static_cast<std::size_t>(i)].depth, 0.01);
        }
        EXPECT_EQ(rx.obs_rejected, 0);
    }
}

// Test names end in the case name, such as
// Kinds/NoiseFreeSurvey.RecoversEveryReceiverWithinOneCentimetre/ranges_circles.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NoiseFreeSurvey,
    ::testing::Values(NoiseFreeCase{"picks", ObservationKinds::Picks, ShotPattern::Grid},
                      NoiseFreeCase{"ranges", ObservationKinds::Ranges, ShotPattern::Grid},
                      NoiseFreeCase{"mixed", ObservationKinds::Mixed, ShotPattern::Grid},
                      NoiseFreeCase{"ranges_circles", ObservationKinds::Ranges, ShotPattern::Circles}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether the truth lies inside the receiver's 95 % error ellipse: the major axis points
// along psi (clockwise from grid north).
bool InsideEllipse(const receiver_struct& rx, const truth_receiver_struct& t)
{
    const double dE = t.E - rx.compute.E;
    const double dN = t.N - rx.compute.N;
    const double s = std::sin(rx.compute.psi);
    const double c = std::cos(rx.compute.psi);
    // Rotates the miss into the ellipse axes. With psi 0, along is dN and across is dE. Then with
    // sma 0.2 and smb 0.1, a truth 0.1 m north gives a 0.5 and b 0, so 0.25 ≤ 1 and it is inside.
    const double along = dE * s + dN * c;
    const double across = dE * c - dN * s;
    const double a = along / rx.compute.sma;
    const double b = across / rx.compute.smb;
    return a * a + b * b <= 1.0;
}

TEST(NoisySurvey, RangeNoiseStaysInsideTheErrorEllipses)
{
    survey_spec_struct spec;
    spec.receiverLines = 10;
    spec.receiversPerLine = 20;
    spec.observationsPerReceiver = 40;
    spec.kinds = ObservationKinds::Ranges;
    spec.rangeNoiseSd = 0.5;
    // A fixed seed gives the same noise on every run, so the share below is repeatable.
    spec.seed = 2024;
    const Survey survey(spec);
    // 10 lines of 20 receivers.
    ASSERT_GE(survey.ReceiverCount(), 200);
    const tessor_parms_struct parms = AdjustmentParms(survey);
    // The adjustment's assumed range standard deviation matches the generated noise, so the
    // ellipses are scaled to the real error.
    ASSERT_FLOAT_EQ(parms.Default_Acoustic_Sd, 0.5f);
    const Adjusted a = AdjustAll(survey, parms);
    Report("ranges, 0.5 m noise", a);
    int inside = 0;
    for (int i = 0; i < survey.ReceiverCount(); ++i) {
        const receiver_struct& rx = a.receivers[static_cast<std::size_t>(i)];
        ASSERT_TRUE(rx.solved) << i;
        // A zero minor axis would divide by zero in InsideEllipse.
        ASSERT_GT(rx.compute.smb, 0.0) << i;
        inside += InsideEllipse(rx, survey.Truth()[static_cast<std::size_t>(i)]) ? 1 : 0;
    }
    const double share = 100.0 * inside / survey.ReceiverCount();
    std::printf("[ survey   ] %d of %d receivers (%.1f %%) inside their 95 %% ellipse\n", inside,
                survey.ReceiverCount(), share);
    // A 95 % ellipse should hold about 95 % of receivers; 90 % leaves room for chance. For
    // example, 185 of 200 gives 92.5 and passes.
    EXPECT_GE(share, 90.0);
    EXPECT_LT(a.rms, 0.5);
}

struct OutlierCase {
    const char* name;
    ObservationKinds kinds;
};

// Cases print by their names in test listings, not as bytes.
void PrintTo(const OutlierCase& c, std::ostream* os) { *os << c.name; }

class OutlierSurvey : public ::testing::TestWithParam<OutlierCase> {};

TEST_P(OutlierSurvey, OutliersAreRejected)
{
    survey_spec_struct spec;
    spec.receiverLines = 2;
    spec.receiversPerLine = 8;
    spec.observationsPerReceiver = 60;
    spec.kinds = GetParam().kinds;
    spec.rangeNoiseSd = 0.1;
    spec.pickNoiseSd = 0.1;
    // About 5 % of observations are generated as outliers, on top of 0.1 m or 0.1 ms noise.
    spec.outlierFraction = 0.05;
    spec.seed = 99;
    const Survey survey(spec);
    const Adjusted a = AdjustAll(survey, AdjustmentParms(survey));
    Report(GetParam().name, a);
    int outliers = 0, caught = 0, falseRejections = 0, good = 0;
    for (int i = 0; i < survey.ReceiverCount(); ++i) {
        const receiver_struct& rx = a.receivers[static_cast<std::size_t>(i)];
        ASSERT_TRUE(rx.solved) << i;
        const std::vector<survey_observation_struct> obs = survey.Observations(i);
        for (std::size_t k = 0; k < obs.size(); ++k) {
            // Relies on the receiver's observations staying in the order the survey generated
            // them, so that k names the same observation in both.
            const bool rejected = rx.fbs[k].status == ObservationStatus::AutoRej;
            if (obs[k].outlier) {
                ++outliers;
                caught += rejected ? 1 : 0;
                EXPECT_TRUE(rejected) << "receiver " << i << " observation " << k;
            } else {
                ++good;
                falseRejections += rejected ? 1 : 0;
            }
        }
        // Even with outliers, each receiver must land within 0.2 m of its truth.
        EXPECT_LT(a.errors[static_cast<std::size_t>(i)], 0.2) << i;
    }
    std::printf("[ survey   ] %s: %d of %d outliers rejected, %d of %d good observations rejected\n",
                GetParam().name, caught, outliers, falseRejections, good);
    // Ensures enough outliers were generated for the rejection checks to mean something.
    EXPECT_GT(outliers, 10);
    // At most 2 % of good observations may be rejected, by integer division: 912 good allows 18.
    EXPECT_LE(falseRejections, good / 50);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutlierSurvey,
                         ::testing::Values(OutlierCase{"ranges", ObservationKinds::Ranges},
                                           OutlierCase{"picks", ObservationKinds::Picks}),
                         [](const auto& info) { return std::string(info.param.name); });

// Measured, not asserted: how picks with noise, and picks made from straight rays rather
// than from the pick polynomial, place the receivers.
TEST(PickSurvey, NoisyAndStraightRayPicksAreReported)
{
    survey_spec_struct spec;
    spec.receiverLines = 3;
    spec.receiversPerLine = 10;
    spec.observationsPerReceiver = 200;
    spec.kinds = ObservationKinds::Picks;
    spec.pickNoiseSd = 2.0;
    spec.seed = 5;
    {
        const Survey survey(spec);
        const Adjusted a = AdjustAll(survey, AdjustmentParms(survey));
        Report("picks, 2 ms noise", a);
        // Records the rms in the test's XML result; only the solved count is asserted.
        RecordProperty("picks_2ms_rms_m", std::to_string(a.rms));
        EXPECT_EQ(a.solved, survey.ReceiverCount());
    }
    spec.pickNoiseSd = 0.0;
    // The second survey reuses the spec, noise-free but with picks made from straight rays.
    spec.pickModel = PickModel::StraightRays;
    {
        const Survey survey(spec);
        const Adjusted a = AdjustAll(survey, AdjustmentParms(survey));
        Report("picks from straight rays, noise-free", a);
        RecordProperty("straight_ray_rms_m", std::to_string(a.rms));
        EXPECT_EQ(a.solved, survey.ReceiverCount());
    }
}

}  // namespace

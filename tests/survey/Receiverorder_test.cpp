// A receiver's result must not depend on what else is in the run: adjusted alone, first or
// after another receiver, the same observations give the same position and the same
// rejections, also when it starts far from its solution.
#include "Surveygen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "compute/Computeengine.h"
#include "model/Tessorprojectmanager.h"
#include "support/Recordingmessageservice.h"

namespace {

using namespace SurveyGen;

struct Fixture {
    survey_spec_struct spec;
    tessor_parms_struct parms;
    receiver_struct subject;  // the receiver whose result is compared
    receiver_struct other;    // the one adjusted before or after it
    double trueE = 0.0;
    double trueN = 0.0;
    double truthTolerance = 0.0;  // m, horizontal
};

// Deep water, picks taken as slope ranges at the water velocity, a few of them blunders.
// The receiver file gives no depth, so the first receiver of a run starts from the
// transponder depth setting, 1,400 m above the seabed; later ones from the depth the
// receiver before was solved at.
Fixture DeepWaterSlopeRangePicks()
{
    Fixture f;
    f.spec.receiverLines = 1;
    f.spec.receiversPerLine = 2;
    f.spec.seabedDepth = 1500.0;
    f.spec.pickModel = PickModel::StraightRays;
    f.spec.pickNoiseSd = 1.0;
    f.spec.outlierFraction = 0.05;
    const Survey survey(f.spec);
    f.parms = SurveyProjectParms(survey, "unused");
    f.parms.Slope_Range = true;
    f.parms.Compute_Depth = true;
    f.parms.Cable_Depth = 100.0f;
    f.parms.Scale = 1.5f;  // m per ms
    f.parms.Default_Acoustic_Sd = 1.5f;
    f.subject = survey.Transponder(0);
    f.other = survey.Transponder(1);
    for (receiver_struct* rx : {&f.subject, &f.other})
        rx->compute.Z0 = rx->compute.Z = 0.0;
    f.trueE = survey.Truth()[0].E;
    f.trueN = survey.Truth()[0].N;
    f.truthTolerance = 5.0;
    return f;
}

// A receiver moved 30 m half-way and split there: its second index starts from the
// preplot position, 30 m from where it lay; exact picks.
Fixture SplitIndexStartingAwayFromItsDeployment()
{
    Fixture f;
    f.spec.movingReceiver = 3;
    f.spec.moveDistance = 30.0;
    const Survey survey(f.spec);
    f.parms = SurveyProjectParms(survey, "unused");
    const truth_receiver_struct& t = survey.Truth()[3];
    const auto pivot = static_cast<std::ptrdiff_t>(t.moveObservation);
    // As a split leaves them: the first index keeps the picks before the pivot, the new
    // one takes the rest, both from the same start position.
    f.other = survey.Transponder(3);
    f.other.fbs.erase(f.other.fbs.begin() + pivot, f.other.fbs.end());
    f.subject = survey.Transponder(3);
    f.subject.fbs.erase(f.subject.fbs.begin(), f.subject.fbs.begin() + pivot);
    f.subject.sps_index = 2;
    f.trueE = t.movedE;
    f.trueN = t.movedN;
    f.truthTolerance = 0.05;
    return f;
}

struct OrderCase {
    const char* name;
    Fixture (*build)();
};

// Named in failures by what it is, not by its bytes.
void PrintTo(const OrderCase& c, std::ostream* out)
{
    *out << c.name;
}

// Adjusts the receivers in order with one engine, as a run does, and returns the subject
// as its adjustment left it.
receiver_struct AdjustInOrder(const Fixture& f, const std::vector<const receiver_struct*>& order)
{
    std::vector<source_struct> sources = Survey(f.spec).Sources();
    ComputeEngine engine;
    engine.datumOffset = static_cast<double>(f.parms.Pinger_Depth) - f.parms.Cable_Depth;
    receiver_struct subject;
    for (const receiver_struct* r : order) {
        receiver_struct rx = *r;
        engine.Attach(rx, sources, f.parms);
        engine.AdjustReceiver();
        if (r == &f.subject)
            subject = rx;
    }
    return subject;
}

class ReceiverOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ReceiverOrder, AloneFirstOrLastGiveOnePosition)
{
    TestSupport::ScopedRecordingMessageService messages;
    const Fixture f = GetParam().build();
    const receiver_struct alone = AdjustInOrder(f, {&f.subject});
    const receiver_struct first = AdjustInOrder(f, {&f.subject, &f.other});
    const receiver_struct last = AdjustInOrder(f, {&f.other, &f.subject});

    ASSERT_EQ(alone.status, ReceiverStatus::Solved);
    EXPECT_LT(std::hypot(alone.compute.E - f.trueE, alone.compute.N - f.trueN), f.truthTolerance);
    for (const receiver_struct* rx : {&first, &last}) {
        const char* which = rx == &first ? "first" : "last";
        EXPECT_EQ(rx->status, ReceiverStatus::Solved) << which;
        EXPECT_NEAR(rx->compute.E, alone.compute.E, 0.01) << which;
        EXPECT_NEAR(rx->compute.N, alone.compute.N, 0.01) << which;
        EXPECT_NEAR(rx->compute.Z, alone.compute.Z, 0.01) << which;
        EXPECT_EQ(rx->obs_rejected, alone.obs_rejected) << which;
        ASSERT_EQ(rx->fbs.size(), alone.fbs.size());
        for (std::size_t k = 0; k < rx->fbs.size(); ++k)
            EXPECT_EQ(rx->fbs[k].status, alone.fbs[k].status) << which << " observation " << k;
    }
}

// An adjustment that never settles within its limit is tested all the same, from the
// receiver's own start: it fails as not converged, never reports more iterations than the
// limit, and rejects the same observations alone, first or after another receiver.
TEST_P(ReceiverOrder, AnAdjustmentThatNeverSettlesIsTestedAlikeInAnyOrder)
{
    TestSupport::ScopedRecordingMessageService messages;
    Fixture f = GetParam().build();
    f.parms.Max_Iterations = 2;  // convergence needs three
    const receiver_struct alone = AdjustInOrder(f, {&f.subject});
    const receiver_struct first = AdjustInOrder(f, {&f.subject, &f.other});
    const receiver_struct last = AdjustInOrder(f, {&f.other, &f.subject});
    for (const receiver_struct* rx : {&alone, &first, &last}) {
        const char* which = rx == &alone ? "alone" : rx == &first ? "first" : "last";
        EXPECT_EQ(rx->status, ReceiverStatus::Failed) << which;
        EXPECT_TRUE(rx->failflags.Contains(FailConvergence)) << which;
        EXPECT_LE(rx->compute.num_iterations, 2) << which;
        EXPECT_EQ(rx->failflags.Bits(), alone.failflags.Bits()) << which;
        EXPECT_EQ(rx->obs_rejected, alone.obs_rejected) << which;
        ASSERT_EQ(rx->fbs.size(), alone.fbs.size());
        for (std::size_t k = 0; k < rx->fbs.size(); ++k)
            EXPECT_EQ(rx->fbs[k].status, alone.fbs[k].status) << which << " observation " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReceiverOrder,
                         ::testing::Values(OrderCase{"DeepWaterSlopeRangePicks", DeepWaterSlopeRangePicks},
                                           OrderCase{"SplitIndex", SplitIndexStartingAwayFromItsDeployment}),
                         [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

}  // namespace

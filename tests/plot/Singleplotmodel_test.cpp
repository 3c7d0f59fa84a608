/*
 * Tests SinglePlotModel, which turns plot sample arrays into statistics, Y scales, label formats,
 * derived series, comparisons against a partner plot, and pixel positions. Each test builds sample
 * arrays with MakeArrays, ties them and a parameter record to a model with Bind, then calls the
 * compute steps in turn: series statistics first, then ComputeScales. Derived and compared values
 * land in Current while the base arrays keep their values, which the tests check by switching
 * features off again. The model holds the record by pointer, so attribute changes made after Bind
 * reach later calls. Table-driven cases print their name or inputs on failure.
 */
#include "plot/Singleplotmodel.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "Plottestdata.h"
#include "framework/utils/Mathutils.h"
#include "support/Recordingmessageservice.h"

namespace {

using PlotTest::Bind;
using PlotTest::MakeArrays;
using PlotTest::PlotInput;

// Marker for an absent sample; expected vectors are compared exactly with EXPECT_EQ, so absent
// positions must hold this same value.
constexpr double Null = NullDoubleValue;

// Copies one series of the model's Current values into a plain vector, so a whole series can be
// checked against an expected list in one EXPECT_EQ.
std::vector<double> CurrentY(const SinglePlotModel& m, int series)
{
    const auto& y = m.Current.Y[static_cast<std::size_t>(series)];
    return {y.begin(), y.end()};
}

// Copies Current's per-sample statuses the same way, for whole-vector comparison.
std::vector<ObservationStatus> CurrentStatus(const SinglePlotModel& m)
{
    return {m.Current.Status.begin(), m.Current.Status.end()};
}

TEST(SinglePlotModel, ScaleModes)
{
    struct Case {
        const char* name;
        int scaleBy;
        std::vector<std::int32_t> selected;
        double ymin, ymax;
    };
    // Series 0: 1..5, series 1: 10..30; nominal 7.
    const std::vector<Case> cases = {
        {"series 1", 1, {0}, 10, 30},
        {"fit", 2, {0, 1}, 1, 30},
        {"fit nothing selected", 2, {}, -1, 1},
        {"fit selection out of range", 2, {7}, -1, 1},
        {"min/max", 3, {0}, -2, 4},
        {"mean", 4, {0}, 3 - 0.5, 3 + 0.5},
        {"nominal", 5, {0}, 5, 9},
        {"beyond nominal", 6, {0}, -1, 1},
        {"negative", -1, {0}, -1, 1},
    };
    // Every case uses the same record limits (-2..4, mean range 0.5, nominal range 2) and the same
    // two series, so only the mode and the selection decide the expected Y range.
    for (const auto& c : cases) {
        single_plot_parms_struct record;
        record.Attributes.ScaleBy = c.scaleBy;
        record.Attributes.SelectedSeries = c.selected;
        record.Attributes.ScaleMin = -2.0f;
        record.Attributes.ScaleMax = 4.0f;
        record.Attributes.MeanRange = 0.5f;
        record.Attributes.NominalRange = 2.0f;
        SinglePlotModel m;
        auto arrays = MakeArrays({{{0, 1, 2, 3, 4}, {{1, 2, 3, 4, 5}, {10, 15, 20, 25, 30}}, {}}});
        arrays->NominalValues = {7.0};
        Bind(m, record, arrays, 0, 2);
        // The selection is assigned again after Bind, so the value ComputeScales reads is the
        // case's own.
        record.Attributes.SelectedSeries = c.selected;
        m.ComputeShownSeriesStats(0);
        m.ComputeScales();
        // Traced from the cases: mode 4 gives the mean 3 ± 0.5; mode 5 gives nominal 7 ± 2 = 5..9;
        // mode 3 takes ScaleMin..ScaleMax; mode 2 spans all selected series, 1..30. An empty or
        // out-of-range selection, mode 6 and a negative mode all fall back to -1..1.
        EXPECT_DOUBLE_EQ(m.Scale.Ymin, c.ymin) << c.name;
        EXPECT_DOUBLE_EQ(m.Scale.Ymax, c.ymax) << c.name;
        // The X scale does not depend on the mode: Xmax is the last sample's X of 4, and xscale is
        // the 565-pixel width over that span.
        EXPECT_DOUBLE_EQ(m.Scale.Xmax, 4.0);
        EXPECT_DOUBLE_EQ(m.Scale.PlotWidth, 565.0);
        EXPECT_DOUBLE_EQ(m.Scale.PlotHeight, 262.0);
        EXPECT_DOUBLE_EQ(m.Scale.xscale, 565.0 / 4.0);
    }
}

TEST(SinglePlotModel, DegenerateRangesAndEmptyPlots)
{
    single_plot_parms_struct record;
    record.Attributes.ScaleBy = 1;  // Fit of one series
    SinglePlotModel flat;
    // A flat series of 5 is widened by 1% each way, to 4.95..5.05, so the Y range never has zero
    // height.
    Bind(flat, record, MakeArrays({{{0, 1, 2}, {{5, 5, 5}}, {}}}), 0, 1);
    EXPECT_DOUBLE_EQ(flat.Stats[0].minimum, 4.95);
    EXPECT_DOUBLE_EQ(flat.Stats[0].maximum, 5.05);
    flat.ComputeScales();
    EXPECT_DOUBLE_EQ(flat.Scale.Ymin, 4.95);

    SinglePlotModel zeros;
    // An all-zero series cannot be widened by a percentage, so it gets -1..1 instead.
    Bind(zeros, record, MakeArrays({{{0, 1, 2}, {{0, 0, 0}}, {}}}), 0, 1);
    EXPECT_DOUBLE_EQ(zeros.Stats[0].minimum, -1.0);
    EXPECT_DOUBLE_EQ(zeros.Stats[0].maximum, 1.0);
    SinglePlotModel bars;
    auto barArrays = MakeArrays({{{0, 1, 2}, {{0, 0, 0}}, {}}});
    // With plot type 1 the zero series gets 0..1, not -1..1, so the range starts at the zero
    // baseline.
    barArrays->PlotTypes = {1};
    Bind(bars, record, barArrays, 0, 1);
    EXPECT_DOUBLE_EQ(bars.Stats[0].minimum, 0.0);
    EXPECT_DOUBLE_EQ(bars.Stats[0].maximum, 1.0);

    // The record is edited after Bind and flat is rescaled without rebinding; equal ends of 3 are
    // expected to widen to 2..4.
    record.Attributes.ScaleBy = 2;
    record.Attributes.ScaleMin = record.Attributes.ScaleMax = 3.0f;
    flat.ComputeScales();
    EXPECT_DOUBLE_EQ(flat.Scale.Ymin, 2.0);
    EXPECT_DOUBLE_EQ(flat.Scale.Ymax, 4.0);

    // No samples at all: nothing is read, zoomed or not.
    record.Attributes.ScaleBy = 1;
    SinglePlotModel empty;
    auto emptyArrays = MakeArrays({{{}, {{}}, {}}});
    // Starts at 9 so the test can show that computing statistics on an empty plot resets the
    // flagged count to 0.
    emptyArrays->FlaggedCounts = {9};
    Bind(empty, record, emptyArrays, 0, 1);
    empty.XZoomed = true;
    empty.ComputeAllSeriesStats();
    empty.ComputeShownSeriesStats(0);
    empty.ComputeScales();
    // With no samples, no nearest index exists (-1); statistics fall back to -1..1, bars keep a
    // half width of 5 and xscale is 1, even with XZoomed set.
    EXPECT_EQ(empty.FindNearestIndex(3.0), -1);
    EXPECT_DOUBLE_EQ(empty.Stats[0].minimum, -1.0);
    EXPECT_DOUBLE_EQ(empty.Stats[0].maximum, 1.0);
    EXPECT_EQ(emptyArrays->FlaggedCounts[0], 0);
    EXPECT_EQ(empty.BarHalfWidth(), 5);
    EXPECT_DOUBLE_EQ(empty.Scale.xscale, 1.0);
}

TEST(SinglePlotModel, LabelFormats)
{
    struct Case {
        double ymin, ymax;
        bool valid;
        int labels, values;
    };
    // Each row is Ymin, Ymax, YValid, the expected decimals for axis labels, then the expected
    // decimals for shown values. For example, 0.002..0.5 expects 3 and 5, while an invalid scale
    // expects 1 and 1.
    const std::vector<Case> cases = {
        {12345, 20000, true, 1, 1}, {0.002, 0.5, true, 3, 5}, {0.1, 0.95, true, 3, 3},
        {0.5, 2.5, true, 3, 3},     {-1, 1, false, 1, 1},    {0, 0, true, 1, 1},
        {-250, 0.5, true, 1, 1},    {-0.004, 0.0, true, 5, 7},
    };
    for (const auto& c : cases) {
        single_plot_parms_struct record;
        SinglePlotModel m;
        m.Record = &record;
        m.Scale.Ymin = c.ymin;
        m.Scale.Ymax = c.ymax;
        m.Scale.YValid = c.valid;
        m.SetLabelFormats();
        EXPECT_EQ(m.YLabelDecimals, c.labels) << c.ymin << " " << c.ymax;
        EXPECT_EQ(m.ValueDecimals, c.values) << c.ymin << " " << c.ymax;
        EXPECT_EQ(m.YLabelFormat, "%." + std::to_string(c.labels) + "lf");
        // SixDecimals overrides only the value format: values show six decimals whatever the
        // range, and FormatValue applies that format.
        record.SixDecimals = true;
        m.SetLabelFormats();
        EXPECT_EQ(m.ValueFormat, "%.6lf");
        EXPECT_EQ(m.FormatValue(1.5), "1.500000");
    }
}

// A scale that is no finite number gives its labels no count of decimals: the math error
// is raised for the window to show, never a count cut from an infinite number.
TEST(SinglePlotModel, AScaleThatIsNoNumberRaisesTheMathError)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Each pair has at least one infinite end, so the range width is not a finite number.
    const std::pair<double, double> ranges[] = {{0.0, inf}, {-inf, 0.5}, {-inf, inf}};
    for (const auto& [ymin, ymax] : ranges) {
        single_plot_parms_struct record;
        SinglePlotModel m;
        m.Record = &record;
        m.Scale.Ymin = ymin;
        m.Scale.Ymax = ymax;
        m.Scale.YValid = true;
        try {
            m.SetLabelFormats();
            ADD_FAILURE() << ymin << " " << ymax << ": no error";
        } catch (const X_EMathError& e) {
            // The exact message text is part of the expected behaviour, as the window shows it.
            EXPECT_EQ(e.Message(), "Math error type DOMAIN: log10; INF, 0");
        }
    }
}

TEST(SinglePlotModel, StatisticsCountUsedSamplesRawSeriesAllAndZoomedRange)
{
    using enum ObservationStatus;
    single_plot_parms_struct record;
    record.Attributes.ScaleBy = 2;
    SinglePlotModel m;
    // Series 0 is the processed one and series 1 the raw one; the two have the same values, so any
    // difference in their statistics comes only from the statuses.
    auto arrays = MakeArrays({{{0, 10, 20, 30, 40, 50},
                               {{1, 100, 3, 4, 5, 6}, {1, 100, 3, 4, 5, 6}},
                               {Good, Reject, AutoRej, AutoWt, Good, NotUsed}}});
    // Filled by ComputeShownSeriesStats below; starts at 0 so the count of 2 can only come from
    // that call.
    arrays->FlaggedCounts = {0};
    Bind(m, record, arrays, 0, 2);
    m.RawSeries = 1;
    m.ComputeAllSeriesStats();
    EXPECT_DOUBLE_EQ(m.Stats[0].maximum, 6.0 - 1);  // statuses Reject and NotUsed left out
    EXPECT_DOUBLE_EQ(m.Stats[0].mean, (1 + 3 + 4 + 5) / 4.0);
    EXPECT_DOUBLE_EQ(m.Stats[1].maximum, 100.0);    // raw counts everything
    m.ComputeShownSeriesStats(0);
    EXPECT_EQ(arrays->FlaggedCounts[0], 2);  // statuses AutoRej and AutoWt of the processed series

    // Zoomed statistics snap each X bound to the nearest sample: 14 to X 10 (index 1, a Reject, so
    // not used) and 36 to X 40 (index 4). The used values are 3, 4 and 5, giving 3..5.
    m.XZoomed = true;
    m.Scale.Xmin = 14;  // nearest 10
    m.Scale.Xmax = 36;  // nearest 40
    m.ComputeSeriesStats(0);
    EXPECT_DOUBLE_EQ(m.Stats[0].minimum, 3.0);
    EXPECT_DOUBLE_EQ(m.Stats[0].maximum, 5.0);

    // ROC skips one leading sample, Acc two.
    m.XZoomed = false;
    // Sample 0 is dropped by the skip and sample 1 by its Reject status, so the mean is that of 3,
    // 4 and 5.
    m.Flags.ROC = true;
    m.ComputeShownSeriesStats(0);
    EXPECT_DOUBLE_EQ(m.Stats[0].mean, (3 + 4 + 5) / 3.0);
    m.Flags.ROC = false;
    m.Flags.Acc = true;
    m.ComputeShownSeriesStats(0);
    // Acc skips samples 0 and 1, which leaves the same three values; the flagged count is
    // recomputed and stays 2.
    EXPECT_DOUBLE_EQ(m.Stats[0].mean, (3 + 4 + 5) / 3.0);
    EXPECT_EQ(arrays->FlaggedCounts[0], 2);
}

TEST(SinglePlotModel, DerivedSeriesFromTheNumbers)
{
    using enum ObservationStatus;
    single_plot_parms_struct record;
    struct Case {
        const char* name;
        DerivedSeriesFlags flags;
        std::vector<ObservationStatus> statuses;
        std::vector<double> values;
        std::vector<ObservationStatus> derivedStatus;
    };
    // Traced with X 0, 1, 3 and Y 10, 12, 18. ROC: (12-10)/1 = 2 and (18-12)/2 = 3. Delta: 2 and
    // 6. Acc: (3-2)/(3-1) = 0.5. Raw - Processed against series 1 (1, 4, 4): 8 and 14. The first
    // sample becomes 0 with status NotUsed. For ROC and Acc, a sample's status also takes its
    // predecessor's, so AutoRej or Reject carries forward one sample.
    const std::vector<Case> cases = {
        {"ROC", {true, false, false, false, false}, {Good, AutoRej, Good}, {0, 2, 3}, {NotUsed, AutoRej, AutoRej}},
        {"ROC reject", {true, false, false, false, false}, {Good, Reject, Good}, {0, 2, 3}, {NotUsed, Reject, Reject}},
        {"Delta", {false, false, true, false, false}, {Good, Good, Good}, {0, 2, 6}, {NotUsed, Good, Good}},
        {"Acc", {false, true, false, false, false}, {Good, Good, AutoRej}, {0, 0, 0.5}, {NotUsed, NotUsed, AutoRej}},
        {"Raw - Processed", {false, false, false, false, true}, {Good, AutoWt, Good}, {0, 8, 14}, {NotUsed, AutoWt, Good}},
    };
    for (const auto& c : cases) {
        SinglePlotModel m;
        Bind(m, record, MakeArrays({{{0, 1, 3}, {{10, 12, 18}, {1, 4, 4}}, c.statuses}}), 0, 2);
        m.RawSeries = 0;
        m.ProcessedSeries = 1;
        m.Flags = c.flags;
        // Raw - Processed is written into both series, so the check below expects the same values
        // in series 1.
        m.ApplyDerivedSeries(true);
        EXPECT_EQ(CurrentY(m, 0), c.values) << c.name;
        EXPECT_EQ(CurrentStatus(m), c.derivedStatus) << c.name;
        if (c.flags.RawMinusProcessed) {
            EXPECT_EQ(CurrentY(m, 1), c.values);
        }
        // Base arrays untouched; switching off restores them.
        ClearDerivedSeriesFlags(m.Flags);
        // After the flags are cleared, Current shows the base values again and the derived buffer
        // is released.
        m.ApplyDerivedSeries(true);
        EXPECT_EQ(CurrentY(m, 0), (std::vector<double>{10, 12, 18}));
        EXPECT_FALSE(m.DerivedAllocated);
    }
}

TEST(SinglePlotModel, DerivedSeriesEdgeCases)
{
    single_plot_parms_struct record;
    // Absent values make absent derived values; a zero X step a rate of 0.
    SinglePlotModel m;
    // ROC: sample 1 is absent, sample 2 has an absent predecessor, and sample 3 gives (7-5)/(2-1)
    // = 2. Delta gives the same here, since the last X step is 1.
    Bind(m, record, MakeArrays({{{0, 1, 1, 2}, {{1, Null, 5, 7}}, {}}}), 0, 1);
    m.Flags.ROC = true;
    m.ApplyDerivedSeries(true);
    EXPECT_EQ(CurrentY(m, 0), (std::vector<double>{0, Null, Null, 2}));
    m.Flags = {false, false, true, false, false};
    m.ApplyDerivedSeries(true);
    EXPECT_EQ(CurrentY(m, 0), (std::vector<double>{0, Null, Null, 2}));

    SinglePlotModel same;
    Bind(same, record, MakeArrays({{{0, 1, 1}, {{1, 2, 5}}, {}}}), 0, 1);
    same.Flags.ROC = true;
    same.ApplyDerivedSeries(true);
    // Samples 1 and 2 share X 1, so the rate there is 0 rather than a division by zero.
    EXPECT_EQ(CurrentY(same, 0), (std::vector<double>{0, 1, 0}));

    // Acc on a single sample and Raw - Processed with a raw series outside the set: nothing.
    SinglePlotModel one;
    Bind(one, record, MakeArrays({{{0}, {{4}}, {}}}), 0, 1);
    one.Flags.Acc = true;
    one.ApplyDerivedSeries(true);
    EXPECT_EQ(CurrentY(one, 0), (std::vector<double>{4}));
    SinglePlotModel raw;
    Bind(raw, record, MakeArrays({{{0, 1, 2}, {{1, 2, 3}}, {}}}), 0, 1);
    // Index 10 is beyond the one series, so Raw - Processed leaves the values unchanged and
    // allocates nothing.
    raw.RawSeries = 10;
    raw.Flags.RawMinusProcessed = true;
    raw.ApplyDerivedSeries(true);
    EXPECT_EQ(CurrentY(raw, 0), (std::vector<double>{1, 2, 3}));
    EXPECT_FALSE(raw.DerivedAllocated);
}

// Values that are not numbers count as absent: the statistics and the scales come from
// the numbers alone, derived series give absent values there, and a rate that overflows
// is absent too.
TEST(SinglePlotModel, ValuesThatAreNotNumbersAreAbsent)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    single_plot_parms_struct record;
    record.Attributes.ScaleBy = 0;
    SinglePlotModel m;
    // NaN and infinity are skipped, so statistics see only 1 and 5.
    Bind(m, record, MakeArrays({{{0, 1, 2, 3}, {{1, nan, inf, 5}}, {}}}), 0, 1);
    EXPECT_DOUBLE_EQ(m.Stats[0].minimum, 1.0);
    EXPECT_DOUBLE_EQ(m.Stats[0].maximum, 5.0);
    m.ComputeShownSeriesStats(0);
    EXPECT_DOUBLE_EQ(m.Stats[0].mean, 3.0);
    // The deviation divides by the count: sqrt(((1-3)² + (5-3)²) / 2) = 2.
    EXPECT_DOUBLE_EQ(m.Stats[0].standardDeviation, 2.0);
    m.ComputeScales();
    EXPECT_TRUE(m.Scale.YValid);
    EXPECT_DOUBLE_EQ(m.Scale.Ymin, 1.0);
    EXPECT_DOUBLE_EQ(m.Scale.Ymax, 5.0);
    EXPECT_TRUE(std::isfinite(m.Scale.yscale));
    for (const DerivedSeriesFlags flags : {DerivedSeriesFlags{true, false, false, false, false},
                                           DerivedSeriesFlags{false, false, true, false, false}}) {
        m.Flags = flags;
        m.ApplyDerivedSeries(true);
        // Samples 1 and 2 are absent; sample 3 has the infinite sample before it, so it is absent
        // too.
        EXPECT_EQ(CurrentY(m, 0), (std::vector<double>{0, Null, Null, Null}));
    }

    SinglePlotModel steep;
    // 1e10 over an X step of 1e-300 overflows, so sample 1 is absent. Sample 2 has equal Y values,
    // so its rate is 0 over a step of nearly 1.
    Bind(steep, record, MakeArrays({{{0, 1e-300, 1}, {{0, 1e10, 1e10}}, {}}}), 0, 1);
    steep.Flags.ROC = true;
    steep.ApplyDerivedSeries(true);
    EXPECT_EQ(CurrentY(steep, 0), (std::vector<double>{0, Null, 0}));
    steep.ComputeShownSeriesStats(0);
    EXPECT_DOUBLE_EQ(steep.Stats[0].mean, 0.0);
}

TEST(SinglePlotModel, PolyD)
{
    TestSupport::ScopedRecordingMessageService boxes;
    single_plot_parms_struct record;
    std::vector<double> x, cubic, outlier, gap;
    std::vector<ObservationStatus> statuses;
    // Twelve samples of a cubic. Series 1 adds 50 at sample 5, which is marked Reject; series 2
    // has sample 7 absent.
    for (int i = 0; i < 12; ++i) {
        x.push_back(i);
        const double v = 2.0 - 0.5 * i + 0.25 * i * i - 0.03 * i * i * i;
        cubic.push_back(v);
        outlier.push_back(i == 5 ? v + 50.0 : v);
        gap.push_back(i == 7 ? Null : v);
        statuses.push_back(i == 5 ? ObservationStatus::Reject : ObservationStatus::Good);
    }
    SinglePlotModel m;
    Bind(m, record, MakeArrays({{x, {cubic, outlier, gap}, statuses}}), 0, 3);
    // An order-5 polynomial fits a cubic exactly, so residuals near 0 show that the fit followed
    // the data.
    m.DPolyOrder = 5;
    m.Flags.PolyD = true;
    m.ApplyDerivedSeries(true);
    // The rejected outlier carries no weight in the fit, so its full offset of 50 remains as its
    // residual. The absent sample stays absent, and the other samples still fit within 1e-6.
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(m.Current.Y[0][i], 0.0, 1e-6) << i;
        if (i == 5)
            EXPECT_NEAR(m.Current.Y[1][i], 50.0, 1e-3);  // residual, though it weighs nothing
        else
            EXPECT_NEAR(m.Current.Y[1][i], 0.0, 1e-3) << i;
        if (i == 7)
            EXPECT_EQ(m.Current.Y[2][i], Null);
        else
            EXPECT_NEAR(m.Current.Y[2][i], 0.0, 1e-6) << i;
    }
    EXPECT_EQ(m.Current.Status[5], ObservationStatus::Reject);
    EXPECT_FALSE(m.PolyDFitFailed());

    // Three samples or fewer: unchanged.
    SinglePlotModel small;
    Bind(small, record, MakeArrays({{{0, 1, 2}, {{1, 2, 9}}, {}}}), 0, 1);
    small.Flags.PolyD = true;
    small.ApplyDerivedSeries(true);
    EXPECT_EQ(CurrentY(small, 0), (std::vector<double>{1, 2, 9}));

    // Singular: every X equal. Coefficients 0, residuals are the values, no box.
    SinglePlotModel singular;
    // All X values are equal, so the fit's system is singular.
    Bind(singular, record, MakeArrays({{{3, 3, 3, 3, 3, 3}, {{1, 2, 3, 4, 5, 6}}, {}}}), 0, 1);
    singular.DPolyOrder = 3;
    singular.Flags.PolyD = true;
    singular.ApplyDerivedSeries(true);
    EXPECT_TRUE(singular.PolyDFitFailed());
    EXPECT_EQ(CurrentY(singular, 0), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // The recording message service caught no message, so a failed fit raises no box;
    // PolyDFitFailed reports it instead.
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST(SinglePlotModel, Comparison)
{
    using enum ObservationStatus;
    single_plot_parms_struct record;
    // Plot 0: X 0..4, Y = 10 x. Plot 1 starts later: X 1, 2, 3, Y = x. Plot 2: two samples.
    auto arrays = MakeArrays({
        {{0, 1, 2, 3, 4}, {{0, 10, 20, 30, 40}}, {Good, Good, AutoRej, Good, Good}},
        {{1, 2, 3}, {{1, 2, 3}}, {Good, Reject, Good}},
        {{0.5, 1.5}, {{0, 1}}, {}},
        {{0, 1, 2}, {{Null, 1, 2}}, {}},
    });
    SinglePlotModel m;
    Bind(m, record, arrays, 0, 1);
    m.ComparisonPartner = 1;
    // Compared value = this plot's Y minus the partner's Y at the same X, interpolated or
    // extrapolated from the partner's samples. For example, sample 1 gives 10 - 1 = 9, and sample
    // 0 at X 0 uses the line through (1,1) and (2,2), giving 0 - 0 = 0.
    m.ComputeComparison();
    // Sample 0 extrapolated along the partner's first two, 1 between its samples, 2 at one;
    // 3, the first beyond the partner's second-to-last X, is the last compared (with the
    // partner's last value) and sample 4 repeats it.
    EXPECT_EQ(CurrentY(m, 0), (std::vector<double>{0, 9, 18, 27, 27}));
    // Statuses take the worse of this sample's and the partner's: sample 1 picks up the partner's
    // Reject at X 2, and sample 2 has its own AutoRej, yet Reject still wins.
    EXPECT_EQ(CurrentStatus(m), (std::vector<ObservationStatus>{Good, Reject, Reject, Good, Good}));

    SinglePlotModel self;
    Bind(self, record, arrays, 0, 1);
    self.ComparisonPartner = 0;
    self.ComputeComparison();
    // A plot compared with itself gives zero everywhere.
    EXPECT_EQ(CurrentY(self, 0), (std::vector<double>{0, 0, 0, 0, 0}));

    // Two-sample partner starting later: sample 0 extrapolated, the rest repeat it.
    SinglePlotModel two;
    Bind(two, record, arrays, 0, 1);
    two.ComparisonPartner = 2;
    two.ComputeComparison();
    // The partner line is Y = X - 0.5, so at X 0 the result is 0 - (-0.5) = 0.5.
    EXPECT_EQ(CurrentY(two, 0), (std::vector<double>{0.5, 0.5, 0.5, 0.5, 0.5}));
    // Two-sample partner not starting after this plot: sample 0 by the same rule.
    auto later = MakeArrays({{{1, 2, 3}, {{5, 6, 7}}, {Good, Good, AutoRej}}, {{0.5, 1.5}, {{0, 1}}, {}}});
    SinglePlotModel notAfter;
    Bind(notAfter, record, later, 0, 1);
    notAfter.ComparisonPartner = 1;
    notAfter.ComputeComparison();
    // At X 1 the partner is 0.5, so 5 - 0.5 = 4.5. Repeated samples also copy that sample's
    // status, so the own AutoRej of sample 2 does not show.
    EXPECT_EQ(CurrentY(notAfter, 0), (std::vector<double>{4.5, 4.5, 4.5}));
    EXPECT_EQ(CurrentStatus(notAfter), (std::vector<ObservationStatus>{Good, Good, Good}));

    // An absent partner value makes the compared value absent; a partner outside the set
    // compares nothing.
    SinglePlotModel absent;
    Bind(absent, record, arrays, 0, 1);
    absent.ComparisonPartner = 3;
    absent.ComputeComparison();
    // The partner's second-to-last X is 1, so sample 2 at X 2 is the last one compared (20 - 2 =
    // 18) and samples 3 and 4 repeat it.
    EXPECT_EQ(CurrentY(absent, 0), (std::vector<double>{Null, 9, 18, 18, 18}));
    SinglePlotModel outside;
    Bind(outside, record, arrays, 0, 1);
    outside.ComparisonPartner = 9;
    outside.ComputeComparison();
    EXPECT_FALSE(outside.ComparisonAllocated);

    // With Delta on, the comparison is derived; Reset drops the partner and keeps Delta.
    m.Flags.Delta = true;
    m.ApplyDerivedSeries(true);
    // Delta of the compared values 0, 9, 18, 27, 27 is 9, 9, 9, 0 after the leading 0.
    EXPECT_EQ(CurrentY(m, 0), (std::vector<double>{0, 9, 9, 9, 0}));
    m.OverlayList = {1, 2};
    m.ResetEdits();
    EXPECT_EQ(m.ComparisonPartner, -1);
    EXPECT_FALSE(m.ComparisonAllocated);
    EXPECT_TRUE(m.OverlayList.empty());
    // Delta now runs on the base values 0..40, giving steps of 10.
    EXPECT_EQ(CurrentY(m, 0), (std::vector<double>{0, 10, 10, 10, 10}));
}

TEST(SinglePlotModel, NearestIndexAndPlotArea)
{
    single_plot_parms_struct record;
    SinglePlotModel up;
    Bind(up, record, MakeArrays({{{0, 10, 20}, {{1, 2, 3}}, {}}}), 0, 1);
    up.ComputeScales();
    // X is 0, 10, 20. A point halfway between samples (15) goes to the later one, and points
    // outside the data go to the nearest end.
    const std::vector<std::pair<double, int>> ascending = {{14, 1}, {15, 2}, {16, 2}, {-5, 0}, {99, 2}};
    for (const auto& [x, index] : ascending)
        EXPECT_EQ(up.FindNearestIndex(x), index) << x;

    SinglePlotModel down;
    Bind(down, record, MakeArrays({{{20, 10, 0}, {{1, 2, 3}}, {}}}), 0, 1);
    // A negative DataXmax and XDirection make the search run right to left, so the samples are
    // searched as X falls.
    down.Scale.DataXmax = -1;  // last sample's X below the start: right to left
    down.XDirection = -1;
    EXPECT_EQ(down.FindNearestIndex(14), 1);
    EXPECT_EQ(down.FindNearestIndex(5), 2);

    // The plot area runs from pixel 15 to 580 across and 20 to 282 down, both ends included.
    EXPECT_TRUE(up.IsOutsidePlotArea(14, 100));
    EXPECT_FALSE(up.IsOutsidePlotArea(15, 20));
    EXPECT_FALSE(up.IsOutsidePlotArea(580, 282));
    EXPECT_TRUE(up.IsOutsidePlotArea(581, 100));
    EXPECT_TRUE(up.IsOutsidePlotArea(100, 283));
}

TEST(SinglePlotModel, PixelsAndBars)
{
    single_plot_parms_struct record;
    SinglePlotModel m;
    Bind(m, record, MakeArrays({{{0, 1, 2, 3}, {{0, 1, 2, 3}}, {}}}), 0, 1);
    m.ComputeScales();
    // The left end of X maps to pixel 15 and Ymin to the bottom row, 282; Ymax maps to the top
    // row, 20.
    EXPECT_EQ(m.DataToPixel(0, m.Scale.Ymin), (PixelPoint{15, 282}));
    EXPECT_EQ(m.DataToPixel(3, m.Scale.Ymax), (PixelPoint{580, 20}));
    EXPECT_DOUBLE_EQ(m.PixelToDataX(580), 3.0);
    // Far outside a zoomed range: clamped, no overflow.
    EXPECT_EQ(m.DataToPixel(1e300, -1e300), (PixelPoint{1000000, 1000000}));
    EXPECT_EQ(m.DataToPixel(-1e300, 1e300), (PixelPoint{-1000000, -1000000}));
    // (580 - 15) / 3 = 188, half 94.
    EXPECT_EQ(m.BarHalfWidth(), 94);
}

}  // namespace

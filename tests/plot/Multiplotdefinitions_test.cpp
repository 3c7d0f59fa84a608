/*
 * Checks the multiplot record types: constructor defaults and the helpers that clear, count and
 * clamp attribute values. It also checks that copies of a multiplot_parms_struct share one
 * MultiplotArrays and one open counter through shared pointers. Finally it checks that
 * CheckMultiplotParms returns the first broken size or range rule as a message, with an empty
 * string for a sound record. SoundRecord builds a consistent baseline, and each failing case
 * breaks it in exactly one place.
 */
#include "plot/Multiplotdefinitions.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Two plots of three samples, two series, every optional array present.
multiplot_parms_struct SoundRecord()
{
    multiplot_parms_struct r;
    r.PlotCount = 2;
    r.SeriesCount = 2;
    r.MaxPointCount = 3;
    r.PlotNames = {"R1 Easting", "R2 Easting"};
    r.SeriesNames = {"A", "B"};
    // Arrays is a shared pointer the constructor already fills (ConstructorValues asserts it), so
    // this writes into the record's own block.
    MultiplotArrays& a = *r.Arrays;
    a.PointCounts = {3, 3};
    a.XValues = {{0, 1, 2}, {0, 1, 2}};
    // YValues is indexed plot, series, sample: 2 plots, 2 series, 3 samples each, matching the
    // counts above.
    a.YValues = {{{1, 2, 3}, {4, 5, 6}}, {{1, 2, 3}, {4, 5, 6}}};
    using enum ObservationStatus;
    a.Statuses = {{Good, Good, Good}, {Good, Reject, Good}};
    a.NominalValues = {1, 2};
    a.PlotTypes = {0, 1};
    a.XStarts = {0, 0};
    return r;
}

TEST(MultiplotRecords, ConstructorValues)
{
    multiplot_parms_struct r;
    EXPECT_EQ(r.SixDecimalPlot, -1);
    EXPECT_EQ(r.AuxPanelAlign, 2);
    EXPECT_EQ(r.AuxPanelHeight, 200);
    ASSERT_TRUE(r.Arrays);
    EXPECT_EQ(r.HotKeys[0], '\0');
    EXPECT_TRUE(r.Window.Visible);

    single_plot_attribute_struct a;
    EXPECT_EQ(a.Reserved2, -1);
    a.ScaleBy = 4;
    a.ScaleMax = 3.0f;
    a.Reserved1 = 9;
    a.SelectedSeries = {1, 2};
    // Clearing zeroes the scalar values but leaves the SelectedSeries list as it was.
    ClearAttributeValues(a);
    EXPECT_EQ(a.ScaleBy, 0);
    EXPECT_EQ(a.ScaleMax, 0.0f);
    EXPECT_EQ(a.Reserved1, 0);
    EXPECT_EQ(a.SelectedSeries.size(), 2u);
    // The count is taken from the list's size, here 2.
    UpdateAttributeCounts(a);
    EXPECT_EQ(a.SelectedCount, 2);
    a.SelectedCount = 12;
    a.OverlayCount = 51;
    // Counts above their limits are cut back: 12 selected becomes 10, and 51 overlays becomes 50.
    ClampAttributeCounts(a);
    EXPECT_EQ(a.SelectedCount, 10);
    EXPECT_EQ(a.OverlayCount, 50);

    PlotMarker m;
    EXPECT_EQ(m.Alignment, 1);
    PlotScale s;
    EXPECT_EQ(s.xscale, 1.0);
    EXPECT_EQ(s.yscale, 1.0);
    EXPECT_EQ(s.Xmax, 0.0);
    DerivedSeriesFlags f{true, false, true, false, true};
    ClearDerivedSeriesFlags(f);
    EXPECT_FALSE(f.Any());
}

TEST(MultiplotRecords, CopiesShareTheArrays)
{
    auto counter = std::make_shared<std::int32_t>(1);
    std::weak_ptr<MultiplotArrays> watch;
    {
        multiplot_parms_struct builder = SoundRecord();
        builder.OpenCount = counter;
        watch = builder.Arrays;
        // A plain copy shares the Arrays pointer, so a write through the copy shows in the
        // original.
        multiplot_parms_struct window = builder;
        window.Arrays->YValues[0][0][0] = 42.0;
        EXPECT_EQ(builder.Arrays->YValues[0][0][0], 42.0);
        // OpenCount is shared too, so this drops the caller's counter from 1 to 0.
        --*window.OpenCount;
    }
    // With both records gone, no owner of the arrays is left; the counter outlives them because
    // the test holds it.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(*counter, 0);
}

TEST(MultiplotRecords, CheckFindsTheFirstBrokenPrecondition)
{
    EXPECT_EQ(CheckMultiplotParms(SoundRecord()), "");
    // Zero-sample plots are sound.
    multiplot_parms_struct empty = SoundRecord();
    empty.MaxPointCount = 0;
    empty.Arrays->PointCounts = {0, 0};
    empty.Arrays->XValues = {{}, {}};
    empty.Arrays->YValues = {{{}, {}}, {{}, {}}};
    empty.Arrays->Statuses.clear();
    EXPECT_EQ(CheckMultiplotParms(empty), "");

    struct Case {
        const char* name;
        std::function<void(multiplot_parms_struct&)> breakIt;
        const char* expected;
    };
    // Plots must number 1 to 50000 and series 1 to 10. Each per-plot array needs one entry per
    // plot, and each series and X list needs MaxPointCount values. Names and point lists must also
    // match their counts.
    const std::vector<Case> cases = {
        {"no plots", [](auto& r) { r.PlotCount = 0; }, "Plot count 0 is outside 1 to 50000"},
        {"too many plots", [](auto& r) { r.PlotCount = 50001; }, "Plot count 50001 is outside 1 to 50000"},
        {"no series", [](auto& r) { r.SeriesCount = 0; }, "Series count 0 is outside 1 to 10"},
        {"eleven series", [](auto& r) { r.SeriesCount = 11; }, "Series count 11 is outside 1 to 10"},
        {"point counts", [](auto& r) { r.Arrays->PointCounts = {3}; }, "1 point counts for 2 plots"},
        {"nominals", [](auto& r) { r.Arrays->NominalValues = {1}; }, "1 nominal values for 2 plots"},
        {"plot types", [](auto& r) { r.Arrays->PlotTypes = {0, 0, 0}; }, "3 plot types for 2 plots"},
        {"short series", [](auto& r) { r.Arrays->YValues[1][1].pop_back(); },
         "Plot 1 series 1 has 2 values, expected 3"},
        {"missing series", [](auto& r) { r.Arrays->YValues[0].pop_back(); }, "Plot 0 has 1 series, expected 2"},
        {"short X", [](auto& r) { r.Arrays->XValues[1] = {0, 1}; }, "Plot 1 has 2 X values, expected 3"},
        {"long statuses", [](auto& r) { r.Arrays->Statuses[0].push_back(ObservationStatus::Good); },
         "Plot 0 has 4 statuses, expected 3"},
        {"negative count", [](auto& r) { r.Arrays->PointCounts[0] = -1; },
         "Plot 0 has a negative point count -1"},
        {"plot names", [](auto& r) { r.PlotNames.pop_back(); }, "1 plot names for 2 plots"},
        {"series names", [](auto& r) { r.SeriesNames = {"A"}; }, "1 series names for 2 series"},
        {"point lists", [](auto& r) { r.Points = {{shot_summary_struct()}}; }, "1 point lists for 2 plots"},
    };
    for (const auto& c : cases) {
        multiplot_parms_struct r = SoundRecord();
        // Gives the case its own copy of the arrays before breaking them, so the break reaches no
        // other record.
        r.Arrays = std::make_shared<MultiplotArrays>(*r.Arrays);
        c.breakIt(r);
        EXPECT_EQ(CheckMultiplotParms(r), c.expected) << c.name;
    }
    // One shared point list is enough with CommonX.
    multiplot_parms_struct common = SoundRecord();
    common.CommonX = true;
    common.Points = {{shot_summary_struct()}};
    EXPECT_EQ(CheckMultiplotParms(common), "");
}

}  // namespace

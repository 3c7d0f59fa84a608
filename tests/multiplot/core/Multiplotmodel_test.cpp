// The multiplot window's plot set and pages, built from a record without any widget.
#include <gtest/gtest.h>

#include <filesystem>

#include "multiplot/Multiplotmodel.h"
#include "support/Testutils.h"

namespace {

// Three plots of 4, 3 and 5 samples and two series; no X values, starts or statuses, so
// the model makes them. Plot 1 has a marker, plot 2 six decimals.
multiplot_parms_struct SmallPlotSet(const TestSupport::TempDir& dir)
{
    multiplot_parms_struct r;
    r.Title = "Small";
    r.PlotCount = 3;
    r.SeriesCount = 2;
    r.MaxPointCount = 5;
    // The names carry leading and trailing spaces and a tab, which Load trims away, as the first
    // test checks.
    r.PlotNames = {"  Line 1001 ", "Line 1002\t", " Line 1003"};
    r.SeriesNames = {"Raw", "Processed"};
    MultiplotArrays& a = *r.Arrays;
    a.PointCounts = {4, 3, 5};
    // Plot p gets two series of PointCounts[p] samples: the first all p, the second all -p. Plot 0
    // is therefore all zeros.
    for (int p = 0; p < 3; ++p)
        a.YValues.push_back(
            {std::vector<double>(static_cast<std::size_t>(a.PointCounts[static_cast<std::size_t>(p)]), p),
             std::vector<double>(static_cast<std::size_t>(a.PointCounts[static_cast<std::size_t>(p)]), -p)});
    // Only two marker lists are given for three plots: plot 0 has none and plot 1 has one default
    // marker.
    r.Markers = {{}, {PlotMarker{}}};
    // This is a zero-based plot index: Plots[2] comes out with SixDecimals and Plots[1] without.
    r.SixDecimalPlot = 2;
    // Two of the three plots fit on the first page, which leaves a page to move to.
    r.NumVizPlots = 2;
    r.CsvFolder = "/survey/csv";
    // Both files sit in the fresh temporary folder, so no attribute file exists until a test saves
    // one.
    r.SettingsPath = (dir / "multiplt.prm").string();
    r.AttributePath = (dir / "attributes.dat").string();
    return r;
}

class MultiplotModelTest : public ::testing::Test {
protected:
    TestSupport::TempDir dir;
    // dir is declared before record, so it is already constructed when SmallPlotSet builds the
    // settings and attribute paths inside it.
    multiplot_parms_struct record = SmallPlotSet(dir);
    MultiplotModel model;
};

TEST_F(MultiplotModelTest, LoadFillsWhatTheRecordLeavesOutInACopy)
{
    // An empty string means the record was accepted; any other text is the reason it was refused.
    ASSERT_EQ(model.Load(record), "");
    EXPECT_EQ(model.PlotCount, 3);
    EXPECT_EQ(model.SeriesCount, 2);
    EXPECT_EQ(model.Data.PlotNames, (std::vector<std::string>{"Line 1001", "Line 1002", "Line 1003"}));
    EXPECT_EQ(model.Data.SeriesNames, record.SeriesNames);

    // The record lacks X values and statuses, so Load makes its own arrays rather than writing
    // into the builder's.
    ASSERT_NE(model.Arrays, record.Arrays) << "the builder's arrays stay as handed over";
    EXPECT_TRUE(record.Arrays->XValues.empty());
    EXPECT_TRUE(record.Arrays->Statuses.empty());
    // Missing X values count the samples from zero: plot 1 has 3 samples, giving {0, 1, 2}.
    EXPECT_EQ(model.Arrays->XValues[1], (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(model.Arrays->XValues[2].size(), 5u);
    EXPECT_EQ(model.Arrays->XStarts, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(model.Arrays->Statuses[0], std::vector<ObservationStatus>(4, ObservationStatus::Good));
    // With no XEnd in the record it becomes plot 0's sample count, 4.
    EXPECT_EQ(model.XEnd, 4.0) << "the first plot's sample count";

    // Without shots the samples number themselves.
    EXPECT_TRUE(model.CommonX);
    ASSERT_EQ(model.Points.size(), 1u);
    ASSERT_EQ(model.Points[0].size(), 4u);
    // Point numbers start at 1 while keys are the zero-based X values, so the fourth sample is
    // number 4 at key 3.
    EXPECT_EQ(model.Points[0][3].number, 4);
    EXPECT_EQ(model.Points[0][3].key, 3.0);
}

TEST_F(MultiplotModelTest, LoadKeepsArraysTheRecordHas)
{
    record.Arrays->XValues = {{10, 11, 12, 13}, {20, 21, 22}, {5, 6, 7, 8, 9}};
    record.Arrays->XStarts = {1, 2, 3};
    const auto G = ObservationStatus::Good;
    record.Arrays->Statuses = {{G, ObservationStatus::Reject, G, G}, {G, G, G}, {ObservationStatus::IndexGated, G, G, G, G}};
    record.XEnd = 42.0;
    ASSERT_EQ(model.Load(record), "");
    // With every array supplied there is nothing to fill, so the model points at the record's own
    // arrays.
    EXPECT_EQ(model.Arrays, record.Arrays) << "nothing to make: the arrays are shared";
    EXPECT_EQ(model.XEnd, 42.0);
}

TEST_F(MultiplotModelTest, PlotRecordsStartAtTheirDefaults)
{
    ASSERT_EQ(model.Load(record), "");
    ASSERT_EQ(model.Data.Plots.size(), 3u);
    for (const single_plot_parms_struct& plot : model.Data.Plots) {
        EXPECT_EQ(plot.Attributes.ScaleBy, 2) << "Fit, the first entry after the series";
        EXPECT_EQ(plot.Attributes.ScaleMin, -1000.0f);
        EXPECT_EQ(plot.Attributes.ScaleMax, 1000.0f);
        EXPECT_EQ(plot.Attributes.SelectedSeries, (std::vector<std::int32_t>{0}));
        EXPECT_EQ(plot.ReferenceSeries, 0);
        EXPECT_EQ(plot.ReferenceHistory.size(), 2u);
    }
    EXPECT_TRUE(model.Data.Plots[0].Markers.empty());
    EXPECT_EQ(model.Data.Plots[1].Markers.size(), 1u);
    EXPECT_FALSE(model.Data.Plots[1].SixDecimals);
    EXPECT_TRUE(model.Data.Plots[2].SixDecimals);
    EXPECT_EQ(model.ComparisonPartners, (std::vector<std::int32_t>{-1, -1, -1}));
    EXPECT_EQ(model.Data.Overlays.size(), 3u);
}

TEST_F(MultiplotModelTest, UnsoundRecordIsRefusedAndNothingTaken)
{
    // Dropping the last count leaves 2 counts for 3 plots. Load refuses the record and leaves the
    // model empty.
    record.Arrays->PointCounts.pop_back();
    EXPECT_EQ(model.Load(record), "2 point counts for 3 plots");
    EXPECT_EQ(model.PlotCount, 0);
    EXPECT_TRUE(model.Data.Plots.empty());
}

TEST_F(MultiplotModelTest, ColoursFollowThePaletteChoice)
{
    struct Case {
        bool bright;
        std::uint32_t first;
        std::uint32_t second;
    };
    // The two cases differ only in the palette flag, which changes the first two series colours.
    for (const Case& c : {Case{false, 0x808000, 0x00FFFF}, Case{true, 0x00FF00, 0xFFFF00}}) {
        record.BrightColours = c.bright;
        ASSERT_EQ(model.Load(record), "");
        EXPECT_EQ(model.Colours[0], c.first) << c.bright;
        EXPECT_EQ(model.Colours[1], c.second) << c.bright;
        EXPECT_EQ(model.Colours[BackgroundColour], 0x000000u);
        EXPECT_EQ(model.Colours[NominalColour], 0x0000FFu);
        EXPECT_EQ(model.Colours[EditColour], 0xFFFFFFu);
        // The named colours sit after the series too, in the colour menu's order.
        EXPECT_EQ(model.Colours[2], model.Colours[BackgroundColour]);
        EXPECT_EQ(model.Colours[3], model.Colours[GridColour]);
        EXPECT_EQ(model.Colours[7], model.Colours[EditColour]);
    }
}

TEST_F(MultiplotModelTest, FirstPageTakesTheStoredSizeInsideThePlots)
{
    struct Case {
        std::int32_t stored;
        std::int32_t shown;
    };
    // A stored count of 0 is raised to 1, and 7 is cut to the 3 plots; 2 fits and is kept.
    for (const Case& c : {Case{2, 2}, Case{0, 1}, Case{7, 3}}) {
        record.NumVizPlots = c.stored;
        ASSERT_EQ(model.Load(record), "");
        model.StartPage();
        EXPECT_EQ(model.Page(), (MultiplotLayout::Page{3, c.shown, 0, 0})) << c.stored;
    }
}

TEST_F(MultiplotModelTest, PagingMovesThroughThePlots)
{
    ASSERT_EQ(model.Load(record), "");
    model.StartPage();
    EXPECT_EQ(model.Navigation(), (MultiplotLayout::NavigationButtons{false, true, false, true}));

    // The last plot is off the first page of two: the page moves to end with it.
    const MultiplotLayout::PageMove move = MultiplotLayout::GoToPlot(model.Page(), 2);
    ASSERT_TRUE(move.Rebuild);
    model.SetPage(move.Next);
    model.CurrentPlot = 2;
    EXPECT_EQ(model.Page(), (MultiplotLayout::Page{3, 2, 1, 2}));
    EXPECT_EQ(model.Navigation(), (MultiplotLayout::NavigationButtons{true, false, true, false}));

    // All plots on one page: no paging at all.
    model.SetPage(MultiplotLayout::SetPlotsPerScreen(model.Page(), 3));
    EXPECT_EQ(model.Page(), (MultiplotLayout::Page{3, 3, 0, 2}));
    EXPECT_EQ(model.Navigation(), (MultiplotLayout::NavigationButtons{true, false, false, false}));
    // The width limit is taken from 5, the longest plot's sample count and the record's
    // MaxPointCount.
    EXPECT_EQ(model.MaxPlotWidth(), MultiplotLayout::MaxPlotWidth(5));
}

TEST_F(MultiplotModelTest, AttributesSurviveTheNextOpening)
{
    ASSERT_EQ(model.Load(record), "");
    // The missing file makes LoadAttributes return false and leaves the record's CSV folder in
    // place.
    EXPECT_FALSE(model.LoadAttributes()) << "no attribute file yet";
    EXPECT_EQ(model.Data.CsvFolder, "/survey/csv");
    model.Data.Plots[1].Attributes.ScaleBy = 0;
    model.Data.Plots[1].Attributes.ScaleMax = 12.5f;
    // The attributes are written to AttributePath in the temporary folder, where the next model
    // finds them.
    model.SaveAttributes();

    // A separate model loading the same record reads the saved file. Plot 0 was never changed, so
    // it keeps its default ScaleBy of 2.
    MultiplotModel again;
    ASSERT_EQ(again.Load(record), "");
    EXPECT_TRUE(again.LoadAttributes());
    EXPECT_EQ(again.Data.Plots[1].Attributes.ScaleBy, 0);
    EXPECT_EQ(again.Data.Plots[1].Attributes.ScaleMax, 12.5f);
    EXPECT_EQ(again.Data.Plots[0].Attributes.ScaleBy, 2);
}

}  // namespace

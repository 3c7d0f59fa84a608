/*
 * Checks the pure builders behind the plot windows: window captions, the line texts offered for a
 * time series, the multiplot parameters of the time-series and receiver-movement plots, and the
 * folder a plot's save dialogs open in. Two helpers make receivers and movement rows with fixed
 * numbers, so each expected value below can be traced back to them. Every built plot first goes
 * through CheckMultiplotParms, and an empty result is taken as a consistent parameter set before
 * its arrays are read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "model/Recordtexts.h"
#include "model/Shotsummary.h"
#include "shell/Plotbuilders.h"
#include "support/Testutils.h"

namespace {

// Every receiver made here sits 3 east and 4 north of its starting place at depth 50, with sps
// index 1; only line, point and status vary. The time-series values 5 for dR (a 3 by 4 shift) and
// 40 for depth less a 10 pinger depth follow from these numbers.
receiver_struct Receiver(double line, double point, ReceiverStatus status)
{
    receiver_struct r;
    r.linenum = line;
    r.num = point;
    r.sps_index = 1;
    r.status = status;
    r.compute.E0 = 100.0;
    r.compute.N0 = 200.0;
    r.compute.E = 103.0;
    r.compute.N = 204.0;
    r.compute.Z = 50.0;
    return r;
}

// Row j has dE j, dN 2j, dR 3j and pivot observation index 10 + j, while uv1, uv2, dof1 and dof2
// are the same in every row (1, 2, 4, 5) so the two windows' series can be told apart; the
// threshold is 2.5. With three rows the pivots are 10, 11 and 12.
RMD_results_struct Rows(int count)
{
    RMD_results_struct rmd;
    rmd.threshold = 2.5;
    for (int j = 0; j < count; ++j) {
        RMD_data_struct d;
        d.lo_max_fb_idx = 10 + j;
        d.dE = j;
        d.dN = 2.0 * j;
        d.dR = 3.0 * j;
        d.uv1 = 1.0;
        d.uv2 = 2.0;
        d.dof1 = 4;
        d.dof2 = 5;
        rmd.data.push_back(d);
    }
    return rmd;
}

}  // namespace

// Captions tell the windows apart: what each shows, then its project.
TEST(PlotBuildersTest, CaptionsNameWhatTheWindowShowsAndItsProject)
{
    // One line is named singly, two to four are listed, and five or more become a first-to-last
    // range with the count. The project appears as its file stem with or without a folder, and
    // with no lines and no project only the bare caption is left.
    const struct {
        std::vector<std::string> lines;
        const char* project;
        const char* caption;
    } cases[] = {
        {{"1001"}, "/surveys/North.fbp", "Time Series - Line 1001 - North"},
        {{"1001", "1002"}, "/surveys/North.fbp", "Time Series - Lines 1001, 1002 - North"},
        {{"1001", "1002", "1003", "1004"}, "North.fbp", "Time Series - Lines 1001, 1002, 1003, 1004 - North"},
        {{"1001", "1002", "1003", "1004", "1005.5"}, "North.fbp", "Time Series - Lines 1001 to 1005.5 (5 lines) - North"},
        {{}, "", "Time Series"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlotBuilders::TimeSeriesTitle(c.lines, c.project), c.caption);
    // The map caption follows the same rule: the project stem after the dash, or nothing when
    // there is no project.
    EXPECT_EQ(PlotBuilders::NetworkMapTitle("/surveys/North.fbp"), "Network Map - North");
    EXPECT_EQ(PlotBuilders::NetworkMapTitle(""), "Network Map");
}

TEST(PlotBuildersTest, LineTextsListEachLineOnceAndReadBack)
{
    const std::vector<receiver_struct> receivers = {
        Receiver(1001, 1, ReceiverStatus::Solved), Receiver(1002, 2, ReceiverStatus::Solved),
        Receiver(1001, 3, ReceiverStatus::Solved), Receiver(1001.5, 4, ReceiverStatus::Solved)};
    // Lines come out once each in the order first met, so 1001 at point 3 is dropped, and a
    // fractional line keeps its fraction as 1001.5.
    const auto texts = PlotBuilders::ReceiverLineTexts(receivers);
    ASSERT_EQ(texts, (std::vector<std::string>{"1001", "1002", "1001.5"}));
    // Parsing back ignores surrounding spaces, and text that is no number reads as 0.
    EXPECT_EQ(PlotBuilders::LineTextValue(" 1001.5 "), 1001.5);
    EXPECT_EQ(PlotBuilders::LineTextValue("x"), 0.0);
    EXPECT_TRUE(PlotBuilders::ReceiverLineTexts({}).empty());
}

TEST(PlotBuildersTest, TimeSeriesTakesTheChosenLinesInVectorOrder)
{
    std::vector<receiver_struct> receivers = {Receiver(1001, 2001, ReceiverStatus::Solved),
                                              Receiver(1002, 2002, ReceiverStatus::Solved),
                                              Receiver(1001, 2003, ReceiverStatus::NotComputed)};
    tessor_parms_struct parms;
    parms.Pinger_Depth = 10.0f;
    parms.Poly_Order = 3;
    parms.Has_Picks = false;
    const auto p = PlotBuilders::BuildTimeSeriesPlot(receivers, {1001.0}, parms);
    EXPECT_EQ(CheckMultiplotParms(p), "");
    EXPECT_EQ(p.Title, "Tessor");
    ASSERT_EQ(p.PlotCount, 16);  // no picks: no coefficient plots whatever the order
    EXPECT_EQ(p.PlotNames.size(), 16u);
    EXPECT_EQ(p.PlotNames[5], "dR");
    EXPECT_EQ(p.SeriesNames, (std::vector<std::string>{"Data"}));
    EXPECT_EQ(p.MaxPointCount, 2);
    EXPECT_EQ(p.XEnd, 1.0);
    EXPECT_TRUE(p.ShotLabels);
    EXPECT_FALSE(p.RangeMode);
    const MultiplotArrays& a = *p.Arrays;
    // All 16 plots share the same x values, one per chosen receiver.
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(a.XValues[k], (std::vector<double>{0.0, 1.0}));
        EXPECT_EQ(a.Statuses[k], (std::vector<ObservationStatus>{ObservationStatus::Good, ObservationStatus::IndexGated}))
            << "not computed plotted as index gated";
    }
    EXPECT_DOUBLE_EQ(a.YValues[2][0][0], 40.0);  // depth less the pinger depth
    // 5 is the length of the helper's 3 east by 4 north shift; plot 6 gets 3, the helper's E less
    // E0.
    EXPECT_DOUBLE_EQ(a.YValues[5][0][0], 5.0);
    EXPECT_DOUBLE_EQ(a.YValues[6][0][0], 3.0);
    ASSERT_EQ(p.Points.size(), 1u);
    ASSERT_EQ(p.Points[0].size(), 2u);
    EXPECT_EQ(p.Points[0][0].number, 2001);
    EXPECT_EQ(p.Points[0][1].number, 2003);
    // A point's key is its x position, here 1.0 for the second point.
    EXPECT_EQ(p.Points[0][1].key, 1.0);
    // The read-out prints the point number with two decimals, then the point's index, then its
    // line.
    EXPECT_EQ(FormatShotLabel(p.Points[0][1]), "2003.00 " + std::to_string(p.Points[0][1].index) + " line 1001")
        << "the read-out names the line and the point";
}

TEST(PlotBuildersTest, TimeSeriesCoefficientPlotsFillMissingWithZero)
{
    receiver_struct r = Receiver(1001, 1, ReceiverStatus::Solved);
    r.compute.coefficients = {1.5, 2.5, 3.5, 4.5};
    receiver_struct shortOne = Receiver(1001, 2, ReceiverStatus::Solved);
    shortOne.compute.coefficients = {7.0, 8.0};
    tessor_parms_struct parms;
    parms.Poly_Order = 3;
    parms.Has_Picks = true;
    // With picks and polynomial order 3, three coefficient plots follow the 16 fixed ones, 16 + 3
    // = 19. Coefficient k reads entry k - 1, so plot 18 gets 3.5 and the fourth entry 4.5 has no
    // plot.
    const auto p = PlotBuilders::BuildTimeSeriesPlot({r, shortOne}, {1001.0}, parms);
    ASSERT_EQ(p.PlotCount, 19);
    EXPECT_EQ(p.PlotNames[16], "Coefficient 1");
    EXPECT_EQ(p.PlotNames[18], "Coefficient 3");
    EXPECT_EQ(p.Arrays->YValues[18][0][0], 3.5);
    // The second receiver has only two coefficients: Coefficient 3 falls back to 0, while
    // Coefficient 2 still reads its 8.0.
    EXPECT_EQ(p.Arrays->YValues[18][0][1], 0.0);
    EXPECT_EQ(p.Arrays->YValues[17][0][1], 8.0);
}

TEST(PlotBuildersTest, MovementPlotRowsMarkersAndThreshold)
{
    // Twelve blank observations, indexes 0 to 11. Only index 10, the first row's pivot, has a day
    // and time, so only that point gets a time text.
    std::vector<FB_struct> observations(12);
    observations[10].day = 123;
    observations[10].time = 3600.0 * 5;
    const std::vector<PlotMarker> markers = {PlotMarker(0.5, "TLA"), PlotMarker(1.5, "TLA")};
    // Each movement row becomes one x position, and the results' two windows become the two
    // series.
    const auto p = PlotBuilders::BuildReceiverMovementPlot("R1001.00-2001.50-2", observations, Rows(3), markers);
    EXPECT_EQ(CheckMultiplotParms(p), "");
    EXPECT_EQ(p.Title, "Receiver Movement Detection - R1001.00-2001.50-2");
    ASSERT_EQ(p.PlotCount, 8);
    EXPECT_EQ(p.SeriesCount, 2);
    EXPECT_EQ(p.SeriesNames, (std::vector<std::string>{"Window 1", "Window 2"}));
    EXPECT_EQ(p.PlotNames.front(), "dR");
    EXPECT_EQ(p.PlotNames.back(), "Deg. Freedom");
    EXPECT_EQ(p.XEnd, 2.0);
    EXPECT_TRUE(p.TextLabels);
    EXPECT_TRUE(p.ShowTime);
    EXPECT_EQ(p.SeriesSelected, (std::vector<bool>{true, true}));
    const MultiplotArrays& a = *p.Arrays;
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(a.XValues[k], (std::vector<double>{0.0, 1.0, 2.0}));
        // Both markers are copied into every one of the 8 plots.
        ASSERT_EQ(p.Markers[k].size(), 2u);
        EXPECT_EQ(p.Markers[k][1].Label, "TLA");
        // Only the first plot, dR, gets a spec, set at the threshold at both ends.
        EXPECT_EQ(p.PlotSpecs[k].size(), k == 0 ? 1u : 0u);
    }
    EXPECT_EQ(p.PlotSpecs[0][0].First, 2.5);
    EXPECT_EQ(p.PlotSpecs[0][0].Second, 2.5);
    // The first three plots show the same values in both windows, while later ones differ: window
    // 2 of plot 3 reads 2, the rows' uv2, and of the last plot 5, the rows' dof2.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(a.YValues[k][0], a.YValues[k][1]) << p.PlotNames[k];
    EXPECT_EQ(a.YValues[3][1][0], 2.0);
    EXPECT_EQ(a.YValues[7][1][2], 5.0);
    const auto& points = p.Points.at(0);
    ASSERT_EQ(points.size(), 3u);
    // A point's first text is its pivot index, 10 for row 0.
    EXPECT_EQ(points[0].text1, "10");
    EXPECT_EQ(points[0].text2, ObservationDayTimeText(observations[10]));
    EXPECT_FALSE(points[0].text2.empty());
    EXPECT_EQ(points[2].text2, "") << "pivot 12 lies outside the 12 observations";
    EXPECT_EQ(points[1].index, -1);
}

// A plot window's save dialogs start in the project's output folder, else beside the project
// file; a folder that does not exist is passed over.
TEST(PlotBuilders, PlotSaveFolder)
{
    // The folders are real ones made in a temporary directory, because a folder that does not
    // exist is passed over; gone is never created.
    TestSupport::TempDir dir;
    const std::string output = (dir / "out").string();
    std::filesystem::create_directory(output);
    const std::string data = (dir / "data").string();
    std::filesystem::create_directory(data);
    const std::string project = (dir / "data" / "job.tpr").string();
    const std::string gone = (dir / "gone").string();
    struct Case {
        std::string outputFolder;
        std::string projectPath;
        std::string expected;
    } const cases[] = {
        {output, project, output},
        {"", project, data},
        {gone, project, data},
        {gone, (dir / "gone" / "job.tpr").string(), ""},
        {"", "", ""},
    };
    // An existing output folder wins. An empty or missing one falls back to the project file's
    // folder, and when that is missing too, or nothing is given, the result is empty.
    for (const Case& c : cases)
        EXPECT_EQ(PlotBuilders::PlotSaveFolder(c.outputFolder, c.projectPath), c.expected)
            << c.outputFolder << " | " << c.projectPath;
}

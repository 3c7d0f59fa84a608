/*
 * Checks how single plots are laid out in pixels: the line aggregator that joins points into
 * coloured runs, axis divisions and labels, line and bar series, range-mode gaps and fit
 * extensions, markers, plot specs and captions. Each layout test binds a SinglePlotModel to arrays
 * built by MakeArrays through Bind. Most then call PlotTest::Redraw before asking a PlotLayout
 * function for its result. Expected pixels are mostly computed through m.DataToPixel, so they
 * follow the model's scale rather than fixed numbers.
 */
#include "plot/Singleplotrules.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "Plottestdata.h"
#include "framework/utils/Mathutils.h"
#include "plot/Plotlineaggregrator.h"

namespace {

using PlotTest::Bind;
using PlotTest::MakeArrays;
using Line = Gui::PlotLineAggregrator::CollectedPlotLine;

// Gap marks and bar pens are expected to come back with exactly these values, so they must equal
// the colours the layout code uses, not merely differ from one another.
constexpr std::uint32_t Red = 0x0000FF, Blue = 0xFF0000, Lime = 0x00FF00;

// Text measurer handed to the layout functions: six pixels a character, so "RMD" is 18 wide and
// "1000" is 24. The marker and bar-label offsets below follow from it.
std::int32_t SixPerChar(const std::string& text)
{
    return static_cast<std::int32_t>(6 * text.size());
}

// Only PlotHeight is set and every other scale field keeps its default, so data values turn into
// pixels directly, as the note below gives.
PlotScale UnitScale()
{
    PlotScale s;
    s.PlotHeight = 100;  // pixel = (x, 100 - y), rounded half up
    return s;
}

// A colour change starts a new run at the last pixel, so runs join up. A colour change on the
// first segment after a move recolours that run instead. Each move opens a run of its own, even
// one that gets no points.
TEST(PlotLineAggregator, CollectsRunsOfOneColour)
{
    const PlotScale scale = UnitScale();
    struct Step {
        bool move;
        double x, y;
        std::uint32_t colour;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<Line> expected;
    };
    // Half-pixel case: x 2.5 rounds to 3 and y 100 - 95.5 = 4.5 rounds to 5; then 3.49 gives 3 and
    // 100 - 95.51 = 4.49 gives 4.
    const std::vector<Case> cases = {
        {"one colour", {{true, 1, 99, Red}, {false, 2, 98, Red}, {false, 3, 97, Red}},
         {{Red, {1, 1}, {{2, 2}, {3, 3}}}}},
        {"colour change", {{true, 1, 99, Red}, {false, 2, 98, Red}, {false, 3, 97, Blue}, {false, 4, 96, Blue}},
         {{Red, {1, 1}, {{2, 2}}}, {Blue, {2, 2}, {{3, 3}, {4, 4}}}}},
        {"first segment recoloured", {{true, 1, 99, Red}, {false, 2, 98, Blue}}, {{Blue, {1, 1}, {{2, 2}}}}},
        {"two moves", {{true, 1, 99, Red}, {true, 2, 98, Red}, {false, 3, 97, Red}},
         {{Red, {1, 1}, {}}, {Red, {2, 2}, {{3, 3}}}}},
        {"half pixels round up", {{true, 2.5, 95.5, Red}, {false, 3.49, 95.51, Red}},
         {{Red, {3, 5}, {{3, 4}}}}},
    };
    for (const auto& c : cases) {
        // A fresh aggregator for each case, so no runs carry over between cases.
        Gui::PlotLineAggregrator a(&scale);
        for (const auto& step : c.steps) {
            if (step.move)
                a.MoveTo(step.x, step.y, step.colour);
            else
                a.LineTo(step.x, step.y, step.colour);
            // Checked after every step, moves as well as lines: PixelX follows the latest x,
            // rounded half up.
            EXPECT_EQ(a.PixelX(), std::floor(step.x + 0.5)) << c.name;
        }
        // ASSERT rather than EXPECT, so the indexed loop below never reads past the collected
        // lines.
        ASSERT_EQ(a.Lines().size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(a.Lines()[i].Colour, c.expected[i].Colour) << c.name;
            EXPECT_EQ(a.Lines()[i].Start, c.expected[i].Start) << c.name;
            EXPECT_EQ(a.Lines()[i].Points, c.expected[i].Points) << c.name;
        }
    }
}

TEST(SinglePlotLayout, AxesOfA600By300Plot)
{
    single_plot_parms_struct record;
    SinglePlotModel m;
    Bind(m, record, MakeArrays({{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, {}}}),
         0, 1);
    PlotTest::Redraw(m);
    // On screen at 96 pixels per inch and not by shot: nine divisions give ten labels, from pixel
    // 15 to 580 across and from 282 up to 20.
    const auto axes = PlotLayout::LayoutLineAxes(m, false, 96, false);
    EXPECT_EQ(axes.XDivisionCount, 9);
    EXPECT_EQ(axes.YDivisionCount, 9);
    ASSERT_EQ(axes.X.size(), 10u);
    EXPECT_EQ(axes.X.front().Pixel, 15);
    EXPECT_EQ(axes.X.back().Pixel, 580);
    EXPECT_EQ(axes.X.back().Text, "10");
    // Only the end divisions carry Edge, which the zoomed cases below check again.
    EXPECT_TRUE(axes.X.front().Edge);
    EXPECT_FALSE(axes.X[1].Edge);
    EXPECT_EQ(axes.Y.front().Pixel, 282);
    EXPECT_EQ(axes.Y.back().Pixel, 20);
    EXPECT_EQ(axes.Y.back().Text, "11.00");  // 4 - log10(11) = 2.96, cut to 2
    // Printed at 300 pixels per inch: two per inch across, four down.
    const auto printed = PlotLayout::LayoutLineAxes(m, true, 300, false);
    EXPECT_EQ(printed.XDivisionCount, 4);  // 565 x 2 / 300 = 3.8
    EXPECT_EQ(printed.YDivisionCount, 3);  // 262 x 4 / 300 = 3.5

    // Shot labels: at most records - 1 divisions; one record gives one division.
    m.ShotList.resize(4);
    // Four shots numbered 100 to 103 at keys 0, 3, 6 and 9. Four records allow three divisions, so
    // the second label is shot 101.
    for (int i = 0; i < 4; ++i) {
        m.ShotList[i].number = 100 + i;
        m.ShotList[i].key = i * 3;
    }
    auto shots = PlotLayout::LayoutLineAxes(m, false, 96, true);
    EXPECT_EQ(shots.XDivisionCount, 3);
    EXPECT_EQ(shots.X[1].Text, "101");

    // Zoomed axes never repeat a label: as many divisions as shots in view, a second
    // division nearest the same shot keeps its tick only, and numbers get the decimals
    // their step needs.
    const auto expectNoRepeats = [](const PlotLayout::AxisLayout& axes) {
        // Only labelled divisions count, so a division that keeps its tick without text is never
        // taken for a repeat.
        std::vector<std::string> texts;
        for (const auto& d : axes.X)
            if (!d.Text.empty())
                texts.push_back(d.Text);
        for (std::size_t i = 1; i < texts.size(); ++i)
            EXPECT_NE(texts[i], texts[i - 1]);
        return texts;
    };
    struct Zoom {
        double xmin, xmax;
        bool byShot;
        std::vector<std::string> labels;
    };
    // Without shots, 2.0 to 3.0 in nine steps of about 0.111 needs one decimal: 2.44 shows as 2.4
    // and 2.56 as 2.6, so no 2.5. A range of 0.05 has steps of about 0.0056 and needs three
    // decimals. By shot, 2.0 to 7.0 holds the keys 3 and 6.
    const Zoom zooms[] = {
        {0.0, 10.0, true, {"100", "101", "102", "103"}},
        {2.0, 7.0, true, {"101", "102"}},       // two shots in view: one division
        {2.9, 3.4, true, {"101"}},              // both edges nearest the same shot
        {2.0, 3.0, false, {"2.0", "2.1", "2.2", "2.3", "2.4", "2.6", "2.7", "2.8", "2.9", "3.0"}},
        {2.0, 2.05, false, {"2.000", "2.006", "2.011", "2.017", "2.022", "2.028", "2.033", "2.039", "2.044", "2.050"}},
    };
    for (const Zoom& z : zooms) {
        SCOPED_TRACE(z.xmin);
        m.Scale.Xmin = z.xmin;
        m.Scale.Xmax = z.xmax;
        const auto axes = PlotLayout::LayoutLineAxes(m, false, 96, z.byShot);
        EXPECT_EQ(expectNoRepeats(axes), z.labels);
        // Every zoom keeps both ends flagged as edges, whatever its labels.
        EXPECT_TRUE(axes.X.front().Edge && axes.X.back().Edge);
    }
    // The full range comes back, so the one-shot check below sees the unzoomed axis.
    m.Scale.Xmin = 0.0;
    m.Scale.Xmax = 10.0;

    // With a single shot both ends are nearest the same shot, so the second end keeps its tick but
    // no text.
    m.ShotList.resize(1);
    shots = PlotLayout::LayoutLineAxes(m, false, 96, true);
    EXPECT_EQ(shots.XDivisionCount, 1);
    EXPECT_EQ(shots.X.front().Text, "100");
    EXPECT_EQ(shots.X.back().Text, "") << "one shot is labelled once";
}

// An axis whose range is no number gives its labels no count of decimals: the math error
// is raised for the window to show.
TEST(SinglePlotLayout, AnAxisThatIsNoNumberRaisesTheMathError)
{
    single_plot_parms_struct record;
    SinglePlotModel m;
    Bind(m, record, MakeArrays({{{0, 1, 2, 3}, {{1, 2, 3, 4}}, {}}}), 0, 1);
    PlotTest::Redraw(m);
    // A NaN lower bound makes the range no number, which reaches log10 when the label decimals are
    // worked out.
    m.Scale.Xmin = std::numeric_limits<double>::quiet_NaN();
    try {
        PlotLayout::LayoutLineAxes(m, false, 96, false);
        // Reached only when no exception was thrown.
        ADD_FAILURE() << "no error";
    } catch (const X_EMathError& e) {
        EXPECT_EQ(e.Message(), "Math error type DOMAIN: log10; NAN, 0");
    }
}

TEST(SinglePlotLayout, LineSeriesBreaksAtOtherStatusesAndAbsentValues)
{
    using enum ObservationStatus;
    single_plot_parms_struct record;
    SinglePlotModel m;
    // Series 0 breaks at index 2 through its Reject status and series 1 through its absent value,
    // so both must give the same two runs.
    Bind(m, record,
         MakeArrays({{{0, 1, 2, 3, 4}, {{1, 2, 3, 4, 5}, {1, 2, NullDoubleValue, 4, 5}}, {Good, Good, Reject, Good, Good}}}),
         0, 2);
    PlotTest::Redraw(m);
    const PlotLayout::LineSeriesOptions options{Blue, Red, true, false};
    for (int series : {0, 1}) {
        const auto layout = PlotLayout::LayoutLineSeries(m, series, options);
        ASSERT_EQ(layout.Lines.size(), 2u);
        // Each run's first sample is its Start and the rest are its Points, so a run of two
        // samples has a single point.
        EXPECT_EQ(layout.Lines[0].Start, m.DataToPixel(0, 1));
        EXPECT_EQ(layout.Lines[0].Points, (std::vector<PixelPoint>{m.DataToPixel(1, 2)}));
        EXPECT_EQ(layout.Lines[1].Start, m.DataToPixel(3, 4));
        EXPECT_EQ(layout.Lines[1].Points, (std::vector<PixelPoint>{m.DataToPixel(4, 5)}));
        int crosses = 0;
        for (const auto& mark : layout.Marks) {
            crosses += mark.Type == PlotLayout::DirectMark::Kind::Cross;
            // The dropped sample gets no mark of any kind.
            EXPECT_NE(mark.At, m.DataToPixel(2, 3));
        }
        EXPECT_EQ(crosses, 4);
        EXPECT_TRUE(layout.Message.empty());
    }
    // An absent value of a good sample breaks the line too, and so does a value that is
    // not a number, which never reaches a pixel.
    for (const double missing : {NullDoubleValue, std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::infinity()}) {
        SinglePlotModel gap;
        // Empty statuses here, so only the value itself can break the line.
        Bind(gap, record, MakeArrays({{{0, 1, 2, 3, 4}, {{1, 2, missing, 4, 5}}, {}}}), 0, 1);
        PlotTest::Redraw(gap);
        const auto layout = PlotLayout::LayoutLineSeries(gap, 0, options);
        // Streaming `missing` names which of the three values failed.
        ASSERT_EQ(layout.Lines.size(), 2u) << missing;
        EXPECT_EQ(layout.Lines[1].Start, gap.DataToPixel(3, 4)) << missing;
    }

    SinglePlotModel two;
    Bind(two, record, MakeArrays({{{0, 1}, {{1, 2}}, {}}}), 0, 1);
    // Two samples are too few for a line, so a message comes back in place of the drawing; no
    // Redraw is needed for that.
    EXPECT_EQ(PlotLayout::LayoutLineSeries(two, 0, options).Message, PlotLayout::TooFewLinePointsMessage);
}

TEST(SinglePlotLayout, RangeModeMarksGapsAndExtendsTheFit)
{
    using enum ObservationStatus;
    single_plot_parms_struct record;
    // Slope 0 before and after: the extensions run flat at y 1 to x = 0 - 1 and at y 5 to x = 11 +
    // 1. The jump from 2 to 10 is wider than the gap of 2, so the blue line breaks there.
    record.RangeCount = 1;
    record.RangeStarts[0] = 0.0f;
    record.RangeEnds[0] = 20.0f;
    record.RangeGaps[0] = 2.0;
    record.RangeExtensions[0] = 1.0;
    record.SlopeBefore = 0.0;
    record.InterceptBefore = 1.0;
    record.SlopeAfter = 0.0;
    record.InterceptAfter = 5.0;
    record.StatusLegend = 3;
    SinglePlotModel m;
    Bind(m, record, MakeArrays({{{0, 1, 2, 10, 11}, {{1, 2, 3, 4, 5}}, {Good, Good, Good, Good, Good}}}), 0, 1);
    PlotTest::Redraw(m);
    const PlotLayout::LineSeriesOptions options{Blue, Lime, false, true};
    const auto layout = PlotLayout::LayoutLineSeries(m, 0, options);
    ASSERT_EQ(layout.Lines.size(), 4u);
    EXPECT_EQ(layout.Lines[0].Colour, Lime);  // start extension
    EXPECT_EQ(layout.Lines[0].Start, m.DataToPixel(-1, 1));
    EXPECT_EQ(layout.Lines[1].Colour, Blue);
    // The first blue run starts at x 0 and carries x 1 and 2 as its two points.
    EXPECT_EQ(layout.Lines[1].Points.size(), 2u);
    EXPECT_EQ(layout.Lines[2].Start, m.DataToPixel(10, 4));  // restarted after the gap
    EXPECT_EQ(layout.Lines[3].Colour, Lime);                 // end extension
    EXPECT_EQ(layout.Lines[3].Points.back(), m.DataToPixel(12, 5));
    int gaps = 0;
    for (const auto& mark : layout.Marks)
        if (mark.Type == PlotLayout::DirectMark::Kind::GapLine) {
            ++gaps;
            EXPECT_EQ(mark.Colour, Red);
            // The gap line reaches from 3 pixels left of the last sample before the gap to 6
            // pixels right of the first sample after it, on the row of Ymin.
            EXPECT_EQ(mark.At.X, m.DataToPixel(2, 0).X - 3);
            EXPECT_EQ(mark.EndX, m.DataToPixel(10, 0).X + 6);
            EXPECT_EQ(mark.At.Y, m.DataToPixel(0, m.Scale.Ymin).Y);
        }
    EXPECT_EQ(gaps, 1);
    EXPECT_EQ(layout.Legend, "Globally Rejected");
}

TEST(SinglePlotLayout, BarsMarkersPlotSpecsAndCaptions)
{
    using enum ObservationStatus;
    single_plot_parms_struct record;
    record.Markers = {{2.0, "RMD", 0}, {2.0, "TLA", 2}, {2.0, "Mid", 5}};
    SinglePlotModel m;
    auto arrays = MakeArrays({{{0, 1, 2, 3, 4}, {{0, 2, 0, 3, 1}, {1, 1, 1, 1, 1}}, {Good, Good, Good, Reject, Good}},
                              {{0, 1}, {{0, 0}, {0, 0}}, {}}});
    arrays->PlotTypes = {2, 1};
    Bind(m, record, arrays, 0, 2);
    // Set after Bind but before Redraw, so the redraw sees both series selected.
    record.Attributes.SelectedSeries = {0, 1};
    PlotTest::Redraw(m);

    const auto bars = PlotLayout::LayoutBarSeries(m, 0, true, Blue);
    // Series 0 y values {0, 2, 0, 3, 1}: the status mode (true) draws four bars, leaving out the
    // rejected index 3. The values mode below also drops the zeros, which leaves 2 and 1.
    ASSERT_EQ(bars.Bars.size(), 4u);  // the rejected sample is skipped
    EXPECT_EQ(bars.Bars[0].PenColour, Red);
    EXPECT_EQ(bars.Bars[1].PenColour, Lime);
    EXPECT_EQ(bars.Bars[0].Bottom, bars.Bars[1].Bottom);  // one height: 0 to 1
    EXPECT_EQ(bars.Bars[0].Top, m.DataToPixel(0, 0).Y - 1);
    const auto values = PlotLayout::LayoutBarSeries(m, 0, false, Blue);
    EXPECT_EQ(values.Bars.size(), 2u);  // zeros skipped

    const auto markers = PlotLayout::LayoutMarkers(m, 15, SixPerChar);
    ASSERT_EQ(markers.size(), 3u);
    const std::int32_t column = m.DataToPixel(2, 0).X;
    // With 18-pixel labels, anchor 0 puts its label wholly left of the column, anchor 2 starts it
    // at the column and anchor 5 centres it (offset 9).
    EXPECT_EQ(markers[0].Label.X, column - 18);
    EXPECT_EQ(markers[1].Label.X, column);
    EXPECT_EQ(markers[2].Label.X, column - 9);
    // The label sits one text height (15) above the bottom of the axis at 282, and the marker line
    // spans that bottom to the top at 20.
    EXPECT_EQ(markers[0].Label.Y, 282 - 15);
    EXPECT_EQ(markers[0].BottomY, 282);
    EXPECT_EQ(markers[0].TopY, 20);

    m.PlotSpecs = {{1.0, 2.0}, {0.5, 0.25}, {-1, 1}};
    const auto specs = PlotLayout::LayoutPlotSpecs(m, 13);
    // Three spec pairs give two entries each; the colour fraction of the later entries is 1/3 and
    // 2/3.
    ASSERT_EQ(specs.size(), 6u);
    EXPECT_FLOAT_EQ(specs[2].ColourFraction, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(specs[5].ColourFraction, 2.0f / 3.0f);
    EXPECT_EQ(specs[3].Label.Text, "0.2");
    // Two pixels right of the left axis at 15 and one text height (13) above its line.
    EXPECT_EQ(specs[0].Label.X, 15 + 2);
    EXPECT_EQ(specs[0].Label.Y, specs[0].Y - 13);

    const std::vector<std::string> plotNames = {"R1 Easting", "R2 Easting"};
    const std::vector<std::string> seriesNames = {"Raw", "Fit"};
    m.Flags.ROC = true;
    m.ComparisonPartner = 1;
    // With ROC on, the comparison partner is ignored and the title carries only "ROC".
    EXPECT_EQ(PlotLayout::CaptionTitle(m, plotNames), "R1 Easting ROC");
    m.Flags.ROC = false;
    EXPECT_EQ(PlotLayout::CaptionTitle(m, plotNames), "R1 Easting Vs. R2 Easting");

    const auto stats = PlotLayout::LayoutStatsCaption(m, plotNames, seriesNames, 10, SixPerChar);
    ASSERT_EQ(stats.Texts.size(), 2u);
    // In the foot of the cell: the last line ends at the cell's bottom.
    EXPECT_EQ(stats.Texts[0].Y, 300 - 2 * 10);
    EXPECT_EQ(stats.Texts[1].Y, stats.Texts[0].Y + 10);
    EXPECT_EQ(PlotLayout::CaptionLineCount(stats), 2);
    EXPECT_EQ(stats.Texts[1].Text.rfind("     Raw Mean: ", 0), 0u);
    ASSERT_EQ(stats.Swatches.size(), 2u);
    // The second swatch lies exactly the measured width of the text before "     Fit" past the
    // first, so each swatch sits where its series' words begin.
    EXPECT_EQ(stats.Swatches[0].X, stats.Texts[1].X);
    EXPECT_EQ(stats.Swatches[1].X - stats.Swatches[0].X,
              SixPerChar(stats.Texts[1].Text.substr(0, stats.Texts[1].Text.find("     Fit"))));
    // A cell too narrow for the statistics line: each series goes on in a line of its own,
    // with its swatch, and every line stays inside the cell.
    m.ImageWidth = 210;
    // Offsetting the cell to (1000, 500) shows that the lines and their bounds follow the cell's
    // position, not the origin.
    m.Scale.PixelOffsetX = 1000;
    m.Scale.PixelOffsetY = 500;
    const auto narrow = PlotLayout::LayoutStatsCaption(m, plotNames, seriesNames, 10, SixPerChar);
    ASSERT_EQ(narrow.Texts.size(), 3u);
    EXPECT_EQ(PlotLayout::CaptionLineCount(narrow), 3);
    // The last of the three lines still ends at the cell's bottom, its offset plus 300.
    EXPECT_EQ(narrow.Texts[2].Y + 10, 500 + 300);
    EXPECT_EQ(narrow.Texts[1].Text.rfind("     Raw Mean: ", 0), 0u);
    EXPECT_EQ(narrow.Texts[2].Text.rfind("     Fit Mean: ", 0), 0u);
    for (const auto& text : narrow.Texts) {
        EXPECT_GE(text.X, 1000) << text.Text;
        EXPECT_LE(text.X + SixPerChar(text.Text), 1000 + 210) << text.Text;
    }
    ASSERT_EQ(narrow.Swatches.size(), 2u);
    EXPECT_EQ(narrow.Swatches[0].X, narrow.Texts[1].X);
    EXPECT_EQ(narrow.Swatches[1].X, narrow.Texts[2].X);
    EXPECT_EQ(narrow.Swatches[1].Y, narrow.Texts[2].Y);
    // Back to the default cell, so the captions below are laid out at full width from the origin.
    m.ImageWidth = 600;
    m.Scale.PixelOffsetX = 0;
    m.Scale.PixelOffsetY = 0;

    // Raw minus processed merges the two series into one, so the caption has a single swatch and
    // that combined name.
    m.Flags.RawMinusProcessed = true;
    const auto raw = PlotLayout::LayoutStatsCaption(m, plotNames, seriesNames, 10, SixPerChar);
    EXPECT_EQ(raw.Swatches.size(), 1u);
    EXPECT_EQ(raw.Texts[1].Text.rfind("     Raw - Processed Mean: ", 0), 0u);

    m.OverlayList = {1};
    const auto series = PlotLayout::LayoutSeriesCaptions(m, plotNames, seriesNames, 10, SixPerChar);
    ASSERT_EQ(series.Texts.size(), 3u);
    EXPECT_EQ(series.Texts[0].Text, "     R1 Easting  ");
    // Caption parts go side by side: each starts where the measured width of the one before ends.
    EXPECT_EQ(series.Texts[1].X, series.Texts[0].X + SixPerChar(series.Texts[0].Text));
    EXPECT_EQ(series.Texts[2].Text, "Raw  Fit");
    EXPECT_FLOAT_EQ(series.Swatches[1].OverlayFraction, 1.0f);

    SinglePlotModel one;
    Bind(one, record, arrays, 1, 2);
    // Both counts are cut to one sample, below what bars need.
    one.Base.Count = one.Current.Count = 1;
    EXPECT_EQ(PlotLayout::LayoutBarSeries(one, 0, false, Blue).Message, PlotLayout::TooFewBarPointsMessage);
}

TEST(SinglePlotLayout, BarLabelsAreThinned)
{
    single_plot_parms_struct record;
    SinglePlotModel m;
    std::vector<double> x, y;
    for (int i = 0; i < 60; ++i) {
        x.push_back(i);
        y.push_back(1);
    }
    auto arrays = MakeArrays({{x, {y}, {}}});
    arrays->PlotTypes = {1};
    Bind(m, record, arrays, 0, 1);
    for (int i = 0; i < 50; ++i)  // shorter than the samples: no label beyond it
        m.ShotList.push_back({1000 + i, static_cast<double>(i), -1, "", "", ""});
    PlotTest::Redraw(m);
    const auto labels = PlotLayout::LayoutBarXLabels(m, 284, SixPerChar);
    ASSERT_GT(labels.size(), 3u);
    EXPECT_EQ(labels[0].Text, "1000");
    for (std::size_t i = 1; i < labels.size(); ++i)
        EXPECT_GT(labels[i].X, labels[i - 1].X + 24 + 12);
    // A string comparison, which orders correctly here because every label has four digits.
    EXPECT_LE(labels.back().Text, "1049");
}

}  // namespace

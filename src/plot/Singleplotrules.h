#pragma once
// What a plot draws, as plain results: axis divisions and labels, the line series as
// collected polylines and direct marks, bar rectangles, marker lines, PlotSpec lines and
// the printed caption texts. The widget turns them into canvas calls.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plot/Plotlineaggregrator.h"
#include "plot/Singleplotmodel.h"

namespace PlotLayout {

using TextWidthFunction = std::function<std::int32_t(const std::string&)>;

inline constexpr const char* TooFewLinePointsMessage = "AUTO-REJECTED - LESS THAN THREE POINTS TO PLOT";
inline constexpr const char* TooFewBarPointsMessage = "LESS THAN TWO POINTS TO PLOT";

// Round half up, then cut.
std::int32_t RoundPixel(double value);

struct AxisDivision {
    double Value = 0.0;
    std::int32_t Pixel = 0;  // column (X) or row (Y) of the division
    std::string Text;
    bool Edge = false;  // first or last: always a solid line
};

struct AxisLayout {
    std::int32_t XDivisionCount = 0;  // nx
    std::int32_t YDivisionCount = 0;  // ny
    std::vector<AxisDivision> X;
    std::vector<AxisDivision> Y;
};

// On screen 60 pixels per X division and 30 per Y division; printed, two per inch across
// and four per inch down. With X labels from shot records, no more X divisions than
// records less one (and at least one).
AxisLayout LayoutLineAxes(const SinglePlotModel& plot, bool printing, std::int32_t pixelsPerInch, bool xByShot);
// Y divisions only; the X labels are per sample (LayoutBarXLabels).
AxisLayout LayoutBarAxes(const SinglePlotModel& plot, bool printing, std::int32_t pixelsPerInch);

struct TextPlace {
    std::int32_t X = 0;  // left edge
    std::int32_t Y = 0;  // top
    std::string Text;
};

// One label per sample that has a shot record, centred on its column, left out where it
// would crowd the one written before it.
std::vector<TextPlace> LayoutBarXLabels(const SinglePlotModel& plot, std::int32_t labelTop,
                                        const TextWidthFunction& textWidth);

// A mark drawn straight on the canvas, before the collected lines.
struct DirectMark {
    enum class Kind { Cross, Pixel, GapLine };
    Kind Type = Kind::Cross;
    std::uint32_t Colour = 0;
    PixelPoint At;            // cross centre, pixel, or gap line start
    std::int32_t EndX = 0;    // gap line: end column (excluded)
};

struct LineSeriesOptions {
    std::uint32_t SeriesColour = 0;
    std::uint32_t InterpolationColour = 0x0000FF;
    bool PlotPoints = false;
    bool RangeMode = false;
};

struct LineSeriesLayout {
    std::string Message;  // too few samples: only this, in red, centred
    std::vector<DirectMark> Marks;
    std::vector<Gui::PlotLineAggregrator::CollectedPlotLine> Lines;
    std::string Legend;  // range mode status legend, in red, centred
};

LineSeriesLayout LayoutLineSeries(const SinglePlotModel& plot, std::int32_t series, const LineSeriesOptions& options);

struct BarRect {
    std::uint32_t PenColour = 0;  // the brush is half-way from it to black
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct BarSeriesLayout {
    std::string Message;
    std::vector<BarRect> Bars;
};

BarSeriesLayout LayoutBarSeries(const SinglePlotModel& plot, std::int32_t series, bool goodBad,
                                std::uint32_t seriesColour);

// The series colour fraction from red to lime while overlays are drawn; negative when the
// plot has no overlays (its own series colour applies).
float OverlayColourFraction(const SinglePlotModel& plot);

struct MarkerLayout {
    std::int32_t X = 0;
    std::int32_t TopY = 0;     // row of Ymax
    std::int32_t BottomY = 0;  // row of Ymin
    TextPlace Label;
};

std::vector<MarkerLayout> LayoutMarkers(const SinglePlotModel& plot, std::int32_t labelLift,
                                        const TextWidthFunction& textWidth);

struct PlotSpecLine {
    std::int32_t Pair = 0;
    float ColourFraction = 0.0f;  // red to blue
    std::int32_t X1 = 0, X2 = 0, Y = 0;
    TextPlace Label;
};

std::vector<PlotSpecLine> LayoutPlotSpecs(const SinglePlotModel& plot, std::int32_t textHeightX);

// "Easting", "Easting ROC", "Easting Vs. Northing".
std::string CaptionTitle(const SinglePlotModel& plot, const std::vector<std::string>& plotNames);

struct Swatch {
    std::int32_t X = 0, Y = 0, Size = 0;
    std::int32_t Series = -1;     // >= 0: that series' colour
    float OverlayFraction = 0.0f;  // Series < 0: red to lime by this fraction
};

struct CaptionLayout {
    std::vector<TextPlace> Texts;
    std::vector<Swatch> Swatches;
};

// How far a printed plot's axis labels reach past its plot area, in pixels: left of it (the
// Y labels after their gap, the first X label's half) and right of it (the last X label's).
struct LabelOverhang {
    std::int32_t Left = 0;
    std::int32_t Right = 0;
};
LabelOverhang PrintedLabelOverhang(const SinglePlotModel& plot, std::int32_t pixelsPerInch, bool xByShot,
                                   std::int32_t yLabelGap, const TextWidthFunction& textWidth);

// A printed plot's caption lies in the foot of its own cell (the plot's image), its lines
// centred and no wider than the cell where the parts of a line allow: a line too wide goes on
// in the next. Its first line's top is the cell's bottom less its lines.
// Printed plot without overlays: title, then the statistics line with a swatch per series.
CaptionLayout LayoutStatsCaption(const SinglePlotModel& plot, const std::vector<std::string>& plotNames,
                                 const std::vector<std::string>& seriesNames, std::int32_t textHeightX,
                                 const TextWidthFunction& textWidth);
// Printed plot with overlays: plot and overlay names with swatches, then the series names.
CaptionLayout LayoutSeriesCaptions(const SinglePlotModel& plot, const std::vector<std::string>& plotNames,
                                   const std::vector<std::string>& seriesNames, std::int32_t textHeightX,
                                   const TextWidthFunction& textWidth);
// The lines a caption takes.
std::int32_t CaptionLineCount(const CaptionLayout& layout);

}  // namespace PlotLayout

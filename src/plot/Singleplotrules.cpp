/*
 * Turns a plot model's scale, samples and record into pixel layouts for a painter. These are axis
 * divisions, joined line series with marks, bars, marker and spec lines, captions, and how far
 * printed labels reach past the plot. Every function reads the model as const; positions come from
 * DataToPixel and texts from the model's label formats, so its scales and formats must be computed
 * first. LineWalk walks a line series with one of three joining rules, chosen by range mode and by
 * whether the series is the processed one. Captions are wrapped by a text-width callback and set
 * at the bottom of the picture.
 */
#include "plot/Singleplotrules.h"

#include <algorithm>
#include <cmath>

#include "framework/utils/Mathutils.h"
#include "framework/utils/Stringutils.h"
#include "plot/Seriesstats.h"

namespace PlotLayout {

namespace {

constexpr std::uint32_t Red = 0x0000FF;
// Gap and extension used when the record sets none, in X units.
constexpr double NoRangeLimit = 9999.0;

std::size_t Index(std::int32_t i)
{
    return static_cast<std::size_t>(i);
}

// Gives ny + 1 evenly spaced values from Ymin to Ymax with their labels; ny is at least 1 from
// DivisionCounts. For example, 0 to 10 with ny 4 gives 0, 2.5, 5, 7.5 and 10, the two ends marked
// as edges.
std::vector<AxisDivision> YDivisions(const SinglePlotModel& plot, std::int32_t ny)
{
    const PlotScale& s = plot.Scale;
    std::vector<AxisDivision> out;
    for (std::int32_t k = 0; k <= ny; ++k) {
        AxisDivision d;
        d.Value = s.Ymin + k * (s.Ymax - s.Ymin) / ny;
        d.Pixel = plot.DataToPixel(s.Xmin, d.Value).Y;
        d.Text = plot.FormatYLabel(d.Value);
        d.Edge = k == 0 || k == ny;
        out.push_back(d);
    }
    return out;
}

// Printing uses 2 X and 4 Y divisions per inch. On screen there is one per 60 pixels across and 30
// down, so a 600 by 300 plot gives 10 each. Neither count falls below one.
void DivisionCounts(const SinglePlotModel& plot, bool printing, std::int32_t ppi, std::int32_t& nx, std::int32_t& ny)
{
    const PlotScale& s = plot.Scale;
    if (printing && ppi > 0) {
        nx = RoundPixel(s.PlotWidth * 2.0 / ppi);
        ny = RoundPixel(s.PlotHeight * 4.0 / ppi);
    } else {
        nx = RoundPixel(s.PlotWidth / 60.0);
        ny = RoundPixel(s.PlotHeight / 30.0);
    }
    nx = std::max(nx, 1);
    ny = std::max(ny, 1);
}

// Range-mode lookups of the plot record.
struct Ranges {
    const single_plot_parms_struct* record = nullptr;
    std::int32_t count = 0;

    explicit Ranges(const single_plot_parms_struct* r) : record(r)
    {
        // The range count is clamped to 0..MaxPlotRanges so the lookups stop there.
        if (record && record->RangeCount)
            count = std::clamp(*record->RangeCount, 0, MaxPlotRanges);
    }
    bool Contains(std::int32_t k, double x) const
    {
        // Both ends must be set, and the range includes its ends.
        const auto& start = record->RangeStarts[Index(k)];
        const auto& end = record->RangeEnds[Index(k)];
        return start && end && *start <= x && x <= *end;
    }
    double DefaultGap() const
    {
        // Range 0 holds the defaults.
        return record && record->RangeGaps[0] ? *record->RangeGaps[0] : NoRangeLimit;
    }
    double DefaultExtension() const
    {
        return record && record->RangeExtensions[0] ? *record->RangeExtensions[0] : NoRangeLimit;
    }
    double Gap(double x, double previous) const
    {
        // Scans every range, 0 included, and the last one holding x wins, an unset gap there
        // meaning NoRangeLimit. previous stands when no range holds x.
        double gap = previous;
        for (std::int32_t k = 0; k < count; ++k)
            if (Contains(k, x))
                gap = record->RangeGaps[Index(k)] ? *record->RangeGaps[Index(k)] : NoRangeLimit;
        return gap;
    }
    double Extension(double x, double previous) const
    {
        // Works as Gap does, but from range 1, since range 0's extension is the default.
        double extension = previous;
        for (std::int32_t k = 1; k < count; ++k)
            if (Contains(k, x))
                extension = record->RangeExtensions[Index(k)] ? *record->RangeExtensions[Index(k)] : NoRangeLimit;
        return extension;
    }
    // An unset slope or intercept counts as 0.
    double Value(const std::optional<double>& v) const { return v ? *v : 0.0; }
};

// One series joined into lines: its points' statuses, the pens, and the marks drawn directly.
struct LineWalk {
    // An absent value breaks the line as another status does: below every status.
    static constexpr auto absent = static_cast<ObservationStatus>(-1);
    static constexpr ObservationStatus good = ObservationStatus::Good;

    // References into the model's current view and the caller's layout; a walk lives only inside
    // LayoutLineSeries.
    const SinglePlotModel& plot;
    const PlotSampleView& v;
    const LineSeriesOptions& options;
    LineSeriesLayout& layout;
    const std::span<const double>& X;
    const std::span<const double>& Y;
    // Collects the joined lines with their pens, mapped through the model's scale.
    Gui::PlotLineAggregrator lines;
    const std::uint32_t pen;
    const std::uint32_t interpolation;
    const Ranges ranges;
    const single_plot_parms_struct* record;

    LineWalk(const SinglePlotModel& p, std::int32_t series, const LineSeriesOptions& o, LineSeriesLayout& l)
        : plot(p), v(p.Current), options(o), layout(l), X(v.X), Y(v.Y[Index(series)]), lines(&p.Scale),
          pen(o.SeriesColour), interpolation(o.InterpolationColour), ranges(p.Record), record(p.Record)
    {
    }

    ObservationStatus Status(std::int32_t i) const { return IsAbsentValue(Y[Index(i)]) ? absent : v.Status[Index(i)]; }

    void Cross()
    {
        // Places a cross at the pen's last point, only when points are plotted.
        if (options.PlotPoints)
            layout.Marks.push_back({DirectMark::Kind::Cross, pen, lines.Pixel(), 0});
    }

    void Restart(std::int32_t i)
    {
        // Starts a new line at sample i and records its pixel, so a point with no joined neighbour
        // still shows.
        lines.MoveTo(X[Index(i)], Y[Index(i)], pen);
        layout.Marks.push_back({DirectMark::Kind::Pixel, pen, lines.Pixel(), 0});
    }

    // The processed series runs from its first to its last good point, led in along the
    // fitted line before it; a range series starts at its first value, any other at a good one.
    void StartLine(bool processed, std::int32_t n, std::int32_t& first, std::int32_t& last, double& extension)
    {
        // The first and last good samples bound the walk. With none good, first ends at n - 1 and
        // last at 0, so the loop draws nothing. The lead-in starts extension units before the
        // first good X: extension 5 and X 100 start it at 95.
        if (processed) {
            first = 0;
            while (first < n - 1 && Status(first) != good)
                ++first;
            last = n - 1;
            while (last > 0 && Status(last) != good)
                --last;
            if (!IsAbsentValue(Y[Index(first)])) {
                extension = ranges.Extension(X[Index(first)], extension);
                const double x0 = X[Index(first)] - extension;
                lines.MoveTo(x0, ranges.Value(record->SlopeBefore) * x0 + ranges.Value(record->InterceptBefore),
                             interpolation);
                lines.LineTo(X[Index(first)], Y[Index(first)], interpolation);
                Cross();
            }
        } else if (options.RangeMode) {
            // Range-mode series start at their first value whatever its status.
            if (!IsAbsentValue(Y[0])) {
                lines.MoveTo(X[0], Y[0], pen);
                Cross();
            }
        } else if (Status(0) == good) {
            lines.MoveTo(X[0], Y[0], pen);
            Cross();
        }
    }

    // Only good points are joined.
    bool JoinGood(std::int32_t i, double x, double y, ObservationStatus s, ObservationStatus p)
    {
        // Good after good joins, and good after anything else starts a new line; a point that is
        // not Good draws nothing and breaks the line.
        if (s == good && p == good) {
            lines.LineTo(x, y, pen);
            return true;
        } else if (s == good) {
            Restart(i);
            return true;
        }
        return false;
    }

    // Every point of a used status is joined.
    bool JoinUsed(std::int32_t i, double x, double y, ObservationStatus s, ObservationStatus p)
    {
        // Statuses below NotUsed, absent values included, draw nothing and break the line; the
        // next used point restarts it.
        if (s < ObservationStatus::NotUsed) {
            return false;
        } else if (p < ObservationStatus::NotUsed) {
            Restart(i);
        } else {
            lines.LineTo(x, y, pen);
        }
        return true;
    }

    // Good neighbours within the range's gap are joined, a point after others in the
    // interpolation colour; a gap or a bad point gets its red mark.
    bool JoinProcessed(std::int32_t i, double x, double y, ObservationStatus s, ObservationStatus p, double& gap,
                       std::int32_t& lastUsed, std::int32_t minRow)
    {
        bool drawn = false;
        gap = ranges.Gap(x, gap);
        // Good neighbours no farther apart than the gap join in the series pen.
        if (p == good && s == good && x - X[Index(i - 1)] <= gap) {
            lines.LineTo(x, y, pen);
            drawn = true;
        } else if (p < good || s < good || (p == good && s == good)) {
            if (s >= good) {
                Restart(i);
                drawn = true;
            }
        } else {
            // Reached when neither status is below Good and they are not both Good, so one lies
            // above Good.
            lines.LineTo(x, y, interpolation);
            drawn = true;
        }
        // A red mark on the Ymin row runs from 3 pixels left of the last used point (past a gap)
        // or of this point (a bad one) to 6 past this point. For example, gap 10, last used X 100
        // and x 115 mark the stretch from 100 to 115.
        const bool beyondGap = x - X[Index(lastUsed)] > gap;
        if (s < good || beyondGap) {
            const std::int32_t column = plot.DataToPixel(x, plot.Scale.Ymin).X;
            const std::int32_t from =
                beyondGap ? plot.DataToPixel(X[Index(lastUsed)], plot.Scale.Ymin).X - 3 : column - 3;
            layout.Marks.push_back({DirectMark::Kind::GapLine, Red, {from, minRow}, column + 6});
        }
        // Only points at or above Good count as used for the next gap test.
        if (s >= good)
            lastUsed = i;
        return drawn;
    }

    // The processed series is led out along the fitted line after its last good point.
    void EndProcessed(std::int32_t last, double& extension)
    {
        // The lead-out ends extension units after the last good X, on SlopeAfter times x plus
        // InterceptAfter.
        extension = ranges.Extension(X[Index(last)], extension);
        const double x1 = X[Index(last)] + extension;
        lines.MoveTo(X[Index(last)], Y[Index(last)], interpolation);
        lines.LineTo(x1, ranges.Value(record->SlopeAfter) * x1 + ranges.Value(record->InterceptAfter), interpolation);
    }
};

}  // namespace

std::int32_t RoundPixel(double value)
{
    // Rounds to the nearest whole pixel.
    return static_cast<std::int32_t>(Utils::RoundToDecimals(value, 0));
}

AxisLayout LayoutLineAxes(const SinglePlotModel& plot, bool printing, std::int32_t pixelsPerInch, bool xByShot)
{
    AxisLayout layout;
    std::int32_t nx = 1, ny = 1;
    DivisionCounts(plot, printing, pixelsPerInch, nx, ny);
    const bool byShot = xByShot && !plot.ShotList.empty();
    const PlotScale& s = plot.Scale;
    if (byShot) {
        // No more divisions than the shots in view (a zoomed axis shows only some of them).
        std::int32_t shown = 0;
        for (const shot_summary_struct& shot : plot.ShotList)
            shown += shot.key >= s.Xmin + plot.XOffset && shot.key <= s.Xmax + plot.XOffset;
        // shown - 1 divisions put about one tick per shot, so 4 shots in view cap 10 divisions at
        // 3; the count never falls below 1.
        nx = std::max(1, std::min(nx, shown - 1));
    }
    layout.XDivisionCount = nx;
    layout.YDivisionCount = ny;
    // An empty X range divides a span of 1.
    const double span = s.Xmax == s.Xmin ? 1.0 : s.Xmax - s.Xmin;
    // Enough decimals to tell the divisions of a zoomed axis apart.
    const double step = std::abs(span) / nx;
    // Decimals are the ceiling of -log10(step), at most 6: a step of 0.25 gives 1 and 0.01 gives
    // 2, the 1e-9 keeping exact powers of ten from rounding up. Steps of 1 or more show none.
    const std::int32_t decimals = step >= 1.0 || step <= 0.0 ? 0 : std::min(6, static_cast<std::int32_t>(std::ceil(-Utils::CheckedLog10(step) - 1e-9)));
    std::string lastText;
    for (std::int32_t k = 0; k <= nx; ++k) {
        AxisDivision d;
        d.Value = s.Xmin + k * span / nx;
        d.Pixel = plot.DataToPixel(d.Value, s.Ymin).X;
        if (byShot)
            d.Text = FormatShotNumber(plot.ShotList[Index(FindNearestShot(plot.ShotList, d.Value + plot.XOffset))], 0);
        else
            d.Text = Utils::FormatFixedDot(d.Value, decimals);
        // Two divisions nearest one shot (or one rounded value) keep the tick, not the label.
        if (d.Text == lastText)
            d.Text.clear();
        else
            lastText = d.Text;
        d.Edge = k == 0 || k == nx;
        layout.X.push_back(d);
    }
    layout.Y = YDivisions(plot, ny);
    return layout;
}

AxisLayout LayoutBarAxes(const SinglePlotModel& plot, bool printing, std::int32_t pixelsPerInch)
{
    AxisLayout layout;
    std::int32_t nx = 1, ny = 1;
    DivisionCounts(plot, printing, pixelsPerInch, nx, ny);
    // Bars get Y divisions only; their X labels come one per shot from LayoutBarXLabels.
    layout.YDivisionCount = ny;
    layout.Y = YDivisions(plot, ny);
    return layout;
}

std::vector<TextPlace> LayoutBarXLabels(const SinglePlotModel& plot, std::int32_t labelTop,
                                        const TextWidthFunction& textWidth)
{
    std::vector<TextPlace> out;
    // Makes one label per sample that has a shot, centred on the sample's bound X. A label
    // starting within two spaces of the last kept one is dropped.
    const std::int32_t n = std::min<std::int32_t>(plot.Base.Count, static_cast<std::int32_t>(plot.ShotList.size()));
    const std::int32_t spaces = textWidth("  ");
    std::int32_t previousEnd = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        TextPlace label;
        label.Text = FormatShotNumber(plot.ShotList[Index(i)], 0);
        const std::int32_t width = textWidth(label.Text);
        label.X = plot.DataToPixel(plot.Base.X[Index(i)], plot.Scale.Ymin).X - width / 2;
        label.Y = labelTop;
        if (!out.empty() && label.X <= previousEnd + spaces)
            continue;
        previousEnd = label.X + width;
        out.push_back(label);
    }
    return out;
}

float OverlayColourFraction(const SinglePlotModel& plot)
{
    // Gives the overlay's share of the colour range (overlay 2 of 4 gives 0.5), or -1 without
    // overlays.
    if (plot.OverlayList.empty())
        return -1.0f;
    return static_cast<float>(plot.OverlayNumber) / static_cast<float>(plot.OverlayList.size());
}

LineSeriesLayout LayoutLineSeries(const SinglePlotModel& plot, std::int32_t series, const LineSeriesOptions& options)
{
    LineSeriesLayout layout;
    const PlotSampleView& v = plot.Current;
    const std::int32_t n = v.Count;
    // Fewer than 3 samples give only a message; a series outside the plot gives an empty layout
    // without one.
    if (n < 3) {
        layout.Message = TooFewLinePointsMessage;
        return layout;
    }
    if (!plot.IsSeries(series) || Index(series) >= v.Y.size())
        return layout;
    LineWalk walk(plot, series, options, layout);

    // Only the processed series in range mode gets the lead-in, gap and lead-out rules.
    const bool processed = options.RangeMode && series == plot.ProcessedSeries;
    std::int32_t first = 0;
    std::int32_t last = n - 1;
    double extension = walk.ranges.DefaultExtension();
    const single_plot_parms_struct* record = plot.Record;
    walk.StartLine(processed, n, first, last, extension);

    double gap = walk.ranges.DefaultGap();
    std::int32_t lastUsed = first;
    // Gap marks sit on the row of Ymin.
    const std::int32_t minRow = plot.DataToPixel(plot.Scale.Xmin, plot.Scale.Ymin).Y;
    for (std::int32_t i = first + 1; i <= last; ++i) {
        const double x = walk.X[Index(i)];
        const double y = walk.Y[Index(i)];
        const ObservationStatus s = walk.Status(i);
        const ObservationStatus p = walk.Status(i - 1);
        bool drawn = false;
        // Each sample is judged against the one before; the rule in use reports whether it drew,
        // which adds the point's cross.
        if (!options.RangeMode)
            drawn = walk.JoinGood(i, x, y, s, p);
        else if (!processed)
            drawn = walk.JoinUsed(i, x, y, s, p);
        else
            drawn = walk.JoinProcessed(i, x, y, s, p, gap, lastUsed, minRow);
        if (drawn)
            walk.Cross();
    }

    // The lead-out is drawn only from a present last value.
    if (processed && last >= 0 && !IsAbsentValue(walk.Y[Index(last)]))
        walk.EndProcessed(last, extension);
    // Lines left with no points are dropped.
    for (const auto& line : walk.lines.Lines())
        if (!line.Points.empty())
            layout.Lines.push_back(line);

    if (options.RangeMode && record && record->StatusLegend) {
        static const char* const legends[] = {"Used", "Used", "Rejected", "Globally Rejected", "Auto-rejected",
                                              "Used", "Used"};
        // Only legend codes 2 to 4 name a status; any other code shows none.
        const std::int32_t code = *record->StatusLegend;
        if (code >= 2 && code <= 4)
            layout.Legend = legends[code];
    }
    return layout;
}

BarSeriesLayout LayoutBarSeries(const SinglePlotModel& plot, std::int32_t series, bool goodBad,
                                std::uint32_t seriesColour)
{
    BarSeriesLayout layout;
    const PlotSampleView& v = plot.Current;
    if (v.Count < 2) {
        layout.Message = TooFewBarPointsMessage;
        return layout;
    }
    if (!plot.IsSeries(series) || Index(series) >= v.Y.size())
        return layout;
    const std::int32_t w = plot.BarHalfWidth();
    // Bars are 2c - 2 pixels wide around the sample's X. For example, a half width of 25 gives c =
    // 12 and 22 pixels.
    const std::int32_t c = (w - 1) / 2;
    for (std::int32_t i = 0; i < v.Count; ++i) {
        const double value = v.Y[Index(series)][Index(i)];
        // Only Good samples with a value draw.
        if (v.Status[Index(i)] != ObservationStatus::Good || IsAbsentValue(value))
            continue;
        BarRect bar;
        double top = value;
        // Good/bad bars are all height 1: green for a nonzero value, red for zero.
        if (goodBad) {
            bar.PenColour = value != 0.0 ? 0x00FF00u : Red;
            top = 1.0;
        } else {
            // Plain bars skip zeros, which would have no height.
            if (value == 0.0)
                continue;
            bar.PenColour = seriesColour;
        }
        const PixelPoint p0 = plot.DataToPixel(v.X[Index(i)], 0.0);
        const PixelPoint p1 = plot.DataToPixel(v.X[Index(i)], top);
        bar.Left = p0.X - c + 1;
        bar.Top = p0.Y - 1;
        bar.Right = p1.X + c - 1;
        bar.Bottom = p1.Y + 1;
        layout.Bars.push_back(bar);
    }
    return layout;
}

std::vector<MarkerLayout> LayoutMarkers(const SinglePlotModel& plot, std::int32_t labelLift,
                                        const TextWidthFunction& textWidth)
{
    std::vector<MarkerLayout> out;
    if (!plot.Record)
        return out;
    const PlotScale& s = plot.Scale;
    for (const PlotMarker& marker : plot.Record->Markers) {
        MarkerLayout m;
        // Each marker is a vertical line from Ymax down to Ymin at its X, labelled labelLift above
        // the bottom.
        const PixelPoint top = plot.DataToPixel(marker.X, s.Ymax);
        const PixelPoint bottom = plot.DataToPixel(marker.X, s.Ymin);
        m.X = top.X;
        m.TopY = top.Y;
        m.BottomY = bottom.Y;
        const std::int32_t width = textWidth(marker.Label);
        m.Label.Text = marker.Label;
        // Alignment 0 ends the label at the line, 2 starts it there, and anything else centres it.
        m.Label.X = marker.Alignment == 0 ? m.X - width : marker.Alignment == 2 ? m.X : m.X - width / 2;
        m.Label.Y = bottom.Y - labelLift;
        out.push_back(m);
    }
    return out;
}

std::vector<PlotSpecLine> LayoutPlotSpecs(const SinglePlotModel& plot, std::int32_t textHeightX)
{
    std::vector<PlotSpecLine> out;
    const std::int32_t k = static_cast<std::int32_t>(plot.PlotSpecs.size());
    const PlotScale& s = plot.Scale;
    for (std::int32_t i = 0; i < k; ++i) {
        const PlotSpec& spec = plot.PlotSpecs[Index(i)];
        // Each spec gives two horizontal lines across the plot that share its index and colour
        // share i / k. Each is labelled with one decimal, 2 pixels right and one text height
        // above.
        for (const double value : {spec.First, spec.Second}) {
            PlotSpecLine line;
            line.Pair = i;
            line.ColourFraction = static_cast<float>(i) / static_cast<float>(k);
            const PixelPoint left = plot.DataToPixel(s.Xmin, value);
            line.X1 = left.X;
            line.X2 = plot.DataToPixel(s.Xmax, value).X;
            line.Y = left.Y;
            line.Label = {left.X + 2, left.Y - textHeightX, Utils::FormatFixedDot(value, 1)};
            out.push_back(line);
        }
    }
    return out;
}

std::string CaptionTitle(const SinglePlotModel& plot, const std::vector<std::string>& plotNames)
{
    auto name = [&](std::int32_t p) {
        // A plot index outside the names gives an empty name.
        return p >= 0 && Index(p) < plotNames.size() ? plotNames[Index(p)] : std::string();
    };
    const std::string own = name(plot.PlotIndex);
    // The first set flag names the derived series. A comparison partner is named only when none of
    // these is set, and raw minus processed adds no suffix.
    if (plot.Flags.ROC)
        return own + " ROC";
    if (plot.Flags.Acc)
        return own + " Acc";
    if (plot.Flags.Delta)
        return own + " Delta";
    if (plot.Flags.PolyD)
        return own + " PolyD";
    if (plot.ComparisonPartner < 0)
        return own;
    return own + " Vs. " + name(plot.ComparisonPartner);
}

namespace {

std::int32_t CaptionCentre(const SinglePlotModel& plot)
{
    return plot.ImageWidth / 2 + plot.Scale.PixelOffsetX;
}

// One part of a caption line and the swatch before it, when it has one.
struct CaptionPart {
    std::string Text;
    bool Swatch = false;
    // The plot-name parts use -1 and set OverlayFraction instead.
    std::int32_t Series = -1;
    float OverlayFraction = 0.0f;
};

// A caption row: its parts joined into one text, or each a text of its own.
struct CaptionRow {
    std::vector<CaptionPart> Parts;
    // Each part becomes its own text at its own x instead of one joined text.
    bool Separate = false;
};

// The parts set on lines no wider than the width (a part alone on its line may be wider),
// from the top given, each line centred.
void PlaceCaptionLines(const std::vector<CaptionRow>& rows, std::int32_t width, std::int32_t centre, std::int32_t top,
                       std::int32_t h, const TextWidthFunction& textWidth, CaptionLayout& layout)
{
    std::vector<CaptionRow> lines;
    for (const CaptionRow& row : rows) {
        lines.push_back({{}, row.Separate});
        std::string text;
        for (const CaptionPart& part : row.Parts) {
            // A part moves to a new line when adding it would pass the width, unless the line is
            // still empty, so an over-wide part stands alone. Every row starts a new line.
            if (!lines.back().Parts.empty() && textWidth(text + part.Text) > width) {
                lines.push_back({{}, row.Separate});
                text.clear();
            }
            lines.back().Parts.push_back(part);
            text += part.Text;
        }
    }
    std::int32_t y = top;
    for (const CaptionRow& row : lines) {
        const std::vector<CaptionPart>& line = row.Parts;
        const bool separateParts = row.Separate;
        std::string text;
        for (const CaptionPart& part : line)
            text += part.Text;
        // Each line is centred on the given centre, and the next one sits h lower.
        const std::int32_t left = centre - textWidth(text) / 2;
        if (!separateParts)
            layout.Texts.push_back({left, y, text});
        // Each swatch where its part begins.
        std::string before;
        for (const CaptionPart& part : line) {
            const std::int32_t x = left + textWidth(before);
            if (separateParts)
                layout.Texts.push_back({x, y, part.Text});
            if (part.Swatch)
                layout.Swatches.push_back({x, y, h, part.Series, part.OverlayFraction});
            before += part.Text;
        }
        y += h;
    }
}

std::int32_t WrappedLineCount(const std::vector<CaptionRow>& rows, std::int32_t width,
                              const TextWidthFunction& textWidth)
{
    CaptionLayout probe;
    // A dry run with centre 0, top 0 and height 1, only to count the wrapped lines.
    PlaceCaptionLines(rows, width, 0, 0, 1, textWidth, probe);
    return CaptionLineCount(probe);
}

CaptionLayout PlaceCaption(const SinglePlotModel& plot, const std::vector<CaptionRow>& rows, std::int32_t h,
                           const TextWidthFunction& textWidth)
{
    CaptionLayout layout;
    const std::int32_t lines = WrappedLineCount(rows, plot.ImageWidth, textWidth);
    // The caption is aligned to the bottom: a 400-pixel picture with 3 lines of 15 starts it 355
    // below the pixel offset.
    const std::int32_t top = plot.Scale.PixelOffsetY + plot.ImageHeight - lines * h;
    PlaceCaptionLines(rows, plot.ImageWidth, CaptionCentre(plot), top, h, textWidth, layout);
    return layout;
}

}  // namespace

std::int32_t CaptionLineCount(const CaptionLayout& layout)
{
    // Lines are counted by distinct text tops, so a line with no text is not counted.
    std::vector<std::int32_t> tops;
    for (const TextPlace& text : layout.Texts)
        if (std::find(tops.begin(), tops.end(), text.Y) == tops.end())
            tops.push_back(text.Y);
    return static_cast<std::int32_t>(tops.size());
}

CaptionLayout LayoutStatsCaption(const SinglePlotModel& plot, const std::vector<std::string>& plotNames,
                                 const std::vector<std::string>& seriesNames, std::int32_t h,
                                 const TextWidthFunction& textWidth)
{
    std::vector<CaptionPart> stats;
    if (plot.Record) {
        for (const std::int32_t j : plot.Record->Attributes.SelectedSeries) {
            if (!plot.IsSeries(j) || Index(j) >= plot.Stats.size())
                continue;
            const std::string mean = plot.FormatValue(plot.Stats[Index(j)].mean);
            const std::string sd = plot.FormatValue(plot.Stats[Index(j)].standardDeviation);
            // Raw minus processed puts the same difference in every series, so a single part for
            // the first valid selected series stands for them all.
            if (plot.Flags.RawMinusProcessed) {
                stats = {{"     Raw - Processed Mean: " + mean + " SD: " + sd + "  ", true, j}};
                break;
            }
            const std::string name = Index(j) < seriesNames.size() ? seriesNames[Index(j)] : std::string();
            stats.push_back({"     " + name + " Mean: " + mean + " SD: " + sd + "  ", true, j});
        }
    }
    // An empty part still yields an empty text, so the stats row keeps its line.
    if (stats.empty())
        stats.push_back({});
    // Two rows: the title, then the stats parts.
    return PlaceCaption(plot, {{{{CaptionTitle(plot, plotNames)}}}, {stats}}, h, textWidth);
}

CaptionLayout LayoutSeriesCaptions(const SinglePlotModel& plot, const std::vector<std::string>& plotNames,
                                   const std::vector<std::string>& seriesNames, std::int32_t h,
                                   const TextWidthFunction& textWidth)
{
    auto name = [&](std::int32_t p) {
        return p >= 0 && Index(p) < plotNames.size() ? plotNames[Index(p)] : std::string();
    };
    // The plot's own part takes fraction 0 and overlay i takes (i + 1) / count, so two overlays
    // give 0.5 and 1.
    std::vector<CaptionPart> plots = {{"     " + name(plot.PlotIndex) + "  ", true, -1, 0.0f}};
    const auto c = static_cast<float>(plot.OverlayList.size());
    for (std::size_t i = 0; i < plot.OverlayList.size(); ++i)
        plots.push_back({"     " + name(plot.OverlayList[i]) + "  ", true, -1, static_cast<float>(i + 1) / c});
    std::vector<CaptionPart> names;
    if (plot.Record)
        for (const std::int32_t j : plot.Record->Attributes.SelectedSeries)
            if (j >= 0 && Index(j) < seriesNames.size())
                names.push_back({seriesNames[Index(j)] + "  "});
    if (!names.empty())
        names.back().Text.resize(names.back().Text.size() - 2);
    else
        names.push_back({});
    // The plot names are texts of their own, each after its swatch.
    return PlaceCaption(plot, {{plots, true}, {names}}, h, textWidth);
}

LabelOverhang PrintedLabelOverhang(const SinglePlotModel& plot, std::int32_t pixelsPerInch, bool xByShot,
                                   std::int32_t yLabelGap, const TextWidthFunction& textWidth)
{
    // Measures how far printed labels reach left of the plot's left edge and right of its right
    // edge, using the same layouts the print draws.
    LabelOverhang overhang;
    const PlotScale& s = plot.Scale;
    const std::int32_t left = plot.DataToPixel(s.Xmin, s.Ymin).X;
    const std::int32_t right = plot.DataToPixel(s.Xmax, s.Ymin).X;
    const bool bars = plot.PlotType == 1 || plot.PlotType == 2;
    const AxisLayout axes = bars ? LayoutBarAxes(plot, true, pixelsPerInch)
                                 : LayoutLineAxes(plot, true, pixelsPerInch, xByShot);
    // Y labels, with their gap, count on the left except for a framed bar plot.
    if (!bars || !plot.BoxFrame)
        for (const AxisDivision& d : axes.Y)
            overhang.Left = std::max(overhang.Left, yLabelGap + textWidth(d.Text));
    std::vector<TextPlace> xLabels;
    // Bar labels are placed as LayoutBarXLabels places them; line-axis labels are centred on their
    // ticks.
    if (bars) {
        xLabels = LayoutBarXLabels(plot, 0, textWidth);
    } else {
        for (const AxisDivision& d : axes.X)
            xLabels.push_back({d.Pixel - textWidth(d.Text) / 2, 0, d.Text});
    }
    for (const TextPlace& label : xLabels) {
        // A label starting left of the left edge, or ending past the right one, widens that side's
        // overhang.
        overhang.Left = std::max(overhang.Left, left - label.X);
        overhang.Right = std::max(overhang.Right, label.X + textWidth(label.Text) - right);
    }
    return overhang;
}

}  // namespace PlotLayout

/*
 * Validates multiplot parameters and edits the count and value fields of a single plot's
 * attributes. CheckMultiplotParms runs its checks in a fixed order and returns the message of the
 * first that fails, or an empty string when all pass. The attribute helpers reset scale values,
 * copy list sizes into count fields and cap those counts.
 */
#include "plot/Multiplotdefinitions.h"

#include <algorithm>

#include "framework/utils/Stringutils.h"

namespace {

constexpr std::int32_t MaxPlotCount = 50000;
constexpr std::int32_t MaxSeriesCount = 10;

// Empty (absent) or one entry per plot.
template <typename Vector>
bool AbsentOrPerPlot(const Vector& v, std::size_t plots)
{
    // With 3 plots, sizes 0 and 3 pass and 2 fails.
    return v.empty() || v.size() == plots;
}

}  // namespace

std::string CheckMultiplotParms(const multiplot_parms_struct& parms)
{
    using Utils::FormatText;
    const std::int32_t p = parms.PlotCount;
    const std::int32_t s = parms.SeriesCount;
    // Counts are checked before anything is indexed.
    if (p < 1 || p > MaxPlotCount)
        return FormatText("Plot count %d is outside 1 to %d", p, MaxPlotCount);
    if (s < 1 || s > MaxSeriesCount)
        return FormatText("Series count %d is outside 1 to %d", s, MaxSeriesCount);
    if (!parms.Arrays)
        return "The plot data arrays are missing";
    const MultiplotArrays& a = *parms.Arrays;
    const auto plots = static_cast<std::size_t>(p);
    // These size checks must come before the loop, which indexes every per-plot vector by plot
    // number.
    if (a.PointCounts.size() != plots)
        return FormatText("%zu point counts for %d plots", a.PointCounts.size(), p);
    if (a.YValues.size() != plots)
        return FormatText("Y values for %zu plots, expected %d", a.YValues.size(), p);
    if (!AbsentOrPerPlot(a.XValues, plots))
        return FormatText("X values for %zu plots, expected %d", a.XValues.size(), p);
    if (!AbsentOrPerPlot(a.Statuses, plots))
        return FormatText("Statuses for %zu plots, expected %d", a.Statuses.size(), p);
    if (!AbsentOrPerPlot(a.NominalValues, plots))
        return FormatText("%zu nominal values for %d plots", a.NominalValues.size(), p);
    if (!AbsentOrPerPlot(a.FlaggedCounts, plots))
        return FormatText("%zu flagged counts for %d plots", a.FlaggedCounts.size(), p);
    if (!AbsentOrPerPlot(a.PlotTypes, plots))
        return FormatText("%zu plot types for %d plots", a.PlotTypes.size(), p);
    if (!AbsentOrPerPlot(a.FramedPlots, plots))
        return FormatText("%zu box frame flags for %d plots", a.FramedPlots.size(), p);
    if (!AbsentOrPerPlot(a.XStarts, plots))
        return FormatText("%zu X offsets for %d plots", a.XStarts.size(), p);
    for (std::int32_t i = 0; i < p; ++i) {
        // Messages number plots and series from 0.
        const std::int32_t n = a.PointCounts[static_cast<std::size_t>(i)];
        if (n < 0)
            return FormatText("Plot %d has a negative point count %d", i, n);
        const auto count = static_cast<std::size_t>(n);
        const auto& y = a.YValues[static_cast<std::size_t>(i)];
        if (y.size() != static_cast<std::size_t>(s))
            return FormatText("Plot %d has %zu series, expected %d", i, y.size(), s);
        for (std::size_t j = 0; j < y.size(); ++j)
            if (y[j].size() != count)
                return FormatText("Plot %d series %zu has %zu values, expected %d", i, j, y[j].size(), n);
        // Optional X values and statuses, when present, need one entry per point.
        if (!a.XValues.empty() && a.XValues[static_cast<std::size_t>(i)].size() != count)
            return FormatText("Plot %d has %zu X values, expected %d", i,
                              a.XValues[static_cast<std::size_t>(i)].size(), n);
        if (!a.Statuses.empty() && a.Statuses[static_cast<std::size_t>(i)].size() != count)
            return FormatText("Plot %d has %zu statuses, expected %d", i,
                              a.Statuses[static_cast<std::size_t>(i)].size(), n);
    }
    // Names may outnumber plots or series; only too few fail.
    if (parms.PlotNames.size() < plots)
        return FormatText("%zu plot names for %d plots", parms.PlotNames.size(), p);
    if (parms.SeriesNames.size() < static_cast<std::size_t>(s))
        return FormatText("%zu series names for %d series", parms.SeriesNames.size(), s);
    // Point lists are checked only without a common X axis and only when some are given.
    if (!parms.CommonX && !parms.Points.empty() && parms.Points.size() < plots)
        return FormatText("%zu point lists for %d plots", parms.Points.size(), p);
    return {};
}

void ClearAttributeValues(single_plot_attribute_struct& attributes)
{
    // Only the scale and range values are cleared; the series and overlay lists and their counts
    // stay.
    attributes.ScaleBy = 0;
    attributes.ScaleMin = 0.0f;
    attributes.ScaleMax = 0.0f;
    attributes.MeanRange = 0.0f;
    attributes.NominalRange = 0.0f;
    attributes.Reserved1 = 0;
}

void UpdateAttributeCounts(single_plot_attribute_struct& attributes)
{
    // The counts follow the lists' sizes, which can exceed the stored limits that
    // ClampAttributeCounts applies.
    attributes.SelectedCount = static_cast<std::int32_t>(attributes.SelectedSeries.size());
    attributes.OverlayCount = static_cast<std::int32_t>(attributes.OverlayPlots.size());
}

void ClampAttributeCounts(single_plot_attribute_struct& attributes)
{
    // Caps only the counts; the lists keep all their entries.
    attributes.SelectedCount = std::min(attributes.SelectedCount, MaxStoredSelectedSeries);
    attributes.OverlayCount = std::min(attributes.OverlayCount, MaxStoredOverlayPlots);
}

void ClearDerivedSeriesFlags(DerivedSeriesFlags& flags)
{
    // Every flag returns to its default-constructed value.
    flags = DerivedSeriesFlags();
}

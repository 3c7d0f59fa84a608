/*
 * Holds a multiplot plot set apart from its widgets. Load checks a record, copies it into the
 * members, fills in the sample arrays the record lacks, resets every plot record and builds the
 * colour table. The attribute calls hand Data to a PlotAttributesManager, and the page calls move
 * PlotsPerScreen, FirstShownPlot and CurrentPlot to and from MultiplotLayout. StartPage and the
 * page calls depend on PlotCount, which only Load sets.
 */
#include "multiplot/Multiplotmodel.h"

#include <algorithm>
#include <array>

#include "framework/utils/Stringutils.h"
#include "plot/Plotattributesmanager.h"

namespace {

constexpr std::uint32_t clBlack = 0x000000;
constexpr std::uint32_t clMaroon = 0x000080;
constexpr std::uint32_t clGreen = 0x008000;
constexpr std::uint32_t clTeal = 0x808000;
constexpr std::uint32_t clGray = 0x808080;
constexpr std::uint32_t clRed = 0x0000FF;
constexpr std::uint32_t clLime = 0x00FF00;
constexpr std::uint32_t clYellow = 0x00FFFF;
constexpr std::uint32_t clBlue = 0xFF0000;
constexpr std::uint32_t clFuchsia = 0xFF00FF;
constexpr std::uint32_t clAqua = 0xFFFF00;
constexpr std::uint32_t clWhite = 0xFFFFFF;

// ResetColours copies one of these into the first eight colour slots, picked by
// Parms.BrightColours. The words keep red in the low byte, as CanvasRgb reads them.
constexpr std::array<std::uint32_t, 8> BrightSeriesColours = {clLime, clAqua, clYellow, clFuchsia,
                                                              clRed,  clBlue, clGreen,  clGray};
constexpr std::array<std::uint32_t, 8> PlainSeriesColours = {clTeal, clYellow, clFuchsia, clLime,
                                                             clRed,  clMaroon, clGreen,   clBlue};

// The colour menu's entries after the series, in menu order.
constexpr int ColourMenuEntries[6] = {BackgroundColour, GridColour,          CursorColour,
                                      NominalColour,    InterpolationColour, EditColour};

}  // namespace

std::string MultiplotModel::Load(const multiplot_parms_struct& record)
{
    // On a problem the function returns at once and leaves every member as it was.
    std::string problem = CheckMultiplotParms(record);
    if (!problem.empty())
        return problem;
    Parms = record;
    PlotCount = Parms.PlotCount;
    SeriesCount = Parms.SeriesCount;
    MaxPointCount = Parms.MaxPointCount;
    Arrays = Parms.Arrays;

    // Names of the plots there are, trimmed.
    Data.PlotNames.assign(Parms.PlotNames.begin(), Parms.PlotNames.begin() + PlotCount);
    for (std::string& name : Data.PlotNames)
        name = Utils::TrimText(name);
    Data.SeriesNames = Parms.SeriesNames;
    PlotSpecs = Parms.PlotSpecs;
    Points = Parms.Points;
    CommonX = Parms.CommonX;
    XEnd = Parms.XEnd;
    ShotLabels = Parms.ShotLabels;
    TextLabels = Parms.TextLabels;
    // When no point list is given, one common X list is built from plot 0's point count N: numbers
    // 1..N and keys 0..N-1, so N = 3 gives numbers 1, 2, 3 and keys 0, 1, 2.
    if (Points.empty()) {
        CommonX = true;
        std::vector<shot_summary_struct> list(static_cast<std::size_t>(Arrays->PointCounts[0]));
        for (std::size_t i = 0; i < list.size(); ++i) {
            list[i].number = static_cast<std::int32_t>(i + 1);
            list[i].key = static_cast<double>(i);
        }
        Points.push_back(std::move(list));
    }
    FillMissingArrays();
    // An XEnd of 0 counts as not given and becomes plot 0's point count.
    if (XEnd == 0.0)
        XEnd = Arrays->PointCounts[0];
    ResetPlotRecords();
    RangeMode = Parms.RangeMode;
    Data.OwnsData = Parms.OwnsData;
    OpenCount = Parms.OpenCount;

    // These view settings go back to fixed starting values on every Load, whatever they were
    // before.
    PolyDOrder = 5;
    FirstShownPlot = 0;
    CurrentPlot = 0;
    XFormat = "%.1f";
    XByShot = true;
    ProcessedSeries = 0;
    RawSeries = 10;
    // Runs last because it reads SeriesCount and Parms, which are both set by now.
    ResetColours();
    return problem;
}

void MultiplotModel::FillMissingArrays()
{
    // Point count of a plot, taken from the arrays in use at the time of the call.
    const auto counts = [this](std::int32_t plot) {
        return static_cast<std::size_t>(Arrays->PointCounts[static_cast<std::size_t>(plot)]);
    };
    const bool needX = Arrays->XValues.empty();
    const bool needStarts = Arrays->XStarts.empty();
    const bool needStatuses = Arrays->Statuses.empty();
    // When nothing is missing, Arrays keeps pointing at the record's own arrays and nothing is
    // copied.
    if (!needX && !needStarts && !needStatuses)
        return;
    // A fresh copy is made before any change, so the record's shared arrays stay as they were
    // handed over.
    Arrays = std::make_shared<MultiplotArrays>(*Arrays);
    if (needX) {
        Arrays->XValues.resize(static_cast<std::size_t>(PlotCount));
        for (std::int32_t p = 0; p < PlotCount; ++p) {
            auto& x = Arrays->XValues[static_cast<std::size_t>(p)];
            // Each absent X list holds the point indices 0, 1, 2, ... of that plot.
            x.resize(counts(p));
            for (std::size_t j = 0; j < x.size(); ++j)
                x[j] = static_cast<double>(j);
        }
    }
    // This runs after the X fill, so starts come from made-up X values where needed; a plot with
    // no points starts at 0.
    if (needStarts) {
        Arrays->XStarts.resize(static_cast<std::size_t>(PlotCount));
        for (std::int32_t p = 0; p < PlotCount; ++p) {
            const auto& x = Arrays->XValues[static_cast<std::size_t>(p)];
            Arrays->XStarts[static_cast<std::size_t>(p)] = x.empty() ? 0.0 : x.front();
        }
    }
    // Every point of every plot is marked Good.
    if (needStatuses) {
        Arrays->Statuses.resize(static_cast<std::size_t>(PlotCount));
        for (std::int32_t p = 0; p < PlotCount; ++p)
            Arrays->Statuses[static_cast<std::size_t>(p)].assign(counts(p), ObservationStatus::Good);
    }
}

void MultiplotModel::ResetPlotRecords()
{
    // Assigning replaces any records from an earlier Load with default-built ones before the
    // defaults below are set.
    Data.Plots.assign(static_cast<std::size_t>(PlotCount), single_plot_parms_struct());
    for (std::int32_t p = 0; p < PlotCount; ++p) {
        single_plot_parms_struct& plot = Data.Plots[static_cast<std::size_t>(p)];
        plot.Attributes.ScaleBy = SeriesCount;
        plot.Attributes.ScaleMin = -1000.0f;
        plot.Attributes.ScaleMax = 1000.0f;
        plot.Attributes.MeanRange = 100.0f;
        plot.Attributes.NominalRange = 100.0f;
        // Only series 0 is selected; the count update runs after every attribute field above has
        // been set.
        plot.Attributes.SelectedSeries = {0};
        UpdateAttributeCounts(plot.Attributes);
        plot.ReferenceSeries = 0;
        // One zero per series.
        plot.ReferenceHistory.assign(static_cast<std::size_t>(SeriesCount), 0);
        // Markers are copied only for plots the record has marker lists for; the rest keep the
        // default.
        if (static_cast<std::size_t>(p) < Parms.Markers.size())
            plot.Markers = Parms.Markers[static_cast<std::size_t>(p)];
    }
    Data.Overlays.assign(static_cast<std::size_t>(PlotCount), {});
    // Every plot starts with -1 as its partner.
    ComparisonPartners.assign(static_cast<std::size_t>(PlotCount), -1);
    // An index outside 0..PlotCount-1, negative included, turns six decimals on for no plot.
    if (Parms.SixDecimalPlot >= 0 && Parms.SixDecimalPlot < PlotCount)
        Data.Plots[static_cast<std::size_t>(Parms.SixDecimalPlot)].SixDecimals = true;
}

void MultiplotModel::ResetColours()
{
    // Filling black first means series slots past the eight palette colours, and any other unset
    // slot, stay black.
    Colours.fill(clBlack);
    const auto& seriesColours = Parms.BrightColours ? BrightSeriesColours : PlainSeriesColours;
    std::copy(seriesColours.begin(), seriesColours.end(), Colours.begin());
    Colours[InterpolationColour] = clRed;
    Colours[EditColour] = clWhite;
    Colours[NominalColour] = clRed;
    Colours[CursorColour] = clGray;
    Colours[GridColour] = clGray;
    Colours[BackgroundColour] = clBlack;
    // The named colours also sit right after the series, in menu order.
    for (int k = 0; k < 6; ++k)
        Colours[static_cast<std::size_t>(SeriesCount + k)] = Colours[static_cast<std::size_t>(ColourMenuEntries[k])];
}

void MultiplotModel::ReadSettings(const ScreenWorkArea& workArea)
{
    // Reads into Parms and the stored window placement; the work area is passed on to the reader.
    MultiplotParmsFile::Read(Parms, workArea, &StoredWindow);
}

void MultiplotModel::StartPage()
{
    FirstShownPlot = 0;
    CurrentPlot = 0;
    // Both the plot cursor and the page go back to the first plot.
    PlotsPerScreen = MultiplotLayout::ClampPlotsPerScreen(Parms.NumVizPlots, PlotCount);
}

bool MultiplotModel::LoadAttributes()
{
    PlotAttributesManager attributes(&Data);
    AttributesLoaded = attributes.Load(Parms.AttributePath, PlotCount, SeriesCount);
    // A single overlay list as long as PlotCount or longer clears every plot's list, not just that
    // one.
    for (const auto& overlays : Data.Overlays) {
        if (static_cast<std::int32_t>(overlays.size()) >= PlotCount) {
            for (auto& list : Data.Overlays)
                list.clear();
            break;
        }
    }
    Data.CsvFolder = Parms.CsvFolder;
    return AttributesLoaded;
}

void MultiplotModel::SaveAttributes()
{
    PlotAttributesManager attributes(&Data);
    attributes.Save(Parms.AttributePath, PlotCount);
}

// Packs the count, page size, first shown plot and current plot, in that order, for
// MultiplotLayout.
MultiplotLayout::Page MultiplotModel::Page() const { return {PlotCount, PlotsPerScreen, FirstShownPlot, CurrentPlot}; }

void MultiplotModel::SetPage(const MultiplotLayout::Page& page)
{
    PlotsPerScreen = page.PlotsPerScreen;
    FirstShownPlot = page.FirstShownPlot;
    CurrentPlot = page.CurrentPlot;
}

MultiplotLayout::NavigationButtons MultiplotModel::Navigation() const
{
    return MultiplotLayout::NavigationStates(Page());
}

std::int32_t MultiplotModel::MaxPlotWidth() const { return MultiplotLayout::MaxPlotWidth(MaxPointCount); }

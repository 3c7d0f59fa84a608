#pragma once
// The records through which a plot builder hands stacked time-series plots to the multiplot
// window, the window keeps its plots, and per-plot display settings reach the attribute file.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/utils/Definitions.h"
#include "model/Shotsummary.h"
#include "model/Tessordefinitions.h"

// A vertical marker line of a plot.
struct PlotMarker {
    double X = 0.0;
    std::string Label;
    // 0: the label ends at the line; 2: it starts at the line; anything else: centred.
    std::int32_t Alignment = 1;

    PlotMarker() = default;
    PlotMarker(double x, std::string label, std::int32_t alignment = 1)
        : X(x), Label(std::move(label)), Alignment(alignment)
    {
    }
};

// A pair of horizontal reference lines, each labelled with its value.
struct PlotSpec {
    double First = 0.0;
    double Second = 0.0;

    PlotSpec() = default;
    PlotSpec(double first, double second) : First(first), Second(second) {}
};

// The sample arrays of a plot set. Every per-plot vector has P entries or is empty (an
// absent optional array); plot p's X, status and Y vectors hold PointCounts[p] values.
// Records that are copies of one another share one object; the last holder frees it.
struct MultiplotArrays {
    std::vector<std::int32_t> PointCounts;                // P
    std::vector<std::vector<double>> XValues;             // P x n, optional
    std::vector<std::vector<std::vector<double>>> YValues;  // P x S x n
    std::vector<std::vector<ObservationStatus>> Statuses;  // P x n, optional
    std::vector<double> NominalValues;                    // P, optional
    std::vector<std::int32_t> FlaggedCounts;              // P, optional; filled by the plots
    std::vector<std::int32_t> PlotTypes;                  // P, optional: 0 line, 1 bars, 2 good/bad bars
    std::vector<bool> FramedPlots;                        // P, optional
    std::vector<double> XStarts;                          // P, optional
};

struct multiplot_parms_struct {
    // Shape and plot data.
    std::string Title;
    std::int32_t PlotCount = 0;
    std::int32_t SeriesCount = 0;
    std::int32_t MaxPointCount = 0;
    std::vector<std::string> PlotNames;
    std::vector<std::string> SeriesNames;
    std::vector<std::vector<PlotMarker>> Markers;
    std::vector<std::vector<PlotSpec>> PlotSpecs;
    std::vector<std::vector<shot_summary_struct>> Points;
    double XEnd = 0.0;
    // PointCounts, XValues, YValues, Statuses, NominalValues, FlaggedCounts, PlotTypes,
    // FramedPlots and XStarts; never null in a constructed record.
    std::shared_ptr<MultiplotArrays> Arrays = std::make_shared<MultiplotArrays>();

    // Display switches.
    bool ShotLabels = false;
    bool TextLabels = false;
    std::string XLabelText;
    bool RangeMode = false;
    bool OwnsData = false;  // kept for the builders; the arrays free themselves
    bool CommonX = false;
    std::shared_ptr<std::int32_t> OpenCount;  // the creator's counter, decreased at the window's end
    std::int32_t NumVizPlots = 0;
    char HotKeys[25] = {};
    win_parms_struct Window;
    win_parms_struct PlotListWindow;
    std::string SettingsPath;
    std::string PaletteFile;
    std::int32_t DPolyOrder = 0;
    bool ListShowing = false;
    std::string AttributePath;
    std::int32_t SixDecimalPlot = -1;
    bool MirrorNominal = false;
    std::vector<bool> SeriesSelected;
    bool ShowTime = false;
    std::int32_t AuxPanelAlign = 2;
    std::int32_t AuxPanelHeight = 200;
    std::int32_t AuxPanelWidth = 200;
    std::string CsvFolder;
    bool SeriesTicked = false;
    bool BrightColours = false;
};

// The first broken precondition of a record handed to the multiplot window, as a message;
// empty when the record is sound.
std::string CheckMultiplotParms(const multiplot_parms_struct& parms);

// Per-plot display attributes, stored by plot key in the attribute file.
struct single_plot_attribute_struct {
    std::int32_t ScaleBy = 0;
    float ScaleMin = 0.0f;
    float ScaleMax = 0.0f;
    float MeanRange = 0.0f;
    float NominalRange = 0.0f;
    std::int32_t Reserved1 = 0;
    std::int32_t SelectedCount = 0;
    std::int32_t OverlayCount = 0;
    std::int32_t Reserved2 = -1;
    std::vector<std::int32_t> SelectedSeries;
    std::vector<std::int32_t> OverlayPlots;
};

inline constexpr std::int32_t MaxStoredSelectedSeries = 10;
inline constexpr std::int32_t MaxStoredOverlayPlots = 50;

void ClearAttributeValues(single_plot_attribute_struct& attributes);
void UpdateAttributeCounts(single_plot_attribute_struct& attributes);
void ClampAttributeCounts(single_plot_attribute_struct& attributes);

// The file image of one attribute entry's head.
struct single_plot_attribute_map_struct {
    char Name[64] = {};
    single_plot_attribute_struct Attributes;
    std::int32_t Reserved = 0;
};

// The five derived series, in the order of their buttons; the first one set takes effect.
struct DerivedSeriesFlags {
    bool ROC = false;
    bool Acc = false;
    bool Delta = false;
    bool PolyD = false;
    bool RawMinusProcessed = false;

    bool Any() const { return ROC || Acc || Delta || PolyD || RawMinusProcessed; }
};

void ClearDerivedSeriesFlags(DerivedSeriesFlags& flags);

inline constexpr int MaxPlotRanges = 10;

// One plot of a multiplot window.
struct single_plot_parms_struct {
    single_plot_attribute_struct Attributes;
    // Range-mode data (movement detection); absent unless a window fills them.
    std::optional<std::int32_t> StatusLegend;
    std::optional<std::int32_t> RangeCount;
    std::optional<double> SlopeBefore;
    std::optional<double> SlopeAfter;
    std::optional<double> InterceptBefore;
    std::optional<double> InterceptAfter;
    std::vector<std::int32_t> ReferenceHistory;
    std::int32_t ReferenceSeries = 0;
    std::array<std::optional<float>, MaxPlotRanges> RangeStarts{};
    std::array<std::optional<float>, MaxPlotRanges> RangeEnds{};
    std::array<std::optional<double>, MaxPlotRanges> RangeGaps{};
    std::array<std::optional<double>, MaxPlotRanges> RangeExtensions{};
    bool SixDecimals = false;
    std::vector<PlotMarker> Markers;
};

// The plot data a multiplot window owns.
struct MultiplotData {
    bool OwnsData = true;
    std::vector<single_plot_parms_struct> Plots;
    std::vector<std::vector<std::int32_t>> Overlays;
    std::vector<std::string> PlotNames;
    std::vector<std::string> SeriesNames;
    bool DateTimeTexts = false;
    std::vector<std::string> DateTexts;
    std::vector<std::string> TimeTexts;
    std::string CsvFolder;
};

// A plot's mapping between data and pixels. A new one has scales of 1 and all else 0.
struct PlotScale {
    double Xmax = 0.0;
    double Xmin = 0.0;
    double DataXmax = 0.0;
    double Ymax = 0.0;
    double Ymin = 0.0;
    bool YValid = false;
    std::int32_t PixelOffsetX = 0;
    std::int32_t PixelOffsetY = 0;
    std::int32_t LeftMargin = 0;
    std::int32_t RightMargin = 0;
    std::int32_t TopMargin = 0;
    std::int32_t BottomMargin = 0;
    double xscale = 1.0;
    double yscale = 1.0;
    double PlotWidth = 0.0;
    double PlotHeight = 0.0;
};

// The window's colour table: series colours 0 to 15, then the six named colours.
// Colours are 0x00BBGGRR.
inline constexpr int ColourCount = 22;
inline constexpr int InterpolationColour = 16;
inline constexpr int EditColour = 17;
inline constexpr int NominalColour = 18;
inline constexpr int CursorColour = 19;
inline constexpr int GridColour = 20;
inline constexpr int BackgroundColour = 21;
using MultiplotColourTable = std::array<std::uint32_t, ColourCount>;

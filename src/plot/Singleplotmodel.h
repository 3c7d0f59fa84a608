#pragma once
// One plot of a multiplot window without its picture: its samples (spans into the window's
// shared arrays, or arrays of its own for derived and comparison series), statistics,
// ranges, label formats, the data-to-pixel mapping and the nearest-sample search.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "plot/Multiplotdefinitions.h"
#include "model/Shotsummary.h"
#include "plot/Plotlineaggregrator.h"

// The arrays a plot draws and counts: its own, derived, compared, or an overlay's.
struct PlotSampleView {
    std::span<const double> X;
    std::vector<std::span<const double>> Y;  // one per series
    std::span<const ObservationStatus> Status;
    std::int32_t Count = 0;
};

class SinglePlotModel {
public:
    SinglePlotModel();
    SinglePlotModel(const SinglePlotModel&) = delete;
    SinglePlotModel& operator=(const SinglePlotModel&) = delete;

    // Takes plot `plot` of the shared arrays as base and current arrays, with its type,
    // box frame, nominal and X offset; an absent X gives 0, 1, 2, ... and absent
    // statuses Good. Keeps the arrays alive.
    void BindArrays(std::shared_ptr<MultiplotArrays> arrays, std::int32_t plot, std::int32_t seriesCount);

    // --- identity, filled by the window ---------------------------------------------
    single_plot_parms_struct* Record = nullptr;  // not owned
    std::shared_ptr<MultiplotArrays> Arrays;
    std::int32_t PlotType = 0;  // 0 line, 1 bars, 2 good/bad bars
    std::int32_t PlotIndex = 0;
    std::int32_t SeriesCount = 0;
    std::int32_t SampleCount = 0;
    double Nominal = 0.0;
    double XOffset = 0.0;
    bool Printing = false;
    std::vector<shot_summary_struct> ShotList;
    std::vector<PlotSpec> PlotSpecs;
    std::vector<std::int32_t> OverlayList;
    std::int32_t OverlayNumber = 0;
    std::int32_t ComparisonPartner = -1;
    std::int32_t RawSeries = 10;
    std::int32_t ProcessedSeries = 0;
    bool BoxFrame = false;
    std::int32_t DPolyOrder = 5;
    DerivedSeriesFlags Flags;
    // Size of the picture in pixels.
    std::int32_t ImageWidth = 0;
    std::int32_t ImageHeight = 0;

    // --- samples -------------------------------------------------------------------
    PlotSampleView Base;
    PlotSampleView Current;
    std::vector<std::vector<double>> DerivedY;
    std::vector<ObservationStatus> DerivedStatus;
    bool DerivedAllocated = false;
    std::vector<std::vector<double>> ComparisonY;
    std::vector<ObservationStatus> ComparisonStatus;
    bool ComparisonAllocated = false;

    std::vector<SeriesStatValues> Stats;
    PlotScale Scale;

    // --- view state ----------------------------------------------------------------
    std::int32_t XDirection = 1;
    bool XZoomed = false;
    bool YZoomed = false;
    bool ZoomBoxActive = false;
    std::int32_t YLabelDecimals = 0;
    std::int32_t ValueDecimals = 0;
    std::string YLabelFormat = "%.0lf";
    std::string ValueFormat = "%.0lf";
    std::int32_t ZoomX1 = 0, ZoomY1 = 0;
    double ZoomDataX1 = 0.0, ZoomDataY1 = 0.0;
    std::int32_t ZoomX2 = 0, ZoomY2 = 0;
    double CursorDataX = 0.0, CursorDataY = 0.0;
    std::int32_t CursorPlot = 0, CursorX = 0, CursorY = 0;
    bool EditLine = false;
    bool Repainted = false;

    // --- statistics and scaling -------------------------------------------------------
    void ResizeStats(std::int32_t count);
    void ComputeSeriesStats(std::int32_t series);
    void ComputeAllSeriesStats();
    void ComputeShownSeriesStats(std::int32_t series);
    void ComputeScales();
    void SetLabelFormats();
    // The label and value texts of a number.
    std::string FormatYLabel(double value) const;
    std::string FormatValue(double value) const;

    PixelPoint DataToPixel(double x, double y) const;
    double PixelToDataX(std::int32_t px) const;
    std::int32_t BarHalfWidth() const;

    // --- derived series and comparison -------------------------------------------------
    void ApplyDerivedSeries(bool restore);
    void RestoreSourceSeries();
    void AllocateDerivedBuffers();
    void FreeDerivedBuffers();
    void FreeComparisonBuffers();
    void DeriveROC();
    void DeriveAcc();
    void DeriveDelta();
    void DerivePolyD();
    void DeriveRawMinusProcessed();
    void ComputeComparison();
    // True when the last PolyD derivation met a singular fit (its coefficients stayed 0); the
    // window shows one box per page build for all plots.
    bool PolyDFitFailed() const { return polyDFitFailed_; }

    // --- interaction -----------------------------------------------------------------
    // -1 without samples.
    std::int32_t FindNearestIndex(double x) const;
    bool IsOutsidePlotArea(std::int32_t x, std::int32_t y) const;
    // The plot's half of Reset: no partner, no overlays, base arrays, flags re-applied.
    void ResetEdits();

    // The window points the current arrays at an overlay's while it draws it.
    PlotSampleView SaveCurrent() const { return Current; }
    void SetCurrent(const PlotSampleView& view) { Current = view; }

    // The series whose index is valid for this plot's arrays.
    bool IsSeries(std::int32_t series) const { return series >= 0 && series < SeriesCount; }

private:
    PlotSampleView SourceView() const;
    PlotSampleView DerivedView() const;
    // First and last index counted by the statistics; false without samples.
    bool SampleRange(std::int32_t& first, std::int32_t& last) const;
    void FinishDerivation();
    // The comparison's buffers for n samples, made once.
    void AllocateComparison(std::int32_t n);
    // Samples after the last one compared (k) repeat its difference and status.
    void RepeatLastComparison(std::int32_t k, std::int32_t n);

    std::vector<double> ownX_;
    std::vector<ObservationStatus> ownStatus_;
    std::vector<std::vector<double>> emptySeries_;
    bool polyDFitFailed_ = false;
};

// Lowest of the statuses, or the highest when the lowest is Good.
ObservationStatus CombinedStatus(std::initializer_list<ObservationStatus> statuses);

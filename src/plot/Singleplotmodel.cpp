/*
 * Holds one plot of a multiplot window as data. BindArrays points Base at the plot's slice of the
 * shared arrays, or at arrays of its own for X and status. Current starts as Base and is what
 * statistics, scaling and drawing read. The derivations (ROC, Acc, Delta, PolyD, raw minus
 * processed) and the comparison against a partner plot fill buffers owned here and repoint Current
 * at them through spans. Stats feed ComputeScales, whose Scale and XDirection feed the label
 * formats, the pixel mapping and the nearest-sample search, so the reads assume this order: bind,
 * statistics, scales, label formats.
 */
#include "plot/Singleplotmodel.h"

#include <algorithm>
#include <cmath>

#include "framework/app/Messageservice.h"
#include "framework/utils/Leastsquares.h"
#include "framework/utils/Rowmatrix.h"
#include "framework/utils/Mathutils.h"
#include "framework/utils/Stringutils.h"
#include "plot/Plotlineaggregrator.h"
#include "plot/Seriesstats.h"

namespace {

// Converts a signed count or index to the containers' size type; a negative value wraps to a very
// large one.
std::size_t Index(std::int32_t i)
{
    return static_cast<std::size_t>(i);
}

// A derived value that overflowed (a rate over a tiny step, a runaway fit) is absent.
double FiniteOrAbsent(double v)
{
    return std::isfinite(v) ? v : NullDoubleValue;
}

}  // namespace

// Needs at least one status, because std::min of an empty list is undefined; the callers pass two
// or three. When every status is at least Good, the highest wins, so a status above Good on either
// point marks the derived point too; otherwise any status below Good carries through.
ObservationStatus CombinedStatus(std::initializer_list<ObservationStatus> statuses)
{
    const ObservationStatus lowest = std::min(statuses);
    return lowest == ObservationStatus::Good ? std::max(statuses) : lowest;
}

SinglePlotModel::SinglePlotModel()
{
    // Starts with no derived series selected, so ApplyDerivedSeries does nothing but an optional
    // restore until the window sets a flag.
    ClearDerivedSeriesFlags(Flags);
}

void SinglePlotModel::BindArrays(std::shared_ptr<MultiplotArrays> arrays, std::int32_t plot, std::int32_t seriesCount)
{
    Arrays = std::move(arrays);
    PlotIndex = plot;
    SeriesCount = seriesCount;
    const MultiplotArrays& a = *Arrays;
    // A negative plot wraps to a huge index, which fails every size test below, so the plot binds
    // as empty.
    const std::size_t p = Index(plot);
    // The sample count is the smallest of the declared point count (negative read as 0), the X and
    // status lengths and every series length, so no span reaches past its vector. For example, 100
    // points declared, 90 X values and a series of 80 give 80.
    std::int32_t n = p < a.PointCounts.size() ? std::max(a.PointCounts[p], 0) : 0;

    PlotType = p < a.PlotTypes.size() ? a.PlotTypes[p] : 0;
    BoxFrame = p < a.FramedPlots.size() && a.FramedPlots[p];
    Nominal = p < a.NominalValues.size() ? a.NominalValues[p] : 0.0;

    // Never past the end of what the arrays hold.
    const bool hasX = p < a.XValues.size();
    const bool hasStatus = p < a.Statuses.size();
    if (hasX)
        n = std::min(n, static_cast<std::int32_t>(a.XValues[p].size()));
    if (hasStatus)
        n = std::min(n, static_cast<std::int32_t>(a.Statuses[p].size()));
    // A plot with no Y arrays reads an empty list, so any requested series makes the count 0.
    const std::vector<std::vector<double>>& ys = p < a.YValues.size() ? a.YValues[p] : emptySeries_;
    for (std::int32_t j = 0; j < seriesCount; ++j)
        n = Index(j) < ys.size() ? std::min(n, static_cast<std::int32_t>(ys[Index(j)].size())) : 0;

    SampleCount = n;
    if (hasX) {
        Base.X = std::span<const double>(a.XValues[p].data(), Index(n));
    } else {
        ownX_.resize(Index(n));
        for (std::int32_t i = 0; i < n; ++i)
            ownX_[Index(i)] = i;
        Base.X = ownX_;
    }
    if (hasStatus) {
        Base.Status = std::span<const ObservationStatus>(a.Statuses[p].data(), Index(n));
    } else {
        ownStatus_.assign(Index(n), ObservationStatus::Good);
        Base.Status = ownStatus_;
    }
    Base.Y.clear();
    for (std::int32_t j = 0; j < seriesCount; ++j)
        Base.Y.push_back(n > 0 ? std::span<const double>(ys[Index(j)].data(), Index(n)) : std::span<const double>());
    Base.Count = n;
    // Current begins as the bound samples; derivations and comparisons replace it later.
    Current = Base;
    // XOffset is the plot's X start when given, else its first X; the axis layout adds it back to
    // find shot keys.
    XOffset = p < a.XStarts.size() ? a.XStarts[p] : (n > 0 ? Base.X[0] : 0.0);
    // DataXmax, the last sample's X, is the right end of an unzoomed axis; ComputeScales sets
    // Xmin.
    Scale.DataXmax = n > 0 ? Base.X[Index(n - 1)] : 0.0;
    Scale.Xmax = Scale.DataXmax;
}

// --- statistics ----------------------------------------------------------------------

void SinglePlotModel::ResizeStats(std::int32_t count)
{
    // A negative count leaves no statistics.
    Stats.resize(Index(std::max(count, 0)));
}

bool SinglePlotModel::SampleRange(std::int32_t& first, std::int32_t& last) const
{
    if (Current.Count < 1)
        return false;
    // A zoomed axis counts only the samples nearest its two ends, swapped into order when X runs
    // from high to low.
    if (XZoomed) {
        const std::int32_t a = FindNearestIndex(Scale.Xmin);
        const std::int32_t b = FindNearestIndex(Scale.Xmax);
        first = std::min(a, b);
        last = std::max(a, b);
    } else {
        first = 0;
        last = Current.Count - 1;
    }
    return true;
}

void SinglePlotModel::ComputeSeriesStats(std::int32_t series)
{
    if (series < 0 || Index(series) >= Stats.size())
        return;
    SeriesStats stats;
    std::int32_t first = 0, last = -1;
    // A series outside the plot, or a plot with no samples, leaves the values of an empty
    // SeriesStats.
    if (IsSeries(series) && Index(series) < Current.Y.size() && SampleRange(first, last)) {
        const auto& y = Current.Y[Index(series)];
        for (std::int32_t i = first; i <= last; ++i)
            if (Current.Status[Index(i)] > ObservationStatus::Reject || series == RawSeries)
                stats.Add(y[Index(i)]);
    }
    SeriesStatValues& v = Stats[Index(series)];
    v = stats.GetStatValues();
    // Bar plots rise from 0, so the minimum is 0 and an all-zero maximum becomes 1 to keep a
    // height.
    if (PlotType == 1 || PlotType == 2) {
        v.minimum = 0.0;
        if (v.maximum == 0.0)
            v.maximum = 1.0;
    } else if (v.minimum == 0.0 && v.maximum == 0.0) {
        v.minimum = -1.0;
        v.maximum = 1.0;
    } else if (v.minimum == v.maximum) {
        v.maximum += std::fabs(v.maximum / 100.0);
        v.minimum -= std::fabs(v.minimum / 100.0);
    }
}

void SinglePlotModel::ComputeAllSeriesStats()
{
    for (std::int32_t j = 0; j < static_cast<std::int32_t>(Stats.size()); ++j)
        ComputeSeriesStats(j);
}

void SinglePlotModel::ComputeShownSeriesStats(std::int32_t series)
{
    if (series < 0 || Index(series) >= Stats.size())
        return;
    // Only the mean and standard deviation change, so the range from ComputeSeriesStats (and with
    // it the axis) stays put.
    SeriesStatValues& v = Stats[Index(series)];
    v.mean = 0.0;
    v.standardDeviation = 0.0;
    // FlaggedCounts is written only when the shared arrays have a slot for this plot; without
    // samples or a valid series the count is 0.
    const bool flagged = Arrays && Index(PlotIndex) < Arrays->FlaggedCounts.size();
    std::int32_t first = 0, last = -1;
    if (!SampleRange(first, last) || !IsSeries(series) || Index(series) >= Current.Y.size()) {
        if (flagged)
            Arrays->FlaggedCounts[Index(PlotIndex)] = 0;
        return;
    }
    // The derived series hold 0 in their first one (ROC, Delta) or two (Acc) samples, which would
    // pull the mean toward 0, so that many samples are skipped from the start of the range.
    if (Flags.ROC || Flags.Delta)
        first += 1;
    else if (Flags.Acc)
        first += 2;
    SeriesStats stats;
    const auto& y = Current.Y[Index(series)];
    for (std::int32_t i = first; i <= last; ++i)
        if (Current.Status[Index(i)] > ObservationStatus::Reject || series == RawSeries)
            stats.Add(y[Index(i)]);
    v.mean = stats.Mean();
    v.standardDeviation = stats.StdDev();
    if (flagged) {
        std::int32_t count = 0;
        // Only the processed series reports a flagged count: the statuses above Good over all
        // samples, not just the zoomed range. Other series write 0.
        if (series == ProcessedSeries)
            for (std::int32_t i = 0; i < Current.Count; ++i)
                count += Current.Status[Index(i)] > ObservationStatus::Good;
        Arrays->FlaggedCounts[Index(PlotIndex)] = count;
    }
}

void SinglePlotModel::ComputeScales()
{
    PlotScale& s = Scale;
    // An unzoomed X axis runs from 0 to the last sample's X.
    if (!XZoomed) {
        s.Xmin = 0.0;
        s.Xmax = s.DataXmax;
    }
    if (!YZoomed) {
        s.Ymin = 0.0;
        s.Ymax = 0.0;
        s.YValid = false;
        // ScaleBy picks the Y range. Values 0..n-1 take one series' statistics, n takes all
        // selected series together, n+1 the record's fixed limits, n+2 the reference series' mean
        // ± MeanRange, and n+3 the nominal ± NominalRange. With 4 series, 6 means the mean ±
        // MeanRange. Without a record, m is n and nothing is added to the fit.
        const std::int32_t m = Record ? Record->Attributes.ScaleBy : SeriesCount;
        const std::int32_t n = SeriesCount;
        if (m >= 0 && m < n) {
            if (Index(m) < Stats.size()) {
                s.Ymin = Stats[Index(m)].minimum;
                s.Ymax = Stats[Index(m)].maximum;
                s.YValid = true;
            }
        } else if (m == n) {
            SeriesStats fit;
            if (Record)
                for (const std::int32_t j : Record->Attributes.SelectedSeries)
                    if (IsSeries(j) && Index(j) < Stats.size()) {
                        fit.Add(Stats[Index(j)].minimum);
                        fit.Add(Stats[Index(j)].maximum);
                    }
            s.Ymin = fit.Min();
            s.Ymax = fit.Max();
            s.YValid = fit.HasData();
        } else if (m == n + 1) {
            s.Ymin = Record->Attributes.ScaleMin;
            s.Ymax = Record->Attributes.ScaleMax;
            s.YValid = true;
        } else if (m == n + 2) {
            const std::int32_t ref = Record->ReferenceSeries;
            if (IsSeries(ref) && Index(ref) < Stats.size()) {
                const double mean = Stats[Index(ref)].mean;
                s.Ymax = mean + Record->Attributes.MeanRange;
                s.Ymin = mean - Record->Attributes.MeanRange;
                s.YValid = true;
            }
        } else if (m == n + 3) {
            s.Ymax = Nominal + Record->Attributes.NominalRange;
            s.Ymin = Nominal - Record->Attributes.NominalRange;
            s.YValid = true;
        }
        // A non-finite end makes the range invalid.
        if (!std::isfinite(s.Ymin) || !std::isfinite(s.Ymax))
            s.YValid = false;
    } else {
        // A zoomed range stands as it is.
        s.YValid = std::isfinite(s.Ymin) && std::isfinite(s.Ymax);
    }
    // XDirection is -1 when Xmax is not above Xmin, including an empty range; FindNearestIndex
    // then scans the other way.
    XDirection = s.Xmax - s.Xmin > 0 ? 1 : -1;
    s.PlotWidth = ImageWidth - s.LeftMargin - s.RightMargin;
    // This is pixels per X unit; an empty X range takes 1 to avoid dividing by zero.
    s.xscale = s.Xmax == s.Xmin ? 1.0 : s.PlotWidth / (s.Xmax - s.Xmin);
    // An invalid range shows -1 to 1. A range under 1e-8 wide opens by 1 each way (3 to 3 becomes
    // 2 to 4), so yscale stays finite.
    if (!s.YValid) {
        s.Ymin = -1.0;
        s.Ymax = 1.0;
    } else if (std::fabs(s.Ymax - s.Ymin) < 1e-8) {
        s.Ymax += 1.0;
        s.Ymin -= 1.0;
    }
    s.PlotHeight = ImageHeight - s.TopMargin - s.BottomMargin;
    s.yscale = s.PlotHeight / (s.Ymax - s.Ymin);
    // Unzoomed bar plots pad each X end by half of BarHalfWidth, measured with the unpadded
    // xscale, so the end bars are not cut. For example, 10 pixels per unit and a width of 25 pad
    // by 1.25. xscale is then recomputed for the wider range.
    if ((PlotType == 1 || PlotType == 2) && !XZoomed) {
        const std::int32_t w = BarHalfWidth();
        const double h = (PixelToDataX(w) - PixelToDataX(0)) / 2.0;
        s.Xmin -= h;
        s.Xmax += h;
        if (s.Xmax != s.Xmin)
            s.xscale = s.PlotWidth / (s.Xmax - s.Xmin);
    }
}

void SinglePlotModel::SetLabelFormats()
{
    const PlotScale& s = Scale;
    const double top = std::fabs(s.Ymax);
    const double bottom = std::fabs(s.Ymin);
    auto cut = [](double v) { return static_cast<std::int32_t>(std::trunc(v)); };
    // a is the Y label decimals and v the value decimals.
    std::int32_t a = 1, v = 1;
    if (!s.YValid) {
        a = v = 0;
    } else if (s.Ymax == 0.0 && s.Ymin == 0.0) {
        a = v = 1;
    } else if (top >= 1.0) {
        a = v = cut(4.0 - Utils::CheckedLog10(top));
    } else if (bottom >= 1.0) {
        a = v = cut(4.0 - Utils::CheckedLog10(bottom));
    } else if (top > 0.9) {
        a = v = 3;
    } else if (top > 1e-10 && top < 1.0) {
        a = cut(Utils::RoundToDecimals(3.0 - Utils::CheckedLog10(top), 0));
        v = a + 2;
    } else if (bottom > 1e-10 && bottom < 1.0) {
        a = cut(Utils::RoundToDecimals(3.0 - Utils::CheckedLog10(bottom), 0));
        v = a + 2;
    }
    // At least one decimal, so an invalid range also shows one.
    a = std::max(a, 1);
    v = std::max(v, 1);
    // The record's six-decimal switch overrides both counts.
    if (Record && Record->SixDecimals)
        a = v = 6;
    YLabelDecimals = a;
    ValueDecimals = v;
    // The '%' comes in through %c, so a = 4 gives "%.4lf".
    YLabelFormat = Utils::FormatText("%c.%dlf", '%', a);
    ValueFormat = Utils::FormatText("%c.%dlf", '%', v);
}

std::string SinglePlotModel::FormatYLabel(double value) const
{
    return Utils::FormatFixedDot(value, YLabelDecimals);
}

std::string SinglePlotModel::FormatValue(double value) const
{
    return Utils::FormatFixedDot(value, ValueDecimals);
}

PixelPoint SinglePlotModel::DataToPixel(double x, double y) const
{
    // The casts truncate toward zero rather than round.
    return {static_cast<std::int32_t>(PixelXOf(Scale, x)), static_cast<std::int32_t>(PixelYOf(Scale, y))};
}

double SinglePlotModel::PixelToDataX(std::int32_t px) const
{
    // Undoes the pixel offset and the left margin, then the X scale.
    return (px - Scale.PixelOffsetX - Scale.LeftMargin) / Scale.xscale + Scale.Xmin;
}

std::int32_t SinglePlotModel::BarHalfWidth() const
{
    // Half the average pixel spacing between samples, at least 5. For example, 11 samples spread
    // over 500 pixels give 50 / 2 = 25. Fewer than 2 samples, or a reversed axis with negative
    // spacing, give 5.
    const std::int32_t n = Current.Count;
    if (n < 2)
        return 5;
    const std::int32_t p0 = DataToPixel(Current.X[0], 0.0).X;
    const std::int32_t p1 = DataToPixel(Current.X[Index(n - 1)], 0.0).X;
    const std::int32_t d = (p1 - p0) / (n - 1);
    return std::max(d / 2, 5);
}

// --- derived series -------------------------------------------------------------------

PlotSampleView SinglePlotModel::SourceView() const
{
    // Derivations start from the comparison when one is built, else from the bound samples. The
    // spans point into ComparisonY, so they hold only while those buffers are unchanged.
    if (!ComparisonAllocated)
        return Base;
    PlotSampleView view;
    view.X = Base.X;
    for (const auto& y : ComparisonY)
        view.Y.emplace_back(y);
    view.Status = ComparisonStatus;
    view.Count = Base.Count;
    return view;
}

PlotSampleView SinglePlotModel::DerivedView() const
{
    PlotSampleView view;
    view.X = Base.X;
    for (const auto& y : DerivedY)
        view.Y.emplace_back(y);
    view.Status = DerivedStatus;
    view.Count = Base.Count;
    return view;
}

void SinglePlotModel::ApplyDerivedSeries(bool restore)
{
    // The first set flag wins, in the order ROC, Acc, Delta, PolyD, raw minus processed. With none
    // set, restore=false leaves Current as the caller set it.
    if (Flags.ROC)
        DeriveROC();
    else if (Flags.Acc)
        DeriveAcc();
    else if (Flags.Delta)
        DeriveDelta();
    else if (Flags.PolyD)
        DerivePolyD();
    else if (Flags.RawMinusProcessed)
        DeriveRawMinusProcessed();
    else if (restore)
        RestoreSourceSeries();
}

void SinglePlotModel::RestoreSourceSeries()
{
    // Freeing first makes the next derivation read its source rather than its own earlier output.
    FreeDerivedBuffers();
    Current = SourceView();
}

void SinglePlotModel::AllocateDerivedBuffers()
{
    // The buffers are made once until freed. Statuses start NotUsed and values 0, which the first
    // one or two samples keep.
    if (SampleCount < 1 || DerivedAllocated)
        return;
    DerivedY.assign(Index(SeriesCount), std::vector<double>(Index(Base.Count), 0.0));
    DerivedStatus.assign(Index(Base.Count), ObservationStatus::NotUsed);
    DerivedAllocated = true;
}

void SinglePlotModel::FreeDerivedBuffers()
{
    DerivedY.clear();
    DerivedStatus.clear();
    DerivedAllocated = false;
}

void SinglePlotModel::FreeComparisonBuffers()
{
    ComparisonY.clear();
    ComparisonStatus.clear();
    ComparisonAllocated = false;
}

void SinglePlotModel::FinishDerivation()
{
    Current = DerivedView();
}

void SinglePlotModel::DeriveROC()
{
    if (Base.Count < 1)
        return;
    RestoreSourceSeries();
    AllocateDerivedBuffers();
    // src copies the view; its spans point at the source arrays, which the derived buffers do not
    // share.
    const PlotSampleView src = Current;
    const auto& x = Base.X;
    const std::int32_t n = src.Count;
    DerivedStatus[0] = ObservationStatus::NotUsed;
    for (std::int32_t j = 0; j < SeriesCount; ++j)
        DerivedY[Index(j)][0] = 0.0;
    // Rate of change per X step: y going 10 to 16 as x goes 2 to 5 gives 2. A zero step gives 0,
    // and an overflowing rate is absent. Sample 0 has no predecessor and stays 0, NotUsed.
    for (std::int32_t i = 1; i < n; ++i) {
        const std::size_t k = Index(i);
        DerivedStatus[k] = CombinedStatus({src.Status[k - 1], src.Status[k]});
        const double dx = x[k] - x[k - 1];
        for (std::int32_t j = 0; j < SeriesCount; ++j) {
            const auto& y = src.Y[Index(j)];
            double& d = DerivedY[Index(j)][k];
            if (IsAbsentValue(y[k]) || IsAbsentValue(y[k - 1]))
                d = NullDoubleValue;
            else
                d = dx == 0.0 ? 0.0 : FiniteOrAbsent((y[k] - y[k - 1]) / dx);
        }
    }
    FinishDerivation();
}

void SinglePlotModel::DeriveAcc()
{
    // Two samples are needed because indices 0 and 1 are written.
    if (Base.Count < 2)
        return;
    RestoreSourceSeries();
    AllocateDerivedBuffers();
    const PlotSampleView src = Current;
    const auto& x = Base.X;
    const std::int32_t n = src.Count;
    DerivedStatus[0] = DerivedStatus[1] = ObservationStatus::NotUsed;
    for (std::int32_t j = 0; j < SeriesCount; ++j)
        DerivedY[Index(j)][0] = DerivedY[Index(j)][1] = 0.0;
    // The change of rate is divided by the later step: x 0, 1, 2 with y 0, 1, 4 gives rates 1 and
    // 3, so (3 - 1) / 1 = 2. The first two samples stay 0, NotUsed.
    for (std::int32_t i = 2; i < n; ++i) {
        const std::size_t k = Index(i);
        DerivedStatus[k] = CombinedStatus({src.Status[k - 2], src.Status[k - 1], src.Status[k]});
        const double dx = x[k] - x[k - 1];
        const double dx1 = x[k - 1] - x[k - 2];
        for (std::int32_t j = 0; j < SeriesCount; ++j) {
            const auto& y = src.Y[Index(j)];
            double& d = DerivedY[Index(j)][k];
            if (IsAbsentValue(y[k]) || IsAbsentValue(y[k - 1]) || IsAbsentValue(y[k - 2])) {
                d = NullDoubleValue;
                continue;
            }
            const double r1 = dx1 == 0.0 ? 0.0 : (y[k - 1] - y[k - 2]) / dx1;
            d = dx == 0.0 ? 0.0 : FiniteOrAbsent(((y[k] - y[k - 1]) / dx - r1) / dx);
        }
    }
    FinishDerivation();
}

void SinglePlotModel::DeriveDelta()
{
    if (Base.Count < 1)
        return;
    RestoreSourceSeries();
    AllocateDerivedBuffers();
    const PlotSampleView src = Current;
    const std::int32_t n = src.Count;
    DerivedStatus[0] = ObservationStatus::NotUsed;
    for (std::int32_t j = 0; j < SeriesCount; ++j)
        DerivedY[Index(j)][0] = 0.0;
    // Plain difference from the previous sample; an absent value on either side gives an absent
    // result.
    for (std::int32_t i = 1; i < n; ++i) {
        const std::size_t k = Index(i);
        DerivedStatus[k] = CombinedStatus({src.Status[k - 1], src.Status[k]});
        for (std::int32_t j = 0; j < SeriesCount; ++j) {
            const auto& y = src.Y[Index(j)];
            DerivedY[Index(j)][k] = IsAbsentValue(y[k]) || IsAbsentValue(y[k - 1]) ? NullDoubleValue : y[k] - y[k - 1];
        }
    }
    FinishDerivation();
}

void SinglePlotModel::DerivePolyD()
{
    const std::int32_t n = Base.Count;
    // The coefficient count is the order, limited to three fewer than the samples and to 25. For
    // example, 6 samples with order 5 give 3. With fewer than 4 samples, Current is left
    // unchanged.
    const std::int32_t m = std::min({DPolyOrder, n - 3, 25});
    if (m < 1)
        return;
    RestoreSourceSeries();
    AllocateDerivedBuffers();
    polyDFitFailed_ = false;
    const PlotSampleView src = Current;
    const auto& x = Base.X;
    for (std::int32_t j = 0; j < SeriesCount; ++j) {
        const auto& y = src.Y[Index(j)];
        // Absent values stay out of the fit.
        std::vector<double> fx, fy, sd;
        for (std::int32_t i = 0; i < n; ++i) {
            if (IsAbsentValue(y[Index(i)]))
                continue;
            fx.push_back(x[Index(i)]);
            fy.push_back(y[Index(i)]);
            // Points below Good get a standard deviation of 99999.9, so they barely pull the fit.
            sd.push_back(src.Status[Index(i)] >= ObservationStatus::Good ? 1.0 : 99999.9);
        }
        std::vector<double> coefficients(Index(m), 0.0);
        const std::vector<int> mask(Index(m), 1);
        RowMatrix<double> covariance(m, m);
        const bool fitted =
            !fx.empty() && LinearLeastSquaresFitArrays(fx.data(), fy.data(), sd.data(), static_cast<int>(fx.size()),
                                                       coefficients.data(), mask.data(), m, covariance.Rows(),
                                                       PolynomialBasis);
        // A failed fit keeps zero coefficients, so the result is the series itself. The flag is
        // raised if any series fails.
        if (!fitted) {
            std::fill(coefficients.begin(), coefficients.end(), 0.0);
            polyDFitFailed_ = true;
        }
        for (std::int32_t i = 0; i < n; ++i) {
            const std::size_t k = Index(i);
            // Statuses are copied unchanged, rewritten once per series with the same values.
            DerivedStatus[k] = src.Status[k];
            // The residual from the fitted polynomial, evaluated at X narrowed to float.
            DerivedY[Index(j)][k] =
                IsAbsentValue(y[k]) ? NullDoubleValue
                             : FiniteOrAbsent(y[k] - EvalPolynomial(static_cast<float>(x[k]), coefficients.data(), m));
        }
    }
    FinishDerivation();
}

void SinglePlotModel::DeriveRawMinusProcessed()
{
    // Both the raw and processed indices must be valid series.
    if (Base.Count < 1 || !IsSeries(RawSeries) || !IsSeries(ProcessedSeries))
        return;
    RestoreSourceSeries();
    AllocateDerivedBuffers();
    const PlotSampleView src = Current;
    const std::int32_t n = src.Count;
    const auto& raw = src.Y[Index(RawSeries)];
    const auto& processed = src.Y[Index(ProcessedSeries)];
    DerivedStatus[0] = ObservationStatus::NotUsed;
    for (std::int32_t j = 0; j < SeriesCount; ++j)
        DerivedY[Index(j)][0] = 0.0;
    for (std::int32_t i = 1; i < n; ++i) {
        const std::size_t k = Index(i);
        DerivedStatus[k] = src.Status[k];
        // Every series gets the same raw minus processed difference, so any selected series draws
        // it; sample 0 stays 0, NotUsed.
        const double d = IsAbsentValue(raw[k]) || IsAbsentValue(processed[k]) ? NullDoubleValue : raw[k] - processed[k];
        for (std::int32_t j = 0; j < SeriesCount; ++j)
            DerivedY[Index(j)][k] = d;
    }
    FinishDerivation();
}

void SinglePlotModel::ComputeComparison()
{
    const std::int32_t partner = ComparisonPartner;
    if (!Arrays || partner < 0 || Index(partner) >= Arrays->PointCounts.size())
        return;
    // A local model bound to the partner reads its samples with the same clamping. Its own X or
    // status buffers live only in this call, which is as long as P's spans are read.
    SinglePlotModel other;
    other.BindArrays(Arrays, partner, SeriesCount);
    const PlotSampleView& P = other.Base;
    const std::int32_t n = Base.Count;
    const std::int32_t c = P.Count;
    // Both plots need two samples to form a line.
    if (n < 2 || c < 2)
        return;
    TWaitCursor wait;
    AllocateComparison(n);
    // X comes from Current when it holds n values, else from the bound X.
    const auto& X = Current.X.size() >= Index(n) ? Current.X : Base.X;
    const auto& Y = Base.Y;
    const auto& s = Base.Status;
    const auto& PX = P.X;
    const auto& PY = P.Y;
    const auto& ps = P.Status;

    // Difference from the line through two partner samples at this X: partner points (0, 10) and
    // (2, 14) with X 1 and y 15 give 15 - 12 = 3.
    auto against = [&](std::int32_t k, std::int32_t i0, std::int32_t i1) {
        for (std::int32_t j = 0; j < SeriesCount; ++j) {
            const double y = Y[Index(j)][Index(k)];
            const double a = PY[Index(j)][Index(i0)];
            const double b = PY[Index(j)][Index(i1)];
            double& out = ComparisonY[Index(j)][Index(k)];
            if (IsAbsentValue(y) || IsAbsentValue(a) || IsAbsentValue(b)) {
                out = NullDoubleValue;
                continue;
            }
            double slope = 0.0, intercept = 0.0;
            LineThroughPoints(PX[Index(i0)], a, PX[Index(i1)], b, slope, intercept);
            out = FiniteOrAbsent(y - (slope * X[Index(k)] + intercept));
        }
    };
    // Difference from one partner sample, used at equal X or past the partner's last sample.
    auto atSample = [&](std::int32_t k, std::int32_t i) {
        for (std::int32_t j = 0; j < SeriesCount; ++j) {
            const double y = Y[Index(j)][Index(k)];
            const double b = PY[Index(j)][Index(i)];
            ComparisonY[Index(j)][Index(k)] = IsAbsentValue(y) || IsAbsentValue(b) ? NullDoubleValue : y - b;
        }
    };
    // Step 5's rule for sample k against partner sample i.
    auto compare = [&](std::int32_t k, std::int32_t& i) {
        // i only moves forward, so over all k each partner sample is passed once; it stops at the
        // partner's last sample.
        while (X[Index(k)] > PX[Index(i)] && i < c - 1)
            ++i;
        // Before partner sample i, interpolate between i - 1 and i and take the lowest of the
        // three statuses; otherwise compare with sample i itself.
        if (X[Index(k)] < PX[Index(i)]) {
            against(k, i - 1, i);
            ComparisonStatus[Index(k)] = std::min({ps[Index(i)], s[Index(k)], ps[Index(i - 1)]});
        } else {
            atSample(k, i);
            ComparisonStatus[Index(k)] = std::min(ps[Index(i)], s[Index(k)]);
        }
    };

    std::int32_t k = -1;
    // i starts at 1, so i - 1 is always a valid partner index.
    std::int32_t i = 1;
    // A sample before the partner's start is extended back along the partner's first two samples.
    if (X[0] < PX[0]) {
        against(0, 0, 1);
        ComparisonStatus[0] = std::min(ps[0], s[0]);
        k = 0;
    }
    // Stops once i reaches the partner's last sample; RepeatLastComparison then copies the last
    // difference to the remaining samples.
    while (k < n - 1 && i < c - 1) {
        ++k;
        compare(k, i);
    }
    if (k < 0) {
        // Nothing compared (a two-sample partner not starting after this plot): sample 0
        // by the same rule, so that the repetition below has a sample to repeat.
        k = 0;
        compare(k, i);
    }
    RepeatLastComparison(k, n);
    // Current shows the comparison, and any derived flag is applied on top of it without a
    // restore.
    Current = SourceView();
    ApplyDerivedSeries(false);
}

void SinglePlotModel::AllocateComparison(std::int32_t n)
{
    // Kept while ComparisonAllocated is set; FreeComparisonBuffers releases them.
    if (!ComparisonAllocated) {
        ComparisonY.assign(Index(SeriesCount), std::vector<double>(Index(n), 0.0));
        ComparisonStatus.assign(Index(n), ObservationStatus::NotUsed);
        ComparisonAllocated = true;
    }
}

void SinglePlotModel::RepeatLastComparison(std::int32_t k, std::int32_t n)
{
    // When k is n - 1 nothing is copied.
    for (std::int32_t r = k + 1; r < n; ++r) {
        for (std::int32_t j = 0; j < SeriesCount; ++j)
            ComparisonY[Index(j)][Index(r)] = ComparisonY[Index(j)][Index(r - 1)];
        ComparisonStatus[Index(r)] = ComparisonStatus[Index(r - 1)];
    }
}

// --- interaction ------------------------------------------------------------------------

std::int32_t SinglePlotModel::FindNearestIndex(double x) const
{
    const std::int32_t n = Current.Count;
    if (n < 1)
        return -1;
    const auto& X = Current.X;
    std::int32_t i = 0;
    // Scans in the axis direction for the first sample at or past x, then takes the closer of it
    // and the one before, ties going to the later. X 0, 10, 20 with x 14 gives index 1. A point
    // before the first sample gives 0, and one past the last gives n - 1.
    while (i < n && (XDirection > 0 ? X[Index(i)] < x : X[Index(i)] > x))
        ++i;
    if (i >= n)
        return n - 1;
    if (i == 0)
        return 0;
    return std::fabs(X[Index(i)] - x) > std::fabs(X[Index(i - 1)] - x) ? i - 1 : i;
}

bool SinglePlotModel::IsOutsidePlotArea(std::int32_t x, std::int32_t y) const
{
    // Margins are outside; a point on an inner edge counts as inside.
    return x < Scale.LeftMargin || x > ImageWidth - Scale.RightMargin || y < Scale.TopMargin ||
           y > ImageHeight - Scale.BottomMargin;
}

void SinglePlotModel::ResetEdits()
{
    TWaitCursor wait;
    // Dropping the partner frees the comparison, so SourceView returns to the bound samples.
    if (ComparisonPartner != -1) {
        ComparisonPartner = -1;
        FreeComparisonBuffers();
    }
    Current = Base;
    OverlayList.clear();
    // Flags stay set, so a derived series is rebuilt from the bound samples before the statistics
    // are recounted.
    ApplyDerivedSeries(false);
    ComputeAllSeriesStats();
}

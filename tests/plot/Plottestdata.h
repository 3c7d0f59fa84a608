#pragma once
// Hand-made plot sets shared by the plot tests.
#include <memory>
#include <vector>

#include "plot/Singleplotmodel.h"

namespace PlotTest {

struct PlotInput {
    std::vector<double> X;
    std::vector<std::vector<double>> Y;  // per series
    std::vector<ObservationStatus> Status;  // empty: all Good
};

inline std::shared_ptr<MultiplotArrays> MakeArrays(const std::vector<PlotInput>& plots)
{
    auto a = std::make_shared<MultiplotArrays>();
    for (const auto& p : plots) {
        a->PointCounts.push_back(static_cast<std::int32_t>(p.X.size()));
        a->XValues.push_back(p.X);
        a->YValues.push_back(p.Y);
        a->Statuses.push_back(p.Status.empty() ? std::vector<ObservationStatus>(p.X.size(), ObservationStatus::Good)
                                               : p.Status);
    }
    return a;
}

// A model of plot `plot` on a width x height picture with the window's margins, its
// statistics computed, scaled for "Fit" of the listed series.
inline void Bind(SinglePlotModel& m, single_plot_parms_struct& record, std::shared_ptr<MultiplotArrays> arrays,
                 std::int32_t plot, std::int32_t series, std::int32_t width = 600, std::int32_t height = 300)
{
    m.Record = &record;
    m.BindArrays(std::move(arrays), plot, series);
    m.ImageWidth = width;
    m.ImageHeight = height;
    m.Scale.LeftMargin = 15;
    m.Scale.RightMargin = 20;
    m.Scale.TopMargin = 20;
    m.Scale.BottomMargin = 18;
    if (record.Attributes.SelectedSeries.empty())
        record.Attributes.SelectedSeries = {0};
    m.ResizeStats(series);
    m.ComputeAllSeriesStats();
}

inline void Redraw(SinglePlotModel& m)
{
    for (auto s : m.Record->Attributes.SelectedSeries)
        m.ComputeShownSeriesStats(s);
    m.ComputeScales();
    m.SetLabelFormats();
}

}  // namespace PlotTest

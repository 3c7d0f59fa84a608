/*
 * Maps data points to pixels through the PlotScale it points to and gathers them into polylines,
 * one per run of a colour. MoveTo opens a line. LineTo extends the current line or, when the
 * colour changes, opens a new one starting at the last point, so the runs join without a gap.
 */
#include "plot/Plotlineaggregrator.h"

#include <algorithm>

#include "framework/utils/Mathutils.h"

namespace {

constexpr double PixelLimit = 1000000.0;

double ClampPixel(double value)
{
    if (!(value > -PixelLimit))  // also NaN
        return -PixelLimit;
    return std::min(value, PixelLimit);
}

}  // namespace

double PixelXOf(const PlotScale& s, double x)
{
    // Clamped first, then rounded, then offset: with LeftMargin 40, Xmin 0, xscale 2.5 and x 3.1,
    // the value 40 + 7.75 = 47.75 becomes 48.
    return Utils::RoundToDecimals(ClampPixel(s.LeftMargin + (x - s.Xmin) * s.xscale), 0) + s.PixelOffsetX;
}

double PixelYOf(const PlotScale& s, double y)
{
    // Pixel rows grow downward, so Ymin lands on the bottom edge of the plot.
    return Utils::RoundToDecimals(ClampPixel(s.TopMargin + s.PlotHeight - (y - s.Ymin) * s.yscale), 0) +
           s.PixelOffsetY;
}

namespace Gui {

PixelPoint PlotLineAggregrator::Pixel() const
{
    return {static_cast<std::int32_t>(pixelX_), static_cast<std::int32_t>(pixelY_)};
}

void PlotLineAggregrator::Map(double x, double y)
{
    pixelX_ = PixelXOf(*scale_, x);
    pixelY_ = PixelYOf(*scale_, y);
}

void PlotLineAggregrator::MoveTo(double x, double y, std::uint32_t colour)
{
    Map(x, y);
    lines_.push_back({colour, Pixel(), {}});
    currentLine_ = static_cast<std::int32_t>(lines_.size()) - 1;
}

void PlotLineAggregrator::LineTo(double x, double y, std::uint32_t colour)
{
    if (currentLine_ < 0) {
        MoveTo(x, y, colour);
        return;
    }
    Map(x, y);
    CollectedPlotLine& current = lines_[static_cast<std::size_t>(currentLine_)];
    if (colour == current.Colour) {
        current.Points.push_back(Pixel());
    } else if (current.Points.empty()) {
        current.Colour = colour;
        current.Points.push_back(Pixel());
    } else {
        const PixelPoint start = current.Points.back();
        lines_.push_back({colour, start, {Pixel()}});
        currentLine_ = static_cast<std::int32_t>(lines_.size()) - 1;
    }
}

}  // namespace Gui

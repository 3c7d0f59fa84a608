#pragma once
// Collects the segments of one series drawing into one polyline per run of equal colour,
// so that a long series reaches the canvas in a few calls instead of one per segment.
#include <cstdint>
#include <vector>

#include "plot/Multiplotdefinitions.h"

// A whole pixel.
struct PixelPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    bool operator==(const PixelPoint&) const = default;
};

// The pixel of a data point: rounded half up, offsets added, kept within +-1,000,000 so
// that a point far outside a zoomed range cannot overflow. Still a double, not yet cut.
double PixelXOf(const PlotScale& scale, double x);
double PixelYOf(const PlotScale& scale, double y);

namespace Gui {

class PlotLineAggregrator {
public:
    struct CollectedPlotLine {
        std::uint32_t Colour = 0;
        PixelPoint Start;
        std::vector<PixelPoint> Points;
    };

    explicit PlotLineAggregrator(const PlotScale* scale) : scale_(scale) {}

    void MoveTo(double x, double y, std::uint32_t colour);
    // Only after a MoveTo; a LineTo without one starts the line there.
    void LineTo(double x, double y, std::uint32_t colour);

    const std::vector<CollectedPlotLine>& Lines() const { return lines_; }
    double PixelX() const { return pixelX_; }
    PixelPoint Pixel() const;

private:
    void Map(double x, double y);

    std::vector<CollectedPlotLine> lines_;
    double pixelX_ = 0.0;
    double pixelY_ = 0.0;
    std::int32_t currentLine_ = -1;
    const PlotScale* scale_;
};

}  // namespace Gui

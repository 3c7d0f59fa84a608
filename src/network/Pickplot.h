#pragma once
// The pick plot without its window: extents of the used picks (time against horizontal
// distance), margins and scales, the world-to-pixel step and the axis ticks.
#include <cstdint>
#include <string>
#include <vector>

#include "model/Tessordefinitions.h"
#include "network/Networkmap.h"

namespace Network {

struct PickGeometry {
    int CanvasWidth = 0;
    int CanvasHeight = 0;
    int PictureWidth = 0;
    int PictureHeight = 0;
    int BandHeight = 0;
    int LeftMargin = 0;
    int RightMargin = 0;
    int TopMargin = 0;
    int BottomMargin = 0;
    int PlotWidth = 0;
    int PlotHeight = 0;
    double TMin = 0.0;
    double TMax = 1.0;
    double DMin = 0.0;
    double DMax = 1.0;
    double TScale = 1.0;
    double DScale = 1.0;

    int ToX(double t) const;
    int ToY(double d) const;
};

// Extents of the used picks (status not 0, used, type T); 0..1 on both axes when none.
void PickExtents(const std::vector<receiver_struct>& receivers, PickGeometry& g);
// Margins for the text size of "X", the plot area and the scales.
void PickScales(PickGeometry& g, int charWidth, int charHeight);

// Step of an axis across n whole inches: 0.1 below a range of 1, else the rounded step
// with a lower limit (5 ms for time, 1 m for distance).
double PickAxisStep(double range, int inches, double minimumStep);

struct PickAxis {
    double step = 0.0;
    std::vector<Tick> ticks;
};
// Time ticks along the bottom (x pixels), distance ticks up the left side (y pixels).
PickAxis PickTimeTicks(const PickGeometry& g, int pixelsPerInch);
PickAxis PickDistanceTicks(const PickGeometry& g, int pixelsPerInch);

}  // namespace Network

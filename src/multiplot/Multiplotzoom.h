#pragma once
// The multiplot window's zoom, pan, wheel and key rules on plain values: the window
// reads its state into them and redraws from what they answer.
#include <cstdint>

#include "plot/Multiplotdefinitions.h"

namespace MultiplotZoom {

// The width zoom of all plots.
struct WidthState {
    std::int32_t PlotWidth = 0;
    std::int32_t FullPlotWidth = 0;
    std::int32_t MaxPlotWidth = 0;
    std::int32_t PlotHeight = 0;
    bool Zoomed = false;
    double ZoomFactor = 2.0;
    std::int32_t BoxWidth = 0;   // the plot box's width
    std::int32_t BoxHeight = 0;  // and height
    std::int32_t PlotsPerScreen = 1;
    std::int32_t LeftMargin = 15;
    std::int32_t Scroll = 0;  // horizontal scroll position
};

struct WidthZoom {
    bool Changed = false;  // the shown plots must be made again
    std::int32_t PlotWidth = 0;
    std::int32_t PlotHeight = 0;
    bool Zoomed = false;
    bool ZoomInEnabled = true;
    bool ZoomOutEnabled = false;
    bool ZoomOriginalEnabled = false;
    bool ScrollChanged = false;
    double Scroll = 0.0;  // the new position, before it is clamped to the scroll bar
};

// Zoom In never narrows the plots: its limit is the larger of MaxPlotWidth and the full
// width, and at the full width it only disables itself.
WidthZoom ZoomIn(const WidthState& state);
WidthZoom ZoomOut(const WidthState& state);
WidthZoom ZoomOriginal(const WidthState& state);
// A scroll position inside 0..maximum, as an integer.
std::int32_t ClampScroll(double position, std::int32_t maximum);

// Data values of a pixel of a plot.
double PixelToDataX(const PlotScale& scale, std::int32_t x);
double PixelToDataY(const PlotScale& scale, std::int32_t y);

// A dragged zoom box: more than 10 pixels each way, and data corners that differ, give
// the new ranges, smaller values first.
struct BoxZoom {
    bool Apply = false;
    double Xmin = 0.0;
    double Xmax = 0.0;
    double Ymin = 0.0;
    double Ymax = 0.0;
};
BoxZoom ZoomBox(std::int32_t firstX, std::int32_t firstY, double firstDataX, double firstDataY,
                std::int32_t secondX, std::int32_t secondY, double secondDataX, double secondDataY);

// A plot's ranges with the flags that keep them through a redraw.
struct Ranges {
    PlotScale Scale;
    bool XZoomed = false;
    bool YZoomed = false;
};

// One step button: 0 zoom in Y, 1 zoom out Y, 2 zoom in X, 3 zoom out X, 4 pan up,
// 5 pan down, 6 pan left, 7 pan right. False (nothing to redraw) without samples.
bool StepZoomPan(Ranges& ranges, std::int32_t step, double lastX, std::int32_t sampleCount);

// One wheel step around the pointer (plot client pixel cx, cy): 0 Y in, 1 Y out, 2 X in,
// 3 X out, 8 both in, 9 both out. False when nothing changes (zooming out in X on a plot
// not X-zoomed; a plot area of no size).
bool WheelZoom(Ranges& ranges, std::int32_t kind, std::int32_t cx, std::int32_t cy);

enum class Move { None, Zoom, PlotUp, PlotDown, PageUp, PageDown, First, Last };

struct WheelInput {
    bool Down = false;  // wheel turned down (towards the person)
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
    bool LeftButton = false;
    bool RightButton = false;
    bool MiddleButton = false;
    bool UpEnabled = false;
    bool DownEnabled = false;
    bool PlotMode = false;  // "Plot Up/Down" rather than "Page Up/Down"
};
struct WheelAction {
    Move Action = Move::None;
    std::int32_t ZoomKind = -1;
};
WheelAction DispatchWheel(const WheelInput& input);

struct NavigationEnabled {
    bool Up = false;
    bool Down = false;
    bool PageUp = false;
    bool PageDown = false;
};
// Qt key codes of the arrows, pages, Home and End; only when the matching button works.
Move KeyMove(int key, const NavigationEnabled& buttons);

}  // namespace MultiplotZoom

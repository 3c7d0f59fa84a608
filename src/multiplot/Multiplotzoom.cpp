/*
 * Turns the multiplot window's zoom, pan, wheel and key input into new values, using only the
 * plain structures it is given and no widgets. Width zoom returns a WidthZoom for the window to
 * apply. Step and wheel zoom edit a Ranges copy in place and answer whether anything changed.
 * DispatchWheel and KeyMove only pick a Move for the window to carry out.
 */
#include "multiplot/Multiplotzoom.h"

#include <Qt>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace MultiplotZoom {

namespace {

// Starts each width result from the current state: Zoom Out and Zoom Original are enabled exactly
// when already zoomed, and Zoom In keeps its default of enabled.
WidthZoom From(const WidthState& s)
{
    WidthZoom z;
    z.PlotWidth = s.PlotWidth;
    z.PlotHeight = s.PlotHeight;
    z.Zoomed = s.Zoomed;
    z.ZoomOutEnabled = z.ZoomOriginalEnabled = s.Zoomed;
    z.Scroll = s.Scroll;
    return z;
}

// Shares the box height among the plots on one screen. While zoomed it takes off 20 pixels rather
// than 4, and zoomed is the state in which the window lets its horizontal scroll bar appear.
// Example: BoxHeight 604 and 3 plots give 200 unzoomed and 194 zoomed, by integer division. A
// count of zero or less keeps the current height.
std::int32_t Height(const WidthState& s, bool zoomed)
{
    return s.PlotsPerScreen > 0 ? (s.BoxHeight - (zoomed ? 20 : 4)) / s.PlotsPerScreen : s.PlotHeight;
}

}  // namespace

WidthZoom ZoomIn(const WidthState& s)
{
    WidthZoom z = From(s);
    const std::int32_t limit = std::max(s.MaxPlotWidth, s.FullPlotWidth);
    // When MaxPlotWidth does not exceed the full width there is no room to widen, so only the
    // button is disabled and Changed stays false.
    if (limit <= s.FullPlotWidth) {
        z.ZoomInEnabled = false;
        return z;
    }
    const double factor = s.ZoomFactor;
    double width = std::trunc(s.PlotWidth * factor);
    // The first step into zoom shrinks the plot height to the zoomed share of the box.
    if (!s.Zoomed)
        z.PlotHeight = Height(s, true);
    // Clamps to the limit and disables further zoom in. Example: width 800, factor 2, limit 1500
    // gives 1500, not 1600.
    if (width > limit) {
        width = limit;
        z.ZoomInEnabled = false;
    }
    z.PlotWidth = static_cast<std::int32_t>(width);
    z.Changed = true;
    z.ScrollChanged = true;
    // Scales the scroll position with the width and shifts it by half a box (BoxWidth/factor at
    // factor 2) minus the scaled margin. Example: Scroll 100, box 600, margin 15, factor 2 gives
    // 200 + 300 - 7.5, truncated to 492.
    z.Scroll = std::trunc(s.Scroll * factor + s.BoxWidth / factor - s.LeftMargin / factor);
    z.ZoomOutEnabled = z.ZoomOriginalEnabled = true;
    z.Zoomed = true;
    return z;
}

WidthZoom ZoomOut(const WidthState& s)
{
    WidthZoom z = From(s);
    const double factor = s.ZoomFactor;
    double width = std::trunc(s.PlotWidth / factor);
    // Reaching or passing the full width ends the zoom: the width snaps to full, the unzoomed
    // height returns and both zoom-out buttons are disabled.
    if (width <= s.FullPlotWidth) {
        width = s.FullPlotWidth;
        z.ZoomOutEnabled = z.ZoomOriginalEnabled = false;
        z.Zoomed = false;
        z.PlotHeight = Height(s, false);
    }
    z.PlotWidth = static_cast<std::int32_t>(width);
    z.Changed = true;
    z.ScrollChanged = true;
    z.Scroll = std::trunc(s.Scroll / factor - s.BoxWidth / factor + s.LeftMargin / factor);
    z.ZoomInEnabled = true;
    return z;
}

// Leaves ScrollChanged false, so the window keeps its current scroll position and clamps it to the
// new range.
WidthZoom ZoomOriginal(const WidthState& s)
{
    WidthZoom z = From(s);
    z.PlotWidth = s.FullPlotWidth;
    z.PlotHeight = Height(s, false);
    z.Changed = true;
    z.ZoomInEnabled = true;
    z.ZoomOutEnabled = z.ZoomOriginalEnabled = false;
    z.Zoomed = false;
    return z;
}

std::int32_t ClampScroll(double position, std::int32_t maximum)
{
    // The negated test also sends NaN to 0. A negative maximum gives 0 through the max.
    if (!(position > 0.0))
        return 0;
    return position >= maximum ? std::max(maximum, 0) : static_cast<std::int32_t>(position);
}

double PixelToDataX(const PlotScale& scale, std::int32_t x)
{
    return (x - scale.LeftMargin) / scale.xscale + scale.Xmin;
}

double PixelToDataY(const PlotScale& scale, std::int32_t y)
{
    // Pixel rows grow downward while data Y grows upward, so the distance is taken up from the
    // plot's bottom edge.
    return (scale.TopMargin + scale.PlotHeight - y) / scale.yscale + scale.Ymin;
}

BoxZoom ZoomBox(std::int32_t firstX, std::int32_t firstY, double firstDataX, double firstDataY,
                std::int32_t secondX, std::int32_t secondY, double secondDataX, double secondDataY)
{
    BoxZoom box;
    // A drag of 10 pixels or less in either direction is taken as a click, and the box is not
    // applied.
    if (std::abs(secondX - firstX) <= 10 || std::abs(secondY - firstY) <= 10)
        return box;
    if (firstX > secondX)
        std::swap(firstDataX, secondDataX);
    if (firstY < secondY)  // the first corner above: its data Y is the larger
        std::swap(firstDataY, secondDataY);
    // Equal data corners would give an empty range, so nothing is applied.
    if (firstDataX == secondDataX || firstDataY == secondDataY)
        return box;
    box.Apply = true;
    box.Xmin = firstDataX;
    box.Xmax = secondDataX;
    box.Ymin = firstDataY;
    box.Ymax = secondDataY;
    return box;
}

bool StepZoomPan(Ranges& r, std::int32_t step, double lastX, std::int32_t sampleCount)
{
    if (sampleCount <= 0)
        return false;
    PlotScale& s = r.Scale;
    double e = 0.0;
    switch (step) {
    case 0:
        e = (s.Ymax - s.Ymin) / 8;
        s.Ymax -= e;
        s.Ymin += e;
        r.YZoomed = true;
        break;
    case 1:
        e = (s.Ymax - s.Ymin) / 4;
        s.Ymax += e;
        s.Ymin -= e;
        r.YZoomed = true;
        break;
    case 2:
        e = (s.Xmax - s.Xmin) / 8;
        // Narrows X only while an eighth of the range exceeds 1, that is, when the range is wider
        // than 8 units. XZoomed is still set either way.
        if (e > 1) {
            s.Xmax -= e;
            s.Xmin += e;
        }
        r.XZoomed = true;
        break;
    case 3:
        e = (s.Xmax - s.Xmin) / 4;
        s.Xmax += e;
        s.Xmin -= e;
        // Zoom out in X is held to 0..lastX. When the range reaches both ends it counts as not
        // zoomed again.
        if (s.Xmin < 0)
            s.Xmin = 0;
        if (s.Xmax > lastX)
            s.Xmax = lastX;
        if (s.Xmin == 0 && s.Xmax == lastX)
            r.XZoomed = false;
        break;
    case 4:
    case 5:
        e = (s.Ymax - s.Ymin) / 50;
        if (step == 5)
            e = -e;
        s.Ymax += e;
        s.Ymin += e;
        r.YZoomed = true;
        break;
    case 6:
        e = (s.Xmax - s.Xmin) / 50;
        // A pan left stops at 0: the step shrinks to what is left, and at Xmin 0 nothing moves.
        if (s.Xmin - e < 0)
            e = s.Xmin;
        if (e > 0) {
            s.Xmax -= e;
            s.Xmin -= e;
            r.XZoomed = true;
        }
        break;
    case 7:
        e = (s.Xmax - s.Xmin) / 50;
        if (s.Xmax + e > lastX)
            e = lastX - s.Xmax;
        if (e > 0) {
            s.Xmax += e;
            s.Xmin += e;
            r.XZoomed = true;
        }
        break;
    default:
        return false;
    }
    return true;
}

bool WheelZoom(Ranges& r, std::int32_t kind, std::int32_t cx, std::int32_t cy)
{
    PlotScale& s = r.Scale;
    if (!(s.PlotWidth > 0) || !(s.PlotHeight > 0))
        return false;
    // fx and fy are the pointer's place across the plot area, 0 at the left or top edge. Splitting
    // the change by them keeps the data under the pointer still.
    const double fx = (cx - s.LeftMargin) / s.PlotWidth;
    const double fy = (cy - s.TopMargin) / s.PlotHeight;
    const double dx = s.Xmax - s.Xmin;
    const double dy = s.Ymax - s.Ymin;
    if (kind == 2 || kind == 8) {
        // Zoom in removes a quarter of the range. Example: dx 100 with the pointer in the middle
        // moves Xmin up 12.5 and Xmax down 12.5.
        s.Xmin += dx / 4 * fx;
        s.Xmax -= dx / 4 * (1 - fx);
        r.XZoomed = true;
    }
    if (kind == 3 || kind == 9) {
        // There is nothing to zoom out in X unless X is zoomed. Y zoom out has no such check.
        if (!r.XZoomed)
            return false;
        s.Xmin -= dx / 3 * fx;
        s.Xmax += dx / 3 * (1 - fx);
        if (s.Xmin < 0)
            s.Xmin = 0;
        if (s.Xmax > s.DataXmax)
            s.Xmax = s.DataXmax;
        if (s.Xmin == 0 && s.Xmax == s.DataXmax)
            r.XZoomed = false;
    }
    if (kind == 0 || kind == 8) {
        // Y uses 1 - fy for Ymin because fy counts from the top, where Ymax is.
        s.Ymin += dy / 4 * (1 - fy);
        s.Ymax -= dy / 4 * fy;
        r.YZoomed = true;
    }
    if (kind == 1 || kind == 9) {
        s.Ymin -= dy / 3 * (1 - fy);
        s.Ymax += dy / 3 * fy;
        r.YZoomed = true;
    }
    return kind == 0 || kind == 1 || kind == 2 || kind == 3 || kind == 8 || kind == 9;
}

WheelAction DispatchWheel(const WheelInput& in)
{
    WheelAction action;
    auto zoom = [&](std::int32_t down, std::int32_t up) {
        action.Action = Move::Zoom;
        action.ZoomKind = in.Down ? down : up;
        return action;
    };
    // The checks run in order: middle button first, then modifiers before plain scrolling.
    // Ctrl+Shift has to be tested before Ctrl or Shift alone.
    if (in.MiddleButton)
        return action;
    if (in.Ctrl && in.Shift)
        return zoom(9, 8);
    if (in.Ctrl)
        return zoom(3, 2);
    if (in.Shift)
        return zoom(1, 0);
    if (in.Alt || in.LeftButton || in.RightButton)
        return action;
    // Plain scrolling moves only when the matching button is enabled; PlotMode chooses plot steps
    // over page steps.
    if (in.Down && in.DownEnabled)
        action.Action = in.PlotMode ? Move::PlotDown : Move::PageDown;
    else if (!in.Down && in.UpEnabled)
        action.Action = in.PlotMode ? Move::PlotUp : Move::PageUp;
    return action;
}

Move KeyMove(int key, const NavigationEnabled& b)
{
    switch (key) {
    // Left acts like Up and Right like Down. Home and End follow the Up and Down buttons' enabled
    // state.
    case Qt::Key_Left:
    case Qt::Key_Up:
        return b.Up ? Move::PlotUp : Move::None;
    case Qt::Key_Right:
    case Qt::Key_Down:
        return b.Down ? Move::PlotDown : Move::None;
    case Qt::Key_PageUp:
        return b.PageUp ? Move::PageUp : Move::None;
    case Qt::Key_PageDown:
        return b.PageDown ? Move::PageDown : Move::None;
    case Qt::Key_Home:
        return b.Up ? Move::First : Move::None;
    case Qt::Key_End:
        return b.Down ? Move::Last : Move::None;
    default:
        return Move::None;
    }
}

}  // namespace MultiplotZoom

/*
 * Works out the layout of a time-against-distance pick plot. PickExtents finds the range of the
 * used 'T' picks. PickScales then sets margins from the character size, centres the picture in the
 * canvas and sets one scale per axis. ToX and ToY need the margins and scales from PickScales. The
 * two tick functions map each candidate value through them, so they must run after both setup
 * calls.
 */
#include "network/Pickplot.h"

#include <algorithm>
#include <cmath>

#include "framework/utils/Mathutils.h"
#include "framework/utils/Stringutils.h"

namespace Network {

namespace {

// Upper bound on the tick loop, so a step that is tiny against the range still ends.
constexpr int MaxTicks = 10000;

}  // namespace

// Time grows to the right from LeftMargin. For example, with TMin 0, TScale 2 and LeftMargin 100,
// t = 10 gives 120 before PixelOf.
int PickGeometry::ToX(double t) const { return PixelOf(LeftMargin + (t - TMin) * TScale); }

// Distance grows upwards. y counts from the canvas top, so DMin lands BottomMargin above the
// canvas bottom.
int PickGeometry::ToY(double d) const { return PixelOf(CanvasHeight - (d - DMin) * DScale - BottomMargin); }

void PickExtents(const std::vector<receiver_struct>& receivers, PickGeometry& g)
{
    // Opposite extremes, so the first pick that passes sets both ends of each range.
    double tMin = 1e300, tMax = -1e300, dMin = 1e300, dMax = -1e300;
    for (const receiver_struct& r : receivers) {
        for (const FB_struct& fb : r.fbs) {
            if (fb.status == ObservationStatus::NotUsed || !fb.wasused || fb.type != 'T')
                continue;
            tMin = std::min(tMin, fb.observed);
            tMax = std::max(tMax, fb.observed);
            dMin = std::min(dMin, fb.dist);
            dMax = std::max(dMax, fb.dist);
        }
    }
    // tMin above tMax only when the sentinels were never touched. Distance is updated in the same
    // pass, so that case covers it too.
    if (tMin > tMax) {
        // No pick passes: a plain frame of 0..1 on both axes.
        tMin = dMin = 0.0;
        tMax = dMax = 1.0;
    }
    g.TMin = tMin;
    g.TMax = tMax;
    g.DMin = dMin;
    g.DMax = dMax;
}

void PickScales(PickGeometry& g, int w, int h)
{
    // Margins are counted in characters: 14 widths left, 6 right, 4 heights top, 6 bottom.
    g.LeftMargin = 14 * w;
    g.RightMargin = 6 * w;
    g.TopMargin = 4 * h;
    g.BottomMargin = 6 * h;
    // The absolute value keeps the plot size non-negative when the margins are wider than the
    // picture.
    g.PlotWidth = std::abs(g.PictureWidth - g.LeftMargin - g.RightMargin);
    g.PlotHeight = std::abs(g.PictureHeight - g.TopMargin - g.BottomMargin);
    // Half the spare canvas goes onto both opposite margins after the plot size is fixed, which
    // centres the picture without resizing the plot.
    const int dy = (g.CanvasHeight - g.PictureHeight) / 2;
    const int dx = (g.CanvasWidth - g.PictureWidth) / 2;
    g.TopMargin += dy;
    g.BottomMargin += dy;
    g.LeftMargin += dx;
    g.RightMargin += dx;
    // A near-empty range is widened by 1 on each side before dividing. For example, all picks at
    // 50 ms give 49..51.
    if (g.TMax - g.TMin < 0.001) {
        g.TMax += 1.0;
        g.TMin -= 1.0;
    }
    if (g.DMax - g.DMin < 0.001) {
        g.DMax += 1.0;
        g.DMin -= 1.0;
    }
    g.TScale = g.PlotWidth / (g.TMax - g.TMin);
    g.DScale = g.PlotHeight / (g.DMax - g.DMin);
    // Written as a negation so that NaN, as well as zero or a negative value, falls back to a tiny
    // positive scale.
    if (!(g.TScale > 0.0))
        g.TScale = 1e-9;
    if (!(g.DScale > 0.0))
        g.DScale = 1e-9;
}

double PickAxisStep(double range, int inches, double minimumStep)
{
    // The negated test also sends NaN to the 0.1 step.
    if (!(range >= 1.0))
        return 0.1;
    // p is one decade below the range's magnitude. For example, range 250 with 4 inches: p = 10,
    // 250 / 5 / 10 = 5, so the step is 50. Flooring can give 0, which minimumStep then lifts.
    const double p = Utils::CheckedPow(10.0, std::floor(Utils::CheckedLog10(range)) - 1.0);
    const double step = std::floor(range / (std::max(2, inches) + 1) / p) * p;
    return std::max(step, minimumStep);
}

namespace {

PickAxis MakeAxis(double minValue, double maxValue, int inches, double minimumStep,
                  const std::function<int(double)>& toPixel, const std::function<int(int)>& classify)
{
    PickAxis axis;
    if (!std::isfinite(minValue) || !std::isfinite(maxValue))
        return axis;
    axis.step = PickAxisStep(maxValue - minValue, inches, minimumStep);
    // Steps of 1 or less get one decimal in their labels, larger steps none.
    const char* format = axis.step <= 1.0 ? "%.1f" : "%.0f";
    // From the first multiple one step below the minimum, a bounded number of steps.
    const double first = std::floor((minValue - axis.step) / axis.step) * axis.step;
    for (int i = 0; i < MaxTicks; ++i) {
        const double v = first + i * axis.step;
        // Candidates run from one step below the minimum to one step past the maximum.
        if (v > maxValue + axis.step)
            break;
        if (v < minValue - axis.step - 1e-9 * axis.step)
            continue;
        const int pixel = toPixel(v);
        // classify returns negative for a pixel before the visible stretch (skipped) and positive
        // for one past it, which ends the axis.
        const int where = classify(pixel);
        if (where < 0)
            continue;
        if (where > 0)
            break;
        axis.ticks.push_back(Tick{pixel, Utils::FormatText(format, v)});
    }
    return axis;
}

}  // namespace

PickAxis PickTimeTicks(const PickGeometry& g, int pixelsPerInch)
{
    // At least 2 inches, even for a narrow picture or a non-positive pixels-per-inch value.
    const int inches = std::max(2, g.PictureWidth / std::max(1, pixelsPerInch));
    // Ticks must lie strictly between three quarters of the left margin and half the right margin
    // inside the canvas edge.
    const int left = g.LeftMargin * 3 / 4;
    const int right = g.CanvasWidth - g.RightMargin / 2;
    return MakeAxis(g.TMin, g.TMax, inches, 5.0, [&](double v) { return g.ToX(v); },
                    [&](int x) { return x <= left ? -1 : (x >= right ? 1 : 0); });
}

PickAxis PickDistanceTicks(const PickGeometry& g, int pixelsPerInch)
{
    const int inches = std::max(2, g.PictureHeight / std::max(1, pixelsPerInch));
    // Distance runs upwards, so "before" is the bottom: a y at or below the bottom cut is skipped,
    // one at or above the top cut stops. BandHeight keeps ticks away from both bands.
    const int bottom = g.CanvasHeight - g.BottomMargin / 2 - g.BandHeight;
    const int top = g.TopMargin / 2 + g.BandHeight;
    return MakeAxis(g.DMin, g.DMax, inches, 1.0, [&](double v) { return g.ToY(v); },
                    [&](int y) { return y >= bottom ? -1 : (y <= top ? 1 : 0); });
}

}  // namespace Network

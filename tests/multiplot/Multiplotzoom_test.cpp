/*
 * Checks the pure zoom and navigation rules of MultiplotZoom with hand-built states and exact
 * expected numbers. Width builds a 1000 by 404 plot box holding four plots of height 100 with a
 * full plot width of 995, and Range builds a 100 by 80 pixel plot area at margins 15 and 20 with
 * data X up to 6. The width tests cover zooming in, out and back, with the buttons' states and
 * scroll offsets; the step and wheel tests change a Ranges in place and report whether anything
 * changed; the dispatch tests map wheel and key input to a Move.
 */
#include "multiplot/Multiplotzoom.h"

#include <Qt>
#include <gtest/gtest.h>

using namespace MultiplotZoom;

namespace {

WidthState Width(std::int32_t width, bool zoomed, std::int32_t maxWidth = 3000)
{
    WidthState s;
    s.PlotWidth = width;
    // ZoomOut returns to this full width rather than going below it, as the 1500 to 995 step
    // shows.
    s.FullPlotWidth = 995;
    s.MaxPlotWidth = maxWidth;
    s.Zoomed = zoomed;
    s.BoxWidth = 1000;
    s.BoxHeight = 404;
    s.PlotsPerScreen = 4;
    s.PlotHeight = 100;
    return s;
}

Ranges Range(double xmin, double xmax, double ymin, double ymax)
{
    Ranges r;
    r.Scale.Xmin = xmin;
    r.Scale.Xmax = xmax;
    r.Scale.Ymin = ymin;
    r.Scale.Ymax = ymax;
    r.Scale.DataXmax = 6;
    r.Scale.LeftMargin = 15;
    r.Scale.TopMargin = 20;
    r.Scale.PlotWidth = 100;
    r.Scale.PlotHeight = 80;
    return r;
}

}  // namespace

TEST(MultiplotZoomWidth, InAndOutWithTheButtonStates)
{
    // Zoom in doubles the width, 995 to 1990, and turns on all three buttons.
    WidthZoom z = ZoomIn(Width(995, false));
    EXPECT_EQ(z.PlotWidth, 1990);
    EXPECT_EQ(z.PlotHeight, 96);  // room for the scroll bar
    EXPECT_TRUE(z.Zoomed && z.ZoomInEnabled && z.ZoomOutEnabled && z.ZoomOriginalEnabled);
    // Doubling 1990 would give 3980, so the width is capped at MaxPlotWidth 3000 and Zoom In turns
    // off.
    z = ZoomIn(Width(1990, true));
    EXPECT_EQ(z.PlotWidth, 3000);
    EXPECT_FALSE(z.ZoomInEnabled);
    // Halving 3000 gives 1500, still above 995, so the plot stays zoomed.
    z = ZoomOut(Width(3000, true));
    EXPECT_EQ(z.PlotWidth, 1500);
    EXPECT_TRUE(z.Zoomed && z.ZoomInEnabled && z.ZoomOutEnabled);
    z = ZoomOut(Width(1500, true));
    EXPECT_EQ(z.PlotWidth, 995);  // not 750
    EXPECT_FALSE(z.Zoomed || z.ZoomOutEnabled || z.ZoomOriginalEnabled);
    EXPECT_EQ(z.PlotHeight, 100);
    // ZoomOriginal goes straight back to the full width from any zoom and reports no scroll
    // change.
    z = ZoomOriginal(Width(3000, true));
    EXPECT_EQ(z.PlotWidth, 995);
    EXPECT_FALSE(z.Zoomed || z.ZoomOutEnabled || z.ZoomOriginalEnabled);
    EXPECT_TRUE(z.ZoomInEnabled);
    EXPECT_FALSE(z.ScrollChanged);

    // A zoom limit below the window's width: nothing but the button.
    z = ZoomIn(Width(995, false, 50));
    EXPECT_FALSE(z.Changed);
    EXPECT_EQ(z.PlotWidth, 995);
    EXPECT_FALSE(z.ZoomInEnabled);
}

TEST(MultiplotZoomWidth, ScrollFormulas)
{
    WidthState s = Width(995, false);
    s.Scroll = 100;
    // 2 * 100 + 500 - 7.5 is 692.5; subtracting 0.5 gives 692, the truncated value ZoomIn must
    // return.
    EXPECT_EQ(ZoomIn(s).Scroll, 2.0 * 100 + 1000 / 2.0 - 7.5 - 0.5);  // trunc(692.5)
    s = Width(1990, true);
    s.Scroll = 1200;
    // 600 - 500 + 7 gives 107, the truncation of 107.5.
    EXPECT_EQ(ZoomOut(s).Scroll, 1200 / 2.0 - 1000 / 2.0 + 7);  // trunc(107.5)
    s.Scroll = 100;
    // From scroll 100 the zoomed-out offset is negative, and ClampScroll raises it to 0.
    EXPECT_EQ(ClampScroll(ZoomOut(s).Scroll, 995), 0);
    // Values above the limit are cut to 995, and fractions are truncated, 12.9 to 12.
    EXPECT_EQ(ClampScroll(5000.7, 995), 995);
    EXPECT_EQ(ClampScroll(12.9, 995), 12);
}

TEST(MultiplotZoomBox, CornersAndSize)
{
    PlotScale scale;
    scale.LeftMargin = 15;
    scale.TopMargin = 20;
    scale.PlotHeight = 200;
    scale.xscale = 2;
    scale.yscale = 4;
    scale.Xmin = 10;
    scale.Ymin = -5;
    // X is Xmin + (35 - 15) / 2 = 20; Y counts up from the bottom row 20 + 200 = 220, so row 220
    // is Ymin -5 and row 20 is -5 + 200 / 4 = 45.
    EXPECT_EQ(PixelToDataX(scale, 35), 20.0);
    EXPECT_EQ(PixelToDataY(scale, 220), -5.0);
    EXPECT_EQ(PixelToDataY(scale, 20), 45.0);

    const auto dx = [&](int x) { return PixelToDataX(scale, x); };
    const auto dy = [&](int y) { return PixelToDataY(scale, y); };
    // The drag runs from (200, 50) to (150, 120), top right to bottom left; ZoomBox orders the
    // corners so Xmin comes from column 150 and Ymax from row 50.
    const BoxZoom box = ZoomBox(200, 50, dx(200), dy(50), 150, 120, dx(150), dy(120));
    ASSERT_TRUE(box.Apply);
    EXPECT_EQ(box.Xmin, dx(150));
    EXPECT_EQ(box.Xmax, dx(200));
    EXPECT_EQ(box.Ymin, dy(120));
    EXPECT_EQ(box.Ymax, dy(50));
    // A width of 10 pixels is rejected even with a height of 50, while 11 by 11 passes.
    EXPECT_FALSE(ZoomBox(100, 100, dx(100), dy(100), 110, 150, dx(110), dy(150)).Apply);  // 10 pixels wide
    EXPECT_TRUE(ZoomBox(100, 100, dx(100), dy(100), 111, 111, dx(111), dy(111)).Apply);
    // Equal data X at both corners is rejected although the pixels differ by 50.
    EXPECT_FALSE(ZoomBox(100, 100, 1.0, 1.0, 150, 150, 1.0, 2.0).Apply);  // equal data X
}

TEST(MultiplotZoomSteps, ZoomAndPan)
{
    Ranges r = Range(0, 6, 0, 8);
    // Kind 0 narrows Y by a quarter of its range, 0..8 to 1..7, and marks Y zoomed.
    ASSERT_TRUE(StepZoomPan(r, 0, 6, 7));
    EXPECT_EQ(r.Scale.Ymin, 1);
    EXPECT_EQ(r.Scale.Ymax, 7);
    EXPECT_TRUE(r.YZoomed);
    // Kind 1 widens the range of 6 by half to 9, about the same centre 4.
    StepZoomPan(r, 1, 6, 7);
    EXPECT_EQ(r.Scale.Ymin, -0.5);
    EXPECT_EQ(r.Scale.Ymax, 8.5);

    r = Range(0, 8, 0, 1);
    StepZoomPan(r, 2, 8, 9);  // a range of 8: only the flag
    EXPECT_EQ(r.Scale.Xmin, 0);
    EXPECT_EQ(r.Scale.Xmax, 8);
    EXPECT_TRUE(r.XZoomed);

    r = Range(2, 6, 0, 1);
    r.XZoomed = true;
    // Kind 3 widens X from 2..6 to 1..6, and the next step reaches 0..6, which clears XZoomed.
    StepZoomPan(r, 3, 6, 7);
    EXPECT_EQ(r.Scale.Xmin, 1);
    EXPECT_EQ(r.Scale.Xmax, 6);
    EXPECT_TRUE(r.XZoomed);
    StepZoomPan(r, 3, 6, 7);
    EXPECT_EQ(r.Scale.Xmin, 0);
    EXPECT_FALSE(r.XZoomed);

    r = Range(0, 5, 0, 1);
    StepZoomPan(r, 6, 5, 6);  // pan left at 0
    EXPECT_EQ(r.Scale.Xmin, 0);
    EXPECT_FALSE(r.XZoomed);
    StepZoomPan(r, 7, 5, 6);  // pan right at the last X
    EXPECT_EQ(r.Scale.Xmax, 5);
    EXPECT_FALSE(r.XZoomed);
    r = Range(1, 3, 0, 50);
    StepZoomPan(r, 4, 5, 6);
    EXPECT_EQ(r.Scale.Ymin, 1);
    // Kind 7 pans right by 2% of the X range of 2, moving Xmin from 1 to 1.04.
    StepZoomPan(r, 7, 5, 6);
    EXPECT_DOUBLE_EQ(r.Scale.Xmin, 1.04);
    EXPECT_FALSE(StepZoomPan(r, 0, 5, 0));  // no samples: nothing
}

TEST(MultiplotZoomSteps, Wheel)
{
    Ranges r = Range(0, 6, 0, 8);
    ASSERT_TRUE(WheelZoom(r, 0, 50, 20));  // Shift up at the top: Ymax kept, Ymin up a quarter
    EXPECT_EQ(r.Scale.Ymax, 8);
    EXPECT_EQ(r.Scale.Ymin, 2);

    // With the full ranges 0..6 and 0..8 from Range, kinds 3 and 9 return false and change
    // nothing.
    for (int kind : {3, 9}) {
        r = Range(0, 6, 0, 8);
        EXPECT_FALSE(WheelZoom(r, kind, 50, 50));
        EXPECT_EQ(r.Scale.Ymax, 8);
        EXPECT_EQ(r.Scale.Xmax, 6);
    }
    r = Range(0, 6, 0, 8);
    // Pixel (65, 60) is the centre of the 100 by 80 area after margins 15 and 20; both ranges
    // shrink to three quarters about it, X 0..6 to 0.75..5.25 and Y 0..8 to 1..7.
    ASSERT_TRUE(WheelZoom(r, 8, 65, 60));  // both in around the centre
    EXPECT_DOUBLE_EQ(r.Scale.Xmin, 0.75);
    EXPECT_DOUBLE_EQ(r.Scale.Xmax, 5.25);
    EXPECT_DOUBLE_EQ(r.Scale.Ymin, 1);
    EXPECT_DOUBLE_EQ(r.Scale.Ymax, 7);
    // Kind 9 at the same point widens back to the full 0..6 and clears XZoomed.
    ASSERT_TRUE(WheelZoom(r, 9, 65, 60));
    EXPECT_EQ(r.Scale.Xmin, 0);
    EXPECT_EQ(r.Scale.Xmax, 6);
    EXPECT_FALSE(r.XZoomed);

    r = Range(0, 6, 0, 8);
    r.Scale.PlotWidth = 0;
    // With PlotWidth 0 the wheel returns false and X stays at 0..6.
    EXPECT_FALSE(WheelZoom(r, 2, 50, 50));
    EXPECT_EQ(r.Scale.Xmax, 6);
}

TEST(MultiplotZoomSteps, WheelDispatchAndKeys)
{
    struct Case {
        WheelInput in;
        Move move;
        int kind;
    };
    const auto in = [](bool down, bool shift, bool ctrl, bool alt, bool middle, bool left, bool plotMode,
                       bool upEnabled = true, bool downEnabled = true) {
        WheelInput w;
        w.Down = down;
        w.Shift = shift;
        w.Ctrl = ctrl;
        w.Alt = alt;
        w.MiddleButton = middle;
        w.LeftButton = left;
        w.PlotMode = plotMode;
        w.UpEnabled = upEnabled;
        w.DownEnabled = downEnabled;
        return w;
    };
    // Shift with Ctrl gives kinds 9 down and 8 up, Ctrl alone 3 and 2, Shift alone 1 and 0; with
    // no modifier the wheel pages, or in plot mode moves one plot.
    const Case cases[] = {
        {in(true, true, true, false, true, false, false), Move::None, -1},  // middle button held
        {in(true, true, true, false, false, false, false), Move::Zoom, 9},
        {in(false, true, true, false, false, false, false), Move::Zoom, 8},
        {in(true, false, true, false, false, false, false), Move::Zoom, 3},
        {in(false, false, true, false, false, false, false), Move::Zoom, 2},
        {in(true, true, false, false, false, false, false), Move::Zoom, 1},
        {in(false, true, false, false, false, false, false), Move::Zoom, 0},
        {in(true, false, false, false, false, false, false), Move::PageDown, -1},
        {in(false, false, false, false, false, false, true), Move::PlotUp, -1},
        {in(true, false, false, false, false, false, true), Move::PlotDown, -1},
        {in(true, false, false, false, false, false, true, true, false), Move::None, -1},  // on the last plot
        {in(true, false, false, true, false, false, false), Move::None, -1},                // Alt
        {in(true, false, false, false, false, true, false), Move::None, -1},                // left button
    };
    for (const Case& c : cases) {
        const WheelAction action = DispatchWheel(c.in);
        EXPECT_EQ(action.Action, c.move);
        EXPECT_EQ(action.ZoomKind, c.kind);
    }

    // The first plot's state refuses Home and Up but allows Right, End and Page Down.
    const NavigationEnabled first{false, true, false, true};
    EXPECT_EQ(KeyMove(Qt::Key_Home, first), Move::None);  // Home on the first plot
    EXPECT_EQ(KeyMove(Qt::Key_Up, first), Move::None);
    EXPECT_EQ(KeyMove(Qt::Key_Right, first), Move::PlotDown);
    EXPECT_EQ(KeyMove(Qt::Key_End, first), Move::Last);
    EXPECT_EQ(KeyMove(Qt::Key_PageDown, first), Move::PageDown);
    // On the last plot the mirror holds, and keys with no move, such as A, give None.
    const NavigationEnabled last{true, false, true, false};
    EXPECT_EQ(KeyMove(Qt::Key_Left, last), Move::PlotUp);
    EXPECT_EQ(KeyMove(Qt::Key_Home, last), Move::First);
    EXPECT_EQ(KeyMove(Qt::Key_End, last), Move::None);
    EXPECT_EQ(KeyMove(Qt::Key_A, last), Move::None);
}

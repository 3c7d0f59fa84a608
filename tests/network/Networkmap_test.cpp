#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "network/Networkmap.h"

using namespace Network;

namespace {

SceneReceiver MakeReceiver(double e, double n)
{
    SceneReceiver r;
    r.E = e;
    r.N = n;
    r.plotted = true;
    r.active = true;
    r.solve = true;
    r.label = "T1";
    return r;
}

SceneObservation MakeObservation(int s, ObservationStatus status, char type = 'T')
{
    SceneObservation o;
    o.s_idx = s;
    o.status = status;
    o.type = type;
    o.active = true;
    return o;
}

SceneSource MakeSource(double e, double n)
{
    SceneSource s;
    s.E = e;
    s.N = n;
    s.shown = true;
    s.active = true;
    s.highlighted = true;
    s.num = 100.0;
    return s;
}

// A screen picture of 3 x a 400 x 300 view.
Geometry ScreenGeometry(const Scene& scene, bool trueScale = true)
{
    Geometry g;
    g.CanvasWidth = g.PictureWidth = 1200;
    g.CanvasHeight = g.PictureHeight = 900;
    const Extents x = SceneExtents(scene, false);
    g.MinE = x.minE;
    g.MaxE = x.maxE;
    g.MinN = x.minN;
    g.MaxN = x.maxN;
    ScaleInput in;
    in.trueScale = trueScale;
    in.baseWidth = 404;
    in.baseHeight = 304;
    ComputeScales(g, in);
    return g;
}

}  // namespace

TEST(NetworkGeometry, ExtentsScalesAndTransform)
{
    {
        // A lone receiver: 2 m extents about it (the wider axis takes the room to spare at
        // true scale), its cross in the middle of the plot area.
        Scene scene;
        scene.receivers.push_back(MakeReceiver(500000.0, 6200000.0));
        const Geometry g = ScreenGeometry(scene);
        EXPECT_NEAR(g.MaxE - g.MinE, 352 / (252 / 2.0), 1e-6);
        EXPECT_NEAR((g.MaxE + g.MinE) / 2, 500000.0, 1e-6);
        EXPECT_DOUBLE_EQ(g.MaxN - g.MinN, 2.0);
        EXPECT_EQ(g.MarginX, 424);
        EXPECT_EQ(g.PlotWidth, 1200 - 2 * 424);
        EXPECT_DOUBLE_EQ(g.ScaleE, std::min(352 / 2.0, 252 / 2.0));
        EXPECT_EQ(g.ToY(6200000.0), g.MarginY + g.PlotHeight / 2);
        EXPECT_EQ(g.ToX(500000.0), g.MarginX + g.PlotWidth / 2);
        const Geometry free = ScreenGeometry(scene, false);
        EXPECT_DOUBLE_EQ(free.MaxE - free.MinE, 2.0);
        EXPECT_EQ(free.ToX(500000.0), free.MarginX + free.PlotWidth / 2);
    }
    {
        // A long thin network: true scale off fills both ways, on keeps one metre square.
        Scene scene;
        scene.receivers.push_back(MakeReceiver(0.0, 0.0));
        scene.receivers.push_back(MakeReceiver(1000.0, 10.0));
        const Geometry free = ScreenGeometry(scene, false);
        EXPECT_DOUBLE_EQ(free.ScaleE, free.PlotWidth / 1000.0);
        EXPECT_DOUBLE_EQ(free.ScaleN, free.PlotHeight / 10.0);
        const Geometry fixed = ScreenGeometry(scene, true);
        EXPECT_DOUBLE_EQ(fixed.ScaleE, fixed.ScaleN);
        EXPECT_DOUBLE_EQ(fixed.ScaleE, fixed.PlotWidth / 1000.0);
        EXPECT_EQ(fixed.ToX(0.0), fixed.MarginX);
        EXPECT_EQ(fixed.ToY(5.0), fixed.MarginY + fixed.PlotHeight / 2);
        // Round trips, both ways.
        for (double e : {0.0, 123.4, 1000.0})
            EXPECT_NEAR(fixed.PixelToEasting(fixed.ToX(e)), e, 0.5 / fixed.ScaleE);
        for (int y : {0, 500, 899})
            EXPECT_EQ(fixed.ToY(fixed.PixelToNorthing(y)), y);
        for (int x : {0, 500, 1199})
            EXPECT_EQ(fixed.ToX(fixed.PixelToEasting(x)), x);
    }
    {
        // Nothing to fit: -1..1 m about the origin.
        const Extents x = SceneExtents(Scene{}, false);
        EXPECT_EQ(x.minE, -1.0);
        EXPECT_EQ(x.maxN, 1.0);
    }
    {
        // Pixels far outside the int range are clamped, not undefined.
        Geometry g;
        g.ScaleE = 1e300;
        EXPECT_EQ(g.ToX(1e10), 1000000000);
        EXPECT_EQ(g.ToX(-1e10), -1000000000);
    }
}

// At true scale the network is centred in the plot area and fills it along the axis
// that limits the scale, whatever its shape and the window's.
TEST(NetworkGeometry, TrueScaleCentresTheNetwork)
{
    struct Case {
        const char* name;
        double width, height;  // the network, m
        int viewWidth, viewHeight;
        bool fillsWidth;
    };
    const Case cases[] = {
        {"square network, wide window", 450.0, 450.0, 640, 360, false},
        {"tall network, wide window", 200.0, 800.0, 640, 360, false},
        {"wide network, tall window", 800.0, 200.0, 360, 640, true},
        {"wide network, wide window", 2000.0, 100.0, 640, 360, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.receivers.push_back(MakeReceiver(450000.0, 6700000.0));
        scene.receivers.push_back(MakeReceiver(450000.0 + c.width, 6700000.0 + c.height));
        Geometry g;
        g.CanvasWidth = g.PictureWidth = 3 * c.viewWidth;
        g.CanvasHeight = g.PictureHeight = 3 * c.viewHeight;
        const Extents x = SceneExtents(scene, false);
        g.MinE = x.minE;
        g.MaxE = x.maxE;
        g.MinN = x.minN;
        g.MaxN = x.maxN;
        ScaleInput in;
        in.trueScale = true;
        in.baseWidth = c.viewWidth;
        in.baseHeight = c.viewHeight;
        ComputeScales(g, in);
        EXPECT_DOUBLE_EQ(g.ScaleE, g.ScaleN);
        const int left = g.ToX(450000.0), right = g.ToX(450000.0 + c.width);
        const int bottom = g.ToY(6700000.0), top = g.ToY(6700000.0 + c.height);
        EXPECT_NEAR((left + right) / 2.0, g.MarginX + g.PlotWidth / 2.0, 1.0);
        EXPECT_NEAR((top + bottom) / 2.0, g.MarginY + g.PlotHeight / 2.0, 1.0);
        if (c.fillsWidth)
            EXPECT_NEAR(right - left, g.PlotWidth, 1.0);
        else
            EXPECT_NEAR(bottom - top, g.PlotHeight, 1.0);
    }
}

TEST(NetworkGeometry, ZoomExtentsFitsTheDrawnEllipses)
{
    const struct {
        bool trueScale;
        double sma, smb, psi;
        bool whole;  // the ellipse fits as drawn; else it is capped
    } cases[] = {
        {true, 12.0, 2.0, 0.0, true}, {true, 14.0, 5.0, 1.2, true}, {false, 15.0, 3.0, 2.5, true},
        {true, 99.0, 30.0, 0.7, false}, {false, 99.0, 99.0, 0.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sma);
        Scene scene;
        scene.receivers.push_back(MakeReceiver(500000.0, 6200000.0));
        scene.receivers.push_back(MakeReceiver(500100.0, 6200050.0));
        scene.receivers[0].sma = c.sma;
        scene.receivers[0].smb = c.smb;
        scene.receivers[0].psi = c.psi;
        Geometry g = ScreenGeometry(scene, c.trueScale);
        ScaleInput in;
        in.trueScale = c.trueScale;
        in.baseWidth = 404;
        in.baseHeight = 304;
        const std::vector<EllipseReach> reaches = EllipseReaches(scene, false, true, 96);
        ASSERT_EQ(reaches.size(), 1u);
        EXPECT_TRUE(EllipseReaches(scene, false, false, 96).empty()) << "ellipses off";
        ComputeScalesToFit(g, in, reaches);
        const SceneReceiver& r = scene.receivers[0];
        const auto points = ErrorEllipse(g.ToX(r.E), g.ToY(r.N), static_cast<float>(8 * r.sma),
                                         static_cast<float>(8 * r.smb), static_cast<float>(r.psi));
        const bool inside = std::all_of(points.begin(), points.end(), [&](const auto& p) {
            return p.first >= g.MarginX - 1 && p.first <= g.MarginX + g.PlotWidth + 1 && p.second >= g.MarginY - 1 &&
                   p.second <= g.MarginY + g.PlotHeight + 1;
        });
        EXPECT_EQ(inside, c.whole);
        // Both receivers stay in the plot area, well apart.
        for (const SceneReceiver& each : scene.receivers) {
            EXPECT_GE(g.ToX(each.E), g.MarginX);
            EXPECT_LE(g.ToX(each.E), g.MarginX + g.PlotWidth);
            EXPECT_GE(g.ToY(each.N), g.MarginY);
            EXPECT_LE(g.ToY(each.N), g.MarginY + g.PlotHeight);
        }
        EXPECT_GT(g.ToX(500100.0) - g.ToX(500000.0), g.PlotWidth / 10);
    }
}

TEST(NetworkGeometry, PaperSizes)
{
    // A portrait A4 page previewed on a 1920 x 1080 screen with a landscape picture.
    Geometry g;
    PreviewCanvasSize(g, 297.0 / 210.0, 1920, 1080);
    EXPECT_EQ(g.CanvasHeight, 864);
    EXPECT_EQ(g.CanvasWidth, 610);
    FitPictureToCanvas(g, 0.5);
    EXPECT_EQ(g.PictureWidth, 610);
    EXPECT_EQ(g.PictureHeight, 305);
    // Landscape page, portrait picture: bounded by the height.
    Geometry l;
    l.CanvasWidth = 1000;
    l.CanvasHeight = 700;
    FitPictureToCanvas(l, 2.0);
    EXPECT_EQ(l.PictureHeight, 700);
    EXPECT_EQ(l.PictureWidth, 350);
}

TEST(NetworkGeometry, ColoursSwapForPaperAndComeBack)
{
    Colours c;
    ColourMemory memory;
    ApplyTargetColours(c, memory, true);
    EXPECT_EQ(c.background, White);
    EXPECT_EQ(c.font, Black);
    EXPECT_EQ(c.sources, Black);
    EXPECT_EQ(c.receivers, Lime);
    ApplyTargetColours(c, memory, true);  // a second paper drawing keeps the first memory
    ApplyTargetColours(c, memory, false);
    EXPECT_EQ(c.background, Black);
    EXPECT_EQ(c.font, White);
    Colours grey;
    grey.background = 0x404040;
    ApplyTargetColours(grey, memory, true);
    EXPECT_EQ(grey.background, 0x404040u);
}

TEST(NetworkGeometry, PlacementTicksAndThresholds)
{
    const Rect work{0, 0, 1920, 1040};
    struct Case {
        win_parms_struct stored;
        Rect expected;
    };
    win_parms_struct old;
    old.Left = -99;
    win_parms_struct zeros;
    win_parms_struct far;
    far.Left = 5000;
    far.Top = -3000;
    far.Width = 9000;
    far.Height = 50;
    win_parms_struct partly;
    partly.Left = 1500;
    partly.Top = 900;
    partly.Width = 800;
    partly.Height = 400;
    const Case cases[] = {
        {old, {1920 - 963, 0, 963, 486}},
        {zeros, {1920 - 963, 0, 963, 486}},
        {far, {0, 0, 1920, 100}},
        {partly, {1920 - 800, 1040 - 400, 800, 400}},
    };
    for (const Case& c : cases) {
        const Rect r = PlaceWindow(c.stored, work, 963, 486);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }

    EXPECT_EQ(SmaTagOfText("7.5"), 75);
    EXPECT_EQ(SmaTagOfText("abc"), 0);
    EXPECT_EQ(SmaTagOfText(" 20 "), 200);
    EXPECT_EQ(SmaTagOfText("1e300"), 2147483647);

    // Typed thresholds: a number of metres from 1 to 50 between its neighbours, else refused.
    const struct {
        const char* text;
        std::int32_t lower, upper;
        std::int32_t tag;  // 0: refused
    } typed[] = {
        {"abc", 0, 100, 0},     {"", 0, 100, 0},       {"-3", 0, 100, 0},   {"0", 0, 100, 0},
        {"0.5", 0, 100, 0},     {"51", 100, 0, 0},     {"1e300", 100, 0, 0}, {"nan", 0, 100, 0},
        {"7 m", 0, 100, 0},     {"1", 0, 100, 10},     {"7.5", 0, 100, 75}, {" 20 ", 100, 0, 200},
        {"50", 100, 0, 500},    {"30", 50, 200, 0},    {"10", 100, 200, 0}, {"20", 50, 200, 0},
        {"5", 50, 200, 0},      {"15", 50, 200, 150},  {"4", 0, 50, 40},    {"5", 0, 50, 0},
        {"25", 100, 0, 250},    {"9", 100, 0, 0},
    };
    for (const auto& t : typed) {
        const SmaThresholdEntry entry = ReadSmaThreshold(t.text, t.lower, t.upper);
        EXPECT_EQ(entry.Problem.empty(), t.tag != 0) << t.text << " " << entry.Problem;
        if (t.tag != 0)
            EXPECT_EQ(entry.Tag, t.tag) << t.text;
    }
    EXPECT_EQ(ReadSmaThreshold("20", 50, 200).Problem,
              "An SMA threshold of 20 m would put the ellipse key out of order.\n\n"
              "The thresholds rise from left to right: enter a number above 5 and below 20.");
    EXPECT_EQ(ReadSmaThreshold("9", 100, 0).Problem.substr(ReadSmaThreshold("9", 100, 0).Problem.rfind(':')),
              ": enter a number above 10.");
    EXPECT_EQ(OrderedSmaSizes({30, 10, 20}), (std::array<std::int32_t, 3>{10, 20, 30}));
    EXPECT_EQ(OrderedSmaSizes({5, 10, 20}), (std::array<std::int32_t, 3>{5, 10, 20}));

    EXPECT_DOUBLE_EQ(TickStep(0.5, 4), 0.1);
    EXPECT_DOUBLE_EQ(TickStep(1000.0, 4), 200.0);
    EXPECT_DOUBLE_EQ(TickStep(1000.0, 3), 300.0);
    EXPECT_DOUBLE_EQ(TickStep(3.0, 10), 1.0);
    Geometry g;
    g.MinE = -1000.0;
    g.MaxE = 1000.0;
    g.MinN = 0.0;
    g.MaxN = 0.5;
    g.PictureWidth = 960;
    g.PictureHeight = 480;
    g.MarginX = 80;
    g.MarginY = 60;
    g.PlotWidth = 800;
    g.PlotHeight = 360;
    g.ScaleE = 0.4;
    g.ScaleN = 720.0;
    const TickAxis e = EastingTicks(g, 96, 60, 900);
    EXPECT_DOUBLE_EQ(e.step, 200.0);
    ASSERT_FALSE(e.ticks.empty());
    EXPECT_EQ(e.ticks.front().text, "-1000");
    EXPECT_EQ(e.ticks.front().pixel, 80);
    EXPECT_EQ(e.ticks.back().text, "1000");
    const TickAxis n = NorthingTicks(g, 96, 420, 40);
    EXPECT_DOUBLE_EQ(n.step, 0.1);
    ASSERT_EQ(n.ticks.size(), 5u);  // 0.0 sits on the bottom limit
    EXPECT_EQ(n.ticks.front().text, "0.1");
    EXPECT_EQ(n.ticks.back().text, "0.5");
    // Unbounded extents still end.
    g.MinE = -1e300;
    g.MaxE = 1e300;
    EXPECT_LE(EastingTicks(g, 96, 60, 900).ticks.size(), 10000u);
    g.MaxE = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(EastingTicks(g, 96, 60, 900).ticks.empty());
}

TEST(NetworkContent, ClassesPassesAndCrosses)
{
    Scene scene;
    scene.sources = {MakeSource(100.0, 0.0), MakeSource(0.0, 100.0), MakeSource(-100.0, 0.0)};
    scene.sources[2].active = false;
    SceneReceiver r = MakeReceiver(0.0, 0.0);
    struct Case {
        SceneObservation o;
        const char* drawnAs;  // "good", "bad" or "none"
    };
    std::vector<Case> cases = {
        {MakeObservation(0, ObservationStatus::Good), "good"},
        {MakeObservation(0, ObservationStatus::AutoWt), "good"},
        {MakeObservation(0, ObservationStatus::Default), "good"},
        {MakeObservation(1, ObservationStatus::NotUsed), "bad"},
        {MakeObservation(1, ObservationStatus::AutoRej), "bad"},
        {MakeObservation(1, ObservationStatus::Reject), "none"},      // rejected
        {MakeObservation(1, ObservationStatus::IndexGated), "none"},  // index gated
        {MakeObservation(2, ObservationStatus::Good), "none"},        // source not active
        {MakeObservation(7, ObservationStatus::Good), "none"},        // no such source, no position
        {MakeObservation(-5, ObservationStatus::Good), "none"},
        {MakeObservation(0, ObservationStatus::Good, 'E'), "none"},   // position observation
    };
    cases.push_back({MakeObservation(0, ObservationStatus::Good), "none"});
    cases.back().o.range_gated = true;
    // Its own position and a source index out of range: a line and a cross, no source.
    cases.push_back({MakeObservation(9, ObservationStatus::Good, 'H'), "good"});
    cases.back().o.has_position = true;
    cases.back().o.E = 50.0;
    cases.back().o.N = 50.0;
    for (const Case& c : cases)
        r.observations.push_back(c.o);
    scene.receivers.push_back(r);

    const Geometry g = ScreenGeometry(scene);
    ContentOptions options;
    const Content content = BuildContent(scene, g, View{true}, options);
    std::vector<Item> lines;
    for (const Item& item : content.items)
        if (item.kind == Item::Line)
            lines.push_back(item);
    int good = 0, bad = 0;
    for (const Case& c : cases) {
        const std::string as = c.drawnAs;
        good += as == "good";
        bad += as == "bad";
    }
    ASSERT_EQ(static_cast<int>(lines.size()), good + bad);
    // Bad on top: the good pass first.
    for (int i = 0; i < good; ++i)
        EXPECT_EQ(lines[static_cast<std::size_t>(i)].colour, Green);
    for (std::size_t i = static_cast<std::size_t>(good); i < lines.size(); ++i)
        EXPECT_EQ(lines[i].colour, Red);
    for (std::size_t j = 0; j < cases.size(); ++j)
        EXPECT_EQ(content.ends[0][j].drawn, std::string(cases[j].drawnAs) != "none") << j;
    EXPECT_TRUE(content.sources[0].drawn);
    EXPECT_TRUE(content.sources[1].drawn);
    EXPECT_FALSE(content.sources[2].drawn);
    EXPECT_EQ(content.ends[0].back().x, g.ToX(50.0));

    options.badOnTop = false;
    options.good = false;
    const Content badOnly = BuildContent(scene, g, View{true}, options);
    int badLines = 0, sourceCrosses = 0;
    for (const Item& item : badOnly.items) {
        badLines += item.kind == Item::Line;
        EXPECT_NE(item.colour, Green);
        sourceCrosses += item.kind == Item::Cross && item.x2 == 2;
    }
    EXPECT_EQ(badLines, bad);
    // The bad lines' source crosses, and the positioned observation's cross of either class.
    EXPECT_EQ(sourceCrosses, bad + 1);

    // Counters follow the statuses as stored, not the drawn classes: every observation in
    // use or reweighted counts good (the E observation, those of a source not active or
    // missing too) but the range-gated one and the one as read; only the one the
    // adjustment rejected counts bad.
    EXPECT_EQ(content.visibleReceivers, 1);
    EXPECT_EQ(content.goodObs, 7);
    EXPECT_EQ(content.badObs, 1);
}

TEST(NetworkContent, AReceiverWithoutItsObservationsCountsWhatWasStored)
{
    // After an open or a run only the current receiver's observations are loaded: the
    // others count what is kept of their stored rows, when they are in view, E and N
    // observations alike whether or not the receiver is still to be solved.
    Scene scene;
    scene.sources = {MakeSource(100.0, 0.0)};
    SceneReceiver loaded = MakeReceiver(0.0, 0.0);
    loaded.observations.push_back(MakeObservation(0, ObservationStatus::Good));
    SceneReceiver solved = MakeReceiver(10.0, 10.0);
    solved.stored = map_obs_counts_struct{49, 9};
    SceneReceiver unsolved = solved;
    unsolved.solve = false;
    SceneReceiver unknown = MakeReceiver(20.0, 20.0);
    SceneReceiver away = MakeReceiver(1000.0, 1000.0);
    away.stored = map_obs_counts_struct{100, 100};
    scene.receivers = {loaded, solved, unsolved, unknown, away};
    const Geometry g = ScreenGeometry(scene);
    const Content all = BuildContent(scene, g, View{true}, ContentOptions{});
    EXPECT_EQ(all.goodObs, 1 + 49 * 2 + 100);
    EXPECT_EQ(all.badObs, 9 * 2 + 100);

    // A window over the first four, the far one out of it.
    const View near{false, 0, g.ToY(500.0), g.ToX(500.0), g.CanvasHeight};
    const Content part = BuildContent(scene, g, near, ContentOptions{});
    EXPECT_EQ(part.goodObs, 1 + 49 * 2);
    EXPECT_EQ(part.badObs, 9 * 2);
}

// The counters give what the database holds of the receivers in view, by status alone
// (the receiver in view, wherever its observations' far ends lie):
// what the drawing flags of a loaded observation say (its source shown or active, its far
// end in view, a receiver still to be solved) does not change what it counts as.
TEST(NetworkContent, CountersCountTheStatusesOfTheReceiversInView)
{
    struct Case {
        const char* what;
        char type;
        ObservationStatus status;
        bool rangeGated;
        bool sourceShown;
        bool solve;
        int good;
        int bad;
    };
    using S = ObservationStatus;
    const Case cases[] = {
        {"a pick in use", 'T', S::Good, false, true, true, 1, 0},
        {"a pick reweighted", 'T', S::AutoWt, false, true, true, 1, 0},
        {"a pick rejected by the adjustment", 'T', S::AutoRej, false, true, true, 0, 1},
        {"a pick rejected by hand", 'T', S::Reject, false, true, true, 0, 0},
        {"a pick gated by index", 'T', S::IndexGated, false, true, true, 0, 0},
        {"a pick never used", 'T', S::NotUsed, false, true, true, 0, 0},
        {"a pick as read", 'T', S::Default, false, true, true, 0, 0},
        {"a pick outside the time window", 'T', S::Good, true, true, true, 0, 0},
        {"a pick whose source is not shown", 'T', S::Good, false, false, true, 1, 0},
        {"an E of a solved constrained receiver", 'E', S::Good, false, true, false, 1, 0},
        {"an N of a solved constrained receiver", 'N', S::Good, false, true, false, 1, 0},
        {"an N rejected by the adjustment", 'N', S::AutoRej, false, true, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        scene.sources = {MakeSource(100.0, 0.0)};
        scene.sources[0].shown = c.sourceShown;
        scene.sources[0].active = c.sourceShown;
        SceneReceiver r = MakeReceiver(0.0, 0.0);
        r.solve = c.solve;
        SceneObservation o = MakeObservation(0, c.status, c.type);
        o.range_gated = c.rangeGated;
        // The map's display flag, as the main window leaves it for what it does not draw.
        o.active = c.status == S::Good && c.sourceShown;
        r.observations.push_back(o);
        scene.receivers = {r};
        const Geometry g = ScreenGeometry(scene);
        const Content all = BuildContent(scene, g, View{true}, ContentOptions{});
        EXPECT_EQ(all.goodObs, c.good);
        EXPECT_EQ(all.badObs, c.bad);
        // Loaded or not, a receiver counts the same.
        scene.receivers[0].observations.clear();
        receiver_struct record;
        FB_struct fb;
        fb.type = c.type;
        fb.status = c.status;
        fb.range_gated = c.rangeGated;
        record.fbs.push_back(fb);
        scene.receivers[0].stored = MapObservationCounts(record);
        const Content stored = BuildContent(scene, g, View{true}, ContentOptions{});
        EXPECT_EQ(stored.goodObs, c.good);
        EXPECT_EQ(stored.badObs, c.bad);
    }
}

TEST(NetworkContent, EllipsesAndLabels)
{
    const std::array<double, 3> t{5, 10, 20};
    struct Case {
        double sma;
        int cls;
    };
    for (const Case& c : {Case{4.9, 0}, Case{5.0, 1}, Case{19.9, 2}, Case{20.0, 3}, Case{0.0, -1}, Case{100.0, -1},
                          Case{-1.0, -1}})
        EXPECT_EQ(SmaClass(c.sma, t), c.cls) << c.sma;

    // 2.5 m by 1 m at 96 dpi: 20 by 8 pixels; psi 0 puts the major axis north-south.
    auto span = [](const std::vector<std::pair<int, int>>& points) {
        int x0 = 1 << 30, x1 = -(1 << 30), y0 = 1 << 30, y1 = -(1 << 30);
        for (auto [x, y] : points) {
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
        return std::array<int, 4>{x0, x1, y0, y1};
    };
    const auto vertical = span(ErrorEllipse(100, 100, 20.0f, 8.0f, 0.0f));
    EXPECT_EQ(vertical[2], 80);
    EXPECT_EQ(vertical[3], 120);
    EXPECT_GE(vertical[0], 92);
    EXPECT_LE(vertical[1], 108);
    const auto horizontal = span(ErrorEllipse(100, 100, 20.0f, 8.0f, static_cast<float>(M_PI / 2)));
    EXPECT_NEAR(horizontal[0], 80, 1);
    EXPECT_NEAR(horizontal[1], 120, 1);
    EXPECT_GE(horizontal[2], 92);
    EXPECT_LE(horizontal[3], 108);

    Scene scene;
    scene.sources = {MakeSource(0.0, 0.0)};
    SceneReceiver r = MakeReceiver(10.0, 10.0);
    r.sma = 2.5;
    r.smb = 1.0;
    r.observations.push_back(MakeObservation(0, ObservationStatus::Good));
    scene.receivers.push_back(r);
    Geometry g = ScreenGeometry(scene);
    ContentOptions options;
    options.labels = true;
    options.textWidth = [](const std::string& text) { return 6 * static_cast<int>(text.size()); };
    options.textHeight = 12;
    // Shift the picture so the source sits in the top-left corner.
    g.MarginX += 1 - g.ToX(0.0);
    g.MarginY += 1 - g.ToY(0.0);
    const Content content = BuildContent(scene, g, View{true}, options);
    const Item* ellipse = nullptr;
    std::vector<const Item*> labels;
    for (const Item& item : content.items) {
        if (item.kind == Item::Polyline)
            ellipse = &item;
        if (item.kind == Item::Label)
            labels.push_back(&item);
    }
    ASSERT_NE(ellipse, nullptr);
    EXPECT_EQ(ellipse->colour, Lime);
    const auto e = span(ellipse->points);
    EXPECT_EQ(e[3] - e[2], 40);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->text, "S100.00");
    EXPECT_EQ(labels[0]->x1, 0);  // clamped at 0
    EXPECT_EQ(labels[0]->y1, content.sources[0].y + 2);
    EXPECT_EQ(labels[1]->text, "T1");
    EXPECT_EQ(labels[1]->x1, content.receivers[0].x - 2 - 12);

    LabelPlacements p = DefaultLabelPlacements();
    for (int i = 0; i < 4; ++i)
        RotateLabelPlacements(p);
    EXPECT_EQ(p[0].dx, -2);
    EXPECT_EQ(p[0].kx, -1);
    RotateLabelPlacements(p);
    EXPECT_EQ(p[0].dy, -2);
    EXPECT_EQ(CrossArm(96, 1), 2);
    EXPECT_EQ(CrossArm(96, 2), 1);
}

TEST(NetworkContent, SingleReceiverAndViewLimits)
{
    Scene scene;
    scene.sources = {MakeSource(100.0, 0.0), MakeSource(0.0, 100.0)};
    scene.sources[1].highlighted = false;
    SceneReceiver a = MakeReceiver(0.0, 0.0);
    a.observations.push_back(MakeObservation(0, ObservationStatus::Good));
    SceneReceiver b = MakeReceiver(50.0, 50.0);
    b.active = false;
    b.observations.push_back(MakeObservation(1, ObservationStatus::Good));
    scene.receivers = {a, b};
    // Single-receiver mode: only the active receiver's extents, symbols and lines.
    const Extents x = SceneExtents(scene, true);
    EXPECT_DOUBLE_EQ(x.maxE, 100.0);
    EXPECT_DOUBLE_EQ(x.maxN, 0.0);
    const Geometry g = ScreenGeometry(scene);
    ContentOptions options;
    options.singleReceiver = true;
    const Content single = BuildContent(scene, g, View{true}, options);
    EXPECT_TRUE(single.receivers[0].drawn);
    EXPECT_FALSE(single.receivers[1].drawn);
    EXPECT_FALSE(single.sources[1].drawn);
    EXPECT_EQ(single.goodObs, 1);

    // On screen, lines only for receivers in the visible box; counts follow.
    options.singleReceiver = false;
    const View view{false, g.ToX(25.0), g.ToY(100.0), 400, 300};
    const Content screen = BuildContent(scene, g, view, options);
    EXPECT_FALSE(screen.ends[0][0].drawn);
    EXPECT_TRUE(screen.ends[1][0].drawn || !view.Contains(screen.receivers[1].x, screen.receivers[1].y));
    EXPECT_EQ(screen.visibleReceivers, view.Contains(screen.receivers[1].x, screen.receivers[1].y) ? 1 : 0);
}

// The second window of a movement-detection pair is drawn over the first: its label goes
// below the first one's rather than over it, and the same label drawn again stays.
TEST(NetworkLabels, ALabelDrawnOverAnotherOfAnotherTextGoesBelowIt)
{
    const auto width = [](const std::string& text) { return 7 * static_cast<int>(text.size()); };
    const int height = 12;
    Network::Content first;
    Network::Item label;
    label.kind = Network::Item::Label;
    label.x1 = 100;
    label.y1 = 80;
    label.text = "Win 0-35";
    first.items.push_back(label);
    std::vector<Network::LabelBox> drawn = Network::LabelBoxes(first, width, height);
    ASSERT_EQ(drawn.size(), 1u);

    Network::Content second;
    label.x1 = 103;
    label.y1 = 84;
    label.text = "Win 36-71";
    second.items.push_back(label);
    label.x1 = 100;
    label.y1 = 80;
    label.text = "Win 0-35";  // drawn again where it was
    second.items.push_back(label);
    Network::SeparateLabels(second, drawn, width, height);
    EXPECT_EQ(second.items[0].x1, 103);
    EXPECT_EQ(second.items[0].y1, 92);
    EXPECT_EQ(second.items[1].y1, 80);
    const std::vector<Network::LabelBox> after = Network::LabelBoxes(second, width, height);
    const Network::LabelBox& a = after[0];
    const Network::LabelBox& b = after[1];
    EXPECT_FALSE(a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height);

    // A third over both goes below the lower.
    Network::Content third;
    label.x1 = 98;
    label.y1 = 85;
    label.text = "Win 2-37";
    third.items.push_back(label);
    Network::SeparateLabels(third, drawn, width, height);
    EXPECT_EQ(third.items[0].y1, 104);
}

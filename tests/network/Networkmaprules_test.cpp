/*
 * Checks the geometry and text rules behind the network map's mouse handling, with no window
 * involved. Each test builds its own Geometry from Square, or a Scene of sources and receivers
 * with a Content of their pixel positions. It then calls the free functions that measure drags,
 * pan and zoom the extents, hit-test the cursor, build and place hints, cycle through hits and
 * select by outline. The tests check only returned values, or the Geometry passed in, so nothing
 * carries over between them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "network/Networkmaprules.h"

using namespace Network;

namespace {

// A 400 by 400 pixel plot inside a 100 pixel margin on a 600 pixel canvas, with one scale on both
// axes; the world extents follow from it, so Square(2.0) spans 0 to 200 metres each way.
Geometry Square(double pixelsPerMetre)
{
    Geometry g;
    g.MarginX = 100;
    g.MarginY = 100;
    g.PlotWidth = 400;
    g.PlotHeight = 400;
    g.PictureWidth = g.CanvasWidth = 600;
    g.PictureHeight = g.CanvasHeight = 600;
    g.MinE = 0.0;
    g.MaxE = 400.0 / pixelsPerMetre;
    g.MinN = 0.0;
    g.MaxN = 400.0 / pixelsPerMetre;
    g.ScaleE = g.ScaleN = pixelsPerMetre;
    return g;
}

// Text width at a fixed 7 pixels a character, so the wrap limits below can be traced by counting
// characters: "T1" measures 14.
int Width(const std::string& text) { return 7 * static_cast<int>(text.size()); }

}  // namespace

TEST(NetworkMouse, MeasuringBearings)
{
    const Geometry g = Square(2.0);
    struct Case {
        int dx, dy;
        double bearing;
    };
    // Screen y grows downward, so a drag up (negative dy) is bearing 0 and a drag right is 90; at
    // 2 pixels a metre the distance is half the pixel length, 40 pixels being 20 metres.
    for (const Case& c : {Case{0, -40, 0.0}, Case{0, 40, 180.0}, Case{-40, 0, 270.0}, Case{40, 0, 90.0},
                          Case{40, -40, 45.0}, Case{-40, 40, 225.0}}) {
        const Measure m = MeasureDrag(g, 300, 300, 300 + c.dx, 300 + c.dy);
        EXPECT_DOUBLE_EQ(m.bearing, c.bearing) << c.dx << "," << c.dy;
        EXPECT_DOUBLE_EQ(m.dist, std::hypot(c.dx, c.dy) / 2.0);
    }
    // Separate scales: the world distance, not the pixel distance.
    Geometry free = g;
    free.ScaleN = 1.0;
    // With ScaleE 2 and ScaleN 1, 30 pixels right is 15 metres east and 40 pixels up is 40 metres
    // north, giving a bearing of atan(15/40), about 20.56 degrees, shown to one decimal.
    const Measure m = MeasureDrag(free, 0, 0, 30, -40);
    EXPECT_DOUBLE_EQ(m.dE, 15.0);
    EXPECT_DOUBLE_EQ(m.dN, 40.0);
    EXPECT_DOUBLE_EQ(m.dist, std::hypot(15.0, 40.0));
    EXPECT_EQ(MeasureTexts(m)[0], "dE: 15.0");
    EXPECT_EQ(MeasureTexts(m)[3], "Bearing: 20.6");
}

TEST(NetworkMouse, PanAndZoomExtents)
{
    Geometry g = Square(2.0);
    // Panning moves the extents against the drag: 30 pixels right at 2 pixels a metre lowers both
    // E bounds by 15 metres, and the 20 pixel downward drag then raises MinN by 10 metres.
    PanExtents(g, 30, 0);
    EXPECT_DOUBLE_EQ(g.MinE, -15.0);
    EXPECT_DOUBLE_EQ(g.MaxE, 185.0);
    PanExtents(g, 0, 20);
    EXPECT_DOUBLE_EQ(g.MinN, 10.0);

    g = Square(2.0);
    // A box only 9 pixels wide is refused and leaves the extents as they were.
    EXPECT_FALSE(ZoomBoxExtents(g, 100, 100, 109, 300));
    EXPECT_DOUBLE_EQ(g.MaxE, 200.0);
    // Corners may come in either order; pixel 100 is the plot's left and top edge, so a 10 pixel
    // box there maps to E 0 to 5 and N 195 to 200, with north at the top.
    EXPECT_TRUE(ZoomBoxExtents(g, 110, 110, 100, 100));
    EXPECT_DOUBLE_EQ(g.MinE, 0.0);
    EXPECT_DOUBLE_EQ(g.MaxE, 5.0);
    EXPECT_DOUBLE_EQ(g.MinN, 195.0);
    EXPECT_DOUBLE_EQ(g.MaxN, 200.0);

    g = Square(2.0);
    // A step of 60 widens the 200 metre span by a thirtieth, and a step of -60 narrows it by a
    // thirtieth.
    ZoomStepExtents(g, 60.0);
    EXPECT_NEAR(g.MaxE - g.MinE, 200.0 * 31 / 30, 1e-9);
    g = Square(2.0);
    ZoomStepExtents(g, -60.0);
    EXPECT_NEAR(g.MaxE - g.MinE, 200.0 * 29 / 30, 1e-9);
}

TEST(NetworkMouse, HoverListsAndText)
{
    Scene scene;
    for (int i = 0; i < 3; ++i) {
        SceneSource s;
        s.linenum = 1000 + i;
        s.num = 10.5 + i;
        s.shown = true;
        s.highlighted = i != 2;
        scene.sources.push_back(s);
    }
    SceneReceiver a;
    a.linenum = 5000;
    a.num = 1;
    a.sps_index = 1;
    SceneObservation pinger;
    pinger.has_position = true;
    pinger.active = true;
    a.observations.push_back(pinger);
    SceneReceiver b = a;
    b.num = 2;
    b.observations.clear();
    scene.receivers = {a, b};
    Content content;
    // Pixels are indexed like scene.sources and scene.receivers; ends holds, per receiver, the
    // pixels of its positioned observations, so receiver a's pinger sits at 51,50 and receiver b
    // has none.
    content.sources = {Pixel{true, 50, 50}, Pixel{true, 52, 48}, Pixel{true, 49, 51}};
    content.receivers = {Pixel{true, 50, 50}, Pixel{true, 52, 50}};
    content.ends = {{Pixel{true, 51, 50}}, {}};

    // Items list the sources first, then the positioned observation, then the receivers, which is
    // why the pinger is item 3 and receiver a is item 4; the receiver label ends with its
    // sps_index.
    const Hover all = HoverAt(scene, content, 50, 50, false);
    EXPECT_EQ(all.sources, (std::vector<std::int32_t>{0, 1, 2}));
    ASSERT_EQ(all.positioned.size(), 1u);
    EXPECT_EQ(all.receivers, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(all.items[0], "S1000.00-10.50");
    EXPECT_EQ(all.items[3], "Obs 0");
    EXPECT_EQ(all.items[4], "T5000.00-1.00-1");
    // Single-receiver mode: only highlighted sources, active receivers and observations.
    const Hover single = HoverAt(scene, content, 50, 50, true);
    // Source 2 is not highlighted and neither receiver has active set, so only two sources remain;
    // the pinger stays because its observation is active.
    EXPECT_EQ(single.sources.size(), 2u);
    EXPECT_TRUE(single.receivers.empty());
    EXPECT_EQ(single.positioned.size(), 1u);
    // Three pixels off is a miss for symbols, two for positioned observations.
    const Hover near = HoverAt(scene, content, 54, 50, false);
    // At 54,50 receiver b at 52,50 is two pixels off and kept, receiver a at four off is dropped,
    // and the pinger's end at 51,50 is three off, beyond its limit.
    EXPECT_EQ(near.receivers, (std::vector<std::int32_t>{1}));
    EXPECT_TRUE(near.positioned.empty());
    EXPECT_TRUE(HoverAt(scene, content, 55, 50, false).receivers.empty());

    // Items join with a semicolon and two spaces; lines counts the breaks added, none here.
    const HintText oneLine = HoverText({"T1", "T2"}, Width, 1000);
    EXPECT_EQ(oneLine.text, "T1;  T2");
    EXPECT_EQ(oneLine.lines, 0);
    // The first item is 105 pixels, within 120, so the second joins it; the line is then 231
    // pixels wide, so the third starts a new line with its separator at the front.
    const HintText broken = HoverText({"T5000.00-1.00-1", "T5000.00-2.00-1", "S1"}, Width, 120);
    EXPECT_EQ(broken.text, "T5000.00-1.00-1;  T5000.00-2.00-1\n;  S1");
    EXPECT_EQ(broken.lines, 1);

    // The hint sits above the cursor by 20 pixels plus 15 for each extra line, and its left is
    // held at zero where centring would push it off the screen.
    const HintRect r = HoverHintRect(10, 300, 100, 1, 15, 800);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 300 - 20 - 15);
    // Near the right edge the detailed hint is pulled back inside the 800 pixel screen, its left
    // coming to 800 - 105 - 5 = 690, and its top is held at zero.
    const HintRect d = DetailedHintRect(795, 10, 100, 5, 15, 800);
    EXPECT_EQ(d.left, 800 - 105 - 5);
    EXPECT_EQ(d.top, 0);
}

TEST(NetworkMouse, HintsNeverCoverTheCursor)
{
    // A hint under the pointer takes the mouse from the map, which then hides it at once.
    const HintRect screen{0, 0, 1600, 1000};
    struct Case {
        const char* name;
        int sx, sy, width, height;
    };
    const Case cases[] = {
        {"middle", 800, 500, 200, 40},          {"top edge", 800, 3, 200, 40},
        {"top left corner", 0, 0, 300, 60},     {"right edge near top", 1599, 10, 300, 60},
        {"bottom edge", 800, 999, 200, 40},     {"taller than either half", 800, 500, 300, 700},
        {"tall at the right", 1590, 500, 300, 700},
    };
    for (const Case& c : cases) {
        // The rectangles the map asks for: one line above the cursor, and a detailed hint.
        for (const HintRect& wanted : {HoverHintRect(c.sx, c.sy, c.width, 0, 15, 1600),
                                       DetailedHintRect(c.sx, c.sy, c.width, c.height / 15, 15, 1600)}) {
            // The overlap test below treats the arrow as reaching 16 pixels right of and 22 pixels
            // below the hot spot.
            const HintRect r = HintClearOfCursor(wanted, c.width, c.height, c.sx, c.sy, screen);
            SCOPED_TRACE(c.name);
            EXPECT_EQ(r.right - r.left, c.width);
            EXPECT_EQ(r.bottom - r.top, c.height);
            EXPECT_GE(r.left, 0);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.right, 1600);
            EXPECT_LE(r.bottom, 1000);
            // Clear of the hot spot and of the arrow below and right of it.
            const bool overlaps = r.left <= c.sx + 16 && r.right > c.sx && r.top <= c.sy + 22 && r.bottom > c.sy;
            EXPECT_FALSE(overlaps) << r.left << "," << r.top << " " << r.right << "," << r.bottom;
        }
    }
    // Above the cursor where there is room, as the map always placed it.
    const HintRect above = HintClearOfCursor(HoverHintRect(800, 500, 200, 0, 15, 1600), 205, 19, 800, 500, screen);
    // With room above, the hint keeps HoverHintRect's place: centred on x 800 for width 200, so
    // its left is 700 and its bottom is 4 pixels above the hot spot.
    EXPECT_EQ(above.bottom, 500 - 4);
    EXPECT_EQ(above.left, 700);
}

TEST(NetworkMouse, PressesCycleThroughTheHits)
{
    // Each call of NextHint advances the same HintState, and the index returned is the position
    // within the hit list, not the stored value, so receivers {4, 7} show as R0 and R1.
    auto sequence = [](const Hover& hover, int presses) {
        HintState state;
        std::vector<std::string> shown;
        for (int i = 0; i < presses; ++i) {
            const HintChoice c = NextHint(state, hover);
            const char* kind = c.target == HintTarget::Source ? "S" : (c.target == HintTarget::Receiver ? "R" : "P");
            shown.push_back(kind + std::to_string(c.index));
        }
        return shown;
    };
    Hover twoReceivers;
    twoReceivers.receivers = {4, 7};
    EXPECT_EQ(sequence(twoReceivers, 3), (std::vector<std::string>{"R0", "R1", "R0"}));
    Hover sourceAndReceiver;
    sourceAndReceiver.sources = {2};
    sourceAndReceiver.receivers = {4};
    // The cycle takes sources before receivers and positioned observations before receivers, and
    // wraps back to the first hit after the last.
    EXPECT_EQ(sequence(sourceAndReceiver, 4), (std::vector<std::string>{"S0", "R0", "S0", "R0"}));
    Hover threeSources;
    threeSources.sources = {1, 2, 3};
    EXPECT_EQ(sequence(threeSources, 4), (std::vector<std::string>{"S0", "S1", "S2", "S0"}));
    Hover pingers;
    pingers.positioned = {fb_id_struct(0, 1), fb_id_struct(0, 2)};
    pingers.receivers = {0};
    EXPECT_EQ(sequence(pingers, 4), (std::vector<std::string>{"P0", "P1", "R0", "P0"}));
}

TEST(NetworkMouse, HintTexts)
{
    Scene scene;
    SceneSource s;
    s.linenum = 1001.0;
    s.num = 2002.5;
    s.E = 300.0;
    s.N = 400.0;
    scene.sources = {s};
    SceneReceiver r;
    r.linenum = 5000.0;
    r.num = 12.0;
    r.sps_index = 0;
    r.E = 0.0;
    r.N = 0.0;
    r.sma = 1.25;
    r.unit_variance = 0.987;
    r.deg_freedom = 14;
    r.num_iterations = 3;
    struct Case {
        char type;
        double observed, dist, gyro, comp, resid;
        std::string block;
    };
    // Bearings, and the X observation's gyro, are held in radians and shown in degrees.
    const double rad = pi / 180.0;
    // The source at E 300, N 400 lies 500 metres from the receiver at the origin, the pick
    // distance shown for the first-break case; lines counts newlines: five for the source part,
    // and three or four for the block.
    const Case cases[] = {
        {'T', 345.67, 0, 0, 0, 0, "First Break\nPick time: 345.7\nPick dist: 500.0\n"},
        {'H', 0, 498.2, 0, 497.1, 1.1, "Horiz range\nObserved: 498.2\nComputed: 497.1\nResidual: 1.1\n"},
        {'B', 90 * rad, 0, 0, 89.5 * rad, 0.5 * rad,
         "Bearing\nObserved: 90.0\xC2\xB0\nComputed: 89.5\xC2\xB0\nResidual: 0.5\xC2\xB0\n"},
        {'X', 0, 12.3, 45 * rad, 12.0, 0.3, "X at 45.0\xC2\xB0\nObserved: 12.3\nComputed: 12.0\nResidual: 0.3\n"},
    };
    for (const Case& c : cases) {
        SceneObservation o;
        o.type = c.type;
        o.s_idx = 0;
        o.observed = c.observed;
        o.dist = c.dist;
        o.gyro = c.gyro;
        o.comp = c.comp;
        o.resid = c.resid;
        Scene one = scene;
        SceneReceiver rr = r;
        rr.observations = {o};
        one.receivers = {rr};
        one.current = 0;
        HintText hint;
        SourceHint(one, 0, hint, Width);
        EXPECT_EQ(hint.text, "Line: 1001.00\nSource: 2002.50\nE: 300.0\nN: 400.0\n\n" + c.block) << c.type;
        EXPECT_EQ(hint.lines, 5 + (c.type == 'T' ? 3 : 4));
    }
    {
        // No current receiver: the source's own lines only.
        HintText hint;
        Scene none = scene;
        none.receivers = {r};
        // current 3 points past the single receiver, so no observation block is added.
        none.current = 3;
        SourceHint(none, 0, hint, Width);
        EXPECT_EQ(hint.lines, 5);
        // A source index outside the list names nothing.
        HintText nothing;
        SourceHint(none, 7, nothing, Width);
        EXPECT_TRUE(nothing.text.empty());
    }
    {
        // Many observations of one source: no block is started past 256 characters.
        Scene many = scene;
        SceneReceiver rr = r;
        SceneObservation o;
        o.type = 'H';
        o.s_idx = 0;
        // Forty range observations of the same source; no block is begun once the text passes 256
        // characters, so it ends within one block beyond that.
        rr.observations.assign(40, o);
        many.receivers = {rr};
        many.current = 0;
        HintText hint;
        SourceHint(many, 0, hint, Width);
        EXPECT_LT(hint.text.size(), 256u + 80u);
        EXPECT_GE(hint.text.size(), 256u);
    }
    {
        Scene one = scene;
        one.receivers = {r};
        HintText hint;
        // With sps_index 0 the Index line is left empty; SMA and unit variance are rounded to one
        // and two decimals, and widest is the Width of the longest line.
        ReceiverHint(one, 0, hint, Width);
        EXPECT_EQ(hint.text,
                  "Rcvr/Transponder\nLine: 5000.00\nID: 12.00\nIndex: \nE: 0.0\nN: 0.0\nSMA: 1.2\n"
                  "Unit variance: 0.99\nDeg freedom: 14\nNum iterations: 3\n");
        EXPECT_EQ(hint.lines, 10);
        EXPECT_EQ(hint.widest, Width("Unit variance: 0.99"));
    }
    {
        SceneObservation pinger;
        pinger.type = 'L';
        pinger.has_position = true;
        pinger.E = 3.0;
        pinger.N = 4.0;
        pinger.dist = 5.0;
        Scene one = scene;
        SceneReceiver rr = r;
        rr.observations = {pinger};
        one.receivers = {rr};
        HintText hint;
        // An 'L' observation with its own position shows as a slope range, headed by its E and N,
        // with computed and residual both zero as left unset.
        PositionedObservationHint(one, fb_id_struct(0, 0), hint, Width);
        EXPECT_EQ(hint.text, "Source/Pinger\nE: 3.0\nN: 4.0\n\nSlope range\nObserved: 5.0\nComputed: 0.0\nResidual: 0.0\n");
    }
}

TEST(NetworkMouse, SelectionByOutline)
{
    Scene scene;
    for (double e : {10.0, 20.0, 30.0}) {
        SceneSource s;
        s.E = e;
        s.N = 10.0;
        scene.sources.push_back(s);
    }
    SceneReceiver r;
    r.active = true;
    for (int s : {0, 1, 2, 1, 9}) {
        SceneObservation o;
        o.s_idx = s;
        r.observations.push_back(o);
    }
    SceneObservation pinger;
    pinger.has_position = true;
    pinger.E = 15.0;
    pinger.N = 12.0;
    r.observations.push_back(pinger);
    SceneReceiver other;
    scene.receivers = {other, r};
    // The first receiver, whose active flag is not set here, is passed over, so the current
    // receiver is the active one at index 1.
    EXPECT_EQ(CurrentReceiverIndex(scene), 1);
    const std::vector<coord_struct> outline = {{5, 5}, {25, 5}, {25, 15}, {5, 15}};
    // Observations 0, 1 and 3 have sources at E 10 and 20, inside the box. Observation 2's source
    // at E 30 is outside it, and observation 4 names source 9, which does not exist. Observation
    // 5, the pinger at 15,12, is tested by its own position.
    EXPECT_EQ(SelectObservations(scene, 1, outline), (std::vector<std::size_t>{0, 1, 3, 5}));
    // On the edge counts as outside; a single vertex selects nothing.
    const std::vector<coord_struct> edge = {{10, 10}, {20, 0}, {30, 10}, {20, 20}};
    // In the diamond, sources 0 and 2 sit on vertices and so fall out; source 1 at its centre and
    // the pinger stay.
    EXPECT_EQ(SelectObservations(scene, 1, edge), (std::vector<std::size_t>{1, 3, 5}));
    EXPECT_TRUE(SelectObservations(scene, 1, {{1, 1}}).empty());
    // Receiver index -1, as when none is current, selects nothing.
    EXPECT_TRUE(SelectObservations(scene, -1, outline).empty());
}

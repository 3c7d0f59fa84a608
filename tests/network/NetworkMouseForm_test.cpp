/*
 * Drives the network map window with Qt mouse, wheel and leave events and checks what its mouse
 * handling does: right-button measuring, panning, box zoom, wheel and held-button zoom,
 * middle-click zoom extents, outline selection of observations, and hover and click hints. The
 * fixture builds one receiver with picks from three sources, opens the map, and records through
 * the map's ShowTransponderAt hook which rows the map asks to show. Each test sends press, move
 * and release events straight to the map's Image widget. It then reads back the geometry, the
 * status panels and the mouse handler's state, and finally closes the map and flushes deferred
 * deletes.
 */
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>

#include "framework/gui/Guimediators.h"
#include "network/Networkfixture.h"
#include "network/Networkmapmouse.h"
#include "framework/utils/Stringutils.h"
#include "network/ObsListForm.h"

using namespace NetworkTesting;

namespace {

void Mouse(QWidget* image, QEvent::Type type, Qt::MouseButton button, QPoint at)
{
    // Press and move events carry the given button as held, while a release carries none, as Qt
    // reports after a real button is let go.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // A move names no changing button, as Qt sets for moves; the global position is mapped from
    // the widget so handlers reading either coordinate agree.
    QMouseEvent event(type, QPointF(at), QPointF(image->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : button,
                      buttons, Qt::NoModifier);
    // sendEvent delivers synchronously, so the map's state can be checked as soon as this returns.
    QApplication::sendEvent(image, &event);
}

// The event order is a press at the first point, a move to each later point, and a release at the
// last point; a one-point path is a press and release in place. The path must not be empty, since
// front() and back() are read.
void Drag(QWidget* image, Qt::MouseButton button, const std::vector<QPoint>& path)
{
    Mouse(image, QEvent::MouseButtonPress, button, path.front());
    for (std::size_t i = 1; i < path.size(); ++i)
        Mouse(image, QEvent::MouseMove, button, path[i]);
    Mouse(image, QEvent::MouseButtonRelease, button, path.back());
}

class NetworkMouseTest : public NetworkFormTest {
protected:
    // Rows passed to ShowTransponderAt, in the order the map asked for them.
    std::vector<int> shownRows;

    // A current receiver with picks from three sources in a row, and a second receiver
    // two pixels from it once drawn.
    void ThreeSources()
    {
        for (int s = 0; s < 3; ++s) {
            source_struct src;
            src.E = 1000.0 + 100.0 * s;
            src.N = 2000.0;
            src.linenum = 7;
            src.num = 100 + s;
            src.active = true;
            src.marked = true;
            sources.push_back(src);
        }
        receiver_struct r;
        r.label = "T7";
        r.linenum = 5000;
        r.num = 7;
        r.compute.E = 1100.0;
        r.compute.N = 2200.0;
        r.compute.active = true;
        r.compute.solve = true;
        r.marked = true;
        // Each pick is a good, active, used 'T' pick of source s with time s, so pick k belongs to
        // source k.
        for (int s = 0; s < 3; ++s) {
            FB_struct fb;
            fb.type = 'T';
            fb.status = ObservationStatus::Good;
            fb.s_idx = s;
            fb.active = true;
            fb.wasused = true;
            fb.time = s;
            r.fbs.push_back(fb);
        }
        receivers.push_back(r);
    }

    // These are the pixels from the last drawing, so they are valid only after OpenMap or Draw.
    QPoint SourcePixel(int s) const { return {map->Content().sources[s].x, map->Content().sources[s].y}; }
    QPoint ReceiverPixel(int k) const { return {map->Content().receivers[k].x, map->Content().receivers[k].y}; }
    // A point of the visible picture away from every symbol.
    QPoint Empty() const
    {
        // The point lies five pixels inside the bottom-left corner of the plot area, counted from
        // the margins.
        return QPoint(map->Geometry().MarginX + 5, map->Geometry().MarginY + map->Geometry().PlotHeight - 5);
    }

    void OpenMap()
    {
        map = Open();
        // The hook replaces the map's own row display, so each receiver hint the map shows appends
        // that receiver's row here.
        map->ShowTransponderAt = [this](int row) { shownRows.push_back(row); };
    }

    // The QPointer turns null if the map is deleted, for example after close and ProcessDeletes.
    QPointer<TNetworkPlot> map;
};

}  // namespace

TEST_F(NetworkMouseTest, MeasuringShowsDistanceAndBearing)
{
    ThreeSources();
    OpenMap();
    // Starting 100 pixels right of and 100 pixels above Empty keeps every 40-pixel drag inside the
    // plot.
    const QPoint start = Empty() + QPoint(100, -100);
    struct Case {
        QPoint to;
        const char* bearing;
    };
    // Screen y grows downward, so a drag of -40 in y points north (0) and a drag of +40 in x
    // points east (90).
    for (const Case& c : {Case{{0, -40}, "Bearing: 0.0"}, Case{{0, 40}, "Bearing: 180.0"},
                          Case{{-40, 0}, "Bearing: 270.0"}, Case{{40, 0}, "Bearing: 90.0"}}) {
        Drag(map->Image, Qt::RightButton, {start, start + c.to});
        EXPECT_EQ(map->StatusPanels[5]->text(), QString::fromLatin1(c.bearing));
    }
    // Every case is 40 pixels long and the last one is horizontal, so the distance is 40 over
    // ScaleE, in pixels per metre; a ScaleE of 2 gives "Dist: 20.0".
    const double metres = 40.0 / map->Geometry().ScaleE;
    EXPECT_EQ(map->StatusPanels[4]->text().toStdString(), Utils::FormatText("Dist: %.1f", metres));
    // The map is closed and deferred deletes are flushed so that it is gone before the next test.
    map->close();
    ProcessDeletes();
}

TEST_F(NetworkMouseTest, PanZoomBoxWheelAndMiddleButton)
{
    ThreeSources();
    OpenMap();
    const Network::Geometry before = map->Geometry();
    map->PanBtn->click();
    const QPoint start = Empty();
    // A 30-pixel drag to the right moves MinE west by 30 / ScaleE metres, leaves the northing as
    // it was, and fixes the extents.
    Drag(map->Image, Qt::LeftButton, {start, start + QPoint(30, 0)});
    EXPECT_TRUE(map->ExtentsFixed());
    EXPECT_NEAR(before.MinE - map->Geometry().MinE, 30.0 / before.ScaleE, 1e-9);
    EXPECT_NEAR(map->Geometry().MinN, before.MinN, 1e-9);
    EXPECT_EQ(map->Image->pos(), QPoint(-map->ImageBase->width(), -map->ImageBase->height()));

    // Zoom boxes: 9 x 200 is a click, 10 x 10 zooms in.
    map->ZoomFixedBtn->click();
    const Network::Geometry panned = map->Geometry();
    // A box only 9 pixels wide counts as a click even though it is 200 pixels tall, so the extents
    // stay as they were.
    Drag(map->Image, Qt::LeftButton, {start, start + QPoint(9, -200)});
    EXPECT_DOUBLE_EQ(map->Geometry().MaxE, panned.MaxE);
    // At 10 by 10 pixels, the box is large enough to zoom.
    Drag(map->Image, Qt::LeftButton, {start, start + QPoint(10, -10)});
    // The box fills the map's height, centred across it.
    EXPECT_NEAR(map->Geometry().MaxN - map->Geometry().MinN, 10.0 / panned.ScaleN, 1e-6);
    EXPECT_NEAR((map->Geometry().MinE + map->Geometry().MaxE) / 2,
                panned.PixelToEasting(start.x() + 5.0), 1e-6);

    // A middle click is Zoom Extents.
    Drag(map->Image, Qt::MiddleButton, {start, start});
    EXPECT_FALSE(map->ExtentsFixed());
    EXPECT_DOUBLE_EQ(map->Geometry().MinE, before.MinE);

    // Ten wheel steps up about one point.
    const QPoint at = Empty() + QPoint(57, -33);
    const double e = map->Geometry().PixelToEasting(at.x());
    const double n = map->Geometry().PixelToNorthing(at.y());
    const double range = map->Geometry().MaxE - map->Geometry().MinE;
    // The expected ratio means each notch of 120 scales the easting range by 29/30, so ten notches
    // leave about 0.713 of it, while the point under the cursor stays within a pixel.
    for (int i = 0; i < 10; ++i) {
        // Wheel events go to the map window rather than the image, so the position is mapped from
        // image to map coordinates for each step.
        const QPoint inMap = map->Image->mapTo(map.data(), at);
        QWheelEvent wheel(QPointF(inMap), QPointF(map->mapToGlobal(inMap)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(map.data(), &wheel);
    }
    EXPECT_NEAR((map->Geometry().MaxE - map->Geometry().MinE) / range, std::pow(29.0 / 30.0, 10), 1e-9);
    EXPECT_LE(std::abs(map->Geometry().ToX(e) - at.x()), 1);
    EXPECT_LE(std::abs(map->Geometry().ToY(n) - at.y()), 1);

    // Held zoom buttons step while the timer runs.
    map->Mouse().ZoomBtnMouseDown(map->ZoomOutBtn);
    EXPECT_TRUE(map->ZoomTimer->isActive());
    EXPECT_FLOAT_EQ(map->Mouse().ZoomDivisor(), 60.0f);
    const double held = map->Geometry().MaxE - map->Geometry().MinE;
    map->Mouse().ZoomTimerTimer();
    map->Mouse().ZoomBtnMouseUp();
    EXPECT_FALSE(map->ZoomTimer->isActive());
    EXPECT_NEAR((map->Geometry().MaxE - map->Geometry().MinE) / held, 31.0 / 30.0, 1e-9);
    Save(map->grab().toImage(), "networkmap_zoomed.png");
    map->close();
    ProcessDeletes();
}

TEST_F(NetworkMouseTest, SelectionOpensTheObservationList)
{
    ThreeSources();
    OpenMap();
    // This switches the left button from panning or zooming to outline selection.
    map->SelectObservationsBtn->click();
    // An outline round the first two sources, well beyond 20 pixels from its start.
    const QPoint a = SourcePixel(0);
    const QPoint b = SourcePixel(1);
    // The outline reaches 25 pixels round sources 0 and 1 and leaves out source 2, 100 m further
    // east; its last point lies within 20 pixels of the first.
    const std::vector<QPoint> outline = {a + QPoint(-25, -25), a + QPoint(-25, 25), b + QPoint(25, 25),
                                         b + QPoint(25, -25), a + QPoint(-20, -26)};
    Drag(map->Image, Qt::LeftButton, outline);
    // The closing point lies within 20 pixels of the start and adds nothing.
    EXPECT_EQ(map->Mouse().SelectionPolygon().size(), 4u);
    // Picks 0 and 1 come from the enclosed sources and pick 2 from the one outside; their receiver
    // is selected as well.
    EXPECT_TRUE(receivers[0].fbs[0].selected);
    EXPECT_TRUE(receivers[0].fbs[1].selected);
    EXPECT_FALSE(receivers[0].fbs[2].selected);
    EXPECT_TRUE(receivers[0].selected);
    // ASSERT stops the test before the window title of a null list is read.
    ASSERT_NE(map->Mouse().LastObservationList(), nullptr);
    EXPECT_EQ(map->Mouse().LastObservationList()->windowTitle(), QStringLiteral("Observations - T7"));
    Save(map->grab().toImage(), "networkmap_selection.png");
    // The list is closed and its deletion flushed before the next outline is drawn.
    map->Mouse().LastObservationList()->close();
    ProcessDeletes();

    // An outline that never leaves 20 pixels from its start has one vertex: nothing.
    const QPoint c = SourcePixel(2);
    // All three points stay within about 7 pixels of the start.
    Drag(map->Image, Qt::LeftButton, {c + QPoint(-5, -5), c + QPoint(5, -5), c + QPoint(5, 5)});
    EXPECT_EQ(map->Mouse().SelectionPolygon().size(), 1u);
    EXPECT_EQ(map->Mouse().LastObservationList(), nullptr);

    // During a run nothing is marked or opened.
    map->RunExists = [] { return true; };
    // The flag is cleared so that a refused selection shows as false.
    receivers[0].fbs[0].selected = false;
    Drag(map->Image, Qt::LeftButton, outline);
    EXPECT_FALSE(receivers[0].fbs[0].selected);
    EXPECT_EQ(map->Mouse().LastObservationList(), nullptr);
    map->RunExists = {};
    map->close();
    ProcessDeletes();
}

TEST_F(NetworkMouseTest, HoverAndClickHints)
{
    ThreeSources();
    // The twin copies the receiver with a new label and number and no picks, so only its position
    // differs once moved.
    receiver_struct twin = receivers[0];
    twin.label = "T8";
    twin.num = 8;
    twin.fbs.clear();
    receivers.push_back(twin);
    OpenMap();
    // Put the second receiver two pixels right of the first.
    receivers[1].compute.E = receivers[0].compute.E + 2.0 / map->Geometry().ScaleE;
    map->Draw(false, false);
    // Rounding can leave the gap at one or two pixels.
    ASSERT_GE(ReceiverPixel(1).x() - ReceiverPixel(0).x(), 1);
    ASSERT_LE(ReceiverPixel(1).x() - ReceiverPixel(0).x(), 2);

    // A point one pixel right of the first receiver is within reach of both, so the hover hint
    // lists both, joined by a semicolon.
    Mouse(map->Image, QEvent::MouseMove, Qt::NoButton, ReceiverPixel(0) + QPoint(1, 0));
    EXPECT_EQ(map->Mouse().LastHint(), "T5000.00-7.00-0;  T5000.00-8.00-0");
    EXPECT_TRUE(map->Mouse().HintWindow->isVisible());
    std::vector<std::string> shown;
    // Each press on the shared spot shows the next receiver under it and wraps round (7, 8, 7);
    // the release hides the hint, and the move brings back hovering.
    for (int i = 0; i < 3; ++i) {
        Mouse(map->Image, QEvent::MouseButtonPress, Qt::LeftButton, ReceiverPixel(0) + QPoint(1, 0));
        // Only the text before the coordinate line is kept for comparison.
        shown.push_back(map->Mouse().LastHint().substr(0, map->Mouse().LastHint().find("\nE:")));
        Mouse(map->Image, QEvent::MouseButtonRelease, Qt::LeftButton, ReceiverPixel(0) + QPoint(1, 0));
        EXPECT_FALSE(map->Mouse().HintWindow->isVisible());
        Mouse(map->Image, QEvent::MouseMove, Qt::NoButton, ReceiverPixel(0) + QPoint(1, 0));
    }
    EXPECT_NE(shown[0].find("ID: 7.00"), std::string::npos);
    EXPECT_NE(shown[1].find("ID: 8.00"), std::string::npos);
    EXPECT_EQ(shown[2], shown[0]);
    // Each click also reports the shown receiver's row, in the same order as the hints.
    EXPECT_EQ(shownRows, (std::vector<int>{0, 1, 0}));
    // A press on a hit shows a hint instead of starting a mode.
    EXPECT_FALSE(map->ExtentsFixed());

    // A source's hint lists the current receiver's observations of it.
    map->CurrentReceiver = [] { return 0; };
    map->Draw(false, false);
    Mouse(map->Image, QEvent::MouseMove, Qt::NoButton, SourcePixel(1));
    Mouse(map->Image, QEvent::MouseButtonPress, Qt::LeftButton, SourcePixel(1));
    // Calling rfind with position 0 returns 0 only when the hint starts with the given text.
    EXPECT_EQ(map->Mouse().LastHint().rfind("Line: 7.00\nSource: 101.00\n", 0), 0u) << map->Mouse().LastHint();
    EXPECT_NE(map->Mouse().LastHint().find("First Break\nPick time:"), std::string::npos);
    Mouse(map->Image, QEvent::MouseButtonRelease, Qt::LeftButton, SourcePixel(1));

    // Moving onto empty map hides the hover hint; leaving the picture hides any hint.
    Mouse(map->Image, QEvent::MouseMove, Qt::NoButton, SourcePixel(1));
    EXPECT_TRUE(map->Mouse().HintWindow->isVisible());
    Mouse(map->Image, QEvent::MouseMove, Qt::NoButton, Empty());
    EXPECT_FALSE(map->Mouse().HintWindow->isVisible());
    Mouse(map->Image, QEvent::MouseMove, Qt::NoButton, SourcePixel(1));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(map->Image, &leave);
    EXPECT_FALSE(map->Mouse().HintWindow->isVisible());
    map->close();
    ProcessDeletes();
}

/*
 * Tests the pick plot's scale helpers and its window. Picks builds a receiver whose time/distance
 * pairs become good, used 'T' picks. Sized runs PickExtents and then PickScales on a fixed 415x267
 * canvas, so the helpers can be checked without a window: ranges, tick steps and tick text. A
 * TPickPlot is then drawn to screen, to a printed page and to a preview, and checked for closing
 * and saving its place. A further test covers the math error that an infinite time range raises.
 */
#include <QCloseEvent>
#include <QDir>
#include <QPainter>
#include <QPointer>
#include <gtest/gtest.h>

#include "network/Networkfixture.h"
#include "network/PickPlotForm.h"
#include "network/Pickplot.h"
#include "support/Recordingmessageservice.h"

using namespace Network;
using NetworkTesting::PixelAt;
using NetworkTesting::ProcessDeletes;

namespace {

// Each pick gets type 'T', status Good and wasused. The extents test shows these three are what
// make a pick count.
receiver_struct Picks(const std::vector<std::pair<double, double>>& timeAndDistance)
{
    receiver_struct r;
    for (auto [t, d] : timeAndDistance) {
        FB_struct fb;
        fb.type = 'T';
        fb.status = ObservationStatus::Good;
        fb.wasused = true;
        fb.observed = t;
        fb.dist = d;
        r.fbs.push_back(fb);
    }
    return r;
}

// PickExtents has to come before PickScales, which works from the ranges it sets.
PickGeometry Sized(const std::vector<receiver_struct>& receivers)
{
    PickGeometry g;
    g.CanvasWidth = g.PictureWidth = 415;
    g.CanvasHeight = g.PictureHeight = 267;
    PickExtents(receivers, g);
    PickScales(g, 8, 14);
    return g;
}

// Counts close notifications and records every transponder row that is asked for, so tests can
// check the callbacks.
class Observer : public PickPlotObserver {
public:
    void PickPlotClosed() override { ++closed; }
    void SelectTransponder(int row) override { selected.push_back(row); }
    int closed = 0;
    std::vector<int> selected;
};

}  // namespace

TEST(PickPlot, ExtentsStepsAndFormats)
{
    {
        // One pick: both ranges widened to 2; steps 5 ms and 1 m.
        const PickGeometry g = Sized({Picks({{350.0, 800.0}})});
        // With one pick, both ranges would have zero width, so they are widened to 2.
        EXPECT_DOUBLE_EQ(g.TMax - g.TMin, 2.0);
        const PickAxis t = PickTimeTicks(g, 96);
        const PickAxis d = PickDistanceTicks(g, 96);
        EXPECT_DOUBLE_EQ(t.step, 5.0);
        EXPECT_DOUBLE_EQ(d.step, 1.0);
        ASSERT_FALSE(t.ticks.empty());
        ASSERT_FALSE(d.ticks.empty());
        // Time ticks at a 5 ms step have no decimals. Distance ticks keep one decimal.
        EXPECT_EQ(t.ticks.front().text.find('.'), std::string::npos);
        EXPECT_EQ(d.ticks.front().text, "799.0");
    }
    {
        // A half-metre range: steps of 0.1 m.
        const PickGeometry g = Sized({Picks({{100.0, 100.0}, {400.0, 100.5}})});
        const PickAxis d = PickDistanceTicks(g, 96);
        EXPECT_DOUBLE_EQ(d.step, 0.1);
        EXPECT_EQ(d.ticks.front().text, "99.9");  // one step below the minimum
        // The 300 ms time span of the two picks gives a 60 ms step.
        EXPECT_DOUBLE_EQ(PickTimeTicks(g, 96).step, 60.0);
    }
    {
        // A negative minimum time ticks from one step below it.
        const PickGeometry g = Sized({Picks({{-20.0, 10.0}, {80.0, 30.0}})});
        const PickAxis t = PickTimeTicks(g, 96);
        EXPECT_DOUBLE_EQ(t.step, 20.0);
        ASSERT_FALSE(t.ticks.empty());
        EXPECT_EQ(t.ticks.front().text, "-20");
        // Tick pixels increase from left to right, even when the ticks start below zero.
        for (std::size_t i = 1; i < t.ticks.size(); ++i)
            EXPECT_GT(t.ticks[i].pixel, t.ticks[i - 1].pixel);
    }
    {
        // Unused, not-used and other observations do not count; none left: 0..1.
        receiver_struct r = Picks({{100.0, 10.0}, {200.0, 20.0}, {300.0, 30.0}});
        // Each pick is left out by a different rule: status NotUsed, wasused false, or a type
        // other than 'T'.
        r.fbs[0].status = ObservationStatus::NotUsed;
        r.fbs[1].wasused = false;
        r.fbs[2].type = 'H';
        const PickGeometry g = Sized({r});
        EXPECT_DOUBLE_EQ(g.TMin, 0.0);
        EXPECT_DOUBLE_EQ(g.DMax, 1.0);
        const PickAxis t = PickTimeTicks(g, 96);
        EXPECT_DOUBLE_EQ(t.step, 5.0);
        ASSERT_EQ(t.ticks.size(), 1u);
        // With the default 0..1 range, the single tick sits at the left margin.
        EXPECT_EQ(t.ticks[0].pixel, g.LeftMargin);
    }
    // Even with no receivers at all, time 0 maps to the left margin. Distance 0 maps to the bottom
    // margin line, because y grows downwards.
    EXPECT_EQ(Sized({}).ToX(0.0), Sized({}).LeftMargin);
    EXPECT_EQ(Sized({}).ToY(0.0), Sized({}).CanvasHeight - Sized({}).BottomMargin);
}

TEST(PickPlot, DrawsOnEveryTarget)
{
    std::vector<receiver_struct> receivers = {Picks({{310.0, 620.0}, {355.5, 700.0}, {402.0, 790.0}})};
    win_parms_struct place;
    Observer observer;
    // The plot keeps using the test's receivers vector: clearing it later changes what Draw plots.
    // QPointer turns null once the widget is deleted, which the end of the test checks.
    QPointer<TPickPlot> plot = new TPickPlot(nullptr, receivers, place, &observer);
    EXPECT_EQ(plot->windowTitle().toStdString(), std::string(MakerShortName) + " Tessor");
    plot->show();
    plot->Draw(true);
    const QImage& picture = plot->Picture();
    ASSERT_FALSE(picture.isNull());
    // The screen is filled with the background.
    EXPECT_EQ(PixelAt(picture, 1, 1), 0x000000u);
    EXPECT_FALSE(plot->TimeAxis().ticks.empty());
    // The screenshot folder is created before both images are saved.
    QDir().mkpath(QStringLiteral(TESSOR_SCREENSHOT_DIR));
    EXPECT_TRUE(plot->grab().save(QStringLiteral(TESSOR_SCREENSHOT_DIR "/pickplot.png")));

    // A page is not filled: the paper shows through.
    QImage page(600, 848, QImage::Format_RGB32);
    page.fill(QColor(255, 0, 0));
    {
        QPainter painter(&page);
        plot->PrintCaption = "Line 4";
        // The two ratios are the page's height over its width and the screen picture's height over
        // its width.
        plot->DrawPage(painter, 848.0 / 600.0, static_cast<double>(picture.height()) / picture.width());
    }
    EXPECT_EQ(PixelAt(page, 2, 2), 0x0000FFu);
    EXPECT_TRUE(page.save(QStringLiteral(TESSOR_SCREENSHOT_DIR "/pickplot_page.png")));

    // A preview answer is queued before the previewed Draw, and Draw clears Previewing when it
    // ends.
    NetworkTesting::ScriptedPrompts previews;
    previews.Preview();
    plot->Previewing = true;
    plot->Draw(true);
    EXPECT_FALSE(plot->Previewing);
    EXPECT_EQ(PixelAt(plot->LastPreview(), plot->LastPreview().width() / 2, plot->LastPreview().height() / 2),
              0xFFFFFFu);

    // No picks at all still draws and ends.
    receivers.clear();
    plot->Draw(true);
    // With no picks, the range falls back to 0..1.
    EXPECT_DOUBLE_EQ(plot->Geometry().TMax, 1.0);

    // The window is moved before closing, so the saved place records 40, 50. Close leads to
    // deletion only once the deferred deletes are processed.
    plot->move(40, 50);
    plot->close();
    ProcessDeletes();
    EXPECT_TRUE(plot.isNull());
    EXPECT_EQ(observer.closed, 1);
    EXPECT_EQ(place.Left, 40);
    EXPECT_EQ(place.Top, 50);
    EXPECT_GT(place.Width, 0);
}

// Picks so far apart in time that their range is no finite number: the time axis cannot
// be stepped, the drawing stops and the person reads the math error, once until a drawing
// succeeds; a preview that meets it ends and gives the screen its geometry back.
TEST(PickPlot, AMathErrorStopsTheDrawingAndIsShownOnce)
{
    TestSupport::ScopedRecordingMessageService boxes;
    // The difference of the two times overflows to infinity, so the time range is not finite.
    std::vector<receiver_struct> receivers = {Picks({{-1e308, 620.0}, {1e308, 700.0}})};
    win_parms_struct place;
    // A null observer is accepted.
    QPointer<TPickPlot> plot = new TPickPlot(nullptr, receivers, place, nullptr);
    plot->show();
    plot->Draw(true);
    const std::vector<std::string> shown = {"Math error type DOMAIN: log10; INF, 0"};
    EXPECT_EQ(boxes.Texts(), shown);
    // The screen geometry is kept so it can be compared after the failed preview.
    const PickGeometry screen = plot->Geometry();
    plot->Previewing = true;
    plot->Draw(true);
    EXPECT_FALSE(plot->Previewing);
    EXPECT_TRUE(plot->LastPreview().isNull());
    EXPECT_EQ(plot->Geometry().CanvasWidth, screen.CanvasWidth);
    EXPECT_EQ(plot->Geometry().CanvasHeight, screen.CanvasHeight);
    // Still one message: the second failure shows no new box.
    EXPECT_EQ(boxes.Texts(), shown);

    // A successful drawing resets the once-only rule, so the next failure is shown again and the
    // count reaches 2.
    receivers = {Picks({{310.0, 620.0}, {402.0, 790.0}})};
    plot->Draw(true);
    EXPECT_FALSE(plot->TimeAxis().ticks.empty());
    receivers = {Picks({{-1e308, 620.0}, {1e308, 700.0}})};
    plot->Draw(true);
    EXPECT_EQ(boxes.Texts().size(), 2u);
    plot->close();
    ProcessDeletes();
}

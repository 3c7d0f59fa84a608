/*
 * Tests SinglePlot, the widget that draws one plot of a multiplot window onto its picture and a
 * separate ordinate image, and passes mouse events on to its host. FakeHost implements
 * SinglePlotHost with a fixed colour table, view switches, names and a current plot, and logs
 * every call as a string. MakePlot binds hand-made arrays and sizes the plot in the window's
 * order. RedrawLikeTheWindow repeats the window's drawing sequence. Tests then read pixels,
 * compare whole pictures with and without series, check the host's call log, or draw a print copy
 * onto an A4 page canvas and check it against the layout functions.
 */
#include "plot/Singleplot.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "Plottestdata.h"
#include "framework/gui/Graphicsutils.h"

namespace {

using PlotTest::MakeArrays;
using PlotTest::PlotInput;

// With margins 15, 20, 20 and 18, the plot area runs from x 15 to 580 and from y 20 to 282.
constexpr int Width = 600, Height = 300;

// The window's side as the plots see it, recording what they call.
class FakeHost : public SinglePlotHost {
public:
    // The first eight slots are series colours, so series 0 draws teal and series 1 yellow. The
    // named slots follow, and every other slot is black.
    FakeHost()
    {
        const std::uint32_t series[8] = {Gui::clTeal, Gui::clYellow, Gui::clFuchsia, Gui::clLime,
                                         Gui::clRed,  Gui::clMaroon, Gui::clGreen,   Gui::clBlue};
        colours.fill(Gui::clBlack);
        for (int i = 0; i < 8; ++i)
            colours[i] = series[i];
        colours[InterpolationColour] = Gui::clRed;
        colours[EditColour] = Gui::clWhite;
        colours[NominalColour] = Gui::clRed;
        colours[CursorColour] = Gui::clGray;
        colours[GridColour] = Gui::clGray;
        colours[BackgroundColour] = Gui::clBlack;
    }
    const MultiplotColourTable& Colours() const override { return colours; }
    ViewSwitches Switches() const override { return view; }
    std::int32_t CurrentPlot() const override { return current; }
    const std::vector<std::string>& PlotNames() const override { return plotNames; }
    const std::vector<std::string>& SeriesNames() const override { return seriesNames; }
    // ActivatePlot changes the current plot, so calls logged after it, such as zoom out, show the
    // new index.
    void ActivatePlot(std::int32_t plot) override
    {
        calls.push_back("activate " + std::to_string(plot));
        current = plot;
    }
    void PlotActivated(std::int32_t plot) override { calls.push_back("activated " + std::to_string(plot)); }
    void SetMousePlot(std::int32_t plot) override { calls.push_back("mouseplot " + std::to_string(plot)); }
    void PlotMouseMove(std::int32_t plot, int x, int y) override { calls.push_back(Call("move", plot, x, y)); }
    void PlotMouseDown(std::int32_t plot, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) override
    {
        calls.push_back(Call(button == Qt::RightButton ? "down right" : "down", plot, x, y));
    }
    void PlotMouseUp(std::int32_t plot, Qt::KeyboardModifiers, int x, int y) override
    {
        calls.push_back(Call("up", plot, x, y));
    }
    void PlotMouseLeave() override { calls.push_back("leave"); }
    // Logs the current plot, which shows which plot the zoom applied to.
    void EditPopupMenuPlotZoomOutClick() override { calls.push_back("zoom out " + std::to_string(current)); }
    void ClearPlotEdits(std::int32_t plot) override { calls.push_back("clear " + std::to_string(plot)); }

    // Formats a call as "what plot x,y", for example "move 2 30,40".
    static std::string Call(const char* what, int plot, int x, int y)
    {
        return std::string(what) + " " + std::to_string(plot) + " " + std::to_string(x) + "," + std::to_string(y);
    }

    MultiplotColourTable colours{};
    ViewSwitches view;
    std::int32_t current = 0;
    std::vector<std::string> plotNames = {"R1 Easting", "R1 Northing", "R2 Easting", "R3 Easting"};
    std::vector<std::string> seriesNames = {"Raw", "Fit"};
    std::vector<std::string> calls;
};

// A plot of the hand-made set, sized and bound as the window builds it.
std::unique_ptr<SinglePlot> MakePlot(FakeHost& host, single_plot_parms_struct& record,
                                     std::shared_ptr<MultiplotArrays> arrays, int index, int series = 2)
{
    // The order matters. Arrays are bound before the margins and size are set, and statistics are
    // sized for the series count before they are computed, so scaling can use them.
    auto plot = std::make_unique<SinglePlot>(&host, &record);
    SinglePlotModel& m = plot->Model();
    m.BindArrays(std::move(arrays), index, series);
    m.Scale.LeftMargin = 15;
    m.Scale.RightMargin = 20;
    m.Scale.TopMargin = 20;
    m.Scale.BottomMargin = 18;
    plot->SetPlotSize(Width, Height);
    plot->PlaceOrdinate(nullptr, 0, 60);
    plot->ResizeStats(series);
    plot->ApplyDerivedSeries(false);
    plot->ComputeAllSeriesStats();
    return plot;
}

// What the window's redraw does: background, frame, axes, clipped series, PlotSpecs.
void RedrawLikeTheWindow(SinglePlot& plot, FakeHost& host, bool withSeries = true)
{
    // The background is filled before Redraw so frame, axes and labels are drawn over it.
    Gui::Canvas& c = plot.Canvas();
    c.SetBrushStyle(Gui::BrushStyle::Solid);
    c.SetBrushColour(host.colours[BackgroundColour]);
    c.FillRect(0, 0, Width, Height);
    if (Gui::Canvas* o = plot.OrdinateCanvas()) {
        o->SetBrushStyle(Gui::BrushStyle::Solid);
        o->SetBrushColour(Gui::clBtnFace);
        o->FillRect(0, 0, plot.OrdinateImage().width(), plot.OrdinateImage().height());
    }
    // The active state is set before Redraw because the frame colours depend on it.
    plot.SetActive(host.current == plot.PlotIndex());
    plot.Redraw();
    // Series are clipped to the plot area; the frame and labels drawn by Redraw are not, so lines
    // never cross into the margins.
    c.SetClipRect(15, 20, Width - 20 + 1, Height - 18 + 1);
    if (withSeries)
        for (auto s : plot.Model().Record->Attributes.SelectedSeries)
            plot.DrawSeries(s);
    // Plot specs are drawn only when the PlotNominal view switch is on.
    if (host.view.PlotNominal)
        plot.DrawPlotSpecs();
    c.ClearClip();
}

void Save(const QImage& image, const char* name)
{
    QDir().mkpath(TESSOR_SCREENSHOT_DIR);
    image.save(QString(TESSOR_SCREENSHOT_DIR) + "/" + name + ".png");
}

// Converts the pixel to the canvas colour value so it compares directly with the Gui colour
// constants.
std::uint32_t At(const QImage& image, int x, int y)
{
    return Gui::CanvasColourValue(QColor(image.pixel(x, y)));
}

// The box is first cut to the image, so callers may pass boxes that run off its edge; both loops
// include the far edge.
bool AnyOf(const QImage& image, QRect box, std::uint32_t colour)
{
    box = box.intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (At(image, x, y) == colour)
                return true;
    return false;
}

bool AnyNot(const QImage& image, QRect box, std::uint32_t colour)
{
    box = box.intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (At(image, x, y) != colour)
                return true;
    return false;
}

// Two plots of 40 samples: a sine-like wave in two series.
std::shared_ptr<MultiplotArrays> WaveSet()
{
    // Four plots of 40 samples, each wave shifted by its plot number. The second series is half
    // the first plus 2: at i = 0 and p = 0 the values are 10 and 7.
    std::vector<PlotInput> plots;
    for (int p = 0; p < 4; ++p) {
        PlotInput in;
        in.Y.resize(2);
        for (int i = 0; i < 40; ++i) {
            in.X.push_back(i);
            const double v = 10.0 + 5.0 * std::sin(i / 5.0 + p);
            in.Y[0].push_back(v);
            in.Y[1].push_back(v * 0.5 + 2);
        }
        plots.push_back(in);
    }
    return MakeArrays(plots);
}

TEST(SinglePlot, LinePlotDrawsSeriesFrameAndLabels)
{
    FakeHost host;
    host.view.GridLines = true;
    single_plot_parms_struct record;
    record.Attributes.ScaleBy = 2;
    record.Attributes.SelectedSeries = {0, 1};
    // One marker at x = 12 labelled "RMD".
    record.Markers = {{12.0, "RMD", 1}};
    auto plot = MakePlot(host, record, WaveSet(), 0);
    RedrawLikeTheWindow(*plot, host);
    const QImage& image = plot->Picture();
    Save(image, "singleplot_line");
    Save(plot->OrdinateImage(), "singleplot_line_ordinate");

    const SinglePlotModel& m = plot->Model();
    // Points on the two series are read back in the first two series colours, teal and yellow.
    const PixelPoint sample = m.DataToPixel(10, m.Current.Y[0][10]);
    EXPECT_EQ(At(image, sample.X, sample.Y), Gui::clTeal);
    const PixelPoint second = m.DataToPixel(20, m.Current.Y[1][20]);
    EXPECT_EQ(At(image, second.X, second.Y), Gui::clYellow);

    // Active on black: white outside, grey inside.
    EXPECT_EQ(At(image, 0, 0), Gui::clWhite);
    // Active on black: an outer white line at the picture's edges and an inner grey line one pixel
    // in.
    EXPECT_EQ(At(image, Width - 1, Height - 1), Gui::clWhite);
    EXPECT_EQ(At(image, 1, 1), Gui::clGray);
    EXPECT_EQ(At(image, Width - 2, 150), Gui::clGray);
    // X labels under the axis, in white; the name above the plot area.
    EXPECT_TRUE(AnyOf(image, QRect(0, 284, Width, 14), Gui::clWhite));
    // x labels sit in the band below the plot area's bottom edge at 282, and the plot name in the
    // band above its top at 20.
    EXPECT_TRUE(AnyOf(image, QRect(200, 5, 200, 14), Gui::clWhite));
    // Y labels on the ordinate image, black on button face, right-aligned.
    const QImage& ordinate = plot->OrdinateImage();
    // The y labels land near the top and the bottom of the ordinate image in black, while its ten
    // left-hand columns stay plain button face.
    EXPECT_TRUE(AnyOf(ordinate, QRect(30, 10, 28, 20), Gui::clBlack));
    EXPECT_TRUE(AnyOf(ordinate, QRect(30, 272, 28, 20), Gui::clBlack));
    EXPECT_FALSE(AnyNot(ordinate, QRect(0, 0, 10, 300), Gui::clBtnFace));
    // The marker: a white line and its label 15 pixels above the bottom of the plot area.
    const int marker = m.DataToPixel(12, 0).X;
    // The marker is a white vertical line through the plot area, with its label 15 pixels above
    // the bottom edge at 282.
    EXPECT_EQ(At(image, marker, 150), Gui::clWhite);
    EXPECT_TRUE(AnyOf(image, QRect(marker - 20, 282 - 15, 40, 13), Gui::clWhite));

    // Inactive on white: both outlines white.
    host.colours[BackgroundColour] = Gui::clWhite;
    // Plot 3 becomes current, so this plot draws as inactive.
    host.current = 3;
    RedrawLikeTheWindow(*plot, host);
    EXPECT_EQ(At(image, 0, 0), Gui::clWhite);
    EXPECT_EQ(At(image, 1, 1), Gui::clWhite);
    // Active on white: black outside, grey inside.
    host.current = 0;
    // Made active again on white, the outer line turns black so it stays visible, and the x labels
    // are drawn in black too.
    RedrawLikeTheWindow(*plot, host);
    EXPECT_EQ(At(image, 0, 0), Gui::clBlack);
    EXPECT_EQ(At(image, 1, 1), Gui::clGray);
    EXPECT_TRUE(AnyOf(image, QRect(0, 284, Width, 14), Gui::clBlack));
    Save(image, "singleplot_line_white");
}

// With the y range zoomed to 8 to 12 while the data run from 5 to 15, lines leave the area.
// Compared with a copy drawn without series, every pixel outside the area must match and over a
// hundred inside must differ.
TEST(SinglePlot, ZoomedSeriesStayInsideThePlotArea)
{
    FakeHost host;
    single_plot_parms_struct record;
    record.Attributes.ScaleBy = 2;
    record.Attributes.SelectedSeries = {0, 1};
    auto plot = MakePlot(host, record, WaveSet(), 0);
    auto bare = MakePlot(host, record, WaveSet(), 0);
    for (SinglePlot* p : {plot.get(), bare.get()}) {
        p->Model().YZoomed = true;
        p->Model().Scale.Ymin = 8.0;
        p->Model().Scale.Ymax = 12.0;
    }
    RedrawLikeTheWindow(*plot, host, true);
    RedrawLikeTheWindow(*bare, host, false);
    Save(plot->Picture(), "singleplot_zoomed");
    int inside = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            // This is the same plot area as the clip rectangle, x 15 to 580 and y 20 to 282.
            const bool area = x >= 15 && x < Width - 19 && y >= 20 && y < Height - 17;
            if (!area)
                ASSERT_EQ(plot->Picture().pixel(x, y), bare->Picture().pixel(x, y)) << x << "," << y;
            else
                inside += plot->Picture().pixel(x, y) != bare->Picture().pixel(x, y);
        }
    EXPECT_GT(inside, 100);
}

TEST(SinglePlot, StatusesOverlaysBarsAndMessages)
{
    using enum ObservationStatus;
    FakeHost host;
    host.view.PlotPoints = true;
    single_plot_parms_struct record;
    record.Attributes.ScaleBy = 2;
    record.Attributes.SelectedSeries = {0};
    // Plot 0 marks its third sample as Reject. Plot 1 is the first overlay and later the bar plot.
    // Plots 2 and 3 hold two samples and one sample for the too-few cases.
    auto arrays = MakeArrays({{{0, 1, 2, 3, 4}, {{1, 2, 3, 2, 1}, {0, 0, 0, 0, 0}}, {Good, Good, Reject, Good, Good}},
                              {{0, 1, 2, 3, 4}, {{0, 2, 0, 3, 0}, {0, 0, 0, 0, 0}}, {}},
                              {{0, 1}, {{1, 2}, {1, 2}}, {}},
                              {{0}, {{1}, {1}}, {}}});
    auto plot = MakePlot(host, record, arrays, 0);
    RedrawLikeTheWindow(*plot, host);
    Save(plot->Picture(), "singleplot_statuses");
    const SinglePlotModel& m = plot->Model();
    const int x1 = m.DataToPixel(1, 0).X, x3 = m.DataToPixel(3, 0).X;
    // No teal appears between samples 1 and 3 (except a few pixels' slack at each end), so the
    // rejected sample at x = 2 is neither joined nor shown. Teal still appears left of sample 1.
    EXPECT_FALSE(AnyOf(plot->Picture(), QRect(x1 + 3, 0, x3 - x1 - 5, Height), Gui::clTeal));
    EXPECT_TRUE(AnyOf(plot->Picture(), QRect(0, 0, x1, Height), Gui::clTeal));

    // Two overlays: the plot red, the first overlay half-way, the second lime.
    m.Record->Attributes.SelectedSeries = {0};
    // The first overlay is plot 1 of the same arrays; the second comes from a separate one-plot
    // set, so it is plot 0 there.
    auto overlay1 = MakePlot(host, record, arrays, 1);
    auto overlay2 = MakePlot(host, record, MakeArrays({{{0, 1, 2, 3, 4}, {{1.5, 1.2, 1.8, 1.1, 1.9}, {0, 0, 0, 0, 0}}, {}}}), 0);
    plot->Model().OverlayList = {1, 0};
    RedrawLikeTheWindow(*plot, host);
    // The plot's own samples are saved. Each overlay's samples are swapped in and drawn with
    // OverlayNumber 1 and then 2, and the saved samples are restored. Once overlays are listed the
    // plot itself draws red rather than teal, and the overlays take the blend and lime colours.
    const PlotSampleView own = plot->Model().SaveCurrent();
    std::vector<SinglePlot*> overlays = {overlay1.get(), overlay2.get()};
    plot->Canvas().SetClipRect(15, 20, Width - 19, Height - 17);
    for (std::size_t j = 0; j < overlays.size(); ++j) {
        plot->Model().OverlayNumber = static_cast<int>(j) + 1;
        plot->Model().SetCurrent(overlays[j]->Model().Current);
        plot->DrawSeries(0);
    }
    plot->Model().SetCurrent(own);
    plot->Model().OverlayNumber = 0;
    plot->Canvas().ClearClip();
    Save(plot->Picture(), "singleplot_overlays");
    const QRect area(15, 20, 566, 263);
    EXPECT_TRUE(AnyOf(plot->Picture(), area, Gui::clRed));
    EXPECT_TRUE(AnyOf(plot->Picture(), area, Gui::InterpolateColour(Gui::clRed, Gui::clLime, 0.5f)));
    EXPECT_TRUE(AnyOf(plot->Picture(), area, Gui::clLime));
    EXPECT_FALSE(AnyOf(plot->Picture(), area, Gui::clTeal));

    // Good and bad bars: values 0 and 2 give a red and a lime bar of one height.
    single_plot_parms_struct barRecord;
    barRecord.Attributes.ScaleBy = 2;
    barRecord.Attributes.SelectedSeries = {0};
    // Plot 1 gets type 2 and is drawn as bars. Its values 0 and 2 give a red bar and a lime bar
    // that must reach the same height.
    arrays->PlotTypes = {0, 2, 1, 1};
    auto bars = MakePlot(host, barRecord, arrays, 1);
    RedrawLikeTheWindow(*bars, host);
    Save(bars->Picture(), "singleplot_goodbad");
    const SinglePlotModel& b = bars->Model();
    const int red = b.DataToPixel(0, 0).X, lime = b.DataToPixel(1, 0).X;
    // Scans down from the top of the plot area for the first pixel of the colour, giving -1 when
    // the column has none.
    auto barTop = [&](int x, std::uint32_t colour) {
        for (int y = 20; y < Height; ++y)
            if (At(bars->Picture(), x, y) == colour)
                return y;
        return -1;
    };
    const int redTop = barTop(red, Gui::clRed), limeTop = barTop(lime, Gui::clLime);
    EXPECT_GT(redTop, 20);
    EXPECT_EQ(redTop, limeTop);

    // Too few samples: the axes and a red message.
    auto fewLines = MakePlot(host, barRecord, arrays, 2);
    // Plot 2 as type 0 has two samples and plot 3 as type 1 has one. Both are too few, so each
    // shows a red message in the middle while the axis labels are still drawn.
    arrays->PlotTypes = {0, 2, 0, 1};
    auto twoSamples = MakePlot(host, barRecord, arrays, 2);
    auto oneBar = MakePlot(host, barRecord, arrays, 3);
    RedrawLikeTheWindow(*twoSamples, host);
    RedrawLikeTheWindow(*oneBar, host);
    Save(twoSamples->Picture(), "singleplot_too_few_lines");
    Save(oneBar->Picture(), "singleplot_too_few_bars");
    const QRect middle(100, 130, 400, 40);
    EXPECT_TRUE(AnyOf(twoSamples->Picture(), middle, Gui::clRed));
    EXPECT_TRUE(AnyOf(oneBar->Picture(), middle, Gui::clRed));
    EXPECT_TRUE(AnyOf(twoSamples->Picture(), QRect(0, 284, Width, 14), Gui::clWhite));
}

TEST(SinglePlot, CursorAndMouseEvents)
{
    FakeHost host;
    host.view.CursorHorizontal = true;
    single_plot_parms_struct record;
    record.Attributes.ScaleBy = 2;
    auto plot = MakePlot(host, record, WaveSet(), 0);
    RedrawLikeTheWindow(*plot, host);
    const QImage before = plot->Picture().copy();
    // The cursor is drawn by XOR, so over black its grey line reads gray ^ black. Drawing it again
    // at the same place restores the picture exactly.
    plot->DrawCursor(200, 100);
    EXPECT_NE(plot->Picture(), before);
    EXPECT_EQ(At(plot->Picture(), 200, 50), Gui::clGray ^ Gui::clBlack);
    Save(plot->Picture(), "singleplot_cursor");
    plot->DrawCursor(200, 100);
    EXPECT_EQ(plot->Picture(), before);
    // x = 5 is in the left margin and y = Height - 10 is in the bottom margin, so neither call
    // changes a pixel.
    plot->DrawCursor(5, 100);  // on the margin: nothing
    plot->DrawCursor(200, Height - 10);
    EXPECT_EQ(plot->Picture(), before);
    // No later drawing inherits XOR: a plain draw twice still shows.
    plot->DrawCursor(200, 100);
    plot->DrawPointCross(Gui::clRed, 300, 150);
    plot->DrawPointCross(Gui::clRed, 300, 150);
    EXPECT_EQ(At(plot->Picture(), 300, 150), Gui::clRed);

    // Mouse events reach the host with the plot index and pixel; a middle release on a plot
    // that is not current makes it current, then zooms out.
    plot->Model().PlotIndex = 2;
    host.current = 0;
    host.calls.clear();
    auto send = [&](QEvent::Type type, Qt::MouseButton button, QPoint p) {
        // A release reports no buttons held; any other event reports the button itself as held.
        QMouseEvent event(type, QPointF(p), plot->mapToGlobal(QPointF(p)), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QApplication::sendEvent(plot.get(), &event);
    };
    send(QEvent::MouseMove, Qt::NoButton, {30, 40});
    send(QEvent::MouseButtonPress, Qt::LeftButton, {31, 41});
    send(QEvent::MouseButtonPress, Qt::MiddleButton, {31, 41});
    send(QEvent::MouseButtonRelease, Qt::MiddleButton, {32, 42});
    send(QEvent::MouseButtonRelease, Qt::LeftButton, {33, 43});
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(plot.get(), &leave);
    // A left press logs "down". The middle button produces mouseplot, activate, activated and zoom
    // out, with zoom out logged against plot 2 because activate has just made it current. The left
    // release logs "up" and the leave event "leave".
    const std::vector<std::string> expected = {"move 2 30,40",  "down 2 31,41", "mouseplot 2", "activate 2",
                                               "activated 2",   "zoom out 2",   "up 2 33,43",  "leave"};
    EXPECT_EQ(host.calls, expected);

    // Reset reaches the window's lists; a disposed plot forwards nothing more.
    host.calls.clear();
    // Resetting edits asks the host to clear this plot's edits by its index, 2.
    plot->ResetEdits();
    EXPECT_EQ(host.calls, std::vector<std::string>{"clear 2"});
    host.calls.clear();
    // Ownership is released before Dispose. Afterwards the plot is hidden and its mouse handlers
    // log nothing, and the posted deferred deletions are flushed at the end of the test.
    SinglePlot* disposed = plot.release();
    disposed->Dispose();
    EXPECT_TRUE(disposed->isHidden());
    disposed->ImageMouseMove(1, 1);
    disposed->ImageMouseUp(Qt::LeftButton, Qt::NoModifier, 1, 1);
    EXPECT_TRUE(host.calls.empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(SinglePlot, PrintCopyDrawsCaptionsMarkersAndPlotSpecs)
{
    FakeHost host;
    host.view.PlotNominal = true;
    single_plot_parms_struct record;
    record.Attributes.ScaleBy = 2;
    record.Attributes.SelectedSeries = {0, 1};
    record.Markers = {{10.0, "RMD", 0}, {30.0, "TLA", 2}};
    // 11811 dots per metre is 300 dots per inch, so fonts and text widths are measured as on a 300
    // dpi printer page.
    QImage page(2480, 1754, QImage::Format_RGB32);  // A4 landscape at 300 dpi
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    page.fill(Qt::white);
    // The plot's cell on the page is 2232 by 1100 pixels, with its top left corner at (124, 300).
    const int offsetX = 124, offsetY = 300, cellW = 2232, cellH = 1100;
    {
        Gui::Canvas canvas(page);
        canvas.SetFontName("Arial");
        canvas.SetFontHeight(33);  // 8 points at 300 dpi
        canvas.SetFontColour(Gui::clBlack);
        canvas.SetBrushStyle(Gui::BrushStyle::Clear);
        SinglePlot copy(&host, &record);
        SinglePlotModel& m = copy.Model();
        m.BindArrays(WaveSet(), 0, 2);
        m.Scale.LeftMargin = 15;
        m.Scale.RightMargin = 20;
        m.Scale.TopMargin = 9;
        m.Scale.BottomMargin = 18;
        m.PlotSpecs = {{7.0, 12.0}};
        // Drawing is routed to the page canvas inside the cell, so every coordinate below is a
        // page coordinate shifted by the offsets.
        copy.SetPrintCanvas(&canvas, cellW, cellH, offsetX, offsetY);
        copy.ResizeStats(2);
        copy.ComputeAllSeriesStats();
        copy.Redraw();
        copy.DrawStatsCaption();
        // The clip covers the plot area within the cell: x from 139 to 2335 and y from 309 to
        // 1382.
        canvas.SetClipRect(offsetX + 15, offsetY + 9, offsetX + cellW - 20 - 1, offsetY + cellH - 18);
        copy.DrawSeries(0);
        copy.DrawSeries(1);
        copy.DrawPlotSpecs();
        canvas.ClearClip();

        // The height of one text line at this font, which sets the caption and label positions
        // checked below.
        const int h = canvas.TextHeight("X");
        const auto layout = PlotLayout::LayoutStatsCaption(m, host.plotNames, host.seriesNames, h,
                                                           [&](const std::string& t) { return canvas.TextWidth(t); });
        ASSERT_EQ(layout.Swatches.size(), 2u);
        // The caption ends at the cell's bottom edge: its first line starts CaptionLineCount lines
        // of height h above offsetY + cellH.
        EXPECT_EQ(layout.Texts[0].Y, offsetY + cellH - PlotLayout::CaptionLineCount(layout) * h);
        for (const auto& text : layout.Texts)
            EXPECT_TRUE(AnyOf(page, QRect(text.X, text.Y, canvas.TextWidth(text.Text), h), Gui::clBlack)) << text.Text;
        // The centre of each swatch shows that series' colour, teal for the first and yellow for
        // the second.
        EXPECT_EQ(At(page, layout.Swatches[0].X + h / 2, layout.Swatches[0].Y + h / 2), Gui::clTeal);
        EXPECT_EQ(At(page, layout.Swatches[1].X + h / 2, layout.Swatches[1].Y + h / 2), Gui::clYellow);

        // The "RMD" label ends at its marker line (placement 0) while the "TLA" label starts at
        // its marker (placement 2). Both sit h * 9 / 8 above the bottom of the plot area, offsetY
        // + cellH - 18.
        const auto markers = PlotLayout::LayoutMarkers(m, h * 9 / 8, [&](const std::string& t) { return canvas.TextWidth(t); });
        ASSERT_EQ(markers.size(), 2u);
        EXPECT_EQ(markers[0].Label.X + canvas.TextWidth("RMD"), markers[0].X);
        EXPECT_EQ(markers[1].Label.X, markers[1].X);
        EXPECT_EQ(markers[0].Label.Y, offsetY + cellH - 18 - h * 9 / 8);
        for (const auto& marker : markers)
            EXPECT_TRUE(AnyOf(page, QRect(marker.Label.X, marker.Label.Y, canvas.TextWidth(marker.Label.Text), h),
                              Gui::clBlack));
        // Two specs, 7.0 and 12.0, each give a red line. The first label starts 2 pixels inside
        // the plot area's left edge, at 124 + 15 + 2 = 141.
        const auto specs = PlotLayout::LayoutPlotSpecs(m, h);
        ASSERT_EQ(specs.size(), 2u);
        EXPECT_EQ(specs[0].Label.X, offsetX + 15 + 2);
        EXPECT_EQ(At(page, (specs[0].X1 + specs[0].X2) / 2, specs[0].Y), Gui::clRed);
        EXPECT_TRUE(AnyOf(page, QRect(specs[1].Label.X, specs[1].Label.Y, canvas.TextWidth("12.0"), h), Gui::clRed));
        // Nothing is drawn above the cell but the plot's own.
        EXPECT_FALSE(AnyNot(page, QRect(0, 0, 2480, offsetY - 40), Gui::clWhite));
    }
    // Halves the page for the screenshot while keeping its shape.
    Save(page.scaled(1240, 877, Qt::KeepAspectRatio, Qt::SmoothTransformation), "singleplot_printed");
}

}  // namespace

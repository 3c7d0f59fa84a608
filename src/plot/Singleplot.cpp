/*
 * Draws one plot of a multiplot window, either onto a backing image that paintEvent copies to the
 * widget or, after SetPrintCanvas, onto a print canvas that DrawingCanvas returns instead. The
 * model holds the scales and maps data to pixels, and PlotLayout functions place labels, series,
 * markers and captions; the methods here set pens, brushes and fonts and draw what those layouts
 * return. On screen the Y labels go to a separate ordinate image whose view sits in the window's
 * panel; when printed they go beside the axis. Redraw computes the scales before drawing the axes.
 * Every use of the host checks it for null, and mouse events go to the host tagged with the plot
 * index.
 */
#include "plot/Singleplot.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "framework/gui/Graphicsutils.h"

namespace {

// Font height of both screen canvases and of the probe in ScreenLabelHeight; sharing it keeps
// ScreenBottomMargin in step with the labels actually drawn.
constexpr int ScreenFontHeight = 13;
// Clear pixels between a Y label and the plot beside it on screen, and at the window's edge:
// a seven-digit northing must not touch either.
constexpr int ScreenYLabelGap = 6;
// Added to each Y label's width and gap when OrdinateTextWidth is measured, so the widest label
// keeps this many pixels clear of the ordinate image's left edge.
constexpr int ScreenYLabelSpare = 4;

}  // namespace

// --- construction ---------------------------------------------------------------------------

SinglePlot::SinglePlot(SinglePlotHost* host, single_plot_parms_struct* record, QWidget* parent)
    : QWidget(parent), host_(host)
{
    // The record is not owned; ComputeScales, DrawSeries and DrawMarkers each check it for null.
    model_.Record = record;
    // paintEvent covers the widget with the image, which is resized to match, so Qt need not clear
    // the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events then arrive without a button held, and ImageMouseMove passes them to the host.
    setMouseTracking(true);
    // A 1x1 picture and canvas from the start, so canvas_ is never null when Canvas, DrawingCanvas
    // or SetActive dereference it.
    SetPlotSize(1, 1);
}

// The ordinate view's parent is the window's panel, not this widget, so Qt would not delete it
// with the plot; the QPointer gives null if the panel has already deleted it, and deleting null
// does nothing.
SinglePlot::~SinglePlot()
{
    // The ordinate view lives in the window's panel; it goes with its plot.
    delete ordinateView_.data();
    // The canvases draw on image_ and ordinateImage_; they are released here, ahead of those
    // images.
    canvas_.reset();
    ordinateCanvas_.reset();
}

// Indexes the host's colour table without a range check; named entries such as BackgroundColour
// and series numbers share the table. With no host, every entry reads as black.
std::uint32_t SinglePlot::Colour(int entry) const
{
    return host_ ? host_->Colours()[static_cast<std::size_t>(entry)] : Gui::clBlack;
}

// A print copy has nothing on screen to refresh; update only schedules a paintEvent, so many
// drawing calls cost one repaint.
void SinglePlot::Changed()
{
    if (!model_.Printing)
        update();
}

void SinglePlot::SetPlotSize(int width, int height)
{
    // A zero or negative size becomes 1 so the QImage is never null; for example 0 by 300 gives 1
    // by 300.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The old canvas draws on the old image, so it goes before image_ is replaced.
    canvas_.reset();
    image_ = QImage(width, height, QImage::Format_RGB32);
    image_.fill(Gui::CanvasColour(Colour(BackgroundColour)));
    canvas_ = std::make_unique<Gui::Canvas>(image_);
    canvas_->SetFontName("Arial");
    canvas_->SetFontHeight(ScreenFontHeight);
    canvas_->SetFontColour(Gui::clGray);
    canvas_->SetBrushColour(Colour(BackgroundColour));
    canvas_->MoveTo(0, 0);
    // While printing, the model's size is the print cell's from SetPrintCanvas and must not take
    // the widget's size.
    if (!model_.Printing) {
        model_.ImageWidth = width;
        model_.ImageHeight = height;
    }
    resize(width, height);
    // The ordinate image takes its height from image_, so it is rebuilt at the new height, keeping
    // its panel, top and width.
    if (ordinateView_)
        PlaceOrdinate(ordinateView_->parentWidget(), ordinateView_->y(), ordinateImage_.width());
}

// Creates the view on first use and moves it to another panel if given one. The image and canvas
// are rebuilt only when the size changes or no canvas exists yet, so repeated calls with the same
// size keep the labels already drawn.
void SinglePlot::PlaceOrdinate(QWidget* panel, int top, int width)
{
    width = std::max(width, 1);
    // The same height as the picture, so a Y label's pixel row here matches its division on the
    // plot.
    const int height = std::max(image_.height(), 1);
    if (!ordinateView_)
        ordinateView_ = new PlotImageView(&ordinateImage_, panel);
    else if (ordinateView_->parentWidget() != panel)
        ordinateView_->setParent(panel);
    if (ordinateImage_.width() != width || ordinateImage_.height() != height || !ordinateCanvas_) {
        ordinateCanvas_.reset();
        ordinateImage_ = QImage(width, height, QImage::Format_RGB32);
        ordinateImage_.fill(Gui::CanvasColour(Gui::clBtnFace));
        ordinateCanvas_ = std::make_unique<Gui::Canvas>(ordinateImage_);
        ordinateCanvas_->SetBrushColour(Gui::clBtnFace);
        ordinateCanvas_->SetFontName("Arial");
        ordinateCanvas_->SetFontHeight(ScreenFontHeight);
        ordinateCanvas_->SetFontColour(Gui::clBlack);
    }
    ordinateView_->setGeometry(0, top, width, height);
    // Shown only with a panel: a widget without a parent would open as a window of its own.
    if (panel)
        ordinateView_->show();
    ordinateView_->update();
}

void SinglePlot::SetPrintCanvas(Gui::Canvas* canvas, int width, int height, int offsetX, int offsetY)
{
    // Not owned. From here DrawingCanvas returns it; nothing shown sets Printing back to false.
    printCanvas_ = canvas;
    model_.Printing = true;
    model_.ImageWidth = width;
    model_.ImageHeight = height;
    // Offsets that place the plot inside its cell on the print canvas; CentredMessage adds them as
    // well.
    model_.Scale.PixelOffsetX = offsetX;
    model_.Scale.PixelOffsetY = offsetY;
    // The mouse handlers also ignore events while printing.
    setMouseTracking(false);
}

// Measured on a throwaway 1x1 canvas, so it can be static and called before any plot exists.
int SinglePlot::ScreenLabelHeight()
{
    // The same font as the plot canvas sets up.
    QImage probe(1, 1, QImage::Format_RGB32);
    Gui::Canvas canvas(probe);
    canvas.SetFontName("Arial");
    canvas.SetFontHeight(ScreenFontHeight);
    return canvas.TextHeight("X");
}

int SinglePlot::ScreenBottomMargin()
{
    // Labels start two pixels below the axis; the frame takes the last two rows.
    constexpr int LabelGap = 2;
    constexpr int FrameRows = 2;
    // At least 18 pixels; for example a label height of 16 gives 2 + 16 + 2 = 20.
    return std::max(18, LabelGap + ScreenLabelHeight() + FrameRows);
}

Gui::Canvas& SinglePlot::DrawingCanvas()
{
    // A printing plot with no print canvas falls back to the screen canvas.
    return model_.Printing && printCanvas_ ? *printCanvas_ : *canvas_;
}

void SinglePlot::Dispose()
{
    // Cleared first, so anything that reaches this plot before deletion forwards nothing to the
    // host.
    host_ = nullptr;
    hide();
    if (ordinateView_)
        ordinateView_->hide();
    setMouseTracking(false);
    // deleteLater lets calls already on the stack, such as the host's mouse handlers, return
    // before the object is freed.
    deleteLater();
}

void SinglePlot::MoveToData(Gui::Canvas& canvas, double x, double y)
{
    // Through the model's current scale, so ComputeScales must have run for the new data.
    const PixelPoint p = model_.DataToPixel(x, y);
    canvas.MoveTo(p.X, p.Y);
}

void SinglePlot::LineToData(Gui::Canvas& canvas, double x, double y)
{
    const PixelPoint p = model_.DataToPixel(x, y);
    canvas.LineTo(p.X, p.Y);
}

// --- frame and axes ----------------------------------------------------------------------

void SinglePlot::SetActive(bool active)
{
    // Copied to locals because the host calls in between may change plots; the last call reuses
    // them.
    SinglePlotHost* host = host_;
    const std::int32_t index = model_.PlotIndex;
    // The frame is drawn only on the screen picture, never on a print canvas.
    Gui::Canvas& c = *canvas_;
    c.SetPenMode(Gui::PenMode::Copy);
    std::uint32_t outer = Colour(BackgroundColour);
    std::uint32_t inner = outer;
    if (active) {
        // Order set by the host interface: ActivatePlot before the frame is drawn, PlotActivated
        // after.
        if (host)
            host->ActivatePlot(index);
        // The outer line contrasts with the background (black on white, white otherwise), with a
        // gray line inside it. When inactive, both lines take the background colour and erase the
        // frame.
        outer = Colour(BackgroundColour) == Gui::clWhite ? Gui::clBlack : Gui::clWhite;
        inner = Gui::clGray;
    }
    const int w = image_.width();
    const int h = image_.height();
    // The frame lies on the outermost two pixel rings, outside any plot-area clip.
    c.ClearClip();
    c.SetPenStyle(Gui::PenStyle::Solid);
    c.SetPenWidth(1);
    c.SetPenColour(outer);
    // For a 200 by 100 picture the outer ring runs through (0,0) and (199,99) and the inner
    // through (1,1) and (198,98).
    c.Polyline({{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 0}});
    c.SetPenColour(inner);
    c.Polyline({{1, 1}, {w - 2, 1}, {w - 2, h - 2}, {1, h - 2}, {1, 1}});
    Changed();
    if (active && host)
        host->PlotActivated(index);
}

void SinglePlot::ComputeScales()
{
    // Statistics of each selected series first, then the model's scales, then its label formats,
    // in that order.
    if (model_.Record)
        for (const std::int32_t series : model_.Record->Attributes.SelectedSeries)
            model_.ComputeShownSeriesStats(series);
    model_.ComputeScales();
    model_.SetLabelFormats();
}

void SinglePlot::Redraw()
{
    ComputeScales();
    DrawAxes();
}

// Starts from minimal margins in the print canvas's font, adds room for the caption below, then
// widens the side margins to the labels' overhang. For example, with a text height of 20 and a
// two-line caption, the top margin is 10 and the bottom margin 10 + 20 + 5 + 40 = 75.
void SinglePlot::FitPrintMargins(bool seriesCaptions)
{
    Gui::Canvas& c = DrawingCanvas();
    const auto width = [&c](const std::string& t) { return c.TextWidth(t); };
    const int th = c.TextHeight("X");
    const int gap = c.TextWidth("X");  // between a Y label and the axis, as the axes draw it
    PlotScale& s = model_.Scale;
    // The top Y label stands a quarter line above the plot area.
    s.TopMargin = th / 2;
    s.LeftMargin = gap;
    s.RightMargin = gap;
    s.BottomMargin = th;
    // The caption layout reads the scales, so they must be current before it is measured.
    ComputeScales();
    std::int32_t captionLines = 0;
    if (host_) {
        const auto caption = seriesCaptions
            ? PlotLayout::LayoutSeriesCaptions(model_, host_->PlotNames(), host_->SeriesNames(), th, width)
            : PlotLayout::LayoutStatsCaption(model_, host_->PlotNames(), host_->SeriesNames(), th, width);
        // Without a host no caption is counted and the bottom margin keeps room for the X labels
        // only.
        captionLines = PlotLayout::CaptionLineCount(caption);
    }
    // X labels half a line below the axis, a quarter line apart from the caption below them.
    s.BottomMargin = th / 2 + th + th / 4 + captionLines * th;
    // With no host, labels are placed by shot, the same as the ViewSwitches default.
    const bool xByShot = host_ ? host_->Switches().XByShot : true;
    // Until it settles: the Y labels widen the left margin, which moves the X divisions.
    for (int pass = 0; pass < 4; ++pass) {
        ComputeScales();
        const auto overhang = PlotLayout::PrintedLabelOverhang(model_, c.FontPixelsPerInch(), xByShot, gap, width);
        // Two pixels beyond the overhang, never less than the label gap.
        const int left = std::max(gap, overhang.Left + 2);
        const int right = std::max(gap, overhang.Right + 2);
        // Stops once neither side needs to grow; margins only ever grow, and after four passes the
        // last values stand.
        if (left <= s.LeftMargin && right <= s.RightMargin)
            break;
        s.LeftMargin = std::max(left, s.LeftMargin);
        s.RightMargin = std::max(right, s.RightMargin);
    }
}

void SinglePlot::DrawAxes()
{
    // Types 1 and 2 are the bar kinds that DrawSeries draws as bars; any other value gets line
    // axes.
    if (model_.PlotType == 1 || model_.PlotType == 2)
        DrawBarAxes();
    else
        DrawLineAxes();
}

void SinglePlot::DrawYLabels(const PlotLayout::AxisLayout& axes, std::uint32_t fontColour, int gap)
{
    // Printed labels are right-aligned, gap pixels left of the plot's left edge. Axes.Y needs
    // YDivisionCount + 1 entries.
    if (model_.Printing) {
        Gui::Canvas& c = DrawingCanvas();
        c.SetFontColour(fontColour);
        const int th = c.TextHeight("X");
        const int left = model_.DataToPixel(model_.Scale.Xmin, 0).X;
        const int ny = axes.YDivisionCount;
        for (int k = 0; k <= ny; ++k) {
            const auto& d = axes.Y[static_cast<std::size_t>(k)];
            // With a text height of 16, the first label is raised 12 pixels, the last 4 and the
            // others 8, which keeps the end labels inside the plot's top and bottom margins.
            const int lift = k == 0 ? th * 3 / 4 : k == ny ? th / 4 : th / 2;
            c.TextOut(left - gap - c.TextWidth(d.Text), d.Pixel - lift, d.Text);
        }
        return;
    }
    // On screen there is nothing to write on until PlaceOrdinate has made the canvas.
    if (!ordinateCanvas_)
        return;
    Gui::Canvas& o = *ordinateCanvas_;
    const int th = o.TextHeight("X");
    ordinateTextWidth_ = 0;
    for (const auto& d : axes.Y) {
        const int width = o.TextWidth(d.Text);
        // For example a label 40 pixels wide with a gap of 6 needs 40 + 6 + 4 = 50; the window
        // reads the widest through OrdinateTextWidth.
        ordinateTextWidth_ = std::max(ordinateTextWidth_, width + gap + ScreenYLabelSpare);
        // Right-aligned gap pixels from the image's right edge and centred on the division's row.
        o.TextOut(ordinateImage_.width() - gap - width, d.Pixel - th / 2, d.Text);
    }
    if (ordinateView_)
        ordinateView_->update();
}

void SinglePlot::DrawYGrid(const PlotLayout::AxisLayout& axes)
{
    Gui::Canvas& c = DrawingCanvas();
    const bool grid = host_ && host_->Switches().GridLines;
    const PlotScale& s = model_.Scale;
    for (const auto& d : axes.Y) {
        MoveToData(c, s.Xmin, d.Value);
        // Edge divisions always get a full line; others get a dotted line with grid lines on, or
        // else a 5-pixel tick out from the left axis.
        if (d.Edge) {
            LineToData(c, s.Xmax, d.Value);
        } else if (grid) {
            c.SetPenStyle(Gui::PenStyle::Dot);
            LineToData(c, s.Xmax, d.Value);
            c.SetPenStyle(Gui::PenStyle::Solid);
        } else {
            c.LineTo(c.PenPos().x() + 5, c.PenPos().y());
        }
    }
}

void SinglePlot::DrawPlotName()
{
    // Only on screen, with the switch on and an index that names exist for.
    if (model_.Printing || !host_ || !host_->Switches().PlotNames)
        return;
    const auto& names = host_->PlotNames();
    if (model_.PlotIndex < 0 || static_cast<std::size_t>(model_.PlotIndex) >= names.size())
        return;
    std::string name = names[static_cast<std::size_t>(model_.PlotIndex)];
    if (!model_.OverlayList.empty())
        name += " (overlays)";
    Gui::Canvas& c = DrawingCanvas();
    // Centred across the picture, one text height above the plot area's top.
    c.TextOut((model_.ImageWidth - c.TextWidth(name)) / 2, model_.Scale.TopMargin - c.TextHeight("X"), name);
}

void SinglePlot::DrawLineAxes()
{
    Gui::Canvas& c = DrawingCanvas();
    const bool printing = model_.Printing;
    const SinglePlotHost::ViewSwitches view = host_ ? host_->Switches() : SinglePlotHost::ViewSwitches();
    const std::uint32_t fontColour =
        printing ? Gui::clBlack : Gui::ContrastingTextColour(static_cast<std::int32_t>(Colour(BackgroundColour)));
    // g is the drop of X labels below the axis (half a line printed, 2 pixels on screen); h is the
    // gap between a Y label and the axis, the same gap FitPrintMargins reserves when printing.
    const int g = printing ? c.TextHeight("X") / 2 : 2;
    const int h = printing ? c.TextWidth("X") : ScreenYLabelGap;
    const PlotLayout::AxisLayout axes = PlotLayout::LayoutLineAxes(model_, printing, c.FontPixelsPerInch(), view.XByShot);
    const PlotScale& s = model_.Scale;

    c.SetPenColour(Colour(GridColour));
    c.SetPenStyle(Gui::PenStyle::Solid);
    c.SetPenWidth(1);
    c.SetPenMode(Gui::PenMode::Copy);
    c.SetFontColour(fontColour);
    const int bottom = model_.DataToPixel(s.Xmin, s.Ymin).Y;
    // X labels are centred on their divisions; edge and grid rules match DrawYGrid, with ticks
    // going 5 pixels up from the bottom axis.
    for (const auto& d : axes.X) {
        c.TextOut(d.Pixel - c.TextWidth(d.Text) / 2, bottom + g, d.Text);
        MoveToData(c, d.Value, s.Ymin);
        if (d.Edge) {
            LineToData(c, d.Value, s.Ymax);
        } else if (view.GridLines) {
            c.SetPenStyle(Gui::PenStyle::Dot);
            LineToData(c, d.Value, s.Ymax);
            c.SetPenStyle(Gui::PenStyle::Solid);
        } else {
            c.LineTo(c.PenPos().x(), c.PenPos().y() - 5);
        }
    }
    DrawYLabels(axes, fontColour, h);
    DrawYGrid(axes);
    // On line axes a nominal of zero is not drawn; bar axes draw it either way.
    if (view.PlotNominal && model_.Nominal != 0.0)
        DrawNominal(c);
    c.SetFontColour(fontColour);
    DrawPlotName();
    Changed();
}

void SinglePlot::DrawBarAxes()
{
    Gui::Canvas& c = DrawingCanvas();
    const bool printing = model_.Printing;
    const SinglePlotHost::ViewSwitches view = host_ ? host_->Switches() : SinglePlotHost::ViewSwitches();
    const std::uint32_t fontColour =
        printing ? Gui::clBlack : Gui::ContrastingTextColour(static_cast<std::int32_t>(Colour(BackgroundColour)));
    const int g = printing ? c.TextHeight("X") / 2 : 2;
    const int h = printing ? c.TextWidth("X") : ScreenYLabelGap;
    const PlotLayout::AxisLayout axes = PlotLayout::LayoutBarAxes(model_, printing, c.FontPixelsPerInch());
    const PlotScale& s = model_.Scale;

    c.SetPenColour(Colour(GridColour));
    c.SetPenStyle(Gui::PenStyle::Solid);
    c.SetPenWidth(1);
    c.SetPenMode(Gui::PenMode::Copy);
    c.SetFontColour(fontColour);
    const int bottom = model_.DataToPixel(s.Xmin, s.Ymin).Y;
    const auto labels =
        PlotLayout::LayoutBarXLabels(model_, bottom + g, [&c](const std::string& t) { return c.TextWidth(t); });
    for (const auto& label : labels)
        c.TextOut(label.X, label.Y, label.Text);
    // Both vertical sides are always drawn; a box frame adds the top and bottom and leaves out the
    // Y labels and grid.
    MoveToData(c, s.Xmin, s.Ymin);
    LineToData(c, s.Xmin, s.Ymax);
    MoveToData(c, s.Xmax, s.Ymin);
    LineToData(c, s.Xmax, s.Ymax);
    if (model_.BoxFrame) {
        MoveToData(c, s.Xmin, s.Ymin);
        LineToData(c, s.Xmax, s.Ymin);
        MoveToData(c, s.Xmin, s.Ymax);
        LineToData(c, s.Xmax, s.Ymax);
    } else {
        DrawYLabels(axes, fontColour, h);
        DrawYGrid(axes);
    }
    if (view.PlotNominal)
        DrawNominal(c);
    c.SetFontColour(fontColour);
    DrawPlotName();
    Changed();
}

void SinglePlot::DrawNominal(Gui::Canvas& canvas)
{
    // Dotted at the nominal, and at its negative too when mirrored; the solid pen and grid colour
    // are restored for later axis drawing.
    const PlotScale& s = model_.Scale;
    canvas.SetPenStyle(Gui::PenStyle::Dot);
    canvas.SetPenColour(Colour(NominalColour));
    MoveToData(canvas, s.Xmin, model_.Nominal);
    LineToData(canvas, s.Xmax, model_.Nominal);
    if (host_ && host_->Switches().MirrorNominal) {
        MoveToData(canvas, s.Xmin, -model_.Nominal);
        LineToData(canvas, s.Xmax, -model_.Nominal);
    }
    canvas.SetPenStyle(Gui::PenStyle::Solid);
    canvas.SetPenColour(Colour(GridColour));
}

// --- series ------------------------------------------------------------------------------

std::uint32_t SinglePlot::SeriesColour(std::int32_t series) const
{
    // A non-negative fraction means an overlay is being drawn: red blending to lime, for example
    // 0.5 halfway between them.
    const float fraction = PlotLayout::OverlayColourFraction(model_);
    if (fraction >= 0.0f)
        return Gui::InterpolateColour(Gui::clRed, Gui::clLime, fraction);
    // Only series 0 to 15 index the colour table; any other number is drawn black.
    if (series < 0 || series >= 16)
        return Gui::clBlack;
    return Colour(series);
}

void SinglePlot::CentredMessage(const std::string& text)
{
    Gui::Canvas& c = DrawingCanvas();
    const std::uint32_t saved = c.FontColour();
    c.SetFontColour(Gui::clRed);
    // Centred in the model's size plus the pixel offsets, so a printed message lands in its cell.
    c.TextOut((model_.ImageWidth - c.TextWidth(text)) / 2 + model_.Scale.PixelOffsetX,
              (model_.ImageHeight - c.TextHeight("X")) / 2 + model_.Scale.PixelOffsetY, text);
    c.SetFontColour(saved);
}

void SinglePlot::DrawSeries(std::int32_t series)
{
    // Type 1 draws plain bars, type 2 good/bad bars, anything else a line.
    if (model_.PlotType == 1)
        DrawBarSeries(series, false);
    else if (model_.PlotType == 2)
        DrawBarSeries(series, true);
    else
        DrawLineSeries(series);
    // Markers are drawn again after every series, so they stay on top of it.
    if (host_ && host_->Switches().Markers && model_.Record && !model_.Record->Markers.empty())
        DrawMarkers();
    Changed();
}

void SinglePlot::DrawPointCross(std::uint32_t colour, int px, int py)
{
    Gui::Canvas& c = DrawingCanvas();
    c.SetPenColour(colour);
    // A plus sign 5 pixels across; the pen ends at its centre so a later LineTo continues from the
    // point.
    c.MoveTo(px - 2, py);
    c.LineTo(px + 2, py);
    c.MoveTo(px, py - 2);
    c.LineTo(px, py + 2);
    c.MoveTo(px, py);
}

void SinglePlot::DrawCollectedLines(const std::vector<Gui::PlotLineAggregrator::CollectedPlotLine>& lines,
                                    Gui::Canvas& canvas)
{
    std::vector<QPoint> points;
    for (const auto& line : lines) {
        // A line with no points beyond its start has nothing to draw.
        if (line.Points.empty())
            continue;
        canvas.SetPenColour(line.Colour);
        points.clear();
        points.emplace_back(line.Start.X, line.Start.Y);
        for (const PixelPoint& p : line.Points)
            points.emplace_back(p.X, p.Y);
        canvas.Polyline(points);
    }
}

void SinglePlot::DrawLineSeries(std::int32_t series)
{
    Gui::Canvas& c = DrawingCanvas();
    const SinglePlotHost::ViewSwitches view = host_ ? host_->Switches() : SinglePlotHost::ViewSwitches();
    PlotLayout::LineSeriesOptions options;
    options.SeriesColour = SeriesColour(series);
    options.InterpolationColour = Colour(InterpolationColour);
    options.PlotPoints = view.PlotPoints;
    options.RangeMode = view.RangeMode;
    const PlotLayout::LineSeriesLayout layout = PlotLayout::LayoutLineSeries(model_, series, options);
    // A layout message replaces the whole series, marks and lines included.
    if (!layout.Message.empty()) {
        CentredMessage(layout.Message);
        return;
    }
    c.SetPenStyle(Gui::PenStyle::Solid);
    c.SetPenMode(Gui::PenMode::Copy);
    c.SetPenWidth(1);
    for (const auto& mark : layout.Marks) {
        switch (mark.Type) {
        case PlotLayout::DirectMark::Kind::Cross:
            DrawPointCross(mark.Colour, mark.At.X, mark.At.Y);
            break;
        case PlotLayout::DirectMark::Kind::Pixel:
            c.SetPixel(mark.At.X, mark.At.Y, mark.Colour);
            // The pen follows single pixels too, as it does after a cross.
            c.MoveTo(mark.At.X, mark.At.Y);
            break;
        case PlotLayout::DirectMark::Kind::GapLine: {
            // Gap lines save and restore the pen position and colour, so the marks around them
            // continue as if the gap line were not there.
            const QPoint pen = c.PenPos();
            const std::uint32_t colour = c.PenColour();
            c.SetPenColour(mark.Colour);
            c.MoveTo(mark.At.X, mark.At.Y);
            c.LineTo(mark.EndX, mark.At.Y);
            c.SetPenColour(colour);
            c.MoveTo(pen.x(), pen.y());
            break;
        }
        }
    }
    // Joined lines go after the marks, over them.
    DrawCollectedLines(layout.Lines, c);
    if (!layout.Legend.empty())
        CentredMessage(layout.Legend);
}

void SinglePlot::DrawBarSeries(std::int32_t series, bool goodBad)
{
    Gui::Canvas& c = DrawingCanvas();
    // A layout message replaces the bars.
    const PlotLayout::BarSeriesLayout layout = PlotLayout::LayoutBarSeries(model_, series, goodBad, SeriesColour(series));
    if (!layout.Message.empty()) {
        CentredMessage(layout.Message);
        return;
    }
    c.SetPenStyle(Gui::PenStyle::Solid);
    c.SetPenMode(Gui::PenMode::Copy);
    c.SetPenWidth(2);
    c.SetBrushStyle(Gui::BrushStyle::Solid);
    for (const auto& bar : layout.Bars) {
        c.SetPenColour(bar.PenColour);
        // Each bar is filled with its pen colour blended halfway to black, inside a 2-pixel
        // outline.
        c.SetBrushColour(Gui::InterpolateColour(bar.PenColour, Gui::clBlack, 0.5f));
        c.Rectangle(bar.Left, bar.Top, bar.Right, bar.Bottom);
    }
    // Later drawing expects a 1-pixel pen and no fill.
    c.SetPenWidth(1);
    c.SetBrushStyle(Gui::BrushStyle::Clear);
}

// --- markers, PlotSpec lines, captions ------------------------------------------------

void SinglePlot::DrawMarkers()
{
    if (!model_.Record)
        return;
    Gui::Canvas& c = DrawingCanvas();
    const bool printing = model_.Printing;
    const std::uint32_t colour =
        printing ? Gui::clBlack : Gui::ContrastingTextColour(static_cast<std::int32_t>(Colour(BackgroundColour)));
    // Printed, the label sits wholly above the axis: the print code clips to the plot area,
    // which would cut a label lifted by only half its height.
    const int lift = printing ? c.TextHeight("X") * 9 / 8 : 15;
    const std::uint32_t savedFont = c.FontColour();
    c.SetPenColour(colour);
    c.SetFontColour(colour);
    c.SetPenStyle(Gui::PenStyle::Solid);
    c.SetPenWidth(2);
    const auto markers = PlotLayout::LayoutMarkers(model_, lift, [&c](const std::string& t) { return c.TextWidth(t); });
    for (const auto& m : markers) {
        c.MoveTo(m.X, m.TopY);
        c.LineTo(m.X, m.BottomY);
        c.TextOut(m.Label.X, m.Label.Y, m.Label.Text);
    }
    c.SetPenWidth(1);
    c.SetFontColour(savedFont);
}

void SinglePlot::DrawPlotSpecLine(const PlotLayout::PlotSpecLine& line)
{
    Gui::Canvas& c = DrawingCanvas();
    // A horizontal line with its label; the caller sets the pen and font colours.
    c.MoveTo(line.X1, line.Y);
    c.LineTo(line.X2, line.Y);
    c.TextOut(line.Label.X, line.Label.Y, line.Label.Text);
}

void SinglePlot::DrawPlotSpecs()
{
    Gui::Canvas& c = DrawingCanvas();
    c.SetBrushStyle(Gui::BrushStyle::Clear);
    const std::uint32_t savedFont = c.FontColour();
    for (const auto& line : PlotLayout::LayoutPlotSpecs(model_, c.TextHeight("X"))) {
        // Each line's fraction blends red towards blue, for pen and text alike.
        const std::uint32_t colour = Gui::InterpolateColour(Gui::clRed, Gui::clBlue, line.ColourFraction);
        c.SetPenColour(colour);
        c.SetFontColour(colour);
        DrawPlotSpecLine(line);
    }
    c.SetFontColour(savedFont);
    Changed();
}

void SinglePlot::DrawStatsCaption()
{
    // The caption is drawn only on a print copy, and its layout needs the host's names.
    if (!model_.Printing || !host_)
        return;
    Gui::Canvas& c = DrawingCanvas();
    c.SetFontColour(Gui::clBlack);
    const auto layout = PlotLayout::LayoutStatsCaption(model_, host_->PlotNames(), host_->SeriesNames(),
                                                       c.TextHeight("X"),
                                                       [&c](const std::string& t) { return c.TextWidth(t); });
    c.SetBrushStyle(Gui::BrushStyle::Clear);
    for (const auto& text : layout.Texts)
        c.TextOut(text.X, text.Y, text.Text);
    for (const auto& swatch : layout.Swatches) {
        // Swatches use the same colours as the series they stand for.
        c.SetBrushColour(SeriesColour(swatch.Series));
        c.FillRect(swatch.X, swatch.Y, swatch.X + swatch.Size, swatch.Y + swatch.Size);
    }
    c.SetBrushStyle(Gui::BrushStyle::Clear);
}

void SinglePlot::DrawSeriesCaptions()
{
    if (!model_.Printing || !host_)
        return;
    Gui::Canvas& c = DrawingCanvas();
    c.SetFontColour(Gui::clBlack);
    const auto layout = PlotLayout::LayoutSeriesCaptions(model_, host_->PlotNames(), host_->SeriesNames(),
                                                         c.TextHeight("X"),
                                                         [&c](const std::string& t) { return c.TextWidth(t); });
    c.SetBrushStyle(Gui::BrushStyle::Clear);
    for (const auto& text : layout.Texts)
        c.TextOut(text.X, text.Y, text.Text);
    for (const auto& swatch : layout.Swatches) {
        // The same red-to-lime blend SeriesColour uses for overlays, so each swatch matches its
        // overlay's line.
        c.SetBrushColour(Gui::InterpolateColour(Gui::clRed, Gui::clLime, swatch.OverlayFraction));
        c.FillRect(swatch.X, swatch.Y, swatch.X + swatch.Size, swatch.Y + swatch.Size);
    }
    c.SetBrushStyle(Gui::BrushStyle::Clear);
}

// --- cursor, reset, mouse ------------------------------------------------------------------

void SinglePlot::DrawCursor(int x, int y)
{
    // Nothing is drawn outside the plot area or without a host.
    if (model_.IsOutsidePlotArea(x, y) || !host_)
        return;
    const SinglePlotHost::ViewSwitches view = host_->Switches();
    // The cursor is drawn only on the screen picture.
    Gui::Canvas& c = *canvas_;
    const PlotScale& s = model_.Scale;
    const QPoint pen = c.PenPos();
    c.ClearClip();
    c.SetPenColour(Colour(CursorColour));
    c.SetPenStyle(Gui::PenStyle::Solid);
    c.SetPenWidth(1);
    // XOR means drawing the same cursor twice restores the pixels beneath, which is how a cursor
    // is erased.
    c.SetPenMode(Gui::PenMode::Xor);
    if (view.CursorVertical) {
        // The vertical line spans the plot area from just above the bottom margin up to the top
        // margin.
        c.MoveTo(x, model_.ImageHeight - s.BottomMargin - 1);
        c.LineTo(x, s.TopMargin);
    }
    if (view.CursorHorizontal) {
        c.MoveTo(s.LeftMargin + 1, y);
        c.LineTo(model_.ImageWidth - s.RightMargin, y);
    }
    // No later drawing inherits the XOR mode.
    c.SetPenMode(Gui::PenMode::Copy);
    // The pen goes back where it was, so series drawing that continues from it is undisturbed.
    c.MoveTo(pen.x(), pen.y());
    Changed();
}

void SinglePlot::ResetEdits()
{
    SinglePlotHost* host = host_;
    const std::int32_t index = model_.PlotIndex;
    // The model is reset first, then the host clears the entries it keeps for this index.
    model_.ResetEdits();
    if (host)
        host->ClearPlotEdits(index);
}

void SinglePlot::ImageMouseMove(int x, int y)
{
    // Nothing goes to the host while printing or after Dispose.
    if (SinglePlotHost* host = host_; host && !model_.Printing)
        host->PlotMouseMove(model_.PlotIndex, x, y);
}

void SinglePlot::ImageMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    // Middle presses are not forwarded; the middle release does a zoom-out instead.
    if (SinglePlotHost* host = host_; host && !model_.Printing && button != Qt::MiddleButton)
        host->PlotMouseDown(model_.PlotIndex, button, shift, x, y);
}

void SinglePlot::ImageMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    SinglePlotHost* host = host_;
    if (!host || model_.Printing)
        return;
    const std::int32_t index = model_.PlotIndex;
    // A release on a plot that is not current first makes it current and draws its active frame.
    if (host->CurrentPlot() != index) {
        host->SetMousePlot(index);
        SetActive(true);
    }
    // Nothing of this plot is touched from here on: the host may rebuild the page.
    if (button == Qt::MiddleButton)
        host->EditPopupMenuPlotZoomOutClick();
    else
        host->PlotMouseUp(index, shift, x, y);
}

void SinglePlot::ImageMouseLeave()
{
    if (SinglePlotHost* host = host_; host && !model_.Printing)
        host->PlotMouseLeave();
}

void SinglePlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The whole picture at the origin; the widget was resized to the same size.
    painter.drawImage(0, 0, image_);
}

void SinglePlot::mouseMoveEvent(QMouseEvent* event)
{
    // The position is fractional; toPoint rounds it to whole pixels.
    const QPoint p = event->position().toPoint();
    ImageMouseMove(p.x(), p.y());
}

void SinglePlot::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    ImageMouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void SinglePlot::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    ImageMouseUp(event->button(), event->modifiers(), p.x(), p.y());
}

void SinglePlot::leaveEvent(QEvent*)
{
    ImageMouseLeave();
}

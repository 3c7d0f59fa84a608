// Zoom, the mouse over the plots (read-out, cursor, zoom box, popup), step zoom and pan,
// the wheel and the keys.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include "framework/app/Messageservice.h"
#include "framework/gui/Graphicsutils.h"
#include "framework/gui/Guimediators.h"
#include "framework/utils/Stringutils.h"
#include "multiplot/MultiplotForm.h"
#include "multiplot/Multiplotzoom.h"
#include "plot/Singleplot.h"

namespace {

// Turns a colour word with red in the low byte, green in the middle byte and blue in the high byte
// into a QRgb, so it can be compared with canvas pixels.
QRgb CanvasRgb(std::uint32_t bgr) { return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

}  // namespace

void TMultiplot::ConnectMouse()
{
    // The three plain zoom buttons act on a click only.
    connect(Tools.ZoomInBtn, &QToolButton::clicked, this, [this] { Zoomer.ZoomInBtnClick(); });
    connect(Tools.ZoomOutBtn, &QToolButton::clicked, this, [this] { Zoomer.ZoomOutBtnClick(); });
    connect(Tools.ZoomOriginalBtn, &QToolButton::clicked, this, [this] { Zoomer.ZoomOriginalBtnClick(); });
    // Each of these eight buttons does one step on a click. A press also starts the repeat timer
    // with the button's "Tag" step, and the release stops it, so holding a button keeps stepping.
    for (QToolButton* button : {Tools.ZoomInYBtn, Tools.ZoomOutYBtn, Tools.ZoomInXBtn, Tools.ZoomOutXBtn, Tools.BitBtn1,
                                Tools.BitBtn2, Tools.LeftBtn, Tools.RightBtn}) {
        connect(button, &QToolButton::pressed, this, [this, button] { Zoomer.ZoomBtnMouseDown(button); });
        connect(button, &QToolButton::released, this, [this] { Zoomer.ZoomBtnMouseUp(); });
        connect(button, &QToolButton::clicked, this, [this, button] { Zoomer.ZoomMoveBtnClick(button); });
    }
    connect(Zoomer.ZoomTimer, &QTimer::timeout, this, [this] { Zoomer.ZoomTimerTimer(); });
    connect(Menus.Table1, &QAction::triggered, this, [this] { Exporter.EditPopupMenuTableClick(); });
    connect(Menus.OverlayKey1, &QAction::triggered, this, [this] { EditPopupMenuOverlayKeyClick(); });
    connect(Menus.PlotZoomOut1, &QAction::triggered, this, [this] { EditPopupMenuPlotZoomOutClick(); });
    connect(Menus.Reset1, &QAction::triggered, this, [this] { EditPopupMenuResetClick(); });
    // The wheel and the keys reach the window before the plot box scrolls.
    PlotBox->viewport()->installEventFilter(this);
    PlotBox->installEventFilter(this);
}

// Sets the three zoom buttons' enabled states on every call, even when nothing changed. On a
// change it sets the new plot size and shows the horizontal bar only while zoomed. It rewinds the
// bar to 0 before the canvas is resized and the plots rebuilt, and then gives the bar the range
// canvas width minus viewport width, never below 0. Last it restores either the scroll the zoom
// chose or the one kept, passed through ClampScroll with the new maximum.
void MultiplotZoomer::ApplyWidthZoom(bool changed, std::int32_t width, std::int32_t height, bool zoomed, bool zoomIn,
                                     bool zoomOut, bool zoomOriginal, bool scrollChanged, double scroll)
{
    w_.Tools.ZoomInBtn->setEnabled(zoomIn);
    w_.Tools.ZoomOutBtn->setEnabled(zoomOut);
    w_.Tools.ZoomOriginalBtn->setEnabled(zoomOriginal);
    if (!changed)
        return;
    TWaitCursor wait;
    w_.PlotWidth = width;
    w_.PlotHeight = height;
    Zoomed = zoomed;
    w_.PlotBox->setHorizontalScrollBarPolicy(Zoomed ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int kept = w_.PlotBox->horizontalScrollBar()->value();
    w_.PlotBox->horizontalScrollBar()->setValue(0);
    w_.SizePlotCanvas();
    w_.RemakeShownPlots();
    QScrollBar* bar = w_.PlotBox->horizontalScrollBar();
    bar->setRange(0, std::max(w_.PlotCanvas->width() - w_.PlotBox->viewport()->width(), 0));
    bar->setValue(MultiplotZoom::ClampScroll(scrollChanged ? scroll : kept, bar->maximum()));
    // Takes focus away from any focused child of the window other than the plot box.
    if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && w_.isAncestorOf(focus) && focus != w_.PlotBox)
        focus->clearFocus();
}

namespace {

// Copies the window's width, zoom and scroll state into a plain record for the MultiplotZoom
// functions, which work on values only.
MultiplotZoom::WidthState WidthOf(const TMultiplot& w)
{
    MultiplotZoom::WidthState s;
    s.PlotWidth = w.PlotWidth;
    s.FullPlotWidth = w.Zoomer.FullPlotWidth;
    s.MaxPlotWidth = w.Zoomer.MaxPlotWidth;
    s.PlotHeight = w.PlotHeight;
    s.Zoomed = w.Zoomer.Zoomed;
    s.ZoomFactor = w.Zoomer.ZoomFactor;
    s.BoxWidth = w.PlotBox->width();
    s.BoxHeight = w.PlotBox->height();
    s.PlotsPerScreen = w.Model.PlotsPerScreen;
    s.LeftMargin = w.LeftMargin;
    s.Scroll = w.PlotBox->horizontalScrollBar()->value();
    return s;
}

}  // namespace

// Each zoom button computes its result from the snapshot and hands every field to ApplyWidthZoom,
// which does all the widget work.
void MultiplotZoomer::ZoomInBtnClick()
{
    const auto z = MultiplotZoom::ZoomIn(WidthOf(w_));
    ApplyWidthZoom(z.Changed, z.PlotWidth, z.PlotHeight, z.Zoomed, z.ZoomInEnabled, z.ZoomOutEnabled,
                   z.ZoomOriginalEnabled, z.ScrollChanged, z.Scroll);
}

void MultiplotZoomer::ZoomOutBtnClick()
{
    const auto z = MultiplotZoom::ZoomOut(WidthOf(w_));
    ApplyWidthZoom(z.Changed, z.PlotWidth, z.PlotHeight, z.Zoomed, z.ZoomInEnabled, z.ZoomOutEnabled,
                   z.ZoomOriginalEnabled, z.ScrollChanged, z.Scroll);
}

void MultiplotZoomer::ZoomOriginalBtnClick()
{
    const auto z = MultiplotZoom::ZoomOriginal(WidthOf(w_));
    ApplyWidthZoom(z.Changed, z.PlotWidth, z.PlotHeight, z.Zoomed, z.ZoomInEnabled, z.ZoomOutEnabled,
                   z.ZoomOriginalEnabled, z.ScrollChanged, z.Scroll);
}

void MultiplotCursor::PlotMouseMove(std::int32_t plot, int x, int y)
{
    // Nothing happens while printing or when the plot is not on the page.
    if (w_.Printing || !w_.IsShownPlot(plot))
        return;
    SinglePlot& p = *w_.Plots[static_cast<std::size_t>(plot)];
    SinglePlotModel& m = p.Model();
    w_.MousePlot = plot;
    w_.UpdateInfoPanel(plot, true);
    const double dataX = MultiplotZoom::PixelToDataX(m.Scale, x);

    // X read-out.
    if (w_.Model.XByShot && !m.ShotList.empty()) {
        // Picks the shot nearest the data X shifted by the plot's X offset.
        const std::int32_t k = FindNearestShot(m.ShotList, dataX + m.XOffset);
        const shot_summary_struct& shot = m.ShotList[static_cast<std::size_t>(k)];
        std::string text = w_.Model.ShotLabels ? FormatShotLabel(shot)
            : w_.Model.TextLabels              ? shot.text1
                                               : std::to_string(shot.number);
        // The read-out text is cut to at most 255 characters.
        if (text.size() > 255)
            text.resize(255);
        w_.InfoPanel.Xcoord->setText(QString::fromStdString(text));
        // Date and time texts are used only when they are switched on and both lists reach index
        // k; otherwise the shot's second text is shown.
        if (w_.Model.Data.DateTimeTexts && static_cast<std::size_t>(k) < w_.Model.Data.DateTexts.size() &&
            static_cast<std::size_t>(k) < w_.Model.Data.TimeTexts.size())
            w_.InfoPanel.TimeValue->setText(
                QString::fromStdString(w_.Model.Data.DateTexts[static_cast<std::size_t>(k)] + " " +
                                       w_.Model.Data.TimeTexts[static_cast<std::size_t>(k)]));
        else
            w_.InfoPanel.TimeValue->setText(QString::fromStdString(shot.text2));
    } else {
        w_.InfoPanel.Xcoord->setText(QString::fromStdString(Utils::FormatFixedDot(dataX, 1)));
    }
    std::int32_t index = -1;
    // With no samples the index stays -1, so neither the index read-out nor the Y value below is
    // updated.
    if (m.SampleCount > 0) {
        index = p.FindNearestIndex(dataX);
        w_.InfoPanel.Info5->setText(QString::number(index));
    }

    Gui::Canvas& c = p.Canvas();
    // While a zoom box is being dragged the Y read-out follows the mouse and the cursor data point
    // is kept for the zoom on release; otherwise the overlay hint and the cross are handled.
    if (m.ZoomBoxActive) {
        const double dataY = MultiplotZoom::PixelToDataY(m.Scale, y);
        m.CursorDataX = dataX;
        m.CursorDataY = dataY;
        w_.InfoPanel.Ycoord->setText(QString::fromStdString(m.FormatValue(dataY)));
    } else {
        // Over an overlay's line: its name.
        bool hint = false;
        const std::size_t n = m.OverlayList.size();
        if (n > 0) {
            const QImage& image = p.Picture();
            // Checks a 5 by 5 pixel square around the mouse, skipping pixels outside the picture,
            // and stops at the first match.
            for (int px = x - 2; px <= x + 2 && !hint; ++px) {
                for (int py = y - 2; py <= y + 2 && !hint; ++py) {
                    if (px < 0 || py < 0 || px >= image.width() || py >= image.height())
                        continue;
                    // Alpha is forced to full so the pixel compares equal with the opaque colours
                    // from CanvasRgb.
                    const QRgb pixel = image.pixel(px, py) | 0xFF000000u;
                    // Tries n + 1 colours spread from 0x0000FF to 0x00FF00 at steps i / n. For n =
                    // 2 these are t = 0, 0.5 and 1. Colour 0 stands for this plot and colour i for
                    // overlay i - 1.
                    for (std::size_t i = 0; i <= n; ++i) {
                        const std::uint32_t colour = Gui::InterpolateColour(
                            0x0000FFu, 0x00FF00u, static_cast<float>(i) / static_cast<float>(n));
                        if (pixel != CanvasRgb(colour))
                            continue;
                        const std::int32_t named = i == 0 ? plot : m.OverlayList[i - 1];
                        // A name is shown only for a plot index in range, but a match ends the
                        // search either way.
                        if (named >= 0 && named < w_.Model.PlotCount)
                            w_.HintMediator->ShowText(p.mapToGlobal(QPoint(x, y)),
                                                      w_.Model.Data.PlotNames[static_cast<std::size_t>(named)]);
                        hint = true;
                        break;
                    }
                }
            }
        }
        if (!hint)
            w_.HintMediator->Hide();
        // The cross: the one drawn last goes, a new one comes unless a hint shows.
        HideCursorCross();
        if (!hint)
            ShowCursorCross(plot, x, y);
        if (index >= 0)
            w_.InfoPanel.Ycoord->setText(ValueText(plot, index));
    }
    // With the pen in Xor mode, drawing the old rectangle again takes it off; the end corner then
    // moves to the mouse and the new rectangle is drawn.
    if (m.ZoomBoxActive) {
        c.SetPenMode(Gui::PenMode::Xor);
        c.SetBrushStyle(Gui::BrushStyle::Clear);
        c.SetPenStyle(Gui::PenStyle::Dash);
        c.SetPenColour(w_.Model.Colours[GridColour]);
        c.Rectangle(m.ZoomX1, m.ZoomY1, m.ZoomX2, m.ZoomY2);
        m.ZoomX2 = x;
        m.ZoomY2 = y;
        c.Rectangle(m.ZoomX1, m.ZoomY1, m.ZoomX2, m.ZoomY2);
        c.SetPenMode(Gui::PenMode::Copy);
    }
    // Marks that the picture now carries marks drawn since its last repaint, which HideCursorCross
    // relies on.
    m.Repainted = false;
    m.CursorPlot = plot;
    m.CursorX = x;
    m.CursorY = y;
    p.update();
}

void MultiplotCursor::PlotMouseDown(std::int32_t plot, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y)
{
    if (!w_.IsShownPlot(plot))
        return;
    w_.MousePlot = plot;
    SinglePlot& p = *w_.Plots[static_cast<std::size_t>(plot)];
    p.SetActive(true);
    w_.UpdateInfoPanel(plot, true);
    w_.Pages.SelectListItem();
    SinglePlotModel& m = p.Model();
    // A press takes the cross off; the next move puts it back where the mouse is.
    HideCursorCross();
    PopupShown = false;
    // A right press only opens the popup titled with the plot's name and returns before any zoom
    // anchor is set.
    if (button == Qt::RightButton) {
        w_.Menus.QCPopupTitle->setText(QString::fromStdString(w_.Model.Data.PlotNames[static_cast<std::size_t>(plot)]));
        w_.Menus.QCPopupMenu->popup(p.mapToGlobal(QPoint(x, y)));
        PopupShown = true;
        p.update();
        return;
    }
    const double dataX = MultiplotZoom::PixelToDataX(m.Scale, x);
    const double dataY = MultiplotZoom::PixelToDataY(m.Scale, y);
    // Only the left button updates the Y read-out, but any other non-right button still sets the
    // anchors below.
    if (button == Qt::LeftButton)
        w_.InfoPanel.Ycoord->setText(QString::fromStdString(m.FormatValue(dataY)));
    w_.EnableEditItems(false);
    m.ZoomDataX1 = dataX;
    m.ZoomDataY1 = dataY;
    m.ZoomX1 = m.ZoomX2 = x;
    m.ZoomY1 = m.ZoomY2 = y;
    m.CursorDataX = dataX;
    m.CursorDataY = dataY;
    // The drag becomes a zoom box only while the zoom-window tool button is checked.
    if (w_.Tools.ZoomWindowBtn->isChecked())
        m.ZoomBoxActive = true;
    w_.Pages.UpdateNavigationButtons();
    w_.SelectSeries(plot);
    p.update();
}

void MultiplotCursor::PlotMouseUp(std::int32_t plot, Qt::KeyboardModifiers, int x, int y)
{
    if (!w_.IsShownPlot(plot))
        return;
    SinglePlot* p = w_.Plots[static_cast<std::size_t>(plot)];
    SinglePlotModel& m = p->Model();
    // A release does nothing unless a zoom box was being dragged.
    if (!m.ZoomBoxActive)
        return;
    Gui::Canvas& c = p->Canvas();
    c.SetBrushStyle(Gui::BrushStyle::Clear);
    c.SetPenMode(Gui::PenMode::Xor);
    c.SetPenStyle(Gui::PenStyle::Dash);
    c.SetPenColour(w_.Model.Colours[GridColour]);
    // Drawing the last rectangle again in Xor mode takes it off the canvas.
    c.Rectangle(m.ZoomX1, m.ZoomY1, m.ZoomX2, m.ZoomY2);
    c.SetPenMode(Gui::PenMode::Copy);
    c.SetPenStyle(Gui::PenStyle::Solid);
    // Both sides must be more than 10 pixels, so a drag 8 pixels wide leaves the scale as it was;
    // the box still closes below.
    if (std::abs(m.ZoomX2 - m.ZoomX1) > 10 && std::abs(m.ZoomY2 - m.ZoomY1) > 10) {
        const MultiplotZoom::BoxZoom box = MultiplotZoom::ZoomBox(m.ZoomX1, m.ZoomY1, m.ZoomDataX1, m.ZoomDataY1,
                                                                  m.ZoomX2, m.ZoomY2, m.CursorDataX, m.CursorDataY);
        if (box.Apply) {
            // An applied box marks both axes zoomed and replaces all four scale limits.
            m.XZoomed = m.YZoomed = true;
            m.Scale.Xmin = box.Xmin;
            m.Scale.Xmax = box.Xmax;
            m.Scale.Ymin = box.Ymin;
            m.Scale.Ymax = box.Ymax;
            w_.RedrawPlot(plot);
        }
    }
    m.ZoomBoxActive = false;
    HideCursorCross();
    ShowCursorCross(plot, x, y);
    p->update();
}

void MultiplotCursor::PlotMouseLeave() { w_.HintMediator->Hide(); }

// Gives the reference series' value at the index. The result is empty when the plot is not shown,
// the index or series is out of range, the status is below Good, or the value is NullDoubleValue.
QString MultiplotCursor::ValueText(std::int32_t plot, std::int32_t index) const
{
    if (!w_.IsShownPlot(plot) || index < 0)
        return {};
    const SinglePlotModel& m = w_.Plots[static_cast<std::size_t>(plot)]->Model();
    const std::int32_t r = w_.Model.Data.Plots[static_cast<std::size_t>(plot)].ReferenceSeries;
    if (!m.IsSeries(r) || static_cast<std::size_t>(index) >= m.Current.Status.size() ||
        static_cast<std::size_t>(index) >= m.Current.Y[static_cast<std::size_t>(r)].size())
        return {};
    const double value = m.Current.Y[static_cast<std::size_t>(r)][static_cast<std::size_t>(index)];
    const ObservationStatus status = m.Current.Status[static_cast<std::size_t>(index)];
    return status >= ObservationStatus::Good && value != NullDoubleValue ? QString::fromStdString(m.FormatValue(value))
                                                                          : QString();
}

// Takes the cross off by drawing it again at its stored place. When the plot was repainted since,
// the second draw is skipped, and the cross counts as gone either way.
void MultiplotCursor::HideCursorCross()
{
    if (CursorShown && w_.IsShownPlot(CrossPlot)) {
        SinglePlot& last = *w_.Plots[static_cast<std::size_t>(CrossPlot)];
        if (!last.Model().Repainted) {
            last.DrawCursor(CrossX, CrossY);
            last.update();
        }
    }
    CursorShown = false;
}

void MultiplotCursor::ShowCursorCross(std::int32_t plot, int x, int y)
{
    if (!w_.IsShownPlot(plot))
        return;
    SinglePlot& p = *w_.Plots[static_cast<std::size_t>(plot)];
    // Clears Repainted so a later HideCursorCross knows this cross is still on the picture.
    p.DrawCursor(x, y);
    p.Model().Repainted = false;
    CrossPlot = plot;
    CrossX = x;
    CrossY = y;
    CursorShown = true;
}

void TMultiplot::EditPopupMenuPlotZoomOutClick()
{
    if (!IsShownPlot(Model.CurrentPlot))
        return;
    TWaitCursor wait;
    SinglePlot& p = *Plots[static_cast<std::size_t>(Model.CurrentPlot)];
    // Clears both zoom flags and recomputes the series statistics before the current plot is
    // redrawn.
    p.Model().XZoomed = false;
    p.Model().YZoomed = false;
    p.ComputeAllSeriesStats();
    RedrawPlot(Model.CurrentPlot);
}

void TMultiplot::EditPopupMenuOverlayKeyClick() { ShowLegend(); }

void MultiplotExporter::EditPopupMenuTableClick() { ShowTable(); }

void MultiplotZoomer::ZoomBtnMouseDown(QToolButton* sender)
{
    // The step comes from the button's "Tag" property and is repeated on every timer tick until
    // the button is released.
    zoomStep_ = sender->property("Tag").toInt();
    ZoomTimer->start();
}

void MultiplotZoomer::ZoomBtnMouseUp() { ZoomTimer->stop(); }

void MultiplotZoomer::ZoomMoveBtnClick(QToolButton* sender)
{
    StepZoomPan(w_.Model.CurrentPlot, sender->property("Tag").toInt());
}

void MultiplotZoomer::ZoomTimerTimer() { StepZoomPan(w_.Model.CurrentPlot, zoomStep_); }

void MultiplotZoomer::StepZoomPan(std::int32_t plot, std::int32_t step)
{
    if (!w_.IsShownPlot(plot))
        return;
    SinglePlotModel& m = w_.Plots[static_cast<std::size_t>(plot)]->Model();
    MultiplotZoom::Ranges r{m.Scale, m.XZoomed, m.YZoomed};
    // The last sample's X is passed on, or 0 when there are no samples; a false result leaves the
    // plot as it was, without a redraw.
    const double lastX = m.SampleCount > 0 ? m.Current.X[static_cast<std::size_t>(m.SampleCount - 1)] : 0.0;
    if (!MultiplotZoom::StepZoomPan(r, step, lastX, m.SampleCount))
        return;
    m.Scale = r.Scale;
    m.XZoomed = r.XZoomed;
    m.YZoomed = r.YZoomed;
    w_.RedrawPlot(plot);
}

void MultiplotZoomer::WheelZoom(std::int32_t kind)
{
    if (!w_.IsShownPlot(w_.MousePlot))
        return;
    SinglePlot& p = *w_.Plots[static_cast<std::size_t>(w_.MousePlot)];
    // Zooms at the mouse's current place, mapped into the plot under the mouse.
    WheelZoomAt(kind, p.mapFromGlobal(QCursor::pos()));
}

void MultiplotZoomer::WheelZoomAt(std::int32_t kind, QPoint client)
{
    if (!w_.IsShownPlot(w_.MousePlot))
        return;
    SinglePlotModel& m = w_.Plots[static_cast<std::size_t>(w_.MousePlot)]->Model();
    MultiplotZoom::Ranges r{m.Scale, m.XZoomed, m.YZoomed};
    if (!MultiplotZoom::WheelZoom(r, kind, client.x(), client.y()))
        return;
    m.Scale = r.Scale;
    m.XZoomed = r.XZoomed;
    m.YZoomed = r.YZoomed;
    w_.RedrawPlot(w_.MousePlot);
}

// Packs the wheel direction, modifier keys, held buttons, the up/down buttons' enabled states and
// the wheel mode for DispatchWheel. Plot moves click the buttons so their own handlers run.
void TMultiplot::FormMouseWheel(bool down, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    MultiplotZoom::WheelInput in;
    in.Down = down;
    in.Shift = modifiers & Qt::ShiftModifier;
    in.Ctrl = modifiers & Qt::ControlModifier;
    in.Alt = modifiers & Qt::AltModifier;
    in.LeftButton = buttons & Qt::LeftButton;
    in.RightButton = buttons & Qt::RightButton;
    in.MiddleButton = buttons & Qt::MiddleButton;
    in.UpEnabled = Tools.UpBtn->isEnabled();
    in.DownEnabled = Tools.DownBtn->isEnabled();
    in.PlotMode = Menus.MainMenuOptionsMouseWheelPlotUpDown->isChecked();
    const MultiplotZoom::WheelAction action = MultiplotZoom::DispatchWheel(in);
    switch (action.Action) {
    case MultiplotZoom::Move::Zoom:
        Zoomer.WheelZoom(action.ZoomKind);
        break;
    case MultiplotZoom::Move::PlotDown:
        Tools.DownBtn->click();
        break;
    case MultiplotZoom::Move::PlotUp:
        Tools.UpBtn->click();
        break;
    case MultiplotZoom::Move::PageDown:
        Pages.PageDownBtnClick();
        break;
    case MultiplotZoom::Move::PageUp:
        Pages.PageUpBtnClick();
        break;
    default:
        break;
    }
}

void TMultiplot::FormMouseWheelDown(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    FormMouseWheel(true, modifiers, buttons);
}

void TMultiplot::FormMouseWheelUp(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    FormMouseWheel(false, modifiers, buttons);
}

void TMultiplot::FormKeyDown(int key) { HandleKey(key); }

void TMultiplot::HandleKey(int key)
{
    // The four navigation buttons' enabled states let KeyMove refuse moves that are not possible.
    const MultiplotZoom::NavigationEnabled buttons{Tools.UpBtn->isEnabled(), Tools.DownBtn->isEnabled(),
                                                   Tools.PageUpBtn->isEnabled(), Tools.PageDownBtn->isEnabled()};
    switch (MultiplotZoom::KeyMove(key, buttons)) {
    case MultiplotZoom::Move::PlotUp:
        // Plot moves by key go to CurrentPlot minus or plus one through GoToPlot, not through the
        // buttons.
        Pages.GoToPlot(Model.CurrentPlot - 1);
        break;
    case MultiplotZoom::Move::PlotDown:
        Pages.GoToPlot(Model.CurrentPlot + 1);
        break;
    case MultiplotZoom::Move::PageUp:
        Pages.PageUpBtnClick();
        break;
    case MultiplotZoom::Move::PageDown:
        Pages.PageDownBtnClick();
        break;
    case MultiplotZoom::Move::First:
        Pages.GoToPlot(0);
        break;
    case MultiplotZoom::Move::Last:
        // End goes to the last plot, PlotCount - 1.
        Pages.GoToPlot(Model.PlotCount - 1);
        break;
    default:
        break;
    }
}

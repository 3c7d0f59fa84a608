/*
 * Connects the multiplot window's zoom controls to the MultiplotZoom rules. It reads the window's
 * widths, box size and scroll position through WidthOf, passes them to the pure functions, then
 * writes the answers back: into the window's sizes and scroll bar for width zoom, or into one
 * plot's model, followed by a redraw, for step and wheel zoom. A timer repeats the step held by a
 * pressed step button.
 */
#include "multiplot/Multiplotzoomer.h"

#include <QAction>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include "framework/app/Messageservice.h"
#include "framework/gui/Dialogform.h"
#include "framework/gui/Modalseam.h"
#include "framework/utils/Numberentry.h"
#include "framework/utils/Stringutils.h"
#include "multiplot/MultiplotForm.h"
#include "multiplot/Multiplotcontrols.h"
#include "multiplot/Multiplotzoom.h"
#include "plot/Singleplot.h"

namespace {

// Reads the live scroll bar and box size at the moment of the click, so each zoom scales from what
// is on screen now.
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

void MultiplotZoomer::ApplyWidthZoom(bool changed, std::int32_t width, std::int32_t height, bool zoomed, bool zoomIn,
                                     bool zoomOut, bool zoomOriginal, bool scrollChanged, double scroll)
{
    // Button states are set even when nothing else changes, so that Zoom In at its limit still
    // turns itself off.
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
    // The scroll position is kept and then set to 0 before the canvas is resized and the plots
    // remade. The range is set only afterwards, from the new canvas width, and the position is
    // restored within that range.
    const int kept = w_.PlotBox->horizontalScrollBar()->value();
    w_.PlotBox->horizontalScrollBar()->setValue(0);
    w_.SizePlotCanvas();
    w_.RemakeShownPlots();
    QScrollBar* bar = w_.PlotBox->horizontalScrollBar();
    bar->setRange(0, std::max(w_.PlotCanvas->width() - w_.PlotBox->viewport()->width(), 0));
    // A position computed by the zoom wins. Otherwise the position kept from before is clamped
    // into the new range.
    bar->setValue(MultiplotZoom::ClampScroll(scrollChanged ? scroll : kept, bar->maximum()));
    // Moves keyboard focus off any widget inside the window other than the plot box.
    if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && w_.isAncestorOf(focus) && focus != w_.PlotBox)
        focus->clearFocus();
}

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

void MultiplotZoomer::ZoomBtnMouseDown(QToolButton* sender)
{
    // The button's Tag property carries the step number (0..7) that StepZoomPan expects. The timer
    // then repeats that step until the mouse is released.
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
    // Plots that are not shown are ignored; IsShownPlot is checked before the Plots vector is
    // indexed.
    if (!w_.IsShownPlot(plot))
        return;
    SinglePlotModel& m = w_.Plots[static_cast<std::size_t>(plot)]->Model();
    MultiplotZoom::Ranges r{m.Scale, m.XZoomed, m.YZoomed};
    // lastX is the last sample's X, the right bound for zooming out and panning. With no samples
    // it is 0, and StepZoomPan refuses to change anything.
    const double lastX = m.SampleCount > 0 ? m.Current.X[static_cast<std::size_t>(m.SampleCount - 1)] : 0.0;
    if (!MultiplotZoom::StepZoomPan(r, step, lastX, m.SampleCount))
        return;
    // The model is written back only when the step changed something, so a refused step causes no
    // redraw.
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
    // The cursor's screen position is mapped into the plot's own coordinates, which WheelZoom
    // measures against the plot's margins.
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

void MultiplotZoomer::MainMenuViewZoomFactorClick()
{
    // A factor that is no number above 1 is refused by name, and the prompt stays open with it.
    static constexpr Utils::NumberField field{"Zoom Factor", 1.1, 1000};
    // A text is taken as a factor only if it passes the number field's range check and
    // ZoomFactorAnswer accepts it.
    const auto factorOf = [](const std::string& text) {
        return Utils::ReadNumberEntry(text, field).value ? MultiplotControls::ZoomFactorAnswer(text) : std::nullopt;
    };
    const DialogResult answer =
        PromptForText(&w_, "Zoom Factor", "Zoom Factor:", Utils::FormatDoubleDot(ZoomFactor),
                      [&](const std::string& text) {
                          // An empty string lets the prompt close. Any other text is the problem
                          // shown while it stays open.
                          return factorOf(text) ? std::string() : Utils::NumberEntryProblem(text, field);
                      });
    if (!answer.Ok)
        return;
    // The accepted text is read again the same way to get the factor.
    if (const auto factor = factorOf(answer.Text1))
        ZoomFactor = *factor;
}

void MultiplotZoomer::ZoomWindowBtnClick()
{
    w_.Tools.ZoomWindowBtn->setToolTip(w_.Tools.ZoomWindowBtn->isChecked() ? "Disable Zoom Window"
                                                                           : "Enable Zoom Window");
}

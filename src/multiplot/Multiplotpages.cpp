// Paging: which plots the page shows, going from plot to plot, the page size, and the
// window's show, resize and close.
#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include "framework/app/Messageservice.h"
#include "multiplot/MultiplotForm.h"
#include "plot/Singleplot.h"

void TMultiplot::UpdatePlotSizes()
{
    // The full width leaves 5 pixels of the box unused. It is updated even with no plots, while a
    // zoomed PlotWidth keeps its value.
    Zoomer.FullPlotWidth = PlotBox->width() - 5;
    if (Model.PlotCount > 0 && Model.PlotsPerScreen > 0) {
        if (!Zoomer.Zoomed)
            PlotWidth = Zoomer.FullPlotWidth;
        PlotHeight = MultiplotLayout::PlotHeight(PlotBox->height(), Model.PlotsPerScreen, Zoomer.Zoomed);
    }
}

void TMultiplot::SizePlotCanvas()
{
    // Each side is at least 1, so an empty page or a zero plot height still gives the canvas a
    // size.
    PlotCanvas->resize(std::max(PlotWidth, 1), std::max(PlotHeight * Model.PlotsPerScreen, 1));
}

void TMultiplot::CreateShownPlots()
{
    // makingPage_ stays true through both passes of the build and is cleared before the failed
    // fits are reported, so they are reported once.
    makingPage_ = true;
    const auto makePage = [this] {
        SizePlotCanvas();
        for (std::int32_t i = 0; i < Model.PlotsPerScreen; ++i) {
            const std::int32_t plot = Model.FirstShownPlot + i;
            // Shown plot i starts i*PlotHeight down the canvas. With PlotHeight 120, the third
            // shown plot (i = 2) starts at 240.
            Plots[static_cast<std::size_t>(plot)] = RepaintPlots(plot, i * PlotHeight, false, false);
            RedrawPlot(plot);
        }
    };
    makePage();
    // Labels are known only once drawn; when one is too wide, the page is made again
    // beside the wider panel (the labels keep their texts, so once is enough).
    if (FitOrdinatePanel()) {
        FreeShownPlots();
        makePage();
    }
    makingPage_ = false;
    ReportFailedFits();
}

bool TMultiplot::FitOrdinatePanel()
{
    int needed = 0;
    // Every plot slot is scanned, but only slots holding a made plot count, so the width needed is
    // that of the widest label on the page.
    for (std::int32_t plot = 0; plot < Model.PlotCount; ++plot)
        if (const SinglePlot* p = Plots[static_cast<std::size_t>(plot)])
            needed = std::max(needed, p->OrdinateTextWidth());
    // The panel only ever grows here; a page with narrower labels keeps the width set earlier.
    if (needed <= OrdinatePanel->width())
        return false;
    OrdinatePanel->setFixedWidth(needed);
    // The layouts are activated at once so that the box size read by UpdatePlotSizes already
    // reflects the wider panel.
    if (centralWidget()->layout() != nullptr)
        centralWidget()->layout()->activate();
    MainPanel->layout()->activate();
    UpdatePlotSizes();
    return true;
}

void TMultiplot::FreeShownPlots()
{
    for (std::int32_t plot = 0; plot < Model.PlotCount; ++plot)
        if (Plots[static_cast<std::size_t>(plot)] != nullptr)
            FreePlot(plot);
}

void MultiplotPager::SelectListItem()
{
    if (w_.ListWindow)
        w_.ListWindow->SelectItem(w_.Model.CurrentPlot);
}

void MultiplotPager::GoToPlot(std::int32_t plot)
{
    const MultiplotLayout::Page page = w_.Model.Page();
    if (!MultiplotLayout::IsPlotIndex(page, plot))
        return;
    TWaitCursor wait;
    const int scroll = w_.PlotBox->horizontalScrollBar()->value();
    const MultiplotLayout::PageMove move = MultiplotLayout::GoToPlot(page, plot);
    if (!move.Rebuild) {
        w_.ActivateShownPlot(plot);
    } else {
        w_.FreeShownPlots();
        w_.Model.FirstShownPlot = move.Next.FirstShownPlot;
        w_.Model.CurrentPlot = w_.MousePlot = plot;
        w_.PlotBox->horizontalScrollBar()->setValue(0);
        w_.CreateShownPlots();
        w_.PlotBox->horizontalScrollBar()->setValue(scroll);
    }
    w_.UpdateInfoPanel(w_.Model.CurrentPlot, true);
    SelectListItem();
    UpdateNavigationButtons();
    w_.EnableEditItems(false);
    // The plot under the pointer, when one is.
    const QPoint pointer = w_.PlotCanvas->mapFromGlobal(QCursor::pos());
    for (std::int32_t i = 0; i < w_.Model.PlotsPerScreen; ++i) {
        const int top = i * w_.PlotHeight;
        if (pointer.y() > top && pointer.y() < top + w_.PlotHeight && pointer.x() >= 0 && pointer.x() < w_.PlotWidth) {
            w_.MousePlot = w_.Model.FirstShownPlot + i;
            break;
        }
    }
}

void MultiplotPager::UpdateNavigationButtons()
{
    const MultiplotLayout::NavigationButtons states = w_.Model.Navigation();
    w_.Tools.UpBtn->setEnabled(states.Up);
    w_.Tools.DownBtn->setEnabled(states.Down);
    w_.Tools.PageUpBtn->setEnabled(states.PageUp);
    w_.Tools.PageDownBtn->setEnabled(states.PageDown);
    if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && w_.isAncestorOf(focus))
        focus->clearFocus();
}

void MultiplotPager::SetPlotsPerScreen(std::int32_t n)
{
    if (n == w_.Model.PlotsPerScreen)
        return;
    TWaitCursor wait;
    const MultiplotLayout::Page next = MultiplotLayout::SetPlotsPerScreen(w_.Model.Page(), n);
    const int scroll = w_.PlotBox->horizontalScrollBar()->value();
    w_.FreeShownPlots();
    w_.Model.PlotsPerScreen = next.PlotsPerScreen;
    w_.Model.FirstShownPlot = next.FirstShownPlot;
    w_.Model.CurrentPlot = next.CurrentPlot;
    w_.PlotHeight = MultiplotLayout::PlotHeight(w_.PlotBox->height(), w_.Model.PlotsPerScreen, w_.Zoomer.Zoomed);
    w_.CreateShownPlots();
    w_.MousePlot = w_.Model.CurrentPlot;
    w_.UpdateInfoPanel(w_.Model.CurrentPlot, true);
    UpdateNavigationButtons();
    w_.PlotBox->horizontalScrollBar()->setValue(scroll);
    SelectListItem();
}

void MultiplotPager::MainMenuViewPlotsPerScreenClick(QAction* item)
{
    const int tag = item->data().toInt();
    SetPlotsPerScreen(tag);
    if (w_.Model.PlotsPerScreen != tag)
        w_.Menus.PlotsPerScreenItems[static_cast<std::size_t>(w_.Model.PlotsPerScreen - 1)]->setChecked(true);
}

void TMultiplot::RebuildShownPlots()
{
    TWaitCursor wait;
    const int scroll = PlotBox->horizontalScrollBar()->value();
    // The plot box scroll is set to 0 for the build and restored afterwards, in the same way as in
    // GoToPlot.
    PlotBox->horizontalScrollBar()->setValue(0);
    InfoPanel.Info->horizontalScrollBar()->setValue(10);
    FreeShownPlots();
    CreateShownPlots();
    PlotBox->horizontalScrollBar()->setValue(scroll);
}

void TMultiplot::ClockTimer()
{
    // Stopping first means one rebuild per start. FormResize restarts the clock on every resize,
    // so a run of resizes ends in a single rebuild after the last one.
    Clock->stop();
    RebuildShownPlots();
}

void MultiplotPager::UpBtnClick() { GoToPlot(MultiplotLayout::PlotUpTarget(w_.Model.Page())); }

void MultiplotPager::DownBtnClick() { GoToPlot(MultiplotLayout::PlotDownTarget(w_.Model.Page())); }

void MultiplotPager::PageUpBtnClick() { GoToPlot(MultiplotLayout::PageUpTarget(w_.Model.Page())); }

void MultiplotPager::PageDownBtnClick() { GoToPlot(MultiplotLayout::PageDownTarget(w_.Model.Page())); }

// Called once, from the first showEvent after the window is built.
void TMultiplot::FormShow()
{
    // The stored placement is in force now: the first page fits the window as shown.
    if (!Zoomer.Zoomed)
        UpdatePlotSizes();
    // Plot 0 is current, so this always builds the page.
    Pages.GoToPlot(0);
    PlotBox->setFocus();
    // Resize handling is switched on only after the first page exists, so the resizes caused by
    // building it do not start the clock. The explicit FormResize below then deals with the
    // current size.
    resizeHandlerOn_ = true;
    ShowListWindow(Model.Parms.ListShowing);
    FormResize();
    if (!Model.AttributesLoaded)
        InfoPanel.ApplySeriesAllBtn->click();
    if (ShownFlag)
        *ShownFlag = true;
}

void TMultiplot::FormResize()
{
    // resizeGate_ decides, from Building and the window state, whether this call finishes the
    // build, does nothing, or is a real resize.
    const MultiplotLayout::ResizeAction action = resizeGate_.Resize(Building, WindowStateValue());
    if (action == MultiplotLayout::ResizeAction::FinishBuilding) {
        if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && isAncestorOf(focus))
            focus->clearFocus();
        // Finishing the build only clears focus and ends the building state; no sizes or placement
        // change on this call.
        Building = false;
        return;
    }
    if (action == MultiplotLayout::ResizeAction::None)
        return;
    TWaitCursor wait;
    // Sizes and placement are updated now, but the plots are rebuilt only when Clock fires
    // ClockTimer.
    Clock->start();
    UpdatePlotSizes();
    StorePlacement();
}

void TMultiplot::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // shownOnce_ limits FormShow to a single call. A show before built_ is set does not count, so
    // the first show after building runs it.
    if (!shownOnce_ && built_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TMultiplot::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (resizeHandlerOn_)
        FormResize();
}

void TMultiplot::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Window state changes such as maximising can change the size, so once resize handling is on
    // they go through FormResize as well.
    if (event->type() == QEvent::WindowStateChange && resizeHandlerOn_)
        FormResize();
}

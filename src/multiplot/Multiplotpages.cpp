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
    Zoomer.FullPlotWidth = PlotBox->width() - 5;
    if (Model.PlotCount > 0 && Model.PlotsPerScreen > 0) {
        if (!Zoomer.Zoomed)
            PlotWidth = Zoomer.FullPlotWidth;
        PlotHeight = MultiplotLayout::PlotHeight(PlotBox->height(), Model.PlotsPerScreen, Zoomer.Zoomed);
    }
}

void TMultiplot::SizePlotCanvas()
{
    PlotCanvas->resize(std::max(PlotWidth, 1), std::max(PlotHeight * Model.PlotsPerScreen, 1));
}

void TMultiplot::CreateShownPlots()
{
    makingPage_ = true;
    const auto makePage = [this] {
        SizePlotCanvas();
        for (std::int32_t i = 0; i < Model.PlotsPerScreen; ++i) {
            const std::int32_t plot = Model.FirstShownPlot + i;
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
    for (std::int32_t plot = 0; plot < Model.PlotCount; ++plot)
        if (const SinglePlot* p = Plots[static_cast<std::size_t>(plot)])
            needed = std::max(needed, p->OrdinateTextWidth());
    if (needed <= OrdinatePanel->width())
        return false;
    OrdinatePanel->setFixedWidth(needed);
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

void TMultiplot::SelectListItem()
{
    if (ListWindow)
        ListWindow->SelectItem(Model.CurrentPlot);
}

void TMultiplot::GoToPlot(std::int32_t plot)
{
    const MultiplotLayout::Page page = Model.Page();
    if (!MultiplotLayout::IsPlotIndex(page, plot))
        return;
    TWaitCursor wait;
    const int scroll = PlotBox->horizontalScrollBar()->value();
    const MultiplotLayout::PageMove move = MultiplotLayout::GoToPlot(page, plot);
    if (!move.Rebuild) {
        ActivateShownPlot(plot);
    } else {
        FreeShownPlots();
        Model.FirstShownPlot = move.Next.FirstShownPlot;
        Model.CurrentPlot = MousePlot = plot;
        PlotBox->horizontalScrollBar()->setValue(0);
        CreateShownPlots();
        PlotBox->horizontalScrollBar()->setValue(scroll);
    }
    UpdateInfoPanel(Model.CurrentPlot, true);
    SelectListItem();
    UpdateNavigationButtons();
    EnableEditItems(false);
    // The plot under the pointer, when one is.
    const QPoint pointer = PlotCanvas->mapFromGlobal(QCursor::pos());
    for (std::int32_t i = 0; i < Model.PlotsPerScreen; ++i) {
        const int top = i * PlotHeight;
        if (pointer.y() > top && pointer.y() < top + PlotHeight && pointer.x() >= 0 && pointer.x() < PlotWidth) {
            MousePlot = Model.FirstShownPlot + i;
            break;
        }
    }
}

void TMultiplot::UpdateNavigationButtons()
{
    const MultiplotLayout::NavigationButtons states = MultiplotLayout::NavigationStates(Model.Page());
    Tools.UpBtn->setEnabled(states.Up);
    Tools.DownBtn->setEnabled(states.Down);
    Tools.PageUpBtn->setEnabled(states.PageUp);
    Tools.PageDownBtn->setEnabled(states.PageDown);
    if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && isAncestorOf(focus))
        focus->clearFocus();
}

void TMultiplot::SetPlotsPerScreen(std::int32_t n)
{
    if (n == Model.PlotsPerScreen)
        return;
    TWaitCursor wait;
    const MultiplotLayout::Page next = MultiplotLayout::SetPlotsPerScreen(Model.Page(), n);
    const int scroll = PlotBox->horizontalScrollBar()->value();
    FreeShownPlots();
    Model.PlotsPerScreen = next.PlotsPerScreen;
    Model.FirstShownPlot = next.FirstShownPlot;
    Model.CurrentPlot = next.CurrentPlot;
    PlotHeight = MultiplotLayout::PlotHeight(PlotBox->height(), Model.PlotsPerScreen, Zoomer.Zoomed);
    CreateShownPlots();
    MousePlot = Model.CurrentPlot;
    UpdateInfoPanel(Model.CurrentPlot, true);
    UpdateNavigationButtons();
    PlotBox->horizontalScrollBar()->setValue(scroll);
    SelectListItem();
}

void TMultiplot::MainMenuViewPlotsPerScreenClick(QAction* item)
{
    const int tag = item->data().toInt();
    SetPlotsPerScreen(tag);
    if (Model.PlotsPerScreen != tag)
        Menus.PlotsPerScreenItems[static_cast<std::size_t>(Model.PlotsPerScreen - 1)]->setChecked(true);
}

void TMultiplot::RebuildShownPlots()
{
    TWaitCursor wait;
    const int scroll = PlotBox->horizontalScrollBar()->value();
    PlotBox->horizontalScrollBar()->setValue(0);
    InfoPanel.Info->horizontalScrollBar()->setValue(10);
    FreeShownPlots();
    CreateShownPlots();
    PlotBox->horizontalScrollBar()->setValue(scroll);
}

void TMultiplot::ClockTimer()
{
    Clock->stop();
    RebuildShownPlots();
}

void TMultiplot::UpBtnClick() { GoToPlot(MultiplotLayout::PlotUpTarget(Model.Page())); }

void TMultiplot::DownBtnClick() { GoToPlot(MultiplotLayout::PlotDownTarget(Model.Page())); }

void TMultiplot::PageUpBtnClick() { GoToPlot(MultiplotLayout::PageUpTarget(Model.Page())); }

void TMultiplot::PageDownBtnClick() { GoToPlot(MultiplotLayout::PageDownTarget(Model.Page())); }

void TMultiplot::FormShow()
{
    // The stored placement is in force now: the first page fits the window as shown.
    if (!Zoomer.Zoomed)
        UpdatePlotSizes();
    // Plot 0 is current, so this always builds the page.
    GoToPlot(0);
    PlotBox->setFocus();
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
    const MultiplotLayout::ResizeAction action = resizeGate_.Resize(Building, WindowStateValue());
    if (action == MultiplotLayout::ResizeAction::FinishBuilding) {
        if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && isAncestorOf(focus))
            focus->clearFocus();
        Building = false;
        return;
    }
    if (action == MultiplotLayout::ResizeAction::None)
        return;
    TWaitCursor wait;
    Clock->start();
    UpdatePlotSizes();
    StorePlacement();
}

void TMultiplot::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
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
    if (event->type() == QEvent::WindowStateChange && resizeHandlerOn_)
        FormResize();
}

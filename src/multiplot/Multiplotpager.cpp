/*
 * Carries out paging for the multiplot window. Each move (up, down, page up, page down) asks
 * MultiplotLayout for a target plot and passes it to GoToPlot. GoToPlot either activates a plot
 * already on the page or frees the shown plots and builds a page starting where the layout says.
 * SetPlotsPerScreen rebuilds the page in the same way. After any change, the info panel, the list
 * window's highlight and the four navigation buttons follow the new current plot, and the
 * horizontal scroll position read before a rebuild is put back afterwards.
 */
#include "multiplot/Multiplotpager.h"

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

void MultiplotPager::SelectListItem()
{
    if (w_.ListWindow)
        w_.ListWindow->SelectItem(w_.Model.CurrentPlot);
}

void MultiplotPager::GoToPlot(std::int32_t plot)
{
    const MultiplotLayout::Page page = w_.Model.Page();
    // A target that is not a plot index leaves the page, the current plot and the buttons as they
    // are.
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
        // The scroll bar stays at 0 while the new plots are made, and then gets back the value
        // read before the rebuild.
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
    // MousePlot changes only when the pointer is strictly inside a shown plot's rows and within
    // the plot width. On a boundary row or outside the canvas, it keeps the value it had above.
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
    // Any widget inside the window that has keyboard focus loses it here, whichever button was
    // used.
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
    // PlotHeight is worked out before CreateShownPlots because the new plots are placed down the
    // canvas at multiples of it.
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
    // When the layout settled on a different page size than the one asked for, the menu item of
    // the size actually used is checked. Item k-1 stands for k plots, so 3 plots checks item 2.
    if (w_.Model.PlotsPerScreen != tag)
        w_.Menus.PlotsPerScreenItems[static_cast<std::size_t>(w_.Model.PlotsPerScreen - 1)]->setChecked(true);
}

void MultiplotPager::UpBtnClick() { GoToPlot(MultiplotLayout::PlotUpTarget(w_.Model.Page())); }

void MultiplotPager::DownBtnClick() { GoToPlot(MultiplotLayout::PlotDownTarget(w_.Model.Page())); }

void MultiplotPager::PageUpBtnClick() { GoToPlot(MultiplotLayout::PageUpTarget(w_.Model.Page())); }

void MultiplotPager::PageDownBtnClick() { GoToPlot(MultiplotLayout::PageDownTarget(w_.Model.Page())); }

/*
 * Implements the multiplot page arithmetic on plain Page values, with no widgets involved. Each
 * function returns a new page or a number and leaves its input unchanged. GoToPlot and
 * SetPlotsPerScreen move a window of PlotsPerScreen plots that starts at FirstShownPlot. The
 * paging targets are meant to be fed to GoToPlot. The remaining functions size the plots and the
 * report panel and lay out the series box grid.
 */
#include "multiplot/Multiplotrules.h"

#include <algorithm>

namespace MultiplotLayout {

bool IsPlotIndex(const Page& page, std::int32_t target) { return target >= 0 && target < page.PlotCount; }

PageMove GoToPlot(const Page& page, std::int32_t target)
{
    PageMove move;
    move.Next = page;
    // Example: a page showing 4..7 of 20 plots, with plot 5 current. Target 7 stays, since 7-4 <
    // 4. Target 8 rebuilds with first 8-4+1 = 5, and target 3 rebuilds with first 3. A target
    // equal to the current plot fits neither case, so it rebuilds with first set to the target.
    const bool stays = (target > page.CurrentPlot && target - page.FirstShownPlot < page.PlotsPerScreen) ||
                       (target < page.CurrentPlot && target >= page.FirstShownPlot);
    if (stays) {
        move.Next.CurrentPlot = target;
        return move;
    }
    move.Rebuild = true;
    std::int32_t first = target > page.CurrentPlot ? std::max(0, target - page.PlotsPerScreen + 1) : target;
    // Keeps a full page inside the plots: first never exceeds PlotCount - PlotsPerScreen, and
    // never goes below 0 when the plots don't fill a page.
    first = std::max(0, std::min(first, page.PlotCount - page.PlotsPerScreen));
    move.Next.FirstShownPlot = first;
    move.Next.CurrentPlot = target;
    return move;
}

std::int32_t PlotUpTarget(const Page& page) { return page.CurrentPlot - 1; }

std::int32_t PlotDownTarget(const Page& page) { return page.CurrentPlot + 1; }

// The previous page's top, clamped at 0; for example, first 3 with 4 plots a page gives 0.
std::int32_t PageUpTarget(const Page& page) { return std::max(0, page.FirstShownPlot - page.PlotsPerScreen); }

std::int32_t PageDownTarget(const Page& page)
{
    // The bottom of the next page: first 4 with 4 a page gives 11, which is cut to 9 when there
    // are 10 plots.
    const std::int32_t target = page.FirstShownPlot + 2 * page.PlotsPerScreen - 1;
    return target < page.PlotCount ? target : page.PlotCount - 1;
}

NavigationButtons NavigationStates(const Page& page)
{
    NavigationButtons buttons;
    buttons.Down = buttons.PageDown = page.CurrentPlot < page.PlotCount - 1;
    buttons.Up = buttons.PageUp = page.CurrentPlot > 0;
    // When the whole list is exactly one page, paging is turned off, though plot up and down may
    // still work.
    if (page.PlotCount == page.PlotsPerScreen)
        buttons.PageUp = buttons.PageDown = false;
    return buttons;
}

std::int32_t ClampPlotsPerScreen(std::int32_t n, std::int32_t plotCount)
{
    n = std::min(n, plotCount);
    n = std::min(n, MaxPlotsPerScreen);
    return std::max(n, 1);
}

Page SetPlotsPerScreen(const Page& page, std::int32_t n)
{
    Page next = page;
    next.PlotsPerScreen = ClampPlotsPerScreen(n, page.PlotCount);
    // Example: 10 plots, first 0, current 6 and a new size of 3. First advances to 4, so plots
    // 4..6 show with plot 6 at the bottom.
    while (next.CurrentPlot >= next.FirstShownPlot + next.PlotsPerScreen)
        ++next.FirstShownPlot;
    if (next.FirstShownPlot + next.PlotsPerScreen > next.PlotCount)
        next.FirstShownPlot = std::max(0, next.PlotCount - next.PlotsPerScreen);
    if (next.CurrentPlot < next.FirstShownPlot || next.CurrentPlot >= next.FirstShownPlot + next.PlotsPerScreen)
        next.CurrentPlot = next.FirstShownPlot;
    return next;
}

std::int32_t PlotHeight(std::int32_t boxHeight, std::int32_t plotsPerScreen, bool zoomed)
{
    if (plotsPerScreen < 1)
        return 0;
    // Takes off 4 pixels, or 20 when zoomed, then splits the rest evenly; for example, a 404-pixel
    // box with 4 a page gives 100.
    return (boxHeight - (zoomed ? 20 : 4)) / plotsPerScreen;
}

std::int32_t AuxPanelHeight(std::int32_t given, std::int32_t room, std::int32_t besidePlots,
                            std::int32_t plotsPerScreen)
{
    // As PlotHeight counts them: a pitch each and 4 pixels.
    const std::int32_t plots = std::max(plotsPerScreen, 1) * ReadablePlotHeight + 4;
    // Example: room 900, besidePlots 200 and 5 plots needing 404. A panel given 400 gets 296; with
    // room 600 it would get -4, so it is raised to 60.
    return std::max(LeastAuxPanelHeight, std::min(given, room - besidePlots - plots));
}

std::int32_t MaxPlotWidth(std::int32_t maxPointCount)
{
    // The product is taken in 64 bits so that a huge point count cannot overflow before the clamp.
    const std::int64_t width = 5 * static_cast<std::int64_t>(maxPointCount);
    return width > 32767 ? 32767 : static_cast<std::int32_t>(width);
}

SeriesBoxPlace SeriesCheckBoxPlace(std::int32_t index, std::int32_t count, std::int32_t boxWidth,
                                   std::int32_t columns)
{
    SeriesBoxPlace place;
    // Zero columns, or more columns than boxes, put every box in one row.
    if (columns <= 0 || columns > count)
        columns = count;
    if (columns > 0) {
        place.Row = index / columns;
        index %= columns;
    }
    // Spreads a row across the width less 94 pixels. For example, a 494-pixel box with 4 columns
    // puts index 2 at offset 200, so its box sits at 206.
    const std::int32_t offset = columns > 0 ? index * (boxWidth - 94) / columns : 0;
    place.BoxLeft = offset + 6;
    place.SwatchLeft = offset + 2;
    place.LabelLeft = place.BoxLeft + 19;
    return place;
}

std::int32_t SeriesColumns(std::int32_t count, std::int32_t boxWidth, std::int32_t share)
{
    if (count <= 0)
        return 0;
    // The number of boxes that fit at share pixels each, held between 1 and all of them. The rows
    // are then filled evenly: 10 boxes with 4 fitting give 3 rows of 4, and 9 boxes give 3 rows of
    // 3.
    const std::int32_t fit = std::clamp(share > 0 ? (boxWidth - 94) / share : count, 1, count);
    const std::int32_t rows = SeriesRows(count, fit);
    return (count + rows - 1) / rows;
}

std::int32_t SeriesRows(std::int32_t count, std::int32_t columns)
{
    return columns > 0 ? (count + columns - 1) / columns : 0;
}

}  // namespace MultiplotLayout

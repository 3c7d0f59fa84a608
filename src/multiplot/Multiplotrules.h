#pragma once
// The page arithmetic of the multiplot window, on plain values: which plots a page shows,
// where paging commands go, which navigation buttons work, how tall a plot is and where a
// series box sits.
#include <cstdint>

namespace MultiplotLayout {

inline constexpr std::int32_t MaxPlotsPerScreen = 10;

struct Page {
    std::int32_t PlotCount = 0;
    std::int32_t PlotsPerScreen = 1;
    std::int32_t FirstShownPlot = 0;
    std::int32_t CurrentPlot = 0;

    bool operator==(const Page&) const = default;
};

// Going to a plot: the page stays (only the highlight moves) when the target is on it and
// is not the current plot; otherwise the page is rebuilt with the target at its bottom
// (moving down) or top (moving up or staying), the page kept inside the plots.
struct PageMove {
    bool Rebuild = false;
    Page Next;
};
PageMove GoToPlot(const Page& page, std::int32_t target);
// Whether a target is a plot at all (commands never send others; the list might).
bool IsPlotIndex(const Page& page, std::int32_t target);

std::int32_t PlotUpTarget(const Page& page);
std::int32_t PlotDownTarget(const Page& page);
// The top plot of the previous page.
std::int32_t PageUpTarget(const Page& page);
// The bottom plot of the next page, or the last plot.
std::int32_t PageDownTarget(const Page& page);

struct NavigationButtons {
    bool Up = false;
    bool Down = false;
    bool PageUp = false;
    bool PageDown = false;

    bool operator==(const NavigationButtons&) const = default;
};
NavigationButtons NavigationStates(const Page& page);

// The page size limited to 1..10 and to the plot count (the count wins below 1 plot).
std::int32_t ClampPlotsPerScreen(std::int32_t n, std::int32_t plotCount);
// A new page size: the first plot advances until the current plot is on the page and
// stays inside the plots; a current plot still off the page becomes the first plot.
Page SetPlotsPerScreen(const Page& page, std::int32_t n);

// The pitch of the plot images in a plot box of that height; a zoomed page leaves room
// for the horizontal scroll bar.
std::int32_t PlotHeight(std::int32_t boxHeight, std::int32_t plotsPerScreen, bool zoomed);
// The widest a zoom may make the plots: 5 pixels a sample, at most 32767.
std::int32_t MaxPlotWidth(std::int32_t maxPointCount);

// The height each plot of a page keeps before a panel below the plots keeps its own, and
// the least such a panel is given.
inline constexpr std::int32_t ReadablePlotHeight = 80;
inline constexpr std::int32_t LeastAuxPanelHeight = 60;
// The height of the panel below the plots (a report): the height it was given, as far as
// the room of both (`room`) leaves the page's plots readable beside the rest of the plots'
// panel (`besidePlots`: tool bar, read-outs); never below its least. A panel given its
// height on a larger screen gives way on a smaller one, rather than the plots.
std::int32_t AuxPanelHeight(std::int32_t given, std::int32_t room, std::int32_t besidePlots,
                            std::int32_t plotsPerScreen);

// Positions in the series box of check box i of n, in a box W pixels wide holding `columns`
// boxes a row (all n in one row unless told): the row and the lefts within it.
struct SeriesBoxPlace {
    std::int32_t Row = 0;
    std::int32_t BoxLeft = 0;
    std::int32_t SwatchLeft = 0;
    std::int32_t LabelLeft = 0;
};
SeriesBoxPlace SeriesCheckBoxPlace(std::int32_t index, std::int32_t count, std::int32_t boxWidth,
                                   std::int32_t columns = 0);
// The boxes a row of a series box W pixels wide holds when each needs `share` pixels (box,
// name and gap): all n where they fit, else as few rows as hold them, filled evenly.
std::int32_t SeriesColumns(std::int32_t count, std::int32_t boxWidth, std::int32_t share);
// The rows those boxes take.
std::int32_t SeriesRows(std::int32_t count, std::int32_t columns);

}  // namespace MultiplotLayout

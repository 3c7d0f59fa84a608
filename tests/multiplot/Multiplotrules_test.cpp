#include "multiplot/Multiplotrules.h"

#include <gtest/gtest.h>

using namespace MultiplotLayout;

TEST(MultiplotPaging, GoToPlotKeepsOrRebuildsThePage)
{
    struct Case {
        Page from;
        std::int32_t target;
        bool rebuild;
        std::int32_t first;
    };
    const Case cases[] = {
        {{10, 3, 7, 9}, 9, true, 7},   // the current plot again: rebuilt as 7..9
        {{10, 4, 0, 0}, 7, true, 4},   // Page Down target: bottom of the new page
        {{10, 4, 4, 7}, 9, true, 6},   // last plot: the page stays inside the plots
        {{10, 4, 4, 7}, 0, true, 0},   // Page Up target above the page: top of the new page
        {{10, 4, 0, 2}, 0, false, 0},  // on the page above the current plot: highlight only
        {{10, 4, 0, 2}, 3, false, 0},  // on the page below
        {{10, 4, 4, 5}, 3, true, 3},   // just above the page
        {{3, 3, 0, 0}, 2, false, 0},
        {{1, 1, 0, 0}, 0, true, 0},
    };
    for (const Case& c : cases) {
        const PageMove move = GoToPlot(c.from, c.target);
        EXPECT_EQ(move.Rebuild, c.rebuild) << c.target;
        EXPECT_EQ(move.Next.FirstShownPlot, c.first) << c.target;
        EXPECT_EQ(move.Next.CurrentPlot, c.target);
    }
    EXPECT_FALSE(IsPlotIndex({10, 4, 0, 0}, -1));
    EXPECT_FALSE(IsPlotIndex({10, 4, 0, 0}, 10));
}

TEST(MultiplotPaging, CommandTargetsAndButtons)
{
    // Page Down twice from 0..3 of 10: plot 7 (page 4..7), then plot 9; Page Up from 4..7: plot 0.
    EXPECT_EQ(PageDownTarget({10, 4, 0, 0}), 7);
    EXPECT_EQ(PageDownTarget({10, 4, 4, 7}), 9);
    EXPECT_EQ(PageUpTarget({10, 4, 4, 7}), 0);
    EXPECT_EQ(PageUpTarget({10, 3, 7, 9}), 4);
    EXPECT_EQ(PlotUpTarget({10, 3, 7, 9}), 8);
    EXPECT_EQ(PlotDownTarget({10, 3, 7, 8}), 9);

    struct Case {
        Page page;
        NavigationButtons buttons;
    };
    const Case cases[] = {
        {{10, 4, 0, 0}, {false, true, false, true}},
        {{10, 4, 6, 9}, {true, false, true, false}},
        {{10, 4, 4, 5}, {true, true, true, true}},
        {{4, 4, 0, 1}, {true, true, false, false}},  // one page: no paging
        {{1, 1, 0, 0}, {false, false, false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NavigationStates(c.page), c.buttons) << c.page.CurrentPlot;
}

TEST(MultiplotPaging, PageSizes)
{
    EXPECT_EQ(ClampPlotsPerScreen(4, 2), 2);
    EXPECT_EQ(ClampPlotsPerScreen(0, 10), 1);
    EXPECT_EQ(ClampPlotsPerScreen(-3, 10), 1);
    EXPECT_EQ(ClampPlotsPerScreen(25, 40), 10);

    // Ten per screen with four plots: four.
    EXPECT_EQ(SetPlotsPerScreen({4, 2, 2, 3}, 10), (Page{4, 4, 0, 3}));
    // Smaller pages advance the first plot until the current plot is on the page.
    EXPECT_EQ(SetPlotsPerScreen({10, 5, 0, 4}, 2), (Page{10, 2, 3, 4}));
    // Larger pages stay inside the plots.
    EXPECT_EQ(SetPlotsPerScreen({10, 2, 8, 9}, 4), (Page{10, 4, 6, 9}));

    EXPECT_EQ(PlotHeight(400, 3, false), 132);
    EXPECT_EQ(PlotHeight(400, 3, true), 126);
    EXPECT_EQ(MaxPlotWidth(40), 200);
    EXPECT_EQ(MaxPlotWidth(10000), 32767);
    EXPECT_EQ(MaxPlotWidth(0), 0);
}

// The report below the plots keeps the height it was given where the window leaves the
// page's plots readable; on a smaller screen it gives way first, down to its least.
TEST(MultiplotPaging, ReportBelowThePlotsGivesWayToReadablePlots)
{
    const struct {
        int given, room, besidePlots, plotsPerScreen, height;
    } cases[] = {
        {200, 830, 190, 4, 200},  // a large screen: the report as given
        {400, 755, 190, 4, 241},  // saved on a large screen, opened on 1,280 x 800
        {400, 755, 190, 1, 400},  // one plot a page leaves the report all of it
        {200, 400, 190, 4, LeastAuxPanelHeight},
        {200, 900, 190, 10, LeastAuxPanelHeight},  // ten plots a page never leave room
        {30, 830, 190, 4, LeastAuxPanelHeight},   // never below its least
    };
    for (const auto& c : cases) {
        const int height = AuxPanelHeight(c.given, c.room, c.besidePlots, c.plotsPerScreen);
        EXPECT_EQ(height, c.height) << c.given << " in " << c.room;
        if (height > LeastAuxPanelHeight)
            EXPECT_GE(PlotHeight(c.room - c.besidePlots - height, c.plotsPerScreen, false), ReadablePlotHeight);
    }
}

TEST(MultiplotPaging, SeriesBoxGeometry)
{
    const SeriesBoxPlace first = SeriesCheckBoxPlace(0, 2, 670);
    const SeriesBoxPlace second = SeriesCheckBoxPlace(1, 2, 670);
    EXPECT_EQ(first.BoxLeft, 6);
    EXPECT_EQ(first.SwatchLeft, 2);
    EXPECT_EQ(first.LabelLeft, 25);
    EXPECT_EQ(second.BoxLeft, 294);
    EXPECT_EQ(second.SwatchLeft, 290);
    EXPECT_EQ(second.LabelLeft, 313);
    EXPECT_EQ(first.Row, 0);
    EXPECT_EQ(second.Row, 0);
}

// Series that one row of the box cannot hold go on in rows filled evenly, none past the box.
TEST(MultiplotPaging, SeriesRowsWhereTheWidthRunsOut)
{
    struct Case {
        int count, boxWidth, share, columns, rows;
    };
    for (const Case c : {Case{2, 670, 72, 2, 1}, Case{10, 814, 72, 10, 1}, Case{10, 670, 72, 5, 2},
                         Case{10, 425, 72, 4, 3}, Case{10, 100, 72, 1, 10}, Case{1, 166, 72, 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.count) + " in " + std::to_string(c.boxWidth));
        const int columns = SeriesColumns(c.count, c.boxWidth, c.share);
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(SeriesRows(c.count, columns), c.rows);
        const SeriesBoxPlace last = SeriesCheckBoxPlace(c.count - 1, c.count, c.boxWidth, columns);
        EXPECT_EQ(last.Row, c.rows - 1);
        // Where the names fit at all, the last name ends before the apply panel's place.
        const int nameWidth = c.share - 27;
        if (c.share * columns + 94 <= c.boxWidth)
            EXPECT_LT(last.LabelLeft + nameWidth, c.boxWidth - 49 - 2);
    }
    // The sixth of ten in two rows starts the second row at the left.
    const SeriesBoxPlace sixth = SeriesCheckBoxPlace(5, 10, 670, 5);
    EXPECT_EQ(sixth.Row, 1);
    EXPECT_EQ(sixth.BoxLeft, 6);
}

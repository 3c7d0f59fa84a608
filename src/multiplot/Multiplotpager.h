#pragma once
// The multiplot window's paging commands: going from plot to plot and page to page, and
// the page size.
#include <cstdint>

class QAction;
class TMultiplot;

class MultiplotPager {
public:
    explicit MultiplotPager(TMultiplot& window) : w_(window) { }

    // Makes a plot current: on the page when it is there, else on a page made for it.
    void GoToPlot(std::int32_t plot);
    void SetPlotsPerScreen(std::int32_t n);
    void UpdateNavigationButtons();
    void UpBtnClick();
    void DownBtnClick();
    void PageUpBtnClick();
    void PageDownBtnClick();
    void MainMenuViewPlotsPerScreenClick(QAction* item);
    // The list window's highlight on the current plot.
    void SelectListItem();

private:
    TMultiplot& w_;
};

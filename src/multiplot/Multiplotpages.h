#pragma once
// The multiplot window's paging commands and its colours: going from plot to plot and page
// to page, the page size, and the palette and colour commands.
#include <cstdint>
#include <string>

class QAction;
class QColorDialog;
class QFileDialog;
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

class MultiplotPalette {
public:
    explicit MultiplotPalette(TMultiplot& window) : w_(window) { }

    // Palettes: the series boxes' colours and the named colours.
    bool ReadPalette(const std::string& path);
    void WritePalette(const std::string& path);
    void ViewColourClick(QAction* item);
    void MainMenuOptionsLoadPaletteClick();
    void MainMenuOptionsSavePaletteClick();

    QColorDialog* ColorDialog = nullptr;
    QFileDialog* SaveDialog = nullptr;
    QFileDialog* OpenDialog = nullptr;

private:
    TMultiplot& w_;
};

#pragma once
// A multiplot window's plot set without its widgets: the record it was built from, the
// plot records, the sample arrays with what the record left out filled in, the colours,
// and which plots the page shows.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "multiplot/Multiplotrules.h"
#include "plot/Multiplotdefinitions.h"
#include "plot/Multiplotparms.h"

class MultiplotModel {
public:
    // Takes a plot set in: names trimmed, absent X values (0, 1, 2, ...), X starts and
    // statuses (3) made in a copy of the arrays so the builder's record stays as handed over,
    // every plot record at its defaults, the first page and the colours of the palette
    // choice. Returns the problem of an unsound record (and takes nothing), else "".
    std::string Load(const multiplot_parms_struct& record);
    // The stored settings over the record's: placement, page size, list, palette file.
    void ReadSettings(const ScreenWorkArea& workArea);
    // The page size of the settings, inside 1..10 and the plot count.
    void StartPage();
    // The attribute file's scales, series and overlays; overlay lists as long as the plot
    // count are dropped. True when the file held this plot set.
    bool LoadAttributes();
    void SaveAttributes();

    MultiplotLayout::Page Page() const;
    // The page and current plot taken from plain values.
    void SetPage(const MultiplotLayout::Page& page);
    MultiplotLayout::NavigationButtons Navigation() const;
    // The widest a zoom may make the plots.
    std::int32_t MaxPlotWidth() const;

    // Plot set.
    multiplot_parms_struct Parms;
    // The window's placement at the size it was saved (Parms.Window is kept inside the
    // work area): where the window is asked to open.
    win_parms_struct StoredWindow;
    MultiplotData Data;
    std::shared_ptr<MultiplotArrays> Arrays;  // the sample arrays of the plot set
    std::int32_t PlotCount = 0;
    std::int32_t SeriesCount = 0;
    std::int32_t MaxPointCount = 0;
    double XEnd = 0.0;
    std::vector<std::vector<PlotSpec>> PlotSpecs;
    std::vector<std::vector<shot_summary_struct>> Points;
    bool CommonX = false;
    bool ShotLabels = false;
    bool TextLabels = false;
    bool RangeMode = false;
    std::shared_ptr<std::int32_t> OpenCount;
    std::vector<std::int32_t> ComparisonPartners;
    MultiplotColourTable Colours{};
    bool AttributesLoaded = false;

    // Page and view.
    std::int32_t PlotsPerScreen = 1;
    std::int32_t FirstShownPlot = 0;
    std::int32_t CurrentPlot = 0;
    std::int32_t RawSeries = 10;
    std::int32_t ProcessedSeries = 0;
    std::int32_t PolyDOrder = 5;
    bool XByShot = true;
    std::string XFormat = "%.1f";

private:
    void FillMissingArrays();
    void ResetPlotRecords();
    void ResetColours();
};

#pragma once
#include <Qt>
#include <cstdint>
#include <string>
#include <vector>

#include "plot/Multiplotdefinitions.h"

// What a plot reads of, and calls on, its window.
class SinglePlotHost {
public:
    // The window's view switches that drawing and the cursor read.
    struct ViewSwitches {
        bool GridLines = false;
        bool PlotNames = true;
        bool Markers = true;
        bool PlotPoints = false;
        bool PlotNominal = false;
        bool XByShot = true;
        bool RangeMode = false;
        bool MirrorNominal = false;
        bool CursorVertical = true;
        bool CursorHorizontal = false;
    };

    virtual ~SinglePlotHost() = default;

    virtual const MultiplotColourTable& Colours() const = 0;
    virtual ViewSwitches Switches() const = 0;
    virtual std::int32_t CurrentPlot() const = 0;
    virtual const std::vector<std::string>& PlotNames() const = 0;
    virtual const std::vector<std::string>& SeriesNames() const = 0;

    // Activating a plot: deactivate the current plot, make `plot` current and refresh the
    // legend when it is shown ...
    virtual void ActivatePlot(std::int32_t plot) = 0;
    // ... then, once its frame is drawn: select its scale mode, run the scale handler and
    // mark its series.
    virtual void PlotActivated(std::int32_t plot) = 0;
    virtual void SetMousePlot(std::int32_t plot) = 0;

    virtual void PlotMouseMove(std::int32_t plot, int x, int y) = 0;
    virtual void PlotMouseDown(std::int32_t plot, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                               int y) = 0;
    virtual void PlotMouseUp(std::int32_t plot, Qt::KeyboardModifiers shift, int x, int y) = 0;
    virtual void PlotMouseLeave() = 0;
    virtual void EditPopupMenuPlotZoomOutClick() = 0;

    // Reset: the plot's entries of the window's overlay lists and comparison partners.
    virtual void ClearPlotEdits(std::int32_t plot) = 0;
};

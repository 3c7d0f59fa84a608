/*
 * Adapts a TMultiplot window to the SinglePlotHost interface that every plot calls back through.
 * Reads of colours, view switches, names and the current plot go straight to the window's model,
 * menus and tool buttons, so nothing is cached. The plots' mouse events are passed on to the
 * window's cursor handler. The adapter holds only a reference to the window, so the window must
 * outlive it. ActivatePlot moves the model's current plot and unhighlights the old one, while
 * PlotActivated brings the scale combo and the series box in line with the activated plot.
 */
#pragma once
// What the plots of a multiplot window read of it and call on it.
#include <QAction>
#include <QComboBox>
#include <QSignalBlocker>
#include <QToolButton>

#include "multiplot/MultiplotForm.h"
#include "plot/Singleplot.h"

class TMultiplot::PlotHost : public SinglePlotHost {
public:
    explicit PlotHost(TMultiplot& window) : w_(window) {}

    const MultiplotColourTable& Colours() const override { return w_.Model.Colours; }
    // Built afresh on each call from the menu checks, tool buttons and model, so a plot sees the
    // controls as they are at that moment.
    ViewSwitches Switches() const override
    {
        ViewSwitches v;
        v.GridLines = w_.Menus.MainMenuViewGridLines->isChecked();
        v.PlotNames = w_.Menus.MainMenuViewPlotNames->isChecked();
        v.Markers = w_.Menus.MainMenuViewMarkers->isChecked();
        v.PlotPoints = w_.Tools.PlotPointsBtn->isChecked();
        v.PlotNominal = w_.Tools.NominalBtn->isChecked();
        v.XByShot = w_.Model.XByShot;
        v.RangeMode = w_.Model.RangeMode;
        v.MirrorNominal = w_.Model.Parms.MirrorNominal;
        v.CursorVertical = w_.Menus.MainMenuViewCursorVertical->isChecked();
        v.CursorHorizontal = w_.Menus.MainMenuViewCursorHorizontal->isChecked();
        return v;
    }
    std::int32_t CurrentPlot() const override { return w_.Model.CurrentPlot; }
    const std::vector<std::string>& PlotNames() const override { return w_.Model.Data.PlotNames; }
    const std::vector<std::string>& SeriesNames() const override { return w_.Model.Data.SeriesNames; }

    void ActivatePlot(std::int32_t plot) override
    {
        // Only a different plot that still has a widget is unhighlighted; activating the current
        // plot again leaves it alone, and a plot off the page has no widget to update.
        if (w_.Model.CurrentPlot != plot && w_.IsShownPlot(w_.Model.CurrentPlot))
            w_.Plots[static_cast<std::size_t>(w_.Model.CurrentPlot)]->SetActive(false);
        w_.Model.CurrentPlot = plot;
        if (w_.LegendShown)
            w_.ShowLegend();
    }
    void PlotActivated(std::int32_t plot) override
    {
        // The plot records are indexed without a range check, so the plot must be a valid record
        // index.
        const std::int32_t mode = w_.Model.Data.Plots[static_cast<std::size_t>(plot)].Attributes.ScaleBy;
        {
            // Blocks the combo's signals so that setting the index emits no change signal; the
            // scale is then applied once, through SelectScaleClick.
            const QSignalBlocker quiet(w_.InfoPanel.ScaleBy);
            w_.InfoPanel.ScaleBy->setCurrentIndex(mode);
        }
        w_.SelectScaleClick();
        w_.SelectSeries(plot);
    }
    void SetMousePlot(std::int32_t plot) override { w_.MousePlot = plot; }

    void PlotMouseMove(std::int32_t plot, int x, int y) override { w_.Cursor.PlotMouseMove(plot, x, y); }
    void PlotMouseDown(std::int32_t plot, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override
    {
        w_.Cursor.PlotMouseDown(plot, button, shift, x, y);
    }
    void PlotMouseUp(std::int32_t plot, Qt::KeyboardModifiers shift, int x, int y) override
    {
        w_.Cursor.PlotMouseUp(plot, shift, x, y);
    }
    void PlotMouseLeave() override { w_.Cursor.PlotMouseLeave(); }
    void EditPopupMenuPlotZoomOutClick() override { w_.EditPopupMenuPlotZoomOutClick(); }
    // With the overlays gone and the partner set to -1, which RepaintPlots reads as no comparison,
    // the plot is left drawing only its own series.
    void ClearPlotEdits(std::int32_t plot) override
    {
        w_.Model.Data.Overlays[static_cast<std::size_t>(plot)].clear();
        w_.Model.ComparisonPartners[static_cast<std::size_t>(plot)] = -1;
    }

private:
    TMultiplot& w_;
};

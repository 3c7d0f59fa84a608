// The plot widgets of the shown page: made from the plot records, redrawn with their
// overlays, activated and freed; and what the plots read of the window.
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QTimer>
#include <QToolButton>

#include "framework/app/Messageservice.h"
#include "framework/gui/Guimediators.h"
#include "multiplot/MultiplotForm.h"
#include "multiplot/Multiplotplothost.h"
#include "plot/Singleplot.h"

// Both must exist before RepaintPlots or RedrawPlot run, because those use Host and HintMediator.
void TMultiplot::CreatePlotHost()
{
    Host = std::make_unique<PlotHost>(*this);
    HintMediator = std::make_unique<Gui::HintWindowMediator>(this);
}

// Plots that were freed leave null slots in Plots, so a valid index alone does not make a plot
// shown.
bool TMultiplot::IsShownPlot(std::int32_t plot) const
{
    return plot >= 0 && plot < Model.PlotCount && Plots[static_cast<std::size_t>(plot)] != nullptr;
}

// RawMinusProcessed is always off here; only the four tool buttons choose the derived series.
DerivedSeriesFlags TMultiplot::GetDerivedSeriesFlags() const
{
    DerivedSeriesFlags flags;
    flags.ROC = Tools.ROCBtn->isChecked();
    flags.Acc = Tools.AccBtn->isChecked();
    flags.Delta = Tools.DeltaBtn->isChecked();
    flags.PolyD = Tools.PolyDeltaBtn->isChecked();
    flags.RawMinusProcessed = false;
    return flags;
}

// Makes a SinglePlot for the plot record and loads it with the window's arrays, shot list, specs,
// margins and overlay state. An offscreen plot has no parent canvas and has Printing set; it is
// returned once its derived series and stats exist, as RedrawPlot's overlay copies need. An
// onscreen plot is also sized, placed at pixel row top, given its ordinate and shown.
SinglePlot* TMultiplot::RepaintPlots(std::int32_t plot, std::int32_t top, bool offscreen, bool overlay)
{
    auto* p =
        new SinglePlot(Host.get(), &Model.Data.Plots[static_cast<std::size_t>(plot)], offscreen ? nullptr : PlotCanvas);
    SinglePlotModel& m = p->Model();
    m.BindArrays(Model.Arrays, plot, Model.SeriesCount);
    // With a common X, every plot shares the first shot list and X start, and its data range ends
    // at XEnd. Otherwise a plot with no list of its own gets an empty one.
    if (Model.CommonX) {
        m.ShotList = Model.Points.front();
        m.XOffset = Model.Arrays->XStarts.front();
        m.Scale.DataXmax = Model.XEnd;
    } else {
        m.ShotList = static_cast<std::size_t>(plot) < Model.Points.size() ? Model.Points[static_cast<std::size_t>(plot)]
                                                                          : std::vector<shot_summary_struct>();
    }
    // The plot starts unzoomed, with the shown X maximum equal to the data maximum.
    m.Scale.Xmax = m.Scale.DataXmax;
    if (static_cast<std::size_t>(plot) < Model.PlotSpecs.size())
        m.PlotSpecs = Model.PlotSpecs[static_cast<std::size_t>(plot)];
    m.Scale.LeftMargin = LeftMargin;
    m.Scale.RightMargin = RightMargin;
    m.Scale.TopMargin = TopMargin;
    m.Scale.BottomMargin = BottomMargin;
    m.Scale.PixelOffsetX = 0;
    m.Scale.PixelOffsetY = 0;
    m.Printing = offscreen;
    m.OverlayNumber = 0;
    m.OverlayList = Model.Data.Overlays[static_cast<std::size_t>(plot)];
    // An overlay copy never computes a comparison of its own.
    m.ComparisonPartner = overlay ? -1 : Model.ComparisonPartners[static_cast<std::size_t>(plot)];
    m.RawSeries = Model.RawSeries;
    m.ProcessedSeries = Model.ProcessedSeries;
    m.DPolyOrder = Model.PolyDOrder;
    p->ResizeStats(Model.SeriesCount);
    m.XZoomed = false;
    m.YZoomed = false;
    m.Flags = GetDerivedSeriesFlags();
    if (m.ComparisonPartner != -1)
        p->ComputeComparison();
    p->ApplyDerivedSeries(false);
    p->ComputeAllSeriesStats();
    if (offscreen)
        return p;
    p->SetPlotSize(PlotWidth, PlotHeight);
    p->move(0, top);
    p->PlaceOrdinate(OrdinatePanel, top, OrdinatePanel->width());
    p->show();
    m.ZoomX1 = m.ZoomY1 = 0;
    m.EditLine = false;
    m.Repainted = false;
    return p;
}

// Repaints a shown plot in place. It clears the plot to the background colour and sets its
// highlight. It then draws the selected series with the reference series last, followed by each
// overlay's series over the same axes, and then the nominal specs. Last, it refreshes the info
// panel when the plot is the current one.
void TMultiplot::RedrawPlot(std::int32_t plot)
{
    if (!IsShownPlot(plot))
        return;
    SinglePlot& p = *Plots[static_cast<std::size_t>(plot)];
    SinglePlotModel& m = p.Model();
    Gui::Canvas& c = p.Canvas();
    c.SetClipRect(0, 0, PlotWidth, PlotHeight);
    c.SetBrushColour(Model.Colours[BackgroundColour]);
    c.SetBrushStyle(Gui::BrushStyle::Solid);
    c.FillRect(0, 0, PlotWidth, PlotHeight);
    if (Gui::Canvas* ordinate = p.OrdinateCanvas())
        ordinate->FillRect(0, 0, p.OrdinateImage().width(), p.OrdinateImage().height());
    p.SetActive(plot == Model.CurrentPlot);

    // Overlay copies live only here: their arrays and ranges, never a picture.
    const std::vector<std::int32_t>& overlays = m.OverlayList;
    // Each overlay is built offscreen only to lend its samples. Its stats are merged into this
    // plot's, series by series up to the shorter list, before Redraw runs.
    std::vector<std::unique_ptr<SinglePlot>> copies;
    for (const std::int32_t other : overlays) {
        // Overlay indices outside the plot count are skipped without a message.
        if (other < 0 || other >= Model.PlotCount)
            continue;
        copies.emplace_back(RepaintPlots(other, plot * PlotHeight, true, true));
        for (std::size_t i = 0; i < m.Stats.size() && i < copies.back()->Model().Stats.size(); ++i)
            m.Stats[i].MergeMinMax(copies.back()->Model().Stats[i]);
    }
    p.Redraw();
    c.ClearClip();

    // The data area between the margins. It is applied again before each overlay pass, so every
    // pass is clipped to the same area.
    const auto clipToArea = [&] {
        c.SetClipRect(LeftMargin, TopMargin, PlotWidth - RightMargin + 1, PlotHeight - BottomMargin + 1);
    };
    clipToArea();
    const single_plot_parms_struct& record = Model.Data.Plots[static_cast<std::size_t>(plot)];
    const std::vector<std::int32_t>& selected = record.Attributes.SelectedSeries;
    // The reference series is held back in the loop and drawn after the others, so it is painted
    // on top. It is drawn only when it is among the selected series.
    bool referenceListed = false;
    for (const std::int32_t series : selected) {
        if (series == record.ReferenceSeries)
            referenceListed = true;
        else if (m.IsSeries(series))
            p.DrawSeries(series);
    }
    if (referenceListed && m.IsSeries(record.ReferenceSeries))
        p.DrawSeries(record.ReferenceSeries);

    if (!copies.empty()) {
        // Each overlay pass swaps the copy's current samples into this plot's model, with
        // OverlayNumber 1, 2 and so on. Afterwards the plot's own samples come back and
        // OverlayNumber returns to 0. Overlay passes draw the selected series in list order, with
        // no reference series moved last.
        const PlotSampleView kept = m.SaveCurrent();
        for (std::size_t j = 0; j < copies.size(); ++j) {
            m.OverlayNumber = static_cast<std::int32_t>(j) + 1;
            m.SetCurrent(copies[j]->Model().Current);
            clipToArea();
            for (const std::int32_t series : selected)
                if (m.IsSeries(series))
                    p.DrawSeries(series);
        }
        m.SetCurrent(kept);
        m.OverlayNumber = 0;
    }
    // The copies are freed once their samples have been drawn.
    copies.clear();
    if (Tools.NominalBtn->isChecked())
        p.DrawPlotSpecs();
    c.ClearClip();
    if (plot == Model.CurrentPlot)
        UpdateInfoPanel(plot, true);
    HintMediator->Hide();
    m.EditLine = false;
    m.Repainted = true;
    Cursor.PopupShown = false;
    p.update();
    if (QWidget* ordinate = p.OrdinateView())
        ordinate->update();
    // A new range can bring wider labels: the page is made again beside a wider panel.
    if (!makingPage_ && p.OrdinateTextWidth() > OrdinatePanel->width())
        Clock->start();
}

// A plot with a widget is highlighted; a plot without one only becomes the model's current plot.
void TMultiplot::ActivateShownPlot(std::int32_t plot)
{
    if (IsShownPlot(plot))
        Plots[static_cast<std::size_t>(plot)]->SetActive(true);
    else
        Model.CurrentPlot = plot;
}

// Disposes of the widget and nulls its slot, so IsShownPlot reports the plot as not shown. The
// index must lie within Plots.
void TMultiplot::FreePlot(std::int32_t plot)
{
    if (SinglePlot* p = Plots[static_cast<std::size_t>(plot)])
        p->Dispose();
    Plots[static_cast<std::size_t>(plot)] = nullptr;
}

// Checks only the plots of the shown page and shows at most one error, however many fits failed.
void TMultiplot::ReportFailedFits()
{
    for (std::int32_t i = 0; i < Model.PlotsPerScreen; ++i) {
        const std::int32_t plot = Model.FirstShownPlot + i;
        if (IsShownPlot(plot) && Plots[static_cast<std::size_t>(plot)]->Model().PolyDFitFailed()) {
            App::ShowErrorMessage("Singular matrix");
            return;
        }
    }
}

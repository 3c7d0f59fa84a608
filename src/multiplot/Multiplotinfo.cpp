// The info panel, the scale and series controls, colours, the legend link, the view and
// option menus and the tool bar's display switches.
#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QKeyEvent>
#include <QWheelEvent>

#include "framework/app/Messageservice.h"
#include "framework/gui/Dialogform.h"
#include "framework/gui/Dialogutils.h"
#include "framework/gui/Graphicsutils.h"
#include "framework/gui/Modalseam.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "multiplot/MultiplotForm.h"
#include "multiplot/Multiplotcontrols.h"
#include "multiplot/Multiplotseries.h"
#include "plot/PlotLegendForm.h"
#include "plot/Singleplot.h"

namespace {

const char* const HotkeyNames[4] = {"Delete Above", "Delete Between", "Delete Below", "Toggle Obs Use"};

// Sets the Window role of a copy of the widget's palette. The plot canvas and plot box fill with
// that colour, and the active-colour swatch paints its circle with it.
void SetBackground(QWidget* widget, std::uint32_t colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Gui::FromColourValue(colour));
    widget->setPalette(palette);
}

}  // namespace

// Several buttons share one handler. Each lambda passes its own button as the sender, so the
// handler can tell an "All" press from a "Select" press; any other sender acts on the current plot
// only.
void TMultiplot::ConnectControls()
{
    connect(InfoPanel.ScaleBy, &QComboBox::activated, this, [this] { SelectScaleClick(); });
    connect(InfoPanel.ApplyScaleSelectedBtn, &QPushButton::clicked, this,
            [this] { ApplyScaleBtnClick(InfoPanel.ApplyScaleSelectedBtn); });
    connect(InfoPanel.ApplyScaleAllBtn, &QPushButton::clicked, this,
            [this] { ApplyScaleBtnClick(InfoPanel.ApplyScaleAllBtn); });
    // Pressing Return in any of the three scale edits applies the scale to the current plot only,
    // because ScaleByValueKeyPress passes a null sender, which never matches the All button.
    for (QLineEdit* edit : {InfoPanel.ScaleByValue, InfoPanel.ScaleMin, InfoPanel.ScaleMax})
        connect(edit, &QLineEdit::returnPressed, this, [this] { ScaleByValueKeyPress(); });
    connect(InfoPanel.ApplySeriesAllBtn, &QPushButton::clicked, this,
            [this] { ApplySeriesSelectedBtnClick(InfoPanel.ApplySeriesAllBtn); });
    connect(Menus.MainMenuViewColour, &QMenu::triggered, this,
            [this](QAction* item) { Palette.ViewColourClick(item); });
    connect(Menus.MainMenuOptionsLoadPalette, &QAction::triggered, this,
            [this] { Palette.MainMenuOptionsLoadPaletteClick(); });
    connect(Menus.MainMenuOptionsSavePalette, &QAction::triggered, this,
            [this] { Palette.MainMenuOptionsSavePaletteClick(); });
    connect(Menus.MainMenuOptionsHotkeys, &QMenu::triggered, this,
            [this](QAction* item) { MainMenuOptionsHotkeysClick(item); });
    connect(Menus.MainMenuOptionsMouseWheel, &QMenu::triggered, this,
            [this](QAction* item) { MainMenuOptionsMouseWheelPlotUpDownClick(item); });
    connect(Menus.MainMenuViewZoomFactor, &QAction::triggered, this, [this] { Zoomer.MainMenuViewZoomFactorClick(); });
    connect(Menus.MainMenuViewGridLines, &QAction::triggered, this, [this] { MainMenuViewGridLinesClick(); });
    connect(Menus.MainMenuViewCursor, &QMenu::triggered, this,
            [this](QAction* item) { MainMenuViewCursorClick(item); });
    connect(Menus.MainMenuViewPlotNames, &QAction::triggered, this, [this] { MainMenuViewPlotNamesClick(); });
    connect(Menus.MainMenuViewMarkers, &QAction::triggered, this, [this] { MainMenuViewMarkersClick(); });
    connect(Menus.MainMenuViewLayoutHorizontal, &QAction::triggered, this,
            [this] { MainMenuViewLayoutHorizontalClick(); });
    connect(Splitter, &QSplitter::splitterMoved, this, [this] { SplitterMoved(); });
    connect(Tools.Shot_TimeBtn, &QToolButton::clicked, this, [this] { Shot_TimeBtnClick(); });
    connect(Tools.PlotPointsBtn, &QToolButton::clicked, this, [this] { PlotPointsBtnClick(); });
    connect(Tools.NominalBtn, &QToolButton::clicked, this, [this] { NominalBtnClick(); });
    // The four derived-series buttons share ROCDeltaBtnClick. Each lambda captures its own button
    // so the handler knows which one was pressed.
    for (QToolButton* button : {Tools.DeltaBtn, Tools.ROCBtn, Tools.AccBtn, Tools.PolyDeltaBtn})
        connect(button, &QToolButton::clicked, this, [this, button] { ROCDeltaBtnClick(button); });
    connect(Tools.DPolyOrderUpDown, &QSpinBox::valueChanged, this,
            [this](int value) { DPolyOrderUpDownChangingEx(value); });
    // The filter goes on the spin box and on each of its widget children, such as its arrows and
    // editor. A mouse release on any of them then reaches eventFilter, which matches either the
    // spin box or a direct child of it.
    Tools.DPolyOrderUpDown->installEventFilter(this);
    for (QObject* child : Tools.DPolyOrderUpDown->children())
        if (child->isWidgetType())
            child->installEventFilter(this);
    connect(Tools.ZoomWindowBtn, &QToolButton::clicked, this, [this] { Zoomer.ZoomWindowBtnClick(); });
}

// An out-of-range plot leaves the panel untouched. A plot that is in range but not shown, or a
// call with show false, still gets its name written, while its statistics fields are cleared.
void TMultiplot::UpdateInfoPanel(std::int32_t plot, bool show)
{
    if (plot < 0 || plot >= Model.PlotCount)
        return;
    InfoPanel.PlotLabel->setText(QString::fromStdString(Model.Data.PlotNames[static_cast<std::size_t>(plot)]));
    if (!show || !IsShownPlot(plot)) {
        InfoPanel.Mean->clear();
        InfoPanel.Stdev->clear();
        InfoPanel.SeriesType->clear();
        InfoPanel.InfoNumObs->clear();
        return;
    }
    const SinglePlotModel& m = Plots[static_cast<std::size_t>(plot)]->Model();
    Menus.PlotZoomOut1->setEnabled(m.XZoomed || m.YZoomed);
    // Cursor.ValuePlot records which plot the Value read-out belongs to. On a change of plot,
    // Info5 is read as the point index; if that text is not an integer, the read-out is cleared.
    if (plot != Cursor.ValuePlot) {
        // Another plot: its own value at the point read out last, never the last plot's.
        bool number = false;
        const int index = InfoPanel.Info5->text().toInt(&number);
        InfoPanel.Ycoord->setText(number ? Cursor.ValueText(plot, index) : QString());
        Cursor.ValuePlot = plot;
    }
    // The reference series may be negative or beyond SeriesCount. In that case the series name is
    // empty and the swatch gets colour value 0.
    const std::int32_t r = Model.Data.Plots[static_cast<std::size_t>(plot)].ReferenceSeries;
    const std::string name =
        r >= 0 && r < Model.SeriesCount ? Model.Data.SeriesNames[static_cast<std::size_t>(r)] : std::string();
    InfoPanel.SeriesType->setText(QString::fromStdString(MultiplotControls::SeriesTypeText(m.Flags, name)));
    SetBackground(InfoPanel.ActiveColour,
                  r >= 0 && r < Model.SeriesCount ? Model.Colours[static_cast<std::size_t>(r)] : 0);
    InfoPanel.ActiveColour->update();
    // Stats is indexed by series number, so the mean and stdev shown are those of the reference
    // series.
    if (r >= 0 && static_cast<std::size_t>(r) < m.Stats.size()) {
        const SeriesStatValues& stats = m.Stats[static_cast<std::size_t>(r)];
        // An absent mean shows nothing rather than the last plot's mean.
        InfoPanel.Mean->setText(stats.mean == NullDoubleValue ? QString()
                                                              : QString::fromStdString(m.FormatValue(stats.mean)));
        InfoPanel.Stdev->setText(QString::fromStdString(Utils::FormatFixedDot(stats.standardDeviation, 3)));
    } else {
        InfoPanel.Mean->clear();
        InfoPanel.Stdev->clear();
    }
    InfoPanel.InfoNumObs->setText(QString::number(m.SampleCount));
    // A partner in range shows as "Vs" and its name; any other value clears both labels.
    const std::int32_t partner = Model.ComparisonPartners[static_cast<std::size_t>(plot)];
    if (partner >= 0 && partner < Model.PlotCount) {
        InfoPanel.Label0->setText("Vs");
        InfoPanel.Info0->setText(QString::fromStdString(Model.Data.PlotNames[static_cast<std::size_t>(partner)]));
    } else {
        InfoPanel.Label0->clear();
        InfoPanel.Info0->clear();
    }
}

// Nothing happens while Building is set, so filling the combo does not rewrite the edits. The
// combo indexes past the series select the mode: with SeriesCount 4, index 5 is min/max, 6 is mean
// ±, 7 is nominal ±, and indexes 0 to 4 hide the value panel. The min/max panel sits inside the
// value panel, so both must be shown.
void TMultiplot::SelectScaleClick()
{
    if (Building || Model.CurrentPlot < 0 || Model.CurrentPlot >= Model.PlotCount)
        return;
    TWaitCursor wait;
    const std::int32_t mode = InfoPanel.ScaleBy->currentIndex();
    const single_plot_attribute_struct& a = Model.Data.Plots[static_cast<std::size_t>(Model.CurrentPlot)].Attributes;
    const auto text = [](float v) { return QString::fromStdString(MultiplotControls::ScaleEditText(v)); };
    if (mode == Model.SeriesCount + 1) {
        InfoPanel.ScaleMin->setText(text(a.ScaleMin));
        InfoPanel.ScaleMax->setText(text(a.ScaleMax));
        InfoPanel.ScaleByValueLabel->clear();
        InfoPanel.ScaleByValue->hide();
        InfoPanel.ScaleMaxMinPanel->show();
        InfoPanel.ScaleValuePanel->show();
    } else if (mode == Model.SeriesCount + 2 || mode == Model.SeriesCount + 3) {
        const bool mean = mode == Model.SeriesCount + 2;
        InfoPanel.ScaleByValueLabel->setText(mean ? "Mean \u00B1" : "Nominal \u00B1");
        InfoPanel.ScaleByValue->setText(text(mean ? a.MeanRange : a.NominalRange));
        InfoPanel.ScaleByValue->show();
        InfoPanel.ScaleMaxMinPanel->hide();
        InfoPanel.ScaleValuePanel->show();
    } else {
        InfoPanel.ScaleValuePanel->hide();
    }
}

// The scale fields start from a copy of the current plot's attributes, so fields the chosen mode
// does not edit keep the current plot's values. copyScale then writes only these six fields into
// each target, leaving series selection and other attributes alone.
void TMultiplot::ApplyScaleBtnClick(QObject* sender)
{
    if (Model.CurrentPlot < 0 || Model.CurrentPlot >= Model.PlotCount)
        return;
    single_plot_attribute_struct scale = Model.Data.Plots[static_cast<std::size_t>(Model.CurrentPlot)].Attributes;
    scale.ScaleBy = InfoPanel.ScaleBy->currentIndex();
    const auto number = [](const QLineEdit* edit) {
        return static_cast<float>(MultiplotControls::LeadingNumber(edit->text().toStdString()));
    };
    // OrderedMinMax puts the two numbers in order. Entering Min 50 and Max 10 stores 10 and 50,
    // and because Swapped is set the edits are rewritten to show the stored order.
    if (scale.ScaleBy == Model.SeriesCount + 1) {
        const MultiplotControls::MinMax limits =
            MultiplotControls::OrderedMinMax(number(InfoPanel.ScaleMin), number(InfoPanel.ScaleMax));
        scale.ScaleMin = limits.Min;
        scale.ScaleMax = limits.Max;
        if (limits.Swapped) {
            InfoPanel.ScaleMin->setText(QString::fromStdString(MultiplotControls::ScaleEditText(limits.Min)));
            InfoPanel.ScaleMax->setText(QString::fromStdString(MultiplotControls::ScaleEditText(limits.Max)));
        }
    } else if (scale.ScaleBy == Model.SeriesCount + 2) {
        scale.MeanRange = number(InfoPanel.ScaleByValue);
    } else if (scale.ScaleBy == Model.SeriesCount + 3) {
        scale.NominalRange = number(InfoPanel.ScaleByValue);
    }
    const auto copyScale = [&scale](single_plot_attribute_struct& target) {
        target.ScaleBy = scale.ScaleBy;
        target.ScaleMin = scale.ScaleMin;
        target.ScaleMax = scale.ScaleMax;
        target.MeanRange = scale.MeanRange;
        target.NominalRange = scale.NominalRange;
        target.Reserved1 = scale.Reserved1;
    };
    // "All" copies the scale into every plot, not only those on screen, but redraws only the shown
    // ones.
    if (sender == InfoPanel.ApplyScaleAllBtn) {
        for (single_plot_parms_struct& plot : Model.Data.Plots)
            copyScale(plot.Attributes);
        RedrawShownPlots();
    } else {
        copyScale(Model.Data.Plots[static_cast<std::size_t>(Model.CurrentPlot)].Attributes);
        TWaitCursor wait;
        RedrawPlot(Model.CurrentPlot);
    }
}

void TMultiplot::ScaleByValueKeyPress() { ApplyScaleBtnClick(nullptr); }

// The selection is built from each box's Selected flag rather than its checked state, in the order
// of SeriesCheckBoxes. SeriesBoxClicked refreshes those flags before calling here.
void TMultiplot::ApplySeriesSelectedBtnClick(QObject* sender)
{
    if (Model.CurrentPlot < 0 || Model.CurrentPlot >= Model.PlotCount)
        return;
    std::vector<std::int32_t> selected;
    for (const MultiplotSeriesCheckBox* box : SeriesCheckBoxes)
        if (box->Selected)
            selected.push_back(box->SeriesIndex);
    const std::int32_t reference = Model.Data.Plots[static_cast<std::size_t>(Model.CurrentPlot)].ReferenceSeries;
    // Applied to every plot, the current plot's reference series goes along too. Applied to one
    // plot, that plot's reference is left as ApplySeriesClick set it. UpdateAttributeCounts runs
    // after each change of selection.
    const auto apply = [&](single_plot_parms_struct& plot, bool all) {
        plot.Attributes.SelectedSeries = selected;
        UpdateAttributeCounts(plot.Attributes);
        if (all)
            plot.ReferenceSeries = reference;
    };
    if (sender == InfoPanel.ApplySeriesAllBtn)
        for (single_plot_parms_struct& plot : Model.Data.Plots)
            apply(plot, true);
    else
        apply(Model.Data.Plots[static_cast<std::size_t>(Model.CurrentPlot)], false);
    // All shown plots are redrawn even when one plot changed. SelectSeries then brings the check
    // boxes back in line with the current plot's stored selection.
    RedrawShownPlots();
    SelectSeries(Model.CurrentPlot);
}

// Selected is copied from isChecked for every box before anything else, because
// ApplySeriesSelectedBtnClick reads Selected. The reference history and reference series are
// updated from the clicked box first, then applied to the current plot only through the null
// sender.
void TMultiplot::SeriesBoxClicked(MultiplotSeriesCheckBox* box)
{
    if (Model.CurrentPlot < 0 || Model.CurrentPlot >= Model.PlotCount)
        return;
    TWaitCursor wait;
    for (MultiplotSeriesCheckBox* each : SeriesCheckBoxes)
        each->Selected = each->isChecked();
    single_plot_parms_struct& plot = Model.Data.Plots[static_cast<std::size_t>(Model.CurrentPlot)];
    MultiplotControls::ApplySeriesClick(plot.ReferenceHistory, plot.ReferenceSeries, box->SeriesIndex,
                                        box->isChecked());
    ApplySeriesSelectedBtnClick(nullptr);
    // The info panel is refreshed for the plot under the mouse, and the legend is refreshed only
    // when it is already open.
    UpdateInfoPanel(MousePlot, true);
    if (LegendShown)
        ShowLegend();
}

// Every box is unchecked first, then the stored selection is checked again; series numbers outside
// the boxes are skipped.
void TMultiplot::SelectSeries(std::int32_t plot)
{
    if (plot < 0 || plot >= Model.PlotCount)
        return;
    // Checked states set here are no clicks: SeriesBoxClicked does not run.
    for (MultiplotSeriesCheckBox* box : SeriesCheckBoxes)
        box->setChecked(false);
    for (const std::int32_t series : Model.Data.Plots[static_cast<std::size_t>(plot)].Attributes.SelectedSeries)
        if (series >= 0 && static_cast<std::size_t>(series) < SeriesCheckBoxes.size())
            SeriesCheckBoxes[static_cast<std::size_t>(series)]->setChecked(true);
}

void TMultiplot::EnableEditItems(bool) {}

// A new legend is made when none is shown or the pointer is null. Its Closed signal clears
// LegendShown, so the next call after a close makes a fresh one. activateWindow returns focus to
// this window after the legend is shown.
void TMultiplot::ShowLegend()
{
    if (Model.CurrentPlot < 0 || Model.CurrentPlot >= Model.PlotCount)
        return;
    if (!LegendShown || !Legend) {
        Legend = new TPlotLegend(this);
        connect(Legend, &TPlotLegend::Closed, this, [this] { LegendShown = false; });
    }
    LegendShown = true;
    const std::int32_t reference = Model.Data.Plots[static_cast<std::size_t>(Model.CurrentPlot)].ReferenceSeries;
    Legend->ShowSeries(
        Model.CurrentPlot, Model.Data.Overlays[static_cast<std::size_t>(Model.CurrentPlot)], Model.Data.PlotNames,
        reference >= 0 && reference < Model.SeriesCount ? Model.Colours[static_cast<std::size_t>(reference)] : 0);
    Legend->show();
    activateWindow();
}

// The action's data tag picks the colour. Tags below SeriesCount are series colours; the next six
// map through Named to fixed colour slots. With SeriesCount 4, tag 6 gives Named[2], CursorColour.
// Tags past those six change nothing but still redraw.
void MultiplotPalette::ViewColourClick(QAction* item)
{
    const std::int32_t tag = item->data().toInt();
    // CreateDialogs runs before ColorDialog is used.
    w_.CreateDialogs();
    ColorDialog->setCurrentColor(
        Gui::FromColourValue(tag < w_.Model.SeriesCount ? w_.Model.Colours[static_cast<std::size_t>(tag)] : 0));
    if (Gui::ExecModal(*ColorDialog) != QDialog::Accepted)
        return;
    TWaitCursor wait;
    const std::uint32_t colour = Gui::ToColourValue(ColorDialog->selectedColor());
    static constexpr int Named[6] = {BackgroundColour, GridColour, CursorColour, NominalColour, InterpolationColour,
                                     EditColour};
    if (tag < w_.Model.SeriesCount) {
        w_.Model.Colours[static_cast<std::size_t>(tag)] = colour;
        w_.SeriesCheckBoxes[static_cast<std::size_t>(tag)]->SetColour(colour);
    } else if (tag - w_.Model.SeriesCount < 6) {
        w_.Model.Colours[static_cast<std::size_t>(Named[tag - w_.Model.SeriesCount])] = colour;
    }
    // The background is applied again after any colour change, so a changed BackgroundColour
    // reaches the canvas and plot box.
    SetBackground(w_.PlotCanvas, w_.Model.Colours[BackgroundColour]);
    SetBackground(w_.PlotBox, w_.Model.Colours[BackgroundColour]);
    w_.RedrawShownPlots();
}

// Redraws one slot per screen position from FirstShownPlot, with no check here against PlotCount.
void TMultiplot::RedrawShownPlots()
{
    TWaitCursor wait;
    for (std::int32_t i = 0; i < Model.PlotsPerScreen; ++i)
        RedrawPlot(Model.FirstShownPlot + i);
}

// Each shown plot is freed and made again at its slot's y offset, i * PlotHeight. This is needed
// when an option changes the plot's layout rather than only its drawing. The loop stops at
// PlotCount, so a last screen may hold fewer plots.
void TMultiplot::RemakeShownPlots()
{
    for (std::int32_t i = 0; i < Model.PlotsPerScreen; ++i) {
        const std::int32_t plot = Model.FirstShownPlot + i;
        if (plot >= Model.PlotCount)
            break;
        FreePlot(plot);
        Plots[static_cast<std::size_t>(plot)] = RepaintPlots(plot, i * PlotHeight, false, false);
        RedrawPlot(plot);
    }
}

// Plots are redrawn only when a path was chosen and ReadPalette reports success.
void MultiplotPalette::MainMenuOptionsLoadPaletteClick()
{
    w_.CreateDialogs();
    Gui::PrepareOpenDialog(*OpenDialog, w_.Exporter.DialogStartFolder(), "");
    if (Gui::ExecModal(*OpenDialog) != QDialog::Accepted)
        return;
    const std::string path = Gui::GetDialogFileName(*OpenDialog);
    if (path.empty() || !ReadPalette(path))
        return;
    w_.RedrawShownPlots();
}

void MultiplotPalette::MainMenuOptionsSavePaletteClick()
{
    w_.CreateDialogs();
    Gui::PrepareSaveDialog(*SaveDialog, w_.Exporter.DialogStartFolder(), "");
    if (Gui::ExecModal(*SaveDialog) != QDialog::Accepted)
        return;
    const std::string path = Gui::GetDialogFileName(*SaveDialog);
    if (!path.empty())
        WritePalette(path);
}

// Tags 0 to 3 index both the stored hot key and its prompt title; any other tag is ignored. The
// stored key is one CP1252 character, converted to UTF-8 for the prompt. The answer goes through
// HotKeyAnswer together with the current key.
void TMultiplot::MainMenuOptionsHotkeysClick(QAction* item)
{
    const int tag = item->data().toInt();
    if (tag < 0 || tag > 3)
        return;
    const char current = Model.Parms.HotKeys[tag];
    const DialogResult answer =
        PromptForText(this, HotkeyNames[tag], "Key:", Utils::Cp1252ToUtf8(std::string(1, current)));
    if (answer.Ok)
        Model.Parms.HotKeys[tag] = MultiplotControls::HotKeyAnswer(current, answer.Text1);
}

// Only the triggered action is checked here; nothing else is stored.
void TMultiplot::MainMenuOptionsMouseWheelPlotUpDownClick(QAction* item) { item->setChecked(true); }

void MultiplotZoomer::MainMenuViewZoomFactorClick()
{
    const DialogResult answer = PromptForText(&w_, "Zoom Factor", "Zoom Factor:", Utils::FormatDoubleDot(ZoomFactor));
    if (!answer.Ok)
        return;
    // ZoomFactorAnswer gives an optional value; an empty one leaves ZoomFactor as it was.
    if (const auto factor = MultiplotControls::ZoomFactorAnswer(answer.Text1))
        ZoomFactor = *factor;
}

void TMultiplot::MainMenuViewGridLinesClick() { RedrawShownPlots(); }

void TMultiplot::MainMenuViewCursorClick(QAction*) {}

void TMultiplot::MainMenuViewPlotNamesClick()
{
    TWaitCursor wait;
    // The top margin is 20 with plot names shown and 9 without. Since the margin changes each
    // plot's layout, the plots are remade rather than redrawn.
    TopMargin = Menus.MainMenuViewPlotNames->isChecked() ? 20 : 9;
    RemakeShownPlots();
}

void TMultiplot::MainMenuViewMarkersClick() { RemakeShownPlots(); }

void TMultiplot::MainMenuViewLayoutHorizontalClick()
{
    // AuxPanelAlign 3 means the horizontal layout and 2 the other; SplitterMoved relies on this
    // value to choose which size to store.
    Model.Parms.AuxPanelAlign = Menus.MainMenuViewLayoutHorizontal->isChecked() ? 3 : 2;
    ApplyAuxPanelLayout();
    FormResize();
}

// FormResize runs first. Then the aux panel's width is stored for align 3, or its height
// otherwise.
void TMultiplot::SplitterMoved()
{
    FormResize();
    if (Model.Parms.AuxPanelAlign == 3)
        Model.Parms.AuxPanelWidth = AuxPanel->width();
    else
        Model.Parms.AuxPanelHeight = AuxPanel->height();
}

void TMultiplot::Shot_TimeBtnClick()
{
    // A checked button means the time axis, so XByShot is the opposite of the checked state. The
    // axis label follows the choice.
    Model.XByShot = !Tools.Shot_TimeBtn->isChecked();
    InfoPanel.XLabel->setText(Model.XByShot ? "SP:" : "Secs:");
    RedrawShownPlots();
}

void TMultiplot::PlotPointsBtnClick() { RedrawShownPlots(); }

void TMultiplot::NominalBtnClick() { RedrawShownPlots(); }

void TMultiplot::ROCDeltaBtnClick(QToolButton* sender)
{
    // One group: a button pressed down releases the others; a second click releases it.
    if (sender->isChecked())
        for (QToolButton* other : {Tools.DeltaBtn, Tools.ROCBtn, Tools.AccBtn, Tools.PolyDeltaBtn})
            if (other != sender)
                other->setChecked(false);
    // The polynomial order is taken from the spin box only when the poly-delta button is down.
    if (sender == Tools.PolyDeltaBtn && Tools.PolyDeltaBtn->isChecked())
        Model.PolyDOrder = Tools.DPolyOrderUpDown->value();
    // Two passes are used. The first rebuilds derived series and statistics for every shown plot,
    // clearing its Y zoom and recording the old flag in kept. The second redraws each plot and
    // then restores its Y zoom flag, but only if the plot is still shown. Failed fits are reported
    // once, after all plots.
    TWaitCursor wait;
    std::vector<std::pair<std::int32_t, bool>> kept;
    for (std::int32_t i = 0; i < Model.PlotsPerScreen; ++i) {
        const std::int32_t plot = Model.FirstShownPlot + i;
        if (!IsShownPlot(plot))
            continue;
        SinglePlot& p = *Plots[static_cast<std::size_t>(plot)];
        kept.emplace_back(plot, p.Model().YZoomed);
        p.Model().Flags = GetDerivedSeriesFlags();
        p.Model().DPolyOrder = Model.PolyDOrder;
        p.ApplyDerivedSeries(true);
        p.Model().YZoomed = false;
        p.ComputeAllSeriesStats();
    }
    for (const auto& [plot, yZoomed] : kept) {
        RedrawPlot(plot);
        if (IsShownPlot(plot))
            Plots[static_cast<std::size_t>(plot)]->Model().YZoomed = yZoomed;
    }
    ReportFailedFits();
}

// The button caption shows the order only for values 1 to 25; other values leave the caption as it
// was.
void TMultiplot::DPolyOrderUpDownChangingEx(int newValue)
{
    if (newValue >= 1 && newValue <= 25)
        Tools.PolyDeltaBtn->setText(QString::number(newValue));
}

// On mouse release the derived series are applied again if the poly-delta button is down. A new
// order therefore takes effect when the arrow is let go, not on each valueChanged step.
void TMultiplot::DPolyOrderUpDownMouseUp()
{
    if (Tools.PolyDeltaBtn->isChecked())
        ROCDeltaBtnClick(Tools.PolyDeltaBtn);
}

void MultiplotZoomer::ZoomWindowBtnClick()
{
    w_.Tools.ZoomWindowBtn->setToolTip(w_.Tools.ZoomWindowBtn->isChecked() ? "Disable Zoom Window"
                                                                           : "Enable Zoom Window");
}

bool TMultiplot::eventFilter(QObject* watched, QEvent* event)
{
    // A mouse release on the spin box is noticed but not consumed, so the spin box still handles
    // it.
    if (event->type() == QEvent::MouseButtonRelease &&
        (watched == Tools.DPolyOrderUpDown || watched->parent() == Tools.DPolyOrderUpDown))
        DPolyOrderUpDownMouseUp();
    // A wheel event over the plot box viewport is always consumed, even one with no vertical
    // movement, so the scroll area never scrolls itself. A negative delta means wheeling down.
    if (event->type() == QEvent::Wheel && watched == PlotBox->viewport()) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->angleDelta().y() != 0)
            FormMouseWheel(wheel->angleDelta().y() < 0, wheel->modifiers(), wheel->buttons());
        return true;
    }
    // Every key pressed in the plot box goes to FormKeyDown.
    if (event->type() == QEvent::KeyPress && watched == PlotBox) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        FormKeyDown(key);
        // Paging keys are the window's, not the plot box's scrolling.
        return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down ||
               key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Wheel events that reach the window itself go the same way as those from the plot box, and are
// accepted so they go no further.
void TMultiplot::wheelEvent(QWheelEvent* event)
{
    if (event->angleDelta().y() != 0)
        FormMouseWheel(event->angleDelta().y() < 0, event->modifiers(), event->buttons());
    event->accept();
}

// FormKeyDown sees the key before the base class handles it.
void TMultiplot::keyPressEvent(QKeyEvent* event)
{
    FormKeyDown(event->key());
    QMainWindow::keyPressEvent(event);
}

// The main window's plot windows: the time series of chosen lines and the
// receiver-movement plot with its RMD report.
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolButton>
#include <filesystem>

#include "framework/app/Messageservice.h"
#include "framework/gui/Controlutils.h"
#include "framework/gui/Logviewframe.h"
#include "framework/gui/Modalseam.h"
#include "multiplot/Multiplotseries.h"
#include "model/Recordtexts.h"
#include "multiplot/MultiplotForm.h"
#include "output/Outputreport.h"
#include "shell/Mainframe.h"
#include "shell/Mainstate.h"
#include "shell/Plotspanel.h"
#include "shell/Linelist.h"
#include "shell/Networkrules.h"
#include "shell/Plotbuilders.h"

void PlotsPanel::RestoreWorkingFolder() const
{
    // An empty working folder leaves the current path unchanged.
    if (state_.workingFolder.empty())
        return;
    std::error_code error;
    // The error_code overload reports failure in error instead of throwing, and that error is not
    // checked.
    std::filesystem::current_path(state_.workingFolder, error);  // a folder gone meanwhile leaves the current one
}

// Returns true when the command must not run. During a compute run it shows runText and refuses;
// otherwise the session decides by the command's name.
bool PlotsPanel::RefusedDuringRun(const char* runText, const std::string& command)
{
    if (!state_.ComputeRunExists())
        return state_.session.Refused(command);
    App::ShowInformationMessage(runText);
    return true;
}

TMultiplot* PlotsPanel::TimeSeriesBtnClick()
{
    std::vector<receiver_struct>& receivers = state_.receivers;
    // With no receivers it returns null without opening the line dialog or showing any message.
    if (receivers.empty() || RefusedDuringRun(NetworkCommands::TimeSeriesRefusedText, "Time series"))
        return nullptr;
    std::vector<double> lines;
    {
        // The dialog lives in its own block, so it is destroyed before the plot is built; a
        // cancelled dialog returns null.
        TLineList dialog(&frame_.Window());
        dialog.AddItems(PlotBuilders::ReceiverLineTexts(receivers));
        if (Gui::ExecModal(dialog) != QDialog::Accepted)
            return nullptr;
        for (const std::string& text : dialog.SelectedItems())
            lines.push_back(PlotBuilders::LineTextValue(text));
    }
    multiplot_parms_struct parms = PlotBuilders::BuildTimeSeriesPlot(receivers, lines, state_.mainParms);
    // The CSV folder comes from the OutputFolder control's text together with the project path.
    parms.CsvFolder = PlotBuilders::PlotSaveFolder(Gui::GetControlText(frame_.Find<QLineEdit>("OutputFolder")),
                                                   state_.projectPath);
    RestoreWorkingFolder();

    // Stays open on its own copies; several may be open at once.
    auto* plot = BuildPlotWindow(&frame_.Window(), parms);
    if (plot == nullptr)
        return nullptr;
    plot->Tools.Shot_TimeBtn->setEnabled(false);
    SetSeriesColour(*plot, 0, TimeSeriesColour);
    plot->InfoPanel.XLabel->setText(QStringLiteral("Transponder:"));
    plot->show();
    return plot;
}

// The window is parented to owner. If Build fails, the window is deleted and null is returned, so
// callers must check the result.
TMultiplot* PlotsPanel::BuildPlotWindow(QWidget* owner, const multiplot_parms_struct& parms)
{
    auto* plot = new TMultiplot(owner);
    if (!plot->Build(parms)) {
        // Build said why; no empty window stays behind.
        delete plot;
        return nullptr;
    }
    return plot;
}

void PlotsPanel::SetSeriesColour(TMultiplot& plot, int series, std::uint32_t colour)
{
    // Series numbers outside 0 to SeriesCount-1 are ignored; a series without a checkbox still
    // gets its colour in the model.
    if (series < 0 || series >= plot.Model.SeriesCount)
        return;
    plot.Model.Colours[static_cast<std::size_t>(series)] = colour;
    if (static_cast<std::size_t>(series) < plot.SeriesCheckBoxes.size())
        plot.SeriesCheckBoxes[static_cast<std::size_t>(series)]->SetColour(colour);
    plot.RedrawShownPlots();
}

TMultiplot* PlotsPanel::ShowReceiverMovementPlot(QWidget* owner, int receiver, const std::vector<FB_struct>& observations,
                                              const RMD_results_struct& rmd, std::vector<PlotMarker> markers,
                                              std::shared_ptr<bool> shown)
{
    std::vector<receiver_struct>& receivers = state_.receivers;
    // Fewer than three RMD points or a receiver index outside the list gives a message, clears the
    // caller's shown flag if one was given, and returns null.
    if (rmd.data.size() < 3 || receiver < 0 || static_cast<std::size_t>(receiver) >= receivers.size()) {
        App::ShowInformationMessage("Less than three points to plot");
        if (shown)
            *shown = false;
        return nullptr;
    }
    receiver_struct& r = receivers[static_cast<std::size_t>(receiver)];
    const std::string label = ReceiverLabel(r, r.label);
    multiplot_parms_struct parms = PlotBuilders::BuildReceiverMovementPlot(label, observations, rmd, markers);
    parms.CsvFolder = PlotBuilders::PlotSaveFolder(Gui::GetControlText(frame_.Find<QLineEdit>("OutputFolder")),
                                                   state_.projectPath);

    RestoreWorkingFolder();
    auto* plot = BuildPlotWindow(owner, parms);
    if (plot == nullptr) {
        if (shown)
            *shown = false;
        return nullptr;
    }
    // The shown flag is handed to the plot only after a successful build; every failure path sets
    // it to false instead.
    plot->ShownFlag = std::move(shown);
    plot->Tools.Shot_TimeBtn->setEnabled(false);
    plot->InfoPanel.XLabel->setText(QStringLiteral("Pivot obs idx:"));
    // The report panel is filled before the window first appears.
    ShowRmdReport(receiver, observations, rmd, *plot);
    plot->show();
    return plot;
}

TMultiplot* PlotsPanel::ShowReceiverMovementPlotAt(QWidget* owner, int receiver,
                                                const std::vector<FB_struct>& observations,
                                                const RMD_results_struct& rmd, const PlotMarker& marker,
                                                std::shared_ptr<bool> shown)
{
    return ShowReceiverMovementPlot(owner, receiver, observations, rmd, {marker}, std::move(shown));
}

void PlotsPanel::ShowRmdReport(int receiver, const std::vector<FB_struct>& observations, const RMD_results_struct& rmd,
                            TMultiplot& plot)
{
    std::vector<receiver_struct>& receivers = state_.receivers;
    // A receiver index outside the list adds no report panel at all.
    if (receiver < 0 || static_cast<std::size_t>(receiver) >= receivers.size())
        return;
    receiver_struct& r = receivers[static_cast<std::size_t>(receiver)];
    // The report reads the observations the caller handed in; the receiver's own stay as they are.
    receiver_struct copy = r;
    copy.fbs = observations;
    const std::vector<std::string> lines = ComposeRmdReport(copy, rmd);
    const std::filesystem::path path = RmdReportPath(state_.mainParms.Fb_Folder, r);

    QWidget* panel = plot.ShowAuxPanel();
    // The frame is parented to the plot and placed in its auxiliary panel, with the report path
    // and the receiver's label.
    auto* frame = new TLogViewFrame(&plot, panel, path.string(), r.label);
    frame->SetEditable(true);
    if (frame->StatusBar)
        frame->StatusBar->show();
    frame->UseFixedFont();
    for (const std::string& line : lines)
        frame->AddLine(line);
    // All lines are added before scrolling, so the view opens at the top of the report.
    frame->ScrollToStart();
}

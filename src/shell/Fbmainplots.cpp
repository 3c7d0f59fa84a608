// The main window's plot windows: the receiver-movement plot with its RMD report.
#include <QStatusBar>
#include <QToolButton>
#include <QLabel>

#include "framework/app/Messageservice.h"
#include "framework/gui/Logviewframe.h"
#include "model/Recordtexts.h"
#include "multiplot/MultiplotForm.h"
#include "output/Outputreport.h"
#include "shell/Fbmainform.h"
#include "shell/Plotbuilders.h"

TMultiplot* TFBMain::ShowReceiverMovementPlot(QWidget* owner, int receiver, const std::vector<FB_struct>& observations,
                                              const RMD_results_struct& rmd, std::vector<PlotMarker> markers,
                                              std::shared_ptr<bool> shown)
{
    if (rmd.data.size() < 3 || receiver < 0 || static_cast<std::size_t>(receiver) >= receivers.size()) {
        App::ShowInformationMessage("Less than three points to plot");
        if (shown)
            *shown = false;
        return nullptr;
    }
    receiver_struct& r = receivers[static_cast<std::size_t>(receiver)];
    const std::string label = ReceiverLabel(r, r.label);
    const multiplot_parms_struct parms = PlotBuilders::BuildReceiverMovementPlot(label, observations, rmd, markers);

    auto* plot = new TMultiplot(owner);
    plot->ShownFlag = std::move(shown);
    plot->Build(parms);
    plot->Shot_TimeBtn->setEnabled(false);
    plot->XLabel->setText(QStringLiteral("Pivot obs idx:"));
    ShowRmdReport(receiver, observations, rmd, *plot);
    plot->show();
    return plot;
}

TMultiplot* TFBMain::ShowReceiverMovementPlotAt(QWidget* owner, int receiver,
                                                const std::vector<FB_struct>& observations,
                                                const RMD_results_struct& rmd, const PlotMarker& marker,
                                                std::shared_ptr<bool> shown)
{
    return ShowReceiverMovementPlot(owner, receiver, observations, rmd, {marker}, std::move(shown));
}

void TFBMain::ShowRmdReport(int receiver, const std::vector<FB_struct>& observations, const RMD_results_struct& rmd,
                            TMultiplot& plot)
{
    if (receiver < 0 || static_cast<std::size_t>(receiver) >= receivers.size())
        return;
    receiver_struct& r = receivers[static_cast<std::size_t>(receiver)];
    // The report reads the observations the caller handed in; the receiver's own stay as they are.
    receiver_struct copy = r;
    copy.fbs = observations;
    const std::vector<std::string> lines = ComposeRmdReport(copy, rmd);
    const std::filesystem::path path = RmdReportPath(mainParms.Fb_Folder, r);

    QWidget* panel = plot.ShowAuxPanel();
    auto* frame = new TLogViewFrame(&plot, panel, path.string(), r.label);
    frame->SetEditable(true);
    if (frame->StatusBar)
        frame->StatusBar->show();
    frame->UseFixedFont();
    for (const std::string& line : lines)
        frame->AddLine(line);
    frame->ScrollToStart();
}

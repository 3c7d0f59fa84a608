// The main window's network map and observation list: the Plot command, the map on the
// current transponder, the map's part of a run and of showing one receiver, and List
// Observations.
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "compute/Indexmanager.h"
#include "database/Databaseinuse.h"
#include "database/Dbmanager.h"
#include "framework/db/Busywait.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Stringutils.h"
#include "network/NetworkForm.h"
#include "network/ObsListForm.h"
#include "shell/Mainframe.h"
#include "shell/Importjob.h"
#include "shell/Mainstate.h"
#include "shell/Networkrules.h"
#include "shell/Plotspanel.h"
#include "shell/Projectrules.h"
#include "shell/Transponderlist.h"

TNetworkPlot& PlotsPanel::NetworkPlotWindow()
{
    QPointer<TNetworkPlot>& networkPlot = state_.networkPlot;
    if (!networkPlotShown_ || !networkPlot) {
        networkPlot = new TNetworkPlot(&frame_.Window(), state_.mainParms.Rmd_Parms.RMD_Enable, state_.receivers,
                                       state_.sources, state_.mainParms);
        networkPlotShown_ = true;
        networkPlot->MapExists = &networkPlotShown_;
        networkPlot->CurrentReceiver = [this] { return state_.currentRow; };
        networkPlot->RunExists = [this] { return state_.ComputeRunExists(); };
        networkPlot->ShowTransponderAt = [this](int row) { ShowTransponderAt(row); };
    }
    return *networkPlot;
}

void PlotsPanel::CloseNetworkPlot()
{
    // The map writes its placement and its shown flag back into this window's fields.
    delete state_.networkPlot.data();
    networkPlotShown_ = false;
}

void PlotsPanel::ShowNetworkPlot()
{
    TWaitCursor wait;
    const auto* list = frame_.Find<QTableView>("TransponderList");
    if (state_.receivers.empty() || list == nullptr || list->model() == nullptr || list->model()->rowCount() == 0)
        return;
    std::int32_t row = TransponderList::FocusedRow(*list);
    if (row < 0) {
        row = 0;
        frame_.SelectTransponderRow(row);
    }
    state_.currentRow = row;
    NetworkCommands::MarkNetworkContent(state_.receivers, state_.sources, row);

    TNetworkPlot& map = NetworkPlotWindow();
    // The thresholds first, so the first drawing classes the ellipses by them.
    // A project without the keys stores 0: out-of-range sizes take their defaults.
    std::array<std::int32_t, 3> sizes{};
    for (std::size_t i = 0; i < 3; ++i)
        sizes[i] = ProjectRules::SmaSizeOf(i, state_.mainParms.Sma_Size[i]);
    map.SetSmaSizes(sizes);
    map.show();
    // Asked for by name: a map left behind the main window comes to the front.
    map.raise();
    map.activateWindow();
    map.SingleRxBtn->setChecked(false);
    // Called, not clicked: the map is disabled until the work that led here has ended,
    // and a disabled button ignores a click.
    map.ZoomExtentsBtnClick();
    map.Draw(false, false);
    // Picks would update the pick plot here; no command opens one.
}

void PlotsPanel::PlotBtnClick(std::function<void()> done)
{
    const auto ended = [done = std::move(done)] {
        if (done)
            done();
    };
    if (RefusedDuringRun(NetworkCommands::PlotRefusedText, "Network plot")) {
        ended();
        return;
    }
    const bool started = frame_.ImportChangedFiles(false, [this, ended](ImportJob& job) {
        if (job.Ok && !state_.session.StopRequested())
            ShowNetworkPlot();
        ended();
    });
    if (!started)
        ended();
}

void PlotsPanel::ShowRunNetworkPlot()
{
    TNetworkPlot& map = NetworkPlotWindow();
    map.SingleRxBtn->setChecked(true);
    map.show();
    map.ZoomExtentsBtnClick();
}

void PlotsPanel::RefreshNetworkPlot(bool final)
{
    if (networkPlotShown_ && state_.networkPlot)
        state_.networkPlot->RunRefresh(final);
}

void PlotsPanel::RedrawNetworkPlotAfterRun()
{
    if (networkPlotShown_ && state_.networkPlot)
        state_.networkPlot->Draw(false, false);
}

void PlotsPanel::ShowTransponderOnMap(int row)
{
    if (!networkPlotShown_ || !state_.networkPlot)
        ShowNetworkPlot();
    if (!networkPlotShown_ || !state_.networkPlot)
        return;
    TNetworkPlot& map = *state_.networkPlot;
    NetworkCommands::MarkSingleReceiver(state_.receivers, state_.sources, row);
    map.ShowSourcesOf(row);
    map.SingleRxBtn->setChecked(true);
    map.Draw(false, false);
    map.raise();
    frame_.Window().activateWindow();
}

void PlotsPanel::ShowTransponderAt(int row)
{
    // The run owns the current row and the observations while it exists.
    if (state_.Busy() || row < 0 || row >= static_cast<int>(state_.receivers.size()))
        return;
    frame_.SelectTransponderRow(row);
    frame_.ShowSelectedTransponder();
}

TObsList* PlotsPanel::ListObservations1Click()
{
    if (RefusedDuringRun(NetworkCommands::ObservationListRefusedText, "List Observations"))
        return nullptr;
    NetworkCommands::ObservationListRequest request;
    {
        DBManager database(state_.mainParms);
        database.SetSourceList(&state_.sources);
        request = NetworkCommands::PrepareObservationList(
            state_.receivers, SelectedTransponderRows(),
            [&database](receiver_struct& r) { return ReadReceiverObservations(r, database); });
    }
    if (request.total == 0) {
        App::ShowInformationMessage("No observations");
        return nullptr;
    }
    if (request.total > NetworkCommands::ObservationListAskAbove &&
        App::ShowWarningMessage(NetworkCommands::ObservationListQuestion(request.total), App::MB_YESNO) !=
            App::IDYES)
        return nullptr;
    auto* list = new TObsList(&frame_.Window(), request.title, state_.sources, state_.receivers, state_.mainParms,
                              [this] { return state_.Busy(); },
                              [this](std::function<bool()> work, std::function<void(bool)> done) {
                                  auto ok = std::make_shared<bool>(false);
                                  return state_.session.Run(
                                      Gui::SessionState::Saving, [work, ok] { *ok = work(); },
                                      [done, ok] { done(*ok); });
                              });
    list->show();
    return list;
}

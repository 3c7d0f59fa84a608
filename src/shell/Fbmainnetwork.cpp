// The main window's network map and observation list: the Plot command, the map on the
// current transponder, the map's part of a run and of showing one receiver, and List
// Observations.
#include <QAction>
#include <QMenu>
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
#include "shell/Fbmainform.h"
#include "shell/Transponderpanel.h"
#include "shell/Networkcommands.h"
#include "shell/Projectrules.h"
#include "shell/Transponderlist.h"

void TFBMain::ConnectPlotCommands()
{
    connect(PlotBtn, &QPushButton::clicked, this, [this] { PlotBtnClick(); });
    connect(TimeSeriesBtn, &QPushButton::clicked, this, [this] { TimeSeriesBtnClick(); });
    if (auto* item = findChild<QAction*>(QStringLiteral("ListObservations1")))
        connect(item, &QAction::triggered, this, [this] { ListObservations1Click(); });
}

TNetworkPlot& TFBMain::NetworkPlotWindow()
{
    if (!networkPlotShown || !networkPlot) {
        networkPlot = new TNetworkPlot(this, mainParms.Rmd_Parms.RMD_Enable, receivers, sources, mainParms);
        networkPlotShown = true;
        networkPlot->MapExists = &networkPlotShown;
        networkPlot->CurrentReceiver = [this] { return currentRow; };
        networkPlot->RunExists = [this] { return ComputeRunExists(); };
        networkPlot->ShowTransponderAt = [this](int row) { ShowTransponderAt(row); };
    }
    return *networkPlot;
}

void TFBMain::CloseNetworkPlot()
{
    // The map writes its placement and its shown flag back into this window's fields.
    delete networkPlot.data();
    networkPlotShown = false;
}

void TFBMain::ShowNetworkPlot()
{
    TWaitCursor wait;
    if (receivers.empty() || transponders_->RowCount() == 0)
        return;
    std::int32_t row = transponders_->FocusedRow();
    if (row < 0) {
        row = 0;
        SelectTransponderRow(row);
    }
    currentRow = row;
    NetworkCommands::MarkNetworkContent(receivers, sources, row);

    TNetworkPlot& map = NetworkPlotWindow();
    // The thresholds first, so the first drawing classes the ellipses by them.
    // A project without the keys stores 0: out-of-range sizes take their defaults.
    std::array<std::int32_t, 3> sizes{};
    for (std::size_t i = 0; i < 3; ++i)
        sizes[i] = ProjectRules::SmaSizeOf(i, mainParms.Sma_Size[i]);
    map.SetSmaSizes(sizes);
    map.show();
    map.SingleRxBtn->setChecked(false);
    map.ZoomExtentsBtn->click();
    map.Draw(false, false);
    // Picks would update the pick plot here; no command opens one.
}

void TFBMain::PlotBtnClick()
{
    if (RefusedDuringRun(NetworkCommands::PlotRefusedText))
        return;
    if (!LoadChangedInputFiles())
        return;
    RefreshTransponderList();
    ShowNetworkPlot();
}

bool TFBMain::LoadChangedInputFiles()
{
    // Comparing and reading wait for another program's lock once in all, with the input
    // held back as during the import.
    DB::BusyWaitScope busyWait;
    SetImportBusy(true);
    // Whether anything changed decides nothing here: the import reads only what did.
    InputFilesChanged();
    // A database the files cannot be compared with is not read into either.
    std::vector<std::string> problems;
    const bool synced = SyncInputFiles(&problems);
    SetImportBusy(false);
    if (!synced) {
        App::ShowErrorMessage(DatabaseFailureMessage(DBManager::DatabasePath(mainParms), Utils::JoinLines(problems)),
                              App::MB_OK);
        return false;
    }
    return LoadInputFiles(true, false);
}

void TFBMain::ShowRunNetworkPlot()
{
    TNetworkPlot& map = NetworkPlotWindow();
    map.SingleRxBtn->setChecked(true);
    map.show();
    map.ZoomExtentsBtn->click();
}

void TFBMain::RefreshNetworkPlot(bool final)
{
    if (networkPlotShown && networkPlot)
        networkPlot->RunRefresh(final);
}

void TFBMain::ShowTransponderOnMap(int row)
{
    if (!networkPlotShown || !networkPlot)
        ShowNetworkPlot();
    if (!networkPlotShown || !networkPlot)
        return;
    NetworkCommands::MarkSingleReceiver(receivers, sources, row);
    networkPlot->ShowSourcesOf(row);
    networkPlot->SingleRxBtn->setChecked(true);
    networkPlot->Draw(false, false);
    networkPlot->raise();
    activateWindow();
}

void TFBMain::ShowTransponderAt(int row)
{
    // The run owns the current row and the observations while it exists.
    if (ComputeRunExists() || row < 0 || row >= static_cast<int>(receivers.size()))
        return;
    SelectTransponderRow(row);
    ShowSelectedTransponder();
}

TObsList* TFBMain::ListObservations1Click()
{
    if (RefusedDuringRun(NetworkCommands::ObservationListRefusedText))
        return nullptr;
    NetworkCommands::ObservationListRequest request;
    {
        DBManager database(mainParms);
        database.SetSourceList(&sources);
        request = NetworkCommands::PrepareObservationList(
            receivers, transponders_->SelectedTransponderRows(),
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
    auto* list = new TObsList(this, request.title, sources, receivers, mainParms, [this] { return ComputeRunExists(); });
    list->show();
    return list;
}

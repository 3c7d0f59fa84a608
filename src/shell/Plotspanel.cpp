// The main window's plot windows: the Plot and Time Series buttons, the time series of
// chosen lines, the receiver-movement plot with its RMD report, the network map and the
// observation list, and the movement-analysis windows opened from the transponder list.
#include "shell/Plotspanel.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>

#include "compute/Indexmanager.h"
#include "database/Databaseinuse.h"
#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/db/Busywait.h"
#include "framework/gui/Controlutils.h"
#include "framework/gui/Logviewframe.h"
#include "framework/gui/Modalseam.h"
#include "framework/gui/Winplacement.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "model/Observationsourceindex.h"
#include "model/Recordtexts.h"
#include "multiplot/MultiplotForm.h"
#include "multiplot/Multiplotseriescheckbox.h"
#include "network/NetworkForm.h"
#include "network/ObsListForm.h"
#include "output/Outputreport.h"
#include "shell/Importjob.h"
#include "shell/Linelist.h"
#include "shell/Mainmovementhost.h"
#include "shell/Networkrules.h"
#include "shell/Panelcontrols.h"
#include "shell/Plotbuilders.h"
#include "shell/Plotsframe.h"
#include "shell/Projectrules.h"
#include "shell/Projectwindows.h"
#include "shell/Rmdform.h"
#include "shell/Rmdtlaform.h"
#include "shell/Tlaform.h"

PlotsPanel::PlotsPanel(PlotsFrame& frame) : frame_(frame) {}

void PlotsPanel::AddButtons(QToolBar& toolBar)
{
    PlotBtn = PanelControls::Button(&toolBar, "PlotBtn", QStringLiteral("Plot"));
    TimeSeriesBtn = PanelControls::Button(&toolBar, "TimeSeriesBtn", QStringLiteral("Time Series"));
    TimeSeriesBtn->setEnabled(false);
    for (QPushButton* button : {PlotBtn, TimeSeriesBtn}) {
        button->setMinimumWidth(84);
        toolBar.addWidget(button);
    }
}

void PlotsPanel::ConnectPlotCommands()
{
    connect(PlotBtn, &QPushButton::clicked, this, [this] { PlotBtnClick(); });
    connect(TimeSeriesBtn, &QPushButton::clicked, this, [this] { TimeSeriesBtnClick(); });
}

void PlotsPanel::EnableTimeSeries(bool enable)
{
    TimeSeriesBtn->setEnabled(enable);
}

void PlotsPanel::RestoreWorkingFolder() const
{
    Utils::SetCurrentFolder(frame_.WorkingFolder());
}

bool PlotsPanel::RefusedDuringRun(const char* runText, const std::string& command)
{
    if (!frame_.ComputeRunExists())
        return frame_.Session().Refused(command);
    App::ShowInformationMessage(runText);
    return true;
}

TMultiplot* PlotsPanel::TimeSeriesBtnClick()
{
    std::vector<receiver_struct>& receivers = frame_.Receivers();
    if (receivers.empty() || frame_.ProjectPath().empty() ||
        RefusedDuringRun(NetworkCommands::TimeSeriesRefusedText, "Time series"))
        return nullptr;
    std::vector<double> lines;
    std::vector<std::string> lineTexts;
    {
        TLineList dialog(&frame_.Owner());
        dialog.AddItems(PlotBuilders::ReceiverLineTexts(receivers));
        if (Gui::ExecModal(dialog) != QDialog::Accepted)
            return nullptr;
        lineTexts = dialog.SelectedItems();
        for (const std::string& text : lineTexts)
            lines.push_back(PlotBuilders::LineTextValue(text));
    }
    if (lines.empty()) {
        // OK with nothing selected would open plots of nothing.
        App::ShowInformationMessage("No line was chosen: select one or more receiver lines for the time series.");
        return nullptr;
    }
    multiplot_parms_struct parms = PlotBuilders::BuildTimeSeriesPlot(receivers, lines, frame_.MainParms());
    parms.Title = PlotBuilders::TimeSeriesTitle(lineTexts, frame_.ProjectPath());
    parms.CsvFolder = PlotBuilders::PlotSaveFolder(frame_.OutputFolder(),
                                                   frame_.ProjectPath());
    RestoreWorkingFolder();

    // Stays open on its own copies; several may be open at once.
    auto* plot = BuildPlotWindow(&frame_.Owner(), parms);
    if (plot == nullptr)
        return nullptr;
    plot->Tools.Shot_TimeBtn->setEnabled(false);
    SetSeriesColour(*plot, 0, TimeSeriesColour);
    plot->InfoPanel.XLabel->setText(QStringLiteral("Transponder:"));
    std::erase_if(timeSeries_, [](const auto& shown) { return shown.first.isNull(); });
    timeSeries_.emplace_back(plot, lineTexts);
    plot->show();
    return plot;
}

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
    std::vector<receiver_struct>& receivers = frame_.Receivers();
    if (rmd.data.size() < 3 || receiver < 0 || static_cast<std::size_t>(receiver) >= receivers.size()) {
        App::ShowInformationMessage("Less than three points to plot");
        if (shown)
            *shown = false;
        return nullptr;
    }
    receiver_struct& r = receivers[static_cast<std::size_t>(receiver)];
    const std::string label = ReceiverLabel(r, r.label);
    multiplot_parms_struct parms = PlotBuilders::BuildReceiverMovementPlot(label, observations, rmd, markers);
    parms.CsvFolder = PlotBuilders::PlotSaveFolder(frame_.OutputFolder(),
                                                   frame_.ProjectPath());

    RestoreWorkingFolder();
    auto* plot = BuildPlotWindow(owner, parms);
    if (plot == nullptr) {
        if (shown)
            *shown = false;
        return nullptr;
    }
    plot->ShownFlag = std::move(shown);
    // The list of the window it was opened from stays in sight beside the plot.
    if (owner && owner->window() != &frame_.Owner() && plot->Model.Parms.Window.State != 2)
        Gui::PlaceBeside(*plot, *owner->window());
    plot->Tools.Shot_TimeBtn->setEnabled(false);
    plot->InfoPanel.XLabel->setText(QStringLiteral("Pivot obs idx:"));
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
    std::vector<receiver_struct>& receivers = frame_.Receivers();
    if (receiver < 0 || static_cast<std::size_t>(receiver) >= receivers.size())
        return;
    receiver_struct& r = receivers[static_cast<std::size_t>(receiver)];
    // The report reads the observations the caller handed in; the receiver's own stay as they are.
    receiver_struct copy = r;
    copy.fbs = observations;
    const std::vector<std::string> lines = ComposeRmdReport(copy, rmd);
    const std::filesystem::path path = RmdReportPath(frame_.MainParms().Fb_Folder, r);

    QWidget* panel = plot.ShowAuxPanel();
    auto* frame = new TLogViewFrame(&plot, panel, path.string(), r.label);
    frame->SetEditable(true);
    if (frame->StatusBar)
        frame->StatusBar->show();
    frame->UseFixedFont();
    for (const std::string& line : lines)
        frame->AddLine(line);
    frame->ScrollToStart();
    plot.FitAuxPanelToText(frame->Log);
}

TNetworkPlot& PlotsPanel::NetworkPlotWindow()
{
    QPointer<TNetworkPlot>& networkPlot = frame_.NetworkPlot();
    if (!networkPlotShown_ || !networkPlot) {
        networkPlot = new TNetworkPlot(&frame_.Owner(), frame_.MainParms().Rmd_Parms.RMD_Enable, frame_.Receivers(),
                                       frame_.Sources(), frame_.MainParms());
        networkPlot->setWindowTitle(QString::fromStdString(PlotBuilders::NetworkMapTitle(frame_.ProjectPath())));
        networkPlotShown_ = true;
        networkPlot->MapExists = &networkPlotShown_;
        networkPlot->CurrentReceiver = [this] { return frame_.CurrentRow(); };
        networkPlot->RunExists = [this] { return frame_.ComputeRunExists(); };
        networkPlot->ProjectTicket = [this] { return frame_.ProjectTicket(); };
        networkPlot->ShowTransponderAt = [this](int row) { ShowTransponderAt(row); };
        // A map with no place of its own follows the main window's run beside that window
        // where the screen has room, rather than over it; where it has none, beside the
        // transponder list, which the person picks receivers in. A place the person gave it
        // is kept where this screen holds it; one this screen moved (saved on a larger
        // screen) that now covers the list it works with goes beside the list instead.
        QWidget& main = frame_.Owner();
        const win_parms_struct& stored = frame_.MainParms().Network_Wp;
        const QRect list = frame_.TransponderListArea();
        if (stored.Left == -99 || !Gui::HasPlacement(stored)) {
            Gui::PlaceBeside(*networkPlot, main);
            if (!list.isEmpty() && networkPlot->geometry().intersects(main.frameGeometry()))
                Gui::PlaceBeside(*networkPlot, list);
        } else if (const QRect at = networkPlot->geometry().marginsAdded(Gui::FrameAllowance(*networkPlot));
                   !list.isEmpty() && at.intersects(list) &&
                   QRect(Gui::FrameTopLeft(*networkPlot), networkPlot->size()) !=
                       QRect(stored.Left, stored.Top, stored.Width, stored.Height)) {
            Gui::PlaceBeside(*networkPlot, list);
        }
    }
    return *networkPlot;
}

void PlotsPanel::CloseNetworkPlot()
{
    // The map writes its placement and its shown flag back into this window's fields.
    delete frame_.NetworkPlot().data();
    networkPlotShown_ = false;
}

void PlotsPanel::ShowNetworkPlot(Network::PreparedScene* prepared)
{
    TWaitCursor wait;
    if (frame_.Receivers().empty() || frame_.TransponderRowCount() == 0)
        return;
    std::int32_t row = frame_.FocusedTransponderRow();
    if (row < 0) {
        row = 0;
        frame_.SelectTransponderRow(row);
    }
    frame_.CurrentRow() = row;
    if (prepared && !prepared->Fits(frame_.Sources(), frame_.Receivers()))
        prepared = nullptr;
    // A prepared scene comes with the content marked for no row.
    if (prepared)
        frame_.Receivers()[static_cast<std::size_t>(row)].compute.active = true;
    else
        NetworkCommands::MarkNetworkContent(frame_.Receivers(), frame_.Sources(), row);

    const bool opened = !networkPlotShown_ || !frame_.NetworkPlot();
    TNetworkPlot& map = NetworkPlotWindow();
    // The thresholds first, so the first drawing classes the ellipses by them.
    // A project without the keys stores 0: out-of-range sizes take their defaults.
    std::array<std::int32_t, 3> sizes{};
    for (std::size_t i = 0; i < 3; ++i)
        sizes[i] = ProjectRules::SmaSizeOf(i, frame_.MainParms().Sma_Size[i]);
    map.SetSmaSizes(sizes);
    const bool taken = prepared && map.TakeScene(std::move(*prepared));
    if (taken && opened) {
        // A new map draws once, as it appears, at its extents: the scene is all it needs.
        map.SingleRxBtn->setChecked(false);
        map.show();
        map.raise();
        map.activateWindow();
        return;
    }
    map.show();
    // Asked for by name: a map left behind the main window comes to the front.
    map.raise();
    map.activateWindow();
    map.SingleRxBtn->setChecked(false);
    // Called, not clicked: the map is disabled until the work that led here has ended,
    // and a disabled button ignores a click.
    map.ZoomExtentsBtnClick();
    // A scene taken over has just been drawn; drawn again it would be copied from the lists.
    if (!taken)
        map.Draw(false, false);
    // Picks would update the pick plot here; no command opens one.
}

void PlotsPanel::PlotBtnClick(std::function<void()> done)
{
    const auto ended = [done = std::move(done)] {
        if (done)
            done();
    };
    if (frame_.ProjectPath().empty() || RefusedDuringRun(NetworkCommands::PlotRefusedText, "Network plot")) {
        ended();
        return;
    }
    // Without its folder the database would be made wherever the program happens to be.
    if (const std::string unset = frame_.DatabaseFolderNotSet("Plot"); !unset.empty()) {
        App::ShowInformationMessage(unset, App::MB_OK);
        ended();
        return;
    }
    if (!frame_.TakeNumberFields()) {
        ended();
        return;
    }
    const bool started = frame_.ImportChangedFiles(false, [this, ended](ImportJob& job) {
        if (job.Ok && !frame_.Session().StopRequested())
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
    // The run is followed on the map: the click on Start brought the main window forward.
    map.raise();
    map.ZoomExtentsBtnClick();
}

void PlotsPanel::RefreshNetworkPlot(bool final)
{
    if (networkPlotShown_ && frame_.NetworkPlot())
        frame_.NetworkPlot()->RunRefresh(final);
}

void PlotsPanel::RedrawNetworkPlotAfterRun(int row)
{
    if (!networkPlotShown_ || !frame_.NetworkPlot())
        return;
    TNetworkPlot& map = *frame_.NetworkPlot();
    NetworkCommands::MarkSingleReceiver(frame_.Receivers(), frame_.Sources(), row);
    map.ShowSourcesOf(row);
    map.Draw(false, false);
}

void PlotsPanel::ClearNetworkPlotOfRemovedReceivers()
{
    if (!networkPlotShown_ || !frame_.NetworkPlot() || !frame_.Receivers().empty())
        return;
    frame_.CurrentRow() = -1;
    frame_.NetworkPlot()->ZoomExtentsBtnClick();
}

void PlotsPanel::ShowTransponderOnMap(int row)
{
    if (!networkPlotShown_ || !frame_.NetworkPlot())
        ShowNetworkPlot();
    if (!networkPlotShown_ || !frame_.NetworkPlot())
        return;
    TNetworkPlot& map = *frame_.NetworkPlot();
    NetworkCommands::MarkSingleReceiver(frame_.Receivers(), frame_.Sources(), row);
    map.ShowSourcesOf(row);
    map.SingleRxBtn->setChecked(true);
    map.Draw(false, false);
    map.raise();
    // Focus back to the main window only when it lost it: asking for it again lets the
    // window manager raise the main window over the map it has just brought forward.
    if (!frame_.Owner().isActiveWindow())
        frame_.Owner().activateWindow();
}

void PlotsPanel::ShowTransponderAt(int row)
{
    // The run owns the current row and the observations while it exists.
    if (frame_.Busy() || row < 0 || row >= static_cast<int>(frame_.Receivers().size()))
        return;
    frame_.SelectTransponderRow(row);
    frame_.ShowSelectedTransponder();
}

bool PlotsPanel::ListObservations1Click(std::function<void(TObsList*)> opened)
{
    if (RefusedDuringRun(NetworkCommands::ObservationListRefusedText, "List Observations"))
        return false;
    const std::vector<std::int32_t> rows = frame_.SelectedTransponderRows();
    // The shots found again from the list as it is now, on the worker.
    auto sources = std::make_shared<const ObservationSourceIndex>(frame_.Sources());
    auto request = std::make_shared<NetworkCommands::ObservationListRequest>();
    return frame_.RunReceiverWork(
        Gui::SessionState::Reading, "List Observations",
        [rows, sources, request](ReceiverJob& job) {
            DBManager database(job.Parms);
            database.SetSourceIndex(sources);
            *request = NetworkCommands::PrepareObservationList(
                job.Receivers, rows, [&database](receiver_struct& r) { return ReadReceiverObservations(r, database); },
                job.Progress());
            if (request->failed) {
                job.NotDone = "Observations not listed:";
                job.KeepErrors(database);
            }
        },
        [this, request, opened = std::move(opened)](ReceiverJob& job) {
            // A list missing what could not be read would pass for the whole.
            const bool whole = !request->stopped && !request->failed && !job.Failed();
            TObsList* list = whole ? OpenObservationList(*request) : nullptr;
            if (opened)
                opened(list);
        });
}

TObsList* PlotsPanel::OpenObservationList(const NetworkCommands::ObservationListRequest& request)
{
    if (request.total == 0) {
        App::ShowInformationMessage("No observations");
        return nullptr;
    }
    if (request.total > NetworkCommands::ObservationListAskAbove &&
        App::ShowQuestionMessage(NetworkCommands::ObservationListQuestion(request.total), App::MB_YESNO) !=
            App::IDYES)
        return nullptr;
    auto* list = new TObsList(&frame_.Owner(), request.title, frame_.Sources(), frame_.Receivers(), frame_.MainParms(),
                              [this] { return frame_.Busy(); },
                              [this](std::function<bool()> work, std::function<void(bool)> done) {
                                  auto ok = std::make_shared<bool>(false);
                                  return frame_.Session().Run(
                                      Gui::SessionState::Saving, [work, ok] { *ok = work(); },
                                      [done, ok] { done(*ok); });
                              });
    list->OwnProjectOpen = [this, opened = frame_.ProjectTicket()] { return frame_.ProjectTicket() == opened; };
    list->show();
    return list;
}

MovementHost& PlotsPanel::MovementWindowsHost()
{
    if (!movementHost_)
        movementHost_ = new MainMovementHost(frame_, *this);
    return *movementHost_;
}

bool PlotsPanel::PrepareMovementWindow()
{
    if (RefusedDuringRun(MovementForms::RunRefusedText, "Movement analysis"))
        return false;
    // The windows work on the receivers selected in the list.
    std::vector<receiver_struct>& receivers = frame_.Receivers();
    const std::vector<std::int32_t> rows = frame_.SelectedTransponderRows();
    for (receiver_struct& receiver : receivers)
        receiver.selected = false;
    for (std::int32_t row : rows) {
        if (row >= 0 && row < static_cast<std::int32_t>(receivers.size()))
            receivers[static_cast<std::size_t>(row)].selected = true;
    }
    return true;
}

void PlotsPanel::RMDResultsClick()
{
    if (PrepareMovementWindow())
        KeepMovementForm(new TRMD(&frame_.Owner(), MovementWindowsHost()));  // shows itself
}

void PlotsPanel::RunTLAClick()
{
    if (!PrepareMovementWindow())
        return;
    auto* window = new TTLA(&frame_.Owner(), MovementWindowsHost());
    KeepMovementForm(window);
    // The analysis runs on the session's worker; the window fills its list at the end.
    window->RunAnalysis();
    window->show();
}

void PlotsPanel::RMDTLACorrelationClick()
{
    if (PrepareMovementWindow()) {
        auto* window = new TRMD_TLA(&frame_.Owner(), MovementWindowsHost());
        KeepMovementForm(window);
        window->show();
    }
}

void PlotsPanel::KeepMovementForm(MovementForm* form)
{
    std::erase_if(movementForms_, [](const QPointer<MovementForm>& kept) { return kept.isNull(); });
    movementForms_.emplace_back(form);
}

void PlotsPanel::AskProjectWindowsToLeave(bool textWindows, std::function<void()> then)
{
    ProjectWindows::AskToLeave(frame_.Owner(), textWindows, std::move(then));
}

void PlotsPanel::CloseProjectWindows()
{
    CloseNetworkPlot();
    ProjectWindows::Close(frame_.Owner());
    timeSeries_.clear();
}

void PlotsPanel::RenameProjectWindows()
{
    if (const QPointer<TNetworkPlot>& map = frame_.NetworkPlot())
        map->setWindowTitle(QString::fromStdString(PlotBuilders::NetworkMapTitle(frame_.ProjectPath())));
    for (const auto& [plot, lines] : timeSeries_)
        if (plot)
            plot->setWindowTitle(QString::fromStdString(PlotBuilders::TimeSeriesTitle(lines, frame_.ProjectPath())));
}

void PlotsPanel::StoreMovementWindowPlacements()
{
    for (MovementForm* form : movementForms_)
        if (form != nullptr && form->isVisible())
            form->StorePlacement();
}

void PlotsPanel::StoreToolWindowPlacements()
{
    if (const QPointer<TNetworkPlot>& map = frame_.NetworkPlot(); map && networkPlotShown_ && map->isVisible())
        map->StorePlacement();
    StoreMovementWindowPlacements();
}

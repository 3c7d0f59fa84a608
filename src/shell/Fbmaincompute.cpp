// The main window's compute controls (start, pause, step, stop, the RMD window buttons), the
// window side of a run, RMD mode and the SPS output command.
//
// A run's worker reaches the window only through synchronised calls, which run here on
// the window thread; the window never waits for the worker while the worker may be
// waiting in such a call. The finished worker is freed by a queued call after the end
// notification has returned.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>

#include "compute/Startrun.h"
#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/gui/Controlutils.h"
#include "framework/gui/Logviewform.h"
#include "network/PickPlotForm.h"
#include "output/Spsoutputcommand.h"
#include "shell/Computepanel.h"
#include "shell/Filelistitems.h"
#include "shell/Importjob.h"
#include "shell/Filepagerules.h"
#include "shell/Settingscontrols.h"
#include "shell/Mainframe.h"
#include "shell/Mainstate.h"
#include "shell/Networkcommands.h"
#include "shell/Transponderlist.h"
#include "shell/Panelcontrols.h"

using PanelControls::Button;

namespace {

// The observer of one run: the database side from the core (on the run's thread), the
// list, the results panel and the map through the window (on the window thread).
class WindowRunObserver final : public RunDatabaseObserver {
public:
    WindowRunObserver(ComputePanel& panel, ComputeRunState& state) : RunDatabaseObserver(state), panel_(panel) {}

    void ShowTransponderResults(int row) override { panel_.ComputeShowTransponderResults(row); }
    void SelectTransponder(int row) override { panel_.ComputeSelectTransponder(row); }
    void TransponderFinished(int row, bool /*solved*/, ReceiverStatus /*status*/,
                             const std::string& /*message*/) override
    {
        panel_.ComputeTransponderFinished(row);
    }
    void RefreshPlots(bool final) override { panel_.ComputeRefreshPlots(final); }
    void ResultsFlushed() override { panel_.ComputeFlushDisplay(); }

private:
    ComputePanel& panel_;
};

// Black and regular is the button's normal look: the palette and font it inherits.
void SetButtonText(QPushButton* button, const QString& caption, const QColor& colour, bool bold)
{
    button->setText(caption);
    const bool normal = colour == QColor(Qt::black) && !bold;
    // The style sheet first: clearing one puts back the palette it found, which would
    // undo a colour set before it. Styles that ignore the palette still show the colour.
    button->setStyleSheet(normal ? QString()
                                 : QStringLiteral("QPushButton { color: %1; font-weight: %2; }")
                                       .arg(colour.name(), bold ? QStringLiteral("bold") : QStringLiteral("normal")));
    if (normal) {
        button->setPalette(QPalette());
        button->setFont(QFont());
        return;
    }
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, colour);
    button->setPalette(palette);
    QFont font = button->font();
    font.setBold(bold);
    button->setFont(font);
}

// The panel position of a refused check.
int PanelIndexOf(ParameterPanel panel)
{
    switch (panel) {
    case ParameterPanel::Adjustment:
        return 0;
    case ParameterPanel::FirstBreak:
        return 1;
    case ParameterPanel::Acoustic:
        return 2;
    case ParameterPanel::Constrained:
        return 3;
    case ParameterPanel::PositionRejection:
        return 5;
    case ParameterPanel::Rmd:
        return 6;
    }
    return 0;
}

}  // namespace

StartSender ComputePanel::SenderKind(const QObject* sender) const
{
    if (sender == StepBtn)
        return StartSender::Step;
    if (sender == RMDForeBtn)
        return StartSender::RmdForward;
    if (sender == RMDBackBtn)
        return StartSender::RmdBack;
    if (sender == RMDResumeBtn)
        return StartSender::RmdResume;
    return StartSender::Start;
}

struct ComputePanel::ComputeRun {
    explicit ComputeRun(MainState& window)
        : state{window.mainParms, window.rmdParms, window.sources, window.receivers, parameterSets,
                window.currentRow, window.messageList}
    {
    }

    ParameterSetLists parameterSets;  // only the start uses the lists
    ComputeRunState state;
    // Made once the start is ready: its database manager serves the observer calls.
    std::unique_ptr<WindowRunObserver> observer;
    std::unique_ptr<TCompute> thread;
    bool ended = false;  // the end notification has run
};

void ComputePanel::ComputeRunDeleter::operator()(ComputeRun* run) const
{
    // The worker is past its last synchronised call once the end notification has run,
    // so the join inside is short.
    delete run;
}

ComputePanel::ComputePanel(MainFrame& frame) : frame_(frame), state_(frame.State()) {}

ComputePanel::~ComputePanel() = default;

void ComputePanel::AddRunButtons(QToolBar& toolBar)
{
    StartBtn = Button(&toolBar, "StartBtn", QStringLiteral("Start"));
    StartBtn->setIcon(toolBar.style()->standardIcon(QStyle::SP_MediaPlay));
    PauseBtn = Button(&toolBar, "PauseBtn", QStringLiteral("Pause"));
    PauseBtn->setEnabled(false);
    StepBtn = Button(&toolBar, "StepBtn", QStringLiteral("Step"));
    for (QPushButton* button : {StartBtn, PauseBtn, StepBtn}) {
        button->setMinimumWidth(84);
        toolBar.addWidget(button);
    }
}

void ComputePanel::AddOutputButton(QToolBar& toolBar)
{
    OutputBtn = Button(&toolBar, "OutputBtn", QStringLiteral("Output SPS"));
    OutputBtn->setIcon(toolBar.style()->standardIcon(QStyle::SP_DialogSaveButton));
    OutputBtn->setMinimumWidth(84);
    toolBar.addWidget(OutputBtn);
}

void ComputePanel::AddRmdButtons(QToolBar& toolBar)
{
    RMDControlPanel = new QWidget(&toolBar);
    RMDControlPanel->setObjectName(QStringLiteral("RMDControlPanel"));
    PanelControls::Paint(RMDControlPanel, PanelControls::RmdYellow);
    auto* rmdLayout = new QHBoxLayout(RMDControlPanel);
    // No taller than the tool bar's buttons: showing it must not push the pages down.
    rmdLayout->setContentsMargins(6, 0, 6, 0);
    rmdLayout->addWidget(new QLabel(QStringLiteral("   RMD"), RMDControlPanel));
    QStyle* style = toolBar.style();
    RMDBackBtn = Button(RMDControlPanel, "RMDBackBtn", QString());
    RMDBackBtn->setIcon(style->standardIcon(QStyle::SP_MediaSeekBackward));
    RMDBackBtn->setToolTip(QStringLiteral("Previous window"));
    RMDForeBtn = Button(RMDControlPanel, "RMDForeBtn", QString());
    RMDForeBtn->setIcon(style->standardIcon(QStyle::SP_MediaSeekForward));
    RMDForeBtn->setToolTip(QStringLiteral("Next window"));
    RMDResumeBtn = Button(RMDControlPanel, "RMDResumeBtn", QString());
    RMDResumeBtn->setIcon(style->standardIcon(QStyle::SP_MediaPlay));
    RMDResumeBtn->setToolTip(QStringLiteral("Resume"));
    RMDBatch = PanelControls::CheckBox(RMDControlPanel, "RMDBatch", QStringLiteral("Batch"));
    for (QWidget* w : std::initializer_list<QWidget*>{RMDBackBtn, RMDForeBtn, RMDResumeBtn, RMDBatch})
        rmdLayout->addWidget(w);
    RMDControlPanelAction = toolBar.addWidget(RMDControlPanel);
    RMDControlPanelAction->setObjectName(QStringLiteral("RMDControlPanelAction"));
    RMDControlPanelAction->setVisible(false);  // shown while RMD is on
}

void ComputePanel::ShowRmdButtons(bool shown)
{
    RMDControlPanelAction->setVisible(shown);
}

void ComputePanel::ConnectComputeControls()
{
    for (QPushButton* button : {StartBtn, PauseBtn, StepBtn})
        connect(button, &QPushButton::clicked, this, [this, button] { StartBtnClick(button); });
    for (QPushButton* button : {RMDBackBtn, RMDForeBtn, RMDResumeBtn})
        connect(button, &QPushButton::clicked, this, [this, button] { RMDControlClick(button); });
    connect(RMDBatch, &QCheckBox::clicked, this, &ComputePanel::RMDBatchClick);
    connect(OutputBtn, &QPushButton::clicked, this, &ComputePanel::OutputBtnClick);
    StartBtn->setToolTip(QStringLiteral("Start the adjustment from the first transponder to solve"));
    PauseBtn->setToolTip(QStringLiteral("Pause or resume the adjustment"));
    StepBtn->setToolTip(QStringLiteral("Adjust one transponder at a time"));
    OutputBtn->setToolTip(QStringLiteral("Write the SPS receiver files"));
    RMDBatch->setToolTip(QStringLiteral("Run movement detection over every transponder to solve without stopping"));
}

bool ComputePanel::RefusedWhileComputing(const std::string& command)
{
    if (!state_.ComputeRunExists())
        return state_.session.Refused(command);
    App::ShowInformationMessage(Gui::Session::RefusalText(command, Gui::SessionState::Running), App::MB_OK);
    return true;
}

// ---------------------------------------------------------------------------------------
// Start, Pause, Step, Stop
// ---------------------------------------------------------------------------------------

void ComputePanel::StartBtnClick(QObject* sender)
{
    if (state_.computeThread != nullptr)
        ActOnComputeRun(sender);
    else
        StartComputeRun(sender);
}

// With a run the buttons only steer the worker: nothing is stored, checked or read, and
// nothing waits for the worker.
void ComputePanel::ActOnComputeRun(QObject* sender)
{
    TCompute& run = *state_.computeThread;
    if (sender == PauseBtn) {
        if (PauseBtn->text() == QLatin1String("Pause")) {
            run.Pause();
            PauseBtn->setText(QStringLiteral("Resume"));
        } else {
            run.SetStepMode(false);
            if (run.RunControlMode() == RunControlWaiting)
                run.SetRunControlMode(RunControlRun);
            else
                run.Resume();
            PauseBtn->setText(QStringLiteral("Pause"));
        }
    } else if (sender == StepBtn) {
        PauseBtn->setText(QStringLiteral("Resume"));
        run.SetStepMode(true);
        run.SetRunControlMode(RunControlRun);
        run.Resume();
    } else if (sender == StartBtn) {
        run.Stop();
    }
}

// What the steps of Start before the run work on, on the worker: copies of the window's
// sets beside the job's copies of the lists and the main set.
struct ComputePanel::StartJob {
    StartRequest request;
    tessor_parms_struct rmdParms;
    ParameterSetLists parameterSets;
    int currentRow = -1;
    std::vector<std::string> messages;
    StartPreparation start;
};

void ComputePanel::StartComputeRun(QObject* sender)
{
    if (state_.session.Refused("Start"))
        return;
    QTableView& list = *frame_.Find<QTableView>("TransponderList");
    const StartSender kind = SenderKind(sender);
    if (state_.modified)
        frame_.ReadAdjustmentControls(frame_.AdjustmentTarget());

    auto start = std::make_shared<StartJob>();
    StartRequest& request = start->request;
    request.sender = kind;
    request.rmdEnabled = frame_.Find<QCheckBox>("RMDEnable")->isChecked();
    request.rmdBatch = RMDBatch->isChecked();
    request.itemIndex = TransponderList::FocusedRow(list);
    if (request.itemIndex < 0 && !state_.receivers.empty())
        request.itemIndex = 0;
    for (int row = 0; row < FileListItems::Count(*frame_.Find<QTreeWidget>("XDstList")); ++row)
        request.dataFormatColumn.push_back(frame_.GetDataFileFormatIndex(row) + 1);
    request.outputFolder = Gui::GetControlText(frame_.Find<QLineEdit>("OutputFolder"));
    start->rmdParms = state_.rmdParms;
    start->parameterSets.compSets = state_.compSets;
    start->parameterSets.rejSets = state_.rejSets;
    start->parameterSets.currentCompSet = state_.currentCompSet;
    start->parameterSets.currentRejSet = state_.currentRejSet;
    start->currentRow = state_.currentRow;
    start->messages = state_.messageList;

    // The input files changed since the last import are read, the receivers' computed
    // records written and the settings checked on the worker; the run starts after.
    frame_.RunImport(
        Gui::SessionState::Importing,
        [start](ImportJob& job) {
            ComputeRunState state{job.Parms,        start->rmdParms,   job.Lists.Sources, job.Lists.Transponders,
                                  start->parameterSets, start->currentRow, start->messages};
            start->request.import = &job.Context;
            start->start = PrepareComputeRun(start->request, state);
            start->request.import = nullptr;
            job.FilesRead = start->start.outcome != StartOutcome::NoDataFormat;
            return start->start.outcome == StartOutcome::Ready;
        },
        [this, start, kind](ImportJob& job) {
            // The main set took the stored adjustment settings.
            state_.mainParms = job.Parms;
            state_.compSets = start->parameterSets.compSets;
            state_.rejSets = start->parameterSets.rejSets;
            state_.currentCompSet = start->parameterSets.currentCompSet;
            state_.currentRejSet = start->parameterSets.currentRejSet;
            state_.currentRow = start->currentRow;
            state_.messageList = start->messages;
            StartPreparedRun(kind, start->start);
        });
}

void ComputePanel::StartPreparedRun(StartSender kind, const StartPreparation& start)
{
    QTableView& list = *frame_.Find<QTableView>("TransponderList");
    switch (start.outcome) {
    case StartOutcome::Ready:
        break;
    case StartOutcome::NoDataFormat:
        frame_.Find<QTabWidget>("PageControl")->setCurrentWidget(frame_.Find<QWidget>("FBPage"));
        return;
    case StartOutcome::ParametersRefused:
        if (!start.failures.empty())
            frame_.OpenParameterPanel(PanelIndexOf(start.failures.front().panel));
        return;
    default:
        return;
    }
    // Escape or a close during the steps before the run: no run starts.
    if (state_.session.StopRequested())
        return;

    // The list shows the start row until the worker selects its first receiver.
    list.clearSelection();
    if (state_.currentRow >= 0 && state_.currentRow < static_cast<int>(state_.receivers.size()))
        TransponderList::SelectRow(list, state_.currentRow);
    list.clearSelection();
    if (kind == StartSender::Step)
        PauseBtn->setText(QStringLiteral("Resume"));

    if (!frame_.Find<QCheckBox>("RMDEnable")->isChecked() || RMDBatch->isChecked()) {
        PauseBtn->setEnabled(true);
        SetStartButtonToStop();
    }
    frame_.ShowRunNetworkPlot();
    if (!start.hasPicks)
        ClosePickPlot();
    frame_.Find<QTabWidget>("PageControl")->setCurrentWidget(frame_.Find<QWidget>("OptionsPage"));
    state_.messageList.clear();

    auto run = std::unique_ptr<ComputeRun, ComputeRunDeleter>(new ComputeRun(state_));
    run->observer = std::make_unique<WindowRunObserver>(*this, run->state);
    run->thread = CreateComputeRun(run->state, *run->observer, kind, state_.debugLogPath);
    ComputeRun* started = run.get();
    run->thread->OnTerminate = [this, started] {
        started->ended = true;
        if (!tearingDown_)
            ComputeThreadTerminated();
    };
    state_.computeThread = run->thread.get();
    computeRun_ = std::move(run);
    state_.session.SetRunning(true);
    state_.computeThread->Start();

    if (!frame_.Find<QCheckBox>("RMDEnable")->isChecked()) {
        ShowOutputPending(true);
        frame_.Find<QPushButton>("TimeSeriesBtn")->setEnabled(true);
        frame_.Find<QPushButton>("ReportBtn")->setEnabled(true);
    }
    for (const char* name : {"RMDWinLen", "RMDWinInc", "RMDdRThreshold", "RMDdRThresholdLen", "RMDMaxFailures"}) {
        auto* used = qobject_cast<QLabel*>(frame_.Control(std::string(name) + "Used"));
        if (used != nullptr)
            used->setText(QString::fromStdString(Gui::GetControlText(frame_.Control(name))));
    }
    // Its commands replace the lists the worker walks.
    frame_.Find<QMenu>("MainMenuFileMenu")->setEnabled(false);
    EnableParameterPanels(false);
}

void ComputePanel::SetStartButtonToStop()
{
    StartBtn->setEnabled(true);
    SetButtonText(StartBtn, QStringLiteral("Stop"), Qt::red, false);
}

// ---------------------------------------------------------------------------------------
// The RMD buttons
// ---------------------------------------------------------------------------------------

void ComputePanel::RMDControlClick(QObject* sender)
{
    if (state_.computeThread == nullptr) {
        StartBtnClick(sender);
        return;
    }
    TCompute& run = *state_.computeThread;
    if (sender == RMDForeBtn || sender == RMDBackBtn) {
        run.SetRunControlMode(sender == RMDForeBtn ? RunControlNextWindow : RunControlPreviousWindow);
        run.SetStepMode(true);
        StartBtn->setEnabled(false);
    } else if (sender == RMDResumeBtn) {
        run.SetRunControlMode(RunControlRun);
        run.SetStepMode(false);
        SetStartButtonToStop();
    } else {
        return;
    }
    run.Resume();
}

void ComputePanel::RMDBatchClick()
{
    const bool batch = RMDBatch->isChecked();
    RMDForeBtn->setEnabled(!batch);
    RMDBackBtn->setEnabled(!batch);
    state_.mainParms.Rmd_Batch = batch;
    state_.rmdParms.Rmd_Batch = batch;
}

void ComputePanel::RMDEnableClick()
{
    const bool rmd = frame_.Find<QCheckBox>("RMDEnable")->isChecked();
    frame_.ShowRmdControls(rmd);
    state_.mainParms.Rmd_Parms.RMD_Enable = rmd;
    // A running run keeps its stop button.
    if (state_.computeThread == nullptr || StartBtn->text() != QLatin1String("Stop"))
        StartBtn->setEnabled(!rmd);
    StepBtn->setEnabled(!rmd);
    const bool wasLoading = state_.loading;
    state_.loading = true;
    frame_.ShowAdjustmentParms(rmd ? state_.rmdParms : state_.mainParms);
    state_.loading = wasLoading;
}

// ---------------------------------------------------------------------------------------
// The end of a run
// ---------------------------------------------------------------------------------------

void ComputePanel::ShowOutputPending(bool pending)
{
    for (QPushButton* button : {OutputBtn, frame_.Find<QPushButton>("Output2Btn")})
        SetButtonText(button, button->text(), pending ? QColor(Qt::red) : QColor(Qt::black), pending);
}

void ComputePanel::ComputeThreadTerminated()
{
    UpdateRunDisplay(true);
    runDisplay_ = RunDisplay{};
    // A run stopped before it reached a receiver leaves none current and none active: the
    // list and the map then show the row the list shows, as after a longer run.
    state_.currentRow = NetworkCommands::MarkRunEndReceiver(
        state_.receivers, TransponderList::FocusedRow(*frame_.Find<QTableView>("TransponderList")), state_.currentRow);
    EnableParameterPanels(true);
    SetButtonText(StartBtn, QStringLiteral("Start"), Qt::black, false);
    StartBtn->setEnabled(!frame_.Find<QCheckBox>("RMDEnable")->isChecked());
    PauseBtn->setText(QStringLiteral("Pause"));
    PauseBtn->setEnabled(false);
    for (const char* name : {"ComputeCableDepth", "CableDepth", "UsePingerDepth", "PingerDepth"})
        if (QWidget* control = frame_.Control(name))
            control->setEnabled(true);
    frame_.ShowSettingStates();
    // A run that stepped movement-detection windows leaves results to plot too.
    if (std::any_of(state_.receivers.begin(), state_.receivers.end(), [](const receiver_struct& r) { return r.solved; }))
        frame_.Find<QPushButton>("TimeSeriesBtn")->setEnabled(true);
    state_.computeThread = nullptr;
    state_.session.SetRunning(false);
    frame_.Find<QMenu>("MainMenuFileMenu")->setEnabled(true);
    frame_.RedrawNetworkPlotAfterRun();
    // The worker is still inside this call: it is freed once the call has returned.
    endedRun_ = std::move(computeRun_);
    QMetaObject::invokeMethod(
        this, [this] { endedRun_.reset(); }, Qt::QueuedConnection);

    if (!state_.messageList.empty()) {
        state_.messagesView = new TLogView(&frame_.Window());
        state_.messagesView->setWindowTitle(QStringLiteral("Messages"));
        state_.messagesView->AddLines(state_.messageList);
        state_.messagesView->ScrollToStart();
        state_.messagesView->show();
    }
    if (!state_.debugLogPath.empty()) {
        state_.debugLogView = new TLogView(nullptr);
        state_.debugLogView->LoadFile(state_.debugLogPath);
        state_.debugLogView->setWindowTitle(QString::fromStdString("DEBUG: " + state_.debugLogPath));
        state_.debugLogView->show();
    }
    // A close asked for during the run goes through the usual question now.
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        QMetaObject::invokeMethod(this, [this] { frame_.Window().close(); }, Qt::QueuedConnection);
    }
}

void ComputePanel::EnableParameterPanels(bool enable)
{
    QTableView& list = *frame_.Find<QTableView>("TransponderList");
    for (QWidget* panel : frame_.ParameterPanels())
        panel->setEnabled(enable);
    if (!enable)
        list.clearSelection();
    if (state_.currentRow >= 0 && state_.currentRow < static_cast<int>(state_.receivers.size()))
        TransponderList::SelectRow(list, state_.currentRow);
    // Enable RMD and the window settings stay usable during a run.
    frame_.Control("RMDPanel")->setEnabled(true);
}

void ComputePanel::StopRunForClose()
{
    closeAfterRun_ = true;
    state_.computeThread->Stop();
}

// The window goes while a run exists (a normal close waits for the run): the worker is
// stopped and its remaining calls are answered here, without touching the controls.
void ComputePanel::EndComputeRunNow()
{
    if (!computeRun_)
        return;
    tearingDown_ = true;
    computeRun_->thread->Stop();
    while (!computeRun_->ended)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    state_.computeThread = nullptr;
    state_.session.SetRunning(false);
    computeRun_.reset();
    endedRun_.reset();
}

// ---------------------------------------------------------------------------------------
// The run's observer calls
// ---------------------------------------------------------------------------------------

// Each call only notes what changed; the display follows at most every
// RunDisplayInterval, so the worker is not held by the list, the panel or the map.
void ComputePanel::NoteRunRow(int row)
{
    if (row != runDisplay_.row) {
        runDisplay_.select = runDisplay_.finished = runDisplay_.results = false;
        runDisplay_.row = row;
    }
}

void ComputePanel::ComputeShowTransponderResults(int row)
{
    if (tearingDown_)
        return;
    NoteRunRow(row);
    runDisplay_.results = true;
    // The row as the adjustment left it, its solve flag cleared when solved.
    runDisplay_.firstDirty = runDisplay_.firstDirty < 0 ? row : std::min(runDisplay_.firstDirty, row);
    runDisplay_.lastDirty = std::max(runDisplay_.lastDirty, row);
    UpdateRunDisplay(false);
}

void ComputePanel::ComputeSelectTransponder(int row)
{
    if (tearingDown_)
        return;
    NoteRunRow(row);
    runDisplay_.select = true;
    UpdateRunDisplay(false);
}

void ComputePanel::ComputeTransponderFinished(int row)
{
    if (tearingDown_)
        return;
    NoteRunRow(row);
    runDisplay_.finished = true;
    runDisplay_.firstDirty = runDisplay_.firstDirty < 0 ? row : std::min(runDisplay_.firstDirty, row);
    runDisplay_.lastDirty = std::max(runDisplay_.lastDirty, row);
    UpdateRunDisplay(false);
}

void ComputePanel::ComputeRefreshPlots(bool final)
{
    if (tearingDown_)
        return;
    runDisplay_.plots = true;
    runDisplay_.final = runDisplay_.final || final;
    UpdateRunDisplay(false);
}

void ComputePanel::ComputeFlushDisplay()
{
    if (!tearingDown_)
        UpdateRunDisplay(true);
}

void ComputePanel::UpdateRunDisplay(bool force)
{
    RunDisplay& d = runDisplay_;
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    if (!force && d.shownAt != 0 && now - d.shownAt < RunDisplayInterval)
        return;
    if (d.firstDirty < 0 && !d.select && !d.finished && !d.results && !d.plots)
        return;
    d.shownAt = now;
    QTableView& list = *frame_.Find<QTableView>("TransponderList");
    const int row = d.row;
    if (d.select) {
        list.clearSelection();
        frame_.SelectTransponderRow(row);
    }
    if (d.firstDirty >= 0)
        for (int r = d.firstDirty; r <= d.lastDirty; ++r)
            frame_.RefreshTransponderRow(r);
    QAbstractItemModel* model = list.model();
    if (d.finished && model != nullptr && row >= 0 && row < model->rowCount()) {
        const QModelIndex index = model->index(row, 0);
        list.selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        list.scrollTo(index, QAbstractItemView::EnsureVisible);
    }
    if (d.results)
        frame_.ShowResultsPanel(row);
    // The map draws the whole survey: it follows less often, so that its drawing does not
    // hold up the run's calls.
    bool plotsPending = d.plots;
    if (d.plots && (force || d.final || now - d.plotsShownAt >= RunPlotInterval)) {
        frame_.RefreshNetworkPlot(d.final);
        d.plotsShownAt = now;
        plotsPending = false;
    }
    const std::int64_t shownAt = d.shownAt;
    const std::int64_t plotsShownAt = d.plotsShownAt;
    d = RunDisplay{};
    d.row = row;
    d.shownAt = shownAt;
    d.plotsShownAt = plotsShownAt;
    d.plots = plotsPending;
}

void ComputePanel::ClosePickPlot()
{
    if (state_.pickPlotShown && state_.pickPlot)
        state_.pickPlot->close();
    state_.pickPlotShown = false;
}

// ---------------------------------------------------------------------------------------
// Output SPS
// ---------------------------------------------------------------------------------------

namespace {

// The output's calls from the worker: the page shown through a synchronised call, the
// status text through the job.
class WorkerSpsOutputObserver final : public SpsOutputObserver {
public:
    WorkerSpsOutputObserver(MainFrame& window, ImportJob& job) : window_(window), job_(job) {}
    void ShowReceiverFilesPage() override
    {
        App::GetSynchronizer().Synchronize([this] {
            window_.Find<QTabWidget>("PageControl")->setCurrentWidget(window_.Control("ReceiverPage"));
        });
    }
    std::string StatusText() override { return job_.GetStatusText(); }
    void SetStatusText(const std::string& text) override { job_.SetStatusText(text); }

private:
    MainFrame& window_;
    ImportJob& job_;
};

}  // namespace

void ComputePanel::OutputBtnClick()
{
    // The output reads and changes the receivers the worker is writing.
    if (RefusedWhileComputing("Output SPS"))
        return;
    // The controls are stored first so that the window and the runner map the same values.
    frame_.StoreInputSettings();
    const SpsOutputSettings settings = SpsOutputSettingsOf(state_.mainParms);
    auto result = std::make_shared<SpsOutputResult>();
    frame_.RunImport(
        Gui::SessionState::WritingOutput,
        [this, settings, result](ImportJob& job) {
            WorkerSpsOutputObserver observer(frame_, job);
            ImportState& lists = job.Lists;
            *result = OutputSpsReceiverFiles(settings, lists.Transponders, lists.Preplot, lists.PreplotLines,
                                             lists.TransponderLines, &observer);
            return result->end == SpsOutputEnd::Written;
        },
        [this, result](ImportJob&) { ShowSpsOutputResult(*result); });
}

void ComputePanel::ShowSpsOutputResult(const SpsOutputResult& result)
{
    state_.spsRevision = result.revision;
    if (result.end != SpsOutputEnd::Written)
        return;
    // Black says the files hold the last adjustment: not while any of it is missing.
    if (SpsOutputComplete(result))
        ShowOutputPending(false);
    if (!result.reportPath.empty()) {
        state_.outputReportView = new TLogView(&frame_.Window(), result.reportPath, true, true, true);
        state_.outputReportView->show();
        return;
    }
    // The report could not be saved: it is still shown from its lines.
    state_.outputReportView = new TLogView(&frame_.Window());
    state_.outputReportView->setWindowTitle(QStringLiteral("Output SPS"));
    state_.outputReportView->AddLines(result.report);
    state_.outputReportView->ScrollToStart();
    state_.outputReportView->show();
}

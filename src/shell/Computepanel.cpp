// The main window's compute controls (start, pause, step, stop, the RMD window buttons), the
// window side of a run, RMD mode and the SPS output command.
//
// A run's worker reaches the window only through synchronised calls, which run here on
// the window thread; the window never waits for the worker while the worker may be
// waiting in such a call. The finished worker is freed by a queued call after the end
// notification has returned.
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <algorithm>
#include <iterator>
#include <utility>

#include "compute/Computecontrols.h"
#include "compute/Computeengine.h"
#include "compute/Rundatabaseobserver.h"
#include "compute/Startrun.h"
#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/gui/Controlutils.h"
#include "framework/gui/Logviewform.h"
#include "framework/utils/Pathutils.h"
#include "model/Tessorprojectmanager.h"
#include "output/Spsoutputcommand.h"
#include "shell/Computepanel.h"
#include "shell/Computeframe.h"
#include "shell/Importjob.h"
#include "shell/Filepagerules.h"
#include "shell/Settingscontrols.h"
#include "shell/Transponderrows.h"
#include "shell/Networkrules.h"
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
    explicit ComputeRun(ComputeFrame& window)
        : state{window.MainParms(), window.RmdParms(), window.Sources(), window.Receivers(), parameterSets,
                window.CurrentRow(), window.MessageList()}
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
    // The worker is past its last synchronised call once the end notification has run:
    // the join inside waits only for it to be given the processor again.
    delete run;
}

std::string NothingToSolveText(const std::vector<receiver_struct>& receivers)
{
    // The limits tested once the adjustment has converged.
    constexpr int limits[] = {FailDeltaPos, FailSma, FailExternalRel, FailUnitVar, FailGeometry, FailDoF};
    constexpr std::size_t Named = 10;
    std::vector<std::string> names;
    std::size_t count = 0;
    for (const receiver_struct& r : receivers) {
        if (r.status != ReceiverStatus::Failed || r.compute.solve)
            continue;
        if (std::none_of(std::begin(limits), std::end(limits), [&r](int reason) { return r.failflags.Contains(reason); }))
            continue;
        if (++count <= Named)
            {
            // As the list shows the receiver, so it is found there.
            const TransponderRow row = TransponderRowOf(r);
            names.push_back(row.caption + " (" + row.failures + ")");
        }
    }
    std::string text = NothingToSolveMessage;
    if (count == 0)
        return text;
    text += "\n\n" + std::to_string(count) +
            (count == 1 ? " transponder failed a limit" : " transponders failed a limit") +
            " after converging and lost its tick as a solved one does:";
    for (const std::string& name : names)
        text += "\n" + name;
    if (count > names.size())
        text += "\n... and " + std::to_string(count - names.size()) + " more";
    text += "\n\nTick them (or choose \"Failures\" under Select, then Solve) to adjust them again.";
    return text;
}

ComputePanel::ComputePanel(ComputeFrame& frame) : frame_(frame) {}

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
    if (frame_.ComputeThread() == nullptr)
        return frame_.Session().Refused(command);
    App::ShowInformationMessage(Gui::Session::RefusalText(command, Gui::SessionState::Running), App::MB_OK);
    return true;
}

// ---------------------------------------------------------------------------------------
// Start, Pause, Step, Stop
// ---------------------------------------------------------------------------------------

void ComputePanel::StartBtnClick(QObject* sender)
{
    if (frame_.ComputeThread() != nullptr)
        ActOnComputeRun(sender);
    else if (startSteps_ && sender == StartBtn)
        StopStartSteps();
    else
        StartComputeRun(sender);
}

void ComputePanel::StopRun()
{
    if (frame_.ComputeThread() != nullptr)
        frame_.ComputeThread()->Stop();
}

// Stop during the steps before the run: they end at their next check and no run starts.
void ComputePanel::StopStartSteps()
{
    frame_.Session().RequestStop();
    StartBtn->setEnabled(false);
}

bool ComputePanel::StartStepsRunning() const { return startSteps_; }

void ComputePanel::EndStartSteps()
{
    if (!std::exchange(startSteps_, false))
        return;
    SetStartButtonToStart();
    StartBtn->setEnabled(!frame_.RmdEnabled());
}

// With a run the buttons only steer the worker: nothing is stored, checked or read, and
// nothing waits for the worker.
void ComputePanel::ActOnComputeRun(QObject* sender)
{
    TCompute& run = *frame_.ComputeThread();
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
        StopRun();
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
    if (!frame_.ProjectOpen())
        return;
    if (frame_.Session().Refused("Start"))
        return;
    if (!frame_.TakeNumberFields())
        return;
    if (const std::string unset = frame_.DatabaseFolderNotSet("Start"); !unset.empty()) {
        App::ShowInformationMessage(unset, App::MB_OK);
        return;
    }
    const StartSender kind = SenderKind(sender);
    if (frame_.Modified())
        frame_.ReadAdjustmentControls(frame_.AdjustmentTarget());

    auto start = std::make_shared<StartJob>();
    StartRequest& request = start->request;
    request.sender = kind;
    request.rmdEnabled = frame_.RmdEnabled();
    request.rmdBatch = RMDBatch->isChecked();
    request.itemIndex = frame_.FocusedTransponderRow();
    if (request.itemIndex < 0 && !frame_.Receivers().empty())
        request.itemIndex = 0;
    request.dataFormatColumn = frame_.UsedDataFileFormatColumns();
    request.outputFolder = frame_.OutputFolder();
    start->rmdParms = frame_.RmdParms();
    start->parameterSets = frame_.CopyParameterSets();
    start->currentRow = frame_.CurrentRow();
    start->messages = frame_.MessageList();

    // The input files changed since the last import are read, the receivers' computed
    // records written and the settings checked on the worker; the run starts after. A run
    // that will have a stop button has it from now on.
    startSteps_ = true;
    if (!frame_.RmdEnabled() || RMDBatch->isChecked())
        SetStartButtonToStop();
    const bool started = frame_.RunImport(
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
            EndStartSteps();
            // The main set took the stored adjustment settings.
            frame_.MainParms() = job.Parms;
            frame_.TakeParameterSets(start->parameterSets);
            frame_.CurrentRow() = start->currentRow;
            frame_.MessageList() = start->messages;
            StartPreparedRun(kind, start->start);
        });
    if (!started)
        EndStartSteps();
}

void ComputePanel::StartPreparedRun(StartSender kind, const StartPreparation& start)
{
    switch (start.outcome) {
    case StartOutcome::Ready:
        break;
    case StartOutcome::NoDataFormat:
        frame_.ShowPage(MainPage::Data);
        return;
    case StartOutcome::ParametersRefused:
        if (!start.failures.empty())
            frame_.OpenParameterPanel(PanelIndexOf(start.failures.front().panel));
        return;
    default:
        return;
    }
    // Escape or a close during the steps before the run: no run starts.
    if (frame_.Session().StopRequested())
        return;
    // Asked of the window's lists: they hold the ticks made during the steps too.
    if (!AnyReceiverToSolve(frame_.Receivers())) {
        frame_.ShowPage(MainPage::Adjustment);
        App::ShowInformationMessage(NothingToSolveText(frame_.Receivers()), App::MB_OK);
        return;
    }

    // The list shows the start row until the worker selects its first receiver.
    frame_.ShowStartRow(frame_.CurrentRow());
    if (kind == StartSender::Step)
        PauseBtn->setText(QStringLiteral("Resume"));

    if (!frame_.RmdEnabled() || RMDBatch->isChecked()) {
        PauseBtn->setEnabled(true);
        SetStartButtonToStop();
    }
    frame_.ShowRunNetworkPlot();
    frame_.ShowPage(MainPage::Adjustment);
    frame_.MessageList().clear();

    auto run = std::unique_ptr<ComputeRun, ComputeRunDeleter>(new ComputeRun(frame_));
    run->observer = std::make_unique<WindowRunObserver>(*this, run->state);
    run->thread = CreateComputeRun(run->state, *run->observer, kind, frame_.DebugLogPath());
    ComputeRun* started = run.get();
    run->thread->OnTerminate = [this, started] {
        started->ended = true;
        if (!tearingDown_)
            ComputeThreadTerminated();
    };
    frame_.SetComputeThread(run->thread.get());
    computeRun_ = std::move(run);
    frame_.Session().SetRunning(true);
    frame_.ComputeThread()->Start();

    // A batch RMD run solves every receiver as a normal run does; a stepped one waits at
    // the person's windows and leaves the outputs as they are.
    if (!frame_.RmdEnabled() || RMDBatch->isChecked()) {
        ShowOutputPending(true);
        frame_.EnableTimeSeries(true);
        frame_.EnableReport(true);
    }
    frame_.ShowRmdSettingsUsed();
    // Its commands replace the lists the worker walks.
    frame_.EnableFileMenu(false);
    EnableParameterPanels(false);
}

void ComputePanel::SetStartButtonToStop()
{
    StartBtn->setEnabled(true);
    PanelControls::SetButtonLook(StartBtn, QStringLiteral("Stop"), Qt::red, false);
    StartBtn->setIcon(StartBtn->style()->standardIcon(QStyle::SP_MediaStop));
}

void ComputePanel::SetStartButtonToStart()
{
    PanelControls::SetButtonLook(StartBtn, QStringLiteral("Start"), Qt::black, false);
    StartBtn->setIcon(StartBtn->style()->standardIcon(QStyle::SP_MediaPlay));
}

// ---------------------------------------------------------------------------------------
// The RMD buttons
// ---------------------------------------------------------------------------------------

void ComputePanel::RMDControlClick(QObject* sender)
{
    if (frame_.ComputeThread() == nullptr) {
        StartBtnClick(sender);
        return;
    }
    TCompute& run = *frame_.ComputeThread();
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
    frame_.MainParms().Rmd_Batch = batch;
    frame_.RmdParms().Rmd_Batch = batch;
}

void ComputePanel::RMDEnableClick()
{
    const bool rmd = frame_.RmdEnabled();
    frame_.ShowRmdControls(rmd);
    frame_.MainParms().Rmd_Parms.RMD_Enable = rmd;
    // A running run, or the steps before it, keep the stop button.
    if ((frame_.ComputeThread() == nullptr && !startSteps_) || StartBtn->text() != QLatin1String("Stop"))
        StartBtn->setEnabled(!rmd);
    StepBtn->setEnabled(!rmd);
    const bool wasLoading = frame_.Loading();
    frame_.SetLoading(true);
    frame_.ShowAdjustmentParms(rmd ? frame_.RmdParms() : frame_.MainParms());
    frame_.SetLoading(wasLoading);
}

// ---------------------------------------------------------------------------------------
// The end of a run
// ---------------------------------------------------------------------------------------

void ComputePanel::ShowOutputPending(bool pending)
{
    PanelControls::SetButtonLook(OutputBtn, OutputBtn->text(), pending ? QColor(Qt::red) : QColor(Qt::black), pending);
    frame_.ShowOutputPendingOnSettings(pending);
}

void ComputePanel::EnableOutput(bool enable)
{
    OutputBtn->setEnabled(enable);
}

void ComputePanel::ComputeThreadTerminated()
{
    UpdateRunDisplay(true);
    runDisplay_ = RunDisplay{};
    // A run stopped before it reached a receiver leaves none current and none active: the
    // list and the map then show the row the list shows, as after a longer run.
    frame_.CurrentRow() = NetworkCommands::MarkRunEndReceiver(frame_.Receivers(), frame_.FocusedTransponderRow(),
                                                              frame_.CurrentRow());
    EnableParameterPanels(true);
    SetStartButtonToStart();
    StartBtn->setEnabled(!frame_.RmdEnabled());
    PauseBtn->setText(QStringLiteral("Pause"));
    PauseBtn->setEnabled(false);
    frame_.EnableDepthSettings();
    frame_.ShowSettingStates();
    // A run that stepped movement-detection windows leaves results to plot too.
    const std::vector<receiver_struct>& receivers = frame_.Receivers();
    if (std::any_of(receivers.begin(), receivers.end(), [](const receiver_struct& r) { return r.solved; }))
        frame_.EnableTimeSeries(true);
    frame_.SetComputeThread(nullptr);
    frame_.Session().SetRunning(false);
    frame_.EnableFileMenu(true);
    frame_.ShowRunEndReceiver(frame_.CurrentRow());
    // The worker is still inside this call: it is freed once the call has returned, off
    // this thread, where waiting for the worker to end (and freeing what the run held)
    // cannot stop the window.
    endedRun_ = std::move(computeRun_);
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (endedRun_)
                frame_.Session().Dispose(std::shared_ptr<ComputeRun>(endedRun_.release(), ComputeRunDeleter{}));
        },
        Qt::QueuedConnection);

    if (!frame_.MessageList().empty()) {
        QPointer<TLogView>& messages = frame_.MessagesView();
        messages = new TLogView(&frame_.Owner());
        messages->setWindowTitle(QStringLiteral("Messages"));
        messages->AddLines(frame_.MessageList());
        messages->ScrollToStart();
        messages->show();
    }
    if (const std::string& debugLogPath = frame_.DebugLogPath(); !debugLogPath.empty()) {
        QPointer<TLogView>& debugLog = frame_.DebugLogView();
        debugLog = new TLogView(nullptr);
        debugLog->LoadFile(debugLogPath);
        debugLog->setWindowTitle(QString::fromStdString("DEBUG: " + Utils::GetFullPath(debugLogPath)));
        debugLog->show();
    }
    // A close asked for during the run goes through the usual question now.
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        QMetaObject::invokeMethod(this, [this] { frame_.CloseWindow(); }, Qt::QueuedConnection);
    }
}

void ComputePanel::EnableParameterPanels(bool enable)
{
    // Enable RMD and the window settings stay usable during a run.
    frame_.EnableParameterPanels(enable);
    if (!enable)
        frame_.ClearTransponderSelection();
    const int currentRow = frame_.CurrentRow();
    if (currentRow >= 0 && currentRow < static_cast<int>(frame_.Receivers().size()))
        frame_.SelectTransponderRow(currentRow);
}

// A close stops the run as Stop does; the window closes once the run has ended.
void ComputePanel::StopRunForClose()
{
    closeAfterRun_ = true;
    StopRun();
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
    frame_.SetComputeThread(nullptr);
    frame_.Session().SetRunning(false);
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
    runDisplay_.resultsRow = row;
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
    if (d.firstDirty < 0 && !d.select && !d.finished && !d.results && d.resultsRow < 0 && !d.plots)
        return;
    d.shownAt = now;
    const int row = d.row;
    if (d.select) {
        frame_.ClearTransponderSelection();
        frame_.SelectTransponderRow(row);
    }
    if (d.firstDirty >= 0)
        for (int r = d.firstDirty; r <= d.lastDirty; ++r)
            frame_.RefreshTransponderRow(r);
    if (d.finished)
        frame_.FollowRunRow(row);
    // The panel follows the run as the list does: the last receiver adjusted, also when the
    // run has already moved on to the next one.
    if (d.resultsRow >= 0)
        frame_.ShowResultsPanel(d.resultsRow);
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

// ---------------------------------------------------------------------------------------
// Output SPS
// ---------------------------------------------------------------------------------------

namespace {

// The output's calls from the worker: the page shown through a synchronised call, the
// status text through the job.
class WorkerSpsOutputObserver final : public SpsOutputObserver {
public:
    WorkerSpsOutputObserver(ComputeFrame& window, ImportJob& job) : window_(window), job_(job) {}
    void ShowReceiverFilesPage() override
    {
        App::GetSynchronizer().Synchronize([this] { window_.ShowPage(MainPage::Receiver); });
    }
    std::string StatusText() override { return job_.GetStatusText(); }
    void SetStatusText(const std::string& text) override { job_.SetStatusText(text); }

private:
    ComputeFrame& window_;
    ImportJob& job_;
};

}  // namespace

void ComputePanel::OutputBtnClick()
{
    // The output reads and changes the receivers the worker is writing.
    if (!frame_.ProjectOpen() || RefusedWhileComputing("Output SPS") || !frame_.TakeNumberFields())
        return;
    // The controls are stored first so that the window and the runner map the same values.
    frame_.StoreInputSettings();
    SpsOutputSettings settings = SpsOutputSettingsOf(frame_.MainParms());
    // Written where the project means it, and the report names the folder whole; an empty
    // folder is the working folder the files go to.
    settings.outputFolder = settings.outputFolder.empty()
                                ? frame_.WorkingFolder()
                                : ResolveProjectPath(frame_.WorkingFolder(), settings.outputFolder);
    auto result = std::make_shared<SpsOutputResult>();
    frame_.RunImport(
        Gui::SessionState::WritingOutput,
        [this, settings, result](ImportJob& job) {
            WorkerSpsOutputObserver observer(frame_, job);
            ImportState& lists = job.Lists;
            *result = OutputSpsReceiverFiles(settings, lists.Transponders, lists.Preplot, lists.TransponderLines,
                                             &observer);
            // Not recorded (the database busy or gone), the project takes its files as
            // older than its results at the next open: a needless output at worst.
            std::vector<std::string> unrecorded;
            RecordSpsOutputWritten(job.Context.Parms, *result, unrecorded);
            return result->end == SpsOutputEnd::Written;
        },
        [this, result](ImportJob&) { ShowSpsOutputResult(*result); });
}

void ComputePanel::ShowSpsOutputResult(const SpsOutputResult& result)
{
    if (result.end != SpsOutputEnd::Written)
        return;
    // Black says the files on disk hold the last adjustment: not while one of them could
    // not be stored. What the report warns of is in the files as the adjustment has it.
    if (SpsFilesWritten(result))
        ShowOutputPending(false);
    QPointer<TLogView>& report = frame_.OutputReportView();
    if (!result.reportPath.empty()) {
        report = new TLogView(&frame_.Owner(), result.reportPath, true, true, true);
        report->show();
        return;
    }
    // The report could not be saved: it is still shown from its lines.
    report = new TLogView(&frame_.Owner());
    report->setWindowTitle(QStringLiteral("Output SPS"));
    report->AddLines(result.report);
    report->ScrollToStart();
    report->show();
}

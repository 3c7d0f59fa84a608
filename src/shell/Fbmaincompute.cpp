// TFBMain: the compute controls (start, pause, step, stop, the RMD window buttons), the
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
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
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
#include "shell/Fbmainform.h"
#include "shell/Filelistitems.h"
#include "shell/Filepagerules.h"
#include "shell/Settingscontrols.h"
#include "shell/Transponderlistmodel.h"
#include "shell/Transponderlist.h"

namespace {

// The observer of one run: the database side from the core, the list, the results panel
// and the map through the window. Every call runs on the window thread.
class WindowRunObserver final : public RunDatabaseObserver {
public:
    WindowRunObserver(TFBMain& window, ComputeRunState& state) : RunDatabaseObserver(state), window_(window) {}

    void ShowTransponderResults(int row) override { window_.ComputeShowTransponderResults(row); }
    void SelectTransponder(int row) override { window_.ComputeSelectTransponder(row); }
    void TransponderFinished(int row, bool /*solved*/, int /*status*/, const std::string& /*message*/) override
    {
        window_.ComputeTransponderFinished(row);
    }
    void RefreshPlots(bool final) override { window_.ComputeRefreshPlots(final); }
    void FlushResults() override
    {
        RunDatabaseObserver::FlushResults();
        window_.ComputeFlushDisplay();
    }

private:
    TFBMain& window_;
};

class WindowPickPlotEvents final : public PickPlotObserver {
public:
    explicit WindowPickPlotEvents(TFBMain& window) : window_(window) {}
    void PickPlotClosed() override { window_.PickPlotClosed(); }
    void SelectTransponder(int row) override { window_.PickPlotSelectTransponder(row); }

private:
    TFBMain& window_;
};

StartSender SenderKind(const TFBMain& window, const QObject* sender)
{
    if (sender == window.StepBtn)
        return StartSender::Step;
    if (sender == window.RMDForeBtn)
        return StartSender::RmdForward;
    if (sender == window.RMDBackBtn)
        return StartSender::RmdBack;
    if (sender == window.RMDResumeBtn)
        return StartSender::RmdResume;
    return StartSender::Start;
}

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

struct TFBMain::ComputeRun {
    ComputeRun(TFBMain& window)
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

void TFBMain::ComputeRunDeleter::operator()(ComputeRun* run) const
{
    // The worker is past its last synchronised call once the end notification has run,
    // so the join inside is short.
    delete run;
}

PickPlotObserver& TFBMain::PickPlotEvents()
{
    if (!pickPlotEvents_)
        pickPlotEvents_ = std::make_unique<WindowPickPlotEvents>(*this);
    return *pickPlotEvents_;
}

void TFBMain::ConnectComputeControls()
{
    for (QPushButton* button : {StartBtn, PauseBtn, StepBtn})
        connect(button, &QPushButton::clicked, this, [this, button] { StartBtnClick(button); });
    for (QPushButton* button : {RMDBackBtn, RMDForeBtn, RMDResumeBtn})
        connect(button, &QPushButton::clicked, this, [this, button] { RMDControlClick(button); });
    connect(RMDBatch, &QCheckBox::clicked, this, &TFBMain::RMDBatchClick);
    connect(RMDEnable, &QCheckBox::clicked, this, &TFBMain::RMDEnableClick);
    for (QPushButton* button : {OutputBtn, Output2Btn})
        connect(button, &QPushButton::clicked, this, &TFBMain::OutputBtnClick);
    StartBtn->setToolTip(QStringLiteral("Start the adjustment from the first transponder to solve"));
    PauseBtn->setToolTip(QStringLiteral("Pause or resume the adjustment"));
    StepBtn->setToolTip(QStringLiteral("Adjust one transponder at a time"));
    OutputBtn->setToolTip(QStringLiteral("Write the SPS receiver files"));
    RMDBatch->setToolTip(QStringLiteral("Run movement detection over every transponder to solve without stopping"));
}

bool TFBMain::RefusedWhileComputing(const std::string& command)
{
    if (!ComputeRunExists())
        return false;
    App::ShowInformationMessage(command + " disabled when transponder computation is running", App::MB_OK);
    return true;
}

// ---------------------------------------------------------------------------------------
// Start, Pause, Step, Stop
// ---------------------------------------------------------------------------------------

void TFBMain::StartBtnClick(QObject* sender)
{
    if (computeThread != nullptr)
        ActOnComputeRun(sender);
    else
        StartComputeRun(sender);
}

// With a run the buttons only steer the worker: nothing is stored, checked or read, and
// nothing waits for the worker.
void TFBMain::ActOnComputeRun(QObject* sender)
{
    TCompute& run = *computeThread;
    if (sender == PauseBtn) {
        if (PauseBtn->text() == QLatin1String("Pause")) {
            run.Pause();
            PauseBtn->setText(QStringLiteral("Resume"));
        } else {
            stepFlag = false;
            run.SetStepMode(false);
            if (run.RunControlMode() == RunControlWaiting)
                run.SetRunControlMode(RunControlRun);
            else
                run.Resume();
            PauseBtn->setText(QStringLiteral("Pause"));
        }
    } else if (sender == StepBtn) {
        PauseBtn->setText(QStringLiteral("Resume"));
        stepFlag = true;
        run.SetStepMode(true);
        run.SetRunControlMode(RunControlRun);
        run.Resume();
    } else if (sender == StartBtn) {
        run.Stop();
    }
}

void TFBMain::StartComputeRun(QObject* sender)
{
    const StartSender kind = SenderKind(*this, sender);
    if (modified)
        ReadAdjustmentControls(AdjustmentTarget());

    StartRequest request;
    request.sender = kind;
    request.rmdEnabled = RMDEnable->isChecked();
    request.rmdBatch = RMDBatch->isChecked();
    request.itemIndex = TransponderList::FocusedRow(*TransponderList);
    if (request.itemIndex < 0 && !receivers.empty())
        request.itemIndex = 0;
    for (int row = 0; row < FileListItems::Count(*XDstList); ++row)
        request.dataFormatColumn.push_back(GetDataFileFormatIndex(row) + 1);
    request.outputFolder = Gui::GetControlText(OutputFolder);

    auto run = std::unique_ptr<ComputeRun, ComputeRunDeleter>(new ComputeRun(*this));
    run->parameterSets.compSets = compSets;
    run->parameterSets.rejSets = rejSets;
    run->parameterSets.currentCompSet = currentCompSet;
    run->parameterSets.currentRejSet = currentRejSet;
    StartPreparation start = PrepareStart(request, run->state);
    compSets = run->parameterSets.compSets;
    rejSets = run->parameterSets.rejSets;
    currentCompSet = run->parameterSets.currentCompSet;
    currentRejSet = run->parameterSets.currentRejSet;
    RefreshTransponderList();

    switch (start.outcome) {
    case StartOutcome::Ready:
        break;
    case StartOutcome::NoDataFormat:
        PageControl->setCurrentWidget(FBPage);
        return;
    case StartOutcome::ParametersRefused:
        if (!start.failures.empty())
            OpenRefusedPanel(PanelIndexOf(start.failures.front().panel));
        return;
    default:
        return;
    }

    // The list shows the start row until the worker selects its first receiver.
    TransponderList->clearSelection();
    if (currentRow >= 0 && currentRow < static_cast<int>(receivers.size()))
        TransponderList::SelectRow(*TransponderList, currentRow);
    TransponderList->clearSelection();
    if (kind == StartSender::Step)
        PauseBtn->setText(QStringLiteral("Resume"));

    if (!RMDEnable->isChecked() || RMDBatch->isChecked()) {
        PauseBtn->setEnabled(true);
        SetStartButtonToStop();
    }
    ShowRunNetworkPlot();
    if (start.hasPicks)
        UpdatePickPlot();
    else
        ClosePickPlot();
    PageControl->setCurrentWidget(OptionsPage);
    messageList.clear();

    run->observer = std::make_unique<WindowRunObserver>(*this, run->state);
    run->thread = CreateComputeRun(run->state, *run->observer, kind, debugLogPath);
    observerDb = &run->observer->Database();
    stepFlag = kind == StartSender::Step;
    ComputeRun* started = run.get();
    run->thread->OnTerminate = [this, started] {
        started->ended = true;
        if (!tearingDown_)
            ComputeThreadTerminated();
    };
    computeThread = run->thread.get();
    computeRun_ = std::move(run);
    computeThread->Start();

    if (!RMDEnable->isChecked()) {
        SetButtonText(OutputBtn, OutputBtn->text(), Qt::red, true);
        SetButtonText(Output2Btn, Output2Btn->text(), Qt::red, true);
        TimeSeriesBtn->setEnabled(true);
        ReportBtn->setEnabled(true);
    }
    for (const char* name : {"RMDWinLen", "RMDWinInc", "RMDdRThreshold", "RMDdRThresholdLen", "RMDMaxFailures"}) {
        auto* used = qobject_cast<QLabel*>(Control(std::string(name) + "Used"));
        if (used != nullptr)
            used->setText(QString::fromStdString(Gui::GetControlText(Control(name))));
    }
    idle = false;
    // Its commands replace the lists the worker walks.
    MainMenuFileMenu->setEnabled(false);
    EnableParameterPanels(false);
}

StartPreparation TFBMain::PrepareStart(StartRequest& request, ComputeRunState& state)
{
    // The input files changed since the last import are read into the window's lists.
    stopReadingRequested = false;
    ImportContext import = MakeImportContext();
    request.import = &import;
    // A wait for another program's lock lets the window answer: its input is held back
    // as during an import, from the first write on.
    SetImportBusy(true);
    StartPreparation start = PrepareComputeRun(request, state);
    SetImportBusy(false);
    request.import = nullptr;
    if (start.outcome != StartOutcome::NoDataFormat) {
        InputComponentList->clear();
        for (const std::string& code : importState.InputComponents)
            InputComponentList->addItem(QString::fromStdString(code));
        spsRevision = importState.CurrentSpsRevision;
    }
    return start;
}

void TFBMain::OpenRefusedPanel(int panel)
{
    if (panel < 0 || panel >= static_cast<int>(ParmsButtons.size()))
        return;
    PageControl->setCurrentWidget(OptionsPage);
    QPushButton* button = ParmsButtons[static_cast<std::size_t>(panel)];
    button->setChecked(true);
    ParmsBtnClick(button);
    ParmsScrollBox->ensureWidgetVisible(button);
    ParmsScrollBox->ensureWidgetVisible(ParmsPanels[static_cast<std::size_t>(panel)]);
}

void TFBMain::SetStartButtonToStop()
{
    StartBtn->setEnabled(true);
    SetButtonText(StartBtn, QStringLiteral("Stop"), Qt::red, false);
}

// ---------------------------------------------------------------------------------------
// The RMD buttons
// ---------------------------------------------------------------------------------------

void TFBMain::RMDControlClick(QObject* sender)
{
    if (computeThread == nullptr) {
        StartBtnClick(sender);
        return;
    }
    TCompute& run = *computeThread;
    if (sender == RMDForeBtn || sender == RMDBackBtn) {
        run.SetRunControlMode(sender == RMDForeBtn ? RunControlNextWindow : RunControlPreviousWindow);
        stepFlag = true;
        run.SetStepMode(true);
        StartBtn->setEnabled(false);
    } else if (sender == RMDResumeBtn) {
        run.SetRunControlMode(RunControlRun);
        stepFlag = false;
        run.SetStepMode(false);
        SetStartButtonToStop();
    } else {
        return;
    }
    run.Resume();
}

void TFBMain::RMDBatchClick()
{
    const bool batch = RMDBatch->isChecked();
    RMDForeBtn->setEnabled(!batch);
    RMDBackBtn->setEnabled(!batch);
    mainParms.Rmd_Batch = batch;
    rmdParms.Rmd_Batch = batch;
}

void TFBMain::RMDEnableClick()
{
    const bool rmd = RMDEnable->isChecked();
    ShowRmdControls(rmd);
    mainParms.Rmd_Parms.RMD_Enable = rmd;
    // A running run keeps its stop button.
    if (computeThread == nullptr || StartBtn->text() != QLatin1String("Stop"))
        StartBtn->setEnabled(!rmd);
    StepBtn->setEnabled(!rmd);
    const bool wasLoading = loading;
    loading = true;
    ShowAdjustmentParms(rmd ? rmdParms : mainParms);
    loading = wasLoading;
}

// ---------------------------------------------------------------------------------------
// The end of a run
// ---------------------------------------------------------------------------------------

void TFBMain::ShowOutputPending(bool pending)
{
    for (QPushButton* button : {OutputBtn, Output2Btn})
        SetButtonText(button, button->text(), pending ? QColor(Qt::red) : QColor(Qt::black), pending);
}

void TFBMain::ComputeThreadTerminated()
{
    UpdateRunDisplay(true);
    runDisplay_ = RunDisplay{};
    EnableParameterPanels(true);
    SetButtonText(StartBtn, QStringLiteral("Start"), Qt::black, false);
    StartBtn->setEnabled(!RMDEnable->isChecked());
    PauseBtn->setText(QStringLiteral("Pause"));
    PauseBtn->setEnabled(false);
    for (const char* name : {"ComputeCableDepth", "CableDepth", "UsePingerDepth", "PingerDepth"})
        if (QWidget* control = Control(name))
            control->setEnabled(true);
    ShowSettingStates();
    // A run that stepped movement-detection windows leaves results to plot too.
    if (std::any_of(receivers.begin(), receivers.end(), [](const receiver_struct& r) { return r.solved; }))
        TimeSeriesBtn->setEnabled(true);
    computeThread = nullptr;
    idle = true;
    observerDb = nullptr;
    stepFlag = false;
    MainMenuFileMenu->setEnabled(true);
    // The worker is still inside this call: it is freed once the call has returned.
    endedRun_ = std::move(computeRun_);
    QMetaObject::invokeMethod(
        this, [this] { endedRun_.reset(); }, Qt::QueuedConnection);

    if (!messageList.empty()) {
        messagesView = new TLogView(this);
        messagesView->setWindowTitle(QStringLiteral("Messages"));
        messagesView->AddLines(messageList);
        messagesView->ScrollToStart();
        messagesView->show();
    }
    if (!debugLogPath.empty()) {
        debugLogView = new TLogView(nullptr);
        debugLogView->LoadFile(debugLogPath);
        debugLogView->setWindowTitle(QString::fromStdString("DEBUG: " + debugLogPath));
        debugLogView->show();
    }
    // A close asked for during the run goes through the usual question now.
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
    }
}

void TFBMain::EnableParameterPanels(bool enable)
{
    for (QWidget* panel : ParmsPanels)
        panel->setEnabled(enable);
    if (!enable)
        TransponderList->clearSelection();
    if (currentRow >= 0 && currentRow < static_cast<int>(receivers.size()))
        TransponderList::SelectRow(*TransponderList, currentRow);
    // Enable RMD and the window settings stay usable during a run.
    RMDPanel->setEnabled(true);
}

void TFBMain::StopRunForClose()
{
    closeAfterRun_ = true;
    computeThread->Stop();
}

// The window goes while a run exists (a normal close waits for the run): the worker is
// stopped and its remaining calls are answered here, without touching the controls.
void TFBMain::EndComputeRunNow()
{
    if (!computeRun_)
        return;
    tearingDown_ = true;
    computeRun_->thread->Stop();
    while (!computeRun_->ended)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    computeThread = nullptr;
    observerDb = nullptr;
    computeRun_.reset();
    endedRun_.reset();
}

// ---------------------------------------------------------------------------------------
// The run's observer calls
// ---------------------------------------------------------------------------------------

// Each call only notes what changed; the display follows at most every
// RunDisplayInterval, so the worker is not held by the list, the panel or the map.
void TFBMain::NoteRunRow(int row)
{
    if (row != runDisplay_.row) {
        runDisplay_.select = runDisplay_.finished = runDisplay_.results = false;
        runDisplay_.row = row;
    }
}

void TFBMain::ComputeShowTransponderResults(int row)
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

void TFBMain::ComputeSelectTransponder(int row)
{
    if (tearingDown_)
        return;
    NoteRunRow(row);
    runDisplay_.select = true;
    UpdateRunDisplay(false);
}

void TFBMain::ComputeTransponderFinished(int row)
{
    if (tearingDown_)
        return;
    NoteRunRow(row);
    runDisplay_.finished = true;
    runDisplay_.firstDirty = runDisplay_.firstDirty < 0 ? row : std::min(runDisplay_.firstDirty, row);
    runDisplay_.lastDirty = std::max(runDisplay_.lastDirty, row);
    UpdateRunDisplay(false);
}

void TFBMain::ComputeRefreshPlots(bool final)
{
    if (tearingDown_)
        return;
    runDisplay_.plots = true;
    runDisplay_.final = runDisplay_.final || final;
    UpdateRunDisplay(false);
}

void TFBMain::ComputeFlushDisplay()
{
    if (!tearingDown_)
        UpdateRunDisplay(true);
}

void TFBMain::UpdateRunDisplay(bool force)
{
    RunDisplay& d = runDisplay_;
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    if (!force && d.shownAt != 0 && now - d.shownAt < RunDisplayInterval)
        return;
    if (d.firstDirty < 0 && !d.select && !d.finished && !d.results && !d.plots)
        return;
    d.shownAt = now;
    const int row = d.row;
    if (d.select) {
        TransponderList->clearSelection();
        SelectTransponderRow(row);
    }
    if (d.firstDirty >= 0)
        for (int r = d.firstDirty; r <= d.lastDirty; ++r)
            RefreshTransponderRow(r);
    if (d.finished && transponderModel != nullptr && row >= 0 && row < transponderModel->rowCount()) {
        const QModelIndex index = transponderModel->index(row, 0);
        TransponderList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        TransponderList->scrollTo(index, QAbstractItemView::EnsureVisible);
    }
    if (d.results)
        ShowResultsPanel(row);
    if (d.plots)
        RefreshNetworkPlot(d.final);
    const std::int64_t shownAt = d.shownAt;
    d = RunDisplay{};
    d.row = row;
    d.shownAt = shownAt;
}

// Nothing in this program opens a pick plot; the calls keep the window's flags right.
void TFBMain::UpdatePickPlot() {}

void TFBMain::ClosePickPlot()
{
    if (pickPlotShown && pickPlot)
        pickPlot->close();
    pickPlotShown = false;
}

void TFBMain::PickPlotClosed()
{
    pickPlotShown = false;
}

void TFBMain::PickPlotSelectTransponder(int row)
{
    TransponderList->clearSelection();
    SelectTransponderRow(row);
}

// ---------------------------------------------------------------------------------------
// Output SPS
// ---------------------------------------------------------------------------------------

namespace {

class WindowSpsOutputObserver final : public SpsOutputObserver {
public:
    explicit WindowSpsOutputObserver(TFBMain& window) : window_(window) {}
    void ShowReceiverFilesPage() override { window_.PageControl->setCurrentWidget(window_.ReceiverPage); }
    std::string StatusText() override { return window_.GetStatusText(); }
    void SetStatusText(const std::string& text) override { window_.SetStatusText(text); }

private:
    TFBMain& window_;
};

}  // namespace

void TFBMain::OutputBtnClick()
{
    // The output reads and changes the receivers the worker is writing.
    if (RefusedWhileComputing("Output SPS"))
        return;
    // The controls are stored first so that the window and the runner map the same values.
    StoreInputSettings();
    const SpsOutputSettings settings = SpsOutputSettingsOf(mainParms);

    WindowSpsOutputObserver observer(*this);
    const SpsOutputResult result =
        OutputSpsReceiverFiles(settings, receivers, preplotReceivers, preplotLines, receiverLines, &observer);
    spsRevision = result.revision;
    if (result.end != SpsOutputEnd::Written)
        return;
    SetButtonText(OutputBtn, OutputBtn->text(), Qt::black, false);
    SetButtonText(Output2Btn, Output2Btn->text(), Qt::black, false);
    if (!result.reportPath.empty()) {
        outputReportView = new TLogView(this, result.reportPath, true, true, true);
        outputReportView->show();
        return;
    }
    // The report could not be saved: it is still shown from its lines.
    outputReportView = new TLogView(this);
    outputReportView->setWindowTitle(QStringLiteral("Output SPS"));
    outputReportView->AddLines(result.report);
    outputReportView->ScrollToStart();
    outputReportView->show();
}

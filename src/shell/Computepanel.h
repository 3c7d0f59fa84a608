#pragma once
// The compute controls of the main window: Start, Pause, Step, the RMD window buttons and
// Output SPS, with the window side of a run (its observer calls and their display).
#include <QObject>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compute/Startrun.h"
#include "output/Spsoutputcommand.h"

class QAction;
class QCheckBox;
class QPushButton;
class QToolBar;
class QWidget;
class ComputeFrame;

// The refusal of a run with nothing ticked. It names the receivers that converged, then
// failed a limit on their result and so lost their tick as a solved receiver does, since
// they are the ones a surveyor expects to be tried again.
std::string NothingToSolveText(const std::vector<receiver_struct>& receivers);

class ComputePanel : public QObject {
public:
    explicit ComputePanel(ComputeFrame& frame);
    ~ComputePanel() override;

    // Start, Pause and Step into the tool bar; then the rest of the window's buttons.
    void AddRunButtons(QToolBar& toolBar);
    // Output SPS into the tool bar.
    void AddOutputButton(QToolBar& toolBar);
    // The RMD window buttons, shown while RMD is on.
    void AddRmdButtons(QToolBar& toolBar);
    // The RMD window buttons shown or hidden in the tool bar.
    void ShowRmdButtons(bool shown);
    // Once every control of the window exists.
    void ConnectComputeControls();

    // Start, Pause and Step; and the start of a run from the RMD buttons.
    void StartBtnClick(QObject* sender);
    void RMDControlClick(QObject* sender);
    void RMDBatchClick();
    void RMDEnableClick();
    void OutputBtnClick();
    // Runs on the window thread when the worker has ended.
    void ComputeThreadTerminated();
    // The output buttons red and bold while a run's results wait to be written.
    void ShowOutputPending(bool pending);
    // Greyed out while input files are read, the steps before a run among them.
    void EnableOutput(bool enable);
    // While a run exists: an information box saying the command is disabled, and true.
    bool RefusedWhileComputing(const std::string& command);
    // Stops the run for a close of the window; the window closes once the run has ended.
    void StopRunForClose();
    // Stop as its button stops the run; nothing without a run.
    void StopRun();
    // Start's steps before the run are under way on the worker: Start is their stop button.
    bool StartStepsRunning() const;
    // The steps have ended (or failed): Start is the start button again.
    void EndStartSteps();
    // At destruction: the run stopped and its worker's last calls answered.
    void EndComputeRunNow();

    // What the run reports, on the window thread.
    void ComputeShowTransponderResults(int row);
    void ComputeSelectTransponder(int row);
    void ComputeTransponderFinished(int row);
    void ComputeRefreshPlots(bool final);
    // The run waits for the person or ends: what it reported is shown now.
    void ComputeFlushDisplay();

private:
    // Everything one run holds: its state, its observer and its worker.
    struct ComputeRun;
    struct ComputeRunDeleter {
        void operator()(ComputeRun* run) const;
    };

    // Start without a run: the steps before the run on the worker, then the run.
    struct StartJob;
    void StartComputeRun(QObject* sender);
    void StartPreparedRun(StartSender kind, const StartPreparation& start);
    void ShowSpsOutputResult(const SpsOutputResult& result);
    void ActOnComputeRun(QObject* sender);
    void StopStartSteps();
    StartSender SenderKind(const QObject* sender) const;
    void EnableParameterPanels(bool enable);
    // The run button's two faces: "Start" with a play icon, "Stop" in red with a stop icon.
    void SetStartButtonToStop();
    void SetStartButtonToStart();
    void NoteRunRow(int row);
    // Brings the display up to date when the interval has passed, or at once with force.
    void UpdateRunDisplay(bool force);

    ComputeFrame& frame_;
    QPushButton* StartBtn = nullptr;
    QPushButton* PauseBtn = nullptr;
    QPushButton* StepBtn = nullptr;
    QPushButton* OutputBtn = nullptr;
    QWidget* RMDControlPanel = nullptr;
    QPushButton* RMDBackBtn = nullptr;
    QPushButton* RMDForeBtn = nullptr;
    QPushButton* RMDResumeBtn = nullptr;
    QCheckBox* RMDBatch = nullptr;
    QAction* RMDControlPanelAction = nullptr;

    std::unique_ptr<ComputeRun, ComputeRunDeleter> computeRun_;
    std::unique_ptr<ComputeRun, ComputeRunDeleter> endedRun_;
    bool closeAfterRun_ = false;
    bool startSteps_ = false;
    bool tearingDown_ = false;
    // What the run reported since the list, the results panel and the map were last
    // brought up to date; they are at most every RunDisplayInterval ms, inside the
    // run's call (the records hold still) and the map's drawing after it returns.
    struct RunDisplay {
        int row = -1;           // the last receiver reported
        int firstDirty = -1;    // list rows to refresh
        int lastDirty = -1;
        bool select = false;
        bool finished = false;
        bool results = false;
        int resultsRow = -1;    // the last receiver adjusted, kept when the run moves on
        bool plots = false;
        bool final = false;
        std::int64_t shownAt = 0;  // ms of the monotonic clock; 0: never
        std::int64_t plotsShownAt = 0;  // when the map last followed
    };
    static constexpr std::int64_t RunDisplayInterval = 250;
    static constexpr std::int64_t RunPlotInterval = 1000;
    RunDisplay runDisplay_;
};

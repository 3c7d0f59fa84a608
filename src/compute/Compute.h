#pragma once
// The run behind the Start button: a worker thread that adjusts the receivers whose solve
// flag is set, one after the other, optionally with movement detection first, and reports
// every step to the main window through ComputeObserver.
//
// Threads: the window thread owns the parameter sets, the receiver and source vectors,
// the current-row counter and the message list. The worker reaches them only inside
// synchronised calls (App::Synchronizer), which block the worker until the window thread
// has run them; the window thread never waits for the worker. While a run exists the
// window must not resize the vectors, and it touches the current receiver only inside the
// observer calls. Pause, step, stop and the RMD window stepping are cooperative: the
// window sets an atomic and the worker checks it between receivers and between windows.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "compute/Computeengine.h"
#include "framework/app/Messageservice.h"
#include "compute/Rmdprocess.h"

// What the run reports to the main window. Every call runs on the window thread unless it
// says otherwise; the database calls run on the run's own thread, on copies.
class ComputeObserver {
public:
    virtual ~ComputeObserver() = default;
    // After each adjustment of the receiver, to show its results panel.
    virtual void ShowTransponderResults(int row) = 0;
    // When a receiver is taken, after its observations were read.
    virtual void SelectTransponder(int row) = 0;
    // After each adjustment, and when a receiver could not be adjusted at all.
    virtual void TransponderFinished(int row, bool solved, ReceiverStatus status,
                                     const std::string& message) = 0;
    // After movement detection outside batch mode.
    virtual void CheckRmdStatus(int row) = 0;
    // On the run's thread: fills `receiver`, the run's copy of the receiver at `row`, with
    // its observations from the project database; false when they could not be read (the
    // receiver then fails and is not written). Only its observations are taken over.
    virtual bool ReadTransponderObservations(int row, receiver_struct& receiver) = 0;
    // On the run's thread: writes the records of `receiver`, the run's copy of the receiver
    // at `row` once its results were shown; false when that failed.
    virtual bool WriteTransponderResults(int row, receiver_struct& receiver) = 0;
    // Redraws the plot windows that are shown; final after the second window of a pair.
    virtual void RefreshPlots(bool /*final*/) {}
    // On the run's thread, when the run is about to wait for the person or has ended:
    // results held back for a group commit are committed now.
    virtual void FlushResults() {}
    // On the run's thread, after a flush: the run read only the columns it uses, so the
    // last receiver it read, which stays in memory, gets the rest of its observations'
    // columns (a copy of them). False lets its observations go, to be read whole later.
    virtual bool CompleteObservations(receiver_struct& /*receiver*/) { return true; }
    // After a flush and the completion above.
    virtual void ResultsFlushed() {}
    // On the run's thread: lines for the message list that the database side gathered
    // since the last call.
    virtual std::vector<std::string> TakeDatabaseMessages() { return {}; }
    // On the run's thread as the run ends, however it ends: what the observer opened on
    // that thread is closed there.
    virtual void RunEnded() {}
    // Asks the person what the adjustment of a receiver needs to know, from the run's
    // thread: an error box through the message service, which shows it on the window
    // thread and waits. Answers the button pressed.
    virtual int AskPerson(const std::string& text, std::int32_t buttons) { return App::ShowErrorMessage(text, buttons); }
};

class TCompute : public ComputeEngine, private RmdRunControl {
public:
    // The references must outlive the object. currentRow and messages are written only
    // inside synchronised calls; currentRow is -1 before the first receiver, the row of
    // the receiver in every observer call, and the number of receivers once none is left.
    // The thread starts with Start().
    TCompute(ComputeObserver& observer, tessor_parms_struct& mainParms,
             tessor_parms_struct& rmdParms, std::vector<source_struct>& sources,
             std::vector<receiver_struct>& receivers, int& currentRow, bool stepMode,
             std::vector<std::string>& messages, std::string debugLogPath);
    // Requests a stop and joins. Free the object after OnTerminate has returned, never
    // inside it: the worker waits for OnTerminate to return before it ends.
    ~TCompute() override;

    // Runs on the window thread once the run has ended.
    std::function<void()> OnTerminate;

    // Starts the thread; a second call does nothing.
    void Start();

    // Run control from the window thread. None of them waits for the worker.
    void Pause();
    void Resume();
    // Ends the run at the next receiver or window boundary (mode Stop and terminated). A
    // receiver whose movement detection it cuts short keeps what it held before the run.
    void Stop();
    void SetStepMode(bool step);
    bool StepMode() const { return stepMode_.load(); }
    // Next (1), previous (2), resume (0) or stop (4) at an RMD window; ignored once the
    // run was stopped.
    void SetRunControlMode(int mode);
    int RunControlMode() const override { return mode_.load(); }
    bool Terminated() const { return terminated_.load(); }
    bool Paused() const { return paused_.load(); }
    // The worker is waiting for the window: paused, between steps or at an RMD window.
    bool Parked() const { return parked_.load(); }
    bool Finished() const { return finished_.load(); }
    // The log could be opened and is written.
    bool DebugLogOpen() const { return debug_; }

    // The thread body; public so that a run can be driven on the calling thread.
    void Execute();

    // Steps of one receiver, in calling order.
    bool NextReceiver();
    bool RunRMD();
    bool SolveReceiver();

    receiver_struct& CurrentReceiver() { return *receiver_; }

protected:
    void ReportTransponderFinished() override;
    void ReportResults() override;
    void ClearSolveFlag() override { clearSolvePending_ = true; }
    void PublishHasPicks(bool hasPicks) override;

private:
    // The run control movement detection steps by.
    void WaitAtWindow() override;
    bool WaitWhilePaused() override;
    bool MainRmdEnabled() override;
    bool MainRmdBatch() const override { return mainSnapshot_.Rmd_Batch; }
    void SyncRefreshPlots() override;
    void SyncRefreshPlotsFinal() override;

    // Runs the call on the window thread, after the calls held for it; an exception thrown
    // there is rethrown here.
    void Sync(const std::function<void()>& call);
    // Holds a window call that answers nothing until the next synchronised call: each
    // hand-over waits for the window thread to be scheduled, which a loaded machine makes
    // cost more than the calls themselves.
    void Later(std::function<void()> call);
    // Runs the held calls now.
    void SyncPending();
    // A report to the window: held while the receiver's own adjustment runs, else at once.
    void WindowCall(std::function<void()> call);
    void SyncTransponderFinished();
    void SyncShowResults();
    void SyncCheckRmdStatus();
    // The current receiver's write, its fields copied in a hand-over of its own and its
    // observations lent where they are: when the run is about to wait or ends.
    void SyncWriteResults();
    // Writes what a hand-over copied of the receiver at row (its observations lent from
    // the current receiver when lent); what it has to tell the window goes with the next
    // hand-over.
    void StoreResults(int row, receiver_struct& written, bool lent);
    // In a hand-over: the copy of the current receiver's fields for its write.
    void CopyForWrite(receiver_struct& written);
    // Reads the receiver chosen to be next while the current one is adjusted.
    void ReadAhead();
    // Commits held results and completes the last receiver read; extra lines join the
    // message list in the same hand-over.
    // final: the run has ended and the engine holds nothing of the last receiver.
    void FlushRun(bool final, std::vector<std::string> lines = {});
    void ReadReceiverObservations(receiver_struct& read);
    void TakeObservations(receiver_struct& read, bool ok);
    std::vector<FB_struct> TakeSpareStorage();
    void SyncAppendMessage(const std::string& line);
    void TakeParms(const tessor_parms_struct& from);
    void FailUnreadReceiver();
    // A stop came during the current receiver's movement detection: the receiver is given
    // back as it was taken, shown so, and not written.
    void GiveBackStoppedReceiver();
    bool AnotherReceiverToSolve();
    void Park(const std::function<bool()>& done);
    void UpdateParkedLocked();

    void OpenDebugLog();
    void CloseDebugLog();
    void WriteDebugGroups();
    void DebugWrite(const char* format, ...);
    void DebugMatrix(const EngineMatrix& m, const char* rowFormat);

    void ThreadBody();

    ComputeObserver& observer_;
    tessor_parms_struct& mainParms_;
    tessor_parms_struct& rmdParms_;
    std::vector<source_struct>& runSources_;
    std::vector<receiver_struct>& receivers_;
    int& windowRow_;
    std::vector<std::string>& runMessages_;
    std::string debugLogPath_;

    tessor_parms_struct working_;       // the set the current receiver is adjusted with
    tessor_parms_struct mainSnapshot_;  // the main set when the receiver was taken
    int currentRow_ = -1;
    int previousRow_ = -1;
    int lastReadRow_ = -1;  // the receiver read whose columns are not yet complete
    // The current receiver is adjusted and waits for its write, which the hand-over that
    // takes the next receiver copies (one hand-over a receiver on a long run).
    bool writePending_ = false;
    // The receiver likely to be next, read while the current one is adjusted: taken when the
    // solve flags still make it the next one, else read again.
    int aheadRow_ = -1;
    bool aheadRead_ = false;
    bool aheadOk_ = false;
    receiver_struct ahead_;
    receiver_struct written_;  // the current receiver's fields as written, its observations lent
    std::vector<std::function<void()>> pending_;  // window calls held for the next hand-over
    bool snapshotCurrent_ = false;  // mainSnapshot_ is the set to adjust the receiver with
    bool holdWindowCalls_ = false;
    // The storage of the previous receiver's observations, which the next read fills: a
    // run moves from receiver to receiver without releasing and faulting in its memory.
    std::vector<FB_struct> spare_;
    bool readOk_ = true;
    // The solve flag to clear in the next results call, which runs on the window thread.
    bool clearSolvePending_ = false;
    std::optional<bool> publishedHasPicks_;
    // The receiver's fields as it was taken for movement detection; whether an adjustment
    // of the run cleared its tick since; whether a stop cut the detection short.
    receiver_struct taken_;
    bool solveClearedByRun_ = false;
    bool detectionStopped_ = false;

    std::FILE* debugLog_ = nullptr;
    bool debug_ = false;

    std::atomic<int> mode_{RunControlRun};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> parked_{false};
    std::atomic<bool> stepMode_{false};
    std::atomic<bool> finished_{false};
    const std::function<bool()>* parkCondition_ = nullptr;
    std::mutex waitMutex_;
    std::condition_variable waitSignal_;
    std::thread thread_;
    bool started_ = false;
};

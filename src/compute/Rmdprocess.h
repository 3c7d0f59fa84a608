#pragma once
// Receiver movement detection: two adjacent windows of used observations slide along the
// receiver's observations (time order); the receiver is adjusted from each window alone,
// every pair of solved windows records its position difference, and runs of pairs whose
// difference exceeds the threshold become movements with a pivot observation at which the
// receiver can later be split.
#include <cstdint>
#include <vector>

#include "model/Tessordefinitions.h"

class ComputeEngine;

// Run-control modes shared by the worker and the window.
enum RunControl : int {
    RunControlRun = 0,
    RunControlNextWindow = 1,
    RunControlPreviousWindow = 2,
    RunControlWaiting = 3,
    RunControlStop = 4,
};

// What movement detection needs of the run that drives it (the worker thread).
class RmdRunControl {
public:
    virtual ~RmdRunControl() = default;
    virtual int RunControlMode() const = 0;
    // Waits at an RMD window while the mode is next or previous.
    virtual void WaitAtWindow() = 0;
    // Waits while paused; false when the run was stopped.
    virtual bool WaitWhilePaused() = 0;
    // Enable RMD of the main set as the window holds it now.
    virtual bool MainRmdEnabled() = 0;
    // The batch flag of the main set when the receiver was taken.
    virtual bool MainRmdBatch() const = 0;
    virtual void SyncRefreshPlots() = 0;
    virtual void SyncRefreshPlotsFinal() = 0;
};

// What one window's adjustment left on the receiver, kept for the pair's row.
struct rmd_window_state_struct {
    double E = 0.0;
    double N = 0.0;
    double unit_variance = 0.0;
    double sma = 0.0;
    double ellipse_f = 0.0;
    double rejection_percent = 0.0;
    std::int32_t deg_freedom = 0;
};

class RMDProcess {
public:
    // The engine adjusts each window, control paces the windows; results is filled in place.
    RMDProcess(ComputeEngine& engine, RmdRunControl& control, receiver_struct& receiver,
               RMD_results_struct& results, const rmd_parms_struct& settings);

    // True when at least one window pair was recorded and the receiver's observations
    // could be rebuilt afterwards.
    bool Run();
    // The run was stopped before the windows reached the last observation.
    bool Stopped() const { return stopped_; }

    // Steps, in calling order.
    void CopyUsedIndexes();
    void SelectWindow(int first);
    void SetWindowLabel(int window);
    void SolveWindow(int window);
    void WaitAtWindow();
    bool WindowSolved() const;
    void RecordWindowPair();
    void AdvanceWindows();
    void FindMovements();

    // The movements among window-pair rows: a run of rows whose dR exceeds the threshold
    // becomes one when it has more than thresholdLen rows, or at least thresholdLen rows
    // when it reaches the last row.
    static std::vector<RMD_fb_idx_struct> FindMovementRuns(
        const std::vector<RMD_data_struct>& rows, double threshold, int thresholdLen,
        const std::vector<FB_struct>& fbs);
    // The pivot between two observation positions: of the eligible ones (neither a
    // position observation nor index gated) the one just past the middle; -1 when none.
    static int MiddlePivot(const std::vector<FB_struct>& fbs, int first, int last);

private:
    rmd_window_state_struct StateOfReceiver() const;

    ComputeEngine& engine_;
    RmdRunControl& control_;
    receiver_struct& receiver_;
    RMD_results_struct& results_;
    rmd_parms_struct settings_;

    std::vector<std::int32_t> full_;  // positions of every used observation
    int unknowns_ = 0;
    int length_ = 0;
    int loMin_ = 0;
    int loMax_ = 0;
    int hiMin_ = 0;
    int hiMax_ = 0;
    int pairsTried_ = 0;
    int pairsSolved_ = 0;
    int failureRun_ = 0;
    int longestRun_ = 0;
    bool stopped_ = false;
    double dE_ = 0.0;
    double dN_ = 0.0;
    double dR_ = 0.0;
    rmd_window_state_struct window1_;
    rmd_window_state_struct window2_;
    RMD_data_struct row_;
};

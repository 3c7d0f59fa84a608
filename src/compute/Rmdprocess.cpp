/*
 * Detects receiver movement by sliding two adjacent windows of used observations along the
 * receiver and adjusting it from each window alone. Run copies the used-observation positions,
 * then for each window pair it activates one window, adjusts, snapshots the result, repeats for
 * the second window, records the pair's position difference and advances. The windows are the
 * shared state (loMin_ to hiMax_) that every step reads. When the windows are done, runs of large
 * differences become movements with a pivot, and all used observations are reactivated and rebuilt
 * for the receiver's own adjustment.
 */
#include "compute/Rmdprocess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "compute/Computeengine.h"
#include "model/Recordtexts.h"


RMDProcess::RMDProcess(ComputeEngine& engine, RmdRunControl& control, receiver_struct& receiver,
                       RMD_results_struct& results, const rmd_parms_struct& settings)
    : engine_(engine), control_(control), receiver_(receiver), results_(results), settings_(settings)
{
}

void RMDProcess::CopyUsedIndexes()
{
    // full_ holds positions into receiver_.fbs. SelectWindow later counts window bounds as indexes
    // into full_, so the window is measured in used observations only.
    engine_.IndexUsedObservations();
    full_ = engine_.Index();
    unknowns_ = engine_.UnknownCount();
}

bool RMDProcess::Run()
{
    CopyUsedIndexes();
    const int n = static_cast<int>(full_.size());

    length_ = settings_.RMD_Win_Len;
    // Two windows must leave redundancy, so a window may be at most a quarter of the observations
    // left after the unknowns. Example: n=50 and unknowns 4 give usable 11, so a window length of
    // 20 is cut to 11 and the status becomes Winsize.
    const int usable = (n - unknowns_) / 4;
    if (length_ > usable) {
        results_.status = RmdStatus::Winsize;
        length_ = usable;
    }
    loMin_ = 0;
    loMax_ = length_ - 1;
    hiMin_ = length_;
    hiMax_ = 2 * length_ - 1;
    pairsTried_ = pairsSolved_ = failureRun_ = longestRun_ = 0;

    // A window without observations or an increment that never moves the windows would
    // not end: nothing is tried and the detection fails.
    const bool windowsCanMove = length_ >= 1 && settings_.RMD_Win_Inc >= 1;

    stopped_ = false;
    // The pair is tried only while the high window ends before the last used observation.
    while (windowsCanMove && hiMax_ < n - 1) {
        // A stop leaves windows still to do: what was found so far is no result.
        if (control_.RunControlMode() == RunControlStop || engine_.StopRequested() || !control_.WaitWhilePaused()) {
            stopped_ = true;
            break;
        }
        if (!control_.MainRmdEnabled())
            break;
        ++pairsTried_;
        row_ = RMD_data_struct();

        SelectWindow(loMin_);
        SetWindowLabel(1);
        SolveWindow(1);
        WaitAtWindow();
        // The row is reset for each pair and pushed only when both windows are solved, so this
        // index survives only for recorded pairs.
        row_.lo_max_fb_idx = receiver_.fbs[static_cast<std::size_t>(full_[static_cast<std::size_t>(loMax_)])].idx;

        if (WindowSolved()) {
            window1_ = StateOfReceiver();
            SelectWindow(hiMin_);
            SetWindowLabel(2);
            SolveWindow(2);
            WaitAtWindow();
            if (WindowSolved())
                window2_ = StateOfReceiver();
            // A window whose position is not a number counts as a window not solved.
            // hypot: no overflow where the squares alone would overflow.
            if (WindowSolved() && std::isfinite(std::hypot(window2_.E - window1_.E, window2_.N - window1_.N))) {
                failureRun_ = 0;
                ++pairsSolved_;
                dE_ = window2_.E - window1_.E;
                dN_ = window2_.N - window1_.N;
                dR_ = std::hypot(dE_, dN_);
                RecordWindowPair();
            } else {
                ++failureRun_;
                longestRun_ = std::max(longestRun_, failureRun_);
            }
        } else {
            ++failureRun_;
            longestRun_ = std::max(longestRun_, failureRun_);
        }
        AdvanceWindows();
    }

    // The failure check uses integer percent. Example: RMD_Max_Failures 20 with 12 pairs tried
    // allows 240/100 = 2, so a longest failure run of 3 gives Incomplete. Fail takes precedence,
    // and it also overrides a Winsize status.
    if (pairsSolved_ < 3)
        results_.status = RmdStatus::Fail;
    else if (settings_.RMD_Max_Failures * pairsTried_ / 100 < longestRun_)
        results_.status = RmdStatus::Incomplete;

    FindMovements();

    // Every used observation active again for the receiver's own adjustment.
    length_ = n;
    // With length_ = n, the window starting at 0 covers every position of full_.
    SelectWindow(0);
    if (!engine_.BuildObservations())
        return false;
    SetWindowLabel(0);
    return !results_.data.empty();
}

void RMDProcess::SelectWindow(int first)
{
    const int last = first + length_ - 1;
    // Observations outside full_ keep their active flag; only the used ones are switched.
    for (std::size_t k = 0; k < full_.size(); ++k) {
        const int position = static_cast<int>(k);
        receiver_.fbs[static_cast<std::size_t>(full_[k])].active = first <= position && position <= last;
    }
    engine_.IndexUsedObservations();
}

void RMDProcess::SetWindowLabel(int window)
{
    if (window == 1 || window == 2) {
        char text[48];
        std::snprintf(text, sizeof text, "Win %d-%d", window == 1 ? loMin_ : hiMin_,
                      window == 1 ? loMax_ : hiMax_);
        receiver_.label = text;
    } else {
        // Window 0 is the full set, so the window label is replaced by the receiver's ordinary
        // one.
        ReceiverLabel(receiver_, "");
    }
}

void RMDProcess::SolveWindow(int window)
{
    // Each window is adjusted alone: from the receiver's start values, not from what the
    // window before left (a positive depth, its failure reasons).
    engine_.SetStartValues();
    engine_.ResetObservationTests();
    engine_.AdjustAndReport();
    // Plots are refreshed only outside batch mode; the second window triggers the final refresh.
    if (!control_.MainRmdBatch()) {
        if (window == 1)
            control_.SyncRefreshPlots();
        else
            control_.SyncRefreshPlotsFinal();
    }
}

void RMDProcess::WaitAtWindow() { control_.WaitAtWindow(); }

bool RMDProcess::WindowSolved() const
{
    // A window counts as solved unless the receiver was not computed, failed, or carries the
    // FailError flag.
    return receiver_.status != ReceiverStatus::NotComputed && receiver_.status != ReceiverStatus::Failed &&
           !receiver_.failflags.Contains(FailError);
}

rmd_window_state_struct RMDProcess::StateOfReceiver() const
{
    const receiver_compute_struct& cp = receiver_.compute;
    rmd_window_state_struct s;
    s.E = cp.E;
    s.N = cp.N;
    s.unit_variance = cp.unit_variance;
    s.sma = cp.sma;
    s.ellipse_f = cp.ellipse_f;
    s.rejection_percent = ReceiverRejectionPercent(receiver_);
    s.deg_freedom = cp.deg_freedom;
    return s;
}

void RMDProcess::RecordWindowPair()
{
    // The settings are written on every recorded pair. max_consecutive_failures is the longest
    // failure run up to this pair, not over the whole run.
    results_.win_len = length_;
    results_.win_inc = settings_.RMD_Win_Inc;
    results_.threshold = settings_.RMD_DR_Threshold;
    results_.threshold_len = settings_.RMD_DR_Threshold_Len;
    results_.max_consecutive_failures_allowed = settings_.RMD_Max_Failures;
    results_.max_consecutive_failures = longestRun_;

    row_.lo_min = loMin_;
    row_.lo_max = loMax_;
    row_.hi_min = hiMin_;
    row_.hi_max = hiMax_;
    row_.dE = dE_;
    row_.dN = dN_;
    row_.dR = dR_;
    row_.uv1 = window1_.unit_variance;
    row_.uv2 = window2_.unit_variance;
    row_.sma1 = window1_.sma;
    row_.sma2 = window2_.sma;
    row_.flat1 = window1_.ellipse_f;
    row_.flat2 = window2_.ellipse_f;
    row_.prej1 = window1_.rejection_percent;
    row_.prej2 = window2_.rejection_percent;
    row_.dof1 = window1_.deg_freedom;
    row_.dof2 = window2_.deg_freedom;
    results_.data.push_back(row_);
}

void RMDProcess::AdvanceWindows()
{
    int step = settings_.RMD_Win_Inc;
    // Stepping back stops at the first observation.
    if (control_.RunControlMode() == RunControlPreviousWindow)
        step = -std::min(settings_.RMD_Win_Inc, loMin_);
    loMin_ += step;
    loMax_ += step;
    hiMin_ += step;
    hiMax_ += step;
}

void RMDProcess::FindMovements()
{
    results_.fb_idx = FindMovementRuns(results_.data, settings_.RMD_DR_Threshold,
                                       settings_.RMD_DR_Threshold_Len, receiver_.fbs);
    receiver_.rmd_count = static_cast<std::int32_t>(results_.fb_idx.size());
}

std::vector<RMD_fb_idx_struct> RMDProcess::FindMovementRuns(
    const std::vector<RMD_data_struct>& rows, double threshold, int thresholdLen,
    const std::vector<FB_struct>& fbs)
{
    std::vector<RMD_fb_idx_struct> movements;
    int runStart = -1;
    int runCount = 0;
    bool pending = false;
    RMD_fb_idx_struct movement;
    const int m = static_cast<int>(rows.size());
    for (int i = 0; i < m; ++i) {
        const RMD_data_struct& row = rows[static_cast<std::size_t>(i)];
        // A NaN dR fails this test and ends a run like a small one.
        if (!(row.dR > threshold)) {
            if (pending)
                movements.push_back(movement);
            runStart = -1;
            pending = false;
            runCount = 0;
            continue;
        }
        if (runStart < 0)
            runStart = i;
        // runCount counts the run's earlier rows, so the movement is built once the run has more
        // than thresholdLen rows. It is rebuilt on each further row, which extends idx_2. Example:
        // thresholdLen 2 and rows 3 to 5 above the threshold build the movement at row 5 and push
        // it at row 6. Rows 3 and 4 alone give nothing.
        if (runCount >= thresholdLen || i == m - 1) {
            movement = RMD_fb_idx_struct();
            movement.idx_1 = rows[static_cast<std::size_t>(runStart)].lo_max_fb_idx;
            movement.idx_2 = row.lo_max_fb_idx;
            movement.idx_mid = MiddlePivot(fbs, movement.idx_1, movement.idx_2);
            pending = true;
        }
        ++runCount;
    }
    // A run that reaches the last row needs only thresholdLen rows, because runCount has already
    // been incremented for that row.
    if (pending && runCount >= thresholdLen)
        movements.push_back(movement);
    return movements;
}

int RMDProcess::MiddlePivot(const std::vector<FB_struct>& fbs, int first, int last)
{
    if (fbs.empty())
        return -1;
    const int count = static_cast<int>(fbs.size());
    // The bounds are clamped so that positions outside fbs are ignored rather than read.
    first = std::max(first, 0);
    last = std::min(last, count - 1);
    std::vector<int> eligible;
    for (int k = first; k <= last; ++k) {
        const FB_struct& fb = fbs[static_cast<std::size_t>(k)];
        if (!IsPositionObservation(fb) && fb.status != ObservationStatus::IndexGated)
            eligible.push_back(k);
    }
    if (eligible.empty())
        return -1;
    // Choosing the entry just past the middle: 5 eligible gives index 3 (the fourth), and 4
    // eligible gives index 2 (the third).
    std::size_t at = eligible.size() / 2;
    if (eligible.size() % 2 == 1)
        ++at;
    // One eligible observation: the index lies past the end, and the pivot is that one.
    return eligible[std::min(at, eligible.size() - 1)];
}

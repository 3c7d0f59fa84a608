#pragma once
// Time-lapse analysis: breaks in the observation record of the selected receivers, where
// the time between two successive observations exceeds a threshold (a receiver picked
// up and laid again). The analysis lists the breaks, appends its report to
// "TLA Report.txt" in the "Report" folder of the database folder, and splits receivers
// into new indexes at the breaks the user checks.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compute/Workprogress.h"
#include "database/Dbmanager.h"
#include "model/Tessordefinitions.h"

namespace Tla {

inline constexpr const char* ReportFileName = "TLA Report.txt";

// The observations of one analysed receiver as the analysis read them, with the key the
// receiver had then. The list, the matching and the plots read them by the positions
// the analysis used, never the receiver's own (released) observations.
struct analysed_receiver_struct {
    std::int32_t receiver = -1;  // position in the receiver vector
    double linenum = 0.0;
    double num = 0.0;
    std::int32_t sps_index = 0;
    std::vector<FB_struct> fbs;
};

struct analysis_result_struct {
    std::vector<obs_time_delta_struct> breaks;  // receivers in vector order, breaks by observation
    std::vector<std::string> lines;             // this run's report lines
    std::vector<analysed_receiver_struct> receivers;  // those with at least one break
    bool reportFolderMade = false;  // false: "Cannot create path" was shown, nothing written
    // Receivers (their labels) whose observations could not be read, so were not analysed,
    // and those whose counts could not be stored; the manager's errors say why.
    std::vector<std::string> notRead;
    std::vector<std::string> notStored;
    bool stopped = false;           // asked to stop: the receivers after the last analysed keep their counts
    std::string reportPath;

    // The analysed copy of the receiver at the position; nullptr when it had no break.
    const analysed_receiver_struct* Find(std::int32_t receiver) const;
    // What the run did not do, with its receivers; empty when it did all.
    std::string NotDoneText() const;
};

// One row of the break list: "Receiver", "Obs Idx", "Day-Time", "Elapsed Day/Time",
// "Obs Used".
struct list_row_struct {
    std::string receiver;
    std::string obsIdx;
    std::string dayTime;
    std::string elapsed;
    std::string obsUsed;
};

// Whole days (truncated toward zero) x 86400 + hours x 3600.
double ThresholdSeconds(double deltaDays, double deltaHours);

// Analyses one receiver's observations (sorted by time, idx = position): position and
// index-gated observations are skipped; a gap strictly greater than the threshold is a
// break. Appends the breaks and their three report lines each; answers the break count.
// `year` is the project's start year, for gaps across a year end.
std::int32_t AnalyseReceiver(const std::vector<FB_struct>& observations, std::int32_t receiver, double linenum,
                             double num, double threshold, std::int32_t year,
                             std::vector<obs_time_delta_struct>& breaks, std::vector<std::string>& lines);

// Runs over the receivers whose `selected` is set: reads each one's observations into a
// copy, analyses them, sets `tla_count` and `tla_done` (a receiver whose observations
// cannot be read keeps both) and writes the receiver without observations. progress
// hears of each receiver; a stop ends the pass there, the report saying after how many.
// Then appends the report (one empty line after the breaks); when the report folder
// cannot be made, shows "Cannot create path:" and writes nothing.
analysis_result_struct RunAnalysis(std::vector<receiver_struct>& receivers, const tessor_parms_struct& parms,
                                   DBManager& db, const WorkProgress& progress = {});

std::vector<list_row_struct> FillList(const analysis_result_struct& result);

// The receiver's movement-detection results read into `rmd` (a receiver without stored
// results gives those it holds); the receiver itself is left alone.
bool ReadMovementResults(const receiver_struct& receiver, DBManager& db, RMD_results_struct& rmd);

// Where the "TLA" marker of a break stands on the movement plot: the window pair nearest
// in time to the observation, -1 when there is none.
double MarkerPosition(const std::vector<FB_struct>& observations, std::int32_t observation,
                      const RMD_results_struct& rmd, std::int32_t year);

// Splits receivers at (receiver position, pivot) pairs of the analysis (the checked
// breaks, here or in the RMD-TLA utility), in two halves: CanApplySplits answers, after
// its message ("Check items to select" when there is none; a refusal when the receiver
// at a split's position is no longer the one analysed), whether there are splits to make,
// and is asked before the work starts; SplitAt makes them (all in one transaction,
// highest receiver and pivot first, a split given twice made once).
bool CanApplySplits(const std::vector<receiver_struct>& receivers, const analysis_result_struct& result,
                    const std::vector<int_pair_struct>& splits);
bool SplitAt(std::vector<receiver_struct>& receivers, std::vector<int_pair_struct> splits, DBManager& db,
             const WorkProgress& progress = {});
// The (receiver position, pivot) pairs of the checked breaks.
std::vector<int_pair_struct> CheckedSplits(const std::vector<obs_time_delta_struct>& breaks);

// True when the receiver at the position still has the analysed key.
bool IsAnalysedReceiver(const std::vector<receiver_struct>& receivers, const analysed_receiver_struct& analysed);

}  // namespace Tla

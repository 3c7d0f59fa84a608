#pragma once
// The RMD-TLA auto-index utility: time-lapse breaks confirmed by a movement that
// movement detection recorded for the same receiver near the same observation, within a
// number of observations or a number of hours. The run is appended to
// "TLA-RMD Report.txt" in the "Report" folder of the database folder.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compute/Tlaanalysis.h"
#include "database/Dbmanager.h"
#include "model/Tessordefinitions.h"

namespace RmdTla {

inline constexpr const char* ReportFileName = "TLA-RMD Report.txt";

enum MatchType : std::int32_t { MatchByObservationCount = 0, MatchByElapsedTime = 1 };

struct options_struct {
    std::int32_t matchType = MatchByObservationCount;  // 0 "Delta Obs", 1 "Delta Time"
    std::int32_t deltaCount = 0;                       // observations
    std::int32_t deltaHours = 0;                       // hours
};

// The options of the parameter set, the match type limited to 0 or 1.
options_struct OptionsFrom(const tessor_parms_struct& parms);
// The caption of the list's last column: "Delta Obs" or "Delta Time".
std::string MatchTypeText(std::int32_t matchType);

// One confirmed break: "Receiver", "TLA Obs", "TLA Day-Time", "RMD Obs", "RMD Day-Time"
// and the matching value ("Delta Obs" or "Delta Time").
struct row_struct {
    std::int32_t receiver = -1;  // position in the receiver vector
    std::int32_t tlaObs = -1;
    std::int32_t rmdObs = -1;
    std::int32_t value = 0;
    std::string receiverText;
    std::string tlaDayTime;
    std::string rmdDayTime;
    std::string valueText;
    bool checked = false;
};

struct run_result_struct {
    Tla::analysis_result_struct analysis;      // the time-lapse analysis the run made
    std::vector<int_pair_struct> confirmed;    // (receiver, TLA observation), one per row
    std::vector<row_struct> rows;
    std::vector<std::string> lines;            // this run's report lines
    std::string reportPath;
    bool stopped = false;  // asked to stop: the rows are those matched before
};

// The time between the movement's pivot m and the gap before observation t: the one of
// (t, m) and (t - 1, m) nearer in time, truncated to whole seconds; a match when it is
// at most maxSeconds either way. No match when t or m lies outside the observations or t
// is the first.
bool MatchByTime(const std::vector<FB_struct>& observations, std::int32_t t, std::int32_t m,
                 std::int32_t maxSeconds, std::int32_t& value, std::int32_t year = 0);
// 0 when t equals m (always a match); else 1 + the Good observations from t to m that
// are neither range-gated nor position observations; a match when at most maxCount.
bool MatchByCount(const std::vector<FB_struct>& observations, std::int32_t t, std::int32_t m,
                  std::int32_t maxCount, std::int32_t& value);

// Tests one break against every detected movement of the receiver's RMD results,
// appending rows, confirmed breaks and report lines. `year` as for SecondsBetween.
void MatchBreak(const options_struct& options, const std::string& label, const Tla::analysed_receiver_struct& analysed,
                std::int32_t t, const RMD_results_struct& rmd, std::int32_t year, run_result_struct& result);

// Runs the time-lapse analysis over the selected receivers (its own report included),
// then matches every break and appends this utility's report. progress hears of each
// receiver analysed, then of each break matched; a stop ends the run there.
run_result_struct Run(std::vector<receiver_struct>& receivers, const tessor_parms_struct& parms,
                      const options_struct& options, DBManager& db, const WorkProgress& progress = {});

// The (receiver position, TLA observation) pairs of the checked rows.
std::vector<int_pair_struct> CheckedSplits(const run_result_struct& result);

}  // namespace RmdTla

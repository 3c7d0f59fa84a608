#pragma once
// What the runner's adjustment stage is judged against, measured in the same run when
// asked (--baseline): the same adjustments alone (same receivers, start values and
// sources, checked to end with the same statuses, iterations and positions) and a plain
// narrow read and update of the same observation rows, that writes the run's results over
// a copy of the rows as the run found them; and the limit of the whole run, a plain insert
// of every observation row the import stored. The plain statements run on connections
// opened as the program opens its databases, and commit as often as the run does.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runner/Runproject.h"

namespace SurveyGen {

struct baseline_report_struct {
    double pureAdjustmentSeconds = 0.0;
    std::int32_t baselineReceivers = 0;     // adjusted by the baseline
    std::int64_t baselineIterations = 0;    // summed over them
    std::int32_t baselineDifferences = 0;   // receivers that ended otherwise than in the run
    std::string baselineFirstDifference;
    double plainReadWriteSeconds = 0.0;     // the plain narrow read and update
    std::int64_t plainRows = 0;
    // Every observation row the import stored, inserted once into a fresh database with
    // plain SQLite (one prepared insert, a commit where the import commits; the rows
    // fetched from a copy untimed, only the inserts timed).
    double plainInsertSeconds = 0.0;
    std::int64_t plainInsertedRows = 0;
    // Why the baseline could not be measured whole; empty when it was. Its times then
    // compare with nothing, and the run fails with it.
    std::string baselineError;
};

// What the run started from: its parameters, sources and receivers (without
// observations, which the run reads itself).
struct run_snapshot_struct {
    tessor_parms_struct parms;
    std::vector<source_struct> sources;
    std::vector<receiver_struct> receivers;
};

// The baseline as a measure of one run (run_options_struct::measure), its figures in the
// report it was made with. It calls the run's stage event with "baseline" as it begins.
class RunBaseline : public RunMeasure {
public:
    explicit RunBaseline(baseline_report_struct& report) : report_(report) {}
    void Start(const run_start_struct& start, run_report_struct& run) override;
    std::string End(const run_end_struct& end, run_report_struct& run) override;

private:
    baseline_report_struct& report_;
    run_snapshot_struct snapshot_;
    std::string copyPath_;
    std::string copyError_;
    bool copied_ = false;
};

// The baseline's lines as the runner prints them: the measures and the ratios, or, when the
// baseline failed, why, and no ratio.
std::vector<std::string> BaselineLines(const run_report_struct& run, const baseline_report_struct& baseline, bool rmd);
// The two ratios BaselineLines prints: the adjustment stage against the baseline, and the
// whole run against the limit. None when the baseline failed or the run ended too early.
struct baseline_ratios_struct {
    double adjustment = 0.0;
    double endToEnd = 0.0;
};
std::optional<baseline_ratios_struct> BaselineRatios(const run_report_struct& run, const baseline_report_struct& baseline);

}  // namespace SurveyGen

#pragma once
// Runs a project from its project file without windows: import of its input files into a
// fresh project database, the adjustment of every receiver through the Start path and the
// computation run, and the SPS output; each stage timed, with the peak memory after it.
// Optionally it also measures, in the same run, what the adjustment stage is judged
// against: the same adjustments alone (same receivers, start values and sources, checked
// to end with the same statuses, iterations and positions) and a plain narrow read and
// update of the same observation rows, that writes the run's results over a copy of the
// rows as the run found them. The plain statements run on connections opened as the
// program opens its databases, and commit as often as the run does.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/Tessordefinitions.h"

namespace SurveyGen {

struct run_options_struct {
    // Where the run keeps its database and its output; the project's own database and
    // output folder are never touched. Empty: "<project folder>/Run/<project name>", so
    // that two projects of one folder keep apart. One run at a time uses a work folder.
    std::filesystem::path workFolder;
    bool rmd = false;          // movement detection before each adjustment, batch mode
    bool centimetres = false;  // SPS output with centimetre precision
    bool baseline = false;     // measure the pure adjustment and the plain read and update
    // Keeps the run's database and opens the project as the main window does (the
    // database, or the input files when it cannot be read) before Start: a run that was
    // ended part way goes on from what it committed.
    bool resume = false;
    // Called at each step the import reports (status texts, progress, stop checks); a
    // test ends the process from here at a chosen point.
    std::function<void()> importEvent;
    // Observations the import stores per commit; 0 for its own.
    std::size_t observationBatch = 0;
    // Called as the adjustment, the SPS output and the baseline begin ("adjustment",
    // "sps output", "baseline"); a test changes what the run meets from here.
    std::function<void(const std::string& stage)> stageEvent;
};

struct run_stage_struct {
    std::string name;
    double seconds = 0.0;
    std::int64_t peakKb = 0;  // peak resident size of the process after the stage
    double cpuSeconds = 0.0;  // processor time of the process during the stage
};

struct run_report_struct {
    bool ok = false;
    std::string error;
    tessor_parms_struct parms;  // the main set the run used
    std::vector<run_stage_struct> stages;
    // The receivers as the run's database holds them at its end, whatever the run meant to
    // store: a run refused or a write that failed shows in them.
    std::int32_t receivers = 0;
    std::int32_t solved = 0;       // status Solved
    std::int32_t failed = 0;       // every other status of an adjusted receiver
    std::int32_t notComputed = 0;  // no result stored
    std::int64_t observations = 0;  // held after the import, position observations included
    double runReadSeconds = 0.0;   // of the adjustment stage: reading observations
    double runWriteSeconds = 0.0;  // and writing results
    std::vector<std::string> spsFiles;
    std::vector<std::string> messages;  // boxes, import warnings and the run's messages
    // Baseline, when asked.
    double pureAdjustmentSeconds = 0.0;
    std::int32_t baselineReceivers = 0;     // adjusted by the baseline
    std::int64_t baselineIterations = 0;    // summed over them
    std::int32_t baselineDifferences = 0;   // receivers that ended otherwise than in the run
    std::string baselineFirstDifference;
    double plainReadWriteSeconds = 0.0;     // the plain narrow read and update
    std::int64_t plainRows = 0;
    std::int64_t runCommits = 0;            // transactions the adjustment stage committed
    // Every observation row the import stored, inserted once into a fresh database with
    // plain SQLite (one prepared insert, a commit where the import commits; the rows
    // fetched from a copy untimed, only the inserts timed).
    double plainInsertSeconds = 0.0;
    std::int64_t plainInsertedRows = 0;
    // Why the baseline could not be measured whole; empty when it was. Its times then
    // compare with nothing.
    std::string baselineError;

    const run_stage_struct* Stage(const std::string& name) const;
};

// The project's relative folders are taken from its own working folder (the folder that
// holds its "Project" folder), which is the current folder during the run, as in the window.
run_report_struct RunProject(const std::filesystem::path& projectFile, const run_options_struct& options);

// The run's work folder: the one given (made absolute from the current folder), else
// "Run/<project name>" beside the project file.
std::filesystem::path RunWorkFolder(const std::filesystem::path& projectFile, const std::filesystem::path& given);

// The baseline's lines as the runner prints them: the measures and the ratios, or, when the
// baseline failed, why, and no ratio.
std::vector<std::string> BaselineLines(const run_report_struct& report, bool rmd);
// The two ratios BaselineLines prints: the adjustment stage against the baseline, and the
// whole run against the limit. None when the baseline failed or the run ended too early.
struct baseline_ratios_struct {
    double adjustment = 0.0;
    double endToEnd = 0.0;
};
std::optional<baseline_ratios_struct> BaselineRatios(const run_report_struct& report);

// The runner's last line: what its exit status says of the run. Exit 0 means every step
// worked; receivers that failed the adjustment's tests are a result, counted here, not an
// error of the run.
std::string RunEndLine(const run_report_struct& report);

// The stored receivers of the run's database, with their adjusted and movement-detection
// results.
bool ReadRunReceivers(const tessor_parms_struct& parms, std::vector<receiver_struct>& receivers);

// Peak resident size of this process so far, in kB.
std::int64_t PeakResidentKb();

}  // namespace SurveyGen

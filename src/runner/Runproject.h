#pragma once
// Runs a project from its project file without windows: import of its input files into a
// fresh project database, the adjustment of every receiver through the Start path and the
// computation run, and the SPS output; each stage timed, with the peak memory after it.
// A measure taken beside the run (the benchmarks' baseline) is handed in and called at the
// points where what it compares with is at hand.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/Tessordefinitions.h"

class RunMeasure;

struct run_options_struct {
    // Where the run keeps its database and its output; the project's own database and
    // output folder are never touched. Empty: "<project folder>/Run/<project name>", so
    // that two projects of one folder keep apart. One run at a time uses a work folder.
    std::filesystem::path workFolder;
    bool rmd = false;          // movement detection before each adjustment, batch mode
    bool centimetres = false;  // SPS output with centimetre precision
    // Keeps the run's database and opens the project as the main window does (the
    // database, or the input files when it cannot be read) before Start: a run that was
    // ended part way goes on from what it committed.
    bool resume = false;
    // Called at each step the import reports (status texts, progress, stop checks); a
    // test ends the process from here at a chosen point.
    std::function<void()> importEvent;
    // Observations the import stores per commit; 0 for its own.
    std::size_t observationBatch = 0;
    // Called as the adjustment and the SPS output begin ("adjustment", "sps output"), before
    // each move of the output folder ("output set aside", "output moved beside", "output
    // given back"), and by a measure as it begins; a test changes what the run meets from here.
    std::function<void(const std::string& stage)> stageEvent;
    // Taken beside the run when given; not owned.
    RunMeasure* measure = nullptr;
    // The application settings file whose remembered SPS revisions the run takes (read,
    // never written); empty: the one the window writes.
    std::filesystem::path settingsFile;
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
    std::int64_t runCommits = 0;   // transactions the adjustment stage committed
    // The run's SPS files where they are: in the output folder after a run that worked, in
    // failedOutputFolder after one that failed.
    std::vector<std::string> spsFiles;
    std::vector<std::string> messages;  // boxes, import warnings and the run's messages
    // A run that failed: what its output folder holds (the last good run's SPS files, kept),
    // and where its own files are.
    std::string outputNote;
    // A run that failed: the folder beside the output folder that holds the SPS files and
    // report it wrote; empty when it wrote none.
    std::string failedOutputFolder;
    // A run that failed: the folder that still holds the last good run's files when they
    // could not be given back to the output folder; empty when they were.
    std::string keptOutputFolder;

    const run_stage_struct* Stage(const std::string& name) const;
};

// What the adjustment starts from, as the import left it: its parameters, sources and
// receivers (their observations are in the database, which nothing has changed since). The
// receivers are the run's own: what a measure moves out of them it puts back.
struct run_start_struct {
    const tessor_parms_struct& parms;
    const std::vector<source_struct>& sources;
    std::vector<receiver_struct>& receivers;
    std::string databasePath;
    std::filesystem::path workFolder;
};

// The run once its SPS output is written: its receivers as the adjustment left them.
struct run_end_struct {
    const run_options_struct& options;
    const tessor_parms_struct& parms;
    const std::vector<receiver_struct>& receivers;
    std::string databasePath;
    std::filesystem::path workFolder;
};

// A measure taken beside the run, in the run's process and with its message boxes.
class RunMeasure {
public:
    virtual ~RunMeasure() = default;
    // Before the adjustment.
    virtual void Start(const run_start_struct& start, run_report_struct& report) = 0;
    // After the SPS output. A failure of the measure fails the run, when nothing of the
    // run itself did: the text says so whole.
    virtual std::string End(const run_end_struct& end, run_report_struct& report) = 0;
};

// The project's relative folders are taken from its own working folder (the folder that
// holds its "Project" folder), which is the current folder during the run, as in the window.
// A stage a step: the project read, the work folder locked, every SPS file's revision
// settled, the database opened (--resume), the import, the adjustment, the output. Nobody is
// asked anything: a question is refused by name. The output folder's files are replaced
// only by a run that works; one that fails leaves those of the last good run, and writes
// its own, if any, beside them in "Output.failed".
run_report_struct RunProject(const std::filesystem::path& projectFile, const run_options_struct& options);

// The run's work folder: the one given (made absolute from the current folder), else
// "Run/<project name>" beside the project file.
std::filesystem::path RunWorkFolder(const std::filesystem::path& projectFile, const std::filesystem::path& given);

// The folder that holds the run's own SPS files and report: the work folder's Output after a
// run that worked, the folder beside it after one that failed (empty when it wrote none).
std::filesystem::path RunOutputFolder(const run_report_struct& report, const std::filesystem::path& work);

// The runner's last line: what its exit status says of the run. Exit 0 means every step
// worked; receivers that failed the adjustment's tests are a result, counted here, not an
// error of the run. A run that failed names the folders that hold its own files and, when
// they could not be given back, the last good run's.
std::string RunEndLine(const run_report_struct& report);

// An SPS file whose revision neither the file tells nor the settings remember: the run
// refuses it, naming it and saying how to settle it.
std::string UnknownSpsRevisionText(const std::string& path);
std::string UnknownSpsRevisionRefusal(const std::string& text, const std::string& settingsFile);
// A question the run met with nobody to answer it, answered No (or Cancel): the run fails.
std::string UnansweredQuestionText(const std::string& question);

// The stored receivers of the run's database, with their adjusted and movement-detection
// results.
bool ReadRunReceivers(const tessor_parms_struct& parms, std::vector<receiver_struct>& receivers);

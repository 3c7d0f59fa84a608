#include "runner/Runproject.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "compute/Computecontrols.h"
#include "compute/Rundatabaseobserver.h"
#include "compute/Startrun.h"
#include "compute/Transpondermatch.h"
#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/app/Projectlock.h"
#include "framework/db/Busywaitscope.h"
#include "framework/db/Sqlitedb.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "import/Datafileremoval.h"
#include "import/Importcontext.h"
#include "import/Importdriver.h"
#include "import/Inputfiles.h"
#include "import/Projectdatabase.h"
#include "model/Spsutils.h"
#include "model/Tessorprojectmanager.h"
#include "output/Spsoutputcommand.h"
#include "runner/Processusage.h"


namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

void StageEvent(const run_options_struct& options, const char* name)
{
    if (options.stageEvent)
        options.stageEvent(name);
}

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The time and processor time of one stage from when it is made.
struct StageClock {
    Clock::time_point start = Clock::now();
    double cpuStart = ProcessCpuSeconds();
    run_stage_struct End(const char* name) const
    {
        return {name, SecondsSince(start), PeakResidentKb(), ProcessCpuSeconds() - cpuStart};
    }
};

// Boxes of a run without windows: kept for the report, answered with the default button.
class CollectingMessageService : public App::MessageService {
public:
    explicit CollectingMessageService(std::vector<std::string>& lines)
        : lines_(lines), previous_(App::SetMessageService(this))
    {
    }
    ~CollectingMessageService() override { App::SetMessageService(previous_); }
    int ShowMessage(App::MessageKind kind, const std::string& text, int buttons) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(text);
        if (kind == App::MessageKind::Error && ++errors_ == 1)
            firstError_ = text;
        return App::DefaultButtonResult(buttons);
    }
    int Errors()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return errors_;
    }
    std::string FirstError()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return firstError_;
    }
    void PushCursor(App::CursorKind) override {}
    void PopCursor() override {}

private:
    std::mutex mutex_;
    std::vector<std::string>& lines_;
    App::MessageService* previous_;
    int errors_ = 0;
    std::string firstError_;
};

// The main window's side of the import, for a run without one: no questions (an SPS
// file of unknown revision is taken as revision 2.1), log windows kept as messages.
class RunImportHost : public ImportHost {
public:
    RunImportHost(std::vector<std::string>& messages, std::function<void()> event)
        : messages_(messages), event_(std::move(event))
    {
    }
    std::string GetStatusText() override { return status_; }
    void SetStatusText(const std::string& text) override
    {
        Event();
        status_ = text;
    }
    std::int32_t AskSpsFormatRevision(const std::string&) override { return SpsRevision2; }
    bool ReportProgress(std::int64_t, std::int64_t) override
    {
        Event();
        return true;
    }
    bool IsClosing() override
    {
        Event();
        return false;
    }
    void ClearTransponderList() override {}
    void RefreshTransponderList() override {}
    void SetImportBusy(bool) override {}
    void ShowLogWindow(const std::string& caption, const std::vector<std::string>& lines) override
    {
        for (const std::string& line : lines)
            if (!line.empty())
                messages_.push_back(caption + ": " + line);
    }
    void TranspondersLoaded() override {}

private:
    void Event()
    {
        if (event_)
            event_();
    }

    std::vector<std::string>& messages_;
    std::function<void()> event_;
    std::string status_;
};

// The run's database side, timed.
class TimedRunObserver : public RunDatabaseObserver {
public:
    TimedRunObserver(ComputeRunState& state, run_report_struct& report) : RunDatabaseObserver(state), report_(report)
    {
    }
    bool ReadTransponderObservations(int row, receiver_struct& receiver) override
    {
        const Clock::time_point start = Clock::now();
        const bool ok = RunDatabaseObserver::ReadTransponderObservations(row, receiver);
        report_.runReadSeconds += SecondsSince(start);
        return ok;
    }
    bool WriteTransponderResults(int row, receiver_struct& receiver) override
    {
        const Clock::time_point start = Clock::now();
        const bool ok = RunDatabaseObserver::WriteTransponderResults(row, receiver);
        report_.runWriteSeconds += SecondsSince(start);
        return ok;
    }

private:
    run_report_struct& report_;
};

}  // namespace

const run_stage_struct* run_report_struct::Stage(const std::string& name) const
{
    for (const run_stage_struct& s : stages)
        if (s.name == name)
            return &s;
    return nullptr;
}

std::string RunEndLine(const run_report_struct& report)
{
    if (!report.ok)
        return "exit 1: a step did not work: " + report.error;
    std::string line = "exit 0: every step worked; ";
    if (report.failed == 0 && report.notComputed == 0)
        return line + Utils::FormatCount(report.receivers, "receiver", "receivers") + ", all solved";
    std::string counts;
    if (report.failed > 0)
        counts = Utils::FormatCount(report.failed, "receiver", "receivers") + " of " +
                 std::to_string(report.receivers) + " failed the adjustment's tests";
    if (report.notComputed > 0)
        counts += (counts.empty() ? "" : ", ") + Utils::FormatCount(report.notComputed, "receiver", "receivers") +
                  " not adjusted";
    return line + counts;
}

fs::path RunWorkFolder(const fs::path& projectFile, const fs::path& given)
{
    fs::path work = given.empty() ? projectFile.parent_path() / "Run" / projectFile.stem()
                                  : fs::path(Utils::GetFullPath(given.string()));
    work = work.lexically_normal();
    // "Run/" and "Run" are one folder, and so one lock.
    if (work.has_parent_path() && work.filename().empty())
        work = work.parent_path();
    return work;
}

namespace {

// The receivers' results as the run's database holds them.
void CountStoredResults(const tessor_parms_struct& parms, run_report_struct& report)
{
    std::vector<receiver_struct> stored;
    if (!ReadRunReceivers(parms, stored))
        return;
    report.receivers = static_cast<std::int32_t>(stored.size());
    report.solved = report.failed = report.notComputed = 0;
    for (const receiver_struct& r : stored) {
        if (r.status == ReceiverStatus::Solved)
            ++report.solved;
        else if (r.status == ReceiverStatus::NotComputed)
            ++report.notComputed;
        else
            ++report.failed;
    }
}

// Names the folder and, when it wrote itself, the run that holds it.
std::string WorkFolderRefusal(const App::ProjectLock& lock, const fs::path& work)
{
    if (!lock.Error().empty())
        return lock.Error();
    const App::project_lock_holder_struct& holder = lock.Holder();
    std::string who = "another run";
    if (holder.pid > 0)
        who += " (" + (holder.program.empty() ? std::string() : holder.program + ", ") + "process " +
               std::to_string(holder.pid) + ")";
    return "The work folder is in use by " + who + ":\n\n" + work.string() +
           "\n\nNothing was changed. Give this run a work folder of its own (--work) or wait for that run to end.";
}

}  // namespace

bool ReadRunReceivers(const tessor_parms_struct& parms, std::vector<receiver_struct>& receivers)
{
    DBManager reader(parms);
    return reader.ReadReceivers(receivers, false, true);
}

run_report_struct RunProject(const fs::path& projectPath, const run_options_struct& options)
{
    run_report_struct report;
    CollectingMessageService boxes(report.messages);
    // Paths given from the folder the run started in, before the project's folder is entered.
    const fs::path projectFile = Utils::GetFullPath(projectPath.string());
    const fs::path work = RunWorkFolder(projectFile, options.workFolder);
    const Utils::ScopedCurrentFolder projectFolder(ProjectWorkingFolder(projectFile.string()));

    tessor_parms_struct mainParms;
    double version = 0.0;
    // An empty or cut project file would read as a project without files and empty its
    // database: it is refused before anything is touched.
    std::string problem;
    std::string gaps;
    if (!ReadWholeProjectFile(projectFile.string(), version, mainParms, problem, &gaps)) {
        report.error = problem + ". Nothing stored was changed.";
        return report;
    }
    if (!gaps.empty())
        report.messages.push_back(gaps + ".");
    mainParms.Project_Name = projectFile.stem().string();
    tessor_parms_struct rmdParms = mainParms;
    const fs::path rmdFile = fs::path(projectFile).replace_extension(".rmd");
    std::error_code missing;
    if (fs::exists(rmdFile, missing)) {
        if (!ReadWholeProjectFile(rmdFile.string(), version, rmdParms, problem, &gaps)) {
            report.error = problem + ". Nothing stored was changed.";
            return report;
        }
        if (!gaps.empty())
            report.messages.push_back(gaps + ".");
    }
    rmdParms.Project_Name = mainParms.Project_Name;
    // Without a data file there is nothing to adjust, and a read would take from a resumed
    // database every observation it holds: refused before the work folder is touched.
    if (mainParms.Fb_Files.empty()) {
        report.error = "No data files selected: the project file " + projectFile.string() +
                       " lists no data file ([DATA_FILES] Fb_Files), so there is nothing to run. Nothing was changed.";
        return report;
    }

    // The run's own database and output, started afresh.
    mainParms.Db_Folder = (work / "Database").string();
    mainParms.Db_Folder_Is_File_Folder = false;
    mainParms.Output_Folder = (work / "Output").string();
    const std::string databasePath = DBManager::DatabasePath(mainParms);
    // A second run on the same project or the same database waits for nothing and
    // changes nothing; so does a run on a project open in a window. The project is taken
    // first, so that a refused run does not even make its work folder; the database's lock
    // lies in that folder.
    App::ProjectLock lock;
    if (!lock.Acquire(projectFile.string())) {
        report.error = lock.RefusalMessage();
        return report;
    }
    fs::create_directories(mainParms.Db_Folder);
    if (!lock.Acquire({projectFile.string(), databasePath})) {
        report.error = lock.RefusalMessage();
        return report;
    }
    // Two runs in one work folder would remove and write each other's output: the folder
    // is taken by one run at a time, whatever project it runs.
    App::ProjectLock workLock;
    if (!workLock.Acquire(work.string())) {
        report.error = WorkFolderRefusal(workLock, work);
        return report;
    }
    if (!options.resume)
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            fs::remove(databasePath + suffix);
    fs::remove_all(mainParms.Output_Folder);
    mainParms.Rmd_Parms.RMD_Enable = options.rmd;
    mainParms.Rmd_Batch = true;
    rmdParms.Db_Folder = mainParms.Db_Folder;
    rmdParms.Output_Folder = mainParms.Output_Folder;
    rmdParms.Rmd_Parms.RMD_Enable = options.rmd;
    rmdParms.Rmd_Batch = true;

    ImportState lists;
    std::vector<source_struct>& sources = lists.Sources;
    std::vector<receiver_struct>& receivers = lists.Transponders;
    ParameterSetLists parameterSets;
    int currentRow = -1;
    std::vector<std::string> runMessages;
    ComputeRunState state{mainParms, rmdParms, sources, receivers, parameterSets, currentRow, runMessages};
    RunImportHost host(report.messages, options.importEvent);
    ImportContext context(mainParms, lists, host);
    context.Pages = PagesOf(mainParms);
    context.ProjectPath = projectFile.string();
    context.ProjectVersion = version;
    // No one to confirm a removal: it is refused.
    context.Unattended = true;
    context.CountsForMap = false;
    if (options.observationBatch > 0)
        context.ObservationBatch = options.observationBatch;

    // Opening and Start wait for another program's lock from one allowance, as one run.
    std::optional<DB::BusyWaitScope> busyWait(std::in_place);
    StageClock stage;
    if (options.resume) {
        // Opening the project: the database, else every input file (with receivers read
        // from a database that then failed, the default answer reverts to the files).
        if (!ReadDatabase(context) && MayRead(CheckDataFilesBeforeRead(context))) {
            lists.Transponders.clear();
            InputFilesChanged(context);
            SyncInputFiles(context);
            LoadInputFiles(context, true, true, MatchTranspondersToPreplot);
        }
        report.stages.push_back(stage.End("open"));
    }

    // Import: everything the Start button does before the run.
    stage = StageClock();
    StartRequest request;
    request.rmdEnabled = options.rmd;
    request.rmdBatch = true;
    for (std::size_t k = 0; k < mainParms.Fb_Files.size(); ++k)
        request.dataFormatColumn.push_back(k < mainParms.Fb_Indexes.size() ? mainParms.Fb_Indexes[k] + 1 : 0);
    request.outputFolder = mainParms.Output_Folder;
    request.import = &context;
    // One connection held open, idle, through the import and the adjustment: each database
    // step opens and closes its own, and the last one to close copies the log into the file,
    // syncs it and removes the log, which the next step then makes and syncs again. Held (its
    // opening reads the file, so it shares the log from then on), the log stays between steps
    // and is copied in once, as this one closes at the adjustment's end. Not where Start
    // refuses before it opens the database (which then stays unmade); where it cannot be
    // opened here, each step meets what it meets as before and says so itself.
    std::optional<DBManager> held;
    if (AllDataFilesHaveFormats(request.dataFormatColumn)) {
        held.emplace(mainParms);
        if (!held->IsOpen())
            held.reset();
    }
    const StartPreparation prepared = PrepareComputeRun(request, state);
    busyWait.reset();
    report.stages.push_back(stage.End("import"));
    {
        // The import keeps no observations: the stored rows are counted.
        DBManager stored(mainParms);
        if (stored.IsOpen())
            report.observations = stored.GetDatabase()->GetConnection()->ExecuteScalar("select count(*) from fb");
    }
    report.receivers = static_cast<std::int32_t>(receivers.size());
    const int importErrors = boxes.Errors();
    if (prepared.outcome != StartOutcome::Ready) {
        report.error = "The run did not start";
        if (!prepared.failures.empty())
            report.error += ": " + prepared.failures.front().message;
        else if (!lists.FileErrors.empty())
            report.error += ": " + lists.FileErrors.front();
        else if (boxes.Errors() > 0)
            report.error += ": " + boxes.FirstError();
        else
            for (const std::string& m : report.messages)
                if (!m.empty()) {
                    report.error += ": " + m;
                    break;
                }
        report.parms = mainParms;
        CountStoredResults(mainParms, report);
        return report;
    }

    if (options.measure)
        options.measure->Start({mainParms, sources, receivers, databasePath, work}, report);

    // Adjustment of every receiver with its database reads and writes.
    StageEvent(options, "adjustment");
    stage = StageClock();
    std::size_t notStored = 0;
    const std::uint64_t commitsBefore = DB::CommittedWrites();
    {
        TimedRunObserver observer(state, report);
        std::unique_ptr<TCompute> run = CreateComputeRun(state, observer, StartSender::Start, "");
        run->Execute();
        notStored = observer.NotStoredCount();
    }
    // Closed within the stage: copying the log into the file is part of the run.
    held.reset();
    report.stages.push_back(stage.End("adjustment"));
    report.runCommits = static_cast<std::int64_t>(DB::CommittedWrites() - commitsBefore);
    for (const std::string& line : runMessages)
        report.messages.push_back(line);
    CountStoredResults(mainParms, report);

    // SPS output from the settings of the project.
    StageEvent(options, "sps output");
    stage = StageClock();
    const int errorsBeforeOutput = boxes.Errors();
    SpsOutputSettings settings = SpsOutputSettingsOf(mainParms);
    settings.centimetres = settings.centimetres || options.centimetres;
    std::vector<line_struct> receiverLines;
    const SpsOutputResult output = OutputSpsReceiverFiles(settings, receivers, lists.Preplot, receiverLines);
    report.spsFiles = output.files;
    report.stages.push_back(stage.End("sps output"));
    // The output's own boxes: a measure's come after.
    const bool outputBoxedAnError = boxes.Errors() > errorsBeforeOutput;
    if (output.end != SpsOutputEnd::Written)
        report.messages.push_back("The SPS output wrote nothing");
    // The work folder's database knows its files hold its results, as the window's does.
    std::vector<std::string> unrecorded;
    if (!RecordSpsOutputWritten(mainParms, output, unrecorded))
        for (const std::string& line : unrecorded)
            report.messages.push_back("The SPS output was not recorded in the database: " + line);

    std::string measureError;
    if (options.measure)
        measureError = options.measure->End({options, mainParms, receivers, databasePath, work}, report);
    report.parms = mainParms;
    // A run that reported an error in its import, its database writes or its output fails.
    const std::vector<std::string>& fileErrors = lists.FileErrors;
    if (importErrors > 0 || !fileErrors.empty())
        report.error = "The import reported " + std::to_string(importErrors + static_cast<int>(fileErrors.size())) +
                       " error(s): " + (importErrors > 0 ? boxes.FirstError() : fileErrors.front());
    else if (notStored > 0)
        report.error = "The results of " + std::to_string(notStored) + " receiver(s) were not stored";
    else if (!output.failedFiles.empty())
        report.error = "The SPS output could not write " + std::to_string(output.failedFiles.size()) +
                       " file(s): " + output.failedFiles.front() +
                       (output.failedReasons.empty() ? std::string() : ": " + output.failedReasons.front());
    else if (output.end != SpsOutputEnd::Written || outputBoxedAnError)
        report.error = "The SPS output failed";
    else if (output.written < output.asked)
        report.error = "The SPS output wrote " + std::to_string(output.written) + " of " +
                       std::to_string(output.asked) + " receivers";
    else if (!output.unwrittenTransponders.empty())
        report.error = "SPS output: " + SpsUnwrittenTranspondersText(output.unwrittenTransponders);
    else if (!output.notUpToDate.empty())
        report.error = "SPS output: " + SpsNotUpToDateText(output.notUpToDate);
    else if (!measureError.empty())
        report.error = measureError;
    report.ok = report.error.empty();
    return report;
}

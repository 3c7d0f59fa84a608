#include "runner/Runproject.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "compute/Computecontrols.h"
#include "compute/Rundatabaseobserver.h"
#include "compute/Startrun.h"
#include "compute/Transpondermatch.h"
#include "framework/app/Istreamsource.h"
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
#include "model/Settings.h"
#include "model/Spsutils.h"
#include "model/Tessorprojectmanager.h"
#include "output/Spsoutputcommand.h"
#include "runner/Keptoutput.h"
#include "runner/Processusage.h"

#include <unistd.h>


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

// Boxes of a run without windows, kept for the report. Nobody is there to answer a
// question: each is answered with its refusal (No, or Cancel) and named, so that the run
// fails and says what only the window can settle.
class RunMessageService : public App::MessageService {
public:
    explicit RunMessageService(std::vector<std::string>& lines)
        : lines_(lines), previous_(App::SetMessageService(this))
    {
    }
    ~RunMessageService() override { App::SetMessageService(previous_); }
    int ShowMessage(App::MessageKind kind, const std::string& text, int buttons) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(text);
        if (kind == App::MessageKind::Error && ++errors_ == 1)
            firstError_ = text;
        const int answer = RefusingAnswer(buttons);
        // An error box's OK or Cancel only acknowledges it; the error fails the run.
        const bool question = answer == App::IDNO || (answer == App::IDCANCEL && kind != App::MessageKind::Error) ||
                              App::ButtonSetOf(buttons) == App::MB_YESNOCANCEL;
        if (question && firstQuestion_.empty())
            firstQuestion_ = text;
        return answer;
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
    // The first question the run met; empty when none.
    std::string FirstQuestion()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return firstQuestion_;
    }
    void PushCursor(App::CursorKind) override {}
    void PopCursor() override {}

private:
    static int RefusingAnswer(int buttons)
    {
        switch (App::ButtonSetOf(buttons)) {
        case App::MB_YESNO: return App::IDNO;
        case App::MB_YESNOCANCEL:
        case App::MB_OKCANCEL:
        case App::MB_RETRYCANCEL: return App::IDCANCEL;
        default: return App::IDOK;
        }
    }

    std::mutex mutex_;
    std::vector<std::string>& lines_;
    App::MessageService* previous_;
    int errors_ = 0;
    std::string firstError_;
    std::string firstQuestion_;
};

// Whether the file holds a source, receiver or relation record; false for one that cannot
// be read.
bool HoldsSpsRecords(const std::string& path)
{
    try {
        std::int32_t h023 = 0;
        std::int32_t pointIndex = 0;
        char letter = ' ';
        DetectSpsRevisionOfStream(path, h023, pointIndex, letter);
        return letter == 'S' || letter == 'R' || letter == 'X';
    } catch (const std::exception&) {
        return false;
    }
}

// The main window's side of the import, for a run without one: log windows kept as
// messages, and no question answered. An SPS revision the file does not tell and the
// settings do not remember is refused; the import then stops.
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
    std::int32_t AskSpsFormatRevision(const std::string& path) override
    {
        // Without a record its revision decides nothing: the import names it as empty.
        if (!HoldsSpsRecords(path))
            return SpsRevision2;
        // Asked only of a file the window remembers no revision for (by its full path).
        if (refusal_.empty())
            refusal_ = UnknownSpsRevisionText(path);
        return SpsRevisionUnknown;
    }
    bool ReportProgress(std::int64_t, std::int64_t) override
    {
        Event();
        return refusal_.empty();
    }
    bool IsClosing() override
    {
        Event();
        return !refusal_.empty();
    }
    void ClearTransponderList() override {}
    void RefreshTransponderList() override {}
    void SetImportBusy(bool) override {}
    // The window's log mixes warnings and read errors under one caption; each line names its
    // file and fault, and the run's verdict says which of them failed it.
    void ShowLogWindow(const std::string&, const std::vector<std::string>& lines) override
    {
        for (const std::string& line : lines)
            if (!line.empty())
                messages_.push_back(line);
    }
    void TranspondersLoaded() override {}
    // Why the run cannot go on without the window; empty while nothing was refused.
    const std::string& Refusal() const { return refusal_; }

private:
    void Event()
    {
        if (event_)
            event_();
    }

    std::vector<std::string>& messages_;
    std::function<void()> event_;
    std::string status_;
    std::string refusal_;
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
    if (!report.ok) {
        std::string line = "exit 1: a step did not work: " + report.error;
        const auto sentence = [&line](const std::string& text) {
            line += (line.ends_with('.') ? " " : ". ") + text;
        };
        if (!report.failedOutputFolder.empty())
            sentence("Its SPS files and report are in " + report.failedOutputFolder + ".");
        if (!report.keptOutputFolder.empty())
            sentence("The last run that worked left its own in " + report.keptOutputFolder + ".");
        return line;
    }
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

fs::path RunOutputFolder(const run_report_struct& report, const fs::path& work)
{
    return report.ok ? work / "Output" : fs::path(report.failedOutputFolder);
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

namespace {

// The project's own files: its project file and RMD file read whole, and a data file
// listed. False, with the reason in the report, when the run cannot start from them.
bool ReadRunProjectFiles(const fs::path& projectFile, tessor_parms_struct& mainParms, tessor_parms_struct& rmdParms,
                         double& version, run_report_struct& report)
{
    // An empty or cut project file would read as a project without files and empty its
    // database: it is refused before anything is touched.
    std::string problem;
    std::string gaps;
    if (!ReadWholeProjectFile(projectFile.string(), version, mainParms, problem, &gaps)) {
        report.error = problem + ". Nothing stored was changed.";
        return false;
    }
    if (!gaps.empty())
        report.messages.push_back(gaps + ".");
    mainParms.Project_Name = projectFile.stem().string();
    rmdParms = mainParms;
    const fs::path rmdFile = fs::path(projectFile).replace_extension(".rmd");
    std::error_code missing;
    if (fs::exists(rmdFile, missing)) {
        if (!ReadWholeProjectFile(rmdFile.string(), version, rmdParms, problem, &gaps)) {
            report.error = problem + ". Nothing stored was changed.";
            return false;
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
        return false;
    }
    return true;
}

// Every SPS file of the project has a revision the run can take: told by the file (its H00
// record or its first record's shape) or remembered from the window's choice. Settled
// before anything is touched.
bool SettleSpsRevisionsFirst(const import_pages_struct& pages, App::Settings* settings, RunImportHost& host,
                             const std::string& workingFolder, const std::string& settingsFile,
                             run_report_struct& report)
{
    SpsRevisionMap remembered = settings ? settings->GetFormatList() : SpsRevisionMap{};
    std::vector<file_attributes_struct> files;
    if (pages.SFormatSPS)
        for (const std::string& name : pages.SDstList)
            files.push_back(UsedFileAttributes(pages.SFolder, name, SourceFileType));
    for (const std::string& name : pages.RDstList)
        files.push_back(UsedFileAttributes(pages.RFolder, name, ReceiverFileType));
    for (file_attributes_struct& file : files) {
        try {
            if (SettleSpsRevision(file, remembered, host, workingFolder) == SpsRevisionUnknown) {
                report.error = UnknownSpsRevisionRefusal(host.Refusal(), settingsFile);
                return false;
            }
        } catch (const std::exception&) {
            // A file that cannot be read is named by the import.
        }
    }
    return true;
}

// The folder and those inside it, where they hold nothing.
void RemoveEmptyFolders(const fs::path& folder)
{
    std::error_code ec;
    std::vector<fs::path> folders;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec))
            folders.push_back(it->path());
    std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
        return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
    });
    folders.push_back(folder);
    for (const fs::path& f : folders)
        if (fs::is_empty(f, ec))
            fs::remove(f, ec);
}

// One run of a project, a stage a member.
class ProjectRun {
public:
    ProjectRun(const fs::path& projectFile, const fs::path& work, const run_options_struct& options,
               run_report_struct& report)
        : projectFile_(projectFile),
          options_(options),
          report_(report),
          work_(work),
          output_(work_ / "Output"),
          kept_(output_, [&options](const char* step) { StageEvent(options, step); }),
          boxes_(report.messages),
          host_(report.messages, options.importEvent),
          context_(mainParms_, lists_, host_)
    {
    }

    bool ReadProject();
    bool Lock();
    bool SettleRevisions();
    void Prepare();
    void Open();
    bool Import();
    void Adjust();
    void Output();
    void End();
    // The output folder as the run leaves it: the run's files there when it worked, else
    // beside it, with the last good run's given back.
    void SettleOutput();

private:
    std::string FailureBeforeOutput();
    std::string OutputFailure() const;
    std::string WorkFolderNotMade(const fs::path& folder, const std::error_code& why) const;

    const fs::path projectFile_;
    const run_options_struct& options_;
    run_report_struct& report_;
    const fs::path work_;
    const fs::path output_;
    KeptOutput kept_;
    RunMessageService boxes_;
    RunImportHost host_;
    tessor_parms_struct mainParms_;
    tessor_parms_struct rmdParms_;
    double version_ = 0.0;
    std::string settingsFile_;
    std::unique_ptr<App::Settings> settings_;
    App::ProjectLock lock_;
    App::ProjectLock workLock_;
    ImportState lists_;
    ImportContext context_;
    ParameterSetLists parameterSets_;
    int currentRow_ = -1;
    std::vector<std::string> runMessages_;
    std::optional<ComputeRunState> state_;
    // Opening and Start wait for another program's lock from one allowance, as one run.
    std::optional<DB::BusyWaitScope> busyWait_;
    std::optional<DBManager> held_;
    std::string databasePath_;
    int importErrors_ = 0;
    std::size_t notStored_ = 0;
    SpsOutputResult outputResult_;
    bool outputBoxedAnError_ = false;
    std::string outputNotSetAside_;
};

bool ProjectRun::ReadProject()
{
    if (!ReadRunProjectFiles(projectFile_, mainParms_, rmdParms_, version_, report_))
        return false;
    context_.Pages = PagesOf(mainParms_);
    // The revisions the person chose in the window, read as the window wrote them; the run
    // writes nothing there.
    settingsFile_ =
        options_.settingsFile.empty() ? App::Settings::WindowSettingsPath() : options_.settingsFile.string();
    settings_ = std::make_unique<App::Settings>(settingsFile_, true);
    context_.Settings = settings_.get();
    return true;
}

bool ProjectRun::SettleRevisions()
{
    return SettleSpsRevisionsFirst(context_.Pages, settings_.get(), host_, ProjectWorkingFolder(projectFile_.string()),
                                   settingsFile_, report_);
}

std::string ProjectRun::WorkFolderNotMade(const fs::path& folder, const std::error_code& why) const
{
    return "The run's work folder cannot be made: " + folder.string() + ": " + why.message() +
           ". Nothing was changed." +
           (options_.workFolder.empty()
                ? " The project's folder cannot take it: give the run a folder it can write with --work FOLDER."
                : " Give the run a folder it can write with --work FOLDER.");
}

bool ProjectRun::Lock()
{
    // The run's own database and output; the project's are never touched.
    mainParms_.Db_Folder = (work_ / "Database").string();
    mainParms_.Db_Folder_Is_File_Folder = false;
    mainParms_.Output_Folder = output_.string();
    databasePath_ = DBManager::DatabasePath(mainParms_);
    // A second run on the same project or the same database waits for nothing and
    // changes nothing; so does a run on a project open in a window. The project is taken
    // first, so that a refused run does not even make its work folder; the database's lock
    // lies in that folder. A project in a folder no one may write cannot be opened in a
    // window either: the run then takes its database and work folder alone.
    std::vector<std::string> locked{projectFile_.string()};
    if (!lock_.Acquire(projectFile_.string())) {
        const bool readOnly = !lock_.Error().empty() &&
                              ::access(projectFile_.parent_path().c_str(), W_OK) != 0 && errno != ENOENT;
        if (!readOnly) {
            report_.error = lock_.RefusalMessage();
            return false;
        }
        locked.clear();
        report_.messages.push_back("The project's folder " + projectFile_.parent_path().string() +
                                   " cannot be written: the project is not locked, and the run works in " +
                                   work_.string() + ".");
    }
    std::error_code made;
    fs::create_directories(mainParms_.Db_Folder, made);
    if (made) {
        report_.error = WorkFolderNotMade(mainParms_.Db_Folder, made);
        return false;
    }
    locked.push_back(databasePath_);
    if (!lock_.Acquire(locked)) {
        report_.error = lock_.RefusalMessage();
        return false;
    }
    // Two runs in one work folder would remove and write each other's output: the folder
    // is taken by one run at a time, whatever project it runs.
    if (!workLock_.Acquire(work_.string())) {
        report_.error = WorkFolderRefusal(workLock_, work_);
        return false;
    }
    return true;
}

// The run's database (afresh unless resumed), output, parameters and import, in the work
// folder the run holds.
void ProjectRun::Prepare()
{
    if (!options_.resume)
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            fs::remove(databasePath_ + suffix);
    kept_.Recover();
    mainParms_.Rmd_Parms.RMD_Enable = options_.rmd;
    mainParms_.Rmd_Batch = true;
    // No one to ask whether to go on after a receiver that cannot be solved: it fails, is
    // counted, and the run goes on, as in batch mode.
    mainParms_.Suppress_Error_Messages = true;
    rmdParms_.Db_Folder = mainParms_.Db_Folder;
    rmdParms_.Output_Folder = mainParms_.Output_Folder;
    rmdParms_.Rmd_Parms.RMD_Enable = options_.rmd;
    rmdParms_.Rmd_Batch = true;
    rmdParms_.Suppress_Error_Messages = true;

    state_.emplace(ComputeRunState{mainParms_, rmdParms_, lists_.Sources, lists_.Transponders, parameterSets_,
                                   currentRow_, runMessages_});
    context_.ProjectPath = projectFile_.string();
    context_.ProjectVersion = version_;
    // No one to confirm a removal: it is refused.
    context_.Unattended = true;
    context_.CountsForMap = false;
    if (options_.observationBatch > 0)
        context_.ObservationBatch = options_.observationBatch;
    busyWait_.emplace();
}

void ProjectRun::Open()
{
    if (!options_.resume)
        return;
    StageClock stage;
    // Opening the project: the database, else every input file (with receivers read
    // from a database that then failed, the default answer reverts to the files).
    if (!ReadDatabase(context_) && MayRead(CheckDataFilesBeforeRead(context_))) {
        lists_.Transponders.clear();
        InputFilesChanged(context_);
        SyncInputFiles(context_);
        LoadInputFiles(context_, true, true, MatchTranspondersToPreplot);
    }
    report_.stages.push_back(stage.End("open"));
}

bool ProjectRun::Import()
{
    // Everything the Start button does before the run.
    StageClock stage;
    StartRequest request;
    request.rmdEnabled = options_.rmd;
    request.rmdBatch = true;
    for (std::size_t k = 0; k < mainParms_.Fb_Files.size(); ++k)
        request.dataFormatColumn.push_back(k < mainParms_.Fb_Indexes.size() ? mainParms_.Fb_Indexes[k] + 1 : 0);
    request.outputFolder = mainParms_.Output_Folder;
    request.import = &context_;
    // One connection held open, idle, through the import and the adjustment: each database
    // step opens and closes its own, and the last one to close copies the log into the file,
    // syncs it and removes the log, which the next step then makes and syncs again. Held, the
    // log stays between steps and is copied in once, as this one closes at the adjustment's end.
    request.heldDatabase = &held_;
    const StartPreparation prepared = PrepareComputeRun(request, *state_);
    busyWait_.reset();
    report_.stages.push_back(stage.End("import"));
    {
        // The import keeps no observations: the stored rows are counted.
        DBManager stored(mainParms_);
        if (stored.IsOpen())
            report_.observations = stored.GetDatabase()->GetConnection()->ExecuteScalar("select count(*) from fb");
    }
    report_.receivers = static_cast<std::int32_t>(lists_.Transponders.size());
    importErrors_ = boxes_.Errors();
    if (prepared.outcome == StartOutcome::Ready && host_.Refusal().empty() && boxes_.FirstQuestion().empty())
        return true;
    report_.error = "The run did not start";
    if (!host_.Refusal().empty())
        report_.error += ": " + UnknownSpsRevisionRefusal(host_.Refusal(), settingsFile_);
    else if (!boxes_.FirstQuestion().empty())
        report_.error += ". " + UnansweredQuestionText(boxes_.FirstQuestion());
    else if (!prepared.failures.empty())
        report_.error += ": " + prepared.failures.front().message;
    else if (!lists_.FileErrors.empty())
        report_.error += ": " + lists_.FileErrors.front();
    else if (boxes_.Errors() > 0)
        report_.error += ": " + boxes_.FirstError();
    else
        for (const std::string& m : report_.messages)
            if (!m.empty()) {
                report_.error += ": " + m;
                break;
            }
    report_.parms = mainParms_;
    CountStoredResults(mainParms_, report_);
    return false;
}

void ProjectRun::Adjust()
{
    if (options_.measure)
        options_.measure->Start({mainParms_, lists_.Sources, lists_.Transponders, databasePath_, work_}, report_);
    // Adjustment of every receiver with its database reads and writes.
    StageEvent(options_, "adjustment");
    StageClock stage;
    const std::uint64_t commitsBefore = DB::CommittedWrites();
    {
        TimedRunObserver observer(*state_, report_);
        std::unique_ptr<TCompute> run = CreateComputeRun(*state_, observer, StartSender::Start, "");
        run->Execute();
        notStored_ = observer.NotStoredCount();
    }
    // Closed within the stage: copying the log into the file is part of the run.
    held_.reset();
    report_.stages.push_back(stage.End("adjustment"));
    report_.runCommits = static_cast<std::int64_t>(DB::CommittedWrites() - commitsBefore);
    for (const std::string& line : runMessages_)
        report_.messages.push_back(line);
    CountStoredResults(mainParms_, report_);
}

void ProjectRun::Output()
{
    // SPS output from the settings of the project. A run that has failed already writes
    // beside the last good run's files; one that may still work sets those aside whole and
    // writes in their place.
    fs::path folder = output_;
    if (!FailureBeforeOutput().empty()) {
        folder = kept_.WriteBeside();
    } else if (outputNotSetAside_ = kept_.SetAside(); !outputNotSetAside_.empty()) {
        outputResult_.end = SpsOutputEnd::FolderNotCreated;
        return;
    }
    Utils::EnsureFolderExists(folder.string());
    StageEvent(options_, "sps output");
    StageClock stage;
    const int errorsBeforeOutput = boxes_.Errors();
    SpsOutputSettings settings = SpsOutputSettingsOf(mainParms_);
    settings.outputFolder = folder.string();
    settings.centimetres = settings.centimetres || options_.centimetres;
    settings.replaceWithoutAsking = true;
    std::vector<line_struct> receiverLines;
    outputResult_ = OutputSpsReceiverFiles(settings, lists_.Transponders, lists_.Preplot, receiverLines);
    report_.spsFiles = outputResult_.files;
    report_.stages.push_back(stage.End("sps output"));
    // The output's own boxes: a measure's come after.
    outputBoxedAnError_ = boxes_.Errors() > errorsBeforeOutput;
    if (outputResult_.end != SpsOutputEnd::Written)
        report_.messages.push_back("The SPS output wrote nothing");
}

// What failed the run before its output, in the order the verdict names it; empty when
// nothing did.
std::string ProjectRun::FailureBeforeOutput()
{
    if (!boxes_.FirstQuestion().empty())
        return UnansweredQuestionText(boxes_.FirstQuestion());
    const std::vector<std::string>& fileErrors = lists_.FileErrors;
    if (importErrors_ > 0 || !fileErrors.empty())
        return "The import reported " + std::to_string(importErrors_ + static_cast<int>(fileErrors.size())) +
               " error(s): " + (importErrors_ > 0 ? boxes_.FirstError() : fileErrors.front());
    if (notStored_ > 0)
        return "The results of " + std::to_string(notStored_) + " receiver(s) were not stored";
    return {};
}

// The run's verdict: a run that reported an error in its import, its database writes or
// its output fails.
void ProjectRun::End()
{
    std::string measureError;
    if (options_.measure)
        measureError = options_.measure->End({options_, mainParms_, lists_.Transponders, databasePath_, work_}, report_);
    report_.parms = mainParms_;
    report_.error = FailureBeforeOutput();
    if (report_.error.empty())
        report_.error = OutputFailure();
    if (report_.error.empty())
        report_.error = measureError;
    report_.ok = report_.error.empty();
}

// What failed in the output; empty when nothing did.
std::string ProjectRun::OutputFailure() const
{
    const SpsOutputResult& output = outputResult_;
    if (!outputNotSetAside_.empty())
        return outputNotSetAside_;
    if (!output.failedFiles.empty())
        return "The SPS output could not write " + std::to_string(output.failedFiles.size()) +
               " file(s): " + output.failedFiles.front() +
               (output.failedReasons.empty() ? std::string() : ": " + output.failedReasons.front());
    if (output.end != SpsOutputEnd::Written || outputBoxedAnError_)
        return "The SPS output failed";
    if (output.written < output.asked)
        return "The SPS output wrote " + std::to_string(output.written) + " of " + std::to_string(output.asked) +
               " receivers";
    if (!output.unwrittenTransponders.empty())
        return "SPS output: " + SpsUnwrittenTranspondersText(output.unwrittenTransponders);
    if (!output.notUpToDate.empty())
        return "SPS output: " + SpsNotUpToDateText(output.notUpToDate);
    return {};
}

void ProjectRun::SettleOutput()
{
    if (report_.ok) {
        kept_.Release();
        // The work folder's database knows its files hold its results, as the window's does.
        std::vector<std::string> unrecorded;
        if (!RecordSpsOutputWritten(mainParms_, outputResult_, unrecorded))
            for (const std::string& line : unrecorded)
                report_.messages.push_back("The SPS output was not recorded in the database: " + line);
        return;
    }
    kept_.GiveBack();
    report_.failedOutputFolder = kept_.FailedFolder();
    report_.keptOutputFolder = kept_.KeptFolder();
    // The files named where they are now.
    std::vector<std::string> beside;
    if (!report_.failedOutputFolder.empty())
        for (const std::string& file : report_.spsFiles)
            beside.push_back((fs::path(report_.failedOutputFolder) / fs::path(file).filename()).string());
    report_.spsFiles = std::move(beside);
    report_.outputNote = kept_.FailedRunNote();
}

}  // namespace

std::string UnknownSpsRevisionText(const std::string& path)
{
    return "The SPS revision of " + path +
           " cannot be told from the file: it has no H00 record, and its first record shows no mark of revision 2.1";
}

std::string UnknownSpsRevisionRefusal(const std::string& text, const std::string& settingsFile)
{
    return text + ", and no revision is remembered for it in " + settingsFile +
           ". Nothing stored was changed. Settle it once: add an H00 record naming its revision to the file, or open "
           "the project in the window and choose the revision when it asks (the window remembers the choice, and the "
           "runner takes it from then on).";
}

namespace {

std::string OneLine(std::string text)
{
    std::erase(text, '\r');
    for (std::size_t at; (at = text.find("\n\n")) != std::string::npos;)
        text.replace(at, 2, "\n");
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

}  // namespace

std::string UnansweredQuestionText(const std::string& question)
{
    return "The run met a question that only a person at the window can answer, and answered No: \"" +
           OneLine(question) + "\". Run the project in the window to answer it.";
}

run_report_struct RunProject(const fs::path& projectPath, const run_options_struct& options)
{
    run_report_struct report;
    // Paths given from the folder the run started in, before the project's folder is entered.
    const fs::path projectFile = Utils::GetFullPath(projectPath.string());
    const fs::path work = RunWorkFolder(projectFile, options.workFolder);
    // The first folder of the work folder's path that the run would make.
    std::error_code ec;
    fs::path made = work;
    while (made.has_parent_path() && made.parent_path() != made && !fs::exists(made.parent_path(), ec))
        made = made.parent_path();
    const bool workExisted = fs::exists(work, ec);
    bool begun = false;
    {
        const Utils::ScopedCurrentFolder projectFolder(ProjectWorkingFolder(projectFile.string()));
        ProjectRun run(projectFile, work, options, report);
        if (run.ReadProject() && run.Lock() && run.SettleRevisions()) {
            begun = true;
            run.Prepare();
            run.Open();
            if (run.Import()) {
                run.Adjust();
                run.Output();
                run.End();
            }
            run.SettleOutput();
        }
    }
    // A run refused before it began (a file whose revision it cannot tell) leaves no folder
    // of its own making; its locks are let go by now.
    if (!begun && !workExisted)
        RemoveEmptyFolders(made);
    if (!report.ok && report.outputNote.empty())
        report.outputNote = KeptOutput(work / "Output").FailedRunNote();
    return report;
}

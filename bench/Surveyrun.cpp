#include "Surveyrun.h"

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

#include "compute/Computeengine.h"
#include "compute/Startrun.h"
#include "compute/Transpondermatch.h"
#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "import/Fbfiles.h"
#include "import/Importcontext.h"
#include "import/Importdriver.h"
#include "import/Inputfiles.h"
#include "import/Readfbfiles.h"
#include "import/Sourceimport.h"
#include "import/Spsfiles.h"
#include "model/Recordsearch.h"
#include "model/Spsutils.h"
#include "model/Tessorprojectmanager.h"
#include "output/Spsoutputcommand.h"

namespace SurveyGen {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Boxes of a run without windows: kept for the report, answered with the default button.
class CollectingMessageService : public App::MessageService {
public:
    explicit CollectingMessageService(std::vector<std::string>& lines)
        : lines_(lines), previous_(App::SetMessageService(this))
    {
    }
    ~CollectingMessageService() override { App::SetMessageService(previous_); }
    int ShowMessage(App::MessageKind, const std::string& text, int buttons) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(text);
        return App::DefaultButtonResult(buttons);
    }
    void PushCursor(App::CursorKind) override {}
    void PopCursor() override {}

private:
    std::mutex mutex_;
    std::vector<std::string>& lines_;
    App::MessageService* previous_;
};

// The main window's side of the import, for a run without one: no questions (an SPS
// file of unknown revision is taken as revision 2.1), log windows kept as messages.
class RunImportHost : public ImportHost {
public:
    explicit RunImportHost(std::vector<std::string>& messages) : messages_(messages) {}
    std::string GetStatusText() override { return status_; }
    void SetStatusText(const std::string& text) override { status_ = text; }
    std::int32_t AskSpsFormatRevision(const std::string&) override { return SpsRevision2; }
    bool ReportProgress(std::int64_t, std::int64_t) override { return true; }
    bool IsClosing() override { return false; }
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
    std::vector<std::string>& messages_;
    std::string status_;
};

// The file pages as the main window fills them from the project file.
import_pages_struct PagesOf(const tessor_parms_struct& p)
{
    import_pages_struct pages;
    pages.SFolder = p.Src_Folder;
    pages.SDstList = p.Src_Files;
    pages.SFormatSPS = !p.P1_Source;
    pages.SLineParse = p.Sline_Parse;
    pages.SLineCol = p.Sline_Col;
    pages.SLineLen = p.Sline_Len;
    pages.RFolder = p.Rx_Folder;
    pages.RDstList = p.Rx_Files;
    pages.RLineParse = p.Rline_Parse;
    pages.RLineCol = p.Rline_Col;
    pages.RLineLen = p.Rline_Len;
    pages.XFolder = p.Fb_Folder;
    for (std::size_t k = 0; k < p.Fb_Files.size(); ++k)
        pages.XDstList.push_back({p.Fb_Files[k], k < p.Fb_Indexes.size() ? p.Fb_Indexes[k] + 1 : 0});
    pages.SourceMatchingTime = p.Source_Matching != 1;
    pages.SourceMatchingID = p.Source_Matching != 0;
    pages.TransponderMatchingOption = p.Transponder_Matching;
    return pages;
}

// The adjustment alone: each receiver's observations read (untimed), then adjusted.
double PureAdjustmentSeconds(const tessor_parms_struct& parms, std::vector<source_struct> sources,
                             const std::vector<receiver_struct>& receivers)
{
    DBManager db(parms);
    db.SetSourceList(&sources);
    ComputeEngine engine;
    double seconds = 0.0;
    for (const receiver_struct& stored : receivers) {
        receiver_struct rx = stored;
        rx.fbs.clear();
        if (!db.ReadFBs(rx))
            continue;
        const Clock::time_point start = Clock::now();
        engine.Attach(rx, sources, parms);
        engine.datumOffset = static_cast<double>(parms.Pinger_Depth) - parms.Cable_Depth;
        engine.AdjustReceiver();
        seconds += SecondsSince(start);
    }
    return seconds;
}

// Every observation row read with one plain statement and written to a table of the same
// width in a database of its own, in one transaction, with the project database's
// journal settings.
double PlainReadWriteSeconds(const std::string& databasePath, const fs::path& copyPath, std::int64_t& rows,
                             std::string& error)
{
    rows = 0;
    fs::remove(copyPath);
    sqlite3* in = nullptr;
    sqlite3* out = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* insert = nullptr;
    double seconds = 0.0;
    const Clock::time_point start = Clock::now();
    if (sqlite3_open_v2(databasePath.c_str(), &in, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_open(copyPath.string().c_str(), &out) != SQLITE_OK ||
        sqlite3_prepare_v2(in, "select * from fb", -1, &select, nullptr) != SQLITE_OK) {
        error = in ? sqlite3_errmsg(in) : "cannot open the database";
    } else {
        const int columns = sqlite3_column_count(select);
        std::string create = "create table fb_copy (c0";
        std::string values = "?";
        for (int c = 1; c < columns; ++c) {
            create += ", c" + std::to_string(c);
            values += ", ?";
        }
        create += ")";
        sqlite3_exec(out, "pragma journal_mode = WAL; pragma synchronous = NORMAL;", nullptr, nullptr, nullptr);
        sqlite3_exec(out, create.c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(out, "begin", nullptr, nullptr, nullptr);
        const std::string sql = "insert into fb_copy values (" + values + ")";
        if (sqlite3_prepare_v2(out, sql.c_str(), -1, &insert, nullptr) == SQLITE_OK) {
            while (sqlite3_step(select) == SQLITE_ROW) {
                for (int c = 0; c < columns; ++c)
                    sqlite3_bind_value(insert, c + 1, sqlite3_column_value(select, c));
                if (sqlite3_step(insert) != SQLITE_DONE) {
                    error = sqlite3_errmsg(out);
                    break;
                }
                sqlite3_reset(insert);
                ++rows;
            }
        } else {
            error = sqlite3_errmsg(out);
        }
        sqlite3_exec(out, "commit", nullptr, nullptr, nullptr);
        seconds = SecondsSince(start);
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(select);
    sqlite3_close(out);
    sqlite3_close(in);
    fs::remove(copyPath);
    fs::remove(copyPath.string() + "-wal");
    fs::remove(copyPath.string() + "-shm");
    return seconds;
}

}  // namespace

const run_stage_struct* run_report_struct::Stage(const std::string& name) const
{
    for (const run_stage_struct& s : stages)
        if (s.name == name)
            return &s;
    return nullptr;
}

std::int64_t PeakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool ReadRunReceivers(const tessor_parms_struct& parms, std::vector<receiver_struct>& receivers)
{
    DBManager reader(parms);
    return reader.ReadReceivers(receivers, false, true);
}

run_report_struct RunProject(const fs::path& projectFile, const run_options_struct& options)
{
    run_report_struct report;
    CollectingMessageService boxes(report.messages);

    tessor_parms_struct mainParms;
    double version = 0.0;
    if (!LoadProjectFile(projectFile.string(), version, mainParms)) {
        report.error = "Cannot read the project file " + projectFile.string();
        return report;
    }
    mainParms.Project_Name = projectFile.stem().string();
    tessor_parms_struct rmdParms = mainParms;
    const fs::path rmdFile = fs::path(projectFile).replace_extension(".rmd");
    if (fs::exists(rmdFile))
        LoadProjectFile(rmdFile.string(), version, rmdParms);
    rmdParms.Project_Name = mainParms.Project_Name;

    // The run's own database and output, started afresh.
    const fs::path work = options.workFolder.empty() ? projectFile.parent_path() / "Run" : options.workFolder;
    mainParms.Db_Folder = (work / "Database").string();
    mainParms.Db_Folder_Is_File_Folder = false;
    mainParms.Output_Folder = (work / "Output").string();
    fs::create_directories(mainParms.Db_Folder);
    const std::string databasePath = DBManager::DatabasePath(mainParms);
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
    RunImportHost host(report.messages);
    ImportContext context(mainParms, lists, host);
    context.Pages = PagesOf(mainParms);
    context.ProjectPath = projectFile.string();
    context.ProjectVersion = version;

    // Import: everything the Start button does before the run.
    Clock::time_point start = Clock::now();
    StartRequest request;
    request.rmdEnabled = options.rmd;
    request.rmdBatch = true;
    for (std::size_t k = 0; k < mainParms.Fb_Files.size(); ++k)
        request.dataFormatColumn.push_back(k < mainParms.Fb_Indexes.size() ? mainParms.Fb_Indexes[k] + 1 : 0);
    request.outputFolder = mainParms.Output_Folder;
    request.import = &context;
    const StartPreparation prepared = PrepareComputeRun(request, state);
    report.stages.push_back({"import", SecondsSince(start), PeakResidentKb()});
    for (const receiver_struct& r : receivers)
        report.observations += static_cast<std::int64_t>(r.fbs.size());
    report.receivers = static_cast<std::int32_t>(receivers.size());
    if (prepared.outcome != StartOutcome::Ready) {
        report.error = "The run did not start";
        if (!prepared.failures.empty())
            report.error += ": " + prepared.failures.front().message;
        report.parms = mainParms;
        return report;
    }

    // Adjustment of every receiver with its database reads and writes.
    start = Clock::now();
    {
        RunDatabaseObserver observer(state);
        std::unique_ptr<TCompute> run = CreateComputeRun(state, observer, StartSender::Start, "");
        run->Execute();
    }
    report.stages.push_back({"adjustment", SecondsSince(start), PeakResidentKb()});
    for (const std::string& line : runMessages)
        report.messages.push_back(line);
    for (const receiver_struct& r : receivers) {
        if (r.status == ReceiverSolved)
            ++report.solved;
        else
            ++report.failed;
    }

    // SPS output from the settings of the project.
    start = Clock::now();
    SpsOutputSettings settings;
    settings.outputFolder = mainParms.Output_Folder;
    settings.suffix = mainParms.Suffix;
    settings.revision = SpsRevision2;
    settings.outputMode = mainParms.Output_Receivers;
    settings.interpolation = mainParms.Interpolation;
    settings.modelSize = mainParms.Interp_Model;
    settings.polynomialOrder = mainParms.Interp_Poly_Order;
    settings.maxInterpolationDistance = mainParms.Interpolate_Distance;
    settings.maxExtrapolationDistance = mainParms.Extrapolate_Distance;
    settings.instrumentCodes = mainParms.Instr_Codes;
    settings.indexOverride = mainParms.Override_Index ? mainParms.Index_Override : std::string();
    settings.centimetres = options.centimetres || mainParms.Use_CM_Precision;
    settings.useTimeOfFirstShot = mainParms.Use_Time_Of_First_Shot;
    settings.hasReceiverPositions = mainParms.has_receiver_positions;
    settings.pingerDepth = mainParms.Pinger_Depth;
    settings.usedReceiverFiles = mainParms.Rx_Files;
    settings.receiverFolder = mainParms.Rx_Folder;
    std::vector<line_struct> preplotLines, receiverLines;
    const SpsOutputResult output =
        OutputSpsReceiverFiles(settings, receivers, lists.Preplot, preplotLines, receiverLines);
    report.spsFiles = output.files;
    report.stages.push_back({"sps output", SecondsSince(start), PeakResidentKb()});
    if (output.end != SpsOutputEnd::Written)
        report.messages.push_back("The SPS output wrote nothing");

    if (options.baseline) {
        report.pureAdjustmentSeconds = PureAdjustmentSeconds(mainParms, sources, receivers);
        std::string error;
        report.plainReadWriteSeconds =
            PlainReadWriteSeconds(databasePath, work / "plain-copy.db", report.plainRows, error);
        if (!error.empty())
            report.messages.push_back("Plain read and write: " + error);
    }
    report.parms = mainParms;
    report.ok = true;
    return report;
}

}  // namespace SurveyGen

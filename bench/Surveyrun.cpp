#include "Surveyrun.h"
#include "Benchmemory.h"

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

#include "compute/Computeengine.h"
#include "compute/Rundatabaseobserver.h"
#include "compute/Startrun.h"
#include "compute/Transpondermatch.h"
#include "database/Dbmanager.h"
#include "database/Tessordbdao.h"
#include "framework/app/Messageservice.h"
#include "framework/app/Projectlock.h"
#include "framework/db/Busywait.h"
#include "framework/db/Busywaitscope.h"
#include "framework/db/Sqlitedb.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "import/Datafileremoval.h"
#include "import/Fbfiles.h"
#include "import/Importcontext.h"
#include "import/Importdriver.h"
#include "import/Inputfiles.h"
#include "import/Projectdatabase.h"
#include "import/Readfbfiles.h"
#include "import/Sourceimport.h"
#include "import/Spsfiles.h"
#include "model/Recordsearch.h"
#include "model/Recordtexts.h"
#include "model/Spsutils.h"
#include "model/Tessorprojectmanager.h"
#include "output/Spsoutputcommand.h"

namespace SurveyGen {

namespace fs = std::filesystem;

namespace {

struct run_snapshot_struct {
    tessor_parms_struct parms;
    std::vector<source_struct> sources;
    std::vector<receiver_struct> receivers;
};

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

// The engine as the run drives it, without the run's thread, boxes and database: the
// picks flag it publishes reaches the parameters of the next receiver, as in the run.
class BaselineEngine : public ComputeEngine {
public:
    explicit BaselineEngine(tessor_parms_struct& parms) : parms_(parms) {}

protected:
    void PublishHasPicks(bool hasPicks) override { parms_.Has_Picks = hasPicks; }

private:
    tessor_parms_struct& parms_;
};

// The run's adjustments alone: the receivers the run adjusted, from the start values and
// sources the run started with, in its order; each receiver's observations read untimed.
// Each receiver's status and iteration count are compared with what the run gave. A
// receiver whose observations cannot be read makes the measure unfair: error says which.
void PureAdjustment(const run_snapshot_struct& start, const std::vector<receiver_struct>& after,
                    run_report_struct& report, std::string& error)
{
    tessor_parms_struct parms = start.parms;
    std::vector<source_struct> sources = start.sources;
    DBManager db(parms);
    db.SetSourceList(&sources);
    BaselineEngine engine(parms);
    engine.datumOffset = static_cast<double>(parms.Pinger_Depth) - parms.Cable_Depth;
    double seconds = 0.0;
    for (std::size_t i = 0; i < start.receivers.size(); ++i) {
        if (!start.receivers[i].compute.solve)
            continue;
        receiver_struct rx = start.receivers[i];
        rx.compute.active = false;
        if (!db.ReadRunObservations(rx)) {
            error = "the observations of " + StandardReceiverLabel(rx) + " could not be read" +
                    (db.Errors.empty() ? std::string() : ": " + db.Errors.back());
            break;
        }
        const tessor_parms_struct working = parms;
        const Clock::time_point begin = Clock::now();
        engine.Attach(rx, sources, working);
        engine.AdjustReceiver();
        if (rx.failflags.Contains(FailError) || rx.failflags.Contains(FailInsufficientObs) ||
            rx.failflags.Contains(FailConvergence)) {
            rx.compute.E = rx.compute.E0;
            rx.compute.N = rx.compute.N0;
        }
        seconds += SecondsSince(begin);
        ++report.baselineReceivers;
        report.baselineIterations += rx.compute.num_iterations;
        if (i < after.size() &&
            (rx.status != after[i].status || rx.compute.num_iterations != after[i].compute.num_iterations ||
             std::fabs(rx.compute.E - after[i].compute.E) > 1e-6 || std::fabs(rx.compute.N - after[i].compute.N) > 1e-6)) {
            if (report.baselineDifferences++ == 0)
                report.baselineFirstDifference = ReceiverLabel(rx, "") + ": status " + std::to_string(static_cast<int>(rx.status)) +
                                                 " in " + std::to_string(rx.compute.num_iterations) +
                                                 " iterations, the run " + std::to_string(static_cast<int>(after[i].status)) + " in " +
                                                 std::to_string(after[i].compute.num_iterations);
        }
    }
    report.pureAdjustmentSeconds = seconds;
}

// A plain connection that waits for another's lock as the program's connections do.
bool OpenWaiting(const std::string& path, sqlite3** db, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
{
    const bool opened = sqlite3_open_v2(path.c_str(), db, flags, nullptr) == SQLITE_OK;
    if (*db != nullptr)
        DB::InstallBusyWait(*db);
    return opened;
}

// A statement stepped to its end: its rows are read, then anything but its end is an error.
bool SteppedToEnd(sqlite3* db, int rc, std::string& error)
{
    if (rc == SQLITE_DONE)
        return true;
    if (error.empty())
        error = sqlite3_errmsg(db);
    return false;
}

// A copy of the database as the import left it, for the plain read and update: the
// engine leaves a page alone when an update writes the bytes it already holds, so only
// rows that still hold the values from before the run make it write what the run wrote.
bool CopyDatabase(const std::string& from, const std::string& to, std::string& error)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(to + suffix);
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    bool ok = OpenWaiting(from, &source) && OpenWaiting(to, &target);
    if (ok) {
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
        ok = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        sqlite3_backup_finish(backup);
    }
    if (!ok)
        error = target ? sqlite3_errmsg(target) : "cannot copy the database";
    sqlite3_close(target);
    sqlite3_close(source);
    return ok;
}

struct plain_value_struct {
    int type = SQLITE_NULL;
    sqlite3_int64 integer = 0;
    double real = 0.0;
};

plain_value_struct ColumnValue(sqlite3_stmt* statement, int column)
{
    plain_value_struct v;
    v.type = sqlite3_column_type(statement, column);
    if (v.type == SQLITE_INTEGER)
        v.integer = sqlite3_column_int64(statement, column);
    else
        v.real = sqlite3_column_double(statement, column);
    return v;
}

// A connection opened as the program opens its databases (flags, busy wait, settings),
// for the plain statements to run on: the two compare statements, not settings.
sqlite3* PlainConnection(const std::string& path, std::unique_ptr<DB::SQLiteDB>& connection, std::string& error)
{
    try {
        connection = std::make_unique<DB::SQLiteDB>(path, DB::SQLite::ReadWrite);
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
    if (!connection->Errors.empty() || !connection->GetConnection()) {
        error = connection->Errors.empty() ? "cannot open " + path : connection->Errors.front();
        return nullptr;
    }
    return connection->GetConnection()->Handle();
}

// The database side of the run with plain SQLite, on the copy made before the run: for
// each receiver the run wrote, its observation rows read with the columns the run reads,
// and the result columns set by id to what the run stored, committed as often as the run
// committed, on a connection opened as the program opens one. The run's values are fetched
// untimed.
double PlainReadUpdateSeconds(const std::string& copyPath, const std::string& runPath,
                              const std::vector<receiver_struct>& receivers, std::int64_t runCommits,
                              std::int64_t& rows, std::string& error)
{
    rows = 0;
    std::unique_ptr<DB::SQLiteDB> connection;
    sqlite3* db = nullptr;
    sqlite3* run = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* results = nullptr;
    double seconds = 0.0;
    const std::vector<DB::ColumnDef<FB_struct>>& resultColumns = DB::FBResultColumns();
    std::string resultSql = "select id";
    for (const DB::ColumnDef<FB_struct>& c : resultColumns)
        resultSql += ", " + std::string(c.name);
    resultSql += " from fb where receiver_id = ? order by id";
    // The run's values of each row, by id.
    std::vector<sqlite3_int64> runIds;
    std::vector<plain_value_struct> runValues;
    std::vector<sqlite3_int64> ids;
    if (!OpenWaiting(runPath, &run) ||
        sqlite3_prepare_v2(run, resultSql.c_str(), -1, &results, nullptr) != SQLITE_OK) {
        error = run ? sqlite3_errmsg(run) : "cannot open the run's database";
    } else if (!(db = PlainConnection(copyPath, connection, error))) {
    } else if (sqlite3_prepare_v2(db, DB::FBAdjustmentSelectSql().c_str(), -1, &select, nullptr) != SQLITE_OK ||
               sqlite3_prepare_v2(db, DB::FBResultUpdateSql().c_str(), -1, &update, nullptr) != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "cannot open the copy of the database";
    } else {
        const int columns = sqlite3_column_count(select);
        const std::size_t width = resultColumns.size();
        bool inTransaction = false;
        // As many commits as the run made, at even steps: it commits its receivers in groups.
        const std::size_t perCommit =
            runCommits > 0 ? (receivers.size() + static_cast<std::size_t>(runCommits) - 1) / static_cast<std::size_t>(runCommits)
                           : receivers.size();
        std::size_t inGroup = 0;
        for (const receiver_struct& r : receivers) {
            if (r.id <= 0 || error.size())
                continue;
            runIds.clear();
            runValues.clear();
            sqlite3_bind_int(results, 1, r.id);
            int rc = SQLITE_ROW;
            while ((rc = sqlite3_step(results)) == SQLITE_ROW) {
                runIds.push_back(sqlite3_column_int64(results, 0));
                for (std::size_t c = 0; c < width; ++c)
                    runValues.push_back(ColumnValue(results, static_cast<int>(c) + 1));
            }
            sqlite3_reset(results);
            if (!SteppedToEnd(run, rc, error))
                break;

            const Clock::time_point start = Clock::now();
            // Apart from the untimed fetch, so that a profile tells the two apart.
            const auto readAndUpdate = [&]() __attribute__((noinline)) {
                ids.clear();
                // The write lock is taken at the first receiver, waiting as any writer does.
                if (!inTransaction && sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr) != SQLITE_OK) {
                    error = sqlite3_errmsg(db);
                    return false;
                }
                inTransaction = true;
                const auto readRows = [&]() __attribute__((noinline)) {
                    sqlite3_bind_int(select, 1, r.id);
                    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
                        ids.push_back(sqlite3_column_int64(select, 0));
                        // Every column is taken, as the run takes them.
                        for (int c = 1; c < columns; ++c)
                            if (sqlite3_column_type(select, c) == SQLITE_TEXT)
                                sqlite3_column_text(select, c);
                            else
                                sqlite3_column_double(select, c);
                    }
                    sqlite3_reset(select);
                };
                readRows();
                if (!SteppedToEnd(db, rc, error))
                    return false;
                for (sqlite3_int64 id : ids) {
                    const auto at = std::lower_bound(runIds.begin(), runIds.end(), id);
                    if (at == runIds.end() || *at != id) {
                        error = "row " + std::to_string(id) + " is not in the run's database";
                        break;
                    }
                    const plain_value_struct* v = &runValues[static_cast<std::size_t>(at - runIds.begin()) * width];
                    int parameter = 1;
                    for (std::size_t c = 0; c < width; ++c, ++v) {
                        if (v->type == SQLITE_INTEGER)
                            sqlite3_bind_int64(update, parameter++, v->integer);
                        else if (v->type == SQLITE_NULL)
                            sqlite3_bind_null(update, parameter++);
                        else
                            sqlite3_bind_double(update, parameter++, v->real);
                    }
                    sqlite3_bind_int64(update, parameter++, id);
                    sqlite3_bind_int(update, parameter, r.id);
                    if (sqlite3_step(update) != SQLITE_DONE)
                        error = sqlite3_errmsg(db);
                    sqlite3_reset(update);
                    ++rows;
                }
                if (++inGroup >= perCommit && error.empty()) {
                    if (sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) != SQLITE_OK)
                        error = sqlite3_errmsg(db);
                    inTransaction = false;
                    inGroup = 0;
                }
                return true;
            };
            const bool went = readAndUpdate();
            seconds += SecondsSince(start);
            if (!went)
                break;
        }
        const Clock::time_point start = Clock::now();
        if (inTransaction && sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) != SQLITE_OK && error.empty())
            error = sqlite3_errmsg(db);
        seconds += SecondsSince(start);
    }
    sqlite3_finalize(update);
    sqlite3_finalize(select);
    sqlite3_finalize(results);
    connection.reset();
    sqlite3_close(run);
    return seconds;
}

// The rows the observations refer to (files and receivers), copied untimed.
bool CopyParentRows(sqlite3* db, const std::string& copyPath, std::string& error)
{
    sqlite3_stmt* attach = nullptr;
    bool ok = sqlite3_prepare_v2(db, "attach database ? as source", -1, &attach, nullptr) == SQLITE_OK &&
              sqlite3_bind_text(attach, 1, copyPath.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
              sqlite3_step(attach) == SQLITE_DONE;
    sqlite3_finalize(attach);
    ok = ok && sqlite3_exec(db, "insert into file select * from source.file; "
                                "insert into receiver select * from source.receiver; detach database source;",
                            nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        error = sqlite3_errmsg(db);
    return ok;
}

// One fetched row value; a text's bytes are in the batch's text buffer.
struct plain_row_value_struct {
    int type = SQLITE_NULL;
    sqlite3_int64 integer = 0;
    double real = 0.0;
    std::size_t offset = 0;
    int bytes = 0;
};

// Every observation row of the copy made before the run inserted once into a fresh
// database of the same schema through one prepared statement, with plain SQLite on a
// connection opened as the program opens one, committed where an import commits (at each
// file's end and after a batch of rows, so that a killed import keeps what it committed):
// what an import cannot do faster. The rows are fetched from the copy untimed, a batch at
// a time, so that only the inserts are timed; texts are bound from the batch in place.
double PlainInsertSeconds(const std::string& copyPath, const std::string& freshPath, std::int64_t& rows,
                          std::string& error)
{
    constexpr std::int64_t RowsPerBatch = 200000;
    rows = 0;
    sqlite3* source = nullptr;
    std::unique_ptr<DB::SQLiteDB> connection;
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* insert = nullptr;
    double seconds = 0.0;
    if (!OpenWaiting(copyPath, &source, SQLITE_OPEN_READONLY) ||
        sqlite3_prepare_v2(source, "select * from fb order by id", -1, &select, nullptr) != SQLITE_OK) {
        error = source ? sqlite3_errmsg(source) : "cannot open the copy of the database";
    } else if (!(db = PlainConnection(freshPath, connection, error))) {
    } else if (!CopyParentRows(db, copyPath, error)) {
    } else {
        const int columns = sqlite3_column_count(select);
        int fileColumn = -1;
        for (int c = 0; c < columns; ++c)
            if (std::string_view(sqlite3_column_name(select, c)) == "file_id")
                fileColumn = c;
        sqlite3_int64 lastFile = -1;
        std::size_t sinceCommit = 0;
        // Every column but the id, which the table gives as the import lets it: a given id
        // would cost a search the import never makes. Rows inserted in id order into the
        // fresh table get the ids they had.
        std::string sql = "insert into fb (";
        for (int c = 1; c < columns; ++c)
            sql += std::string(c > 1 ? ", " : "") + sqlite3_column_name(select, c);
        sql += ") values (?";
        for (int c = 2; c < columns; ++c)
            sql += ", ?";
        sql += ")";
        std::vector<plain_row_value_struct> batch;
        batch.reserve(static_cast<std::size_t>(RowsPerBatch * columns));
        std::string texts;
        const Clock::time_point begin = Clock::now();
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db);
        } else {
            seconds += SecondsSince(begin);
            bool more = true;
            while (more && error.empty()) {
                batch.clear();
                texts.clear();
                int rc = SQLITE_ROW;
                while (static_cast<std::int64_t>(batch.size()) < RowsPerBatch * columns &&
                       (more = (rc = sqlite3_step(select)) == SQLITE_ROW))
                    for (int c = 0; c < columns; ++c) {
                        plain_row_value_struct& v = batch.emplace_back();
                        v.type = sqlite3_column_type(select, c);
                        if (v.type == SQLITE_INTEGER) {
                            v.integer = sqlite3_column_int64(select, c);
                        } else if (v.type == SQLITE_FLOAT) {
                            v.real = sqlite3_column_double(select, c);
                        } else if (v.type != SQLITE_NULL) {
                            const void* bytes = v.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(select, c))
                                                                       : sqlite3_column_blob(select, c);
                            v.bytes = sqlite3_column_bytes(select, c);
                            v.offset = texts.size();
                            texts.append(static_cast<const char*>(bytes), static_cast<std::size_t>(v.bytes));
                        }
                    }
                if (!more && !SteppedToEnd(source, rc, error))
                    break;
                if (batch.empty())
                    break;
                // The batch's texts stay put until every row of it is stepped.
                const Clock::time_point start = Clock::now();
                // Apart from the untimed fetch, so that a profile tells the two apart.
                const auto insertBatch = [&]() __attribute__((noinline)) {
                    for (std::size_t at = 0; at < batch.size() && error.empty(); at += static_cast<std::size_t>(columns)) {
                        const sqlite3_int64 file = fileColumn < 0 ? 0 : batch[at + static_cast<std::size_t>(fileColumn)].integer;
                        if ((file != lastFile && lastFile >= 0) || sinceCommit >= DefaultObservationBatch) {
                            if (sqlite3_exec(db, "commit; begin immediate", nullptr, nullptr, nullptr) != SQLITE_OK) {
                                error = sqlite3_errmsg(db);
                                break;
                            }
                            sinceCommit = 0;
                        }
                        lastFile = file;
                        ++sinceCommit;
                        for (int c = 1; c < columns; ++c) {
                            const plain_row_value_struct& v = batch[at + static_cast<std::size_t>(c)];
                            if (v.type == SQLITE_INTEGER)
                                sqlite3_bind_int64(insert, c, v.integer);
                            else if (v.type == SQLITE_FLOAT)
                                sqlite3_bind_double(insert, c, v.real);
                            else if (v.type == SQLITE_TEXT)
                                sqlite3_bind_text(insert, c, texts.data() + v.offset, v.bytes, SQLITE_STATIC);
                            else if (v.type == SQLITE_BLOB)
                                sqlite3_bind_blob(insert, c, texts.data() + v.offset, v.bytes, SQLITE_STATIC);
                            else
                                sqlite3_bind_null(insert, c);
                        }
                        if (sqlite3_step(insert) != SQLITE_DONE)
                            error = sqlite3_errmsg(db);
                        sqlite3_reset(insert);
                        ++rows;
                    }
                };
                insertBatch();
                seconds += SecondsSince(start);
            }
            const Clock::time_point start = Clock::now();
            if (error.empty() && sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) != SQLITE_OK)
                error = sqlite3_errmsg(db);
            seconds += SecondsSince(start);
        }
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(select);
    connection.reset();
    sqlite3_close(source);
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

std::optional<baseline_ratios_struct> BaselineRatios(const run_report_struct& report)
{
    const run_stage_struct* import = report.Stage("import");
    const run_stage_struct* adjustment = report.Stage("adjustment");
    const double base = report.pureAdjustmentSeconds + report.plainReadWriteSeconds;
    const double limit = report.plainInsertSeconds + base;
    if (!report.baselineError.empty() || !import || !adjustment || base <= 0.0 || limit <= 0.0)
        return std::nullopt;
    double total = 0.0;
    for (const run_stage_struct& stage : report.stages)
        total += stage.seconds;
    return baseline_ratios_struct{adjustment->seconds / base, total / limit};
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

std::vector<std::string> BaselineLines(const run_report_struct& report, bool rmd)
{
    using Utils::FormatText;
    if (!report.baselineError.empty())
        return {"baseline     failed, no ratio: " + report.baselineError};
    const run_stage_struct* import = report.Stage("import");
    const run_stage_struct* adjustment = report.Stage("adjustment");
    if (!adjustment)
        return {"baseline     not measured: the run ended before its adjustment"};
    std::vector<std::string> lines;
    const double base = report.pureAdjustmentSeconds + report.plainReadWriteSeconds;
    lines.push_back(FormatText("baseline     pure adjustment of %d receivers (%lld iterations) %.3f s + plain narrow "
                               "read and update of %lld rows in %lld commits %.3f s = %.3f s",
                               report.baselineReceivers, static_cast<long long>(report.baselineIterations),
                               report.pureAdjustmentSeconds, static_cast<long long>(report.plainRows),
                               static_cast<long long>(std::max<std::int64_t>(report.runCommits, 1)),
                               report.plainReadWriteSeconds, base));
    if (report.baselineDifferences == 0)
        lines.emplace_back("baseline     every receiver ends as in the run: same status, iterations and position");
    else
        lines.push_back(FormatText("baseline     %d receivers end otherwise than in the run (first %s): the ratio is "
                                   "not a fair one",
                                   report.baselineDifferences, report.baselineFirstDifference.c_str()));
    if (rmd)
        lines.emplace_back("baseline     movement detection is not in the baseline");
    if (base > 0.0)
        lines.push_back(FormatText("ratio        adjustment stage / baseline = %.2f", adjustment->seconds / base));
    const double limit = report.plainInsertSeconds + base;
    lines.push_back(FormatText("limit        plain insert of %lld rows, committed as the import commits, %.3f s + baseline %.3f s = %.3f s",
                               static_cast<long long>(report.plainInsertedRows), report.plainInsertSeconds, base,
                               limit));
    if (import && limit > 0.0) {
        double total = 0.0;
        for (const run_stage_struct& stage : report.stages)
            total += stage.seconds;
        lines.push_back(FormatText("ratio        end to end %.3f s / limit = %.2f", total, total / limit));
    }
    return lines;
}

std::int64_t PeakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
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

    // What the run starts from, for the baseline: its parameters, sources and receivers
    // (without observations, which the run reads itself).
    run_snapshot_struct snapshot;
    if (options.baseline) {
        snapshot.parms = mainParms;
        snapshot.sources = sources;
        snapshot.receivers.reserve(receivers.size());
        for (receiver_struct& r : receivers) {
            std::vector<FB_struct> held = std::move(r.fbs);
            r.fbs.clear();
            snapshot.receivers.push_back(r);
            r.fbs = std::move(held);
        }
    }

    // The plain read and update works on the rows as the run finds them.
    const std::string copyPath = databasePath + ".baseline";
    std::string copyError;
    const bool copied = options.baseline && CopyDatabase(databasePath, copyPath, copyError);
    if (options.baseline && !copied)
        report.messages.push_back("Plain read and update: " + copyError);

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
    // The output's own boxes: the baseline's come after.
    const bool outputBoxedAnError = boxes.Errors() > errorsBeforeOutput;
    if (output.end != SpsOutputEnd::Written)
        report.messages.push_back("The SPS output wrote nothing");
    // The work folder's database knows its files hold its results, as the window's does.
    std::vector<std::string> unrecorded;
    if (!RecordSpsOutputWritten(mainParms, output, unrecorded))
        for (const std::string& line : unrecorded)
            report.messages.push_back("The SPS output was not recorded in the database: " + line);

    if (options.baseline) {
        StageEvent(options, "baseline");
        // Another program's lock is waited for as any opener waits: once in all.
        DB::BusyWaitScope baselineWait;
        if (!copied)
            report.baselineError = "Plain read and update: " + copyError;
        std::string error;
        PureAdjustment(snapshot, receivers, report, error);
        if (!error.empty()) {
            report.messages.push_back("Pure adjustment: " + error);
            if (report.baselineError.empty())
                report.baselineError = "Pure adjustment: " + error;
        }
        // Only the receivers the run read and wrote.
        std::vector<receiver_struct> written;
        for (std::size_t i = 0; i < receivers.size() && i < snapshot.receivers.size(); ++i)
            if (snapshot.receivers[i].compute.solve) {
                written.emplace_back();
                written.back().id = receivers[i].id;
            }
        error.clear();
        if (copied)
            report.plainReadWriteSeconds =
                PlainReadUpdateSeconds(copyPath, databasePath, written, report.runCommits, report.plainRows, error);
        if (!error.empty()) {
            report.messages.push_back("Plain read and update: " + error);
            if (report.baselineError.empty())
                report.baselineError = "Plain read and update: " + error;
        }
        // A fresh database of the project's schema for the plain insert.
        if (copied) {
            tessor_parms_struct plain = mainParms;
            plain.Db_Folder = (work / "Plain").string();
            fs::remove_all(plain.Db_Folder);
            fs::create_directories(plain.Db_Folder);
            const std::string freshPath = DBManager::DatabasePath(plain);
            { DBManager fresh(plain); }
            error.clear();
            report.plainInsertSeconds = PlainInsertSeconds(copyPath, freshPath, report.plainInsertedRows, error);
            if (!error.empty()) {
                report.messages.push_back("Plain insert: " + error);
                if (report.baselineError.empty())
                    report.baselineError = "Plain insert: " + error;
            }
            fs::remove_all(plain.Db_Folder);
        }
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            fs::remove(copyPath + suffix);
    }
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
    else if (!report.baselineError.empty())
        report.error = "The baseline failed: " + report.baselineError;
    report.ok = report.error.empty();
    return report;
}

}  // namespace SurveyGen

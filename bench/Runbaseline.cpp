#include "Runbaseline.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "compute/Computeengine.h"
#include "database/Dbmanager.h"
#include "database/Tessordbdao.h"
#include "framework/db/Busywait.h"
#include "framework/db/Busywaitscope.h"
#include "framework/db/Sqlitedb.h"
#include "framework/utils/Stringutils.h"
#include "import/Fbfiles.h"
#include "model/Recordtexts.h"

namespace SurveyGen {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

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
                    baseline_report_struct& report, std::string& error)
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

void RunBaseline::Start(const run_start_struct& start, run_report_struct& run)
{
    snapshot_.parms = start.parms;
    snapshot_.sources = start.sources;
    snapshot_.receivers.reserve(start.receivers.size());
    for (receiver_struct& r : start.receivers) {
        std::vector<FB_struct> held = std::move(r.fbs);
        r.fbs.clear();
        snapshot_.receivers.push_back(r);
        r.fbs = std::move(held);
    }
    // The plain read and update works on the rows as the run finds them.
    copyPath_ = start.databasePath + ".baseline";
    copied_ = CopyDatabase(start.databasePath, copyPath_, copyError_);
    if (!copied_)
        run.messages.push_back("Plain read and update: " + copyError_);
}

std::string RunBaseline::End(const run_end_struct& end, run_report_struct& run)
{
    if (end.options.stageEvent)
        end.options.stageEvent("baseline");
    const std::vector<receiver_struct>& receivers = end.receivers;
    // Another program's lock is waited for as any opener waits: once in all.
    DB::BusyWaitScope baselineWait;
    if (!copied_)
        report_.baselineError = "Plain read and update: " + copyError_;
    std::string error;
    PureAdjustment(snapshot_, receivers, report_, error);
    if (!error.empty()) {
        run.messages.push_back("Pure adjustment: " + error);
        if (report_.baselineError.empty())
            report_.baselineError = "Pure adjustment: " + error;
    }
    // Only the receivers the run read and wrote.
    std::vector<receiver_struct> written;
    for (std::size_t i = 0; i < receivers.size() && i < snapshot_.receivers.size(); ++i)
        if (snapshot_.receivers[i].compute.solve) {
            written.emplace_back();
            written.back().id = receivers[i].id;
        }
    error.clear();
    if (copied_)
        report_.plainReadWriteSeconds =
            PlainReadUpdateSeconds(copyPath_, end.databasePath, written, run.runCommits, report_.plainRows, error);
    if (!error.empty()) {
        run.messages.push_back("Plain read and update: " + error);
        if (report_.baselineError.empty())
            report_.baselineError = "Plain read and update: " + error;
    }
    // A fresh database of the project's schema for the plain insert.
    if (copied_) {
        tessor_parms_struct plain = end.parms;
        plain.Db_Folder = (end.workFolder / "Plain").string();
        fs::remove_all(plain.Db_Folder);
        fs::create_directories(plain.Db_Folder);
        const std::string freshPath = DBManager::DatabasePath(plain);
        { DBManager fresh(plain); }
        error.clear();
        report_.plainInsertSeconds = PlainInsertSeconds(copyPath_, freshPath, report_.plainInsertedRows, error);
        if (!error.empty()) {
            run.messages.push_back("Plain insert: " + error);
            if (report_.baselineError.empty())
                report_.baselineError = "Plain insert: " + error;
        }
        fs::remove_all(plain.Db_Folder);
    }
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(copyPath_ + suffix);
    copyPath_.clear();
    return report_.baselineError.empty() ? std::string() : "The baseline failed: " + report_.baselineError;
}

std::optional<baseline_ratios_struct> BaselineRatios(const run_report_struct& run, const baseline_report_struct& report)
{
    const run_stage_struct* import = run.Stage("import");
    const run_stage_struct* adjustment = run.Stage("adjustment");
    const double base = report.pureAdjustmentSeconds + report.plainReadWriteSeconds;
    const double limit = report.plainInsertSeconds + base;
    if (!report.baselineError.empty() || !import || !adjustment || base <= 0.0 || limit <= 0.0)
        return std::nullopt;
    double total = 0.0;
    for (const run_stage_struct& stage : run.stages)
        total += stage.seconds;
    return baseline_ratios_struct{adjustment->seconds / base, total / limit};
}

std::vector<std::string> BaselineLines(const run_report_struct& run, const baseline_report_struct& report, bool rmd)
{
    using Utils::FormatText;
    if (!report.baselineError.empty())
        return {"baseline     failed, no ratio: " + report.baselineError};
    const run_stage_struct* import = run.Stage("import");
    const run_stage_struct* adjustment = run.Stage("adjustment");
    if (!adjustment)
        return {"baseline     not measured: the run ended before its adjustment"};
    std::vector<std::string> lines;
    const double base = report.pureAdjustmentSeconds + report.plainReadWriteSeconds;
    lines.push_back(FormatText("baseline     pure adjustment of %d receivers (%lld iterations) %.3f s + plain narrow "
                               "read and update of %lld rows in %lld commits %.3f s = %.3f s",
                               report.baselineReceivers, static_cast<long long>(report.baselineIterations),
                               report.pureAdjustmentSeconds, static_cast<long long>(report.plainRows),
                               static_cast<long long>(std::max<std::int64_t>(run.runCommits, 1)),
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
        for (const run_stage_struct& stage : run.stages)
            total += stage.seconds;
        lines.push_back(FormatText("ratio        end to end %.3f s / limit = %.2f", total, total / limit));
    }
    return lines;
}

}  // namespace SurveyGen

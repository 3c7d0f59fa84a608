// DBManager: what a computation run reads and writes, receiver by receiver: its observations
// read in sort order, its results written back by row id, and movement detection.
#include <sqlite3.h>

#include <algorithm>

#include "database/Dbmanager.h"
#include "database/Dbmanagersteps.h"
#include "database/Mapcounts.h"
#include "model/Computedvalues.h"
#include "model/Observationsourceindex.h"
#include "model/Observationsources.h"
#include "model/Recordsearch.h"

namespace {

using DBManagerSteps::Because;
using DBManagerSteps::Label;


// Statements a run repeats for every receiver, prepared once per connection.
constexpr int RunCountQuery = 1001;
constexpr int RunSelectQuery = 1002;
constexpr int RunRestSelectQuery = 1004;

// Resets a cached statement when it goes out of scope, so that a read left half done
// does not keep its snapshot of the database.
class StatementReset {
public:
    explicit StatementReset(sqlite3_stmt* statement) : statement_(statement) {}
    ~StatementReset() { sqlite3_reset(statement_); }
    StatementReset(const StatementReset&) = delete;
    StatementReset& operator=(const StatementReset&) = delete;

private:
    sqlite3_stmt* statement_;
};

std::int64_t CountObservationRows(DB::SQLite& connection, std::int32_t receiverId)
{
    auto query = connection.GetQuery("select count(*) from fb where receiver_id = ?", RunCountQuery);
    query->BindInt(receiverId);
    sqlite3_stmt* statement = query->GetStatement();
    const StatementReset reset(statement);
    if (sqlite3_step(statement) != SQLITE_ROW)
        throw DB::SQLiteException("Unable to count the observations of a receiver", connection.Handle());
    return sqlite3_column_int64(statement, 0);
}

}  // namespace

void DBManager::PrepareObservationsRead(receiver_struct& receiver)
{
    // The files' order is the order a fresh read takes them in.
    SortObservationsByTime(receiver.fbs, parms_.Start_Year, [this] {
        std::vector<file_attributes_struct> files;
        if (auto row = database_->GetConnection()->Query("select id, type, path from file"))
            do {
                file_attributes_struct& f = files.emplace_back();
                f.id = row->GetInt(0);
                f.type = row->GetInt(1);
                f.path = row->GetText(2);
            } while (row->Next());
        std::stable_sort(files.begin(), files.end(), CompareFilesByTypeAndPath);
        std::vector<std::int32_t> order;
        for (const file_attributes_struct& f : files)
            order.push_back(f.id);
        return order;
    });
    RenumberObservations(receiver);
    if (sourceIndex_)
        ResolveObservationSources(receiver.fbs, *sourceIndex_);
}

bool DBManager::ReadFBsStep(receiver_struct& receiver)
{
    const bool ok = database_->FB->Select(receiver.fbs, DB::ReceiverIdFilter(receiver.id));
    if (ok) {
        PrepareObservationsRead(receiver);
    } else if (!database_->FB->LastError().empty()) {
        // A read cut short holds part of the rows: none is kept, and the reason is told.
        receiver.fbs.clear();
        Errors.push_back("Unable to read the observations of receiver " + Label(receiver) + Because(*database_->FB));
    }
    return ok;
}

bool DBManager::ReadRunObservationsStep(receiver_struct& receiver)
{
    DB::SQLite& connection = *database_->GetConnection();
    const std::vector<DB::ColumnDef<FB_struct>>& columns = DB::FBAdjustmentColumns();
    receiver.fbs.clear();
    // Grown as the rows come: counting them first costs more than the moves it spares.
    auto query = connection.GetQuery(DB::FBAdjustmentSelectSql(), RunSelectQuery);
    query->BindInt(receiver.id);
    sqlite3_stmt* statement = query->GetStatement();
    const StatementReset reset(statement);
    const DB::SQLiteResult row(connection.Handle(), statement, false);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        FB_struct& fb = receiver.fbs.emplace_back();
        fb.id = row.GetInt(0);
        fb.receiver_id = receiver.id;
        int position = 1;
        for (const DB::ColumnDef<FB_struct>& column : columns)
            column.read(row, position++, fb);
    }
    if (rc != SQLITE_DONE)
        throw DB::SQLiteException("Unable to read the observations of receiver " + Label(receiver), connection.Handle());
    // As the whole-row read: a receiver without observations is not read.
    if (receiver.fbs.empty())
        return false;
    PrepareObservationsRead(receiver);
    return true;
}

bool DBManager::ReadRunObservations(receiver_struct& receiver)
{
    return RunRead([&] { return ReadRunObservationsStep(receiver); });
}

bool DBManager::CompleteRunObservationsStep(receiver_struct& receiver)
{
    DB::SQLite& connection = *database_->GetConnection();
    const std::vector<DB::ColumnDef<FB_struct>>& columns = DB::FBAdjustmentRestColumns();
    // The read sorted the observations by time: find them by id.
    std::vector<std::pair<std::int32_t, std::size_t>> byId;
    byId.reserve(receiver.fbs.size());
    for (std::size_t i = 0; i < receiver.fbs.size(); ++i)
        byId.emplace_back(receiver.fbs[i].id, i);
    std::sort(byId.begin(), byId.end());
    auto query = connection.GetQuery(DB::FBAdjustmentRestSelectSql(), RunRestSelectQuery);
    query->BindInt(receiver.id);
    sqlite3_stmt* statement = query->GetStatement();
    const StatementReset reset(statement);
    const DB::SQLiteResult row(connection.Handle(), statement, false);
    std::size_t found = 0;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const std::int32_t id = row.GetInt(0);
        const auto at = std::lower_bound(byId.begin(), byId.end(), std::make_pair(id, std::size_t{0}));
        if (at == byId.end() || at->first != id)
            continue;
        FB_struct& fb = receiver.fbs[at->second];
        int position = 1;
        for (const DB::ColumnDef<FB_struct>& column : columns)
            column.read(row, position++, fb);
        ++found;
    }
    if (rc != SQLITE_DONE)
        throw DB::SQLiteException("Unable to read the observations of receiver " + Label(receiver), connection.Handle());
    return found == receiver.fbs.size();
}

bool DBManager::CompleteRunObservations(receiver_struct& receiver)
{
    return RunRead([&] { return CompleteRunObservationsStep(receiver); });
}

bool DBManager::UpdateObservationResultsStep(receiver_struct& receiver)
{
    // Observations never stored (made in memory) have no rows to update.
    if (std::any_of(receiver.fbs.begin(), receiver.fbs.end(), [](const FB_struct& fb) { return fb.id <= 0; }))
        return WriteFBsStep(receiver);
    if (RefuseNonFiniteObservations(receiver, DB::FBResultColumns(), "results"))
        return false;
    DB::SQLite& connection = *database_->GetConnection();
    // Rows added or removed since the read: what is held cannot replace them.
    bool same = CountObservationRows(connection, receiver.id) == static_cast<std::int64_t>(receiver.fbs.size());
    if (same && MapCounts::TriggersHeldOff(connection)) {
        // No trigger can fire: a statement a row costs one write a row and no journal. A row
        // whose stored status is the one written is written without it, which spares the
        // rejects' index. That is tried row after row while it holds (solved again), and
        // ever more rarely, over the receivers written, while it does not (a first run
        // changes every status).
        const std::vector<DB::ColumnDef<FB_struct>>& columns = DB::FBResultColumns();
        const std::vector<DB::ColumnDef<FB_struct>>& keepingColumns = DB::FBResultColumnsButStatus();
        auto update = connection.GetCachedQuery(DB::FBResultUpdateSql());
        auto keeping = connection.GetCachedQuery(DB::FBResultUpdateKeepingStatusSql());
        constexpr std::size_t FirstWait = 8;
        constexpr std::size_t LongestWait = 4096;
        for (FB_struct& fb : receiver.fbs) {
            if (keepingWait_ > 0) {
                --keepingWait_;
            } else {
                keeping->Rewind();
                for (const DB::ColumnDef<FB_struct>& column : keepingColumns)
                    column.bind(*keeping, fb);
                keeping->BindInt(fb.id);
                keeping->BindInt(receiver.id);
                keeping->BindInt(static_cast<std::int32_t>(fb.status));
                connection.Execute(*keeping);
                if (sqlite3_changes(connection.Handle()) == 1) {
                    keepingNextWait_ = FirstWait;
                    continue;
                }
                keepingWait_ = keepingNextWait_;
                keepingNextWait_ = std::min(2 * keepingNextWait_, LongestWait);
            }
            update->Rewind();
            for (const DB::ColumnDef<FB_struct>& column : columns)
                column.bind(*update, fb);
            update->BindInt(fb.id);
            update->BindInt(receiver.id);
            connection.Execute(*update);
            if (sqlite3_changes(connection.Handle()) != 1) {
                same = false;
                break;
            }
        }
    } else if (same) {
        // The rows go in at once, from a table of the connection's own: one statement a
        // receiver. A statement a row would each open a statement journal (the map counts'
        // trigger asks for one), and each costs what the receiver's savepoint already holds.
        const std::vector<DB::ColumnDef<FB_struct>>& columns = DB::FBResultColumns();
        std::string names;
        std::string marks;
        std::string assignments;
        for (const DB::ColumnDef<FB_struct>& column : columns) {
            names += ", " + std::string(column.name);
            marks += ", ?";
            assignments += std::string(assignments.empty() ? "" : ", ") + std::string(column.name) + " = r." +
                           std::string(column.name);
        }
        connection.ExecuteCached("create temp table if not exists fb_result (id integer primary key" + names + ")");
        connection.ExecuteCached("delete from temp.fb_result");
        auto insert = connection.GetCachedQuery("insert into temp.fb_result (id" + names + ") values (?" + marks + ")");
        bool first = true;
        // Every parameter is bound again for each row: no clearing between rows.
        for (FB_struct& fb : receiver.fbs) {
            if (!first)
                insert->Rewind();
            first = false;
            insert->BindInt(fb.id);
            for (const DB::ColumnDef<FB_struct>& column : columns)
                column.bind(*insert, fb);
            connection.Execute(*insert);
        }
        auto update = connection.GetCachedQuery("update " + std::string(DB::FBDao::Name) + " set " + assignments +
                                                " from temp.fb_result r where " + std::string(DB::FBDao::Name) +
                                                ".id = r.id and " + std::string(DB::FBDao::Name) + ".receiver_id = ?");
        update->Reset();
        update->BindInt(receiver.id);
        connection.Execute(*update);
        same = sqlite3_changes(connection.Handle()) == static_cast<int>(receiver.fbs.size());
        connection.ExecuteCached("delete from temp.fb_result");
    }
    if (!same)
        Errors.push_back("The stored observations of receiver " + Label(receiver) +
                         " changed since they were read; its results were not written");
    return same;
}

bool DBManager::WriteReceiverResults(receiver_struct& receiver)
{
    const auto body = [&] {
        if (!WriteReceiverStep(receiver, false, true) || !UpdateObservationResultsStep(receiver))
            return false;
        // Every row of the receiver was just written from these: whether the triggers
        // counted the write or a group of results held them off, these are its counts.
        MapCounts::SetRows(*database_->GetConnection(), receiver.id, MapObservationCounts(receiver));
        MarkSpsOutputOutdatedStep();
        return true;
    };
    if (!IsOpen() || database_->GetConnection()->TransactionDepth() == 0)
        return RunWrite(body);
    // Inside a group of receivers committed together: one that fails is undone alone.
    DB::SQLite& connection = *database_->GetConnection();
    static const std::string savepoint = "receiver_results";
    try {
        connection.Savepoint(savepoint);
    } catch (const std::exception& e) {
        Errors.push_back(e.what());
        return false;
    }
    if (RunWrite(body)) {
        try {
            connection.ReleaseSavepoint(savepoint);
            return true;
        } catch (const std::exception& e) {
            Errors.push_back(e.what());
        }
    }
    // When the engine rolled the whole group back, the group's commit says so.
    connection.RollbackToSavepoint(savepoint);
    return false;
}

bool DBManager::HoldCountTriggersOff()
{
    if (!IsOpen())
        return false;
    try {
        MapCounts::HoldTriggersOff(*database_->GetConnection());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void DBManager::SetSourceList(const std::vector<source_struct>* sources)
{
    sourceIndex_ = sources ? std::make_shared<const ObservationSourceIndex>(*sources, parms_.Start_Year) : nullptr;
}

void DBManager::SetSourceIndex(std::shared_ptr<const ObservationSourceIndex> index) { sourceIndex_ = std::move(index); }

bool DBManager::ReadFBs(receiver_struct& receiver)
{
    return RunRead([&] { return ReadFBsStep(receiver); });
}

bool DBManager::WriteRMDStep(receiver_struct& receiver)
{
    if (RefuseNonFiniteRmd(receiver))
        return false;
    DB::TessorDB& db = *database_;
    const DB::ReceiverIdFilter mine(receiver.id);
    // A count with no rows held: they were released from memory (a run lets each receiver's
    // go once it is written; a receiver list is read without them), not lost. The stored
    // rows stay as they are rather than being replaced by nothing.
    if (receiver.rmd_count > 0 && receiver.rmd.fb_idx.empty() && receiver.rmd.data.empty() &&
        db.RMDResults->HasRows(mine))
        return true;
    db.RMDResults->DeleteWhere(mine);
    db.RMDData->DeleteWhere(mine);
    db.RMDFbIdx->DeleteWhere(mine);
    if (receiver.rmd_count <= 0)
        return true;

    receiver.rmd.receiver_id = receiver.id;
    if (!db.RMDResults->Insert(receiver.rmd)) {
        Errors.push_back("Unable to write RMD results for receiver " + Label(receiver) + Because(*db.RMDResults));
        return false;
    }
    bool result = true;
    for (RMD_data_struct& data : receiver.rmd.data)
        data.receiver_id = receiver.id;
    if (!db.RMDData->InsertAll(receiver.rmd.data)) {
        Errors.push_back("Unable to write RMD data for receiver " + Label(receiver) + Because(*db.RMDData));
        receiver.rmd_count = 0;
        result = false;
    }
    for (RMD_fb_idx_struct& ids : receiver.rmd.fb_idx)
        ids.receiver_id = receiver.id;
    if (!db.RMDFbIdx->InsertAll(receiver.rmd.fb_idx)) {
        Errors.push_back("Unable to write RMD FB ids for receiver " + Label(receiver) + Because(*db.RMDFbIdx));
        receiver.rmd_count = 0;
        result = false;
    }
    return result;
}

bool DBManager::WriteRMD(receiver_struct& receiver)
{
    return RunWrite([&] { return WriteRMDStep(receiver); });
}

bool DBManager::ReadRMDStep(receiver_struct& receiver)
{
    if (receiver.rmd_count <= 0)
        return true;
    DB::TessorDB& db = *database_;
    const DB::ReceiverIdFilter mine(receiver.id);
    bool result = db.RMDResults->SelectOne(receiver.rmd, mine);
    if (!result)
        return false;
    if (db.RMDData->HasRows(mine)) {
        result = db.RMDData->Select(receiver.rmd.data, mine);
        if (!result)
            Errors.push_back("Unable to read RMD data for receiver" + Label(receiver) + Because(*db.RMDData));
    }
    if (db.RMDFbIdx->HasRows(mine)) {
        result = db.RMDFbIdx->Select(receiver.rmd.fb_idx, mine);
        if (!result)
            Errors.push_back("Unable to read RMD data for receiver" + Label(receiver) + Because(*db.RMDFbIdx));
    }
    return result;
}

bool DBManager::ReadRMD(receiver_struct& receiver)
{
    return RunRead([&] { return ReadRMDStep(receiver); });
}

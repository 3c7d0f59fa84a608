// The table aside: a connection's own temporary table where a re-read holds the rows it
// does not know the place of yet, on file, as a whole file's rows may wait there.
#include <sqlite3.h>

#include <functional>

#include "database/Dbmanager.h"
#include "database/Dbmanagersteps.h"

namespace {

constexpr const char* StageTable = "temp.fb_stage";

}  // namespace

bool DBManager::OpenObservationStage()
{
    if (!IsOpen())
        return false;
    try {
        DB::SQLite& connection = *database_->GetConnection();
        // On disk, not in memory: a whole file's observations may wait here.
        tempStoreResetPending_ = false;
        connection.Execute("pragma temp_store = file");
        connection.Execute(std::string("create temp table if not exists fb_stage as select 0 as grp, * from main.fb where 0"));
        connection.Execute("create index if not exists temp.fb_stage_grp on fb_stage (grp)");
        // Its file is the connection's own and goes with it: pages it frees need no zeroing,
        // which would also log each one.
        connection.ExecuteScalar("pragma temp.secure_delete = 0");
        return true;
    } catch (const std::exception& e) {
        Errors.push_back(std::string("Unable to set observations aside: ") + e.what());
        // What did open goes, and the storage with it.
        CloseObservationStage();
        return false;
    }
}

namespace {

// A change of the table aside under a savepoint of its own: the main database is not
// written, so no write lock is taken and no commit of the project's is counted. Whole or
// not at all; false with the reason in errors.
bool ChangeStage(DB::SQLite& connection, std::vector<std::string>& errors, const std::function<void()>& change)
{
    try {
        connection.Execute("savepoint stage");
    } catch (const std::exception& e) {
        errors.push_back(e.what());
        return false;
    }
    try {
        change();
        connection.Execute("release stage");
        return true;
    } catch (const std::exception& e) {
        try {
            connection.Execute("rollback to stage");
            connection.Execute("release stage");
        } catch (const std::exception&) {
        }
        errors.push_back(std::string("Unable to set observations aside: ") + e.what());
        return false;
    }
}

}  // namespace

bool DBManager::StageObservations(std::int32_t group, std::span<const FB_struct> observations,
                                  std::vector<std::int64_t>* rows)
{
    if (!IsOpen())
        return false;
    if (observations.empty())
        return true;
    DB::SQLite& connection = *database_->GetConnection();
    const std::vector<DB::ColumnDef<FB_struct>>& columns = DB::FBDao::Columns();
    return ChangeStage(connection, Errors, [&] {
        auto query = connection.GetCachedQuery(DB::NamedInsertSql(StageTable, columns, "grp"));
        bool first = true;
        for (const FB_struct& fb : observations) {
            if (!first)
                query->Reset();
            first = false;
            query->BindInt(group);
            for (const DB::ColumnDef<FB_struct>& column : columns)
                column.bind(*query, fb);
            connection.Execute(*query);
            if (rows)
                rows->push_back(sqlite3_last_insert_rowid(connection.Handle()));
        }
    });
}

bool DBManager::UnstageObservations(std::span<const std::int64_t> rows)
{
    if (!IsOpen())
        return false;
    if (rows.empty())
        return true;
    DB::SQLite& connection = *database_->GetConnection();
    return ChangeStage(connection, Errors, [&] {
        auto query = connection.GetCachedQuery(std::string("delete from ") + StageTable + " where rowid = ?");
        bool first = true;
        for (const std::int64_t row : rows) {
            if (!first)
                query->Reset();
            first = false;
            query->BindInt64(row);
            connection.Execute(*query);
        }
    });
}

bool DBManager::ReadStagedObservations(std::int32_t group, std::vector<FB_struct>& observations)
{
    observations.clear();
    return RunRead([&] {
        const std::vector<DB::ColumnDef<FB_struct>>& columns = DB::FBDao::Columns();
        const std::string sql = "select id, " + DB::ColumnList(columns);
        auto rows = database_->GetConnection()->Query(sql + " from " + StageTable + " where grp = ? order by rowid",
                                                      DB::SQLiteFilter("", {group}));
        if (rows) {
            do {
                database_->FB->ReadRow(*rows, observations.emplace_back());
            } while (rows->Next());
        }
        return true;
    });
}

void DBManager::CloseObservationStage()
{
    if (!IsOpen())
        return;
    // Leaving file storage closes the temporary database whole, table and file, without
    // passing its pages as a drop does; the drop is for a connection inside a transaction,
    // which keeps file storage until it ends.
    tempStoreResetPending_ = true;
    ResetTempStore();
    try {
        database_->GetConnection()->Execute(std::string("drop table if exists ") + StageTable);
    } catch (const std::exception&) {
        // The table goes with the connection.
    }
}

void DBManager::ResetTempStore()
{
    if (!tempStoreResetPending_ || !IsOpen())
        return;
    DB::SQLite& connection = *database_->GetConnection();
    if (connection.TransactionDepth() > 0 || sqlite3_get_autocommit(connection.Handle()) == 0)
        return;
    try {
        connection.Execute("pragma temp_store = memory");
        tempStoreResetPending_ = false;
    } catch (const std::exception&) {
        // Tried again at the end of the next transaction.
    }
}

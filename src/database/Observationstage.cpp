// The table aside: a connection's own temporary table where a re-read holds the rows it
// does not know the place of yet, on file, as a whole file's rows may wait there.
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "database/Rereadrows.h"
#include "database/Dbmanagersteps.h"
#include "database/Observationpack.h"

namespace {

constexpr const char* StageTable = "temp.fb_stage";
constexpr const char* GoneTable = "temp.fb_stage_gone";  // the rows taken back
// A row's number: that of its value shifted by this, with its place in the value.
constexpr int PlaceBits = 16;
constexpr std::size_t ValueRows = std::size_t{1} << PlaceBits;

}  // namespace

bool RereadRows::OpenObservationStage()
{
    if (!IsOpen())
        return false;
    try {
        DB::SQLite& connection = *database_->GetConnection();
        // On disk, not in memory: a whole file's observations may wait here.
        tempStoreResetPending_ = false;
        connection.Execute("pragma temp_store = file");
        // A call's rows are one value: on large pages it takes a few, where on small ones
        // each page cost a write and a read of its own. The cache stays a few pages
        // (negative: KiB), whatever the file's size.
        connection.Execute("pragma temp.page_size = 65536");
        connection.Execute("pragma temp.cache_size = -1024");
        // The rows of a call as one value (Observationpack.h): written and read back as a
        // copy, where a row a column at a time cost as much as storing it.
        connection.Execute("create temp table if not exists fb_stage (grp integer not null, rows blob not null)");
        connection.Execute("create index if not exists temp.fb_stage_grp on fb_stage (grp)");
        connection.Execute("create temp table if not exists fb_stage_gone (row integer primary key)");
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
        connection.ExecuteCached("savepoint stage");
    } catch (const std::exception& e) {
        errors.push_back(e.what());
        return false;
    }
    try {
        change();
        connection.ExecuteCached("release stage");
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

bool RereadRows::StageObservations(std::int32_t group, std::span<const FB_struct> observations,
                                   std::vector<std::int64_t>* rows)
{
    if (!IsOpen())
        return false;
    if (observations.empty())
        return true;
    DB::SQLite& connection = *database_->GetConnection();
    return ChangeStage(connection, Errors, [&] {
        auto query = connection.GetCachedQuery(std::string("insert into ") + StageTable + " (grp, rows) values (?, ?)");
        std::string bytes;
        for (std::size_t start = 0; start < observations.size(); start += ValueRows) {
            const std::span<const FB_struct> part =
                observations.subspan(start, std::min(ValueRows, observations.size() - start));
            bytes.clear();
            DB::PackObservations(part, bytes);
            if (start > 0)
                query->Reset();
            query->BindInt(group);
            query->BindBlob(bytes);
            connection.Execute(*query);
            if (rows) {
                const std::int64_t value = sqlite3_last_insert_rowid(connection.Handle());
                for (std::size_t k = 0; k < part.size(); ++k)
                    rows->push_back((value << PlaceBits) | static_cast<std::int64_t>(k));
            }
        }
    });
}

bool RereadRows::UnstageObservations(std::span<const std::int64_t> rows)
{
    if (!IsOpen())
        return false;
    if (rows.empty())
        return true;
    DB::SQLite& connection = *database_->GetConnection();
    return ChangeStage(connection, Errors, [&] {
        auto query = connection.GetCachedQuery(std::string("insert or ignore into ") + GoneTable + " (row) values (?)");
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

bool RereadRows::ReadStagedObservations(std::int32_t group, std::vector<FB_struct>& observations)
{
    observations.clear();
    return RunRead([&] {
        DB::SQLite& connection = *database_->GetConnection();
        // Rows taken back are few, where there are any.
        bool anyGone = false;
        connection.VisitCachedRows(std::string("select exists (select 1 from ") + GoneTable + ")", {},
                                   [&](const DB::SQLiteResult& row) { anyGone = row.GetInt(0) != 0; });
        std::vector<std::int64_t> gone;
        connection.VisitCachedRows(
            std::string("select rowid, rows from ") + StageTable + " where grp = ? order by rowid", {group},
            [&](const DB::SQLiteResult& values) {
                const std::int64_t first = values.GetInt64(0) << PlaceBits;
                gone.clear();
                if (anyGone)
                    connection.VisitCachedRows(
                        std::string("select row from ") + GoneTable + " where row between ? and ? order by row",
                        {first, first + static_cast<std::int64_t>(ValueRows) - 1},
                        [&](const DB::SQLiteResult& row) { gone.push_back(row.GetInt64(0) - first); });
                const auto keep = [&](std::size_t k) {
                    return !std::binary_search(gone.begin(), gone.end(), static_cast<std::int64_t>(k));
                };
                if (!DB::UnpackObservations(values.GetBlobView(1), keep, observations))
                    throw std::runtime_error("the observations set aside do not read back whole");
            });
        return true;
    });
}

void RereadRows::CloseObservationStage()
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
        database_->GetConnection()->Execute(std::string("drop table if exists ") + GoneTable);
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

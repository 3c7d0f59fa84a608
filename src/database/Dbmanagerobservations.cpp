// DBManager: the observation rows of data files as the import writes, removes and hands
// them on, file by file and receiver by receiver.
#include <sqlite3.h>

#include <algorithm>
#include <map>

#include "database/Dbmanager.h"
#include "database/Dbmanagersteps.h"
#include "database/Filerowblocks.h"
#include "database/Mapcounts.h"
#include "model/Recordsearch.h"

using DBManagerSteps::Because;
using DBManagerSteps::Label;


bool DBManager::WriteFBsStep(receiver_struct& receiver)
{
    // Refuses the whole receiver before anything is touched when an observation holds a non-finite
    // value, so a refused receiver keeps the rows it already had.
    if (RefuseNonFiniteObservations(receiver, DB::FBDao::Columns(), "observations"))
        return false;
    DB::TessorDB& db = *database_;
    // Stamps every row with the receiver's id, so the inserted rows belong to this receiver
    // whatever id they carried when they arrived.
    for (FB_struct& fb : receiver.fbs)
        fb.receiver_id = receiver.id;
    // Replaces rather than appends: writing the same receiver twice leaves one set of its rows,
    // not two.
    db.FB->DeleteWhere(DB::ReceiverIdFilter(receiver.id));
    const bool ok = db.FB->InsertAll(receiver.fbs);
    if (!ok)
        Errors.push_back("Unable to write FBs for receiver " + Label(receiver) + Because(*db.FB));
    else
        MapCounts::AddRows(*db.GetConnection(), receiver.id, MapObservationCounts(receiver));
    return ok;
}

bool DBManager::WriteFBs(receiver_struct& receiver)
{
    // The step runs inside one RunWrite call, so its delete, insert and count update go through
    // together.
    return RunWrite([&] { return WriteFBsStep(receiver); });
}

bool DBManager::DeleteFileObservationsInSteps(std::int32_t fileId, bool withPositions, std::int64_t rowsPerStep,
                                              const DeleteStepHook& beforeStep)
{
    // Deletes a file's observations in bounded steps, each in its own RunWrite call, rather than
    // in one large delete.
    if (!IsOpen())
        return false;
    DB::SQLite& connection = *database_->GetConnection();
    // A step size of zero or below is treated as one row per step.
    rowsPerStep = std::max<std::int64_t>(rowsPerStep, 1);
    // Steps by row id along the file's index entries: each step ends at the id of its
    // last entry, so no step scans what an earlier one left (position observations).
    std::int64_t after = 0;
    for (;;) {
        std::int64_t last = 0;
        bool more = false;
        const bool found = RunRead([&] {
            // Looks up the id of the rowsPerStep-th row of the file past the previous boundary.
            // Example with 1000 per step and ids 1..2500: the first lookup gives 1000 and the
            // second 2000; the third finds none, so the last step deletes everything above 2000
            // and the loop ends. The lookup counts position rows too, so when they are kept a step
            // can delete fewer than rowsPerStep rows.
            auto row = connection.Query("select id from fb where file_id = ? and id > ? order by id limit 1 offset ?",
                                        DB::SQLiteFilter("", {fileId, static_cast<long long>(after),
                                                              static_cast<long long>(rowsPerStep - 1)}));
            if (row) {
                last = row->GetInt64(0);
                more = true;
            }
            return true;
        });
        // A failed lookup ends the whole deletion with false; steps already done stay done.
        if (!found)
            return false;
        std::string condition = "where file_id=? and id>?";
        DB::SQLiteBindings values{fileId, static_cast<long long>(after)};
        // Without a boundary row this is the final step, and it takes every remaining row above
        // after.
        if (more) {
            condition += " and id<=?";
            values.emplace_back(static_cast<long long>(last));
        }
        // When positions are kept, the step range still covers them but the condition leaves them
        // in place.
        if (!withPositions) {
            condition += " and " + DB::NotPositionRowSql();
        }
        const bool deleted = RunWrite([&] {
            // The hook sees the step's lower bound and its upper bound, or 0 on the final step. It
            // runs in the same RunWrite call as the delete, and a false answer stops the whole
            // method before this step deletes anything.
            if (beforeStep && !beforeStep(after, more ? last : 0))
                return false;
            if (database_->FB->DeleteWhere(DB::SQLiteDBFilter(condition, values)))
                return true;
            Errors.push_back("Unable to delete the observations of file " + std::to_string(fileId) +
                             Because(*database_->FB));
            return false;
        });
        if (!deleted)
            return false;
        if (!more)
            return true;
        // The next step starts just past this step's last row, so no row is scanned twice.
        after = last;
    }
}

bool DBManager::LastRowIds(std::int32_t& observationId, std::int32_t& receiverId)
{
    const bool ok = RunRead([&] {
        DB::SQLite& connection = *database_->GetConnection();
        // coalesce makes an empty table answer 0 instead of null.
        observationId = connection.ExecuteScalar("select coalesce(max(id), 0) from fb");
        receiverId = connection.ExecuteScalar("select coalesce(max(id), 0) from receiver");
        return true;
    });
    if (!ok)
        Errors.push_back("Unable to read the last row ids of " + path_);
    return ok;
}

namespace {

// Deletes up to limit rows of one file, those the condition picks, through the file's
// index; answers how many went.
std::int32_t DeleteFileRows(DB::SQLite& connection, const std::string& condition, const DB::SQLiteBindings& values,
                            std::int32_t limit)
{
    auto query = connection.GetCachedQuery(std::string("delete from fb where id in (select id from fb where file_id = ? ") +
                                           condition + " limit ?)");
    for (const DB::SQLiteValue& value : values)
        query->BindValue(value);
    query->BindInt(limit);
    connection.Execute(*query);
    return sqlite3_changes(connection.Handle());
}

}  // namespace

bool DBManager::DeleteEarlierFileObservations(std::int32_t fileId, std::int32_t lastId, std::int32_t limit,
                                              std::int32_t& deleted)
{
    // Reset first so a failed write reports 0 rows deleted.
    deleted = 0;
    const bool ok = RunWrite([&] {
        // Takes rows up to and including lastId and keeps position rows.
        // ReceiversOfEarlierFileRows and CountFileRowsByReceiver select the same range.
        deleted = DeleteFileRows(*database_->GetConnection(), "and id <= ? and " + DB::NotPositionRowSql(),
                                 {fileId, lastId}, limit);
        return true;
    });
    if (!ok)
        Errors.push_back("Unable to delete the earlier observations of file " + std::to_string(fileId));
    return ok;
}

bool DBManager::DeleteLaterFileObservations(std::int32_t fileId, std::int32_t firstId, std::int32_t limit,
                                            std::int32_t& deleted)
{
    deleted = 0;
    const bool ok = RunWrite([&] {
        // Takes every row above firstId, position rows included.
        deleted = DeleteFileRows(*database_->GetConnection(), "and id > ?", {fileId, firstId}, limit);
        return true;
    });
    if (!ok)
        Errors.push_back("Unable to delete the observations an unfinished read of file " + std::to_string(fileId) +
                         " stored");
    return ok;
}

bool DBManager::DeleteReceiversAfter(std::int32_t receiverId)
{
    return RunWrite([&] {
        // Removes every receiver whose id is above receiverId; receiverId itself stays.
        if (database_->Receiver->DeleteWhere(DB::SQLiteDBFilter("where id>?", {receiverId})))
            return true;
        Errors.push_back("Unable to delete the receivers stored after receiver " + std::to_string(receiverId) +
                         Because(*database_->Receiver));
        return false;
    });
}

namespace {

std::vector<std::int32_t> IdsOf(DB::SQLite& connection, const std::string& sql, const DB::SQLiteBindings& values)
{
    std::vector<std::int32_t> ids;
    // Reads column 0 of each row as an int, in the order the query returns them.
    connection.VisitCachedRows(sql, values, [&](const DB::SQLiteResult& row) { ids.push_back(row.GetInt(0)); });
    return ids;
}

}  // namespace

bool DBManager::MarkFileReceiversUnsolved(std::int32_t fileId, std::vector<std::int32_t>& ids)
{
    ids.clear();
    return RunRead([&] {
               // Looks for receivers across all of the file's rows, position rows included. If
               // this read fails, no receiver is marked. If marking fails, ids still holds the
               // full list.
               ids = IdsOf(*database_->GetConnection(), "select distinct receiver_id from fb where file_id = ?", {fileId});
               return true;
           }) &&
           MarkReceiversUnsolved(ids);
}

bool DBManager::MarkReceiversUnsolved(std::span<const std::int32_t> ids)
{
    return RunWrite([&] {
        // Every id is marked within one RunWrite call, and the first failure stops at that
        // receiver with false.
        for (const std::int32_t id : ids)
            if (!MarkReceiverUnsolvedStep(id))
                return false;
        return true;
    });
}

bool DBManager::MarkReceiverUnsolvedStep(std::int32_t id)
{
    DB::SQLite& connection = *database_->GetConnection();
    // Runs before the update below sets solved to 0, so it still sees the receiver's state before
    // the reset.
    MarkSpsOutputOutdatedIfSolved(id);
    // The movement detection of the observations it held goes with the solution.
    connection.Query("update receiver set status = ?, solved = 0, rmd_status = ?, rmd_count = 0 where id = ?",
                     DB::SQLiteFilter("", {static_cast<std::int32_t>(ReceiverStatus::NotComputed),
                                           static_cast<std::int32_t>(RmdStatus::None), id}));
    // Sets solve to 1 in receiver_compute. The update changes nothing when the receiver has no
    // receiver_compute row.
    connection.Query("update receiver_compute set solve = 1 where receiver_id = ?", DB::SQLiteFilter("", {id}));
    // The pick polynomial of the solution that is no longer current goes with it.
    if (!database_->Coefficient->DeleteWhere(DB::ReceiverIdFilter(id))) {
        Errors.push_back("Unable to delete the coefficients of receiver " + std::to_string(id) +
                         Because(*database_->Coefficient));
        return false;
    }
    // Deletes the three movement detection tables in this order. The first failure names its table
    // and stops; tables earlier in the list are already deleted.
    for (DB::SQLiteDBDao* table :
         std::initializer_list<DB::SQLiteDBDao*>{database_->RMDResults, database_->RMDData, database_->RMDFbIdx})
        if (!table->DeleteWhere(DB::ReceiverIdFilter(id))) {
            Errors.push_back("Unable to delete the movement detection of receiver " + std::to_string(id) +
                             Because(*table));
            return false;
        }
    return true;
}

bool DBManager::ReceiversOfEarlierFileRows(std::int32_t fileId, std::int32_t lastId, std::vector<std::int32_t>& ids)
{
    ids.clear();
    return RunRead([&] {
        // Uses the same range and position filter as DeleteEarlierFileObservations, so the list
        // holds the receivers that delete would touch.
        ids = IdsOf(*database_->GetConnection(),
                    "select distinct receiver_id from fb where file_id = ? and id <= ? and " + DB::NotPositionRowSql(),
                    {fileId, lastId});
        return true;
    });
}

bool DBManager::CountFileRowsByReceiver(std::int32_t fileId, std::int32_t upToId,
                                        std::vector<std::pair<std::int32_t, std::int64_t>>& counts)
{
    counts.clear();
    return RunRead([&] {
        // Counted here: a group by would sort every row of the file first, in memory.
        auto rows = database_->GetConnection()->Query(
            "select receiver_id from fb where file_id = ? and id <= ? and " + DB::NotPositionRowSql(),
            DB::SQLiteFilter("", {fileId, upToId}));
        // Adds up runs of equal receiver ids and flushes each run into the map when the id
        // changes. The map also gives the result in ascending receiver order. Example: 5, 5, 7, 5
        // gives runs 2, 1 and 1, which makes {5: 3, 7: 1}.
        std::map<std::int32_t, std::int64_t> of;
        std::int32_t last = 0;
        std::int64_t run = 0;
        if (rows)
            do {
                // A null receiver_id is counted under receiver 0.
                const std::int32_t receiver = rows->IsNull(0) ? 0 : rows->GetInt(0);
                // The run > 0 test keeps the starting value of last, 0, from getting a count
                // before any row was read.
                if (run > 0 && receiver != last) {
                    of[last] += run;
                    run = 0;
                }
                last = receiver;
                ++run;
            } while (rows->Next());
        if (run > 0)
            of[last] += run;
        counts.assign(of.begin(), of.end());
        return true;
    });
}

bool DBManager::CountReceiverRowsOfFiles(std::int32_t receiverId, std::span<const std::int32_t> fileIds,
                                         std::int64_t& count)
{
    count = 0;
    // An empty list answers 0 without a query, since "in ()" would not be valid SQL. The result
    // then depends only on whether the database is open.
    if (fileIds.empty())
        return IsOpen();
    return RunRead([&] {
        std::string places;
        DB::SQLiteBindings values{receiverId};
        for (const std::int32_t id : fileIds) {
            // Builds one placeholder per file, for example "?, ?, ?" for three files. receiverId
            // is bound first to match the first placeholder.
            places += places.empty() ? "?" : ", ?";
            values.push_back(id);
        }
        count = database_->GetConnection()->ExecuteScalar("select count(*) from fb where receiver_id = ? and " +
                                                              DB::NotPositionRowSql() + " and file_id in (" + places +
                                                              ")",
                                                          values);
        return true;
    });
}

bool DBManager::WriteObservationsRead(std::int32_t receiverId, std::int32_t count)
{
    return RunWrite([&] {
        DB::SQLite& connection = *database_->GetConnection();
        // Nothing changes when the receiver has no receiver_compute row.
        auto query = connection.GetCachedQuery("update receiver_compute set num_obs = ? where receiver_id = ?");
        query->BindInt(count);
        query->BindInt(receiverId);
        connection.Execute(*query);
        return true;
    });
}

bool DBManager::ObservationFilesOf(std::int32_t receiverId, std::vector<std::int32_t>& fileIds)
{
    return RunRead([&] {
        // Lists only files that hold non-position rows of the receiver.
        fileIds = IdsOf(*database_->GetConnection(),
                        "select distinct file_id from fb where receiver_id = ? and " + DB::NotPositionRowSql(),
                        {receiverId});
        return true;
    });
}

bool DBManager::MoveReceiverToFile(std::int32_t receiverId, const file_attributes_struct& file)
{
    receiver_struct given;
    // Takes the file id and file name that GiveReceiverToFile sets on a blank receiver. The
    // receiver row and its position rows get the same values.
    GiveReceiverToFile(given, file);
    const std::int32_t fileId = given.file_id;
    return RunWrite([&] {
        DB::SQLite& connection = *database_->GetConnection();
        connection.Query("update receiver set file_id = ?, filename = ? where id = ?",
                         DB::SQLiteFilter("", {fileId, given.filename, receiverId}));
        // The files' row digests count the rows of each file within a run of ids: rows that
        // change file go with them.
        FileRowBlocks::DropForMovedPositions(connection, receiverId, fileId);
        // Only the position rows follow the receiver; its other observations stay with the files
        // that hold them.
        connection.Query("update fb set file_id = ? where receiver_id = ? and " + DB::PositionRowSql(),
                         DB::SQLiteFilter("", {fileId, receiverId}));
        return true;
    });
}

bool DBManager::GivePositionObservations(std::int32_t fromReceiver, std::int32_t toReceiver, std::int32_t toIndex,
                                         std::int32_t toFile)
{
    return RunWrite([&] {
        DB::SQLite& connection = *database_->GetConnection();
        // The row digests of the files the rows leave or join, and of those whose rows they
        // replace, no longer hold.
        FileRowBlocks::DropForMovedPositions(connection, fromReceiver, toFile);
        // -1 is passed as the target file for the receiver whose rows are being replaced.
        FileRowBlocks::DropForMovedPositions(connection, toReceiver, -1);
        // Must come before the update. Once the update has run, the moved rows belong to
        // toReceiver and this delete would remove them as well.
        connection.Query("delete from fb where receiver_id = ? and " + DB::PositionRowSql(),
                         DB::SQLiteFilter("", {toReceiver}));
        // Their index fields follow the index, as a change of a receiver's index makes them,
        // and they start as read: what the adjustment wrote on them was another receiver's.
        connection.Query("update fb set receiver_id = ?, Tindex = ?, r_index_name = ?, file_id = ?, status = ?, "
                         "dist = 0, SD = 0, wasused = 0, active = 0, comp = 0, resid = 0, Wstat = 0, MDE = 0, "
                         "range_gated = 0 where receiver_id = ? and " + DB::PositionRowSql(),
                         DB::SQLiteFilter("", {toReceiver, toIndex, std::to_string(toIndex), toFile,
                                               static_cast<int>(ObservationStatus::NotUsed), fromReceiver}));
        return true;
    });
}

bool DBManager::ReceiversWithoutObservations(std::vector<std::int32_t>& ids)
{
    ids.clear();
    return RunRead([&] {
        // Position observations come first among a receiver's rows, so each test stops early.
        ids = IdsOf(*database_->GetConnection(),
                    "select id from receiver where file_id in (select id from file where type = ?) and not exists "
                    "(select 1 from fb where fb.receiver_id = receiver.id and " + DB::NotPositionRowSql("fb.type") + ")",
                    {2});
        return true;
    });
}

bool DBManager::DeleteReceiversWithoutObservations(std::vector<std::int32_t>& ids)
{
    ids.clear();
    return RunWrite([&] {
        // Reads the list and deletes from it within the same RunWrite call. If a delete fails, ids
        // still lists the receivers that were not deleted.
        if (!ReceiversWithoutObservations(ids))
            return false;
        for (const std::int32_t id : ids) {
            MarkSpsOutputOutdatedIfSolved(id);
            if (!database_->Receiver->DeleteWhere(DB::IdFilter(id))) {
                Errors.push_back("Unable to delete receiver " + std::to_string(id) + Because(*database_->Receiver));
                return false;
            }
        }
        return true;
    });
}

bool DBManager::DeleteReceiverById(std::int32_t receiverId)
{
    return RunWrite([&] {
        // Called before the receiver row is gone.
        MarkSpsOutputOutdatedIfSolved(receiverId);
        if (database_->Receiver->DeleteWhere(DB::IdFilter(receiverId)))
            return true;
        Errors.push_back("Unable to delete receiver " + std::to_string(receiverId) + Because(*database_->Receiver));
        return false;
    });
}

bool DBManager::HasObservationsOfType(char type, std::int32_t receiverId)
{
    bool found = false;
    // The RunRead result is ignored, so a failed read answers false, the same as finding no row.
    RunRead([&] {
        // Stops at the first such row instead of counting them all.
        DB::SQLite& connection = *database_->GetConnection();
        // A negative receiverId searches the rows of every receiver.
        found = receiverId < 0
                    ? connection.ExecuteScalar("select exists (select 1 from fb where type = ?)", {type}) != 0
                    : connection.ExecuteScalar("select exists (select 1 from fb where receiver_id = ? and type = ?)",
                                               {receiverId, type}) != 0;
        return true;
    });
    return found;
}

bool DBManager::ReadPositionsAsRead(std::span<const receiver_struct> receivers,
                                    const std::function<bool(const receiver_struct&)>& picked,
                                    std::map<std::int32_t, std::pair<double, double>>& positions)
{
    positions.clear();
    const bool ok = RunRead([&] {
        DB::SQLite& connection = *database_->GetConnection();
        // One snapshot and one statement for all: a receiver at a time cost a transaction
        // and a compile each, twice the first Plot after an open.
        connection.BeginTransaction(false);
        try {
            auto own = connection.GetCachedQuery("select I, J from fb where receiver_id = ? and type = 'E' limit 1");
            auto point = connection.GetCachedQuery(
                "select fb.I, fb.J from fb join receiver p on p.id = fb.receiver_id where p.linenum = ? and "
                "p.num = ? and fb.type = 'E' order by p.sps_index limit 1");
            // Steps the statement once, stores the first row under id, and throws on any result
            // other than a row or done. It resets the statement so the next receiver can bind its
            // values again. It answers whether a row was found.
            const auto first = [&](DB::SQLiteQuery& query, std::int32_t id) {
                sqlite3_stmt* statement = query.GetStatement();
                const int rc = sqlite3_step(statement);
                if (rc == SQLITE_ROW)
                    positions.emplace(id, std::pair{sqlite3_column_double(statement, 0),
                                                    sqlite3_column_double(statement, 1)});
                else if (rc != SQLITE_DONE)
                    throw DB::SQLiteException("Unable to read the positions of the receivers", connection.Handle());
                query.Reset();
                return rc == SQLITE_ROW;
            };
            for (const receiver_struct& r : receivers) {
                // Receivers with an id of 0 or below, or that picked turns down, get no entry.
                if (r.id <= 0 || !picked(r))
                    continue;
                own->BindInt(r.id);
                // The receiver's own E row wins. When it has none and split_day is 0 or above, the
                // E row of the receiver with the same line and number and the lowest sps_index is
                // used instead.
                if (first(*own, r.id) || r.split_day < 0)
                    continue;
                point->BindDouble(r.linenum);
                point->BindDouble(r.num);
                first(*point, r.id);
            }
        } catch (...) {
            // Rolls back the snapshot before the exception goes on to the caller.
            connection.Rollback();
            throw;
        }
        connection.EndTransaction();
        return true;
    });
    if (!ok)
        positions.clear();
    return ok;
}

// What a re-read of a data file asks of the project database (Rereadrows.h); the digests of
// row runs are in Filerowblocks.cpp, the table aside in Observationstage.cpp.
#include "database/Rereadrows.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

#include "database/Dbmanagersteps.h"
#include "database/Mapcounts.h"
#include "database/Tessordbdao.h"

using DBManagerSteps::Because;
using DBManagerSteps::Label;

RereadRows::RereadRows(DBManager& manager)
    : manager_(manager), database_(manager.database_), Errors(manager.Errors),
      tempStoreResetPending_(manager.tempStoreResetPending_)
{
}

bool RereadRows::RefuseNonFiniteObservations(const receiver_struct& receiver,
                                             const std::vector<DB::ColumnDef<FB_struct>>& columns, const char* what)
{
    return manager_.RefuseNonFiniteObservations(receiver, columns, what);
}

void RereadRows::ResetTempStore() { manager_.ResetTempStore(); }

// Orders the rows by id and keeps one row per id. For example, ids 7, 3, 7 become 3, 7. The sort
// is not stable, so which of two rows with the same id remains is not fixed.
void SortOverRowsOnce(std::vector<OverRow>& rows)
{
    std::sort(rows.begin(), rows.end(), [](const OverRow& a, const OverRow& b) { return a.id < b.id; });
    rows.erase(std::unique(rows.begin(), rows.end(), [](const OverRow& a, const OverRow& b) { return a.id == b.id; }),
               rows.end());
}

// No rows to write over, so every row of the receiver is inserted.
bool RereadRows::AddFBs(receiver_struct& receiver)
{
    std::size_t overTaken = 0;
    return AddFBs(receiver, {}, overTaken);
}

namespace {

// What a row written over takes: every column but its receiver and file, which it keeps, so
// that neither index is touched; where the map's counts follow its status and range gate by
// their trigger (a few rows), not those two, which are written for many rows a statement.
const std::vector<DB::ColumnDef<FB_struct>>& OverColumns(bool withMarks)
{
    // Keeps the columns that reference no other table. Without marks it also drops status and
    // range_gated, which are then written afterwards in grouped statements.
    static const auto keep = [](bool marks) {
        std::vector<DB::ColumnDef<FB_struct>> kept;
        for (const DB::ColumnDef<FB_struct>& column : DB::FBDao::Columns())
            if (column.reference == DB::ColumnReference::None &&
                (marks || (column.name != "status" && column.name != "range_gated")))
                kept.push_back(column);
        return kept;
    };
    // Both lists are built once, on first use, from FBDao's columns.
    static const std::vector<DB::ColumnDef<FB_struct>> with = keep(true);
    static const std::vector<DB::ColumnDef<FB_struct>> without = keep(false);
    return withMarks ? with : without;
}

// From this many rows written over a call, the triggers are held off and the counts changed
// here: below it, preparing the connection's statements again would cost more than the
// triggers.
constexpr std::size_t RowsOverWithoutTriggers = 64;

// Classes other than Good and Bad change neither count.
void CountInto(map_obs_counts_struct& counts, MapCountClass counted, std::int32_t by)
{
    if (counted == MapCountClass::Good)
        counts.good += by;
    else if (counted == MapCountClass::Bad)
        counts.bad += by;
}

// The rows that are not position observations written over rows over, in order, as far as
// those go; the places of the others in addedAt. Answers how many were written over.
std::size_t WriteRowsOver(DB::SQLite& connection, std::int32_t receiverId, std::vector<FB_struct>& rows,
                          std::span<const OverRow> over, std::vector<std::size_t>& addedAt)
{
    // Counts how many rows will actually be written over, capped at the places given. For example,
    // 100 rows with 10 position rows and 70 places give 70, at least 64, so the triggers are held
    // off.
    std::size_t overs = 0;
    for (std::size_t k = 0; k < rows.size() && overs < over.size(); ++k)
        if (!IsPositionObservation(rows[k]))
            ++overs;
    const bool quiet = overs >= RowsOverWithoutTriggers;
    // Lives until the function returns, so the triggers stay off through ChangeRows as well.
    std::optional<MapCounts::TriggersOff> triggersOff;
    if (quiet)
        triggersOff.emplace(connection);
    // With the triggers off, status and range_gated go into the row's own update, because no
    // trigger follows them. With the triggers on, they are left out here and written by id below.
    const std::vector<DB::ColumnDef<FB_struct>>& columns = OverColumns(quiet);
    auto query = connection.GetCachedQuery("update fb set " + DB::ColumnList(columns, " = ?") + " where id = ?");
    map_obs_counts_struct change{0, 0};
    // The ids of each status and range gate.
    std::map<std::pair<std::int32_t, bool>, std::vector<std::int32_t>> byMarks;
    std::size_t taken = 0;
    // A receiver's rows share most of their values: each stays bound from the row before
    // where it is that row's too.
    const FB_struct* before = nullptr;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        FB_struct& fb = rows[k];
        // Position rows, and rows left once the places run out, are inserted by the caller; only
        // their indexes are recorded here.
        if (taken == over.size() || IsPositionObservation(fb)) {
            addedAt.push_back(k);
            continue;
        }
        if (taken > 0)
            query->Rewind();
        for (const DB::ColumnDef<FB_struct>& column : columns)
            if (before && column.same && column.same(*before, fb))
                query->Keep();
            else
                column.bind(*query, fb);
        // Points into rows, which is not resized in this loop, so it stays valid for the next row.
        before = &fb;
        const OverRow& place = over[taken++];
        // The id is bound after every column, matching the trailing "where id = ?".
        query->BindInt(place.id);
        connection.Execute(*query);
        fb.id = place.id;
        if (quiet) {
            // The old row's class is taken off and the new row's added. For example, a place
            // counted Bad rewritten as a Good row gives bad −1 and good +1.
            CountInto(change, place.counted, -1);
            CountInto(change, MapCountClassOf(fb.status, fb.range_gated), 1);
        } else {
            // Grouped by status and range gate, so one statement per pair marks many rows and the
            // trigger counts them.
            byMarks[{static_cast<std::int32_t>(fb.status), fb.range_gated}].push_back(fb.id);
        }
    }
    // Also called with no triggers held off; change is then still zero.
    MapCounts::ChangeRows(connection, receiverId, change);
    // The ids are this program's own numbers, written into the statement's text.
    for (const auto& [marks, ids] : byMarks) {
        std::string sql = "update fb set status = " + std::to_string(marks.first) +
                          ", range_gated = " + (marks.second ? "1" : "0") + " where id in (";
        for (std::size_t j = 0; j < ids.size(); ++j)
            sql += (j > 0 ? "," : "") + std::to_string(ids[j]);
        connection.Execute(sql + ")");
    }
    return taken;
}

}  // namespace

// overTaken is reset first, so it reads 0 when the write refuses or fails before any row is
// written over.
bool RereadRows::AddFBs(receiver_struct& receiver, std::span<const OverRow> over, std::size_t& overTaken)
{
    overTaken = 0;
    return RunWrite([&] {
        // Refused rows write nothing, not even rows written over.
        if (RefuseNonFiniteObservations(receiver, DB::FBDao::Columns(), "observations"))
            return false;
        // Each row takes the receiver's id before any write, over or insert.
        for (FB_struct& fb : receiver.fbs)
            fb.receiver_id = receiver.id;
        // A row written over costs about half of one removed and one added: no index
        // changes. The map's counts follow it (WriteRowsOver).
        std::vector<std::size_t> addedAt;
        if (!over.empty()) {
            overTaken = WriteRowsOver(*database_->GetConnection(), receiver.id, receiver.fbs, over, addedAt);
            // Every row went over an earlier one, so nothing is left to insert.
            if (addedAt.empty())
                return true;
        }
        // The rows added, in their order.
        std::vector<FB_struct> added;
        // With no rows over, addedAt is empty and the whole receiver.fbs is inserted in place.
        std::vector<FB_struct>& adding = over.empty() ? receiver.fbs : added;
        for (const std::size_t k : addedAt)
            added.push_back(std::move(receiver.fbs[k]));
        const bool ok = database_->FB->InsertAll(adding);
        // Counted from the rows as inserted, but added to the map only when the insert succeeded,
        // since no trigger counts inserts.
        const map_obs_counts_struct counts = MapObservationCounts(adding);
        for (std::size_t j = 0; j < addedAt.size(); ++j)
            receiver.fbs[addedAt[j]] = std::move(added[j]);
        if (ok) {
            MapCounts::AddRows(*database_->GetConnection(), receiver.id, counts);
            return true;
        }
        Errors.push_back("Unable to write FBs for receiver " + Label(receiver) + Because(*database_->FB));
        return false;
    });
}

namespace {

// "select id, receiver_id, <columns> from <table>"
std::string SelectObservationColumns(const std::vector<DB::ColumnDef<FB_struct>>& columns, const char* table)
{
    // The column order must match VisitObservationRows: id at 0, receiver_id at 1, then the given
    // columns from 2.
    return "select id, receiver_id, " + DB::ColumnList(columns) + " from " + table;
}

void VisitObservationRows(DB::SQLite& connection, const std::string& sql, const DB::SQLiteBindings& values,
                          const std::vector<DB::ColumnDef<FB_struct>>& columns,
                          const RereadRows::ObservationRowVisitor& visit)
{
    // One row object is reused for every visit, so fields outside the column list keep what
    // earlier rows left in them.
    FB_struct fb;
    connection.VisitCachedRows(sql, values, [&](const DB::SQLiteResult& row) {
        fb.id = row.GetInt(0);
        // A null receiver reads as 0.
        fb.receiver_id = row.IsNull(1) ? 0 : row.GetInt(1);
        int position = 2;
        for (const DB::ColumnDef<FB_struct>& column : columns)
            column.read(row, position++, fb);
        visit(fb);
    });
}

}  // namespace

bool RereadRows::VisitReceiverObservations(std::int32_t receiverId, std::int32_t fileId,
                                           const std::vector<DB::ColumnDef<FB_struct>>& columns,
                                           const ObservationRowVisitor& visit)
{
    return RunRead([&] {
        DB::SQLite& connection = *database_->GetConnection();
        // Position rows are never visited here.
        const std::string sql = SelectObservationColumns(columns, "fb") + " where receiver_id = ? and " + DB::NotPositionRowSql();
        // Through the receiver's index alone: offered the file's too, the planner may take it
        // and pass every row of the file for each receiver.
        if (fileId < 0)
            VisitObservationRows(connection, sql, {receiverId}, columns, visit);
        else
            VisitObservationRows(connection, sql + " and +file_id = ?", {receiverId, fileId}, columns, visit);
        return true;
    });
}

bool RereadRows::VisitReceiverObservationsWithStatus(std::int32_t receiverId, std::int32_t fileId,
                                                     ObservationStatus status,
                                                     const std::vector<DB::ColumnDef<FB_struct>>& columns,
                                                     const ObservationRowVisitor& visit)
{
    return RunRead([&] {
        // The status as a number of the text, so that the rejects' own index serves it.
        VisitObservationRows(*database_->GetConnection(),
                             SelectObservationColumns(columns, "fb") +
                                 " where receiver_id = ? and status = " +
                                 std::to_string(static_cast<std::int32_t>(status)) +
                                 " and " + DB::NotPositionRowSql() + " and +file_id = ?",
                             {receiverId, fileId}, columns, visit);
        return true;
    });
}

bool RereadRows::VisitFileObservationsWithStatus(std::int32_t fileId, ObservationStatus status, std::int64_t after,
                                                 std::int64_t upTo,
                                                 const std::vector<DB::ColumnDef<FB_struct>>& columns,
                                                 const ObservationRowVisitor& visit)
{
    return RunRead([&] {
        VisitObservationRows(*database_->GetConnection(),
                             SelectObservationColumns(columns, "fb") + " where file_id = ? and id > ? and id <= ? and status = " +
                                 std::to_string(static_cast<std::int32_t>(status)) + " and " + DB::NotPositionRowSql(),
                             {fileId, static_cast<long long>(after),
                              static_cast<long long>(upTo > 0 ? upTo : std::numeric_limits<std::int64_t>::max())},
                             columns, visit);
        return true;
    });
}

bool RereadRows::VisitFileObservationValues(std::int32_t fileId, std::int32_t afterId, std::int32_t limit,
                                            const std::vector<std::string>& columns, const StoredRowVisitor& visit)
{
    // With INT32_MAX as beforeId, only ids below that value are visited.
    return VisitFileObservationValues(fileId, afterId, std::numeric_limits<std::int32_t>::max(), limit, columns,
                                      visit);
}

namespace {

// "select id, receiver_id, file_index, <columns> from fb <condition>", each row visited.
void VisitObservationValues(DB::SQLite& connection, const std::vector<std::string>& columns,
                            const std::string& condition, const DB::SQLiteBindings& values,
                            const RereadRows::StoredRowVisitor& visit)
{
    std::string sql = "select id, receiver_id, file_index";
    for (const std::string& column : columns)
        sql += ", " + column;
    connection.VisitCachedRows(sql + " from fb " + condition, values, visit);
}

}  // namespace

bool RereadRows::VisitFileObservationValues(std::int32_t fileId, std::int32_t afterId, std::int32_t beforeId,
                                            std::int32_t limit, const std::vector<std::string>& columns,
                                            const StoredRowVisitor& visit)
{
    return RunRead([&] {
        VisitObservationValues(*database_->GetConnection(), columns,
                               "where file_id = ? and id > ? and id < ? and " + DB::NotPositionRowSql() + " order by id limit ?",
                               {fileId, afterId, beforeId, limit}, visit);
        return true;
    });
}

bool RereadRows::VisitFileRangeObservationValues(std::int32_t fileId, std::int32_t afterId, std::int32_t beforeId,
                                                 const std::vector<std::string>& columns,
                                                 const StoredRowVisitor& visit)
{
    return RunRead([&] {
        VisitObservationValues(*database_->GetConnection(), columns,
                               "where id > ? and id < ? and +file_id = ? and " + DB::NotPositionRowSql() + " order by id",
                               {afterId, beforeId, fileId}, visit);
        return true;
    });
}

bool RereadRows::VisitReceiverFileObservationValues(std::int32_t receiverId, std::int32_t fileId, std::int32_t upToId,
                                                    const std::vector<std::string>& columns,
                                                    const StoredRowVisitor& visit)
{
    return RunRead([&] {
        // Through the receiver's index alone (VisitReceiverObservations).
        VisitObservationValues(*database_->GetConnection(), columns,
                               "where receiver_id = ? and +file_id = ? and id <= ? and " + DB::NotPositionRowSql() + " order by id",
                               {receiverId, fileId, upToId}, visit);
        return true;
    });
}

bool RereadRows::DeleteReceiverFileRows(std::int32_t receiverId, std::int32_t fileId, std::int32_t upToId)
{
    return RunWrite([&] {
        // Deletes only rows up to upToId; the map's counts are taken off by the delete triggers.
        database_->GetConnection()->Query(
            "delete from fb where receiver_id = ? and +file_id = ? and id <= ? and " + DB::NotPositionRowSql(),
            DB::SQLiteFilter("", {receiverId, fileId, upToId}));
        return true;
    });
}

bool RereadRows::ReceiverFileRows(std::int32_t receiverId, std::int32_t fileId, std::int32_t upToId,
                                  std::vector<OverRow>& rows)
{
    rows.clear();
    return RunRead([&] {
        // Query answers the first row, or nothing when no row matches, hence the check before the
        // do-while.
        auto found = database_->GetConnection()->Query(
            "select id, status, range_gated from fb where receiver_id = ? and +file_id = ? and id <= ? and " +
                DB::NotPositionRowSql() + " order by id",
            DB::SQLiteFilter("", {receiverId, fileId, upToId}));
        if (found)
            do {
                // Each row keeps its id with the class it was counted in, for WriteRowsOver to
                // take off when it writes over it.
                rows.push_back({found->GetInt(0), MapCountClassOf(static_cast<ObservationStatus>(found->GetInt(1)),
                                                                  found->GetInt64(2) > 0)});
            } while (found->Next());
        return true;
    });
}

std::int64_t RereadRows::LastAddedRowId()
{
    // Answers 0 when the database is closed; otherwise the connection's most recent insert,
    // whatever table it went into.
    return IsOpen() ? sqlite3_last_insert_rowid(database_->GetConnection()->Handle()) : 0;
}

bool RereadRows::CountFileRowsWithoutIndex(std::int32_t fileId, std::int64_t& count)
{
    // Ids 0 and INT32_MAX bound the range exclusively, which covers every positive id below
    // INT32_MAX.
    return CountFileRowsWithoutIndex(fileId, 0, std::numeric_limits<std::int32_t>::max(), count);
}

bool RereadRows::CountFileRowsWithoutIndex(std::int32_t fileId, std::int32_t afterId, std::int32_t beforeId,
                                           std::int64_t& count)
{
    count = 0;
    return RunRead([&] {
        count = database_->GetConnection()->ExecuteScalar(
            "select count(*) from fb where file_id = ? and id > ? and id < ? and file_index < 0 and " +
                DB::NotPositionRowSql(),
            {fileId, afterId, beforeId});
        return true;
    });
}

bool RereadRows::SetObservationFileIndexes(std::span<const ObservationFileIndex> rows)
{
    return RunWrite([&] {
        DB::SQLite& connection = *database_->GetConnection();
        // One cached statement, reset and rebound for each row after the first.
        auto query = connection.GetCachedQuery("update fb set file_index = ? where id = ?");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i > 0)
                query->Reset();
            query->BindInt(rows[i].fileIndex);
            query->BindInt(rows[i].id);
            connection.Execute(*query);
        }
        return true;
    });
}

bool RereadRows::DeleteObservationRows(std::span<const std::int32_t> ids)
{
    return RunWrite([&] {
        DB::SQLite& connection = *database_->GetConnection();
        // Ids are whole numbers, unique to a row: a run first..last names those rows alone.
        auto query = connection.GetCachedQuery("delete from fb where id between ? and ?");
        bool first = true;
        for (std::size_t k = 0; k < ids.size();) {
            std::size_t end = k + 1;
            // The check against INT32_MAX keeps ids[end − 1] + 1 from overflowing.
            while (end < ids.size() && ids[end - 1] < std::numeric_limits<std::int32_t>::max() &&
                   ids[end] == ids[end - 1] + 1)
                ++end;
            if (!first)
                query->Reset();
            first = false;
            query->BindInt(ids[k]);
            query->BindInt(ids[end - 1]);
            connection.Execute(*query);
            k = end;
        }
        return true;
    });
}


// Only type, day and time are read; every other field is as a new row has it. The rows are those
// of every receiver at the point's linenum and num.
std::vector<FB_struct> PointDatingRows(DB::SQLite& connection, std::pair<double, double> point)
{
    std::vector<FB_struct> rows;
    if (auto row = connection.Query("select fb.type, fb.day, fb.time from fb join receiver r on r.id = fb.receiver_id",
                                    DB::SQLiteFilter(" where r.linenum = ? and r.num = ?", {point.first, point.second})))
        do {
            FB_struct& fb = rows.emplace_back();
            fb.type = row->GetChar(0);
            fb.day = row->GetInt(1);
            fb.time = row->GetDouble(2);
        } while (row->Next());
    return rows;
}

namespace KeptMarkRows {

namespace {

constexpr const char* Table = "kept_mark";

}  // namespace

// One of an earlier version lacks the mark's file and copies, and its marks go to any row of
// their identity, as they did.
void MakeTable(DB::SQLite& connection)
{
    connection.Execute(std::string("create table if not exists ") + Table +
                       " (id integer primary key, linenum real, num real, s_line_name text, s_id_name text,"
                       " s_index_name text, day integer, time real, type integer, observed real, status integer,"
                       " file_id integer not null default -1, copies text not null default '')");
    for (const auto& [name, declaration] : {std::pair<std::string, std::string>{"file_id", "integer not null default -1"},
                                            {"copies", "text not null default ''"}})
        if (connection.ExecuteScalar("select count(*) from pragma_table_info(?) where name = ?",
                                     {std::string(Table), name}) == 0)
            connection.Execute(std::string("alter table ") + Table + " add column " + name + " " + declaration);
}

bool HasTable(DB::SQLite& connection)
{
    return connection.HasTable(Table);
}

std::vector<std::int32_t> ReceiversAt(DB::SQLite& connection, std::pair<double, double> point)
{
    std::vector<std::int32_t> receivers;
    // Several receivers can share a point; every one is returned.
    connection.VisitCachedRows("select id from receiver where linenum = ? and num = ?", {point.first, point.second},
                               [&](const DB::SQLiteResult& row) { receivers.push_back(row.GetInt(0)); });
    return receivers;
}

std::optional<std::pair<double, double>> PointOf(DB::SQLite& connection, std::int32_t receiverId)
{
    // Empty when no receiver has this id.
    auto at = connection.Query("select linenum, num from receiver where id = ?", DB::SQLiteFilter("", {receiverId}));
    if (!at)
        return std::nullopt;
    return std::pair<double, double>{at->GetDouble(0), at->GetDouble(1)};
}

void AddMark(DB::SQLite& connection, std::pair<double, double> point, const FB_struct& fb, const std::string& copies)
{
    auto insert = connection.GetCachedQuery(
        std::string("insert into ") + Table +
        " (linenum, num, s_line_name, s_id_name, s_index_name, day, time, type, observed, status, file_id, copies)"
        " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The cached statement may still hold the last call's bindings, so it is reset before binding.
    // The binds follow the column list's order.
    insert->Reset();
    insert->Bind(point.first);
    insert->Bind(point.second);
    insert->Bind(fb.s_line_name.str());
    insert->Bind(fb.s_id_name.str());
    insert->Bind(fb.s_index_name.str());
    insert->Bind(fb.day);
    insert->Bind(fb.time);
    insert->Bind(fb.type);
    insert->Bind(fb.observed);
    insert->Bind(static_cast<std::int32_t>(fb.status));
    insert->Bind(fb.file_id);
    insert->Bind(copies);
    connection.Execute(*insert);
}

std::vector<KeptMarkRow> ReadMarks(DB::SQLite& connection)
{
    std::vector<KeptMarkRow> marks;
    // In id order, that is, the order the marks were added.
    if (auto rows = connection.Query(
            std::string("select id, linenum, num, s_line_name, s_id_name, s_index_name, day, time, type, observed,"
                        " status, file_id, copies from ") +
            Table + " order by id")) {
        do {
            KeptMarkRow& k = marks.emplace_back();
            k.id = rows->GetInt64(0);
            k.point = {rows->GetDouble(1), rows->GetDouble(2)};
            k.row.s_line_name = rows->GetText(3);
            k.row.s_id_name = rows->GetText(4);
            k.row.s_index_name = rows->GetText(5);
            k.row.day = rows->GetInt(6);
            k.row.time = rows->GetDouble(7);
            k.row.type = rows->GetChar(8);
            k.row.observed = rows->GetDouble(9);
            k.row.status = static_cast<ObservationStatus>(rows->GetInt(10));
            k.file = rows->GetInt(11);
            k.copies = rows->GetText(12);
        } while (rows->Next());
    }
    return marks;
}

void SetObservationStatus(DB::SQLite& connection, std::int32_t observationId, ObservationStatus status)
{
    // Changes only the status; any change in the map's counts is left to the triggers.
    auto mark = connection.GetCachedQuery("update fb set status = ? where id = ?");
    mark->Reset();
    mark->Bind(static_cast<std::int32_t>(status));
    mark->Bind(observationId);
    connection.Execute(*mark);
}

void DropMark(DB::SQLite& connection, std::int64_t id)
{
    auto drop = connection.GetCachedQuery(std::string("delete from ") + Table + " where id = ?");
    drop->Reset();
    drop->Bind(id);
    connection.Execute(*drop);
}

}  // namespace KeptMarkRows

/*
 * Stores, reads, drops and re-dates the splits kept in the kept_split table, each held by point
 * (linenum, num), index and start day and time. KeepSplits copies a receiver's split fields into
 * the table before the receiver is removed, creating the table at the first receiver that has a
 * split. ReadKeptSplits gives the rows back grouped by point, DropKeptSplits deletes those given
 * back by id, and DateKeptSplits rewrites their days for a new year length. All of them use the
 * DBManager's SQLite connection; KeepSplits, ReadKeptSplits and DropKeptSplits add a failure to
 * manager.Errors and answer false.
 */
#include "import/reread/Keptsplits.h"

#include <string>

#include "database/Rereadrows.h"
#include "model/Recordsearch.h"

namespace Reread {

namespace {

// Every statement here is built from this name; the table exists only once KeepSplits has stored a
// split.
constexpr const char* Table = "kept_split";

bool HasTable(DB::SQLite& connection)
{
    return connection.HasTable(Table);
}

}  // namespace

bool KeepSplits(DBManager& manager, std::span<const std::int32_t> receiverIds)
{
    // An empty list succeeds without touching the database, even when none is open.
    if (receiverIds.empty())
        return true;
    if (!manager.IsOpen())
        return false;
    try {
        DB::SQLite& connection = *manager.GetDatabase()->GetConnection();
        // made limits the create statement to once per call, and only when some id has a split.
        bool made = false;
        // Each id is looked up on its own; an id with no row, or whose split_day is negative, is
        // skipped.
        for (const std::int32_t id : receiverIds) {
            auto rows = connection.Query(
                "select linenum, num, sps_index, split_day, split_time from receiver where id = ? and split_day >= 0",
                DB::SQLiteFilter("", {id}));
            if (!rows)
                continue;
            const double linenum = rows->GetDouble(0);
            const double num = rows->GetDouble(1);
            const std::int32_t index = rows->GetInt(2);
            const std::int32_t day = rows->GetInt(3);
            const double time = rows->GetDouble(4);
            // The result is released before the create, delete and insert statements run on the
            // same connection.
            rows.reset();
            if (!made) {
                // Most removals are of indexes no split made: the table only once one is.
                connection.Execute(std::string("create table if not exists ") + Table +
                                   " (id integer primary key, linenum real not null, num real not null,"
                                   " sps_index integer not null, split_day integer not null, split_time real not null)");
                made = true;
            }
            // Deleting by point and index first keeps one row per pair: a receiver at linenum 100,
            // num 205, index 2 kept again replaces the earlier row rather than adding a second.
            connection.Query(std::string("delete from ") + Table + " where linenum = ? and num = ? and sps_index = ?",
                             DB::SQLiteFilter("", {linenum, num, index}));
            connection.Query(std::string("insert into ") + Table +
                                 " (linenum, num, sps_index, split_day, split_time) values (?, ?, ?, ?, ?)",
                             DB::SQLiteFilter("", {linenum, num, index, day, time}));
        }
    } catch (const std::exception& e) {
        // The first failing id stops the loop; the message joins manager.Errors and false tells
        // the caller.
        manager.Errors.push_back(std::string("Unable to keep the splits of the indexes left without observations: ") +
                                 e.what());
        return false;
    }
    return true;
}

bool HoldsSplits(DBManager& manager)
{
    // Without a database nothing is stored, or split.
    if (!manager.IsOpen())
        return false;
    try {
        DB::SQLite& connection = *manager.GetDatabase()->GetConnection();
        // Either source counts: a receiver row with split_day >= 0, or any row of the kept table,
        // which is looked for only when the table exists.
        return connection.ExecuteScalar("select exists (select 1 from receiver where split_day >= 0)") != 0 ||
               (HasTable(connection) &&
                connection.ExecuteScalar(std::string("select exists (select 1 from ") + Table + ")") != 0);
    } catch (const std::exception&) {
        // A database error answers true, so the caller takes the way that handles splits.
        return true;
    }
}

bool ReadKeptSplits(DBManager& manager, std::map<Point, std::vector<KeptSplit>>& splits)
{
    // The map is emptied first, so a closed database or a missing table leaves it empty.
    splits.clear();
    if (!manager.IsOpen())
        return false;
    try {
        DB::SQLite& connection = *manager.GetDatabase()->GetConnection();
        // Most projects never lose a split index: one look at the schema.
        if (!HasTable(connection))
            return true;
        // Ordered by id, each point's vector holds its splits in the order they were inserted;
        // linenum and num become the Point key.
        if (auto rows = connection.Query(std::string("select id, linenum, num, sps_index, split_day, split_time from ") +
                                         Table + " order by id")) {
            do {
                KeptSplit k;
                k.id = rows->GetInt64(0);
                k.index = rows->GetInt(3);
                // The start pairs split_day with split_time; the id is kept so DropKeptSplits can
                // delete the row later.
                k.start = {rows->GetInt(4), rows->GetDouble(5)};
                splits[{rows->GetDouble(1), rows->GetDouble(2)}].push_back(k);
            } while (rows->Next());
        }
    } catch (const std::exception& e) {
        manager.Errors.push_back(std::string("Unable to read the kept splits: ") + e.what());
        return false;
    }
    return true;
}

bool DropKeptSplits(DBManager& manager, std::span<const std::int64_t> ids)
{
    if (ids.empty())
        return true;
    if (!manager.IsOpen())
        return false;
    try {
        DB::SQLite& connection = *manager.GetDatabase()->GetConnection();
        // The delete is prepared once and reset and rebound for each id; an id without a row
        // deletes nothing.
        auto drop = connection.GetCachedQuery(std::string("delete from ") + Table + " where id = ?");
        for (const std::int64_t id : ids) {
            drop->Reset();
            drop->Bind(id);
            connection.Execute(*drop);
        }
    } catch (const std::exception& e) {
        manager.Errors.push_back(std::string("Unable to drop the splits given back: ") + e.what());
        return false;
    }
    return true;
}

void DateKeptSplits(DB::SQLite& connection, std::int32_t from, std::int32_t to)
{
    if (!HasTable(connection))
        return;
    struct Start {
        std::int64_t id = 0;
        std::int32_t day = 0;
    };
    std::map<Point, std::vector<Start>> starts;
    // All starts are read and grouped by point before any update runs.
    if (auto rows = connection.Query(std::string("select id, linenum, num, split_day from ") + Table))
        do
            starts[{rows->GetDouble(1), rows->GetDouble(2)}].push_back({rows->GetInt64(0), rows->GetInt(3)});
        while (rows->Next());
    for (auto& [point, kept] : starts) {
        // The year end is placed as for a receiver of the point: from the days its rows hold.
        std::vector<FB_struct> rows = PointDatingRows(connection, point);
        // RedateObservationDays gets pointers into kept, so it rewrites each Start's day in place;
        // kept must not grow between here and the updates.
        std::vector<std::int32_t*> days;
        for (Start& start : kept)
            days.push_back(&start.day);
        RedateObservationDays(rows, from, to, days);
        // Each new day is written back by id; an exception is not caught and reaches the caller.
        for (const Start& start : kept)
            connection.Query(std::string("update ") + Table + " set split_day = ? where id = ?",
                             DB::SQLiteFilter("", {start.day, start.id}));
    }
}

}  // namespace Reread

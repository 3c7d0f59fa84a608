// The digests of runs of a data file's stored rows (FileRowBlock), kept beside the rows in a
// table of their own, and what the rows of a run hold now.
#include <algorithm>

#include "database/Filerowblocks.h"

#include "database/Rereadrows.h"
#include "database/Dbmanagersteps.h"
#include "database/Tessordbdao.h"
#include "framework/db/Sqlitewrapper.h"

namespace FileRowBlocks {

// Returns at once when the table exists, so an existing database opens no write transaction.
// Otherwise the table and its file_id index are made and committed together, and the if-not-exists
// clauses let a concurrent creator finish first without an error. Deleting or renumbering a file
// row cascades to its blocks.
void AddTable(DB::SQLite& connection)
{
    if (connection.HasTable(Table))
        return;
    DB::SQLiteTransaction transaction(connection);
    // Another connection may be adding it at the same time.
    connection.Execute("create table if not exists " + std::string(Table) + " (file_id integer not null references " +
                       std::string(DB::FileDao::Name) +
                       "(id) on update cascade on delete cascade, linenum real not null, num real not null,"
                       " sps_index integer not null, rows integer not null, digest integer not null,"
                       " first_id integer not null, last_id integer not null, span integer not null)");
    connection.Execute("create index if not exists " + std::string(Table) + "_file_id_idx on " + std::string(Table) +
                       " (file_id)");
    transaction.Commit();
}

// This reads the rows' current files, so it only has an effect before the position rows change
// file. Example: receiver 7 has position rows in files 3 and 5, and fileId is 5. The blocks of
// file 3 go, and so do those of file 5, because a row outside 5 exists. When every such row
// already lies in 5, nothing is deleted.
void DropForMovedPositions(DB::SQLite& connection, std::int32_t receiverId, std::int32_t fileId)
{
    connection.Query(std::string("delete from ") + Table +
                         " where file_id in (select file_id from fb where receiver_id = ? and " + DB::PositionRowSql() +
                         " and file_id <> ? union select ? where exists (select 1 from fb where receiver_id = ? and " +
                         DB::PositionRowSql() + " and file_id <> ?))",
                     DB::SQLiteFilter("", {receiverId, fileId, fileId, receiverId, fileId}));
}

}  // namespace FileRowBlocks

bool RereadRows::ReadFileRowBlocks(std::int32_t fileId, std::vector<FileRowBlock>& blocks)
{
    // Cleared before the read, so a closed database or a failure leaves no stale blocks. A
    // database without the table yields none and succeeds.
    blocks.clear();
    return RunRead([&] {
        DB::SQLite& connection = *database_->GetConnection();
        const std::string table = FileRowBlocks::Table;
        if (!connection.HasTable(table))
            return true;
        auto rows = connection.Query("select linenum, num, sps_index, rows, digest, first_id, last_id, span from " +
                                         table + " where file_id = ?",
                                     DB::SQLiteFilter("", {fileId}));
        if (rows)
            do {
                FileRowBlock& b = blocks.emplace_back();
                b.linenum = rows->GetDouble(0);
                b.num = rows->GetDouble(1);
                b.index = rows->GetInt(2);
                b.rows = rows->GetInt64(3);
                // SQLite integers are signed. The write casts the digest to int64 and this casts
                // it back, so all 64 bits survive a digest above INT64_MAX, which is stored as a
                // negative number.
                b.digest = static_cast<std::uint64_t>(rows->GetInt64(4));
                b.firstId = rows->GetInt(5);
                b.lastId = rows->GetInt(6);
                b.span = rows->GetInt64(7);
            } while (rows->Next());
        return true;
    });
}

bool RereadRows::WriteFileRowBlocks(std::int32_t fileId, std::span<const FileRowBlock> blocks)
{
    // Appends, so blocks already stored for fileId stay. An empty span writes nothing and
    // succeeds. An exception from any insert reaches RunWrite, which rolls back every row of this
    // call.
    return RunWrite([&] {
        DB::SQLite& connection = *database_->GetConnection();
        auto query = connection.GetCachedQuery(std::string("insert into ") + FileRowBlocks::Table +
                                               " (file_id, linenum, num, sps_index, rows, digest, first_id, last_id,"
                                               " span) values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        bool first = true;
        for (const FileRowBlock& b : blocks) {
            // Each row after the first resets the statement so that it can run again with new
            // bindings.
            if (!first)
                query->Reset();
            first = false;
            query->BindInt(fileId);
            query->BindDouble(b.linenum);
            query->BindDouble(b.num);
            query->BindInt(b.index);
            query->BindInt64(b.rows);
            query->BindInt64(static_cast<std::int64_t>(b.digest));
            query->BindInt(b.firstId);
            query->BindInt(b.lastId);
            query->BindInt64(b.span);
            connection.Execute(*query);
        }
        return true;
    });
}

bool RereadRows::DeleteFileRowBlocks(std::int32_t fileId)
{
    return RunWrite([&] {
        database_->GetConnection()->Query(std::string("delete from ") + FileRowBlocks::Table +
                                              " where file_id = ?",
                                          DB::SQLiteFilter("", {fileId}));
        return true;
    });
}

bool RereadRows::ReadFileRowRanges(std::int32_t fileId,
                                   std::span<const std::pair<std::int32_t, std::int32_t>> ranges,
                                   std::vector<FileRowRange>& held, FileRowCounts* counts)
{
    // There is one zeroed result per range whatever follows. Ranges are inclusive id intervals,
    // and the sweep in take expects them ordered by their first id.
    held.assign(ranges.size(), FileRowRange());
    if (counts)
        counts->byReceiver.clear();
    if (ranges.empty() && !counts)
        return IsOpen();
    // With counts, the read window runs from id 0 to counts->upToId so that the counts see every
    // row. Without counts, it runs from the first range's start to the greatest end.
    std::int32_t first = 0;
    std::int32_t last = counts ? counts->upToId : 0;
    if (!counts) {
        first = ranges.front().first;
        for (const auto& range : ranges)
            last = std::max(last, range.second);
    }
    // The ranges' ids, where they cover most of those between them, are read along the table;
    // the rest through the file's index, which looks each row up.
    std::int32_t alongFirst = 1;
    std::int32_t alongLast = 0;
    if (!ranges.empty()) {
        std::int64_t covered = 0;
        std::int32_t end = ranges.front().first;
        for (const auto& range : ranges) {
            covered += static_cast<std::int64_t>(range.second) - range.first + 1;
            end = std::max(end, range.second);
        }
        // Example: ranges 100 to 199 and 300 to 349 cover 150 of the 250 ids from 100 to 349, at
        // least half, so 100 to 349 is read along the table. Ranges 100 to 109 and 900 to 909
        // cover only 20 of 810 and go through the index. The empty window 1 to 0 left in that case
        // sends everything through the index.
        if (covered * 2 >= static_cast<std::int64_t>(end) - ranges.front().first + 1) {
            alongFirst = std::max(first, ranges.front().first);
            alongLast = std::min(last, end);
        }
    }
    return RunRead([&] {
        DB::SQLite& connection = *database_->GetConnection();
        std::size_t next = 0;
        std::vector<std::size_t> open;  // the ranges that hold the row
        // Rows come mostly receiver by receiver: counted by runs.
        std::int32_t runOf = 0;
        std::int64_t run = 0;
        // Runs once per row in increasing id order. Ranges that ended before the id leave open and
        // ranges starting at or before it join, so each range sees exactly its own ids, even where
        // ranges overlap.
        const auto take = [&](const DB::SQLiteResult& row) {
            const std::int32_t id = row.GetInt(0);
            std::erase_if(open, [&](std::size_t k) { return ranges[k].second < id; });
            for (; next < ranges.size() && ranges[next].first <= id; ++next)
                if (ranges[next].second >= id)
                    open.push_back(next);
            const std::int32_t receiver = row.GetInt(1);
            // The position observations' indexes are not the file's.
            const bool observation = row.GetInt(3) == 0;
            if (counts && observation) {
                // A change of receiver closes the run into its total, so consecutive rows of one
                // receiver touch the map only once.
                if (run > 0 && receiver != runOf) {
                    counts->byReceiver[runOf] += run;
                    run = 0;
                }
                runOf = receiver;
                ++run;
            }
            const std::int32_t index = row.GetInt(2);
            for (const std::size_t k : open) {
                FileRowRange& range = held[k];
                ++range.rows;
                if (std::find(range.receivers.begin(), range.receivers.end(), receiver) == range.receivers.end())
                    range.receivers.push_back(receiver);
                if (!observation)
                    continue;
                if (std::find(range.holders.begin(), range.holders.end(), receiver) == range.holders.end())
                    range.holders.push_back(receiver);
                // The first observation sets both bounds and later ones widen them: indexes 5, 2
                // and 9 give 2 and 9.
                range.lowestIndex = range.observations == 0 ? index : std::min(range.lowestIndex, index);
                range.highestIndex = range.observations == 0 ? index : std::max(range.highestIndex, index);
                ++range.observations;
            }
        };
        // One pass in the order of the ids; the rows between the ranges are passed over.
        // Absent values as the pass takes them, so that a row costs no look at its nulls.
        const std::string select = "select id, coalesce(receiver_id, 0), coalesce(file_index, -1), " +
                                   DB::PositionRowSql() + " from fb where ";
        // An empty interval reads nothing, for example first to alongFirst - 1 when the along
        // window starts at first.
        const auto throughIndex = [&](std::int32_t from, std::int32_t to) {
            if (from <= to)
                connection.VisitCachedRows(select + "file_id = ? and id between ? and ? order by id",
                                           {fileId, from, to}, take);
        };
        if (alongFirst > alongLast) {
            throughIndex(first, last);
        } else {
            // The three reads go in increasing, non-overlapping id order, which the sweep in take
            // relies on.
            throughIndex(first, alongFirst - 1);
            // The unary plus keeps SQLite from using the file_id index, so the id range is scanned
            // along the table's primary key and file_id is checked on each row.
            connection.VisitCachedRows(select + "id between ? and ? and +file_id = ? order by id",
                                       {alongFirst, alongLast, fileId}, take);
            throughIndex(alongLast + 1, last);
        }
        // Flushes the last run, which no change of receiver closed.
        if (counts && run > 0)
            counts->byReceiver[runOf] += run;
        return true;
    });
}

bool RereadRows::ReadReceiverPoints(std::vector<std::tuple<std::int32_t, double, double>>& points)
{
    // Cleared first, so a closed database or a failed read leaves no points.
    points.clear();
    return RunRead([&] {
        auto rows = database_->GetConnection()->Query("select id, linenum, num from receiver", DB::SQLiteFilter());
        if (rows)
            do {
                points.emplace_back(rows->GetInt(0), rows->GetDouble(1), rows->GetDouble(2));
            } while (rows->Next());
        return true;
    });
}

#pragma once
// The digests of runs of a data file's stored rows, kept beside the rows in a table of their
// own: the table, and what a run is and holds. RereadRows reads and writes them
// (Filerowblocks.cpp); a database without the table compares every row.
#include <cstdint>
#include <map>
#include <vector>

namespace DB {
class SQLite;
}

// The digest of a run of a data file's stored rows: those of one receiver key (line, point
// and the file's index) as the file gives them, position observations aside. Their ids lie
// from firstId to lastId, where the file has span rows in all (position observations
// included): a row removed since shows as a smaller span, and no row comes in between, as
// ids only grow.
struct FileRowBlock {
    double linenum = 0.0;
    double num = 0.0;
    std::int32_t index = 0;
    std::int64_t rows = 0;
    std::uint64_t digest = 0;
    std::int32_t firstId = 0;
    std::int32_t lastId = 0;
    std::int64_t span = 0;
};

// What a run of a data file's stored rows holds: its rows, position observations included,
// and its observations alone; the receivers of its rows and those of its observations; the
// least and greatest index the file gave its observations (-1 without observations).
struct FileRowRange {
    std::int64_t rows = 0;
    std::int64_t observations = 0;
    std::vector<std::int32_t> receivers;
    std::vector<std::int32_t> holders;
    std::int32_t lowestIndex = -1;
    std::int32_t highestIndex = -1;
};

// The observations of each receiver (position observations aside) among a data file's rows
// up to an id; a row without a receiver counts under 0.
struct FileRowCounts {
    std::int32_t upToId = 0;
    std::map<std::int32_t, std::int64_t> byReceiver;
};

namespace FileRowBlocks {

inline constexpr const char* Table = "fb_block";

// Makes the table in a database that lacks it, in a transaction of its own. Throws the
// database's exception when it cannot.
void AddTable(DB::SQLite& connection);

// The blocks that a receiver's position observations moving to file fileId no longer
// describe: those of the files they leave and of fileId, whose spans count them.
void DropForMovedPositions(DB::SQLite& connection, std::int32_t receiverId, std::int32_t fileId);

}  // namespace FileRowBlocks

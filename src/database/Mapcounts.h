#pragma once
// The map's counts of each receiver's stored observations, kept beside the receivers in a
// table of their own and changed in the same transaction as the rows they count, so that
// reading them costs the number of receivers, not of observations. Rows go in only through
// DBManager's observation writes, which add what they insert (AddRows); triggers take off
// what any statement deletes or changes (a re-read, a run, a list, an index command, a
// removal), except where a re-read writes many rows over others with the triggers held off
// and changes the counts itself (TriggersOff). A trigger per inserted row would cost a first read some 5 %, where the rows
// it inserts count nothing (read, not yet adjusted). A database without them, or with
// them only in part, gets them made and counted once from its rows.
#include <cstdint>
#include <string>
#include <vector>

#include "model/Tessordefinitions.h"

namespace DB {
class SQLite;
}

namespace MapCounts {

inline constexpr const char* Table = "map_count";

// The statements that make the table and its triggers (each "if not exists").
std::vector<std::string> SchemaStatements();

// Adds the counts of rows just inserted for a receiver.
void AddRows(DB::SQLite& connection, std::int32_t receiverId, const map_obs_counts_struct& counts);
// Adds a change of a receiver's counts, either part negative, as a writer that held the
// triggers off (TriggersOff) found it.
void ChangeRows(DB::SQLite& connection, std::int32_t receiverId, const map_obs_counts_struct& change);
// Sets a receiver's counts to those of all its rows, as a writer that has just written every
// one of them knows them: right whether the triggers counted the write or were held off.
void SetRows(DB::SQLite& connection, std::int32_t receiverId, const map_obs_counts_struct& counts);

// While it lives, no trigger of the connection fires, and the writer changes the counts
// itself (ChangeRows, SetRows). A statement that can fire one keeps a journal of its own:
// writing many rows one statement each, that cost a row as much again. Every prepared
// statement of the connection is prepared again at its next use, both when it begins and
// when it ends, so it pays only around many rows. It leaves the connection as it found it
// (held off already, they stay off); throws when the connection cannot hold them off.
class TriggersOff {
public:
    explicit TriggersOff(DB::SQLite& connection);
    ~TriggersOff();
    TriggersOff(const TriggersOff&) = delete;
    TriggersOff& operator=(const TriggersOff&) = delete;

private:
    DB::SQLite& connection_;
    int found_ = 1;
};

// Holds the connection's triggers off until it closes, for a connection whose every write
// changes the counts itself; a TriggersOff then leaves them off. Throws when it cannot.
void HoldTriggersOff(DB::SQLite& connection);

// Whether the connection's triggers are held off now (a TriggersOff lives, or HoldTriggersOff ran).
bool TriggersHeldOff(DB::SQLite& connection);

// Whether the table and all its triggers are in the database.
bool Present(DB::SQLite& connection);

// Makes what is missing and counts every receiver's rows again, in one transaction. Throws
// the database's exception when it cannot.
void Rebuild(DB::SQLite& connection);

}  // namespace MapCounts

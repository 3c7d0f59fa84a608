#pragma once
// What a re-read of a data file asks of the project database: its stored rows read a part at a
// time, compared, written over and removed by id, the digests of their runs (Filerowblocks.cpp),
// the table aside where its new rows wait (Observationstage.cpp), and the person's marks kept
// of rows that went. Operations run as DBManager's do: one (nested) transaction each, in the
// manager's connection, what failed in its error list.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "database/Dbmanager.h"
#include "database/Filerowblocks.h"
#include "model/Tessordefinitions.h"

// An observation row and the index its data file gives it.
struct ObservationFileIndex {
    std::int32_t id = 0;
    std::int32_t fileIndex = -1;
};

// A stored row that a new row is written over: its id, and the class the map counts it in.
struct OverRow {
    std::int32_t id = 0;
    MapCountClass counted = MapCountClass::None;
};

// The rows that go of a receiver, gathered from the lists that name them, made the rows its
// new rows are written over: in the order of their ids and each once, as two new rows written
// into one place lose the first of them, and what is left after the new rows would remove
// that place again.
void SortOverRowsOnce(std::vector<OverRow>& rows);

class RereadRows {
public:
    explicit RereadRows(DBManager& manager);

    // Adds the receiver's observations as new rows of its (stored) row, leaving the rows
    // it has; the import writes each data file's observations so.
    bool AddFBs(receiver_struct& receiver);
    // The same, where rows `over` of the receiver (none a position observation, each of the
    // file of its observations) go: its observations that are not position ones take their
    // places in order, their content written over theirs, and the others are added; the map
    // counts each row written over as its class given in `over` no longer. The caller
    // removes those of `over` left.
    bool AddFBs(receiver_struct& receiver, std::span<const OverRow> over, std::size_t& overTaken);
    // Stored observations, position ones aside, each read into a record with its row and
    // receiver ids and the given columns: those of a receiver (of one file when fileId is not
    // negative).
    using ObservationRowVisitor = std::function<void(const FB_struct&)>;
    bool VisitReceiverObservations(std::int32_t receiverId, std::int32_t fileId,
                                   const std::vector<DB::ColumnDef<FB_struct>>& columns,
                                   const ObservationRowVisitor& visit);
    // Those of a receiver and a file whose status is status alone, through the receiver's index.
    bool VisitReceiverObservationsWithStatus(std::int32_t receiverId, std::int32_t fileId, ObservationStatus status,
                                             const std::vector<DB::ColumnDef<FB_struct>>& columns,
                                             const ObservationRowVisitor& visit);
    // Those of a file whose status is status alone, of the rows (after, upTo], upTo 0 for all
    // after.
    bool VisitFileObservationsWithStatus(std::int32_t fileId, ObservationStatus status, std::int64_t after,
                                         std::int64_t upTo, const std::vector<DB::ColumnDef<FB_struct>>& columns,
                                         const ObservationRowVisitor& visit);
    // Rows by id, each run of consecutive ids in one statement.
    bool DeleteObservationRows(std::span<const std::int32_t> ids);
    // A file's observations a part at a time, as the database gives them, without making
    // records of them: at most limit of its rows after row afterId, position ones aside, in
    // the order of their ids, each with its id, receiver id, file index and the named columns.
    using StoredRowVisitor = std::function<void(const DB::SQLiteResult&)>;
    bool VisitFileObservationValues(std::int32_t fileId, std::int32_t afterId, std::int32_t limit,
                                    const std::vector<std::string>& columns, const StoredRowVisitor& visit);
    // The same of the rows before row beforeId.
    bool VisitFileObservationValues(std::int32_t fileId, std::int32_t afterId, std::int32_t beforeId,
                                    std::int32_t limit, const std::vector<std::string>& columns,
                                    const StoredRowVisitor& visit);
    // The same of every row between afterId and beforeId, for a range the file's rows fill:
    // read along the table, where the file's index would look each row up.
    bool VisitFileRangeObservationValues(std::int32_t fileId, std::int32_t afterId, std::int32_t beforeId,
                                         const std::vector<std::string>& columns, const StoredRowVisitor& visit);
    // Those of one receiver, up to row upToId, in the order of their ids.
    bool VisitReceiverFileObservationValues(std::int32_t receiverId, std::int32_t fileId, std::int32_t upToId,
                                            const std::vector<std::string>& columns, const StoredRowVisitor& visit);
    // A receiver's rows of a file up to row upToId, position observations aside, in one statement.
    bool DeleteReceiverFileRows(std::int32_t receiverId, std::int32_t fileId, std::int32_t upToId);
    // Those rows, in the order of their ids.
    bool ReceiverFileRows(std::int32_t receiverId, std::int32_t fileId, std::int32_t upToId,
                          std::vector<OverRow>& rows);
    // The digests of runs of the file's rows; none from a database without them.
    bool ReadFileRowBlocks(std::int32_t fileId, std::vector<FileRowBlock>& blocks);
    // Stored beside those the file has (in the caller's transaction).
    bool WriteFileRowBlocks(std::int32_t fileId, std::span<const FileRowBlock> blocks);
    // The file's, dropped.
    bool DeleteFileRowBlocks(std::int32_t fileId);
    // What the file's rows hold in each range of ids (first, last), the ranges in the order
    // of their first ids: one pass over the rows from the first range to the last; with
    // counts, over every row of the file up to counts->upToId, which it counts.
    bool ReadFileRowRanges(std::int32_t fileId, std::span<const std::pair<std::int32_t, std::int32_t>> ranges,
                           std::vector<FileRowRange>& held, FileRowCounts* counts = nullptr);
    // Every stored receiver's id with its line and point.
    bool ReadReceiverPoints(std::vector<std::tuple<std::int32_t, double, double>>& points);
    // The id of the last row this connection added.
    std::int64_t LastAddedRowId();
    // The number of its observations, position ones aside, stored before the file's index was kept.
    bool CountFileRowsWithoutIndex(std::int32_t fileId, std::int64_t& count);
    // The same of its rows after row afterId and before row beforeId.
    bool CountFileRowsWithoutIndex(std::int32_t fileId, std::int32_t afterId, std::int32_t beforeId,
                                   std::int64_t& count);
    // Each row takes the index its data file gives it.
    bool SetObservationFileIndexes(std::span<const ObservationFileIndex> rows);
    // Observations held aside in this connection's own table, by group, until the import
    // knows where they go; no other connection sees them, and they go with the connection.
    bool OpenObservationStage();
    // rows, when given, gets each observation's row in the table, to take it back by.
    bool StageObservations(std::int32_t group, std::span<const FB_struct> observations,
                           std::vector<std::int64_t>* rows = nullptr);
    bool UnstageObservations(std::span<const std::int64_t> rows);
    bool ReadStagedObservations(std::int32_t group, std::vector<FB_struct>& observations);
    // Closed, and the connection's temporary storage back in memory, also where it did not
    // open whole; inside a transaction the storage goes back once the transaction ends.
    void CloseObservationStage();

private:
    // As DBManager's operations run (Dbmanagersteps.h).
    template <typename Body>
    bool RunWrite(Body body);
    template <typename Body>
    bool RunRead(Body body);
    bool IsOpen() const { return manager_.IsOpen(); }
    bool RefuseNonFiniteObservations(const receiver_struct& receiver,
                                     const std::vector<DB::ColumnDef<FB_struct>>& columns, const char* what);
    void ResetTempStore();

    DBManager& manager_;
    std::unique_ptr<DB::TessorDB>& database_;
    std::vector<std::string>& Errors;
    bool& tempStoreResetPending_;
};

// The type, day and time of every row of the receivers at a point, every index's: what
// places the year's end for a split of the point when the start year changes.
std::vector<FB_struct> PointDatingRows(DB::SQLite& connection, std::pair<double, double> point);

// The person's marks on observations that a re-read removed, kept by point and identity in a
// table of their own until rows of that identity come back. Each raises the database's
// exception when it cannot.
namespace KeptMarkRows {

// A mark as kept: the point, the row's identity and mark, the file whose row carried it (-1
// when kept by an earlier version) and the copies of it the point held in other files.
struct KeptMarkRow {
    std::int64_t id = 0;
    std::pair<double, double> point;
    FB_struct row;
    std::int32_t file = -1;
    std::string copies;
};

// The table, made or brought up to date.
void MakeTable(DB::SQLite& connection);
bool HasTable(DB::SQLite& connection);
// The receivers stored at a point.
std::vector<std::int32_t> ReceiversAt(DB::SQLite& connection, std::pair<double, double> point);
// The point of a stored receiver; none when it is not stored.
std::optional<std::pair<double, double>> PointOf(DB::SQLite& connection, std::int32_t receiverId);
void AddMark(DB::SQLite& connection, std::pair<double, double> point, const FB_struct& fb,
             const std::string& copies);
// Every mark kept, in the order they were kept.
std::vector<KeptMarkRow> ReadMarks(DB::SQLite& connection);
// A stored observation given a kept mark.
void SetObservationStatus(DB::SQLite& connection, std::int32_t observationId, ObservationStatus status);
void DropMark(DB::SQLite& connection, std::int64_t id);

}  // namespace KeptMarkRows

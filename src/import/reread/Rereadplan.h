#pragma once
// What a re-read of a data file decides, apart from the database that stores it: which
// stored rows the file gives again, which points change, where each new row goes and which
// mark it takes. Plain values in, plain values out.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "import/reread/Digestqueues.h"
#include "model/Tessordefinitions.h"

namespace Reread {

// A row the file stored before, as its digest names it.
struct StoredRow {
    std::uint64_t digest = 0;
    std::int32_t id = 0;
    std::int32_t receiver = 0;
    std::int32_t fileIndex = -1;  // the index the file gave it; -1 when not known
    MapCountClass counted = MapCountClass::None;  // as the map counts it
};

using Point = std::pair<double, double>;          // line, point
using TimeKey = std::pair<std::int32_t, double>;  // day, time

// What a file changes at a point.
struct PointChange {
    std::set<std::int32_t> fileIndexes;                          // the indexes the file gives it now
    std::vector<std::pair<std::int32_t, std::int32_t>> staged;   // groups set aside, with their file index
    std::size_t stagedRows = 0;
    std::map<std::int32_t, std::vector<std::int32_t>> removed;   // rows that go, by receiver
    std::map<std::int32_t, std::int64_t> removedWhole;           // receivers whose rows of the file all go, with their count

    // The group that holds the point's new rows of the index; 0 when none yet.
    std::int32_t GroupOf(std::int32_t fileIndex) const;
    std::size_t Rows() const;
};

// A row of the file that no stored row read so far gave again: set aside, where a stored
// row read later can take it back.
struct WaitingRow {
    std::uint64_t digest = 0;
    std::int64_t stageRow = 0;    // its row in the table aside
    Point point;                  // its point's change counts it
    std::int32_t fileIndex = -1;  // the index the file gives it
};

// The stored rows and the file's rows paired as both stream: the stored rows in the order of
// their ids, the file's in its own. Each row waits for a twin of its digest on the other side
// and is paired with the first that comes, the first waiting first, so that the file's rows
// take the stored rows of their digest in the order of their ids, as one lookup of the whole
// file's rows would. Only the rows still waiting are held: a file read in the order it was
// stored holds a few.
class RowPairing {
public:
    // A stored row read: the first file row waiting with its digest, which it takes; else
    // it waits itself.
    std::optional<WaitingRow> Stored(const StoredRow& row);
    // A row of the file: the first stored row waiting with its digest, taken; else none,
    // and the row is set aside to wait (Wait).
    std::optional<StoredRow> Take(std::uint64_t digest);
    void Wait(const WaitingRow& row);
    // A row taken counts as not given again.
    void GiveBack(const StoredRow& row);
    // Stored rows read apart from the rest, in the order of their ids, which come before the
    // ids of every row of their digests read so far; no file row waits with their digests.
    void StoredAhead(std::span<const StoredRow> rows);

    // Once both are read: the file's rows no stored row gave again are forgotten (they wait
    // aside), and the stored rows not given again are taken out, in the order of their ids.
    void EndFileRows();
    std::vector<StoredRow> TakeLeft();

    // The stored rows read of a receiver, and whether a file row took one of them.
    std::int64_t ReadOf(std::int32_t receiver) const;
    bool AnyTaken(std::int32_t receiver) const { return takenFrom_.count(receiver) > 0; }
    // A point whose stored rows were all read: its file rows still waiting never find a twin
    // (a row's digest holds its point) and are forgotten; they wait aside.
    void ForgetWaiting(const std::function<bool(const Point&)>& complete);
    // The stored rows of the receivers, taken out (their receivers' rows, all read, none taken,
    // go whole unless Restore brings them back).
    std::vector<StoredRow> TakeStoredOf(const std::unordered_set<std::int32_t>& receivers);
    // Those rows again, in the order of their ids, where no stored row of their digests waits.
    void Restore(std::span<const StoredRow> rows);
    std::size_t StoredWaiting() const { return stored_.size(); }
    std::size_t FileRowsWaiting() const { return waiting_.size(); }
    // The indexes the file gave each receiver's stored rows, and those of the rows given again.
    const std::map<std::int32_t, std::set<std::int32_t>>& Held() const { return held_; }
    const std::map<std::int32_t, std::set<std::int32_t>>& Kept() const { return kept_; }

private:
    void Keep(const StoredRow& row);
    // Adds the row's receiver and index to indexes, unless the row before added the same:
    // rows mostly come receiver by receiver.
    static void Note(std::map<std::int32_t, std::set<std::int32_t>>& indexes,
                     std::pair<std::int32_t, std::int32_t>& last, const StoredRow& row);

    DigestQueues<StoredRow> stored_;
    DigestQueues<WaitingRow> waiting_;
    std::unordered_map<std::int32_t, std::int64_t> readBy_;  // stored rows read, by receiver
    std::unordered_set<std::int32_t> takenFrom_;             // receivers a stored row was taken of
    std::map<std::int32_t, std::set<std::int32_t>> held_;
    std::map<std::int32_t, std::set<std::int32_t>> kept_;
    std::pair<std::int32_t, std::int32_t> lastHeld_{0, -2};
    std::pair<std::int32_t, std::int32_t> lastKept_{0, -2};
};

// The rows not given again, each added to its point's removals; a receiver the list does
// not hold puts its rows under point (0, 0). Answers the points that change, in order.
std::vector<Point> ChangedPoints(std::span<const StoredRow> left, const std::map<std::int32_t, Point>& pointOf,
                                 std::map<Point, PointChange>& changes);

// A receiver at the point that held rows of the file before.
struct Holder {
    std::size_t position = 0;           // in the list
    std::set<std::int32_t> fileIndexes; // the indexes the file gave its rows
    std::vector<TimeKey> times;         // its observations' days and times, of every file; read
                                        // only where rows go by time (NeedsTimes)
    std::int32_t index = 0;             // its own (the receiver's) index
    std::set<std::int32_t> keptIndexes; // the file's indexes of its rows the file gives again
    std::optional<TimeKey> start;       // where the person's split began it, if a split did
};

// A person's split whose index lost all its rows (Keptsplits.h): the index it made and
// where it began.
struct KeptSplit {
    std::int64_t id = 0;
    std::int32_t index = 0;
    TimeKey start;

    bool operator==(const KeptSplit&) const = default;
};

// Where a new row goes: to a receiver that held the point's rows, or else to the list's
// record of the point and an index, which may be one the point does not hold yet.
struct Destination {
    std::optional<std::size_t> holder;  // its position in the list
    std::int32_t index = 0;             // the record's index, when no holder takes the row
    std::optional<KeptSplit> split;     // the kept split the record gives back

    bool operator==(const Destination&) const = default;
};

// Where the new rows of one point go, as a fresh read with the person's edits on top puts
// them. A person's split is a split by time of the rows of one of the file's indexes; each
// of the file's indexes holds, and its rows are split by the person's times:
// - rows of an index that receivers held go to the one whose time span holds them;
// - rows of an index new to the point take the receivers of an index the file no longer
//   gives, where the person split or renumbered those; else the list's record of the index,
//   unless that receiver keeps rows of another of the file's indexes (the person's split
//   took its index): then a new index, the first above the point's.
// A split kept while its index had no rows takes the rows of its time span again, and a row
// before the span of every receiver when the earliest begins at a person's split goes to the
// list's record of its index (the index before it, gone for a while).
class PointRouting {
public:
    // knownIndexes: whether the stored rows knew the file's index (see StoredRows);
    // pointIndexes: the indexes the list holds at the point; kept: the point's kept splits
    // (of indexes it does not hold).
    // latestNewDay: the latest day of the point's new rows, which places the year's end with
    // the stored ones.
    PointRouting(std::vector<Holder> holders, const PointChange& change, bool knownIndexes, std::int32_t yearLength,
                 const std::set<std::int32_t>& pointIndexes = {}, std::vector<KeptSplit> kept = {},
                 std::int32_t latestNewDay = 0);

    Destination Target(std::int32_t fileIndex, TimeKey when) const;
    // Whether any row goes by its time (the caller then reads the holders' first times).
    static bool NeedsTimes(const std::vector<Holder>& holders, const PointChange& change, bool knownIndexes,
                           bool keptSplits = false);

private:
    // The holders among which rows of the file's index go, by time; or none.
    static std::vector<const Holder*> HoldersOf(const std::vector<Holder>& holders,
                                                const std::set<std::int32_t>& fileIndexes, bool knownIndexes,
                                                std::int32_t fileIndex);
    TimeKey Wrapped(TimeKey t) const;

    std::vector<Holder> holders_;
    std::set<std::int32_t> fileIndexes_;               // the file's indexes of the point now
    std::map<std::int32_t, std::int32_t> newIndexes_;  // file index -> the record's index, where they differ
    bool knownIndexes_ = true;
    std::int32_t maxDay_ = 0;
    std::int32_t yearLength_ = 0;
    std::vector<std::optional<TimeKey>> firsts_;  // of each holder: where it begins, wrapped
    std::vector<KeptSplit> kept_;
};

// The person's marks on rows that go, given to new rows named alike (shot, time, type,
// value). Only a reject is the person's own: the adjustment writes Good on every row it used.
class MarkCarrier {
public:
    // Marks are numbered from 0 in the order they are added, others included.
    void Add(std::uint64_t identity, ObservationStatus status);
    // The status a new row of that identity starts with: the mark, once, or its own.
    ObservationStatus Take(std::uint64_t identity, ObservationStatus own);
    // The numbers of the marks no row took, in order.
    std::vector<std::size_t> Left() const;

private:
    struct Mark {
        ObservationStatus status;
        std::size_t number;
    };
    std::unordered_multimap<std::uint64_t, Mark> marks_;
    std::size_t added_ = 0;
};

// A person's mark on a row that goes: the row's identity (ObservationIdentityDigest), its
// record (ObservationRecordDigest) and the mark.
struct GoingMark {
    std::uint64_t identity = 0;
    ObservationStatus status = ObservationStatus::Default;
    std::uint64_t record = 0;
};

// A record of the list that a point's new rows can go to.
struct ListRecord {
    std::size_t position = 0;  // in the list
    bool stored = false;       // it has a row in the database
};

// The list's record of the point and an index; none when the list holds none.
using RecordFinder = std::function<std::optional<ListRecord>(std::int32_t index)>;

// A record the point needs for an index it does not hold yet, made like the record of the
// file's own index (model, a position in the list or among the records made before it).
struct NewRecord {
    std::int32_t index = 0;
    std::size_t model = 0;
};

// New rows that go to one receiver.
struct PlannedRows {
    std::size_t position = 0;    // the receiver's place in the list; a new record's once appended
    std::int32_t index = 0;      // its index, which every row carries
    bool storedBefore = false;   // it held a row before these: it is solved again
    bool keepsPositions = false; // it gets no position observations: the point's stay where they are
    std::optional<KeptSplit> split;  // the kept split it is made again from, which it begins at
    std::vector<FB_struct> rows; // in the file's order, each with the mark it starts with
};

// What reading a point's change from the database gives the plan.
struct PointInput {
    std::vector<Holder> holders;          // with their times where PointRouting::NeedsTimes
    std::set<std::int32_t> pointIndexes;  // the indexes the list holds at the point
    bool knownIndexes = true;             // see StoredRows
    std::int32_t yearLength = 365;
    bool positioned = false;              // a holder has position observations stored
    bool pointPositioned = false;         // a receiver of the point has, where kept splits are given
    // The person's marks on the rows that go.
    std::vector<GoingMark> goingMarks;
    std::vector<KeptSplit> keptSplits;    // the point's kept splits
    std::vector<std::vector<FB_struct>> staged;  // the rows of each of the change's staged groups
    RecordFinder find;
    std::size_t listSize = 0;             // where records made for the point are appended
};

// What the point's change does, in the order it is stored: the rows that go removed, the
// records the point lacks appended, then each staged group's rows added by receiver in
// list order. Incomplete when a row finds no receiver: nothing of it is to be stored.
struct PointPlan {
    std::vector<std::int32_t> deleted;
    std::vector<std::int32_t> deletedWhole;  // receivers whose rows of the file all go
    std::set<std::int32_t> losing;   // the stored receivers whose rows go
    std::vector<NewRecord> newRecords;
    std::vector<std::vector<PlannedRows>> groups;
    bool complete = true;
    // The going marks (their places in PointInput::goingMarks) that no new row took: kept
    // until their rows come back. Those whose record a new row gives another value (picked
    // again) are dropped from it, which the read tells: the new value starts usable, and only
    // the old value given again takes the mark, as a fresh read with the person's marks would.
    std::vector<std::size_t> keptMarks;
    std::size_t droppedMarks = 0;
};

PointPlan PlanPoint(const PointChange& change, PointInput input);

// The end of each commit of a file's changed points, which take these rows each: whole
// points, until a commit's rows reach step.
std::vector<std::size_t> CommitEnds(std::span<const std::size_t> pointRows, std::size_t step);

// Whether the list keeps a record once every file was read: one that only a re-read
// brought (a file read before named it, or a point's change made it for a new index) is
// kept only if it got rows stored; a stored one, or one holding observations, stays.
bool ListKeepsRecord(const receiver_struct& r, bool broughtByAReread, bool gotRows);

// A row stored before the file's index was kept, given again by the file: its receiver and
// the index the file gives it now.
struct LearnedRow {
    std::int32_t id = 0;
    std::int32_t receiver = 0;
    std::int32_t fileIndex = -1;
};

// The rows that leave their receiver, with the file's index, and those receivers.
struct IndexSeparation {
    std::map<std::int32_t, std::int32_t> leaving;
    std::set<std::int32_t> receivers;
};

// A read puts each of the file's indexes apart, and only Delete Index joins two of them, so
// a receiver (of the list: ownIndexes holds its index) whose learned rows take several of
// the file's indexes keeps those of its own index (else of the index most of them take);
// the others leave, as changed rows of their index.
IndexSeparation SeparateFileIndexes(std::span<const LearnedRow> rows,
                                    const std::map<std::int32_t, std::int32_t>& ownIndexes);

// A stored row as a read of the file gives it, with the file's index: the adjustment's
// values and the person's marks are not the file's.
FB_struct AsTheFileGivesIt(const FB_struct& stored, std::int32_t fileIndex);

}  // namespace Reread

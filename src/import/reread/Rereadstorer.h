#pragma once
// The re-read of a data file read before, as it is stored: the file compared with what it
// stored (Rereadcompare.cpp), and what changed stored point by point (Rereadstorer.cpp).
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "database/Dbmanager.h"
#include "database/Rereadrows.h"
#include "import/Fbfiles.h"
#include "import/reread/Keptmarks.h"
#include "import/reread/Observationrows.h"
#include "import/reread/Rereadplan.h"
#include "import/reread/Rowblocks.h"

namespace Reread {

// Stored rows as runs of successive ids of one class, added in the order of their ids: a
// receiver's rows of a file come in runs, so this holds few runs however many rows.
class IdRuns {
public:
    void Add(std::int32_t id, MapCountClass counted);
    void AppendTo(std::vector<OverRow>& rows) const;

private:
    struct Run {
        std::int32_t first = 0;
        std::int32_t count = 0;
        MapCountClass counted = MapCountClass::None;
    };
    std::vector<Run> runs_;
};

// A row it gives unchanged stays as stored, with its results, status and receiver, so a
// touched or copied file changes nothing. The other rows wait aside, in the connection's
// own table, until the file is read whole; then each point's receivers lose the rows the
// file no longer gives and take the new ones in one commit, so that nobody sees a receiver
// holding both. A new row takes the person's mark from a row that went with the same shot,
// time, type and value, and goes to the index whose time span holds it where the point was
// split. What a point's change does is planned as values (PlanPoint); the storer reads what
// the plan needs and stores the plan.
class Storer {
public:
    // yearLength: that of the survey's start year.
    Storer(ObservationRows& rows, std::int32_t yearLength);

    // Before the file is read: how its stored rows compare, and the table aside opened. A
    // step that fails is tried again, and fails the file, at its first step.
    void Prepare(const file_attributes_struct& file);
    // While it is read: the rows its records hold, compared with those it stored, which are
    // read as far as the file's rows go.
    bool Compare(const file_attributes_struct& file);
    // Once it was read whole: its last rows compared, its records merged into the list, and
    // what changed stored. False when a step failed: what is stored of the file is then its
    // earlier read, or that with the points that took their changes (PointsApplied).
    bool Finish(const file_attributes_struct& file);
    // After a file, read whole or not: the rows loaded and set aside dropped.
    void End();

    // What the last file not stored whole left: its receivers that took their changes, and
    // those that keep their earlier rows until the next read. Forgotten before each file's end.
    std::size_t PointsApplied() const { return pointsApplied_; }
    std::size_t PointsLeft() const { return pointsLeft_; }
    void ForgetPoints() { pointsApplied_ = pointsLeft_ = 0; }

    // Records of receivers that a file read before named but gave no row to stored: the
    // list does not keep them. Once every file is read.
    void DropUnstoredRecords();

    // The person's rejects dropped as their records were picked again, in the whole import.
    std::size_t MarksDropped() const { return marksDropped_; }

private:
    bool Begin(const file_attributes_struct& file);
    // Stored rows read on until count of them are read, or all.
    bool ReadStored(const file_attributes_struct& file, std::int64_t count);
    // A file row set aside that a stored row gave again, taken back.
    void TakeBack(const WaitingRow& row, const StoredRow& twin);
    // Points whose stored rows were all read leave the pairing: their file rows still waiting,
    // and their stored rows where none was given again (those go whole, by receiver), so
    // that it holds about a step of rows whatever the file's size. The point of the step's
    // last record stays: the next step mostly goes on with its rows.
    bool SetDonePointsAside(const file_attributes_struct& file, const std::optional<Point>& last);
    // A point set aside that the file gives again: its stored rows back in the pairing.
    bool RestorePoint(const file_attributes_struct& file, const Point& point);
    // A point whose rows not given again went to its change early (SetDonePointsAside).
    bool RestoreLeft(const file_attributes_struct& file, const Point& point);
    bool ApplyChanges(const file_attributes_struct& file);
    bool AddOtherFilesHolder(std::size_t position, std::vector<Holder>& holders);
    bool ApplyPoint(const file_attributes_struct& file, const Point& point, const PointChange& change,
                    std::vector<Holder> holders, const std::set<std::int32_t>& pointIndexes,
                    const std::vector<std::size_t>& members, std::set<std::int32_t>& unsolved,
                    std::set<std::int32_t>& keepTheirFiles);
    bool ReadPoint(const file_attributes_struct& file, const PointChange& change, PointInput& input);
    void AddGoingMark(const FB_struct& fb, PointInput& input);
    bool StorePoint(const file_attributes_struct& file, const PointChange& change, PointPlan& plan,
                    std::set<std::int32_t>& unsolved, std::set<std::int32_t>& keepTheirFiles);
    bool SortGoingRows(const file_attributes_struct& file, const PointChange& change, const PointPlan& plan,
                       std::map<std::int32_t, std::vector<OverRow>>& going, std::vector<std::int32_t>& deleted);
    void AppendRecordLike(const receiver_struct& like, std::int32_t index, const file_attributes_struct& file);
    bool SeparateLearnedIndexes(const file_attributes_struct& file);
    bool LearnFileIndexes(const file_attributes_struct& file);

    ObservationRows& rows_;
    DBManager& manager_;
    RereadRows stored_;
    std::vector<receiver_struct>& transponders_;
    ReceiverListMerge& list_;
    const std::int32_t step_;
    const std::int32_t yearLength_;

    // The file being read.
    bool begun_ = false;
    bool stageOpen_ = false;
    bool knowIndexes_ = true;                     // every stored row knows the file's index
    RowPairing pairing_;
    std::int32_t lastStored_ = 0;                 // the last stored row read
    std::int64_t storedRead_ = 0;
    bool storedAllRead_ = false;
    std::int64_t fileRows_ = 0;                   // the rows of the file compared
    std::vector<std::int64_t> takenBack_;         // rows aside to take back
    std::vector<ObservationFileIndex> learned_;    // rows given again, with the file's index
    std::vector<StoredRow> learnedRows_;           // and as they are stored
    std::map<Point, PointChange> changes_;
    // Points set aside (SetDonePointsAside).
    bool counted_ = false;                                  // the rows of the file by receiver are counted
    bool canSetAside_ = true;                               // every receiver of them is in the list
    std::int32_t countedUpTo_ = 0;                          // the last row when they were counted
    std::map<std::int32_t, std::int64_t> fileRowsOf_;       // by receiver
    std::map<Point, std::vector<std::int32_t>> pointReceivers_;
    std::map<Point, std::vector<std::int32_t>> setAside_;   // their receivers holding rows of the file
    std::map<std::int32_t, IdRuns> asideRows_;              // and those rows, by receiver
    std::set<Point> leftAside_;  // points whose rows not given again went to their change early
    std::int32_t lastGroup_ = 0;
    std::unordered_map<std::int32_t, MapCountClass> leftCounted_;  // the rows that go and count on the map
    FileBlocks blocks_;                                 // the digests of the file's rows by receiver key
    bool blocksDropped_ = false;                        // the file's blocks, as a row was written over
    std::size_t nextSkip_ = 0;
    std::size_t pointsApplied_ = 0;
    std::size_t pointsLeft_ = 0;
    std::set<TransponderKey> unstored_;
    std::vector<FB_struct> goingMarked_;               // the point's going rows that hold a person's mark
    std::map<Point, std::vector<KeptSplit>> keptSplits_;  // as the file's changes began
    // The import's: the last row stored before it (every later row it added has a higher id),
    // and the rejects it dropped.
    std::int32_t importLastRow_ = 0;
    MarkedCopies marksBefore_;       // the copies of the marked records before the import
    std::set<Point> copiesRead_;     // the points whose copies are read, at their first change
    std::size_t marksDropped_ = 0;
    std::size_t marksDroppedInCommit_ = 0;
    std::optional<DB::ScopedCacheBound> cacheBound_;   // the connection's cache, while the file is compared
};

}  // namespace Reread

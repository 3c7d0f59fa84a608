#include "import/reread/Rereadstorer.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>

#include "framework/db/Sqlitewrapper.h"
#include "framework/utils/Pathutils.h"
#include "import/Fileobservationbatches.h"
#include "import/Inputfiles.h"
#include "import/reread/Keptmarks.h"
#include "import/reread/Keptsplits.h"
#include "import/reread/Observationcontent.h"

namespace Reread {

namespace {

std::optional<TimeKey> SplitStartOf(const receiver_struct& r)
{
    if (r.split_day < 0)
        return std::nullopt;
    return TimeKey{r.split_day, r.split_time};
}

}  // namespace

bool Storer::Finish(const file_attributes_struct& file)
{
    // The stored rows after the file's last: those the file no longer gives, or those of
    // rows it gives in another place.
    bool ok = manager_.IsOpen() && !rows_.FileFailed() && Compare(file) &&
              blocks_.ReadUnmet(file, knowIndexes_, pairing_) &&
              ReadStored(file, std::numeric_limits<std::int64_t>::max());
    pairing_.EndFileRows();
    rows_.ReleaseHeld();
    const std::size_t listBefore = list_.Keys();
    // The first file merges the list the import found, whose records may hold position
    // observations of an earlier import: those are stored here.
    std::vector<std::size_t> holding;
    for (const std::size_t i : list_.MergeFileRecords())
        if (!transponders_[i].fbs.empty())
            holding.push_back(i);
    // Records the file brought that the list did not hold: kept only if they get rows.
    if (list_.Keys() > listBefore)
        for (std::size_t i = 0; i < transponders_.size(); ++i)
            if (transponders_[i].id <= 0)
                unstored_.insert(MakeTransponderKey(transponders_[i]));
    if (ok && !holding.empty()) {
        std::int32_t lastObservation = 0;
        std::int32_t lastReceiver = 0;
        DBManager::ScopedTransaction transaction(manager_);
        ok = manager_.LastRowIds(lastObservation, lastReceiver);
        for (const std::size_t i : holding)
            ok = ok && rows_.StoreOwned(transponders_[i], MakeTransponderKey(transponders_[i]));
        ok = ok && transaction.Commit();
        rows_.EndCommit(ok, lastReceiver);
    }
    for (const std::size_t i : holding)
        ReleaseObservations(transponders_[i]);
    ok = ok && (knowIndexes_ || SeparateLearnedIndexes(file)) && ApplyChanges(file) && LearnFileIndexes(file);
    // Rows stored before the file's index was kept took it above: their digests were not the file's.
    if (ok && knowIndexes_)
        blocks_.Gain(file);
    return ok;
}

void Storer::DropUnstoredRecords()
{
    std::erase_if(transponders_, [&](const receiver_struct& r) {
        const TransponderKey key = MakeTransponderKey(r);
        return !ListKeepsRecord(r, unstored_.count(key) > 0, rows_.IsWritten(key));
    });
}

// Each point the file changed takes its changes, several points a commit.
bool Storer::ApplyChanges(const file_attributes_struct& file)
{
    std::map<std::int32_t, Point> pointOf;
    std::map<Point, std::vector<std::size_t>> members;
    for (std::size_t i = 0; i < transponders_.size(); ++i) {
        const receiver_struct& r = transponders_[i];
        if (r.id > 0) {
            pointOf.emplace(r.id, Point{r.linenum, r.num});
            members[{r.linenum, r.num}].push_back(i);
        }
    }
    for (const auto& [point, receivers] : setAside_)
        for (const std::int32_t receiver : receivers)
            changes_[point].removedWhole[receiver] = fileRowsOf_[receiver];
    std::vector<Point> changed;
    {
        const std::vector<StoredRow> left = pairing_.TakeLeft();
        for (const StoredRow& row : left)
            if (row.counted != MapCountClass::None)
                leftCounted_.emplace(row.id, row.counted);
        changed = ChangedPoints(left, pointOf, changes_);
    }
    if (changed.empty())
        return true;
    // The indexes the file gave each receiver's rows before, and those of the rows it
    // gives again.
    std::map<std::int32_t, std::set<std::int32_t>> held = pairing_.Held();
    std::map<std::int32_t, std::set<std::int32_t>> kept = pairing_.Kept();
    blocks_.NoteKept(held, kept);
    if (!ReadKeptSplits(manager_, keptSplits_))
        return false;

    bool ok = true;
    bool markedNotRead = false;
    std::vector<std::size_t> pointRows;
    for (const Point& point : changed)
        pointRows.push_back(changes_[point].Rows());
    const std::vector<std::size_t> commitEnds = CommitEnds(pointRows, static_cast<std::size_t>(step_));
    std::size_t next = 0;
    for (const std::size_t commitEnd : commitEnds) {
        std::int32_t lastObservation = 0;
        std::int32_t lastReceiver = 0;
        std::set<std::int32_t> unsolved;
        std::set<std::int32_t> keepTheirFiles;
        std::size_t end = next;
        {
            DBManager::ScopedTransaction transaction(manager_);
            ok = manager_.LastRowIds(lastObservation, lastReceiver);
            if (ok && !markedNotRead) {
                // A program ended before the last commit leaves the file to be read again.
                file_attributes_struct row = file;
                MarkNotRead(row, FileStatusChanged);
                ok = manager_.WriteFileAttribute(row);
            }
            for (; ok && end < commitEnd; ++end) {
                const PointChange& change = changes_[changed[end]];
                std::vector<Holder> holders;
                std::set<std::int32_t> pointIndexes;
                const std::vector<std::size_t>& pointMembers = members[changed[end]];
                for (const std::size_t i : pointMembers) {
                    const receiver_struct& r = transponders_[i];
                    pointIndexes.insert(r.sps_index);
                    if (const auto found = held.find(r.id); found != held.end())
                        holders.push_back({i, found->second, {}, r.sps_index, kept[r.id], SplitStartOf(r)});
                    else if ((pointMembers.size() > 1 || SplitStartOf(r)) && r.id > 0)
                        // A receiver of a point the person split holds rows of other files
                        // only: a row of this file still goes by the split's time, as in a
                        // fresh read with the split made again; so too where the split's
                        // index is all the point holds (the index before it lost its rows).
                        ok = ok && AddOtherFilesHolder(i, holders);
                }
                // A split's index that an earlier file of this import left without rows still
                // begins its span: it goes with the indexes the point's other receivers hold.
                std::set<std::int32_t> pointFileIndexes;
                for (const Holder& h : holders)
                    pointFileIndexes.insert(h.fileIndexes.begin(), h.fileIndexes.end());
                // Where no receiver of the point holds a row now (all its rows moved to this
                // file), the split goes with the indexes this file gives the point.
                if (pointFileIndexes.empty())
                    pointFileIndexes = change.fileIndexes;
                for (Holder& h : holders)
                    if (h.fileIndexes.empty())
                        h.fileIndexes = pointFileIndexes;
                ok = ok && ApplyPoint(file, changed[end], change, std::move(holders), pointIndexes, pointMembers,
                                      unsolved, keepTheirFiles);
            }
            ok = ok && manager_.MarkReceiversUnsolved(std::vector<std::int32_t>(unsolved.begin(), unsolved.end()));
            ok = ok && transaction.Commit();
        }
        rows_.EndCommit(ok, lastReceiver);
        marksDropped_ += ok ? marksDroppedInCommit_ : 0;
        marksDroppedInCommit_ = 0;
        if (!ok)
            break;
        markedNotRead = true;
        pointsApplied_ += end - next;
        rows_.Touch(unsolved, keepTheirFiles);
        next = end;
        if (next < changed.size())
            rows_.ShowProgress();
    }
    pointsLeft_ = changed.size() - pointsApplied_;
    return ok;
}

// A receiver of the point that holds no row of this file, as a holder of the file indexes its
// rows of other files carry.
bool Storer::AddOtherFilesHolder(std::size_t position, std::vector<Holder>& holders)
{
    const receiver_struct& r = transponders_[position];
    std::set<std::int32_t> fileIndexes;
    if (!stored_.VisitReceiverObservations(r.id, -1, DB::FBContentColumns(),
                                            [&](const FB_struct& fb) { fileIndexes.insert(fb.file_index); }))
        return false;
    if (!fileIndexes.empty() || SplitStartOf(r))
        holders.push_back({position, std::move(fileIndexes), {}, r.sps_index, {}, SplitStartOf(r)});
    return true;
}

// One point: what its change needs read from the database, the plan made of it, and
// the plan stored. The stored receivers whose rows changed join unsolved.
bool Storer::ApplyPoint(const file_attributes_struct& file, const Point& point, const PointChange& change,
                        std::vector<Holder> holders, const std::set<std::int32_t>& pointIndexes,
                        const std::vector<std::size_t>& members, std::set<std::int32_t>& unsolved,
                        std::set<std::int32_t>& keepTheirFiles)
{
    if (copiesRead_.insert(point).second && !ReadMarkedCopies(manager_, yearLength_, point, marksBefore_))
        return false;
    PointInput input;
    input.holders = std::move(holders);
    input.pointIndexes = pointIndexes;
    input.knownIndexes = knowIndexes_;
    input.yearLength = yearLength_;
    input.listSize = transponders_.size();
    if (const auto found = keptSplits_.find(point); found != keptSplits_.end())
        input.keptSplits = found->second;
    input.find = [&](std::int32_t index) -> std::optional<ListRecord> {
        const auto found = list_.RecordOf({point.first, point.second, index}, rows_.FileStart());
        if (!found)
            return std::nullopt;
        return ListRecord{*found, transponders_[*found].id > 0};
    };
    // Where a kept split is made again, the point's position observations may be another
    // index's, which holds no row of this file.
    for (std::size_t k = 0; k < members.size() && !input.keptSplits.empty() && !input.pointPositioned; ++k)
        input.pointPositioned = manager_.HasObservationsOfType('E', transponders_[members[k]].id);
    if (!ReadPoint(file, change, input))
        return false;
    // The point's position observations may be held by a receiver that holds no row of this
    // file now (the index a split began from, whose rows of the file all went): a stored
    // receiver that takes rows gets none of its own.
    for (std::size_t k = 0; k < members.size() && members.size() > 1 && !input.positioned; ++k)
        input.positioned = manager_.HasObservationsOfType('E', transponders_[members[k]].id);
    PointPlan plan = PlanPoint(change, std::move(input));
    if (!plan.complete) {
        manager_.Errors.push_back("No receiver for the observations of line " + std::to_string(point.first) +
                                  " point " + std::to_string(point.second));
        return false;
    }
    return StorePoint(file, change, plan, unsolved, keepTheirFiles);
}

// What a point's plan needs of the database: whether its receivers have position
// observations, where the receivers of a split point begin (before any of their rows
// goes), the person's marks on the rows that go, and the new rows set aside.
bool Storer::ReadPoint(const file_attributes_struct& file, const PointChange& change, PointInput& input)
{
    goingMarked_.clear();
    for (const Holder& h : input.holders)
        input.positioned = input.positioned || manager_.HasObservationsOfType('E', transponders_[h.position].id);
    if (PointRouting::NeedsTimes(input.holders, change, input.knownIndexes, !input.keptSplits.empty()))
        for (Holder& h : input.holders)
            if (!stored_.VisitReceiverObservations(transponders_[h.position].id, -1, DB::FBMarkColumns(),
                                                    [&](const FB_struct& fb) { h.times.emplace_back(fb.day, fb.time); }))
                return false;
    // Only the person's marks go on to new rows: the rows that hold one are read alone.
    for (const auto& [receiver, ids] : change.removed) {
        std::vector<FB_struct> marked;
        if (!stored_.VisitReceiverObservationsWithStatus(receiver, file.id, PersonMark, DB::FBMarkColumns(),
                                                          [&](const FB_struct& fb) { marked.push_back(fb); }))
            return false;
        if (marked.empty())
            continue;
        const std::set<std::int32_t> going(ids.begin(), ids.end());
        for (const FB_struct& fb : marked)
            if (going.count(fb.id))
                AddGoingMark(fb, input);
    }
    for (const auto& [receiver, count] : change.removedWhole)
        if (!stored_.VisitReceiverObservationsWithStatus(receiver, file.id, PersonMark, DB::FBMarkColumns(),
                                                          [&](const FB_struct& fb) {
                                                              if (fb.id <= countedUpTo_)
                                                                  AddGoingMark(fb, input);
                                                          }))
            return false;
    for (const auto& [group, index] : change.staged)
        if (!stored_.ReadStagedObservations(group, input.staged.emplace_back()))
            return false;
    return true;
}

void Storer::AddGoingMark(const FB_struct& fb, PointInput& input)
{
    input.goingMarks.push_back(
        {ObservationIdentityDigest(fb, yearLength_), fb.status, ObservationRecordDigest(fb, yearLength_)});
    goingMarked_.push_back(fb);
}

// A point's plan carried out: nothing decided here. The rows that go of a receiver that
// takes rows are written over by them (about half the cost of a removal and an addition:
// no index changes), the rest removed.
bool Storer::StorePoint(const file_attributes_struct& file, const PointChange& change, PointPlan& plan,
                        std::set<std::int32_t>& unsolved, std::set<std::int32_t>& keepTheirFiles)
{
    unsolved.insert(plan.losing.begin(), plan.losing.end());
    for (const NewRecord& made : plan.newRecords)
        AppendRecordLike(transponders_[made.model], made.index, file);
    std::map<std::int32_t, std::vector<OverRow>> going;
    std::vector<std::int32_t> deleted;
    if (!SortGoingRows(file, change, plan, going, deleted))
        return false;
    std::map<std::int32_t, std::size_t> used;
    std::vector<std::int64_t> splitsGiven;
    for (std::vector<PlannedRows>& group : plan.groups)
        for (PlannedRows& rows : group) {
            receiver_struct& r = transponders_[rows.position];
            // The index a kept split made, made again: it begins where the person split.
            if (rows.split) {
                if (r.split_day < 0) {
                    r.split_day = rows.split->start.first;
                    r.split_time = rows.split->start.second;
                    if (r.id > 0 && !manager_.WriteReceiver(r, false, false))
                        return false;
                }
                splitsGiven.push_back(rows.split->id);
            }
            std::span<const OverRow> over;
            if (const auto found = going.find(r.id); r.id > 0 && found != going.end())
                over = std::span<const OverRow>(found->second).subspan(used[r.id]);
            // The file's blocks describe its rows' content: they go with the first row
            // written over, in its commit, and the read's are written once it ends.
            if (!over.empty() && !blocksDropped_) {
                if (!stored_.DeleteFileRowBlocks(file.id))
                    return false;
                blocksDropped_ = true;
                blocks_.Dropped();
            }
            if (rows.keepsPositions)
                rows_.MarkPositioned(MakeTransponderKey(r));
            r.fbs = std::move(rows.rows);
            // A receiver that lost rows of the file and takes rows of it holds rows of the
            // same files as before.
            const bool keepsItsFiles = r.id > 0 && plan.losing.count(r.id) &&
                                       std::any_of(r.fbs.begin(), r.fbs.end(), [&](const FB_struct& fb) {
                                           return !IsPositionObservation(fb) && fb.file_id == file.id;
                                       });
            std::size_t taken = 0;
            const bool ok = rows_.StoreOwned(r, MakeTransponderKey(r), over, &taken);
            ReleaseObservations(r);
            if (!ok)
                return false;
            if (r.id > 0)
                used[r.id] += taken;
            if (keepsItsFiles)
                keepTheirFiles.insert(r.id);
            // One made now is solved as new and, as one whose rows changed, given to the first
            // file that gives it rows: the list's record it was made from may name another.
            unsolved.insert(r.id);
        }
    for (const auto& [receiver, rows] : going)
        for (std::size_t k = used[receiver]; k < rows.size(); ++k)
            deleted.push_back(rows[k].id);
    std::sort(deleted.begin(), deleted.end());
    if (!stored_.DeleteObservationRows(deleted))
        return false;
    std::sort(splitsGiven.begin(), splitsGiven.end());
    splitsGiven.erase(std::unique(splitsGiven.begin(), splitsGiven.end()), splitsGiven.end());
    if (!DropKeptSplits(manager_, splitsGiven))
        return false;
    // Marks no new row of this point took wait for their rows in a later file or import,
    // beside what the point holds now; those of records picked again are counted as dropped.
    std::vector<FB_struct> keeping;
    for (const std::size_t k : plan.keptMarks)
        keeping.push_back(goingMarked_[k]);
    goingMarked_.clear();
    marksDroppedInCommit_ += plan.droppedMarks;
    return KeepMarks(manager_, keeping, importLastRow_, yearLength_, &marksBefore_);
}

// The rows of the file that go: by receiver (going, in id order, each with the class the
// map counts it in) where the receiver takes rows of the file to write over them, else in
// deleted; a receiver whose rows all go and that takes none loses them here.
bool Storer::SortGoingRows(const file_attributes_struct& file, const PointChange& change, const PointPlan& plan,
                           std::map<std::int32_t, std::vector<OverRow>>& going, std::vector<std::int32_t>& deleted)
{
    const auto ofTheFile = [&](const FB_struct& fb) { return IsPositionObservation(fb) || fb.file_id == file.id; };
    std::set<std::int32_t> taking;
    for (const std::vector<PlannedRows>& group : plan.groups)
        for (const PlannedRows& rows : group)
            if (const std::int32_t id = transponders_[rows.position].id;
                id > 0 && std::all_of(rows.rows.begin(), rows.rows.end(), ofTheFile))
                taking.insert(id);
    for (const auto& [receiver, ids] : change.removed) {
        if (!taking.count(receiver)) {
            deleted.insert(deleted.end(), ids.begin(), ids.end());
            continue;
        }
        // As the comparison read them.
        std::vector<OverRow>& into = going[receiver];
        for (const std::int32_t id : ids) {
            const auto counted = leftCounted_.find(id);
            into.push_back({id, counted == leftCounted_.end() ? MapCountClass::None : counted->second});
        }
    }
    for (const std::int32_t receiver : plan.deletedWhole) {
        if (!taking.count(receiver)) {
            if (!stored_.DeleteReceiverFileRows(receiver, file.id, countedUpTo_))
                return false;
            continue;
        }
        // As the comparison read them, where it set them aside.
        if (const auto aside = asideRows_.find(receiver); aside != asideRows_.end()) {
            aside->second.AppendTo(going[receiver]);
            continue;
        }
        std::vector<OverRow> rows;
        if (!stored_.ReceiverFileRows(receiver, file.id, countedUpTo_, rows))
            return false;
        going[receiver].insert(going[receiver].end(), rows.begin(), rows.end());
    }
    // Each row once, whichever of the lists above named it.
    for (auto& [receiver, rows] : going)
        SortOverRowsOnce(rows);
    return true;
}

// A record of the point for an index it does not hold yet, like the record of the file's
// own index; the list keeps it only if it gets rows.
void Storer::AppendRecordLike(const receiver_struct& like, std::int32_t index, const file_attributes_struct& file)
{
    receiver_struct r;
    r.linename = like.linename;
    r.linenum = like.linenum;
    r.num = like.num;
    r.code = like.code;
    r.offset = like.offset;
    r.sps_index = index;
    GiveReceiverToFile(r, file);
    unstored_.insert(MakeTransponderKey(r));
    list_.Append(std::move(r));
}

// Rows stored before the file's index was kept, which the file now gives several indexes
// within one receiver: those that leave it (SeparateFileIndexes) are read as
// the file gives them and set aside as changed rows of their index. A receiver whose
// rows all take one index keeps its own, which the person may have set: the split by
// time and Set Index hold.
bool Storer::SeparateLearnedIndexes(const file_attributes_struct& file)
{
    std::vector<LearnedRow> rows;
    for (std::size_t k = 0; k < learned_.size(); ++k)
        rows.push_back({learned_[k].id, learnedRows_[k].receiver, learned_[k].fileIndex});
    std::map<std::int32_t, const receiver_struct*> receivers;
    std::map<std::int32_t, std::int32_t> ownIndexes;
    for (const receiver_struct& r : transponders_)
        if (r.id > 0) {
            receivers.emplace(r.id, &r);
            ownIndexes.emplace(r.id, r.sps_index);
        }
    const IndexSeparation separation = SeparateFileIndexes(rows, ownIndexes);
    const std::map<std::int32_t, std::int32_t>& leaving = separation.leaving;
    if (leaving.empty())
        return true;
    for (const std::int32_t receiver : separation.receivers) {
        const receiver_struct& r = *receivers.at(receiver);
        std::map<std::int32_t, std::vector<FB_struct>> byIndex;  // by the file's index
        bool ok = stored_.VisitReceiverObservations(receiver, file.id, DB::FBDao::Columns(), [&](const FB_struct& fb) {
            const auto found = leaving.find(fb.id);
            if (found == leaving.end())
                return;
            byIndex[found->second].push_back(AsTheFileGivesIt(fb, found->second));
        });
        PointChange& change = changes_[{r.linenum, r.num}];
        for (auto& [index, group] : byIndex) {
            std::int32_t staged = change.GroupOf(index);
            if (staged == 0) {
                staged = ++lastGroup_;
                change.staged.emplace_back(staged, index);
            }
            change.fileIndexes.insert(index);
            ok = ok && stored_.StageObservations(staged, group);
            change.stagedRows += group.size();
        }
        if (!ok)
            return false;
    }
    for (const StoredRow& row : learnedRows_)
        if (leaving.count(row.id))
            pairing_.GiveBack(row);
    return true;
}

// Rows stored before the file's index was kept take the index the read gave them, a
// step a commit; a program ended part way leaves the rest to the next read.
bool Storer::LearnFileIndexes(const file_attributes_struct& file)
{
    for (std::size_t next = 0; next < learned_.size();) {
        const std::size_t end = std::min(learned_.size(), next + static_cast<std::size_t>(step_));
        DBManager::ScopedTransaction transaction(manager_);
        // The index is in the digests of the rows.
        if ((next == 0 && !stored_.DeleteFileRowBlocks(file.id)) ||
            !stored_.SetObservationFileIndexes(std::span(learned_).subspan(next, end - next)) ||
            !transaction.Commit())
            return false;
        next = end;
    }
    return true;
}

}  // namespace Reread

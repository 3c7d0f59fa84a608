#include "import/Observationimport.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <tuple>

#include "database/Dbmanager.h"
#include "framework/db/Busywait.h"
#include "framework/db/Sqlitewrapper.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Hugepages.h"
#include "import/Datafileend.h"
#include "import/Fileobservationbatches.h"
#include "import/Inputfiles.h"
#include "import/Observationcontent.h"
#include "import/Obsreadersupport.h"
#include "import/Readfbfiles.h"
#include "import/Receiverlistmerge.h"
#include "import/Rereadplan.h"
#include "import/Statustextkeeper.h"
#include "framework/utils/Datetimeutils.h"
#include "model/Recordsearch.h"

namespace {

using Key = TransponderKey;

Key KeyOf(const receiver_struct& r) { return MakeTransponderKey(r); }


bool HasLoadedObservations(const receiver_struct& r)
{
    return std::any_of(r.fbs.begin(), r.fbs.end(), [](const FB_struct& fb) { return !IsPositionObservation(fb); });
}

void ReleaseObservations(receiver_struct& r) { std::vector<FB_struct>().swap(r.fbs); }

// Receivers the writer knows to be stored, with those learned since the last commit that
// held: a rollback forgets those.
class StoredKeys {
public:
    bool Contains(const Key& key) const { return keys_.count(key) > 0; }
    void Insert(const Key& key)
    {
        if (keys_.insert(key).second)
            fresh_.push_back(key);
    }
    void Keep() { fresh_.clear(); }
    void Forget()
    {
        for (const Key& key : fresh_)
            keys_.erase(key);
        fresh_.clear();
    }
    const std::set<Key>& All() const { return keys_; }

private:
    std::set<Key> keys_;
    std::vector<Key> fresh_;
};

// Stores each data file's observations while the file is read, one batch per commit, and
// releases them, so that the import holds one batch of observations at a time and the
// database's log stays as small as one commit. A receiver spread over several files keeps
// one record in the list and gets the rows of each file; each receiver's rows of a file
// follow the file's order, its position observations first.
//
// A new file's first step marks its row as not read, so that a program ended part way
// leaves it to be read again (its partial rows removed then with the rest of it).
//
// A file read before is compared with what it stored: a row it gives unchanged stays as
// stored, with its results, status and receiver, so a touched or copied file changes
// nothing. The other rows wait aside, in the connection's own table, until the file is
// read whole; then each point's receivers lose the rows the file no longer gives and take
// the new ones in one commit, so that nobody sees a receiver holding both. A new row takes
// the person's mark from a row that went with the same shot, time, type and value, and
// goes to the index whose time span holds it where the point was split. What a point's
// change does is planned as values (Reread::PlanPoint); the writer reads what the plan
// needs and stores the plan.
class FileObservationWriter {
public:
    // step: the most rows a commit adds or removes; progress: called between the steps that
    // remove a file's earlier rows; yearLength: that of the survey's start year.
    FileObservationWriter(DBManager& manager, std::vector<receiver_struct>& transponders, std::set<Key> before,
                          std::size_t step, std::function<void()> progress, std::int32_t yearLength)
        : manager_(manager), transponders_(transponders), before_(std::move(before)),
          step_(static_cast<std::int32_t>(std::clamp<std::size_t>(step, 1, 1 << 30))),
          progress_(std::move(progress)), yearLength_(yearLength), list_(transponders),
          fileStart_(transponders.size())
    {
    }

    // Before a file read before is read again: what it stored, loaded to compare, shown.
    // A load that fails is tried again, and fails the file, at its first step.
    void Prepare(const file_attributes_struct& file, const ProgressShown& shown)
    {
        if (ReadBefore(file) && manager_.IsOpen())
            LoadStoredRows(file, shown);
    }

    // While a file is read: the observations its records hold stored as one step, or
    // compared with what the file stored before.
    bool StoreBatch(const file_attributes_struct& file)
    {
        bool ok = manager_.IsOpen();
        if (ok && ReadBefore(file)) {
            ok = CompareHeld(file);
        } else if (ok) {
            DBManager::ScopedTransaction transaction(manager_);
            ok = BeginFile(file) && StoreHeld() && transaction.Commit();
        }
        ReleaseHeld();
        if (!ok)
            failed_ = fileFailed_ = true;
        return ok;
    }

    // After a file was read whole: its last observations stored and its records merged into
    // the list, then the rows of its earlier read removed, the first of them in the same
    // commit (all of them for a file of one step, as one operation). False when a step
    // failed: the file's rows are then not what it gave.
    bool Finish(const file_attributes_struct& file)
    {
        pointsApplied_ = pointsLeft_ = 0;
        if (ReadBefore(file))
            return FinishReread(file);
        bool ok = manager_.IsOpen() && !fileFailed_;
        std::optional<DBManager::ScopedTransaction> transaction;
        if (ok) {
            transaction.emplace(manager_);
            ok = BeginFile(file) && StoreHeld();
        }
        ReleaseHeld();
        // The first file merges the list the import found, whose records may hold position
        // observations of an earlier import: those are stored here.
        for (const std::size_t i : list_.MergeFileRecords()) {
            receiver_struct& r = transponders_[i];
            if (ok && !r.fbs.empty())
                ok = StoreOwned(r, KeyOf(r));
            ReleaseObservations(r);
        }
        // The receivers whose rows the file changes are solved again: marked with the
        // commit that first removes rows of an earlier, unfinished read.
        if (ok)
            ok = MarkUnsolved(file);
        std::int32_t deleted = 0;
        ok = ok && manager_.DeleteEarlierFileObservations(file.id, lastObservation_, step_, deleted) &&
             transaction->Commit();
        transaction.reset();
        if (!ok) {
            failed_ = true;
            RemoveStepRows(file);
        }
        // The file's new rows are whole, and its row says not read until the import records
        // it: rows of the earlier read that a failure or an ended program leaves go with the
        // next read. A stop waits for the rest, so that a stopped import leaves either read.
        while (ok && deleted == step_) {
            if (progress_)
                progress_();
            if (!manager_.DeleteEarlierFileObservations(file.id, lastObservation_, step_, deleted)) {
                ok = false;
                failed_ = true;
            }
        }
        EndFile();
        filesStored_ += ok ? 1 : 0;
        return ok;
    }

    // After a file that was not read whole: the rows its steps stored are removed. The
    // records it gave stay in the list only when the database failed, as the reason.
    void Abandon(const file_attributes_struct& file)
    {
        pointsApplied_ = pointsLeft_ = 0;
        ReleaseHeld();
        EndReread();
        RemoveStepRows(file);
        if (fileFailed_) {
            list_.MergeFileRecords();
        } else {
            transponders_.erase(transponders_.begin() + static_cast<std::ptrdiff_t>(fileStart_), transponders_.end());
            if (!list_.FoundListMerged())
                list_.MergeFileRecords();
        }
        EndFile();
    }

    // Whether the file being read gave any observation, stored or held.
    bool FileGaveObservations() const
    {
        if (fileObservations_ > 0)
            return true;
        for (std::size_t i = fileStart_; i < transponders_.size(); ++i)
            for (const FB_struct& fb : transponders_[i].fbs)
                if (!IsPositionObservation(fb))
                    return true;
        return false;
    }

    // The receivers that got observations.
    const std::set<Key>& Written() const { return written_.All(); }
    // The stored receivers whose rows a file changed.
    const std::set<std::int32_t>& Touched() const { return touched_; }
    bool Failed() const { return failed_; }
    // The files whose rows were stored whole.
    std::size_t FilesStored() const { return filesStored_; }
    // What the last file read before and not stored whole left: its receivers that took
    // their changes, and those that keep their earlier rows until the next read.
    std::size_t PointsApplied() const { return pointsApplied_; }
    std::size_t PointsLeft() const { return pointsLeft_; }

    // Records of receivers that a file read before named but gave no row to stored: the
    // list does not keep them. Once every file is read.
    void DropUnstoredRecords()
    {
        std::erase_if(transponders_, [&](const receiver_struct& r) {
            return !Reread::ListKeepsRecord(r, unstored_.count(KeyOf(r)) > 0, written_.Contains(KeyOf(r)));
        });
    }

private:
    // The file's first step: its row marked as not read, and the last rows stored before it.
    bool BeginFile(const file_attributes_struct& file)
    {
        if (started_)
            return true;
        file_attributes_struct row = file;
        MarkNotRead(row, file.status == FileStatusNew ? FileStatusNew : FileStatusChanged);
        started_ = manager_.LastRowIds(lastObservation_, lastReceiver_) && manager_.WriteFileAttribute(row);
        return started_;
    }

    // A new file: the receivers stored before that it gave rows, and those holding rows of
    // an earlier read of it that did not finish.
    bool MarkUnsolved(const file_attributes_struct& file)
    {
        std::vector<std::int32_t> ids;
        if (!manager_.ReceiversOfEarlierFileRows(file.id, lastObservation_, ids))
            return false;
        std::set<std::int32_t> marked(ids.begin(), ids.end());
        marked.insert(fileBeforeIds_.begin(), fileBeforeIds_.end());
        return MarkStoredUnsolved(marked);
    }

    bool MarkStoredUnsolved(const std::set<std::int32_t>& marked)
    {
        if (marked.empty())
            return true;
        if (!manager_.MarkReceiversUnsolved(std::vector<std::int32_t>(marked.begin(), marked.end())))
            return false;
        for (receiver_struct& r : transponders_)
            if (r.id > 0 && marked.count(r.id))
                MarkForSolving(r);
        touched_.insert(marked.begin(), marked.end());
        return true;
    }

    // ---- A file read before

    static bool ReadBefore(const file_attributes_struct& file) { return file.status != FileStatusNew; }

    // The rows the file stored, once per file; the table aside opened.
    bool LoadStoredRows(const file_attributes_struct& file, const ProgressShown& shown = {})
    {
        if (stored_)
            return true;
        // The rows and the database's pages read for them take storage as a file's
        // observations do, before the file's own read readies it.
        KeepObservationStorage();
        std::vector<Reread::StoredRow> rows;
        bool knowIndexes = true;
        std::int64_t expected = 0;
        if (!manager_.CountFileRows(file.id, expected))
            return false;
        rows.reserve(static_cast<std::size_t>(std::max<std::int64_t>(expected, 0)));
        Utils::AdviseHugePages(rows.data(), rows.capacity() * sizeof(Reread::StoredRow));
        bool ok = manager_.VisitFileObservations(file.id, DB::FBContentColumns(), [&](const FB_struct& fb) {
            rows.push_back({ObservationContentDigest(fb, yearLength_), fb.id, fb.receiver_id, fb.file_index});
            knowIndexes = knowIndexes && fb.file_index >= 0;
            if (rows.size() % 1024 == 0) {
                Utils::AdviseHugePages(nullptr, 0);  // the heap the database's pages grew
                if (shown)
                    shown(static_cast<std::int64_t>(rows.size()), expected);
            }
        });
        if (ok && shown)
            shown(expected, expected);
        // Rows stored before the file's index was kept: the file compares without it, once.
        if (ok && !knowIndexes) {
            const auto byId = [](const Reread::StoredRow& a, const Reread::StoredRow& b) { return a.id < b.id; };
            std::sort(rows.begin(), rows.end(), byId);
            ok = manager_.VisitFileObservations(file.id, DB::FBContentColumns(), [&](const FB_struct& fb) {
                Reread::StoredRow key;
                key.id = fb.id;
                const auto found = std::lower_bound(rows.begin(), rows.end(), key, byId);
                if (found != rows.end() && found->id == fb.id)
                    found->digest = ObservationContentDigest(fb, yearLength_, false);
            });
        }
        if (!ok || !manager_.OpenObservationStage())
            return false;
        stored_.emplace(std::move(rows));
        stageOpen_ = true;
        return true;
    }

    // The rows the file's records hold: those stored before are taken off the list of rows
    // that go, the others set aside by point and index.
    bool CompareHeld(const file_attributes_struct& file)
    {
        if (!LoadStoredRows(file))
            return false;
        SetFileIndexesAndCountHeldRows();
        const bool withIndex = stored_->KnowFileIndexes();
        for (std::size_t i = fileStart_; i < transponders_.size(); ++i) {
            receiver_struct& record = transponders_[i];
            if (record.fbs.empty())
                continue;
            Reread::PointChange& change = changes_[{record.linenum, record.num}];
            change.fileIndexes.insert(record.sps_index);
            std::vector<FB_struct> added;
            for (FB_struct& fb : record.fbs) {
                const Reread::StoredRow* twin = stored_->Take(ObservationContentDigest(fb, yearLength_, withIndex));
                if (!twin)
                    added.push_back(std::move(fb));
                else if (!withIndex) {
                    learned_.push_back({twin->id, fb.file_index});
                    learnedReceivers_.push_back(twin->receiver);
                }
            }
            ReleaseObservations(record);
            if (added.empty())
                continue;
            std::int32_t group = change.GroupOf(record.sps_index);
            if (group == 0) {
                group = ++lastGroup_;
                change.staged.emplace_back(group, record.sps_index);
            }
            if (!manager_.StageObservations(group, added))
                return false;
            change.stagedRows += added.size();
        }
        return true;
    }

    bool FinishReread(const file_attributes_struct& file)
    {
        bool ok = manager_.IsOpen() && !fileFailed_ && CompareHeld(file);
        ReleaseHeld();
        const std::size_t listBefore = list_.Keys();
        // The first file merges the list the import found (see Finish).
        std::vector<std::size_t> holding;
        for (const std::size_t i : list_.MergeFileRecords())
            if (!transponders_[i].fbs.empty())
                holding.push_back(i);
        // Records the file brought that the list did not hold: kept only if they get rows.
        if (list_.Keys() > listBefore)
            for (std::size_t i = 0; i < transponders_.size(); ++i)
                if (transponders_[i].id <= 0)
                    unstored_.insert(KeyOf(transponders_[i]));
        if (ok && !holding.empty()) {
            std::int32_t lastObservation = 0;
            std::int32_t lastReceiver = 0;
            DBManager::ScopedTransaction transaction(manager_);
            ok = manager_.LastRowIds(lastObservation, lastReceiver);
            for (const std::size_t i : holding)
                ok = ok && StoreOwned(transponders_[i], KeyOf(transponders_[i]));
            ok = ok && transaction.Commit();
            EndCommit(ok, lastReceiver);
        }
        for (const std::size_t i : holding)
            ReleaseObservations(transponders_[i]);
        ok = ok && (stored_->KnowFileIndexes() || SeparateLearnedIndexes(file)) && ApplyChanges(file) &&
             LearnFileIndexes();
        if (!ok)
            failed_ = true;
        EndFile();
        filesStored_ += ok ? 1 : 0;
        return ok;
    }

    // After a commit: what it stored is kept, or, rolled back, forgotten with the ids of the
    // receivers it wrote.
    void EndCommit(bool committed, std::int32_t lastReceiver)
    {
        if (committed) {
            written_.Keep();
            positioned_.Keep();
            return;
        }
        written_.Forget();
        positioned_.Forget();
        ForgetReceiversAfter(lastReceiver);
    }

    void ForgetReceiversAfter(std::int32_t lastReceiver)
    {
        for (receiver_struct& r : transponders_)
            if (r.id > lastReceiver)
                r.id = receiver_struct().id;
    }

    // Each point the file changed takes its changes, several points a commit.
    bool ApplyChanges(const file_attributes_struct& file)
    {
        std::map<std::int32_t, Reread::Point> pointOf;
        std::map<Reread::Point, std::vector<std::size_t>> members;
        for (std::size_t i = 0; i < transponders_.size(); ++i) {
            const receiver_struct& r = transponders_[i];
            if (r.id > 0) {
                pointOf.emplace(r.id, Reread::Point{r.linenum, r.num});
                members[{r.linenum, r.num}].push_back(i);
            }
        }
        const std::vector<Reread::Point> changed = Reread::ChangedPoints(*stored_, pointOf, changes_);
        if (changed.empty())
            return true;
        // The indexes the file gave each receiver's rows before, and those of the rows it
        // gives again.
        std::map<std::int32_t, std::set<std::int32_t>> held;
        std::map<std::int32_t, std::set<std::int32_t>> kept;
        for (std::size_t k = 0; k < stored_->Rows().size(); ++k) {
            const Reread::StoredRow& row = stored_->Rows()[k];
            held[row.receiver].insert(row.fileIndex);
            if (stored_->Taken(k))
                kept[row.receiver].insert(row.fileIndex);
        }

        bool ok = true;
        bool markedNotRead = false;
        std::vector<std::size_t> pointRows;
        for (const Reread::Point& point : changed)
            pointRows.push_back(changes_[point].Rows());
        const std::vector<std::size_t> commitEnds = Reread::CommitEnds(pointRows, static_cast<std::size_t>(step_));
        std::size_t next = 0;
        for (const std::size_t commitEnd : commitEnds) {
            std::int32_t lastObservation = 0;
            std::int32_t lastReceiver = 0;
            std::set<std::int32_t> unsolved;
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
                    const Reread::PointChange& change = changes_[changed[end]];
                    std::vector<Reread::Holder> holders;
                    std::set<std::int32_t> pointIndexes;
                    for (const std::size_t i : members[changed[end]]) {
                        const receiver_struct& r = transponders_[i];
                        pointIndexes.insert(r.sps_index);
                        if (const auto found = held.find(r.id); found != held.end())
                            holders.push_back({i, found->second, {}, r.sps_index, kept[r.id]});
                    }
                    ok = ApplyPoint(file, changed[end], change, std::move(holders), pointIndexes, unsolved);
                }
                ok = ok && manager_.MarkReceiversUnsolved(std::vector<std::int32_t>(unsolved.begin(), unsolved.end()));
                ok = ok && transaction.Commit();
            }
            EndCommit(ok, lastReceiver);
            if (!ok)
                break;
            markedNotRead = true;
            pointsApplied_ += end - next;
            for (receiver_struct& r : transponders_)
                if (r.id > 0 && unsolved.count(r.id))
                    MarkForSolving(r);
            touched_.insert(unsolved.begin(), unsolved.end());
            next = end;
            if (next < changed.size() && progress_)
                progress_();
        }
        pointsLeft_ = changed.size() - pointsApplied_;
        return ok;
    }

    // One point: what its change needs read from the database, the plan made of it, and
    // the plan stored. The stored receivers whose rows changed join unsolved.
    bool ApplyPoint(const file_attributes_struct& file, const Reread::Point& point,
                    const Reread::PointChange& change, std::vector<Reread::Holder> holders,
                    const std::set<std::int32_t>& pointIndexes, std::set<std::int32_t>& unsolved)
    {
        Reread::PointInput input;
        input.holders = std::move(holders);
        input.pointIndexes = pointIndexes;
        input.knownIndexes = stored_->KnowFileIndexes();
        input.yearLength = yearLength_;
        input.listSize = transponders_.size();
        input.find = [&](std::int32_t index) -> std::optional<Reread::ListRecord> {
            const auto found = list_.RecordOf({point.first, point.second, index}, fileStart_);
            if (!found)
                return std::nullopt;
            return Reread::ListRecord{*found, transponders_[*found].id > 0};
        };
        if (!ReadPoint(file, change, input))
            return false;
        Reread::PointPlan plan = Reread::PlanPoint(change, std::move(input));
        if (!plan.complete) {
            manager_.Errors.push_back("No receiver for the observations of line " + std::to_string(point.first) +
                                      " point " + std::to_string(point.second));
            return false;
        }
        return StorePoint(file, plan, unsolved);
    }

    // What a point's plan needs of the database: whether its receivers have position
    // observations, where the receivers of a split point begin (before any of their rows
    // goes), the person's marks on the rows that go, and the new rows set aside.
    bool ReadPoint(const file_attributes_struct& file, const Reread::PointChange& change, Reread::PointInput& input)
    {
        for (const Reread::Holder& h : input.holders)
            input.positioned = input.positioned || manager_.HasObservationsOfType('E', transponders_[h.position].id);
        if (Reread::PointRouting::NeedsTimes(input.holders, change, input.knownIndexes))
            for (Reread::Holder& h : input.holders)
                if (!manager_.VisitReceiverObservations(transponders_[h.position].id, -1, DB::FBMarkColumns(),
                                                        [&](const FB_struct& fb) { h.times.emplace_back(fb.day, fb.time); }))
                    return false;
        for (const auto& [receiver, ids] : change.removed) {
            const std::set<std::int32_t> going(ids.begin(), ids.end());
            if (!manager_.VisitReceiverObservations(receiver, file.id, DB::FBMarkColumns(), [&](const FB_struct& fb) {
                    if (going.count(fb.id))
                        input.goingMarks.emplace_back(ObservationIdentityDigest(fb, yearLength_), fb.status);
                }))
                return false;
        }
        for (const auto& [group, index] : change.staged)
            if (!manager_.ReadStagedObservations(group, input.staged.emplace_back()))
                return false;
        return true;
    }

    // A point's plan carried out: nothing decided here.
    bool StorePoint(const file_attributes_struct& file, Reread::PointPlan& plan, std::set<std::int32_t>& unsolved)
    {
        unsolved.insert(plan.losing.begin(), plan.losing.end());
        if (!manager_.DeleteObservationRows(plan.deleted))
            return false;
        for (const Reread::NewRecord& made : plan.newRecords)
            AppendRecordLike(transponders_[made.model], made.index, file);
        for (std::vector<Reread::PlannedRows>& group : plan.groups)
            for (Reread::PlannedRows& rows : group) {
                receiver_struct& r = transponders_[rows.position];
                if (rows.keepsPositions)
                    positioned_.Insert(KeyOf(r));
                r.fbs = std::move(rows.rows);
                const bool ok = StoreOwned(r, KeyOf(r));
                ReleaseObservations(r);
                if (!ok)
                    return false;
                if (rows.storedBefore)
                    unsolved.insert(r.id);
            }
        return true;
    }

    // A record of the point for an index it does not hold yet, like the record of the file's
    // own index; the list keeps it only if it gets rows.
    void AppendRecordLike(const receiver_struct& like, std::int32_t index, const file_attributes_struct& file)
    {
        receiver_struct r;
        r.linename = like.linename;
        r.linenum = like.linenum;
        r.num = like.num;
        r.code = like.code;
        r.offset = like.offset;
        r.sps_index = index;
        r.file_id = file.id;
        r.filename = Utils::GetFileNameOf(file.path);
        unstored_.insert(KeyOf(r));
        list_.Append(std::move(r));
    }

    // Rows stored before the file's index was kept, which the file now gives several indexes
    // within one receiver: those that leave it (Reread::SeparateFileIndexes) are read as
    // the file gives them and set aside as changed rows of their index. A receiver whose
    // rows all take one index keeps its own, which the person may have set: the split by
    // time and Set Index hold.
    bool SeparateLearnedIndexes(const file_attributes_struct& file)
    {
        std::vector<Reread::LearnedRow> rows;
        for (std::size_t k = 0; k < learned_.size(); ++k)
            rows.push_back({learned_[k].id, learnedReceivers_[k], learned_[k].fileIndex});
        std::map<std::int32_t, const receiver_struct*> receivers;
        std::map<std::int32_t, std::int32_t> ownIndexes;
        for (const receiver_struct& r : transponders_)
            if (r.id > 0) {
                receivers.emplace(r.id, &r);
                ownIndexes.emplace(r.id, r.sps_index);
            }
        const Reread::IndexSeparation separation = Reread::SeparateFileIndexes(rows, ownIndexes);
        const std::map<std::int32_t, std::int32_t>& leaving = separation.leaving;
        if (leaving.empty())
            return true;
        for (const std::int32_t receiver : separation.receivers) {
            const receiver_struct& r = *receivers.at(receiver);
            std::map<std::int32_t, std::vector<FB_struct>> byIndex;  // by the file's index
            bool ok = manager_.VisitReceiverObservations(receiver, file.id, DB::FBDao::Columns(), [&](const FB_struct& fb) {
                const auto found = leaving.find(fb.id);
                if (found == leaving.end())
                    return;
                byIndex[found->second].push_back(Reread::AsTheFileGivesIt(fb, found->second));
            });
            Reread::PointChange& change = changes_[{r.linenum, r.num}];
            for (auto& [index, group] : byIndex) {
                std::int32_t staged = change.GroupOf(index);
                if (staged == 0) {
                    staged = ++lastGroup_;
                    change.staged.emplace_back(staged, index);
                }
                change.fileIndexes.insert(index);
                ok = ok && manager_.StageObservations(staged, group);
                change.stagedRows += group.size();
            }
            if (!ok)
                return false;
        }
        stored_->GiveBack(leaving);
        return true;
    }

    // Rows stored before the file's index was kept take the index the read gave them, a
    // step a commit; a program ended part way leaves the rest to the next read.
    bool LearnFileIndexes()
    {
        for (std::size_t next = 0; next < learned_.size();) {
            const std::size_t end = std::min(learned_.size(), next + static_cast<std::size_t>(step_));
            DBManager::ScopedTransaction transaction(manager_);
            if (!manager_.SetObservationFileIndexes(std::span(learned_).subspan(next, end - next)) ||
                !transaction.Commit())
                return false;
            next = end;
        }
        return true;
    }

    void EndReread()
    {
        if (stageOpen_)
            manager_.CloseObservationStage();
        stageOpen_ = false;
        stored_.reset();
        std::vector<ObservationFileIndex>().swap(learned_);
        std::vector<std::int32_t>().swap(learnedReceivers_);
        changes_.clear();
    }

    // Stores the observations the file's records hold, receiver by receiver in key order,
    // each record's with the receiver the list holds for its key.
    bool StoreHeld()
    {
        SetFileIndexesAndCountHeldRows();
        std::vector<std::size_t> holding;
        for (std::size_t i = fileStart_; i < transponders_.size(); ++i)
            if (!transponders_[i].fbs.empty())
                holding.push_back(i);
        std::sort(holding.begin(), holding.end(),
                  [&](std::size_t a, std::size_t b) { return KeyOf(transponders_[a]) < KeyOf(transponders_[b]); });
        for (const std::size_t i : holding) {
            receiver_struct& record = transponders_[i];
            const Key key = KeyOf(record);
            receiver_struct& owner = transponders_[list_.RecordOf(key, fileStart_).value_or(i)];
            if (&owner != &record) {
                if (owner.fbs.empty())
                    owner.fbs.swap(record.fbs);
                else
                    owner.fbs.insert(owner.fbs.end(), std::make_move_iterator(record.fbs.begin()),
                                     std::make_move_iterator(record.fbs.end()));
                ReleaseObservations(record);
            }
            const bool ok = StoreOwned(owner, key);
            ReleaseObservations(owner);
            if (!ok)
                return false;
        }
        return true;
    }

    // Adds the receiver's observations as rows; a receiver first stored now gets its row,
    // and position observations first. Numbered on from the file's rows of the receiver.
    bool StoreOwned(receiver_struct& r, const Key& key)
    {
        const bool stored = before_.count(key) > 0 || written_.Contains(key);
        if (before_.count(key) > 0 && r.id > 0)
            fileBeforeIds_.insert(r.id);
        if ((!stored || r.id <= 0) && !manager_.WriteReceiver(r, false, false))
            return false;
        if (!positioned_.Contains(key)) {
            if (!stored || !manager_.HasObservationsOfType('E', r.id))
                AddPositionObservations(r);
            positioned_.Insert(key);
        }
        std::int32_t& next = next_[key];
        for (FB_struct& fb : r.fbs)
            fb.idx = next++;
        if (!manager_.AddFBs(r))
            return false;
        written_.Insert(key);
        return true;
    }

    // Best effort: what the file's steps stored is removed, in steps, its new receivers last.
    // Should that fail, the file's row still says it was not read, and the next import
    // removes it.
    void RemoveStepRows(const file_attributes_struct& file)
    {
        written_.Forget();
        positioned_.Forget();
        if (!started_)
            return;
        bool ok = manager_.IsOpen();
        for (std::int32_t deleted = step_; ok && deleted == step_;)
            ok = manager_.DeleteLaterFileObservations(file.id, lastObservation_, step_, deleted);
        if (!ok || !manager_.DeleteReceiversAfter(lastReceiver_))
            failed_ = true;
        ForgetReceiversAfter(lastReceiver_);
    }

    // The rows the file's records hold as read: each keeps the index the file gave it, and
    // is counted. Once per row: held rows are released once taken.
    void SetFileIndexesAndCountHeldRows()
    {
        for (std::size_t i = fileStart_; i < transponders_.size(); ++i)
            for (FB_struct& fb : transponders_[i].fbs)
                if (!IsPositionObservation(fb)) {
                    fb.file_index = transponders_[i].sps_index;
                    ++fileObservations_;
                }
    }

    void ReleaseHeld()
    {
        for (std::size_t i = fileStart_; i < transponders_.size(); ++i)
            ReleaseObservations(transponders_[i]);
    }

    void EndFile()
    {
        EndReread();
        fileStart_ = transponders_.size();
        started_ = false;
        fileFailed_ = false;
        fileBeforeIds_.clear();
        next_.clear();
        fileObservations_ = 0;
        // What the file stored is final now; a failure above forgot what it took back.
        written_.Keep();
        positioned_.Keep();
    }

    DBManager& manager_;
    std::vector<receiver_struct>& transponders_;
    const std::set<Key> before_;
    const std::int32_t step_;
    const std::function<void()> progress_;
    const std::int32_t yearLength_;
    StoredKeys written_;
    StoredKeys positioned_;  // receivers known to have position observations stored
    bool failed_ = false;
    std::size_t filesStored_ = 0;
    ReceiverListMerge list_;

    // The file being read: its records from fileStart_ on.
    std::size_t fileStart_;
    bool started_ = false;     // its first step is stored
    bool fileFailed_ = false;  // a step of it was not stored
    std::set<std::int32_t> fileBeforeIds_;  // receivers stored before the import it gave rows
    std::set<std::int32_t> touched_;
    std::size_t fileObservations_ = 0;      // the observations its records gave
    // A file read before.
    bool stageOpen_ = false;
    std::optional<Reread::StoredRows> stored_;  // its stored rows
    std::vector<ObservationFileIndex> learned_;  // rows given again, with the file's index
    std::vector<std::int32_t> learnedReceivers_;                   // and their receivers
    std::map<Reread::Point, Reread::PointChange> changes_;
    std::int32_t lastGroup_ = 0;
    std::size_t pointsApplied_ = 0;
    std::size_t pointsLeft_ = 0;
    std::set<Key> unstored_;
    std::int32_t lastObservation_ = 0;  // the last rows stored before its first step
    std::int32_t lastReceiver_ = 0;
    std::map<Key, std::int32_t> next_;  // the number of each receiver's next observation
};

}  // namespace

int SourceMatchingMode(const import_pages_struct& pages)
{
    if (pages.SourceMatchingTime && pages.SourceMatchingID)
        return 2;
    return pages.SourceMatchingID ? 1 : 0;
}

void SortSourcesForMatching(std::vector<source_struct>& sources, std::vector<receiver_struct>& transponders, int mode)
{
    SortSourcesFollowingObservations(sources, transponders,
                                     mode == 0 ? SourceTimeLess
                                               : (mode == 1 ? SourceLinePointIndexLess : SourceTimeAndPointLess));
}

namespace {

// How the data files are read: the file pages' matching and what the project knows of positions.
void SetDataReadParms(fb_read_context_struct& reading, ImportContext& context, bool report, bool force)
{
    reading.parms.report = report;
    reading.parms.has_pinger_positions = context.Parms.has_pinger_positions;
    reading.parms.has_receiver_positions = context.Parms.has_receiver_positions;
    reading.parms.source_matching = SourceMatchingMode(context.Pages);
    reading.parms.transponder_matching = context.Pages.TransponderMatchingOption;
    reading.force = force;
    ImportHost* host = &context.Host;
    // A database that stayed busy stores nothing more: the files left are not read.
    reading.stop = [host] { return host->IsClosing() || DB::BusyWaitGaveUp(); };
}

// Observations held for display are read again once the files are stored.
std::set<Key> ReleaseShownObservations(std::vector<receiver_struct>& transponders)
{
    std::set<Key> shown;
    for (receiver_struct& r : transponders)
        if (HasLoadedObservations(r)) {
            shown.insert(KeyOf(r));
            ReleaseObservations(r);
        }
    return shown;
}

// The receiver rows and the files that failed, in one transaction; false when not stored.
bool StoreReceiversAndFailedFiles(DBManager& manager, std::vector<receiver_struct>& transponders,
                                  const FileObservationWriter& writer,
                                  const std::vector<file_attributes_struct>& files)
{
    bool written = manager.IsOpen() && !writer.Failed();
    if (written) {
        DBManager::ScopedTransaction transaction(manager);
        // The receiver rows as the whole import left them: those that got their first rows,
        // and those whose rows changed (to be solved again), not the others.
        for (receiver_struct& r : transponders) {
            if ((writer.Written().count(KeyOf(r)) || (r.id > 0 && writer.Touched().count(r.id))) &&
                !manager.WriteReceiver(r, false, true))
                written = false;
        }
        // What the changed rows leave of each receiver, as a fresh read would make it.
        if (written && !ReconcileReceivers(manager, transponders, writer.Touched()))
            written = false;
        // A file that failed is stored as not read, so the next import reads it again.
        // One read whole is recorded by the caller with the rest of its import.
        std::vector<file_attributes_struct> failed;
        for (const file_attributes_struct& file : files)
            if (file.status != FileStatusUnchanged)
                failed.push_back(file);
        if (!RecordFilesRead(manager, failed))
            written = false;
        written = written && transaction.Commit();
    }
    return written;
}

// What a data step that rolled back leaves stored: the earlier steps' rows (keptPart), the
// files read whole, and the rows that list files new to the project.
std::string WhatTheDataStepKept(bool keptPart, std::size_t filesStored, std::size_t newReceivers,
                                const std::vector<file_attributes_struct>& files)
{
    std::string text;
    if (keptPart) {
        text = "That step was rolled back; what the import's earlier steps stored stays stored";
        if (filesStored > 0)
            text += " (the observations of " + std::to_string(filesStored) + " data file" +
                    (filesStored == 1 ? "" : "s") + " read whole)";
        if (newReceivers > 0)
            text += ", with " + std::to_string(newReceivers) + " receiver" + (newReceivers == 1 ? "" : "s") +
                    " new to the project, which the project does not show until the next import has read their "
                    "files again and matched them to the preplot";
    } else {
        text = "That step was rolled back: none of the observations read was stored, and the project keeps the "
               "observations it held";
    }
    if (std::any_of(files.begin(), files.end(), [](const file_attributes_struct& f) { return f.status == FileStatusNew; }))
        text += "; the data files new to the project are listed in it as not read yet";
    return text;
}

// The files a data step that rolled back recorded as still to be read.
std::string FilesLeftToReadText(const std::vector<file_attributes_struct>& files)
{
    std::string names;
    for (const file_attributes_struct& file : files)
        if (file.status != FileStatusUnchanged)
            names += (names.empty() ? "" : ", ") + Utils::GetFileNameOf(file.path);
    return "The project database records these data files as still to be read, so the next import reads them "
           "again: " + names;
}

// A data file whose reader is done: what it gave applied, or abandoned when it gave
// nothing or was not read whole. False when it was not stored as it is.
bool EndDataFile(FileObservationWriter& writer, const fb_read_context_struct& reading,
                 const file_attributes_struct& file, bool whole, std::vector<std::string>& messages)
{
    data_file_read_end_struct end;
    end.name = Utils::GetFileNameOf(file.path);
    end.status = file.status;
    end.whole = whole;
    end.gaveObservations = whole && writer.FileGaveObservations();
    const bool applied = AppliesWhatItGave(end, messages);
    if (!applied)
        writer.Abandon(file);
    if (applied && writer.Finish(file))
        return true;
    end.cutShort = reading.fileIncomplete;
    end.stopRequested = reading.StopRequested();
    AppendUnstoredFileMessages(end, applied, writer.PointsApplied(), writer.PointsLeft(), messages);
    return false;
}

// Reads the qualifying files into the transponders and stores each in committed batches;
// false when a file was not stored whole.
bool ReadAndStoreDataFiles(ImportContext& context, DBManager& manager, fb_read_context_struct& reading,
                           std::vector<file_attributes_struct>& files, const std::set<Key>& before,
                           std::vector<std::string>& warnings)
{
    ImportState& state = context.State;
    bool result = true;
    const std::uint64_t commitsBefore = DB::CommittedWrites();
    const std::set<Key> shown = ReleaseShownObservations(state.Transponders);
    // The read's progress as the files are read; shown again between the steps that store a file.
    std::int64_t progressDone = 0;
    std::int64_t progressTotal = 0;
    reading.progress = [&](std::int64_t done, std::int64_t total) {
        progressDone = done;
        progressTotal = total;
        context.Host.ReportProgress(done, total);
    };
    FileObservationWriter writer(manager, state.Transponders, before, context.ObservationBatch,
                                 [&] { context.Host.ReportProgress(progressDone, progressTotal); },
                                 Utils::DaysInYear(context.Parms.Start_Year));
    // The files as they qualified: the read sets the status of those it read.
    const std::vector<file_attributes_struct> qualified = files;
    reading.batchObservations = context.ObservationBatch;
    reading.storeBatch = [&](const file_attributes_struct& file) { return writer.StoreBatch(file); };
    reading.prepareFile = [&](const file_attributes_struct& file, const ProgressShown& shown) {
        writer.Prepare(file, shown);
    };
    reading.fileRead = [&](std::size_t i, bool whole) {
        if (!EndDataFile(writer, reading, qualified[i], whole, reading.parms.messages)) {
            result = false;
            files[i].status = StatusToReadAgain(qualified[i].status);
        }
    };
    if (!ReadFbFiles(reading))
        result = false;
    writer.DropUnstoredRecords();
    std::stable_sort(state.Transponders.begin(), state.Transponders.end(),
                     [](const receiver_struct& a, const receiver_struct& b) { return KeyOf(a) < KeyOf(b); });

    const bool written = StoreReceiversAndFailedFiles(manager, state.Transponders, writer, files);
    if (!written) {
        warnings.emplace_back("The data read could not be stored in the project database " + manager.GetPath() +
                              ":");
        std::size_t newReceivers = 0;
        for (const Key& key : writer.Written())
            newReceivers += before.count(key) == 0 ? 1 : 0;
        AppendDatabaseErrors(warnings, manager.Errors,
                             WhatTheDataStepKept(DB::CommittedWrites() != commitsBefore, writer.FilesStored(),
                                                 newReceivers, files));
        result = false;
        std::vector<std::string> notMarked;
        if (KeepFilesChanged(context.Parms, files, notMarked))
            warnings.push_back(FilesLeftToReadText(files));
        else
            AppendDatabaseErrors(warnings, notMarked,
                                 "That was rolled back too; the next import reads these files again all the same");
    }
    // A file whose observations were not stored still needs reading.
    for (const file_attributes_struct& file : files) {
        for (file_attributes_struct& used : state.UsedFileList)
            if (written && used.path == file.path && used.type == file.type) {
                used.status = file.status;
                used.content_digest = file.content_digest;
                used.skipped = file.skipped;
                used.read_errors = file.read_errors;
            }
    }
    if (!shown.empty()) {
        manager.SetSourceList(&state.Sources);
        for (receiver_struct& r : state.Transponders)
            if (shown.count(KeyOf(r)))
                manager.ReadReceiver(r, true, false);
    }
    return result;
}

// What the read found, for the warnings, the file errors and the run's start checks.
void TakeDataReadResults(ImportContext& context, const fb_read_context_struct& reading,
                         std::vector<std::string>& warnings)
{
    ImportState& state = context.State;
    warnings.insert(warnings.end(), reading.parms.messages.begin(), reading.parms.messages.end());
    state.FileErrors.insert(state.FileErrors.end(), reading.parms.file_errors.begin(), reading.parms.file_errors.end());
    context.Host.RefreshTransponderList();

    context.Parms.has_pinger_positions = reading.parms.has_pinger_positions;
    context.Parms.has_receiver_positions = reading.parms.has_receiver_positions;
    state.PicksPresent = reading.parms.picks_read;
    state.RangesPresent = reading.parms.ranges_read;
    state.BearingsPresent = reading.parms.bearings_read;
    BuildLineIndex(state.Transponders, state.TransponderLines);
}

}  // namespace

bool ReadDataFiles(ImportContext& context, bool report, bool force, std::vector<std::string>& warnings)
{
    ImportState& state = context.State;
    StatusTextKeeper status(context.Host, "Reading data files");
    if (context.Pages.XDstList.empty()) {
        if (report)
            App::ShowErrorMessage("No data files selected", App::MB_OK);
        return false;
    }
    for (source_struct& s : state.Sources) {
        s.has_obs = false;
        s.use = false;
    }
    state.PicksPresent = state.RangesPresent = state.BearingsPresent = false;
    TWaitCursor wait;

    std::vector<file_attributes_struct> files;
    for (const file_attributes_struct* file : QualifyingFiles(state.UsedFileList, DataFileType, force))
        files.push_back(*file);

    // The source step sorts only when it read something; the matching mode may have changed since.
    SortSourcesForMatching(state.Sources, state.Transponders, SourceMatchingMode(context.Pages));

    bool result = true;
    fb_read_context_struct reading(context.Parms, files, state.Sources, state.Preplot, state.Transponders);
    SetDataReadParms(reading, context, report, force);

    std::set<Key> before;
    for (const receiver_struct& r : state.Transponders)
        before.insert(KeyOf(r));

    // Opened only when there is something to read: it creates a missing database.
    std::optional<DBManager> database;
    if (!files.empty()) {
        database.emplace(context.Parms);
        if (!ReadAndStoreDataFiles(context, *database, reading, files, before, warnings))
            result = false;
    }
    TakeDataReadResults(context, reading, warnings);
    return result;
}

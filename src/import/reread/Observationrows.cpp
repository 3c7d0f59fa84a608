/*
 * Holds the state one import shares across its data files while their observations become rows:
 * the receiver list, the receivers known written or positioned, per-file counters, and the stored
 * receivers whose rows changed. StoreOwned writes a new receiver's row, its position observations
 * once, then its numbered observations through RereadRows. The written and positioned sets
 * remember fresh keys until EndCommit or EndFile keeps them, or a rollback forgets them. EndFile
 * moves fileStart_ to the list's end and clears the per-file state.
 */
#include "import/reread/Observationrows.h"

#include <algorithm>

#include "database/Dbmanager.h"
#include "import/Inputfiles.h"
#include "model/Recordsearch.h"

// Swapping with an empty vector frees the capacity too, which clear() would keep.
void ReleaseObservations(receiver_struct& r) { std::vector<FB_struct>().swap(r.fbs); }

ObservationRows::ObservationRows(DBManager& manager, std::vector<receiver_struct>& transponders,
                                 std::set<TransponderKey> before, std::size_t step, std::function<void()> progress)
    : manager_(manager), stored_(manager), transponders_(transponders), before_(std::move(before)),
      step_(static_cast<std::int32_t>(std::clamp<std::size_t>(step, 1, 1 << 30))), progress_(std::move(progress)),
      list_(transponders), fileStart_(transponders.size())
{
}

bool ObservationRows::FileGaveObservations() const
{
    if (fileObservations_ > 0)
        return true;
    // Before the count is set, the file's records are scanned: any observation that is not a
    // position one counts.
    for (std::size_t i = fileStart_; i < transponders_.size(); ++i)
        for (const FB_struct& fb : transponders_[i].fbs)
            if (!IsPositionObservation(fb))
                return true;
    return false;
}

bool ObservationRows::StoreOwned(receiver_struct& r, const TransponderKey& key, std::span<const OverRow> over,
                                 std::size_t* overTaken)
{
    // Only a receiver neither present at the import's start nor written since, or one without a
    // positive id, gets its receiver row written.
    const bool stored = before_.count(key) > 0 || written_.Contains(key);
    if (before_.count(key) > 0 && r.id > 0)
        fileBeforeIds_.insert(r.id);
    if ((!stored || r.id <= 0) && !manager_.WriteReceiver(r, false, false))
        return false;
    if (!positioned_.Contains(key)) {
        // Position observations are added when the receiver is new or its stored rows hold none of
        // type 'E'.
        if (!stored || !manager_.HasObservationsOfType('E', r.id))
            AddPositionObservations(r);
        positioned_.Insert(key);
    }
    // next_ is cleared at each EndFile, so a receiver's numbering starts from 0 in each file.
    std::int32_t& next = next_[key];
    for (FB_struct& fb : r.fbs)
        fb.idx = next++;
    std::size_t taken = 0;
    if (!stored_.AddFBs(r, over, taken))
        return false;
    if (overTaken)
        *overTaken = taken;
    written_.Insert(key);
    return true;
}

void ObservationRows::SetFileIndexesAndCountHeldRows()
{
    for (std::size_t i = fileStart_; i < transponders_.size(); ++i)
        for (FB_struct& fb : transponders_[i].fbs)
            if (!IsPositionObservation(fb)) {
                fb.file_index = transponders_[i].sps_index;
                ++fileObservations_;
            }
}

void ObservationRows::ReleaseHeld()
{
    for (std::size_t i = fileStart_; i < transponders_.size(); ++i)
        ReleaseObservations(transponders_[i]);
}

void ObservationRows::EndCommit(bool committed, std::int32_t lastReceiver)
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

void ObservationRows::ForgetReceiversAfter(std::int32_t lastReceiver)
{
    // Ids above lastReceiver came from the rolled-back commit; they are reset to a default
    // receiver_struct's id.
    for (receiver_struct& r : transponders_)
        if (r.id > lastReceiver)
            r.id = receiver_struct().id;
}

void ObservationRows::ForgetUncommitted()
{
    written_.Forget();
    positioned_.Forget();
}

void ObservationRows::Touch(const std::set<std::int32_t>& ids, const std::set<std::int32_t>& keepTheirFiles)
{
    for (receiver_struct& r : transponders_)
        if (r.id > 0 && ids.count(r.id))
            MarkForSolving(r);
    touched_.insert(ids.begin(), ids.end());
    for (const std::int32_t id : ids)
        if (!keepTheirFiles.count(id))
            filesMayChange_.insert(id);
}

void ObservationRows::EndFile()
{
    fileStart_ = transponders_.size();
    fileFailed_ = false;
    fileBeforeIds_.clear();
    next_.clear();
    fileObservations_ = 0;
    // What the file stored is final now; a failure above forgot what it took back.
    written_.Keep();
    positioned_.Keep();
}

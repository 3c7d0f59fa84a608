#include "import/reread/Rereadplan.h"

#include <algorithm>
#include <tuple>

#include "import/reread/Observationcontent.h"
#include "model/Recordsearch.h"

namespace Reread {

std::optional<WaitingRow> RowPairing::Stored(const StoredRow& row)
{
    Note(held_, lastHeld_, row);
    ++readBy_[row.receiver];
    // The first of a digest waited longest.
    if (std::optional<WaitingRow> taken = waiting_.PopFront(row.digest)) {
        Keep(row);
        return taken;
    }
    stored_.PushBack(row.digest, row);
    return std::nullopt;
}

std::optional<StoredRow> RowPairing::Take(std::uint64_t digest)
{
    std::optional<StoredRow> taken = stored_.PopFront(digest);
    if (taken)
        Keep(*taken);
    return taken;
}

void RowPairing::Wait(const WaitingRow& row) { waiting_.PushBack(row.digest, row); }

void RowPairing::GiveBack(const StoredRow& row) { stored_.PushBack(row.digest, row); }

void RowPairing::StoredAhead(std::span<const StoredRow> rows)
{
    // The rows of their digests read so far go behind them: rarely any, as a digest holds
    // its key.
    std::unordered_map<std::uint64_t, std::vector<StoredRow>> behind;
    std::int32_t runOf = 0;
    std::int64_t run = 0;
    for (const StoredRow& row : rows) {
        Note(held_, lastHeld_, row);
        // Rows come receiver by receiver: counted by runs.
        if (run > 0 && row.receiver != runOf) {
            readBy_[runOf] += run;
            run = 0;
        }
        runOf = row.receiver;
        ++run;
        std::vector<StoredRow> later = stored_.PopAll(row.digest);
        if (!later.empty())
            behind.emplace(row.digest, std::move(later));
    }
    if (run > 0)
        readBy_[runOf] += run;
    for (const StoredRow& row : rows)
        stored_.PushBack(row.digest, row);
    for (const auto& [digest, later] : behind)
        for (const StoredRow& row : later)
            stored_.PushBack(digest, row);
}

void RowPairing::Keep(const StoredRow& row)
{
    Note(kept_, lastKept_, row);
    takenFrom_.insert(row.receiver);
}

std::int64_t RowPairing::ReadOf(std::int32_t receiver) const
{
    const auto found = readBy_.find(receiver);
    return found == readBy_.end() ? 0 : found->second;
}

void RowPairing::ForgetWaiting(const std::function<bool(const Point&)>& complete)
{
    waiting_.EraseIf([&](const WaitingRow& row) { return complete(row.point); });
}

std::vector<StoredRow> RowPairing::TakeStoredOf(const std::unordered_set<std::int32_t>& receivers)
{
    std::vector<StoredRow> taken;
    stored_.EraseIf([&](const StoredRow& row) {
        if (!receivers.count(row.receiver))
            return false;
        taken.push_back(row);
        return true;
    });
    return taken;
}

void RowPairing::Restore(std::span<const StoredRow> rows)
{
    for (const StoredRow& row : rows)
        stored_.PushBack(row.digest, row);
}

void RowPairing::Note(std::map<std::int32_t, std::set<std::int32_t>>& indexes,
                      std::pair<std::int32_t, std::int32_t>& last, const StoredRow& row)
{
    const std::pair<std::int32_t, std::int32_t> now{row.receiver, row.fileIndex};
    if (now == last)
        return;
    indexes[row.receiver].insert(row.fileIndex);
    last = now;
}

void RowPairing::EndFileRows() { waiting_.Release(); }

std::vector<StoredRow> RowPairing::TakeLeft()
{
    std::vector<StoredRow> left;
    left.reserve(stored_.size());
    stored_.ForEach([&](std::uint64_t, const StoredRow& row) { left.push_back(row); });
    stored_.Release();
    std::sort(left.begin(), left.end(), [](const StoredRow& a, const StoredRow& b) { return a.id < b.id; });
    return left;
}

std::int32_t PointChange::GroupOf(std::int32_t fileIndex) const
{
    for (const auto& [group, index] : staged)
        if (index == fileIndex)
            return group;
    return 0;
}

std::size_t PointChange::Rows() const
{
    std::size_t rows = stagedRows;
    for (const auto& [receiver, ids] : removed)
        rows += ids.size();
    for (const auto& [receiver, count] : removedWhole)
        rows += static_cast<std::size_t>(count);
    return rows;
}

std::vector<Point> ChangedPoints(std::span<const StoredRow> left, const std::map<std::int32_t, Point>& pointOf,
                                 std::map<Point, PointChange>& changes)
{
    for (const StoredRow& row : left) {
        const auto found = pointOf.find(row.receiver);
        const Point point = found == pointOf.end() ? Point{0.0, 0.0} : found->second;
        changes[point].removed[row.receiver].push_back(row.id);
    }
    std::vector<Point> changed;
    for (const auto& [point, change] : changes)
        if (change.stagedRows > 0 || !change.removed.empty() || !change.removedWhole.empty())
            changed.push_back(point);
    return changed;
}

PointRouting::PointRouting(std::vector<Holder> holders, const PointChange& change, bool knownIndexes,
                           std::int32_t yearLength, const std::set<std::int32_t>& pointIndexes,
                           std::vector<KeptSplit> kept, std::int32_t latestNewDay)
    : holders_(std::move(holders)), fileIndexes_(change.fileIndexes), knownIndexes_(knownIndexes),
      // The year's end is placed from every row of the point: a change of the year can leave
      // the stored rows on one side of it and bring the new rows on the other.
      maxDay_(latestNewDay), yearLength_(yearLength), kept_(std::move(kept))
{
    for (const Holder& h : holders_) {
        for (const TimeKey& t : h.times)
            maxDay_ = std::max(maxDay_, t.first);
        if (h.start)
            maxDay_ = std::max(maxDay_, h.start->first);
    }
    for (const KeptSplit& k : kept_)
        maxDay_ = std::max(maxDay_, k.start.first);
    firsts_.resize(holders_.size());
    for (std::size_t i = 0; i < holders_.size(); ++i) {
        std::optional<TimeKey>& first = firsts_[i];
        for (const TimeKey& t : holders_[i].times)
            first = first ? std::min(*first, Wrapped(t)) : Wrapped(t);
        // The person's split says where the index begins, whatever rows it holds now: its
        // first row may be gone for a while.
        if (const std::optional<TimeKey>& start = holders_[i].start)
            first = first ? std::min(*first, Wrapped(*start)) : Wrapped(*start);
    }
    if (!knownIndexes_)
        return;
    // A new index of the file whose record the person's split took (it keeps rows of another
    // of the file's indexes) gets an index of its own, the first above the point's.
    std::int32_t top = 0;
    for (const std::int32_t index : pointIndexes)
        top = std::max(top, index);
    for (const Holder& h : holders_)
        top = std::max(top, h.index);
    for (const std::int32_t index : fileIndexes_)
        top = std::max(top, index);
    for (const std::int32_t index : fileIndexes_) {
        if (!HoldersOf(holders_, fileIndexes_, true, index).empty())
            continue;
        const bool taken = std::any_of(holders_.begin(), holders_.end(), [&](const Holder& h) {
            return h.index == index && std::any_of(h.keptIndexes.begin(), h.keptIndexes.end(),
                                                   [&](std::int32_t kept) { return kept != index; });
        });
        if (taken)
            newIndexes_[index] = ++top;
    }
}

std::vector<const Holder*> PointRouting::HoldersOf(const std::vector<Holder>& holders,
                                                   const std::set<std::int32_t>& fileIndexes, bool knownIndexes,
                                                   std::int32_t fileIndex)
{
    std::vector<const Holder*> of;
    if (!knownIndexes) {
        // Rows that do not know their index are all of the point's one index, or of none.
        if (fileIndexes.size() == 1)
            for (const Holder& h : holders)
                of.push_back(&h);
        return of;
    }
    std::map<std::int32_t, std::vector<const Holder*>> groups;  // the file's indexes as it gave them before
    for (const Holder& h : holders)
        for (const std::int32_t index : h.fileIndexes)
            groups[index].push_back(&h);
    if (const auto found = groups.find(fileIndex); found != groups.end())
        return found->second;
    // An index new to the point takes the receivers of one the file no longer gives, where
    // those are the person's: split by time, or given another index. In order of index.
    std::vector<std::int32_t> fresh;
    for (const std::int32_t index : fileIndexes)
        if (!groups.count(index))
            fresh.push_back(index);
    std::vector<std::int32_t> gone;
    for (const auto& [index, members] : groups)
        if (!fileIndexes.count(index) && (members.size() > 1 || members.front()->index != index))
            gone.push_back(index);
    const auto place = std::find(fresh.begin(), fresh.end(), fileIndex);
    const auto k = static_cast<std::size_t>(place - fresh.begin());
    if (place != fresh.end() && k < gone.size())
        return groups[gone[k]];
    return of;
}

bool PointRouting::NeedsTimes(const std::vector<Holder>& holders, const PointChange& change, bool knownIndexes,
                              bool keptSplits)
{
    if (change.stagedRows == 0)
        return false;
    for (const auto& [group, index] : change.staged) {
        const std::vector<const Holder*> of = HoldersOf(holders, change.fileIndexes, knownIndexes, index);
        // One receiver takes every row unless a split began it, or a kept split follows it.
        if (of.size() > 1 || (of.size() == 1 && (keptSplits || of.front()->start)))
            return true;
    }
    return false;
}

Destination PointRouting::Target(std::int32_t fileIndex, TimeKey when) const
{
    const std::vector<const Holder*> of = HoldersOf(holders_, fileIndexes_, knownIndexes_, fileIndex);
    Destination record;
    const auto renumbered = newIndexes_.find(fileIndex);
    record.index = renumbered == newIndexes_.end() ? fileIndex : renumbered->second;
    if (of.empty() && kept_.empty())
        return record;
    if (of.size() == 1 && kept_.empty() && !of.front()->start)
        return {of.front()->position, 0, {}};
    // The person's split: the receiver whose time span holds the row; a split kept while
    // its index had no rows makes that index again.
    struct Span {
        TimeKey start;
        Destination to;
        bool split = false;  // it begins where the person split the point
    };
    std::vector<Span> spans;
    for (const Holder* h : of)
        if (const std::optional<TimeKey>& first = firsts_[static_cast<std::size_t>(h - holders_.data())])
            spans.push_back({*first, {h->position, 0, {}}, h->start && Wrapped(*h->start) == *first});
    for (const KeptSplit& k : kept_)
        spans.push_back({Wrapped(k.start), {std::nullopt, k.index, k}, true});
    if (spans.empty())
        return record;
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    const TimeKey t = Wrapped(when);
    const Span* target = nullptr;
    for (const Span& span : spans)
        if (span.start <= t)
            target = &span;
    if (target)
        return target->to;
    // Before every span: the earliest receiver, unless a split began it, whose index before
    // it is gone for a while.
    return spans.front().split ? record : spans.front().to;
}

TimeKey PointRouting::Wrapped(TimeKey t) const
{
    t.first = DayAfterYearWrap(DayOfYear(t.first, yearLength_), maxDay_, yearLength_);
    return t;
}

void MarkCarrier::Add(std::uint64_t identity, ObservationStatus status)
{
    const std::size_t number = added_++;
    if (IsPersonMark(status))
        marks_.emplace(identity, Mark{status, number});
}

ObservationStatus MarkCarrier::Take(std::uint64_t identity, ObservationStatus own)
{
    const auto found = marks_.find(identity);
    if (found == marks_.end())
        return own;
    const ObservationStatus mark = found->second.status;
    marks_.erase(found);
    return mark;
}

std::vector<std::size_t> MarkCarrier::Left() const
{
    std::vector<std::size_t> left;
    for (const auto& [identity, mark] : marks_)
        left.push_back(mark.number);
    std::sort(left.begin(), left.end());
    return left;
}

PointPlan PlanPoint(const PointChange& change, PointInput input)
{
    PointPlan plan;
    for (const auto& [receiver, ids] : change.removed) {
        plan.deleted.insert(plan.deleted.end(), ids.begin(), ids.end());
        plan.losing.insert(receiver);
    }
    for (const auto& [receiver, count] : change.removedWhole) {
        plan.deletedWhole.push_back(receiver);
        plan.losing.insert(receiver);
    }
    MarkCarrier marks;
    for (const GoingMark& going : input.goingMarks)
        marks.Add(going.identity, going.status);
    // The records the new rows give, with their identities: a mark left whose record a new
    // row gives another value was picked again. Only looked at where marks go.
    std::unordered_multimap<std::uint64_t, std::uint64_t> newRecords;
    std::map<std::size_t, std::int32_t> holderIndexes;  // position -> the receiver's index
    for (const Holder& h : input.holders)
        holderIndexes.emplace(h.position, h.index);
    // A kept split of an index the point holds again (another receiver took its number) is
    // not made again: its rows stay apart from that receiver's.
    std::erase_if(input.keptSplits, [&](const KeptSplit& k) { return input.pointIndexes.count(k.index) > 0; });
    std::int32_t latestNewDay = 0;
    for (const std::vector<FB_struct>& group : input.staged)
        for (const FB_struct& fb : group)
            latestNewDay = std::max(latestNewDay, fb.day);
    const PointRouting routing(std::move(input.holders), change, input.knownIndexes, input.yearLength,
                               input.pointIndexes, std::move(input.keptSplits), latestNewDay);

    // The records of the point found or made so far, by index, and the receivers that hold
    // a row by now.
    std::map<std::int32_t, ListRecord> records;
    std::set<std::size_t> holding;
    const auto recordOf = [&](std::int32_t index) -> std::optional<ListRecord> {
        if (const auto found = records.find(index); found != records.end())
            return found->second;
        const std::optional<ListRecord> found = input.find ? input.find(index) : std::nullopt;
        if (found)
            records.emplace(index, *found);
        return found;
    };
    // The fallback receiver: the record of the index, else one made like the record of the
    // file's own index.
    const auto fallback = [&](std::int32_t fileIndex, std::int32_t index) -> std::optional<ListRecord> {
        if (const auto found = recordOf(index))
            return found;
        const auto model = recordOf(fileIndex);
        if (index == fileIndex || !model)
            return std::nullopt;
        plan.newRecords.push_back({index, model->position});
        const ListRecord made{input.listSize + plan.newRecords.size() - 1, false};
        records.emplace(index, made);
        return made;
    };

    for (std::size_t g = 0; g < change.staged.size() && g < input.staged.size(); ++g) {
        const std::int32_t fileIndex = change.staged[g].second;
        std::map<std::size_t, PlannedRows> byReceiver;
        for (FB_struct& fb : input.staged[g]) {
            const std::uint64_t identity = ObservationIdentityDigest(fb, input.yearLength);
            if (!input.goingMarks.empty())
                newRecords.emplace(ObservationRecordDigest(fb, input.yearLength), identity);
            fb.status = marks.Take(identity, fb.status);
            const Destination to = routing.Target(fileIndex, {fb.day, fb.time});
            PlannedRows target;
            if (to.holder) {
                target.position = *to.holder;
                target.index = holderIndexes.at(*to.holder);
                target.storedBefore = true;
            } else if (const auto record = fallback(fileIndex, to.index)) {
                target.position = record->position;
                target.index = to.index;
                target.storedBefore = record->stored;
                target.split = to.split;
            } else {
                plan.complete = false;
                return plan;
            }
            auto [at, added] = byReceiver.try_emplace(target.position, std::move(target));
            PlannedRows& rows = at->second;
            if (fb.Tindex != rows.index) {
                fb.Tindex = rows.index;
                fb.r_index_name.SetNumber(rows.index);
                BuildObservationName(fb);
            }
            rows.rows.push_back(std::move(fb));
        }
        std::vector<PlannedRows>& group = plan.groups.emplace_back();
        for (auto& [position, rows] : byReceiver) {
            // A receiver that took rows of an earlier group holds a row by now.
            rows.storedBefore = rows.storedBefore || holding.count(position) > 0;
            rows.keepsPositions = rows.storedBefore && input.positioned;
            holding.insert(position);
            group.push_back(std::move(rows));
        }
    }
    // An index a kept split makes again has no position observations of its own, as the
    // split gave it none: they stay with the point's other index, stored or made now.
    bool othersPositioned = input.positioned || input.pointPositioned;
    for (const std::vector<PlannedRows>& group : plan.groups)
        for (const PlannedRows& rows : group)
            othersPositioned = othersPositioned || !rows.split;
    for (std::vector<PlannedRows>& group : plan.groups)
        for (PlannedRows& rows : group)
            if (rows.split && othersPositioned)
                rows.keepsPositions = true;
    for (const std::size_t k : marks.Left()) {
        const GoingMark& going = input.goingMarks[k];
        const auto [first, last] = newRecords.equal_range(going.record);
        if (std::any_of(first, last, [&](const auto& r) { return r.second != going.identity; }))
            ++plan.droppedMarks;
        plan.keptMarks.push_back(k);
    }
    return plan;
}

std::vector<std::size_t> CommitEnds(std::span<const std::size_t> pointRows, std::size_t step)
{
    std::vector<std::size_t> ends;
    for (std::size_t next = 0; next < pointRows.size();) {
        std::size_t rows = 0;
        std::size_t end = next;
        for (; end < pointRows.size() && rows < step; ++end)
            rows += pointRows[end];
        ends.push_back(end);
        next = end;
    }
    return ends;
}

bool ListKeepsRecord(const receiver_struct& r, bool broughtByAReread, bool gotRows)
{
    return r.id > 0 || !r.fbs.empty() || !broughtByAReread || gotRows;
}

IndexSeparation SeparateFileIndexes(std::span<const LearnedRow> rows,
                                    const std::map<std::int32_t, std::int32_t>& ownIndexes)
{
    std::map<std::int32_t, std::map<std::int32_t, std::size_t>> counts;  // receiver -> file index -> rows
    for (const LearnedRow& row : rows)
        ++counts[row.receiver][row.fileIndex];
    std::map<std::int32_t, std::set<std::int32_t>> moved;  // receiver -> the file's indexes that leave it
    for (const auto& [receiver, indexes] : counts) {
        const auto found = ownIndexes.find(receiver);
        if (indexes.size() < 2 || found == ownIndexes.end())
            continue;
        std::int32_t own = found->second;
        if (!indexes.count(own))
            own = std::max_element(indexes.begin(), indexes.end(), [](const auto& a, const auto& b) {
                      return a.second < b.second;
                  })->first;
        for (const auto& [index, count] : indexes)
            if (index != own)
                moved[receiver].insert(index);
    }
    IndexSeparation separation;
    for (const LearnedRow& row : rows)
        if (const auto found = moved.find(row.receiver); found != moved.end() && found->second.count(row.fileIndex))
            separation.leaving.emplace(row.id, row.fileIndex);
    for (const auto& [receiver, indexes] : moved)
        separation.receivers.insert(receiver);
    return separation;
}

FB_struct AsTheFileGivesIt(const FB_struct& stored, std::int32_t fileIndex)
{
    FB_struct row = stored;
    const FB_struct blank;
    row.id = blank.id;
    row.receiver_id = blank.receiver_id;
    row.status = ObservationStatus::Default;
    ClearObservationResults(row);
    row.SD = blank.SD;
    row.wasused = blank.wasused;
    row.active = blank.active;
    row.range_gated = blank.range_gated;
    row.file_index = fileIndex;
    row.Tindex = fileIndex;
    row.r_index_name.SetNumber(fileIndex);
    BuildObservationName(row);
    return row;
}

}  // namespace Reread

#include "import/reread/Rereadstorer.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_set>

#include "framework/db/Sqlitewrapper.h"
#include "import/reread/Observationcontent.h"

namespace Reread {

namespace {

// The connection's page cache while a file is compared (KiB).
constexpr std::int32_t CompareCacheKiB = 8192;

}  // namespace

void IdRuns::Add(std::int32_t id, MapCountClass counted)
{
    if (!runs_.empty()) {
        Run& last = runs_.back();
        if (last.counted == counted && last.first + last.count == id) {
            ++last.count;
            return;
        }
    }
    runs_.push_back({id, 1, counted});
}

void IdRuns::AppendTo(std::vector<OverRow>& rows) const
{
    for (const Run& run : runs_)
        for (std::int32_t k = 0; k < run.count; ++k)
            rows.push_back({run.first + k, run.counted});
}

Storer::Storer(ObservationRows& rows, std::int32_t yearLength)
    : rows_(rows), manager_(rows.Manager()), stored_(rows.Manager()), transponders_(rows.Transponders()),
      list_(rows.Merge()), step_(rows.Step()), yearLength_(yearLength), blocks_(rows.Manager(), yearLength)
{
    // Unknown, every row counts as one the import found.
    std::int32_t lastReceiver = 0;
    if (!manager_.IsOpen() || !manager_.LastRowIds(importLastRow_, lastReceiver))
        importLastRow_ = std::numeric_limits<std::int32_t>::max();
}

void Storer::Prepare(const file_attributes_struct& file)
{
    if (manager_.IsOpen())
        Begin(file);
}

// Once per file: whether its stored rows know the file's index, and the table aside opened.
bool Storer::Begin(const file_attributes_struct& file)
{
    if (begun_)
        return true;
    // The file's stored rows are read once, every one of them where it changed: they would
    // fill the connection's cache whatever its size, and the comparison keeps what it needs.
    if (manager_.IsOpen() && manager_.GetDatabase()->GetConnection() && !cacheBound_)
        cacheBound_.emplace(*manager_.GetDatabase()->GetConnection(), CompareCacheKiB);
    // Rows stored before the file's index was kept: the file compares without it, once.
    // The rows of blocks know it (a block is made only of such rows, and a row never loses
    // it): the rows between them are counted.
    if (!blocks_.Load(file))
        return false;
    const std::vector<std::pair<std::int32_t, std::int32_t>>& skipped = blocks_.SkipRanges();
    std::int64_t withoutIndex = 0;
    std::int32_t after = 0;
    for (std::size_t k = 0; k <= skipped.size() && withoutIndex == 0; ++k) {
        const std::int32_t before =
            k < skipped.size() ? skipped[k].first : std::numeric_limits<std::int32_t>::max();
        if (before > after + 1 && !stored_.CountFileRowsWithoutIndex(file.id, after, before, withoutIndex))
            return false;
        if (k < skipped.size())
            after = skipped[k].second;
    }
    knowIndexes_ = withoutIndex == 0;
    if (!knowIndexes_)
        blocks_.Drop();
    if (!stored_.OpenObservationStage())
        return false;
    stageOpen_ = true;
    begun_ = true;
    return true;
}

bool Storer::ReadStored(const file_attributes_struct& file, std::int64_t count)
{
    // A part at a time, no larger than a step, so that a file read in the order it was
    // stored holds few rows.
    const std::int32_t part = std::min<std::int32_t>(4096, step_);
    while (!storedAllRead_ && storedRead_ < count) {
        std::int32_t read = 0;
        const auto visit = [&](const DB::SQLiteResult& values) {
            ++read;
            const StoredRow row = StoredRowOf(values, yearLength_, knowIndexes_);
            lastStored_ = row.id;
            if (const auto waiting = pairing_.Stored(row))
                TakeBack(*waiting, row);
        };
        // The rows of blocks are read apart (FileBlocks), or not at all.
        const std::vector<std::pair<std::int32_t, std::int32_t>>& skipped = blocks_.SkipRanges();
        while (nextSkip_ < skipped.size() && skipped[nextSkip_].first <= lastStored_ + 1) {
            lastStored_ = std::max(lastStored_, skipped[nextSkip_].second);
            ++nextSkip_;
        }
        const std::int32_t before =
            nextSkip_ < skipped.size() ? skipped[nextSkip_].first : std::numeric_limits<std::int32_t>::max();
        if (!stored_.VisitFileObservationValues(file.id, lastStored_, before, part, StoredContentColumns(), visit))
            return false;
        storedRead_ += read;
        if (read < part) {
            if (nextSkip_ < skipped.size()) {
                lastStored_ = std::max(lastStored_, skipped[nextSkip_].second);
                ++nextSkip_;
            } else {
                storedAllRead_ = true;
            }
        }
    }
    if (!stored_.UnstageObservations(takenBack_))
        return false;
    takenBack_.clear();
    return true;
}

void Storer::TakeBack(const WaitingRow& row, const StoredRow& twin)
{
    takenBack_.push_back(row.stageRow);
    --changes_[row.point].stagedRows;
    if (!knowIndexes_) {
        learned_.push_back({twin.id, row.fileIndex});
        learnedRows_.push_back(twin);
    }
}

// The rows the file's records hold: those stored before are taken off the list of rows
// that go, the others set aside by point and index, where a stored row read later takes
// them back.
bool Storer::Compare(const file_attributes_struct& file)
{
    if (!Begin(file))
        return false;
    rows_.SetFileIndexesAndCountHeldRows();
    std::int64_t held = 0;
    for (std::size_t i = rows_.FileStart(); i < transponders_.size(); ++i)
        held += static_cast<std::int64_t>(transponders_[i].fbs.size());
    // The stored rows as far as the file's: their twins come before or with these.
    fileRows_ += held;
    for (std::size_t i = rows_.FileStart(); !(setAside_.empty() && leftAside_.empty()) && i < transponders_.size();
         ++i)
        if (!transponders_[i].fbs.empty() && !RestorePoint(file, {transponders_[i].linenum, transponders_[i].num}))
            return false;
    if (!ReadStored(file, fileRows_))
        return false;
    std::vector<bool> kept;
    if (!blocks_.Meet(file, std::span(transponders_).subspan(rows_.FileStart()), kept, knowIndexes_, pairing_))
        return false;
    std::vector<std::uint64_t> digests;
    std::vector<std::int64_t> stageRows;
    std::optional<Point> last;
    for (std::size_t i = rows_.FileStart(); i < transponders_.size(); ++i) {
        receiver_struct& record = transponders_[i];
        if (record.fbs.empty())
            continue;
        const Point point{record.linenum, record.num};
        last = point;
        PointChange& change = changes_[point];
        change.fileIndexes.insert(record.sps_index);
        if (kept[i - rows_.FileStart()]) {
            ReleaseObservations(record);
            continue;
        }
        std::vector<FB_struct> added;
        digests.clear();
        const TransponderKey key = MakeTransponderKey(record);
        for (FB_struct& fb : record.fbs) {
            const std::uint64_t digest = ObservationContentDigest(fb, yearLength_, knowIndexes_);
            const std::optional<StoredRow> twin = pairing_.Take(digest);
            blocks_.Paired(key, fb, digest, twin);
            if (!twin) {
                added.push_back(std::move(fb));
                digests.push_back(digest);
            } else if (!knowIndexes_) {
                learned_.push_back({twin->id, fb.file_index});
                learnedRows_.push_back(*twin);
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
        stageRows.clear();
        if (!stored_.StageObservations(group, added, &stageRows) || stageRows.size() != added.size())
            return false;
        change.stagedRows += added.size();
        for (std::size_t k = 0; k < added.size(); ++k)
            pairing_.Wait({digests[k], stageRows[k], point, added[k].file_index});
    }
    return SetDonePointsAside(file, last);
}

bool Storer::SetDonePointsAside(const file_attributes_struct& file, const std::optional<Point>& last)
{
    // Rows that do not know the file's index are learned from their twins: all stay.
    if (!knowIndexes_ || !canSetAside_ ||
        pairing_.StoredWaiting() + pairing_.FileRowsWaiting() < static_cast<std::size_t>(step_))
        return true;
    if (!counted_) {
        // Once a file holds more than a step of rows waiting: nothing of it is stored before
        // its read ends, so the counts hold until then.
        std::int32_t lastReceiver = 0;
        std::vector<std::pair<std::int32_t, std::int64_t>> counts;
        if (!manager_.LastRowIds(countedUpTo_, lastReceiver) ||
            (!blocks_.CountsUpTo(countedUpTo_, counts) &&
             !manager_.CountFileRowsByReceiver(file.id, countedUpTo_, counts)))
            return false;
        counted_ = true;
        std::set<std::int32_t> listed;
        for (std::size_t i = 0; i < rows_.FileStart(); ++i)
            if (const receiver_struct& r = transponders_[i]; r.id > 0 && listed.insert(r.id).second)
                pointReceivers_[{r.linenum, r.num}].push_back(r.id);
        // A row's point is its receiver's: one of a receiver the list lacks could share a
        // digest with rows of any point.
        for (const auto& [receiver, count] : counts) {
            fileRowsOf_[receiver] = count;
            canSetAside_ = canSetAside_ && listed.count(receiver) > 0;
        }
        if (!canSetAside_)
            return true;
    }
    const auto read = [&](std::int32_t receiver) {
        const auto found = fileRowsOf_.find(receiver);
        return pairing_.ReadOf(receiver) == (found == fileRowsOf_.end() ? 0 : found->second);
    };
    std::set<Point> done;
    for (const auto& [point, receivers] : pointReceivers_)
        if (point != last && std::all_of(receivers.begin(), receivers.end(), read))
            done.insert(point);
    // A point no receiver holds yet has no stored rows to wait for.
    pairing_.ForgetWaiting([&](const Point& point) { return done.count(point) > 0 || !pointReceivers_.count(point); });
    std::unordered_set<std::int32_t> going;
    std::unordered_set<std::int32_t> leaving;  // of points the file gave rows of again
    std::map<std::int32_t, Point> leavingPoint;
    for (const Point& point : done) {
        const std::vector<std::int32_t>& receivers = pointReceivers_[point];
        if (setAside_.count(point))
            continue;
        if (std::any_of(receivers.begin(), receivers.end(), [&](std::int32_t r) { return pairing_.AnyTaken(r); })) {
            // Its rows not given again go, unless a later record of the point gives them.
            leftAside_.insert(point);
            for (const std::int32_t receiver : receivers) {
                leaving.insert(receiver);
                leavingPoint.emplace(receiver, point);
            }
            continue;
        }
        std::vector<std::int32_t> holding;
        for (const std::int32_t receiver : receivers)
            if (fileRowsOf_[receiver] > 0)
                holding.push_back(receiver);
        if (holding.empty())
            continue;
        going.insert(holding.begin(), holding.end());
        setAside_.emplace(point, std::move(holding));
    }
    if (!leaving.empty()) {
        // As the pairing would give them at the end: by receiver, in the order of their ids.
        std::vector<StoredRow> left = pairing_.TakeStoredOf(leaving);
        std::sort(left.begin(), left.end(), [](const StoredRow& a, const StoredRow& b) {
            return std::tie(a.receiver, a.id) < std::tie(b.receiver, b.id);
        });
        for (const StoredRow& row : left) {
            if (row.counted != MapCountClass::None)
                leftCounted_.emplace(row.id, row.counted);
            changes_[leavingPoint.at(row.receiver)].removed[row.receiver].push_back(row.id);
        }
    }
    if (going.empty())
        return true;
    // Their ids are kept (few runs) for the rows written over them.
    std::vector<StoredRow> taken = pairing_.TakeStoredOf(going);
    std::sort(taken.begin(), taken.end(), [](const StoredRow& a, const StoredRow& b) {
        return std::tie(a.receiver, a.id) < std::tie(b.receiver, b.id);
    });
    for (const StoredRow& row : taken)
        asideRows_[row.receiver].Add(row.id, row.counted);
    return true;
}

bool Storer::RestorePoint(const file_attributes_struct& file, const Point& point)
{
    if (leftAside_.count(point))
        return RestoreLeft(file, point);
    const auto found = setAside_.find(point);
    if (found == setAside_.end())
        return true;
    std::vector<StoredRow> rows;
    const auto visit = [&](const DB::SQLiteResult& values) {
        rows.push_back(StoredRowOf(values, yearLength_, knowIndexes_));
    };
    for (const std::int32_t receiver : found->second)
        if (!stored_.VisitReceiverFileObservationValues(receiver, file.id, countedUpTo_, StoredContentColumns(),
                                                         visit))
            return false;
    std::sort(rows.begin(), rows.end(), [](const StoredRow& a, const StoredRow& b) { return a.id < b.id; });
    pairing_.Restore(rows);
    for (const std::int32_t receiver : found->second)
        asideRows_.erase(receiver);
    setAside_.erase(found);
    return true;
}

bool Storer::RestoreLeft(const file_attributes_struct& file, const Point& point)
{
    PointChange& change = changes_[point];
    std::vector<StoredRow> rows;
    for (const auto& [receiver, ids] : change.removed) {
        // In the order of their ids (SetDonePointsAside).
        const auto visit = [&](const DB::SQLiteResult& values) {
            const StoredRow row = StoredRowOf(values, yearLength_, knowIndexes_);
            if (std::binary_search(ids.begin(), ids.end(), row.id))
                rows.push_back(row);
        };
        if (!stored_.VisitReceiverFileObservationValues(receiver, file.id, countedUpTo_, StoredContentColumns(),
                                                         visit))
            return false;
    }
    std::sort(rows.begin(), rows.end(), [](const StoredRow& a, const StoredRow& b) { return a.id < b.id; });
    pairing_.Restore(rows);
    change.removed.clear();
    leftAside_.erase(point);
    return true;
}

void Storer::End()
{
    cacheBound_.reset();
    if (stageOpen_)
        stored_.CloseObservationStage();
    stageOpen_ = false;
    begun_ = false;
    knowIndexes_ = true;
    pairing_ = RowPairing();
    lastStored_ = 0;
    storedRead_ = 0;
    storedAllRead_ = false;
    fileRows_ = 0;
    takenBack_.clear();
    std::vector<ObservationFileIndex>().swap(learned_);
    std::vector<StoredRow>().swap(learnedRows_);
    changes_.clear();
    counted_ = false;
    canSetAside_ = true;
    countedUpTo_ = 0;
    fileRowsOf_.clear();
    pointReceivers_.clear();
    setAside_.clear();
    leftAside_.clear();
    asideRows_.clear();
    leftCounted_.clear();
    blocks_.Clear();
    blocksDropped_ = false;
    nextSkip_ = 0;
    keptSplits_.clear();
}

}  // namespace Reread

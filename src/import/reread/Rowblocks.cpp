/*
 * Keeps, for each file, a digest of each receiver key's rows as one block of successive row ids,
 * so that a re-read can skip comparing a key row by row when its records digest the same.
 * BlockRecorder builds the blocks as a file's records are stored, and writes them. FileBlocks
 * loads and checks them before a re-read. In Meet it tests each record against its block and reads
 * the rows of blocks that differ into the pairing ahead of the stream. Through Paired it learns
 * candidate blocks from the rows it pairs, and in Gain it writes back the kept and the gained
 * blocks. Load starts each file by clearing what the last one left.
 */
#include "import/reread/Rowblocks.h"

#include <algorithm>
#include <tuple>

#include "framework/db/Sqlitewrapper.h"
#include "framework/utils/Bytedigest.h"
#include "import/reread/Observationcontent.h"

namespace Reread {

// Chains the row into the running value, so the digest depends on the rows' order as well as their
// content: rows A then B give another value than B then A. rows_ counts the rows added.
void BlockDigest::Add(std::uint64_t rowDigest)
{
    Utils::ByteDigest d;
    d.AddWord(value_);
    d.AddWord(rowDigest);
    value_ = d.Value();
    ++rows_;
}

std::uint64_t BlockDigest::Value() const { return value_; }

FileRowBlock MakeFileRowBlock(const TransponderKey& key, const BlockDigest& digest, std::int32_t firstId,
                              std::int32_t lastId, std::int64_t span)
{
    FileRowBlock block;
    block.linenum = std::get<0>(key);
    block.num = std::get<1>(key);
    block.index = std::get<2>(key);
    block.rows = digest.Rows();
    block.digest = digest.Value();
    block.firstId = firstId;
    block.lastId = lastId;
    block.span = span;
    return block;
}

// A record with a position observation gives no digest, so it never matches a stored block and its
// rows are compared one by one.
std::optional<BlockDigest> RecordBlockDigest(const receiver_struct& record, std::int32_t yearLength)
{
    BlockDigest digest(yearLength);
    for (const FB_struct& fb : record.fbs) {
        if (IsPositionObservation(fb))
            return std::nullopt;
        digest.Add(ObservationContentDigest(fb, yearLength));
    }
    return digest;
}

bool BlockRecorder::Begin(std::int32_t fileId)
{
    // The file's earlier blocks are deleted before it is stored again, so its blocks are only
    // those Stored builds now.
    Clear();
    return stored_.DeleteFileRowBlocks(fileId);
}

void BlockRecorder::Stored(const receiver_struct& r, bool joined, std::int32_t fileId)
{
    const TransponderKey key = MakeTransponderKey(r);
    // A joined record spoils its key.
    if (joined)
        return Spoil(key);
    // A key's second record spoils it too, since a block holds one run of the key. The key stays
    // in the map, empty, so every later run finds it as well.
    const auto [at, added] = blocks_.try_emplace(key);
    if (!added) {
        at->second.reset();
        return;
    }
    // The step's ids run up to the last added; its position observations come first.
    const std::int64_t firstOfStep = stored_.LastAddedRowId() - static_cast<std::int64_t>(r.fbs.size()) + 1;
    // Example: five rows with the last added id 104 give firstOfStep 100. Non-position rows at k 1
    // to 4 then make the block's ids 101 to 104.
    BlockDigest digest(yearLength_);
    std::optional<std::size_t> first;
    std::size_t last = 0;
    for (std::size_t k = 0; k < r.fbs.size(); ++k) {
        const FB_struct& fb = r.fbs[k];
        if (IsPositionObservation(fb))
            continue;
        // A row of another file, or one without a file index, keeps the key from being one block
        // of this file.
        if (fb.file_id != fileId || fb.file_index < 0)
            return Spoil(key);
        if (!first)
            first = k;
        last = k;
        digest.Add(ObservationContentDigest(fb, yearLength_));
    }
    // With no observation of the file, or ids that would start at or below zero, there is no
    // block.
    if (!first || firstOfStep <= 0)
        return Spoil(key);
    // span counts every row of the file between the first and last observation, position
    // observations included, so Load can check that the range holds nothing else.
    std::int64_t span = 0;
    for (std::size_t k = *first; k <= last; ++k)
        span += r.fbs[k].file_id == fileId ? 1 : 0;
    at->second = MakeFileRowBlock(key, digest, static_cast<std::int32_t>(firstOfStep + static_cast<std::int64_t>(*first)),
                                  static_cast<std::int32_t>(firstOfStep + static_cast<std::int64_t>(last)), span);
}

bool BlockRecorder::Write(std::int32_t fileId) { return stored_.WriteFileRowBlocks(fileId, Blocks()); }

void BlockRecorder::WriteAlone(std::int32_t fileId)
{
    const std::size_t errors = manager_.Errors.size();
    DBManager::ScopedTransaction blocks(manager_);
    // Written in its own transaction. On failure its errors are dropped, and since Begin deleted
    // the old blocks, the file has no blocks until the next store.
    if (!Write(fileId) || !blocks.Commit())
        manager_.Errors.resize(errors);
}

void BlockRecorder::Spoil(const TransponderKey& key) { blocks_[key].reset(); }

// Spoiled keys stay in the map as empty entries and are left out here.
std::vector<FileRowBlock> BlockRecorder::Blocks() const
{
    std::vector<FileRowBlock> blocks;
    for (const auto& [key, block] : blocks_)
        if (block)
            blocks.push_back(*block);
    return blocks;
}


FileBlocks::FileBlocks(DBManager& manager, std::int32_t yearLength)
    : manager_(manager), stored_(manager), yearLength_(yearLength)
{
}

bool FileBlocks::Load(const file_attributes_struct& file)
{
    Clear();
    std::vector<FileRowBlock> stored;
    if (!stored_.ReadFileRowBlocks(file.id, stored))
        return false;
    // No stored blocks: every row of the file is compared.
    if (stored.empty())
        return true;
    std::sort(stored.begin(), stored.end(),
              [](const FileRowBlock& a, const FileRowBlock& b) { return a.firstId < b.firstId; });
    // Overlapping ranges return before counts_ is set, so blocks_ stays empty and CountsUpTo
    // fails.
    for (std::size_t k = 1; k < stored.size(); ++k)
        if (stored[k].firstId <= stored[k - 1].lastId)
            return true;  // not as written: every row is compared
    std::vector<std::tuple<std::int32_t, double, double>> receivers;
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    for (const FileRowBlock& block : stored)
        ranges.emplace_back(block.firstId, block.lastId);
    std::vector<FileRowRange> held;
    // The same pass counts the file's rows by receiver, which a large re-read needs.
    FileRowCounts counts;
    std::int32_t lastReceiver = 0;
    // counts.upToId takes the table's last row id, so CountsUpTo gives these counts only while no
    // row has been added since.
    if (!manager_.LastRowIds(counts.upToId, lastReceiver) || !stored_.ReadReceiverPoints(receivers) ||
        !stored_.ReadFileRowRanges(file.id, ranges, held, &counts))
        return false;
    counts_ = std::move(counts);
    std::map<std::int32_t, Point> pointOf;
    for (const auto& [id, line, point] : receivers)
        pointOf.emplace(id, Point{line, point});
    for (std::size_t k = 0; k < stored.size(); ++k) {
        // A block holds its key's rows alone, and all of them: a row of another receiver in
        // its range (ids a hand repair swapped) would be kept for the block's, or compared
        // with the block's key's rows and dropped.
        const FileRowBlock& block = stored[k];
        const FileRowRange& range = held[k];
        const bool atPoint = std::all_of(range.receivers.begin(), range.receivers.end(), [&](std::int32_t r) {
            const auto found = pointOf.find(r);
            return found != pointOf.end() && found->second == Point{block.linenum, block.num};
        });
        // Example: a block of 40 observations spanning 42 rows is kept only if its range now holds
        // 42 rows of the file, 40 observations all with the block's index, and only receivers at
        // the block's point.
        if (range.rows != block.span || block.rows <= 0 || range.observations != block.rows ||
            range.lowestIndex != block.index || range.highestIndex != block.index || !atPoint)
            continue;
        blocks_.emplace(TransponderKey{block.linenum, block.num, block.index}, KeyBlock{block, range.holders});
        skipped_.emplace_back(block.firstId, block.lastId);
    }
    // Sorted by their first ids, which no two blocks share.
    return true;
}

// Forgets the blocks and their skipped ranges but keeps counts_, met_ and candidates_.
void FileBlocks::Drop()
{
    blocks_.clear();
    skipped_.clear();
}

bool FileBlocks::CountsUpTo(std::int32_t upToId, std::vector<std::pair<std::int32_t, std::int64_t>>& counts) const
{
    // Counts are given only for the same last row id as at Load, and never when Load stopped
    // early.
    if (!counts_ || counts_->upToId != upToId)
        return false;
    counts.assign(counts_->byReceiver.begin(), counts_->byReceiver.end());
    return true;
}

bool FileBlocks::Meet(const file_attributes_struct& file, std::span<const receiver_struct> records,
                      std::vector<bool>& kept, bool withFileIndex, RowPairing& pairing)
{
    // kept[i] marks the records that match their stored block and need no row-by-row comparison.
    kept.assign(records.size(), false);
    std::vector<const FileRowBlock*> compared;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const receiver_struct& record = records[i];
        if (record.fbs.empty())
            continue;
        const TransponderKey key = MakeTransponderKey(record);
        // A later run of the key: compared with the stored rows no run before took.
        if (!met_.insert(key).second) {
            if (const auto found = candidates_.find(key); found != candidates_.end())
                found->second.whole = false;
            continue;
        }
        // Each key met for the first time becomes a candidate to learn a block from, unless its
        // stored block matches.
        candidates_.try_emplace(key, yearLength_);
        const auto found = blocks_.find(key);
        if (found == blocks_.end())
            continue;
        KeyBlock& block = found->second;
        const std::optional<BlockDigest> digest = RecordBlockDigest(record, yearLength_);
        // Equal row counts and equal chained digests mean the same rows in the same order. The
        // candidate is erased because the block stays as stored.
        if (digest && digest->Rows() == block.stored.rows && digest->Value() == block.stored.digest) {
            block.state = State::Kept;
            candidates_.erase(key);
            kept[i] = true;
            continue;
        }
        // A differing record has its block's rows read ahead, so they pair with the record's rows.
        block.state = State::Compared;
        compared.push_back(&block.stored);
    }
    // Their rows come ahead of the rows of their keys the stream read: no record before
    // these gave their keys.
    return ReadRows(file, compared, withFileIndex, pairing);
}

void FileBlocks::Paired(const TransponderKey& key, const FB_struct& fb, std::uint64_t digest,
                        const std::optional<StoredRow>& twin)
{
    const auto found = candidates_.find(key);
    if (found == candidates_.end() || !found->second.whole)
        return;
    Candidate& c = found->second;
    // A row extends the candidate only if it has a stored twin, is not a position observation, and
    // its twin's id rises past the last one taken. Otherwise the key cannot become one block.
    // Example: twins 50, 51, 53 give firstId 50 and lastId 53; a twin 52 after them ends the
    // candidate.
    if (twin && !IsPositionObservation(fb) && (c.digest.Rows() == 0 || twin->id > c.lastId)) {
        if (c.digest.Rows() == 0)
            c.firstId = twin->id;
        c.lastId = twin->id;
        c.digest.Add(digest);
    } else {
        c.whole = false;
    }
}

bool FileBlocks::ReadRows(const file_attributes_struct& file, std::span<const FileRowBlock* const> blocks,
                          bool withFileIndex, RowPairing& pairing)
{
    std::vector<StoredRow> rows;
    const auto visit = [&](const DB::SQLiteResult& values) {
        rows.push_back(StoredRowOf(values, yearLength_, withFileIndex));
    };
    // Blocks whose ranges meet are read in one statement: no id lies between them. Their
    // order does not matter, as no two keys share a digest. A block's range holds the rows
    // of one step of the file alone (Load), so it is read along the table.
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    for (const FileRowBlock* block : blocks)
        ranges.emplace_back(block->firstId, block->lastId);
    std::sort(ranges.begin(), ranges.end());
    // Example: ranges 10–20, 21–30 and 40–50 are read in two statements, with bounds 9 and 31,
    // then 39 and 51.
    for (std::size_t k = 0; k < ranges.size();) {
        std::size_t end = k + 1;
        while (end < ranges.size() && ranges[end].first == ranges[end - 1].second + 1)
            ++end;
        rows.clear();
        if (!stored_.VisitFileRangeObservationValues(file.id, ranges[k].first - 1, ranges[end - 1].second + 1,
                                                      StoredContentColumns(), visit))
            return false;
        // Each merged run's rows go into the pairing together, and rows is cleared before the next
        // run.
        pairing.StoredAhead(rows);
        k = end;
    }
    return true;
}

// Blocks whose key no record gave have their stored rows read into the pairing, so they are
// compared like those of differing records.
bool FileBlocks::ReadUnmet(const file_attributes_struct& file, bool withFileIndex, RowPairing& pairing)
{
    std::vector<const FileRowBlock*> unmet;
    for (auto& [key, block] : blocks_)
        if (block.state == State::Unmet) {
            block.state = State::Compared;
            unmet.push_back(&block.stored);
        }
    return ReadRows(file, unmet, withFileIndex, pairing);
}

// For each receiver of a kept block, the block's index is noted as both held and kept.
void FileBlocks::NoteKept(std::map<std::int32_t, std::set<std::int32_t>>& held,
                          std::map<std::int32_t, std::set<std::int32_t>>& kept) const
{
    // Every observation of a kept block is of one of its receivers and has its index (Load).
    for (const auto& [key, block] : blocks_)
        if (block.state == State::Kept)
            for (const std::int32_t receiver : block.receivers) {
                held[receiver].insert(block.stored.index);
                kept[receiver].insert(block.stored.index);
            }
}

// Rewrites the file's blocks from the kept ones, as stored, and the candidates whose every paired
// row had a rising twin.
void FileBlocks::Gain(const file_attributes_struct& file)
{
    std::vector<FileRowBlock> blocks;
    for (const auto& [key, block] : blocks_)
        if (block.state == State::Kept)
            blocks.push_back(block.stored);
    const std::size_t kept = blocks.size();
    // A candidate's range holds the key's rows alone: as many observations as it took twins.
    std::vector<std::pair<TransponderKey, const Candidate*>> gaining;
    for (const auto& [key, c] : candidates_)
        if (c.whole && c.digest.Rows() > 0)
            gaining.emplace_back(key, &c);
    std::sort(gaining.begin(), gaining.end(),
              [](const auto& a, const auto& b) { return a.second->firstId < b.second->firstId; });
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    for (const auto& [key, c] : gaining)
        ranges.emplace_back(c->firstId, c->lastId);
    std::vector<FileRowRange> held;
    const bool ok = stored_.ReadFileRowRanges(file.id, ranges, held);
    // held lines up with gaining, both ordered by first id. A range holding more observations than
    // the candidate took also holds another key's rows, so it gains no block.
    for (std::size_t k = 0; ok && k < gaining.size(); ++k)
        if (held[k].observations == gaining[k].second->digest.Rows())
            blocks.push_back(MakeFileRowBlock(gaining[k].first, gaining[k].second->digest, gaining[k].second->firstId,
                                              gaining[k].second->lastId, held[k].rows));
    // Nothing to gain, and no block that went.
    if (blocks.size() == kept && blocks_.size() == kept && ok && !dropped_)
        return;
    // Not stored, the rows are compared one by one at the next read: nothing to tell.
    const std::size_t errors = manager_.Errors.size();
    DBManager::ScopedTransaction transaction(manager_);
    // When the range read failed, nothing is deleted or written and the old blocks stay. Any
    // failure's errors are dropped with the rest.
    if (!ok || !stored_.DeleteFileRowBlocks(file.id) || !stored_.WriteFileRowBlocks(file.id, blocks) ||
        !transaction.Commit())
        manager_.Errors.resize(errors);
}

void FileBlocks::Clear()
{
    // Resets everything the last file left, dropped_ included.
    counts_.reset();
    dropped_ = false;
    blocks_.clear();
    skipped_.clear();
    met_.clear();
    candidates_.clear();
}

}  // namespace Reread

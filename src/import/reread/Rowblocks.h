#pragma once
// The digests of a data file's rows kept beside them, one a receiver key: a re-read that
// finds a key's rows as the file gave them before keeps them as stored without reading them.
//
// Why the rows of a key may be paired by their places: rows of one content digest share
// their key (its line, point and index are in the digest), so the first-come pairing of a
// file with its stored rows pairs each key's rows apart from the others'. A block is written
// only for a key whose rows the file gave in one run (one batch), once they are its only
// stored rows (a first read, after the rows of earlier reads went; a re-read, where each
// row took a stored twin in the order of their ids); rows stored later have higher ids. So
// where the key's first run in the file gives the block's rows again, each is paired with
// its twin as the first-come pairing pairs it; later runs and later rows pair among
// themselves. A block describes its rows while none of its ids went (its span counts them:
// ids only grow, so none comes in between), every row in its range is still of its point
// and index (a repair made by hand can give rows each other's ids), and no position
// observation changed file (that drops the blocks of both files); a write that changes a
// stored row's content in place (a re-read writing new rows over those that go, the file
// index learned) removes the file's blocks in its own commit.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "database/Dbmanager.h"
#include "database/Rereadrows.h"
#include "import/Fbfiles.h"
#include "import/reread/Rereadplan.h"

namespace Reread {

// A key's rows in the file's order: the digest of their content digests, and their number.
// A row's digest depends on the survey's year (DayOfYear), and so does this.
class BlockDigest {
public:
    explicit BlockDigest(std::int32_t yearLength) : value_(static_cast<std::uint64_t>(yearLength)) {}
    void Add(std::uint64_t rowDigest);
    std::uint64_t Value() const;
    std::int64_t Rows() const { return rows_; }

private:
    std::uint64_t value_;
    std::int64_t rows_ = 0;
};

// The block of a key's rows with that digest, their ids from firstId to lastId among span
// rows of the file.
FileRowBlock MakeFileRowBlock(const TransponderKey& key, const BlockDigest& digest, std::int32_t firstId,
                              std::int32_t lastId, std::int64_t span);

// The digest of a record's rows as a re-read compares them; none when it holds a position
// observation, which no block holds.
std::optional<BlockDigest> RecordBlockDigest(const receiver_struct& record, std::int32_t yearLength);

// The blocks a first read of a file stores: one a key whose rows came in one run. Those of
// an earlier read go with the first step of the file's rows.
class BlockRecorder {
public:
    BlockRecorder(DBManager& manager, std::int32_t yearLength)
        : manager_(manager), stored_(manager), yearLength_(yearLength)
    {
    }

    // The file's first step (in its transaction): the blocks of its earlier read dropped.
    bool Begin(std::int32_t fileId);
    // A receiver's rows just added in one step; joined: with rows of another record, or of
    // the key's run before, so that the key's rows are not described.
    void Stored(const receiver_struct& r, bool joined, std::int32_t fileId);
    // Once no row of an earlier read is left: the blocks written, in the caller's transaction.
    bool Write(std::int32_t fileId);
    // The same in a transaction of its own; should it fail, the rows are compared one by one
    // at the next read, and nothing is told.
    void WriteAlone(std::int32_t fileId);
    std::vector<FileRowBlock> Blocks() const;
    void Clear() { blocks_.clear(); }

private:
    void Spoil(const TransponderKey& key);

    DBManager& manager_;
    RereadRows stored_;
    const std::int32_t yearLength_;
    std::map<TransponderKey, std::optional<FileRowBlock>> blocks_;  // none: spoiled
};

// The blocks of the data file a re-read compares, from their load to the blocks the read
// gains. Rows of a kept block stay as stored unread; the stream of stored rows reads around
// the ranges (SkipRanges); a block whose key's rows changed is read to be compared.
class FileBlocks {
public:
    FileBlocks(DBManager& manager, std::int32_t yearLength);

    // The file's blocks that still describe their rows: each range holds as many rows as it
    // had, all of the block's point (the person's split kept) and of the file's index, and
    // no two ranges meet. Without them, every row is compared.
    bool Load(const file_attributes_struct& file);
    // Rows stored before the file's index was kept: none is used.
    void Drop();
    // The observations of the file's rows by receiver as Load counted them, where the last
    // row stored was upToId then as now (no row came since); else false.
    bool CountsUpTo(std::int32_t upToId, std::vector<std::pair<std::int32_t, std::int64_t>>& counts) const;
    // The id ranges of the blocks loaded, in order: the stream reads around them.
    const std::vector<std::pair<std::int32_t, std::int32_t>>& SkipRanges() const { return skipped_; }

    // The file's records of a step, before their rows are paired: each first run of a key
    // whose block it gives again is kept (the records' kept flags), the rows of the other
    // blocks met are read into the pairing, in one go. withFileIndex: see StoredContentDigest.
    bool Meet(const file_attributes_struct& file, std::span<const receiver_struct> records, std::vector<bool>& kept,
              bool withFileIndex, RowPairing& pairing);
    // A row of a record compared (not kept), with the stored twin it took, if any: the key's
    // first run becomes a block to gain where its rows take twins in the order of their ids.
    void Paired(const TransponderKey& key, const FB_struct& fb, std::uint64_t digest,
                const std::optional<StoredRow>& twin);
    // Once the file was read: the rows of the blocks of keys it no longer gives.
    bool ReadUnmet(const file_attributes_struct& file, bool withFileIndex, RowPairing& pairing);
    // The receivers that hold the rows of the blocks kept, each with the file's indexes of
    // those rows, added to both held and kept.
    void NoteKept(std::map<std::int32_t, std::set<std::int32_t>>& held,
                  std::map<std::int32_t, std::set<std::int32_t>>& kept) const;
    // The file's stored blocks were removed (a stored row's content changed in place): Gain
    // writes those kept again.
    void Dropped() { dropped_ = true; }
    // Once the file's changes are stored: the blocks kept and those gained replace the file's.
    void Gain(const file_attributes_struct& file);
    void Clear();

private:
    bool ReadRows(const file_attributes_struct& file, std::span<const FileRowBlock* const> blocks, bool withFileIndex,
                  RowPairing& pairing);

    enum class State { Unmet, Kept, Compared };
    struct KeyBlock {
        FileRowBlock stored;
        std::vector<std::int32_t> receivers;  // those of its observations
        State state = State::Unmet;
    };
    // A key compared: its first run's rows as they took their stored twins.
    struct Candidate {
        explicit Candidate(std::int32_t yearLength) : digest(yearLength) {}
        BlockDigest digest;
        std::int32_t firstId = 0;
        std::int32_t lastId = 0;
        bool whole = true;
    };

    DBManager& manager_;
    RereadRows stored_;
    const std::int32_t yearLength_;
    std::map<TransponderKey, KeyBlock> blocks_;
    std::vector<std::pair<std::int32_t, std::int32_t>> skipped_;  // the blocks' ids, in order
    std::set<TransponderKey> met_;                                // the keys whose first run was read
    std::map<TransponderKey, Candidate> candidates_;
    bool dropped_ = false;
    std::optional<FileRowCounts> counts_;
};

}  // namespace Reread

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
// ids only grow, so none comes in between) and no position observation changed file (that
// drops the blocks of both files); no write changes a stored row's content in place.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "database/Dbmanager.h"
#include "import/Fbfiles.h"

namespace Reread {

// A key's rows in the file's order: the digest of their content digests, and their number.
// A row's digest depends on the survey's year (ObservationDayOfYear), and so does this.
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

// The blocks a first read of a file stores: one a key whose rows came in one run.
class BlockRecorder {
public:
    // A receiver's rows just added in one step, the last of them with row id lastId.
    void Stored(const receiver_struct& r, std::int64_t lastId, std::int32_t fileId, std::int32_t yearLength);
    // The key's rows are not described: it came in more than one run, or with rows of another record.
    void Spoil(const TransponderKey& key);
    std::vector<FileRowBlock> Blocks() const;
    void Clear() { blocks_.clear(); }

private:
    std::map<TransponderKey, std::optional<FileRowBlock>> blocks_;  // none: spoiled
};

}  // namespace Reread

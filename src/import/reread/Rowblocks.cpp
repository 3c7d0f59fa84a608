#include "import/reread/Rowblocks.h"

#include "framework/utils/Bytedigest.h"
#include "import/reread/Observationcontent.h"

namespace Reread {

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

void BlockRecorder::Stored(const receiver_struct& r, std::int64_t lastId, std::int32_t fileId,
                           std::int32_t yearLength)
{
    const TransponderKey key = MakeTransponderKey(r);
    const auto [at, added] = blocks_.try_emplace(key);
    if (!added) {
        at->second.reset();
        return;
    }
    // The step's ids run up to lastId; its position observations come first.
    const std::int64_t firstOfStep = lastId - static_cast<std::int64_t>(r.fbs.size()) + 1;
    BlockDigest digest(yearLength);
    std::optional<std::size_t> first;
    std::size_t last = 0;
    for (std::size_t k = 0; k < r.fbs.size(); ++k) {
        const FB_struct& fb = r.fbs[k];
        if (IsPositionObservation(fb))
            continue;
        if (fb.file_id != fileId || fb.file_index < 0)
            return Spoil(key);
        if (!first)
            first = k;
        last = k;
        digest.Add(ObservationContentDigest(fb, yearLength));
    }
    if (!first || firstOfStep <= 0)
        return Spoil(key);
    std::int64_t span = 0;
    for (std::size_t k = *first; k <= last; ++k)
        span += r.fbs[k].file_id == fileId ? 1 : 0;
    at->second = MakeFileRowBlock(key, digest, static_cast<std::int32_t>(firstOfStep + static_cast<std::int64_t>(*first)),
                                  static_cast<std::int32_t>(firstOfStep + static_cast<std::int64_t>(last)), span);
}

void BlockRecorder::Spoil(const TransponderKey& key) { blocks_[key].reset(); }

std::vector<FileRowBlock> BlockRecorder::Blocks() const
{
    std::vector<FileRowBlock> blocks;
    for (const auto& [key, block] : blocks_)
        if (block)
            blocks.push_back(*block);
    return blocks;
}

}  // namespace Reread

#include "import/reread/Receiverlistmerge.h"

#include <algorithm>
#include <iterator>

namespace {

void MergeInto(receiver_struct& target, receiver_struct& other)
{
    if (target.offset == NullDoubleValue)
        target.offset = other.offset;
    if (target.fbs.empty())
        target.fbs = std::move(other.fbs);
    else
        target.fbs.insert(target.fbs.end(), std::make_move_iterator(other.fbs.begin()),
                          std::make_move_iterator(other.fbs.end()));
}

}  // namespace

std::vector<std::size_t> ReceiverListMerge::MergeFileRecords()
{
    if (foundListMerged_)
        return MergeRunsFrom(merged_);
    // The first file: the list as the import found it is merged whole.
    positions_.reserve(list_.size());
    std::vector<std::size_t> touched = MergeRunsFrom(0);
    foundListMerged_ = true;
    TransponderKeyMap().swap(foundKeys_);
    return touched;
}

// The list up to first has one record per key; the records after it are sorted and each
// run of one key merged into the list's record of the key, or into the run's first
// record, moved down over the records already merged away.
std::vector<std::size_t> ReceiverListMerge::MergeRunsFrom(std::size_t first)
{
    const auto keyLess = [](const receiver_struct& a, const receiver_struct& b) {
        return MakeTransponderKey(a) < MakeTransponderKey(b);
    };
    std::stable_sort(list_.begin() + static_cast<std::ptrdiff_t>(first), list_.end(), keyLess);
    std::vector<std::size_t> touched;
    std::size_t write = first;
    for (std::size_t i = first; i < list_.size();) {
        const TransponderKey key = MakeTransponderKey(list_[i]);
        std::size_t end = i + 1;
        while (end < list_.size() && MakeTransponderKey(list_[end]) == key)
            ++end;
        std::size_t target = 0;
        std::size_t from = i;
        if (const auto found = positions_.find(key); found != positions_.end()) {
            target = static_cast<std::size_t>(found->second);
        } else {
            target = write++;
            if (target != i)
                list_[target] = std::move(list_[i]);
            positions_.emplace(key, static_cast<int>(target));
            from = i + 1;
        }
        for (std::size_t j = from; j < end; ++j)
            MergeInto(list_[target], list_[j]);
        touched.push_back(target);
        i = end;
    }
    list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(write), list_.end());
    merged_ = list_.size();
    return touched;
}

std::optional<std::size_t> ReceiverListMerge::RecordOf(const TransponderKey& key, std::size_t fileStart)
{
    if (!foundListMerged_ && !foundListKeyed_) {
        // The first of the records the import found, for each key.
        for (std::size_t i = 0; i < fileStart && i < list_.size(); ++i)
            foundKeys_.emplace(MakeTransponderKey(list_[i]), static_cast<int>(i));
        foundListKeyed_ = true;
    }
    const TransponderKeyMap& keys = foundListMerged_ ? positions_ : foundKeys_;
    const auto found = keys.find(key);
    if (found == keys.end())
        return std::nullopt;
    return static_cast<std::size_t>(found->second);
}

std::size_t ReceiverListMerge::Append(receiver_struct record)
{
    list_.push_back(std::move(record));
    const std::size_t at = list_.size() - 1;
    positions_.emplace(MakeTransponderKey(list_[at]), static_cast<int>(at));
    merged_ = list_.size();
    return at;
}

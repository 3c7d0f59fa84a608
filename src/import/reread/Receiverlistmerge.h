#pragma once
// The import's receiver list as its data files are read: each reader appends its file's
// records after the list, and they are merged into it so that the list keeps one record
// per line, point and index. The first merge takes the whole list as the import found it
// (its records may repeat a key); later ones look at the file's records alone.
#include <cstddef>
#include <optional>
#include <vector>

#include "import/Fbfiles.h"

class ReceiverListMerge {
public:
    explicit ReceiverListMerge(std::vector<receiver_struct>& list) : list_(list) {}

    // Makes each run of records with one key a single record: the first (the one the list
    // held before, with its stored state) takes the observations of the others, in order.
    // Answers the positions of the records that may hold observations, in key order: all
    // of them at the first merge (position observations of an earlier import), those the
    // file's records went to after it.
    std::vector<std::size_t> MergeFileRecords();

    // The list's record of the key; before the first merge, the first of the records the
    // import found (those before fileStart). None when the list has no record of the key.
    std::optional<std::size_t> RecordOf(const TransponderKey& key, std::size_t fileStart);

    // Adds a record to the merged list, after its records; answers its position.
    std::size_t Append(receiver_struct record);

    // Whether the list as the import found it was merged (the first file's merge).
    bool FoundListMerged() const { return foundListMerged_; }
    // The number of keys the merged list holds.
    std::size_t Keys() const { return positions_.size(); }

private:
    std::vector<std::size_t> MergeRunsFrom(std::size_t first);

    std::vector<receiver_struct>& list_;
    // Where each receiver of the merged list is, once the first file was merged.
    TransponderKeyMap positions_;
    std::size_t merged_ = 0;  // the list up to here holds one record per key
    bool foundListMerged_ = false;
    // The list as the import found it, keyed, while the first file is read.
    TransponderKeyMap foundKeys_;
    bool foundListKeyed_ = false;
};

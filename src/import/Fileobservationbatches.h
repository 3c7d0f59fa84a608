#pragma once
#include <cstddef>

#include "import/Fbfiles.h"

// Readies the allocator for a file's observations, once per process: freed storage is kept
// for the next file and new storage may take huge pages. Called before anything large is
// read into memory, the stored rows a re-read compares included.
void KeepObservationStorage();

// The observations a reader appends to the transponders of the file it reads (those from
// firstOfFile on). Each transponder's storage is sized from the file's counts instead of
// growing record by record. When the context takes batches, the observations are handed on
// whenever they reach a batch: a transponder is then sized for what the file still gives
// it, and all of them together for about one batch, so that a file costs a batch.
class FileObservationBatches {
public:
    FileObservationBatches(fb_read_context_struct& context, const file_attributes_struct& file,
                           std::size_t firstOfFile, TransponderKeyMap counts);
    // Before observations are appended to a transponder that holds none.
    void Size(receiver_struct& transponder);
    // count observations were appended.
    void Appended(std::size_t count) { held_ += count; }
    // After a record: hands the observations on once they fill a batch. False when a stop
    // was asked for or the batch was not taken; the file's read then stops, incomplete.
    bool HandOnWhenFull();

private:
    fb_read_context_struct& context_;
    const file_attributes_struct& file_;
    std::size_t first_;
    TransponderKeyMap counts_;  // what the file still gives each key
    std::size_t held_ = 0;
    std::size_t budget_;        // storage left to size before the next hand-on
};

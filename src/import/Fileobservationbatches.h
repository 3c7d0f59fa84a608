#pragma once
#include <cstddef>

#include "import/Fbfiles.h"

// Readies the allocator for a file's observations, once per process: freed storage is kept
// for the next file and new storage may take huge pages. Called before anything large is
// read into memory, the stored rows a re-read compares included.
void KeepObservationStorage();

// The observations a reader appends to the transponders of the file it reads (those from
// firstOfFile on). The file is read once: a transponder's storage grows as its records come,
// and one that starts again after a hand-on is sized for what it held before, which is
// what the next batch most likely gives it. When the context takes batches, the
// observations are handed on whenever they reach a batch, so that a file costs a batch.
class FileObservationBatches {
public:
    FileObservationBatches(fb_read_context_struct& context, const file_attributes_struct& file,
                           std::size_t firstOfFile);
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
    TransponderKeyMap counts_;  // what each key held at the last hand-on
    std::size_t held_ = 0;
    std::size_t budget_;        // storage left to size before the next hand-on
};

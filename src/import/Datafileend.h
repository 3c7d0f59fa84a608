#pragma once
// What becomes of a data file, or a source file, once its reader is done with it, apart
// from the storing: whether what it gave is applied, what the person is told when it is
// not stored, and the status it keeps so that the next import reads it again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How the read of one data file ended.
struct data_file_read_end_struct {
    std::string name;               // the file's name, as messages give it
    std::int32_t status = 0;        // as it qualified: new, changed or unchanged
    bool whole = false;             // read to its end
    bool gaveObservations = false;  // its records held an observation
    bool cutShort = false;          // it ends in the middle of a record or its read broke off
    bool stopRequested = false;     // the import was asked to stop
    const char* kind = "observation";  // what the file's records give, as messages name it
    // Removing what an unfinished read stored failed: what stays, counted from the database
    // (-1 when it could not be counted).
    bool removalFailed = false;
    std::int64_t rowsLeft = 0;
    std::int64_t receiversLeft = 0;
};

// Whether what the file gave is applied: a file read whole that gives no observation (or
// no source, for a source file: emptied, garbage, no shot found) is a read that failed,
// not a file emptied on purpose.
// Appends the message that says so.
bool AppliesWhatItGave(const data_file_read_end_struct& end, std::vector<std::string>& messages);

// The messages of a file whose observations were not stored as it is: applied, when its
// store stopped part way (pointsApplied receiver points took their new observations,
// pointsLeft keep their earlier ones); a file not read to its end says so unless a stop
// ended it.
void AppendUnstoredFileMessages(const data_file_read_end_struct& end, bool applied, std::size_t pointsApplied,
                                std::size_t pointsLeft, std::vector<std::string>& messages);

// The status of a file not stored as it is: it stays to be read, whatever the read made of it.
std::int32_t StatusToReadAgain(std::int32_t status);

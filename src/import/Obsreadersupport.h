#pragma once
// What the two observation-file readers share beyond the reading context: reading the
// lines of a plain file or zip member, the capped list of skipped records, and the switch
// to matching sources by line and point.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "import/Dataformat.h"
#include "import/Fbfiles.h"

namespace App {
class IStreamSource;
}

// Lines of one observation file, without their line ends, with their line numbers. The
// file is decoded as the source and receiver files are: a UTF-8 byte-order mark passed
// over, UTF-16 (with or without a mark) decoded, and LF, CR LF or CR ending a line.
class ObservationLineReader {
public:
    ObservationLineReader();
    ~ObservationLineReader();
    ObservationLineReader(const ObservationLineReader&) = delete;
    ObservationLineReader& operator=(const ObservationLineReader&) = delete;

    // Shows the file-access error box, unless quiet, and answers false when the file
    // cannot be opened.
    bool Open(const std::string& path, bool quiet = false);
    // The next line; false at the end of the file. A read error raises App::Exception.
    bool Next(std::string& line);
    // The number of the line last read, from 1.
    long long LineNumber() const { return lineNumber_; }

private:
    // Appends the next bytes of the file to the buffer; false when there are none.
    bool Fill();
    // Settles the encoding from the first bytes; UTF-16 is decoded whole.
    void Decode();

    std::unique_ptr<App::IStreamSource> source_;
    std::string buffer_;     // bytes read and not yet handed on, from start_
    static constexpr std::size_t NoPosition = static_cast<std::size_t>(-1);

    std::size_t start_ = 0;
    std::size_t lf_ = NoPosition;  // the next LF from start_, the buffer's size when none
    bool atEnd_ = false;     // the whole file is in the buffer
    bool decoded_ = false;   // the encoding is settled (at the first line, where read errors are caught)
    long long lineNumber_ = 0;
};

// A record holding a NUL byte is no record: its problem, for the skipped records.
bool HoldsNul(std::string_view line);
inline constexpr const char* NulRecordProblem = "the record holds a NUL byte; it was skipped";
// The warning for a data file that gave no record at all.
std::string NoObservationRecordsMessage(const std::string& fileName);

// A line that holds nothing but blanks and line-end characters.
bool IsBlankLine(std::string_view line);

// Collects the records of one file that were skipped, each with its file and line; after
// the first few only counts them, so that a wrong format does not flood the warnings.
class SkippedRecords {
public:
    static constexpr int Shown = 20;

    explicit SkippedRecords(std::string fileName) : fileName_(std::move(fileName)) {}
    void Add(long long lineNumber, const std::string& problem);
    // A record that matches no shot: counted, and said once with the first such line.
    void AddUnmatched(long long lineNumber);
    // Appends the collected lines to messages (an empty line first) and forgets them.
    void AppendTo(std::vector<std::string>& messages);
    int Count() const { return count_ + unmatched_; }

private:
    std::string fileName_;
    std::vector<std::string> lines_;
    int count_ = 0;
    int unmatched_ = 0;
    long long firstUnmatched_ = 0;
};

// The message of a file not read because its data format cannot be used.
std::string UnusableFormatMessage(const std::string& fileName, int formatIndex, const fbformat_struct& format,
                                  const std::string& problem);

// Sorts the sources by less; observations already in the transponders follow their shots.
void SortSourcesFollowingObservations(std::vector<source_struct>& sources, std::vector<receiver_struct>& transponders,
                                      bool (*less)(const source_struct&, const source_struct&));

// Matching by line and point for the rest of the run: source_matching 1 and the source
// list sorted by line and point. Observations already read keep pointing at their shots.
void SwitchToLinePointMatching(fb_read_context_struct& context);

// The source of a record by the matching mode in force (0 time, 1 line and point, any
// other value time, line, point and index); -1 when there is none.
std::int32_t FindRecordSource(const fb_read_context_struct& context, const source_struct& key);

// The most observations each receiver key of a file gives, counted by a light pass over
// the file's key fields before it is read, so that each transponder's storage is sized
// once for the file instead of growing record by record. perRecord is the most
// observations one record gives; header lines, blank lines and, when skipTagged is set,
// tagged lines are passed over as the reader passes them. Empty when the file cannot be read.
TransponderKeyMap CountFileObservations(const std::string& path, const fb_field_layout_struct& layout, int skipLines,
                                        int perRecord, bool skipTagged);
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

// Copies the matched source's line, point and index texts into the observation, so that
// its shot can be found again after the source list changes order.
void SetObservationSourceTexts(FB_struct& fb, const source_struct& source);

inline constexpr const char* NoMatchingSourcesText =
    "No matching sources found\n\n"
    "Check that source line number parsing is correct and data format string is correct";

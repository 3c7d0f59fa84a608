#pragma once
// What the two observation-file readers share: the reading parameters, the reading
// context handed in by the observation import, the per-file transponder key map, the
// import's two sort orders, and the steps both readers run after each file.
#include <cstddef>
#include <functional>
#include <unordered_map>
#include <string>
#include <tuple>
#include <vector>

#include "import/Readprogress.h"
#include "model/Tessordefinitions.h"

// Observations read before they are handed on to be stored: about 17 MB of them.
inline constexpr std::size_t DefaultObservationBatch = std::size_t{1} << 16;

// Reading parameters: filled by the observation import before reading, read back after.
struct fb_files_parms_struct {
    bool report = false;                  // the import's own flag; the readers do not use it
    bool picks_read = false;              // an accepted record's first observation was a pick
    bool ranges_read = false;             // ... a horizontal or slope range or a USBL value
    bool bearings_read = false;           // ... a bearing
    bool has_pinger_positions = false;    // the format carries source coordinates
    bool has_receiver_positions = false;  // the format carries receiver coordinates
    int source_matching = 0;              // 0 by time, 1 by source line and point, 2 by both
    int transponder_matching = 0;         // 0 by offset along the cable, 1 by ID number
    std::vector<std::string> messages;    // lines for the "Warnings" window
    // Files that gave no record at all, or records that did not convert (also in messages).
    std::vector<std::string> file_errors;
    long long records_skipped = 0;  // records the readers skipped, all files together
};

// What the readers work on. The lists belong to the caller (the main window) and are
// extended or re-sorted in place.
struct fb_read_context_struct {
    fb_read_context_struct(tessor_parms_struct& parameters, std::vector<file_attributes_struct>& fileList,
                           std::vector<source_struct>& sourceList, std::vector<receiver_struct>& preplotList,
                           std::vector<receiver_struct>& transponderList)
        : project(parameters), files(fileList), sources(sourceList), preplot(preplotList),
          transponders(transponderList) {}

    fb_files_parms_struct parms;
    tessor_parms_struct& project;               // Fb_Formats holds the data formats
    std::vector<file_attributes_struct>& files;  // the data files to read
    std::vector<source_struct>& sources;         // sorted as the source import leaves them
    std::vector<receiver_struct>& preplot;       // sorted by line, point and index
    std::vector<receiver_struct>& transponders;  // extended by the readers
    bool force = false;                          // the import's own flag; the readers do not use it
    std::function<bool()> stop;                  // answers true when the window abandons reading
    bool cancelled = false;                      // the person declined to go on after a read error
    // Called after each file of the list was read (or refused), with its position and
    // whether it was read whole: the reader succeeded and did not break off. Its status is
    // set by then. The import stores the file's last observations and releases them here.
    std::function<void(std::size_t, bool whole)> fileRead;
    // Takes the observations the file's transponders hold while the file is read, once they
    // reach batchObservations: the import stores and releases them, so that a file costs
    // one batch of observations, not its size. Answering false stops the file's read.
    // Without it the readers keep every observation of the file in its transponders.
    std::function<bool(const file_attributes_struct& file)> storeBatch;
    std::size_t batchObservations = DefaultObservationBatch;
    // Set by a reader whose file was not read to its end: a read error, a batch not taken,
    // or a stop between batches. What the file gave is then incomplete.
    bool fileIncomplete = false;
    // Set by a reader that read its file to the end: the digest of the bytes it parsed
    // (ObservationLineReader::ContentDigest), which the file's row keeps.
    std::int64_t fileDigest = 0;
    // Shown how far the read of the list got: see ReadFbFiles.
    ProgressShown progress;
    // Set by ReadFbFiles while a file is read, for its reader's lines: the bytes of the
    // file handed on and its size.
    ProgressShown fileProgress;
    // Called before a file read before is read again: the import readies its comparison
    // with what the file stored.
    std::function<void(const file_attributes_struct& file)> prepareFile;

    bool StopRequested() const { return stop && stop(); }
};

// A transponder's identity within one file. Keyed by the numbers themselves, so that
// line 10 point 15 and line 101 point 5 never meet.
using TransponderKey = std::tuple<double, double, int>;  // linenum, num, sps_index
struct TransponderKeyHash {
    std::size_t operator()(const TransponderKey& key) const noexcept
    {
        std::size_t h = std::hash<double>{}(std::get<0>(key));
        h = h * 1000003u ^ std::hash<double>{}(std::get<1>(key));
        return h * 1000003u ^ std::hash<int>{}(std::get<2>(key));
    }
};
// Looked up once per record: hashed rather than ordered.
using TransponderKeyMap = std::unordered_map<TransponderKey, int, TransponderKeyHash>;

TransponderKey MakeTransponderKey(const receiver_struct& receiver);

// The transponder's position stored under the receiver's key, or -1.
int FindTransponderByKey(const receiver_struct& key, const TransponderKeyMap& keys);
// Stores the position under the receiver's key, replacing an entry of the same key.
void RegisterTransponderKey(const receiver_struct& key, int position, TransponderKeyMap& keys);

// a before b by source line, then point; equal keys are not ordered.
bool LessBySourceLinePoint(const source_struct& a, const source_struct& b);
// Ascending by line, point, then index.
bool LessByReceiverLinePointIndex(const receiver_struct& a, const receiver_struct& b);

// The line a reader reports for a record it skips: "<file> line <n>: <what was wrong>".
std::string FormatRecordProblem(const std::string& fileName, long long lineNumber, const std::string& problem);

// Offset fallback for matching by ID number: every offset becomes the point number.
void SetOffsetsFromPointNumbers(std::vector<receiver_struct>& receivers);

// Sorts the transponders from position first on by line, point and index (records of
// equal keys keep their order) and rebuilds the key map from their new positions. A
// reader passes the list's size before its file, so that a file costs its own records,
// not the list: the import merges each file's sorted records into the list afterwards.
void ResortTransponders(std::vector<receiver_struct>& transponders, TransponderKeyMap& keys, std::size_t first = 0);

#pragma once
// What the two observation-file readers share beyond the reading context: a file's
// set-up, the record checks and messages, and the switch to matching sources by line and
// point.
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/utils/Blanks.h"
#include "import/Cutrecord.h"
#include "import/Dataformat.h"
#include "import/Fbfiles.h"
#include "import/Observationlinereader.h"
#include "import/Skippedrecords.h"

// A record holding a NUL byte is no record: its problem, for the skipped records.
bool HoldsNul(std::string_view line);
inline constexpr const char* NulRecordProblem = "the record holds a NUL byte; it was skipped";
// The warning for a data file that gave no record at all.
std::string NoObservationRecordsMessage(const std::string& fileName);

// Whether the readers take the line as a record: not a blank line, which is no record, nor
// one holding a NUL byte, which is counted in records and skipped as a fault of the file.
bool TakeRecord(std::string_view line, long long lineNumber, long long& records, SkippedRecords& skipped);

// Whether the file's end cut the line just read (CutByTheFileEnd): the file ends in NUL
// bytes from within it, or it is the file's last line, with no line end after it, not
// blank, that may be a record of the reader (mayBeRecord) and stops before the fields of
// such a record (stopsShort) or ends its last field shorter than the records before it
// (shorterThanBefore), each asked of that line alone. Asked before anything else is made
// of the line; the reader takes nothing of it, and cutLine and cutReason say where and why.
// A file that gave records before it is then not read whole; one that gave none is a file
// that gives nothing.
template <typename StopsShort, typename ShorterThanBefore>
bool EndsInsideRecord(fb_read_context_struct& context, const ObservationLineReader& reader, std::string_view line,
                      bool mayBeRecord, bool gaveRecords, long long& cutLine, CutReason& cutReason,
                      StopsShort stopsShort, ShorterThanBefore shorterThanBefore)
{
    if (reader.LineEnded()) return false;
    cut_line_struct cut;
    cut.lineEnded = false;
    cut.nulTail = EndsInNulTail(false, line);
    if (!cut.nulTail) {
        if (Utils::IsBlankLine(line) || !mayBeRecord) return false;
        cut.mayBeRecord = true;
        cut.stopsBeforeItsFields = stopsShort();
        cut.shorterThanBefore = !cut.stopsBeforeItsFields && shorterThanBefore();
    }
    cutReason = CutByTheFileEnd(cut);
    if (cutReason == CutReason::None) return false;
    if (gaveRecords) context.fileIncomplete = true;
    cutLine = reader.LineNumber();
    return true;
}

// A line the format could not read whose key and value fields hold no digit is text, not a
// record (RecordIsText): passed over with a warning naming it, and no longer counted among
// the records TakeRecord counted. False for a record, whose fault stays a fault.
bool PassOverText(const fb_field_layout_struct& layout, std::string_view line, long long lineNumber,
                  long long& records, SkippedRecords& skipped);

// The message of a file not read because its data format cannot be used.
std::string UnusableFormatMessage(const std::string& fileName, int formatIndex, const fbformat_struct& format,
                                  const std::string& problem);

// What a reader sets up before a file's records: the field layout from the file's data
// format, the matching the format calls for, and the file opened. False, with the file's
// message or box, when the format cannot be used (or, with kindsNeeded, gives no
// observation kind) or the file cannot be opened.
bool SetUpFileReading(fb_read_context_struct& context, const file_attributes_struct& file, const std::string& fileName,
                      fbformat_struct& format, bool kindsNeeded, fb_field_layout_struct& layout,
                      ObservationLineReader& reader);
// A file whose reader is done: one that ends inside the record at cutLine (when above 0,
// for cutReason) says so among the file errors; else, read to its end, one that gave no
// record is named among them, one whose records matched no shot is told.
void ReportFileEnd(fb_files_parms_struct& parms, const std::string& fileName, long long records, bool recordMatched,
                   long long cutLine, CutReason cutReason = CutReason::StopsShort);

// Sorts the sources by less; observations already in the transponders follow their shots.
void SortSourcesFollowingObservations(std::vector<source_struct>& sources, std::vector<receiver_struct>& transponders,
                                      bool (*less)(const source_struct&, const source_struct&));

// Matching by line and point for the rest of the run: source_matching 1 and the source
// list sorted by line and point. Observations already read keep pointing at their shots.
void SwitchToLinePointMatching(fb_read_context_struct& context);

// The source of a record by the matching mode in force (0 time, 1 line and point, any
// other value time, line, point and index); -1 when there is none.
std::int32_t FindRecordSource(const fb_read_context_struct& context, const source_struct& key);

// Copies the matched source's line, point and index texts into the observation, so that
// its shot can be found again after the source list changes order.
void SetObservationSourceTexts(FB_struct& fb, const source_struct& source);

inline constexpr const char* NoValidDataFieldsText = "No valid data fields defined in format specification";
// A file none of whose records matched a shot.
std::string NoMatchingSourcesMessage(const std::string& fileName);

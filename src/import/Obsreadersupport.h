#pragma once
// What the two observation-file readers share beyond the reading context: the record
// checks and messages, and the switch to matching sources by line and point.
#include <cstdint>
#include <string>
#include <string_view>

#include "import/Dataformat.h"
#include "import/Fbfiles.h"

// A record holding a NUL byte is no record: its problem, for the skipped records.
bool HoldsNul(std::string_view line);
inline constexpr const char* NulRecordProblem = "the record holds a NUL byte; it was skipped";
// The warning for a data file that gave no record at all.
std::string NoObservationRecordsMessage(const std::string& fileName);

// A line that holds nothing but blanks and line-end characters.
bool IsBlankLine(std::string_view line);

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
// Copies the matched source's line, point and index texts into the observation, so that
// its shot can be found again after the source list changes order.
void SetObservationSourceTexts(FB_struct& fb, const source_struct& source);

inline constexpr const char* NoMatchingSourcesText =
    "No matching sources found\n\n"
    "Check that source line number parsing is correct and data format string is correct";

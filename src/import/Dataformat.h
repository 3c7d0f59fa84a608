#pragma once
// The data format language: a format text of one-letter field codes describes the
// columns of an observation file, fixed width or delimited. ParseFormatSpec turns a
// format into a field layout once per file; ExtractFormatFields applies the layout to one
// record and yields its source key, receiver key and observations.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "import/Cutrecord.h"
#include "import/Fbfiles.h"
#include "model/Tessordefinitions.h"

// The field letters, case-sensitive, in the layout's order. H to Z are the
// observation-kind letters.
inline constexpr std::string_view FormatLetters = "dhGSsRrnxTgzDENIJabHLBXYZ";
inline constexpr int FormatLetterCount = 25;
inline constexpr std::string_view FormatKindLetters = "HLBXYZ";

enum FormatLetter : int {
    flDay, flTime, flGpsTime, flSourceLine, flSourcePoint, flReceiverLine, flReceiverPoint,
    flReceiverIndex, flValue, flType, flGyro, flDepth, flDelay, flSourceEasting,
    flSourceNorthing, flReceiverEasting, flReceiverNorthing, flAux1, flAux2,
    flHorizontalRange, flSlopeRange, flBearing, flUsblX, flUsblY, flUsblZ,
};

// The letter's position in FormatLetters, or -1 for a character that marks a skipped field.
int FormatLetterIndex(char c);

// The parsed format of one file.
struct fb_field_layout_struct {
    fbformat_struct* format = nullptr;      // the reader's copy; the parser sets its aux flags
    fb_files_parms_struct* parms = nullptr;  // the parser sets its position flags
    int kind_count = 0;                      // observation-kind letters of the format

    std::array<int, FormatLetterCount> start{};  // fixed width: 1-based column, -1 absent
    std::array<int, FormatLetterCount> width{};  // fixed width: columns, -1 absent
    std::array<int, FormatLetterCount> field{};  // delimited: 0-based field number, -1 absent
    int format_length = 0;
    std::string delimiter;  // "^t" already replaced by a tab
    int delimiter_length = 0;

    // What the parser found: whether the format is complete, and if not, why.
    bool complete = false;
    std::string problem;
    // Source and receiver coordinates are read only as whole pairs (E with N, I with J).
    bool source_positions = false;
    bool receiver_positions = false;
    // The reader's shapes of the fields of the records taken so far, noted by
    // ExtractFormatFields for each record it takes (delimited layout), when set.
    FieldShapes* shapes = nullptr;

    bool Delimited() const;
    bool Has(int letter) const;
};

// Prepares the layout for one file: every column, width and field number -1, the position
// flags of the reading parameters and the format's aux flags cleared, no kinds.
void ResetFormatFields(fb_field_layout_struct& layout, fbformat_struct& format, fb_files_parms_struct& parms);

// Fills the layout from its format and answers whether the format is complete. Shows its
// own error box for an empty delimiter or an incomplete format. timeFlag tells whether
// the format identifies sources by time.
bool ParseFormatSpec(fb_field_layout_struct& layout, bool& timeFlag);

// Applies the layout to one record: fills the keys and appends the base observation and
// one observation per kind letter. A record that cannot be used (a number field holding
// text, an empty key or value field, a field the record ends inside of, a key or value
// field the record does not reach, a time that is not a time) answers false, changes
// nothing, and says what was wrong in problem.
bool ExtractFormatFields(const fb_field_layout_struct& layout, std::string_view record, source_struct& sourceKey,
                         receiver_struct& receiverKey, std::vector<FB_struct>& observations,
                         std::string* problem = nullptr);

// Whether the record is a line of text, not a record: none of the format's key and value
// fields, as far as the record gives them, holds a digit (HoldsNoDigit). ExtractFormatFields
// takes no such line; the readers pass it over with a warning naming it.
bool RecordIsText(const fb_field_layout_struct& layout, std::string_view record);

// Whether the record stops before one of the format's key or value fields ends: fixed
// width, before the field's last column, or inside any other field; delimited, before the
// field begins (an empty last field, after the record's last delimiter, has not begun).
// Said of a file's last line without a line end, the file ends in the middle of that
// record (CutByTheFileEnd).
bool RecordEndsBeforeItsFields(const fb_field_layout_struct& layout, std::string_view record);

// Delimited: whether the record's last field, read by the format, stops short of that
// field in every record taken before it (FieldShapes, through layout.shapes). Said of a
// file's last line without a line end, the file's end cut it.
bool LastFieldShorterThanBefore(const fb_field_layout_struct& layout, std::string_view record);

// A record's receiver line, point and index alone, read as ExtractFormatFields reads them
// (a field the record lacks keeps the value before). False, with the key unchanged, when a key field is unusable.
struct record_receiver_key_struct {
    double linenum = 0.0;
    double num = 0.0;
    int sps_index = 1;
};
bool ExtractReceiverKey(const fb_field_layout_struct& layout, std::string_view record,
                        record_receiver_key_struct& key);

// GPS time (seconds, or a finer unit scaled down below 1e10) as day of year and seconds of
// day. False, with day and time unchanged, when the text holds no non-negative number.
bool GpsTimeToDayTime(std::string_view text, int& day, double& time);

#pragma once
// One rule and one message for a file that ends in the middle of its last record, for
// every reader of records: the SPS and P1/90 source and receiver files and the data files,
// fixed width or delimited.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The files whose records the rule judges; each knows its own end records.
enum class RecordFileKind { Sps, P190, Data };

// The format's own record that ends a file and is never a record: P1/90's "EOF". Real
// navigation files end with it, often without a line end after it.
bool IsEndRecord(RecordFileKind kind, std::string_view line);

// Whether a line is what a copy that stopped and kept its size leaves: the file's last
// line, with no line end after it, ending in NUL bytes (the tail the copy never wrote).
bool EndsInNulTail(bool lineEnded, std::string_view line);

// What the reader knows of the line it just read, before anything else is made of it.
struct cut_line_struct {
    bool lineEnded = true;            // a line end follows it (a CR alone ends a line)
    bool nulTail = false;             // the file ends in NUL bytes from within this line on
    bool endRecord = false;           // the format's end record (IsEndRecord)
    bool mayBeRecord = false;         // a record the reader takes, or may have been one
    bool stopsBeforeItsFields = false;  // an SPS record before its 80 columns; a data record
                                        // before the end of a key or value field of its
                                        // format (delimited: before such a field begins)
    bool shorterThanBefore = false;   // delimited: its last field stops short of that
                                      // field in every record before it (FieldShapes)
};

// Why a line is a record the file's end cut.
enum class CutReason { None, StopsShort, ShorterThanBefore, NulTail };

// The line read is a record the file's end cut when the file ends in NUL bytes from within
// it, or when it is the file's last line, with no line end after it, may be a record its
// reader takes (not the format's end record), and stops before the fields such a record
// holds or, delimited, ends its last field shorter than every record before it gave that
// field (a delimited field's end cannot be seen). A blank line is no record. The whole file
// is then a read that failed: nothing of it replaces what it gave before.
CutReason CutByTheFileEnd(const cut_line_struct& line);

// The fewest decimals and characters each field of a delimited file's records held, in the
// records before its last line: where that line, without its line end, gives its last field
// fewer decimals than every record before it (or, where that field had none, fewer
// characters), the file's end cut it ("265.49" of 265.4966, "2" of 241.6130).
class FieldShapes {
public:
    // Notes a field of a record the reader took.
    void Note(std::size_t field, std::string_view text);
    // Whether text, the last field of a last line without its line end, is shorter than
    // that field was in every record before it; false when no record gave that field.
    bool ShorterThanBefore(std::size_t field, std::string_view text) const;

private:
    struct shape_struct {
        std::size_t decimals = 0;
        std::size_t characters = 0;
        bool noted = false;
    };
    std::vector<shape_struct> shapes_;
};

// What a fixed-column field holds, for the rule of a field held whole.
enum class FieldKind {
    Text,    // read as it stands: a line name, a point code, an index character
    Number,  // a number: one with a blank inside ("12 5") lacks a digit
    Clock,   // hhmmss (ClockFieldWhole)
};

// A field that a reader of fixed-column records (SPS, P1/90) reads, by 1-based column and
// length; needed when a number must stand in it (a blank one is then no value, not 0).
// The point number, easting and northing, in that order, place the record: a line whose
// such fields hold no digit is text, not a record (IsTextLine).
struct record_field_struct {
    int column = 0;
    int length = 0;
    const char* name = "";
    bool needed = false;
    FieldKind kind = FieldKind::Number;
    bool places = false;
};

// "the easting (columns 47-55)": a field as every message of a record names it, its columns
// within the record's first recordLength.
std::string FieldPlace(const record_field_struct& field, std::size_t recordLength);

// Whether the text of a number field holds a blank inside its number ("12 5", "- 3"): a
// digit the file does not hold. Text that is no number ("LINE 01") is not judged here.
bool NumberWithBlankInside(std::string_view field);
// Whether the six columns of an hhmmss field hold a clock whole: blank, a number
// right-aligned (" 80657"), or three parts of two columns padded alike (" 0 0 0"). A blank
// inside ("0148 0"), a number left-justified ("80657 ") or a character that is no digit
// leaves the time unknown.
bool ClockFieldWhole(std::string_view field);

// Whether none of the texts holds a digit: the fields that identify a record, so cut from a
// line, say it is text (a remark, a title), not a record. Such a line is passed over with
// a warning naming it; a line with a digit in them is a record, judged field by field.
bool HoldsNoDigit(std::span<const std::string_view> texts);
// The same of a fixed-column line: none of the fields that place a record holds a digit.
// False when no field places one.
bool IsTextLine(std::string_view line, std::span<const record_field_struct> fields);
// The one wording of the lines a reader passed over as text: "3 lines of text, not records,
// passed over (lines 1, 2, 3)", the lines given named (", ..." when there were more).
std::string TextLinesMessage(long long count, const std::vector<long long>& lines);

// Why a record, ended by its line end, is not held whole: it ends inside one of its fields
// (what the field held is unknown), a needed field is blank or lies beyond its end, a
// number field holds a blank inside its number, or a clock field is not written whole.
// Empty when every field is held whole. Fields are judged within the record's first
// recordLength columns; one the user placed outside them is no field of the record.
// The reader takes nothing of such a record: it is a fault of the file, told at every read
// while the file holds it, as a record the file's end cut is.
std::string RecordNotWhole(std::string_view record, std::span<const record_field_struct> fields,
                           std::size_t recordLength);

// What a reader says of such a record: the file as the reader's other messages name it,
// the record's line, and what becomes of the file when the reader itself decides it
// (empty when the caller says so apart).
std::string CutRecordMessage(const std::string& file, long long lineNumber, const std::string& consequence = {},
                             CutReason reason = CutReason::StopsShort);

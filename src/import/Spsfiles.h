#pragma once
// Readers of the fixed-column position files: SPS source and receiver files (revisions
// 1.0 and 2.1) and UKOOA P1/90 source files. Each appends in file order and neither
// sorts nor removes anything; the imports do that afterwards.
//
// Fields are cut by 1-based column and length, ending at the end of their line. A record
// is read only when the file holds it whole (RecordNotWhole): one holding a NUL byte, one
// that ends inside a field, one whose key, position or shot time is blank, one with a blank
// inside a number ("12 5") or a time not written whole ("0148 0") is skipped, and so is one
// whose point number, easting, northing or shot day is no number (the field named); each
// skipped record is an error of the file, so that the file fails every read while it holds
// it. A line of the record's letter whose point number, easting and northing hold no digit
// is text, not a record (a remark, a title): passed over with a warning naming its line. A
// field holding text that is not a number otherwise gives 0, collected into one warning per
// file; a shot time that is no time of day gives Utils::NoTimeOfDay, so that the shot takes
// no part in matching by time. A file that ends in NUL bytes (a copy that stopped and kept
// its size) is cut, as one that ends inside a record; P1/90's end record "EOF" is no record.
#include <array>
#include <filesystem>
#include <vector>

#include "import/Readprogress.h"

namespace App {
class ModuleErrorHandler;
}
struct file_attributes_struct;
struct receiver_struct;
struct source_struct;

// Reads the "S" records of an SPS source file. The file's file_format 1 selects the
// revision 1.0 columns, any other value those of revision 2.1; file.id goes to each
// source's file_id. lineCol and lineLen place the source line number on the record.
// Answers false when the file cannot be opened (after the file-access error box), the
// read was stopped through progress, or the file ends in the middle of a record (said in
// errors); the list then holds none of the file's sources. Each reader that read its file
// whole sets digest, when given, to the digest of the bytes it parsed (0 when it could not
// tell them), which the file's row keeps.
bool ReadSpsSourceFile(const file_attributes_struct& file, std::vector<source_struct>& sources,
                       int lineCol, int lineLen, App::ModuleErrorHandler* errors = nullptr,
                       const ReadProgress& progress = {}, std::int64_t* digest = nullptr);

// The P1/90 record filter: record type (column 1), vessel (17), source (18) and other
// identifier (19). A character 0 matches anything; any other, blank included, must equal
// its column.
using P190Filter = std::array<char, 4>;

// Reads the data records of a P1/90 file that pass filter; each source gets fileId. A file
// that ends in the middle of such a record gives none of its sources and answers false
// (said in errors), as one that cannot be opened or whose read was stopped does.
bool ReadP190SourceFile(const std::filesystem::path& path, std::vector<source_struct>& sources,
                        const P190Filter& filter, int fileId,
                        App::ModuleErrorHandler* errors = nullptr, const ReadProgress& progress = {},
                        std::int64_t* digest = nullptr);

// day * 1,000,000 + hhmmss of the file's first data record (a day below 1 counting one
// more). Answers true when the file opened; result is left as it was when the file has
// no data record.
bool ReadP190FirstRecordTime(const std::filesystem::path& path, int& result);

// Reads the "R" records of an SPS receiver file; spsRevision 1 selects the revision 1.0
// columns, any other value those of revision 2.1. Each receiver gets fileId. A file that
// ends in the middle of a record gives none of its receivers and answers false.
bool ReadSpsReceiverFile(const std::filesystem::path& path, std::vector<receiver_struct>& receivers,
                         int spsRevision, int lineCol, int lineLen, int fileId,
                         App::ModuleErrorHandler* errors = nullptr, const ReadProgress& progress = {},
                         std::int64_t* digest = nullptr);

// The receiver's point index for an SPS index character: its place in
// "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"; any other character gives 1.
int SpsIndexFromCharacter(char c);

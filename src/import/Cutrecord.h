#pragma once
// One rule and one message for a file that ends in the middle of its last record, for
// every reader of records: the SPS and P1/90 source and receiver files and the data files,
// fixed width or delimited.
#include <string>

// The line read is a record the file's end cut when it is the file's last, with no line
// end after it (a CR alone ends a line), may be a record its reader takes, and stops before
// the fields such a record holds: an SPS record before its 80 columns, a data record before
// the end of a key or value field of its format (delimited: before such a field begins, as
// a delimited field's end cannot be seen). The reader asks before anything else is made of
// the line, a NUL byte in it included; a blank line is no record. The whole file is then a
// read that failed: nothing of it replaces what it gave before.
inline bool CutByTheFileEnd(bool lineEnded, bool mayBeRecord, bool stopsBeforeItsFields)
{
    return !lineEnded && mayBeRecord && stopsBeforeItsFields;
}

// What a reader says of such a record: the file as the reader's other messages name it,
// the record's line, and what becomes of the file when the reader itself decides it
// (empty when the caller says so apart).
std::string CutRecordMessage(const std::string& file, long long lineNumber, const std::string& consequence = {});

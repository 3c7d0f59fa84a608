#pragma once
// What the three input file pages decide without their controls: the rows a folder scan
// gives, the order of rows, where the selection goes after a move, the receiver index a
// typed answer sets, the data formats after a format is applied, and the texts shown.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/Tessordefinitions.h"

// Pages, also the Tag of their controls.
inline constexpr int SourcePageIndex = 0;
inline constexpr int ReceiverPageIndex = 1;
inline constexpr int DataPageIndex = 2;

// List columns.
inline constexpr int NameColumn = 0;
inline constexpr int ModifiedColumn = 1;
inline constexpr int SizeColumn = 2;
inline constexpr int ExtraColumn = 3;  // "Index" of used receiver files, "Format" of data files

// The size of a used file that is not on disk.
inline constexpr std::int64_t FileNotFoundSize = -1;

// One row of a file list: the file's directory entry and what the columns show.
struct FileRow {
    std::string name;
    double modified = 0.0;  // local date-time of the last change
    std::int64_t size = 0;  // bytes; FileNotFoundSize when the file is not on disk
    std::string extra;      // the fourth column's text
    // How the last import left a used file: empty when read whole; else its name is marked
    // and this is its tip ("Read with faults: 2 records skipped", "Not read: ...").
    std::string readState{};

    // A used file that is not on disk keeps its row, with empty time and size.
    bool Found() const { return size != FileNotFoundSize; }
    std::string ModifiedText() const;
    std::string SizeText() const;
};

// The row of a used file that is not on disk.
FileRow NotFoundFileRow(const std::string& name, const std::string& extra);

// "dd/mm/yy hh:nn:ss" of a date-time.
std::string FileModifiedText(double dateTime);

// The plain files of a folder (no folders, pipes, sockets or devices), in name order; an
// empty list when the folder cannot be read, with why in problem when one is given.
std::vector<FileRow> ListFolderFiles(const std::string& folder, std::string* problem = nullptr);

// A rescan of a page: the folder's files that no used row names (names compared exactly:
// "a.S" and "A.s" are two files) and, per used row, whether its file still exists as a
// plain file.
struct FolderScan {
    std::vector<FileRow> folderRows;
    std::vector<bool> usedExists;
    // Why the folder could not be listed ("The folder ... cannot be read: ..."); empty when
    // it was, or when no folder is given.
    std::string problem;
};
FolderScan ScanFolderRows(const std::string& folder, const std::vector<std::string>& usedNames);

// Negative, zero or positive as row a sorts before, with or after row b by the column,
// times the direction (+1 or -1). Names sort as people read them (letter case only
// breaks ties), times by the time of the last change, sizes and the fourth column by
// number (a text that is no number counts as 0).
int CompareFileRows(int column, int direction, const FileRow& a, const FileRow& b);

// The row to select after rows were moved out of a list that now has rowCount rows,
// from the first selected position before the move; -1 when the list is empty.
int SelectionAfterMove(int firstSelected, int rowCount);

// The "Index" column of a receiver file moved to the used list: the point index of its
// first record, 1 when that is 0 or cannot be read.
std::int32_t ReceiverFileIndex(const std::string& path);

// "Set Receiver Index": the index an answer sets, 1 to 35 ("A" to "Z" give 10 to 35);
// 0 when the answer changes nothing.
std::int32_t ReceiverIndexFromAnswer(std::string_view answer);

// The question asked before selected files are deleted.
std::string DeleteFilesQuestion(const std::vector<std::string>& names);

// The column read-out of a first-record field: "Col: " and the 1-based column after the
// selection (the caret's column when nothing is selected).
std::string RecordColumnText(int selectionStart, int selectionLength);

// The "Format" column of a data file: the 1-based position as text, and back (the text
// trimmed, 0 when it is no number, less 1).
std::string DataFormatColumnText(std::int32_t format);
std::int32_t DataFormatFromColumn(std::string_view text);

// Applies a format to the selected data files: the first equal format of the list is
// used, or the format is appended; formats no data file uses any more are dropped and
// the column renumbered. formatColumn holds each data row's "Format" text.
void ApplyFormatToRows(const fbformat_struct& format, const std::vector<bool>& selected,
                       std::vector<std::string>& formatColumn, std::vector<fbformat_struct>& formats);

// Which format the dialog opens with for the first selected data row's column: the
// entry at that position; a default format when the position is outside the list.
fbformat_struct FormatForColumn(std::string_view formatColumnText, const std::vector<fbformat_struct>& formats);

// Titles of the folder dialog of the Browse buttons, by Tag 0 to 4; empty for others.
std::string FolderDialogTitle(int tag);

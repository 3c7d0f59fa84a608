/*
 * Implements the page rules that need no controls: folder listing and rescans, row ordering,
 * selection after a move, receiver index parsing, data format bookkeeping and the texts the pages
 * show. ListFolderFiles reads the directory and ScanFolderRows filters the result by the used
 * names. CompareFileRows orders rows both here and in the lists' sort. ApplyFormatToRows and
 * FormatForColumn share the format list through the 1-based column texts.
 */
#include "shell/Filepagerules.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "model/Spsutils.h"
#include "shell/Fbformatrules.h"

namespace fs = std::filesystem;

std::string FileRow::ModifiedText() const
{
    return Found() ? FileModifiedText(modified) : std::string();
}

std::string FileRow::SizeText() const
{
    return Found() ? std::to_string(size) : std::string();
}

FileRow NotFoundFileRow(const std::string& name, const std::string& extra)
{
    return FileRow{name, 0.0, FileNotFoundSize, extra};
}

std::string FileModifiedText(double dateTime)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    Utils::DecodeDateTime(dateTime, year, month, day, hour, minute, second, millisecond);
    // The year is taken modulo 100, so only its last two digits show.
    return Utils::FormatText("%02d/%02d/%02d %02d:%02d:%02d", day, month, year % 100, hour, minute, second);
}

namespace {

// An empty list is only an empty folder when the folder could be read.
std::string FolderProblem(const std::string& folder, const std::error_code& error)
{
    // A failed status makes exists false, so that case reports a missing folder; only a folder
    // that exists and is a directory gets the listing error's own text.
    std::error_code statusError;
    const fs::file_status status = fs::status(fs::path(folder), statusError);
    if (!fs::exists(status))
        return "The folder " + folder + " does not exist.";
    if (!fs::is_directory(status))
        return folder + " is not a folder.";
    return "The folder " + folder + " cannot be read: " + error.message() + ".";
}

}  // namespace

std::vector<FileRow> ListFolderFiles(const std::string& folder, std::string* problem)
{
    std::vector<FileRow> rows;
    const std::string trimmed = Utils::TrimText(folder);
    // A blank folder is no error: the list is empty and problem is left untouched.
    if (trimmed.empty())
        return rows;
    std::error_code error;
    fs::directory_iterator it(fs::path(trimmed), error);
    if (error) {
        if (problem != nullptr)
            *problem = FolderProblem(trimmed, error);
        return rows;
    }
    // increment(error) reports a failed step instead of throwing; the rows read so far are kept
    // and the loop stops.
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) {
            if (problem != nullptr)
                *problem = FolderProblem(trimmed, error);
            break;
        }
        // Folders, pipes, sockets and devices are no input files: a pipe would hold its
        // reader in open() until something wrote to it.
        std::error_code statusError;
        if (!it->is_regular_file(statusError))
            continue;
        FileRow row;
        row.name = it->path().filename().string();
        const std::uintmax_t size = it->file_size(statusError);
        row.size = statusError ? 0 : static_cast<std::int64_t>(size);
        row.modified = Utils::GetFileDateTime(it->path().string());
        rows.push_back(std::move(row));
    }
    std::sort(rows.begin(), rows.end(),
              [](const FileRow& a, const FileRow& b) { return CompareFileRows(NameColumn, 1, a, b) < 0; });
    return rows;
}

FolderScan ScanFolderRows(const std::string& folder, const std::vector<std::string>& usedNames)
{
    FolderScan scan;
    for (FileRow& row : ListFolderFiles(folder, &scan.problem)) {
        // The match is exact and case-sensitive, so a used name that differs only in case leaves
        // the folder file listed.
        if (std::find(usedNames.begin(), usedNames.end(), row.name) == usedNames.end())
            scan.folderRows.push_back(std::move(row));
    }
    const std::string trimmed = Utils::TrimText(folder);
    for (const std::string& name : usedNames) {
        std::error_code error;
        // One flag per used name, in the order given, so each flag lines up with the used row at
        // the same position; a symlink to a plain file counts as a plain file.
        scan.usedExists.push_back(fs::is_regular_file(fs::path(Utils::JoinPath(trimmed, name)), error));
    }
    return scan;
}

namespace {

int Sign(double value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

int CompareNames(const std::string& a, const std::string& b)
{
    // Case is folded only for ASCII letters, so "b.s" sorts after "A.s".
    const int folded = Utils::LowerCaseAscii(a).compare(Utils::LowerCaseAscii(b));
    if (folded != 0)
        return Sign(folded);
    // Lower case first on a tie, as a dictionary lists "a.s" before "A.s".
    return -Sign(a.compare(b));
}

}  // namespace

int CompareFileRows(int column, int direction, const FileRow& a, const FileRow& b)
{
    int result = 0;
    switch (column) {
    case NameColumn:
        result = CompareNames(a.name, b.name);
        break;
    case ModifiedColumn:
        result = Sign(a.modified - b.modified);
        break;
    case SizeColumn:
        result = Sign(static_cast<double>(a.size - b.size));
        break;
    case ExtraColumn:
        // Fourth-column texts compare as numbers, so index "10" sorts after "9"; a text that is no
        // number counts as 0.
        result = Sign(static_cast<double>(Utils::StrToIntTrimmed(a.extra, 0)) -
                      static_cast<double>(Utils::StrToIntTrimmed(b.extra, 0)));
        break;
    default:
        break;
    }
    return result * direction;
}

int SelectionAfterMove(int firstSelected, int rowCount)
{
    if (rowCount <= 0)
        return -1;
    // The selection stays at the first moved position, clamped into the shorter list: a first
    // selection of 5 with 3 rows left gives 2, and no prior selection gives 0.
    int p = firstSelected < 0 ? 0 : firstSelected;
    return std::min(p, rowCount - 1);
}

std::int32_t ReceiverFileIndex(const std::string& path)
{
    std::int32_t h023 = 0;
    std::int32_t pointIndex = 0;
    char letter = ' ';
    DetectSpsRevisionOfFile(path, h023, pointIndex, letter);
    // pointIndex starts at 0, so a file for which DetectSpsRevisionOfFile sets nothing also gets
    // 1.
    return pointIndex == 0 ? 1 : pointIndex;
}

std::int32_t ReceiverIndexFromAnswer(std::string_view answer)
{
    if (answer.empty())
        return 0;
    std::int32_t v = Utils::StrToIntTrimmed(answer, 0);
    // When the text reads as no number or as 0, the first character's code less 55 is used: "A"
    // (65) gives 10 and "Z" (90) gives 35, while "0" gives -7 and "a" gives 42, and both of those
    // are rejected.
    if (v == 0)
        v = static_cast<unsigned char>(answer.front()) - 55;
    return v >= 1 && v <= 35 ? v : 0;
}

std::string DeleteFilesQuestion(const std::vector<std::string>& names)
{
    if (names.size() == 1)
        return Utils::FormatText("%s  will be permanently deleted\n\nConfirm delete?", names.front().c_str());
    return Utils::FormatText("%d  files will be permanently deleted\n\nConfirm delete?",
                             static_cast<int>(names.size()));
}

std::string RecordColumnText(int selectionStart, int selectionLength)
{
    // The 0-based start plus the length is the caret position after the selection, and +1 makes it
    // 1-based: start 4 with length 3 gives "Col: 8".
    return "Col: " + std::to_string(selectionStart + selectionLength + 1);
}

std::string DataFormatColumnText(std::int32_t format)
{
    return std::to_string(format + 1);
}

std::int32_t DataFormatFromColumn(std::string_view text)
{
    // Empty or non-numeric text gives -1, which lies outside every format position.
    return Utils::StrToIntTrimmed(text, 0) - 1;
}

void ApplyFormatToRows(const fbformat_struct& format, const std::vector<bool>& selected,
                       std::vector<std::string>& formatColumn, std::vector<fbformat_struct>& formats)
{
    auto found = std::find_if(formats.begin(), formats.end(),
                              [&](const fbformat_struct& f) { return FormatsEqual(f, format); });
    // k is taken before the append, so a new format gets the old size, which is its own position
    // once appended.
    std::int32_t k = static_cast<std::int32_t>(found - formats.begin());
    if (found == formats.end())
        formats.push_back(format);
    for (std::size_t row = 0; row < formatColumn.size() && row < selected.size(); ++row) {
        if (selected[row])
            formatColumn[row] = DataFormatColumnText(k);
    }

    std::vector<fbformat_struct> used;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const bool referenced = std::any_of(formatColumn.begin(), formatColumn.end(), [&](const std::string& text) {
            return DataFormatFromColumn(text) == static_cast<std::int32_t>(i);
        });
        if (referenced)
            used.push_back(formats[i]);
    }
    if (used.size() >= formats.size())
        return;
    for (std::string& text : formatColumn) {
        const std::int32_t old = DataFormatFromColumn(text);
        if (old < 0 || old >= static_cast<std::int32_t>(formats.size()))
            continue;
        // Each row is renumbered to the first kept format equal to its old one. With formats F0,
        // F1, F2 and rows "1", "2", "3", applying F1 to the first row gives "2", "2", "3"; F0 is
        // then dropped and the rows become "1", "1", "2".
        auto equal = std::find_if(used.begin(), used.end(),
                                  [&](const fbformat_struct& f) { return FormatsEqual(f, formats[static_cast<std::size_t>(old)]); });
        if (equal != used.end())
            text = DataFormatColumnText(static_cast<std::int32_t>(equal - used.begin()));
    }
    formats = std::move(used);
}

fbformat_struct FormatForColumn(std::string_view formatColumnText, const std::vector<fbformat_struct>& formats)
{
    // An empty or non-numeric text (-1) is clamped to 0, so the dialog opens with the first format
    // when there is one.
    const std::int32_t position = std::max(DataFormatFromColumn(formatColumnText), 0);
    if (position < static_cast<std::int32_t>(formats.size()))
        return formats[static_cast<std::size_t>(position)];
    return fbformat_struct{};
}

std::string FolderDialogTitle(int tag)
{
    switch (tag) {
    case 0:
        return "Source File Folder";
    case 1:
        return "Receiver File Folder";
    case 2:
        return "First Break File Folder";
    case 3:
        return "Output File Folder";
    case 4:
        return "Database Folder";
    default:
        return {};
    }
}

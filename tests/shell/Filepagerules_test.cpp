/*
 * Checks the file-page rules that need no widgets, using real files written to a TempDir. Folder
 * listings become FileRow values, and names already on a used list are hidden from them. Rows
 * compare by column, and the tests also cover the texts for dates, sizes, questions and
 * folder-dialog titles. The rest covers how the selection moves after a move, how receiver indexes
 * come from answers and from receiver files, and how data formats merge into a shared list. Each
 * function takes and returns plain values, so every result is checked directly with EXPECT_EQ.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "shell/Filepagerules.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace {

using TestSupport::TempDir;
using TestSupport::WriteFile;

// Reduces rows to their names so a whole ordering compares in one EXPECT_EQ.
std::vector<std::string> Names(const std::vector<FileRow>& rows)
{
    std::vector<std::string> names;
    for (const FileRow& row : rows)
        names.push_back(row.name);
    return names;
}

TEST(Filepagerules, ScanListsFilesOnlyAndComparesNamesExactly)
{
    TempDir dir;
    WriteFile(dir / "a.S", "S1\r\n");
    WriteFile(dir / "b.S", "S22\r\n");
    WriteFile(dir / "A.s", "S333\r\n");
    std::filesystem::create_directory(dir / "sub");

    // The directory "sub" is left out, and names sort without regard to case while a.S and A.s are
    // still kept apart, a.S first.
    const std::vector<FileRow> rows = ListFolderFiles(dir.Path().string());
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"a.S", "A.s", "b.S"}));
    // rows[1] is A.s, whose text "S333\r\n" is six bytes; SizeText gives the plain number.
    EXPECT_EQ(rows[1].size, 6);
    EXPECT_EQ(rows[1].SizeText(), "6");
    // Seventeen characters: two-digit day, month and year, a space, then two-digit hour, minute
    // and second.
    EXPECT_EQ(rows[1].ModifiedText().size(), 17u);  // dd/mm/yy hh:nn:ss

    // A used a.S hides only a.S, not A.s; blanks around the folder text do not matter.
    FolderScan scan = ScanFolderRows("  " + dir.Path().string() + " ", {"a.S"});
    // usedExists holds one flag per used name, in the order given, telling whether that name is on
    // disk.
    EXPECT_EQ(Names(scan.folderRows), (std::vector<std::string>{"A.s", "b.S"}));
    EXPECT_EQ(scan.usedExists, std::vector<bool>{true});

    // With a.S gone, the used a.S is flagged false, while b.S is still there, so it is flagged
    // true and hidden from the folder rows.
    std::filesystem::remove(dir / "a.S");
    scan = ScanFolderRows(dir.Path().string(), {"a.S", "b.S"});
    EXPECT_EQ(Names(scan.folderRows), std::vector<std::string>{"A.s"});
    EXPECT_EQ(scan.usedExists, (std::vector<bool>{false, true}));

    // A missing folder and an empty folder text both give no rows rather than failing.
    EXPECT_TRUE(ListFolderFiles((dir / "missing").string()).empty());
    EXPECT_TRUE(ListFolderFiles("").empty());
}

// A folder that cannot be listed is never told as an empty one.
TEST(Filepagerules, AFolderThatCannotBeListedSaysWhy)
{
    // Every case expects no rows, so only the problem text tells an empty folder text or an empty
    // folder apart from one that is missing, is a file, or cannot be read.
    TempDir dir;
    WriteFile(dir / "plain.txt", "x");
    std::filesystem::create_directory(dir / "empty");
    std::filesystem::create_directory(dir / "closed");
    WriteFile(dir / "closed" / "a.S", "S1\r\n");
    // With no permissions at all, listing "closed" fails for an ordinary user.
    std::filesystem::permissions(dir / "closed", std::filesystem::perms::none);
    struct Case {
        std::string folder;
        std::string problem;
    };
    std::vector<Case> cases = {
        {"", ""},
        {(dir / "empty").string(), ""},
        {(dir / "missing").string(), "The folder " + (dir / "missing").string() + " does not exist."},
        {(dir / "plain.txt").string(), (dir / "plain.txt").string() + " is not a folder."},
    };
    // Permissions do not hold for the superuser: there the closed folder reads as any other.
    if (::geteuid() != 0)
        cases.push_back({(dir / "closed").string(),
                         "The folder " + (dir / "closed").string() + " cannot be read: Permission denied."});
    for (const Case& c : cases) {
        const FolderScan scan = ScanFolderRows(c.folder, {"a.S"});
        EXPECT_TRUE(scan.folderRows.empty()) << c.folder;
        EXPECT_EQ(scan.problem, c.problem) << c.folder;
    }
    // Owner rights come back before TempDir removes the tree, since a folder with no permissions
    // cannot be emptied.
    std::filesystem::permissions(dir / "closed", std::filesystem::perms::owner_all);
}

TEST(Filepagerules, ModifiedTextIsDayMonthYear)
{
    // 2 January 2025 13:04:05 (days since 1899-12-30).
    const double dateTime = 45659.0 + (13 * 3600 + 4 * 60 + 5) / 86400.0;
    // 45659 whole days give the date and 47045 seconds out of 86400 give the time, shown as
    // day/month/two-digit year.
    EXPECT_EQ(FileModifiedText(dateTime), "02/01/25 13:04:05");
}

TEST(Filepagerules, RowCompareByColumnAndDirection)
{
    // Rows are given as name, modified time, size and extra-column text, in that order.
    const FileRow early{"b.S", 45659.0, 300, "12"};  // 02/01/25
    const FileRow late{"A.s", 45659.5, 20, "3"};
    const FileRow older{"c.S", 45629.0, 20, "x"};  // 03/12/24: before 02/01/25 although "03" > "02"
    struct Case {
        int column;
        int direction;
        const FileRow* a;
        const FileRow* b;
        int sign;
    } cases[] = {
        {NameColumn, 1, &late, &early, -1},   // "A.s" before "b.S" whatever the case
        {NameColumn, -1, &late, &early, 1},
        {ModifiedColumn, 1, &older, &early, -1},
        {ModifiedColumn, -1, &older, &early, 1},
        {SizeColumn, 1, &early, &late, 1},
        {SizeColumn, 1, &late, &older, 0},
        {SizeColumn, -1, &early, &late, -1},
        {ExtraColumn, 1, &early, &late, 1},   // 12 after 3, as numbers
        {ExtraColumn, 1, &older, &late, -1},  // "x" counts as 0
        {7, 1, &early, &late, 0},
    };
    // Only the sign of the result is checked: direction 1 is ascending, -1 reverses it, and an
    // unknown column such as 7 compares equal.
    for (const Case& c : cases) {
        const int result = CompareFileRows(c.column, c.direction, *c.a, *c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.column << " " << c.direction << " " << c.a->name;
    }
    // Two names differing only in case still have an order.
    EXPECT_NE(CompareFileRows(NameColumn, 1, FileRow{"a.S", 0, 0, ""}, FileRow{"A.s", 0, 0, ""}), 0);
}

TEST(Filepagerules, SelectionAfterMove)
{
    EXPECT_EQ(SelectionAfterMove(1, 2), 1);   // the second of three included: the new second
    EXPECT_EQ(SelectionAfterMove(2, 2), 1);   // the last excluded: the new last
    // With no previous selection (-1) the first row is chosen, and with no rows left the result is
    // -1.
    EXPECT_EQ(SelectionAfterMove(-1, 3), 0);
    EXPECT_EQ(SelectionAfterMove(0, 0), -1);
}

TEST(Filepagerules, ReceiverIndexFromAnswer)
{
    // Letters A to Z give 10 to 35 and digits give themselves after blanks are trimmed; 0 marks a
    // rejected answer, which covers "0", numbers past 35, lower case, empty text, negatives and
    // the character after Z.
    const std::pair<const char*, int> cases[] = {
        {"B", 11}, {"A", 10}, {"Z", 35}, {"1", 1}, {" 35 ", 35}, {"7", 7},
        {"0", 0},  {"36", 0}, {"b", 0},  {"", 0},  {"-2", 0},   {"[", 0},
    };
    for (const auto& [answer, index] : cases)
        EXPECT_EQ(ReceiverIndexFromAnswer(answer), index) << answer;
}

TEST(Filepagerules, Texts)
{
    // One file is named; several are counted. Either way two spaces follow before the rest of the
    // sentence.
    EXPECT_EQ(DeleteFilesQuestion({"a.S"}), "a.S  will be permanently deleted\n\nConfirm delete?");
    EXPECT_EQ(DeleteFilesQuestion({"a.S", "b.S", "c.S"}), "3  files will be permanently deleted\n\nConfirm delete?");
    // The column shown is the first number plus the second plus one: 10 + 0 + 1 = 11 and 4 + 3 + 1
    // = 8.
    EXPECT_EQ(RecordColumnText(10, 0), "Col: 11");
    EXPECT_EQ(RecordColumnText(4, 3), "Col: 8");
    // Format numbers show one-based and read back zero-based after trimming, so " 3 " gives 2;
    // empty or non-numeric text gives -1.
    EXPECT_EQ(DataFormatColumnText(0), "1");
    EXPECT_EQ(DataFormatFromColumn(" 3 "), 2);
    EXPECT_EQ(DataFormatFromColumn(""), -1);
    EXPECT_EQ(DataFormatFromColumn("x"), -1);
    // Titles exist for numbers 0 to 4; any other number gets empty text.
    EXPECT_EQ(FolderDialogTitle(0), "Source File Folder");
    EXPECT_EQ(FolderDialogTitle(2), "First Break File Folder");
    EXPECT_EQ(FolderDialogTitle(4), "Database Folder");
    EXPECT_EQ(FolderDialogTitle(5), "");
}

TEST(Filepagerules, ReceiverFileIndexIsThePointIndexOfTheFirstRecord)
{
    TempDir dir;
    const std::string record2 = "R    100.00    101.00 02 0   0 0.0   0 0   0.0 338889.4 5540665.8  79.2121235959";
    std::string record0 = record2;
    // Index 23 is the second digit of the "02" field, so setting it to '0' gives point index 0,
    // which is expected to read as 1.
    record0[23] = '0';
    WriteFile(dir / "two.r", record2 + "\r\n");
    WriteFile(dir / "zero.r", record0 + "\r\n");
    EXPECT_EQ(ReceiverFileIndex((dir / "two.r").string()), 2);
    EXPECT_EQ(ReceiverFileIndex((dir / "zero.r").string()), 1);
    // Lines of text ahead of the records are none of them.
    WriteFile(dir / "text.r", "Really good stuff up here.\r\nReally good stuff up here.\r\nR\r\n" + record2 + "\r\n");
    // The lone "R" line is skipped along with the text lines; the index comes from the full record
    // after them.
    EXPECT_EQ(ReceiverFileIndex((dir / "text.r").string()), 2);
    TestSupport::ScopedRecordingMessageService messages;
    // A file that does not exist gives 1, read while the recording message service is in scope.
    EXPECT_EQ(ReceiverFileIndex((dir / "missing.r").string()), 1);
}

// Builds a format that differs from the default only in its Format text and Fileformat preset.
fbformat_struct Fmt(const std::string& text, std::int32_t preset = 0)
{
    fbformat_struct f;
    f.Format = text;
    f.Fileformat = preset;
    return f;
}

TEST(Filepagerules, ApplyFormatEqualToAnotherMergesThem)
{
    std::vector<fbformat_struct> formats{Fmt("Ssx"), Fmt("Rrx")};
    std::vector<std::string> column{"1", "2"};
    // Row 1 takes "Ssx", equal to format 1, so it reuses number 1; format 2 then has no row and is
    // dropped.
    ApplyFormatToRows(Fmt("Ssx"), {false, true}, column, formats);
    EXPECT_EQ(column, (std::vector<std::string>{"1", "1"}));
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(formats[0].Format, "Ssx");
}

TEST(Filepagerules, ApplyNewFormatAppendsDropsUnusedAndRenumbers)
{
    // Rows use formats 2 and 3; format 1 is unused; the new format goes to the row of 2.
    std::vector<fbformat_struct> formats{Fmt("a"), Fmt("b"), Fmt("c")};
    std::vector<std::string> column{"2", "3", ""};
    // Rows 0 and 2 get "d" as format 4 and row 1 keeps 3. Formats 1 and 2 are now unused and go,
    // so "c" becomes 1 and "d" becomes 2.
    ApplyFormatToRows(Fmt("d"), {true, false, true}, column, formats);
    ASSERT_EQ(formats.size(), 2u);
    EXPECT_EQ(formats[0].Format, "c");
    EXPECT_EQ(formats[1].Format, "d");
    EXPECT_EQ(column, (std::vector<std::string>{"2", "1", "2"}));

    // Nothing dropped: the column keeps its numbers.
    formats = {Fmt("a"), Fmt("b")};
    column = {"1", "2", ""};
    // Row 2 takes "b", equal to format 2, and both formats stay in use.
    ApplyFormatToRows(Fmt("b"), {false, false, true}, column, formats);
    EXPECT_EQ(formats.size(), 2u);
    EXPECT_EQ(column, (std::vector<std::string>{"1", "2", "2"}));

    // A column number outside the list is kept as it is.
    formats = {Fmt("a"), Fmt("b")};
    column = {"9", "2"};
    // Row 1 keeps "b" and format 1 has no row, so it is dropped and "b" moves to number 1; the
    // unmatched "9" stays as it was.
    ApplyFormatToRows(Fmt("b"), {false, true}, column, formats);
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(column, (std::vector<std::string>{"9", "1"}));
}

TEST(Filepagerules, FormatForColumn)
{
    const std::vector<fbformat_struct> formats{Fmt("a"), Fmt("b")};
    // The column text is one-based, and empty text or "0" gives the first format; a number past
    // the end, or an empty list, gives a default fbformat_struct.
    EXPECT_EQ(FormatForColumn("2", formats).Format, "b");
    EXPECT_EQ(FormatForColumn("", formats).Format, "a");
    EXPECT_EQ(FormatForColumn("0", formats).Format, "a");
    EXPECT_EQ(FormatForColumn("3", formats), fbformat_struct{});
    EXPECT_EQ(FormatForColumn("1", {}), fbformat_struct{});
}

}  // namespace

/*
 * Drives the FilePages widget functions on plain Qt lists built in the test, over files written to
 * a TempDir. Page owns a folder field, a folder list, a used list and four buttons, and packs
 * pointers to them into PageControls. The tests scan the folder, move rows between the lists, sort
 * by column, delete files, and set receiver indexes and data formats. They read back names, cell
 * texts, selection and button states through FileListItems. The fixture keeps a recording message
 * service in scope, so questions can be answered by script and their texts checked.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <filesystem>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>

#include "shell/Fbformat.h"
#include "shell/Filelistitems.h"
#include "shell/Filepages.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace {

using TestSupport::TempDir;
using TestSupport::WriteFile;

// A page built from plain widgets, as the main window lays one out.
struct Page {
    QLineEdit folder;
    QTreeWidget folderList;
    QTreeWidget usedList;
    // The include, include-all, exclude and exclude-all buttons whose enabled states scans and
    // UpdateIncludeButtons set.
    QPushButton include, incAll, exclude, exAll;
    FilePages::PageControls controls;

    // extraColumns widens only the used list; the folder list always has three columns: name,
    // modified time and size.
    explicit Page(int extraColumns)
    {
        folderList.setColumnCount(3);
        usedList.setColumnCount(3 + extraColumns);
        for (QTreeWidget* list : {&folderList, &usedList})
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // PageControls takes the leading number 1, then the folder field, both lists and the four
        // buttons, in that order.
        controls = {1, &folder, &folderList, &usedList, &include, &incAll, &exclude, &exAll};
    }
};

std::vector<std::string> Names(const QTreeWidget& list)
{
    return FileListItems::Names(list);
}

class FilepagesTest : public ::testing::Test {
protected:
    TempDir dir;
    TestSupport::ScopedRecordingMessageService messages;

    void SetUp() override
    {
        WriteFile(dir / "a.S", "S1\r\n");                 // 4 bytes
        WriteFile(dir / "b.S", "S1234567890\r\n");        // 13 bytes
        WriteFile(dir / "A.s", "S123456\r\n");            // 9 bytes
        // The subfolder shows that a scan lists files only.
        std::filesystem::create_directory(dir / "sub");
    }
};

TEST_F(FilepagesTest, ScanIncludeExcludeSortAndRescan)
{
    Page page(1);
    // Blanks around the folder text are trimmed by the scan.
    page.folder.setText(QString::fromStdString(" " + dir.Path().string() + " "));
    // false starts afresh: the used list is cleared and every file in the folder is listed.
    FilePages::ScanFolderFiles(page.controls, false);
    EXPECT_EQ(Names(page.folderList), (std::vector<std::string>{"a.S", "A.s", "b.S"}));
    // Row 2 is b.S, 13 bytes.
    EXPECT_EQ(page.folderList.topLevelItem(2)->text(SizeColumn), "13");
    EXPECT_EQ(page.folderList.topLevelItem(2)->text(ModifiedColumn).size(), 17);
    // With files listed and an empty used list, include is on and exclude is off.
    EXPECT_TRUE(page.include.isEnabled());
    EXPECT_FALSE(page.exclude.isEnabled());

    // Include the second of three: the new second row is selected.
    FileListItems::SelectOnly(page.folderList, 1);
    const int p = FileListItems::FirstSelected(page.folderList);
    // The function passed in fills the extra column of each moved row, here with "1".
    FilePages::MoveSelectedFiles(page.folderList, page.usedList, [](const FileRow&) { return std::string("1"); });
    // p is the position of the first selected row before the move; SelectionAfterMove(1, 2) gives
    // 1, so b.S, now second, is selected.
    FilePages::SelectAfterMove(page.folderList, p);
    EXPECT_EQ(Names(page.folderList), (std::vector<std::string>{"a.S", "b.S"}));
    EXPECT_EQ(Names(page.usedList), std::vector<std::string>{"A.s"});
    EXPECT_EQ(page.usedList.topLevelItem(0)->text(ExtraColumn), "1");
    EXPECT_EQ(FileListItems::SelectedPositions(page.folderList), std::vector<int>{1});

    // Include everything, then exclude the last used row: the new last is selected.
    FileListItems::SelectAll(page.folderList);
    FilePages::MoveSelectedFiles(page.folderList, page.usedList);
    // The folder list is now empty, so both include buttons go off, and the used list has rows, so
    // exclude-all comes on.
    FilePages::UpdateIncludeButtons(page.controls);
    EXPECT_FALSE(page.include.isEnabled());
    EXPECT_FALSE(page.incAll.isEnabled());
    EXPECT_TRUE(page.exAll.isEnabled());
    ASSERT_EQ(Names(page.usedList), (std::vector<std::string>{"a.S", "A.s", "b.S"}));
    FileListItems::SelectOnly(page.usedList, 2);
    const int last = FileListItems::FirstSelected(page.usedList);
    FilePages::MoveSelectedFiles(page.usedList, page.folderList);
    // Two rows remain after the last of three left, so SelectionAfterMove(2, 2) picks the new
    // last, position 1.
    FilePages::SelectAfterMove(page.usedList, last);
    EXPECT_EQ(FileListItems::SelectedPositions(page.usedList), std::vector<int>{1});
    EXPECT_EQ(Names(page.folderList), std::vector<std::string>{"b.S"});

    // "Size" three times: ascending, descending, ascending; the selection stays on its row.
    FileListItems::SelectAll(page.folderList);
    FilePages::MoveSelectedFiles(page.folderList, page.usedList);
    FileListItems::SelectOnly(page.usedList, 0);  // a.S
    // Sizes are 4, 9 and 13 bytes, so ascending gives a.S, A.s, b.S.
    FilePages::ListColumnClick(page.usedList, SizeColumn);
    EXPECT_EQ(Names(page.usedList), (std::vector<std::string>{"a.S", "A.s", "b.S"}));
    FilePages::ListColumnClick(page.usedList, SizeColumn);
    EXPECT_EQ(Names(page.usedList), (std::vector<std::string>{"b.S", "A.s", "a.S"}));
    // The selection follows a.S to the end of the reversed list.
    EXPECT_EQ(FileListItems::SelectedPositions(page.usedList), std::vector<int>{2});
    FilePages::ListColumnClick(page.usedList, SizeColumn);
    EXPECT_EQ(Names(page.usedList), (std::vector<std::string>{"a.S", "A.s", "b.S"}));
    // A third click on the same column sets the direction back to 1, ascending.
    EXPECT_EQ(FilePages::SortDirection(page.usedList, SizeColumn), 1);

    // A later move keeps the list in the order chosen.
    FilePages::ListColumnClick(page.usedList, SizeColumn);  // descending
    FileListItems::SelectOnly(page.usedList, 0);
    // Row 0 of the descending list is b.S.
    FilePages::MoveSelectedFiles(page.usedList, page.folderList);
    FileListItems::SelectAll(page.folderList);
    FilePages::MoveSelectedFiles(page.folderList, page.usedList);
    // b.S, moved back, lands by its size rather than at the end, so the descending order holds.
    EXPECT_EQ(Names(page.usedList), (std::vector<std::string>{"b.S", "A.s", "a.S"}));

    // Rescan keeping the used list after a used file went (a folder moved, a drive not
    // mounted): its row stays, without time and size, so the import can say it is missing
    // instead of removing its data. Back on disk it shows its entry again.
    std::filesystem::remove(dir / "A.s");
    WriteFile(dir / "c.S", "S\r\n");
    // true keeps the used list. A.s stays in its place with Found() false and empty time and size,
    // the new c.S is listed, and names on the used list stay out of the folder list.
    FilePages::ScanFolderFiles(page.controls, true);
    EXPECT_EQ(Names(page.usedList), (std::vector<std::string>{"b.S", "A.s", "a.S"}));
    EXPECT_FALSE(FileListItems::RowAt(page.usedList, 1).Found());
    EXPECT_EQ(page.usedList.topLevelItem(1)->text(ModifiedColumn), "");
    EXPECT_EQ(page.usedList.topLevelItem(1)->text(SizeColumn), "");
    EXPECT_EQ(Names(page.folderList), std::vector<std::string>{"c.S"});
    WriteFile(dir / "A.s", "S12\r\n");
    FilePages::ScanFolderFiles(page.controls, true);
    // "S12\r\n" is five bytes; once the file is back, its row gets its size and time again.
    EXPECT_EQ(page.usedList.topLevelItem(1)->text(SizeColumn), "5");
    EXPECT_EQ(page.usedList.topLevelItem(1)->text(ModifiedColumn).size(), 17);
    EXPECT_EQ(Names(page.folderList), std::vector<std::string>{"c.S"});

    // Taking a missing file off the used list does not put it in the folder's list.
    std::filesystem::remove(dir / "A.s");
    FilePages::ScanFolderFiles(page.controls, true);
    FileListItems::SelectOnly(page.usedList, 1);
    // A row whose file is missing is simply dropped, because the folder list shows only files the
    // last scan found.
    FilePages::MoveSelectedFiles(page.usedList, page.folderList);
    EXPECT_EQ(Names(page.usedList), (std::vector<std::string>{"b.S", "a.S"}));
    EXPECT_EQ(Names(page.folderList), std::vector<std::string>{"c.S"});

    // A new folder empties the used list.
    FilePages::ScanFolderFiles(page.controls, false);
    EXPECT_EQ(page.usedList.topLevelItemCount(), 0);
    EXPECT_EQ(Names(page.folderList), (std::vector<std::string>{"a.S", "b.S", "c.S"}));
}

TEST_F(FilepagesTest, DeleteAsksOnceAndKeepsWhatCannotGo)
{
    Page page(0);
    page.folder.setText(QString::fromStdString(dir.Path().string()));
    FilePages::ScanFolderFiles(page.controls, false);
    FileListItems::SelectAll(page.folderList);

    // Answers are scripted before the call; IDCANCEL answers the single question and no file is
    // deleted.
    messages.ScriptAnswers({App::IDCANCEL});
    FilePages::DeleteSelectedFiles(page.folderList, page.controls.Folder());
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], "3  files will be permanently deleted\n\nConfirm delete?");
    EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Question);
    EXPECT_EQ(messages.Messages()[0].buttons, App::MB_OKCANCEL);
    EXPECT_EQ(page.folderList.topLevelItemCount(), 3);
    EXPECT_TRUE(std::filesystem::exists(dir / "a.S"));

    // "A.s" became a folder with something in it since the scan: it cannot be deleted.
    std::filesystem::remove(dir / "A.s");
    // A folder with content in place of the file makes its removal fail.
    std::filesystem::create_directory(dir / "A.s");
    WriteFile(dir / "A.s" / "keep.txt", "x");
    messages.ScriptAnswers({App::IDOK});
    FilePages::DeleteSelectedFiles(page.folderList, page.controls.Folder());
    EXPECT_EQ(Names(page.folderList), std::vector<std::string>{"A.s"});
    EXPECT_FALSE(std::filesystem::exists(dir / "a.S"));
    EXPECT_FALSE(std::filesystem::exists(dir / "b.S"));
    // Texts()[1] is the second question and Texts()[2] is the error for A.s; its row stays while
    // the deleted rows go.
    ASSERT_EQ(messages.Texts().size(), 3u);
    EXPECT_EQ(messages.Messages()[2].kind, App::MessageKind::Error);
    EXPECT_EQ(messages.Texts()[2].rfind("Unable to delete file:\n\n    A.s", 0), 0u) << messages.Texts()[2];

    // With one row selected, the question names the file instead of counting.
    FileListItems::SelectOnly(page.folderList, 0);
    messages.ScriptAnswers({App::IDCANCEL});
    FilePages::DeleteSelectedFiles(page.folderList, page.controls.Folder());
    EXPECT_EQ(messages.Texts()[3], "A.s  will be permanently deleted\n\nConfirm delete?");
}

TEST_F(FilepagesTest, ReceiverIndexAndRecordColumn)
{
    Page page(1);
    for (const char* name : {"a.r", "b.r", "c.r"})
        FileListItems::Append(page.usedList, FileRow{name, 0.0, 1, "1"});
    page.usedList.topLevelItem(0)->setSelected(true);
    page.usedList.topLevelItem(2)->setSelected(true);
    // Only the selected rows 0 and 2 take the answer "B", which is 11; rejected answers return
    // false and change nothing.
    EXPECT_TRUE(FilePages::SetReceiverIndexOfSelection(page.usedList, "B"));
    for (const std::string answer : {"0", "36", "b", ""})
        EXPECT_FALSE(FilePages::SetReceiverIndexOfSelection(page.usedList, answer)) << answer;
    EXPECT_EQ(page.usedList.topLevelItem(0)->text(ExtraColumn), "11");
    EXPECT_EQ(page.usedList.topLevelItem(1)->text(ExtraColumn), "1");
    EXPECT_EQ(page.usedList.topLevelItem(2)->text(ExtraColumn), "11");

    // The index column sorts as numbers.
    FilePages::ListColumnClick(page.usedList, ExtraColumn);
    EXPECT_EQ(Names(page.usedList), (std::vector<std::string>{"b.r", "a.r", "c.r"}));

    QLineEdit record;
    record.setText("R    100.00    101.00 01 0");
    // The label is the cursor position plus one.
    record.setCursorPosition(10);
    EXPECT_EQ(FilePages::RecordColumnOf(record), "Col: 11");
    // setSelection(4, 6) leaves the cursor at 10, after the selected text, so the column is again
    // 11.
    record.setSelection(4, 6);
    EXPECT_EQ(FilePages::RecordColumnOf(record), "Col: 11");
}

TEST_F(FilepagesTest, FormatColumnRoundTrip)
{
    Page page(1);
    for (const char* name : {"x1.txt", "x2.txt"})
        FileListItems::Append(page.usedList, FileRow{name, 0.0, 1, ""});
    // One text per row, read back unchanged, the empty one included.
    FilePages::SetFormatColumn(page.usedList, {"2", ""});
    EXPECT_EQ(FilePages::FormatColumn(page.usedList), (std::vector<std::string>{"2", ""}));
}

// The same work on table widgets: the pages go through the item model only.
TEST_F(FilepagesTest, TableWidgetsServeAlike)
{
    QLineEdit folder(QString::fromStdString(dir.Path().string()));
    QTableWidget folderList(0, 3);
    QTableWidget usedList(0, 4);
    for (QTableWidget* list : {&folderList, &usedList}) {
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    // Table widgets stand in for the trees and all four buttons are null, and the scan still fills
    // the folder list.
    const FilePages::PageControls page{2, &folder, &folderList, &usedList, nullptr, nullptr, nullptr, nullptr};
    FilePages::ScanFolderFiles(page, false);
    EXPECT_EQ(FileListItems::Names(folderList), (std::vector<std::string>{"a.S", "A.s", "b.S"}));
    FileListItems::SelectOnly(folderList, 2);
    // Rows 2 and 0 are selected; they arrive in the used list as a.S then b.S.
    FileListItems::SetSelected(folderList, 0, true);
    FilePages::MoveSelectedFiles(folderList, usedList);
    EXPECT_EQ(FileListItems::Names(usedList), (std::vector<std::string>{"a.S", "b.S"}));
    EXPECT_EQ(usedList.item(1, SizeColumn)->text(), "13");
    FilePages::ListColumnClick(usedList, SizeColumn);
    // Two clicks sort ascending, then descending by size, which puts b.S (13 bytes) first.
    FilePages::ListColumnClick(usedList, SizeColumn);
    EXPECT_EQ(FileListItems::Names(usedList), (std::vector<std::string>{"b.S", "a.S"}));
    EXPECT_EQ(FileListItems::RowAt(usedList, 0).size, 13);
    FilePages::SetFormatColumn(usedList, {"1", ""});
    EXPECT_EQ(FilePages::FormatColumn(usedList), (std::vector<std::string>{"1", ""}));
    std::filesystem::remove(dir / "b.S");
    // With b.S gone, its row stays first with an empty size and keeps its format text "1".
    FilePages::ScanFolderFiles(page, true);
    EXPECT_EQ(FileListItems::Names(usedList), (std::vector<std::string>{"b.S", "a.S"}));
    EXPECT_EQ(usedList.item(0, SizeColumn)->text(), "");
    EXPECT_EQ(usedList.item(0, ExtraColumn)->text(), "1");
    EXPECT_EQ(FileListItems::Names(folderList), std::vector<std::string>{"A.s"});
}

// Sets Fieldtype and Delimiter as well as the text; formats here are told apart by their Format
// text.
fbformat_struct Fmt(const std::string& text)
{
    fbformat_struct f;
    f.Format = text;
    f.Fieldtype = 1;
    f.Delimiter = ",";
    return f;
}

TEST_F(FilepagesTest, NewDataFilesTakeTheFirstSelectedRowsFormat)
{
    Page page(1);
    FileListItems::Append(page.usedList, FileRow{"a.S", 0.0, 1, "3"});
    FileListItems::Append(page.usedList, FileRow{"b.S", 0.0, 1, ""});
    FileListItems::Append(page.usedList, FileRow{"A.s", 0.0, 1, ""});
    FileListItems::Append(page.usedList, FileRow{"z.txt", 0.0, 1, "1"});
    page.usedList.topLevelItem(0)->setSelected(true);
    std::vector<fbformat_struct> formats{Fmt("a"), Fmt("b"), Fmt("c")};
    bool modified = false;
    std::string sample;
    // With false the dialog is not shown. The callback runs at once, seeded with the format of the
    // first selected row, number 3, "c".
    TFBFormat* dialog = FilePages::OpenFormatDialog(
        nullptr, false, page.usedList, dir.Path().string(), formats, [&](TFBFormat& d) {
            sample = d.InitialFormat.Format;
            modified = FilePages::ApplyDataFormat(d, page.usedList, formats);
        });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(sample, "c");
    EXPECT_FALSE(modified);
    EXPECT_FALSE(dialog->isVisible());
    // Row 0 and the unformatted b.S and A.s all take "c"; "b" is then unused and dropped, so "c"
    // becomes 2 while z.txt keeps 1. ApplyDataFormat still reports no change.
    EXPECT_EQ(FilePages::FormatColumn(page.usedList), (std::vector<std::string>{"2", "2", "2", "1"}));
    ASSERT_EQ(formats.size(), 2u);
    EXPECT_EQ(formats[0].Format, "a");
    EXPECT_EQ(formats[1].Format, "c");
    QApplication::processEvents();  // the dialog is released

    // Nothing selected and every row has a format: nothing opens.
    page.usedList.clearSelection();
    EXPECT_EQ(FilePages::OpenFormatDialog(nullptr, false, page.usedList, "", formats, [](TFBFormat&) {}), nullptr);
}

TEST_F(FilepagesTest, FormatDialogShownAppliesOnOkOnly)
{
    Page page(1);
    FileListItems::Append(page.usedList, FileRow{"a.S", 0.0, 1, "1"});
    FileListItems::Append(page.usedList, FileRow{"b.S", 0.0, 1, "1"});
    page.usedList.topLevelItem(1)->setSelected(true);
    std::vector<fbformat_struct> formats{Fmt("Ssx")};
    bool modified = false;
    // Each call opens a new, shown dialog for the selected row 1, whose format is number 1, "Ssx".
    const auto open = [&] {
        return FilePages::OpenFormatDialog(nullptr, true, page.usedList, dir.Path().string(), formats,
                                           [&](TFBFormat& d) { modified = FilePages::ApplyDataFormat(d, page.usedList, formats); });
    };
    TFBFormat* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Format->text(), "Ssx");
    EXPECT_TRUE(dialog->Data->toPlainText().startsWith("S1234567890"));  // b.S shown
    dialog->Format->setText("Rrx");
    // Cancel adds no format, and the callback records no change.
    dialog->CancelBtn->click();
    EXPECT_EQ(formats.size(), 1u);
    EXPECT_FALSE(modified);

    dialog = open();
    dialog->Format->setText("Rrx");
    // OK with new text appends "Rrx" as format 2 for row 1; row 0 still uses 1, so nothing is
    // dropped.
    dialog->OkBtn->click();
    EXPECT_TRUE(modified);
    ASSERT_EQ(formats.size(), 2u);
    EXPECT_EQ(formats[1].Format, "Rrx");
    EXPECT_EQ(FilePages::FormatColumn(page.usedList), (std::vector<std::string>{"1", "2"}));
    QApplication::processEvents();
}

}  // namespace

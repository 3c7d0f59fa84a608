/*
 * Drives the source, receiver and data file pages of the main window through their widgets, as a
 * person would. Setting a folder's text fills the left list, the include and exclude buttons move
 * names to the right list, and the first matching record of the first included file is shown in a
 * line edit. The fixture writes three small files and a subfolder into a temporary folder before
 * each test. Modal dialogs are answered by a scripted runner, and message boxes are captured and
 * answered by a recording message service, so no test waits on a person.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

#include <filesystem>

#include "framework/gui/Logviewform.h"
#include "shell/Fbformat.h"
#include "shell/Fbmainform.h"
#include "shell/Filelistitems.h"
#include "support/Recordingmessageservice.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Testutils.h"

namespace {

using TestSupport::TempDir;
using TestSupport::WriteFile;

class FbmainFilePagesTest : public ::testing::Test {
protected:
    TempDir dir;
    TestSupport::ScopedRecordingMessageService messages;
    // Members are built in declaration order, so the folder and the message capture exist before
    // the window, and the window is destroyed before them.
    TFBMain window;

    void SetUp() override
    {
        // a.S has a header line before its S record, so the first-record display must skip non-S
        // lines. The three files differ in size (a.S 38, b.S 35, A.s 4 bytes), which the size sort
        // at the end relies on.
        WriteFile(dir / "a.S", "H26 header\r\nS    100.00    101.00 01\r\n");
        WriteFile(dir / "b.S", "S    200.00    201.00 01 and more\r\n");
        // A.s differs from a.S only in case; both must be listed, in an order that ignores case.
        WriteFile(dir / "A.s", "S9\r\n");
        // The subfolder must never appear in a list, which holds files only.
        std::filesystem::create_directory(dir / "sub");
    }
    QString Folder() const { return QString::fromStdString(dir.Path().string()); }
};

TEST_F(FbmainFilePagesTest, SourcePageScanIncludeExcludeAndFirstRecord)
{
    window.SFolder->setText(Folder());
    // Setting the folder text alone scans the folder: names come in case-insensitive order and the
    // subfolder is left out. With the right list empty, only include is enabled.
    EXPECT_EQ(FileListItems::Names(*window.SSrcList), (std::vector<std::string>{"a.S", "A.s", "b.S"}));
    EXPECT_TRUE(window.SIncludeBtn->isEnabled());
    EXPECT_FALSE(window.SExcludeBtn->isEnabled());

    FileListItems::SelectOnly(*window.SSrcList, 0);
    window.SIncludeBtn->click();
    EXPECT_EQ(FileListItems::Names(*window.SDstList), std::vector<std::string>{"a.S"});
    // The shown record is a.S's first S line, with the header line skipped and the CRLF removed.
    // The source row stays selected after being included.
    EXPECT_EQ(window.SRecord1->text().toStdString(), "S    100.00    101.00 01");
    EXPECT_EQ(FileListItems::SelectedPositions(*window.SSrcList), std::vector<int>{0});
    EXPECT_TRUE(window.SExcludeBtn->isEnabled());

    // The column label is one-based: cursor position 10 reads as column 11.
    window.SRecord1->setCursorPosition(10);
    EXPECT_EQ(window.SCol->text(), "Col: 11");

    window.SIncAllBtn->click();
    EXPECT_EQ(FileListItems::Count(*window.SDstList), 3);
    EXPECT_FALSE(window.SIncAllBtn->isEnabled());
    FileListItems::SelectOnly(*window.SDstList, 2);
    window.SExcludeBtn->click();
    // Excluding the last of three rows moves the selection to the new last row, index 1.
    EXPECT_EQ(FileListItems::SelectedPositions(*window.SDstList), std::vector<int>{1});
    window.SExAllBtn->click();
    EXPECT_EQ(FileListItems::Count(*window.SDstList), 0);
    // With nothing included, the record line is cleared and exclude-all is disabled.
    EXPECT_EQ(window.SRecord1->text(), "");
    EXPECT_FALSE(window.SExAllBtn->isEnabled());

    // Clicking the "Size" header sorts the folder list.
    window.SSrcList->header()->sectionClicked(SizeColumn);
    // Ascending by size: A.s is 4 bytes, b.S 35 and a.S 38.
    EXPECT_EQ(FileListItems::Names(*window.SSrcList), (std::vector<std::string>{"A.s", "b.S", "a.S"}));
}

TEST_F(FbmainFilePagesTest, ReceiverFilesGetTheirIndexAndItCanBeSet)
{
    // The record is longer than 80 characters, and its index field reads 03.
    const std::string record = "R    100.00    101.00 03 0   0 0.0   0 0   0.0 338889.4 5540665.8  79.2121235959";
    WriteFile(dir / "line.r", record + "\r\n");
    window.RFolder->setText(Folder());
    const auto names = FileListItems::Names(*window.RSrcList);
    // The receiver list also shows the fixture's files, so the row of line.r is looked up by name
    // rather than assumed.
    const int row = static_cast<int>(std::find(names.begin(), names.end(), "line.r") - names.begin());
    FileListItems::SelectOnly(*window.RSrcList, row);
    window.RIncludeBtn->click();
    ASSERT_EQ(FileListItems::Names(*window.RDstList), std::vector<std::string>{"line.r"});
    // The index column shows the record's 03 without its leading zero. The record line keeps only
    // the first 80 characters.
    EXPECT_EQ(FileListItems::Text(*window.RDstList, 0, ExtraColumn), "3");
    EXPECT_EQ(window.RRecord1->text().toStdString(), record.substr(0, 80));

    FileListItems::SelectOnly(*window.RDstList, 0);
    // The popup handlers act on the list that has focus, so the right list gets focus before the
    // handler runs.
    window.RDstList->setFocus();
    TestSupport::ScriptedModalRunner runner;
    // The scripted runner answers the next modal dialog by typing B into Edit1 and then clicking
    // OK.
    runner.Expect("", {TestSupport::SetText("Edit1", "B"), TestSupport::Click("OKBtn")});
    window.PopupMenuSetReceiverIndexClick();
    EXPECT_EQ(FileListItems::Text(*window.RDstList, 0, ExtraColumn), "11");
    // Exactly one modal dialog was run, the one titled Receiver Index.
    ASSERT_EQ(runner.Seen().size(), 1u);
    EXPECT_EQ(runner.Seen()[0].title, "Receiver Index");
}

TEST_F(FbmainFilePagesTest, DataPageGivesNewFilesAFormatAndTheFormatButtonAsks)
{
    // One known format is set up front, so that new data files can be given index 0 without a
    // format being added.
    window.mainParms.Fb_Formats.resize(1);
    window.mainParms.Fb_Formats[0].Format = "Ssx";
    window.XFolder->setText(Folder());
    window.XIncAllBtn->click();
    ASSERT_EQ(FileListItems::Count(*window.XDstList), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(window.GetDataFileFormatIndex(row), 0);
    EXPECT_EQ(window.mainParms.Fb_Formats.size(), 1u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the dialog closed at once goes
    // Including the files opened a format dialog that closed at once; once the deferred delete has
    // run, no TFBFormat child is left.
    EXPECT_EQ(window.findChild<TFBFormat*>(), nullptr);

    // With no row selected, the format button only shows a message telling the person to select
    // files.
    window.XDstList->clearSelection();
    window.FBFileFormatBtn->click();
    EXPECT_EQ(messages.Texts().back(), "No data files selected\n\nSelect the files in the \"Files in Database\" list "
                                       "to which to apply this format");

    FileListItems::SelectOnly(*window.XDstList, 1);
    window.FBFileFormatBtn->click();
    auto* dialog = window.findChild<TFBFormat*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // A format not yet in the list is typed in. modified is cleared first, so the check after OK
    // shows that the OK click set it.
    dialog->Format->setText("Rrx");
    window.modified = false;
    dialog->OkBtn->click();
    EXPECT_TRUE(window.modified);
    // OK appends the new format as index 1 and gives it to the selected row only; row 0 keeps
    // index 0.
    ASSERT_EQ(window.mainParms.Fb_Formats.size(), 2u);
    EXPECT_EQ(window.GetDataFileFormatIndex(1), 1);
    EXPECT_EQ(window.GetDataFileFormatIndex(0), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<TFBFormat*>(), nullptr);
}

TEST_F(FbmainFilePagesTest, BrowseUsesTheFolderDialogAndDeleteAsks)
{
    // The browse and explore buttons are found by object name, so the test depends on those names.
    auto* browse = window.findChild<QAbstractButton*>("RFolderBrowse");
    ASSERT_NE(browse, nullptr);
    EXPECT_NE(window.findChild<QAbstractButton*>("RFolderExplore"), nullptr);
    EXPECT_NE(window.findChild<QAbstractButton*>("OutputFolderExplore"), nullptr);
    TestSupport::ScriptedModalRunner runner;
    // The folder dialog is answered by choosing the temporary folder. The chosen folder is written
    // into RFolder, which rescans and lists the three files but not the subfolder.
    runner.Expect("SelectFolderDialog", {TestSupport::ChooseFile(dir.Path().string())});
    browse->click();
    ASSERT_EQ(runner.Seen().size(), 1u);
    EXPECT_EQ(runner.Seen()[0].title, "Receiver File Folder");
    EXPECT_EQ(window.RFolder->text(), Folder());
    EXPECT_EQ(FileListItems::Count(*window.RSrcList), 3);

    FileListItems::SelectAll(*window.RSrcList);
    window.RSrcList->setFocus();
    // Cancel is scripted for the confirm box, so nothing is deleted and all three files stay
    // listed.
    messages.ScriptAnswers({App::IDCANCEL});
    window.PopupMenuDeleteFileClick();
    EXPECT_EQ(messages.Texts().back(), "3  files will be permanently deleted\n\nConfirm delete?");
    EXPECT_EQ(FileListItems::Count(*window.RSrcList), 3);
}

TEST_F(FbmainFilePagesTest, EditOpensTheFileInAnEditableTextWindow)
{
    window.XFolder->setText(Folder());
    // Row 2 of the sorted data list is b.S.
    FileListItems::SelectOnly(*window.XSrcList, 2);
    window.XSrcList->setFocus();
    window.PopupMenuEditFileClick();
    auto* view = window.findChild<TLogView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), QString::fromStdString((dir / "b.S").string()));
    EXPECT_TRUE(view->MainLog->toPlainText().startsWith("S    200.00"));
    EXPECT_TRUE(view->SaveOnClose);
    view->close();
    // Processing events after close lets the view's closing finish before the fixture is torn
    // down.
    QApplication::processEvents();
}

}  // namespace

/*
 * Exercises the file pages as wired into TFBMain. The tests find controls by object name, type
 * folder paths, click buttons and header sections, and call the popup-menu handlers directly. They
 * then check the lists, record fields, labels, messages and dialogs that result. Modal dialogs are
 * driven by ScriptedModalRunner, messages by the recording service, and the desktop opener is
 * swapped for a recorder. In SetUp, a.S gets a header line ahead of its first record, so the
 * record shown on include has to skip that line.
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
#include <QUrl>

#include <filesystem>

#include "Windowcontrols.h"
#include "framework/gui/Controlutils.h"
#include "framework/gui/Logviewform.h"
#include "shell/Fbformat.h"
#include "shell/Fbmainform.h"
#include "shell/Filepagespanel.h"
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
    // Declared last, so it is built after the folder and message service and destroyed before
    // them.
    TFBMain window;

    void SetUp() override
    {
        // a.S is 38 bytes, b.S 35 and A.s 4; the header-click ordering below rests on these sizes.
        WriteFile(dir / "a.S", "H26 header\r\nS    100.00    101.00 01\r\n");
        WriteFile(dir / "b.S", "S    200.00    201.00 01 and more\r\n");
        WriteFile(dir / "A.s", "S9\r\n");
        std::filesystem::create_directory(dir / "sub");
    }
    QString Folder() const { return QString::fromStdString(dir.Path().string()); }
};

TEST_F(FbmainFilePagesTest, SourcePageScanIncludeExcludeAndFirstRecord)
{
    // Setting the folder text is enough to scan: the list fills with no other call, and sub is
    // left out.
    Child<QLineEdit>(window, "SFolder")->setText(Folder());
    EXPECT_EQ(FileListItems::Names(*Child<QTreeWidget>(window, "SSrcList")), (std::vector<std::string>{"a.S", "A.s", "b.S"}));
    EXPECT_TRUE(Child<QPushButton>(window, "SIncludeBtn")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(window, "SExcludeBtn")->isEnabled());

    FileListItems::SelectOnly(*Child<QTreeWidget>(window, "SSrcList"), 0);
    Child<QPushButton>(window, "SIncludeBtn")->click();
    EXPECT_EQ(FileListItems::Names(*Child<QTreeWidget>(window, "SDstList")), std::vector<std::string>{"a.S"});
    // The record field shows the first S line of a.S, skipping its header line.
    EXPECT_EQ(Child<QLineEdit>(window, "SRecord1")->text().toStdString(), "S    100.00    101.00 01");
    // The folder list keeps position 0 selected, which now holds A.s.
    EXPECT_EQ(FileListItems::SelectedPositions(*Child<QTreeWidget>(window, "SSrcList")), std::vector<int>{0});
    EXPECT_TRUE(Child<QPushButton>(window, "SExcludeBtn")->isEnabled());

    Child<QLineEdit>(window, "SRecord1")->setCursorPosition(10);
    // The label follows the cursor: position 10 reads as column 11.
    EXPECT_EQ(Child<QLabel>(window, "SCol")->text(), "Col: 11");

    Child<QPushButton>(window, "SIncAllBtn")->click();
    EXPECT_EQ(FileListItems::Count(*Child<QTreeWidget>(window, "SDstList")), 3);
    EXPECT_FALSE(Child<QPushButton>(window, "SIncAllBtn")->isEnabled());
    FileListItems::SelectOnly(*Child<QTreeWidget>(window, "SDstList"), 2);
    Child<QPushButton>(window, "SExcludeBtn")->click();
    // Excluding the last of three selects the new last, position 1.
    EXPECT_EQ(FileListItems::SelectedPositions(*Child<QTreeWidget>(window, "SDstList")), std::vector<int>{1});
    Child<QPushButton>(window, "SExAllBtn")->click();
    EXPECT_EQ(FileListItems::Count(*Child<QTreeWidget>(window, "SDstList")), 0);
    // Emptying the used list clears the record field.
    EXPECT_EQ(Child<QLineEdit>(window, "SRecord1")->text(), "");
    EXPECT_FALSE(Child<QPushButton>(window, "SExAllBtn")->isEnabled());

    // Clicking the "Size" header sorts the folder list.
    Child<QTreeWidget>(window, "SSrcList")->header()->sectionClicked(SizeColumn);
    EXPECT_EQ(FileListItems::Names(*Child<QTreeWidget>(window, "SSrcList")), (std::vector<std::string>{"A.s", "b.S", "a.S"}));
}

TEST_F(FbmainFilePagesTest, ReceiverFilesGetTheirIndexAndItCanBeSet)
{
    const std::string record = "R    100.00    101.00 03 0   0 0.0   0 0   0.0 338889.4 5540665.8  79.2121235959";
    WriteFile(dir / "line.r", record + "\r\n");
    Child<QLineEdit>(window, "RFolder")->setText(Folder());
    const auto names = FileListItems::Names(*Child<QTreeWidget>(window, "RSrcList"));
    const int row = static_cast<int>(std::find(names.begin(), names.end(), "line.r") - names.begin());
    FileListItems::SelectOnly(*Child<QTreeWidget>(window, "RSrcList"), row);
    Child<QPushButton>(window, "RIncludeBtn")->click();
    ASSERT_EQ(FileListItems::Names(*Child<QTreeWidget>(window, "RDstList")), std::vector<std::string>{"line.r"});
    // The point-index field "03" of the first record becomes 3 in the extra column on include.
    EXPECT_EQ(FileListItems::Text(*Child<QTreeWidget>(window, "RDstList"), 0, ExtraColumn), "3");
    // The record field holds at most the first 80 characters of the record.
    EXPECT_EQ(Child<QLineEdit>(window, "RRecord1")->text().toStdString(), record.substr(0, 80));

    FileListItems::SelectOnly(*Child<QTreeWidget>(window, "RDstList"), 0);
    Child<QTreeWidget>(window, "RDstList")->setFocus();
    TestSupport::ScriptedModalRunner runner;
    // The scripted dialog gets "B" typed into Edit1 and OK clicked; "B" maps to 11.
    runner.Expect("", {TestSupport::SetText("Edit1", "B"), TestSupport::Click("OKBtn")});
    window.FilePages().PopupMenuSetReceiverIndexClick();
    EXPECT_EQ(FileListItems::Text(*Child<QTreeWidget>(window, "RDstList"), 0, ExtraColumn), "11");
    ASSERT_EQ(runner.Seen().size(), 1u);
    EXPECT_EQ(runner.Seen()[0].title, "Receiver Index");
}

TEST_F(FbmainFilePagesTest, DataPageGivesNewFilesAFormatAndTheFormatButtonAsks)
{
    // One existing format, "Ssx", which new data files take as index 0 without a second format
    // being added.
    window.mainParms.Fb_Formats.resize(1);
    window.mainParms.Fb_Formats[0].Format = "Ssx";
    Child<QLineEdit>(window, "XFolder")->setText(Folder());
    Child<QPushButton>(window, "XIncAllBtn")->click();
    ASSERT_EQ(FileListItems::Count(*Child<QTreeWidget>(window, "XDstList")), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(window.GetDataFileFormatIndex(row), 0);
    EXPECT_EQ(window.mainParms.Fb_Formats.size(), 1u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the dialog closed at once goes
    EXPECT_EQ(window.findChild<TFBFormat*>(), nullptr);

    Child<QTreeWidget>(window, "XDstList")->clearSelection();
    Child<QPushButton>(window, "FBFileFormatBtn")->click();
    // With no data row selected, the format button shows only this message.
    EXPECT_EQ(messages.Texts().back(), "No data files selected\n\nSelect the files in the \"Files in Database\" list "
                                       "to which to apply this format");

    FileListItems::SelectOnly(*Child<QTreeWidget>(window, "XDstList"), 1);
    Child<QPushButton>(window, "FBFileFormatBtn")->click();
    auto* dialog = window.findChild<TFBFormat*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    dialog->Format->setText("Rrx");
    window.modified = false;
    // modified is cleared first so the check sees the change that OK makes.
    dialog->OkBtn->click();
    EXPECT_TRUE(window.modified);
    ASSERT_EQ(window.mainParms.Fb_Formats.size(), 2u);
    // Counting from zero, row 1 now uses the new format 1 while row 0 keeps 0.
    EXPECT_EQ(window.GetDataFileFormatIndex(1), 1);
    EXPECT_EQ(window.GetDataFileFormatIndex(0), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<TFBFormat*>(), nullptr);
}

// Sizes, indexes and formats stand right-aligned under right-aligned headers, and a last
// column of them keeps the width of its values instead of stretching to the list's edge.
TEST_F(FbmainFilePagesTest, NumberColumnsSitUnderTheirHeaders)
{
    // A format is in place so that including files on the data page gives each row a format index.
    window.mainParms.Fb_Formats.resize(1);
    window.mainParms.Fb_Formats[0].Format = "Ssx";
    for (const char* folder : {"SFolder", "RFolder", "XFolder"})
        Child<QLineEdit>(window, folder)->setText(Folder());
    for (const char* button : {"SIncAllBtn", "RIncAllBtn", "XIncAllBtn"})
        Child<QPushButton>(window, button)->click();
    // Include-all left the source folder list empty; a row copied from the used list gives it one
    // to check.
    FileListItems::Append(*Child<QTreeWidget>(window, "SSrcList"), FileListItems::RowAt(*Child<QTreeWidget>(window, "SDstList"), 0));
    // A wide window leaves every list far wider than its columns.
    window.resize(1400, 900);
    window.show();

    struct Case {
        int page;
        const char* list;
        std::vector<int> numbers;
    };
    const Case cases[] = {
        {0, "SSrcList", {SizeColumn}}, {0, "SDstList", {SizeColumn}},
        {1, "RDstList", {SizeColumn, ExtraColumn}}, {2, "XDstList", {SizeColumn, ExtraColumn}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        Child<QTabWidget>(window, "PageControl")->setCurrentIndex(c.page);
        QApplication::processEvents();
        auto* list = Child<QTreeWidget>(window, c.list);
        ASSERT_GT(FileListItems::Count(*list), 0);
        const QAbstractItemModel& model = *list->model();
        for (const int column : c.numbers) {
            const auto align = [](const QVariant& v) { return Qt::Alignment(v.toInt()) & Qt::AlignHorizontal_Mask; };
            // Both the first row's cell and the header of each number column are right-aligned.
            EXPECT_EQ(align(model.data(model.index(0, column), Qt::TextAlignmentRole)), Qt::AlignRight) << column;
            EXPECT_EQ(align(model.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole)), Qt::AlignRight) << column;
        }
        const int last = model.columnCount() - 1;
        QHeaderView& header = *list->header();
        const QAbstractItemView& view = *list;
        // The last section is exactly as wide as the larger of its header hint and its widest
        // value, and ends more than 100 pixels before the viewport's edge.
        EXPECT_EQ(header.sectionSize(last), std::max(header.sectionSizeHint(last), view.sizeHintForColumn(last)))
            << "the last column keeps its values' width";
        EXPECT_LT(header.sectionPosition(last) + header.sectionSize(last), list->viewport()->width() - 100)
            << "the list is wider than its columns";
        std::filesystem::create_directories(TESSOR_SCREENSHOT_DIR);
        // Each list is saved as an image under TESSOR_SCREENSHOT_DIR.
        list->grab().save(QString(TESSOR_SCREENSHOT_DIR) + "/filelist-" + c.list + ".png");
    }
    // The source page's used list has no extra column.
    EXPECT_FALSE(FileListItems::HasExtraColumn(*Child<QTreeWidget>(window, "SDstList")));
}

TEST_F(FbmainFilePagesTest, BrowseUsesTheFolderDialogAndDeleteAsks)
{
    auto* browse = window.findChild<QAbstractButton*>("RFolderBrowse");
    ASSERT_NE(browse, nullptr);
    EXPECT_NE(window.findChild<QAbstractButton*>("RFolderExplore"), nullptr);
    EXPECT_NE(window.findChild<QAbstractButton*>("OutputFolderExplore"), nullptr);
    TestSupport::ScriptedModalRunner runner;
    // The folder dialog is answered with the temp folder, and its title is checked below.
    runner.Expect("SelectFolderDialog", {TestSupport::ChooseFile(dir.Path().string())});
    browse->click();
    ASSERT_EQ(runner.Seen().size(), 1u);
    EXPECT_EQ(runner.Seen()[0].title, "Receiver File Folder");
    EXPECT_EQ(Child<QLineEdit>(window, "RFolder")->text(), Folder());
    // Choosing the folder fills RFolder and scans it: three files, with sub left out.
    EXPECT_EQ(FileListItems::Count(*Child<QTreeWidget>(window, "RSrcList")), 3);

    FileListItems::SelectAll(*Child<QTreeWidget>(window, "RSrcList"));
    Child<QTreeWidget>(window, "RSrcList")->setFocus();
    messages.ScriptAnswers({App::IDCANCEL});
    // With RSrcList focused and all rows selected, the handler asks about three files, and Cancel
    // leaves every row.
    window.FilePages().PopupMenuDeleteFileClick();
    EXPECT_EQ(messages.Texts().back(), "3  files will be permanently deleted\n\nConfirm delete?");
    EXPECT_EQ(FileListItems::Count(*Child<QTreeWidget>(window, "RSrcList")), 3);
}

// Each page's "Open" hands its folder to the desktop; where no program opens folders the
// person is told so, with the folder's path.
TEST_F(FbmainFilePagesTest, OpenTellsWhenNoProgramOpensTheFolder)
{
    const std::pair<const char*, const char*> buttons[] = {{"SFolderExplore", "SFolder"},
                                                           {"RFolderExplore", "RFolder"},
                                                           {"XFolderExplore", "XFolder"},
                                                           {"OutputFolderExplore", "OutputFolder"},
                                                           {"DBFolderExplore", "DBFolder"}};
    std::vector<std::string> handed;
    bool desktopOpens = false;
    // The replacement opener records each folder it is handed and returns desktopOpens; the
    // previous opener is put back after the loop.
    const Gui::DesktopOpener previous = Gui::SetDesktopOpener([&](const QUrl& url) {
        handed.push_back(url.toLocalFile().toStdString());
        return desktopOpens;
    });
    for (const auto& [button, field] : buttons) {
        SCOPED_TRACE(button);
        const std::string folder = (dir / field).string();
        // Each field gets its own existing subfolder, named after the field.
        std::filesystem::create_directory(folder);
        Child<QLineEdit>(window, field)->setText(QString::fromStdString(folder));
        const std::size_t asked = messages.Texts().size();
        desktopOpens = false;
        // A refused open adds exactly one message naming the folder.
        Child<QAbstractButton>(window, button)->click();
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_EQ(handed.back(), folder);
        ASSERT_EQ(messages.Texts().size(), asked + 1);
        EXPECT_EQ(messages.Texts().back(),
                  "Unable to open folder:\n\n" + folder + "\n\nNo program on this computer is set up to open it.");
        desktopOpens = true;
        // An accepted open hands the folder over again and adds no message.
        Child<QAbstractButton>(window, button)->click();
        EXPECT_EQ(handed.size(), 2u);
        EXPECT_EQ(messages.Texts().size(), asked + 1);
        handed.clear();
    }
    Gui::SetDesktopOpener(previous);
}

TEST_F(FbmainFilePagesTest, EditOpensTheFileInAnEditableTextWindow)
{
    Child<QLineEdit>(window, "XFolder")->setText(Folder());
    // Row 2 of the sorted folder list is b.S.
    FileListItems::SelectOnly(*Child<QTreeWidget>(window, "XSrcList"), 2);
    Child<QTreeWidget>(window, "XSrcList")->setFocus();
    // The edit handler opens a TLogView child titled with the full path, holding the file's text
    // and set to save when closed.
    window.FilePages().PopupMenuEditFileClick();
    auto* view = window.findChild<TLogView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), QString::fromStdString((dir / "b.S").string()));
    EXPECT_TRUE(view->MainLog->toPlainText().startsWith("S    200.00"));
    EXPECT_TRUE(view->SaveOnClose);
    view->close();
    QApplication::processEvents();
}

}  // namespace

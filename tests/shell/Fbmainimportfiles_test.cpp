// The main window importing a generated project from its file pages, and loading and
// saving its lists through the project database.
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "Windowcontrols.h"
#include "compute/Indexmanager.h"
#include "Surveygen.h"
#include "database/Dbmanager.h"
#include "framework/db/Sqlitewrapper.h"
#include "framework/gui/Logviewform.h"
#include "import/Inputfiles.h"
#include "model/Tessorprojectmanager.h"
#include "network/NetworkForm.h"
#include "shell/Fbmainform.h"
#include "shell/Filelistitems.h"
#include "shell/Plotspanel.h"
#include "shell/Projectpanel.h"
#include "shell/Projectrules.h"
#include "support/Recordingmessageservice.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Screenshots.h"
#include "support/Testutils.h"
#include "Pumpuntil.h"
#include "Sessionwait.h"
#include "Surveypages.h"

using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// What the commands do before reading: compare with the database, then read.
bool ImportAsCommandsDo(TFBMain& window) { return ImportNow(window); }

std::size_t StoredObservations(const tessor_parms_struct& parms)
{
    DBManager manager(parms);
    std::vector<receiver_struct> stored;
    EXPECT_TRUE(manager.ReadReceivers(stored, true, false));
    std::size_t count = 0;
    for (const receiver_struct& r : stored)
        for (const FB_struct& fb : r.fbs)
            count += IsPositionObservation(fb) ? 0 : 1;
    return count;
}

void ExpectIdle(const TFBMain& window)
{
    EXPECT_TRUE(Child<QToolBar>(window, "ToolBar")->isEnabled());
    EXPECT_TRUE(Child<QMenu>(window, "MainMenuFileMenu")->isEnabled());
    EXPECT_TRUE(window.session.IsIdle());
    for (const QProgressBar* progress : Child<QStatusBar>(window, "StatusBar")->findChildren<QProgressBar*>())
        EXPECT_TRUE(progress->isHidden());
}

class MainWindowImport : public ::testing::Test {
protected:
    MainWindowImport()
        : survey(TestSupport::SmallSurveySpec()), written(SurveyGen::WriteSurveyProject(survey, dir.Path()))
    {
        parms = SurveyGen::SurveyProjectParms(survey, dir.Path());
        // Matched by time only, where a second shot at the first shot's time is a duplicate.
        parms.Source_Matching = 0;
        source_struct twin = survey.Sources().front();
        twin.num += 1000.0;
        std::ofstream(written.sourceFile, std::ios::binary | std::ios::app) << SurveyGen::SourceRecord(twin) << "\r\n";
        // Written before the project reads it, as the rest of the survey.
        std::filesystem::last_write_time(written.sourceFile,
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }

    TempDir dir;
    SurveyGen::Survey survey;
    SurveyGen::written_survey_struct written;
    tessor_parms_struct parms;
};

}  // namespace

TEST_F(MainWindowImport, ReadsTheChangedFilesOnlyAndShowsTheWarningsOnce)
{
    ScopedRecordingMessageService messages;
    TFBMain window;
    PutIntoPages(window, parms, written.projectFile.string());

    ASSERT_TRUE(ImportAsCommandsDo(window));
    const int count = survey.ReceiverCount();
    EXPECT_EQ(static_cast<int>(window.receivers.size()), count);
    EXPECT_EQ(Child<QTableView>(window, "TransponderList")->model()->rowCount(), count);
    EXPECT_EQ(static_cast<int>(window.importState.Preplot.size()), count);
    EXPECT_EQ(window.sources.size(), survey.Sources().size() + 1);
    EXPECT_EQ(StoredObservations(window.mainParms), static_cast<std::size_t>(written.observations));
    EXPECT_EQ(window.importState.CurrentSpsRevision, 2);
    ASSERT_EQ(Child<QListWidget>(window, "InputComponentList")->count(), static_cast<int>(window.importState.InputComponents.size()));
    ASSERT_GT(Child<QListWidget>(window, "InputComponentList")->count(), 0);
    EXPECT_EQ(Child<QListWidget>(window, "InputComponentList")->item(0)->text(), Q(window.importState.InputComponents[0]));
    ExpectIdle(window);

    // The duplicate: a box while the sources are read, then the lines in one window.
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_NE(messages.Texts()[0].find("duplicate source times"), std::string::npos);
    ASSERT_TRUE(window.importLogView);
    EXPECT_EQ(window.importLogView->windowTitle(), QStringLiteral("Warnings"));
    EXPECT_TRUE(window.importLogView->MainLog->toPlainText().contains(QStringLiteral("Duplicate shot time")));
    SaveScreenshot(*window.importLogView, "mainwindow_import_warnings.png");
    delete window.importLogView;
    Child<QTabWidget>(window, "PageControl")->setCurrentWidget(Child<QWidget>(window, "OptionsPage"));
    EXPECT_TRUE(SaveScreenshot(window, "mainwindow_after_import.png"));

    // Nothing changed: nothing read, no box, no window.
    ASSERT_TRUE(ImportAsCommandsDo(window));
    EXPECT_EQ(messages.Texts().size(), 1u);
    EXPECT_FALSE(window.importLogView);
    for (const file_attributes_struct& file : window.importState.UsedFileList)
        EXPECT_EQ(file.status, FileStatusUnchanged) << file.path;
    EXPECT_EQ(static_cast<int>(window.receivers.size()), count);

    // A data file changed on disk is read again: one record fewer.
    const std::filesystem::path data = written.dataFiles.front();
    std::string text = ReadFile(data);
    text.erase(text.rfind("\r\n", text.size() - 3) + 2);
    WriteFile(data, text);
    std::filesystem::last_write_time(data, std::filesystem::last_write_time(data) + std::chrono::seconds(5));
    ASSERT_TRUE(ImportAsCommandsDo(window));
    EXPECT_EQ(StoredObservations(window.mainParms), static_cast<std::size_t>(written.observations) - 1);
    EXPECT_FALSE(window.importLogView);
    ExpectIdle(window);
}

// A pick the person rejected is picked again in its file (another value): the next read
// drops the reject, as a fresh read would have none, and its "Warnings" window says so.
TEST_F(MainWindowImport, ARejectOfARecordPickedAgainIsDroppedAndTheWarningsSaySo)
{
    ScopedRecordingMessageService messages;
    TFBMain window;
    PutIntoPages(window, parms, written.projectFile.string());
    ASSERT_TRUE(ImportAsCommandsDo(window));
    delete window.importLogView;

    // The person rejects the pick of the first data file's first record.
    const std::filesystem::path data = written.dataFiles.front();
    std::string text = ReadFile(data);
    const std::size_t end = text.find('\n');
    std::vector<std::string> fields;
    std::istringstream record(text.substr(0, end));
    for (std::string field; std::getline(record, field, ',');)
        fields.push_back(field);
    ASSERT_EQ(fields.size(), 9u);
    ASSERT_EQ(fields[7], "T");
    const double time = std::stoi(fields[1].substr(0, 2)) * 3600.0 + std::stoi(fields[1].substr(3, 2)) * 60.0 +
                        std::stoi(fields[1].substr(6, 2));
    const auto rejects = [&] {
        DBManager manager(window.mainParms);
        return manager.GetDatabase()->GetConnection()->ExecuteScalar(
            "select count(*) from fb where type = 'T' and status = 2");
    };
    {
        DBManager manager(window.mainParms);
        manager.GetDatabase()->GetConnection()->Query(
            "update fb set status = 2 where type = 'T' and time = ? and abs(observed - ?) < 1e-6",
            DB::SQLiteFilter("", {time, std::stod(fields[8])}));
    }
    ASSERT_EQ(rejects(), 1);

    // The line picked again: that record's value 0.5 later.
    fields[8] = std::to_string(std::stod(fields[8]) + 0.5);
    std::string picked;
    for (const std::string& field : fields)
        picked += (picked.empty() ? "" : ",") + field;
    text.replace(0, text.find_first_of("\r\n"), picked);
    WriteFile(data, text);
    std::filesystem::last_write_time(data, std::filesystem::last_write_time(data) + std::chrono::seconds(5));
    ASSERT_TRUE(ImportAsCommandsDo(window));
    EXPECT_EQ(rejects(), 0);
    ASSERT_TRUE(window.importLogView);
    EXPECT_EQ(window.importLogView->windowTitle(), QStringLiteral("Warnings"));
    EXPECT_TRUE(window.importLogView->MainLog->toPlainText().contains(
        QStringLiteral("1 reject of a record whose value changed was dropped")))
        << window.importLogView->MainLog->toPlainText().toStdString();
    ExpectIdle(window);
}

// The later index of a receiver the person split loses all its records for one read (a
// line exported short): Plot takes the index from the list, as a read of the files would not
// make it. With its records back, the next Plot makes it again where it was split, each
// index with the observations of its span, as a fresh read with the split made again does.
TEST_F(MainWindowImport, ASplitIndexWhoseRecordsWentForAPlotComesBackWithThem)
{
    ScopedRecordingMessageService messages;
    TFBMain window;
    PutIntoPages(window, parms, written.projectFile.string());
    ASSERT_TRUE(ImportAsCommandsDo(window));
    delete window.importLogView;
    // Observations (position ones aside) of each index of 1001/2002, as stored, and its rows
    // in the window's list.
    const auto indexes = [&] {
        std::map<std::int32_t, std::size_t> observations;
        DBManager manager(window.mainParms);
        for (receiver_struct r : window.receivers)
            if (r.linenum == 1001 && r.num == 2002) {
                EXPECT_TRUE(ReadReceiverObservations(r, manager));
                observations[r.sps_index] = static_cast<std::size_t>(std::count_if(
                    r.fbs.begin(), r.fbs.end(), [](const FB_struct& fb) { return !IsPositionObservation(fb); }));
            }
        return observations;
    };
    const auto row = std::find_if(window.receivers.begin(), window.receivers.end(), [](const receiver_struct& r) {
        return r.linenum == 1001 && r.num == 2002;
    });
    ASSERT_NE(row, window.receivers.end());
    {
        // Its 7th observation begins the new index (two position observations come first).
        DBManager manager(window.mainParms);
        ASSERT_TRUE(SplitReceiverIndex(window.receivers, static_cast<std::int32_t>(row - window.receivers.begin()),
                                       8, manager));
    }
    window.RefreshTransponderList();
    const std::map<std::int32_t, std::size_t> split{{1, 6}, {2, 6}};
    ASSERT_EQ(indexes(), split);
    const int rows = Child<QTableView>(window, "TransponderList")->model()->rowCount();

    const std::filesystem::path data = written.dataFiles.front();
    const std::string whole = ReadFile(data);
    std::istringstream in(whole);
    std::string shortened;
    int seen = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find(",1001,2002,") == std::string::npos || ++seen <= 6)
            shortened += line + "\n";
    ASSERT_EQ(seen, 12);
    WriteFile(data, shortened);
    std::filesystem::last_write_time(data, std::filesystem::last_write_time(data) + std::chrono::seconds(5));
    Press(window, "PlotBtn");
    EXPECT_EQ(indexes(), (std::map<std::int32_t, std::size_t>{{1, 6}}));
    EXPECT_EQ(Child<QTableView>(window, "TransponderList")->model()->rowCount(), rows - 1);

    WriteFile(data, whole);
    std::filesystem::last_write_time(data, std::filesystem::last_write_time(data) + std::chrono::seconds(5));
    Press(window, "PlotBtn");
    EXPECT_EQ(indexes(), split);
    EXPECT_EQ(Child<QTableView>(window, "TransponderList")->model()->rowCount(), rows);
    ExpectIdle(window);
}

// After every read the used lists show each file's time and size as it was read, with its
// fourth column kept, as opening the project again would show them.
TEST_F(MainWindowImport, UsedListsShowTheFilesAsTheyWereRead)
{
    ScopedRecordingMessageService messages;
    TFBMain window;
    PutIntoPages(window, parms, written.projectFile.string());
    struct Page {
        const char* list;
        std::string folder;
    };
    const std::vector<Page> pages{
        {"SDstList", parms.Src_Folder}, {"RDstList", parms.Rx_Folder}, {"XDstList", parms.Fb_Folder}};
    const auto expectAsOnDisk = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const Page& page : pages) {
            const auto* list = Child<QTreeWidget>(window, page.list);
            ASSERT_GT(FileListItems::Count(*list), 0) << page.list;
            for (int i = 0; i < FileListItems::Count(*list); ++i) {
                const FileRow shown = FileListItems::RowAt(*list, i);
                const std::optional<FileRow> disk = ProjectRules::UsedFileRow(page.folder, shown.name, shown.extra);
                ASSERT_TRUE(disk) << shown.name;
                EXPECT_EQ(FileListItems::Text(*list, i, ModifiedColumn), disk->ModifiedText()) << shown.name;
                EXPECT_EQ(FileListItems::Text(*list, i, SizeColumn), disk->SizeText()) << shown.name;
                EXPECT_EQ(shown.size, disk->size) << shown.name;
                EXPECT_FALSE(shown.extra.empty() && page.list != std::string("SDstList")) << shown.name;
            }
        }
    };
    ASSERT_TRUE(ImportAsCommandsDo(window));
    expectAsOnDisk("first read");

    // A data file and the source file changed on disk are read again: the lists follow.
    for (const fs::path& changed : {written.dataFiles.front(), written.sourceFile}) {
        std::string text = ReadFile(changed);
        text.erase(text.rfind("\r\n", text.size() - 3) + 2);
        WriteFile(changed, text);
        fs::last_write_time(changed, fs::last_write_time(changed) + std::chrono::seconds(65));
    }
    window.SetModified(false);
    ASSERT_TRUE(ImportAsCommandsDo(window));
    expectAsOnDisk("read again");
    // Showing the files as read is no change of the project: closing asks nothing.
    EXPECT_FALSE(window.Modified());
    EXPECT_EQ(FileListItems::Text(*Child<QTreeWidget>(window, "XDstList"), 0, ExtraColumn),
              std::to_string(parms.Fb_Indexes[0] + 1));
}

// A file its read skipped records of, and one whose read failed, keep their time and size
// in the list and are marked, the reason in the tip; the others are not.
TEST_F(MainWindowImport, UsedListsMarkFilesNotReadWholeAndKeepTheirTimeAndSize)
{
    ScopedRecordingMessageService messages;
    // The first data file holds a NUL byte in its second record; the second ends inside a record.
    const fs::path faulty = written.dataFiles.at(0);
    const fs::path cut = written.dataFiles.at(1);
    std::string text = ReadFile(faulty);
    text[text.find('\n') + 3] = '\0';
    WriteFile(faulty, text);
    text = ReadFile(cut);
    text.resize(text.size() - 2);
    text.resize(text.rfind('\n') + 1 + 12);
    WriteFile(cut, text);
    for (const fs::path& file : {faulty, cut})
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(5));

    TFBMain window;
    PutIntoPages(window, parms, written.projectFile.string());
    ImportAsCommandsDo(window);
    const auto* list = Child<QTreeWidget>(window, "XDstList");
    const auto tip = [&](int row) {
        return list->model()->data(list->model()->index(row, NameColumn), Qt::ToolTipRole).toString().toStdString();
    };
    ASSERT_GE(FileListItems::Count(*list), 2);
    for (int i = 0; i < FileListItems::Count(*list); ++i) {
        const FileRow shown = FileListItems::RowAt(*list, i);
        SCOPED_TRACE(shown.name);
        const std::optional<FileRow> disk = ProjectRules::UsedFileRow(parms.Fb_Folder, shown.name, shown.extra);
        ASSERT_TRUE(disk);
        EXPECT_EQ(FileListItems::Text(*list, i, ModifiedColumn), disk->ModifiedText());
        EXPECT_EQ(FileListItems::Text(*list, i, SizeColumn), disk->SizeText());
        if (shown.name == faulty.filename().string())
            EXPECT_EQ(tip(i), "Read with faults: 1 record skipped\n" + shown.name +
                                  " line 2: the record holds a NUL byte and was skipped");
        else if (shown.name == cut.filename().string())
            EXPECT_EQ(tip(i).rfind("Not read: ", 0), 0u) << tip(i);
        else
            EXPECT_EQ(tip(i), "");
    }
    Child<QTabWidget>(window, "PageControl")->setCurrentWidget(Child<QWidget>(window, "FBPage"));
    SaveScreenshot(window, "mainwindow_files_not_read_whole.png");
}

// The map shows the project open: saved under another name, its caption takes the new one.
TEST_F(MainWindowImport, TheMapOfAProjectSavedAsAnotherTakesItsName)
{
    ScopedRecordingMessageService messages;
    ScriptedModalRunner runner;
    TFBMain window;
    PutIntoPages(window, parms, written.projectFile.string());
    ASSERT_TRUE(ImportAsCommandsDo(window));
    window.Plots().ShowNetworkPlot();
    ASSERT_TRUE(window.networkPlot);
    const std::string before = ProjectRules::ProjectNameOf(written.projectFile.string());
    EXPECT_EQ(window.networkPlot->windowTitle().toStdString(), "Network Map - " + before);

    messages.ScriptAnswers({App::IDNO, App::IDNO});
    runner.Expect("SaveDialog", {ChooseFile((written.projectFile.parent_path() / "Renamed.fbp").string())});
    EXPECT_TRUE(window.Project().MainMenuFileSaveProjectAsClick());
    TestSupport::WaitIdle(window);
    ASSERT_TRUE(window.networkPlot);
    EXPECT_EQ(window.windowTitle().toStdString().substr(window.windowTitle().size() - 10), " - Renamed");
    EXPECT_EQ(window.networkPlot->windowTitle().toStdString(), "Network Map - Renamed");
}

// A used file that changes on disk shows its time and size without another import: one
// back after it was gone at the last import (the look of a file gone is kept for files
// gone), and one written in place (its folder unchanged, so only the file's own watch sees it).
TEST_F(MainWindowImport, AUsedFileChangedOnDiskShowsItsTimeAndSizeWithoutAnotherImport)
{
    struct Case {
        const char* name;
        // Changes the file after the first import; the size the list shows just before the
        // change is awaited, if any.
        std::function<void(TFBMain&, const fs::path& data, const QTreeWidget& list, int row)> change;
    };
    const Case cases[] = {
        {"back on disk",
         [this](TFBMain& window, const fs::path& data, const QTreeWidget& list, int row) {
             const fs::path away = dir.Path() / "away.txt";
             fs::rename(data, away);
             ScopedRecordingMessageService gone;
             gone.ScriptAnswers({App::IDOK});
             ImportAsCommandsDo(window);
             EXPECT_EQ(FileListItems::Text(list, row, SizeColumn), "");
             fs::rename(away, data);
         }},
        {"written in place",
         [](TFBMain&, const fs::path& data, const QTreeWidget&, int) {
             QApplication::processEvents();
             const std::string first = ReadFile(data).substr(0, ReadFile(data).find('\n') + 1);
             std::ofstream out(data, std::ios::binary | std::ios::app);
             out << first;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedRecordingMessageService messages;
        TFBMain window;
        PutIntoPages(window, parms, written.projectFile.string());
        ASSERT_TRUE(ImportAsCommandsDo(window));
        const fs::path data = written.dataFiles.front();
        const auto* list = Child<QTreeWidget>(window, "XDstList");
        int row = -1;
        for (int i = 0; i < FileListItems::Count(*list); ++i)
            if (FileListItems::Text(*list, i, NameColumn) == data.filename().string())
                row = i;
        ASSERT_GE(row, 0);
        c.change(window, data, *list, row);
        const std::optional<FileRow> disk = ProjectRules::UsedFileRow(parms.Fb_Folder, data.filename().string(), "");
        ASSERT_TRUE(disk);
        EXPECT_TRUE(TestSupport::PumpUntil([&] { return FileListItems::Text(*list, row, SizeColumn) == disk->SizeText(); }))
            << FileListItems::Text(*list, row, SizeColumn) << " against " << disk->SizeText();
        EXPECT_EQ(FileListItems::Text(*list, row, ModifiedColumn), disk->ModifiedText());
    }
}

// Folders typed into the pages of a project not saved since: after an import, failed or
// not, each used file still shows the time and size it has in the folder its page names.
TEST_F(MainWindowImport, UsedFilesOfTypedFoldersKeepTheirTimeAndSizeAfterAnImport)
{
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "read whole" : "data files give nothing");
        ScopedRecordingMessageService messages;
        messages.ScriptAnswers({App::IDOK, App::IDOK, App::IDOK, App::IDOK});
        TFBMain window;
        OpenAsProject(window, written.projectFile.string());
        window.mainParms = parms;
        window.mainParms.Src_Folder.clear();
        window.mainParms.Rx_Folder.clear();
        window.mainParms.Fb_Folder.clear();
        if (!readable)
            for (const fs::path& file : written.dataFiles)
                WriteFile(file, "not,a,record\n");
        const std::pair<const char*, const std::string*> pages[] = {
            {"S", &parms.Src_Folder}, {"R", &parms.Rx_Folder}, {"X", &parms.Fb_Folder}};
        for (const auto& [page, folder] : pages) {
            auto* field = Child<QLineEdit>(window, (std::string(page) + "Folder").c_str());
            field->clear();
            QTest::keyClicks(field, Q(*folder));
            emit field->editingFinished();
            Child<QPushButton>(window, (std::string(page) + "IncAllBtn").c_str())->click();
        }
        ImportAsCommandsDo(window);
        for (const auto& [page, folder] : pages) {
            const auto* list = Child<QTreeWidget>(window, (std::string(page) + "DstList").c_str());
            ASSERT_GE(FileListItems::Count(*list), 1) << page;
            for (int i = 0; i < FileListItems::Count(*list); ++i) {
                const FileRow shown = FileListItems::RowAt(*list, i);
                SCOPED_TRACE(shown.name);
                const std::optional<FileRow> disk = ProjectRules::UsedFileRow(*folder, shown.name, shown.extra);
                ASSERT_TRUE(disk);
                EXPECT_EQ(FileListItems::Text(*list, i, ModifiedColumn), disk->ModifiedText());
                EXPECT_EQ(FileListItems::Text(*list, i, SizeColumn), disk->SizeText());
            }
        }
    }
}

TEST_F(MainWindowImport, NewWindowReadsTheDatabaseAndADamagedOneIsLeftAsItWas)
{
    {
        ScopedRecordingMessageService messages;
        TFBMain window;
        PutIntoPages(window, parms, written.projectFile.string());
        ASSERT_TRUE(ImportAsCommandsDo(window));
    }

    ScopedRecordingMessageService messages;
    {
        TFBMain window;
        OpenAsProject(window, written.projectFile.string());
        window.mainParms = parms;
        EXPECT_FALSE(Child<QPushButton>(window, "TimeSeriesBtn")->isEnabled());
        std::string problem;
        ASSERT_TRUE(ReadDatabaseNow(window, &problem)) << problem;
        ASSERT_EQ(static_cast<int>(window.receivers.size()), survey.ReceiverCount());
        EXPECT_EQ(Child<QTableView>(window, "TransponderList")->model()->rowCount(), survey.ReceiverCount());
        const receiver_struct& first = window.receivers.front();
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("Line"))->text().toDouble(), first.linenum);
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("Station"))->text().toDouble(), first.num);
        EXPECT_TRUE(Child<QPushButton>(window, "TimeSeriesBtn")->isEnabled());
        EXPECT_EQ(window.sources.size(), survey.Sources().size() + 1);
        EXPECT_EQ(window.importState.Preplot.size(), window.receivers.size());
        EXPECT_TRUE(window.importState.PicksPresent);
        // Written back as read, nothing is lost.
        EXPECT_TRUE(WriteDatabaseNow(window));
        EXPECT_EQ(StoredObservations(parms), static_cast<std::size_t>(written.observations));
    }
    EXPECT_TRUE(messages.Texts().empty());

    // Damaged past its header: the read fails, says where, and the file stays as it was.
    const std::string path = DBManager::DatabasePath(parms);
    std::string bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 200u);
    for (std::size_t i = 16; i < 100; ++i)
        bytes[i] = '\x5a';
    WriteFile(path, bytes);
    TFBMain window;
    OpenAsProject(window, written.projectFile.string());
    window.mainParms = parms;
    std::string problem;
    EXPECT_FALSE(ReadDatabaseNow(window, &problem));
    EXPECT_NE(problem.find(path), std::string::npos) << problem;
    EXPECT_TRUE(window.receivers.empty());
    EXPECT_FALSE(Child<QPushButton>(window, "TimeSeriesBtn")->isEnabled());
    EXPECT_EQ(ReadFile(path), bytes);
    ExpectIdle(window);
}

namespace {

// A folder field edited by hand: a change only when the edit ends on another folder.
// Re-typing the folder shown (select it, type the same path) keeps "Files Used" through
// every keystroke, marks nothing modified, and the next import finds everything stored.
struct FolderEditCase {
    const char* name;
    const char* folder;  // the folder field
    const char* used;    // its page's "Files Used" list
    bool enter;          // Enter ends the edit, else the focus leaves it
    bool elsewhere;      // another folder is typed
};

void PrintTo(const FolderEditCase& c, std::ostream* out) { *out << c.name; }

class FolderEdit : public MainWindowImport, public ::testing::WithParamInterface<FolderEditCase> {};

}  // namespace

TEST_P(FolderEdit, IsAChangeOnlyWhenItEndsOnAnotherFolder)
{
    const FolderEditCase& c = GetParam();
    ScopedRecordingMessageService messages;
    TFBMain window;
    PutIntoPages(window, parms, written.projectFile.string());
    ASSERT_TRUE(ImportAsCommandsDo(window));
    window.modified = false;
    const int count = survey.ReceiverCount();

    auto* edit = Child<QLineEdit>(window, c.folder);
    auto* used = Child<QTreeWidget>(window, c.used);
    const std::vector<std::string> names = FileListItems::Names(*used);
    ASSERT_FALSE(names.empty());
    const QString shown = edit->text();
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    WriteFile(elsewhere / "other.txt", "x\r\n");
    const QString typed = c.elsewhere ? Q(elsewhere.string()) : shown;

    auto* pages = Child<QTabWidget>(window, "PageControl");
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->isAncestorOf(edit))
            pages->setCurrentIndex(i);
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(edit->hasFocus());
    edit->selectAll();
    QTest::keyClicks(edit, typed.left(1));
    EXPECT_EQ(FileListItems::Names(*used), names);
    QTest::keyClicks(edit, typed.mid(1));
    EXPECT_EQ(edit->text(), typed);
    EXPECT_EQ(FileListItems::Names(*used), names);
    EXPECT_FALSE(window.modified);

    if (c.enter)
        QTest::keyClick(edit, Qt::Key_Return);
    else
        used->setFocus();
    QApplication::processEvents();
    if (c.elsewhere) {
        const std::string folderList = std::string(c.folder).substr(0, 1) + "SrcList";
        EXPECT_EQ(FileListItems::Count(*used), 0);
        EXPECT_TRUE(window.modified);
        EXPECT_EQ(FileListItems::Names(*Child<QTreeWidget>(window, folderList.c_str())),
                  std::vector<std::string>{"other.txt"});
        return;
    }
    EXPECT_EQ(FileListItems::Names(*used), names);
    EXPECT_FALSE(window.modified);
    ASSERT_TRUE(ImportAsCommandsDo(window));
    EXPECT_EQ(static_cast<int>(window.receivers.size()), count);
    EXPECT_EQ(StoredObservations(window.mainParms), static_cast<std::size_t>(written.observations));
    DBManager manager(window.mainParms);
    std::vector<receiver_struct> stored;
    ASSERT_TRUE(manager.ReadReceivers(stored, false, false));
    EXPECT_EQ(static_cast<int>(stored.size()), count);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, FolderEdit,
    ::testing::Values(FolderEditCase{"SourceRetypedEnter", "SFolder", "SDstList", true, false},
                      FolderEditCase{"ReceiverRetypedEnter", "RFolder", "RDstList", true, false},
                      FolderEditCase{"DataRetypedEnter", "XFolder", "XDstList", true, false},
                      FolderEditCase{"SourceRetypedFocusLeaves", "SFolder", "SDstList", false, false},
                      FolderEditCase{"DataRetypedFocusLeaves", "XFolder", "XDstList", false, false},
                      FolderEditCase{"DataElsewhereEnter", "XFolder", "XDstList", true, true},
                      FolderEditCase{"ReceiverElsewhereFocusLeaves", "RFolder", "RDstList", false, true}),
    [](const ::testing::TestParamInfo<FolderEditCase>& info) { return std::string(info.param.name); });

// A folder typed that cannot be listed is told, not shown as an empty folder; one that is
// merely empty, or one set by the program, says nothing.
TEST_F(MainWindowImport, ATypedFolderThatCannotBeListedSaysWhy)
{
    const fs::path empty = dir / "empty";
    fs::create_directories(empty);
    WriteFile(dir / "plain.txt", "x");
    struct Case {
        fs::path folder;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {dir / "missing", {"The folder " + (dir / "missing").string() + " does not exist."}},
        {dir / "plain.txt", {(dir / "plain.txt").string() + " is not a folder."}},
        {empty, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.string());
        ScopedRecordingMessageService messages;
        TFBMain window;
        auto* edit = Child<QLineEdit>(window, "XFolder");
        Child<QTabWidget>(window, "PageControl")->setCurrentWidget(Child<QWidget>(window, "FBPage"));
        window.show();
        QApplication::setActiveWindow(&window);
        edit->setFocus();
        QApplication::processEvents();
        edit->selectAll();
        QTest::keyClicks(edit, Q(c.folder.string()));
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(messages.Texts(), c.told);
        EXPECT_EQ(FileListItems::Count(*Child<QTreeWidget>(window, "XSrcList")), 0);
        // Set by the program (a project opened): no box.
        edit->setText(Q((dir / "elsewhere-missing").string()));
        EXPECT_EQ(messages.Texts(), c.told);
    }
}

// A folder still being typed when the window is closed (Exit's shortcut, File > Exit, the
// window's own close: none moves the focus) is applied first, as a change: the pages
// follow it and the close asks whether to save it.
TEST_F(MainWindowImport, AFolderStillBeingTypedIsAppliedBeforeTheWindowCloses)
{
    struct Case {
        const char* name;
        std::function<void(TFBMain&, QLineEdit&)> close;
    };
    const Case cases[] = {
        {"Exit's shortcut",
         [](TFBMain& window, QLineEdit& edit) {
             // Ctrl+Q as X11 desktops bind "Quit"; the headless platform binds none.
             Child<QAction>(window, "MainMenuFileExit")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
             QTest::keyClick(&edit, Qt::Key_Q, Qt::ControlModifier);
         }},
        {"File > Exit", [](TFBMain& window, QLineEdit&) { Child<QAction>(window, "MainMenuFileExit")->trigger(); }},
        {"the window's close", [](TFBMain& window, QLineEdit&) { window.close(); }},
    };
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    WriteFile(elsewhere / "other.txt", "x\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedRecordingMessageService importMessages;
        TFBMain window;
        PutIntoPages(window, parms, written.projectFile.string());
        ASSERT_TRUE(ImportAsCommandsDo(window));
        window.modified = false;
        ScopedRecordingMessageService messages;
        auto* edit = Child<QLineEdit>(window, "SFolder");
        auto* used = Child<QTreeWidget>(window, "SDstList");
        ASSERT_GT(FileListItems::Count(*used), 0);
        Child<QTabWidget>(window, "PageControl")->setCurrentIndex(0);
        window.show();
        QApplication::setActiveWindow(&window);
        edit->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(edit->hasFocus());
        window.modified = false;
        edit->selectAll();
        QTest::keyClicks(edit, Q(elsewhere.string()));
        ASSERT_GT(FileListItems::Count(*used), 0);  // not ended yet
        ASSERT_FALSE(window.modified);

        messages.ScriptAnswers({App::IDCANCEL});
        c.close(window, *edit);
        EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Current project not saved - save now?"});
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(FileListItems::Count(*used), 0);
        EXPECT_EQ(FileListItems::Names(*Child<QTreeWidget>(window, "SSrcList")), std::vector<std::string>{"other.txt"});
        EXPECT_TRUE(window.modified);
        window.modified = false;
    }
}

TEST(MainWindowImportRealFiles, FailingDataStepLeavesTheWindowUsable)
{
    TESSOR_REQUIRE_TESTDATA();
    ScopedRecordingMessageService messages;
    TempDir dir;
    tessor_parms_struct parms;
    ResetProjectParms(parms);
    parms.Project_Name = "Real";
    parms.Src_Folder = (TestDataDir() / "sps").string();
    parms.Src_Files = {"l2sall.txt"};
    parms.Rx_Folder = parms.Src_Folder;
    parms.Rx_Files = {"l2rall.txt"};
    parms.Fb_Folder = dir.Path().string();
    parms.Db_Folder = (dir / "DB").string();
    parms.Db_Folder_Is_File_Folder = false;
    parms.Source_Matching = 1;  // by line and point: the survey's shots share one time
    TFBMain window;
    PutIntoPages(window, parms, (dir / "Real.fbp").string());

    EXPECT_FALSE(ImportAsCommandsDo(window));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"No data files selected"});
    ExpectIdle(window);
    EXPECT_EQ(window.sources.size(), 140u);
    EXPECT_EQ(window.importState.Preplot.size(), 550u);
    EXPECT_EQ(window.importState.CurrentSpsRevision, 2);
    EXPECT_EQ(Child<QListWidget>(window, "InputComponentList")->count(), static_cast<int>(window.importState.InputComponents.size()));
    EXPECT_GT(Child<QListWidget>(window, "InputComponentList")->count(), 0);
    EXPECT_FALSE(window.importLogView);
}

TEST(MainWindowImportLegacy, OnlyTheProjectsOwnOldFileCounts)
{
    struct Case {
        const char* file;
        bool exists;
    };
    for (const Case& c : {Case{"", false}, Case{"trans.db", false}, Case{"Old_trans.db", true}}) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        TFBMain window;
        window.mainParms.Db_Folder = dir.Path().string();
        window.mainParms.Project_Name = "Old";
        if (*c.file)
            WriteFile(dir / c.file, "x");
        EXPECT_EQ(window.LegacyDatabaseExists(), c.exists);
    }
}

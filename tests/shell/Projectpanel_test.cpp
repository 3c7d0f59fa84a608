// Save Project As with the database: the new database holds every row the project held,
// and a write that fails says what failed and leaves the project as it was.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Sessionwait.h"
#include "Surveygen.h"
#include "Surveypages.h"
#include "Windowcontrols.h"
#include "database/Dbmanager.h"
#include "framework/app/Projectlock.h"
#include "framework/gui/Guimediators.h"
#include "framework/gui/Logviewform.h"
#include "framework/gui/Modalseam.h"
#include "framework/gui/Qtmessageservice.h"
#include "import/Projectdatabase.h"
#include "shell/Plotspanel.h"
#include "shell/Projectpanel.h"
#include "shell/Projectrules.h"
#include "shell/Transponderlist.h"
#include "support/Filesizelimit.h"
#include "support/Recordingmessageservice.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Testutils.h"

namespace fs = std::filesystem;
using namespace TestSupport;

namespace {

// Every row of every table, sorted: row ids left out, and a reference named by what it
// refers to (a receiver by line, point and index, a file by its path), so that two
// databases holding the same data compare equal whatever ids they gave.
using TableRows = std::map<std::string, std::vector<std::string>>;

std::string ValueText(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return "NULL";
    case SQLITE_INTEGER:
        return std::to_string(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, sqlite3_column_double(statement, column)).ptr;
        return std::string(text, end);
    }
    default:
        return reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    }
}

void ForEachRow(sqlite3* db, const std::string& sql, const std::function<void(sqlite3_stmt*)>& row)
{
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (sqlite3_step(statement) == SQLITE_ROW)
        row(statement);
    sqlite3_finalize(statement);
}

TableRows StoredRows(const std::string& path)
{
    TableRows tables;
    sqlite3* db = nullptr;
    // Not read-only: a read-only connection, closing last, leaves the database's log and
    // index behind, which the cases look for.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << path;
    std::map<std::string, std::string> receiverOf;
    std::map<std::string, std::string> fileOf;
    ForEachRow(db, "select id, linenum, num, sps_index from receiver", [&](sqlite3_stmt* s) {
        receiverOf[ValueText(s, 0)] = ValueText(s, 1) + "/" + ValueText(s, 2) + "/" + ValueText(s, 3);
    });
    ForEachRow(db, "select id, path from file", [&](sqlite3_stmt* s) { fileOf[ValueText(s, 0)] = ValueText(s, 1); });
    for (const std::string& table : DB::TessorDB::RecordTableNames()) {
        std::vector<std::string>& rows = tables[table];
        ForEachRow(db, "select * from " + table, [&](sqlite3_stmt* s) {
            std::string text;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const std::string name = sqlite3_column_name(s, c);
                const std::string value = ValueText(s, c);
                if (name == "id")
                    continue;
                if (name == "receiver_id")
                    text += "receiver " + (receiverOf.count(value) ? receiverOf[value] : "missing " + value);
                else if (name == "file_id")
                    text += "file " + (fileOf.count(value) ? fileOf[value] : "missing " + value);
                else
                    text += name + "=" + value;
                text += "|";
            }
            rows.push_back(text);
        });
        std::sort(rows.begin(), rows.end());
    }
    sqlite3_close(db);
    return tables;
}

std::string LogText(TFBMain& window)
{
    return window.importLogView ? window.importLogView->MainLog->toPlainText().toStdString() : std::string();
}

// One small survey, adjusted, with the movement-detection rows a run leaves for a receiver
// that moved, made once: its database is put back before every case.
class SaveProjectAs : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ScopedRecordingMessageService boxes;
        dir_ = new TempDir();
        SurveyGen::survey_spec_struct spec = SmallSurveySpec();
        spec.name = "Survey";
        spec.kinds = SurveyGen::ObservationKinds::Mixed;
        const SurveyGen::Survey survey(spec);
        project_ = SurveyGen::WriteSurveyProject(survey, dir_->Path()).projectFile.string();
        receiverCount_ = survey.ReceiverCount();
        database_ = ProjectFileDatabasePath(project_);
        {
            TFBMain window;
            Open(window);
            ASSERT_EQ(static_cast<int>(window.receivers.size()), receiverCount_);
            Press(window, "StartBtn");
            ASSERT_TRUE(WaitIdle(window));
            window.modified = false;
        }
        {
            tessor_parms_struct parms;
            parms.Db_Folder = fs::path(database_).parent_path().string();
            parms.Project_Name = spec.name;
            DBManager db(parms);
            std::vector<receiver_struct> stored;
            ASSERT_TRUE(db.ReadReceivers(stored, false, false));
            // The last receiver: the cases split and delete others.
            receiver_struct& moved = *std::max_element(stored.begin(), stored.end(), [](const auto& a, const auto& b) {
                return std::tie(a.linenum, a.num) < std::tie(b.linenum, b.num);
            });
            moved.rmd_count = 1;
            moved.rmd.win_len = 10;
            moved.rmd.data.resize(3);
            for (std::size_t i = 0; i < moved.rmd.data.size(); ++i)
                moved.rmd.data[i].dR = 0.5 * static_cast<double>(i);
            moved.rmd.fb_idx.resize(1);
            moved.rmd.fb_idx[0].idx_mid = 6;
            ASSERT_TRUE(db.WriteReceiver(moved, false, true));
        }
        stored_ = ReadFile(database_);
    }

    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override
    {
        for (const char* suffix : {"-wal", "-shm"})
            fs::remove(database_ + suffix);
        WriteFile(database_, stored_);
        for (const std::string& path : {CopyProject(), ProjectRules::RmdPathOf(CopyProject())})
            fs::remove(path);
        fs::remove_all(CopyDatabase());
        for (const char* suffix : {"-wal", "-shm"})
            fs::remove(CopyDatabase() + suffix);
        fs::remove_all(OtherDatabaseFolder());
    }

    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<TLogView*>(top))
                top->close();
    }

    static void Open(TFBMain& window)
    {
        window.workingFolder = dir_->Path().string();
        window.projectPath = project_;
        window.rmdPath = ProjectRules::RmdPathOf(project_);
        window.Project().OpenProject();
        WaitIdle(window);
    }

    // The project opened through its menu command (so that the window holds it; its lists
    // come from the database, with no observation loaded and no input file listed), an
    // index split off a transponder and another transponder deleted: both reach the
    // database at once.
    void OpenAndEdit(TFBMain& window, ScriptedModalRunner& runner, RecordingMessageService& boxes)
    {
        window.workingFolder = dir_->Path().string();
        window.show();
        runner.Expect("OpenDialog", {ChooseFile(project_)});
        window.Project().MainMenuFileOpenProjectClick();
        ASSERT_TRUE(WaitIdle(window));
        ASSERT_EQ(static_cast<int>(window.receivers.size()), receiverCount_);
        auto& list = *Child<QTableView>(window, "TransponderList");
        TransponderList::SelectExactly(list, {1});
        runner.Expect("", {SetText("Edit1", "5"), Click("OKBtn")});
        Child<QAction>(window, "AddIndex")->trigger();
        ASSERT_TRUE(WaitIdle(window));
        ASSERT_EQ(static_cast<int>(window.receivers.size()), receiverCount_ + 1);
        TransponderList::SelectExactly(list, {3});
        boxes.ScriptAnswers({App::IDYES});
        Child<QAction>(window, "DeleteTransponder1")->trigger();
        ASSERT_TRUE(WaitIdle(window));
        ASSERT_EQ(static_cast<int>(window.receivers.size()), receiverCount_);
        window.modified = false;
    }

    // Save As "Copy", answering Yes to the database question.
    void SaveAsCopy(TFBMain& window, ScriptedModalRunner& runner, RecordingMessageService& boxes)
    {
        runner.Expect("SaveDialog", {ChooseFile(CopyProject())});
        // Yes to replacing a copy that is there, then to saving the database.
        if (fs::exists(CopyProject()))
            boxes.ScriptAnswers({App::IDYES, App::IDYES});
        else
            boxes.ScriptAnswers({App::IDYES});
        ASSERT_TRUE(window.Project().MainMenuFileSaveProjectAsClick());
        ASSERT_TRUE(WaitIdle(window));
        QApplication::processEvents();
    }

    // Every file in the project's and the database's folders, and in the other database
    // folder when there is one.
    static std::set<std::string> FolderFiles()
    {
        std::set<std::string> files;
        for (const fs::path& folder :
             {fs::path(project_).parent_path(), fs::path(database_).parent_path(), OtherDatabaseFolder()})
            if (fs::is_directory(folder))
                for (const auto& entry : fs::directory_iterator(folder))
                    files.insert(entry.path().string());
        return files;
    }

    // A database folder typed in the form before the Save As, beside the project's own.
    static fs::path OtherDatabaseFolder() { return fs::path(database_).parent_path().parent_path() / "Database2"; }
    static void TypeDatabaseFolder(TFBMain& window, const std::string& folder)
    {
        Child<QCheckBox>(window, "DBFolderCheckBox")->setChecked(false);
        window.mainParms.Db_Folder_Is_File_Folder = false;
        Child<QLineEdit>(window, "DBFolder")->setText(QString::fromStdString(folder));
    }

    static std::vector<std::string> RecentEntries(TFBMain& window)
    {
        return window.recentMenu ? window.recentMenu->GetList() : std::vector<std::string>{};
    }

    static std::string CopyProject() { return (fs::path(project_).parent_path() / "Copy.fbp").string(); }
    static std::string CopyDatabase() { return (fs::path(database_).parent_path() / "Copy.db").string(); }

    static TempDir* dir_;
    static std::string project_;
    static std::string database_;
    static int receiverCount_;
    static std::string stored_;
};

TempDir* SaveProjectAs::dir_ = nullptr;
std::string SaveProjectAs::project_;
std::string SaveProjectAs::database_;
int SaveProjectAs::receiverCount_ = 0;
std::string SaveProjectAs::stored_;

}  // namespace

TEST_F(SaveProjectAs, WithTheDatabaseTheCopyHoldsEveryStoredRow)
{
    ScopedRecordingMessageService boxes;
    ScriptedModalRunner runner;
    auto owned = std::make_unique<TFBMain>();
    TFBMain& window = *owned;
    OpenAndEdit(window, runner, boxes);
    const TableRows before = StoredRows(database_);
    for (const std::string& table : DB::TessorDB::RecordTableNames())
        ASSERT_FALSE(before.at(table).empty()) << table;
    const std::size_t boxesBefore = boxes.Messages().size();

    SaveAsCopy(window, runner, boxes);
    for (std::size_t i = boxesBefore; i < boxes.Messages().size(); ++i)
        EXPECT_NE(boxes.Messages()[i].kind, App::MessageKind::Error) << boxes.Messages()[i].text;
    EXPECT_EQ(LogText(window), "");
    EXPECT_EQ(window.projectPath, CopyProject());
    EXPECT_EQ(window.mainParms.Project_Name, "Copy");
    // Nothing came back from the input files into the window.
    EXPECT_EQ(static_cast<int>(window.receivers.size()), receiverCount_);

    // The window now holds the copy and its database, and has let the old project go.
    App::ProjectLock other;
    EXPECT_FALSE(other.Acquire(CopyProject()));
    EXPECT_FALSE(other.Acquire(CopyDatabase()));
    EXPECT_TRUE(other.Acquire({project_, database_}));
    other.Release();

    // Once the program has ended, no log or index of either database stays beside it.
    owned.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const std::string& path : {database_, CopyDatabase()})
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(fs::exists(path + suffix)) << path + suffix;

    // Results, the split index and the deletion are all there; nothing came back from the
    // input files into the copy.
    const TableRows copied = StoredRows(CopyDatabase());
    for (const std::string& table : DB::TessorDB::RecordTableNames())
        EXPECT_EQ(copied.at(table), before.at(table)) << table;
    EXPECT_EQ(StoredRows(database_), before);
}

TEST_F(SaveProjectAs, AFailedWriteSaysWhatFailedAndLeavesTheProjectAsItWas)
{
    const std::string noRoom = "the disk has no room for a copy of its database";
    const std::string notWritten = "its database could not be written";
    const std::string typedCopy = (OtherDatabaseFolder() / "Copy.db").string();
    const struct {
        const char* name;
        std::function<void()> spoil;  // makes the write of the copy's database fail
        const char* said;             // in the "Write Database" window
        std::string plain;            // the reason the box gives, in words
        bool diskFills = false;       // the disk fills up while the database is copied
        bool typedFolder = false;     // the database folder was changed for the copy
    } cases[] = {
        {"the disk full during the copy", [] {}, "Unable to copy the database", noRoom, true},
        {"the disk full, over an earlier copy's parameter files",
         [] {
             WriteFile(CopyProject(), "[earlier copy]\r\n");
             WriteFile(ProjectRules::RmdPathOf(CopyProject()), "[earlier rmd]\r\n");
         },
         "Unable to copy the database", noRoom, true},
        {"the disk full, the copy going to another database folder", [] {}, "Unable to copy the database", noRoom,
         true, true},
        {"a folder where the database goes", [] { fs::create_directories(CopyDatabase()); }, "Copy.db",
         CopyDatabase() + " is a folder, where its database would go"},
        {"a file there that is no database", [] { WriteFile(CopyDatabase(), std::string(4096, 'x')); }, "Copy.db",
         CopyDatabase() + " is already there and is not a project database; it was left as it is"},
        {"a file that is no database in the folder typed for the copy",
         [typedCopy] {
             fs::create_directories(OtherDatabaseFolder());
             WriteFile(typedCopy, std::string(4096, 'x'));
         },
         "Copy.db",
         typedCopy + " is already there and is not a project database; it was left as it is", false, true},
        // The copy is made of the project's database, so a trigger there goes with it.
        {"a copy refusing receivers halfway",
         [] {
             sqlite3* db = nullptr;
             sqlite3_open(database_.c_str(), &db);
             sqlite3_exec(db,
                          "create trigger refuse before update on receiver when new.num > 2002 "
                          "begin select raise(abort, 'no room for this receiver'); end",
                          nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "no room for this receiver", notWritten},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ScopedRecordingMessageService boxes;
        ScriptedModalRunner runner;
        TFBMain window;
        OpenAndEdit(window, runner, boxes);
        const TableRows before = StoredRows(database_);
        const std::vector<receiver_struct> held = window.receivers;
        const std::size_t boxesBefore = boxes.Messages().size();
        const std::vector<std::string> recentBefore = RecentEntries(window);
        const std::string folderShown = Child<QLineEdit>(window, "DBFolder")->text().toStdString();
        const tessor_parms_struct parmsBefore = window.mainParms;
        if (c.typedFolder)
            TypeDatabaseFolder(window, OtherDatabaseFolder().string());
        c.spoil();
        const std::set<std::string> filesBefore = FolderFiles();
        const std::size_t replaceQuestion = fs::exists(CopyProject()) ? 1 : 0;

        {
            // Room for the parameter files, none for a copy of the database.
            std::optional<FileSizeLimit> full;
            if (c.diskFills)
                full.emplace(fs::file_size(database_) / 2);
            SaveAsCopy(window, runner, boxes);
        }
        ASSERT_EQ(boxes.Messages().size(), boxesBefore + 2 + replaceQuestion);
        EXPECT_EQ(boxes.Messages().back().kind, App::MessageKind::Error);
        // The box says in words what happened and that the project is still the old one;
        // the window lists the details.
        const std::string box = boxes.Messages().back().text;
        EXPECT_EQ(box, "Project not saved as Copy: " + c.plain +
                           ".\n\nThe project is still Survey, with its database as it was. The Write Database "
                           "window lists the details.");
        EXPECT_NE(LogText(window).find(c.said), std::string::npos) << LogText(window);
        // The form shows the database folder the project uses, as its next save keeps it.
        EXPECT_EQ(Child<QLineEdit>(window, "DBFolder")->text().toStdString(), folderShown);
        EXPECT_EQ(window.mainParms.Db_Folder, parmsBefore.Db_Folder);
        EXPECT_EQ(window.mainParms.Db_Folder_Is_File_Folder, parmsBefore.Db_Folder_Is_File_Folder);
        ASSERT_TRUE(window.importLogView);
        EXPECT_EQ(window.importLogView->windowTitle(), QStringLiteral("Write Database"));

        // The window stays with the project and its lists as they were; nothing was read.
        EXPECT_EQ(window.projectPath, project_);
        EXPECT_EQ(window.mainParms.Project_Name, "Survey");
        EXPECT_EQ(Child<QStatusBar>(window, "StatusBar")->currentMessage(), QStringLiteral("Project: Survey"));
        ASSERT_EQ(window.receivers.size(), held.size());
        for (std::size_t i = 0; i < held.size(); ++i) {
            EXPECT_EQ(window.receivers[i].id, held[i].id) << i;
            EXPECT_EQ(window.receivers[i].file_id, held[i].file_id) << i;
            EXPECT_EQ(window.receivers[i].compute.E, held[i].compute.E) << i;
        }
        EXPECT_EQ(StoredRows(database_), before);
        // Nothing of the new name stays: no parameter file, database, log or lock, and the
        // recent list is as it was.
        EXPECT_EQ(FolderFiles(), filesBefore);
        if (filesBefore.count(CopyProject())) {
            EXPECT_EQ(ReadFile(CopyProject()), "[earlier copy]\r\n");
            EXPECT_EQ(ReadFile(ProjectRules::RmdPathOf(CopyProject())), "[earlier rmd]\r\n");
        }
        EXPECT_EQ(RecentEntries(window), recentBefore);
        App::ProjectLock other;
        EXPECT_FALSE(other.Acquire(project_));
        EXPECT_FALSE(other.Acquire(database_));
        EXPECT_TRUE(other.Acquire(CopyProject()));
        other.Release();

        // And it goes on: a Save As that can write does.
        {
            sqlite3* db = nullptr;
            sqlite3_open(database_.c_str(), &db);
            sqlite3_exec(db, "drop trigger if exists refuse", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        fs::remove_all(CopyDatabase());
        for (const char* suffix : {"-wal", "-shm"})
            fs::remove(CopyDatabase() + suffix);
        SaveAsCopy(window, runner, boxes);
        EXPECT_EQ(window.projectPath, CopyProject());
        for (const std::string& table : DB::TessorDB::RecordTableNames())
            EXPECT_EQ(StoredRows(CopyDatabase()).at(table), before.at(table)) << table;
    }
}

// The database folder changed in the form for the copy: the copy is made of the database
// the project uses, where it is, and goes where the new folder says, whole.
TEST_F(SaveProjectAs, IntoAnotherDatabaseFolderTheCopyHoldsEveryStoredRow)
{
    ScopedRecordingMessageService boxes;
    ScriptedModalRunner runner;
    TFBMain window;
    OpenAndEdit(window, runner, boxes);
    const TableRows before = StoredRows(database_);
    const std::size_t boxesBefore = boxes.Messages().size();
    TypeDatabaseFolder(window, OtherDatabaseFolder().string());

    SaveAsCopy(window, runner, boxes);
    for (std::size_t i = boxesBefore; i < boxes.Messages().size(); ++i)
        EXPECT_NE(boxes.Messages()[i].kind, App::MessageKind::Error) << boxes.Messages()[i].text;
    EXPECT_EQ(LogText(window), "");
    EXPECT_EQ(window.projectPath, CopyProject());
    const std::string copied = (OtherDatabaseFolder() / "Copy.db").string();
    EXPECT_EQ(ProjectFileDatabasePath(CopyProject()), copied);
    ASSERT_TRUE(fs::exists(copied));
    // The split, the deletion and the results: every row, in the new folder.
    const TableRows rows = StoredRows(copied);
    for (const std::string& table : DB::TessorDB::RecordTableNames())
        EXPECT_EQ(rows.at(table), before.at(table)) << table;
    EXPECT_EQ(StoredRows(database_), before);
    EXPECT_FALSE(fs::exists(CopyDatabase()));
    window.Plots().CloseNetworkPlot();
}

// A request to end from outside (a logout) while the Save As asks: the question ends as
// its cancel, nothing is saved, nothing of the new name stays, the window closes and the
// project's locks go with it.
TEST_F(SaveProjectAs, AnEndFromOutsideEndsTheQuestionAndLeavesNothingOfTheNewName)
{
    const struct {
        const char* name;
        bool changed;  // the project was changed: Save As asks first
        const char* asked;
    } cases[] = {
        {"the question whether to save the changed project", true, "Current project not saved - save now?"},
        {"the database question", false,
         "Save database?\n\nIf copying a project as a template for a new project then do not save."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        struct EndForgotten {
            ~EndForgotten() { Gui::ClearProgramEndRequest(); }
        } forget;
        auto owned = std::make_unique<TFBMain>();
        TFBMain& window = *owned;
        {
            ScopedRecordingMessageService boxes;
            ScriptedModalRunner runner;
            OpenAndEdit(window, runner, boxes);
        }
        const std::string projectBytes = ReadFile(project_);
        const TableRows before = StoredRows(database_);
        const std::set<std::string> filesBefore = FolderFiles();
        window.modified = c.changed;

        // The boxes as the program shows them, answered by the end request alone.
        Gui::QtMessageService shown;
        App::MessageService* recording = App::SetMessageService(&shown);
        {
            ScriptedModalRunner runner;
            // The file is chosen first: the question is about saving before the copy.
            runner.Expect("SaveDialog", {ChooseFile(CopyProject())});
            runner.Expect("MessageBox", {Do([&window](QDialog&) { window.EndOnRequest(); })});
            EXPECT_FALSE(window.Project().MainMenuFileSaveProjectAsClick());
            ASSERT_TRUE(WaitIdle(window));
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            ASSERT_FALSE(runner.Seen().empty());
            EXPECT_EQ(runner.Seen().back().text, c.asked);
            EXPECT_EQ(runner.Seen().back().result, App::IDCANCEL);
            // No other question: the close asks nothing and saves nothing.
            EXPECT_EQ(runner.Pending(), 0u);
        }
        App::SetMessageService(recording);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.projectPath, project_);
        EXPECT_EQ(ReadFile(project_), projectBytes);
        EXPECT_EQ(FolderFiles(), filesBefore);
        EXPECT_FALSE(fs::exists(CopyProject()));
        EXPECT_FALSE(fs::exists(ProjectRules::RmdPathOf(CopyProject())));
        EXPECT_FALSE(fs::exists(CopyDatabase()));

        owned.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(StoredRows(database_), before);
        for (const std::string& path : {project_, database_, CopyProject(), CopyDatabase()})
            EXPECT_FALSE(fs::exists(App::ProjectLock::LockFileOf(path))) << path;
    }
}

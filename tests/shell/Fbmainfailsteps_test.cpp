// Steps of the main window that fail, or that a slip of the hand starts, keep what the
// project holds: a data page emptied by a folder typed wrong, a project file whose counts
// are no counts, an import that a close stopped, Delete Project on the open project, and a
// start whose last project has gone.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Sessionwait.h"
#include "Surveygen.h"
#include "Surveypages.h"
#include "Windowcontrols.h"
#include "database/Dbmanager.h"
#include "framework/app/Projectlock.h"
#include "import/Inputfiles.h"
#include "model/Settings.h"
#include "model/Tessorprojectmanager.h"
#include "shell/Fbmainform.h"
#include "shell/Filelistitems.h"
#include "shell/Plotspanel.h"
#include "shell/Projectpanel.h"
#include "shell/Projectrules.h"
#include "support/Recordingmessageservice.h"
#include "support/Screenshots.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Testutils.h"

using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

// What a project database holds of the person's work.
struct stored_counts_struct {
    long long receivers = 0;
    long long results = 0;
    long long rejections = 0;
    long long observations = 0;
    long long dataFiles = 0;
    bool operator==(const stored_counts_struct&) const = default;
};

void PrintTo(const stored_counts_struct& c, std::ostream* os)
{
    *os << c.receivers << " receivers, " << c.results << " results, " << c.rejections << " rejections, "
        << c.observations << " observations, " << c.dataFiles << " data files";
}

stored_counts_struct StoredCounts(const tessor_parms_struct& parms)
{
    DBManager manager(parms);
    DB::SQLite& db = *manager.GetDatabase()->GetConnection();
    stored_counts_struct counts;
    counts.receivers = db.ExecuteScalar("select count(*) from receiver");
    counts.results = db.ExecuteScalar("select count(*) from receiver where status <> 0");
    counts.rejections = db.ExecuteScalar("select count(*) from fb where status = 2");
    counts.observations = db.ExecuteScalar("select count(*) from fb");
    counts.dataFiles = db.ExecuteScalar("select count(*) from file where type = 2");
    return counts;
}

std::vector<std::string> Tips(const QTreeWidget& list)
{
    std::vector<std::string> tips;
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        tips.push_back(list.topLevelItem(row)->toolTip(NameColumn).toStdString());
    return tips;
}

// A generated survey's project, opened once so that its input files are read into its
// database; one transponder then adjusted and one observation rejected by hand, as a
// person's work leaves them.
class WindowFailSteps : public ::testing::Test {
protected:
    WindowFailSteps() : survey(SmallSurveySpec()), written(SurveyGen::WriteSurveyProject(survey, work.Path()))
    {
        TFBMain window;
        Open(window);
        parms = window.mainParms;
        DBManager manager(parms);
        DB::SQLite& db = *manager.GetDatabase()->GetConnection();
        db.Execute("update receiver set status = 3, solved = 1 where id = (select min(id) from receiver)");
        db.Execute("update fb set status = 2 where id = (select min(id) from fb where type = 'T')");
        window.Plots().CloseNetworkPlot();
    }

    // As File > Open opens it, the open waited for.
    void Open(TFBMain& window, const fs::path& project = {})
    {
        window.workingFolder = work.Path().string();
        window.projectPath = (project.empty() ? written.projectFile : project).string();
        window.rmdPath = ProjectRules::RmdPathOf(window.projectPath);
        window.Project().OpenProject();
        WaitIdle(window);
    }

    std::string Question(const stored_counts_struct& c) const
    {
        return "No data files selected\n\nThe data page lists no file. Read so, the project loses the observations of " +
               std::to_string(c.dataFiles) + " data files read before, and with them " + std::to_string(c.receivers) +
               " transponders, 1 adjustment result and 1 observation rejected by hand.\n\nRemove them? No keeps the "
               "project as it is: nothing is read, stored or removed.";
    }

    TempDir work;
    SurveyGen::Survey survey;
    SurveyGen::written_survey_struct written;
    tessor_parms_struct parms;
};

}  // namespace

// The Data Files folder typed wrong empties the data page. Plot and Start then ask before
// the observations of every data file go, naming what goes: No keeps every transponder,
// result and rejection, and with the folder put back nothing was lost. Yes removes them,
// without a second box.
TEST_F(WindowFailSteps, AFolderTypedWrongThenPlotOrStartAsksAndNoKeepsTheProject)
{
    ScopedRecordingMessageService messages;
    TFBMain window;
    Open(window);
    const stored_counts_struct before = StoredCounts(parms);
    ASSERT_EQ(before.receivers, survey.ReceiverCount());
    ASSERT_EQ(before.results, 1);
    ASSERT_EQ(before.rejections, 1);
    ASSERT_EQ(before.dataFiles, static_cast<long long>(written.dataFiles.size()));
    ASSERT_TRUE(messages.Texts().empty()) << messages.Texts().front();

    auto* folder = Child<QLineEdit>(window, "XFolder");
    auto* used = Child<QTreeWidget>(window, "XDstList");
    const QString kept = folder->text();
    const std::vector<std::string> names = FileListItems::Names(*used);
    TempDir wrong;
    folder->setText(QString::fromStdString(wrong.Path().string()));
    ASSERT_EQ(FileListItems::Count(*used), 0);

    for (const char* button : {"PlotBtn", "StartBtn"}) {
        for (const int answer : {App::IDNO, App::IDCANCEL}) {
            SCOPED_TRACE(std::string(button) + (answer == App::IDNO ? " No" : " Escape"));
            const std::size_t boxes = messages.Texts().size();
            messages.ScriptAnswers({answer});
            Press(window, button);
            WaitIdle(window);
            ASSERT_EQ(messages.Texts().size(), boxes + 1);
            EXPECT_EQ(messages.Messages().back().kind, App::MessageKind::Question);
            EXPECT_EQ(messages.Texts().back(), Question(before));
            EXPECT_EQ(StoredCounts(parms), before);
            EXPECT_EQ(static_cast<long long>(window.receivers.size()), before.receivers);
            EXPECT_EQ(Child<QPushButton>(window, "StartBtn")->text(), QStringLiteral("Start"));
        }
    }

    // The folder put back and its files used again: nothing was lost, and nothing is asked.
    folder->setText(kept);
    Child<QPushButton>(window, "XIncAllBtn")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(FileListItems::Names(*used), names);
    const std::size_t boxes = messages.Texts().size();
    Press(window, "PlotBtn");
    WaitIdle(window);
    EXPECT_EQ(messages.Texts().size(), boxes) << messages.Texts().back();
    EXPECT_EQ(StoredCounts(parms), before);
    EXPECT_EQ(std::count_if(window.receivers.begin(), window.receivers.end(),
                            [](const receiver_struct& r) { return r.status == ReceiverStatus::Solved; }),
              1);
    window.Plots().CloseNetworkPlot();

    // Meant: the page emptied on purpose, Yes removes what the data files gave.
    Child<QPushButton>(window, "XExAllBtn")->click();
    ASSERT_EQ(FileListItems::Count(*used), 0);
    messages.ScriptAnswers({App::IDYES});
    Press(window, "PlotBtn");
    WaitIdle(window);
    // The question, then what the removal took.
    ASSERT_EQ(messages.Texts().size(), boxes + 2);
    EXPECT_EQ(messages.Texts()[boxes], Question(before));
    EXPECT_EQ(messages.Texts().back().rfind("Removed from the project database: ", 0), 0u) << messages.Texts().back();
    const stored_counts_struct after = StoredCounts(parms);
    EXPECT_EQ(after.receivers, 0);
    EXPECT_EQ(after.observations, 0);
    EXPECT_EQ(after.dataFiles, 0);
    EXPECT_TRUE(window.receivers.empty());
}

// A project file whose count is no count is not opened, with a project open or without
// one: nothing stored changes, and the open project stays.
TEST_F(WindowFailSteps, AProjectFileWhoseCountIsNoCountIsNotOpened)
{
    const std::string saved = ReadFile(written.projectFile);
    const fs::path damaged = written.projectFile.parent_path() / "damaged.fbp";
    for (const char* value : {"-1", "abc"}) {
        SCOPED_TRACE(value);
        std::string bytes = saved;
        const std::size_t at = bytes.find("Fb_Files_Count=");
        ASSERT_NE(at, std::string::npos);
        const std::size_t start = at + std::string("Fb_Files_Count=").size();
        bytes.replace(start, bytes.find('\r', start) - start, value);
        WriteFile(damaged, bytes);
        const std::string why = "its count [DATA_FILES] Fb_Files_Count=" + std::string(value) + " is not a count";
        const stored_counts_struct before = StoredCounts(parms);

        // Named at the start: the empty form, no project.
        {
            ScopedRecordingMessageService messages;
            TFBMain window;
            window.StartUp({damaged.string()}, work.Path().string(), (work / "tessor.ini").string());
            WaitIdle(window);
            ASSERT_EQ(messages.Texts().size(), 1u);
            EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Error);
            EXPECT_EQ(messages.Texts()[0].rfind("Project not opened:\n\nThe project file " + damaged.string(), 0), 0u)
                << messages.Texts()[0];
            EXPECT_NE(messages.Texts()[0].find(why), std::string::npos) << messages.Texts()[0];
            EXPECT_NE(messages.Texts()[0].find("Nothing stored was changed."), std::string::npos);
            EXPECT_TRUE(window.projectPath.empty());
            EXPECT_FALSE(Child<QToolBar>(window, "ToolBar")->isEnabled());
        }
        // Opened over the open project: that one stays open with its lists.
        {
            ScopedRecordingMessageService messages;
            ScriptedModalRunner runner;
            TFBMain window;
            Open(window);
            const std::size_t receivers = window.receivers.size();
            runner.Expect("OpenDialog", {ChooseFile(damaged.string())});
            window.Project().MainMenuFileOpenProjectClick();
            WaitIdle(window);
            ASSERT_FALSE(messages.Texts().empty());
            EXPECT_NE(messages.Texts().back().find(why), std::string::npos) << messages.Texts().back();
            EXPECT_EQ(window.projectPath, written.projectFile.string());
            EXPECT_EQ(window.receivers.size(), receivers);
            window.Plots().CloseNetworkPlot();
        }
        EXPECT_EQ(ReadFile(damaged), bytes);
        EXPECT_EQ(StoredCounts(parms), before);
    }
}

// An import that a close stopped left a data file not recorded as read, and the receivers
// it gave out of the lists: opening the project reads it, so the project shows all its
// receivers. A file that cannot be read then is named, and its row shows it is not read.
TEST_F(WindowFailSteps, OpeningReadsTheFilesAnImportLeftNotRead)
{
    const auto leaveNotRead = [this](const fs::path& dataFile) {
        DBManager manager(parms);
        std::vector<file_attributes_struct> rows;
        ASSERT_TRUE(manager.ReadFileAttributes(rows));
        for (file_attributes_struct& row : rows)
            if (fs::path(row.path).filename() == dataFile.filename()) {
                MarkNotRead(row, FileStatusNew);
                ASSERT_TRUE(manager.WriteFileAttribute(row));
            }
    };
    const stored_counts_struct before = StoredCounts(parms);
    leaveNotRead(written.dataFiles.back());
    {
        ScopedRecordingMessageService messages;
        TFBMain window;
        Open(window);
        EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
        EXPECT_EQ(static_cast<int>(window.receivers.size()), survey.ReceiverCount());
        EXPECT_EQ(StoredCounts(parms), before);
        for (const file_attributes_struct& file : window.importState.UsedFileList)
            EXPECT_EQ(file.status, FileStatusUnchanged) << file.path;
        for (const std::string& tip : Tips(*Child<QTreeWidget>(window, "XDstList")))
            EXPECT_EQ(tip, "");
        window.Plots().CloseNetworkPlot();
    }

    // Another data file gone meanwhile: the read stops before it reads anything and says
    // which file is missing, and the row of the file not read says so.
    leaveNotRead(written.dataFiles.back());
    const fs::path away = work / "away.txt";
    fs::rename(written.dataFiles.front(), away);
    ScopedRecordingMessageService messages;
    TFBMain window;
    Open(window);
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_NE(messages.Texts()[0].find(written.dataFiles.front().filename().string() + " not found"),
              std::string::npos)
        << messages.Texts()[0];
    const auto* used = Child<QTreeWidget>(window, "XDstList");
    const std::vector<std::string> tips = Tips(*used);
    const std::vector<std::string> names = FileListItems::Names(*used);
    ASSERT_EQ(tips.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == written.dataFiles.back().filename().string())
            EXPECT_EQ(tips[i].rfind("Not read: ", 0), 0u) << tips[i];
        else
            EXPECT_EQ(tips[i], "") << names[i];
    Child<QTabWidget>(window, "PageControl")->setCurrentWidget(Child<QWidget>(window, "FBPage"));
    SaveScreenshot(window, "mainwindow_open_file_not_read.png");
    window.Plots().CloseNetworkPlot();
    fs::rename(away, written.dataFiles.front());
}

// Delete Project does not take the open project's file from under the window, nor a project
// another instance holds; any other project goes as before.
TEST_F(WindowFailSteps, DeleteProjectRefusesTheOpenProject)
{
    ScopedRecordingMessageService messages;
    ScriptedModalRunner runner;
    TFBMain window;
    Open(window);
    const std::string project = written.projectFile.string();
    runner.Expect("OpenDialog", {ChooseFile(project)});
    window.Project().MainMenuFileDeleteProjectClick();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Project " + ProjectRules::ProjectNameOf(project) +
                                                         " is open and is not deleted:\n\n    " + project +
                                                         "\n\nOpen another project first, then delete this one."});
    EXPECT_TRUE(fs::exists(project));
    EXPECT_EQ(window.projectPath, project);

    // Another project, held by another instance, then let go.
    const fs::path other = work / "Project" / "other.fbp";
    WriteFile(other, ReadFile(written.projectFile));
    {
        App::ProjectLock held;
        ASSERT_TRUE(held.Acquire(other.string()));
        runner.Expect("OpenDialog", {ChooseFile(other.string())});
        window.Project().MainMenuFileDeleteProjectClick();
        EXPECT_EQ(messages.Texts().back().rfind("Project other is not deleted:", 0), 0u) << messages.Texts().back();
        EXPECT_TRUE(fs::exists(other));
    }
    messages.ScriptAnswers({App::IDOK});
    runner.Expect("OpenDialog", {ChooseFile(other.string())});
    window.Project().MainMenuFileDeleteProjectClick();
    EXPECT_EQ(messages.Texts().back(), "Project other will be deleted");
    EXPECT_FALSE(fs::exists(other));
    EXPECT_FALSE(fs::exists(App::ProjectLock::LockFileOf(other.string())));
    EXPECT_TRUE(fs::exists(project));
    window.Plots().CloseNetworkPlot();
}

// A start whose last project has gone (deleted or moved outside the program) says which
// file it looked for and opens none: no lock is taken for it, and the commands that need a
// project are not offered.
TEST_F(WindowFailSteps, AStartWhoseLastProjectIsGoneOpensNone)
{
    const fs::path settingsFile = work / "tessor.ini";
    App::Settings(settingsFile.string()).SetRecentProjects({written.projectFile.string()});
    // Moved where no start looks for it.
    fs::create_directories(work / "moved");
    const fs::path gone = work / "moved" / "gone.fbp";
    fs::rename(written.projectFile, gone);
    ScopedRecordingMessageService messages;
    TFBMain window;
    window.StartUp({}, work.Path().string(), settingsFile.string());
    WaitIdle(window);
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>{"Unable to find the last project's file:\n\n    " + written.projectFile.string() +
                                       "\n\nNo project is open: open or create one in the File menu."});
    EXPECT_TRUE(window.projectPath.empty());
    EXPECT_FALSE(fs::exists(App::ProjectLock::LockFileOf(written.projectFile.string())));
    EXPECT_FALSE(fs::exists(written.projectFile));
    EXPECT_FALSE(Child<QToolBar>(window, "ToolBar")->isEnabled());
    for (const char* button : {"StartBtn", "PlotBtn", "OutputBtn"})
        EXPECT_FALSE(Child<QPushButton>(window, button)->isEnabled()) << button;
    // The next close keeps the entry: the project may come back with its drive.
    fs::rename(gone, written.projectFile);
}

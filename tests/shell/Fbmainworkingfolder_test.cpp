// A project whose folders are relative ("./Data", as tessor_surveygen --out . writes them)
// opened in a window started in another folder: it reads its own survey's files and
// database, and makes nothing in the folder the program started in.
#include <QMenu>
#include <QStatusBar>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "Sessionwait.h"
#include "Surveygen.h"
#include "Windowcontrols.h"
#include "framework/gui/Guimediators.h"
#include "framework/utils/Pathutils.h"
#include "import/Importtestsupport.h"
#include "model/Settings.h"
#include "model/Tessorprojectmanager.h"
#include "shell/Fbmainform.h"
#include "shell/Plotspanel.h"
#include "shell/Projectpanel.h"
#include "support/Recordingmessageservice.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Testutils.h"

using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

// The survey written as the README writes the sample: from its folder, folders relative.
fs::path WriteRelativeSurvey(const SurveyGen::Survey& survey, const fs::path& folder)
{
    const Utils::ScopedCurrentFolder inFolder(folder.string());
    EXPECT_TRUE(inFolder.Entered());
    return folder / SurveyGen::WriteSurveyProject(survey, ".").projectFile.lexically_normal();
}

std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

int StoredObservationCount(const tessor_parms_struct& parms)
{
    const std::vector<std::string> rows = ImportTest::StoredRows(parms);
    return static_cast<int>(
        std::count_if(rows.begin(), rows.end(), [](const std::string& row) { return row.rfind("fb|", 0) == 0; }));
}

// Two surveys of the same name over the same lines, so their files are named alike, and
// an empty folder; the window's settings file is kept apart from all three.
struct TwoSurveys {
    TempDir own, other, empty, settings;
    SurveyGen::Survey ownSurvey{Spec(4, 0.0)};
    SurveyGen::Survey otherSurvey{Spec(6, 2000.0)};
    fs::path ownProject = WriteRelativeSurvey(ownSurvey, own.Path());
    fs::path otherProject = WriteRelativeSurvey(otherSurvey, other.Path());
    std::string settingsFile = (settings / "tessor.ini").string();

    static SurveyGen::survey_spec_struct Spec(int receivers, double shiftE)
    {
        SurveyGen::survey_spec_struct spec;
        spec.name = "Big";
        spec.receiverLines = 1;
        spec.receiversPerLine = receivers;
        spec.observationsPerReceiver = 12;
        spec.originE += shiftE;
        return spec;
    }
};

}  // namespace

TEST(TFBMainWorkingFolder, AProjectOpenedFromAnotherFolderReadsItsOwnFiles)
{
    struct Case {
        const char* how;
        bool startInOtherSurvey;  // else in an empty folder
        std::vector<std::string> recent;  // the settings' list at the start
        // Opens the survey's own project in the started window.
        std::function<void(TFBMain&, ScriptedModalRunner&, const TwoSurveys&)> open;
    };
    const Case cases[] = {
        {"File > Open, started in another survey's folder", true, {},
         [](TFBMain& w, ScriptedModalRunner& runner, const TwoSurveys& s) {
             runner.Expect("OpenDialog", {ChooseFile(s.ownProject.string())});
             w.Project().MainMenuFileOpenProjectClick();
         }},
        {"File > Open, started in an empty folder", false, {},
         [](TFBMain& w, ScriptedModalRunner& runner, const TwoSurveys& s) {
             runner.Expect("OpenDialog", {ChooseFile(s.ownProject.string())});
             w.Project().MainMenuFileOpenProjectClick();
         }},
        {"the most recent project opened at the start", true, {"own"}, nullptr},
        {"Recent Projects after the start folder's own project", true, {"other", "own"},
         [](TFBMain& w, ScriptedModalRunner&, const TwoSurveys& s) {
             // The start folder's project opened at the start reads its own files.
             EXPECT_EQ(static_cast<int>(w.receivers.size()), s.otherSurvey.ReceiverCount());
             w.Project().OpenRecentProject(s.ownProject.string());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TwoSurveys s;
        const fs::path start = c.startInOtherSurvey ? s.other.Path() : s.empty.Path();
        std::vector<std::string> recent;
        for (const std::string& name : c.recent)
            recent.push_back((name == "own" ? s.ownProject : s.otherProject).string());
        App::Settings(s.settingsFile).SetRecentProjects(recent);
        const std::set<std::string> before = Listing(start);
        const Utils::ScopedCurrentFolder started(start.string());
        ASSERT_TRUE(started.Entered());
        {
            ScopedRecordingMessageService messages;
            ScriptedModalRunner runner;
            TFBMain window;
            window.StartUp({}, start.string(), s.settingsFile);
            ASSERT_TRUE(WaitIdle(window));
            if (c.open)
                c.open(window, runner, s);
            ASSERT_TRUE(WaitIdle(window));
            EXPECT_EQ(runner.Pending(), 0u);
            EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
            EXPECT_EQ(window.projectPath, s.ownProject.string());
            EXPECT_EQ(static_cast<int>(window.receivers.size()), s.ownSurvey.ReceiverCount());
            // The project's folder is the working folder of what follows: reports, plots,
            // outputs and the project dialogs.
            EXPECT_EQ(fs::path(window.workingFolder), fs::path(Utils::GetFullPath(s.own.Path().string())));
            EXPECT_TRUE(fs::equivalent(fs::current_path(), s.own.Path()));
            EXPECT_EQ(Child<QStatusBar>(window, "StatusBar")->currentMessage(), QStringLiteral("Project: Big"));
            window.Plots().CloseNetworkPlot();
        }
        EXPECT_TRUE(fs::exists(s.own / "Database" / "Big.db"));
        // Nothing of the project in the start folder: a start makes its "Project" folder,
        // and the start folder's own project opened makes its database.
        const bool otherOpened = !c.recent.empty() && c.recent.front() == "other";
        std::set<std::string> expected = before;
        expected.insert("Project");
        if (otherOpened)
            expected.insert("Database/Big.db");
        EXPECT_EQ(Listing(start), expected);
        EXPECT_EQ(fs::exists(s.other / "Database" / "Big.db"), otherOpened);
    }
}

// Saved under a new name into another survey's "Project" folder, the project is that
// survey's from then on, as opening the file later gives it: its database is made in that
// survey's database folder and that survey's files are read into it; the old project's
// database stays as it was.
TEST(TFBMainWorkingFolder, SaveAsIntoAnotherSurveysFolderTakesItsFoldersFromThere)
{
    TwoSurveys s;
    const fs::path copy = s.other / "Project" / "Copy.fbp";
    const Utils::ScopedCurrentFolder started(s.empty.Path().string());
    ASSERT_TRUE(started.Entered());
    ScopedRecordingMessageService messages;
    ScriptedModalRunner runner;
    TFBMain window;
    window.StartUp({s.ownProject.string()}, s.empty.Path().string(), s.settingsFile);
    ASSERT_TRUE(WaitIdle(window));
    ASSERT_EQ(static_cast<int>(window.receivers.size()), s.ownSurvey.ReceiverCount());
    const int ownObservations = StoredObservationCount(window.mainParms);
    ASSERT_GT(ownObservations, 0);

    messages.ScriptAnswers({App::IDYES});  // the database saved too
    runner.Expect("SaveDialog", {ChooseFile(copy.string())});
    EXPECT_TRUE(window.Project().MainMenuFileSaveProjectAsClick());
    ASSERT_TRUE(WaitIdle(window));
    EXPECT_EQ(runner.Pending(), 0u);
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Save database?\n\nIf copying a project as a template for "
                                                          "a new project then do not save."}));
    EXPECT_EQ(window.projectPath, copy.string());
    EXPECT_TRUE(fs::equivalent(fs::current_path(), s.other.Path()));
    EXPECT_EQ(static_cast<int>(window.receivers.size()), s.otherSurvey.ReceiverCount());
    ASSERT_TRUE(fs::exists(s.other / "Database" / "Copy.db"));
    EXPECT_GT(StoredObservationCount(window.mainParms), 0);
    window.Plots().CloseNetworkPlot();
    // The old project and the start folder as they were.
    tessor_parms_struct old = window.mainParms;
    old.Project_Name = "Big";
    old.Db_Folder = (s.own / "Database").string();
    EXPECT_EQ(StoredObservationCount(old), ownObservations);
    EXPECT_EQ(Listing(s.empty.Path()), (std::set<std::string>{"Project"}));
}

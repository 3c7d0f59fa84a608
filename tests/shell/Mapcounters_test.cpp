/*
 * Checks the good and bad observation counters of the network map against the project database.
 * The fixture writes a generated survey with 24 observations per receiver, a tenth of them
 * outliers, into a temporary folder. It then saves a project file, opens it in a real main window
 * and presses Start, waiting for idle after each step, so every test begins after a finished run.
 * StoredCounts classifies each fb row with MapCountClassOf and serves as the reference that the
 * NumGoodObs and NumBadObs labels, read through Shown, are compared with. Messages go to a
 * recording service that can also answer questions from a script.
 */
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "Sessionwait.h"
#include "Surveygen.h"
#include "Surveypages.h"
#include "Windowcontrols.h"
#include "database/Dbmanager.h"
#include "framework/db/Sqlitewrapper.h"
#include "framework/utils/Stringutils.h"
#include "model/Tessorprojectmanager.h"
#include "network/NetworkForm.h"
#include "shell/Fbmainform.h"
#include "shell/Plotspanel.h"
#include "shell/Projectpanel.h"
#include "shell/Projectrules.h"
#include "support/Recordingmessageservice.h"
#include "support/Screenshots.h"
#include "support/Testutils.h"

using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

// What the database holds, counted row by row by the map's rule.
map_obs_counts_struct StoredCounts(const tessor_parms_struct& parms)
{
    // Rows whose class is neither Good nor Bad add to neither count.
    map_obs_counts_struct counts{0, 0};
    DBManager manager(parms);
    // A null result leaves both counts at zero. Otherwise the cursor already stands on the first
    // row, so the loop reads a row before calling Next.
    auto rows = manager.GetDatabase()->GetConnection()->Query("select status, range_gated from fb");
    if (rows) {
        do {
            // range_gated is stored as an integer, and any nonzero value counts as gated.
            const MapCountClass c = MapCountClassOf(static_cast<ObservationStatus>(rows->GetInt(0)), rows->GetInt(1) != 0);
            counts.good += c == MapCountClass::Good ? 1 : 0;
            counts.bad += c == MapCountClass::Bad ? 1 : 0;
        } while (rows->Next());
    }
    return counts;
}

map_obs_counts_struct Shown(const TNetworkPlot& map)
{
    // The labels' text is parsed with toInt, so a label that is not a number reads as 0.
    return {map.NumGoodObs->text().toInt(), map.NumBadObs->text().toInt()};
}

// A small survey with blunders, opened and solved as a person does it.
class MapCountersTest : public ::testing::Test {
protected:
    TempDir work;
    ScopedRecordingMessageService messages;
    std::unique_ptr<SurveyGen::Survey> survey;
    TFBMain window;

    void SetUp() override
    {
        SurveyGen::survey_spec_struct spec = SmallSurveySpec();
        spec.observationsPerReceiver = 24;
        // The outliers make bad observations appear, which the test's bad-count assertion then
        // requires.
        spec.outlierFraction = 0.1;
        survey = std::make_unique<SurveyGen::Survey>(spec);
        SurveyGen::WriteSurveyProject(*survey, work.Path());
        const fs::path project = work / "Project" / "survey.fbp";
        fs::create_directories(project.parent_path());
        tessor_parms_struct parms = SurveyGen::SurveyProjectParms(*survey, work.Path());
        ASSERT_TRUE(SaveProjectFile(project.string(), 6.1, parms));
        window.workingFolder = work.Path().string();
        window.projectPath = project.string();
        // The movement-results path is derived from the project path, as the shell derives it.
        window.rmdPath = ProjectRules::RmdPathOf(project.string());
        window.Project().OpenProject();
        // Waiting after opening and again after Start lets the run finish before a test reads the
        // stored results.
        WaitIdle(window);
        Press(window, "StartBtn");
        WaitIdle(window);
    }
};

// After a run, Plot with nothing changed shows what is stored of every receiver, the
// current one with its loaded observations too; one receiver's results shown, then Single
// Receiver pressed off, every receiver counts again.
TEST_F(MapCountersTest, PlotAndSingleReceiverOffCountWhatIsStored)
{
    const map_obs_counts_struct stored = StoredCounts(window.mainParms);
    ASSERT_GT(stored.good, 0);
    ASSERT_GT(stored.bad, 0);
    const int receivers = survey->ReceiverCount();

    // With row 2 shown, the current receiver also has its observations loaded, yet the map must
    // still count only what is stored.
    window.SelectTransponderRow(2);
    window.ShowSelectedTransponder();
    Press(window, "PlotBtn");
    WaitIdle(window);
    ASSERT_TRUE(window.networkPlot);
    TNetworkPlot& map = *window.networkPlot;
    EXPECT_EQ(map.NumVisNodes->text().toInt(), receivers);
    EXPECT_EQ(Shown(map), stored);

    // Showing receiver 1 on the map switches it to single-receiver mode, confirmed by the checked
    // button; the click turns that mode off.
    window.Plots().ShowTransponderOnMap(1);
    ASSERT_TRUE(map.SingleRxBtn->isChecked());
    map.SingleRxBtn->click();
    EXPECT_EQ(map.NumVisNodes->text().toInt(), receivers);
    EXPECT_EQ(Shown(map), stored);
    SaveScreenshot(map, "network-map-counters-single-off.png");
}

// Yes to removing the observations of every data file: the removal is told with what went,
// and the map left open shows the project as it now is.
TEST_F(MapCountersTest, RemovingEveryDataFileIsToldAndTheMapShowsIt)
{
    Press(window, "PlotBtn");
    WaitIdle(window);
    ASSERT_TRUE(window.networkPlot);
    TNetworkPlot& map = *window.networkPlot;
    ASSERT_GT(map.NumGoodObs->text().toInt(), 0);
    DBManager before(window.mainParms);
    // The totals are taken before the removal so the message can be checked for the same numbers.
    const int observations = before.GetDatabase()->GetConnection()->ExecuteScalar("select count(*) from fb");
    const int files = static_cast<int>(window.mainParms.Fb_Files.size());

    // The removal itself comes with the next Plot press, once the scripted Yes answers its
    // question. Clearing the messages first means only those from then on are searched.
    Child<QPushButton>(window, "XExAllBtn")->click();
    messages.Clear();
    messages.ScriptAnswers({App::IDYES});
    Press(window, "PlotBtn");
    WaitIdle(window);
    EXPECT_EQ(StoredCounts(window.mainParms), (map_obs_counts_struct{0, 0}));
    // One file gives "data file" and three give "data files"; the receiver count is the number of
    // transponders removed.
    const std::string told = "Removed from the project database: the observations of " + std::to_string(files) +
                             " data file" + (files == 1 ? "" : "s") + " read before, and with them " +
                             std::to_string(survey->ReceiverCount()) + " transponders";
    bool found = false;
    for (const std::string& text : messages.Texts()) {
        // rfind at position 0 matches only messages that begin with the expected text.
        if (text.rfind(told, 0) != 0)
            continue;
        found = true;
        EXPECT_NE(text.find("(" + std::to_string(observations) + " observations in all)"), std::string::npos) << text;
        EXPECT_NE(text.find("The project now holds no transponder and no observation."), std::string::npos) << text;
    }
    EXPECT_TRUE(found) << Utils::JoinLines(messages.Texts());
    // The map left open is refreshed to zero nodes and zero observations.
    EXPECT_EQ(map.NumVisNodes->text(), QStringLiteral("0"));
    EXPECT_EQ(map.NumGoodObs->text(), QStringLiteral("0"));
    EXPECT_EQ(map.NumBadObs->text(), QStringLiteral("0"));
}

}  // namespace

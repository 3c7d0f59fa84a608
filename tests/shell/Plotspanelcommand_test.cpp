// The Plot command on a generated project put into the file pages: the changed input
// files read, then the network map on the first transponder.
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <string>

#include "Windowcontrols.h"
#include "Sessionwait.h"
#include "Surveygen.h"
#include "network/NetworkForm.h"
#include "shell/Fbmainform.h"
#include "shell/Filelistitems.h"
#include "Surveypages.h"
#include "support/Recordingmessageservice.h"
#include "support/Screenshots.h"
#include "support/Testutils.h"

using namespace TestSupport;

namespace {

// Writes a small generated survey to a temporary folder and keeps its project parameters for the
// main window's pages. Members are built in declaration order: dir exists before written writes
// into it, and survey is filled before either helper reads it. Reordering the fields would break
// the constructor.
class PlotCommand : public ::testing::Test {
protected:
    PlotCommand() : survey(TestSupport::SmallSurveySpec()), written(SurveyGen::WriteSurveyProject(survey, dir.Path()))
    {
        parms = SurveyGen::SurveyProjectParms(survey, dir.Path());
        parms.Network_Wp.Left = -99;  // docked at the right, design size
    }

    // Loads the kept parameters and the written project file into the window's pages, as a person
    // would before pressing Plot.
    void PutIntoPages(TFBMain& window) { TestSupport::PutIntoPages(window, parms, written.projectFile.string()); }

    TempDir dir;
    SurveyGen::Survey survey;
    SurveyGen::written_survey_struct written;
    tessor_parms_struct parms;
};

}  // namespace

TEST_F(PlotCommand, ReadsTheInputsAndOpensTheMapOnTheFirstTransponder)
{
    ScopedRecordingMessageService messages;
    TFBMain window;
    PutIntoPages(window);

    // The test waits for the window to become idle before checking what Plot read and opened.
    Child<QPushButton>(window, "PlotBtn")->click();
    TestSupport::WaitIdle(window);
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
    ASSERT_EQ(static_cast<int>(window.receivers.size()), survey.ReceiverCount());
    EXPECT_EQ(Child<QTableView>(window, "TransponderList")->model()->rowCount(), survey.ReceiverCount());
    ASSERT_TRUE(window.networkPlot);
    EXPECT_TRUE(window.networkPlot->isVisible());
    // The map opens on the first transponder, row 0, with every receiver and source copied into
    // its scene.
    EXPECT_EQ(window.currentRow, 0);
    EXPECT_EQ(window.networkPlot->Scene().receivers.size(), window.receivers.size());
    EXPECT_EQ(window.networkPlot->Scene().sources.size(), window.sources.size());
    SaveScreenshot(*window.networkPlot, "main-plot-command.png");

    // Nothing changed: nothing read again, the same map, zoomed to every receiver again
    // although it was disabled while the files were compared.
    TNetworkPlot* map = window.networkPlot;
    // The first pass checks the state left by the first click. The second clicks Plot again and
    // expects the same map object, not in single-receiver mode, with every receiver visible and
    // inside the map's east range.
    for (const char* plot : {"first", "again"}) {
        SCOPED_TRACE(plot);
        if (std::string(plot) == "again") {
            Child<QPushButton>(window, "PlotBtn")->click();
            TestSupport::WaitIdle(window);
        }
        EXPECT_EQ(window.networkPlot, map);
        EXPECT_EQ(static_cast<int>(window.receivers.size()), survey.ReceiverCount());
        EXPECT_FALSE(map->SingleRxBtn->isChecked());
        EXPECT_EQ(map->Content().visibleReceivers, survey.ReceiverCount());
        EXPECT_EQ(map->NumVisNodes->text().toInt(), survey.ReceiverCount());
        for (const receiver_struct& r : window.receivers) {
            EXPECT_LE(map->Geometry().MinE, r.compute.E);
            EXPECT_GE(map->Geometry().MaxE, r.compute.E);
        }
    }
    SaveScreenshot(*window.networkPlot, "main-plot-command-again.png");
}

TEST_F(PlotCommand, AProjectDatabaseThatCannotBeUsedOpensNoMap)
{
    ScopedRecordingMessageService messages;
    TFBMain window;
    // The database folder is taken by a file.
    parms.Db_Folder = (dir.Path() / "taken").string();
    WriteFile(dir.Path() / "taken", "not a folder");
    PutIntoPages(window);

    Child<QPushButton>(window, "PlotBtn")->click();
    TestSupport::WaitIdle(window);
    // Plot then opens no map, and the last message is an error.
    EXPECT_FALSE(window.networkPlot);
    ASSERT_FALSE(messages.Messages().empty());
    EXPECT_EQ(messages.Messages().back().kind, App::MessageKind::Error);
}

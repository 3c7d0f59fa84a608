// Start on a project database another program is writing: the window keeps answering
// while it waits, takes no input meant for the lists, and then says who holds the
// database; no run starts and nothing is stored.
#include <QApplication>
#include <QElapsedTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "Windowcontrols.h"
#include "Sessionwait.h"
#include "Surveygen.h"
#include "Surveypages.h"
#include "database/Dbmanager.h"
#include "framework/db/Busywait.h"
#include "framework/gui/Messageboxes.h"
#include "model/Tessorprojectmanager.h"
#include "shell/Fbmainform.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"
#include "support/Writingprocess.h"

namespace {

using namespace SurveyGen;
using Clock = std::chrono::steady_clock;

TEST(BusyDatabaseWindow, StartWaitsWithTheWindowAnsweringThenNamesTheProgram)
{
    TestSupport::TempDir dir;
    TestSupport::ScopedRecordingMessageService boxes;
    survey_spec_struct spec = TestSupport::SmallSurveySpec();
    spec.name = "Busy";
    spec.kinds = ObservationKinds::Picks;
    const written_survey_struct written = WriteSurveyProject(Survey(spec), dir.Path());
    tessor_parms_struct parms;
    double version = 0.0;
    ASSERT_TRUE(LoadProjectFile(written.projectFile.string(), version, parms));
    parms.Project_Name = spec.name;

    {
        TFBMain window;
        window.rmdParms = parms;
        TestSupport::PutIntoPages(window, parms, written.projectFile.string());
        ASSERT_TRUE(TestSupport::ImportNow(window));
        Child<QLineEdit>(window, "OutputFolder")->setText(QString::fromStdString(parms.Output_Folder));
        window.RefreshTransponderList();
        window.show();
        // Shown and painted first: what is measured is the wait, not the first paint.
        QElapsedTimer shown;
        shown.start();
        while (shown.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const std::string database = DBManager::DatabasePath(parms);
        const std::size_t boxesBefore = boxes.Texts().size();

        DB::BusyTimeoutMilliseconds = 1500;
        TestSupport::WritingProcess other(database, 30000);
        ASSERT_TRUE(other.Locked());
        // A timer that should keep firing while Start waits, and a click on Start in
        // the middle that must not start a second Start.
        int ticksDuringWait = 0;
        const Clock::time_point start = Clock::now();
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!window.session.IsIdle())
                ++ticksDuringWait;
        });
        timer.start(10);
        int clicksDuringWait = 0;
        QTimer::singleShot(500, [&] {
            if (!window.session.IsIdle())
                ++clicksDuringWait;
            const QPoint centre = Child<QPushButton>(window, "StartBtn")->rect().center();
            QMouseEvent press(QEvent::MouseButtonPress, centre, Child<QPushButton>(window, "StartBtn")->mapToGlobal(centre), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, centre, Child<QPushButton>(window, "StartBtn")->mapToGlobal(centre),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(Child<QPushButton>(window, "StartBtn"), &press);
            QApplication::sendEvent(Child<QPushButton>(window, "StartBtn"), &release);
        });
        Child<QPushButton>(window, "StartBtn")->click();
        ASSERT_TRUE(TestSupport::WaitIdle(window));
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        timer.stop();
        DB::BusyTimeoutMilliseconds = 60000;

        EXPECT_EQ(window.computeThread, nullptr);
        EXPECT_EQ(clicksDuringWait, 1);
        EXPECT_GE(elapsed, 1500.0);
        // The window's events ran while Start waited: its timers fired and the click
        // came through, without starting anything. How long the window goes without its
        // events is the window-gaps benchmark's to measure.
        EXPECT_GE(ticksDuringWait, 10);

        const std::vector<std::string> texts = boxes.Texts();
        ASSERT_EQ(texts.size(), boxesBefore + 1);  // one message, from one Start
        const std::string& text = texts.back();
        EXPECT_EQ(text.rfind("The project database is in use by another program (", 0), 0u) << text;
        EXPECT_NE(text.find("process " + std::to_string(other.Pid()) + ")"), std::string::npos) << text;
        EXPECT_NE(text.find(database), std::string::npos) << text;
        EXPECT_NE(text.find("; nothing was changed."), std::string::npos) << text;
        EXPECT_TRUE(Child<QToolBar>(window, "ToolBar")->isEnabled());
        window.modified = false;
        window.close();
    }
}

}  // namespace

#include <QCoreApplication>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTextEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "Windowcontrols.h"
#include "framework/gui/Logviewform.h"
#include "Sessionwait.h"
#include "Surveypages.h"
#include "support/Testutils.h"
#include "shell/Fbmainform.h"
#include "shell/Importjob.h"
#include "support/Recordingmessageservice.h"

TEST(TFBMainImportHost, StatusProgressBusyAndWarnings)
{
    TestSupport::TempDir dir;
    TFBMain window;
    TestSupport::OpenAsProject(window, (dir / "survey.fbp").string());
    window.SetStatusText("Reading sources");
    EXPECT_EQ(window.GetStatusText(), "Reading sources");

    EXPECT_TRUE(window.ReportProgress(5, 10));
    EXPECT_TRUE(window.ReportProgress(std::int64_t{3} << 40, std::int64_t{4} << 40));  // beyond int
    window.closing = true;
    EXPECT_FALSE(window.ReportProgress(6, 10));
    EXPECT_TRUE(window.IsClosing());
    window.closing = false;

    window.SetImportBusy(true);
    EXPECT_FALSE(Child<QToolBar>(window, "ToolBar")->isEnabled());
    EXPECT_FALSE(Child<QMenu>(window, "MainMenuFileMenu")->isEnabled());
    window.SetImportBusy(false);
    EXPECT_TRUE(Child<QToolBar>(window, "ToolBar")->isEnabled());
    EXPECT_TRUE(Child<QMenu>(window, "MainMenuFileMenu")->isEnabled());

    window.ShowLogWindow("Warnings", {"first", "second"});
    ASSERT_TRUE(window.importLogView);
    EXPECT_EQ(window.importLogView->windowTitle(), QStringLiteral("Warnings"));
    EXPECT_TRUE(window.importLogView->isVisible());
    EXPECT_FALSE(window.importLogView->isModal());
}

// A warning longer than the window is wrapped at its words: nothing needs sideways scrolling.
TEST(TFBMainImportHost, TheWarningsWindowWrapsLongLinesAtItsDefaultSize)
{
    TestSupport::TempDir dir;
    TFBMain window;
    TestSupport::OpenAsProject(window, (dir / "survey.fbp").string());
    std::string longLine = "File: /surveys/north/Data/line1001_with_a_long_name.fb line 12 -";
    while (longLine.size() < 220)
        longLine += " the shot time cannot be a time of day";
    window.ShowLogWindow("Warnings", {"first", longLine});
    ASSERT_TRUE(window.importLogView);
    QCoreApplication::processEvents();
    QTextEdit* log = window.importLogView->MainLog;
    EXPECT_GT(QFontMetrics(log->font()).horizontalAdvance(QString::fromStdString(longLine)), log->viewport()->width());
    EXPECT_EQ(log->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(log->horizontalScrollBar()->isVisible());
    EXPECT_EQ(log->toPlainText().toStdString(), "first\n" + longLine);
    window.importLogView->close();
}

// While long work runs on the worker the window answers: page tabs switch, commands are
// refused with a box, and Escape asks to stop; a yes stops every pass of the work.
TEST(TFBMainImportHost, WorkTakesTabsRefusesCommandsAndEscapeAsksToStop)
{
    TestSupport::ScopedRecordingMessageService boxes;
    TestSupport::TempDir dir;
    TFBMain window;
    TestSupport::OpenAsProject(window, (dir / "survey.fbp").string());
    window.resize(1200, 800);
    window.show();
    QCoreApplication::processEvents();
    std::atomic<bool> release{false};
    std::atomic<bool> stopSeen{false};
    ASSERT_TRUE(window.RunImport(
        Gui::SessionState::Importing,
        [&](ImportJob& job) {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            stopSeen = !job.ReportProgress(1, 10);
            return true;
        },
        nullptr));
    EXPECT_FALSE(Child<QToolBar>(window, "ToolBar")->isEnabled());
    EXPECT_FALSE(Child<QMenu>(window, "MainMenuFileMenu")->isEnabled());

    QTabWidget* pages = Child<QTabWidget>(window, "PageControl");
    pages->setCurrentIndex(0);
    QTabBar* tabs = pages->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(2).center());
    EXPECT_EQ(pages->currentIndex(), 2);
    Child<QPushButton>(window, "FBFileFormatBtn")->click();
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "Data Format disabled while input files are read");

    boxes.ScriptAnswers({App::IDNO, App::IDYES});
    QTest::keyClick(Child<QTableView>(window, "TransponderList"), Qt::Key_Escape);
    EXPECT_FALSE(window.IsClosing());
    QTest::keyClick(pages, Qt::Key_Escape);
    ASSERT_EQ(boxes.Texts().size(), 3u);
    EXPECT_EQ(boxes.Texts()[2], "Stop reading transponders?");
    EXPECT_TRUE(window.IsClosing());
    release = true;
    ASSERT_TRUE(TestSupport::WaitIdle(window));
    EXPECT_TRUE(stopSeen);
    EXPECT_TRUE(Child<QToolBar>(window, "ToolBar")->isEnabled());
    EXPECT_TRUE(Child<QMenu>(window, "MainMenuFileMenu")->isEnabled());
}

// Reports in quick succession and then a quiet while (a step that stores what was read):
// the bar shows the last of them, not the first, and a bar the work left goes when it ends.
TEST(TFBMainImportHost, TheBarShowsTheLatestProgressWhileTheWorkIsQuiet)
{
    TFBMain window;
    window.resize(1200, 800);
    window.show();
    QCoreApplication::processEvents();
    std::atomic<bool> release{false};
    ASSERT_TRUE(window.RunImport(
        Gui::SessionState::Importing,
        [&](ImportJob& job) {
            for (int done = 1; done <= 9; ++done)
                job.ReportProgress(done, 10);
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return true;
        },
        nullptr));
    QProgressBar* bar = nullptr;
    EXPECT_TRUE(TestSupport::PumpUntil(
        [&] {
            bar = window.findChild<QProgressBar*>(QStringLiteral("ImportProgress"));
            return bar && bar->value() == 900;
        },
        5000))
        << (bar ? bar->value() : -1);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    release = true;
    ASSERT_TRUE(TestSupport::WaitIdle(window));
    // A look the bar had asked for meanwhile changes nothing: timers fire in the order they
    // fall due, so one started now for longer comes after it, however busy the machine.
    bool lookPassed = false;
    QTimer::singleShot(ImportJob::ProgressInterval * 2, &window, [&] { lookPassed = true; });
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return lookPassed; }));
    EXPECT_FALSE(bar->isVisible());
}

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <thread>

#include "Windowcontrols.h"
#include "framework/app/Responsiveness.h"
#include "framework/gui/Logviewform.h"
#include "framework/gui/Responsivewindow.h"
#include "shell/Fbmainform.h"
#include "support/Recordingmessageservice.h"

TEST(TFBMainImportHost, StatusProgressBusyAndWarnings)
{
    TFBMain window;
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
    EXPECT_FALSE(window.idle);
    window.SetImportBusy(false);
    EXPECT_TRUE(Child<QToolBar>(window, "ToolBar")->isEnabled());
    EXPECT_TRUE(Child<QMenu>(window, "MainMenuFileMenu")->isEnabled());
    EXPECT_TRUE(window.idle);

    window.ShowLogWindow("Warnings", {"first", "second"});
    ASSERT_TRUE(window.importLogView);
    EXPECT_EQ(window.importLogView->windowTitle(), QStringLiteral("Warnings"));
    EXPECT_TRUE(window.importLogView->isVisible());
    EXPECT_FALSE(window.importLogView->isModal());
}

// During an import the window repaints and answers, but only page tabs and scroll bars
// take input; Escape asks to stop reading, and a yes stops every pass.
TEST(TFBMainImportHost, ImportTakesOnlyTabsAndEscapeWhichAsksToStop)
{
    TestSupport::ScopedRecordingMessageService boxes;
    TFBMain window;
    window.resize(1200, 800);
    window.show();
    QCoreApplication::processEvents();
    QTabBar* tabs = Child<QTabWidget>(window, "PageControl")->tabBar();
    ASSERT_GT(tabs->count(), 1);
    Child<QTabWidget>(window, "PageControl")->setCurrentIndex(0);
    QPushButton* button = Child<QPushButton>(window, "FBFileFormatBtn");
    ASSERT_NE(button, nullptr);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    const auto click = [](QWidget* widget, QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        QCoreApplication::sendEvent(widget, &release);
    };

    window.SetImportBusy(true);
    Child<QTabWidget>(window, "PageControl")->setCurrentWidget(Child<QWidget>(window, "FBPage"));
    click(button, button->rect().center());
    EXPECT_EQ(clicks, 0);
    click(tabs, tabs->tabRect(0).center());
    EXPECT_EQ(Child<QTabWidget>(window, "PageControl")->currentIndex(), 0);

    boxes.ScriptAnswers({App::IDNO, App::IDYES});
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(Child<QTableView>(window, "TransponderList"), &escape);
    EXPECT_TRUE(window.ReportProgress(1, 10));
    QCoreApplication::sendEvent(Child<QTableView>(window, "TransponderList"), &escape);
    ASSERT_EQ(boxes.Texts().size(), 2u);
    EXPECT_EQ(boxes.Texts()[1], "Stop reading transponders?");
    EXPECT_TRUE(window.IsClosing());
    EXPECT_FALSE(window.ReportProgress(2, 10));
    window.SetImportBusy(false);

    window.stopReadingRequested = false;
    Child<QTabWidget>(window, "PageControl")->setCurrentWidget(Child<QWidget>(window, "FBPage"));
    click(button, button->rect().center());
    EXPECT_EQ(clicks, 1);
}

// A long pass on the window thread runs the window's events once the gap has passed.
TEST(ResponsivenessHook, RunsPendingEventsOnTheWindowThreadOnly)
{
    Gui::InstallResponsivenessHook();
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    QThread::msleep(Gui::MaxEventGapMs + 10);
    std::thread([] { App::KeepResponsive(); }).join();
    EXPECT_FALSE(ran);
    App::KeepResponsive();
    EXPECT_TRUE(ran);
    App::SetResponsivenessHook(nullptr);
}

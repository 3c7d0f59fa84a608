// The main window's update check against an update site on loopback.
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

#include "Windowcontrols.h"
#include "Sessionwait.h"
#include "framework/app/Inisettings.h"
#include "framework/gui/Loopbackhttps.h"
#include "framework/gui/Updatecheckrunner.h"
#include "framework/utils/Datetimeutils.h"
#include "shell/Fbmainform.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

using TestSupport::LoopbackHttpsServer;
using TestSupport::LoopbackResponse;

namespace {

// Pumps Qt events, blocking up to 20 ms per pass for new ones, until the condition holds or
// limitMs passes. It returns the condition's final value, so a condition met right at the limit
// still counts as success.
bool WaitFor(const std::function<bool()>& condition, int limitMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return condition();
}

// One minute as a fraction of a day, since a day has 1440 minutes. It serves as the tolerance when
// comparing stored check times with now.
constexpr double Minute = 1.0 / 1440;

// A started main window whose settings hold the given schedule and whose update check
// talks to a loopback site that knows no update (the code server answers 404).
struct UpdatingWindow {
    UpdatingWindow(int frequency, double lastCheck)
    {
        {
            App::IniSettings file(settingsFile);
            file.WriteInteger("APPLICATION", "UpdateCheckFrequency", frequency);
            file.WriteDateTime("APPLICATION", "LastUpdateCheck", lastCheck);
        }
        // Every request is answered 404, so a check never finds an update. The server records each
        // request for the assertions below.
        server.SetHandler([](const QByteArray&, const QByteArray&) { return LoopbackResponse{404}; });
        window = std::make_unique<TFBMain>();
        const Gui::UpdateEndpoints endpoints = server.Endpoints();
        // The endpoints are copied into the lambda and set before StartUp, so even the start-up
        // check talks to the loopback server.
        window->UpdateCheck().SetEndpoints([endpoints] { return endpoints; });
        window->StartUp({}, work.Path().string(), settingsFile);
        TestSupport::WaitIdle(*window);
    }
    double StoredLastCheck() const
    {
        return App::IniSettings(settingsFile, true).ReadDateTime("APPLICATION", "LastUpdateCheck", 0.0);
    }

    // Members are initialised in declaration order: work must precede settingsFile, which is built
    // from its path. In reverse order, window is destroyed before server and work.
    TestSupport::TempDir work;
    std::string settingsFile = (work / "tessor.ini").string();
    LoopbackHttpsServer server;
    std::unique_ptr<TFBMain> window;
};

TEST(TFBMainUpdateCheck, StartUpTimerChecksOnceByTheSchedule)
{
    const double longAgo = Utils::NowDateTime() - 40;
    // Both schedules store the check time as now once the start-up timer has fired. Only the due
    // case (monthly, last check 40 days back) sends HEAD /ping.
    for (const bool due : {true, false}) {
        TestSupport::ScopedRecordingMessageService boxes;
        UpdatingWindow w(due ? App::UpdateCheckMonthly : App::UpdateCheckNever, longAgo);
        ASSERT_TRUE(Child<QTimer>(*w.window, "StartupTimer")->isActive());
        ASSERT_TRUE(WaitFor([&] { return !Child<QTimer>(*w.window, "StartupTimer")->isActive(); }));
        EXPECT_NEAR(w.StoredLastCheck(), Utils::NowDateTime(), Minute) << due;
        ASSERT_TRUE(WaitFor([&] { return !w.window->UpdateCheck().IsChecking(); }));
        EXPECT_EQ(w.server.Requests(), due ? QList<QByteArray>{"HEAD /ping"} : QList<QByteArray>{}) << due;
        // The automatic check tells nothing when no update is found.
        EXPECT_TRUE(boxes.Texts().empty()) << due;
        // The timer ran once.
        WaitFor([] { return false; }, 50);
        EXPECT_EQ(w.server.Requests().size(), due ? 1 : 0);
    }
}

TEST(TFBMainUpdateCheck, HelpMenuChecksNowAndStoresTheTime)
{
    TestSupport::ScopedRecordingMessageService boxes;
    // With a never schedule the start-up timer sends nothing, so the single request comes from the
    // menu item alone.
    UpdatingWindow w(App::UpdateCheckNever, Utils::NowDateTime() - 100);
    ASSERT_TRUE(WaitFor([&] { return !Child<QTimer>(*w.window, "StartupTimer")->isActive(); }));
    QAction* item = nullptr;
    for (QAction* action : Child<QMenu>(*w.window, "MainMenuHelpMenu")->actions()) {
        if (action->text() == "Check For Updates")
            item = action;
    }
    ASSERT_NE(item, nullptr);
    // The time is stored at once, as the next line checks, while the request finishes
    // asynchronously. Unlike the automatic check, this one reports the 404 in a message box.
    item->trigger();
    EXPECT_NEAR(w.StoredLastCheck(), Utils::NowDateTime(), Minute);
    ASSERT_TRUE(WaitFor([&] { return !w.window->UpdateCheck().IsChecking(); }));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Unable to check for updates: the update server " +
                                                      w.server.Endpoints().serverAddress + " answered 404."});
    EXPECT_EQ(w.server.Requests(), QList<QByteArray>{"HEAD /ping"});
}

}  // namespace

/*
 * Drives the update check runner against a loopback HTTPS server, with a settings file in a
 * temporary folder. Fixture writes the check frequency and last-check time and points the runner
 * at the server's endpoints; Stored reopens the file with a second reader, so the tests see what
 * reached disk, not what the Settings object holds. Scripted message-box answers and the recorded
 * box texts show what the person would be asked or told. Checks finish asynchronously, so each
 * test pumps the event loop until IsChecking turns false.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include "Loopbackhttps.h"
#include "framework/gui/Updatecheckrunner.h"
#include "framework/utils/Datetimeutils.h"
#include "framework/app/Inisettings.h"
#include "model/Settings.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

using TestSupport::LoopbackHttpsServer;
using TestSupport::LoopbackResponse;

namespace {

// Events are waited for in 20 ms slices, and the condition is tested once more at the end, so one
// met just as the limit passes still counts.
bool WaitFor(const std::function<bool()>& condition, int limitMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return condition();
}

// A site whose code server answers with the given status and whose control file offers 6.12.
void ServeSite(LoopbackHttpsServer& server, int pingStatus)
{
    // /ping answers the probe with the given status, the control file names version 6.12 and one
    // file whose digest field is 64 hex characters, and every other path gets 404.
    server.SetHandler([pingStatus](const QByteArray&, const QByteArray& path) -> LoopbackResponse {
        if (path == "/ping")
            return {pingStatus};
        if (path == "/media/software/tessor/Tessor.inf")
            return {200, "[Update]\nVersion=6.12\n[File_0]\nName=setup.bin\nSize=1\nSha256=" + QByteArray(64, 'a')};
        return {404};
    });
}

struct Fixture {
    Fixture(int frequency, double lastCheck)
    {
        settings.SetUpdateCheckFrequency(frequency);
        settings.SetLastUpdateCheck(lastCheck);
        const Gui::UpdateEndpoints endpoints = server.Endpoints();
        // The runner asks a callable for its endpoints; returning this copy keeps every check on
        // the loopback server.
        runner.SetEndpoints([endpoints] { return endpoints; });
    }
    // What the file holds now, read by a second, read-only reader.
    std::pair<int, double> Stored() const
    {
        App::IniSettings file(settingsPath, true);
        return {file.ReadInteger("APPLICATION", "UpdateCheckFrequency", -1),
                file.ReadDateTime("APPLICATION", "LastUpdateCheck", 0.0)};
    }

    TestSupport::TempDir dir;
    std::string settingsPath = (dir.Path() / "tessor.ini").string();
    App::Settings settings{settingsPath};
    LoopbackHttpsServer server;
    QWidget owner;
    Gui::UpdateCheckRunner runner{&owner};
};

// Date-time values count days, so one minute is 1/1440 of a day, and the NowDateTime() - 40 below
// is forty days back.
constexpr double Minute = 1.0 / 1440;

TEST(UpdateCheckRunner, AutomaticCheckStoresTheScheduleAndChecksOnlyWhenDue)
{
    const double longAgo = Utils::NowDateTime() - 40;
    struct Case {
        int frequency;
        bool due;
    };
    // Only UpdateCheckMonthly is expected to be due with a check forty days old; the other
    // frequencies must still be stored unchanged.
    for (const Case& c : {Case{App::UpdateCheckNever, false}, Case{7, false}, Case{App::UpdateCheckMonthly, true}}) {
        TestSupport::ScopedRecordingMessageService boxes;
        // IDNO is the scripted answer to the new-version question a due check asks.
        boxes.ScriptAnswers({App::IDNO});
        Fixture f(c.frequency, longAgo);
        ServeSite(f.server, 200);
        f.runner.CheckAutomatically(f.settings);
        const auto [frequency, lastCheck] = f.Stored();
        EXPECT_EQ(frequency, c.frequency);
        EXPECT_NEAR(lastCheck, Utils::NowDateTime(), Minute) << "the last check moves to now, due or not";
        // Read right after the call, IsChecking is true only while a due check is in flight, which
        // shows the check runs asynchronously.
        EXPECT_EQ(f.runner.IsChecking(), c.due);
        ASSERT_TRUE(WaitFor([&] { return !f.runner.IsChecking(); }));
        EXPECT_EQ(f.server.Requests().isEmpty(), !c.due) << c.frequency;
        EXPECT_EQ(boxes.Texts(), c.due ? std::vector<std::string>{"There is a new version available, would you like to see what's new?"}
                                       : std::vector<std::string>{});
    }
}

TEST(UpdateCheckRunner, ManualCheckStoresTheTimeEvenWhenNothingAnswers)
{
    TestSupport::ScopedRecordingMessageService boxes;
    // A manual check runs although the frequency is Never; it stamps the time and leaves the
    // frequency as stored.
    Fixture f(App::UpdateCheckNever, Utils::NowDateTime() - 100);
    ServeSite(f.server, 404);
    f.runner.CheckNow(f.settings);
    EXPECT_NEAR(f.Stored().second, Utils::NowDateTime(), Minute);
    EXPECT_EQ(f.Stored().first, App::UpdateCheckNever);
    ASSERT_TRUE(WaitFor([&] { return !f.runner.IsChecking(); }));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Unable to check for updates: the update server " +
                                                      f.server.Endpoints().serverAddress + " answered 404."});
    // Only the probe went out: after /ping answered 404 the control file was never requested.
    EXPECT_EQ(f.server.Requests(), QList<QByteArray>{"HEAD /ping"});
}

TEST(UpdateCheckRunner, AddressesComeFromTheGivenSettings)
{
    TestSupport::ScopedRecordingMessageService boxes;
    TestSupport::TempDir dir;
    const std::string path = (dir.Path() / "tessor.ini").string();
    // This runner has no SetEndpoints, so the address comes from the settings passed to CheckNow,
    // and an http address is refused with a message.
    TestSupport::WriteFile(path, "[APPLICATION]\r\nUpdateServerAddress=http://127.0.0.1:1/ping\r\n");
    App::Settings settings(path);
    QWidget owner;
    Gui::UpdateCheckRunner runner(&owner);
    runner.CheckNow(settings);
    ASSERT_TRUE(WaitFor([&] { return !runner.IsChecking(); }));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                                 "The update address \"http://127.0.0.1:1/ping\" was refused: only https addresses are used."});
}

TEST(UpdateCheckRunner, ANewCheckReplacesARunningOne)
{
    TestSupport::ScopedRecordingMessageService boxes;
    Fixture f(App::UpdateCheckAlways, Utils::NowDateTime());
    // The fourth field true keeps the server silent, so the automatic check stays running.
    f.server.SetHandler([](const QByteArray&, const QByteArray&) { return LoopbackResponse{200, {}, {}, true}; });
    f.runner.CheckAutomatically(f.settings);
    // Waiting for the silent server to log the automatic check's request makes sure the manual
    // check below meets one already running.
    ASSERT_TRUE(WaitFor([&] { return !f.server.Requests().isEmpty(); }));
    ServeSite(f.server, 404);
    f.runner.CheckNow(f.settings);
    ASSERT_TRUE(WaitFor([&] { return !f.runner.IsChecking(); }));
    // The silent first check went with its manager; only the manual one told its answer.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Unable to check for updates: the update server " +
                                                      f.server.Endpoints().serverAddress + " answered 404."});
}

}  // namespace

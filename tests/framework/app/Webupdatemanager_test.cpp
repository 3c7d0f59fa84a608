/*
 * Drives WebUpdateManager with a fake window whose calls are recorded in a state struct owned by
 * the test, and whose completion callback is held there until the test delivers the answer.
 * Message boxes go to a recording service that is scripted with the button each box returns. The
 * tests cover which boxes a manual or an automatic check shows, how the schedule decides an
 * automatic check and always moves its last-check time, and whether destroying the manager frees
 * the window or hands it to the user.
 */
#include <gtest/gtest.h>

#include "framework/app/Webupdatemanager.h"
#include "framework/utils/Datetimeutils.h"
#include "support/Recordingmessageservice.h"

using namespace App;

namespace {

// The window's side: answers held until the test delivers them, as the network would.
struct FakeWindowState {
    // Set by CheckForNewVersion; calling it delivers the check's result as the network would.
    std::function<void(const VersionCheckResult&)> pending;
    int checks = 0;
    int shown = 0;
    bool updating = false;
    bool leftToUser = false;
    bool windowFreed = false;
    bool destroyed = false;
};

class FakeWindow : public UpdateWindow {
public:
    explicit FakeWindow(FakeWindowState& state) : state_(state) {}
    ~FakeWindow() override
    {
        state_.destroyed = true;
        // True only when the window is destroyed without LeaveToUser having been called first.
        state_.windowFreed = !state_.leftToUser;
    }
    void CheckForNewVersion(std::function<void(const VersionCheckResult&)> done) override
    {
        ++state_.checks;
        state_.pending = std::move(done);
    }
    void ShowModal() override { ++state_.shown; }
    bool IsUpdating() const override { return state_.updating; }
    void LeaveToUser() override { state_.leftToUser = true; }

private:
    // The state is owned by the test and must outlive the window the manager holds.
    FakeWindowState& state_;
};

// Each window it makes shares the one state; when productSeen is given it records the product name
// the manager passes in.
WebUpdateManager::WindowFactory FactoryFor(FakeWindowState& state, std::string* productSeen = nullptr)
{
    return [&state, productSeen](const std::string& product) {
        if (productSeen)
            *productSeen = product;
        return std::make_unique<FakeWindow>(state);
    };
}

const char* const Question = "There is a new version available, would you like to see what's new?";
const char* const NoUpdates = "There are no updates available at the moment.";

TEST(WebUpdateManager, AnswersAndBoxesOfManualAndAutomaticChecks)
{
    struct Case {
        const char* what;
        bool report;
        VersionCheckResult result;
        int answer;
        std::vector<std::string> texts;
        int shown;
    };
    // The third result field is an error text: a manual check prefixes it with "Unable to check
    // for updates: ", and an automatic check shows nothing at all. A new version asks the question
    // in both, and only a Yes shows the window.
    const Case cases[] = {
        {"new, Yes", true, {true, "", ""}, IDYES, {Question}, 1},
        {"new, No", false, {true, "", ""}, IDNO, {Question}, 0},
        {"none, manual", true, {false, "", ""}, IDOK, {NoUpdates}, 0},
        {"none, automatic", false, {false, "", ""}, IDOK, {}, 0},
        {"refused, manual", true, {false, "Only https addresses are used.", ""}, IDOK, {"Only https addresses are used."}, 0},
        {"refused, automatic", false, {false, "Only https addresses are used.", ""}, IDOK, {}, 0},
        {"unreachable, manual", true, {false, "", "the update server https://x/ping could not be reached (Host not found)."}, IDOK,
         {"Unable to check for updates: the update server https://x/ping could not be reached (Host not found)."}, 0},
        {"unreachable, automatic", false, {false, "", "the update server https://x/ping answered 404."}, IDOK, {}, 0},
    };
    for (const Case& c : cases) {
        TestSupport::ScopedRecordingMessageService boxes;
        boxes.ScriptAnswers({c.answer});
        FakeWindowState state;
        std::string product;
        WebUpdateManager manager("Tessor", FactoryFor(state, &product));
        EXPECT_EQ(product, "Tessor");
        int finished = 0;
        // Must run exactly once per check, whatever the answer.
        manager.SetFinishedHandler([&] { ++finished; });
        manager.CheckForUpdates(c.report);
        EXPECT_TRUE(manager.IsChecking()) << c.what;
        EXPECT_TRUE(boxes.Texts().empty()) << c.what << ": nothing is told before the answer";
        manager.CheckForUpdates(c.report);  // a second request while one runs is ignored
        EXPECT_EQ(state.checks, 1) << c.what;
        ASSERT_TRUE(state.pending) << c.what;
        state.pending(c.result);
        EXPECT_EQ(boxes.Texts(), c.texts) << c.what;
        EXPECT_EQ(state.shown, c.shown) << c.what;
        EXPECT_EQ(finished, 1) << c.what;
        EXPECT_FALSE(manager.IsChecking()) << c.what;
        // The new-version question offers Yes and No buttons.
        if (!boxes.Messages().empty() && c.result.newVersion) {
            EXPECT_EQ(boxes.Messages()[0].buttons, MB_YESNO);
        }
        // A refusal in a manual check is shown as an error box.
        if (!c.result.refusal.empty() && c.report) {
            EXPECT_EQ(boxes.Messages()[0].kind, MessageKind::Error);
        }
    }
}

TEST(WebUpdateManager, AutomaticCheckFollowsTheScheduleAndAlwaysMovesTheLastCheck)
{
    TestSupport::ScopedRecordingMessageService boxes;
    const double now = Utils::EncodeDateTime(2026, 5, 1, 9, 0, 0, 0);
    struct Case {
        std::int32_t frequency;
        double lastCheck;
        bool checks;
    };
    // Daily is not due at one day and 23 hours but is at two; the unknown frequency 7 never
    // checks; Always checks even when the last check is now.
    const Case cases[] = {
        {UpdateCheckDaily, now - 1 - 23.0 / 24, false},
        {UpdateCheckDaily, now - 2, true},
        {7, now - 400, false},
        {UpdateCheckAlways, now, true},
    };
    for (const Case& c : cases) {
        FakeWindowState state;
        WebUpdateManager manager("Tessor", FactoryFor(state));
        UpdateCheckSchedule schedule{c.frequency, c.lastCheck};
        EXPECT_EQ(manager.CheckAutomatically(schedule, now), c.checks) << c.frequency;
        EXPECT_EQ(state.checks, c.checks ? 1 : 0) << c.frequency;
        // The last check moves to now even when no check was made.
        EXPECT_EQ(schedule.lastCheck, now) << c.frequency;
        EXPECT_EQ(schedule.frequency, c.frequency);
        // Delivers an answer to the check that was started, so it finishes.
        if (state.pending)
            state.pending({false, "", ""});
    }
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST(WebUpdateManager, WindowIsFreedUnlessAnUpdateRunsAndLateAnswersAreDropped)
{
    FakeWindowState idle;
    {
        // A manager destroyed with no update running frees its window.
        WebUpdateManager manager("Tessor", FactoryFor(idle));
    }
    EXPECT_TRUE(idle.windowFreed);
    EXPECT_FALSE(idle.leftToUser);

    FakeWindowState busy;
    busy.updating = true;
    {
        WebUpdateManager manager("Tessor", FactoryFor(busy));
        // With the window reporting an update in progress, destroying the manager calls
        // LeaveToUser instead of freeing it.
        manager.CheckNow();
    }
    // The window frees itself when the person closes it.
    EXPECT_TRUE(busy.leftToUser);
    EXPECT_FALSE(busy.windowFreed);
    TestSupport::ScopedRecordingMessageService boxes;
    busy.pending({true, "", ""});  // the manager is gone: the answer goes nowhere
    // The answer that arrives after the manager is gone shows no box.
    EXPECT_TRUE(boxes.Texts().empty());
}

}  // namespace

/*
 * Tests the web update form and the manager that drives it against a local HTTPS server serving a
 * control file, a what's-new text and one setup file. UpdateSite owns that server and the values
 * the tests change (ping status, announced version, payload, digest, stall point). Its handler
 * reads them at request time, so a test may change them between two checks on one form. Each test
 * builds a form or a manager from the site's endpoints and starts a check or download. It then
 * spins the Qt event loop through WaitFor until the asynchronous work ends, and inspects labels,
 * button states, recorded boxes, server requests and the download folder.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <filesystem>

#include "Loopbackhttps.h"
#include "framework/app/Webupdatemanager.h"
#include "framework/gui/Webupdateform.h"
#include "framework/gui/Webupdatewindow.h"
#include "support/Recordingmessageservice.h"
#include "support/Screenshots.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Testutils.h"

namespace fs = std::filesystem;
using TestSupport::LoopbackHttpsServer;
using TestSupport::LoopbackResponse;

namespace {

// Network replies reach the form only through the event loop, so waiting must process events
// rather than sleep; the result is the condition read once more, so a change during the last pass
// still counts.
bool WaitFor(const std::function<bool()>& condition, int limitMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return condition();
}

std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Exact texts the manager's boxes must show, compared whole against the recorded messages.
const char* const Question = "There is a new version available, would you like to see what's new?";
const char* const NoUpdates = "There are no updates available at the moment.";

// The maker's site on loopback: a code server, a control file for version 6.12 with one
// setup file and a what's-new text.
class UpdateSite {
public:
    UpdateSite()
    {
        // Requests to /ping get pingStatus whatever their method (the check sends HEAD); every
        // other path needs GET, and unknown paths answer 404.
        server.SetHandler([this](const QByteArray& method, const QByteArray& path) -> LoopbackResponse {
            if (path == "/ping")
                return {pingStatus};
            if (method != "GET")
                return {405};
            if (path == "/media/software/tessor/Tessor.inf")
                return {200, ControlFile()};
            if (path == "/media/software/tessor/whatsnew.txt")
                return {200, "Version: 6.12\r\n- a\r\nVersion: 6.11\r\n- b\r\nVersion: 6.10\r\n- c\r\n"};
            if (path == "/media/software/tessor/tessor-setup.bin")
                return {200, payload, {}, false, stallAfter};
            return {404};
        });
    }

    QByteArray ControlFile() const
    {
        // Size comes from the payload (300000 bytes by default); with digest empty the SHA-256 of
        // the payload is announced in hex, otherwise digest as set, so a test can announce one
        // that the download will not match.
        return "[Update]\r\nVersion=" + version + "\r\nWhatsNew=whatsnew.txt\r\n[File_0]\r\nName=tessor-setup.bin\r\nSize=" +
               QByteArray::number(payload.size()) + "\r\nSha256=" +
               (digest.isEmpty() ? QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex() : digest) +
               "\r\n";
    }

    // Each form downloads into the folder the test gives, a temporary directory, so the files left
    // after an update can be listed.
    std::unique_ptr<TWebUpdateForm> MakeForm(const fs::path& downloads)
    {
        auto form = std::make_unique<TWebUpdateForm>(nullptr, "Tessor", server.Endpoints());
        form->SetDownloadFolder(downloads);
        return form;
    }

    // Runs the form's check to its end; answers whether a newer version was found.
    static bool Check(TWebUpdateForm& form)
    {
        std::optional<App::VersionCheckResult> result;
        form.CheckForNewVersion([&](const App::VersionCheckResult& r) { result = r; });
        // The callback must not run inside CheckForNewVersion itself: the result only arrives once
        // events are processed.
        EXPECT_FALSE(result.has_value());
        EXPECT_TRUE(WaitFor([&] { return result.has_value(); }));
        return result && result->newVersion;
    }

    LoopbackHttpsServer server;
    // Status for /ping only; 0 is never served but makes a case point the server address at a port
    // with no listener.
    int pingStatus = 200;
    QByteArray version = "6.12";
    QByteArray payload = QByteArray(300000, 's');
    QByteArray digest;
    // Negative means the setup file is sent whole.
    qint64 stallAfter = -1;
};

struct ButtonStates {
    bool update, cancel, close;
    // Defaulted comparison and the stream operator below let EXPECT_EQ compare button states and
    // print them on failure.
    bool operator==(const ButtonStates&) const = default;
};

ButtonStates Buttons(const TWebUpdateForm& form)
{
    return {form.PerformUpdateButton->isEnabled(), form.CancelButton->isEnabled(), form.CloseButton->isEnabled()};
}

std::ostream& operator<<(std::ostream& out, const ButtonStates& b)
{
    return out << "update " << b.update << ", cancel " << b.cancel << ", close " << b.close;
}

// The three patterns the form moves between: idle before a newer version is known, idle with one
// known, and during a download.
constexpr ButtonStates IdleNoVersion{false, false, true};
constexpr ButtonStates IdleNewVersion{true, false, true};
constexpr ButtonStates Updating{false, true, false};

TEST(WebUpdateForm, StartsIdleWithTheRunningVersion)
{
    // The form is built with explicit endpoints and no check, so every value here is what it shows
    // before any network traffic; the control file address is the site address plus the product's
    // path.
    TWebUpdateForm form(nullptr, "Tessor", {"https://www.orvo.example", "https://www.orvo.example", 15000, {}});
    EXPECT_EQ(form.windowTitle(), "Orvo Web Update");
    EXPECT_EQ(form.ControlFileAddress(), "https://www.orvo.example/media/software/tessor/Tessor.inf");
    EXPECT_EQ(form.ProductName->text(), "Tessor");
    EXPECT_EQ(form.CurrentVersionLabel->text(), "Current Version:");
    EXPECT_EQ(form.CurrentVersion->text(), "6.10");
    EXPECT_EQ(form.NewVersionStatus->text(), "No new version is available");
    EXPECT_TRUE(form.NewVersion->text().isEmpty());
    EXPECT_EQ(form.WhatsNewLabel->text(), "What's New:");
    EXPECT_EQ(Buttons(form), IdleNoVersion);
    EXPECT_FALSE(form.IsUpdating());
    // The widgets must carry these object names: the modal runner and findChild locate them by
    // name.
    for (const char* name : {"MainPanel", "StatusPanel", "Logo", "WhatsNewPanel", "ProgressBar", "StatusBar",
                             "PerformUpdateButton", "CancelButton", "CloseButton", "NewVersion"})
        EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
}

TEST(WebUpdateForm, FileProgressOnlyForSetupFiles)
{
    TWebUpdateForm form(nullptr, "Tessor", {});
    struct Case {
        const char* name;
        qint64 position, size;
        int percent;
        const char* status;
    };
    // One form serves every case, so a case the form ignores leaves the bar and status as the
    // previous case set them. Only names containing lowercase "setup" move the bar; 512 of 2048
    // gives 25, 2047 of 2048 gives 99 (truncated, not rounded), and the status shows the file name
    // without its folder.
    const Case cases[] = {
        {"data.zip", 512, 2048, 0, ""},
        {"/tmp/x/setup.exe", 512, 2048, 25, "Downloading file: setup.exe"},
        {"Setup.exe", 2048, 2048, 25, "Downloading file: setup.exe"},  // case matters
        {"setup.exe", 10, 0, 25, "Downloading file: setup.exe"},       // no size: no move
        {"my-setup-6.12.bin", 2047, 2048, 99, "Downloading file: my-setup-6.12.bin"},
    };
    for (const Case& c : cases) {
        form.WebUpdateFileProgress(c.name, c.position, c.size);
        EXPECT_EQ(form.ProgressBar->value(), c.percent) << c.name;
        EXPECT_EQ(form.StatusBar->currentMessage(), c.status) << c.name;
    }
}

TEST(WebUpdateForm, CheckFindsTheNewVersionAndShowsWhatIsNew)
{
    TestSupport::ScopedRecordingMessageService boxes;
    UpdateSite site;
    TestSupport::TempDir downloads;
    auto form = site.MakeForm(downloads.Path());
    EXPECT_TRUE(UpdateSite::Check(*form));
    EXPECT_EQ(form->NewVersionStatus->text(), "A new version is available:");
    EXPECT_EQ(form->NewVersion->text(), "6.12");
    EXPECT_EQ(Buttons(*form), IdleNewVersion);
    EXPECT_EQ(form->WhatsNewLines(), (std::vector<std::string>{"Version: 6.12", "- a", "Version: 6.11", "- b"}));
    EXPECT_TRUE(boxes.Texts().empty());
    // A check sends exactly these three requests, in this order: ping, control file, then the
    // what's-new text.
    EXPECT_EQ(site.server.Requests(),
              (QList<QByteArray>{"HEAD /ping", "GET /media/software/tessor/Tessor.inf",
                                 "GET /media/software/tessor/whatsnew.txt"}));
    form->show();
    QApplication::processEvents();
    const QImage image = form->grab().toImage();
    EXPECT_GT(image.width(), 400);
    EXPECT_TRUE(TestSupport::SaveScreenshot(image, "webupdateform.png"));

    // The same or an older version on the site: no new version, nothing fetched beyond the control file.
    site.version = "6.10.0";
    // "6.10.0" must compare as not newer than the running 6.10.
    EXPECT_FALSE(UpdateSite::Check(*form));
    EXPECT_EQ(Buttons(*form), IdleNoVersion);
    EXPECT_TRUE(form->NewVersion->text().isEmpty());
}

TEST(WebUpdateForm, ManagerChainToTheQuestionAndTheNotices)
{
    struct Case {
        const char* what;
        int ping;
        QByteArray version;
        std::string site;  // replaces the site address when set
        bool manual;
        // "" or the end of the failure the manual check tells after "the update server <address>"
        std::string failure;
        std::vector<std::string> texts;
        App::MessageKind kind;
    };
    // A 302 from the ping still counts as reachable. Failures are only told on a manual check, as
    // the fixed prefix, the server address and the case's ending. An http site is refused before
    // any request, as an error, even on an automatic check where no box shows.
    const Case cases[] = {
        {"newer, automatic", 200, "6.12", "", false, "", {Question}, App::MessageKind::Information},
        {"newer after 302", 302, "6.12", "", true, "", {Question}, App::MessageKind::Information},
        {"same, manual", 200, "6.10", "", true, "", {NoUpdates}, App::MessageKind::Information},
        {"same, automatic", 200, "6.10", "", false, "", {}, App::MessageKind::Information},
        // Not knowing is told as such, never as "no updates".
        {"server 404, manual", 404, "6.12", "", true, " answered 404.", {}, App::MessageKind::Warning},
        {"server 404, automatic", 404, "6.12", "", false, "", {}, App::MessageKind::Information},
        {"no server, manual", 0, "6.12", "", true, " could not be reached (Connection refused).", {}, App::MessageKind::Warning},
        {"no server, automatic", 0, "6.12", "", false, "", {}, App::MessageKind::Information},
        {"http site, manual", 200, "6.12", "http://127.0.0.1:1", true, "", {"The update address \"http://127.0.0.1:1\" was refused: only https addresses are used."}, App::MessageKind::Error},
        {"http site, automatic", 200, "6.12", "http://127.0.0.1:1", false, "", {}, App::MessageKind::Error},
    };
    for (const Case& c : cases) {
        TestSupport::ScopedRecordingMessageService boxes;
        // A "no" answer to the new-version question, so the manager finishes without opening the
        // form.
        boxes.ScriptAnswers({App::IDNO});
        UpdateSite site;
        site.pingStatus = c.ping;
        site.version = c.version;
        Gui::UpdateEndpoints endpoints = site.server.Endpoints();
        if (!c.site.empty())
            endpoints.siteAddress = c.site;
        if (c.ping == 0)
            endpoints.serverAddress = "https://127.0.0.1:1/ping";  // nothing listens there
        std::vector<std::string> texts = c.texts;
        if (!c.failure.empty())
            texts = {"Unable to check for updates: the update server " + endpoints.serverAddress + c.failure};
        // The factory lambda holds its own copy of the endpoints, so the case's changes reach
        // every form it builds.
        App::WebUpdateManager manager("Tessor", Gui::WebUpdateWindowFactory(nullptr, [endpoints] { return endpoints; }));
        bool finished = false;
        manager.SetFinishedHandler([&] { finished = true; });
        if (c.manual) {
            manager.CheckNow();
        } else {
            // A schedule that always allows a check, so CheckAutomatically must start one and
            // return true.
            App::UpdateCheckSchedule schedule{App::UpdateCheckAlways, 0.0};
            EXPECT_TRUE(manager.CheckAutomatically(schedule));
        }
        ASSERT_TRUE(WaitFor([&] { return finished; })) << c.what;
        EXPECT_EQ(boxes.Texts(), texts) << c.what;
        // The kind can only be checked when a box was shown; silent cases have no message to
        // index.
        if (!texts.empty()) {
            EXPECT_EQ(boxes.Messages()[0].kind, c.kind) << c.what;
        }
        if (!c.site.empty()) {
            EXPECT_TRUE(site.server.Requests().isEmpty()) << c.what;
        }
    }
}

TEST(WebUpdateForm, YesShowsTheWindowModally)
{
    TestSupport::ScopedRecordingMessageService boxes;
    // "Yes" makes the manager open the form modally; the runner finds it by class name, reads the
    // shown version and closes it, and Pending of 0 proves both steps ran.
    boxes.ScriptAnswers({App::IDYES});
    UpdateSite site;
    const Gui::UpdateEndpoints endpoints = site.server.Endpoints();
    App::WebUpdateManager manager("Tessor", Gui::WebUpdateWindowFactory(nullptr, [endpoints] { return endpoints; }));
    bool finished = false;
    manager.SetFinishedHandler([&] { finished = true; });
    QString shownVersion;
    TestSupport::ScriptedModalRunner runner;
    runner.Expect("TWebUpdateForm", {TestSupport::Do([&](QDialog& dialog) {
                                         shownVersion = static_cast<TWebUpdateForm&>(dialog).NewVersion->text();
                                     }),
                                     TestSupport::Click("CloseButton")});
    manager.CheckNow();
    ASSERT_TRUE(WaitFor([&] { return finished; }));
    EXPECT_EQ(runner.Pending(), 0u);
    EXPECT_EQ(shownVersion, "6.12");
}

TEST(WebUpdateForm, UpdateKeepsOnlyVerifiedFiles)
{
    // The same update runs twice: with the computed digest and with a hand-set one the test
    // expects to fail.
    for (const bool goodDigest : {true, false}) {
        TestSupport::ScopedRecordingMessageService boxes;
        boxes.ScriptAnswers({App::IDNO});
        UpdateSite site;
        // A fixed 64-character string in place of the payload's digest; the test expects the
        // mismatch error.
        if (!goodDigest)
            site.digest = QByteArray(64, '0');
        TestSupport::TempDir downloads;
        auto form = site.MakeForm(downloads.Path());
        ASSERT_TRUE(UpdateSite::Check(*form));
        form->PerformUpdateButton->click();
        EXPECT_TRUE(form->IsUpdating());
        EXPECT_EQ(Buttons(*form), Updating);
        ASSERT_TRUE(WaitFor([&] { return !form->IsUpdating(); }));
        EXPECT_EQ(Buttons(*form), IdleNewVersion);
        // In both passes the bar ends at 100 and the status is cleared: the outcome shows only in
        // the folder and the single box.
        EXPECT_EQ(form->ProgressBar->value(), 100);
        EXPECT_TRUE(form->StatusBar->currentMessage().isEmpty());
        ASSERT_EQ(boxes.Messages().size(), 1u);
        const TestSupport::RecordedMessage box = boxes.Messages()[0];
        if (goodDigest) {
            EXPECT_EQ(FilesIn(downloads.Path()), std::vector<std::string>{"tessor-setup.bin"});
            const fs::path kept = downloads / "tessor-setup.bin";
            EXPECT_EQ(fs::file_size(kept), static_cast<std::uintmax_t>(site.payload.size()));
            // The kept file must have no execute bit for owner, group or others.
            EXPECT_EQ(fs::status(kept).permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec),
                      fs::perms::none);
            EXPECT_EQ(box.kind, App::MessageKind::Information);
            EXPECT_EQ(box.buttons, App::MB_YESNO);
            EXPECT_NE(box.text.find(kept.string()), std::string::npos) << box.text;
        } else {
            EXPECT_TRUE(FilesIn(downloads.Path()).empty());
            EXPECT_EQ(box.kind, App::MessageKind::Error);
            EXPECT_EQ(box.text, "tessor-setup.bin does not match its SHA-256 digest, error code 0");
        }
    }
}

TEST(WebUpdateForm, CancelStopsAtOnceAndTheNextUpdateRuns)
{
    TestSupport::ScopedRecordingMessageService boxes;
    boxes.ScriptAnswers({App::IDNO});
    UpdateSite site;
    site.stallAfter = 20000;
    TestSupport::TempDir downloads;
    auto form = site.MakeForm(downloads.Path());
    ASSERT_TRUE(UpdateSite::Check(*form));
    form->PerformUpdateButton->click();
    ASSERT_TRUE(WaitFor([&] { return form->ProgressBar->value() > 0; }));
    EXPECT_EQ(form->StatusBar->currentMessage(), "Downloading file: tessor-setup.bin");
    form->CancelButton->click();
    // Cancel takes effect inside the click: IsUpdating is false with no event processing in
    // between, and no partial file or box remains.
    EXPECT_FALSE(form->IsUpdating());
    EXPECT_EQ(Buttons(*form), IdleNewVersion);
    EXPECT_TRUE(FilesIn(downloads.Path()).empty());
    EXPECT_TRUE(boxes.Texts().empty());

    // The handler reads stallAfter per request, so the second download on the same form is sent
    // whole and must finish.
    site.stallAfter = -1;
    form->PerformUpdateButton->click();
    ASSERT_TRUE(WaitFor([&] { return !form->IsUpdating(); }));
    EXPECT_EQ(FilesIn(downloads.Path()), std::vector<std::string>{"tessor-setup.bin"});
}

TEST(WebUpdateForm, ClosingOrFreeingDuringADownloadIsSafe)
{
    TestSupport::ScopedRecordingMessageService boxes;
    UpdateSite site;
    site.stallAfter = 20000;
    TestSupport::TempDir downloads;
    {
        auto form = site.MakeForm(downloads.Path());
        ASSERT_TRUE(UpdateSite::Check(*form));
        form->show();
        form->PerformUpdateButton->click();
        ASSERT_TRUE(WaitFor([&] { return form->ProgressBar->value() > 0; }));
        // Closing a shown form mid-download must succeed and stop the transfer at once, leaving
        // the buttons idle.
        EXPECT_TRUE(form->close());
        EXPECT_FALSE(form->IsUpdating());
        EXPECT_EQ(Buttons(*form), IdleNewVersion);
    }
    {
        // A window left to the person frees itself on close, mid-transfer.
        QPointer<TWebUpdateForm> form = site.MakeForm(downloads.Path()).release();
        ASSERT_TRUE(UpdateSite::Check(*form));
        form->show();
        form->PerformUpdateButton->click();
        ASSERT_TRUE(WaitFor([&] { return form->ProgressBar->value() > 0; }));
        // After FreeOnClose the form deletes itself on close; deletion is deferred, so the
        // QPointer only turns null once events run.
        form->FreeOnClose();
        form->close();
        EXPECT_TRUE(WaitFor([&] { return form.isNull(); }));
    }
    {
        auto form = site.MakeForm(downloads.Path());
        ASSERT_TRUE(UpdateSite::Check(*form));
        form->PerformUpdateButton->click();
        ASSERT_TRUE(WaitFor([&] { return form->ProgressBar->value() > 0; }));
    }  // destroyed mid-transfer
    // Lets any late network events from the destroyed forms run before the folder and boxes are
    // checked.
    WaitFor([] { return false; }, 200);
    EXPECT_TRUE(FilesIn(downloads.Path()).empty());
    EXPECT_TRUE(boxes.Texts().empty());
}

}  // namespace

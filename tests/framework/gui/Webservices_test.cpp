/*
 * Exercises the update network helpers against loopback HTTPS servers: the reachability probe, the
 * small text fetch and the file download. Each helper is started on a QNetworkAccessManager with
 * the server's endpoints and a context object or callbacks, and reports through a callback, which
 * the tests await by pumping the event loop with WaitFor until an optional is set or the time runs
 * out. Cases cover status codes, redirects, an untrusted certificate, plain http, a silent server,
 * size limits, digest checks, taken file names, and a window or a download that goes away
 * mid-transfer. The server's request log shows which requests went out at all.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <optional>

#include "Loopbackhttps.h"
#include "framework/gui/Updatedownload.h"
#include "framework/gui/Webservices.h"
#include "support/Testutils.h"

namespace fs = std::filesystem;
using TestSupport::LoopbackHttpsServer;
using TestSupport::LoopbackResponse;

namespace {

// Runs the event loop until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int limitMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return condition();
}

// Returns nullopt only if no answer came within WaitFor's 30 seconds; context lives until the
// return, so the callback can still arrive.
std::optional<bool> Probe(const Gui::UpdateEndpoints& endpoints)
{
    QNetworkAccessManager network;
    QObject context;
    std::optional<bool> reachable;
    Gui::IsUpdateServerReachable(network, endpoints, &context, [&](bool r, const Gui::TransferFailure&) { reachable = r; });
    // The callback must come from the event loop, never from inside the call itself.
    EXPECT_FALSE(reachable.has_value()) << "the probe must not answer inside the call";
    WaitFor([&] { return reachable.has_value(); });
    return reachable;
}

// toHex gives lowercase hex, the form in which the tests hand the expected digest to a download.
std::string Sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator order is unspecified, so names are sorted before being compared with
    // expected lists.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(UpdateServerProbe, OkAndFoundAreReachableOthersAreNot)
{
    LoopbackHttpsServer server;
    ASSERT_TRUE(server.IsListening());
    // 200 and 302 count as reachable; 301 and the error statuses do not, although every response
    // carries a Location.
    const std::pair<int, bool> cases[] = {{200, true}, {302, true}, {404, false}, {500, false}, {301, false}};
    for (const auto& [status, reachable] : cases) {
        // The structured binding is copied into a named capture, since C++17 lambdas cannot
        // capture a structured binding directly.
        server.SetHandler([status = status, &server](const QByteArray&, const QByteArray&) {
            return LoopbackResponse{status, {}, (server.Address() + "/elsewhere").toUtf8()};
        });
        const int before = server.Requests().size();
        EXPECT_EQ(Probe(server.Endpoints()), reachable) << status;
        // One HEAD to the code server; a redirect is seen, not followed.
        ASSERT_EQ(server.Requests().size(), before + 1) << status;
        EXPECT_EQ(server.Requests().back(), "HEAD /ping");
    }
}

TEST(UpdateServerProbe, UntrustedCertificateAndPlainHttpAreNotReachable)
{
    // Constructed with false, this is the server with the untrusted certificate the test name
    // speaks of; its empty log shows no request got through.
    LoopbackHttpsServer rogue(false);
    rogue.SetHandler([](const QByteArray&, const QByteArray&) { return LoopbackResponse{200}; });
    EXPECT_EQ(Probe(rogue.Endpoints()), false);
    EXPECT_TRUE(rogue.Requests().isEmpty()) << "no request may pass an untrusted certificate";

    LoopbackHttpsServer server;
    server.SetHandler([](const QByteArray&, const QByteArray&) { return LoopbackResponse{200}; });
    Gui::UpdateEndpoints plain = server.Endpoints();
    // Only the scheme changes from the server's own endpoints; an http address must give false
    // without reaching the server.
    plain.serverAddress = "http://127.0.0.1:1/ping";
    EXPECT_EQ(Probe(plain), false);
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST(UpdateServerProbe, SilentServerEndsByTimeOutWhileTheWindowThreadRuns)
{
    LoopbackHttpsServer server;
    // The fourth field true keeps the server from answering, so only the time limit can end the
    // probe.
    server.SetHandler([](const QByteArray&, const QByteArray&) { return LoopbackResponse{200, {}, {}, true}; });
    QTimer ticker;
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // A 10 ms ticker counts event-loop turns while the probe waits.
    ticker.start(10);
    QElapsedTimer clock;
    clock.start();
    // The 400 given to Endpoints is the wait limit in milliseconds the check below measures; 350
    // leaves slack for timer rounding.
    EXPECT_EQ(Probe(server.Endpoints(400)), false);
    EXPECT_GE(clock.elapsed(), 350);
    // 400 ms of 10 ms ticks is about 40; at least 10 shows the loop was not blocked while waiting.
    EXPECT_GE(ticks, 10) << "the window thread must keep running while the server is silent";
}

// A window closed while its transfer waits hears nothing of it: by the time QWidget says it
// is going, only its QWidget part is left to call.
TEST(UpdateServerProbe, AWindowThatGoesAwayHearsNothingOfItsTransfer)
{
    LoopbackHttpsServer server;
    server.SetHandler([](const QByteArray&, const QByteArray&) { return LoopbackResponse{200, {}, {}, true}; });
    // Both helpers take the window as their context, so both are tried against its deletion.
    for (const bool fetch : {false, true}) {
        SCOPED_TRACE(fetch ? "text fetch" : "probe");
        QNetworkAccessManager network;
        auto* window = new QWidget;
        int calls = 0;
        const int before = server.Requests().size();
        if (fetch)
            Gui::FetchUpdateText(network, server.Endpoints(), QUrl(server.Address() + "/text"), window,
                                 [&](bool, const QByteArray&, const Gui::TransferFailure&) { ++calls; });
        else
            Gui::IsUpdateServerReachable(network, server.Endpoints(), window, [&](bool, const Gui::TransferFailure&) { ++calls; });
        // Waiting for the server to log the request ensures the transfer is under way before the
        // window is deleted.
        ASSERT_TRUE(WaitFor([&] { return server.Requests().size() > before; }));
        delete window;
        // The condition never holds, so this simply runs the event loop for 200 ms, giving a late
        // callback time to arrive.
        WaitFor([] { return false; }, 200);
        EXPECT_EQ(calls, 0);
    }
}

TEST(UpdateTextFetch, BodyStatusRedirectsAndSize)
{
    LoopbackHttpsServer server;
    server.SetHandler([&server](const QByteArray&, const QByteArray& path) -> LoopbackResponse {
        if (path == "/text")
            return {200, "hello\r\nworld"};
        if (path == "/moved")
            return {302, {}, (server.Address() + "/text").toUtf8()};
        if (path == "/downgrade")
            return {302, {}, QByteArray("http://127.0.0.1:") + QByteArray::number(server.Address().section(':', 2).toInt()) + "/text"};
        if (path == "/away")
            return {302, {}, "https://localhost:1/text"};
        if (path == "/big")
            return {200, QByteArray(5000, 'x')};
        return {404};
    });
    struct Case {
        const char* path;
        bool ok;
        int status;
        int code;
    };
    const Case cases[] = {
        {"/text", true, 0, 0},
        {"/moved", true, 0, 0},
        {"/missing", false, Gui::UpdateStatusHttp, 404},
        {"/downgrade", false, Gui::UpdateStatusNetwork, -1},
        {"/away", false, Gui::UpdateStatusNetwork, -1},
        {"/big", false, Gui::UpdateStatusVerify, 0},
    };
    for (const Case& c : cases) {
        QNetworkAccessManager network;
        QObject context;
        std::optional<bool> ok;
        QByteArray body;
        Gui::TransferFailure failure;
        Gui::FetchUpdateText(network, server.Endpoints(), QUrl(server.Address() + c.path), &context,
                             [&](bool o, const QByteArray& b, const Gui::TransferFailure& f) {
                                 ok = o;
                                 body = b;
                                 failure = f;
                             },
                             4096);
        ASSERT_TRUE(WaitFor([&] { return ok.has_value(); })) << c.path;
        EXPECT_EQ(*ok, c.ok) << c.path;
        EXPECT_EQ(failure.status, c.status) << c.path << ": " << failure.text;
        // A code of -1 in a case means that failure's error code is not pinned.
        if (c.code >= 0) {
            EXPECT_EQ(failure.errorCode, c.code) << c.path;
        }
        if (c.ok) {
            EXPECT_EQ(body, "hello\r\nworld");
        }
    }
    // The refused redirects never reached their targets.
    EXPECT_EQ(server.Requests().count("GET /text"), 2);
}

// Collects what a download reports; ok stays empty until the finish callback runs.
struct DownloadOutcome {
    std::optional<bool> ok;
    fs::path saved;
    Gui::TransferFailure failure;
    int progressCalls = 0;
};

TEST(UpdateDownload, VerifiedFileIsKeptOthersLeaveNothing)
{
    const QByteArray payload(3000, 'p');
    LoopbackHttpsServer server;
    server.SetHandler([&](const QByteArray&, const QByteArray& path) -> LoopbackResponse {
        if (path == "/short.bin")
            return {200, payload.left(100)};
        if (path == "/gone.bin")
            return {404, "not here"};
        return {200, payload};
    });
    struct Case {
        const char* name;
        qint64 size;
        std::string digest;
        bool ok;
        int status;
    };
    // A digest of 64 zeros never matches, short.bin sends 100 of the 3000 bytes, larger.bin
    // expects 1000 bytes but gets 3000, and gone.bin answers 404.
    const Case cases[] = {
        {"setup.bin", payload.size(), Sha256Hex(payload), true, 0},
        {"wrong.bin", payload.size(), std::string(64, '0'), false, Gui::UpdateStatusVerify},
        {"short.bin", payload.size(), Sha256Hex(payload), false, Gui::UpdateStatusVerify},
        {"larger.bin", 1000, Sha256Hex(payload), false, Gui::UpdateStatusVerify},
        {"gone.bin", payload.size(), Sha256Hex(payload), false, Gui::UpdateStatusHttp},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir folder;
        QNetworkAccessManager network;
        // The file entry is name, expected size and hex digest; the file is written into the given
        // folder.
        Gui::UpdateDownload download(network, server.Endpoints(), QUrl(server.Address() + "/" + c.name),
                                     {c.name, c.size, c.digest}, folder.Path());
        DownloadOutcome out;
        download.Start([&](const std::string&, qint64, qint64) { ++out.progressCalls; },
                       [&](bool ok, const fs::path& saved, const Gui::TransferFailure& failure) {
                           out.ok = ok;
                           out.saved = saved;
                           out.failure = failure;
                       });
        ASSERT_TRUE(WaitFor([&] { return out.ok.has_value(); })) << c.name;
        EXPECT_EQ(*out.ok, c.ok) << c.name << ": " << out.failure.text;
        EXPECT_EQ(out.failure.status, c.status) << c.name;
        if (c.ok) {
            EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{c.name});
            EXPECT_EQ(out.saved, folder.Path() / c.name);
            EXPECT_EQ(TestSupport::ReadFile(out.saved), payload.toStdString());
            const fs::perms perms = fs::status(out.saved).permissions();
            // The kept file has no execute bit for owner, group or others.
            EXPECT_EQ(perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec), fs::perms::none);
            EXPECT_GT(out.progressCalls, 0);
        } else {
            // A failed download must leave no partial file behind.
            EXPECT_TRUE(FilesIn(folder.Path()).empty()) << c.name << " left a file";
        }
    }
}

TEST(UpdateDownload, TakenNameGetsANumberAndNothingIsOverwritten)
{
    const QByteArray payload("new setup");
    LoopbackHttpsServer server;
    server.SetHandler([&](const QByteArray&, const QByteArray&) { return LoopbackResponse{200, payload}; });
    TestSupport::TempDir folder;
    // Two files already there, which the downloads must not replace.
    TestSupport::WriteFile(folder / "setup.tar.gz", "the person's own file");
    TestSupport::WriteFile(folder / "readme", "mine too");
    for (const char* name : {"setup.tar.gz", "readme"}) {
        QNetworkAccessManager network;
        Gui::UpdateDownload download(network, server.Endpoints(), QUrl(server.Address() + "/" + name),
                                     {name, payload.size(), Sha256Hex(payload)}, folder.Path());
        DownloadOutcome out;
        download.Start({}, [&](bool ok, const fs::path& saved, const Gui::TransferFailure&) {
            out.ok = ok;
            out.saved = saved;
        });
        ASSERT_TRUE(WaitFor([&] { return out.ok.has_value(); }));
        EXPECT_TRUE(*out.ok);
        EXPECT_NE(out.saved.filename(), name);
        EXPECT_EQ(TestSupport::ReadFile(out.saved), "new setup");
    }
    EXPECT_EQ(TestSupport::ReadFile(folder / "setup.tar.gz"), "the person's own file");
    EXPECT_EQ(TestSupport::ReadFile(folder / "readme"), "mine too");
    // The number goes before the last extension: setup.tar.gz becomes setup.tar.00.gz, and readme,
    // having none, becomes readme.00.
    EXPECT_EQ(FilesIn(folder.Path()), (std::vector<std::string>{"readme", "readme.00", "setup.tar.00.gz", "setup.tar.gz"}));
}

TEST(UpdateDownload, AbortMidTransferLeavesNoFileAndNoCallback)
{
    // 200000 bytes keep the transfer running past its first progress report, so the abort lands
    // mid-transfer.
    const QByteArray payload(200000, 'z');
    LoopbackHttpsServer server;
    server.SetHandler([&](const QByteArray&, const QByteArray&) { return LoopbackResponse{200, payload, {}, false, 5000}; });
    TestSupport::TempDir folder;
    QNetworkAccessManager network;
    Gui::UpdateDownload download(network, server.Endpoints(), QUrl(server.Address() + "/setup.bin"),
                                 {"setup.bin", payload.size(), Sha256Hex(payload)}, folder.Path());
    qint64 position = 0;
    bool finished = false;
    download.Start([&](const std::string&, qint64 pos, qint64) { position = pos; },
                   [&](bool, const fs::path&, const Gui::TransferFailure&) { finished = true; });
    // Aborting only after a position above zero arrives ensures data is already flowing.
    ASSERT_TRUE(WaitFor([&] { return position > 0; }));
    download.Abort();
    // Abort takes effect at once: the download is no longer running and the folder is empty before
    // the event loop runs again.
    EXPECT_FALSE(download.IsRunning());
    EXPECT_TRUE(FilesIn(folder.Path()).empty());
    // 200 ms of event loop give a late finish callback the chance to show itself.
    WaitFor([] { return false; }, 200);
    EXPECT_FALSE(finished);
}

}  // namespace

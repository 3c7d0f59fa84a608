#pragma once
// The update check's network side, over QNetworkAccessManager: HTTPS only, Qt's
// certificate checks (TLS errors are never ignored), a transfer time-out on every
// request, nothing waited for on the window thread. Results come back through callbacks
// that run only while their context object lives.
#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "framework/app/Webupdate.h"

class QNetworkAccessManager;
class QNetworkRequest;

namespace App {
class UpdateSettings;
}

namespace Gui {

// Where and how the update check talks to the maker.
struct UpdateEndpoints {
    std::string siteAddress;    // base of "/media/software/<product>/<Product>.inf"
    std::string serverAddress;  // the code server probed first
    int timeoutMs = 15000;
    // Trusted besides the system's certificate authorities (tests on loopback).
    QList<QSslCertificate> extraCaCertificates;
};

// The addresses from the application settings, the default time-out.
UpdateEndpoints UpdateEndpointsFromSettings(App::UpdateSettings& settings);
// The maker's addresses (what the settings hold when nothing is stored), the default
// time-out.
UpdateEndpoints DefaultUpdateEndpoints();

// Failure kinds reported to the update window: 1 network, TLS or time-out (code: Qt's
// network error number), 2 an HTTP status other than 200 (code: the status), 255 size,
// digest or writing (code 0).
enum UpdateStatusCode { UpdateStatusNetwork = 1, UpdateStatusHttp = 2, UpdateStatusVerify = 255 };

struct TransferFailure {
    int status = 0;
    int errorCode = 0;
    std::string text;
};

// A GET or HEAD request with the endpoints' time-out and certificate trust.
QNetworkRequest MakeUpdateRequest(const QUrl& url, const UpdateEndpoints& endpoints);

// HEAD to the code server without following a redirect: true for 200 or 302; false for
// any other status, a network or TLS error, a time-out or an address that is not https,
// with what went wrong in failure.
void IsUpdateServerReachable(QNetworkAccessManager& network, const UpdateEndpoints& endpoints,
                             QObject* context, std::function<void(bool reachable, const TransferFailure& failure)> done);

// GET of a small text (at most maxBytes); redirects followed only to https on the same
// host. ok false with the failure filled otherwise.
void FetchUpdateText(QNetworkAccessManager& network, const UpdateEndpoints& endpoints, const QUrl& url,
                     QObject* context,
                     std::function<void(bool ok, const QByteArray& body, const TransferFailure& failure)> done,
                     qint64 maxBytes = 1 << 20);

// What a download shares with the requests above.
bool IsHttps(const QUrl& url);
int HttpStatusOf(QNetworkReply* reply);
// The failure a finished reply reports, or none.
TransferFailure FailureOf(QNetworkReply* reply);
// Redirects stay on https and on the host asked first; anything else ends the request.
void GuardRedirects(QNetworkReply* reply, const QUrl& first, std::shared_ptr<TransferFailure> refused);
// Calls later, on the context's thread, unless the context is gone by then.
void Later(QObject* context, std::function<void()> call);

// Gives a verified temporary file the name in folder without replacing anything there:
// the name itself, else the first free numbered name. Empty when no name could be made;
// the temporary name stays for the caller to remove.
std::filesystem::path KeepWithoutOverwriting(const std::filesystem::path& temporary,
                                             const std::filesystem::path& folder, const std::string& name);

}  // namespace Gui

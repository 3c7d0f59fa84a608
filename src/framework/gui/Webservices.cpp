/*
 * Builds and checks the update check's HTTPS requests on a QNetworkAccessManager.
 * MakeUpdateRequest gives each request its time-out, cache bypass and extra certificate
 * authorities. IsUpdateServerReachable sends a HEAD and FetchUpdateText a size-limited GET, and
 * each ties its reply to a context object whose destruction aborts it. A refused redirect or size
 * overrun is stored in a shared failure that the finished handler reports in place of the abort
 * error. KeepWithoutOverwriting gives a downloaded file its final name through hard links.
 */
#include "framework/gui/Webservices.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <cerrno>
#include <unistd.h>

#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "framework/app/Updatesettings.h"
#include "framework/utils/Definitions.h"

namespace Gui {

UpdateEndpoints DefaultUpdateEndpoints()
{
    UpdateEndpoints endpoints;
    endpoints.siteAddress = MakerWebAddress;
    endpoints.serverAddress = MakerWebAddress;
    return endpoints;
}

UpdateEndpoints UpdateEndpointsFromSettings(App::UpdateSettings& settings)
{
    UpdateEndpoints endpoints;
    endpoints.siteAddress = settings.GetUpdateSiteAddress();
    endpoints.serverAddress = settings.GetUpdateServerAddress();
    return endpoints;
}

QNetworkRequest MakeUpdateRequest(const QUrl& url, const UpdateEndpoints& endpoints)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(endpoints.timeoutMs);
    // AlwaysNetwork bypasses any cache, so every check sees the server's current answer.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (!endpoints.extraCaCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Extra certificates are added to the system's default authorities and do not replace
        // them.
        tls.addCaCertificates(endpoints.extraCaCertificates);
        request.setSslConfiguration(tls);
    }
    return request;
}

bool IsHttps(const QUrl& url)
{
    // A host is required, so "https:" alone is refused.
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty();
}

int HttpStatusOf(QNetworkReply* reply)
{
    // Zero when no HTTP status came back, as after a connection error.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

TransferFailure FailureOf(QNetworkReply* reply)
{
    const QString address = reply->url().toDisplayString();
    const int status = HttpStatusOf(reply);
    // An HTTP status other than 200 is reported ahead of the network error Qt also raises for it,
    // so the status code is what the caller sees.
    if (status != 0 && status != 200)
        return {UpdateStatusHttp, status, "The server answered " + std::to_string(status) + " for " + address.toStdString()};
    if (reply->error() != QNetworkReply::NoError)
        return {UpdateStatusNetwork, static_cast<int>(reply->error()),
                "Unable to reach " + address.toStdString() + ": " + reply->errorString().toStdString()};
    return {};
}

void GuardRedirects(QNetworkReply* reply, const QUrl& first, std::shared_ptr<TransferFailure> refused)
{
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, first, refused](const QUrl& target) {
        // Only https targets on the first host, compared ignoring case, are allowed; emitting
        // redirectAllowed lets Qt follow under the user-verified policy.
        if (IsHttps(target) && target.host().compare(first.host(), Qt::CaseInsensitive) == 0) {
            emit reply->redirectAllowed();
            return;
        }
        *refused = {UpdateStatusNetwork, static_cast<int>(QNetworkReply::InsecureRedirectError),
                    "Redirect from " + first.toDisplayString().toStdString() + " to " +
                        target.toDisplayString().toStdString() + " refused"};
        // Aborting ends the reply with an error; the shared failure tells its finished handler
        // why.
        reply->abort();
    });
}

// A window that goes away ends its transfer without hearing of it: QWidget announces its
// end when only the QWidget part is left, so the answer must not reach its handlers.
static void AbortWithContext(QNetworkReply* reply, QObject* context)
{
    QObject::connect(context, &QObject::destroyed, reply, [reply] {
        // abort emits finished, so the finished handlers are removed first.
        QObject::disconnect(reply, &QNetworkReply::finished, nullptr, nullptr);
        reply->abort();
        reply->deleteLater();
    });
}

void Later(QObject* context, std::function<void()> call)
{
    // A zero-time single shot bound to the context is dropped if the context is destroyed first.
    QTimer::singleShot(0, context, std::move(call));
}

void IsUpdateServerReachable(QNetworkAccessManager& network, const UpdateEndpoints& endpoints, QObject* context,
                             std::function<void(bool reachable, const TransferFailure& failure)> done)
{
    const QUrl url(QString::fromStdString(endpoints.serverAddress));
    // The address must pass both the application's text check and Qt's parse.
    if (!App::IsHttpsAddress(endpoints.serverAddress) || !IsHttps(url)) {
        const TransferFailure refused{UpdateStatusNetwork, 0,
                                      "the update server " + endpoints.serverAddress + " is not an https address."};
        // Even a refusal answers on a later turn, never inside this call.
        Later(context, [done, refused] { done(false, refused); });
        return;
    }
    QNetworkRequest request = MakeUpdateRequest(url, endpoints);
    // 302 is an answer of its own here: it is seen, not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network.head(request);
    AbortWithContext(reply, context);
    // Bound to the context, so the handler never runs after the context is gone.
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, done] {
        reply->deleteLater();
        const int status = HttpStatusOf(reply);
        // 302 counts as reachable, since redirects are not followed here.
        if (status == 200 || status == 302) {
            done(true, {});
            return;
        }
        const std::string address = reply->url().toDisplayString().toStdString();
        if (status != 0) {
            done(false, {UpdateStatusHttp, status,
                         "the update server " + address + " answered " + std::to_string(status) + "."});
            return;
        }
        // Status 0 with no error means the reply ended without an answer.
        const std::string why = reply->error() != QNetworkReply::NoError ? reply->errorString().toStdString()
                                                                           : std::string("no answer");
        done(false, {UpdateStatusNetwork, static_cast<int>(reply->error()),
                     "the update server " + address + " could not be reached (" + why + ")."});
    });
}

void FetchUpdateText(QNetworkAccessManager& network, const UpdateEndpoints& endpoints, const QUrl& url,
                     QObject* context,
                     std::function<void(bool ok, const QByteArray& body, const TransferFailure& failure)> done,
                     qint64 maxBytes)
{
    if (!IsHttps(url)) {
        const TransferFailure refused{UpdateStatusNetwork, 0,
                                      "Only https addresses are used: " + url.toDisplayString().toStdString()};
        Later(context, [done, refused] { done(false, {}, refused); });
        return;
    }
    QNetworkRequest request = MakeUpdateRequest(url, endpoints);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    auto refused = std::make_shared<TransferFailure>();
    auto body = std::make_shared<QByteArray>();
    GuardRedirects(reply, url, refused);
    AbortWithContext(reply, context);
    // Bound to the reply rather than the context. The first time the body exceeds maxBytes, the
    // reason is stored and the reply aborted; with the 1 << 20 default, a body of 1048577 bytes
    // stops there.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, refused, maxBytes, url] {
        body->append(reply->readAll());
        if (body->size() > maxBytes && refused->status == 0) {
            *refused = {UpdateStatusVerify, 0, url.toDisplayString().toStdString() + " is larger than expected"};
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, body, refused, done] {
        reply->deleteLater();
        // A refusal from a redirect or the size limit takes precedence over the error the abort
        // leaves.
        if (refused->status != 0) {
            done(false, {}, *refused);
            return;
        }
        // Bytes still buffered when finished arrives are added before the body is handed over.
        body->append(reply->readAll());
        const TransferFailure failure = FailureOf(reply);
        if (failure.status != 0)
            done(false, {}, failure);
        else
            done(true, *body, {});
    });
}

std::filesystem::path KeepWithoutOverwriting(const std::filesystem::path& temporary,
                                             const std::filesystem::path& folder, const std::string& name)
{
    // A hard link is made only when the name is free: nothing is ever replaced.
    auto linkTo = [&](const std::filesystem::path& target) {
        // link fails with EEXIST when the target exists, so a name is taken in one step and never
        // overwritten.
        return ::link(temporary.c_str(), target.c_str()) == 0;
    };
    const std::filesystem::path wanted = folder / name;
    if (linkTo(wanted))
        return wanted;
    // Any error other than an existing name gives up at once.
    if (errno != EEXIST)
        return {};
    const std::string ext = Utils::GetExtensionWithoutDot(name);
    // The stem drops the extension and its dot: "tool.zip" with extension "zip" gives "tool".
    const std::string stem = ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1);
    // Another program may take a free name between the look and the link: try again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::filesystem::path numbered;
        if (!ext.empty()) {
            numbered = Utils::GetNumberedFileName((folder / stem).string(), ext, false);
        } else {
            // Without an extension, the suffixes .00, .01 and so on are tried until a name does
            // not exist; "tool" gives "tool.00" first.
            for (int n = 0; numbered.empty() || std::filesystem::exists(numbered); ++n)
                numbered = folder / Utils::FormatText("%s.%02d", name.c_str(), n);
        }
        // A name found free can still be taken before the link; EEXIST then leads to another
        // attempt, up to ten in all.
        if (linkTo(numbered))
            return numbered;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

}  // namespace Gui

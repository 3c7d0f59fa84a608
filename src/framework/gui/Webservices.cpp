#include "framework/gui/Webservices.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTemporaryFile>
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
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (!endpoints.extraCaCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(endpoints.extraCaCertificates);
        request.setSslConfiguration(tls);
    }
    return request;
}

namespace {

bool IsHttps(const QUrl& url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty();
}

int HttpStatusOf(QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

TransferFailure FailureOf(QNetworkReply* reply)
{
    const QString address = reply->url().toDisplayString();
    const int status = HttpStatusOf(reply);
    if (status != 0 && status != 200)
        return {UpdateStatusHttp, status, "The server answered " + std::to_string(status) + " for " + address.toStdString()};
    if (reply->error() != QNetworkReply::NoError)
        return {UpdateStatusNetwork, static_cast<int>(reply->error()),
                "Unable to reach " + address.toStdString() + ": " + reply->errorString().toStdString()};
    return {};
}

// Redirects stay on https and on the host asked first; anything else ends the request.
void GuardRedirects(QNetworkReply* reply, const QUrl& first, std::shared_ptr<TransferFailure> refused)
{
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, first, refused](const QUrl& target) {
        if (IsHttps(target) && target.host().compare(first.host(), Qt::CaseInsensitive) == 0) {
            emit reply->redirectAllowed();
            return;
        }
        *refused = {UpdateStatusNetwork, static_cast<int>(QNetworkReply::InsecureRedirectError),
                    "Redirect from " + first.toDisplayString().toStdString() + " to " +
                        target.toDisplayString().toStdString() + " refused"};
        reply->abort();
    });
}

// Calls later, on the context's thread, unless the context is gone by then.
void Later(QObject* context, std::function<void()> call)
{
    QTimer::singleShot(0, context, std::move(call));
}

}  // namespace

void IsUpdateServerReachable(QNetworkAccessManager& network, const UpdateEndpoints& endpoints, QObject* context,
                             std::function<void(bool reachable)> done)
{
    const QUrl url(QString::fromStdString(endpoints.serverAddress));
    if (!App::IsHttpsAddress(endpoints.serverAddress) || !IsHttps(url)) {
        Later(context, [done] { done(false); });
        return;
    }
    QNetworkRequest request = MakeUpdateRequest(url, endpoints);
    // 302 is an answer of its own here: it is seen, not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network.head(request);
    QObject::connect(context, &QObject::destroyed, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, done] {
        reply->deleteLater();
        const int status = HttpStatusOf(reply);
        done(status == 200 || status == 302);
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
    QObject::connect(context, &QObject::destroyed, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, refused, maxBytes, url] {
        body->append(reply->readAll());
        if (body->size() > maxBytes && refused->status == 0) {
            *refused = {UpdateStatusVerify, 0, url.toDisplayString().toStdString() + " is larger than expected"};
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, body, refused, done] {
        reply->deleteLater();
        if (refused->status != 0) {
            done(false, {}, *refused);
            return;
        }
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
        return ::link(temporary.c_str(), target.c_str()) == 0;
    };
    const std::filesystem::path wanted = folder / name;
    if (linkTo(wanted))
        return wanted;
    if (errno != EEXIST)
        return {};
    const std::string ext = Utils::GetExtensionWithoutDot(name);
    const std::string stem = ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1);
    // Another program may take a free name between the look and the link: try again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::filesystem::path numbered;
        if (!ext.empty()) {
            numbered = Utils::GetNumberedFileName((folder / stem).string(), ext, false);
        } else {
            for (int n = 0; numbered.empty() || std::filesystem::exists(numbered); ++n)
                numbered = folder / Utils::FormatText("%s.%02d", name.c_str(), n);
        }
        if (linkTo(numbered))
            return numbered;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

UpdateDownload::UpdateDownload(QNetworkAccessManager& network, const UpdateEndpoints& endpoints, const QUrl& url,
                               App::UpdateFileEntry entry, std::filesystem::path folder, QObject* parent)
    : QObject(parent), network_(network), endpoints_(endpoints), url_(url), entry_(std::move(entry)),
      folder_(std::move(folder))
{
}

UpdateDownload::~UpdateDownload()
{
    Abort();
}

void UpdateDownload::Start(ProgressHandler progress, FinishedHandler finished)
{
    progress_ = std::move(progress);
    finished_ = std::move(finished);
    received_ = 0;
    writeFailed_ = false;
    if (!IsHttps(url_) || !App::IsPlainUpdateFileName(entry_.name)) {
        const TransferFailure refused{UpdateStatusNetwork, 0,
                                      "Download refused: " + url_.toDisplayString().toStdString()};
        QPointer<UpdateDownload> self(this);
        Later(this, [self, refused] {
            if (self)
                self->Fail(refused);
        });
        return;
    }
    Utils::EnsureFolderExists(folder_.string());
    file_ = std::make_unique<QTemporaryFile>(QString::fromStdString((folder_ / (entry_.name + ".XXXXXX.part")).string()));
    hash_ = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    if (!file_->open()) {
        const TransferFailure failure{UpdateStatusVerify, 0,
                                      "Unable to write in " + folder_.string() + ": " + file_->errorString().toStdString()};
        QPointer<UpdateDownload> self(this);
        Later(this, [self, failure] {
            if (self)
                self->Fail(failure);
        });
        return;
    }
    QNetworkRequest request = MakeUpdateRequest(url_, endpoints_);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    reply_ = network_.get(request);
    auto refused = std::make_shared<TransferFailure>();
    GuardRedirects(reply_, url_, refused);
    connect(reply_, &QNetworkReply::readyRead, this, &UpdateDownload::OnReadyRead);
    connect(reply_, &QNetworkReply::finished, this, [this, refused] {
        if (refused->status != 0)
            Fail(*refused);
        else
            OnFinished();
    });
}

void UpdateDownload::OnReadyRead()
{
    if (!reply_)
        return;
    // Only a successful answer is written; an error page is not the file.
    const int status = HttpStatusOf(reply_);
    if (status != 0 && status != 200)
        return;
    const QByteArray data = reply_->readAll();
    received_ += data.size();
    if (received_ > entry_.size) {
        Fail({UpdateStatusVerify, 0,
              entry_.name + " is larger than the " + std::to_string(entry_.size) + " bytes announced"});
        return;
    }
    hash_->addData(data);
    if (!writeFailed_ && file_->write(data) != data.size())
        writeFailed_ = true;
    if (progress_) {
        QPointer<UpdateDownload> self(this);
        progress_(entry_.name, received_, entry_.size);
        if (!self)
            return;
    }
}

void UpdateDownload::OnFinished()
{
    if (!reply_)
        return;
    OnReadyRead();
    if (!reply_)
        return;  // failed while reading the rest
    const TransferFailure failure = FailureOf(reply_);
    if (failure.status != 0) {
        Fail(failure);
        return;
    }
    if (writeFailed_ || !file_->flush()) {
        Fail({UpdateStatusVerify, 0, "Unable to write " + entry_.name + " in " + folder_.string()});
        return;
    }
    if (received_ != entry_.size) {
        Fail({UpdateStatusVerify, 0,
              entry_.name + " has " + std::to_string(received_) + " bytes, not " + std::to_string(entry_.size)});
        return;
    }
    if (hash_->result().toHex().toStdString() != entry_.sha256) {
        Fail({UpdateStatusVerify, 0, entry_.name + " does not match its SHA-256 digest"});
        return;
    }
    file_->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                          QFileDevice::ReadOther);
    const std::filesystem::path temporary = file_->fileName().toStdString();
    file_->close();
    const std::filesystem::path saved = KeepWithoutOverwriting(temporary, folder_, entry_.name);
    if (saved.empty()) {
        Fail({UpdateStatusVerify, 0, "Unable to save " + entry_.name + " in " + folder_.string()});
        return;
    }
    file_.reset();  // removes the temporary name; the kept name stays
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    FinishedHandler finished = std::move(finished_);
    if (finished)
        finished(true, saved, {});
}

void UpdateDownload::Fail(const TransferFailure& failure)
{
    Cleanup();
    FinishedHandler finished = std::move(finished_);
    if (finished)
        finished(false, {}, failure);
}

void UpdateDownload::Abort()
{
    finished_ = nullptr;
    progress_ = nullptr;
    Cleanup();
}

void UpdateDownload::Cleanup()
{
    if (reply_) {
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // A temporary file removes itself unless it was kept.
    file_.reset();
    hash_.reset();
}

}  // namespace Gui

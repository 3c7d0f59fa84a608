/*
 * Downloads one announced update file. Start checks the address and name, opens a temporary file
 * and sends the request. OnReadyRead hashes and writes each chunk. OnFinished checks status, size
 * and SHA-256, then gives the file its final name. Failures on this path go through Fail, which
 * runs Cleanup before reporting; Abort clears the callbacks before Cleanup, so it reports nothing.
 */
#include "framework/gui/Updatedownload.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>

#include "framework/utils/Pathutils.h"

namespace Gui {

UpdateDownload::UpdateDownload(QNetworkAccessManager& network, const UpdateEndpoints& endpoints, const QUrl& url,
                               App::UpdateFileEntry entry, std::filesystem::path folder, QObject* parent)
    : QObject(parent), network_(network), endpoints_(endpoints), url_(url), entry_(std::move(entry)),
      folder_(std::move(folder))
{
}

UpdateDownload::~UpdateDownload()
{
    // Destruction aborts, so the callbacks are never called once the object is going away.
    Abort();
}

void UpdateDownload::Start(ProgressHandler progress, FinishedHandler finished)
{
    progress_ = std::move(progress);
    finished_ = std::move(finished);
    received_ = 0;
    writeFailed_ = false;
    // A non-https address or a name that is not plain fails without touching the network or the
    // folder.
    if (!IsHttps(url_) || !App::IsPlainUpdateFileName(entry_.name)) {
        const TransferFailure refused{UpdateStatusNetwork, 0,
                                      "Download refused: " + url_.toDisplayString().toStdString()};
        QPointer<UpdateDownload> self(this);
        // The failure is reported on a later turn, so Start never calls back before it returns;
        // the guard drops the call if this object is gone by then.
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
    // A refused redirect aborts the reply, which still finishes; the recorded refusal is then
    // reported instead of the abort's network error.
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
    // Status 0 means no status has arrived yet; a body with any status besides 200 stays unread,
    // and OnFinished reports that status.
    if (status != 0 && status != 200)
        return;
    const QByteArray data = reply_->readAll();
    received_ += data.size();
    // Counting before writing stops a transfer that runs past the announced size at once, not at
    // the end.
    if (received_ > entry_.size) {
        Fail({UpdateStatusVerify, 0,
              entry_.name + " is larger than the " + std::to_string(entry_.size) + " bytes announced"});
        return;
    }
    hash_->addData(data);
    // A short write is only noted; the transfer goes on, and OnFinished fails it.
    if (!writeFailed_ && file_->write(data) != data.size())
        writeFailed_ = true;
    if (progress_) {
        QPointer<UpdateDownload> self(this);
        progress_(entry_.name, received_, entry_.size);
        // The progress handler may destroy this object; the guard makes sure nothing is touched
        // afterwards.
        if (!self)
            return;
    }
}

void UpdateDownload::OnFinished()
{
    if (!reply_)
        return;
    // Data still buffered at the end goes through the same size check and write first.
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
    // The owner may read and write; group and others may only read. No execute permission is
    // given.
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
    // The reply is detached before the callback, so none of its later signals reach this object.
    reply->disconnect(this);
    reply->deleteLater();
    // The handler is moved out first, so any later finish or failure reports nothing.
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

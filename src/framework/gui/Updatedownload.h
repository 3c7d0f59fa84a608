#pragma once
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "framework/app/Webupdate.h"
#include "framework/gui/Webservices.h"

class QCryptographicHash;
class QNetworkAccessManager;
class QTemporaryFile;

namespace Gui {

// Downloads one file of the control file into a folder: written under a temporary name,
// its size and SHA-256 checked, then renamed to its own name (a numbered name when that
// is taken; nothing is overwritten) without execute permission. Anything that fails is
// deleted. Owned by its parent; the callbacks never run after Abort or destruction.
class UpdateDownload final : public QObject {
    Q_OBJECT
public:
    using ProgressHandler = std::function<void(const std::string& name, qint64 position, qint64 size)>;
    using FinishedHandler =
        std::function<void(bool ok, const std::filesystem::path& saved, const TransferFailure& failure)>;

    UpdateDownload(QNetworkAccessManager& network, const UpdateEndpoints& endpoints, const QUrl& url,
                   App::UpdateFileEntry entry, std::filesystem::path folder, QObject* parent = nullptr);
    ~UpdateDownload() override;

    void Start(ProgressHandler progress, FinishedHandler finished);
    // Stops the transfer at once and removes the partial file; no callback follows.
    void Abort();
    bool IsRunning() const { return reply_ != nullptr; }

private:
    void OnReadyRead();
    void OnFinished();
    void Fail(const TransferFailure& failure);
    void Cleanup();

    QNetworkAccessManager& network_;
    UpdateEndpoints endpoints_;
    QUrl url_;
    App::UpdateFileEntry entry_;
    std::filesystem::path folder_;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<QTemporaryFile> file_;
    std::unique_ptr<QCryptographicHash> hash_;
    qint64 received_ = 0;
    bool writeFailed_ = false;
    ProgressHandler progress_;
    FinishedHandler finished_;
};

}  // namespace Gui

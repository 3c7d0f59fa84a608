#pragma once
// The update window: the running and the newest version, what is new, and the download of
// a newer version's files. Nothing downloaded is run or installed: each file is kept only
// after its size and SHA-256 digest match the control file, and the person installs it.
#include <QDialog>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/Webupdatemanager.h"
#include "framework/gui/Updatedownload.h"
#include "framework/gui/Webservices.h"

class QFrame;
class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;
class QStatusBar;
class TLogViewFrame;

namespace Gui {
class ProgressBarMediator;
}

class TWebUpdateForm : public QDialog {
    Q_OBJECT
public:
    TWebUpdateForm(QWidget* owner, const std::string& productName,
                   const Gui::UpdateEndpoints& endpoints = Gui::DefaultUpdateEndpoints());
    ~TWebUpdateForm() override;

    void ShowVersionStatus();
    // Probes the code server, reads the control file and, for a newer version, its
    // what's-new text; done runs afterwards on the window thread (never inside the call).
    void CheckForNewVersion(std::function<void(const App::VersionCheckResult&)> done);
    void StartUpdate();
    bool IsUpdating() const { return updating_; }
    void FinishUpdate();
    void ShowWhatsNew(const std::vector<std::string>& lines);
    // Shows the window modally; returns when it is closed.
    void ShowModal();
    // No handle owns the window any more: it frees itself when closed.
    void FreeOnClose();

    // Handlers of the transfer.
    void WebUpdateFileProgress(const std::string& fileName, qint64 position, qint64 size);
    void WebUpdateProgressCancel(bool& cancel);
    void WebUpdateDownloadedWhatsNew(const std::vector<std::string>& lines, int& result);
    void WebUpdateStatus(const std::string& statusText, int statusCode, int errorCode);

    void PerformUpdateButtonClick();
    void CancelButtonClick();
    void CloseButtonClick();

    // Where verified files are kept (the person's download folder unless set).
    void SetDownloadFolder(const std::filesystem::path& folder) { downloadFolder_ = folder; }
    const std::string& ControlFileAddress() const { return controlAddress_; }
    std::vector<std::string> WhatsNewLines() const;

    QFrame* MainPanel;
    QFrame* StatusPanel;
    QLabel* Logo;
    QLabel* ProductName;
    QLabel* CurrentVersionLabel;
    QLabel* CurrentVersion;
    QLabel* NewVersionStatus;
    QLabel* NewVersion;
    QPushButton* PerformUpdateButton;
    QPushButton* CancelButton;
    QPushButton* CloseButton;
    QLabel* WhatsNewLabel;
    QFrame* WhatsNewPanel;
    QProgressBar* ProgressBar;
    QStatusBar* StatusBar;

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    // Logo, product and the two versions.
    void BuildMainPanel();
    void BuildWhatsNewPanel();
    void BuildStatusPanel();
    // The progress bar and the status bar under it.
    void BuildProgress();
    void FormClose();
    // failure: why nothing could be known, when the check could not be made.
    void EndCheck(bool newVersion, const std::function<void(const App::VersionCheckResult&)>& done,
                  const std::string& failure = {});
    void DownloadNext();
    void DownloadFailed(const Gui::TransferFailure& failure);
    void DownloadsVerified();
    void StopTransfer();
    void RemoveKeptFiles();
    QUrl FileAddress(const std::string& name) const;

    std::string productName_;
    Gui::UpdateEndpoints endpoints_;
    std::string controlAddress_;
    QNetworkAccessManager* network_;
    TLogViewFrame* whatsNewFrame_;
    std::unique_ptr<Gui::ProgressBarMediator> progress_;
    bool newVersion_ = false;
    bool cancelRequested_ = false;
    bool updating_ = false;
    bool freeOnClose_ = false;
    std::string newVersionText_;
    std::optional<App::UpdateControlFile> control_;
    std::filesystem::path downloadFolder_;
    std::size_t fileIndex_ = 0;
    std::vector<std::filesystem::path> keptFiles_;
    QPointer<Gui::UpdateDownload> download_;
};

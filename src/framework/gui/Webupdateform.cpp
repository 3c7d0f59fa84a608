/*
 * Runs the update dialog in two stages: a version check, then a download of the newer version's
 * files one after another into the download folder. The check probes the server, reads and parses
 * the control file and, for a newer version, fetches its what's-new text. Each step is an
 * asynchronous callback chained from the one before, and the steps share newVersion_, control_,
 * fileIndex_, keptFiles_ and download_. StartUpdate does nothing until a check has found a newer
 * version and left control_ set. A failure, a cancel or closing the window removes the files kept
 * so far and puts the buttons back through FinishUpdate.
 */
#include "framework/gui/Webupdateform.h"

#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <QVBoxLayout>

#include "framework/app/Messageservice.h"
#include "framework/gui/Controlutils.h"
#include "framework/gui/Graphicsutils.h"
#include "framework/gui/Guimediators.h"
#include "framework/gui/Logviewframe.h"
#include "framework/gui/Modalseam.h"
#include "framework/utils/Definitions.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "framework/utils/Versioninfo.h"

namespace {

// Splits a body into lines on '\n' and drops a trailing '\r' from each line. "a\r\nb\n" gives "a"
// and "b", with no empty line after the last newline, while "a\n\nb" keeps the empty middle line.
// An empty body gives no lines.
std::vector<std::string> SplitTextLines(const QByteArray& body)
{
    const std::string text = Utils::ToUtf8Text(body.toStdString());
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::filesystem::path DefaultDownloadFolder()
{
    // Falls back to the home folder when the platform reports no download location.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder.toStdString();
}

}  // namespace

// The control file address is derived once from the site address and the product name, and
// ControlFileAddress returns it unchanged.
TWebUpdateForm::TWebUpdateForm(QWidget* owner, const std::string& productName, const Gui::UpdateEndpoints& endpoints)
    : QDialog(owner), productName_(productName), endpoints_(endpoints),
      controlAddress_(App::UpdateControlFileAddress(endpoints.siteAddress, productName)),
      network_(new QNetworkAccessManager(this)), downloadFolder_(DefaultDownloadFolder())
{
    setObjectName(QStringLiteral("TWebUpdateForm"));
    setWindowTitle(QString::fromUtf8(MakerShortName) + QStringLiteral(" Web Update"));
    setModal(true);

    BuildMainPanel();
    BuildWhatsNewPanel();
    BuildStatusPanel();
    BuildProgress();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MainPanel);
    layout->addWidget(WhatsNewLabel);
    layout->addWidget(WhatsNewPanel, 1);
    layout->addWidget(StatusPanel);
    layout->addWidget(ProgressBar);
    layout->addWidget(StatusBar);

    // Made after BuildProgress, since the mediator drives the ProgressBar that BuildProgress
    // creates.
    progress_ = std::make_unique<Gui::ProgressBarMediator>(ProgressBar);

    connect(PerformUpdateButton, &QPushButton::clicked, this, [this] { PerformUpdateButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });

    resize(520, 440);
    Gui::PlaceNearMainForm(this, 0, 0);
    // Nothing is downloading yet, so Cancel starts disabled. ShowVersionStatus then disables
    // Update as well, because newVersion_ starts false.
    CancelButton->setEnabled(false);
    ShowVersionStatus();
}

void TWebUpdateForm::BuildMainPanel()
{
    MainPanel = new QFrame(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    Logo = new QLabel(MainPanel);
    Logo->setObjectName(QStringLiteral("Logo"));
    Logo->setPixmap(Gui::GetLogo().scaled(56, 56, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ProductName = new QLabel(QString::fromStdString(productName_), MainPanel);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont big = ProductName->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    ProductName->setFont(big);
    CurrentVersionLabel = new QLabel(QStringLiteral("Current Version:"), MainPanel);
    CurrentVersionLabel->setObjectName(QStringLiteral("CurrentVersionLabel"));
    CurrentVersion = new QLabel(QString::fromStdString(Utils::GetVersionText()), MainPanel);
    CurrentVersion->setObjectName(QStringLiteral("CurrentVersion"));
    NewVersionStatus = new QLabel(MainPanel);
    NewVersionStatus->setObjectName(QStringLiteral("NewVersionStatus"));
    NewVersion = new QLabel(MainPanel);
    NewVersion->setObjectName(QStringLiteral("NewVersion"));
    QFont bold = NewVersion->font();
    bold.setBold(true);
    NewVersion->setFont(bold);
    CurrentVersion->setFont(bold);

    auto* mainLayout = new QGridLayout(MainPanel);
    // The logo spans the three rows in column 0, and column 2, which holds the version values,
    // takes the spare width.
    mainLayout->addWidget(Logo, 0, 0, 3, 1, Qt::AlignTop);
    mainLayout->addWidget(ProductName, 0, 1, 1, 2);
    mainLayout->addWidget(CurrentVersionLabel, 1, 1);
    mainLayout->addWidget(CurrentVersion, 1, 2);
    mainLayout->addWidget(NewVersionStatus, 2, 1);
    mainLayout->addWidget(NewVersion, 2, 2);
    mainLayout->setColumnStretch(2, 1);
    mainLayout->setHorizontalSpacing(12);
}

void TWebUpdateForm::BuildWhatsNewPanel()
{
    WhatsNewLabel = new QLabel(QStringLiteral("What's New:"), this);
    WhatsNewLabel->setObjectName(QStringLiteral("WhatsNewLabel"));
    WhatsNewPanel = new QFrame(this);
    WhatsNewPanel->setObjectName(QStringLiteral("WhatsNewPanel"));
    whatsNewFrame_ = new TLogViewFrame(this, WhatsNewPanel, "", "");
    whatsNewFrame_->setObjectName(QStringLiteral("WhatsNewFrame"));
    whatsNewFrame_->SetWordWrap(true);
    WhatsNewLabel->setBuddy(whatsNewFrame_->Log);
}

void TWebUpdateForm::BuildStatusPanel()
{
    StatusPanel = new QFrame(this);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    PerformUpdateButton = new QPushButton(QStringLiteral("&Update"), StatusPanel);
    PerformUpdateButton->setObjectName(QStringLiteral("PerformUpdateButton"));
    PerformUpdateButton->setToolTip(QStringLiteral("Download the new version and check its files"));
    CancelButton = new QPushButton(QStringLiteral("Cancel"), StatusPanel);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setToolTip(QStringLiteral("Stop the download"));
    CloseButton = new QPushButton(QStringLiteral("&Close"), StatusPanel);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    // A QDialog would otherwise make an auto-default button its default button, and Enter would
    // press it.
    for (QPushButton* button : {PerformUpdateButton, CancelButton, CloseButton})
        button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout(StatusPanel);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(PerformUpdateButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(CloseButton);
}

void TWebUpdateForm::BuildProgress()
{
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    // A percent range, matching the percentage that WebUpdateFileProgress computes.
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
}

TWebUpdateForm::~TWebUpdateForm()
{
    // Aborts any download still running when the window is destroyed.
    StopTransfer();
}

void TWebUpdateForm::ShowVersionStatus()
{
    // Update is enabled only while a newer version is known. Otherwise EndCheck has also cleared
    // control_, so StartUpdate has nothing to run.
    if (newVersion_) {
        NewVersionStatus->setText(QStringLiteral("A new version is available:"));
        NewVersion->setText(QString::fromStdString(Utils::FormatVersion(newVersionText_)));
        PerformUpdateButton->setEnabled(true);
    } else {
        NewVersionStatus->setText(QStringLiteral("No new version is available"));
        NewVersion->clear();
        PerformUpdateButton->setEnabled(false);
    }
}

void TWebUpdateForm::CheckForNewVersion(std::function<void(const App::VersionCheckResult&)> done)
{
    // Both the code server and the site must be https. The first address that is not is named in
    // the refusal, the server before the site.
    const std::string* refused = !App::IsHttpsAddress(endpoints_.serverAddress) ? &endpoints_.serverAddress
                                 : !App::IsHttpsAddress(endpoints_.siteAddress) ? &endpoints_.siteAddress
                                                                                 : nullptr;
    if (refused) {
        newVersion_ = false;
        ShowVersionStatus();
        const App::VersionCheckResult result{
            false, "The update address \"" + *refused + "\" was refused: only https addresses are used."};
        // Deferred through the event loop, so done never runs inside this call, even for this
        // immediate refusal.
        QTimer::singleShot(0, this, [done, result] { done(result); });
        return;
    }
    // The callbacks nest in order: probe the server, fetch the control file, parse it, compare
    // versions, then fetch the what's-new text. Each failure ends the check through EndCheck with
    // its text.
    Gui::IsUpdateServerReachable(*network_, endpoints_, this, [this, done](bool reachable, const Gui::TransferFailure& why) {
        if (!reachable) {
            EndCheck(false, done, why.text);
            return;
        }
        Gui::FetchUpdateText(
            *network_, endpoints_, QUrl(QString::fromStdString(controlAddress_)), this,
            [this, done](bool ok, const QByteArray& body, const Gui::TransferFailure& failure) {
                if (!ok) {
                    // For network, HTTP and verify statuses this shows an error (see
                    // WebUpdateStatus) before the check ends.
                    WebUpdateStatus(failure.text, failure.status, failure.errorCode);
                    EndCheck(false, done, failure.text);
                    return;
                }
                App::UpdateControlFile control;
                std::string error;
                if (!App::ParseUpdateControlFile(Utils::ToUtf8Text(body.toStdString()), control, error)) {
                    const std::string refused = "The update control file " + controlAddress_ + " was refused: " + error;
                    WebUpdateStatus(refused, Gui::UpdateStatusVerify, 0);
                    EndCheck(false, done, refused);
                    return;
                }
                // control_ is kept here even when the version is not newer; EndCheck then drops
                // it.
                const bool newer = Utils::IsNewerVersion(control.version, Utils::GetVersionText());
                newVersionText_ = control.version;
                control_ = control;
                // With no newer version, or a control file that names no what's-new file, the
                // check ends here without a second fetch.
                if (!newer || control.whatsNew.empty()) {
                    EndCheck(newer, done);
                    return;
                }
                Gui::FetchUpdateText(*network_, endpoints_, FileAddress(control.whatsNew), this,
                                     [this, done](bool ok, const QByteArray& body, const Gui::TransferFailure& failure) {
                                         if (ok) {
                                             int result = 0;
                                             // The lines are shown only while no update runs.
                                             WebUpdateDownloadedWhatsNew(SplitTextLines(body), result);
                                         } else {
                                             WebUpdateStatus(failure.text, failure.status, failure.errorCode);
                                         }
                                         // A failed what's-new fetch still ends the check as a
                                         // newer version, so the update is not blocked by missing
                                         // release text.
                                         EndCheck(true, done);
                                     });
            });
    });
}

void TWebUpdateForm::EndCheck(bool newVersion, const std::function<void(const App::VersionCheckResult&)>& done,
                              const std::string& failure)
{
    // Records the outcome and drops control_ when nothing newer exists, so that StartUpdate
    // refuses. It then refreshes the labels, and only after that calls done, which may be empty.
    newVersion_ = newVersion;
    if (!newVersion)
        control_.reset();
    ShowVersionStatus();
    if (done)
        done({newVersion_, {}, failure});
}

QUrl TWebUpdateForm::FileAddress(const std::string& name) const
{
    // Files live in the product's update folder on the site. The name is percent-encoded as a
    // whole, so "my setup.exe" becomes "my%20setup.exe" and a '/' in a name becomes "%2F" rather
    // than a subfolder.
    const std::string folder = App::UpdateFolderAddress(endpoints_.siteAddress, productName_);
    return QUrl(QString::fromStdString(folder) + QLatin1Char('/') +
                QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(name))));
}

void TWebUpdateForm::PerformUpdateButtonClick()
{
    StartUpdate();
}

void TWebUpdateForm::StartUpdate()
{
    // Ignored while an update runs, or when no checked control file is held.
    if (updating_ || !control_)
        return;
    PerformUpdateButton->setEnabled(false);
    CancelButton->setEnabled(true);
    CloseButton->setEnabled(false);
    updating_ = true;
    // A cancelled update before this one must not cancel this one.
    cancelRequested_ = false;
    progress_->Reset();
    // Downloads start from the first file, with nothing kept yet.
    fileIndex_ = 0;
    keptFiles_.clear();
    DownloadNext();
}

void TWebUpdateForm::DownloadNext()
{
    // Once every file has been downloaded and kept, the update is complete.
    if (fileIndex_ >= control_->files.size()) {
        DownloadsVerified();
        return;
    }
    const App::UpdateFileEntry& entry = control_->files[fileIndex_];
    // Only one UpdateDownload exists at a time. download_ is a QPointer, so it reads null if the
    // object is destroyed elsewhere.
    download_ = new Gui::UpdateDownload(*network_, endpoints_, FileAddress(entry.name), entry, downloadFolder_, this);
    download_->Start(
        [this](const std::string& name, qint64 position, qint64 size) { WebUpdateFileProgress(name, position, size); },
        [this](bool ok, const std::filesystem::path& saved, const Gui::TransferFailure& failure) {
            // Uses deleteLater because this runs inside the download's own callback. The pointer
            // is cleared before the next download replaces it.
            if (download_)
                download_->deleteLater();
            download_ = nullptr;
            if (!ok) {
                DownloadFailed(failure);
                return;
            }
            keptFiles_.push_back(saved);
            // fileIndex_ advances only on success, so each file is attempted once per update, in
            // control file order.
            ++fileIndex_;
            DownloadNext();
        });
}

void TWebUpdateForm::DownloadFailed(const Gui::TransferFailure& failure)
{
    // A part of an update is no update: what this one kept goes too.
    RemoveKeptFiles();
    // FinishUpdate runs before the error is reported, so the buttons and progress are reset first.
    FinishUpdate();
    WebUpdateStatus(failure.text, failure.status, failure.errorCode);
}

void TWebUpdateForm::DownloadsVerified()
{
    FinishUpdate();
    std::string names;
    for (const std::filesystem::path& file : keptFiles_)
        names += "\n" + file.string();
    // Emptied so that no later RemoveKeptFiles deletes the verified files.
    keptFiles_.clear();
    const std::string text = "Version " + newVersionText_ +
                             " was downloaded and its files match their published size and SHA-256 digest:" + names +
                             "\n\nInstall it from these files. Open the download folder now?";
    // Yes opens the download folder. Either answer leaves the files in place.
    if (App::ShowInformationMessage(text, App::MB_YESNO) == App::IDYES)
        Gui::OpenOrTell(downloadFolder_.string(), "folder");
}

void TWebUpdateForm::CancelButtonClick()
{
    if (!updating_)
        return;
    // cancelRequested_ is set first so that WebUpdateProgressCancel, which reads it, reports a
    // cancel. updating_ is cleared at once, so a second click returns early.
    cancelRequested_ = true;
    updating_ = false;
    bool cancel = false;
    WebUpdateProgressCancel(cancel);
    if (cancel) {
        StopTransfer();
        // Stops the current download, then removes every file kept so far, as a failure does.
        RemoveKeptFiles();
        FinishUpdate();
    }
}

void TWebUpdateForm::CloseButtonClick()
{
    close();
}

void TWebUpdateForm::FinishUpdate()
{
    // Returns to idle: Update is re-enabled while control_ is still held, so the update can be
    // retried. Cancel is disabled, Close is enabled, and the progress is marked complete.
    PerformUpdateButton->setEnabled(true);
    CancelButton->setEnabled(false);
    CloseButton->setEnabled(true);
    StatusBar->clearMessage();
    progress_->Complete();
    updating_ = false;
}

void TWebUpdateForm::StopTransfer()
{
    // Aborts before deleteLater. Clearing download_ makes a second call do nothing.
    if (download_) {
        download_->Abort();
        download_->deleteLater();
        download_ = nullptr;
    }
}

void TWebUpdateForm::RemoveKeptFiles()
{
    // The error_code overload keeps a file that cannot be removed from throwing. Such a file is
    // skipped, and the list is cleared regardless.
    std::error_code ec;
    for (const std::filesystem::path& file : keptFiles_)
        std::filesystem::remove(file, ec);
    keptFiles_.clear();
}

void TWebUpdateForm::FormClose()
{
    // A download never outlives its window.
    if (updating_ || download_) {
        // Runs only while an update is running or a download object remains; otherwise closing
        // leaves the kept files alone.
        StopTransfer();
        RemoveKeptFiles();
        FinishUpdate();
    }
    // Set by FreeOnClose once no handle owns the window any more.
    if (freeOnClose_)
        deleteLater();
}

void TWebUpdateForm::closeEvent(QCloseEvent* event)
{
    // FormClose runs only when the base handler leaves the close accepted.
    QDialog::closeEvent(event);
    if (event->isAccepted())
        FormClose();
}

void TWebUpdateForm::done(int result)
{
    // Accept and reject close a dialog without a close event, so they also end any transfer here.
    QDialog::done(result);
    FormClose();
}

void TWebUpdateForm::ShowModal()
{
    Gui::ExecModal(*this);
}

void TWebUpdateForm::FreeOnClose()
{
    freeOnClose_ = true;
    // A window that is already hidden would see no further close, so it is freed now.
    if (!isVisible())
        deleteLater();
}

void TWebUpdateForm::ShowWhatsNew(const std::vector<std::string>& lines)
{
    whatsNewFrame_->Clear();
    // Only the leading lines counted by WhatsNewLineCount for the running version are shown.
    const std::size_t count = App::WhatsNewLineCount(lines, Utils::GetVersionText());
    for (std::size_t i = 0; i < count; ++i)
        whatsNewFrame_->AddLine(lines[i]);
    whatsNewFrame_->ScrollToStart();
}

std::vector<std::string> TWebUpdateForm::WhatsNewLines() const
{
    std::vector<std::string> lines;
    // An empty log gives no lines, rather than the single empty string that splitting an empty
    // text would give.
    if (whatsNewFrame_->Log->document()->isEmpty())
        return lines;
    for (const QString& line : whatsNewFrame_->Log->toPlainText().split(QLatin1Char('\n')))
        lines.push_back(line.toStdString());
    return lines;
}

void TWebUpdateForm::WebUpdateFileProgress(const std::string& fileName, qint64 position, qint64 size)
{
    // Only files whose name contains "setup" move the bar. A zero or negative size is ignored, so
    // there is never a division by it.
    if (fileName.find("setup") == std::string::npos || size <= 0)
        return;
    // The percent of the file done: 250 of 1000 bytes gives 25.
    progress_->SetPosition(static_cast<int>(static_cast<double>(position) / static_cast<double>(size) * 100.0));
    StatusBar->showMessage(QString::fromStdString("Downloading file: " + Utils::GetFileNameOrEmpty(fileName)));
}

void TWebUpdateForm::WebUpdateProgressCancel(bool& cancel)
{
    if (cancelRequested_) {
        cancel = true;
        progress_->Complete();
    }
}

void TWebUpdateForm::WebUpdateDownloadedWhatsNew(const std::vector<std::string>& lines, int& result)
{
    // The what's-new text is not replaced while an update is running.
    if (!updating_)
        ShowWhatsNew(lines);
    result = 1;
}

void TWebUpdateForm::WebUpdateStatus(const std::string& statusText, int statusCode, int errorCode)
{
    // Network, HTTP and verify statuses become an error message with the error code appended; any
    // other status is not shown.
    if (statusCode == Gui::UpdateStatusNetwork || statusCode == Gui::UpdateStatusHttp ||
        statusCode == Gui::UpdateStatusVerify)
        App::ShowErrorMessage(statusText + ", error code " + std::to_string(errorCode));
}

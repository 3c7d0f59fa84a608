/*
 * Runs one update check at a time. CheckForUpdates starts the window's check, and the window's
 * callback enters CheckEnded. CheckEnded shows the outcome, then clears checking_ and calls the
 * finished handler. The shared alive_ flag, cleared by the destructor, lets both the callback and
 * CheckEnded tell whether the manager still exists, since message boxes and the modal window can
 * outlast it.
 */
#include "framework/app/Webupdatemanager.h"

#include "framework/app/Messageservice.h"
#include "framework/utils/Datetimeutils.h"

namespace App {

WebUpdateManager::WebUpdateManager(std::string productName, const WindowFactory& createWindow)
    : productName_(std::move(productName)), alive_(std::make_shared<bool>(true))
{
    // Without a factory there is no window, and every check request returns at once.
    if (createWindow)
        window_ = createWindow(productName_);
}

WebUpdateManager::~WebUpdateManager()
{
    *alive_ = false;
    if (window_ && window_->IsUpdating())
        window_->LeaveToUser();
    window_.reset();
}

void WebUpdateManager::SetFinishedHandler(std::function<void()> finished)
{
    finished_ = std::move(finished);
}

void WebUpdateManager::CheckForUpdates(bool reportNoUpdates)
{
    // A request made while a check runs is ignored, not queued.
    if (!window_ || checking_)
        return;
    checking_ = true;
    std::weak_ptr<bool> alive = alive_;
    // The callback holds this only as a raw pointer; the weak copy of alive_ tells it whether the
    // manager still exists.
    window_->CheckForNewVersion([this, alive, reportNoUpdates](const VersionCheckResult& result) {
        const auto guard = alive.lock();
        if (guard && *guard)
            CheckEnded(result, reportNoUpdates);
    });
}

void WebUpdateManager::CheckEnded(const VersionCheckResult& result, bool reportNoUpdates)
{
    std::weak_ptr<bool> alive = alive_;
    if (!result.refusal.empty()) {
        if (reportNoUpdates)
            ShowErrorMessage(result.refusal);
    } else if (!result.failure.empty()) {
        // Not knowing is not the same as nothing new.
        if (reportNoUpdates)
            ShowWarningMessage("Unable to check for updates: " + result.failure);
    } else if (result.newVersion) {
        if (ShowInformationMessage("There is a new version available, would you like to see what's new?",
                                   MB_YESNO) == IDYES)
            window_->ShowModal();
    } else if (reportNoUpdates) {
        ShowInformationMessage("There are no updates available at the moment.");
    }
    // A box or the window runs its own event loop, in which the owner may have gone.
    if (alive.expired() || !*alive.lock())
        return;
    checking_ = false;
    if (finished_)
        finished_();
}

void WebUpdateManager::CheckNow()
{
    CheckForUpdates(true);
}

bool WebUpdateManager::CheckAutomatically(UpdateCheckSchedule& schedule)
{
    return CheckAutomatically(schedule, Utils::NowDateTime());
}

bool WebUpdateManager::CheckAutomatically(UpdateCheckSchedule& schedule, double now)
{
    const bool due = IsUpdateCheckDue(schedule.frequency, schedule.lastCheck, now);
    schedule.lastCheck = now;
    if (due)
        CheckForUpdates(false);
    // A due check still returns false when there is no window, since checking_ then stays false.
    return due && checking_;
}

}  // namespace App

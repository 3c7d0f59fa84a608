#pragma once
// One update check: asks the update window whether a newer version exists, asks the
// person whether to see it, and shows the window. The window's network work runs without
// blocking, so the check ends in a callback; the manager must live until then.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/app/Updatewindow.h"
#include "framework/app/Webupdate.h"

namespace App {

class WebUpdateManager {
public:
    using WindowFactory = std::function<std::unique_ptr<UpdateWindow>(const std::string& productName)>;

    WebUpdateManager(std::string productName, const WindowFactory& createWindow);
    // Frees the window unless it reports an update running.
    ~WebUpdateManager();
    WebUpdateManager(const WebUpdateManager&) = delete;
    WebUpdateManager& operator=(const WebUpdateManager&) = delete;

    // Runs when a check has ended (after the last box or the window closed). It must not
    // destroy the manager inside the call; defer that.
    void SetFinishedHandler(std::function<void()> finished);

    // Asks the window; a newer version gets the question, and Yes shows the window. With
    // reportNoUpdates, "no updates" and a refused address are told.
    void CheckForUpdates(bool reportNoUpdates);
    void CheckNow();
    // Runs a silent check when the schedule says so and moves the schedule's last check
    // to now whether due or not. True when a check was started.
    bool CheckAutomatically(UpdateCheckSchedule& schedule);
    // The same with the current time given.
    bool CheckAutomatically(UpdateCheckSchedule& schedule, double now);

    bool IsChecking() const { return checking_; }
    const std::string& ProductName() const { return productName_; }

private:
    void CheckEnded(const VersionCheckResult& result, bool reportNoUpdates);

    std::string productName_;
    std::unique_ptr<UpdateWindow> window_;
    std::function<void()> finished_;
    bool checking_ = false;
    // Cleared by the destructor so a late answer finds the manager gone.
    std::shared_ptr<bool> alive_;
};

}  // namespace App

#pragma once
// What the update manager asks of the update window.
#include <functional>
#include <string>

namespace App {

// What a version check found.
struct VersionCheckResult {
    bool newVersion = false;
    // Set when the check was refused before any request (an address that is not https).
    std::string refusal;
    // Set when the check could not be made: the server did not answer or a transfer failed.
    std::string failure;
};

// The update window as the manager sees it; the window layer implements it.
class UpdateWindow {
public:
    virtual ~UpdateWindow() = default;
    // Starts the check; done runs later on the window thread, once.
    virtual void CheckForNewVersion(std::function<void(const VersionCheckResult&)> done) = 0;
    // Shows the window modally; returns when the person closed it.
    virtual void ShowModal() = 0;
    virtual bool IsUpdating() const = 0;
    // The window outlives this handle and frees itself when the person closes it; the
    // handle's destructor then leaves it alone.
    virtual void LeaveToUser() = 0;
};

}  // namespace App

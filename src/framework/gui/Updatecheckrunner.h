#pragma once
// The main window's side of the update check: reads the schedule from the application
// settings and stores it back, and keeps one check's manager alive until the check ends
// (its answers arrive later; the window thread never waits for them).
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "framework/app/Webupdatemanager.h"
#include "framework/gui/Webservices.h"

class QWidget;

namespace App {
class UpdateSettings;
}

namespace Gui {

class UpdateCheckRunner final : public QObject {
    Q_OBJECT
public:
    // Update windows belong to the owner.
    explicit UpdateCheckRunner(QWidget* owner, std::string productName = "Tessor");
    ~UpdateCheckRunner() override;

    // Tests: other endpoints than the settings name.
    void SetEndpoints(std::function<UpdateEndpoints()> endpoints) { endpoints_ = std::move(endpoints); }

    // Reads frequency and last check, runs the manager's automatic check on them and
    // writes both back (the last check is now, whether a check was due or not). The
    // settings are the window's own object: a second one would write its stale copy of
    // the file back when it goes.
    void CheckAutomatically(App::UpdateSettings& settings);
    // Checks with every answer told, and stores now as the last check even when nothing
    // answers.
    void CheckNow(App::UpdateSettings& settings);

    bool IsChecking() const { return manager_ != nullptr; }

private:
    std::unique_ptr<App::WebUpdateManager> NewManager(App::UpdateSettings& settings);
    void Keep(std::unique_ptr<App::WebUpdateManager> manager);

    QWidget* owner_;
    std::string productName_;
    std::function<UpdateEndpoints()> endpoints_;  // empty: the settings' addresses
    std::unique_ptr<App::WebUpdateManager> manager_;
};

}  // namespace Gui

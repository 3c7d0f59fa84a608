/*
 * Runs the update check for the main window. Each check gets a new manager, which is held while
 * its check runs and dropped on a later event-loop turn once it reports it has finished. Starting
 * a new check drops any manager still held.
 */
#include "framework/gui/Updatecheckrunner.h"

#include <QTimer>

#include "framework/gui/Webupdatewindow.h"
#include "framework/utils/Datetimeutils.h"
#include "framework/app/Updatesettings.h"

namespace Gui {

UpdateCheckRunner::UpdateCheckRunner(QWidget* owner, std::string productName)
    : QObject(owner), owner_(owner), productName_(std::move(productName))
{
}

UpdateCheckRunner::~UpdateCheckRunner() = default;

std::unique_ptr<App::WebUpdateManager> UpdateCheckRunner::NewManager(App::UpdateSettings& settings)
{
    // A check still running is replaced: its window and requests go with its manager.
    manager_.reset();
    const UpdateEndpoints endpoints = endpoints_ ? endpoints_() : UpdateEndpointsFromSettings(settings);
    return std::make_unique<App::WebUpdateManager>(
        productName_, WebUpdateWindowFactory(owner_, [endpoints] { return endpoints; }));
}

void UpdateCheckRunner::Keep(std::unique_ptr<App::WebUpdateManager> manager)
{
    // A check that already ended within its first call is not kept.
    if (!manager->IsChecking())
        return;
    App::WebUpdateManager* running = manager.get();
    manager->SetFinishedHandler([this, running] {
        // Not inside the manager's own call: it is freed once that has returned.
        QTimer::singleShot(0, this, [this, running] {
            // Only the manager this handler belongs to is dropped; a newer check that replaced it
            // stays.
            if (manager_.get() == running)
                manager_.reset();
        });
    });
    manager_ = std::move(manager);
}

void UpdateCheckRunner::CheckAutomatically(App::UpdateSettings& settings)
{
    App::UpdateCheckSchedule schedule{settings.GetUpdateCheckFrequency(), settings.GetLastUpdateCheck()};
    std::unique_ptr<App::WebUpdateManager> manager = NewManager(settings);
    manager->CheckAutomatically(schedule);
    // The schedule, possibly changed by the manager, is written back before the manager is kept.
    settings.SetUpdateCheckFrequency(schedule.frequency);
    settings.SetLastUpdateCheck(schedule.lastCheck);
    Keep(std::move(manager));
}

void UpdateCheckRunner::CheckNow(App::UpdateSettings& settings)
{
    std::unique_ptr<App::WebUpdateManager> manager = NewManager(settings);
    manager->CheckNow();
    settings.SetLastUpdateCheck(Utils::NowDateTime());
    Keep(std::move(manager));
}

}  // namespace Gui

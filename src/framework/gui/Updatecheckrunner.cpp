#include "framework/gui/Updatecheckrunner.h"

#include <QTimer>

#include "framework/gui/Webupdateform.h"
#include "framework/utils/Datetimeutils.h"
#include "model/Settings.h"

namespace Gui {

namespace {

// The settings object is opened only while it is used: another one alive at the same
// time would write its own copy of the file back when it goes.
std::unique_ptr<App::Settings> OpenSettings(const std::string& path)
{
    return path.empty() ? std::make_unique<App::Settings>() : std::make_unique<App::Settings>(path);
}

}  // namespace

UpdateCheckRunner::UpdateCheckRunner(QWidget* owner, std::string productName)
    : QObject(owner), owner_(owner), productName_(std::move(productName))
{
}

UpdateCheckRunner::~UpdateCheckRunner() = default;

std::unique_ptr<App::WebUpdateManager> UpdateCheckRunner::NewManager()
{
    // A check still running is replaced: its window and requests go with its manager.
    manager_.reset();
    return std::make_unique<App::WebUpdateManager>(productName_, WebUpdateWindowFactory(owner_, endpoints_));
}

void UpdateCheckRunner::Keep(std::unique_ptr<App::WebUpdateManager> manager)
{
    if (!manager->IsChecking())
        return;
    App::WebUpdateManager* running = manager.get();
    manager->SetFinishedHandler([this, running] {
        // Not inside the manager's own call: it is freed once that has returned.
        QTimer::singleShot(0, this, [this, running] {
            if (manager_.get() == running)
                manager_.reset();
        });
    });
    manager_ = std::move(manager);
}

void UpdateCheckRunner::CheckAutomatically()
{
    App::UpdateCheckSchedule schedule;
    {
        const auto settings = OpenSettings(settingsPath_);
        schedule.frequency = settings->GetUpdateCheckFrequency();
        schedule.lastCheck = settings->GetLastUpdateCheck();
    }
    std::unique_ptr<App::WebUpdateManager> manager = NewManager();
    manager->CheckAutomatically(schedule);
    {
        const auto settings = OpenSettings(settingsPath_);
        settings->SetUpdateCheckFrequency(schedule.frequency);
        settings->SetLastUpdateCheck(schedule.lastCheck);
    }
    Keep(std::move(manager));
}

void UpdateCheckRunner::CheckNow()
{
    std::unique_ptr<App::WebUpdateManager> manager = NewManager();
    manager->CheckNow();
    OpenSettings(settingsPath_)->SetLastUpdateCheck(Utils::NowDateTime());
    Keep(std::move(manager));
}

}  // namespace Gui

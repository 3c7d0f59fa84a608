#pragma once
// The update window as the update manager sees it.
#include <QPointer>
#include <functional>

#include "framework/app/Webupdatemanager.h"
#include "framework/gui/Webservices.h"
#include "framework/gui/Webupdateform.h"

class QWidget;

namespace Gui {

// The manager's handle on an update window: frees the window with itself unless the
// window was left to the person.
class WebUpdateWindow final : public App::UpdateWindow {
public:
    explicit WebUpdateWindow(TWebUpdateForm* form);
    ~WebUpdateWindow() override;
    void CheckForNewVersion(std::function<void(const App::VersionCheckResult&)> done) override;
    void ShowModal() override;
    bool IsUpdating() const override;
    void LeaveToUser() override;
    TWebUpdateForm* Form() const { return form_; }

private:
    QPointer<TWebUpdateForm> form_;
    bool leftToUser_ = false;
};

// Makes update windows owned by owner, with the endpoints the call gives.
App::WebUpdateManager::WindowFactory WebUpdateWindowFactory(QWidget* owner,
                                                            std::function<UpdateEndpoints()> endpoints);

}  // namespace Gui

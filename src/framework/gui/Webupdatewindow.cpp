/*
 * Wraps a TWebUpdateForm as the update manager's window handle and forwards each call, guarded
 * against a form that is already destroyed. WebUpdateWindowFactory builds such handles.
 */
#include "framework/gui/Webupdatewindow.h"

#include <memory>

namespace Gui {

WebUpdateWindow::WebUpdateWindow(TWebUpdateForm* form) : form_(form) {}

WebUpdateWindow::~WebUpdateWindow()
{
    // The handle deletes the form only while it still owns it. After LeaveToUser, the form frees
    // itself when closed.
    if (form_ && !leftToUser_)
        delete form_.data();
}

void WebUpdateWindow::CheckForNewVersion(std::function<void(const App::VersionCheckResult&)> done)
{
    if (form_)
        form_->CheckForNewVersion(std::move(done));
}

void WebUpdateWindow::ShowModal()
{
    // The handle may be destroyed while the window is shown: keep nothing of it here.
    QPointer<TWebUpdateForm> form = form_;
    if (form)
        form->ShowModal();
}

bool WebUpdateWindow::IsUpdating() const
{
    return form_ && form_->IsUpdating();
}

void WebUpdateWindow::LeaveToUser()
{
    leftToUser_ = true;
    // Hands ownership to the form itself, which deletes itself once closed, or at once if it is
    // already hidden.
    if (form_)
        form_->FreeOnClose();
}

App::WebUpdateManager::WindowFactory WebUpdateWindowFactory(QWidget* owner, std::function<UpdateEndpoints()> endpoints)
{
    // The endpoints function is called for each new window. The default endpoints are used when no
    // function was given.
    return [owner, endpoints](const std::string& productName) -> std::unique_ptr<App::UpdateWindow> {
        return std::make_unique<WebUpdateWindow>(
            new TWebUpdateForm(owner, productName, endpoints ? endpoints() : DefaultUpdateEndpoints()));
    };
}

}  // namespace Gui

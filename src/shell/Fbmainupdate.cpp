// The main window's Help menu: the update check (the start-up timer's one automatic check
// and the check on request) and the About box.
#include <QTimer>

#include "framework/app/Aboutinfo.h"
#include "framework/gui/About.h"
#include "framework/gui/Updatecheckrunner.h"
#include "framework/utils/Versioninfo.h"
#include "model/Settings.h"
#include "shell/Fbmainform.h"

Gui::UpdateCheckRunner& TFBMain::UpdateCheck()
{
    if (!updateCheck)
        updateCheck = new Gui::UpdateCheckRunner(this, "Tessor");
    return *updateCheck;
}

void TFBMain::StartupTimerTimer()
{
    StartupTimer->stop();
    CheckForUpdatesAutomatically();
}

void TFBMain::CheckForUpdatesAutomatically()
{
    // Without its settings the window knows no schedule: nothing is checked.
    if (settings)
        UpdateCheck().CheckAutomatically(*settings);
}

void TFBMain::CheckForUpdatesNow()
{
    if (settings)
        UpdateCheck().CheckNow(*settings);
}

void TFBMain::CheckForUpdatesSelected()
{
    CheckForUpdatesNow();
}

void TFBMain::ShowAbout()
{
    App::AboutInfo info;
    info.Title = Utils::GetProductName();
    info.BuildDate = App::ProgramBuildDate();
    info.SiteAddress = settings ? settings->GetUpdateSiteAddress() : std::string(MakerWebAddress);
    Gui::ShowAboutBox(windowTitle().toStdString(), info);
}

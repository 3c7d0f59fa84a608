// The main window's update check: the start-up timer's one automatic check and the Help
// menu's check on request.
#include <QTimer>

#include "framework/gui/Updatecheckrunner.h"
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

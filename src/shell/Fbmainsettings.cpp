// The main window's settings copied into the main set: every page's, and the window's own.
#include <QTabWidget>

#include "framework/gui/Winplacement.h"
#include "shell/Fbmainform.h"
#include "shell/Filepagespanel.h"
#include "shell/Settingspanel.h"
#include "shell/Transponderpanel.h"

void TFBMain::StoreInputSettings()
{
    tessor_parms_struct& parms = mainParms;
    settingsPanel_->StoreProjectSettings(parms);
    filePages_->StorePageSettings(parms);
    parms.Active_Page = PageControl->currentIndex();
    Gui::ReadFromForm(parms.Wp, *this);
    parms.Wp.State = 0;
    parms.Wp.Visible = true;
    parms.Transponder_Col_Widths = transponders_->ColumnWidths();
}

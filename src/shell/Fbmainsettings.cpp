// The main window's settings copied into the main set: every page's, and the window's own.
#include <QTabWidget>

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
    parms.Wp.Top = y();
    parms.Wp.Left = x();
    parms.Wp.Height = height();
    parms.Wp.Width = width();
    parms.Wp.State = 0;
    parms.Wp.Visible = true;
    parms.Transponder_Col_Widths = transponders_->ColumnWidths();
}

// The main window's form transfer: a project's two parameter sets into the controls.
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>

#include "compute/Computecontrols.h"
#include "framework/gui/Winplacement.h"
#include "framework/utils/Stringutils.h"
#include "framework/utils/Versioninfo.h"
#include "model/Tessorprojectmanager.h"
#include "network/NetworkForm.h"
#include "shell/Computepanel.h"
#include "shell/Filepagespanel.h"
#include "shell/Fbmainform.h"
#include "shell/Transponderpanel.h"
#include "shell/Filelistitems.h"
#include "shell/Plotspanel.h"
#include "shell/Projectpanel.h"
#include "shell/Projectrules.h"
#include "shell/Settingscontrols.h"
#include "shell/Settingspanel.h"

void TFBMain::ShowProjectParms(tessor_parms_struct parms)
{
    // Folders first: a changed folder empties its page's used files and lists the new ones.
    filePages_->ShowFolders(parms);
    filePages_->ShowLineSettings(parms);
    if (parms.Active_Page >= 0 && parms.Active_Page < PageControl->count())
        PageControl->setCurrentIndex(parms.Active_Page);

    // A file without a placement leaves the window as it is; any window stays on the screen,
    // its frame where the placement had it.
    if (Gui::HasPlacement(parms.Wp)) {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QSize screenSize = screen ? screen->geometry().size() : QSize(1920, 1080);
        const ProjectRules::WindowBounds bounds =
            ProjectRules::ClampPlacement(parms.Wp, screenSize.width(), screenSize.height());
        Gui::PlaceWindow(*this, QRect(bounds.left, bounds.top, bounds.width, bounds.height));
    } else {
        Gui::KeepInsideScreen(*this);
    }

    filePages_->ShowPanelWidths(parms.Panel_Width, width());
    if (networkPlot) {
        std::array<std::int32_t, 3> sizes{};
        for (std::size_t i = 0; i < 3; ++i)
            sizes[i] = ProjectRules::SmaSizeOf(i, parms.Sma_Size[i]);
        networkPlot->SetSmaSizes(sizes);
    }
    if (parms.P1_Source)
        filePages_->SFormatP1Click();
    else
        filePages_->SFormatSPSClick();

    transponders_->SetColumnWidths(parms.Transponder_Col_Widths);
    filePages_->ShowOutputComponents(parms.Instr_Codes);

    if (projectFileVersion > ProjectRules::ReceiverIndexVersion) {
        filePages_->ShowReceiverIndexes(parms);
    }
    settingsPanel_->ShowProjectSettings(parms, projectFileVersion);
    filePages_->ShowSourceMatching(parms.Source_Matching);
    modified = false;
}

void TFBMain::LoadProjectIntoForm()
{
    if (!projectPath.empty()) {
        // A missing or unreadable file leaves the set with the reader's defaults.
        LoadProjectFile(projectPath, projectFileVersion, mainParms);
        mainParms.Project_Name = ProjectRules::ProjectNameOf(projectPath);
        // Every project opens with movement detection off.
        settingsPanel_->SwitchRmdOff();
        mainParms.Rmd_Parms.RMD_Enable = false;
        ShowProjectParms(mainParms);
    }
    std::error_code error;
    if (rmdPath.empty() || !std::filesystem::exists(rmdPath, error))
        rmdParms = mainParms;
    else
        LoadProjectFile(rmdPath, projectFileVersion, rmdParms);

    for (int page : {SourcePageIndex, ReceiverPageIndex, DataPageIndex})
        filePages_->RefillUsedFiles(page);
    filePages_->ShowDataFileFormats();
    if (projectFileVersion > ProjectRules::ReceiverIndexVersion)
        filePages_->ShowReceiverIndexes(mainParms);
    filePages_->ShowFirstRecord(SourcePageIndex);
    filePages_->ShowFirstRecord(ReceiverPageIndex);
    ShowAdjustmentParms(mainParms);
    RefreshAdjustmentControls(nullptr);
    StoreAdjustmentParms();
    ShowSettingStates();
    // Nothing of this project waits for output yet; its receivers enable Time Series.
    compute_->ShowOutputPending(false);
    plots_->EnableTimeSeries(false);
    modified = false;
    project_->ShowProjectName();
}

void TFBMain::ApplyProjectDefaults()
{
    tessor_parms_struct defaults;
    double defaultsVersion = 0.0;
    LoadProjectFile(projectPath, defaultsVersion, defaults);
    // The defaults file's keys are shown as its own version holds them; the open project
    // keeps its recorded version (the import and the shown controls follow it).
    const double recordedVersion = projectFileVersion;
    projectFileVersion = defaultsVersion;
    ShowProjectParms(defaults);
    projectFileVersion = recordedVersion;
    ShowAdjustmentParms(defaults);
    StoreAdjustmentParms();
    RefreshAdjustmentControls(nullptr);
    // The project settings shown go into the main set too, so it matches the form.
    StoreInputSettings();
}

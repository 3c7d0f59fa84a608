// The main window's Tools menu, About box and Report button.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <filesystem>

#include "framework/app/Aboutinfo.h"
#include "framework/app/Messageservice.h"
#include "framework/gui/About.h"
#include "framework/gui/Applicationsettingsform.h"
#include "framework/gui/Controlutils.h"
#include "framework/gui/Dialogform.h"
#include "framework/gui/Logviewform.h"
#include "framework/utils/Versioninfo.h"
#include "model/Settings.h"
#include "model/Tessorprojectmanager.h"
#include "output/Outputreport.h"
#include "shell/Fbmainform.h"
#include "shell/Fbmaintoolsrules.h"

namespace {

// An empty error string shows nothing, so a failed save that gives no reason passes without a
// message; a message appears only when the save function fills in the text.
void ShowSaveError(const std::string& error)
{
    if (!error.empty())
        App::ShowErrorMessage(error);
}

}  // namespace

// Each command is looked up by its object name, and a name with no matching action is skipped
// without an error, so renaming an action in the form leaves its command unconnected.
void TFBMain::ConnectToolsCommands()
{
    // A pointer to a member function lets one helper connect every handler; the inner lambda calls
    // it through that pointer on this window.
    auto connectItem = [this](const char* name, void (TFBMain::*handler)()) {
        if (QAction* item = findChild<QAction*>(QLatin1String(name)))
            connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    connectItem("MainMenuToolsOptions", &TFBMain::MainMenuToolsOptionsClick);
    connectItem("MainMenuToolsSaveProjectDefaults", &TFBMain::MainMenuToolsSaveProjectDefaultsClick);
    connectItem("MainMenuToolsLoadProjectDefaults", &TFBMain::MainMenuToolsLoadProjectDefaultsClick);
    connectItem("MainMenuToolsSaveAdjustmentDefaults", &TFBMain::MainMenuToolsSaveAdjustmentDefaultsClick);
    connectItem("MainMenuToolsLoadAdjustmentDefaults", &TFBMain::MainMenuToolsLoadAdjustmentDefaultsClick);
    // DebugLogging1 stays null when the form has no such action; its click handler is connected
    // only when the action is found, so that handler is reached only with a non-null item.
    DebugLogging1 = findChild<QAction*>(QStringLiteral("MainMenuToolsDebugLogging"));
    if (DebugLogging1) {
        DebugLogging1->setCheckable(true);
        connect(DebugLogging1, &QAction::triggered, this, [this] { DebugLogging1Click(); });
    }
    if (ReportBtn)
        connect(ReportBtn, &QPushButton::clicked, this, [this] { ReportBtnClick(); });
}

void TFBMain::MainMenuToolsOptionsClick()
{
    Gui::ShowOptionsDialog(*settings, nullptr);
}

void TFBMain::ShowAbout()
{
    App::AboutInfo info;
    info.Title = Utils::GetProductName();
    info.BuildDate = App::ProgramBuildDate();
    // With no settings object, the fixed MakerWebAddress is shown in place of the update site.
    info.SiteAddress = settings ? settings->GetUpdateSiteAddress() : std::string(MakerWebAddress);
    Gui::ShowAboutBox(windowTitle().toStdString(), info);
}

void TFBMain::MainMenuToolsSaveProjectDefaultsClick()
{
    // The form is copied into mainParms first, so the defaults written are what the form shows
    // now, not what was last saved to the project file.
    StoreInputSettings();
    const std::string path = Tools::SaveDefaultsPath(projectPath, workingFolder, ProjectDefaultsFileName());
    std::string error;
    if (!SaveProjectDefaults(path, Utils::GetVersionNumber(), mainParms, &error))
        ShowSaveError(error);
}

void TFBMain::MainMenuToolsSaveAdjustmentDefaultsClick()
{
    StoreInputSettings();
    const std::string path = Tools::SaveDefaultsPath(projectPath, workingFolder, ComputeDefaultsFileName());
    std::string error;
    if (!SaveComputeDefaults(path, Utils::GetVersionNumber(), &error))
        ShowSaveError(error);
}

// Returns whether the caller may go on to load defaults. It returns true at once when nothing is
// modified, and false on Cancel or when the save fails. On Yes with writeDatabase, the database is
// written after a successful save. On No it goes on, and the load replaces the unsaved form.
bool TFBMain::AskToSaveBeforeDefaults(bool writeDatabase)
{
    if (!modified)
        return true;
    const int answer = App::ShowInformationMessage("Current project not saved - save now?", App::MB_YESNOCANCEL);
    if (answer == App::IDCANCEL)
        return false;
    if (answer == App::IDYES) {
        // A save that did not happen must not be followed by a load over the unsaved form.
        if (!MainMenuFileSaveProjectClick())
            return false;
        if (writeDatabase)
            WriteDatabase();
    }
    return true;
}

void TFBMain::LoadDefaultsFile(const std::string& path, bool wholeProject)
{
    // The defaults file's path stands in projectPath only while the Apply call runs; the project's
    // own path is restored before the status bar is updated.
    const std::string savedPath = projectPath;
    projectPath = path;
    loading = true;
    if (wholeProject)
        ApplyProjectDefaults();
    else
        ApplyAdjustmentDefaults();
    loading = false;
    RefreshAdjustmentControls(nullptr);
    // The form now holds loaded defaults that differ from the saved project, so it is marked
    // modified.
    modified = true;
    projectPath = savedPath;
    StatusBar->showMessage(QString::fromStdString(Tools::ProjectStatusText(projectPath)));
}

void TFBMain::MainMenuToolsLoadAdjustmentDefaultsClick()
{
    // A load replaces the parameter sets a run reads.
    if (RefusedWhileComputing("Load Adjustment Defaults"))
        return;
    if (!AskToSaveBeforeDefaults(true))
        return;
    // The check follows the save question, so a Save As chosen there can give the project a path
    // before it is tested.
    if (projectPath.empty()) {
        App::ShowInformationMessage("Load project first");
        return;
    }
    std::error_code ec;
    // A failed change of folder is ignored through ec, and the load goes on in whatever folder is
    // current.
    std::filesystem::current_path(workingFolder, ec);
    LoadDefaultsFile(Tools::ComputeDefaultsPathOf(projectPath), false);
}

void TFBMain::MainMenuToolsLoadProjectDefaultsClick()
{
    if (RefusedWhileComputing("Load Project Defaults"))
        return;
    if (!AskToSaveBeforeDefaults(false))
        return;
    std::error_code ec;
    std::filesystem::current_path(workingFolder, ec);
    // Unlike the adjustment load, this one runs with an empty projectPath too; the path is worked
    // out from the working folder as well.
    LoadDefaultsFile(Tools::LoadProjectDefaultsPath(projectPath, workingFolder), true);
}

void TFBMain::DebugLogging1Click()
{
    // The item's own check mark has toggled already.
    debugLogPath.clear();
    if (!DebugLogging1->isChecked())
        return;
    DialogParms parms;
    parms.Caption = "Password";
    parms.Prompt1 = "Password:";
    parms.MaskText1 = true;
    const DialogResult answer = ExecuteDialog(this, 0, parms);
    const std::string code = settings ? settings->GetDebugLoggingCode() : std::string();
    // An empty code never matches, so with no settings object or no stored code, logging cannot be
    // turned on.
    if (answer.Ok && !code.empty() && Tools::MatchesDebugLoggingCode(answer.Text1, code))
        debugLogPath = Tools::DebugLogPathOf(mainParms.Fb_Folder);
    else
        DebugLogging1->setChecked(false);  // no log is written, so no check mark
}

void TFBMain::ReportBtnClick()
{
    // The report moves adjusted positions the worker may be writing.
    if (RefusedWhileComputing("Report"))
        return;
    std::error_code ec;
    std::filesystem::current_path(workingFolder, ec);
    // reportPath is stored before the write, so it holds the new path even when writing the report
    // fails.
    reportPath = Tools::ComputeReportPathOf(Gui::GetControlText(OutputFolder), projectPath);
    if (!WriteComputeReport(reportPath, mainParms, compSets, rejSets, receivers))
        return;
    auto* view = new TLogView(this, reportPath, true, true, true);
    view->setWindowTitle(QString::fromStdString(reportPath));
    view->show();
}

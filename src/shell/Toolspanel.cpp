// The main window's Tools menu and Report button.
#include "shell/Toolspanel.h"
#include "shell/Projectrules.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <filesystem>

#include "framework/app/Messageservice.h"
#include "framework/gui/Applicationsettingsform.h"
#include "framework/gui/Controlutils.h"
#include "framework/gui/Dialogform.h"
#include "framework/gui/Logviewform.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Versioninfo.h"
#include "model/Settings.h"
#include "model/Tessorprojectmanager.h"
#include "output/Outputreport.h"
#include "shell/Toolsrules.h"
#include "shell/Importjob.h"
#include "shell/Toolsframe.h"
#include "shell/Panelcontrols.h"

namespace {

void ShowSaveError(const std::string& error)
{
    // An empty error means there is nothing to tell, so no box is shown.
    if (!error.empty())
        App::ShowErrorMessage(error);
}

// The typed text and the code compared upper-cased in the user's locale, letters beyond
// ASCII included.
bool MatchesDebugLoggingCode(const std::string& typed, const std::string& code)
{
    // The default QLocale is used, so the case mapping follows the user's locale settings.
    const QLocale locale;
    return locale.toUpper(QString::fromStdString(typed)) == locale.toUpper(QString::fromStdString(code));
}

}  // namespace

ToolsPanel::ToolsPanel(ToolsFrame& frame) : frame_(frame) {}

void ToolsPanel::BuildMenu(QMenuBar& menuBar)
{
    QMenu* tools = menuBar.addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("MainMenuToolsMenu"));
    // Adds an action, names it for lookup and calls the member handler on trigger. It returns the
    // action so Debug Logging can be kept.
    auto item = [this, tools](const char* name, const QString& caption, void (ToolsPanel::*handler)()) {
        QAction* action = tools->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    item("MainMenuToolsOptions", QStringLiteral("Options"), &ToolsPanel::MainMenuToolsOptionsClick);
    tools->addSeparator();
    item("MainMenuToolsSaveProjectDefaults", QStringLiteral("Save Project Defaults"),
         &ToolsPanel::MainMenuToolsSaveProjectDefaultsClick);
    item("MainMenuToolsLoadProjectDefaults", QStringLiteral("Load Project Defaults"),
         &ToolsPanel::MainMenuToolsLoadProjectDefaultsClick);
    tools->addSeparator();
    item("MainMenuToolsSaveAdjustmentDefaults", QStringLiteral("Save Adjustment Defaults"),
         &ToolsPanel::MainMenuToolsSaveAdjustmentDefaultsClick);
    item("MainMenuToolsLoadAdjustmentDefaults", QStringLiteral("Load Adjustment Defaults"),
         &ToolsPanel::MainMenuToolsLoadAdjustmentDefaultsClick);
    tools->addSeparator();
    // Checkable, so Qt flips the check mark before DebugLogging1Click runs.
    DebugLogging1 = item("MainMenuToolsDebugLogging", QStringLiteral("Debug Logging"), &ToolsPanel::DebugLogging1Click);
    DebugLogging1->setCheckable(true);
}

void ToolsPanel::AddReportButton(QToolBar& toolBar)
{
    ReportBtn = PanelControls::Button(&toolBar, "ReportBtn", QStringLiteral("Report"));
    ReportBtn->setMinimumWidth(84);
    toolBar.addWidget(ReportBtn);
}

void ToolsPanel::ConnectToolsCommands()
{
    // Needs AddReportButton to have run first, or ReportBtn is still null.
    connect(ReportBtn, &QPushButton::clicked, this, [this] { ReportBtnClick(); });
}

void ToolsPanel::MainMenuToolsOptionsClick()
{
    Gui::ShowOptionsDialog(*frame_.AppSettings(), nullptr);
}

void ToolsPanel::MainMenuToolsSaveProjectDefaultsClick()
{
    // A field out of range stops the save before anything is stored or written.
    if (!frame_.TakeNumberFields())
        return;
    // The form's values go into the parameters first, so the file holds what is shown.
    frame_.StoreInputSettings();
    // Project "C:/p/a.tpr" saves into "C:/p"; with no project the file goes in the working
    // folder's "Project" folder.
    const std::string path = Tools::SaveDefaultsPath(frame_.ProjectPath(), frame_.WorkingFolder(), ProjectDefaultsFileName());
    std::string error;
    if (!SaveProjectDefaults(path, Utils::GetVersionNumber(), frame_.MainParms(), &error))
        ShowSaveError(error);
}

void ToolsPanel::MainMenuToolsSaveAdjustmentDefaultsClick()
{
    if (!frame_.TakeNumberFields())
        return;
    frame_.StoreInputSettings();
    const std::string path = Tools::SaveDefaultsPath(frame_.ProjectPath(), frame_.WorkingFolder(), ComputeDefaultsFileName());
    std::string error;
    if (!SaveComputeDefaults(path, Utils::GetVersionNumber(), &error))
        ShowSaveError(error);
}

void ToolsPanel::AskToSaveBeforeDefaults(bool writeDatabase, const std::function<void()>& then)
{
    // An unmodified project needs no question: then runs at once.
    if (!frame_.Modified()) {
        then();
        return;
    }
    const int answer = App::ShowQuestionMessage(ProjectRules::NotSavedQuestion, App::MB_YESNOCANCEL);
    if (answer == App::IDCANCEL)
        return;
    // Yes saves first; No falls through to then without saving; Cancel has already returned.
    if (answer == App::IDYES) {
        // A save that did not happen must not be followed by a load over the unsaved form.
        if (!frame_.MainMenuFileSaveProjectClick())
            return;
        // When the database write starts, then is left to its done callback. When RunImport
        // returns false, then runs here.
        if (writeDatabase &&
            frame_.RunImport(
                Gui::SessionState::Saving,
                [this](ImportJob& job) { return frame_.WriteDatabase(job.Context, nullptr); },
                [then](ImportJob&) { then(); }))
            return;
    }
    then();
}

void ToolsPanel::LoadDefaultsFile(const std::string& path, bool wholeProject)
{
    std::string& projectPath = frame_.ProjectPath();
    // The Apply calls run with ProjectPath pointing at the defaults file, and the real path is put
    // back after.
    const std::string savedPath = projectPath;
    projectPath = path;
    frame_.SetLoading(true);
    if (wholeProject)
        frame_.ApplyProjectDefaults();
    else
        frame_.ApplyAdjustmentDefaults();
    frame_.SetLoading(false);
    frame_.RefreshAdjustmentControls(nullptr);
    // Loaded defaults are not in the saved project yet.
    frame_.SetModified(true);
    projectPath = savedPath;
    // Uses the restored path: "C:/p/Survey.tpr" shows "Project: Survey".
    frame_.ShowStatusMessage(Tools::ProjectStatusText(projectPath));
}

void ToolsPanel::MainMenuToolsLoadAdjustmentDefaultsClick()
{
    // A load replaces the parameter sets a run reads.
    if (frame_.RefusedWhileComputing("Load Adjustment Defaults"))
        return;
    AskToSaveBeforeDefaults(true, [this] {
        // Checked after the save offer, since there is no folder to read the compute defaults from
        // without a project file.
        if (frame_.ProjectPath().empty()) {
            App::ShowInformationMessage("Load project first");
            return;
        }
        Utils::SetCurrentFolder(frame_.WorkingFolder());
        LoadDefaultsFile(Tools::ComputeDefaultsPathOf(frame_.ProjectPath()), false);
    });
}

void ToolsPanel::MainMenuToolsLoadProjectDefaultsClick()
{
    if (frame_.RefusedWhileComputing("Load Project Defaults"))
        return;
    AskToSaveBeforeDefaults(false, [this] {
        Utils::SetCurrentFolder(frame_.WorkingFolder());
        LoadDefaultsFile(Tools::LoadProjectDefaultsPath(frame_.ProjectPath(), frame_.WorkingFolder()), true);
    });
}

void ToolsPanel::DebugLogging1Click()
{
    // The item's own check mark has toggled already.
    frame_.DebugLogPath().clear();
    // Unchecking leaves logging off with the path already cleared.
    if (!DebugLogging1->isChecked())
        return;
    DialogParms parms;
    parms.Caption = "Password";
    parms.Prompt1 = "Password:";
    parms.MaskText1 = true;
    const DialogResult answer = ExecuteDialog(&frame_.Owner(), 0, parms);
    App::Settings* settings = frame_.AppSettings();
    // With no settings or an empty code nothing can match, so the check mark comes off.
    const std::string code = settings ? settings->GetDebugLoggingCode() : std::string();
    if (answer.Ok && !code.empty() && MatchesDebugLoggingCode(answer.Text1, code))
        frame_.DebugLogPath() = Tools::DebugLogPathOf(frame_.MainParms().Fb_Folder);
    else
        DebugLogging1->setChecked(false);  // no log is written, so no check mark
}

void ToolsPanel::ReportBtnClick()
{
    // The report moves adjusted positions the worker may be writing; without a project it
    // would have no name and no folder of its own.
    if (frame_.ProjectPath().empty() || frame_.RefusedWhileComputing("Report"))
        return;
    Utils::SetCurrentFolder(frame_.WorkingFolder());
    // reportPath_ is kept even when the write then fails.
    reportPath_ =
        ResolveProjectPath(frame_.WorkingFolder(), ComputeReportPath(frame_.OutputFolder(), frame_.ProjectPath()).string());
    // A failed write opens no view and changes no status.
    if (!WriteComputeReport(reportPath_, frame_.MainParms(), frame_.CompSets(), frame_.RejSets(), frame_.Receivers()))
        return;
    auto* view = new TLogView(&frame_.Owner(), reportPath_, true, true, true);
    view->setWindowTitle(QString::fromStdString(view->FileName));
    view->show();
    // Without an output folder it lands beside the project: say where, whichever it is.
    frame_.ShowStatusMessage("Report written to " + reportPath_);
}

void ToolsPanel::EnableReport(bool enable)
{
    // Needs AddReportButton to have made ReportBtn first.
    ReportBtn->setEnabled(enable);
}

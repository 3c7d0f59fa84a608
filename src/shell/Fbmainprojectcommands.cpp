// The main window's project commands: new, open, save, save as, delete and the recent
// list, and the question before a modified project is left.
#include <QFileDialog>
#include <QLineEdit>
#include <QStatusBar>
#include <QWidget>
#include <filesystem>

#include "framework/app/Messageservice.h"
#include "framework/gui/Dialogutils.h"
#include "framework/gui/Modalseam.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Versioninfo.h"
#include "model/Tessorprojectmanager.h"
#include "network/PickPlotForm.h"
#include "shell/Mainframe.h"
#include "shell/Mainstate.h"
#include "shell/Projectpanel.h"
#include "shell/Importjob.h"
#include "shell/Projectrules.h"

namespace {

constexpr const char* NotSavedQuestion = "Current project not saved - save now?";

void SetCurrentFolder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::current_path(folder, error);
}

// Runs a file dialog through the modal seam; the chosen path, empty when cancelled.
std::string RunFileDialog(QFileDialog& dialog)
{
    if (Gui::ExecModal(dialog) != QDialog::Accepted)
        return {};
    return Gui::GetDialogFileName(dialog);
}

}  // namespace

bool ProjectPanel::SaveProject()
{
    if (state_.modified)
        frame_.StoreAdjustmentParms();
    frame_.StoreInputSettings();
    // Each file is replaced whole, so keys of older versions go without deleting first,
    // and a failed write keeps the file that was there.
    const double version = Utils::GetVersionNumber();
    std::string error;
    if (!SaveProjectFile(state_.projectPath, version, state_.mainParms, &error) ||
        !SaveProjectFile(state_.rmdPath, version, state_.rmdParms, &error)) {
        App::ShowErrorMessage(error.empty() ? "Unable to save " + state_.projectPath : error);
        return false;
    }
    frame_.StoreAdjustmentParms();
    state_.modified = false;
    return true;
}

bool ProjectPanel::AskSaveProject()
{
    bool result = true;
    if (state_.modified) {
        const int answer = App::ShowInformationMessage(NotSavedQuestion, App::MB_YESNOCANCEL);
        if (answer == App::IDCANCEL)
            result = false;
        else if (answer == App::IDYES)
            result = MainMenuFileSaveProjectClick();
    }
    if (result)
        SetCurrentFolder(state_.workingFolder);
    return result;
}

void ProjectPanel::CloseProjectWindows()
{
    if (state_.pickPlot)
        delete state_.pickPlot.data();
    state_.pickPlotShown = false;
    frame_.CloseNetworkPlot();
}

void ProjectPanel::MainMenuFileNewProjectClick()
{
    if (frame_.RefusedWhileComputing("New Project") || !AskSaveProject())
        return;
    const std::string& workingFolder = state_.workingFolder;
    OpenDialog->setFileMode(QFileDialog::AnyFile);
    OpenDialog->setWindowTitle(QStringLiteral("New Project"));
    Gui::PrepareOpenDialog(*OpenDialog, std::string(), Utils::JoinPath(workingFolder, "Project"));
    std::string chosen = RunFileDialog(*OpenDialog);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    OpenDialog->setWindowTitle(QStringLiteral("Open Project"));
    if (chosen.empty())
        return;
    if (Utils::GetExtensionWithoutDot(chosen).empty())
        chosen += ".fbp";
    std::error_code error;
    if (std::filesystem::exists(chosen, error) &&
        App::ShowWarningMessage(ProjectRules::ReplaceProjectQuestion(chosen), App::MB_YESNO) != App::IDYES)
        return;
    if (!LockProject(chosen))
        return;

    state_.projectPath = chosen;
    state_.rmdPath = ProjectRules::RmdPathOf(state_.projectPath);
    for (const char* name : {"SFolder", "SRecord1", "OutputFolder", "Suffix", "RFolder", "RRecord1", "XFolder"})
        frame_.Find<QLineEdit>(name)->clear();
    // The old project's data must not reach the new project's database.
    state_.sources.clear();
    state_.receivers.clear();
    state_.preplotReceivers.clear();
    state_.importState.PreplotRepeats.clear();
    state_.preplotLines.clear();
    state_.receiverLines.clear();
    frame_.RefreshTransponderList();
    CloseProjectWindows();
    ResetProjectParms(state_.mainParms);
    if (!SaveProject())
        return;
    // A project created now is the one the next start opens.
    RememberCurrentProject();
    frame_.LoadProjectIntoForm();
    state_.reportPath.clear();
}

void ProjectPanel::MainMenuFileOpenProjectClick()
{
    if (frame_.RefusedWhileComputing("Open Project") || !AskSaveProject())
        return;
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    OpenDialog->setWindowTitle(QStringLiteral("Open Project"));
    Gui::SetFileDialogFilter(*OpenDialog, "FB Project (*.fbp)|*.fbp");
    Gui::PrepareOpenDialog(*OpenDialog, std::string(), Utils::JoinPath(state_.workingFolder, "Project"));
    const std::string chosen = RunFileDialog(*OpenDialog);
    if (chosen.empty() || !LockProject(chosen))
        return;
    state_.projectPath = chosen;
    state_.rmdPath = ProjectRules::RmdPathOf(state_.projectPath);
    OpenProject();
}

bool ProjectPanel::OpenRecentProject(const std::string& name)
{
    if (frame_.RefusedWhileComputing("Open Project") || !AskSaveProject())
        return false;
    const ProjectRules::ProjectPaths paths = ProjectRules::RecentProjectPaths(state_.workingFolder, name);
    if (!LockProject(paths.projectPath))
        return false;
    state_.projectPath = paths.projectPath;
    state_.rmdPath = paths.rmdPath;
    OpenProject();
    return true;
}

void ProjectPanel::RememberCurrentProject()
{
    MainState& s = state_;
    if (s.recentMenu && !s.projectPath.empty())
        s.recentMenu->SetList(ProjectRules::RecentListWith(s.recentMenu->GetList(), s.workingFolder, s.projectPath));
}

bool ProjectPanel::LockProject(const std::string& path)
{
    if (path.empty()) {
        state_.projectLock.Release();
        return true;
    }
    if (state_.projectLock.Acquire(path))
        return true;
    App::ShowErrorMessage(state_.projectLock.RefusalMessage(), App::MB_OK);
    return false;
}

void ProjectPanel::OpenProject()
{
    MainState& s = state_;
    RememberCurrentProject();
    CloseProjectWindows();
    s.loading = true;
    frame_.LoadProjectIntoForm();
    s.loading = false;

    s.importState.UsedFileList.clear();
    s.importState.DbFileList.clear();
    s.sources.clear();
    s.receivers.clear();
    frame_.RefreshTransponderList();
    // Without a project there is no database and no input file to read: the start-up with
    // an empty recent list opens the empty form without a word.
    if (s.projectPath.empty()) {
        frame_.RefreshAdjustmentControls(nullptr);
        s.modified = false;
        return;
    }
    frame_.RunImport(
        Gui::SessionState::Opening,
        [this](ImportJob& job) { return frame_.ReadDatabase(job.Context, &job.Problem); },
        [this](ImportJob& job) { OpenAfterDatabaseRead(job.Ok); });
}

void ProjectPanel::OpenAfterDatabaseRead(bool read)
{
    MainState& s = state_;
    // A close or Escape during the read: nothing more is read.
    if (s.session.StopRequested()) {
        FinishOpen();
        return;
    }
    const bool receiversRead = !s.receivers.empty();
    int answer = 0;
    if (ProjectRules::AsksToRevert(read, receiversRead))
        answer = App::ShowErrorMessage("Error reading database - revert to files?", App::MB_YESNO);
    switch (ProjectRules::ChooseAfterDatabaseRead(read, receiversRead, answer)) {
    case ProjectRules::DatabaseReadChoice::Keep:
        FinishOpen();
        return;
    case ProjectRules::DatabaseReadChoice::Revert:
        s.receivers.clear();
        frame_.RefreshTransponderList();
        [[fallthrough]];
    case ProjectRules::DatabaseReadChoice::ReadInputs:
        break;
    }
    frame_.RunImport(
        Gui::SessionState::Opening,
        [this](ImportJob& job) {
            frame_.InputFilesChanged(job.Context);
            frame_.SyncInputFiles(job.Context, nullptr);
            job.FilesRead = true;
            return frame_.LoadInputFiles(job.Context, true, true);
        },
        [this](ImportJob&) { FinishOpen(); });
}

void ProjectPanel::FinishOpen()
{
    if (!state_.session.StopRequested())
        frame_.ShowNetworkPlot();
    frame_.RefreshAdjustmentControls(nullptr);
    state_.modified = false;
}

bool ProjectPanel::MainMenuFileSaveProjectClick()
{
    if (frame_.RefusedWhileComputing("Save Project"))
        return false;
    if (!state_.projectPath.empty())
        return SaveProject();
    SaveDialog->setWindowTitle(QStringLiteral("Save Project As"));
    return MainMenuFileSaveProjectAsClick();
}

bool ProjectPanel::MainMenuFileSaveProjectAsClick()
{
    if (frame_.RefusedWhileComputing("Save Project As"))
        return false;
    // With no project file there is nothing to save first: the Save As is the save.
    MainState& s = state_;
    if (s.modified && !s.projectPath.empty()) {
        const int answer =
            App::ShowWarningMessage("Current project is not saved - save now?", App::MB_YESNOCANCEL);
        if (answer == App::IDCANCEL)
            return false;
        if (answer == App::IDYES && !SaveProject())
            return false;
    }
    Gui::PrepareSaveDialog(*SaveDialog, s.projectPath, std::string());
    const std::string chosen = RunFileDialog(*SaveDialog);
    if (chosen.empty())
        return false;

    const std::string previousProject = s.projectPath;
    const std::string previousRmd = s.rmdPath;
    const tessor_parms_struct previous = s.mainParms;
    const ProjectRules::ProjectPaths paths = ProjectRules::SaveAsPaths(chosen);
    if (!LockProject(paths.projectPath))
        return false;
    s.projectPath = paths.projectPath;
    s.rmdPath = paths.rmdPath;
    const std::string name = ProjectRules::ProjectNameOf(s.projectPath);
    s.mainParms.Project_Name = name;
    if (!SaveProject()) {
        // Nothing was written under the new name: stay with the old files and database.
        s.projectPath = previousProject;
        s.rmdPath = previousRmd;
        LockProject(previousProject);
        s.mainParms.Project_Name = previous.Project_Name;
        return false;
    }
    RememberCurrentProject();
    if (App::ShowInformationMessage(
            "Save database?\n\nIf copying a project as a template for a new project then do not save.",
            App::MB_YESNO) == App::IDYES &&
        frame_.RunImport(
            Gui::SessionState::Saving,
            [this, previous](ImportJob& job) { return frame_.WriteDatabase(job.Context, &previous); },
            [this](ImportJob&) { AfterSaveAs(); }))
        return true;
    AfterSaveAs();
    return true;
}

void ProjectPanel::AfterSaveAs()
{
    // The input files compared with the database of the new name, read when needed, and
    // the map shown.
    frame_.PlotBtnClick([this] {
        frame_.RefreshAdjustmentControls(nullptr);
        for (int page : {0, 1, 2})
            frame_.ScanFolderFiles(page, true);
        ShowProjectName();
    });
}

void ProjectPanel::MainMenuFileDeleteProjectClick()
{
    SetCurrentFolder(state_.workingFolder);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    OpenDialog->setWindowTitle(QStringLiteral("Delete Project"));
    Gui::PrepareOpenDialog(*OpenDialog, std::string(), state_.workingFolder);
    const std::string chosen = RunFileDialog(*OpenDialog);
    OpenDialog->setWindowTitle(QStringLiteral("Open Project"));
    if (chosen.empty())
        return;
    if (App::ShowWarningMessage("Project " + ProjectRules::ProjectNameOf(chosen) + " will be deleted",
                                App::MB_OKCANCEL) != App::IDOK)
        return;
    const std::vector<std::string> failures = ProjectRules::DeleteProjectFiles(chosen);
    if (failures.empty())
        return;
    std::string text = "Unable to delete:";
    for (const std::string& failure : failures)
        text += "\n" + failure;
    App::ShowErrorMessage(text);
}

void ProjectPanel::ShowProjectName()
{
    const std::string name = ProjectRules::ProjectNameOf(state_.projectPath);
    frame_.Find<QStatusBar>("StatusBar")->showMessage(
        QString::fromStdString(ProjectRules::ProjectStatusText(state_.projectPath)));
    frame_.Window().setWindowTitle(QString::fromStdString(Utils::GetApplicationCaption("") + " - " + name));
}

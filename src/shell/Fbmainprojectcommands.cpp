// The main window's project commands: new, open, save, save as, delete and the recent
// list, and the question before a modified project is left.
#include <QFileDialog>
#include <QLineEdit>
#include <QStatusBar>
#include <QWidget>
#include <algorithm>
#include <filesystem>

#include "framework/app/Messageservice.h"
#include "framework/gui/Dialogutils.h"
#include "framework/gui/Modalseam.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Versioninfo.h"
#include "database/Dbmanager.h"
#include "import/Projectdatabase.h"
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
    // Two project files may name one database: it is locked along with the file.
    return LockProjectFiles({path, ProjectFileDatabasePath(path)});
}

bool ProjectPanel::LockProjectFiles(std::vector<std::string> paths)
{
    App::ProjectLock& lock = state_.projectLock;
    // A database's lock lies beside it: its folder is made as opening the database makes it.
    for (std::size_t i = 1; i < paths.size(); ++i)
        Utils::EnsureFolderExists(Utils::GetFolderOf(paths[i]));
    while (!lock.Acquire(paths)) {
        // A database whose folder cannot be made cannot be opened by anyone either: the
        // project goes on without its lock, and says why when it uses the database.
        const auto failed = std::find(paths.begin() + 1, paths.end(), lock.RefusedPath());
        if (lock.Error().empty() || paths.size() < 2 || failed == paths.end()) {
            App::ShowErrorMessage(lock.RefusalMessage(), App::MB_OK);
            return false;
        }
        paths.erase(failed);
    }
    return true;
}

bool ProjectPanel::LockDatabaseInUse()
{
    MainState& s = state_;
    // A window that holds its project holds the database it is about to use: a database
    // folder changed since the project was opened moves the lock along.
    if (!s.projectLock.IsHeld() || s.projectPath.empty())
        return true;
    const std::string database = DBManager::DatabasePath(s.mainParms);
    if (s.projectLock.Holds(database))
        return true;
    return LockProjectFiles({s.projectPath, database});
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
    const std::vector<std::string> previousLocks = s.projectLock.LockedPaths();
    const ProjectRules::ProjectPaths paths = ProjectRules::SaveAsPaths(chosen);
    const std::string name = ProjectRules::ProjectNameOf(paths.projectPath);
    tessor_parms_struct renamed = s.mainParms;
    renamed.Project_Name = name;
    const std::vector<std::string> savedLocks{paths.projectPath, DBManager::DatabasePath(renamed)};
    // The old project stays held as well until its data are in the new database: a write
    // that fails goes back to it.
    std::vector<std::string> bothLocks = savedLocks;
    bothLocks.insert(bothLocks.end(), previousLocks.begin(), previousLocks.end());
    if (!LockProjectFiles(bothLocks))
        return false;
    const bool previousModified = s.modified;
    auto backToPrevious = [this, previousProject, previousRmd, previousName = previous.Project_Name, previousLocks,
                           previousModified] {
        MainState& state = state_;
        state.projectPath = previousProject;
        state.rmdPath = previousRmd;
        state.mainParms.Project_Name = previousName;
        if (previousLocks.empty())
            state.projectLock.Release();
        else
            state.projectLock.Acquire(previousLocks);
        // The form was saved under the new name only.
        state.modified = previousModified;
    };
    s.projectPath = paths.projectPath;
    s.rmdPath = paths.rmdPath;
    s.mainParms.Project_Name = name;
    if (!SaveProject()) {
        // Nothing was written under the new name: stay with the old files and database.
        backToPrevious();
        return false;
    }
    RememberCurrentProject();
    if (App::ShowInformationMessage(
            "Save database?\n\nIf copying a project as a template for a new project then do not save.",
            App::MB_YESNO) == App::IDYES &&
        frame_.RunImport(
            Gui::SessionState::Saving,
            [this, previous](ImportJob& job) { return frame_.WriteDatabase(job.Context, &previous); },
            [this, savedLocks, backToPrevious](ImportJob& job) {
                if (!job.Ok) {
                    // The write said what failed; the project stays the one it was, with its
                    // data as they were, and nothing is read into the new database.
                    backToPrevious();
                    ShowProjectName();
                    return;
                }
                state_.projectLock.Acquire(savedLocks);
                AfterSaveAs();
            }))
        return true;
    s.projectLock.Acquire(savedLocks);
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

// The main window's project commands: new, open, save, save as, delete and the recent
// list, and the question before a modified project is left.
#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QStatusBar>
#include <filesystem>

#include "framework/app/Messageservice.h"
#include "framework/gui/Dialogutils.h"
#include "framework/gui/Modalseam.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Versioninfo.h"
#include "model/Tessorprojectmanager.h"
#include "network/NetworkForm.h"
#include "network/PickPlotForm.h"
#include "shell/Fbmainform.h"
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

void TFBMain::ConnectProjectCommands()
{
    auto connectItem = [this](const char* name, auto handler) {
        if (QAction* item = findChild<QAction*>(QLatin1String(name)))
            connect(item, &QAction::triggered, this, handler);
    };
    connectItem("MainMenuFileNewProject", [this] { MainMenuFileNewProjectClick(); });
    connectItem("MainMenuFileOpenProject", [this] { MainMenuFileOpenProjectClick(); });
    connectItem("MainMenuFileSaveProjectAs", [this] { MainMenuFileSaveProjectAsClick(); });
    connectItem("MainMenuFileDeleteProject", [this] { MainMenuFileDeleteProjectClick(); });
}

bool TFBMain::SaveProject()
{
    if (modified)
        StoreAdjustmentParms();
    StoreInputSettings();
    // Each file is replaced whole, so keys of older versions go without deleting first,
    // and a failed write keeps the file that was there.
    const double version = Utils::GetVersionNumber();
    std::string error;
    if (!SaveProjectFile(projectPath, version, mainParms, &error) ||
        !SaveProjectFile(rmdPath, version, rmdParms, &error)) {
        App::ShowErrorMessage(error.empty() ? "Unable to save " + projectPath : error);
        return false;
    }
    StoreAdjustmentParms();
    modified = false;
    return true;
}

bool TFBMain::AskSaveProject()
{
    bool result = true;
    if (modified) {
        const int answer = App::ShowInformationMessage(NotSavedQuestion, App::MB_YESNOCANCEL);
        if (answer == App::IDCANCEL)
            result = false;
        else if (answer == App::IDYES)
            result = MainMenuFileSaveProjectClick();
    }
    if (result)
        SetCurrentFolder(workingFolder);
    return result;
}

void TFBMain::CloseProjectWindows()
{
    if (pickPlot)
        delete pickPlot.data();
    pickPlotShown = false;
    CloseNetworkPlot();
}

void TFBMain::MainMenuFileNewProjectClick()
{
    if (modified) {
        const int answer = App::ShowInformationMessage(NotSavedQuestion, App::MB_YESNOCANCEL);
        if (answer == App::IDCANCEL)
            return;
        if (answer == App::IDYES && !MainMenuFileSaveProjectClick())
            return;
    }
    SetCurrentFolder(workingFolder);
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

    projectPath = chosen;
    rmdPath = ProjectRules::RmdPathOf(projectPath);
    for (QLineEdit* edit : {SFolder, SRecord1, Find<QLineEdit>("OutputFolder"), Find<QLineEdit>("Suffix"), RFolder,
                            RRecord1, XFolder})
        edit->clear();
    // The old project's data must not reach the new project's database.
    sources.clear();
    receivers.clear();
    preplotReceivers.clear();
    importState.PreplotRepeats.clear();
    preplotLines.clear();
    receiverLines.clear();
    RefreshTransponderList();
    CloseProjectWindows();
    ResetProjectParms(mainParms);
    if (!SaveProject())
        return;
    LoadProjectIntoForm();
    reportPath.clear();
}

void TFBMain::MainMenuFileOpenProjectClick()
{
    if (!AskSaveProject())
        return;
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    OpenDialog->setWindowTitle(QStringLiteral("Open Project"));
    Gui::SetFileDialogFilter(*OpenDialog, "FB Project (*.fbp)|*.fbp");
    Gui::PrepareOpenDialog(*OpenDialog, std::string(), Utils::JoinPath(workingFolder, "Project"));
    const std::string chosen = RunFileDialog(*OpenDialog);
    if (chosen.empty() || !LockProject(chosen))
        return;
    projectPath = chosen;
    rmdPath = ProjectRules::RmdPathOf(projectPath);
    OpenProject();
}

bool TFBMain::OpenRecentProject(const std::string& name)
{
    if (!AskSaveProject())
        return false;
    const ProjectRules::ProjectPaths paths = ProjectRules::RecentProjectPaths(workingFolder, name);
    if (!LockProject(paths.projectPath))
        return false;
    projectPath = paths.projectPath;
    rmdPath = paths.rmdPath;
    OpenProject();
    return true;
}

bool TFBMain::LockProject(const std::string& path)
{
    if (path.empty()) {
        projectLock.Release();
        return true;
    }
    if (projectLock.Acquire(path))
        return true;
    App::ShowErrorMessage(projectLock.RefusalMessage(), App::MB_OK);
    return false;
}

void TFBMain::OpenProject()
{
    if (recentMenu && !projectPath.empty())
        recentMenu->SetList(ProjectRules::RecentListWith(recentMenu->GetList(), workingFolder, projectPath));
    CloseProjectWindows();
    loading = true;
    LoadProjectIntoForm();
    loading = false;

    importState.UsedFileList.clear();
    importState.DbFileList.clear();
    sources.clear();
    receivers.clear();
    RefreshTransponderList();
    // Without a project there is no database and no input file to read: the start-up with
    // an empty recent list opens the empty form without a word.
    if (projectPath.empty()) {
        RefreshAdjustmentControls(nullptr);
        modified = false;
        return;
    }
    std::string problem;
    const bool read = ReadDatabase(&problem);
    const bool receiversRead = !receivers.empty();
    int answer = 0;
    if (ProjectRules::AsksToRevert(read, receiversRead))
        answer = App::ShowErrorMessage("Error reading database - revert to files?", App::MB_YESNO);
    switch (ProjectRules::ChooseAfterDatabaseRead(read, receiversRead, answer)) {
    case ProjectRules::DatabaseReadChoice::Keep:
        break;
    case ProjectRules::DatabaseReadChoice::Revert:
        receivers.clear();
        RefreshTransponderList();
        [[fallthrough]];
    case ProjectRules::DatabaseReadChoice::ReadInputs:
        InputFilesChanged();
        SyncInputFiles();
        LoadInputFiles(true, true);
        break;
    }
    ShowNetworkPlot();
    RefreshAdjustmentControls(nullptr);
    modified = false;
}

bool TFBMain::MainMenuFileSaveProjectClick()
{
    if (!projectPath.empty())
        return SaveProject();
    SaveDialog->setWindowTitle(QStringLiteral("Save Project As"));
    return MainMenuFileSaveProjectAsClick();
}

bool TFBMain::MainMenuFileSaveProjectAsClick()
{
    // With no project file there is nothing to save first: the Save As is the save.
    if (modified && !projectPath.empty()) {
        const int answer =
            App::ShowWarningMessage("Current project is not saved - save now?", App::MB_YESNOCANCEL);
        if (answer == App::IDCANCEL)
            return false;
        if (answer == App::IDYES && !SaveProject())
            return false;
    }
    Gui::PrepareSaveDialog(*SaveDialog, projectPath, std::string());
    const std::string chosen = RunFileDialog(*SaveDialog);
    if (chosen.empty())
        return false;

    const std::string previousProject = projectPath;
    const std::string previousRmd = rmdPath;
    const tessor_parms_struct previous = mainParms;
    const ProjectRules::ProjectPaths paths = ProjectRules::SaveAsPaths(chosen);
    if (!LockProject(paths.projectPath))
        return false;
    projectPath = paths.projectPath;
    rmdPath = paths.rmdPath;
    const std::string name = ProjectRules::ProjectNameOf(projectPath);
    mainParms.Project_Name = name;
    if (!SaveProject()) {
        // Nothing was written under the new name: stay with the old files and database.
        projectPath = previousProject;
        rmdPath = previousRmd;
        LockProject(previousProject);
        mainParms.Project_Name = previous.Project_Name;
        return false;
    }
    if (recentMenu)
        recentMenu->SetList(ProjectRules::RecentListWith(recentMenu->GetList(), workingFolder, projectPath));
    if (App::ShowInformationMessage(
            "Save database?\n\nIf copying a project as a template for a new project then do not save.",
            App::MB_YESNO) == App::IDYES)
        WriteDatabase(&previous);
    // The input files compared with the database of the new name, read when needed, and
    // the map shown.
    PlotBtnClick();
    RefreshAdjustmentControls(nullptr);
    for (int page : {0, 1, 2})
        ScanFolderFiles(page, true);
    ShowProjectName();
    return true;
}

void TFBMain::MainMenuFileDeleteProjectClick()
{
    SetCurrentFolder(workingFolder);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    OpenDialog->setWindowTitle(QStringLiteral("Delete Project"));
    Gui::PrepareOpenDialog(*OpenDialog, std::string(), workingFolder);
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

// The main window's project commands: the File menu (new, open, save, save as, delete and
// the recent list), the project file dialogs and the question before a modified project is
// left.
#include "shell/Projectpanel.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>

#include "framework/app/Messageservice.h"
#include "framework/gui/Dialogutils.h"
#include "framework/gui/Guimediators.h"
#include "framework/gui/Modalseam.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "framework/utils/Versioninfo.h"
#include "database/Dbmanager.h"
#include "database/Databaseinuse.h"
#include "import/Datafileremoval.h"
#include "import/Inputfiles.h"
#include "import/Projectdatabase.h"
#include "model/Tessorprojectmanager.h"
#include "shell/Importjob.h"
#include "shell/Networkrules.h"
#include "shell/Projectrules.h"
#include "shell/Projectwindows.h"

namespace {

// Runs a file dialog through the modal seam; the chosen path, empty when cancelled.
std::string RunFileDialog(QFileDialog& dialog)
{
    if (Gui::ExecModal(dialog) != QDialog::Accepted)
        return {};
    return Gui::GetDialogFileName(dialog);
}

}  // namespace

ProjectPanel::ProjectPanel(ProjectFrame& frame) : frame_(frame) {}

void ProjectPanel::BuildFileMenu(QMenuBar& menuBar)
{
    QMenu* file = menuBar.addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("MainMenuFileMenu"));
    MainMenuFileMenu = file;
    auto item = [this, file](const char* name, const QString& caption, auto handler) {
        QAction* action = file->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    item("MainMenuFileNewProject", QStringLiteral("New Project"), [this] { MainMenuFileNewProjectClick(); });
    item("MainMenuFileOpenProject", QStringLiteral("Open Project"), [this] { MainMenuFileOpenProjectClick(); });
    item("MainMenuFileSaveProject", QStringLiteral("Save Project"), [this] { MainMenuFileSaveProjectClick(); });
    item("MainMenuFileSaveProjectAs", QStringLiteral("Save Project As"), [this] { MainMenuFileSaveProjectAsClick(); });
    // Filled and enabled by the recent list at start-up.
    QMenu* recent = file->addMenu(QStringLiteral("Recent Projects"));
    recent->setObjectName(QStringLiteral("MainMenuFileRecentProjects"));
    MainMenuFileRecentProjects = recent;
    recent->setEnabled(false);
    file->addSeparator();
    item("MainMenuFileDeleteProject", QStringLiteral("Delete Project"), [this] { MainMenuFileDeleteProjectClick(); });
    file->addSeparator();
    QAction* exit = item("MainMenuFileExit", QStringLiteral("Exit"), [this] { MainMenuFileExitClick(); });
    exit->setShortcut(QKeySequence::Quit);
}

namespace {

// A file dialog of project files, made afresh.
QFileDialog* ProjectFileDialog(QWidget& owner, const char* name, QFileDialog::AcceptMode mode, const char* caption)
{
    auto* dialog = new QFileDialog(&owner);
    dialog->setObjectName(QString::fromLatin1(name));
    Gui::SetUpFileDialog(*dialog, mode);
    dialog->setWindowTitle(QString::fromLatin1(caption));
    Gui::SetFileDialogFilter(*dialog, "FB Project (*.fbp)|*.fbp");
    dialog->setDefaultSuffix(QStringLiteral("fbp"));
    return dialog;
}

}  // namespace

void ProjectPanel::BuildDialogs()
{
    RenewOpenDialog();
    SaveDialog = ProjectFileDialog(frame_.Owner(), "SaveDialog", QFileDialog::AcceptSave, "Save Project");
    // Save As asks about the project file it will write, as New Project does: the dialog's
    // own question would name the file typed, in another style.
    SaveDialog->setOption(QFileDialog::DontConfirmOverwrite, true);
}

void ProjectPanel::RenewOpenDialog()
{
    // A file dialog keeps the name last chosen or typed in it, and offers no call that
    // empties it: a dialog used again would offer another command's file (the project
    // opened before a Save As) to Enter. Each command gets a fresh one, with the folder
    // history and view of the last.
    QByteArray view;
    if (OpenDialog) {
        view = OpenDialog->saveState();
        delete OpenDialog;
    }
    OpenDialog = ProjectFileDialog(frame_.Owner(), "OpenDialog", QFileDialog::AcceptOpen, "Open Project");
    if (!view.isEmpty())
        OpenDialog->restoreState(view);
}

void ProjectPanel::MainMenuFileExitClick()
{
    // The window's close asks what a close asks: a run stopped, a modified project saved.
    frame_.CloseWindow();
}

void ProjectPanel::EnableFileMenu(bool enable)
{
    MainMenuFileMenu->setEnabled(enable);
}

Gui::RecentMenuMediator* ProjectPanel::RecentList() const
{
    // The window makes the recent list on this menu; the last one made is the one it keeps.
    Gui::RecentMenuMediator* recent = nullptr;
    for (QObject* child : MainMenuFileRecentProjects->children())
        if (auto* mediator = qobject_cast<Gui::RecentMenuMediator*>(child))
            recent = mediator;
    return recent;
}

bool ProjectPanel::SaveProject()
{
    if (!frame_.TakeNumberFields())
        return false;
    if (frame_.Modified())
        frame_.StoreAdjustmentParms();
    frame_.StoreInputSettings();
    // Each file is replaced whole, so keys of older versions go without deleting first,
    // and a failed write keeps the file that was there.
    const double version = Utils::GetVersionNumber();
    std::string error;
    if (!SaveProjectFile(frame_.ProjectPath(), version, frame_.MainParms(), &error) ||
        !SaveProjectFile(frame_.RmdPath(), version, frame_.RmdParms(), &error)) {
        App::ShowErrorMessage(error.empty() ? "Unable to save " + frame_.ProjectPath() : error);
        return false;
    }
    frame_.StoreAdjustmentParms();
    frame_.SetModified(false);
    return true;
}

bool ProjectPanel::AskSaveProject()
{
    bool result = true;
    if (frame_.Modified()) {
        const int answer = App::ShowQuestionMessage(ProjectRules::NotSavedQuestion, App::MB_YESNOCANCEL);
        if (answer == App::IDCANCEL)
            result = false;
        else if (answer == App::IDYES)
            result = MainMenuFileSaveProjectClick();
    }
    if (result)
        Utils::SetCurrentFolder(frame_.WorkingFolder());
    return result;
}

void ProjectPanel::CloseProjectWindows()
{
    // Whatever a worker still prepares for these windows belongs to the project that goes.
    ++projectTicket_;
    frame_.CloseProjectWindows();
}

void ProjectPanel::MainMenuFileNewProjectClick()
{
    if (frame_.RefusedWhileComputing("New Project") || !AskSaveProject())
        return;
    const std::string& workingFolder = frame_.WorkingFolder();
    // A new file is named, not opened: the button says Save. The replace question below is
    // the one asked, so the dialog asks none of its own.
    RenewOpenDialog();
    OpenDialog->setAcceptMode(QFileDialog::AcceptSave);
    OpenDialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    OpenDialog->setFileMode(QFileDialog::AnyFile);
    OpenDialog->setWindowTitle(QStringLiteral("New Project"));
    Gui::PrepareOpenDialog(*OpenDialog, std::string(), Utils::JoinPath(workingFolder, "Project"));
    std::string chosen = RunFileDialog(*OpenDialog);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    OpenDialog->setWindowTitle(QStringLiteral("Open Project"));
    if (chosen.empty())
        return;
    if (Utils::GetExtensionWithoutDot(chosen).empty())
        chosen += ".fbp";
    std::error_code error;
    if (std::filesystem::exists(chosen, error) &&
        App::ShowQuestionMessage(ProjectRules::ReplaceProjectQuestion(chosen), App::MB_YESNO) != App::IDYES)
        return;
    // The windows of the project shown go first, their edits asked about.
    frame_.AskProjectWindowsToLeave([this, chosen] { CreateProject(chosen); });
}

void ProjectPanel::CreateProject(const std::string& chosen)
{
    if (!LockProject(chosen))
        return;
    // Before the lists they show are emptied.
    CloseProjectWindows();
    frame_.ProjectPath() = chosen;
    frame_.RmdPath() = ProjectRules::RmdPathOf(frame_.ProjectPath());
    EnterProjectWorkingFolder();
    frame_.ClearFolderFields();
    // The old project's data must not reach the new project's database; they are freed
    // off the window thread.
    ImportState& lists = frame_.Lists();
    ImportState released;
    released.Sources.swap(lists.Sources);
    released.Transponders.swap(lists.Transponders);
    released.Preplot.swap(lists.Preplot);
    lists.PreplotFromFiles = false;
    released.PreplotRepeats.swap(lists.PreplotRepeats);
    released.PreplotLines.swap(lists.PreplotLines);
    released.TransponderLines.swap(lists.TransponderLines);
    frame_.Session().DisposeValue(std::move(released));
    frame_.RefreshTransponderList();
    // The form is stored by the save: it must show the new project's settings first.
    frame_.ShowNewProjectParms();
    if (!SaveProject())
        return;
    // A project created now is the one the next start opens.
    RememberCurrentProject();
    frame_.LoadProjectIntoForm();
    RememberDatabaseInUse();
}

void ProjectPanel::MainMenuFileOpenProjectClick()
{
    if (frame_.RefusedWhileComputing("Open Project") || !AskSaveProject())
        return;
    RenewOpenDialog();
    Gui::PrepareOpenDialog(*OpenDialog, std::string(), Utils::JoinPath(frame_.WorkingFolder(), "Project"));
    const std::string chosen = RunFileDialog(*OpenDialog);
    if (chosen.empty() || !ProjectFileReadable(chosen))
        return;
    // The windows of the project shown go first, their edits asked about.
    frame_.AskProjectWindowsToLeave([this, chosen] {
        if (!LockProject(chosen))
            return;
        frame_.ProjectPath() = chosen;
        frame_.RmdPath() = ProjectRules::RmdPathOf(frame_.ProjectPath());
        OpenProject();
    });
}

bool ProjectPanel::OpenRecentProject(const std::string& name)
{
    if (frame_.RefusedWhileComputing("Open Project"))
        return false;
    const ProjectRules::ProjectPaths paths = ProjectRules::RecentProjectPaths(frame_.StartFolder(), name);
    // Deleted, moved or replaced by a folder: nothing opens, and the entry goes, so that
    // no project of no files is made under the name.
    const std::string gone = ProjectRules::RecentProjectGone(paths.projectPath);
    if (!gone.empty()) {
        App::ShowErrorMessage(gone, App::MB_OK);
        ForgetRecentProject(paths.projectPath);
        return false;
    }
    if (!AskSaveProject() || !ProjectFileReadable(paths.projectPath))
        return false;
    // The windows of the project shown go first, their edits asked about.
    auto opened = std::make_shared<bool>(false);
    frame_.AskProjectWindowsToLeave([this, paths, opened] {
        if (!LockProject(paths.projectPath))
            return;
        *opened = true;
        frame_.ProjectPath() = paths.projectPath;
        frame_.RmdPath() = paths.rmdPath;
        OpenProject();
    });
    // Opened, or opening once the edits answered Yes are stored.
    return *opened || !frame_.Session().IsIdle();
}

void ProjectPanel::ForgetRecentProject(const std::string& projectFile)
{
    Gui::RecentMenuMediator* recent = RecentList();
    if (!recent)
        return;
    // However it is spelt: an entry that names the file another way would bring it back
    // with the next project opened.
    recent->SetList(ProjectRules::RecentListWithout(recent->GetList(), frame_.StartFolder(), projectFile,
                                                    !frame_.ProjectPath().empty()));
}

void ProjectPanel::RememberCurrentProject()
{
    Gui::RecentMenuMediator* recent = RecentList();
    if (recent && !frame_.ProjectPath().empty())
        recent->SetList(ProjectRules::RecentListWith(recent->GetList(), frame_.StartFolder(), frame_.ProjectPath()));
}

bool ProjectPanel::ProjectFileReadable(const std::string& path)
{
    if (path.empty())
        return true;
    // An empty or cut file would open as a project without files, and its first read or
    // save would empty the database: refused before anything of the open project changes.
    // One that merely leaves settings out opens with their defaults, said once.
    std::vector<std::string> gaps;
    for (const std::string& file : {path, ProjectRules::RmdPathOf(path)}) {
        std::error_code missing;
        if (!std::filesystem::exists(file, missing))
            continue;
        std::string leftOut;
        const std::string problem = ProjectFileProblem(file, &leftOut);
        if (!problem.empty()) {
            App::ShowErrorMessage("Project not opened:\n\n" + problem + ".\n\nNothing stored was changed.",
                                  App::MB_OK);
            return false;
        }
        if (!leftOut.empty())
            gaps.push_back(leftOut + ".");
    }
    if (!gaps.empty())
        App::ShowWarningMessage("Project opened with defaults:\n\n" + gaps.front() +
                                    (gaps.size() > 1 ? "\n\n" + gaps.back() : std::string()),
                                App::MB_OK);
    return true;
}

bool ProjectPanel::LockProject(const std::string& path)
{
    if (path.empty()) {
        projectLock_.Release();
        return true;
    }
    // Two project files may name one database: it is locked along with the file, once the
    // project names one.
    const std::string database = ProjectFileDatabasePath(path);
    if (database.empty())
        return LockProjectFiles({path});
    return LockProjectFiles({path, database});
}

bool ProjectPanel::LockProjectFiles(std::vector<std::string> paths, const std::string& refused)
{
    App::ProjectLock& lock = projectLock_;
    // A database's lock lies beside it: its folder is made as opening the database makes it.
    for (std::size_t i = 1; i < paths.size(); ++i)
        Utils::EnsureFolderExists(Utils::GetFolderOf(paths[i]));
    while (!lock.Acquire(paths)) {
        // Held by another instance: a refusal, told as every refusal is, saying by whom.
        if (lock.Error().empty()) {
            App::ShowInformationMessage(lock.RefusalMessage(), App::MB_OK);
            return false;
        }
        // A database folder that is there but takes no file takes no database either:
        // opened, the project would read nothing and Start would fail on it. One that
        // cannot be made (a drive not there) cannot be opened by anyone: the project goes
        // on without its lock, so that its folders can be set again, and says why when it
        // uses the database.
        const auto failed = std::find(paths.begin() + 1, paths.end(), lock.RefusedPath());
        std::error_code missing;
        if (failed != paths.end() && !std::filesystem::is_directory(Utils::GetFolderOf(*failed), missing)) {
            paths.erase(failed);
            continue;
        }
        // A folder that takes no lock file (read-only, not the person's): what was refused,
        // why, and what to do.
        App::ShowErrorMessage(failed != paths.end()
                                  ? ProjectRules::DatabaseFolderNotWritableText(refused, lock.RefusedPath(), lock.Error())
                                  : ProjectRules::LockNotMadeText(refused, lock.RefusedPath(), lock.Error()),
                              App::MB_OK);
        return false;
    }
    return true;
}

bool ProjectPanel::LockDatabaseInUse()
{
    // A window that holds its project holds the database it is about to use: a database
    // folder changed since the project was opened moves the lock along.
    // Without a database folder there is no database to hold yet.
    if (!projectLock_.IsHeld() || frame_.ProjectPath().empty() ||
        Utils::TrimText(frame_.MainParms().Db_Folder).empty())
        return true;
    const std::string database = DBManager::DatabasePath(frame_.MainParms());
    if (projectLock_.Holds(database) ||
        LockProjectFiles({frame_.ProjectPath(), database}, "The project's database was not used")) {
        RememberDatabaseInUse();
        return true;
    }
    return false;
}

void ProjectPanel::RememberDatabaseInUse()
{
    if (frame_.ProjectPath().empty()) {
        databaseInUse_ = {};
        return;
    }
    const tessor_parms_struct& parms = frame_.MainParms();
    databaseInUse_ = {ResolveProjectPath(frame_.WorkingFolder(), DBManager::DatabasePath(parms)), parms.Db_Folder,
                      parms.Db_Folder_Is_File_Folder};
}

void ProjectPanel::EnterProjectWorkingFolder()
{
    // The project's relative folders, its database, outputs and reports, and the project
    // dialogs are taken from its own working folder, wherever the program started.
    if (!frame_.ProjectPath().empty())
        frame_.SetWorkingFolder(ProjectWorkingFolder(frame_.ProjectPath()));
}

namespace {

// On the open's worker, once the records are read into the job's own lists: what the map
// opens with, so that the window thread does not copy them.
void PrepareMap(ImportJob& job, std::uint64_t ticket, std::optional<Network::PreparedScene>& map)
{
    if (!job.IsClosing() && !job.Lists.Transponders.empty())
        map = NetworkCommands::PrepareOpeningMap(job.Lists.Transponders, job.Lists.Sources, ticket);
}

}  // namespace

void ProjectPanel::OpenProject()
{
    RememberCurrentProject();
    EnterProjectWorkingFolder();
    CloseProjectWindows();
    frame_.SetLoading(true);
    frame_.LoadProjectIntoForm();
    frame_.SetLoading(false);
    RememberDatabaseInUse();

    // Nothing of the previous project stays: what this one reads (or does not) fills the
    // lists, the preplot and the codes of the "Components" list alike.
    frame_.Session().DisposeValue(std::exchange(frame_.Lists(), ImportState{}));
    frame_.RefreshTransponderList();
    // Without a project there is no database and no input file to read: the start-up with
    // an empty recent list opens the empty form without a word.
    if (frame_.ProjectPath().empty()) {
        frame_.RefreshAdjustmentControls(nullptr);
        frame_.SetModified(false);
        return;
    }
    auto map = std::make_shared<std::optional<Network::PreparedScene>>();
    frame_.RunImport(
        Gui::SessionState::Opening,
        [this, map, ticket = projectTicket_](ImportJob& job) {
            const bool read = frame_.ReadDatabase(job.Context, &job.Problem);
            PrepareMap(job, ticket, *map);
            return read;
        },
        [this, map](ImportJob& job) { OpenAfterDatabaseRead(job.Ok, *map); });
}

void ProjectPanel::ShowMapOfOpen(std::optional<Network::PreparedScene>& map)
{
    // A scene of a project that has gone since its worker began is not shown on this one.
    if (map && map->ticket != projectTicket_)
        map.reset();
    frame_.ShowNetworkPlot(map ? &*map : nullptr);
    map.reset();
}

void ProjectPanel::OpenAfterDatabaseRead(bool read, std::optional<Network::PreparedScene>& map)
{
    // Kept with the results: red when they are newer than the SPS files the last output wrote.
    frame_.ShowSpsOutputOutdated(frame_.Lists().SpsOutputOutdated);
    // Kept with the files: those an import left not read to their end, or read with faults.
    frame_.ShowFileReadStates(frame_.Lists().DbFileList);
    // A close or Escape during the read: nothing more is read.
    if (frame_.Session().StopRequested()) {
        FinishOpen(map);
        return;
    }
    const bool receiversRead = !frame_.Lists().Transponders.empty();
    int answer = 0;
    if (ProjectRules::AsksToRevert(read, receiversRead))
        answer = App::ShowQuestionMessage("Error reading database - revert to files?", App::MB_YESNO);
    switch (ProjectRules::ChooseAfterDatabaseRead(read, receiversRead, answer)) {
    case ProjectRules::DatabaseReadChoice::Keep:
        // An import that stopped before its end (the window closed, the disk full) left
        // files not read and their receivers out of the lists: they are read now.
        if (read && AnyFileNotReadWhole(frame_.Lists().DbFileList)) {
            ReadInputFilesOnOpen(false, map);
            return;
        }
        FinishOpen(map);
        return;
    case ProjectRules::DatabaseReadChoice::Revert:
        frame_.Session().DisposeValue(std::exchange(frame_.Lists().Transponders, {}));
        frame_.RefreshTransponderList();
        [[fallthrough]];
    case ProjectRules::DatabaseReadChoice::ReadInputs:
        break;
    }
    ReadInputFilesOnOpen(true, map);
}

void ProjectPanel::ReadInputFilesOnOpen(bool all, std::optional<Network::PreparedScene>& map)
{
    // The scene of the lists as read would miss what the read adds.
    map.reset();
    auto filesMap = std::make_shared<std::optional<Network::PreparedScene>>();
    frame_.RunImport(
        Gui::SessionState::Opening,
        [this, filesMap, all, ticket = projectTicket_](ImportJob& job) {
            // With no data file listed, nothing is compared (and so removed) unless confirmed.
            data_file_removal_struct asked;
            const DataFilesCheck check = CheckDataFilesBeforeRead(job.Context, &asked);
            bool read = false;
            if (MayRead(check)) {
                frame_.InputFilesChanged(job.Context);
                // Every file read again takes the place of what the comparison could not
                // settle; a read of what changed needs the comparison whole.
                std::vector<std::string> problems;
                if (frame_.SyncInputFiles(job.Context, all ? nullptr : &problems) || all) {
                    job.FilesRead = true;
                    read = frame_.LoadInputFiles(job.Context, ReportNoDataFiles(check), all);
                    TellDataFileRemoval(job.Context, check, asked);
                } else {
                    App::ShowErrorMessage(DatabaseFailureMessage(DBManager::DatabasePath(job.Parms),
                                                                 Utils::JoinLines(problems)),
                                          App::MB_OK);
                }
            }
            PrepareMap(job, ticket, *filesMap);
            return read;
        },
        [this, filesMap](ImportJob&) { FinishOpen(*filesMap); });
}

void ProjectPanel::FinishOpen(std::optional<Network::PreparedScene>& map)
{
    if (!frame_.Session().StopRequested())
        ShowMapOfOpen(map);
    frame_.RefreshAdjustmentControls(nullptr);
    frame_.SetModified(false);
}

bool ProjectPanel::MainMenuFileSaveProjectClick()
{
    if (frame_.RefusedWhileComputing("Save Project"))
        return false;
    if (!frame_.ProjectPath().empty())
        return SaveProject();
    SaveDialog->setWindowTitle(QStringLiteral("Save Project As"));
    return MainMenuFileSaveProjectAsClick();
}

bool ProjectPanel::MainMenuFileSaveProjectAsClick()
{
    if (frame_.RefusedWhileComputing("Save Project As") || !frame_.TakeNumberFields())
        return false;
    Gui::PrepareSaveDialog(*SaveDialog, frame_.ProjectPath(), std::string());
    const std::string chosen = RunFileDialog(*SaveDialog);
    if (chosen.empty())
        return false;
    const std::string replaced = ProjectRules::SaveAsPaths(chosen).projectPath;
    std::error_code missing;
    if (std::filesystem::exists(replaced, missing) &&
        App::ShowQuestionMessage(ProjectRules::ReplaceProjectQuestion(replaced), App::MB_YESNO) != App::IDYES)
        return false;
    // The project under its old name is saved first when the person says so. With no
    // project file there is nothing to save first: the Save As is the save.
    if (frame_.Modified() && !frame_.ProjectPath().empty()) {
        const int answer = App::ShowQuestionMessage(ProjectRules::NotSavedQuestion, App::MB_YESNOCANCEL);
        if (answer == App::IDCANCEL)
            return false;
        if (answer == App::IDYES && !SaveProject())
            return false;
    }
    // The windows were opened on the project under its old name: their edits are asked
    // about and go there, and the windows close once the new name is taken.
    auto saved = std::make_shared<bool>(false);
    frame_.AskProjectWindowsToLeave([this, chosen, saved] { *saved = SaveProjectAs(chosen); });
    // Saved, or saving once the edits answered Yes are stored.
    return *saved;
}

bool ProjectPanel::SaveProjectAs(const std::string& chosen)
{
    const std::string previousProject = frame_.ProjectPath();
    const std::string previousRmd = frame_.RmdPath();
    const std::string previousWorkingFolder = frame_.WorkingFolder();
    const std::string previousName = frame_.MainParms().Project_Name;
    const database_in_use_struct previousInUse = databaseInUse_;
    tessor_parms_struct previous = frame_.MainParms();
    if (!previousInUse.path.empty()) {
        // The copy is made of the database the project uses, wherever the database
        // folder now points: that is where the copy goes.
        previous.Db_Folder = Utils::GetFolderOf(previousInUse.path);
        previous.Project_Name = Utils::GetFileNameWithoutExtension(previousInUse.path);
    } else {
        // Saved into another survey's folder, the project's relative folders are that
        // survey's: the old database is still found from the old working folder.
        previous.Db_Folder = ResolveProjectPath(previousWorkingFolder, previous.Db_Folder);
    }
    const std::vector<std::string> previousLocks = projectLock_.LockedPaths();
    const ProjectRules::ProjectPaths paths = ProjectRules::SaveAsPaths(chosen);
    const std::string name = ProjectRules::ProjectNameOf(paths.projectPath);
    tessor_parms_struct renamed = frame_.MainParms();
    renamed.Project_Name = name;
    const std::string newDatabase =
        ResolveProjectPath(ProjectWorkingFolder(paths.projectPath), DBManager::DatabasePath(renamed));
    const std::vector<std::string> savedLocks{paths.projectPath, newDatabase};
    // The old project stays held as well until its data are in the new database: a write
    // that fails goes back to it.
    std::vector<std::string> bothLocks = savedLocks;
    bothLocks.insert(bothLocks.end(), previousLocks.begin(), previousLocks.end());
    if (!LockProjectFiles(bothLocks, "Project not saved as " + paths.projectPath))
        return false;
    const bool previousModified = frame_.Modified();
    // What the new name held before: a Save As that fails leaves nothing of its own, so
    // that trying again finds the name as it was.
    std::error_code missing;
    const bool databaseExisted = std::filesystem::exists(newDatabase, missing);
    auto filesBefore = std::make_shared<const ProjectRules::FilesBefore>(
        std::vector<std::string>{paths.projectPath, paths.rmdPath});
    auto holdPreviousLocks = [this, previousLocks] {
        if (previousLocks.empty())
            projectLock_.Release();
        else
            projectLock_.Acquire(previousLocks);
    };
    if (!filesBefore->Refused().empty()) {
        holdPreviousLocks();
        App::ShowErrorMessage("Project not saved as " + paths.projectPath + "; nothing was changed:\n\n" +
                              filesBefore->Refused());
        return false;
    }
    const std::vector<std::string> previousRecent = RecentList() ? RecentList()->GetList() : std::vector<std::string>{};
    auto backToPrevious = [this, previousProject, previousRmd, previousWorkingFolder, previousName, previousInUse,
                           holdPreviousLocks, previousModified, filesBefore, newDatabase, databaseExisted,
                           previousRecent] {
        const std::vector<std::string> notPutBack = filesBefore->PutBack();
        if (!databaseExisted)
            DBManager::RemoveDatabaseFile(newDatabase);
        if (Gui::RecentMenuMediator* recent = RecentList())
            recent->SetList(previousRecent);
        if (!notPutBack.empty())
            App::ShowErrorMessage("Save As failed, and these files could not be put back as they were:\n\n" +
                                  Utils::JoinLines(notPutBack));
        frame_.ProjectPath() = previousProject;
        frame_.RmdPath() = previousRmd;
        frame_.SetWorkingFolder(previousWorkingFolder);
        frame_.MainParms().Project_Name = previousName;
        databaseInUse_ = previousInUse;
        if (!previousInUse.path.empty()) {
            // The form shows the database the project still uses: a folder typed for the
            // copy would move the project's database at its next save without a word.
            frame_.MainParms().Db_Folder = previousInUse.folder;
            frame_.MainParms().Db_Folder_Is_File_Folder = previousInUse.folderIsFileFolder;
            frame_.ShowDatabaseFolder();
        }
        holdPreviousLocks();
        // The form was saved under the new name only.
        frame_.SetModified(previousModified);
    };
    frame_.ProjectPath() = paths.projectPath;
    frame_.RmdPath() = paths.rmdPath;
    frame_.MainParms().Project_Name = name;
    if (!SaveProject()) {
        // Nothing was written under the new name: stay with the old files and database.
        backToPrevious();
        return false;
    }
    EnterProjectWorkingFolder();
    RememberCurrentProject();
    const int saveDatabase = App::ShowQuestionMessage(
        "Save database?\n\nIf copying a project as a template for a new project then do not save.", App::MB_YESNO);
    if (saveDatabase == App::IDCANCEL) {
        // Given up (Escape, or the program asked to end): nothing of the new name stays.
        backToPrevious();
        ShowProjectName();
        return false;
    }
    // The project open is the new one: the windows that would write into the old one go,
    // and what they prepare on a worker is of the old one. The views of the data, kept in
    // memory, stay and take the new name.
    ++projectTicket_;
    ProjectWindows::Close(frame_.Owner(), true);
    if (saveDatabase == App::IDYES &&
        frame_.RunImport(
            Gui::SessionState::Saving,
            [this, previous](ImportJob& job) { return frame_.WriteDatabase(job.Context, &previous, &job.Problem); },
            [this, savedLocks, backToPrevious, previousProject, newProject = paths.projectPath](ImportJob& job) {
                if (!job.Ok) {
                    // The project stays the one it was, with its data as they were, and
                    // nothing is read into the new database; the box says so in words.
                    backToPrevious();
                    ShowProjectName();
                    App::ShowErrorMessage(ProjectRules::SaveAsFailedText(
                        newProject, job.Problem.empty() ? "its database could not be written" : job.Problem,
                        previousProject));
                    return;
                }
                projectLock_.Acquire(savedLocks);
                RememberDatabaseInUse();
                // Saved whole; asked to end meanwhile, nothing more is read.
                if (!Gui::ProgramEndRequested())
                    AfterSaveAs();
            }))
        return true;
    projectLock_.Acquire(savedLocks);
    RememberDatabaseInUse();
    AfterSaveAs();
    return true;
}

void ProjectPanel::AfterSaveAs()
{
    const auto refresh = [this] {
        frame_.RefreshAdjustmentControls(nullptr);
        for (int page : {0, 1, 2})
            frame_.ScanFolderFiles(page, true);
        ShowProjectName();
    };
    // A project saved before any folder was set has no database to compare with yet.
    if (!frame_.DatabaseFolderNotSet("Plot").empty()) {
        refresh();
        return;
    }
    // The input files compared with the database of the new name, read when needed, and
    // the map shown.
    frame_.PlotBtnClick(refresh);
}

void ProjectPanel::MainMenuFileDeleteProjectClick()
{
    Utils::SetCurrentFolder(frame_.WorkingFolder());
    RenewOpenDialog();
    OpenDialog->setWindowTitle(QStringLiteral("Delete Project"));
    // Where the projects are, as Open and New look.
    const std::string projectsFolder = Utils::JoinPath(frame_.WorkingFolder(), "Project");
    Gui::PrepareOpenDialog(*OpenDialog, std::string(), projectsFolder);
    const std::string chosen = RunFileDialog(*OpenDialog);
    OpenDialog->setWindowTitle(QStringLiteral("Open Project"));
    if (chosen.empty())
        return;
    // The open project's file is not taken from under the window: its next save would
    // bring it back, and until then the next start would open nothing of it.
    if (ProjectRules::DeletesOpenProject(chosen, frame_.ProjectPath())) {
        App::ShowInformationMessage(ProjectRules::OpenProjectNotDeletedText(frame_.ProjectPath()), App::MB_OK);
        return;
    }
    // Nor from under another instance or a run that has it open; held while it goes, so
    // that no one opens it meanwhile.
    App::ProjectLock deleting;
    const std::string projectFile = Utils::RemoveExtension(chosen) + ".fbp";
    if (!deleting.Acquire(projectFile)) {
        App::ShowInformationMessage("Project " + ProjectRules::ProjectNameOf(chosen) + " is not deleted:\n\n" +
                                        deleting.RefusalMessage(),
                                    App::MB_OK);
        return;
    }
    // Enter keeps the project: deleting it takes a click.
    if (App::ShowQuestionMessage("Project " + ProjectRules::ProjectNameOf(chosen) + " will be deleted",
                                 App::MB_OKCANCEL | App::MB_DEFBUTTON2) != App::IDOK)
        return;
    const std::vector<std::string> failures = ProjectRules::DeleteProjectFiles(chosen);
    std::error_code missing;
    if (!std::filesystem::exists(projectFile, missing))
        ForgetRecentProject(projectFile);
    if (failures.empty())
        return;
    std::string text = "Unable to delete:";
    for (const std::string& failure : failures)
        text += "\n" + failure;
    App::ShowErrorMessage(text);
}

void ProjectPanel::ShowProjectName()
{
    const std::string name = ProjectRules::ProjectNameOf(frame_.ProjectPath());
    frame_.ShowStatusMessage(ProjectRules::ProjectStatusText(frame_.ProjectPath()));
    const std::string program = Utils::GetApplicationCaption("");
    frame_.SetWindowCaption(name.empty() ? program : program + " - " + name);
    frame_.UpdateProjectCommands();
}

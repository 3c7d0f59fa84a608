#pragma once
// The main window's project commands: the File menu (new, open, save, save as, delete, the
// recent list and exit), the project file dialogs and the question before a modified
// project is left.
#include <QObject>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/Projectlock.h"
#include "network/Networkmap.h"
#include "shell/Projectframe.h"

class QFileDialog;
class QMenu;
class QMenuBar;

namespace Gui {
class RecentMenuMediator;
}

class ProjectPanel : public QObject {
public:
    explicit ProjectPanel(ProjectFrame& frame);

    // The File menu with its Recent Projects menu, its commands connected.
    void BuildFileMenu(QMenuBar& menuBar);
    // The open and save dialogs of project files, owned by the window.
    void BuildDialogs();

    void MainMenuFileNewProjectClick();
    void MainMenuFileOpenProjectClick();
    bool MainMenuFileSaveProjectClick();
    bool MainMenuFileSaveProjectAsClick();
    void MainMenuFileDeleteProjectClick();
    void MainMenuFileExitClick();

    // Both parameter files written; false, after an error box, when one could not be.
    bool SaveProject();
    // Offers to save a modified project: false when cancelled or when nothing was written.
    bool AskSaveProject();
    // The project named by projectPath and rmdPath into the form, then its database or
    // its input files read on the worker and the map shown.
    void OpenProject();
    // A project whose project or RMD parameter file is there but cannot be read (a pipe, a
    // folder, no permission) is not opened: false after an error box naming the file. A
    // missing one opens with the defaults.
    bool ProjectFileReadable(const std::string& path);
    // Takes the lock of the project file and of the database it names; when another
    // instance holds either, says which and gives false (the locks held stay).
    bool LockProject(const std::string& path);
    // The same for the files given: a project file, then databases. refused heads the box
    // of a lock that could not be made.
    bool LockProjectFiles(std::vector<std::string> paths, const std::string& refused = "Project not opened");
    // Before work on the database: the window that holds its project holds the database
    // its settings now name. False, after an error box, when another instance holds it.
    bool LockDatabaseInUse();
    bool OpenRecentProject(const std::string& name);
    // Every entry of the recent list that names the project file, which is gone, leaves it.
    void ForgetRecentProject(const std::string& projectFile);
    // The project's name in the status bar and the window's caption.
    void ShowProjectName();
    // The File menu enabled or not while long work or a run goes on.
    void EnableFileMenu(bool enable);
    QMenu* RecentProjectsMenu() const { return MainMenuFileRecentProjects; }
    // Names the project the windows show: a new value whenever a project is opened or made.
    std::uint64_t ProjectTicket() const { return projectTicket_; }
    // The map at the end of an open, from the scene its worker built when that scene is of
    // the project shown now (its ticket) and fits its lists; else from the lists. The scene
    // is used up either way.
    void ShowMapOfOpen(std::optional<Network::PreparedScene>& map);

private:
    // The recent projects the window keeps on the Recent Projects menu; null before it has one.
    Gui::RecentMenuMediator* RecentList() const;
    void CloseProjectWindows();
    // The open dialog made afresh, as it was first made, with no file chosen in it.
    void RenewOpenDialog();
    // New Project's steps once the windows of the project shown have gone.
    void CreateProject(const std::string& chosen);
    // The current project at the front of the recent list, which the close stores.
    void RememberCurrentProject();
    // The project file's working folder becomes the window's working and current folder.
    void EnterProjectWorkingFolder();
    // The steps of an open and of a Save As after their work on the worker; map is the
    // scene the open's worker built for the map.
    void OpenAfterDatabaseRead(bool read, std::optional<Network::PreparedScene>& map);
    // The input files read on the open's worker: all of them (the database could not be
    // read), or, as Plot reads, what changed and what an import left not read to its end.
    void ReadInputFilesOnOpen(bool all, std::optional<Network::PreparedScene>& map);
    void FinishOpen(std::optional<Network::PreparedScene>& map);
    // Save As's steps once the file is chosen and the windows of the project have gone.
    bool SaveProjectAs(const std::string& chosen);
    void AfterSaveAs();
    // The database the project reads and writes now, with the folder settings naming it.
    void RememberDatabaseInUse();

    ProjectFrame& frame_;
    std::uint64_t projectTicket_ = 0;
    // The database the open project reads and writes, and the folder settings that named
    // it: a database folder typed since then says where a Save As puts its copy, not where
    // the project's data are.
    struct database_in_use_struct {
        std::string path;  // absolute; empty without a project
        std::string folder;
        bool folderIsFileFolder = true;
    };
    database_in_use_struct databaseInUse_;
    // Keeps a second instance off the project this window has open.
    App::ProjectLock projectLock_;
    QFileDialog* OpenDialog = nullptr;
    QFileDialog* SaveDialog = nullptr;
    QMenu* MainMenuFileMenu = nullptr;
    QMenu* MainMenuFileRecentProjects = nullptr;
};

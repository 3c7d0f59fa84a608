#pragma once
// What the project commands ask of the main window: the project's paths, sets and lists,
// the form a project is shown in, and the work that reads and writes its files.
#include <functional>
#include <string>
#include <vector>

#include "framework/gui/Session.h"
#include "import/Importcontext.h"
#include "model/Tessordefinitions.h"

class ImportJob;
class QObject;
class QWidget;
namespace Network {
struct PreparedScene;
}

class ProjectFrame {
public:
    virtual ~ProjectFrame() = default;

    // The window: the owner of the project dialogs, its caption and its close.
    virtual QWidget& Owner() = 0;
    // Every numeric setting of the form holds a number in its range; otherwise the first
    // that does not is told and false (the command that would use it does nothing).
    virtual bool TakeNumberFields() = 0;
    virtual void SetWindowCaption(const std::string& caption) = 0;
    virtual void CloseWindow() = 0;
    virtual void ShowStatusMessage(const std::string& text) = 0;
    virtual bool RefusedWhileComputing(const std::string& command) = 0;

    virtual tessor_parms_struct& MainParms() = 0;
    virtual tessor_parms_struct& RmdParms() = 0;
    virtual std::string& ProjectPath() = 0;
    // The commands that need a project enabled as one is open or not.
    virtual void UpdateProjectCommands() = 0;
    virtual std::string& RmdPath() = 0;
    virtual const std::string& WorkingFolder() const = 0;
    // Makes the folder the working folder and the current folder.
    virtual void SetWorkingFolder(const std::string& folder) = 0;
    // The folder the program started in: its "Project" folder holds the projects that the
    // recent list names without a folder (older settings).
    virtual const std::string& StartFolder() const = 0;
    // The lists an import fills.
    virtual ImportState& Lists() = 0;
    virtual bool Modified() const = 0;
    virtual void SetModified(bool modified) = 0;
    // Set while a project is shown in the form: its settings' handlers then change nothing.
    virtual void SetLoading(bool loading) = 0;
    virtual Gui::Session& Session() = 0;

    // The folder fields of the file pages and the output settings emptied for a new project.
    virtual void ClearFolderFields() = 0;
    // The main set's database folder and its "Same as file folder" into their controls.
    virtual void ShowDatabaseFolder() = 0;
    virtual void LoadProjectIntoForm() = 0;
    // Both sets and the form given the settings of a new project made at start-up.
    virtual void ShowNewProjectParms() = 0;
    virtual void StoreInputSettings() = 0;
    virtual void StoreAdjustmentParms() = 0;
    virtual void RefreshAdjustmentControls(QObject* sender) = 0;
    virtual void ScanFolderFiles(int page, bool keepUsed) = 0;
    virtual void RefreshTransponderList() = 0;
    // done (when given) runs once the map is shown; not when the command stopped early.
    virtual void PlotBtnClick(std::function<void()> done) = 0;
    // What must be set before the project's database has a folder; empty once it has one.
    virtual std::string DatabaseFolderNotSet(const std::string& command) const = 0;
    // prepared: the scene the open's worker built from the lists now shown, taken over
    // when it fits them (null: the map copies the lists itself).
    virtual void ShowNetworkPlot(Network::PreparedScene* prepared) = 0;
    // Output SPS red while the stored results are newer than the SPS files.
    virtual void ShowSpsOutputOutdated(bool outdated) = 0;
    // The file pages mark each file whose last read did not finish or found faults.
    virtual void ShowFileReadStates(const std::vector<file_attributes_struct>& files) = 0;
    virtual void CloseNetworkPlot() = 0;
    // The windows that work on the project's receivers belong to it. Before it goes, those
    // holding edits not written ask about them; then runs once none holds any (never after
    // a Cancel or a failed write). Then they close with the map.
    virtual void AskProjectWindowsToLeave(std::function<void()> then) = 0;
    virtual void CloseProjectWindows() = 0;

    // Long work on the session's worker and the steps it runs there.
    using ImportWork = std::function<bool(ImportJob&)>;
    using ImportDone = std::function<void(ImportJob&)>;
    virtual bool RunImport(Gui::SessionState state, ImportWork work, ImportDone done) = 0;
    virtual bool ReadDatabase(ImportContext& context, std::string* problem) = 0;
    virtual bool InputFilesChanged(ImportContext& context) = 0;
    virtual bool SyncInputFiles(ImportContext& context, std::vector<std::string>* problems) = 0;
    virtual bool LoadInputFiles(ImportContext& context, bool report, bool force) = 0;
    // plainReason (when given) takes the reason of a failure in words, for the caller to tell.
    virtual bool WriteDatabase(ImportContext& context, const tessor_parms_struct* previous,
                               std::string* plainReason = nullptr) = 0;
};

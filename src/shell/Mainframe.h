#pragma once
// What a panel of the main window may ask of the window around it. Panels never include
// one another: what one needs of another's controls goes through here, each panel's needs
// in an interface of its own.
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "framework/gui/Session.h"

#include "import/Importcontext.h"
#include "model/Tessordefinitions.h"
#include "shell/Computeframe.h"
#include "shell/Filepagesframe.h"
#include "shell/Plotsframe.h"
#include "shell/Projectframe.h"
#include "shell/Settingsframe.h"
#include "shell/Toolsframe.h"
#include "shell/Transponderframe.h"

struct MainState;
class ImportJob;

class MainFrame : public ComputeFrame,
                  public SettingsFrame,
                  public FilePagesFrame,
                  public TransponderFrame,
                  public PlotsFrame,
                  public ProjectFrame,
                  public ToolsFrame {
public:
    virtual ~MainFrame() = default;

    virtual MainState& State() = 0;
    virtual QWidget& Window() = 0;
    // The control of a name anywhere in the window (nullptr when none).
    virtual QWidget* Control(const std::string& name) const = 0;
    template <typename T>
    T* Find(const char* name) const
    {
        return qobject_cast<T*>(Control(name));
    }

    // Settings.
    virtual tessor_parms_struct& AdjustmentTarget() = 0;
    virtual void ReadAdjustmentControls(tessor_parms_struct& parms) = 0;
    virtual void ShowAdjustmentParms(tessor_parms_struct parms) = 0;
    virtual void StoreInputSettings() = 0;
    virtual void ShowSettingStates() = 0;
    virtual void RefreshAdjustmentControls(QObject* sender) = 0;
    virtual void ApplyAdjustmentDefaults() = 0;
    virtual void ApplyProjectDefaults() = 0;
    virtual void ShowRmdControls(bool rmd) = 0;
    virtual std::array<QWidget*, 8> ParameterPanels() const = 0;
    // The adjustment page opened on a settings panel, scrolled to it.
    virtual void OpenParameterPanel(int panel) = 0;

    // The project.
    virtual bool MainMenuFileSaveProjectClick() = 0;

    // Long work on the session's worker over a job holding copies of the lists and the
    // main set; the lists come back and done runs on the window thread once it has ended.
    // False (nothing run) while a run or other work is under way.
    using ImportWork = std::function<bool(ImportJob&)>;
    using ImportDone = std::function<void(ImportJob&)>;
    virtual bool RunImport(Gui::SessionState state, ImportWork work, ImportDone done) = 0;
    // The steps a job runs, on the worker.
    virtual bool ReadDatabase(ImportContext& context, std::string* problem) = 0;
    virtual bool InputFilesChanged(ImportContext& context) = 0;
    virtual bool SyncInputFiles(ImportContext& context, std::vector<std::string>* problems) = 0;
    virtual bool LoadInputFiles(ImportContext& context, bool report, bool force) = 0;
    virtual bool WriteDatabase(ImportContext& context, const tessor_parms_struct* previous) = 0;
    // The changed input files compared with the database and read (every one when forced);
    // a database the files cannot be compared with is named in an error box.
    virtual bool ImportChangedFiles(bool force, ImportDone done) = 0;

    // Input files and status.
    virtual int GetDataFileFormatIndex(int row) const = 0;
    virtual ImportContext MakeImportContext() = 0;
    virtual std::string GetStatusText() = 0;
    virtual void SetStatusText(const std::string& text) = 0;

    // The transponder list and the map.
    virtual void RefreshTransponderList() = 0;
    virtual void RefreshTransponderRow(int row) = 0;
    virtual void SelectTransponderRow(int row) = 0;
    virtual void ShowResultsPanel(int row) = 0;
    virtual void ShowRunNetworkPlot() = 0;
    virtual void RefreshNetworkPlot(bool final) = 0;
    // A run's end: the map, when open, drawn again from the records.
    virtual void RedrawNetworkPlotAfterRun() = 0;
    virtual void ShowTransponderOnMap(int row) = 0;

    // The movement windows of the selected receivers.
    virtual void RMDResultsClick() = 0;
    virtual void RunTLAClick() = 0;
    virtual void RMDTLACorrelationClick() = 0;

    // Runs.
    virtual bool RefusedWhileComputing(const std::string& command) = 0;

    // The input file pages (FilePagesPanel).
    virtual void ScanFolderFiles(int page, bool keepUsed) = 0;

    // What the plots and project panels ask of the window.
    virtual void ShowSelectedTransponder() = 0;
    // done (when given) runs once the map is shown; not when the command stopped early.
    virtual void PlotBtnClick(std::function<void()> done = {}) = 0;
    virtual void ShowNetworkPlot() = 0;
    virtual void CloseNetworkPlot() = 0;
    virtual void LoadProjectIntoForm() = 0;
    virtual void StoreAdjustmentParms() = 0;
};

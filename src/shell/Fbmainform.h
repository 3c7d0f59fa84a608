#pragma once
// The main window: its named controls, its shared state, start-up and shut-down and the
// Help and Recent Projects menus. Other parts of the window
// (project commands, pages, compute controls) build on these members.
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "compute/Startrun.h"
#include "framework/app/Projectlock.h"
#include "framework/gui/Guimediators.h"
#include "import/Importcontext.h"
#include "model/Tessordefinitions.h"
#include "shell/Mainframe.h"
#include "shell/Mainstate.h"

class QAction;
class QCheckBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QTreeWidget;
class QWidget;
class ComputePanel;
class FilePagesPanel;
class SettingsPanel;
class ToolsPanel;
class TransponderPanel;
class MovementHost;
class TLogView;
class DBManager;
class TFBFormat;
class TransponderListModel;
class QAbstractItemView;
class TNetworkPlot;
class TPickPlot;
class PickPlotObserver;
class TMultiplot;
class TObsList;
struct PlotMarker;
struct multiplot_parms_struct;

namespace App {
class Settings;
}

namespace Gui {
class UpdateCheckRunner;
}

class TFBMain : public QMainWindow, public MainState, public MainFrame, public ImportHost, public Gui::RecentMenuMediator::Observer, public Gui::HelpMenuMediator::Observer {
    Q_OBJECT
public:
    // Builds the controls and empty state only; StartUp does the rest.
    explicit TFBMain(QWidget* parent = nullptr);
    ~TFBMain() override;

    // QObject has a receivers() of its own.
    using MainState::receivers;

    // What the panels ask of the window.
    MainState& State() override { return *this; }
    QWidget& Window() override { return *this; }
    std::array<QWidget*, 8> ParameterPanels() const override;
    void OpenParameterPanel(int panel) override;

    // Start-up in the given working folder with the given settings file (empty: the
    // application's own): the "Project" folder, stray projects moved, menus, the project
    // to open, the window shown, the project opened, the start-up timer armed.
    void StartUp(const std::vector<std::string>& arguments, const std::string& workingFolderIn,
                 const std::string& settingsFile);


private:
    // ---- Controls, each owned by the window; tests and panels find them by name.
    QStatusBar* StatusBar = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* SourcePage = nullptr;
    QWidget* ReceiverPage = nullptr;
    QWidget* FBPage = nullptr;
    QWidget* OptionsPage = nullptr;
    QMenuBar* MainMenu = nullptr;
    QMenu* MainMenuFileMenu = nullptr;
    QMenu* MainMenuFileRecentProjects = nullptr;
    QMenu* MainMenuHelpMenu = nullptr;
    QToolBar* ToolBar = nullptr;
    QPushButton* PlotBtn = nullptr;
    QPushButton* TimeSeriesBtn = nullptr;



    QFileDialog* OpenDialog = nullptr;
    QFileDialog* SaveDialog = nullptr;
    QFileDialog* SelectFolderDialog = nullptr;
    QTimer* StartupTimer = nullptr;

public:
    // ---- The adjustment page and the output, data and database settings (Settingspanel.h).
    SettingsPanel& Settings() { return *settingsPanel_; }
    tessor_parms_struct& AdjustmentTarget() override;
    void ReadAdjustmentControls(tessor_parms_struct& parms) override;
    void RefreshAdjustmentControls(QObject* sender) override;
    void ShowSettingStates() override;
    void ShowRmdControls(bool rmd) override;
    void StoreAdjustmentParms();

private:
    std::unique_ptr<SettingsPanel> settingsPanel_;

public:
    // ---- Input settings (Fbmainsettings.cpp).
    void StoreInputSettings() override;


    // ---- What the import asks of the window (Fbmainimport.cpp). Imports run on the
    // window thread and let it repaint and answer as they go (App::KeepResponsive);
    // meanwhile only the page tabs and scroll bars take input, and Escape asks to stop.
    std::string GetStatusText() override;
    void SetStatusText(const std::string& text) override;
    std::int32_t AskSpsFormatRevision(const std::string& path) override;
    bool ReportProgress(std::int64_t done, std::int64_t total) override;
    bool IsClosing() override { return closing || stopReadingRequested; }
    void SetImportBusy(bool busy) override;
    void ShowLogWindow(const std::string& caption, const std::vector<std::string>& lines) override;
    void ClearTransponderList() override;
    void TranspondersLoaded() override;
    QPointer<TLogView> importLogView;

    // The import's entry points for the window's commands, each over the core function of
    // its name with a context built from the file pages at the time of the call.
    ImportContext MakeImportContext() override;
    import_pages_struct ReadImportPages() const;
    // Reads the changed input files (every one when forced); the "Components" list and the
    // current SPS revision follow. False when the data files could not be read or stored.
    virtual bool LoadInputFiles(bool report, bool force);
    virtual bool InputFilesChanged();
    // False when the project database cannot be used; problems then says why.
    virtual bool SyncInputFiles(std::vector<std::string>* problems = nullptr);
    bool HasTravelTimeObservations();
    // problem (when given) says what could not be read, for the question whether to read
    // the input files instead.
    virtual bool ReadDatabase(std::string* problem = nullptr);
    // previous: the project's parameters before Save As, whose stored rows are copied.
    bool WriteDatabase(const tessor_parms_struct* previous = nullptr) override;
    bool LegacyDatabaseExists() const;

    // The control of a name under this window (nullptr when none).
    QWidget* Control(const std::string& name) const override;

    // ---- Handlers.
    void FormShow();
    void MainMenuFileExitClick();
    bool FormCloseQuery();
    void FormClose();

    void FormResize();

    // Built by other parts of the window; empty here.
    virtual void OpenProject();
    // Takes the project's lock; when another instance holds it, says which and gives false.
    bool LockProject(const std::string& path);
    bool OpenRecentProject(const std::string& name);
    bool MainMenuFileSaveProjectClick() override;
    virtual void ShowAbout();

    ToolsPanel& Tools() { return *tools_; }
    void StartupTimerTimer();
    // The update check: once from the start-up timer by the settings' schedule, and on
    // request from the Help menu. The runner keeps a check alive until it has answered.
    void CheckForUpdatesAutomatically();
    void CheckForUpdatesNow();
    Gui::UpdateCheckRunner& UpdateCheck();

    // Observers.
    bool OpenRecentFile(const std::string& name) override { return OpenRecentProject(name); }
    void OnlineServicesSelected() override {}
    void AboutSelected() override { ShowAbout(); }
    void CheckForUpdatesSelected() override;

    // --- Project and form transfer, project commands (Fbmainproject.cpp,
    // Fbmainprojectcommands.cpp) ---
public:
    // The project named by projectPath and rmdPath into both sets and the whole form.
    void LoadProjectIntoForm();
    // A set's adjustment settings, or its input, output and form settings, into the controls.
    void ShowAdjustmentParms(tessor_parms_struct parms) override;
    void ShowProjectParms(tessor_parms_struct parms);
    // The file named by projectPath: its adjustment settings, or all of them, into the
    // controls and the set in use.
    void ApplyAdjustmentDefaults() override;
    void ApplyProjectDefaults() override;

    // Both parameter files written; false, after an error box, when one could not be.
    bool SaveProject();
    // Offers to save a modified project: false when cancelled or when nothing was written.
    bool AskSaveProject();
    void MainMenuFileNewProjectClick();
    void MainMenuFileOpenProjectClick();
    bool MainMenuFileSaveProjectAsClick();
    void MainMenuFileDeleteProjectClick();

private:
    void ConnectProjectCommands();
    void CloseProjectWindows();
    void ShowProjectName();
    // --- End of the project members ---

    // --- Plot windows (Fbmainplots.cpp) ---
public:
    // The movement plot of the receiver at the position, from the observations the caller
    // read and its movement-detection results, owned by `owner`; `shown` (may be null) is
    // the caller's plot-open flag. nullptr, after a message, for fewer than three rows.
    TMultiplot* ShowReceiverMovementPlot(QWidget* owner, int receiver, const std::vector<FB_struct>& observations,
                                         const RMD_results_struct& rmd, std::vector<PlotMarker> markers,
                                         std::shared_ptr<bool> shown);
    TMultiplot* ShowReceiverMovementPlotAt(QWidget* owner, int receiver, const std::vector<FB_struct>& observations,
                                           const RMD_results_struct& rmd, const PlotMarker& marker,
                                           std::shared_ptr<bool> shown);
    // A plot window owned by `owner` built from the data; nullptr, after Build's message and
    // with no window left behind, when the data cannot be plotted.
    static TMultiplot* BuildPlotWindow(QWidget* owner, const multiplot_parms_struct& parms);
    // The receiver's RMD report, editable, in the plot's auxiliary panel.
    void ShowRmdReport(int receiver, const std::vector<FB_struct>& observations, const RMD_results_struct& rmd,
                       TMultiplot& plot);
    // --- Input file pages (Filepagespanel.cpp) ---
public:
    FilePagesPanel& FilePages() { return *filePages_; }
    int GetDataFileFormatIndex(int row) const override;
    void ScanFolderFiles(int page, bool keepUsed) override;
    void StoreFilePageSettings(tessor_parms_struct& parms) override;

private:
    std::unique_ptr<FilePagesPanel> filePages_;

    // --- Transponder list, results panel and index commands (Fbmaintransponders.cpp) ---
public:
    TransponderPanel& Transponders() { return *transponders_; }
    void RefreshTransponderList() override;
    void RefreshTransponderRow(int row) override;
    void SelectTransponderRow(int row) override;
    void ShowResultsPanel(int row) override;
    void ShowSelectedTransponder();

private:
    // Holds the window's input back while an import runs; see SetImportBusy.
    std::unique_ptr<QObject> importInputGuard_;

private:
    std::unique_ptr<TransponderPanel> transponders_;
    // --- End of the pages' members ---------------------------------------------------

    // --- Movement-analysis windows (Fbmainmovement.cpp) ---
public:
    void RMDResultsClick() override;
    void RunTLAClick() override;
    void RMDTLACorrelationClick() override;

private:
    MovementHost& MovementWindowsHost();
    // Copies the list's selection into the receivers' selected flags; false during a run.
    bool PrepareMovementWindow();

    // --- Time series (Fbmainplots.cpp) ---
public:
    // Time Series: the adjustment quantities of the receivers of the lines chosen in the
    // line list, one stacked plot each, in a window of its own (several may be open).
    // Answers the window, nullptr when nothing opened.
    static constexpr std::uint32_t TimeSeriesColour = 0x00FF00;
    TMultiplot* TimeSeriesBtnClick();
    static void SetSeriesColour(TMultiplot& plot, int series, std::uint32_t colour);

    // --- Network map and observation list (Fbmainnetwork.cpp) ---
    // Plot: the changed input files read, then the map on the current transponder.
    void PlotBtnClick();
    // The map on the current transponder (row 0 when none), created once, zoomed to its
    // extents; nothing without receivers or rows.
    void ShowNetworkPlot();
    // A run's start: the map created when missing, single receiver, shown, zoomed out.
    void ShowRunNetworkPlot() override;
    // A run's redraw, inside its synchronised call.
    void RefreshNetworkPlot(bool final) override;
    // The map's part of showing the focused receiver: the map opened when missing, that
    // receiver and the sources of its used observations shown alone, the map in front.
    void ShowTransponderOnMap(int row) override;
    // A receiver pointed at on the map: made the only selected row and shown.
    void ShowTransponderAt(int row);
    // Frees the map (opening or closing a project, the window's end).
    void CloseNetworkPlot();
    // List Observations: the observations of the selected rows in an observation list.
    TObsList* ListObservations1Click();

private:
    void ConnectPlotCommands();
    TNetworkPlot& NetworkPlotWindow();
    bool LoadChangedInputFiles();
    void RestoreWorkingFolder() const;
    // An information box and true while a run exists.
    bool RefusedDuringRun(const char* text);
    // --- End of the time series, network map and observation list ---

    // --- Compute controls (Fbmaincompute.cpp) ---
public:
    ComputePanel& Compute() { return *compute_; }
    bool RefusedWhileComputing(const std::string& command) override;

private:
    std::unique_ptr<ComputePanel> compute_;


protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<ToolsPanel> tools_;
    void BuildMenus();
    void BuildToolBar();
    void BuildFilePages();
};

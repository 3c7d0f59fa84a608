#pragma once
// The main window: its own controls, the state its panels share, start-up and shut-down,
// the window's side of long work, and the Help and Recent Projects menus. The panels own
// the pages' controls and reach the window only through its typed frame interfaces.
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "compute/Startrun.h"
#include "framework/gui/Guimediators.h"
#include "import/Importcontext.h"
#include "model/Tessordefinitions.h"
#include "shell/Mainframe.h"
#include "shell/Mainstate.h"
#include "shell/Receiverjob.h"

class QAction;
class QCheckBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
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
class PlotsPanel;
class ProjectPanel;
class SettingsPanel;
class ToolsPanel;
class TransponderPanel;
class TLogView;
class DBManager;
class TFBFormat;
class TransponderListModel;
class QAbstractItemView;
class TPickPlot;
class PickPlotObserver;

namespace App {
class Settings;
}

namespace Gui {
class UpdateCheckRunner;
}

inline constexpr const char* CloseDuringRunQuestion =
    "Transponder computation is running - stop it and close?";

class TFBMain : public QMainWindow, public MainState, public MainFrame, public ImportHost, public Gui::RecentMenuMediator::Observer, public Gui::HelpMenuMediator::Observer {
    Q_OBJECT
public:
    // Builds the controls and empty state only; StartUp does the rest.
    explicit TFBMain(QWidget* parent = nullptr);
    ~TFBMain() override;

    // QObject has a receivers() of its own.
    using MainState::receivers;

    // What the panels ask of the window.
    std::array<QWidget*, 8> ParameterPanels() const;
    void OpenParameterPanel(int panel) override;

    // Start-up in the given working folder with the given settings file (empty: the
    // application's own): the "Project" folder, stray projects moved, menus, the project
    // to open, the window shown, the project opened, the start-up timer armed.
    void StartUp(const std::vector<std::string>& arguments, const std::string& workingFolderIn,
                 const std::string& settingsFile);


private:
    // ---- Controls, each owned by the window; tests find them by name.
    QStatusBar* StatusBar = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* SourcePage = nullptr;
    QWidget* ReceiverPage = nullptr;
    QWidget* FBPage = nullptr;
    QWidget* OptionsPage = nullptr;
    QMenuBar* MainMenu = nullptr;
    QMenu* MainMenuHelpMenu = nullptr;
    QToolBar* ToolBar = nullptr;



    QFileDialog* SelectFolderDialog = nullptr;
    QTimer* StartupTimer = nullptr;
    // Made by the first progress an import reports.
    QProgressBar* ImportProgress = nullptr;
    // The project or state text the status bar shows whenever no status tip does.
    QString statusText_;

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
    // ---- Input settings.
    void StoreInputSettings() override;
    bool TakeNumberFields() override;


    // ---- The window's side of an import. Imports, database reads and
    // writes run on the session's worker over an ImportJob; these show what the job
    // reports, on the window thread. While the session is not idle the tool bar, the File
    // menu and the map are disabled, and Escape asks to stop.
    std::string GetStatusText() override;
    void SetStatusText(const std::string& text) override;
    std::int32_t AskSpsFormatRevision(const std::string& path) override;
    bool ReportProgress(std::int64_t done, std::int64_t total) override;
    bool IsClosing() override { return closing || session.StopRequested(); }
    void SetImportBusy(bool busy) override;
    void UpdateProjectCommands() override;
    void ShowLogWindow(const std::string& caption, const std::vector<std::string>& lines) override;
    void ClearTransponderList() override;
    void TranspondersLoaded() override;
    QPointer<TLogView> importLogView;

    // The context of a job, from the file pages at the time of the call.
    ImportContext MakeImportContext();
    import_pages_struct ReadImportPages() const;
    bool RunImport(Gui::SessionState state, ImportWork work, ImportDone done) override;
    bool ImportChangedFiles(bool force, ImportDone done) override;
    // The steps of the jobs, on the worker. The "Components" list and the current SPS
    // revision follow a read of the input files when the job has ended.
    bool LoadInputFiles(ImportContext& context, bool report, bool force) override;
    bool InputFilesChanged(ImportContext& context) override;
    // False when the project database cannot be used; problems then says why.
    bool SyncInputFiles(ImportContext& context, std::vector<std::string>* problems) override;
    // problem (when given) says what could not be read, for the question whether to read
    // the input files instead.
    bool ReadDatabase(ImportContext& context, std::string* problem) override;
    // previous: the project's parameters before Save As, whose stored rows are copied.
    bool WriteDatabase(ImportContext& context, const tessor_parms_struct* previous,
                       std::string* plainReason = nullptr) override;
    bool LegacyDatabaseExists() const;
    // A command's database work on the worker over a copy of the receivers, the command
    // named in the status bar meanwhile; done once the copy is back in the list.
    bool RunReceiverWork(Gui::SessionState state, const std::string& command, ReceiverWork work,
                         ReceiverDone done) override;

    // A request to end from outside (a logout, a shutdown): every question ends as its
    // cancel, nothing is saved unasked, and the window closes once its work has stopped.
    void EndOnRequest();

    // ---- Handlers.
    void FormShow();
    bool FormCloseQuery();
    void FormClose();

    void FormResize();

    // The project panel's Save, for the close and the other panels.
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
    bool OpenRecentFile(const std::string& name) override;
    void OnlineServicesSelected() override {}
    void AboutSelected() override { ShowAbout(); }
    void CheckForUpdatesSelected() override;

    // --- Project and form transfer; the project commands are the project panel's ---
public:
    ProjectPanel& Project() { return *project_; }
    // The project named by projectPath and rmdPath into both sets and the whole form.
    void LoadProjectIntoForm() override;
    // A set's adjustment settings, or its input, output and form settings, into the controls.
    void ShowAdjustmentParms(tessor_parms_struct parms) override;
    void ShowProjectParms(tessor_parms_struct parms);
    // Before any project: the main set and the form hold what a new project starts with.
    void ShowNewProjectDefaults();
    // Both sets and the whole form become those of a new project made at start-up, so
    // that New Project stores a new project's settings, not the open one's.
    void ShowNewProjectParms() override;
    // The file named by projectPath: its adjustment settings, or all of them, into the
    // controls and the set in use.
    void ApplyAdjustmentDefaults() override;
    void ApplyProjectDefaults() override;

private:
    // The places the map and the pick plot take before a project gives them its own.
    static void PlaceToolWindowsByDefault(tessor_parms_struct& parms);
    std::unique_ptr<ProjectPanel> project_;
    // --- End of the project members ---

    // --- Input file pages (Filepagespanel.h) ---
public:
    FilePagesPanel& FilePages() { return *filePages_; }
    int GetDataFileFormatIndex(int row) const;
    void ScanFolderFiles(int page, bool keepUsed) override;

private:
    std::unique_ptr<FilePagesPanel> filePages_;

    // --- Transponder list, results panel and index commands (Transponderpanel.h) ---
public:
    TransponderPanel& Transponders() { return *transponders_; }
    void RefreshTransponderList() override;
    void RefreshTransponderRow(int row) override;
    void SelectTransponderRow(int row) override;
    void ShowResultsPanel(int row) override;
    void ShowSelectedTransponder() override;

private:
    std::unique_ptr<TransponderPanel> transponders_;
    // --- End of the pages' members ---------------------------------------------------

    // --- Plot windows, the map, the observation list and the movement windows ---
public:
    PlotsPanel& Plots() { return *plots_; }
    void PlotBtnClick(std::function<void()> done = {}) override;
    void ShowNetworkPlot(Network::PreparedScene* prepared = nullptr) override;
    void ShowRunNetworkPlot() override;
    void RefreshNetworkPlot(bool final) override;
    void ShowRunEndReceiver(int row) override;
    void ShowTransponderOnMap(int row) override;
    void CloseNetworkPlot() override;
    void AskProjectWindowsToLeave(std::function<void()> then) override;
    void CloseProjectWindows() override;
    void RMDResultsClick() override;
    void RunTLAClick() override;
    void RMDTLACorrelationClick() override;

private:
    std::unique_ptr<PlotsPanel> plots_;

    // --- Compute controls (Computepanel.h) ---
public:
    ComputePanel& Compute() { return *compute_; }
    bool RefusedWhileComputing(const std::string& command) override;
    void StopComputeRun() override;

private:
    std::unique_ptr<ComputePanel> compute_;


public:
    // ---- The frame's typed answers to its panels: the window, its shared state and what
    // one panel needs of another.
    QWidget& Owner() override { return *this; }
    void CloseWindow() override;
    void SetWindowCaption(const std::string& caption) override;
    void ShowStatusMessage(const std::string& text) override;
    void ShowPage(MainPage page) override;
    int CurrentPage() const override;
    QFileDialog& FolderDialog() override { return *SelectFolderDialog; }

    tessor_parms_struct& MainParms() override { return mainParms; }
    tessor_parms_struct& RmdParms() override { return rmdParms; }
    ParameterSetLists CopyParameterSets() const override;
    void TakeParameterSets(ParameterSetLists sets) override;
    std::vector<source_struct>& Sources() override { return sources; }
    const std::vector<source_struct>& Sources() const override { return sources; }
    std::vector<receiver_struct>& Receivers() override { return receivers; }
    std::vector<comparmset_struct>& CompSets() override { return compSets; }
    const std::vector<comparmset_struct>& CompSets() const override { return compSets; }
    std::vector<rejparmset_struct>& RejSets() override { return rejSets; }
    const std::vector<rejparmset_struct>& RejSets() const override { return rejSets; }
    ImportState& Lists() override { return importState; }
    int& CurrentRow() override { return currentRow; }
    int CurrentRow() const override { return currentRow; }
    Gui::Session& Session() override { return session; }
    const Gui::Session& Session() const override { return session; }
    bool Modified() const override { return modified; }
    void SetModified(bool value) override { modified = value; }
    void MarkModified() override { modified = true; }
    bool Loading() const override { return loading; }
    void SetLoading(bool value) override { loading = value; }
    std::string& ProjectPath() override { return projectPath; }
    const std::string& ProjectPath() const override { return projectPath; }
    std::string& RmdPath() override { return rmdPath; }
    const std::string& WorkingFolder() const override { return workingFolder; }
    void SetWorkingFolder(const std::string& folder) override;
    const std::string& StartFolder() const override { return startFolder.empty() ? workingFolder : startFolder; }
    double ProjectFileVersion() const override { return projectFileVersion; }
    std::string& DebugLogPath() override { return debugLogPath; }
    const std::string& DebugLogPath() const override { return debugLogPath; }
    App::Settings* AppSettings() override { return settings.get(); }
    TCompute* ComputeThread() const override { return computeThread; }
    void SetComputeThread(TCompute* thread) override { computeThread = thread; }
    bool ComputeRunExists() const override { return MainState::ComputeRunExists(); }
    bool Busy() const override { return MainState::Busy(); }
    std::uint64_t ProjectTicket() const override;
    bool ProjectOpen() const override { return MainState::ProjectOpen(); }
    std::vector<std::string>& MessageList() override { return messageList; }
    QPointer<TLogView>& MessagesView() override { return messagesView; }
    QPointer<TLogView>& DebugLogView() override { return debugLogView; }
    QPointer<TLogView>& OutputReportView() override { return outputReportView; }
    QPointer<TNetworkPlot>& NetworkPlot() override { return networkPlot; }

    bool RmdEnabled() const override;
    std::string OutputFolder() const override;
    std::string DatabaseFolderNotSet(const std::string& command) const override;
    std::string DataFolderText() const override;
    std::vector<std::int32_t> UsedDataFileFormatColumns() const override;
    void ShowRmdSettingsUsed() override;
    void EnableDepthSettings() override;
    void EnableParameterPanels(bool enable) override;
    void ShowOutputPendingOnSettings(bool pending) override;
    void ShowSpsOutputOutdated(bool outdated) override;
    void ShowFileReadStates(const std::vector<file_attributes_struct>& files) override;
    void SettingEdited(QObject* sender) override;
    std::array<FolderRow, 2> SharedFolderRows() const override;
    void FollowDataFolder(const std::string& dataFolder) override;
    void ClearFolderFields() override;
    void ShowDatabaseFolder() override;
    void EnableTimeSeries(bool enable) override;
    void EnableReport(bool enable) override;
    void EnableFileMenu(bool enable) override;
    void ShowRmdButtons(bool shown) override;
    int FocusedTransponderRow() const override;
    int TransponderRowCount() const override;
    QRect TransponderListArea() const override;
    std::vector<std::int32_t> SelectedTransponderRows() const override;
    void ClearTransponderSelection() override;
    void ShowStartRow(int row) override;
    void FollowRunRow(int row) override;
    void ListObservations() override;
    const std::map<std::string, QLabel*>& SettingsUsedLabels() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<ToolsPanel> tools_;
    // Closed during long work: the window closes once it has ended.
    bool closeWhenIdle_ = false;
    // Long work other than a run is under way: the tool bar's commands refuse meanwhile.
    bool importBusy_ = false;
    void BuildMenus();
    void BuildToolBar();
    void BuildFilePages();
};

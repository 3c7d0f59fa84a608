#pragma once
// The main window: its named controls, its shared state, start-up and shut-down, the file
// pages' small handlers and the Help and Recent Projects menus. Other parts of the window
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
#include "shell/Filepages.h"

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QTreeWidget;
class QWidget;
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

class TFBMain : public QMainWindow, public ImportHost, public Gui::RecentMenuMediator::Observer, public Gui::HelpMenuMediator::Observer {
    Q_OBJECT
public:
    // Builds the controls and empty state only; StartUp does the rest.
    explicit TFBMain(QWidget* parent = nullptr);
    ~TFBMain() override;

    // Start-up in the given working folder with the given settings file (empty: the
    // application's own): the "Project" folder, stray projects moved, menus, the project
    // to open, the window shown, the project opened, the start-up timer armed.
    void StartUp(const std::vector<std::string>& arguments, const std::string& workingFolderIn,
                 const std::string& settingsFile);

    // ---- State shared by the window's parts.
    std::unique_ptr<App::Settings> settings;
    Gui::RecentMenuMediator* recentMenu = nullptr;
    Gui::HelpMenuMediator* helpMenu = nullptr;
    Gui::UpdateCheckRunner* updateCheck = nullptr;
    tessor_parms_struct mainParms;
    tessor_parms_struct rmdParms;
    std::vector<comparmset_struct> compSets;
    int currentCompSet = -1;
    std::vector<rejparmset_struct> rejSets;
    int currentRejSet = -1;
    std::array<int, 8> panelHeights{};
    bool modified = false;
    bool loading = false;
    bool idle = true;
    bool closing = false;
    std::string projectPath;
    // Keeps a second instance off the project this window has open.
    App::ProjectLock projectLock;
    std::string rmdPath;
    std::string workingFolder;
    double projectFileVersion = 0.0;
    std::string reportPath;
    std::string debugLogPath;
    // The lists the import fills, under the names the window's parts use.
    ImportState importState;
    std::vector<source_struct>& sources = importState.Sources;
    std::vector<receiver_struct>& receivers = importState.Transponders;
    std::vector<receiver_struct>& preplotReceivers = importState.Preplot;
    std::vector<line_struct>& preplotLines = importState.PreplotLines;
    std::vector<line_struct>& receiverLines = importState.TransponderLines;
    int spsRevision = 1;
    QPointer<TNetworkPlot> networkPlot;
    bool networkPlotShown = false;
    QPointer<TPickPlot> pickPlot;
    bool pickPlotShown = false;
    QPointer<TLogView> projectMoveView;

    // ---- Controls.
    QStatusBar* StatusBar = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* SourcePage = nullptr;
    QWidget* ReceiverPage = nullptr;
    QWidget* FBPage = nullptr;
    QWidget* OptionsPage = nullptr;
    QMenuBar* MainMenu = nullptr;
    QMenu* MainMenuFileMenu = nullptr;
    QMenu* MainMenuFileRecentProjects = nullptr;
    QMenu* MainMenuToolsMenu = nullptr;
    QMenu* MainMenuHelpMenu = nullptr;
    QMenu* FileListPopupMenu = nullptr;
    QMenu* RxListPopupMenu = nullptr;
    QToolBar* ToolBar = nullptr;
    QPushButton* StartBtn = nullptr;
    QPushButton* PauseBtn = nullptr;
    QPushButton* StepBtn = nullptr;
    QPushButton* PlotBtn = nullptr;
    QPushButton* TimeSeriesBtn = nullptr;
    QPushButton* ReportBtn = nullptr;
    QPushButton* OutputBtn = nullptr;
    QWidget* RMDControlPanel = nullptr;
    QPushButton* RMDBackBtn = nullptr;
    QPushButton* RMDForeBtn = nullptr;
    QPushButton* RMDResumeBtn = nullptr;
    QCheckBox* RMDBatch = nullptr;

    // File pages (tags 0, 1, 2).
    QLineEdit* SFolder = nullptr;
    QLineEdit* RFolder = nullptr;
    QLineEdit* XFolder = nullptr;
    QWidget* SPanel = nullptr;
    QWidget* RPanel = nullptr;
    QWidget* DPanel = nullptr;
    QTreeWidget* SSrcList = nullptr;
    QTreeWidget* SDstList = nullptr;
    QTreeWidget* RSrcList = nullptr;
    QTreeWidget* RDstList = nullptr;
    QTreeWidget* XSrcList = nullptr;
    QTreeWidget* XDstList = nullptr;
    QPushButton* SIncludeBtn = nullptr;
    QPushButton* SIncAllBtn = nullptr;
    QPushButton* SExcludeBtn = nullptr;
    QPushButton* SExAllBtn = nullptr;
    QPushButton* RIncludeBtn = nullptr;
    QPushButton* RIncAllBtn = nullptr;
    QPushButton* RExcludeBtn = nullptr;
    QPushButton* RExAllBtn = nullptr;
    QPushButton* XIncludeBtn = nullptr;
    QPushButton* XIncAllBtn = nullptr;
    QPushButton* XExcludeBtn = nullptr;
    QPushButton* XExAllBtn = nullptr;
    QLineEdit* SRecord1 = nullptr;
    QLineEdit* RRecord1 = nullptr;
    QRadioButton* SFormatSPS = nullptr;
    QRadioButton* SFormatP1 = nullptr;
    QWidget* SPSParsePanel = nullptr;
    QWidget* P1IDPanel = nullptr;
    QCheckBox* SLineParse = nullptr;
    QLineEdit* SLineCol = nullptr;
    QLineEdit* SLineLen = nullptr;
    std::array<QLineEdit*, 4> P1ID{};
    QCheckBox* SourceMatchingTime = nullptr;
    QCheckBox* SourceMatchingID = nullptr;
    QCheckBox* RLineParse = nullptr;
    QLineEdit* RLineCol = nullptr;
    QLineEdit* RLineLen = nullptr;
    QListWidget* InputComponentList = nullptr;
    QListWidget* OutputComponentList = nullptr;
    QPushButton* AddCodeBtn = nullptr;
    QPushButton* DefineCodeBtn = nullptr;
    QPushButton* RemoveCodeBtn = nullptr;
    QLineEdit* OutputFolder = nullptr;
    QLineEdit* Suffix = nullptr;
    QLineEdit* IndexOverride = nullptr;
    QCheckBox* UseTimeOfFirstShot = nullptr;
    QCheckBox* UseCMPrecision = nullptr;
    QComboBox* Interpolation = nullptr;
    QLineEdit* InterpPolyOrder = nullptr;
    QLineEdit* InterpolateDistance = nullptr;
    QLineEdit* ExtrapolateDistance = nullptr;
    QComboBox* OutputReceivers = nullptr;
    QLineEdit* InterpModel = nullptr;
    QComboBox* SPSFormat = nullptr;
    QPushButton* Output2Btn = nullptr;
    QLineEdit* StartYear = nullptr;
    QComboBox* TransponderMatchingOption = nullptr;
    QCheckBox* DBFolderCheckBox = nullptr;
    QWidget* DBFolderPanel = nullptr;
    QLineEdit* DBFolder = nullptr;

    // Adjustment page.
    QScrollArea* ParmsScrollBox = nullptr;
    std::array<QPushButton*, 8> ParmsButtons{};
    std::array<QWidget*, 8> ParmsPanels{};
    QWidget* ComputeParmsPanel = nullptr;
    QWidget* FBParmsPanel = nullptr;
    QWidget* AcousticParmsPanel = nullptr;
    QWidget* ConstrainedParmsPanel = nullptr;
    QWidget* StatTestPanel = nullptr;
    QWidget* RejPanel = nullptr;
    QWidget* RMDPanel = nullptr;
    QWidget* GeneralPanel = nullptr;
    QCheckBox* RMDEnable = nullptr;
    QComboBox* ConfidenceList = nullptr;
    QComboBox* PowerList = nullptr;
    QRadioButton* STNone = nullptr;
    QRadioButton* STReject = nullptr;
    QRadioButton* STWeight = nullptr;
    QWidget* ResultsPanel = nullptr;
    QPlainTextEdit* CoeffList = nullptr;
    QTableView* TransponderList = nullptr;

    QFileDialog* OpenDialog = nullptr;
    QFileDialog* SaveDialog = nullptr;
    QFileDialog* SelectFolderDialog = nullptr;
    QTimer* StartupTimer = nullptr;

    // ---- Adjustment, input and output settings controls (Fbmainsettings.cpp).
    QLabel* CriticalVal = nullptr;
    void OptionChange(QObject* sender);
    // The set the adjustment controls edit: the RMD set while RMDEnable is checked.
    tessor_parms_struct& AdjustmentTarget();
    void ReadAdjustmentControls(tessor_parms_struct& parms);
    void RefreshAdjustmentControls(QObject* sender);
    void ParmsBtnClick(QAbstractButton* button);
    void StatTestOptionClick(QObject* sender);
    void SetStatTestOption(int position);
    int GetStatTestOption() const;
    void StoreInputSettings();
    void SFormatSPSClick();
    void SFormatP1Click();
    void ParseLineClick();
    void DefineCodeBtnClick();
    void RemoveCodeBtnClick();
    void AddCodeBtnClick();
    void InterpolationChange();
    // Controls whose state follows other settings, put right after the settings are shown
    // (start-up, a project opened, a run ended), not only after a click.
    void ShowSettingStates();
    // The five RMD rows and the RMD tool bar shown, the window settings enabled, with RMD on.
    void ShowRmdControls(bool rmd);
    void TransponderMatchingOptionClick();
    void SourceMatchingOptionClick();
    // The start year applied from its field once it holds a whole year.
    void StartYearChange();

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
    ImportContext MakeImportContext();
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
    virtual bool WriteDatabase(const tessor_parms_struct* previous = nullptr);
    bool LegacyDatabaseExists() const;

    // The control of a name under this window (nullptr when none).
    QWidget* Control(const std::string& name) const;

    // ---- Handlers.
    void FormShow();
    void MainMenuFileExitClick();
    bool FormCloseQuery();
    void FormClose();
    void ShowFirstRecord(int page);
    void FolderChange(QObject* sender);
    void DBFolderCheckBoxClick();
    void DBFolderChange();
    void ParmChange();
    void FileFormatChange();
    void ListChange();
    void FileListKeyUp(QObject* sender, int key, Qt::KeyboardModifiers shift);
    void FileListRefreshClick();
    void FileListPopupMenuPopup();
    void FormResize();

    // Built by other parts of the window; empty here.
    virtual void OpenProject();
    // Takes the project's lock; when another instance holds it, says which and gives false.
    bool LockProject(const std::string& path);
    bool OpenRecentProject(const std::string& name);
    virtual bool MainMenuFileSaveProjectClick();
    virtual void ScanFolderFiles(int page, bool keepUsed);
    virtual void UpdateIncludeButtons(int page);
    virtual void ShowAbout();

    // Tools menu and the Report button (Fbmaintools.cpp).
    QAction* DebugLogging1 = nullptr;
    void MainMenuToolsOptionsClick();
    void MainMenuToolsSaveProjectDefaultsClick();
    void MainMenuToolsLoadProjectDefaultsClick();
    void MainMenuToolsSaveAdjustmentDefaultsClick();
    void MainMenuToolsLoadAdjustmentDefaultsClick();
    void DebugLogging1Click();
    void ReportBtnClick();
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
    void ShowAdjustmentParms(tessor_parms_struct parms);
    void ShowProjectParms(tessor_parms_struct parms);
    // The file named by projectPath: its adjustment settings, or all of them, into the
    // controls and the set in use.
    void ApplyAdjustmentDefaults();
    void ApplyProjectDefaults();
    // The adjustment controls into the set in use; the main set also joins the lists of
    // distinct computation and rejection settings.
    void StoreAdjustmentParms();
    void ShowDataFileFormats();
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
    void RefillUsedFiles(int page);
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
    // --- Input file pages (Fbmainfilepages.cpp) ------------------------------------------
public:
    void BrowseClick(QObject* sender);
    void ExploreBtnClick(QObject* sender);
    void IncludeBtnClick(QObject* sender);
    void IncAllBtnClick(QObject* sender);
    void ExcludeBtnClick(QObject* sender);
    void ExcAllBtnClick(QObject* sender);
    void Record1KeyUpDown(QObject* sender);
    void Record1MouseUpDown(QObject* sender);
    void FBFileFormatBtnClick();
    void ListColumnClick(QAbstractItemView* list, int column);
    int ListNameCompare(const QAbstractItemView* list, const FileRow& a, const FileRow& b) const;
    int ListTimeCompare(const QAbstractItemView* list, const FileRow& a, const FileRow& b) const;
    int ListSizeCompare(const QAbstractItemView* list, const FileRow& a, const FileRow& b) const;
    int ListIndexCompare(const QAbstractItemView* list, const FileRow& a, const FileRow& b) const;
    void PopupMenuEditFileClick();
    void PopupMenuDeleteFileClick();
    void PopupMenuSetReceiverIndexClick();
    int FirstSelectedIndex(const QAbstractItemView* list) const;
    void MoveSelectedFiles(QAbstractItemView* from, QAbstractItemView* to);
    void SelectAfterMove(QAbstractItemView* list, int position);
    void OpenFormatDialog(bool show);
    void ApplyDataFormat(TFBFormat& dialog);
    void SetDataFileFormatIndex(int row, int format);
    int GetDataFileFormatIndex(int row) const;

private:
    void ConnectFilePages();
    FilePages::PageControls FilePageControls(int page) const;
    QLineEdit* FolderFieldOfTag(int tag) const;
    int PageOfList(const QAbstractItemView* list) const;
    QAbstractItemView* FocusedFileList() const;

    // --- Transponder list, results panel and index commands (Fbmaintransponders.cpp) ---
public:
    void RefreshTransponderList();
    void RefreshTransponderRow(int row);
    void SelectTransponderRow(int row);
    void TransponderListChange(int row);
    void TransponderListMouseDown(Qt::MouseButton button, QPoint position);
    void TransponderListKeyUp(int key, Qt::KeyboardModifiers shift);
    void TransponderListKeyDown(int key);
    void ShowSelectedTransponder();
    void SetAllToSolve();
    void ShowResultsPanel(int row);
    void SplitReceiverIndex(int row, int pivot);
    void DeleteReceiverAt(int row);
    void AppendIndexReportSection(int position, std::vector<std::string>& lines);
    void SelectAll1Click();
    void SelectSolved1Click();
    void SelectFailures1Click();
    void SelectByIndexClick();
    void SelectRMDNotDoneClick();
    void SelectRMDFoundClick();
    void TLANotDoneClick();
    void SelectTLAFoundClick();
    void InvertSelection1Click();
    void Compute1Click();
    void DoNotCompute1Click();
    void SetAllSolveClick();
    void MarkasSolved1Click();
    void MarkasFailed1Click();
    void Constrain1Click();
    void Unconstrain1Click();
    void AddIndexClick();
    void DeleteIndexesClick();
    void SetIndexClick();
    void IndexReportClick();
    void DeleteTransponder1Click();

    TransponderListModel* transponderModel = nullptr;
    QLabel* SCol = nullptr;  // column read-outs of the first-record fields
    QLabel* RCol = nullptr;
    QPushButton* FBFileFormatBtn = nullptr;  // the data page's "Format" button
    // Escape in the transponder list asks to stop reading; the import clears it when it starts.
    bool stopReadingRequested = false;
    // Holds the window's input back while an import runs; see SetImportBusy.
    std::unique_ptr<QObject> importInputGuard_;
    // The receiver whose observations are loaded for display.
    int currentRow = -1;

private:
    void ConnectTransponderList();
    bool RunExists() const;
    std::vector<std::int32_t> SelectedTransponderRows() const;
    // --- End of the pages' members ---------------------------------------------------

    // --- Movement-analysis windows (Fbmainmovement.cpp) ---
public:
    void RMDResultsClick();
    void RunTLAClick();
    void RMDTLACorrelationClick();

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
    void ShowRunNetworkPlot();
    // A run's redraw, inside its synchronised call.
    void RefreshNetworkPlot(bool final);
    // The map's part of showing the focused receiver: the map opened when missing, that
    // receiver and the sources of its used observations shown alone, the map in front.
    void ShowTransponderOnMap(int row);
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

    // --- Compute controls, RMD mode and the SPS output command (Fbmaincompute.cpp) -----
public:
    // Everything one run holds: its state, its observer and its worker.
    struct ComputeRun;
    struct ComputeRunDeleter {
        void operator()(ComputeRun* run) const;
    };

    // The run's worker; null while no run exists.
    TCompute* computeThread = nullptr;
    // The database manager of the run's observer calls; exists only while a run exists.
    DBManager* observerDb = nullptr;
    bool stepFlag = false;
    std::vector<std::string> messageList;
    QPointer<TLogView> messagesView;
    QPointer<TLogView> debugLogView;
    QPointer<TLogView> outputReportView;

    // Start, Pause and Step; and the start of a run from the RMD buttons.
    void StartBtnClick(QObject* sender);
    void RMDControlClick(QObject* sender);
    void RMDBatchClick();
    void RMDEnableClick();
    // Runs on the window thread when the worker has ended.
    void ComputeThreadTerminated();
    // The output buttons red and bold while a run's results wait to be written.
    void ShowOutputPending(bool pending);
    void EnableParameterPanels(bool enable);
    void SetStartButtonToStop();
    void UpdatePickPlot();
    void ClosePickPlot();
    void OutputBtnClick();

    // What the run reports, on the window thread.
    void ComputeShowTransponderResults(int row);
    void ComputeSelectTransponder(int row);
    void ComputeTransponderFinished(int row);
    void ComputeRefreshPlots(bool final);
    // The run waits for the person or ends: what it reported is shown now.
    void ComputeFlushDisplay();
    // What a pick plot reports.
    void PickPlotClosed();
    void PickPlotSelectTransponder(int row);
    PickPlotObserver& PickPlotEvents();

    bool ComputeRunExists() const { return computeThread != nullptr; }
    // While a run exists: an information box saying the command is disabled, and true.
    bool RefusedWhileComputing(const std::string& command);

private:
    // The steps of Start before the run, on the window's lists.
    StartPreparation PrepareStart(StartRequest& request, ComputeRunState& state);
    void StartComputeRun(QObject* sender);
    void ActOnComputeRun(QObject* sender);
    void OpenRefusedPanel(int panel);
    // Stops the run for a close of the window; the window closes once the run has ended.
    void StopRunForClose();
    // At destruction: the run stopped and its worker's last calls answered.
    void EndComputeRunNow();
    void ConnectComputeControls();

    std::unique_ptr<ComputeRun, ComputeRunDeleter> computeRun_;
    std::unique_ptr<ComputeRun, ComputeRunDeleter> endedRun_;
    std::unique_ptr<PickPlotObserver> pickPlotEvents_;
    bool closeAfterRun_ = false;
    bool tearingDown_ = false;
    // What the run reported since the list, the results panel and the map were last
    // brought up to date; they are at most every RunDisplayInterval ms, inside the
    // run's call (the records hold still) and the map's drawing after it returns.
    struct RunDisplay {
        int row = -1;           // the last receiver reported
        int firstDirty = -1;    // list rows to refresh
        int lastDirty = -1;
        bool select = false;
        bool finished = false;
        bool results = false;
        bool plots = false;
        bool final = false;
        std::int64_t shownAt = 0;  // ms of the monotonic clock; 0: never
    };
    static constexpr std::int64_t RunDisplayInterval = 250;
    RunDisplay runDisplay_;
    void NoteRunRow(int row);
    // Brings the display up to date when the interval has passed, or at once with force.
    void UpdateRunDisplay(bool force);
    // --- End of the compute controls' members ----------------------------------------

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void FitSettingsWidth();

private:
    void ConnectToolsCommands();
    bool AskToSaveBeforeDefaults(bool writeDatabase);
    void LoadDefaultsFile(const std::string& path, bool wholeProject);
    void BuildMenus();
    void BuildToolBar();
    void BuildFilePages();
    void BuildAdjustmentPage();
    void ConnectSettingsControls();
    QTreeWidget* FileList(const char* name, int page, const QStringList& columns);
    QTreeWidget* UsedListOf(int page) const;
    QLineEdit* FolderOf(int page) const;
    int PageOfFocus() const;
};

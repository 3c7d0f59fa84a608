#include "shell/Fbmainform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "compute/Computecontrols.h"
#include "compute/Transpondermatch.h"
#include "database/Databaseinuse.h"
#include "database/Dbmanager.h"
#include "framework/app/Aboutinfo.h"
#include "framework/app/Messageservice.h"
#include "framework/gui/About.h"
#include "framework/gui/Columnfit.h"
#include "framework/gui/Controlutils.h"
#include "framework/gui/Dialogutils.h"
#include "framework/gui/Graphicsutils.h"
#include "framework/gui/Logviewform.h"
#include "framework/gui/Modalseam.h"
#include "framework/gui/Spsformatdialog.h"
#include "framework/gui/Updatecheckrunner.h"
#include "framework/gui/Winplacement.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "framework/utils/Versioninfo.h"
#include "import/Datafileremoval.h"
#include "import/Importdriver.h"
#include "import/Inputfiles.h"
#include "import/Projectdatabase.h"
#include "model/Settings.h"
#include "model/Tessorprojectmanager.h"
#include "network/NetworkForm.h"
#include "shell/Computepanel.h"
#include "shell/Filelistitems.h"
#include "shell/Filepagespanel.h"
#include "shell/Importjob.h"
#include "shell/Mainformstartup.h"
#include "shell/Movementform.h"
#include "shell/Panelcontrols.h"
#include "shell/Plotspanel.h"
#include "shell/Projectpanel.h"
#include "shell/Projectrules.h"
#include "shell/Settingscontrols.h"
#include "shell/Settingspanel.h"
#include "shell/Toolspanel.h"
#include "shell/Transponderlistmodel.h"
#include "shell/Transponderpanel.h"

namespace fs = std::filesystem;

using PanelControls::Named;

TFBMain::TFBMain(QWidget* parent) : QMainWindow(parent), settingsPanel_(std::make_unique<SettingsPanel>(*this)),
      project_(std::make_unique<ProjectPanel>(*this)),
      filePages_(std::make_unique<FilePagesPanel>(*this)),
      transponders_(std::make_unique<TransponderPanel>(*this)),
      plots_(std::make_unique<PlotsPanel>(*this)),
      compute_(std::make_unique<ComputePanel>(*this)),
      tools_(std::make_unique<ToolsPanel>(*this))
{
    setObjectName(QStringLiteral("TFBMain"));
    setWindowTitle(QString::fromStdString(Utils::GetApplicationCaption("")));

    StatusBar = Named<QStatusBar>(this, "StatusBar");
    setStatusBar(StatusBar);
    // A menu's status tip is a temporary message that an empty tip clears: the project and
    // state texts come back once the tip has gone.
    connect(StatusBar, &QStatusBar::messageChanged, this, [this](const QString& message) {
        if (message.isEmpty() && !statusText_.isEmpty())
            StatusBar->showMessage(statusText_);
    });
    BuildMenus();
    BuildToolBar();

    PageControl = Named<QTabWidget>(this, "PageControl");
    SourcePage = Named<QWidget>(nullptr, "SourcePage");
    ReceiverPage = Named<QWidget>(nullptr, "ReceiverPage");
    FBPage = Named<QWidget>(nullptr, "FBPage");
    OptionsPage = Named<QWidget>(nullptr, "OptionsPage");
    PageControl->addTab(SourcePage, QStringLiteral("Source Files"));
    PageControl->addTab(ReceiverPage, QStringLiteral("Receiver Files"));
    PageControl->addTab(FBPage, QStringLiteral("Data Files"));
    PageControl->addTab(OptionsPage, QStringLiteral("Adjustment"));
    // The page tabs are how this window is worked: other windows open clear of them.
    Gui::SetTopBar(*this, *PageControl->tabBar());
    setCentralWidget(PageControl);
    BuildFilePages();
    auto* optionsLayout = new QHBoxLayout(OptionsPage);
    settingsPanel_->BuildAdjustmentPage(*OptionsPage, *optionsLayout);
    transponders_->BuildResultsAndList(*OptionsPage, *optionsLayout);
    settingsPanel_->ConnectSettingsControls();

    project_->BuildDialogs();
    SelectFolderDialog = Named<QFileDialog>(this, "SelectFolderDialog");
    Gui::PrepareFolderDialog(*SelectFolderDialog, "Select Folder", std::string());

    StartupTimer = new QTimer(this);
    StartupTimer->setObjectName(QStringLiteral("StartupTimer"));
    StartupTimer->setInterval(1);
    connect(StartupTimer, &QTimer::timeout, this, &TFBMain::StartupTimerTimer);

    PageControl->setCurrentIndex(0);
    resize(1180, 780);
    tools_->ConnectToolsCommands();
    Gui::SetMainForm(this);

    // The input file pages and the transponder list.
    filePages_->ConnectFilePages();
    transponders_->ConnectTransponderList();
    // Time Series, Plot and List Observations.
    plots_->ConnectPlotCommands();
    compute_->ConnectComputeControls();
    // The settings' Enable RMD and Output SPS are the compute controls' commands.
    settingsPanel_->OnRmdEnableClicked([this] { compute_->RMDEnableClick(); });
    settingsPanel_->OnOutputClicked([this] { compute_->OutputBtnClick(); });
    // From the start the numbers shown are the set's: none is an empty field.
    settingsPanel_->ShowEmptyNumberFields(mainParms);
    filePages_->ShowEmptyNumberFields(mainParms);

    // Escape anywhere in the window asks to stop long work; the window otherwise answers
    // as usual meanwhile.
    auto* stopWork = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stopWork->setObjectName(QStringLiteral("StopWorkShortcut"));
    stopWork->setContext(Qt::WindowShortcut);
    stopWork->setEnabled(false);
    connect(stopWork, &QShortcut::activated, this, [this] {
        if (!session.IsIdle())
            transponders_->TransponderListKeyDown(Qt::Key_Escape);
    });
    session.OnStateChanged = [this, stopWork](Gui::SessionState state) {
        const bool working = state != Gui::SessionState::Idle && state != Gui::SessionState::Running;
        SetImportBusy(working);
        // A run stops on Escape as well, from its first step on.
        stopWork->setEnabled(state != Gui::SessionState::Idle);
        if (state == Gui::SessionState::Idle) {
            compute_->EndStartSteps();
            // Work that failed gave no lists back: the ticks made meanwhile are the lists' own.
            transponders_->ApplySolveFlagsOfWork();
        }
        // A close asked for meanwhile goes through the usual question now.
        if (state == Gui::SessionState::Idle && closeWhenIdle_) {
            closeWhenIdle_ = false;
            QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
        }
    };
    // No project yet: its commands wait for one.
    UpdateProjectCommands();
}

TFBMain::~TFBMain()
{
    session.OnStateChanged = nullptr;
    session.Shutdown();
    plots_->CloseNetworkPlot();
    compute_->EndComputeRunNow();
    if (Gui::GetMainForm() == this)
        Gui::SetMainForm(nullptr);
}

bool TFBMain::MainMenuFileSaveProjectClick() { return project_->MainMenuFileSaveProjectClick(); }
bool TFBMain::OpenRecentFile(const std::string& name) { return project_->OpenRecentProject(name); }
void TFBMain::PlotBtnClick(std::function<void()> done) { plots_->PlotBtnClick(std::move(done)); }
void TFBMain::ShowNetworkPlot(Network::PreparedScene* prepared) { plots_->ShowNetworkPlot(prepared); }
void TFBMain::ShowRunNetworkPlot() { plots_->ShowRunNetworkPlot(); }
void TFBMain::RefreshNetworkPlot(bool final) { plots_->RefreshNetworkPlot(final); }
void TFBMain::ShowRunEndReceiver(int row)
{
    transponders_->ShowRunEndReceiver(row);
    plots_->RedrawNetworkPlotAfterRun(row);
}
void TFBMain::ShowTransponderOnMap(int row) { plots_->ShowTransponderOnMap(row); }
void TFBMain::CloseNetworkPlot() { plots_->CloseNetworkPlot(); }
void TFBMain::AskProjectWindowsToLeave(std::function<void()> then)
{
    plots_->AskProjectWindowsToLeave(false, std::move(then));
}
void TFBMain::CloseProjectWindows() { plots_->CloseProjectWindows(); }
std::uint64_t TFBMain::ProjectTicket() const { return project_->ProjectTicket(); }
void TFBMain::RMDResultsClick() { plots_->RMDResultsClick(); }
void TFBMain::RunTLAClick() { plots_->RunTLAClick(); }
void TFBMain::RMDTLACorrelationClick() { plots_->RMDTLACorrelationClick(); }

void TFBMain::BuildMenus()
{
    MainMenu = Named<QMenuBar>(this, "MainMenu");
    setMenuBar(MainMenu);
    project_->BuildFileMenu(*MainMenu);
    tools_->BuildMenu(*MainMenu);

    MainMenuHelpMenu = MainMenu->addMenu(QStringLiteral("&Help"));
    MainMenuHelpMenu->setObjectName(QStringLiteral("MainMenuHelpMenu"));

    filePages_->BuildPopupMenu(*this);

    transponders_->BuildPopupMenu(*this);
}

void TFBMain::BuildToolBar()
{
    ToolBar = Named<QToolBar>(this, "ToolBar");
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, ToolBar);
    compute_->AddRunButtons(*ToolBar);
    plots_->AddButtons(*ToolBar);
    tools_->AddReportButton(*ToolBar);
    compute_->AddOutputButton(*ToolBar);
    ToolBar->addSeparator();
    compute_->AddRmdButtons(*ToolBar);
}

void TFBMain::BuildFilePages()
{
    const FilePagesPanel::SettingsPlaces places = filePages_->BuildPages(*SourcePage, *ReceiverPage, *FBPage);

    // Receiver page: the output settings beside the line number and components.
    {
        QWidget* page = ReceiverPage;
        QHBoxLayout* lower = places.receiverRow;
        lower->addWidget(settingsPanel_->BuildOutputSettings(*page), 1);
        lower->addStretch(0);
    }

    // Data page: start year, transponder matching, database folder, beside source matching.
    places.dataRow->addLayout(settingsPanel_->BuildDataSettings(*FBPage), 1);
}

void TFBMain::StartUp(const std::vector<std::string>& arguments, const std::string& workingFolderIn,
                      const std::string& settingsFile)
{
    TWaitCursor wait;
    mainParms = tessor_parms_struct();
    rmdParms = tessor_parms_struct();
    settings = settingsFile.empty() ? std::make_unique<App::Settings>()
                                    : std::make_unique<App::Settings>(settingsFile);
    // A copy of the program under its version, where the program file lies in the folder.
    Utils::BackupExecutableCopy(Utils::GetApplicationName(), Utils::GetVersionText(), workingFolderIn);
    // Started inside a survey's Project folder: its survey's folder is the working one.
    workingFolder = MainForm::StartWorkingFolder(workingFolderIn);
    startFolder = workingFolder;
    filePages_->ClearLists();
    closing = false;
    PageControl->setCurrentIndex(0);
    projectPath.clear();
    rmdPath.clear();

    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(workingFolder) / "Project", ec);
    // Started in the Project folder itself: nothing there is stray, and nothing moves.
    const std::vector<std::string> moved =
        workingFolder == workingFolderIn ? MainForm::MoveStrayProjectFiles(workingFolder) : std::vector<std::string>();
    if (!moved.empty()) {
        projectMoveView = new TLogView(this);
        projectMoveView->setWindowTitle(QStringLiteral("Project file move"));
        projectMoveView->AddLines(moved);
        projectMoveView->ScrollToStart();
        projectMoveView->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        projectMoveView->show();
    }

    PlaceToolWindowsByDefault(mainParms);

    Gui::help_menu_flags_struct flags;
    flags.MultiplotManual = true;
    // The Help menu owns its mediator.
    new Gui::HelpMenuMediator(Utils::GetProductName(), MainMenuHelpMenu, this, flags);
    const std::vector<std::string> recent = MainForm::RecentProjectNames(settings->GetRecentProjects());
    recentMenu = new Gui::RecentMenuMediator(project_->RecentProjectsMenu(), this, 10);
    recentMenu->SetList(recent);

    std::vector<std::string> projectArguments = arguments;
    if (!projectArguments.empty()) {
        // A project named in the working folder was just moved: follow it.
        const fs::path named = fs::absolute(fs::path(projectArguments.front()), ec);
        const fs::path movedTo = fs::path(workingFolder) / "Project" / named.filename();
        if (!ec && !fs::exists(named, ec) && named.parent_path() == fs::path(workingFolder) &&
            fs::exists(movedTo, ec))
            projectArguments.front() = movedTo.string();
    }
    const MainForm::ProjectChoice choice = MainForm::ChooseProject(projectArguments, workingFolder, recent);
    if (!choice.warning.empty())
        App::ShowWarningMessage(choice.warning, App::MB_OK);
    projectPath = choice.projectPath;
    rmdPath = choice.rmdPath;
    // A project open in another instance: the empty form, the other one keeps it. One
    // whose files cannot be read: the empty form as well.
    if (!project_->ProjectFileReadable(projectPath) || !project_->LockProject(projectPath)) {
        projectPath.clear();
        rmdPath.clear();
    }
    debugLogPath.clear();

    // Inside the screen wherever a window manager would put it, as a new project places it;
    // the project's own placement replaces this.
    const QRect area = Gui::AvailableArea(*this);
    Gui::PlaceWindow(*this, QRect(area.topLeft() + QPoint(10, 10), size()));
    show();
    project_->OpenProject();
    if (mainParms.Fb_Formats.empty())
        AddDefaultFbFormat(mainParms);
    StartupTimer->start();
}

void TFBMain::PlaceToolWindowsByDefault(tessor_parms_struct& parms)
{
    // Default places of the map and the pick plot; a project file replaces them.
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().size()
                                                          : QSize(1920, 1080);
    parms.Network_Wp.Top = 0;
    parms.Network_Wp.Left = screen.width() * 2 / 3;
    parms.Network_Wp.Height = screen.height() / 3;
    parms.Network_Wp.Width = screen.width() / 3;
    parms.Pick_Wp.Top = parms.Network_Wp.Height;
    parms.Pick_Wp.Left = screen.width() * 3 / 4;
    parms.Pick_Wp.Height = screen.height() / 4;
    parms.Pick_Wp.Width = screen.width() / 4;
}

void TFBMain::SetWorkingFolder(const std::string& folder)
{
    // The working folder before any project set one is the one the program started in.
    if (startFolder.empty())
        startFolder = workingFolder;
    workingFolder = folder;
    Utils::SetCurrentFolder(folder);
}

void TFBMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    FormShow();
}

void TFBMain::FormShow()
{
    repaint();
}

void TFBMain::EndOnRequest()
{
    // Every question open ends as its cancel; the close follows once they have returned.
    Gui::RequestProgramEnd();
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

bool TFBMain::FormCloseQuery()
{
    // Asked to end from outside: nothing is asked and nothing saved.
    const bool endRequested = Gui::ProgramEndRequested();
    // A run is stopped first, when the person says so; its end closes the window again.
    if (ComputeRunExists()) {
        if (endRequested) {
            compute_->StopRunForClose();
            return false;
        }
        const int answer = App::AskAboutWork(App::MessageKind::Warning, CloseDuringRunQuestion, App::MB_YESNO,
                                             [this] { return ComputeRunExists(); });
        if (answer == App::IDYES)
            compute_->StopRunForClose();
        // A run that ends while the question is open takes it away: there is nothing left
        // to stop, and the close asked for goes on, once the run's end has been shown.
        else if (answer != App::IDNO && !ComputeRunExists())
            QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
        return false;
    }
    // Opening, reading or writing stops; the window closes once the work has ended.
    if (!session.IsIdle()) {
        session.RequestStop();
        closeWhenIdle_ = true;
        return false;
    }
    if (endRequested) {
        plots_->StoreMovementWindowPlacements();
        return true;
    }
    // A folder still being typed is a change the question below must know of.
    filePages_->FinishFolderEdits();
    // Movement windows still open go with the main window without closing: their
    // placements are taken now, before the project is saved.
    plots_->StoreMovementWindowPlacements();
    // Windows holding edits not written ask about them first; a Cancel there keeps every
    // window open. Edits answered Yes are written on the worker, and the close comes again
    // once they are stored.
    auto windowsGone = std::make_shared<bool>(false);
    auto asking = std::make_shared<bool>(true);
    plots_->AskProjectWindowsToLeave(true, [this, windowsGone, asking] {
        if (*asking)
            *windowsGone = true;
        else
            QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
    });
    *asking = false;
    if (!*windowsGone)
        return false;
    if (modified) {
        const int answer = App::ShowQuestionMessage(ProjectRules::NotSavedQuestion, App::MB_YESNOCANCEL);
        if (answer == App::IDCANCEL)
            return false;
        // A Yes that wrote nothing keeps the window, so no change is lost unasked.
        if (answer == App::IDYES)
            return MainMenuFileSaveProjectClick();
    }
    return true;
}

void TFBMain::FormClose()
{
    closing = true;
    if (settings && recentMenu)
        settings->SetRecentProjects(recentMenu->GetList());
}

void TFBMain::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TFBMain::FormResize()
{
    filePages_->ResizePanels(width());
}

void TFBMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TFBMain::RefusedWhileComputing(const std::string& command)
{
    return compute_->RefusedWhileComputing(command);
}

void TFBMain::StopComputeRun()
{
    compute_->StopRun();
}

std::array<QWidget*, 8> TFBMain::ParameterPanels() const
{
    return settingsPanel_->ParameterPanels();
}

void TFBMain::OpenParameterPanel(int panel)
{
    settingsPanel_->OpenParameterPanel(panel);
}

tessor_parms_struct& TFBMain::AdjustmentTarget()
{
    return settingsPanel_->AdjustmentTarget();
}

void TFBMain::ReadAdjustmentControls(tessor_parms_struct& parms)
{
    settingsPanel_->ReadAdjustmentControls(parms);
}

void TFBMain::RefreshAdjustmentControls(QObject* sender)
{
    settingsPanel_->RefreshAdjustmentControls(sender);
}

void TFBMain::ShowAdjustmentParms(tessor_parms_struct parms)
{
    settingsPanel_->ShowAdjustmentParms(std::move(parms));
}

void TFBMain::StoreAdjustmentParms()
{
    settingsPanel_->StoreAdjustmentParms();
}

void TFBMain::ApplyAdjustmentDefaults()
{
    settingsPanel_->ApplyAdjustmentDefaults();
}

void TFBMain::ShowSettingStates()
{
    settingsPanel_->ShowSettingStates();
}

void TFBMain::ShowRmdControls(bool rmd)
{
    settingsPanel_->ShowRmdControls(rmd);
}

void TFBMain::RefreshTransponderList()
{
    transponders_->RefreshTransponderList();
}

void TFBMain::RefreshTransponderRow(int row)
{
    transponders_->RefreshTransponderRow(row);
}

void TFBMain::SelectTransponderRow(int row)
{
    transponders_->SelectTransponderRow(row);
}

void TFBMain::ShowResultsPanel(int row)
{
    transponders_->ShowResultsPanel(row);
}

void TFBMain::ShowSelectedTransponder()
{
    transponders_->ShowSelectedTransponder();
}

int TFBMain::GetDataFileFormatIndex(int row) const
{
    return filePages_->GetDataFileFormatIndex(row);
}

void TFBMain::ScanFolderFiles(int page, bool keepUsed)
{
    filePages_->ScanFolderFiles(page, keepUsed);
}

void TFBMain::CloseWindow()
{
    close();
}

void TFBMain::SetWindowCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
    // The map and the time series show only the project open (opening another closes
    // them): a project saved under another name renames them.
    plots_->RenameProjectWindows();
}

void TFBMain::ShowStatusMessage(const std::string& text)
{
    statusText_ = QString::fromStdString(text);
    StatusBar->showMessage(statusText_);
}

void TFBMain::ShowPage(MainPage page)
{
    switch (page) {
    case MainPage::Source:
        PageControl->setCurrentWidget(SourcePage);
        break;
    case MainPage::Receiver:
        PageControl->setCurrentWidget(ReceiverPage);
        break;
    case MainPage::Data:
        PageControl->setCurrentWidget(FBPage);
        break;
    case MainPage::Adjustment:
        PageControl->setCurrentWidget(OptionsPage);
        break;
    }
}

int TFBMain::CurrentPage() const
{
    return PageControl->currentIndex();
}

ParameterSetLists TFBMain::CopyParameterSets() const
{
    ParameterSetLists sets;
    sets.compSets = compSets;
    sets.rejSets = rejSets;
    sets.currentCompSet = currentCompSet;
    sets.currentRejSet = currentRejSet;
    return sets;
}

void TFBMain::TakeParameterSets(ParameterSetLists sets)
{
    compSets = std::move(sets.compSets);
    rejSets = std::move(sets.rejSets);
    currentCompSet = sets.currentCompSet;
    currentRejSet = sets.currentRejSet;
}

bool TFBMain::RmdEnabled() const
{
    return settingsPanel_->RmdEnabled();
}

std::string TFBMain::OutputFolder() const
{
    return settingsPanel_->OutputFolderText();
}

std::string TFBMain::DatabaseFolderNotSet(const std::string& command) const
{
    return ProjectRules::DatabaseFolderNotSetText(command, mainParms.Db_Folder_Is_File_Folder, DataFolderText(),
                                                  mainParms.Db_Folder);
}

std::string TFBMain::DataFolderText() const
{
    return filePages_->DataFolderText();
}

std::vector<std::int32_t> TFBMain::UsedDataFileFormatColumns() const
{
    return filePages_->UsedDataFileFormatColumns();
}

void TFBMain::ShowRmdSettingsUsed()
{
    settingsPanel_->ShowRmdSettingsUsed();
}

const std::map<std::string, QLabel*>& TFBMain::SettingsUsedLabels() const
{
    return settingsPanel_->UsedLabels();
}

void TFBMain::EnableDepthSettings()
{
    settingsPanel_->EnableDepthSettings();
}

void TFBMain::EnableParameterPanels(bool enable)
{
    settingsPanel_->EnableParameterPanels(enable);
}

void TFBMain::ShowSpsOutputOutdated(bool outdated) { compute_->ShowOutputPending(outdated); }

void TFBMain::ShowFileReadStates(const std::vector<file_attributes_struct>& files)
{
    filePages_->ShowReadStates(files);
}

void TFBMain::ShowOutputPendingOnSettings(bool pending)
{
    settingsPanel_->ShowOutputPending(pending);
}

void TFBMain::SettingEdited(QObject* sender)
{
    settingsPanel_->OptionChange(sender);
}

std::array<FolderRow, 2> TFBMain::SharedFolderRows() const
{
    return settingsPanel_->SharedFolderRows();
}

void TFBMain::FollowDataFolder(const std::string& dataFolder)
{
    settingsPanel_->FollowDataFolder(dataFolder);
}

void TFBMain::ClearFolderFields()
{
    // Emptied in this order: each change runs its field's handlers.
    filePages_->ClearSourceFields();
    settingsPanel_->ClearOutputFields();
    filePages_->ClearReceiverAndDataFields();
}

void TFBMain::ShowDatabaseFolder()
{
    settingsPanel_->ShowDatabaseFolder(mainParms);
}

void TFBMain::EnableTimeSeries(bool enable)
{
    plots_->EnableTimeSeries(enable);
}

void TFBMain::EnableReport(bool enable)
{
    tools_->EnableReport(enable);
}

void TFBMain::EnableFileMenu(bool enable)
{
    project_->EnableFileMenu(enable);
}

void TFBMain::ShowRmdButtons(bool shown)
{
    compute_->ShowRmdButtons(shown);
}

int TFBMain::FocusedTransponderRow() const
{
    return transponders_->FocusedRow();
}

int TFBMain::TransponderRowCount() const
{
    return transponders_->RowCount();
}

QRect TFBMain::TransponderListArea() const
{
    return transponders_->ListArea();
}

std::vector<std::int32_t> TFBMain::SelectedTransponderRows() const
{
    return transponders_->SelectedTransponderRows();
}

void TFBMain::ClearTransponderSelection()
{
    transponders_->ClearSelection();
}

void TFBMain::ShowStartRow(int row)
{
    transponders_->ShowStartRow(row);
}

void TFBMain::FollowRunRow(int row)
{
    transponders_->FollowRunRow(row);
}

void TFBMain::ListObservations()
{
    plots_->ListObservations1Click();
}

// The main window as the host of an import: status text, progress, the busy state and
// the warnings window; and the import's entry points over the file pages.

std::string TFBMain::GetStatusText()
{
    return statusText_.toStdString();
}

void TFBMain::SetStatusText(const std::string& text)
{
    statusText_ = QString::fromStdString(text);
    StatusBar->showMessage(statusText_);
    StatusBar->repaint();
}

std::int32_t TFBMain::AskSpsFormatRevision(const std::string& path)
{
    return ::AskSpsFormatRevision(path);
}

bool TFBMain::ReportProgress(std::int64_t done, std::int64_t total)
{
    if (!ImportProgress) {
        ImportProgress = new QProgressBar(StatusBar);
        ImportProgress->setObjectName(QStringLiteral("ImportProgress"));
        ImportProgress->setMaximumWidth(200);
        ImportProgress->setTextVisible(false);
        StatusBar->addPermanentWidget(ImportProgress);
    }
    // Counts of a survey's observations pass int; the bar only needs per mille.
    ImportProgress->setRange(0, 1000);
    ImportProgress->setValue(total > 0 ? static_cast<int>(std::min<std::int64_t>(done, total) * 1000 / total) : 0);
    // A report queued before the work ended means nothing once idle.
    ImportProgress->setVisible(done < total && !session.IsIdle());
    return !IsClosing();
}

void TFBMain::SetImportBusy(bool busy)
{
    importBusy_ = busy;
    UpdateProjectCommands();
    project_->EnableFileMenu(!busy);
    if (networkPlot)
        networkPlot->setEnabled(!busy);
    // A pass that stopped early leaves its bar part-filled; it means nothing once idle.
    if (!busy && ImportProgress)
        ImportProgress->setVisible(false);
}

void TFBMain::UpdateProjectCommands()
{
    // Every tool bar command works on the open project: without one the bar is greyed
    // whole. The steps before a run keep Stop usable; the other buttons refuse as during a run.
    ToolBar->setEnabled(ProjectOpen() && (!importBusy_ || compute_->StartStepsRunning()));
    // Both Output SPS buttons look as they answer: refused until the work ends.
    compute_->EnableOutput(!importBusy_);
    settingsPanel_->EnableOutput(ProjectOpen() && !importBusy_);
    transponders_->EnableProjectCommands(ProjectOpen());
}

void TFBMain::ShowLogWindow(const std::string& caption, const std::vector<std::string>& lines)
{
    importLogView = new TLogView(this);
    importLogView->setAttribute(Qt::WA_DeleteOnClose);
    importLogView->setWindowTitle(QString::fromStdString(caption));
    // Messages are sentences, not columns: read whole at any width without scrolling sideways.
    importLogView->MainLog->setLineWrapMode(QTextEdit::WidgetWidth);
    importLogView->MainLog->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    importLogView->MainLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    importLogView->AddLines(lines);
    importLogView->ScrollToStart();
    importLogView->show();
}

void TFBMain::ClearTransponderList()
{
    transponders_->ClearList();
}

void TFBMain::TranspondersLoaded()
{
    if (!receivers.empty())
        ShowResultsPanel(0);
    plots_->EnableTimeSeries(true);
}

import_pages_struct TFBMain::ReadImportPages() const
{
    import_pages_struct pages;
    filePages_->ReadPages(pages);
    pages.TransponderMatchingOption = settingsPanel_->TransponderMatchingIndex();
    return pages;
}

ImportContext TFBMain::MakeImportContext()
{
    ImportContext context(mainParms, importState, *this);
    context.Pages = ReadImportPages();
    context.Settings = settings.get();
    context.ProjectVersion = projectFileVersion;
    context.ProjectPath = projectPath;
    return context;
}

bool TFBMain::RunImport(Gui::SessionState state, ImportWork work, ImportDone done)
{
    if (session.IsIdle() && !project_->LockDatabaseInUse())
        return false;
    auto job = std::make_shared<ImportJob>(*this, *this, session, mainParms, importState, GetStatusText());
    const ImportContext window = MakeImportContext();
    job->Context.Pages = window.Pages;
    job->Context.Settings = window.Settings;
    job->Context.ProjectVersion = window.ProjectVersion;
    job->Context.ProjectPath = window.ProjectPath;
    return session.Run(
        state,
        [job, work = std::move(work)] {
            // The window leaves its lists as they are until they are copied here.
            job->CopyLists();
            struct ProgressEnd {
                ImportJob& job;
                ~ProgressEnd() { job.EndProgress(); }
            } progressEnd{*job};
            job->Ok = work(*job);
            // A re-read that changed a solved receiver marked the SPS files outdated.
            if (job->FilesRead) {
                DBManager database(job->Parms);
                if (!database.ReadSpsOutputOutdated(job->Lists.SpsOutputOutdated))
                    job->Lists.SpsOutputOutdated = false;
            }
        },
        [this, job, done = std::move(done)] {
            job->TakeInto(importState, mainParms);
            transponders_->ApplySolveFlagsOfWork();
            RefreshTransponderList();
            if (job->TranspondersWereLoaded)
                TranspondersLoaded();
            else if (job->FilesRead)
                transponders_->RefreshResultsOfFocusedRow();
            // However the receivers came, from the database or the files, there is something
            // to plot and codes to offer.
            if (!receivers.empty())
                plots_->EnableTimeSeries(true);
            else if (job->FilesRead)
                plots_->ClearNetworkPlotOfRemovedReceivers();
            if (job->FilesRead || job->TranspondersWereLoaded)
                filePages_->ShowInputComponents(importState.InputComponents);
            // The lists show the files as they were read, not as the project found them, and
            // which of them the import could not read whole.
            if (job->FilesRead)
                filePages_->ShowReadStates(importState.UsedFileList);
            if (job->FilesRead && importState.SpsOutputOutdated)
                compute_->ShowOutputPending(true);
            if (done)
                done(*job);
        });
}

bool TFBMain::RunReceiverWork(Gui::SessionState state, const std::string& command, ReceiverWork work,
                              ReceiverDone done)
{
    // Refused with a box during a run or other work; the end of a piece may go on. Without
    // a project there is no database to work on.
    if (!ProjectOpen() || RefusedWhileComputing(command))
        return false;
    if (session.IsIdle() && !project_->LockDatabaseInUse())
        return false;
    const std::string previousText = GetStatusText();
    // The receivers are copied on the worker; the window leaves them as they are till then.
    auto job = std::make_shared<ReceiverJob>(
        mainParms, std::vector<receiver_struct>{},
        [this](std::int64_t done, std::int64_t total) {
            QMetaObject::invokeMethod(this, [this, done, total] { ReportProgress(done, total); }, Qt::QueuedConnection);
        },
        [this] { return session.StopRequested(); });
    const bool started = session.Run(
        state,
        [job, work = std::move(work), windowReceivers = &receivers] {
            job->Receivers = *windowReceivers;
            // Caught here, so that the list comes back whatever the work did.
            try {
                work(*job);
                // The map counts the rows the work stored (an index command moves them).
                if (job->ChangesReceivers && job->Failure.empty()) {
                    DBManager database(job->Parms);
                    database.ReadMapObservationCounts(job->Receivers);
                }
            } catch (const std::exception& e) {
                job->Failure = e.what();
            } catch (...) {
                job->Failure = "unexpected error";
            }
        },
        [this, job, command, previousText, done = std::move(done)] {
            // Every failure of the work is told here, once: the commands tell none of their own.
            if (const std::string failure = job->FailureText(command); !failure.empty())
                App::ShowErrorMessage(failure, App::MB_OK);
            if (job->ChangesReceivers) {
                // Swapped: the receivers as they were are freed with the job, off this thread.
                receivers.swap(job->Receivers);
                if (currentRow >= static_cast<int>(receivers.size()))
                    currentRow = -1;
                RefreshTransponderList();
            }
            SetStatusText(previousText);
            if (done)
                done(*job);
        });
    if (started)
        SetStatusText(command + "...");
    return started;
}

bool TFBMain::ImportChangedFiles(bool force, ImportDone done)
{
    return RunImport(
        Gui::SessionState::Importing,
        [this, force](ImportJob& job) {
            // With no data file listed, nothing is compared (and so removed) unless confirmed.
            data_file_removal_struct asked;
            const DataFilesCheck check = CheckDataFilesBeforeRead(job.Context, &asked);
            if (!MayRead(check))
                return false;
            // Whether anything changed decides nothing here: the import reads only what did.
            InputFilesChanged(job.Context);
            // A database the files cannot be compared with is not read into either.
            std::vector<std::string> problems;
            if (!SyncInputFiles(job.Context, &problems)) {
                App::ShowErrorMessage(
                    DatabaseFailureMessage(DBManager::DatabasePath(job.Parms), Utils::JoinLines(problems)), App::MB_OK);
                return false;
            }
            job.FilesRead = true;
            const bool read = LoadInputFiles(job.Context, ReportNoDataFiles(check), force);
            TellDataFileRemoval(job.Context, check, asked);
            return read;
        },
        std::move(done));
}

bool TFBMain::LoadInputFiles(ImportContext& context, bool report, bool force)
{
    return ::LoadInputFiles(context, report, force, MatchTranspondersToPreplot);
}

bool TFBMain::InputFilesChanged(ImportContext& context) { return ::InputFilesChanged(context); }

bool TFBMain::SyncInputFiles(ImportContext& context, std::vector<std::string>* problems)
{
    return ::SyncInputFiles(context, problems);
}

bool TFBMain::ReadDatabase(ImportContext& context, std::string* problem) { return ::ReadDatabase(context, problem); }

bool TFBMain::WriteDatabase(ImportContext& context, const tessor_parms_struct* previous, std::string* plainReason)
{
    return ::WriteDatabase(context, previous, plainReason);
}

bool TFBMain::LegacyDatabaseExists() const
{
    return ::LegacyDatabaseExists(mainParms);
}

// The main window's form transfer: a project's two parameter sets into the controls.

void TFBMain::ShowProjectParms(tessor_parms_struct parms)
{
    // Folders first: a changed folder empties its page's used files and lists the new ones.
    filePages_->ShowFolders(parms);
    filePages_->ShowLineSettings(parms);
    if (parms.Active_Page >= 0 && parms.Active_Page < PageControl->count())
        PageControl->setCurrentIndex(parms.Active_Page);

    // A file without a placement leaves the window as it is; any window stays on the screen,
    // its frame where the placement had it.
    if (Gui::HasPlacement(parms.Wp)) {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QSize screenSize = screen ? screen->geometry().size() : QSize(1920, 1080);
        const ProjectRules::WindowBounds bounds =
            ProjectRules::ClampPlacement(parms.Wp, screenSize.width(), screenSize.height());
        Gui::PlaceWindow(*this, QRect(bounds.left, bounds.top, bounds.width, bounds.height));
    } else {
        Gui::KeepInsideScreen(*this);
    }

    filePages_->ShowPanelWidths(parms.Panel_Width, width());
    if (networkPlot) {
        std::array<std::int32_t, 3> sizes{};
        for (std::size_t i = 0; i < 3; ++i)
            sizes[i] = ProjectRules::SmaSizeOf(i, parms.Sma_Size[i]);
        networkPlot->SetSmaSizes(sizes);
    }
    if (parms.P1_Source)
        filePages_->SFormatP1Click();
    else
        filePages_->SFormatSPSClick();

    transponders_->SetColumnWidths(parms.Transponder_Col_Widths);
    filePages_->ShowOutputComponents(parms.Instr_Codes);

    if (projectFileVersion > ProjectRules::ReceiverIndexVersion) {
        filePages_->ShowReceiverIndexes(parms);
    }
    settingsPanel_->ShowProjectSettings(parms, projectFileVersion);
    filePages_->ShowSourceMatching(parms.Source_Matching);
    modified = false;
}

void TFBMain::LoadProjectIntoForm()
{
    if (!projectPath.empty()) {
        // A missing or unreadable file leaves the set with the reader's defaults.
        LoadProjectFile(projectPath, projectFileVersion, mainParms);
        mainParms.Project_Name = ProjectRules::ProjectNameOf(projectPath);
        // Every project opens with movement detection off.
        settingsPanel_->SwitchRmdOff();
        mainParms.Rmd_Parms.RMD_Enable = false;
        ShowProjectParms(mainParms);
    } else {
        ShowNewProjectDefaults();
    }
    std::error_code error;
    if (rmdPath.empty() || !std::filesystem::exists(rmdPath, error))
        rmdParms = mainParms;
    else
        LoadProjectFile(rmdPath, projectFileVersion, rmdParms);

    for (int page : {SourcePageIndex, ReceiverPageIndex, DataPageIndex}) {
        filePages_->RefillUsedFiles(page);
        // A folder the last project shared kept its text, so nothing rescanned it: the files
        // that project used are back in "Files in Folder", as a changed folder lists them.
        filePages_->ScanFolderFiles(page, true);
    }
    // The codes of the receivers this project reads, once it has read them.
    filePages_->ShowInputComponents({});
    filePages_->ShowDataFileFormats();
    if (projectFileVersion > ProjectRules::ReceiverIndexVersion)
        filePages_->ShowReceiverIndexes(mainParms);
    filePages_->ShowFirstRecord(SourcePageIndex);
    filePages_->ShowFirstRecord(ReceiverPageIndex);
    ShowAdjustmentParms(mainParms);
    RefreshAdjustmentControls(nullptr);
    StoreAdjustmentParms();
    ShowSettingStates();
    // Nothing of this project waits for output yet; its receivers enable Time Series.
    compute_->ShowOutputPending(false);
    plots_->EnableTimeSeries(false);
    modified = false;
    project_->ShowProjectName();
}

void TFBMain::ShowNewProjectDefaults()
{
    // New Project saves the form over its defaults, so a form no project has filled must
    // already show them. The tool windows keep the places the start-up gave them.
    const win_parms_struct network = mainParms.Network_Wp;
    const win_parms_struct pick = mainParms.Pick_Wp;
    ResetProjectParms(mainParms);
    mainParms.Network_Wp = network;
    mainParms.Pick_Wp = pick;
    // The settings are those of a file this version writes.
    projectFileVersion = Utils::GetVersionNumber();
    // The window stays where it is, on the page it shows, its panels as wide as they are.
    tessor_parms_struct shown = mainParms;
    shown.Wp = win_parms_struct{};
    shown.Active_Page = -1;
    shown.Panel_Width = {};
    ShowProjectParms(shown);
}

void TFBMain::ShowNewProjectParms()
{
    // As the start-up leaves them: movement detection off, a set that starts from nothing
    // (the settings no reset touches take a fresh set's values too), the tool windows at
    // their default places, the form showing the defaults and the RMD set a copy.
    settingsPanel_->SwitchRmdOff();
    mainParms = tessor_parms_struct();
    PlaceToolWindowsByDefault(mainParms);
    ShowNewProjectDefaults();
    rmdParms = mainParms;
    ShowAdjustmentParms(mainParms);
    RefreshAdjustmentControls(nullptr);
    StoreAdjustmentParms();
}

void TFBMain::ApplyProjectDefaults()
{
    tessor_parms_struct defaults;
    double defaultsVersion = 0.0;
    LoadProjectFile(projectPath, defaultsVersion, defaults);
    // The defaults file's keys are shown as its own version holds them; the open project
    // keeps its recorded version (the import and the shown controls follow it).
    const double recordedVersion = projectFileVersion;
    projectFileVersion = defaultsVersion;
    ShowProjectParms(defaults);
    projectFileVersion = recordedVersion;
    ShowAdjustmentParms(defaults);
    StoreAdjustmentParms();
    RefreshAdjustmentControls(nullptr);
    // The project settings shown go into the main set too, so it matches the form.
    StoreInputSettings();
}

// The main window's settings copied into the main set: every page's, and the window's own.

bool TFBMain::TakeNumberFields()
{
    return settingsPanel_->TakeNumberFields() && filePages_->TakeNumberFields();
}

void TFBMain::StoreInputSettings()
{
    tessor_parms_struct& parms = mainParms;
    settingsPanel_->StoreProjectSettings(parms);
    filePages_->StorePageSettings(parms);
    parms.Active_Page = PageControl->currentIndex();
    Gui::ReadFromForm(parms.Wp, *this);
    parms.Wp.State = 0;
    parms.Wp.Visible = true;
    parms.Transponder_Col_Widths = transponders_->ColumnWidths();
    // The tool windows still open are where the person left them, not where they opened.
    plots_->StoreToolWindowPlacements();
}

// The main window's Help menu: the update check (the start-up timer's one automatic check
// and the check on request) and the About box.

Gui::UpdateCheckRunner& TFBMain::UpdateCheck()
{
    if (!updateCheck)
        updateCheck = new Gui::UpdateCheckRunner(this, "Tessor");
    return *updateCheck;
}

void TFBMain::StartupTimerTimer()
{
    StartupTimer->stop();
    CheckForUpdatesAutomatically();
}

void TFBMain::CheckForUpdatesAutomatically()
{
    // Without its settings the window knows no schedule: nothing is checked.
    if (settings)
        UpdateCheck().CheckAutomatically(*settings);
}

void TFBMain::CheckForUpdatesNow()
{
    if (settings)
        UpdateCheck().CheckNow(*settings);
}

void TFBMain::CheckForUpdatesSelected()
{
    CheckForUpdatesNow();
}

void TFBMain::ShowAbout()
{
    App::AboutInfo info;
    info.Title = Utils::GetProductName();
    info.BuildDate = App::ProgramBuildDate();
    info.SiteAddress = settings ? settings->GetUpdateSiteAddress() : std::string(MakerWebAddress);
    Gui::ShowAboutBox(windowTitle().toStdString(), info);
}

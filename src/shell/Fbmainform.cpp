#include "shell/Fbmainform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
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
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "framework/app/Messageservice.h"
#include "framework/gui/Columnfit.h"
#include "framework/gui/Controlutils.h"
#include "framework/gui/Dialogutils.h"
#include "framework/gui/Graphicsutils.h"
#include "framework/gui/Logviewform.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "framework/utils/Versioninfo.h"
#include "model/Settings.h"
#include "model/Tessorprojectmanager.h"
#include "shell/Computepanel.h"
#include "shell/Mainformstartup.h"
#include "shell/Movementform.h"
#include "shell/Settingscontrols.h"
#include "shell/Settingspanel.h"
#include "shell/Toolspanel.h"
#include "shell/Transponderpanel.h"

namespace fs = std::filesystem;

namespace {

template <typename T>
T* Named(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QLineEdit* Edit(QWidget* parent, const char* name, int maxLength = 0, int width = 0)
{
    auto* edit = Named<QLineEdit>(parent, name);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    if (width > 0)
        edit->setMaximumWidth(width);
    return edit;
}

void SetTag(QObject* object, int tag)
{
    object->setProperty("Tag", tag);
}

}  // namespace

TFBMain::TFBMain(QWidget* parent) : QMainWindow(parent), settingsPanel_(std::make_unique<SettingsPanel>(*this)),
      transponders_(std::make_unique<TransponderPanel>(*this)),
      compute_(std::make_unique<ComputePanel>(*this)),
      tools_(std::make_unique<ToolsPanel>(*this))
{
    setObjectName(QStringLiteral("TFBMain"));
    setWindowTitle(QString::fromStdString(Utils::GetApplicationCaption("")));

    StatusBar = Named<QStatusBar>(this, "StatusBar");
    setStatusBar(StatusBar);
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
    setCentralWidget(PageControl);
    BuildFilePages();
    auto* optionsLayout = new QHBoxLayout(OptionsPage);
    settingsPanel_->BuildAdjustmentPage(*OptionsPage, *optionsLayout);
    transponders_->BuildResultsAndList(*OptionsPage, *optionsLayout);
    Gui::GuardWheelInScrollAreas(this);
    settingsPanel_->ConnectSettingsControls();
    ConnectSettingsControls();

    OpenDialog = Named<QFileDialog>(this, "OpenDialog");
    Gui::SetUpFileDialog(*OpenDialog, QFileDialog::AcceptOpen);
    OpenDialog->setWindowTitle(QStringLiteral("Open Project"));
    SaveDialog = Named<QFileDialog>(this, "SaveDialog");
    Gui::SetUpFileDialog(*SaveDialog, QFileDialog::AcceptSave);
    SaveDialog->setWindowTitle(QStringLiteral("Save Project"));
    for (QFileDialog* dialog : {OpenDialog, SaveDialog}) {
        Gui::SetFileDialogFilter(*dialog, "FB Project (*.fbp)|*.fbp");
        dialog->setDefaultSuffix(QStringLiteral("fbp"));
    }
    SelectFolderDialog = Named<QFileDialog>(this, "SelectFolderDialog");
    Gui::PrepareFolderDialog(*SelectFolderDialog, "Select Folder", std::string());

    StartupTimer = new QTimer(this);
    StartupTimer->setObjectName(QStringLiteral("StartupTimer"));
    StartupTimer->setInterval(1);
    connect(StartupTimer, &QTimer::timeout, this, &TFBMain::StartupTimerTimer);

    PageControl->setCurrentIndex(0);
    resize(1180, 780);
    tools_->ConnectToolsCommands();
    ConnectProjectCommands();
    Gui::SetMainForm(this);

    // The input file pages and the transponder list.
    ConnectFilePages();
    transponders_->ConnectTransponderList();
    // Time Series, Plot and List Observations.
    ConnectPlotCommands();
    compute_->ConnectComputeControls();
}

TFBMain::~TFBMain()
{
    CloseNetworkPlot();
    compute_->EndComputeRunNow();
    if (Gui::GetMainForm() == this)
        Gui::SetMainForm(nullptr);
}

void TFBMain::BuildMenus()
{
    MainMenu = Named<QMenuBar>(this, "MainMenu");
    setMenuBar(MainMenu);
    auto action = [this](QMenu* menu, const char* name, const QString& caption, auto handler) {
        QAction* item = menu->addAction(caption);
        item->setObjectName(QLatin1String(name));
        connect(item, &QAction::triggered, this, handler);
        return item;
    };
    MainMenuFileMenu = MainMenu->addMenu(QStringLiteral("&File"));
    MainMenuFileMenu->setObjectName(QStringLiteral("MainMenuFileMenu"));
    action(MainMenuFileMenu, "MainMenuFileNewProject", QStringLiteral("New Project"), [] {});
    action(MainMenuFileMenu, "MainMenuFileOpenProject", QStringLiteral("Open Project"), [] {});
    action(MainMenuFileMenu, "MainMenuFileSaveProject", QStringLiteral("Save Project"),
           [this] { MainMenuFileSaveProjectClick(); });
    action(MainMenuFileMenu, "MainMenuFileSaveProjectAs", QStringLiteral("Save Project As"), [] {});
    MainMenuFileRecentProjects = MainMenuFileMenu->addMenu(QStringLiteral("Recent Projects"));
    MainMenuFileRecentProjects->setObjectName(QStringLiteral("MainMenuFileRecentProjects"));
    MainMenuFileRecentProjects->setEnabled(false);
    MainMenuFileMenu->addSeparator();
    action(MainMenuFileMenu, "MainMenuFileDeleteProject", QStringLiteral("Delete Project"), [] {});
    MainMenuFileMenu->addSeparator();
    QAction* exit = action(MainMenuFileMenu, "MainMenuFileExit", QStringLiteral("Exit"),
                           [this] { MainMenuFileExitClick(); });
    exit->setShortcut(QKeySequence::Quit);

    tools_->BuildMenu(*MainMenu);

    MainMenuHelpMenu = MainMenu->addMenu(QStringLiteral("&Help"));
    MainMenuHelpMenu->setObjectName(QStringLiteral("MainMenuHelpMenu"));

    FileListPopupMenu = Named<QMenu>(this, "FileListPopupMenu");
    action(FileListPopupMenu, "PopupMenuEdit", QStringLiteral("Edit"), [] {});
    action(FileListPopupMenu, "PopupMenuDelete", QStringLiteral("Delete"), [] {});
    action(FileListPopupMenu, "PopupMenuRefresh", QStringLiteral("Refresh (F5)"), [this] { FileListRefreshClick(); });
    action(FileListPopupMenu, "PopupMenuSetReceiverIndex", QStringLiteral("Set Receiver Index"), [] {});
    connect(FileListPopupMenu, &QMenu::aboutToShow, this, &TFBMain::FileListPopupMenuPopup);

    transponders_->BuildPopupMenu(*this);
}

void TFBMain::BuildToolBar()
{
    ToolBar = Named<QToolBar>(this, "ToolBar");
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, ToolBar);
    compute_->AddRunButtons(*ToolBar);
    PlotBtn = Button(ToolBar, "PlotBtn", QStringLiteral("Plot"));
    TimeSeriesBtn = Button(ToolBar, "TimeSeriesBtn", QStringLiteral("Time Series"));
    TimeSeriesBtn->setEnabled(false);
    for (QPushButton* button : {PlotBtn, TimeSeriesBtn}) {
        button->setMinimumWidth(84);
        ToolBar->addWidget(button);
    }
    tools_->AddReportButton(*ToolBar);
    compute_->AddOutputButton(*ToolBar);
    ToolBar->addSeparator();
    compute_->AddRmdButtons(*ToolBar);
}

QTreeWidget* TFBMain::FileList(const char* name, int page, const QStringList& columns)
{
    auto* list = Named<QTreeWidget>(nullptr, name);
    list->setColumnCount(static_cast<int>(columns.size()));
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->header()->setSectionResizeMode(QHeaderView::Interactive);
    list->setColumnWidth(0, 200);
    Gui::FitColumnsWhenFilled(*list);
    SetTag(list, page);
    list->installEventFilter(this);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
        list->setFocus();
        FileListPopupMenu->popup(list->viewport()->mapToGlobal(pos));
    });
    return list;
}

void TFBMain::BuildFilePages()
{
    const QStringList fileColumns = {QStringLiteral("Name"), QStringLiteral("Modified"), QStringLiteral("Size")};
    struct PageParts {
        QWidget* page;
        const char* folderName;
        const char* panelName;
        const char* srcName;
        const char* dstName;
        const char* buttons[4];
        const char* extraColumn;
        const char* usedCaption;
    };
    const PageParts parts[3] = {
        {SourcePage, "SFolder", "SPanel", "SSrcList", "SDstList",
         {"SIncludeBtn", "SIncAllBtn", "SExcludeBtn", "SExAllBtn"}, nullptr, "Files Used"},
        {ReceiverPage, "RFolder", "RPanel", "RSrcList", "RDstList",
         {"RIncludeBtn", "RIncAllBtn", "RExcludeBtn", "RExAllBtn"}, "Index", "Files Used"},
        {FBPage, "XFolder", "DPanel", "XSrcList", "XDstList",
         {"XIncludeBtn", "XIncAllBtn", "XExcludeBtn", "XExAllBtn"}, "Format", "Files in Database"},
    };
    QVBoxLayout* pageLayouts[3];
    for (int page = 0; page < 3; ++page) {
        const PageParts& p = parts[page];
        auto* pageLayout = new QVBoxLayout(p.page);
        pageLayouts[page] = pageLayout;
        auto* folderRow = new QHBoxLayout;
        folderRow->addWidget(new QLabel(QStringLiteral("Folder:"), p.page));
        QLineEdit* folder = Edit(p.page, p.folderName);
        SetTag(folder, page);
        folderRow->addWidget(folder, 1);
        QPushButton* browse = Button(p.page, (std::string(p.folderName) + "Browse").c_str(), QStringLiteral("..."));
        browse->setToolTip(QStringLiteral("Browse"));
        browse->setMaximumWidth(32);
        SetTag(browse, page);
        folderRow->addWidget(browse);
        pageLayout->addLayout(folderRow);

        auto* lists = new QHBoxLayout;
        QWidget* panel = Named<QWidget>(p.page, p.panelName);
        auto* panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        panelLayout->addWidget(new QLabel(QStringLiteral("Files in Folder:"), panel));
        QTreeWidget* src = FileList(p.srcName, page, fileColumns);
        panelLayout->addWidget(src);
        lists->addWidget(panel);

        auto* buttons = new QVBoxLayout;
        buttons->addStretch(1);
        const char* captions[4] = {">", ">>", "<", "<<"};
        const char* hints[4] = {"Use the selected files", "Use every file", "Remove the selected files",
                                "Remove every file"};
        QPushButton* made[4];
        for (int b = 0; b < 4; ++b) {
            made[b] = Button(p.page, p.buttons[b], QLatin1String(captions[b]));
            made[b]->setToolTip(QLatin1String(hints[b]));
            made[b]->setFixedWidth(40);
            SetTag(made[b], page);
            buttons->addWidget(made[b]);
        }
        buttons->addStretch(1);
        lists->addLayout(buttons);

        auto* usedLayout = new QVBoxLayout;
        usedLayout->addWidget(new QLabel(QLatin1String(p.usedCaption), p.page));
        QStringList usedColumns = fileColumns;
        if (p.extraColumn)
            usedColumns << QLatin1String(p.extraColumn);
        QTreeWidget* dst = FileList(p.dstName, page, usedColumns);
        usedLayout->addWidget(dst);
        lists->addLayout(usedLayout, 1);
        pageLayout->addLayout(lists, 1);

        if (page == 0) {
            SFolder = folder, SPanel = panel, SSrcList = src, SDstList = dst;
            SIncludeBtn = made[0], SIncAllBtn = made[1], SExcludeBtn = made[2], SExAllBtn = made[3];
        } else if (page == 1) {
            RFolder = folder, RPanel = panel, RSrcList = src, RDstList = dst;
            RIncludeBtn = made[0], RIncAllBtn = made[1], RExcludeBtn = made[2], RExAllBtn = made[3];
        } else {
            XFolder = folder, DPanel = panel, XSrcList = src, XDstList = dst;
            XIncludeBtn = made[0], XIncAllBtn = made[1], XExcludeBtn = made[2], XExAllBtn = made[3];
        }
    }

    // Source page: first record, format, line parsing, P1/90 identifiers, source matching.
    {
        QWidget* page = SourcePage;
        auto* record = new QGroupBox(QStringLiteral("First Source Record"), page);
        auto* recordLayout = new QHBoxLayout(record);
        SRecord1 = Edit(record, "SRecord1");
        SRecord1->setReadOnly(true);
        QFont fixed(QStringLiteral("Courier New"));
        fixed.setStyleHint(QFont::TypeWriter);
        SRecord1->setFont(fixed);
        recordLayout->addWidget(SRecord1);
        pageLayouts[0]->addWidget(record);

        auto* options = new QHBoxLayout;
        auto* format = new QGroupBox(QStringLiteral("Source File Format"), page);
        auto* formatLayout = new QVBoxLayout(format);
        SFormatSPS = new QRadioButton(QStringLiteral("SPS"), format);
        SFormatSPS->setObjectName(QStringLiteral("SFormatSPS"));
        SFormatSPS->setChecked(true);
        SFormatP1 = new QRadioButton(QStringLiteral("P1/90"), format);
        SFormatP1->setObjectName(QStringLiteral("SFormatP1"));
        formatLayout->addWidget(SFormatSPS);
        formatLayout->addWidget(SFormatP1);
        options->addWidget(format);

        SPSParsePanel = Named<QGroupBox>(page, "SPSParsePanel");
        static_cast<QGroupBox*>(SPSParsePanel)->setTitle(QStringLiteral("Line Number"));
        auto* parse = new QHBoxLayout(SPSParsePanel);
        SLineParse = CheckBox(SPSParsePanel, "SLineParse", QStringLiteral("Parse line no."));
        SLineCol = Edit(SPSParsePanel, "SLineCol", 3, 48);
        SLineLen = Edit(SPSParsePanel, "SLineLen", 3, 48);
        parse->addWidget(SLineParse);
        parse->addWidget(new QLabel(QStringLiteral("From col:"), SPSParsePanel));
        parse->addWidget(SLineCol);
        parse->addWidget(new QLabel(QStringLiteral("length:"), SPSParsePanel));
        parse->addWidget(SLineLen);
        options->addWidget(SPSParsePanel);

        P1IDPanel = Named<QGroupBox>(page, "P1IDPanel");
        static_cast<QGroupBox*>(P1IDPanel)->setTitle(QStringLiteral("P1/90 Identifiers"));
        auto* ids = new QHBoxLayout(P1IDPanel);
        const char* idCaptions[4] = {"Record ID:", "Vessel ID:", "Source ID:", "Other ID:"};
        for (int i = 0; i < 4; ++i) {
            ids->addWidget(new QLabel(QLatin1String(idCaptions[i]), P1IDPanel));
            P1ID[static_cast<std::size_t>(i)] = Edit(P1IDPanel, ("P1ID" + std::to_string(i)).c_str(), 1, 28);
            ids->addWidget(P1ID[static_cast<std::size_t>(i)]);
        }
        P1IDPanel->setVisible(false);
        options->addWidget(P1IDPanel);

        auto* matching = new QGroupBox(QStringLiteral("Source Matching"), page);
        auto* matchingLayout = new QHBoxLayout(matching);
        SourceMatchingTime = CheckBox(matching, "SourceMatchingTime", QStringLiteral("Time"));
        SourceMatchingTime->setChecked(true);
        SourceMatchingID = CheckBox(matching, "SourceMatchingID", QStringLiteral("ID"));
        matchingLayout->addWidget(SourceMatchingTime);
        matchingLayout->addWidget(SourceMatchingID);
        options->addWidget(matching);
        options->addStretch(1);
        pageLayouts[0]->addLayout(options);
    }

    // Receiver page: first record, line parsing, components and the output settings.
    {
        QWidget* page = ReceiverPage;
        auto* record = new QGroupBox(QStringLiteral("First Receiver Record"), page);
        auto* recordLayout = new QHBoxLayout(record);
        RRecord1 = Edit(record, "RRecord1");
        RRecord1->setReadOnly(true);
        RRecord1->setFont(SRecord1->font());
        recordLayout->addWidget(RRecord1);
        pageLayouts[1]->addWidget(record);

        auto* lower = new QHBoxLayout;
        auto* parseBox = new QGroupBox(QStringLiteral("Line Number"), page);
        auto* parse = new QHBoxLayout(parseBox);
        RLineParse = CheckBox(parseBox, "RLineParse", QStringLiteral("Parse line no."));
        RLineCol = Edit(parseBox, "RLineCol", 3, 48);
        RLineLen = Edit(parseBox, "RLineLen", 3, 48);
        parse->addWidget(RLineParse);
        parse->addWidget(new QLabel(QStringLiteral("From col:"), parseBox));
        parse->addWidget(RLineCol);
        parse->addWidget(new QLabel(QStringLiteral("length:"), parseBox));
        parse->addWidget(RLineLen);

        auto* components = new QGroupBox(QStringLiteral("Components"), page);
        auto* componentsLayout = new QHBoxLayout(components);
        InputComponentList = Named<QListWidget>(components, "InputComponentList");
        InputComponentList->setSelectionMode(QAbstractItemView::ExtendedSelection);
        OutputComponentList = Named<QListWidget>(components, "OutputComponentList");
        OutputComponentList->setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (QListWidget* list : {InputComponentList, OutputComponentList}) {
            list->setMaximumWidth(90);
            list->setMaximumHeight(110);
        }
        auto* codeButtons = new QVBoxLayout;
        AddCodeBtn = Button(components, "AddCodeBtn", QStringLiteral("Add from input list"));
        DefineCodeBtn = Button(components, "DefineCodeBtn", QStringLiteral("+"));
        DefineCodeBtn->setToolTip(QStringLiteral("Define new code"));
        RemoveCodeBtn = Button(components, "RemoveCodeBtn", QStringLiteral("-"));
        RemoveCodeBtn->setToolTip(QStringLiteral("Remove the selected codes"));
        codeButtons->addWidget(AddCodeBtn);
        codeButtons->addWidget(DefineCodeBtn);
        codeButtons->addWidget(RemoveCodeBtn);
        codeButtons->addStretch(1);
        auto labelled = [components](const QString& caption, QWidget* list) {
            auto* column = new QVBoxLayout;
            column->addWidget(new QLabel(caption, components));
            column->addWidget(list);
            column->addStretch(1);
            return column;
        };
        componentsLayout->addLayout(labelled(QStringLiteral("Input:"), InputComponentList));
        componentsLayout->addLayout(codeButtons);
        componentsLayout->addLayout(labelled(QStringLiteral("Output:"), OutputComponentList));

        auto* left = new QVBoxLayout;
        left->addWidget(parseBox);
        left->addWidget(components);
        lower->addLayout(left);

        lower->addWidget(settingsPanel_->BuildOutputSettings(*page), 1);
        lower->addStretch(0);
        pageLayouts[1]->addLayout(lower);
    }

    // Data page: start year, transponder matching, database folder.
    pageLayouts[2]->addLayout(settingsPanel_->BuildDataSettings(*FBPage));

    // The small handlers; they also run on programmatic changes, as loading expects.
    for (QLineEdit* folder : {SFolder, RFolder, XFolder})
        connect(folder, &QLineEdit::textChanged, this, [this, folder] { FolderChange(folder); });
    for (QLineEdit* edit : {SLineCol, SLineLen, RLineCol, RLineLen})
        connect(edit, &QLineEdit::textChanged, this, &TFBMain::FileFormatChange);
    for (QTreeWidget* list : {SSrcList, SDstList, RDstList, XDstList}) {
        connect(list, &QTreeWidget::itemChanged, this, &TFBMain::ListChange);
        connect(list->model(), &QAbstractItemModel::rowsInserted, this, &TFBMain::ListChange);
        connect(list->model(), &QAbstractItemModel::rowsRemoved, this, &TFBMain::ListChange);
    }
}

QWidget* TFBMain::Control(const std::string& name) const
{
    return findChild<QWidget*>(QString::fromStdString(name));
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
    workingFolder = workingFolderIn;
    for (QTreeWidget* list : {SSrcList, SDstList, RSrcList, RDstList, XSrcList, XDstList})
        list->clear();
    idle = true;
    closing = false;
    PageControl->setCurrentIndex(0);
    projectPath.clear();
    rmdPath.clear();

    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(workingFolder) / "Project", ec);
    const std::vector<std::string> moved = MainForm::MoveStrayProjectFiles(workingFolder);
    if (!moved.empty()) {
        projectMoveView = new TLogView(this);
        projectMoveView->setWindowTitle(QStringLiteral("Project file move"));
        projectMoveView->AddLines(moved);
        projectMoveView->ScrollToStart();
        projectMoveView->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        projectMoveView->show();
    }

    // Default places of the map and the pick plot; a project file replaces them.
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().size()
                                                          : QSize(1920, 1080);
    mainParms.Network_Wp.Top = 0;
    mainParms.Network_Wp.Left = screen.width() * 2 / 3;
    mainParms.Network_Wp.Height = screen.height() / 3;
    mainParms.Network_Wp.Width = screen.width() / 3;
    mainParms.Pick_Wp.Top = mainParms.Network_Wp.Height;
    mainParms.Pick_Wp.Left = screen.width() * 3 / 4;
    mainParms.Pick_Wp.Height = screen.height() / 4;
    mainParms.Pick_Wp.Width = screen.width() / 4;

    Gui::help_menu_flags_struct flags;
    flags.MultiplotManual = true;
    helpMenu = new Gui::HelpMenuMediator(Utils::GetProductName(), MainMenuHelpMenu, this, flags);
    const std::vector<std::string> recent = MainForm::RecentProjectNames(settings->GetRecentProjects());
    recentMenu = new Gui::RecentMenuMediator(MainMenuFileRecentProjects, this, 10);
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
    // A project open in another instance: the empty form, the other one keeps it.
    if (!LockProject(projectPath)) {
        projectPath.clear();
        rmdPath.clear();
    }
    debugLogPath.clear();

    show();
    OpenProject();
    if (mainParms.Fb_Formats.empty())
        AddDefaultFbFormat(mainParms);
    StartupTimer->start();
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

void TFBMain::MainMenuFileExitClick()
{
    close();
}

bool TFBMain::FormCloseQuery()
{
    // A run is stopped first; its end closes the window again.
    if (ComputeRunExists()) {
        compute_->StopRunForClose();
        return false;
    }
    // An import or a run in progress keeps the window open without a word.
    if (!idle)
        return false;
    // Movement windows still open go with the main window without closing: their
    // placements are taken now, before the project is saved.
    for (MovementForm* form : findChildren<MovementForm*>())
        if (form->isVisible())
            form->StorePlacement();
    if (modified) {
        const int answer = App::ShowInformationMessage("Current project not saved - save now?", App::MB_YESNOCANCEL);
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

QTreeWidget* TFBMain::UsedListOf(int page) const
{
    return page == 0 ? SDstList : page == 1 ? RDstList : XDstList;
}

QLineEdit* TFBMain::FolderOf(int page) const
{
    return page == 0 ? SFolder : page == 1 ? RFolder : XFolder;
}

void TFBMain::ShowFirstRecord(int page)
{
    QTreeWidget* used = UsedListOf(page);
    QLineEdit* preview = page == 0 ? SRecord1 : RRecord1;
    if (used->topLevelItemCount() == 0) {
        preview->clear();
        Record1KeyUpDown(preview);
        return;
    }
    const std::string path = Utils::JoinPath(Gui::GetControlText(FolderOf(page)),
                                             used->topLevelItem(0)->text(0).toStdString());
    std::string record;
    // A file that cannot be read, or holds no such record, clears the preview: it never
    // shows (nor counts columns of) another file's record.
    if (MainForm::FirstRecordOf(path, page == 0 ? 'S' : 'R', record))
        preview->setText(QString::fromStdString(record));
    else
        preview->clear();
    Record1KeyUpDown(preview);
}

void TFBMain::FolderChange(QObject* sender)
{
    const int page = sender->property("Tag").toInt();
    ScanFolderFiles(page, false);
    modified = true;
    if (mainParms.Db_Folder_Is_File_Folder)
        Find<QLineEdit>("DBFolder")->setText(
            QString::fromStdString(ControlRows::DbFolderOfFileFolder(XFolder->text().toStdString())));
}

void TFBMain::FileFormatChange()
{
    modified = true;
}

void TFBMain::ListChange()
{
    modified = true;
}

void TFBMain::FileListKeyUp(QObject* sender, int key, Qt::KeyboardModifiers shift)
{
    const int page = sender->property("Tag").toInt();
    if (key == Qt::Key_F5)
        ScanFolderFiles(page, true);
    if (key == Qt::Key_A && shift.testFlag(Qt::ControlModifier))
        if (auto* list = qobject_cast<QTreeWidget*>(sender))
            list->selectAll();
}

int TFBMain::PageOfFocus() const
{
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* w = focus; w; w = w->parentWidget())
        if (w->property("Tag").isValid())
            return w->property("Tag").toInt();
    return PageControl->currentIndex() < 3 ? PageControl->currentIndex() : 0;
}

void TFBMain::FileListRefreshClick()
{
    ScanFolderFiles(PageOfFocus(), true);
}

void TFBMain::FileListPopupMenuPopup()
{
    if (QAction* setIndex = FileListPopupMenu->findChild<QAction*>(QStringLiteral("PopupMenuSetReceiverIndex")))
        setIndex->setVisible(QApplication::focusWidget() == RDstList);
}

void TFBMain::FormResize()
{
    const int width = MainForm::FilePanelWidth(this->width());
    for (QWidget* panel : {SPanel, RPanel, DPanel})
        panel->setFixedWidth(width);
}

void TFBMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TFBMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease && qobject_cast<QTreeWidget*>(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        FileListKeyUp(watched, key->key(), key->modifiers());
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TFBMain::RefusedWhileComputing(const std::string& command)
{
    return compute_->RefusedWhileComputing(command);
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

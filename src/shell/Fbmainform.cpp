#include "shell/Fbmainform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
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
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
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
#include "shell/Filepagespanel.h"
#include "shell/Mainformstartup.h"
#include "shell/Movementform.h"
#include "shell/Plotspanel.h"
#include "shell/Projectpanel.h"
#include "shell/Settingscontrols.h"
#include "shell/Toolspanel.h"
#include "shell/Transponderpanel.h"

namespace fs = std::filesystem;

namespace {

const QColor RmdYellow(255, 255, 185);
constexpr int PanelDesignHeights[8] = {132, 82, 275, 28, 149, 168, 164, 64};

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

QLabel* UsedLabel(QWidget* parent, const char* name)
{
    auto* label = Named<QLabel>(parent, name);
    label->setMinimumWidth(48);
    label->setStyleSheet(QStringLiteral("color: #1f4e9a;"));
    label->setToolTip(QStringLiteral("Value used for the shown solution"));
    return label;
}

void Paint(QWidget* widget, const QColor& colour)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

void SetTag(QObject* object, int tag)
{
    object->setProperty("Tag", tag);
}

}  // namespace

TFBMain::TFBMain(QWidget* parent) : QMainWindow(parent), project_(std::make_unique<ProjectPanel>(*this)),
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
    BuildAdjustmentPage();
    Gui::GuardWheelInScrollAreas(this);
    ConnectSettingsControls();

    project_->BuildDialogs();
    SelectFolderDialog = Named<QFileDialog>(this, "SelectFolderDialog");
    Gui::PrepareFolderDialog(*SelectFolderDialog, "Select Folder", std::string());

    StartupTimer = new QTimer(this);
    StartupTimer->setObjectName(QStringLiteral("StartupTimer"));
    StartupTimer->setInterval(1);
    connect(StartupTimer, &QTimer::timeout, this, &TFBMain::StartupTimerTimer);

    for (int i = 0; i < 8; ++i)
        panelHeights[static_cast<std::size_t>(i)] = PanelDesignHeights[i];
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
}

TFBMain::~TFBMain()
{
    plots_->CloseNetworkPlot();
    compute_->EndComputeRunNow();
    if (Gui::GetMainForm() == this)
        Gui::SetMainForm(nullptr);
}

bool TFBMain::MainMenuFileSaveProjectClick() { return project_->MainMenuFileSaveProjectClick(); }
bool TFBMain::OpenRecentFile(const std::string& name) { return project_->OpenRecentProject(name); }
void TFBMain::PlotBtnClick() { plots_->PlotBtnClick(); }
void TFBMain::ShowNetworkPlot() { plots_->ShowNetworkPlot(); }
void TFBMain::ShowRunNetworkPlot() { plots_->ShowRunNetworkPlot(); }
void TFBMain::RefreshNetworkPlot(bool final) { plots_->RefreshNetworkPlot(final); }
void TFBMain::ShowTransponderOnMap(int row) { plots_->ShowTransponderOnMap(row); }
void TFBMain::CloseNetworkPlot() { plots_->CloseNetworkPlot(); }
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
        auto* output = new QGroupBox(QStringLiteral("SPS Output"), page);
        auto* form = new QGridLayout(output);
        OutputFolder = Edit(output, "OutputFolder");
        QPushButton* outputBrowse = Button(output, "OutputFolderBrowse", QStringLiteral("..."));
        outputBrowse->setMaximumWidth(32);
        SetTag(outputBrowse, 3);
        Suffix = Edit(output, "Suffix", 0, 120);
        IndexOverride = Edit(output, "IndexOverride", 1, 40);
        UseTimeOfFirstShot = CheckBox(output, "UseTimeOfFirstShot", QStringLiteral("Use time of first shot"));
        UseCMPrecision = CheckBox(output, "UseCMPrecision", QStringLiteral("Use cm precision"));
        Interpolation = Named<QComboBox>(output, "Interpolation");
        Interpolation->addItems({QStringLiteral("None"), QStringLiteral("Unsolved receivers"),
                                 QStringLiteral("All receivers")});
        InterpModel = Edit(output, "InterpModel", 3, 60);
        InterpPolyOrder = Edit(output, "InterpPolyOrder", 2, 60);
        InterpPolyOrder->setVisible(false);
        InterpolateDistance = Edit(output, "InterpolateDistance", 0, 90);
        ExtrapolateDistance = Edit(output, "ExtrapolateDistance", 0, 90);
        OutputReceivers = Named<QComboBox>(output, "OutputReceivers");
        OutputReceivers->addItems({QStringLiteral("All receivers"), QStringLiteral("Solved/Interpolated receivers"),
                                   QStringLiteral("Transponders")});
        SPSFormat = Named<QComboBox>(output, "SPSFormat");
        SPSFormat->addItems({QStringLiteral("Revision 1.0"), QStringLiteral("Revision 2.1")});
        Output2Btn = Button(output, "Output2Btn", QStringLiteral("Output SPS"));
        Output2Btn->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
        // Two columns of settings, so the file lists above keep their height.
        form->addWidget(new QLabel(QStringLiteral("Output folder:"), output), 0, 0);
        auto* folderRow = new QHBoxLayout;
        folderRow->addWidget(OutputFolder, 1);
        folderRow->addWidget(outputBrowse);
        form->addLayout(folderRow, 0, 1, 1, 3);
        auto place = [&](int row, int column, const QString& caption, QWidget* field) {
            auto* label = new QLabel(caption, output);
            label->setBuddy(field);
            form->addWidget(label, row, column);
            form->addWidget(field, row, column + 1);
            return label;
        };
        place(1, 0, QStringLiteral("Filename Suffix:"), Suffix);
        place(2, 0, QStringLiteral("Index:"), IndexOverride);
        place(3, 0, QStringLiteral("SPS format:"), SPSFormat);
        place(4, 0, QStringLiteral("Output:"), OutputReceivers);
        place(1, 2, QStringLiteral("Interpolation:"), Interpolation);
        place(2, 2, QStringLiteral("No. transponders for model:"), InterpModel);
        QLabel* polyLabel = place(3, 2, QStringLiteral("Polynomial order:"), InterpPolyOrder);
        polyLabel->setVisible(false);
        InterpPolyOrder->setProperty("label", QVariant::fromValue<QObject*>(polyLabel));
        place(4, 2, QStringLiteral("Max. interpolation dist:"), InterpolateDistance);
        place(5, 2, QStringLiteral("Max. extrapolation dist:"), ExtrapolateDistance);
        form->addWidget(UseTimeOfFirstShot, 5, 0, 1, 2);
        form->addWidget(UseCMPrecision, 6, 0, 1, 2);
        form->addWidget(Output2Btn, 6, 2, 1, 2, Qt::AlignLeft);
        form->setColumnStretch(1, 1);
        form->setColumnStretch(3, 1);
        output->setMaximumWidth(760);
        lower->addWidget(output, 1);
        lower->addStretch(0);
    }

    // Data page: start year, transponder matching, database folder.
    {
        QWidget* page = FBPage;
        auto* options = new QHBoxLayout;
        auto* data = new QGroupBox(QStringLiteral("Data"), page);
        auto* dataLayout = new QFormLayout(data);
        StartYear = Edit(data, "StartYear", 4, 60);
        StartYear->setToolTip(QStringLiteral("Year of survey start"));
        StartYear->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), StartYear));
        TransponderMatchingOption = Named<QComboBox>(data, "TransponderMatchingOption");
        TransponderMatchingOption->addItems({QStringLiteral("Offset"), QStringLiteral("ID Number")});
        dataLayout->addRow(QStringLiteral("Start year:"), StartYear);
        dataLayout->addRow(QStringLiteral("Transponder matching:"), TransponderMatchingOption);
        options->addWidget(data);

        auto* database = new QGroupBox(QStringLiteral("Database Folder"), page);
        auto* databaseLayout = new QVBoxLayout(database);
        DBFolderCheckBox = CheckBox(database, "DBFolderCheckBox", QStringLiteral("Same as file folder"));
        DBFolderPanel = Named<QWidget>(database, "DBFolderPanel");
        auto* dbRow = new QHBoxLayout(DBFolderPanel);
        dbRow->setContentsMargins(0, 0, 0, 0);
        DBFolder = Edit(DBFolderPanel, "DBFolder");
        QPushButton* dbBrowse = Button(DBFolderPanel, "DBFolderBrowse", QStringLiteral("..."));
        dbBrowse->setMaximumWidth(32);
        SetTag(dbBrowse, 4);
        dbRow->addWidget(DBFolder, 1);
        dbRow->addWidget(dbBrowse);
        databaseLayout->addWidget(DBFolderCheckBox);
        databaseLayout->addWidget(DBFolderPanel);
        options->addWidget(database, 1);
        places.pages[2]->addLayout(options);
    }

    // The small handlers; they also run on programmatic changes, as loading expects.
    connect(DBFolderCheckBox, &QCheckBox::clicked, this, &TFBMain::DBFolderCheckBoxClick);
    connect(DBFolder, &QLineEdit::textChanged, this, &TFBMain::DBFolderChange);
    for (QLineEdit* edit : {OutputFolder, Suffix, IndexOverride, InterpPolyOrder, ExtrapolateDistance, InterpModel,
                            InterpolateDistance})
        connect(edit, &QLineEdit::textChanged, this, &TFBMain::ParmChange);
    for (QCheckBox* box : {UseTimeOfFirstShot, UseCMPrecision})
        connect(box, &QCheckBox::toggled, this, &TFBMain::ParmChange);
}

void TFBMain::BuildAdjustmentPage()
{
    auto* pageLayout = new QHBoxLayout(OptionsPage);
    ParmsScrollBox = Named<QScrollArea>(OptionsPage, "ParmsScrollBox");
    ParmsScrollBox->setWidgetResizable(true);
    ParmsScrollBox->setMinimumWidth(330);
    auto* parms = new QWidget;
    auto* parmsLayout = new QVBoxLayout(parms);
    parmsLayout->setContentsMargins(0, 0, 0, 0);
    parmsLayout->setSpacing(1);

    struct PanelSpec {
        const char* button;
        const char* caption;
        const char* panel;
    };
    const PanelSpec specs[8] = {
        {"ComputeParmsBtn", "Adjustment", "ComputeParmsPanel"},
        {"FBParmsBtn", "First Break", "FBParmsPanel"},
        {"AcousticParmsBtn", "Range, Bearing, USBL", "AcousticParmsPanel"},
        {"ConstrainedParmsBtn", "Constrained Receiver Parameters", "ConstrainedParmsPanel"},
        {"StatTestBtn", "Observation Rejection", "StatTestPanel"},
        {"RejBtn", "Position Rejection", "RejPanel"},
        {"RMDBtn", "Receiver Movement Detection", "RMDPanel"},
        {"GeneralBtn", "General", "GeneralPanel"},
    };
    QFormLayout* forms[8];
    for (int i = 0; i < 8; ++i) {
        QPushButton* button = Button(parms, specs[i].button, QLatin1String(specs[i].caption));
        button->setCheckable(true);
        button->setChecked(true);
        SetTag(button, i);
        QWidget* panel = Named<QWidget>(parms, specs[i].panel);
        forms[i] = new QFormLayout(panel);
        forms[i]->setContentsMargins(8, 4, 8, 4);
        parmsLayout->addWidget(button);
        parmsLayout->addWidget(panel);
        ParmsButtons[static_cast<std::size_t>(i)] = button;
        ParmsPanels[static_cast<std::size_t>(i)] = panel;
    }
    parmsLayout->addStretch(1);
    ParmsScrollBox->setWidget(parms);
    ComputeParmsPanel = ParmsPanels[0];
    FBParmsPanel = ParmsPanels[1];
    AcousticParmsPanel = ParmsPanels[2];
    ConstrainedParmsPanel = ParmsPanels[3];
    StatTestPanel = ParmsPanels[4];
    RejPanel = ParmsPanels[5];
    RMDPanel = ParmsPanels[6];
    GeneralPanel = ParmsPanels[7];
    Paint(RMDPanel, RmdYellow);

    // An edit with its "Used" label (the value of the shown solution) in a row.
    auto field = [](QFormLayout* form, const char* caption, QWidget* control, const char* usedName) {
        QWidget* parent = form->parentWidget();
        if (!usedName) {
            form->addRow(QLatin1String(caption), control);
            return;
        }
        auto* row = new QHBoxLayout;
        row->addWidget(control);
        row->addWidget(UsedLabel(parent, usedName));
        row->addStretch(1);
        form->addRow(QLatin1String(caption), row);
    };
    auto number = [](QFormLayout* form, const char* name, int maxLength = 0) {
        return Edit(form->parentWidget(), name, maxLength, 80);
    };
    auto check = [](QFormLayout* form, const char* name, const char* caption) {
        QCheckBox* box = CheckBox(form->parentWidget(), name, QLatin1String(caption));
        form->addRow(box);
        return box;
    };
    QFormLayout* f = forms[0];
    field(f, "Max iterations:", number(f, "MaxIterations", 2), "MaxIterationsUsed");
    field(f, "Convergence:", number(f, "Convergence"), "ConvergenceUsed");
    check(f, "ForceUV", "Force UV to unity");
    field(f, "Min data value:", number(f, "MinPickTime"), "MinPickTimeUsed");
    field(f, "Max data value:", number(f, "MaxPickTime"), "MaxPickTimeUsed");
    f = forms[1];
    field(f, "Observation SD:", number(f, "DefaultFBSD"), "FBSDUsed");
    field(f, "Polynomial order:", number(f, "PolyOrder", 1), "PolyOrderUsed");
    check(f, "SlopeRange", "Picks are slope range");
    f = forms[2];
    field(f, "Rng/USBL SD:", number(f, "DefaultAcousticSD"), "AcousticSDUsed");
    field(f, "Rng/USBL Scale:", number(f, "AcousticScale"), nullptr);
    field(f, "Bearing SD:", number(f, "DefaultBearingSD"), "BearingSDUsed");
    field(f, "Turnaround Time:", number(f, "TaT"), "TaTUsed");
    field(f, "Transponder depth:", number(f, "CableDepth"), nullptr);
    check(f, "ComputeCableDepth", "Compute transponder depths");
    check(f, "UsePingerDepth", "Use fixed pinger depth");
    field(f, "Pinger depth:", number(f, "PingerDepth"), nullptr);
    check(f, "SolveScale", "Solve scale");
    check(f, "SolveCO", "Solve C-O");
    f = forms[3];
    field(f, "Observation SD:", number(f, "ConstrainedSD"), "ConstrainedSDUsed");
    f = forms[4];
    {
        QWidget* panel = f->parentWidget();
        auto* tests = new QHBoxLayout;
        STNone = Named<QRadioButton>(panel, "STNone");
        STNone->setText(QStringLiteral("None"));
        STReject = Named<QRadioButton>(panel, "STReject");
        STReject->setText(QStringLiteral("Auto reject"));
        STWeight = Named<QRadioButton>(panel, "STWeight");
        STWeight->setText(QStringLiteral("Auto weight"));
        tests->addWidget(STNone);
        tests->addWidget(STReject);
        tests->addWidget(STWeight);
        QLabel* testUsed = UsedLabel(panel, "StatTestUsed");
        // Room for the widest test name it shows, so the settings column is made wide enough.
        for (const char* shown : {"None", "Auto Rej", "Auto Wt"})
            testUsed->setMinimumWidth(
                std::max(testUsed->minimumWidth(), testUsed->fontMetrics().horizontalAdvance(QLatin1String(shown)) + 4));
        tests->addWidget(testUsed);
        f->addRow(tests);
        ConfidenceList = Named<QComboBox>(panel, "ConfidenceList");
        PowerList = Named<QComboBox>(panel, "PowerList");
        field(f, "Confidence (%):", ConfidenceList, "ConfidenceUsed");
        field(f, "Power (%):", PowerList, "PowerUsed");
        auto* critical = new QHBoxLayout;
        CriticalVal = Named<QLabel>(panel, "CriticalVal");
        critical->addWidget(CriticalVal);
        critical->addWidget(UsedLabel(panel, "CriticalValUsed"));
        critical->addStretch(1);
        f->addRow(QStringLiteral("Critical value:"), critical);
    }
    f = forms[5];
    field(f, "Max delta position:", number(f, "MaxDeltaPos"), "MaxDeltaPosUsed");
    field(f, "Max SMA:", number(f, "MaxSMA"), "MaxSMAUsed");
    field(f, "Max ext. reliability:", number(f, "MaxExtrel"), "MaxExtrelUsed");
    field(f, "Max unit variance:", number(f, "MaxUV"), "MaxUVUsed");
    field(f, "Max ellipse flattening:", number(f, "MaxEllipseFlat"), "MaxEllipseUsed");
    field(f, "Min DoF", number(f, "MinDoF"), "MinDoFUsed");
    f = forms[6];
    RMDEnable = check(f, "RMDEnable", "Enable RMD");
    field(f, "Win length (obs):", number(f, "RMDWinLen"), "RMDWinLenUsed");
    field(f, "Win increment (obs):", number(f, "RMDWinInc"), "RMDWinIncUsed");
    field(f, "Radial diff. threshold:", number(f, "RMDdRThreshold"), "RMDdRThresholdUsed");
    field(f, "Threshold length (obs):", number(f, "RMDdRThresholdLen"), "RMDdRThresholdLenUsed");
    field(f, "Max % failures allowed:", number(f, "RMDMaxFailures"), "RMDMaxFailuresUsed");
    f = forms[7];
    field(f, "Max transponder sep", number(f, "RxInt"), "MaxRxIntUsed");
    check(f, "SuppressErrorMessages", "Suppress error messages");

    for (const char* level : {"85", "90", "95", "98", "99", "99.5", "99.9"})
        ConfidenceList->addItem(QLatin1String(level));
    for (const char* level : {"1", "5", "10", "15", "20"})
        PowerList->addItem(QLatin1String(level));

    ParmsScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FitSettingsWidth();
    // Rows shown, hidden or restyled later may need more room.
    parms->installEventFilter(this);
    pageLayout->addWidget(ParmsScrollBox);
    transponders_->BuildResultsAndList(*OptionsPage, *pageLayout);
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
    filePages_->ClearLists();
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
    recentMenu = new Gui::RecentMenuMediator(Find<QMenu>("MainMenuFileRecentProjects"), this, 10);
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
    if (!project_->LockProject(projectPath)) {
        projectPath.clear();
        rmdPath.clear();
    }
    debugLogPath.clear();

    show();
    project_->OpenProject();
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

void TFBMain::DBFolderCheckBoxClick()
{
    // Taken at once: a data folder chosen next must carry the database folder along.
    mainParms.Db_Folder_Is_File_Folder = DBFolderCheckBox->isChecked();
    DBFolderPanel->setVisible(!DBFolderCheckBox->isChecked());
    if (DBFolderCheckBox->isChecked())
        DBFolder->setText(QString::fromStdString(ControlRows::DbFolderOfFileFolder(Find<QLineEdit>("XFolder")->text().toStdString())));
    modified = true;
}

void TFBMain::DBFolderChange()
{
    mainParms.Db_Folder = Gui::GetControlText(DBFolder);
}

void TFBMain::ParmChange()
{
    const bool polynomial = Gui::GetControlInt(InterpModel, 0) > 2;
    InterpPolyOrder->setVisible(polynomial);
    if (auto* label = qobject_cast<QWidget*>(InterpPolyOrder->property("label").value<QObject*>()))
        label->setVisible(polynomial);
    modified = true;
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

void TFBMain::FitSettingsWidth()
{
    // The settings scroll up and down only: wide enough for the widest row beside the bar.
    ParmsScrollBox->setMinimumWidth(std::max(330, ParmsScrollBox->widget()->minimumSizeHint().width() +
                                                      ParmsScrollBox->verticalScrollBar()->sizeHint().width() +
                                                      2 * ParmsScrollBox->frameWidth()));
}

bool TFBMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && ParmsScrollBox && watched == ParmsScrollBox->widget())
        FitSettingsWidth();
    return QMainWindow::eventFilter(watched, event);
}

bool TFBMain::RefusedWhileComputing(const std::string& command)
{
    return compute_->RefusedWhileComputing(command);
}

void TFBMain::OpenParameterPanel(int panel)
{
    if (panel < 0 || panel >= static_cast<int>(ParmsButtons.size()))
        return;
    PageControl->setCurrentWidget(OptionsPage);
    QPushButton* button = ParmsButtons[static_cast<std::size_t>(panel)];
    button->setChecked(true);
    ParmsBtnClick(button);
    ParmsScrollBox->ensureWidgetVisible(button);
    ParmsScrollBox->ensureWidgetVisible(ParmsPanels[static_cast<std::size_t>(panel)]);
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

void TFBMain::StoreFilePageSettings(tessor_parms_struct& parms)
{
    filePages_->StorePageSettings(parms);
}

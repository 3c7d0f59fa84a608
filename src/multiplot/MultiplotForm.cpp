#include "multiplot/MultiplotForm.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <filesystem>

#include "framework/app/Messageservice.h"
#include "framework/gui/Guimediators.h"
#include "framework/gui/Winplacement.h"
#include "framework/utils/Stringutils.h"
#include "multiplot/Multiplotplothost.h"
#include "multiplot/Multiplotseries.h"
#include "plot/Multiplotparms.h"
#include "plot/Palettefile.h"
#include "plot/PlotLegendForm.h"
#include "plot/PrintPlotForm.h"

namespace {

const char* const ColourMenuNames[6] = {"Background", "Grid", "Cursor", "Nominal", "Interpolation", "Edit"};

QFrame* MakePanel(QWidget* parent, const char* name, QFrame::Shadow shadow = QFrame::Raised)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | shadow);
    return panel;
}

QToolButton* MakeButton(QWidget* parent, QHBoxLayout* row, const char* name, const char* hint, const char* caption,
                        int tag = -1)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setText(caption);
    button->setAutoRaise(false);
    button->setFixedSize(25, 25);
    button->setFocusPolicy(Qt::NoFocus);
    if (tag >= 0)
        button->setProperty("Tag", tag);
    row->addWidget(button);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

// The round swatch of the reference series' colour.
class TActiveColour : public QWidget {
public:
    explicit TActiveColour(QWidget* parent) : QWidget(parent) { setFixedSize(10, 10); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawEllipse(rect());
    }
};

ScreenWorkArea PrimaryWorkArea()
{
    ScreenWorkArea area;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        area = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    }
    return area;
}

}  // namespace

TMultiplot::TMultiplot(QWidget* owner) : QMainWindow(owner, Qt::Window)
{
    setObjectName("Multiplot");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Multiplot");
    QFont font("Tahoma");
    font.setPixelSize(11);
    setFont(font);
    CreateComponents();
    CreateMenus();
    CreatePlotHost();
    ConnectControls();
    ConnectMouse();
    ConnectExport();
    resize(1065, 490 + menuBar()->sizeHint().height());
    // The hidden Group buttons keep no room.
    SeriesApplyPanel->setFixedWidth(49);
    ScaleBox->setFixedWidth(365);
    ScaleApplyPanel->setFixedWidth(92);
}

void TMultiplot::CreateComponents()
{
    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName("Splitter");
    Splitter->setHandleWidth(3);
    Splitter->setChildrenCollapsible(false);
    setCentralWidget(Splitter);

    MainPanel = new QWidget(Splitter);
    MainPanel->setObjectName("MainPanel");
    auto* mainLayout = new QVBoxLayout(MainPanel);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    AuxPanel = MakePanel(Splitter, "AuxPanel");
    Splitter->addWidget(MainPanel);
    Splitter->addWidget(AuxPanel);
    Splitter->setStretchFactor(0, 1);
    AuxPanel->hide();

    // Tool bar: four button groups.
    ToolBox = MakePanel(MainPanel, "ToolBox");
    ToolBox->setFixedHeight(33);
    auto* toolLayout = new QHBoxLayout(ToolBox);
    toolLayout->setContentsMargins(2, 1, 2, 1);
    toolLayout->setSpacing(2);
    auto group = [&](const char* name, int width) {
        QFrame* panel = MakePanel(ToolBox, name, QFrame::Sunken);
        panel->setMinimumWidth(width);
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(2, 1, 2, 1);
        row->setSpacing(1);
        toolLayout->addWidget(panel);
        return std::pair{panel, row};
    };
    auto [utility, utilityRow] = group("UtilityPanel", 58);
    UtilityPanel = utility;
    CloseBtn = MakeButton(UtilityPanel, utilityRow, "CloseBtn", "Exit", "X");
    PrintBtn = MakeButton(UtilityPanel, utilityRow, "PrintBtn", "Print Highlighted Plot", "P");

    auto [zoom, zoomRow] = group("Panel4", 315);
    Panel4 = zoom;
    ZoomInBtn = MakeButton(Panel4, zoomRow, "ZoomInBtn", "Zoom In", "+");
    ZoomOutBtn = MakeButton(Panel4, zoomRow, "ZoomOutBtn", "Zoom Out", "-");
    ZoomOutBtn->setEnabled(false);
    ZoomOriginalBtn = MakeButton(Panel4, zoomRow, "ZoomOriginalBtn", "Zoom Original", "=");
    ZoomOriginalBtn->setEnabled(false);
    ZoomWindowBtn = MakeButton(Panel4, zoomRow, "ZoomWindowBtn", "Enable Zoom Window", "[]");
    ZoomWindowBtn->setCheckable(true);
    ZoomInYBtn = MakeButton(Panel4, zoomRow, "ZoomInYBtn", "Zoom In Y", "Y+", 0);
    ZoomOutYBtn = MakeButton(Panel4, zoomRow, "ZoomOutYBtn", "Zoom Out Y", "Y-", 1);
    ZoomInXBtn = MakeButton(Panel4, zoomRow, "ZoomInXBtn", "Zoom In X", "X+", 2);
    ZoomOutXBtn = MakeButton(Panel4, zoomRow, "ZoomOutXBtn", "Zoom Out X", "X-", 3);
    BitBtn1 = MakeButton(Panel4, zoomRow, "BitBtn1", "Pan Up", "^", 4);
    BitBtn2 = MakeButton(Panel4, zoomRow, "BitBtn2", "Pan Down", "v", 5);
    LeftBtn = MakeButton(Panel4, zoomRow, "LeftBtn", "Pan Left", "<", 6);
    RightBtn = MakeButton(Panel4, zoomRow, "RightBtn", "Pan Right", ">", 7);
    zoomRow->addStretch(1);

    auto [page, pageRow] = group("Panel3", 109);
    Panel3 = page;
    UpBtn = MakeButton(Panel3, pageRow, "UpBtn", "Plot Up", "\u2191");
    UpBtn->setEnabled(false);
    DownBtn = MakeButton(Panel3, pageRow, "DownBtn", "Plot Down", "\u2193");
    PageUpBtn = MakeButton(Panel3, pageRow, "PageUpBtn", "Page Up", "\u21D1");
    PageUpBtn->setEnabled(false);
    PageDownBtn = MakeButton(Panel3, pageRow, "PageDownBtn", "Page Down", "\u21D3");

    auto [display, displayRow] = group("Panel1", 288);
    Panel1 = display;
    Shot_TimeBtn = MakeButton(Panel1, displayRow, "Shot_TimeBtn", "X=Time", "T");
    Shot_TimeBtn->setCheckable(true);
    DeltaBtn = MakeButton(Panel1, displayRow, "DeltaBtn", "Delta", "D");
    ROCBtn = MakeButton(Panel1, displayRow, "ROCBtn", "Rate of Change", "R");
    AccBtn = MakeButton(Panel1, displayRow, "AccBtn", "Acceleration", "A");
    QFont italic = AccBtn->font();
    italic.setItalic(true);
    AccBtn->setFont(italic);
    PolyDeltaBtn = MakeButton(Panel1, displayRow, "PolyDeltaBtn", "Polynomial Delta", "5");
    for (QToolButton* button : {DeltaBtn, ROCBtn, AccBtn, PolyDeltaBtn})
        button->setCheckable(true);
    DPolyOrderUpDown = new QSpinBox(Panel1);
    DPolyOrderUpDown->setObjectName("DPolyOrderUpDown");
    DPolyOrderUpDown->setRange(1, 25);
    DPolyOrderUpDown->setValue(5);
    DPolyOrderUpDown->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    DPolyOrderUpDown->setFixedSize(36, 25);
    DPolyOrderUpDown->setToolTip("Polynomial order");
    DPolyOrderUpDown->setFocusPolicy(Qt::ClickFocus);
    displayRow->addWidget(DPolyOrderUpDown);
    DeltaABBtn = MakeButton(Panel1, displayRow, "DeltaABBtn", "Comparison", "C");
    OverlayBtn = MakeButton(Panel1, displayRow, "OverlayBtn", "Overlay", "O");
    PlotPointsBtn = MakeButton(Panel1, displayRow, "PlotPointsBtn", "Plot Points", ".");
    PlotPointsBtn->setCheckable(true);
    NominalBtn = MakeButton(Panel1, displayRow, "NominalBtn", "Plot Nominal", "N");
    NominalBtn->setCheckable(true);
    ViewListBtn = MakeButton(Panel1, displayRow, "ViewListBtn", "List", "L");
    ViewListBtn->setCheckable(true);
    toolLayout->addStretch(1);
    mainLayout->addWidget(ToolBox);

    // Ordinates and plots.
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    OrdinatePanel = new QFrame(MainPanel);
    OrdinatePanel->setObjectName("OrdinatePanel");
    OrdinatePanel->setFixedWidth(65);
    middle->addWidget(OrdinatePanel);
    PlotBox = new QScrollArea(MainPanel);
    PlotBox->setObjectName("PlotBox");
    PlotBox->setFrameShape(QFrame::NoFrame);
    PlotBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PlotBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    PlotBox->setWidgetResizable(false);
    PlotBox->setCursor(Qt::CrossCursor);
    // The plots take the keys (paging) unless an edit or list has been clicked.
    PlotBox->setFocusPolicy(Qt::StrongFocus);
    PlotBox->setAutoFillBackground(true);
    PlotCanvas = new QWidget;
    PlotCanvas->setObjectName("PlotCanvas");
    PlotCanvas->setAutoFillBackground(true);
    PlotBox->setWidget(PlotCanvas);
    middle->addWidget(PlotBox, 1);
    mainLayout->addLayout(middle, 1);

    // Read-outs, series and scale boxes.
    Info = new QScrollArea(MainPanel);
    Info->setObjectName("Info");
    Info->setFrameShape(QFrame::NoFrame);
    Info->setFixedHeight(85);
    Info->setWidgetResizable(true);
    Info->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* infoBody = new QWidget;
    infoBody->setObjectName("InfoBody");
    auto* infoLayout = new QVBoxLayout(infoBody);
    infoLayout->setContentsMargins(4, 0, 0, 0);
    infoLayout->setSpacing(0);
    auto* readouts = new QHBoxLayout;
    readouts->setSpacing(4);
    auto pair = [&](QLabel*& caption, const char* captionName, const char* text, QLabel*& value,
                    const char* valueName, int width) {
        caption = MakeLabel(infoBody, captionName, text);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value = MakeLabel(infoBody, valueName, "");
        value->setMinimumWidth(width);
        readouts->addWidget(caption);
        readouts->addWidget(value);
    };
    pair(PlotNameLabel, "PlotNameLabel", "Plot:", PlotLabel, "PlotLabel", 168);
    PlotLabel->setWordWrap(true);
    PlotLabel->setFixedSize(168, 30);
    auto* activeColour = new TActiveColour(infoBody);
    activeColour->setObjectName("ActiveColour");
    ActiveColour = activeColour;
    readouts->addWidget(ActiveColour);
    pair(SeriesNameLabel, "SeriesNameLabel", "Series:", SeriesType, "SeriesType", 60);
    SeriesType->setMaximumWidth(87);
    pair(XLabel, "XLabel", "SP:", Xcoord, "Xcoord", 60);
    pair(TimeLabel, "TimeLabel", "Time:", TimeValue, "TimeValue", 110);
    TimeLabel->hide();
    TimeValue->hide();
    pair(YLabel, "YLabel", "Value:", Ycoord, "Ycoord", 70);
    pair(MeanLabel, "MeanLabel", "Mean:", Mean, "Mean", 70);
    pair(StdevLabel, "StdevLabel", "Stdev:", Stdev, "Stdev", 70);
    pair(Label0, "Label0", "", Info0, "Info0", 60);
    pair(NumObsLabel, "NumObsLabel", "No. Obs:", InfoNumObs, "InfoNumObs", 40);
    pair(Label5, "Label5", "Point:", Info5, "Info5", 40);
    readouts->addStretch(1);
    infoLayout->addLayout(readouts, 1);

    BottomPanel = new QFrame(infoBody);
    BottomPanel->setObjectName("BottomPanel");
    BottomPanel->setFixedHeight(48);
    auto* bottomLayout = new QHBoxLayout(BottomPanel);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    SeriesBox = new QGroupBox("Series", BottomPanel);
    SeriesBox->setObjectName("SeriesBox");
    // The series boxes share this width; it stays fixed so their places hold.
    SeriesBox->setFixedWidth(670);
    SeriesApplyPanel = new QFrame(SeriesBox);
    SeriesApplyPanel->setObjectName("SeriesApplyPanel");
    auto* seriesApply = new QHBoxLayout(SeriesApplyPanel);
    seriesApply->setContentsMargins(2, 0, 2, 0);
    ApplySeriesAllBtn = new QPushButton("All", SeriesApplyPanel);
    ApplySeriesAllBtn->setObjectName("ApplySeriesAllBtn");
    ApplySeriesAllBtn->setToolTip("Apply to all plots");
    ApplySeriesGroupBtn = new QPushButton("Group", SeriesApplyPanel);
    ApplySeriesGroupBtn->setObjectName("ApplySeriesGroupBtn");
    ApplySeriesGroupBtn->setToolTip("Apply to group");
    ApplySeriesGroupBtn->hide();
    seriesApply->addWidget(ApplySeriesAllBtn);
    SeriesApplyPanel->setGeometry(670 - 49 - 2, 14, 49, 30);
    bottomLayout->addWidget(SeriesBox);
    bottomLayout->addStretch(1);

    ScaleBox = new QGroupBox("Scale", BottomPanel);
    ScaleBox->setObjectName("ScaleBox");
    auto* scaleLayout = new QHBoxLayout(ScaleBox);
    scaleLayout->setContentsMargins(4, 0, 2, 2);
    scaleLayout->setSpacing(2);
    ScaleByPanel = new QFrame(ScaleBox);
    ScaleByPanel->setObjectName("ScaleByPanel");
    auto* scaleByLayout = new QHBoxLayout(ScaleByPanel);
    scaleByLayout->setContentsMargins(0, 0, 0, 0);
    ScaleBy = new QComboBox(ScaleByPanel);
    ScaleBy->setObjectName("ScaleBy");
    ScaleBy->setEditable(false);
    ScaleBy->setMinimumWidth(110);
    scaleByLayout->addWidget(ScaleBy);
    scaleLayout->addWidget(ScaleByPanel);
    ScaleValuePanel = new QFrame(ScaleBox);
    ScaleValuePanel->setObjectName("ScaleValuePanel");
    auto* valueLayout = new QHBoxLayout(ScaleValuePanel);
    valueLayout->setContentsMargins(0, 0, 0, 0);
    valueLayout->setSpacing(2);
    ScaleByValueLabel = MakeLabel(ScaleValuePanel, "ScaleByValueLabel", "\u00B1");
    ScaleByValue = new QLineEdit("10", ScaleValuePanel);
    ScaleByValue->setObjectName("ScaleByValue");
    ScaleByValue->setFixedWidth(60);
    valueLayout->addWidget(ScaleByValueLabel);
    valueLayout->addWidget(ScaleByValue);
    ScaleMaxMinPanel = new QFrame(ScaleValuePanel);
    ScaleMaxMinPanel->setObjectName("ScaleMaxMinPanel");
    auto* minMaxLayout = new QHBoxLayout(ScaleMaxMinPanel);
    minMaxLayout->setContentsMargins(0, 0, 0, 0);
    minMaxLayout->setSpacing(2);
    ScaleMinLabel = MakeLabel(ScaleMaxMinPanel, "ScaleMinLabel", "Min:");
    ScaleMin = new QLineEdit("0", ScaleMaxMinPanel);
    ScaleMin->setObjectName("ScaleMin");
    ScaleMin->setFixedWidth(50);
    ScaleMaxLabel = MakeLabel(ScaleMaxMinPanel, "ScaleMaxLabel", "Max:");
    ScaleMax = new QLineEdit("0", ScaleMaxMinPanel);
    ScaleMax->setObjectName("ScaleMax");
    ScaleMax->setFixedWidth(50);
    for (QWidget* w : {static_cast<QWidget*>(ScaleMinLabel), static_cast<QWidget*>(ScaleMin),
                       static_cast<QWidget*>(ScaleMaxLabel), static_cast<QWidget*>(ScaleMax)})
        minMaxLayout->addWidget(w);
    valueLayout->addWidget(ScaleMaxMinPanel);
    ScaleMaxMinPanel->hide();
    ScaleValuePanel->hide();
    scaleLayout->addWidget(ScaleValuePanel);
    scaleLayout->addStretch(1);
    ScaleApplyPanel = new QFrame(ScaleBox);
    ScaleApplyPanel->setObjectName("ScaleApplyPanel");
    auto* scaleApply = new QHBoxLayout(ScaleApplyPanel);
    scaleApply->setContentsMargins(0, 0, 0, 0);
    scaleApply->setSpacing(2);
    ApplyScaleSelectedBtn = new QPushButton("Select", ScaleApplyPanel);
    ApplyScaleSelectedBtn->setObjectName("ApplyScaleSelectedBtn");
    ApplyScaleSelectedBtn->setToolTip("Apply to selected plot");
    ApplyScaleAllBtn = new QPushButton("All", ScaleApplyPanel);
    ApplyScaleAllBtn->setObjectName("ApplyScaleAllBtn");
    ApplyScaleAllBtn->setToolTip("Apply to all plots");
    ApplyScaleGroupBtn = new QPushButton("Group", ScaleApplyPanel);
    ApplyScaleGroupBtn->setObjectName("ApplyScaleGroupBtn");
    ApplyScaleGroupBtn->setToolTip("Apply to group");
    ApplyScaleGroupBtn->hide();
    for (QPushButton* b : {ApplyScaleSelectedBtn, ApplyScaleAllBtn}) {
        b->setFixedWidth(44);
        scaleApply->addWidget(b);
    }
    scaleLayout->addWidget(ScaleApplyPanel);
    bottomLayout->addWidget(ScaleBox);
    infoLayout->addWidget(BottomPanel);
    Info->setWidget(infoBody);
    mainLayout->addWidget(Info);

    Clock = new QTimer(this);
    Clock->setObjectName("Clock");
    Clock->setInterval(1);
    Clock->setSingleShot(true);
    ZoomTimer = new QTimer(this);
    ZoomTimer->setObjectName("ZoomTimer");
    ZoomTimer->setInterval(10);

    connect(CloseBtn, &QToolButton::clicked, this, [this] { MainMenuFileExitClick(); });
    connect(UpBtn, &QToolButton::clicked, this, [this] { UpBtnClick(); });
    connect(DownBtn, &QToolButton::clicked, this, [this] { DownBtnClick(); });
    connect(PageUpBtn, &QToolButton::clicked, this, [this] { PageUpBtnClick(); });
    connect(PageDownBtn, &QToolButton::clicked, this, [this] { PageDownBtnClick(); });
    connect(ViewListBtn, &QToolButton::clicked, this, [this] { ViewListBtnClick(); });
    connect(Clock, &QTimer::timeout, this, [this] { ClockTimer(); });
}

void TMultiplot::CreateMenus()
{
    auto item = [this](QMenu* menu, const char* name, const char* caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        return action;
    };
    auto check = [](QAction* action, bool checked) {
        action->setCheckable(true);
        action->setChecked(checked);
        return action;
    };
    MainMenuFileMenu = menuBar()->addMenu("&File");
    MainMenuFileMenu->setObjectName("MainMenuFileMenu");
    MainMenuFilePrintCurrent = item(MainMenuFileMenu, "MainMenuFilePrintCurrent", "Print &Current");
    MainMenuFilePrint = item(MainMenuFileMenu, "MainMenuFilePrint", "&Print");
    MainMenuFilePrinterSetup = item(MainMenuFileMenu, "MainMenuFilePrinterSetup", "Printer &Setup");
    MainMenuFileMenu->addSeparator();
    MainMenuFileSavePlotBitmap = item(MainMenuFileMenu, "MainMenuFileSavePlotBitmap", "Save Selected Plot &Bitmap");
    MainMenuFileSaveFormBitmap = item(MainMenuFileMenu, "MainMenuFileSaveFormBitmap", "Save &Form Bitmap");
    MainMenuFileSavePlotstoCSV = item(MainMenuFileMenu, "MainMenuFileSavePlotstoCSV", "Save Plot Data to CSV File");
    MainMenuFileMenu->addSeparator();
    MainMenuFileExit = item(MainMenuFileMenu, "MainMenuFileExit", "E&xit");

    MainMenuViewMenu = menuBar()->addMenu("&View");
    MainMenuViewMenu->setObjectName("MainMenuViewMenu");
    MainMenuViewZoomFactor = item(MainMenuViewMenu, "MainMenuViewZoomFactor", "Zoom &Factor");
    MainMenuViewMenu->addSeparator();
    MainMenuViewGridLines = check(item(MainMenuViewMenu, "MainMenuViewGridLines", "&Grid Lines"), true);
    MainMenuViewCursor = MainMenuViewMenu->addMenu("C&ursor");
    MainMenuViewCursor->setObjectName("MainMenuViewCursor");
    MainMenuViewCursorHorizontal = check(item(MainMenuViewCursor, "MainMenuViewCursorHorizontal", "&Horizontal"), false);
    MainMenuViewCursorVertical = check(item(MainMenuViewCursor, "MainMenuViewCursorVertical", "&Vertical"), true);
    MainMenuViewPlotsPerScreen = MainMenuViewMenu->addMenu("&Plots per Screen");
    MainMenuViewPlotsPerScreen->setObjectName("MainMenuViewPlotsPerScreen");
    auto* perScreen = new QActionGroup(this);
    perScreen->setExclusive(true);
    for (int n = 1; n <= 10; ++n) {
        const std::string name = "N" + std::to_string(n) + "1";
        QAction* action = item(MainMenuViewPlotsPerScreen, name.c_str(), std::to_string(n).c_str());
        action->setCheckable(true);
        action->setData(n);
        perScreen->addAction(action);
        PlotsPerScreenItems[static_cast<std::size_t>(n - 1)] = action;
        connect(action, &QAction::triggered, this, [this, action] { MainMenuViewPlotsPerScreenClick(action); });
    }
    MainMenuViewColour = MainMenuViewMenu->addMenu("&Colour");
    MainMenuViewColour->setObjectName("MainMenuViewColour");
    MainMenuViewPlotNames = check(item(MainMenuViewMenu, "MainMenuViewPlotNames", "Plot Names"), true);
    MainMenuViewMarkers = check(item(MainMenuViewMenu, "MainMenuViewMarkers", "Markers"), true);
    MainMenuViewMenu->addSeparator();
    MainMenuViewList = item(MainMenuViewMenu, "MainMenuViewList", "&List");
    MainMenuViewLayoutSeparator = MainMenuViewMenu->addSeparator();
    MainMenuViewLayoutSeparator->setVisible(false);
    MainMenuViewLayoutHorizontal =
        check(item(MainMenuViewMenu, "MainMenuViewLayoutHorizontal", "Layout Horizontal"), false);
    MainMenuViewLayoutHorizontal->setVisible(false);

    MainMenuOptionsMenu = menuBar()->addMenu("&Options");
    MainMenuOptionsMenu->setObjectName("MainMenuOptionsMenu");
    MainMenuOptionsLoadPalette = item(MainMenuOptionsMenu, "MainMenuOptionsLoadPalette", "&Load Palette");
    MainMenuOptionsSavePalette = item(MainMenuOptionsMenu, "MainMenuOptionsSavePalette", "&Save Palette");
    MainMenuOptionsHotkeys = MainMenuOptionsMenu->addMenu("&Hotkeys");
    MainMenuOptionsHotkeys->setObjectName("MainMenuOptionsHotkeys");
    MainMenuOptionsHotkeys->menuAction()->setVisible(false);
    const char* hotkeyNames[4] = {"MainMenuOptionsHotkeysDeleteAbove", "MainMenuOptionsHotkeysDeleteBetween",
                                  "MainMenuOptionsHotkeysDeleteBelow", "MainMenuOptionsHotkeysToggleObsUse"};
    const char* hotkeyCaptions[4] = {"Delete &Above", "Delete Be&tween", "Delete &Below", "Toggle Obs &Use"};
    for (int t = 0; t < 4; ++t) {
        HotkeyItems[static_cast<std::size_t>(t)] = item(MainMenuOptionsHotkeys, hotkeyNames[t], hotkeyCaptions[t]);
        HotkeyItems[static_cast<std::size_t>(t)]->setData(t);
    }
    MainMenuOptionsMouseWheel = MainMenuOptionsMenu->addMenu("Mouse Wheel");
    MainMenuOptionsMouseWheel->setObjectName("MainMenuOptionsMouseWheel");
    auto* wheel = new QActionGroup(this);
    MainMenuOptionsMouseWheelPlotUpDown =
        check(item(MainMenuOptionsMouseWheel, "MainMenuOptionsMouseWheelPlotUpDown", "Plot Up/Down"), false);
    MainMenuOptionsMouseWheelPageUpDown =
        check(item(MainMenuOptionsMouseWheel, "MainMenuOptionsMouseWheelPageUpDown", "Page Up/Down"), true);
    wheel->addAction(MainMenuOptionsMouseWheelPlotUpDown);
    wheel->addAction(MainMenuOptionsMouseWheelPageUpDown);

    QCPopupMenu = new QMenu(this);
    QCPopupMenu->setObjectName("QCPopupMenu");
    QCPopupTitle = item(QCPopupMenu, "QCPopupTitle", "");
    QCPopupTitle->setEnabled(false);
    QCPopupTitle->setVisible(false);
    Table1 = item(QCPopupMenu, "Table1", "Table");
    QCPopupMenu->addSeparator();
    OverlayKey1 = item(QCPopupMenu, "OverlayKey1", "Overlay Key");
    PlotZoomOut1 = item(QCPopupMenu, "PlotZoomOut1", "Zoom Out");
    Reset1 = item(QCPopupMenu, "Reset1", "Reset");

    connect(MainMenuFileExit, &QAction::triggered, this, [this] { MainMenuFileExitClick(); });
    connect(MainMenuViewList, &QAction::triggered, this, [this] { MainMenuViewListClick(); });
}

void TMultiplot::CreateDialogs()
{
    // Made on first use: Qt's own dialogs are costly to build and most windows never open them.
    if (ColorDialog != nullptr)
        return;
    ColorDialog = new QColorDialog(this);
    ColorDialog->setObjectName("ColorDialog");
    ColorDialog->setOption(QColorDialog::DontUseNativeDialog);
    auto fileDialog = [this](const char* name, const char* title, const char* filter, QFileDialog::AcceptMode mode) {
        auto* dialog = new QFileDialog(this, title);
        dialog->setObjectName(name);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(mode);
        dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog->setNameFilter(filter);
        return dialog;
    };
    SaveDialog = fileDialog("SaveDialog", "Save Palette", "Palette files (*.pal)", QFileDialog::AcceptSave);
    SaveDialog->setDefaultSuffix("pal");
    OpenDialog = fileDialog("OpenDialog", "Load Palette", "Palette files (*.pal)", QFileDialog::AcceptOpen);
    OpenDialog->setDefaultSuffix("pal");
    SaveBitmapDialog =
        fileDialog("SaveBitmapDialog", "Save Active Plot", "Windows Bitmap (*.bmp)", QFileDialog::AcceptSave);
    SaveBitmapDialog->setDefaultSuffix("bmp");
}

TMultiplot::~TMultiplot()
{
    if (built_) {
        // 1: the placement; a minimised or maximised window keeps the bounds of its last resize.
        Model.Parms.Window.State = WindowStateValue();
        if (Model.Parms.Window.State == 0)
            StorePlacement();
        // 2-3: the list window and the view settings.
        const bool listShowing = !ListWindow.isNull();
        if (listShowing) {
            Gui::ReadFromForm(Model.Parms.PlotListWindow, *ListWindow);
            Model.Parms.PlotListWindow.State = 0;
            Model.Parms.PlotListWindow.Visible = ListWindow->isVisible();
            ListWindow->close();
        }
        Model.Parms.NumVizPlots = Model.PlotsPerScreen;
        Model.Parms.DPolyOrder = DPolyOrderUpDown->value();
        Model.Parms.ListShowing = listShowing;
        // 4: the settings file.
        MultiplotParmsFile::Write(Model.Parms);
    }
    // 5-6: the plot records; the sample arrays free themselves with their last holder.
    Model.Data.Plots.clear();
    Model.Arrays.reset();
    // 7-8: the creator's counter and flag.
    if (Model.OpenCount)
        --*Model.OpenCount;
    if (ShownFlag)
        *ShownFlag = false;
}

std::int32_t TMultiplot::WindowStateValue() const
{
    if (windowState() & Qt::WindowMinimized)
        return 1;
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return 2;
    return 0;
}

void TMultiplot::StorePlacement()
{
    Model.Parms.Window.Top = y();
    Model.Parms.Window.Left = x();
    Model.Parms.Window.Height = height();
    Model.Parms.Window.Width = width();
}

bool TMultiplot::Build(const multiplot_parms_struct& record)
{
    const std::string problem = Model.Load(record);
    if (!problem.empty()) {
        App::ShowErrorMessage(problem);
        return false;
    }
    TWaitCursor wait;
    Building = true;
    const multiplot_parms_struct& parms = Model.Parms;
    setWindowTitle(QString::fromStdString(parms.Title));
    XLabel->setText(QString::fromStdString(parms.XLabelText));
    TimeLabel->setVisible(parms.ShowTime);
    TimeValue->setVisible(parms.ShowTime);
    Plots.assign(static_cast<std::size_t>(Model.PlotCount), nullptr);

    Model.ReadSettings(PrimaryWorkArea());
    if (parms.Window.State == 2)
        setWindowState(Qt::WindowMaximized);
    DPolyOrderUpDown->setValue(parms.DPolyOrder);
    PrintWindow = new TPrintPlot(this);
    LegendShown = false;
    SavePath.clear();
    LeftMargin = 15;
    BottomMargin = SinglePlot::ScreenBottomMargin();
    RightMargin = 20;
    TopMargin = MainMenuViewPlotNames->isChecked() ? 20 : 9;
    ZoomFactor = 2.0;
    Zoomed = false;
    MaxPlotWidth = Model.MaxPlotWidth();
    if (centralWidget()->layout() != nullptr)
        centralWidget()->layout()->activate();
    MainPanel->layout()->activate();
    FullPlotWidth = PlotWidth = PlotBox->width() - 5;
    Model.StartPage();
    PlotsPerScreenItems[static_cast<std::size_t>(Model.PlotsPerScreen - 1)]->setChecked(true);
    PlotHeight = MultiplotLayout::PlotHeight(PlotBox->height(), Model.PlotsPerScreen, false);
    MousePlot = 0;

    for (QWidget* box : {static_cast<QWidget*>(PlotBox), PlotCanvas}) {
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, QColor(Qt::black));
        box->setPalette(palette);
    }
    CreateSeriesControls();

    if (!parms.PaletteFile.empty()) {
        if (std::filesystem::exists(parms.PaletteFile))
            ReadPalette(parms.PaletteFile);
        else
            WritePalette(parms.PaletteFile);
    }

    for (const std::string& name : Model.Data.SeriesNames)
        ScaleBy->addItem(QString::fromStdString(name));
    ScaleBy->setCurrentIndex(0);
    ScaleBy->addItems({"Fit", "Min/max value", "Mean \u00B1 value"});
    ScaleBy->setCurrentIndex(Model.SeriesCount);
    if (!Model.Arrays->NominalValues.empty()) {
        ScaleBy->addItem("Nominal \u00B1 value");
        NominalBtn->setEnabled(true);
    } else if (!Model.PlotSpecs.empty()) {
        NominalBtn->setChecked(true);
        NominalBtn->setEnabled(true);
        NominalBtn->setToolTip("Plot Spec");
    } else {
        NominalBtn->setChecked(false);
        NominalBtn->setEnabled(false);
    }

    if (Model.Parms.Window.State != 2) {
        move(Model.Parms.Window.Left, Model.Parms.Window.Top);
        resize(Model.Parms.Window.Width, Model.Parms.Window.Height);
        // The placement counts the client area: its frame must fit too.
        Gui::KeepInsideScreen(*this);
    }

    Model.LoadAttributes();
    built_ = true;
    return true;
}

void TMultiplot::CreateSeriesControls()
{
    SeriesBox->setVisible(Model.SeriesCount != 1);
    for (std::int32_t s = 0; s < Model.SeriesCount; ++s) {
        auto* box = new MultiplotSeriesCheckBox(this, Model.Colours[static_cast<std::size_t>(s)],
                                                Model.Data.SeriesNames[static_cast<std::size_t>(s)], s, SeriesBox);
        box->Editable = false;
        box->Selected = Model.Parms.SeriesTicked;
        box->setChecked(Model.Parms.SeriesTicked);
        box->ShowAllValues = false;
        SeriesCheckBoxes.push_back(box);
    }
    for (std::int32_t k = 0; k < Model.SeriesCount + 6; ++k) {
        const QString caption = k < Model.SeriesCount ? QString::fromStdString(Model.Data.SeriesNames[static_cast<std::size_t>(k)])
                                                : QString(ColourMenuNames[k - Model.SeriesCount]);
        QAction* action = MainMenuViewColour->addAction(caption);
        action->setObjectName(QString("ColourMenuItem%1").arg(k));
        action->setData(k);
        ColourMenuItems[static_cast<std::size_t>(k)] = action;
    }
    bool anySelected = false;
    for (std::size_t i = 0; i < Model.Parms.SeriesSelected.size() && i < SeriesCheckBoxes.size(); ++i) {
        SeriesCheckBoxes[i]->Selected = Model.Parms.SeriesSelected[i];
        anySelected = anySelected || Model.Parms.SeriesSelected[i];
    }
    if (!anySelected)
        SeriesCheckBoxes[0]->Selected = true;
}

bool TMultiplot::ReadPalette(const std::string& path)
{
    if (!ReadPaletteFile(path, Model.Colours))
        return false;
    for (std::size_t i = 0; i < SeriesCheckBoxes.size(); ++i)
        SeriesCheckBoxes[i]->SetColour(Model.Colours[i]);
    Model.Parms.PaletteFile = path;
    return true;
}

void TMultiplot::WritePalette(const std::string& path)
{
    MultiplotColourTable colours = Model.Colours;
    for (std::size_t i = 0; i < SeriesCheckBoxes.size(); ++i)
        colours[i] = SeriesCheckBoxes[i]->Colour();
    if (!WritePaletteFile(path, colours))
        return;
    Model.Colours = colours;
    Model.Parms.PaletteFile = path;
}

void TMultiplot::ShowListWindow(bool show)
{
    ViewListBtn->setChecked(show);
    if (!show) {
        if (ListWindow)
            ListWindow->close();
        return;
    }
    if (ListWindow) {
        ListWindow->raise();
        ListWindow->activateWindow();
        return;
    }
    ListWindow = new TPlotListWindow(this, this, windowTitle().toStdString());
    const win_parms_struct& place = Model.Parms.PlotListWindow;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->geometry().size() : QSize();
    if (place.FitsScreen(size.width(), size.height(), true)) {
        ListWindow->move(place.Left, place.Top);
        ListWindow->resize(place.Width, place.Height);
    } else {
        // At the window's top right, below its tool bar: clear of its menus.
        const QPoint plotsTop = PlotBox->mapTo(this, QPoint(0, 0));
        ListWindow->move(x() + std::max(0, width() - ListWindow->width()), y() + plotsTop.y());
    }
    Gui::KeepInsideScreen(*ListWindow);
    ListWindow->FillList(Model.Data.PlotNames, Model.CurrentPlot);
    // A window manager keeps the list above the plots only when the plots' window is
    // already mapped when the list maps: while the window is still being shown, the list
    // shows once the event loop runs.
    const QWindow* own = windowHandle();
    if (own && own->isExposed()) {
        ListWindow->show();
        return;
    }
    QTimer::singleShot(0, ListWindow, [list = ListWindow.data()] {
        list->show();
        list->raise();
    });
}

void TMultiplot::PlotSelected(std::int32_t index)
{
    TWaitCursor wait;
    GoToPlot(index);
}

void TMultiplot::ListClosed()
{
    ViewListBtn->setChecked(false);
    ListWindow = nullptr;
}

void TMultiplot::MainMenuViewListClick() { ShowListWindow(true); }

void TMultiplot::ViewListBtnClick() { ShowListWindow(ViewListBtn->isChecked()); }

void TMultiplot::MainMenuFileExitClick() { close(); }

void TMultiplot::closeEvent(QCloseEvent* event)
{
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    event->accept();
}

void TMultiplot::FormClose()
{
    if (!built_)
        return;
    Model.SaveAttributes();
}

QWidget* TMultiplot::ShowAuxPanel()
{
    if (Model.Parms.AuxPanelAlign == 3)
        MainMenuViewLayoutHorizontal->setChecked(true);
    Splitter->handle(1)->setVisible(true);
    AuxPanel->setVisible(true);
    ApplyAuxPanelLayout();
    MainMenuViewLayoutSeparator->setVisible(true);
    MainMenuViewLayoutHorizontal->setVisible(true);
    return AuxPanel;
}

void TMultiplot::ApplyAuxPanelLayout()
{
    const bool left = Model.Parms.AuxPanelAlign == 3;
    Splitter->setOrientation(left ? Qt::Horizontal : Qt::Vertical);
    // The panel sits first at the left, last at the bottom.
    Splitter->insertWidget(left ? 0 : 1, AuxPanel);
    Splitter->setStretchFactor(Splitter->indexOf(MainPanel), 1);
    Splitter->setStretchFactor(Splitter->indexOf(AuxPanel), 0);
    const int total = left ? Splitter->width() : Splitter->height();
    const int size = left ? Model.Parms.AuxPanelWidth : Model.Parms.AuxPanelHeight;
    QList<int> sizes = left ? QList<int>{size, std::max(total - size - 3, 0)}
                            : QList<int>{std::max(total - size - 3, 0), size};
    Splitter->setSizes(sizes);
    Splitter->handle(1)->setCursor(left ? Qt::SplitHCursor : Qt::SplitVCursor);
}

#include "multiplot/Multiplotpanels.h"

#include <QActionGroup>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <string>

#include "framework/gui/Controlutils.h"

namespace {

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
    return Gui::Named(new QLabel(caption, parent), name);
}

QPushButton* MakePushButton(QWidget* parent, const char* name, const char* caption, const char* hint)
{
    auto* button = Gui::Named(new QPushButton(caption, parent), name);
    button->setToolTip(hint);
    return button;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* text, int width)
{
    auto* edit = Gui::Named(new QLineEdit(text, parent), name);
    edit->setFixedWidth(width);
    return edit;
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

}  // namespace

QFrame* MultiplotPanels::MakePanel(QWidget* parent, const char* name, bool sunken)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | (sunken ? QFrame::Sunken : QFrame::Raised));
    return panel;
}

using MultiplotPanels::MakePanel;

QFrame* MultiplotToolBar::Create(QWidget* parent)
{
    // Tool bar: four button groups.
    ToolBox = MakePanel(parent, "ToolBox");
    ToolBox->setFixedHeight(33);
    auto* toolLayout = new QHBoxLayout(ToolBox);
    toolLayout->setContentsMargins(2, 1, 2, 1);
    toolLayout->setSpacing(2);
    auto group = [&](const char* name, int width) {
        QFrame* panel = MakePanel(ToolBox, name, true);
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
    return ToolBox;
}

QScrollArea* MultiplotInfoPanel::Create(QWidget* parent)
{
    // Read-outs, series and scale boxes.
    Info = new QScrollArea(parent);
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
    auto pair = [&](QLabel*& caption, const char* captionName, const char* text, QLabel*& value, const char* valueName,
                    int width) {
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
    ApplySeriesAllBtn = MakePushButton(SeriesApplyPanel, "ApplySeriesAllBtn", "All", "Apply to all plots");
    ApplySeriesGroupBtn = MakePushButton(SeriesApplyPanel, "ApplySeriesGroupBtn", "Group", "Apply to group");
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
    ScaleByValue = MakeEdit(ScaleValuePanel, "ScaleByValue", "10", 60);
    valueLayout->addWidget(ScaleByValueLabel);
    valueLayout->addWidget(ScaleByValue);
    ScaleMaxMinPanel = new QFrame(ScaleValuePanel);
    ScaleMaxMinPanel->setObjectName("ScaleMaxMinPanel");
    auto* minMaxLayout = new QHBoxLayout(ScaleMaxMinPanel);
    minMaxLayout->setContentsMargins(0, 0, 0, 0);
    minMaxLayout->setSpacing(2);
    ScaleMinLabel = MakeLabel(ScaleMaxMinPanel, "ScaleMinLabel", "Min:");
    ScaleMin = MakeEdit(ScaleMaxMinPanel, "ScaleMin", "0", 50);
    ScaleMaxLabel = MakeLabel(ScaleMaxMinPanel, "ScaleMaxLabel", "Max:");
    ScaleMax = MakeEdit(ScaleMaxMinPanel, "ScaleMax", "0", 50);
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
    ApplyScaleSelectedBtn =
        MakePushButton(ScaleApplyPanel, "ApplyScaleSelectedBtn", "Select", "Apply to selected plot");
    ApplyScaleAllBtn = MakePushButton(ScaleApplyPanel, "ApplyScaleAllBtn", "All", "Apply to all plots");
    ApplyScaleGroupBtn = MakePushButton(ScaleApplyPanel, "ApplyScaleGroupBtn", "Group", "Apply to group");
    ApplyScaleGroupBtn->hide();
    for (QPushButton* b : {ApplyScaleSelectedBtn, ApplyScaleAllBtn}) {
        b->setFixedWidth(44);
        scaleApply->addWidget(b);
    }
    scaleLayout->addWidget(ScaleApplyPanel);
    bottomLayout->addWidget(ScaleBox);
    infoLayout->addWidget(BottomPanel);
    Info->setWidget(infoBody);
    return Info;
}

void MultiplotMenus::Create(QMainWindow& window)
{
    auto item = [](QMenu* menu, const char* name, const char* caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        return action;
    };
    auto check = [](QAction* action, bool checked) {
        action->setCheckable(true);
        action->setChecked(checked);
        return action;
    };
    MainMenuFileMenu = window.menuBar()->addMenu("&File");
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

    MainMenuViewMenu = window.menuBar()->addMenu("&View");
    MainMenuViewMenu->setObjectName("MainMenuViewMenu");
    MainMenuViewZoomFactor = item(MainMenuViewMenu, "MainMenuViewZoomFactor", "Zoom &Factor");
    MainMenuViewMenu->addSeparator();
    MainMenuViewGridLines = check(item(MainMenuViewMenu, "MainMenuViewGridLines", "&Grid Lines"), true);
    MainMenuViewCursor = MainMenuViewMenu->addMenu("C&ursor");
    MainMenuViewCursor->setObjectName("MainMenuViewCursor");
    MainMenuViewCursorHorizontal =
        check(item(MainMenuViewCursor, "MainMenuViewCursorHorizontal", "&Horizontal"), false);
    MainMenuViewCursorVertical = check(item(MainMenuViewCursor, "MainMenuViewCursorVertical", "&Vertical"), true);
    MainMenuViewPlotsPerScreen = MainMenuViewMenu->addMenu("&Plots per Screen");
    MainMenuViewPlotsPerScreen->setObjectName("MainMenuViewPlotsPerScreen");
    auto* perScreen = new QActionGroup(&window);
    perScreen->setExclusive(true);
    for (int n = 1; n <= 10; ++n) {
        const std::string name = "N" + std::to_string(n) + "1";
        QAction* action = item(MainMenuViewPlotsPerScreen, name.c_str(), std::to_string(n).c_str());
        action->setCheckable(true);
        action->setData(n);
        perScreen->addAction(action);
        PlotsPerScreenItems[static_cast<std::size_t>(n - 1)] = action;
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

    MainMenuOptionsMenu = window.menuBar()->addMenu("&Options");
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
    auto* wheel = new QActionGroup(&window);
    MainMenuOptionsMouseWheelPlotUpDown =
        check(item(MainMenuOptionsMouseWheel, "MainMenuOptionsMouseWheelPlotUpDown", "Plot Up/Down"), false);
    MainMenuOptionsMouseWheelPageUpDown =
        check(item(MainMenuOptionsMouseWheel, "MainMenuOptionsMouseWheelPageUpDown", "Page Up/Down"), true);
    wheel->addAction(MainMenuOptionsMouseWheelPlotUpDown);
    wheel->addAction(MainMenuOptionsMouseWheelPageUpDown);

    QCPopupMenu = new QMenu(&window);
    QCPopupMenu->setObjectName("QCPopupMenu");
    QCPopupTitle = item(QCPopupMenu, "QCPopupTitle", "");
    QCPopupTitle->setEnabled(false);
    QCPopupTitle->setVisible(false);
    Table1 = item(QCPopupMenu, "Table1", "Table");
    QCPopupMenu->addSeparator();
    OverlayKey1 = item(QCPopupMenu, "OverlayKey1", "Overlay Key");
    PlotZoomOut1 = item(QCPopupMenu, "PlotZoomOut1", "Zoom Out");
    Reset1 = item(QCPopupMenu, "Reset1", "Reset");
}

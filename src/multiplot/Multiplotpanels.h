#pragma once
// The multiplot window's fixed controls, by the part of the window they sit in: the tool
// bar, the info panel below the plots (read-outs, series and scale boxes) and the menus.
// Each makes its widgets under the parent it is given; the window connects them.
#include <array>

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QToolButton;
class QWidget;

namespace MultiplotPanels {
// A raised (or sunken) frame of that name.
QFrame* MakePanel(QWidget* parent, const char* name, bool sunken = false);
}  // namespace MultiplotPanels

class MultiplotToolBar {
public:
    // Makes the bar's four button groups; returns the bar.
    QFrame* Create(QWidget* parent);

    QFrame* ToolBox = nullptr;
    QFrame* UtilityPanel = nullptr;
    QToolButton* CloseBtn = nullptr;
    QToolButton* PrintBtn = nullptr;
    QFrame* Panel4 = nullptr;
    QToolButton* ZoomInBtn = nullptr;
    QToolButton* ZoomOutBtn = nullptr;
    QToolButton* ZoomOriginalBtn = nullptr;
    QToolButton* ZoomWindowBtn = nullptr;
    QToolButton* ZoomInYBtn = nullptr;
    QToolButton* ZoomOutYBtn = nullptr;
    QToolButton* ZoomInXBtn = nullptr;
    QToolButton* ZoomOutXBtn = nullptr;
    QToolButton* BitBtn1 = nullptr;
    QToolButton* BitBtn2 = nullptr;
    QToolButton* LeftBtn = nullptr;
    QToolButton* RightBtn = nullptr;
    QFrame* Panel3 = nullptr;
    QToolButton* UpBtn = nullptr;
    QToolButton* DownBtn = nullptr;
    QToolButton* PageUpBtn = nullptr;
    QToolButton* PageDownBtn = nullptr;
    QFrame* Panel1 = nullptr;
    QToolButton* Shot_TimeBtn = nullptr;
    QToolButton* DeltaBtn = nullptr;
    QToolButton* ROCBtn = nullptr;
    QToolButton* AccBtn = nullptr;
    QToolButton* PolyDeltaBtn = nullptr;
    QSpinBox* DPolyOrderUpDown = nullptr;
    QToolButton* DeltaABBtn = nullptr;
    QToolButton* OverlayBtn = nullptr;
    QToolButton* PlotPointsBtn = nullptr;
    QToolButton* NominalBtn = nullptr;
    QToolButton* ViewListBtn = nullptr;
};

class MultiplotInfoPanel {
public:
    // Makes the read-outs, the series box and the scale box; returns the scrolled panel.
    QScrollArea* Create(QWidget* parent);

    QScrollArea* Info = nullptr;
    QLabel* PlotNameLabel = nullptr;
    QLabel* PlotLabel = nullptr;
    QWidget* ActiveColour = nullptr;
    QLabel* SeriesNameLabel = nullptr;
    QLabel* SeriesType = nullptr;
    QLabel* XLabel = nullptr;
    QLabel* Xcoord = nullptr;
    QLabel* TimeLabel = nullptr;
    QLabel* TimeValue = nullptr;
    QLabel* YLabel = nullptr;
    QLabel* Ycoord = nullptr;
    QLabel* MeanLabel = nullptr;
    QLabel* Mean = nullptr;
    QLabel* StdevLabel = nullptr;
    QLabel* Stdev = nullptr;
    QLabel* Label0 = nullptr;
    QLabel* Info0 = nullptr;
    QLabel* NumObsLabel = nullptr;
    QLabel* InfoNumObs = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Info5 = nullptr;
    QFrame* BottomPanel = nullptr;
    QGroupBox* SeriesBox = nullptr;
    QFrame* SeriesApplyPanel = nullptr;
    QPushButton* ApplySeriesAllBtn = nullptr;
    QPushButton* ApplySeriesGroupBtn = nullptr;
    QGroupBox* ScaleBox = nullptr;
    QFrame* ScaleByPanel = nullptr;
    QComboBox* ScaleBy = nullptr;
    QFrame* ScaleValuePanel = nullptr;
    QLabel* ScaleByValueLabel = nullptr;
    QLineEdit* ScaleByValue = nullptr;
    QFrame* ScaleMaxMinPanel = nullptr;
    QLabel* ScaleMinLabel = nullptr;
    QLineEdit* ScaleMin = nullptr;
    QLabel* ScaleMaxLabel = nullptr;
    QLineEdit* ScaleMax = nullptr;
    QFrame* ScaleApplyPanel = nullptr;
    QPushButton* ApplyScaleSelectedBtn = nullptr;
    QPushButton* ApplyScaleAllBtn = nullptr;
    QPushButton* ApplyScaleGroupBtn = nullptr;
};

class MultiplotMenus {
public:
    // Makes the menu bar's menus and the plots' popup menu of the window.
    void Create(QMainWindow& window);

    QMenu* MainMenuFileMenu = nullptr;
    QAction* MainMenuFilePrintCurrent = nullptr;
    QAction* MainMenuFilePrint = nullptr;
    QAction* MainMenuFilePrinterSetup = nullptr;
    QAction* MainMenuFileSavePlotBitmap = nullptr;
    QAction* MainMenuFileSaveFormBitmap = nullptr;
    QAction* MainMenuFileSavePlotstoCSV = nullptr;
    QAction* MainMenuFileExit = nullptr;
    QMenu* MainMenuViewMenu = nullptr;
    QAction* MainMenuViewZoomFactor = nullptr;
    QAction* MainMenuViewGridLines = nullptr;
    QMenu* MainMenuViewCursor = nullptr;
    QAction* MainMenuViewCursorHorizontal = nullptr;
    QAction* MainMenuViewCursorVertical = nullptr;
    QMenu* MainMenuViewPlotsPerScreen = nullptr;
    std::array<QAction*, 10> PlotsPerScreenItems{};  // N11 to N101
    QMenu* MainMenuViewColour = nullptr;
    std::array<QAction*, 16> ColourMenuItems{};  // filled by the plot set
    QAction* MainMenuViewPlotNames = nullptr;
    QAction* MainMenuViewMarkers = nullptr;
    QAction* MainMenuViewList = nullptr;
    QAction* MainMenuViewLayoutSeparator = nullptr;
    QAction* MainMenuViewLayoutHorizontal = nullptr;
    QMenu* MainMenuOptionsMenu = nullptr;
    QAction* MainMenuOptionsLoadPalette = nullptr;
    QAction* MainMenuOptionsSavePalette = nullptr;
    QMenu* MainMenuOptionsHotkeys = nullptr;
    std::array<QAction*, 4> HotkeyItems{};
    QMenu* MainMenuOptionsMouseWheel = nullptr;
    QAction* MainMenuOptionsMouseWheelPlotUpDown = nullptr;
    QAction* MainMenuOptionsMouseWheelPageUpDown = nullptr;
    QMenu* QCPopupMenu = nullptr;
    QAction* QCPopupTitle = nullptr;
    QAction* Table1 = nullptr;
    QAction* OverlayKey1 = nullptr;
    QAction* PlotZoomOut1 = nullptr;
    QAction* Reset1 = nullptr;
};

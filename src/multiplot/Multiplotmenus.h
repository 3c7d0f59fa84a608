/*
 * Holds pointers to the menus and menu actions that Create makes; every pointer is null until
 * Create has run, and the Qt menus they sit in own them.
 */
#pragma once
// The multiplot window's menus and its plots' popup menu. The window connects them.
#include <array>

class QAction;
class QMainWindow;
class QMenu;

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
    // Entry i is the choice of i + 1 plots per screen; its data also holds i + 1.
    std::array<QAction*, 10> PlotsPerScreenItems{};  // N11 to N101
    QMenu* MainMenuViewColour = nullptr;
    // Create leaves all sixteen null; nothing in Create adds entries to the Colour menu.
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
    // Entry t is the action whose data is t, in the order Delete Above, Delete Between, Delete
    // Below, Toggle Obs Use.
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

private:
    void BuildFileMenu(QMainWindow& window);
    void BuildViewMenu(QMainWindow& window);
    void BuildOptionsMenu(QMainWindow& window);
    void BuildPopupMenu(QMainWindow& window);
};

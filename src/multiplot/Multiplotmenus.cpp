/*
 * Builds the multiplot window's menus and fills the public pointers of MultiplotMenus so the
 * window can connect them afterwards. Create runs four builders in a fixed order: File, View and
 * Options go onto the window's menu bar, and the plots' popup menu is parented to the window.
 * Every entry passes through Item, so it carries an object name and can be found by that name.
 * Check makes an entry checkable and sets its starting tick. The Colour submenu is only created
 * here and gets no entries from this code.
 */
#include "multiplot/Multiplotmenus.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <string>

namespace {

// A menu entry of that name.
QAction* Item(QMenu* menu, const char* name, const char* caption)
{
    // The caption becomes the visible text and the name becomes the Qt object name; the action
    // belongs to the menu it was added to.
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

// Returns the same action so it can wrap a call to Item in one expression.
QAction* Check(QAction* action, bool checked)
{
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

}  // namespace

void MultiplotMenus::Create(QMainWindow& window)
{
    // The order of these calls is the order the menus appear on the menu bar; the popup is not on
    // the bar.
    BuildFileMenu(window);
    BuildViewMenu(window);
    BuildOptionsMenu(window);
    BuildPopupMenu(window);
}

void MultiplotMenus::BuildFileMenu(QMainWindow& window)
{
    MainMenuFileMenu = window.menuBar()->addMenu("&File");
    MainMenuFileMenu->setObjectName("MainMenuFileMenu");
    MainMenuFilePrintCurrent = Item(MainMenuFileMenu, "MainMenuFilePrintCurrent", "Print &Current");
    MainMenuFilePrint = Item(MainMenuFileMenu, "MainMenuFilePrint", "&Print");
    MainMenuFilePrinterSetup = Item(MainMenuFileMenu, "MainMenuFilePrinterSetup", "Printer &Setup");
    MainMenuFileMenu->addSeparator();
    MainMenuFileSavePlotBitmap = Item(MainMenuFileMenu, "MainMenuFileSavePlotBitmap", "Save Selected Plot &Bitmap");
    MainMenuFileSaveFormBitmap = Item(MainMenuFileMenu, "MainMenuFileSaveFormBitmap", "Save &Form Bitmap");
    MainMenuFileSavePlotstoCSV = Item(MainMenuFileMenu, "MainMenuFileSavePlotstoCSV", "Save Plot Data to CSV File");
    MainMenuFileMenu->addSeparator();
    MainMenuFileExit = Item(MainMenuFileMenu, "MainMenuFileExit", "E&xit");
}

void MultiplotMenus::BuildViewMenu(QMainWindow& window)
{
    MainMenuViewMenu = window.menuBar()->addMenu("&View");
    MainMenuViewMenu->setObjectName("MainMenuViewMenu");
    MainMenuViewZoomFactor = Item(MainMenuViewMenu, "MainMenuViewZoomFactor", "Zoom &Factor");
    MainMenuViewMenu->addSeparator();
    // Grid lines start ticked; in the cursor submenu below, vertical starts ticked and horizontal
    // does not.
    MainMenuViewGridLines = Check(Item(MainMenuViewMenu, "MainMenuViewGridLines", "&Grid Lines"), true);
    MainMenuViewCursor = MainMenuViewMenu->addMenu("C&ursor");
    MainMenuViewCursor->setObjectName("MainMenuViewCursor");
    MainMenuViewCursorHorizontal =
        Check(Item(MainMenuViewCursor, "MainMenuViewCursorHorizontal", "&Horizontal"), false);
    MainMenuViewCursorVertical = Check(Item(MainMenuViewCursor, "MainMenuViewCursorVertical", "&Vertical"), true);
    MainMenuViewPlotsPerScreen = MainMenuViewMenu->addMenu("&Plots per Screen");
    MainMenuViewPlotsPerScreen->setObjectName("MainMenuViewPlotsPerScreen");
    // The group is owned by the window and is exclusive, so ticking one page size unticks the one
    // before; none of the ten starts ticked.
    auto* perScreen = new QActionGroup(&window);
    perScreen->setExclusive(true);
    // Entry n gets the object name "N" + n + "1", so n = 1 gives "N11" and n = 10 gives "N101".
    // Its caption is the number, its data is n, and it is stored at index n - 1.
    for (int n = 1; n <= 10; ++n) {
        const std::string name = "N" + std::to_string(n) + "1";
        QAction* action = Item(MainMenuViewPlotsPerScreen, name.c_str(), std::to_string(n).c_str());
        action->setCheckable(true);
        action->setData(n);
        perScreen->addAction(action);
        PlotsPerScreenItems[static_cast<std::size_t>(n - 1)] = action;
    }
    MainMenuViewColour = MainMenuViewMenu->addMenu("&Colour");
    MainMenuViewColour->setObjectName("MainMenuViewColour");
    MainMenuViewPlotNames = Check(Item(MainMenuViewMenu, "MainMenuViewPlotNames", "Plot Names"), true);
    MainMenuViewMarkers = Check(Item(MainMenuViewMenu, "MainMenuViewMarkers", "Markers"), true);
    MainMenuViewMenu->addSeparator();
    MainMenuViewList = Item(MainMenuViewMenu, "MainMenuViewList", "&List");
    // The separator and the horizontal layout entry exist but start hidden; the entry also starts
    // unticked.
    MainMenuViewLayoutSeparator = MainMenuViewMenu->addSeparator();
    MainMenuViewLayoutSeparator->setVisible(false);
    MainMenuViewLayoutHorizontal =
        Check(Item(MainMenuViewMenu, "MainMenuViewLayoutHorizontal", "Layout Horizontal"), false);
    MainMenuViewLayoutHorizontal->setVisible(false);
}

void MultiplotMenus::BuildOptionsMenu(QMainWindow& window)
{
    MainMenuOptionsMenu = window.menuBar()->addMenu("&Options");
    MainMenuOptionsMenu->setObjectName("MainMenuOptionsMenu");
    MainMenuOptionsLoadPalette = Item(MainMenuOptionsMenu, "MainMenuOptionsLoadPalette", "&Load Palette");
    MainMenuOptionsSavePalette = Item(MainMenuOptionsMenu, "MainMenuOptionsSavePalette", "&Save Palette");
    MainMenuOptionsHotkeys = MainMenuOptionsMenu->addMenu("&Hotkeys");
    MainMenuOptionsHotkeys->setObjectName("MainMenuOptionsHotkeys");
    // The hotkeys submenu is hidden through its menu action, while its four entries are still made
    // below.
    MainMenuOptionsHotkeys->menuAction()->setVisible(false);
    const char* hotkeyNames[4] = {"MainMenuOptionsHotkeysDeleteAbove", "MainMenuOptionsHotkeysDeleteBetween",
                                  "MainMenuOptionsHotkeysDeleteBelow", "MainMenuOptionsHotkeysToggleObsUse"};
    const char* hotkeyCaptions[4] = {"Delete &Above", "Delete Be&tween", "Delete &Below", "Toggle Obs &Use"};
    // Entry t takes name t and caption t of the two tables, and t is stored both as its data and
    // as its index in HotkeyItems, so these agree from 0 to 3.
    for (int t = 0; t < 4; ++t) {
        HotkeyItems[static_cast<std::size_t>(t)] = Item(MainMenuOptionsHotkeys, hotkeyNames[t], hotkeyCaptions[t]);
        HotkeyItems[static_cast<std::size_t>(t)]->setData(t);
    }
    MainMenuOptionsMouseWheel = MainMenuOptionsMenu->addMenu("Mouse Wheel");
    MainMenuOptionsMouseWheel->setObjectName("MainMenuOptionsMouseWheel");
    // A QActionGroup is exclusive by default, so the two wheel modes rule each other out; Page
    // Up/Down starts ticked.
    auto* wheel = new QActionGroup(&window);
    MainMenuOptionsMouseWheelPlotUpDown =
        Check(Item(MainMenuOptionsMouseWheel, "MainMenuOptionsMouseWheelPlotUpDown", "Plot Up/Down"), false);
    MainMenuOptionsMouseWheelPageUpDown =
        Check(Item(MainMenuOptionsMouseWheel, "MainMenuOptionsMouseWheelPageUpDown", "Page Up/Down"), true);
    wheel->addAction(MainMenuOptionsMouseWheelPlotUpDown);
    wheel->addAction(MainMenuOptionsMouseWheelPageUpDown);
}

void MultiplotMenus::BuildPopupMenu(QMainWindow& window)
{
    // The popup is a free menu parented to the window and opened at the mouse by the plot press
    // handler.
    QCPopupMenu = new QMenu(&window);
    QCPopupMenu->setObjectName("QCPopupMenu");
    // The title entry has no caption here, is disabled and hidden; the press handler sets its text
    // to the plot's name before each popup.
    QCPopupTitle = Item(QCPopupMenu, "QCPopupTitle", "");
    QCPopupTitle->setEnabled(false);
    QCPopupTitle->setVisible(false);
    Table1 = Item(QCPopupMenu, "Table1", "Table");
    QCPopupMenu->addSeparator();
    OverlayKey1 = Item(QCPopupMenu, "OverlayKey1", "Overlay Key");
    PlotZoomOut1 = Item(QCPopupMenu, "PlotZoomOut1", "Zoom Out");
    Reset1 = Item(QCPopupMenu, "Reset1", "Reset");
}

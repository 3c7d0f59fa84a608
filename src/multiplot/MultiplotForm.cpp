/*
 * Main window showing a page of stacked plots. Each plot is a SinglePlot bound to the window's
 * shared Model, with an ordinate panel beside the plots, a tool bar above, read-outs below and an
 * optional side panel in a splitter. Build loads the record into Model and sets up the controls.
 * The first showEvent calls FormShow, which makes the first page. Later resizes go through
 * FormResize, which restarts the one-shot Clock so that ClockTimer frees and remakes the page
 * once. Plots holds one pointer per plot, null for plots not on the page, and the click handlers
 * test it through IsShownPlot. Settings and attributes are saved only when Build succeeded, which
 * is tracked by built_.
 */
#include "multiplot/MultiplotForm.h"

#include <QAction>
#include <QActionGroup>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextEdit>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "framework/app/Inisettings.h"
#include "framework/app/Messageservice.h"
#include "framework/gui/Canvas.h"
#include "framework/gui/Columnfit.h"
#include "framework/gui/Controlutils.h"
#include "framework/gui/Dialogform.h"
#include "framework/gui/Dialogutils.h"
#include "framework/gui/Graphicsutils.h"
#include "framework/gui/Guimediators.h"
#include "framework/gui/Logviewframe.h"
#include "framework/gui/Listdialog.h"
#include "framework/gui/Modalseam.h"
#include "framework/gui/Winplacement.h"
#include "framework/utils/Definitions.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "framework/utils/Versioninfo.h"
#include "multiplot/Multiplotcontrols.h"
#include "multiplot/Multiplotexport.h"
#include "multiplot/Multiplotpanels.h"
#include "multiplot/Multiplotplothost.h"
#include "multiplot/Multiplotseriescheckbox.h"
#include "multiplot/Multiplotzoom.h"
#include "plot/DataTableForm.h"
#include "plot/Multiplotparms.h"
#include "plot/Palettefile.h"
#include "plot/PlotLegendForm.h"
#include "plot/PlotListForm.h"
#include "plot/PrintPlotForm.h"
#include "plot/Singleplot.h"

using MultiplotPanels::SetBackground;

namespace {

// Captions for the colour menu entries that follow the series names. CreateSeriesControls gives
// entry k the name at k minus the series count, so their order here is their order in the menu.
const char* const ColourMenuNames[6] = {"Background", "Grid", "Cursor", "Nominal", "Interpolation", "Edit"};
// Prompt titles for the four hot keys, indexed by the action's data tag 0-3 in
// MainMenuOptionsHotkeysClick.
const char* const HotkeyNames[4] = {"Delete Above", "Delete Between", "Delete Below", "Toggle Obs Use"};
// Cap on overlays per plot. OverlayBtnClick offers to empty the list at this count and stops
// adding when it is reached.
constexpr std::size_t MaxOverlays = 50;

ScreenWorkArea WorkAreaOf(const QWidget& window)
{
    const QRect r = Gui::AvailableArea(window);
    // QRect's right() and bottom() are inclusive, so one is added to each. For example, an area
    // spanning 0 to 1919 gives 1920.
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

}  // namespace

// Widgets are made before ConnectControls and ConnectMouse wire signals to them, and before the
// info panel's height callback can use MainPanel.
TMultiplot::TMultiplot(QWidget* owner) : QMainWindow(owner, Qt::Window)
{
    setObjectName("Multiplot");
    // The window deletes itself when closed, so the destructor runs then and writes the settings
    // back.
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
    // Runs when the read-out panel changes height. The layout is activated first so that the
    // splitter sizes read afterwards are current.
    InfoPanel.HeightChanged = [this] {
        MainPanel->layout()->activate();
        // Read-outs that take more rows take them from the report below, not the plots.
        FitAuxPanelToWindow();
        // Acts only once FormShow has switched the handler on, so panel changes made during Build
        // start no page rebuild.
        if (resizeHandlerOn_)
            FormResize();
    };
    Exporter.ConnectExport();
    // The menu bar's height is added so that 490 pixels remain below it.
    resize(1065, 490 + menuBar()->sizeHint().height());
    // The hidden Group buttons keep no room.
    InfoPanel.SeriesApplyPanel->setFixedWidth(49);
    InfoPanel.ScaleBox->setFixedWidth(365);
    InfoPanel.ScaleApplyPanel->setFixedWidth(92);
}

// The splitter is the central widget. It holds MainPanel (tool bar, ordinates with plots,
// read-outs) and AuxPanel, which stays hidden until ShowAuxPanel.
void TMultiplot::CreateComponents()
{
    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName("Splitter");
    Splitter->setHandleWidth(3);
    // Neither pane can be dragged down to nothing.
    Splitter->setChildrenCollapsible(false);
    setCentralWidget(Splitter);

    MainPanel = new QWidget(Splitter);
    MainPanel->setObjectName("MainPanel");
    auto* mainLayout = new QVBoxLayout(MainPanel);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    AuxPanel = MultiplotPanels::MakePanel(Splitter, "AuxPanel");
    Splitter->addWidget(MainPanel);
    Splitter->addWidget(AuxPanel);
    // Extra height goes to MainPanel, so AuxPanel keeps its size when the window is resized.
    Splitter->setStretchFactor(0, 1);
    AuxPanel->hide();

    mainLayout->addWidget(Tools.Create(MainPanel));

    // Ordinates and plots.
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    OrdinatePanel = new QFrame(MainPanel);
    OrdinatePanel->setObjectName("OrdinatePanel");
    // Starting width for the ordinate labels. FitOrdinatePanel widens it when drawn labels need
    // more.
    OrdinatePanel->setFixedWidth(65);
    middle->addWidget(OrdinatePanel);
    PlotBox = new QScrollArea(MainPanel);
    PlotBox->setObjectName("PlotBox");
    PlotBox->setFrameShape(QFrame::NoFrame);
    // Vertical moves are done by paging, never by scrolling. The canvas can be wider than the box
    // only when zoomed, since an unzoomed PlotWidth is the box width less 5.
    PlotBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PlotBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The canvas keeps the size SizePlotCanvas gives it rather than following the box.
    PlotBox->setWidgetResizable(false);
    PlotBox->setCursor(Qt::CrossCursor);
    // The plots take the keys (paging) unless an edit or list has been clicked.
    PlotBox->setFocusPolicy(Qt::StrongFocus);
    PlotBox->setAutoFillBackground(true);
    // Parent of every on-screen SinglePlot. RepaintPlots places each plot at its row's top on this
    // canvas.
    PlotCanvas = new QWidget;
    PlotCanvas->setObjectName("PlotCanvas");
    PlotCanvas->setAutoFillBackground(true);
    PlotBox->setWidget(PlotCanvas);
    middle->addWidget(PlotBox, 1);
    mainLayout->addLayout(middle, 1);

    mainLayout->addWidget(InfoPanel.Create(MainPanel));

    Clock = new QTimer(this);
    Clock->setObjectName("Clock");
    // One-shot with a 1 ms interval. Starting it again before it fires only restarts it, so a run
    // of resizes ends in a single rebuild.
    Clock->setInterval(1);
    Clock->setSingleShot(true);
    Zoomer.ZoomTimer = new QTimer(this);
    Zoomer.ZoomTimer->setObjectName("ZoomTimer");
    // Not single-shot, so it fires every 10 ms while running. Its timeout goes to
    // Zoomer.ZoomTimerTimer.
    Zoomer.ZoomTimer->setInterval(10);

    // The close button goes through close(), so closeEvent can still refuse to close.
    connect(Tools.CloseBtn, &QToolButton::clicked, this, [this] { MainMenuFileExitClick(); });
    connect(Tools.UpBtn, &QToolButton::clicked, this, [this] { Pages.UpBtnClick(); });
    connect(Tools.DownBtn, &QToolButton::clicked, this, [this] { Pages.DownBtnClick(); });
    connect(Tools.PageUpBtn, &QToolButton::clicked, this, [this] { Pages.PageUpBtnClick(); });
    connect(Tools.PageDownBtn, &QToolButton::clicked, this, [this] { Pages.PageDownBtnClick(); });
    connect(Tools.ViewListBtn, &QToolButton::clicked, this, [this] { ViewListBtnClick(); });
    connect(Clock, &QTimer::timeout, this, [this] { ClockTimer(); });
}

void TMultiplot::CreateMenus()
{
    Menus.Create(*this);
    // Each plots-per-screen action passes itself, so Pages can tell which count was chosen.
    for (QAction* action : Menus.PlotsPerScreenItems)
        connect(action, &QAction::triggered, this, [this, action] { Pages.MainMenuViewPlotsPerScreenClick(action); });
    connect(Menus.MainMenuFileExit, &QAction::triggered, this, [this] { MainMenuFileExitClick(); });
    connect(Menus.MainMenuViewList, &QAction::triggered, this, [this] { MainMenuViewListClick(); });
}

void TMultiplot::CreateDialogs()
{
    // Made on first use: Qt's own dialogs are costly to build and most windows never open them.
    if (Palette.ColorDialog != nullptr)
        return;
    Palette.ColorDialog = new QColorDialog(this);
    Palette.ColorDialog->setObjectName("ColorDialog");
    Palette.ColorDialog->setOption(QColorDialog::DontUseNativeDialog);
    // Set up as every file dialog is, before any event runs: files typed by name, since
    // reading one to type it can block for good (a kernel file in the folder last shown).
    auto fileDialog = [this](const char* name, const char* title, const char* filter, QFileDialog::AcceptMode mode) {
        auto* dialog = new QFileDialog(this, title);
        dialog->setObjectName(name);
        Gui::SetUpFileDialog(*dialog, mode);
        dialog->setNameFilter(filter);
        return dialog;
    };
    // Both palette dialogs filter on .pal and add that suffix to a name typed without one.
    Palette.SaveDialog = fileDialog("SaveDialog", "Save Palette", "Palette files (*.pal)", QFileDialog::AcceptSave);
    Palette.SaveDialog->setDefaultSuffix("pal");
    Palette.OpenDialog = fileDialog("OpenDialog", "Load Palette", "Palette files (*.pal)", QFileDialog::AcceptOpen);
    Palette.OpenDialog->setDefaultSuffix("pal");
    Exporter.SaveBitmapDialog =
        fileDialog("SaveBitmapDialog", "Save Active Plot", "Windows Bitmap (*.bmp)", QFileDialog::AcceptSave);
    Exporter.SaveBitmapDialog->setDefaultSuffix("bmp");
}

// The view settings are written only after a successful Build, so a window whose load failed never
// writes unset values to the settings file.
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
            // The list is always stored in the normal state, whatever its state was.
            Model.Parms.PlotListWindow.State = 0;
            Model.Parms.PlotListWindow.Visible = ListWindow->isVisible();
            ListWindow->close();
        }
        // The live plots-per-screen count and spin box value replace the stored ones for the next
        // opening.
        Model.Parms.NumVizPlots = Model.PlotsPerScreen;
        Model.Parms.DPolyOrder = Tools.DPolyOrderUpDown->value();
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
    // Codes: 1 for minimised, 2 for maximised or full screen, 0 otherwise. Minimised wins when
    // both state bits are set.
    if (windowState() & Qt::WindowMinimized)
        return 1;
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return 2;
    return 0;
}

void TMultiplot::StorePlacement() { Gui::ReadFromForm(Model.Parms.Window, *this); }

bool TMultiplot::Build(const multiplot_parms_struct& record)
{
    // A problem reported by Model.Load is shown and ends Build with built_ still false. Neither
    // the settings nor the attributes are then saved on close.
    const std::string problem = Model.Load(record);
    if (!problem.empty()) {
        App::ShowErrorMessage(problem);
        return false;
    }
    TWaitCursor wait;
    // Building stays set until a FormResize that resizeGate_ answers with FinishBuilding.
    // SelectScaleClick ignores the scale box while it is set.
    Building = true;
    const multiplot_parms_struct& parms = Model.Parms;
    setWindowTitle(QString::fromStdString(parms.Title));
    InfoPanel.XLabel->setText(QString::fromStdString(parms.XLabelText));
    InfoPanel.ShowTime(parms.ShowTime);
    // One slot per plot, all null until a page is made.
    Plots.assign(static_cast<std::size_t>(Model.PlotCount), nullptr);

    Model.ReadSettings(WorkAreaOf(*this));
    if (parms.Window.State == 2)
        setWindowState(Qt::WindowMaximized);
    Tools.DPolyOrderUpDown->setValue(parms.DPolyOrder);
    Exporter.PrintWindow = new TPrintPlot(this);
    LegendShown = false;
    Exporter.SavePath.clear();
    LeftMargin = 15;
    BottomMargin = SinglePlot::ScreenBottomMargin();
    RightMargin = 20;
    // The taller top margin leaves room for plot names. MainMenuViewPlotNamesClick uses the same
    // 20 or 9.
    TopMargin = Menus.MainMenuViewPlotNames->isChecked() ? 20 : 9;
    Zoomer.ZoomFactor = 2.0;
    Zoomer.Zoomed = false;
    Zoomer.MaxPlotWidth = Model.MaxPlotWidth();
    // Layouts are activated so that PlotBox has its real size before the plot width and height are
    // taken from it.
    if (centralWidget()->layout() != nullptr)
        centralWidget()->layout()->activate();
    MainPanel->layout()->activate();
    // Five pixels narrower than the box, as in UpdatePlotSizes.
    Zoomer.FullPlotWidth = PlotWidth = PlotBox->width() - 5;
    Model.StartPage();
    // Menu entry k-1 stands for k plots per screen, so PlotsPerScreen must be at least 1 here.
    Menus.PlotsPerScreenItems[static_cast<std::size_t>(Model.PlotsPerScreen - 1)]->setChecked(true);
    PlotHeight = MultiplotLayout::PlotHeight(PlotBox->height(), Model.PlotsPerScreen, false);
    MousePlot = 0;

    // The box and its canvas are both painted black, so any area no plot covers shows black.
    for (QWidget* box : {static_cast<QWidget*>(PlotBox), PlotCanvas}) {
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, QColor(Qt::black));
        box->setPalette(palette);
    }
    CreateSeriesControls();

    // An existing palette file is loaded. A named file that does not exist is written from the
    // current palette instead.
    if (!parms.PaletteFile.empty()) {
        if (std::filesystem::exists(parms.PaletteFile))
            Palette.ReadPalette(parms.PaletteFile);
        else
            Palette.WritePalette(parms.PaletteFile);
    }

    // ScaleBy entries: one per series, then Fit at SeriesCount, Min/max at +1 and Mean at +2.
    // Nominal is added at +3 only when nominal values exist. SelectScaleClick and
    // ApplyScaleBtnClick test exactly these indexes.
    for (const std::string& name : Model.Data.SeriesNames)
        InfoPanel.ScaleBy->addItem(QString::fromStdString(name));
    InfoPanel.ScaleBy->setCurrentIndex(0);
    InfoPanel.ScaleBy->addItems({"Fit", "Min/max value", "Mean \u00B1 value"});
    // Fit is the starting choice.
    InfoPanel.ScaleBy->setCurrentIndex(Model.SeriesCount);
    // Nominal values enable the nominal button without checking it. Plot specs alone both check
    // and enable it. With neither, the button is unchecked and disabled.
    if (!Model.Arrays->NominalValues.empty()) {
        InfoPanel.ScaleBy->addItem("Nominal \u00B1 value");
        Tools.NominalBtn->setEnabled(true);
    } else if (!Model.PlotSpecs.empty()) {
        Tools.NominalBtn->setChecked(true);
        Tools.NominalBtn->setEnabled(true);
        Tools.NominalBtn->setToolTip("Plot Spec");
    } else {
        Tools.NominalBtn->setChecked(false);
        Tools.NominalBtn->setEnabled(false);
    }

    if (Model.Parms.Window.State != 2) {
        // At its saved size, brought inside this screen with its frame, below the other
        // windows' menus and tool bars where there is room.
        const win_parms_struct& place = Model.StoredWindow;
        const QRect saved(place.Left, place.Top, place.Width, place.Height);
        QRect wanted = saved;
        // A plot list that opens with the window has room beside it, not over the plots
        // (its caption is the window's).
        if (Model.Parms.ListShowing && !KeptListPlace(*this)) {
            const QMargins frame = Gui::FrameAllowance(*this);
            // The list is at least 176 pixels wide or as wide as the caption, plus its left and
            // right frames.
            const int list = std::max(176, Gui::CaptionWidth(*this)) + frame.left() + frame.right();
            // Room is the screen area right of the window's left edge, less the list and the
            // window's frames. For example, area right edge 1919, list 200, left 100 and frames
            // 4+4 give 1920-200-100-8 = 1612.
            const int room = Gui::AvailableArea(*this).right() + 1 - list - wanted.left() - frame.left() - frame.right();
            // The window shrinks to that room but never below its minimum size hint, and never
            // grows past its saved width.
            wanted.setWidth(std::max(minimumSizeHint().width(), std::min(wanted.width(), room)));
        }
        Gui::PlaceWindow(*this, wanted, true, saved);
    }

    // Attributes are loaded last, once the controls exist. FormShow applies the series selection
    // to all plots when none were loaded.
    Model.LoadAttributes();
    built_ = true;
    return true;
}

void TMultiplot::CreateSeriesControls()
{
    // Hidden only when there is exactly one series.
    InfoPanel.SeriesBox->setVisible(Model.SeriesCount != 1);
    for (std::int32_t s = 0; s < Model.SeriesCount; ++s) {
        // Each box gets its series' colour, name and index, with the window passed as its owner.
        auto* box =
            new MultiplotSeriesCheckBox(this, Model.Colours[static_cast<std::size_t>(s)],
                                        Model.Data.SeriesNames[static_cast<std::size_t>(s)], s, InfoPanel.SeriesBox);
        box->Editable = false;
        box->Selected = Model.Parms.SeriesTicked;
        box->setChecked(Model.Parms.SeriesTicked);
        box->ShowAllValues = false;
        SeriesCheckBoxes.push_back(box);
    }
    InfoPanel.FitSeriesBox(SeriesCheckBoxes);
    // Colour menu: one entry per series, then the six names from ColourMenuNames, each carrying k
    // as its data. ColourMenuItems must hold SeriesCount + 6 entries.
    for (std::int32_t k = 0; k < Model.SeriesCount + 6; ++k) {
        const QString caption = k < Model.SeriesCount
            ? QString::fromStdString(Model.Data.SeriesNames[static_cast<std::size_t>(k)])
            : QString(ColourMenuNames[k - Model.SeriesCount]);
        QAction* action = Menus.MainMenuViewColour->addAction(caption);
        action->setObjectName(QString("ColourMenuItem%1").arg(k));
        action->setData(k);
        Menus.ColourMenuItems[static_cast<std::size_t>(k)] = action;
    }
    bool anySelected = false;
    // Stored selections are copied only as far as both lists reach. Extra boxes keep the
    // SeriesTicked value set above.
    for (std::size_t i = 0; i < Model.Parms.SeriesSelected.size() && i < SeriesCheckBoxes.size(); ++i) {
        SeriesCheckBoxes[i]->Selected = Model.Parms.SeriesSelected[i];
        anySelected = anySelected || Model.Parms.SeriesSelected[i];
    }
    // When no stored selection was set, the first series is selected.
    if (!anySelected)
        SeriesCheckBoxes[0]->Selected = true;
}

void TMultiplot::ShowListWindow(bool show)
{
    // The button follows the requested state in both directions.
    Tools.ViewListBtn->setChecked(show);
    if (!show) {
        // ListWindow is a guarded pointer, so a list deleted elsewhere reads as null here.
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
    // The list is given every plot's name and the current plot.
    ListWindow->FillList(Model.Data.PlotNames, Model.CurrentPlot);
    // A window manager keeps the list above the plots only when the plots' window is
    // already mapped when the list maps: while the window is still being shown, the list
    // is placed and shows once the event loop runs, when the window stands where it opens.
    const QWindow* own = windowHandle();
    if (own && own->isExposed()) {
        PlaceListBesidePlots(*ListWindow);
        ListWindow->show();
        return;
    }
    // The list is the call's context object, so the call is dropped if the list is deleted before
    // the event loop runs it.
    QTimer::singleShot(0, ListWindow, [this, list = ListWindow.data()] {
        PlaceListBesidePlots(*list);
        list->show();
        list->raise();
    });
}

void TMultiplot::PlaceListBesidePlots(QWidget& list)
{
    // Beside the window's right edge at the height of its plots, which it does not cover:
    // where the screen has no room there, the window gives up the width the list needs.
    const QPoint plotsTop = mapToGlobal(PlotBox->mapTo(this, QPoint(0, 0)));
    const int width = std::max(list.width(), Gui::CaptionWidth(list));
    const QMargins frame = Gui::FrameAllowance(*this);
    const QMargins listFrame = Gui::FrameAllowance(list);
    const int needed = width + listFrame.left() + listFrame.right();
    // Room between the window's right frame edge and the right edge of the available area.
    const int room = Gui::AvailableArea(*this).right() - (geometry().right() + frame.right());
    const bool filling = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    // A maximised or full-screen window is never narrowed. Nor is it narrowed while the list has a
    // remembered place it can keep.
    if (room < needed && !filling && !KeptListPlace(list)) {
        // Narrowed by the shortfall, but not below the minimum size hint. For example, needed 220
        // with room 100 takes 120 off the width.
        const int narrower = std::max(minimumSizeHint().width(), this->width() - (needed - room));
        if (narrower < this->width())
            Gui::ResizePlaced(*this, QSize(narrower, height()));
    }
    // Right of the window where there is room; else left of it where that covers no other
    // window (the movement list it was opened from, the main window); else over its own
    // right edge.
    const QRect area = Gui::AvailableArea(*this);
    const int right = geometry().right() + frame.right();
    const int windowLeft = Gui::FrameTopLeft(*this).x();
    const QRect leftOf(QPoint(windowLeft - needed, plotsTop.y() - listFrame.top()),
                       QSize(needed, list.height() + listFrame.top() + listFrame.bottom()));
    // Candidates in order: just right of the window's frame; left of the window when the screen
    // has room there and that spot covers no other window; otherwise inside the window, aligned to
    // its right edge, or to its left edge when the window is narrower than the list.
    const int left = area.right() - right >= needed ? right + 1
                     : windowLeft - area.left() >= needed && !Gui::CoversAnotherWindow(list, leftOf, {this})
                         ? windowLeft - needed
                         : windowLeft + std::max(0, this->width() - width);
    // PlaceListWindow may still prefer the remembered place, and it moves the list clear of other
    // windows.
    PlaceListWindow(list, QRect(QPoint(left, plotsTop.y()), QSize(width, list.height())));
}

std::optional<QRect> TMultiplot::KeptListPlace(const QWidget& list) const
{
    // Where the person left the list, while that place lies whole on this screen and covers
    // none of the program's other windows (its plots aside): saved on another screen, or
    // among other windows, it is not worth covering them.
    const win_parms_struct& place = Model.Parms.PlotListWindow;
    // With no stored placement there is nothing to keep.
    if (!Gui::HasPlacement(place))
        return std::nullopt;
    // Widened to fit the caption before any test.
    const QRect kept(place.Left, place.Top, std::max(place.Width, Gui::CaptionWidth(list)), place.Height);
    const QMargins frame = Gui::FrameAllowance(list);
    // The frame is added so that the tests cover the window as drawn, not only its client area.
    const QRect keptFrame(kept.topLeft(), kept.size().grownBy(frame));
    // This window is passed as one to ignore, so covering its own plots does not disqualify the
    // place.
    if (!Gui::AvailableArea(*this).contains(keptFrame) || Gui::CoversAnotherWindow(list, keptFrame, {this}))
        return std::nullopt;
    return kept;
}

void TMultiplot::PlaceListWindow(QWidget& list, const QRect& otherwise) const
{
    // The remembered place while it is worth keeping, else the one given; either way clear
    // of the menus and tool bars and, where it can be moved up or down for it, of the other
    // windows, and wide enough to show the caption, which names the plots' receiver, whole.
    QRect wanted = KeptListPlace(list).value_or(otherwise);
    // Widened to the caption even when the place given was narrower.
    wanted.setWidth(std::max(wanted.width(), Gui::CaptionWidth(list)));
    // Where it must go over this window, over its read-outs or report rather than its plots.
    const QRect plots(PlotBox->mapToGlobal(QPoint(0, 0)), PlotBox->size());
    Gui::PlaceClearOfWindows(list, wanted, {this}, {plots});
}

void TMultiplot::PlotSelected(std::int32_t index)
{
    // The busy cursor is held while Pages moves to the chosen plot.
    TWaitCursor wait;
    Pages.GoToPlot(index);
}

void TMultiplot::ListClosed()
{
    // Clearing the pointer and the button means the next ShowListWindow makes a new list.
    Tools.ViewListBtn->setChecked(false);
    ListWindow = nullptr;
}

void TMultiplot::MainMenuViewListClick() { ShowListWindow(true); }

void TMultiplot::ViewListBtnClick() { ShowListWindow(Tools.ViewListBtn->isChecked()); }

void TMultiplot::MainMenuFileExitClick() { close(); }

void TMultiplot::closeEvent(QCloseEvent* event)
{
    // A text edited in the side panel (a receiver's report) is not lost unasked.
    for (TLogViewFrame* frame : Gui::OwnedOfClass<TLogViewFrame>(*this)) {
        // The first report frame whose user cancels keeps the window open. Frames after it are not
        // asked.
        if (!frame->AskToSaveChanges()) {
            event->ignore();
            return;
        }
    }
    // closed_ limits FormClose to one run when more than one close event is accepted.
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    event->accept();
}

void TMultiplot::FormClose()
{
    // Attributes are saved only for a built window.
    if (!built_)
        return;
    Model.SaveAttributes();
}

QWidget* TMultiplot::ShowAuxPanel()
{
    // The menu check reflects a stored side layout.
    if (Model.Parms.AuxPanelAlign == 3)
        Menus.MainMenuViewLayoutHorizontal->setChecked(true);
    Splitter->handle(1)->setVisible(true);
    AuxPanel->setVisible(true);
    ApplyAuxPanelLayout();
    // The layout menu items appear only once the panel is shown.
    Menus.MainMenuViewLayoutSeparator->setVisible(true);
    Menus.MainMenuViewLayoutHorizontal->setVisible(true);
    return AuxPanel;
}

void TMultiplot::ApplyAuxPanelLayout()
{
    // AuxPanelAlign 3 means beside the plots; any other value means below them.
    // MainMenuViewLayoutHorizontalClick sets 3 or 2.
    const bool left = Model.Parms.AuxPanelAlign == 3;
    Splitter->setOrientation(left ? Qt::Horizontal : Qt::Vertical);
    // The panel sits first at the left, last at the bottom.
    Splitter->insertWidget(left ? 0 : 1, AuxPanel);
    // Stretch is set by the current indexes, since the two panes may have swapped places.
    Splitter->setStretchFactor(Splitter->indexOf(MainPanel), 1);
    Splitter->setStretchFactor(Splitter->indexOf(AuxPanel), 0);
    // The minimum width is refitted from the text given last. Below the plots it drops to 0.
    FitAuxPanelToText(nullptr);
    // Laid out at the window's size, shown or not yet.
    if (layout() != nullptr)
        layout()->activate();
    MainPanel->layout()->activate();
    const int total = left ? Splitter->width() : Splitter->height();
    // Beside the plots, the stored width is used as it is. Below them, the height is derived from
    // the room less the handle.
    const int size = left ? Model.Parms.AuxPanelWidth : AuxPanelHeightNow(total - Splitter->handleWidth());
    // The other pane takes the rest less the 3-pixel handle, never below 0. For example, total 600
    // with size 200 gives {200, 397} beside the plots and {397, 200} below them.
    QList<int> sizes = left ? QList<int>{size, std::max(total - size - 3, 0)}
                            : QList<int>{std::max(total - size - 3, 0), size};
    Splitter->setSizes(sizes);
    Splitter->handle(1)->setCursor(left ? Qt::SplitHCursor : Qt::SplitVCursor);
}

int TMultiplot::AuxPanelHeightNow(int room) const
{
    // The tool bar and the read-outs beside the plots, as laid out once shown.
    const bool laidOut = MainPanel->isVisible() && MainPanel->height() > 0;
    const int besidePlots = laidOut ? MainPanel->height() - PlotBox->height()
                                    : MainPanel->sizeHint().height() - PlotBox->sizeHint().height();
    return MultiplotLayout::AuxPanelHeight(Model.Parms.AuxPanelHeight, room, besidePlots, Model.PlotsPerScreen);
}

void TMultiplot::FitAuxPanelToWindow()
{
    // Below the plots, the report gives way first when the window is smaller than the one
    // its height was chosen in; beside them it keeps its width.
    if (AuxPanel->isHidden() || Model.Parms.AuxPanelAlign == 3 || Splitter->count() != 2)
        return;
    // Room is both panes' current sizes added, without the handle.
    const QList<int> sizes = Splitter->sizes();
    const int room = sizes[0] + sizes[1];
    const int aux = AuxPanelHeightNow(room);
    const int auxIndex = Splitter->indexOf(AuxPanel);
    // Nothing changes when there is no room yet or the panel already has the wanted height.
    if (room <= 0 || sizes[auxIndex] == aux)
        return;
    // The plots take whatever the panel leaves, whichever index the panel sits at.
    Splitter->setSizes(auxIndex == 1 ? QList<int>{room - aux, aux} : QList<int>{aux, room - aux});
    // The page is laid out again in the plots' new height.
    if (resizeHandlerOn_)
        FormResize();
}

void TMultiplot::FitAuxPanelToText(const QTextEdit* text)
{
    // A null text keeps the one remembered, so ApplyAuxPanelLayout can refit without knowing it.
    if (text)
        auxText_ = text;
    // Beside the plots the panel is never narrower than its longest word, so that the
    // report's words are wrapped whole, not broken.
    int widest = 0;
    if (Model.Parms.AuxPanelAlign == 3 && auxText_) {
        const QFontMetrics metrics(auxText_->font());
        for (const QString& word :
             auxText_->toPlainText().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            widest = std::max(widest, metrics.horizontalAdvance(word));
        // The widest word plus both frames, both document margins, the scroll bar's width and 4
        // spare pixels.
        widest += 2 * (auxText_->frameWidth() + static_cast<int>(auxText_->document()->documentMargin())) +
                  auxText_->verticalScrollBar()->sizeHint().width() + 4;
    }
    // Below the plots, or with no text yet, the minimum width is 0.
    AuxPanel->setMinimumWidth(widest);
}

void TMultiplot::DeltaABBtnClick()
{
    if (!IsShownPlot(Model.CurrentPlot))
        return;
    TListDialog dialog(this);
    dialog.setWindowTitle("Comparison Plot");
    for (const std::string& name : Model.Data.PlotNames)
        dialog.ListBox->addItem(QString::fromStdString(name));
    // The current plot is preselected.
    dialog.ListBox->setCurrentRow(Model.CurrentPlot);
    Gui::ExecModal(dialog);
    const int partner = dialog.ChosenIndex;
    // Any index outside 0 to PlotCount-1 changes nothing.
    if (partner < 0 || partner >= Model.PlotCount)
        return;
    // Also kept in the window's model, since RepaintPlots reads ComparisonPartners when this plot
    // is made again.
    Model.ComparisonPartners[static_cast<std::size_t>(Model.CurrentPlot)] = partner;
    SinglePlot& p = *Plots[static_cast<std::size_t>(Model.CurrentPlot)];
    p.Model().ComparisonPartner = partner;
    p.ComputeComparison();
    // Stats are recomputed after the comparison so that the read-outs match the new series.
    p.ComputeAllSeriesStats();
    RedrawPlot(Model.CurrentPlot);
}

void TMultiplot::OverlayBtnClick()
{
    if (!IsShownPlot(Model.CurrentPlot))
        return;
    // A reference to the stored list, so every change below stays with the plot.
    std::vector<std::int32_t>& overlays = Model.Data.Overlays[static_cast<std::size_t>(Model.CurrentPlot)];
    // At the cap the user may empty the list and go on. Declining leaves the list full and
    // returns.
    if (overlays.size() >= MaxOverlays) {
        const int answer = App::ShowInformationMessage(
            "Maximum " + std::to_string(MaxOverlays) + " overlays allowed\n\nDelete current overlays?", App::MB_YESNO);
        if (answer != App::IDYES)
            return;
        overlays.clear();
    }
    TListDialog dialog(this);
    dialog.setWindowTitle(QString("Overlay Plots (max %1)").arg(MaxOverlays));
    // Widened so the caption shows whole.
    dialog.resize(std::max(dialog.width(), Gui::CaptionFitWidth(dialog)), dialog.height());
    dialog.ListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TWaitCursor wait;
    for (const std::string& name : Model.Data.PlotNames)
        dialog.ListBox->addItem(QString::fromStdString(name));
    dialog.ListBox->setCurrentRow(Model.CurrentPlot);
    // Cancel and Escape add nothing and open nothing; only a list the question emptied
    // is drawn again, in a key that is open already.
    const bool accepted = Gui::ExecModal(dialog) == QDialog::Accepted;
    if (accepted) {
        // Selected rows are appended in list order, skipping ones already present, until the cap.
        // For example, 48 stored and 5 new rows selected adds only the first 2.
        for (int row = 0; row < dialog.ListBox->count() && overlays.size() < MaxOverlays; ++row)
            if (dialog.ListBox->item(row)->isSelected() &&
                std::find(overlays.begin(), overlays.end(), row) == overlays.end())
                overlays.push_back(row);
    }
    std::vector<std::int32_t>& shown = Plots[static_cast<std::size_t>(Model.CurrentPlot)]->Model().OverlayList;
    // A cancel that changed nothing does not redraw.
    if (!accepted && shown == overlays)
        return;
    // The plot's own copy is brought in line, since RedrawPlot reads OverlayList from the plot's
    // model.
    shown = overlays;
    RedrawPlot(Model.CurrentPlot);
    // An accepted choice always shows the legend. A cancel only refreshes a legend that is already
    // open.
    if (accepted || LegendShown)
        ShowLegend();
}

void TMultiplot::EditPopupMenuResetClick()
{
    if (!IsShownPlot(Model.CurrentPlot))
        return;
    // Only the current plot's edits are reset.
    Plots[static_cast<std::size_t>(Model.CurrentPlot)]->ResetEdits();
    RedrawPlot(Model.CurrentPlot);
}

void TMultiplot::ConnectControls()
{
    // activated fires only on a choice made by the user, so Build's setCurrentIndex calls do not
    // reach SelectScaleClick.
    connect(InfoPanel.ScaleBy, &QComboBox::activated, this, [this] { SelectScaleClick(); });
    connect(InfoPanel.ApplyScaleSelectedBtn, &QPushButton::clicked, this,
            [this] { ApplyScaleBtnClick(InfoPanel.ApplyScaleSelectedBtn); });
    connect(InfoPanel.ApplyScaleAllBtn, &QPushButton::clicked, this,
            [this] { ApplyScaleBtnClick(InfoPanel.ApplyScaleAllBtn); });
    // Return in any scale field applies to the current plot only, because ScaleByValueKeyPress
    // passes no sender.
    for (QLineEdit* edit : {InfoPanel.ScaleByValue, InfoPanel.ScaleMin, InfoPanel.ScaleMax})
        connect(edit, &QLineEdit::returnPressed, this, [this] { ScaleByValueKeyPress(); });
    connect(InfoPanel.ApplySeriesAllBtn, &QPushButton::clicked, this,
            [this] { ApplySeriesSelectedBtnClick(InfoPanel.ApplySeriesAllBtn); });
    connect(Menus.MainMenuViewColour, &QMenu::triggered, this,
            [this](QAction* item) { Palette.ViewColourClick(item); });
    connect(Menus.MainMenuOptionsLoadPalette, &QAction::triggered, this,
            [this] { Palette.MainMenuOptionsLoadPaletteClick(); });
    connect(Menus.MainMenuOptionsSavePalette, &QAction::triggered, this,
            [this] { Palette.MainMenuOptionsSavePaletteClick(); });
    connect(Menus.MainMenuOptionsHotkeys, &QMenu::triggered, this,
            [this](QAction* item) { MainMenuOptionsHotkeysClick(item); });
    connect(Menus.MainMenuOptionsMouseWheel, &QMenu::triggered, this,
            [this](QAction* item) { MainMenuOptionsMouseWheelPlotUpDownClick(item); });
    connect(Menus.MainMenuViewZoomFactor, &QAction::triggered, this, [this] { Zoomer.MainMenuViewZoomFactorClick(); });
    connect(Menus.MainMenuViewGridLines, &QAction::triggered, this, [this] { MainMenuViewGridLinesClick(); });
    connect(Menus.MainMenuViewCursor, &QMenu::triggered, this,
            [this](QAction* item) { MainMenuViewCursorClick(item); });
    connect(Menus.MainMenuViewPlotNames, &QAction::triggered, this, [this] { MainMenuViewPlotNamesClick(); });
    connect(Menus.MainMenuViewMarkers, &QAction::triggered, this, [this] { MainMenuViewMarkersClick(); });
    connect(Menus.MainMenuViewLayoutHorizontal, &QAction::triggered, this,
            [this] { MainMenuViewLayoutHorizontalClick(); });
    connect(Splitter, &QSplitter::splitterMoved, this, [this] { SplitterMoved(); });
    connect(Tools.Shot_TimeBtn, &QToolButton::clicked, this, [this] { Shot_TimeBtnClick(); });
    connect(Tools.PlotPointsBtn, &QToolButton::clicked, this, [this] { PlotPointsBtnClick(); });
    connect(Tools.NominalBtn, &QToolButton::clicked, this, [this] { NominalBtnClick(); });
    // All four derived-series buttons share one handler, which makes them behave as one group.
    for (QToolButton* button : {Tools.DeltaBtn, Tools.ROCBtn, Tools.AccBtn, Tools.PolyDeltaBtn})
        connect(button, &QToolButton::clicked, this, [this, button] { ROCDeltaBtnClick(button); });
    // A value change only updates the button's caption. The series are recomputed on mouse
    // release, through the event filter.
    connect(Tools.DPolyOrderUpDown, &QSpinBox::valueChanged, this,
            [this](int value) { DPolyOrderUpDownChangingEx(value); });
    Tools.DPolyOrderUpDown->installEventFilter(this);
    // The spin box's child widgets are filtered too, so releases on them are seen. eventFilter
    // tests the parent for this.
    for (QObject* child : Tools.DPolyOrderUpDown->children())
        if (child->isWidgetType())
            child->installEventFilter(this);
    connect(Tools.ZoomWindowBtn, &QToolButton::clicked, this, [this] { Zoomer.ZoomWindowBtnClick(); });
}

void TMultiplot::UpdateInfoPanel(std::int32_t plot, bool show)
{
    if (plot < 0 || plot >= Model.PlotCount)
        return;
    InfoPanel.PlotLabel->setText(QString::fromStdString(Model.Data.PlotNames[static_cast<std::size_t>(plot)]));
    // When the plot is not shown, its name stays but its values are cleared.
    if (!show || !IsShownPlot(plot)) {
        InfoPanel.Mean->clear();
        InfoPanel.Stdev->clear();
        InfoPanel.SeriesType->clear();
        InfoPanel.InfoNumObs->clear();
        return;
    }
    const SinglePlotModel& m = Plots[static_cast<std::size_t>(plot)]->Model();
    // Zoom out is enabled only for a plot zoomed in x or y.
    Menus.PlotZoomOut1->setEnabled(m.XZoomed || m.YZoomed);
    if (plot != Cursor.ValuePlot) {
        // Another plot: its own value at the point read out last, never the last plot's.
        bool number = false;
        // Info5 holds the sample index read out last. Text that is not a number clears Ycoord.
        const int index = InfoPanel.Info5->text().toInt(&number);
        InfoPanel.Ycoord->setText(number ? Cursor.ValueText(plot, index) : QString());
        Cursor.ValuePlot = plot;
    }
    // An out-of-range reference gives an empty name and colour 0.
    const std::int32_t r = Model.Data.Plots[static_cast<std::size_t>(plot)].ReferenceSeries;
    const std::string name =
        r >= 0 && r < Model.SeriesCount ? Model.Data.SeriesNames[static_cast<std::size_t>(r)] : std::string();
    InfoPanel.SeriesType->setText(QString::fromStdString(MultiplotControls::SeriesTypeText(m.Flags, name)));
    SetBackground(InfoPanel.ActiveColour,
                  r >= 0 && r < Model.SeriesCount ? Model.Colours[static_cast<std::size_t>(r)] : 0);
    InfoPanel.ActiveColour->update();
    // Stats can be shorter than the series count, so the index is checked against Stats itself.
    if (r >= 0 && static_cast<std::size_t>(r) < m.Stats.size()) {
        const SeriesStatValues& stats = m.Stats[static_cast<std::size_t>(r)];
        // An absent mean shows nothing rather than the last plot's mean.
        InfoPanel.Mean->setText(stats.mean == NullDoubleValue ? QString()
                                                              : QString::fromStdString(m.FormatValue(stats.mean)));
        // Three decimal places.
        InfoPanel.Stdev->setText(QString::fromStdString(Utils::FormatFixedDot(stats.standardDeviation, 3)));
    } else {
        InfoPanel.Mean->clear();
        InfoPanel.Stdev->clear();
    }
    InfoPanel.InfoNumObs->setText(QString::number(m.SampleCount));
    // A partner in range shows as "Vs" with its name. Any other value clears both labels.
    const std::int32_t partner = Model.ComparisonPartners[static_cast<std::size_t>(plot)];
    if (partner >= 0 && partner < Model.PlotCount) {
        InfoPanel.Label0->setText("Vs");
        InfoPanel.Info0->setText(QString::fromStdString(Model.Data.PlotNames[static_cast<std::size_t>(partner)]));
    } else {
        InfoPanel.Label0->clear();
        InfoPanel.Info0->clear();
    }
}

void TMultiplot::SelectScaleClick()
{
    // Does nothing while building or without a current plot.
    if (Building || Model.CurrentPlot < 0 || Model.CurrentPlot >= Model.PlotCount)
        return;
    TWaitCursor wait;
    const std::int32_t mode = InfoPanel.ScaleBy->currentIndex();
    const single_plot_attribute_struct& a = Model.Data.Plots[static_cast<std::size_t>(Model.CurrentPlot)].Attributes;
    const auto text = [](float v) { return QString::fromStdString(MultiplotControls::ScaleEditText(v)); };
    // Min/max shows both limits. Mean and Nominal show one range value, labelled by mode. Series
    // entries and Fit hide the value panel.
    if (mode == Model.SeriesCount + 1) {
        InfoPanel.ScaleMin->setText(text(a.ScaleMin));
        InfoPanel.ScaleMax->setText(text(a.ScaleMax));
        InfoPanel.ScaleByValueLabel->clear();
        InfoPanel.ScaleByValue->hide();
        InfoPanel.ScaleMaxMinPanel->show();
        InfoPanel.ScaleValuePanel->show();
    } else if (mode == Model.SeriesCount + 2 || mode == Model.SeriesCount + 3) {
        const bool mean = mode == Model.SeriesCount + 2;
        InfoPanel.ScaleByValueLabel->setText(mean ? "Mean \u00B1" : "Nominal \u00B1");
        // Values come from the current plot's stored attributes.
        InfoPanel.ScaleByValue->setText(text(mean ? a.MeanRange : a.NominalRange));
        InfoPanel.ScaleByValue->show();
        InfoPanel.ScaleMaxMinPanel->hide();
        InfoPanel.ScaleValuePanel->show();
    } else {
        InfoPanel.ScaleValuePanel->hide();
    }
}

void TMultiplot::ApplyScaleBtnClick(QObject* sender)
{
    if (Model.CurrentPlot < 0 || Model.CurrentPlot >= Model.PlotCount)
        return;
    // A copy: the stored attributes change only through copyScale below.
    single_plot_attribute_struct scale = Model.Data.Plots[static_cast<std::size_t>(Model.CurrentPlot)].Attributes;
    scale.ScaleBy = InfoPanel.ScaleBy->currentIndex();
    const auto number = [](const QLineEdit* edit) {
        // LeadingNumber reads the number at the start of the text. The fields are checked just
        // before it is used.
        return static_cast<float>(MultiplotControls::LeadingNumber(edit->text().toStdString()));
    };
    // A scale limit or range that is no number leaves the plot's scale as it is.
    static constexpr double Widest = 1e15;
    // Limits may go up to 1e15 either way, and the range must lie between 0 and 1e15.
    static constexpr Utils::NumberField minField{"Min", -Widest, Widest};
    static constexpr Utils::NumberField maxField{"Max", -Widest, Widest};
    static constexpr Utils::NumberField rangeField{"\u00B1", 0, Widest, false, {}, "a scale range (\u00B1)"};
    const bool byLimits = scale.ScaleBy == Model.SeriesCount + 1;
    const bool byRange = scale.ScaleBy == Model.SeriesCount + 2 || scale.ScaleBy == Model.SeriesCount + 3;
    // Only the fields the mode uses are checked. A failed check returns before anything is stored.
    if ((byLimits && !Gui::TakeNumberFields({{InfoPanel.ScaleMin, &minField}, {InfoPanel.ScaleMax, &maxField}})) ||
        (byRange && !Gui::TakeNumberField(InfoPanel.ScaleByValue, rangeField)))
        return;
    if (scale.ScaleBy == Model.SeriesCount + 1) {
        // Limits typed in the wrong order are swapped and the edits rewritten. For example, Min 5
        // and Max 2 become 2 and 5.
        const MultiplotControls::MinMax limits =
            MultiplotControls::OrderedMinMax(number(InfoPanel.ScaleMin), number(InfoPanel.ScaleMax));
        scale.ScaleMin = limits.Min;
        scale.ScaleMax = limits.Max;
        if (limits.Swapped) {
            InfoPanel.ScaleMin->setText(QString::fromStdString(MultiplotControls::ScaleEditText(limits.Min)));
            InfoPanel.ScaleMax->setText(QString::fromStdString(MultiplotControls::ScaleEditText(limits.Max)));
        }
    } else if (scale.ScaleBy == Model.SeriesCount + 2) {
        scale.MeanRange = number(InfoPanel.ScaleByValue);
    } else if (scale.ScaleBy == Model.SeriesCount + 3) {
        scale.NominalRange = number(InfoPanel.ScaleByValue);
    }
    // Only the scale fields and Reserved1 are copied, so the rest of each target's attributes
    // stays.
    const auto copyScale = [&scale](single_plot_attribute_struct& target) {
        target.ScaleBy = scale.ScaleBy;
        target.ScaleMin = scale.ScaleMin;
        target.ScaleMax = scale.ScaleMax;
        target.MeanRange = scale.MeanRange;
        target.NominalRange = scale.NominalRange;
        target.Reserved1 = scale.Reserved1;
    };
    // Only the All button applies to every plot. Any other sender, null included, applies to the
    // current plot.
    if (sender == InfoPanel.ApplyScaleAllBtn) {
        for (single_plot_parms_struct& plot : Model.Data.Plots)
            copyScale(plot.Attributes);
        RedrawShownPlots();
    } else {
        copyScale(Model.Data.Plots[static_cast<std::size_t>(Model.CurrentPlot)].Attributes);
        TWaitCursor wait;
        RedrawPlot(Model.CurrentPlot);
    }
}

void TMultiplot::ScaleByValueKeyPress() { ApplyScaleBtnClick(nullptr); }

void TMultiplot::ApplySeriesSelectedBtnClick(QObject* sender)
{
    if (Model.CurrentPlot < 0 || Model.CurrentPlot >= Model.PlotCount)
        return;
    // Taken from the boxes' Selected flags, in box order.
    std::vector<std::int32_t> selected;
    for (const MultiplotSeriesCheckBox* box : SeriesCheckBoxes)
        if (box->Selected)
            selected.push_back(box->SeriesIndex);
    const std::int32_t reference = Model.Data.Plots[static_cast<std::size_t>(Model.CurrentPlot)].ReferenceSeries;
    // Applying to all also copies the current plot's reference series. A single plot keeps its own
    // reference.
    const auto apply = [&](single_plot_parms_struct& plot, bool all) {
        plot.Attributes.SelectedSeries = selected;
        UpdateAttributeCounts(plot.Attributes);
        if (all)
            plot.ReferenceSeries = reference;
    };
    if (sender == InfoPanel.ApplySeriesAllBtn)
        for (single_plot_parms_struct& plot : Model.Data.Plots)
            apply(plot, true);
    else
        apply(Model.Data.Plots[static_cast<std::size_t>(Model.CurrentPlot)], false);
    // The whole page is redrawn, whichever plots changed.
    RedrawShownPlots();
    // The check boxes are set back from the current plot's stored list.
    SelectSeries(Model.CurrentPlot);
}

void TMultiplot::SeriesBoxClicked(MultiplotSeriesCheckBox* box)
{
    if (Model.CurrentPlot < 0 || Model.CurrentPlot >= Model.PlotCount)
        return;
    TWaitCursor wait;
    // Selected follows each box's check state before the selection is stored.
    for (MultiplotSeriesCheckBox* each : SeriesCheckBoxes)
        each->Selected = each->isChecked();
    single_plot_parms_struct& plot = Model.Data.Plots[static_cast<std::size_t>(Model.CurrentPlot)];
    // The clicked series and its new state update the plot's reference series and history.
    MultiplotControls::ApplySeriesClick(plot.ReferenceHistory, plot.ReferenceSeries, box->SeriesIndex,
                                        box->isChecked());
    ApplySeriesSelectedBtnClick(nullptr);
    // The read-outs follow MousePlot, which need not be the current plot.
    UpdateInfoPanel(MousePlot, true);
    if (LegendShown)
        ShowLegend();
}

void TMultiplot::SelectSeries(std::int32_t plot)
{
    if (plot < 0 || plot >= Model.PlotCount)
        return;
    // Checked states set here are no clicks: SeriesBoxClicked does not run.
    for (MultiplotSeriesCheckBox* box : SeriesCheckBoxes)
        box->setChecked(false);
    // Indexes with no box are skipped.
    for (const std::int32_t series : Model.Data.Plots[static_cast<std::size_t>(plot)].Attributes.SelectedSeries)
        if (series >= 0 && static_cast<std::size_t>(series) < SeriesCheckBoxes.size())
            SeriesCheckBoxes[static_cast<std::size_t>(series)]->setChecked(true);
}

void TMultiplot::EnableEditItems(bool) {}

void TMultiplot::ShowLegend()
{
    if (Model.CurrentPlot < 0 || Model.CurrentPlot >= Model.PlotCount)
        return;
    // A new legend is made when none is showing. Closed clears the flag, so the next call makes
    // another one.
    if (!LegendShown || !Legend) {
        Legend = new TPlotLegend(this);
        connect(Legend, &TPlotLegend::Closed, this, [this] { LegendShown = false; });
    }
    LegendShown = true;
    const std::int32_t reference = Model.Data.Plots[static_cast<std::size_t>(Model.CurrentPlot)].ReferenceSeries;
    Legend->ShowSeries(
        Model.CurrentPlot, Model.Data.Overlays[static_cast<std::size_t>(Model.CurrentPlot)], Model.Data.PlotNames,
        reference >= 0 && reference < Model.SeriesCount ? Model.Colours[static_cast<std::size_t>(reference)] : 0);
    Legend->show();
    // The window is activated again after the legend shows.
    activateWindow();
}

void TMultiplot::RedrawShownPlots()
{
    TWaitCursor wait;
    // Indexes past the last plot reach RedrawPlot, which ignores them.
    for (std::int32_t i = 0; i < Model.PlotsPerScreen; ++i)
        RedrawPlot(Model.FirstShownPlot + i);
}

void TMultiplot::RemakeShownPlots()
{
    // Each shown plot is replaced by a fresh SinglePlot at its row, so changed margins and markers
    // take effect.
    for (std::int32_t i = 0; i < Model.PlotsPerScreen; ++i) {
        const std::int32_t plot = Model.FirstShownPlot + i;
        // A last page can hold fewer plots than PlotsPerScreen.
        if (plot >= Model.PlotCount)
            break;
        FreePlot(plot);
        Plots[static_cast<std::size_t>(plot)] = RepaintPlots(plot, i * PlotHeight, false, false);
        RedrawPlot(plot);
    }
}

void TMultiplot::MainMenuOptionsHotkeysClick(QAction* item)
{
    const int tag = item->data().toInt();
    // Tags outside 0-3 are ignored, matching the size of HotkeyNames.
    if (tag < 0 || tag > 3)
        return;
    const char current = Model.Parms.HotKeys[tag];
    const DialogResult answer =
        PromptForText(this, HotkeyNames[tag], "Key:", Utils::Cp1252ToUtf8(std::string(1, current)));
    // A cancelled prompt keeps the current key.
    if (answer.Ok)
        Model.Parms.HotKeys[tag] = MultiplotControls::HotKeyAnswer(current, answer.Text1);
}

// Checks the chosen wheel mode. FormMouseWheel reads the PlotUpDown item's state.
void TMultiplot::MainMenuOptionsMouseWheelPlotUpDownClick(QAction* item) { item->setChecked(true); }

void TMultiplot::MainMenuViewGridLinesClick() { RedrawShownPlots(); }

void TMultiplot::MainMenuViewCursorClick(QAction*) {}

void TMultiplot::MainMenuViewPlotNamesClick()
{
    TWaitCursor wait;
    // The same margins as in Build. The shown plots are remade so that the new margin applies.
    TopMargin = Menus.MainMenuViewPlotNames->isChecked() ? 20 : 9;
    RemakeShownPlots();
}

void TMultiplot::MainMenuViewMarkersClick() { RemakeShownPlots(); }

void TMultiplot::MainMenuViewLayoutHorizontalClick()
{
    // Checked means beside the plots (3), unchecked means below them (2).
    Model.Parms.AuxPanelAlign = Menus.MainMenuViewLayoutHorizontal->isChecked() ? 3 : 2;
    ApplyAuxPanelLayout();
    FormResize();
}

void TMultiplot::SplitterMoved()
{
    FormResize();
    // The dragged size is stored in the parameter that matches the current layout.
    if (Model.Parms.AuxPanelAlign == 3)
        Model.Parms.AuxPanelWidth = AuxPanel->width();
    else
        Model.Parms.AuxPanelHeight = AuxPanel->height();
}

void TMultiplot::Shot_TimeBtnClick()
{
    // Checked means seconds on the x axis; unchecked means shot points.
    Model.XByShot = !Tools.Shot_TimeBtn->isChecked();
    InfoPanel.XLabel->setText(Model.XByShot ? "SP:" : "Secs:");
    RedrawShownPlots();
}

void TMultiplot::PlotPointsBtnClick() { RedrawShownPlots(); }

void TMultiplot::NominalBtnClick() { RedrawShownPlots(); }

void TMultiplot::ROCDeltaBtnClick(QToolButton* sender)
{
    // One group: a button pressed down releases the others; a second click releases it.
    if (sender->isChecked())
        for (QToolButton* other : {Tools.DeltaBtn, Tools.ROCBtn, Tools.AccBtn, Tools.PolyDeltaBtn})
            if (other != sender)
                other->setChecked(false);
    // The polynomial order is taken from the spin box only while its button is down.
    if (sender == Tools.PolyDeltaBtn && Tools.PolyDeltaBtn->isChecked())
        Model.PolyDOrder = Tools.DPolyOrderUpDown->value();
    TWaitCursor wait;
    // Each shown plot's y-zoom is saved, cleared for the redraw, then restored afterwards.
    std::vector<std::pair<std::int32_t, bool>> kept;
    for (std::int32_t i = 0; i < Model.PlotsPerScreen; ++i) {
        const std::int32_t plot = Model.FirstShownPlot + i;
        if (!IsShownPlot(plot))
            continue;
        SinglePlot& p = *Plots[static_cast<std::size_t>(plot)];
        kept.emplace_back(plot, p.Model().YZoomed);
        // The flags come from all four buttons, so releasing every button sets them all false.
        p.Model().Flags = GetDerivedSeriesFlags();
        p.Model().DPolyOrder = Model.PolyDOrder;
        p.ApplyDerivedSeries(true);
        p.Model().YZoomed = false;
        p.ComputeAllSeriesStats();
    }
    for (const auto& [plot, yZoomed] : kept) {
        RedrawPlot(plot);
        if (IsShownPlot(plot))
            Plots[static_cast<std::size_t>(plot)]->Model().YZoomed = yZoomed;
    }
    // Shows at most one message, for the first plot on the page whose fit failed.
    ReportFailedFits();
}

void TMultiplot::DPolyOrderUpDownChangingEx(int newValue)
{
    // Orders 1 to 25 are shown on the button; any other value leaves the caption as it is.
    if (newValue >= 1 && newValue <= 25)
        Tools.PolyDeltaBtn->setText(QString::number(newValue));
}

void TMultiplot::DPolyOrderUpDownMouseUp()
{
    // A release recomputes only while the polynomial button is down.
    if (Tools.PolyDeltaBtn->isChecked())
        ROCDeltaBtnClick(Tools.PolyDeltaBtn);
}

bool TMultiplot::eventFilter(QObject* watched, QEvent* event)
{
    // The release is not consumed, so the spin box still handles it.
    if (event->type() == QEvent::MouseButtonRelease &&
        (watched == Tools.DPolyOrderUpDown || watched->parent() == Tools.DPolyOrderUpDown))
        DPolyOrderUpDownMouseUp();
    // Every wheel event on the viewport is consumed, horizontal ones too, so the box never scrolls
    // by wheel.
    if (event->type() == QEvent::Wheel && watched == PlotBox->viewport()) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // A negative y delta counts as the wheel turning down.
        if (wheel->angleDelta().y() != 0)
            FormMouseWheel(wheel->angleDelta().y() < 0, wheel->modifiers(), wheel->buttons());
        return true;
    }
    if (event->type() == QEvent::KeyPress && watched == PlotBox) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Every key goes to FormKeyDown, but only the paging keys are kept from the box.
        FormKeyDown(key);
        // Paging keys are the window's, not the plot box's scrolling.
        return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down ||
               key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMultiplot::wheelEvent(QWheelEvent* event)
{
    // Wheel events that reach the window itself, outside the plot box, act the same.
    if (event->angleDelta().y() != 0)
        FormMouseWheel(event->angleDelta().y() < 0, event->modifiers(), event->buttons());
    event->accept();
}

void TMultiplot::keyPressEvent(QKeyEvent* event)
{
    FormKeyDown(event->key());
    // The key still goes on to QMainWindow afterwards.
    QMainWindow::keyPressEvent(event);
}

void TMultiplot::ConnectMouse()
{
    connect(Tools.ZoomInBtn, &QToolButton::clicked, this, [this] { Zoomer.ZoomInBtnClick(); });
    connect(Tools.ZoomOutBtn, &QToolButton::clicked, this, [this] { Zoomer.ZoomOutBtnClick(); });
    connect(Tools.ZoomOriginalBtn, &QToolButton::clicked, this, [this] { Zoomer.ZoomOriginalBtnClick(); });
    // Each of these buttons reports its press, release and click to Zoomer.
    for (QToolButton* button : {Tools.ZoomInYBtn, Tools.ZoomOutYBtn, Tools.ZoomInXBtn, Tools.ZoomOutXBtn, Tools.BitBtn1,
                                Tools.BitBtn2, Tools.LeftBtn, Tools.RightBtn}) {
        connect(button, &QToolButton::pressed, this, [this, button] { Zoomer.ZoomBtnMouseDown(button); });
        connect(button, &QToolButton::released, this, [this] { Zoomer.ZoomBtnMouseUp(); });
        connect(button, &QToolButton::clicked, this, [this, button] { Zoomer.ZoomMoveBtnClick(button); });
    }
    connect(Zoomer.ZoomTimer, &QTimer::timeout, this, [this] { Zoomer.ZoomTimerTimer(); });
    connect(Menus.Table1, &QAction::triggered, this, [this] { Exporter.EditPopupMenuTableClick(); });
    connect(Menus.OverlayKey1, &QAction::triggered, this, [this] { EditPopupMenuOverlayKeyClick(); });
    connect(Menus.PlotZoomOut1, &QAction::triggered, this, [this] { EditPopupMenuPlotZoomOutClick(); });
    connect(Menus.Reset1, &QAction::triggered, this, [this] { EditPopupMenuResetClick(); });
    // The wheel and the keys reach the window before the plot box scrolls.
    PlotBox->viewport()->installEventFilter(this);
    PlotBox->installEventFilter(this);
}

void TMultiplot::EditPopupMenuPlotZoomOutClick()
{
    if (!IsShownPlot(Model.CurrentPlot))
        return;
    TWaitCursor wait;
    SinglePlot& p = *Plots[static_cast<std::size_t>(Model.CurrentPlot)];
    // Both zooms are reset, and the stats are recomputed before the redraw.
    p.Model().XZoomed = false;
    p.Model().YZoomed = false;
    p.ComputeAllSeriesStats();
    RedrawPlot(Model.CurrentPlot);
}

void TMultiplot::EditPopupMenuOverlayKeyClick() { ShowLegend(); }

void TMultiplot::FormMouseWheel(bool down, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    MultiplotZoom::WheelInput in;
    in.Down = down;
    in.Shift = modifiers & Qt::ShiftModifier;
    in.Ctrl = modifiers & Qt::ControlModifier;
    in.Alt = modifiers & Qt::AltModifier;
    in.LeftButton = buttons & Qt::LeftButton;
    in.RightButton = buttons & Qt::RightButton;
    in.MiddleButton = buttons & Qt::MiddleButton;
    in.UpEnabled = Tools.UpBtn->isEnabled();
    in.DownEnabled = Tools.DownBtn->isEnabled();
    in.PlotMode = Menus.MainMenuOptionsMouseWheelPlotUpDown->isChecked();
    // DispatchWheel decides from the modifiers, the buttons held, which paging buttons are enabled
    // and the wheel mode.
    const MultiplotZoom::WheelAction action = MultiplotZoom::DispatchWheel(in);
    switch (action.Action) {
    case MultiplotZoom::Move::Zoom:
        Zoomer.WheelZoom(action.ZoomKind);
        break;
    case MultiplotZoom::Move::PlotDown:
        // Plot steps go through the buttons' click(), which does nothing on a disabled button.
        Tools.DownBtn->click();
        break;
    case MultiplotZoom::Move::PlotUp:
        Tools.UpBtn->click();
        break;
    case MultiplotZoom::Move::PageDown:
        Pages.PageDownBtnClick();
        break;
    case MultiplotZoom::Move::PageUp:
        Pages.PageUpBtnClick();
        break;
    default:
        break;
    }
}

void TMultiplot::FormMouseWheelDown(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    FormMouseWheel(true, modifiers, buttons);
}

void TMultiplot::FormMouseWheelUp(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    FormMouseWheel(false, modifiers, buttons);
}

void TMultiplot::FormKeyDown(int key) { HandleKey(key); }

void TMultiplot::HandleKey(int key)
{
    // KeyMove is told which navigation buttons are enabled, so the keys keep the buttons' limits.
    const MultiplotZoom::NavigationEnabled buttons{Tools.UpBtn->isEnabled(), Tools.DownBtn->isEnabled(),
                                                   Tools.PageUpBtn->isEnabled(), Tools.PageDownBtn->isEnabled()};
    switch (MultiplotZoom::KeyMove(key, buttons)) {
    case MultiplotZoom::Move::PlotUp:
        // Single steps go straight to the neighbouring plot, not through the buttons.
        Pages.GoToPlot(Model.CurrentPlot - 1);
        break;
    case MultiplotZoom::Move::PlotDown:
        Pages.GoToPlot(Model.CurrentPlot + 1);
        break;
    case MultiplotZoom::Move::PageUp:
        Pages.PageUpBtnClick();
        break;
    case MultiplotZoom::Move::PageDown:
        Pages.PageDownBtnClick();
        break;
    case MultiplotZoom::Move::First:
        Pages.GoToPlot(0);
        break;
    case MultiplotZoom::Move::Last:
        Pages.GoToPlot(Model.PlotCount - 1);
        break;
    default:
        break;
    }
}

void TMultiplot::UpdatePlotSizes()
{
    // The full width is always refreshed. PlotWidth follows it only while not zoomed.
    Zoomer.FullPlotWidth = PlotBox->width() - 5;
    // With no plots or no per-screen count, the plot sizes stay as they were.
    if (Model.PlotCount > 0 && Model.PlotsPerScreen > 0) {
        if (!Zoomer.Zoomed)
            PlotWidth = Zoomer.FullPlotWidth;
        PlotHeight = MultiplotLayout::PlotHeight(PlotBox->height(), Model.PlotsPerScreen, Zoomer.Zoomed);
    }
}

void TMultiplot::SizePlotCanvas()
{
    // At least 1x1. The height holds the whole page; for example, 3 plots of 150 give 450.
    PlotCanvas->resize(std::max(PlotWidth, 1), std::max(PlotHeight * Model.PlotsPerScreen, 1));
}

void TMultiplot::CreateShownPlots()
{
    // makingPage_ keeps RedrawPlot from starting Clock over wide labels while this page is made.
    // FitOrdinatePanel handles them here instead.
    makingPage_ = true;
    const auto makePage = [this] {
        SizePlotCanvas();
        for (std::int32_t i = 0; i < Model.PlotsPerScreen; ++i) {
            const std::int32_t plot = Model.FirstShownPlot + i;
            Plots[static_cast<std::size_t>(plot)] = RepaintPlots(plot, i * PlotHeight, false, false);
            RedrawPlot(plot);
        }
    };
    makePage();
    // Labels are known only once drawn; when one is too wide, the page is made again
    // beside the wider panel (the labels keep their texts, so once is enough).
    if (FitOrdinatePanel()) {
        FreeShownPlots();
        makePage();
    }
    makingPage_ = false;
    ReportFailedFits();
}

bool TMultiplot::FitOrdinatePanel()
{
    int needed = 0;
    // The widest label over all plots that are made.
    for (std::int32_t plot = 0; plot < Model.PlotCount; ++plot)
        if (const SinglePlot* p = Plots[static_cast<std::size_t>(plot)])
            needed = std::max(needed, p->OrdinateTextWidth());
    // The panel only grows, never shrinks.
    if (needed <= OrdinatePanel->width())
        return false;
    OrdinatePanel->setFixedWidth(needed);
    if (centralWidget()->layout() != nullptr)
        centralWidget()->layout()->activate();
    MainPanel->layout()->activate();
    // The plots' width is taken again from the box, which the wider panel has narrowed.
    UpdatePlotSizes();
    return true;
}

void TMultiplot::FreeShownPlots()
{
    for (std::int32_t plot = 0; plot < Model.PlotCount; ++plot)
        if (Plots[static_cast<std::size_t>(plot)] != nullptr)
            FreePlot(plot);
}

void TMultiplot::RebuildShownPlots()
{
    TWaitCursor wait;
    // The scroll position is saved, set to 0 while the page is rebuilt, then restored.
    const int scroll = PlotBox->horizontalScrollBar()->value();
    PlotBox->horizontalScrollBar()->setValue(0);
    InfoPanel.Info->horizontalScrollBar()->setValue(10);
    FreeShownPlots();
    CreateShownPlots();
    PlotBox->horizontalScrollBar()->setValue(scroll);
}

void TMultiplot::ClockTimer()
{
    Clock->stop();
    // Deferred target of FormResize and of RedrawPlot's label check.
    RebuildShownPlots();
}

void TMultiplot::FormShow()
{
    // The stored placement is in force now: the first page fits the window as shown.
    if (!Zoomer.Zoomed)
        UpdatePlotSizes();
    // Plot 0 is current, so this always builds the page.
    Pages.GoToPlot(0);
    PlotBox->setFocus();
    // Resizes reach FormResize only from here on.
    resizeHandlerOn_ = true;
    ShowListWindow(Model.Parms.ListShowing);
    FormResize();
    // With no stored attributes, the current series selection is applied to every plot.
    if (!Model.AttributesLoaded)
        InfoPanel.ApplySeriesAllBtn->click();
    if (ShownFlag)
        *ShownFlag = true;
}

void TMultiplot::FormResize()
{
    // resizeGate_ decides from Building and the window state whether this resize finishes
    // building, rebuilds the page or does nothing.
    const MultiplotLayout::ResizeAction action = resizeGate_.Resize(Building, WindowStateValue());
    if (action == MultiplotLayout::ResizeAction::FinishBuilding) {
        // Focus held by a widget inside this window is dropped before Building ends.
        if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && isAncestorOf(focus))
            focus->clearFocus();
        Building = false;
        return;
    }
    if (action == MultiplotLayout::ResizeAction::None)
        return;
    TWaitCursor wait;
    // The rebuild is left to Clock, so a run of resizes costs one rebuild.
    Clock->start();
    UpdatePlotSizes();
    // Bounds are stored on each resize that is acted on.
    StorePlacement();
}

void TMultiplot::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // shownOnce_ limits FormShow to the first show, and only for a built window.
    if (!shownOnce_ && built_) {
        shownOnce_ = true;
        FormShow();
        // The first page's plots set the height the window cannot go below, which was not
        // known when it was placed: it is kept whole inside the screen with them.
        QTimer::singleShot(0, this, [this] {
            FitAuxPanelToWindow();
            // Only a window in the normal state is moved.
            if (windowState() == Qt::WindowNoState)
                Gui::KeepInsideScreen(*this);
        });
    }
}

void TMultiplot::FitInfoPanel()
{
    // Layouts are activated only when the read-out panel changed height.
    if (!InfoPanel.FitHeight())
        return;
    if (centralWidget()->layout() != nullptr)
        centralWidget()->layout()->activate();
    MainPanel->layout()->activate();
}

void TMultiplot::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The panel below the plots takes the rows its read-outs need at this width first.
    FitInfoPanel();
    FitAuxPanelToWindow();
    if (resizeHandlerOn_)
        FormResize();
}

void TMultiplot::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // A maximise or restore is handled like a resize.
    if (event->type() == QEvent::WindowStateChange && resizeHandlerOn_)
        FormResize();
}

void TMultiplot::CreatePlotHost()
{
    // The host must exist before any plot is made, since RepaintPlots hands it to each SinglePlot.
    Host = std::make_unique<PlotHost>(*this);
    HintMediator = std::make_unique<Gui::HintWindowMediator>(this);
}

bool TMultiplot::IsShownPlot(std::int32_t plot) const
{
    // A null slot is a plot not on the current page.
    return plot >= 0 && plot < Model.PlotCount && Plots[static_cast<std::size_t>(plot)] != nullptr;
}

DerivedSeriesFlags TMultiplot::GetDerivedSeriesFlags() const
{
    DerivedSeriesFlags flags;
    flags.ROC = Tools.ROCBtn->isChecked();
    flags.Acc = Tools.AccBtn->isChecked();
    flags.Delta = Tools.DeltaBtn->isChecked();
    flags.PolyD = Tools.PolyDeltaBtn->isChecked();
    // RawMinusProcessed is never set from these buttons.
    flags.RawMinusProcessed = false;
    return flags;
}

// Offscreen plots get no parent and are neither sized nor shown; the overlay flag also drops the
// comparison partner. In both cases derived series and stats are computed before returning.
SinglePlot* TMultiplot::RepaintPlots(std::int32_t plot, std::int32_t top, bool offscreen, bool overlay)
{
    auto* p =
        new SinglePlot(Host.get(), &Model.Data.Plots[static_cast<std::size_t>(plot)], offscreen ? nullptr : PlotCanvas);
    SinglePlotModel& m = p->Model();
    m.BindArrays(Model.Arrays, plot, Model.SeriesCount);
    // With a common x axis, every plot uses the first shot list, the first x start and the shared
    // end.
    if (Model.CommonX) {
        m.ShotList = Model.Points.front();
        m.XOffset = Model.Arrays->XStarts.front();
        m.Scale.DataXmax = Model.XEnd;
    } else {
        // A plot beyond Points gets an empty shot list.
        m.ShotList = static_cast<std::size_t>(plot) < Model.Points.size() ? Model.Points[static_cast<std::size_t>(plot)]
                                                                          : std::vector<shot_summary_struct>();
    }
    m.Scale.Xmax = m.Scale.DataXmax;
    if (static_cast<std::size_t>(plot) < Model.PlotSpecs.size())
        m.PlotSpecs = Model.PlotSpecs[static_cast<std::size_t>(plot)];
    m.Scale.LeftMargin = LeftMargin;
    m.Scale.RightMargin = RightMargin;
    m.Scale.TopMargin = TopMargin;
    m.Scale.BottomMargin = BottomMargin;
    m.Scale.PixelOffsetX = 0;
    m.Scale.PixelOffsetY = 0;
    m.Printing = offscreen;
    m.OverlayNumber = 0;
    m.OverlayList = Model.Data.Overlays[static_cast<std::size_t>(plot)];
    // Overlay copies never compute a comparison.
    m.ComparisonPartner = overlay ? -1 : Model.ComparisonPartners[static_cast<std::size_t>(plot)];
    m.RawSeries = Model.RawSeries;
    m.ProcessedSeries = Model.ProcessedSeries;
    m.DPolyOrder = Model.PolyDOrder;
    p->ResizeStats(Model.SeriesCount);
    m.XZoomed = false;
    m.YZoomed = false;
    m.Flags = GetDerivedSeriesFlags();
    if (m.ComparisonPartner != -1)
        p->ComputeComparison();
    p->ApplyDerivedSeries(false);
    p->ComputeAllSeriesStats();
    if (offscreen)
        return p;
    p->SetPlotSize(PlotWidth, PlotHeight);
    // Placed at its row's top; for example, row 2 with PlotHeight 150 sits at y 300.
    p->move(0, top);
    p->PlaceOrdinate(OrdinatePanel, top, OrdinatePanel->width());
    p->show();
    m.ZoomX1 = m.ZoomY1 = 0;
    m.EditLine = false;
    m.Repainted = false;
    return p;
}

void TMultiplot::RedrawPlot(std::int32_t plot)
{
    if (!IsShownPlot(plot))
        return;
    SinglePlot& p = *Plots[static_cast<std::size_t>(plot)];
    SinglePlotModel& m = p.Model();
    Gui::Canvas& c = p.Canvas();
    c.SetClipRect(0, 0, PlotWidth, PlotHeight);
    c.SetBrushColour(Model.Colours[BackgroundColour]);
    c.SetBrushStyle(Gui::BrushStyle::Solid);
    // The whole plot is filled with the background colour before anything is drawn.
    c.FillRect(0, 0, PlotWidth, PlotHeight);
    if (Gui::Canvas* ordinate = p.OrdinateCanvas())
        ordinate->FillRect(0, 0, p.OrdinateImage().width(), p.OrdinateImage().height());
    p.SetActive(plot == Model.CurrentPlot);

    // Overlay copies live only here: their arrays and ranges, never a picture.
    const std::vector<std::int32_t>& overlays = m.OverlayList;
    std::vector<std::unique_ptr<SinglePlot>> copies;
    // Each overlay becomes an offscreen copy. Its min and max are merged into this plot's stats
    // before Redraw, so the ranges cover the overlays.
    for (const std::int32_t other : overlays) {
        if (other < 0 || other >= Model.PlotCount)
            continue;
        copies.emplace_back(RepaintPlots(other, plot * PlotHeight, true, true));
        for (std::size_t i = 0; i < m.Stats.size() && i < copies.back()->Model().Stats.size(); ++i)
            m.Stats[i].MergeMinMax(copies.back()->Model().Stats[i]);
    }
    p.Redraw();
    c.ClearClip();

    const auto clipToArea = [&] {
        // Clips to the area inside the margins; the +1 keeps the right and bottom edge lines.
        c.SetClipRect(LeftMargin, TopMargin, PlotWidth - RightMargin + 1, PlotHeight - BottomMargin + 1);
    };
    clipToArea();
    const single_plot_parms_struct& record = Model.Data.Plots[static_cast<std::size_t>(plot)];
    const std::vector<std::int32_t>& selected = record.Attributes.SelectedSeries;
    bool referenceListed = false;
    // The reference series is drawn last, above the other series, and only when it is among the
    // selected ones.
    for (const std::int32_t series : selected) {
        if (series == record.ReferenceSeries)
            referenceListed = true;
        else if (m.IsSeries(series))
            p.DrawSeries(series);
    }
    if (referenceListed && m.IsSeries(record.ReferenceSeries))
        p.DrawSeries(record.ReferenceSeries);

    if (!copies.empty()) {
        // The plot's own samples are saved. Each copy's samples are swapped in and drawn with
        // overlay number j+1, then the plot's own are restored.
        const PlotSampleView kept = m.SaveCurrent();
        for (std::size_t j = 0; j < copies.size(); ++j) {
            m.OverlayNumber = static_cast<std::int32_t>(j) + 1;
            m.SetCurrent(copies[j]->Model().Current);
            clipToArea();
            for (const std::int32_t series : selected)
                if (m.IsSeries(series))
                    p.DrawSeries(series);
        }
        m.SetCurrent(kept);
        m.OverlayNumber = 0;
    }
    // The copies are freed here, so overlays leave no plots behind.
    copies.clear();
    if (Tools.NominalBtn->isChecked())
        p.DrawPlotSpecs();
    c.ClearClip();
    // The read-outs follow only the current plot.
    if (plot == Model.CurrentPlot)
        UpdateInfoPanel(plot, true);
    HintMediator->Hide();
    m.EditLine = false;
    m.Repainted = true;
    Cursor.PopupShown = false;
    p.update();
    if (QWidget* ordinate = p.OrdinateView())
        ordinate->update();
    // A new range can bring wider labels: the page is made again beside a wider panel.
    if (!makingPage_ && p.OrdinateTextWidth() > OrdinatePanel->width())
        Clock->start();
}

void TMultiplot::ActivateShownPlot(std::int32_t plot)
{
    // A shown plot is made active. For a plot not on the page, only CurrentPlot is set.
    if (IsShownPlot(plot))
        Plots[static_cast<std::size_t>(plot)]->SetActive(true);
    else
        Model.CurrentPlot = plot;
}

void TMultiplot::FreePlot(std::int32_t plot)
{
    // Dispose releases the plot, and the slot is nulled either way.
    if (SinglePlot* p = Plots[static_cast<std::size_t>(plot)])
        p->Dispose();
    Plots[static_cast<std::size_t>(plot)] = nullptr;
}

void TMultiplot::ReportFailedFits()
{
    for (std::int32_t i = 0; i < Model.PlotsPerScreen; ++i) {
        const std::int32_t plot = Model.FirstShownPlot + i;
        // Stops at the first failed fit, so one message at most is shown.
        if (IsShownPlot(plot) && Plots[static_cast<std::size_t>(plot)]->Model().PolyDFitFailed()) {
            App::ShowErrorMessage("Singular matrix");
            return;
        }
    }
}

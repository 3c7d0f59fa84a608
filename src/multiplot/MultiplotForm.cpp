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
#include "multiplot/Multiplotpanels.h"
#include "multiplot/Multiplotplothost.h"
#include "multiplot/Multiplotseries.h"
#include "plot/Multiplotparms.h"
#include "plot/Palettefile.h"
#include "plot/PlotLegendForm.h"
#include "plot/PrintPlotForm.h"

namespace {

const char* const ColourMenuNames[6] = {"Background", "Grid", "Cursor", "Nominal", "Interpolation", "Edit"};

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
    Exporter.ConnectExport();
    resize(1065, 490 + menuBar()->sizeHint().height());
    // The hidden Group buttons keep no room.
    InfoPanel.SeriesApplyPanel->setFixedWidth(49);
    InfoPanel.ScaleBox->setFixedWidth(365);
    InfoPanel.ScaleApplyPanel->setFixedWidth(92);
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

    AuxPanel = MultiplotPanels::MakePanel(Splitter, "AuxPanel");
    Splitter->addWidget(MainPanel);
    Splitter->addWidget(AuxPanel);
    Splitter->setStretchFactor(0, 1);
    AuxPanel->hide();

    mainLayout->addWidget(Tools.Create(MainPanel));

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

    mainLayout->addWidget(InfoPanel.Create(MainPanel));

    Clock = new QTimer(this);
    Clock->setObjectName("Clock");
    Clock->setInterval(1);
    Clock->setSingleShot(true);
    Zoomer.ZoomTimer = new QTimer(this);
    Zoomer.ZoomTimer->setObjectName("ZoomTimer");
    Zoomer.ZoomTimer->setInterval(10);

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
    auto fileDialog = [this](const char* name, const char* title, const char* filter, QFileDialog::AcceptMode mode) {
        auto* dialog = new QFileDialog(this, title);
        dialog->setObjectName(name);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(mode);
        dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog->setNameFilter(filter);
        return dialog;
    };
    Palette.SaveDialog = fileDialog("SaveDialog", "Save Palette", "Palette files (*.pal)", QFileDialog::AcceptSave);
    Palette.SaveDialog->setDefaultSuffix("pal");
    Palette.OpenDialog = fileDialog("OpenDialog", "Load Palette", "Palette files (*.pal)", QFileDialog::AcceptOpen);
    Palette.OpenDialog->setDefaultSuffix("pal");
    Exporter.SaveBitmapDialog =
        fileDialog("SaveBitmapDialog", "Save Active Plot", "Windows Bitmap (*.bmp)", QFileDialog::AcceptSave);
    Exporter.SaveBitmapDialog->setDefaultSuffix("bmp");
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
    if (windowState() & Qt::WindowMinimized)
        return 1;
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return 2;
    return 0;
}

void TMultiplot::StorePlacement() { Gui::ReadFromForm(Model.Parms.Window, *this); }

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
    InfoPanel.XLabel->setText(QString::fromStdString(parms.XLabelText));
    InfoPanel.TimeLabel->setVisible(parms.ShowTime);
    InfoPanel.TimeValue->setVisible(parms.ShowTime);
    Plots.assign(static_cast<std::size_t>(Model.PlotCount), nullptr);

    Model.ReadSettings(PrimaryWorkArea());
    if (parms.Window.State == 2)
        setWindowState(Qt::WindowMaximized);
    Tools.DPolyOrderUpDown->setValue(parms.DPolyOrder);
    Exporter.PrintWindow = new TPrintPlot(this);
    LegendShown = false;
    Exporter.SavePath.clear();
    LeftMargin = 15;
    BottomMargin = SinglePlot::ScreenBottomMargin();
    RightMargin = 20;
    TopMargin = Menus.MainMenuViewPlotNames->isChecked() ? 20 : 9;
    Zoomer.ZoomFactor = 2.0;
    Zoomer.Zoomed = false;
    Zoomer.MaxPlotWidth = Model.MaxPlotWidth();
    if (centralWidget()->layout() != nullptr)
        centralWidget()->layout()->activate();
    MainPanel->layout()->activate();
    Zoomer.FullPlotWidth = PlotWidth = PlotBox->width() - 5;
    Model.StartPage();
    Menus.PlotsPerScreenItems[static_cast<std::size_t>(Model.PlotsPerScreen - 1)]->setChecked(true);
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
            Palette.ReadPalette(parms.PaletteFile);
        else
            Palette.WritePalette(parms.PaletteFile);
    }

    for (const std::string& name : Model.Data.SeriesNames)
        InfoPanel.ScaleBy->addItem(QString::fromStdString(name));
    InfoPanel.ScaleBy->setCurrentIndex(0);
    InfoPanel.ScaleBy->addItems({"Fit", "Min/max value", "Mean \u00B1 value"});
    InfoPanel.ScaleBy->setCurrentIndex(Model.SeriesCount);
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
        // The frame fits too, below the other windows' menus and tool bars where there is room.
        const win_parms_struct& place = Model.Parms.Window;
        Gui::PlaceWindow(*this, QRect(place.Left, place.Top, place.Width, place.Height), true);
    }

    Model.LoadAttributes();
    built_ = true;
    return true;
}

void TMultiplot::CreateSeriesControls()
{
    InfoPanel.SeriesBox->setVisible(Model.SeriesCount != 1);
    for (std::int32_t s = 0; s < Model.SeriesCount; ++s) {
        auto* box =
            new MultiplotSeriesCheckBox(this, Model.Colours[static_cast<std::size_t>(s)],
                                        Model.Data.SeriesNames[static_cast<std::size_t>(s)], s, InfoPanel.SeriesBox);
        box->Editable = false;
        box->Selected = Model.Parms.SeriesTicked;
        box->setChecked(Model.Parms.SeriesTicked);
        box->ShowAllValues = false;
        SeriesCheckBoxes.push_back(box);
    }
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
    for (std::size_t i = 0; i < Model.Parms.SeriesSelected.size() && i < SeriesCheckBoxes.size(); ++i) {
        SeriesCheckBoxes[i]->Selected = Model.Parms.SeriesSelected[i];
        anySelected = anySelected || Model.Parms.SeriesSelected[i];
    }
    if (!anySelected)
        SeriesCheckBoxes[0]->Selected = true;
}

bool MultiplotPalette::ReadPalette(const std::string& path)
{
    if (!ReadPaletteFile(path, w_.Model.Colours))
        return false;
    for (std::size_t i = 0; i < w_.SeriesCheckBoxes.size(); ++i)
        w_.SeriesCheckBoxes[i]->SetColour(w_.Model.Colours[i]);
    w_.Model.Parms.PaletteFile = path;
    return true;
}

void MultiplotPalette::WritePalette(const std::string& path)
{
    MultiplotColourTable colours = w_.Model.Colours;
    for (std::size_t i = 0; i < w_.SeriesCheckBoxes.size(); ++i)
        colours[i] = w_.SeriesCheckBoxes[i]->Colour();
    if (!WritePaletteFile(path, colours))
        return;
    w_.Model.Colours = colours;
    w_.Model.Parms.PaletteFile = path;
}

void TMultiplot::ShowListWindow(bool show)
{
    Tools.ViewListBtn->setChecked(show);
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
        Gui::PlaceWindow(*ListWindow, QRect(place.Left, place.Top, place.Width, place.Height));
    } else {
        // At the window's top right, below its tool bar: clear of its menus.
        const QPoint plotsTop = mapToGlobal(PlotBox->mapTo(this, QPoint(0, 0)));
        const int left = Gui::FrameTopLeft(*this).x() + std::max(0, width() - ListWindow->width());
        Gui::PlaceWindow(*ListWindow, QRect(QPoint(left, plotsTop.y()), ListWindow->size()));
    }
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
    Pages.GoToPlot(index);
}

void TMultiplot::ListClosed()
{
    Tools.ViewListBtn->setChecked(false);
    ListWindow = nullptr;
}

void TMultiplot::MainMenuViewListClick() { ShowListWindow(true); }

void TMultiplot::ViewListBtnClick() { ShowListWindow(Tools.ViewListBtn->isChecked()); }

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
        Menus.MainMenuViewLayoutHorizontal->setChecked(true);
    Splitter->handle(1)->setVisible(true);
    AuxPanel->setVisible(true);
    ApplyAuxPanelLayout();
    Menus.MainMenuViewLayoutSeparator->setVisible(true);
    Menus.MainMenuViewLayoutHorizontal->setVisible(true);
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

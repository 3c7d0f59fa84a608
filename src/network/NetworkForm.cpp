/*
 * Builds and runs the network map window: a tool bar with mode buttons, counters and an ellipse
 * key, a black base widget holding the MapImage picture, and a status bar. A drawing takes a scene
 * copied from the receiver and source records, or one prepared elsewhere and handed over by
 * TakeScene. It then fits the geometry to the scene's extents, builds content items and paints
 * them on the screen picture, a preview bitmap or a printer page. The screen picture is about
 * three times the view in each direction, and Image is offset inside the base so that the view
 * shows its middle. Tool buttons, SMA labels and colour swatches change the options and draw
 * again. Where the previous screen drawing still matches, only the damaged tiles are painted
 * again.
 */
#include "network/NetworkForm.h"

#include "framework/gui/Modalseam.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "framework/utils/Definitions.h"
#include "framework/app/Messageservice.h"
#include "framework/gui/Canvas.h"
#include "framework/gui/Textprintout.h"
#include "framework/gui/Dialogform.h"
#include "framework/gui/Flowlayout.h"
#include "framework/gui/Graphicsutils.h"
#include "framework/gui/Guimediators.h"
#include "framework/gui/Winplacement.h"
#include "framework/utils/Mathutils.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "model/Recordtexts.h"
#include "network/Damagetiles.h"
#include "network/Mapdialogs.h"
#include "network/Networkmapmenu.h"
#include "network/Networkmapmouse.h"

using namespace Network;

namespace {

// Puts the screen's geometry and content back after a paper drawing, however it ends.
class KeepScreenDrawing {
public:
    // Copies the geometry and content as they are on entry. The referenced objects must outlive
    // the guard.
    KeepScreenDrawing(Network::Geometry& geometry, Network::Content& content)
        : geometry_(geometry), content_(content), screenGeometry_(geometry), screenContent_(content)
    {
    }
    ~KeepScreenDrawing()
    {
        geometry_ = screenGeometry_;
        // Moving is enough here because the guard is ending and never reads its copy again.
        content_ = std::move(screenContent_);
    }
    KeepScreenDrawing(const KeepScreenDrawing&) = delete;
    KeepScreenDrawing& operator=(const KeepScreenDrawing&) = delete;

private:
    Network::Geometry& geometry_;
    Network::Content& content_;
    const Network::Geometry screenGeometry_;
    Network::Content screenContent_;
};

// QString::fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// One memory for the program: the map exists at most once.
ColourMemory& TheColourMemory()
{
    // A function-local static: it is initialised on first use, and every later call returns the
    // same object.
    static ColourMemory memory;
    return memory;
}

// Font size in the convention where -n selects n points.
int FontPixels(int size, int pixelsPerInch)
{
    // Taking the absolute value makes -10 and 10 both mean 10 points.
    const int points = std::abs(size);
    // Adding 36 (half of 72) rounds to the nearest pixel: -10 at 96 ppi gives (960 + 36) / 72 =
    // 13. The result is never below 1, so a size of 0 still yields 1 pixel.
    return std::max(1, (points * pixelsPerInch + 36) / 72);
}

// A widget without a "Tag" property gives 0, because an invalid QVariant converts to 0.
int TagOf(const QLabel* label) { return label->property("Tag").toInt(); }

enum class Glyph { TrueScale, Pan, ZoomBox, ZoomIn, ZoomOut, Extents, Single, Ellipse, Select };

// Each glyph is drawn on an 18 by 18 transparent pixmap, the icon size MakeButton sets, with a
// dark grey antialiased pen.
QIcon MakeIcon(Glyph glyph)
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(QColor(0x30, 0x30, 0x30), 1.4);
    p.setPen(pen);
    // Draws the lens and a thicker handle, then restores the thin pen so the plus or minus drawn
    // after it stays thin.
    auto magnifier = [&] {
        p.drawEllipse(QRectF(2, 2, 10, 10));
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2.4));
        p.drawLine(QPointF(11, 11), QPointF(16, 16));
        p.setPen(pen);
    };
    switch (glyph) {
    case Glyph::TrueScale:
        p.drawRect(QRectF(3, 3, 12, 12));
        p.drawLine(QPointF(9, 3), QPointF(9, 15));
        p.drawLine(QPointF(3, 9), QPointF(15, 9));
        break;
    case Glyph::Pan: {
        p.drawLine(QPointF(9, 2), QPointF(9, 16));
        p.drawLine(QPointF(2, 9), QPointF(16, 9));
        // One filled triangle per arm end, in the order top, bottom, left, right.
        const QPointF heads[4][3] = {{{9, 1}, {6.5, 4}, {11.5, 4}},
                                     {{9, 17}, {6.5, 14}, {11.5, 14}},
                                     {{1, 9}, {4, 6.5}, {4, 11.5}},
                                     {{17, 9}, {14, 6.5}, {14, 11.5}}};
        p.setBrush(QColor(0x30, 0x30, 0x30));
        for (const auto& head : heads)
            p.drawPolygon(head, 3);
        break;
    }
    case Glyph::ZoomBox:
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.2, Qt::DashLine));
        p.drawRect(QRectF(2, 3, 14, 11));
        p.setPen(pen);
        p.drawLine(QPointF(6, 8.5), QPointF(12, 8.5));
        p.drawLine(QPointF(9, 5.5), QPointF(9, 11.5));
        break;
    case Glyph::ZoomIn:
        magnifier();
        p.drawLine(QPointF(4.5, 7), QPointF(9.5, 7));
        p.drawLine(QPointF(7, 4.5), QPointF(7, 9.5));
        break;
    case Glyph::ZoomOut:
        magnifier();
        p.drawLine(QPointF(4.5, 7), QPointF(9.5, 7));
        break;
    case Glyph::Extents:
        p.drawRect(QRectF(5, 5, 8, 8));
        p.drawLine(QPointF(1, 1), QPointF(4, 4));
        p.drawLine(QPointF(17, 1), QPointF(14, 4));
        p.drawLine(QPointF(1, 17), QPointF(4, 14));
        p.drawLine(QPointF(17, 17), QPointF(14, 14));
        break;
    case Glyph::Single:
        p.setPen(QPen(QColor(0x00, 0x90, 0x00), 2.0));
        p.drawLine(QPointF(9, 3), QPointF(9, 15));
        p.drawLine(QPointF(3, 9), QPointF(15, 9));
        break;
    case Glyph::Ellipse:
        // Rotates about the icon's centre so the ellipse is drawn tilted 30 degrees.
        p.translate(9, 9);
        p.rotate(-30);
        p.drawEllipse(QRectF(-7.5, -4, 15, 8));
        break;
    case Glyph::Select: {
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.2, Qt::DashLine));
        const QPointF lasso[] = {{3, 6}, {9, 2}, {16, 5}, {14, 13}, {6, 15}};
        p.drawPolygon(lasso, 5);
        break;
    }
    }
    return QIcon(pixmap);
}

}  // namespace

// ---------------------------------------------------------------------------------------

TNetworkPlot::TNetworkPlot(QWidget* owner, const bool& rmdEnable, std::vector<receiver_struct>& receivers,
                           std::vector<source_struct>& sources, tessor_parms_struct& parms)
    : QMainWindow(owner, Qt::Window), receivers_(receivers), sources_(sources), parms_(parms), rmdEnable_(rmdEnable)
{
    setObjectName(QStringLiteral("TNetworkPlot"));
    setWindowTitle(QStringLiteral(TESSOR_PRODUCT));
    BuildComponents();
    // Seeds the ellipse colours from the swatches, which BuildEllipsePanel coloured with the
    // defaults.
    for (std::size_t k = 0; k < Ellipse.size(); ++k)
        colours_.ellipse[k] = Gui::CanvasColourValue(Ellipse[k]->palette().color(QPalette::Window));

    // A saved Left of -99, or no saved placement at all, means the program chooses the place. It
    // does so inside the available area of the owner's screen, or of this window's screen when
    // there is no owner.
    ownPlace_ = parms_.Network_Wp.Left != -99 && Gui::HasPlacement(parms_.Network_Wp);
    const QRect area = Gui::AvailableArea(owner ? *owner : static_cast<QWidget&>(*this));
    const Rect r = PlaceWindow(parms_.Network_Wp, Rect{area.left(), area.top(), area.width(), area.height()},
                               DesignWidth, DesignHeight);
    // Whole on the screen, frame included, and below the main window's menus and tool bar;
    // a place of its own stays the one saved (another screen's) until the person moves it.
    const QRect placed(r.left, r.top, r.width, r.height);
    const win_parms_struct& saved = parms_.Network_Wp;
    Gui::PlaceWindow(*this, placed, true, ownPlace_ ? QRect(saved.Left, saved.Top, saved.Width, saved.Height) : placed);
}

TNetworkPlot::~TNetworkPlot()
{
    // Placement is stored while the widgets still exist. Clearing resizeAttached_ keeps
    // eventFilter from drawing during teardown.
    StorePlacement();
    resizeAttached_ = false;
    if (MapExists)
        *MapExists = false;
}

// Every tool button is 25 by 28 pixels with an 18 pixel icon. The hint shows both as the tooltip
// and in the status bar, and a checkable button starts down or up as requested.
QToolButton* TNetworkPlot::MakeButton(const char* name, const QString& hint, bool checkable, bool down)
{
    auto* b = new QToolButton(ButtonPanel);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setCheckable(checkable);
    b->setChecked(down);
    b->setAutoRaise(true);
    b->setFixedSize(25, 28);
    b->setIconSize(QSize(18, 18));
    return b;
}

// Order matters here: the tool bar and the picture widgets exist before NetworkMapMenu and
// NetworkMapMouse are made. The mouse helper exists before ConnectMouse captures its pointer in
// lambdas.
void TNetworkPlot::BuildComponents()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Client"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildToolBar(central, layout);

    ImageBase = new QWidget(central);
    ImageBase->setObjectName(QStringLiteral("ImageBase"));
    ImageBase->setAttribute(Qt::WA_OpaquePaintEvent);
    ImageBase->setAutoFillBackground(true);
    QPalette basePalette = ImageBase->palette();
    basePalette.setColor(QPalette::Window, Qt::black);
    ImageBase->setPalette(basePalette);
    ImageBase->setMinimumSize(10, 10);
    // Resizes of the base reach eventFilter, which draws again once resizeAttached_ is set.
    ImageBase->installEventFilter(this);
    Image = new MapImage(ImageBase);
    // MapImage keeps this address. Assigning a new QImage to picture_ later keeps the same
    // address, so the pointer stays current.
    Image->SetPicture(&picture_);
    layout->addWidget(ImageBase, 1);
    setCentralWidget(central);
    BuildStatusBar();
    BuildTimers();

    menu_ = std::make_unique<NetworkMapMenu>(*this);

    ConnectToolButtons();
    mouse_ = std::make_unique<NetworkMapMouse>(*this);
    ConnectMouse();
    KeepOneModeDown();
}

void TNetworkPlot::BuildToolBar(QWidget* central, QVBoxLayout* layout)
{
    ToolBar = new QWidget(central);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    Gui::SetTopBar(*this, *ToolBar);
    // The panels keep their natural widths and go on in a second row where a narrow window
    // has no room for them: the counters and the ellipse key with its SMA limits stay
    // whole and readable at any width the person gives the window.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets the flow layout report a taller tool bar when its panels wrap into a
    // second row.
    policy.setHeightForWidth(true);
    ToolBar->setSizePolicy(policy);
    auto* toolLayout = new Gui::FlowLayout(ToolBar, 6);
    toolLayout->setContentsMargins(2, 1, 2, 1);
    BuildButtonPanel();
    BuildNodePanel();
    BuildEllipsePanel();

    toolLayout->addWidget(ButtonPanel);
    toolLayout->addWidget(NodePanel);
    toolLayout->addWidget(EllipsePanel);
    layout->addWidget(ToolBar);
}

void TNetworkPlot::BuildButtonPanel()
{
    ButtonPanel = new QWidget(ToolBar);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    auto* buttons = new QHBoxLayout(ButtonPanel);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(1);
    TrueScaleBtn = MakeButton("TrueScaleBtn", QStringLiteral("Both axes same scale"), true, true);
    TrueScaleBtn->setIcon(MakeIcon(Glyph::TrueScale));
    PanBtn = MakeButton("PanBtn", QStringLiteral("Pan or Zoom (shift)"), true, false);
    PanBtn->setIcon(MakeIcon(Glyph::Pan));
    ZoomFixedBtn = MakeButton("ZoomFixedBtn", QStringLiteral("Fixed Zoom Window"), true, false);
    ZoomFixedBtn->setIcon(MakeIcon(Glyph::ZoomBox));
    ZoomInBtn = MakeButton("ZoomInBtn", QStringLiteral("Zoom In"), false, false);
    ZoomInBtn->setIcon(MakeIcon(Glyph::ZoomIn));
    ZoomOutBtn = MakeButton("ZoomOutBtn", QStringLiteral("Zoom Out"), false, false);
    ZoomOutBtn->setIcon(MakeIcon(Glyph::ZoomOut));
    ZoomExtentsBtn = MakeButton("ZoomExtentsBtn", QStringLiteral("Zoom Extents"), false, false);
    ZoomExtentsBtn->setIcon(MakeIcon(Glyph::Extents));
    SingleRxBtn = MakeButton("SingleRxBtn", QStringLiteral("Single Receiver"), true, false);
    SingleRxBtn->setIcon(MakeIcon(Glyph::Single));
    PlotLabelsBtn = MakeButton("PlotLabelsBtn", QStringLiteral("Plot Labels"), true, false);
    PlotLabelsBtn->setText(QStringLiteral("L"));
    GoodBtn = MakeButton("GoodBtn", QStringLiteral("Plot Good Obs"), true, true);
    GoodBtn->setText(QStringLiteral("G"));
    GoodBtn->setStyleSheet(QStringLiteral("QToolButton { color: #008000; font-weight: bold; }"));
    BadBtn = MakeButton("BadBtn", QStringLiteral("Plot Bad Obs"), true, true);
    BadBtn->setText(QStringLiteral("B"));
    BadBtn->setStyleSheet(QStringLiteral("QToolButton { color: #FF0000; font-weight: bold; }"));
    EllipseBtn = MakeButton("EllipseBtn", QStringLiteral("Plot Ellipses"), true, true);
    EllipseBtn->setIcon(MakeIcon(Glyph::Ellipse));
    SelectObservationsBtn = MakeButton("SelectObservationsBtn", QStringLiteral("Select Observations"), true, false);
    SelectObservationsBtn->setIcon(MakeIcon(Glyph::Select));
    for (QToolButton* b : {TrueScaleBtn, PanBtn, ZoomFixedBtn, ZoomInBtn, ZoomOutBtn, ZoomExtentsBtn, SingleRxBtn,
                           PlotLabelsBtn, GoodBtn, BadBtn, EllipseBtn, SelectObservationsBtn})
        buttons->addWidget(b);
}

void TNetworkPlot::BuildNodePanel()
{
    NodePanel = new QWidget(ToolBar);
    NodePanel->setObjectName(QStringLiteral("NodePanel"));
    auto* nodes = new QHBoxLayout(NodePanel);
    nodes->setContentsMargins(8, 0, 8, 0);
    nodes->setSpacing(4);
    // Adds a caption label and a number label that starts at "0", side by side, to the node panel.
    auto counter = [&](QLabel*& caption, const char* captionName, const char* text, QLabel*& number,
                       const char* numberName) {
        caption = new QLabel(QString::fromLatin1(text), NodePanel);
        caption->setObjectName(QString::fromLatin1(captionName));
        number = new QLabel(QStringLiteral("0"), NodePanel);
        number->setObjectName(QString::fromLatin1(numberName));
        // Room for seven digits in whatever font the system has.
        number->setMinimumWidth(number->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 4);
        nodes->addWidget(caption);
        nodes->addWidget(number);
    };
    counter(Label7, "Label7", "Receivers:", NumVisNodes, "NumVisNodes");
    counter(ObsLabel, "ObsLabel", "Good Obs:", NumGoodObs, "NumGoodObs");
    counter(Label3, "Label3", "Bad Obs:", NumBadObs, "NumBadObs");
}

void TNetworkPlot::BuildEllipsePanel()
{
    EllipsePanel = new QWidget(ToolBar);
    EllipsePanel->setObjectName(QStringLiteral("EllipsePanel"));
    auto* ellipses = new QHBoxLayout(EllipsePanel);
    ellipses->setContentsMargins(4, 0, 4, 0);
    ellipses->setSpacing(4);
    Label2 = new QLabel(QStringLiteral("Ellipse:"), EllipsePanel);
    Label2->setObjectName(QStringLiteral("Label2"));
    ellipses->addWidget(Label2);
    // The key alternates swatch and limit: four colour classes with the three limits between them,
    // ending on the fourth swatch.
    const std::uint32_t defaults[4] = {Lime, Yellow, Orange, Red};
    QLabel** limits[3] = {&SMA1, &SMA2, &SMA3};
    // Tags hold ten times the shown threshold: tag 50 is shown as <5<.
    const int tags[3] = {50, 100, 200};
    for (int k = 0; k < 4; ++k) {
        auto* swatch = new QFrame(EllipsePanel);
        swatch->setObjectName(QStringLiteral("Ellipse%1").arg(k));
        swatch->setFixedSize(12, 12);
        swatch->setFrameShape(QFrame::Box);
        swatch->setAutoFillBackground(true);
        QPalette palette = swatch->palette();
        palette.setColor(QPalette::Window, Gui::CanvasColour(defaults[k]));
        swatch->setPalette(palette);
        // Tag holds the class 0 to 3. eventFilter finds a swatch by pointer, however, not by this
        // tag.
        swatch->setProperty("Tag", k);
        swatch->setToolTip(QStringLiteral("Ellipse colour"));
        swatch->setCursor(Qt::PointingHandCursor);
        swatch->installEventFilter(this);
        Ellipse[static_cast<std::size_t>(k)] = swatch;
        ellipses->addWidget(swatch);
        if (k < 3) {
            auto* label = new QLabel(QStringLiteral("<%1<").arg(tags[k] / 10), EllipsePanel);
            label->setObjectName(QStringLiteral("SMA%1").arg(k + 1));
            label->setProperty("Tag", tags[k]);
            label->setToolTip(QStringLiteral("Set SMA Threshold"));
            label->setCursor(Qt::PointingHandCursor);
            label->installEventFilter(this);
            *limits[k] = label;
            ellipses->addWidget(label);
        }
    }
}

void TNetworkPlot::BuildStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    const int widths[7] = {100, 100, 65, 65, 80, 80, 50};
    // The widest text each panel shows, so that a UTM northing or a long bearing is whole.
    const char* const widest[7] = {"E: -9999999.9", "N: -99999999.9", "dE: -999999.9", "dN: -999999.9",
                                   "Dist: 9999999.9", "Bearing: 359.9", ""};
    for (int k = 0; k < 7; ++k) {
        auto* panel = new QLabel(StatusBar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(k));
        // Each panel gets the larger of its preset width and its widest text plus frame, margin
        // and 6 pixels. Panel 6, with empty text, keeps its 50.
        const int text = panel->fontMetrics().horizontalAdvance(QLatin1String(widest[k])) +
                         2 * panel->frameWidth() + 2 * panel->margin() + 6;
        panel->setFixedWidth(std::max(widths[k], text));
        StatusPanels[static_cast<std::size_t>(k)] = panel;
        StatusBar->addWidget(panel);
    }
    // Ignored horizontally so the status bar sets no minimum window width; resizeEvent hides the
    // panels that do not fit.
    StatusBar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setStatusBar(StatusBar);
}

void TNetworkPlot::BuildTimers()
{
    ZoomTimer = new QTimer(this);
    ZoomTimer->setObjectName(QStringLiteral("ZoomTimer"));
    // 10 ms between ticks. The timer is not started here; the mouse helper handles its ticks.
    ZoomTimer->setInterval(10);
    RefreshClock = new QTimer(this);
    RefreshClock->setObjectName(QStringLiteral("RefreshClock"));
    connect(ZoomTimer, &QTimer::timeout, this, [this] { mouse_->ZoomTimerTimer(); });
    // Each tick rebuilds content_ from a fresh scene and updates the counters without painting the
    // picture.
    connect(RefreshClock, &QTimer::timeout, this, [this] {
        CaptureScene();
        content_ = BuildContent(scene_, geometry_, CurrentView(), ContentOptions());
        ShowCounters();
    });
}

void TNetworkPlot::ConnectToolButtons()
{
    connect(TrueScaleBtn, &QToolButton::clicked, this, &TNetworkPlot::TrueScaleBtnClick);
    connect(SingleRxBtn, &QToolButton::clicked, this, &TNetworkPlot::SingleRxBtnClick);
    connect(PlotLabelsBtn, &QToolButton::clicked, this, &TNetworkPlot::PlotLabelsBtnClick);
    for (QToolButton* b : {GoodBtn, BadBtn, EllipseBtn})
        connect(b, &QToolButton::clicked, this, [this, b] { PlotClassBtnClick(b); });
    connect(ZoomExtentsBtn, &QToolButton::clicked, this, &TNetworkPlot::ZoomExtentsBtnClick);
    connect(SelectObservationsBtn, &QToolButton::clicked, this, &TNetworkPlot::SelectObservationsBtnClick);
}

void TNetworkPlot::ConnectMouse()
{
    NetworkMapMouse* mouse = mouse_.get();
    for (QToolButton* b : {ZoomInBtn, ZoomOutBtn}) {
        // Press and release are passed on separately, and the mouse helper is told which zoom
        // button went down.
        connect(b, &QToolButton::pressed, this, [mouse, b] { mouse->ZoomBtnMouseDown(b); });
        connect(b, &QToolButton::released, this, [mouse] { mouse->ZoomBtnMouseUp(); });
    }
    connect(Image, &MapImage::MouseDown, this,
            [mouse](Qt::MouseButton button, int x, int y) { mouse->ImageMouseDown(button, x, y); });
    connect(Image, &MapImage::MouseMove, this, [mouse](int x, int y) { mouse->ImageMouseMove(x, y); });
    connect(Image, &MapImage::MouseUp, this,
            [mouse](Qt::MouseButton button, int x, int y) { mouse->ImageMouseUp(button, x, y); });
    connect(Image, &MapImage::MouseLeave, this, [mouse] { mouse->ImageMouseLeave(); });
    // MapImage calls this after drawing the picture on every repaint, so rubber bands never alter
    // picture_.
    Image->Overlay = [mouse](QPainter& painter) { mouse->PaintRubberBands(painter); };
}

void TNetworkPlot::KeepOneModeDown()
{
    // Pan, fixed zoom and selection: at most one down, all may be up.
    for (QToolButton* b : {PanBtn, ZoomFixedBtn, SelectObservationsBtn}) {
        connect(b, &QToolButton::toggled, this, [this, b](bool down) {
            // Only a button going down clears the others. Their toggled(false) returns here at
            // once, so the unchecking does not cascade.
            if (!down)
                return;
            for (QToolButton* other : {PanBtn, ZoomFixedBtn, SelectObservationsBtn})
                if (other != b)
                    other->setChecked(false);
        });
    }
}

// ---------------------------------------------------------------------------------------

Network::View TNetworkPlot::CurrentView() const
{
    // The view's origin in the picture is the negated offset of Image inside ImageBase. Image at
    // (-300, -200) gives a view starting at picture pixel (300, 200).
    return View{false, -Image->x(), -Image->y(), viewWidth_, viewHeight_};
}

void TNetworkPlot::CaptureScene()
{
    // While a scene handed over by TakeScene is waiting to be drawn, the records are not copied
    // again.
    if (sceneTaken_)
        return;
    // The previous scene is passed along only when it has sources.
    scene_ = Network::CaptureScene(sources_, receivers_, scene_.sources.empty() ? nullptr : &scene_);
    scene_.current = CurrentReceiver ? CurrentReceiver() : -1;
    sceneBuiltOn_ = std::this_thread::get_id();
    // Prepared extents describe another scene, so the next ComputeScales measures this one.
    preparedExtents_.reset();
}

bool TNetworkPlot::TakeScene(Network::PreparedScene&& prepared)
{
    // A prepared scene that does not fit the present records is refused, and the current scene
    // stays as it was.
    if (!prepared.Fits(sources_, receivers_))
        return false;
    scene_ = std::move(prepared.scene);
    // The current row and the ticks the person set while the records were read came after
    // the scene was built.
    for (std::size_t k = 0; k < receivers_.size(); ++k) {
        scene_.receivers[k].active = receivers_[k].compute.active;
        scene_.receivers[k].solve = receivers_[k].compute.solve;
    }
    scene_.current = CurrentReceiver ? CurrentReceiver() : -1;
    sceneBuiltOn_ = prepared.builtOn;
    // The scene is emptied before the rest is kept for its extents, so no second copy of the scene
    // stays around.
    prepared.scene = {};
    preparedExtents_ = std::move(prepared);
    // The next CaptureScene does nothing until DrawMap clears this flag.
    sceneTaken_ = true;
    return true;
}

// Coalesces refreshes: the scene is copied at once, but at most one draw waits on the event loop.
// If any call in the meantime asks for a final refresh, that single draw is an overlay. For
// example, three calls where only the second has final set give one Draw(false, true).
void TNetworkPlot::RunRefresh(bool final)
{
    // Inside the run's synchronised call: the records hold still.
    sceneTaken_ = false;
    CaptureScene();
    runDrawFinal_ = runDrawFinal_ || final;
    if (runDrawPending_)
        return;
    runDrawPending_ = true;
    QTimer::singleShot(0, this, [this] {
        runDrawPending_ = false;
        const bool overlay = runDrawFinal_;
        runDrawFinal_ = false;
        Draw(false, overlay);
    });
}

void TNetworkPlot::SetSmaSizes(const std::array<std::int32_t, 3>& stored)
{
    // A project may hold them out of order; the classes follow the key from left to right.
    const std::array<std::int32_t, 3> sizes = OrderedSmaSizes(stored);
    QLabel* labels[3] = {SMA1, SMA2, SMA3};
    for (int k = 0; k < 3; ++k) {
        labels[k]->setText(QStringLiteral("<%1<").arg(sizes[static_cast<std::size_t>(k)]));
        // The tag is derived from the size's text, so the label's tag and its shown text stay
        // consistent.
        labels[k]->setProperty("Tag", SmaTagOfText(std::to_string(sizes[static_cast<std::size_t>(k)])));
    }
}

// Marks as shown only the sources of observations this receiver used that carry no position of
// their own and are not of type E or N. An index outside the scene leaves every source hidden.
void TNetworkPlot::ShowSourcesOf(int receiver)
{
    // While a run is going, the scene comes from RunRefresh instead.
    if (!Running())
        CaptureScene();
    // The next ComputeScales measures the scene again instead of using prepared extents.
    preparedExtents_.reset();
    for (SceneSource& s : scene_.sources)
        s.shown = false;
    if (receiver < 0 || static_cast<std::size_t>(receiver) >= scene_.receivers.size())
        return;
    for (const SceneObservation& o : scene_.receivers[static_cast<std::size_t>(receiver)].observations) {
        if (o.wasused && !o.has_position && o.type != 'E' && o.type != 'N' && scene_.HasSource(o.s_idx))
            scene_.sources[static_cast<std::size_t>(o.s_idx)].shown = true;
    }
}

void TNetworkPlot::SetCanvasFontSize(Gui::Canvas& canvas, int size)
{
    canvas.SetFontHeight(FontPixels(size, canvas.FontPixelsPerInch()));
}

void TNetworkPlot::ComputeScales(Gui::Canvas& canvas, bool paper)
{
    // With fixed extents, the scales are recomputed from the existing MinE to MaxN. Otherwise the
    // extents are first taken from the prepared scene, except in single-receiver mode, or measured
    // from scene_.
    if (!extentsFixed_) {
        const bool single = SingleRxBtn->isChecked();
        if (preparedExtents_ && !single)
            nothingToFit_ = preparedExtents_->nothingToFit;
        const Extents x =
            preparedExtents_ && !single ? preparedExtents_->extents : SceneExtents(scene_, single, &nothingToFit_);
        geometry_.MinE = x.minE;
        geometry_.MaxE = x.maxE;
        geometry_.MinN = x.minN;
        geometry_.MaxN = x.maxN;
    }
    ScaleInput in;
    in.paper = paper;
    in.trueScale = TrueScaleBtn->isChecked();
    in.charWidth = canvas.TextWidth("X");
    in.charHeight = canvas.TextHeight("X");
    in.baseWidth = ImageBase->width();
    in.baseHeight = ImageBase->height();
    if (extentsFixed_)
        Network::ComputeScales(geometry_, in);
    else
        ComputeScalesToFit(geometry_, in,
                           EllipseReaches(scene_, SingleRxBtn->isChecked(), EllipseBtn->isChecked(),
                                          canvas.FontPixelsPerInch()));
}

// Label metrics are measured in the label font, and the caller's font height is then restored.
// textWidth refers to this canvas, so the options must not be used once the canvas is gone.
ContentOptions TNetworkPlot::ContentOptionsFor(Gui::Canvas& canvas)
{
    ContentOptions o;
    o.singleReceiver = SingleRxBtn->isChecked();
    o.good = GoodBtn->isChecked();
    o.bad = BadBtn->isChecked();
    o.badOnTop = badOnTop_;
    o.ellipses = EllipseBtn->isChecked();
    o.labels = PlotLabelsBtn->isChecked() || rmdEnable_;
    o.pixelsPerInch = canvas.FontPixelsPerInch();
    // Integer division comes before the conversion: tag 125 gives a threshold of 12, not 12.5.
    o.smaThresholds = {static_cast<double>(TagOf(SMA1) / 10), static_cast<double>(TagOf(SMA2) / 10),
                       static_cast<double>(TagOf(SMA3) / 10)};
    o.placement = labelPlacements_[0];
    o.colours = colours_;
    const int contentFontHeight = canvas.FontHeight();
    SetCanvasFontSize(canvas, LabelSize());
    o.textWidth = [&canvas](const std::string& text) { return canvas.TextWidth(text); };
    o.textHeight = canvas.TextHeight("A");
    canvas.SetFontHeight(contentFontHeight);
    return o;
}

// Builds content for the paper view or the current screen view and paints all of it. Cleared
// forgets the earlier label boxes first. No paints without separating labels. Over separates the
// new labels from the earlier ones and then writes the earlier labels again on top.
void TNetworkPlot::DrawContent(Gui::Canvas& canvas, bool paper, OnPicture where)
{
    // Drawn over or elsewhere: the screen picture no longer shows a known content.
    drawn_.valid = false;
    const ContentOptions o = ContentOptionsFor(canvas);
    content_ = BuildContent(scene_, geometry_, paper ? View{true} : CurrentView(), o);
    if (where == OnPicture::Cleared)
        pictureLabels_.clear();
    // Counts the labels that were on the picture before this drawing, so they can be written again
    // afterwards.
    const std::size_t earlier = pictureLabels_.size();
    if (where != OnPicture::No) {
        // Drawn over the picture (the second window of a movement-detection pair over the
        // first), a label goes below one of another text rather than over it.
        const int contentFontHeight = canvas.FontHeight();
        SetCanvasFontSize(canvas, LabelSize());
        Network::SeparateLabels(content_, pictureLabels_, [&canvas](const std::string& text) { return canvas.TextWidth(text); },
                                o.textHeight);
        canvas.SetFontHeight(contentFontHeight);
    }
    PaintItems(canvas, o, content_, nullptr);
    if (where == OnPicture::Over && earlier > 0) {
        // The labels drawn before stay readable over the lines drawn since.
        const int contentFontHeight = canvas.FontHeight();
        SetCanvasFontSize(canvas, LabelSize());
        canvas.SetBrushStyle(Gui::BrushStyle::Clear);
        canvas.SetFontColour(colours_.font);
        for (std::size_t i = 0; i < earlier; ++i)
            canvas.TextOut(pictureLabels_[i].x, pictureLabels_[i].y, pictureLabels_[i].text);
        canvas.SetFontHeight(contentFontHeight);
    }
}

// The screen picture's content. Drawn with the same geometry, view and options as the
// picture shows, only the tiles whose items changed are cleared and painted again, with
// every item that reaches into them; otherwise the whole picture.
void TNetworkPlot::DrawScreenContent(Gui::Canvas& canvas, bool maySkip)
{
    const ContentOptions o = ContentOptionsFor(canvas);
    const View view = CurrentView();
    Network::Content next = BuildContent(scene_, geometry_, view, o);
    std::vector<char> only;
    bool partial = false;
    // A partial redraw needs the previous drawing to be valid and made with the same geometry,
    // view and options. DrawOnImage passes maySkip as false when monochrome is on.
    if (maySkip && drawn_.valid && drawn_.geometry == geometry_ && drawn_.view == view &&
        SameContentOptions(drawn_.options, o)) {
        const int contentFontHeight = canvas.FontHeight();
        SetCanvasFontSize(canvas, LabelSize());
        const auto arm = [&o](int kind) { return CrossArm(o.pixelsPerInch, kind); };
        const auto width = [&canvas](const std::string& text) { return canvas.TextWidth(text); };
        DamageTiles damage(picture_.width(), picture_.height());
        MarkChangedItems(drawn_.content, next, damage, arm, width, o.textHeight);
        // Partial only when at most half of the tiles changed: with 40 tiles, 20 marked qualifies
        // and 21 does not.
        if (damage.Marked() * 2 <= damage.Count()) {
            partial = true;
            only.resize(next.items.size());
            for (std::size_t i = 0; i < next.items.size(); ++i) {
                const Item& item = next.items[i];
                // An item is painted again when it reaches into any damaged tile, so unchanged
                // neighbours that overlap a cleared tile are restored.
                only[i] = damage.Touches(item, item.kind == Item::Cross ? arm(item.x2) : 0,
                                         item.kind == Item::Label ? width(item.text) : 0, o.textHeight);
            }
            QRegion region;
            for (const auto& r : damage.Rects())
                region += QRect(r[0], r[1], r[2], r[3]);
            // With this clip, the fill and the painting below touch only the damaged tiles.
            canvas.Painter().setClipRegion(region);
        }
        canvas.SetFontHeight(contentFontHeight);
    }
    canvas.FillRect(0, 0, picture_.width(), picture_.height());
    drawn_.paintedItems = PaintItems(canvas, o, next, partial ? &only : nullptr);
    {
        const int contentFontHeight = canvas.FontHeight();
        SetCanvasFontSize(canvas, LabelSize());
        // The label boxes cover the whole new content, not only the repainted items, so a later
        // Over drawing avoids every label.
        pictureLabels_ = Network::LabelBoxes(next, [&canvas](const std::string& text) { return canvas.TextWidth(text); },
                                             o.textHeight);
        canvas.SetFontHeight(contentFontHeight);
    }
    if (partial)
        canvas.ClearClip();
    drawn_.partial = partial;
    drawn_.valid = true;
    drawn_.geometry = geometry_;
    drawn_.view = view;
    drawn_.options = o;
    // Dropped because it refers to this drawing's canvas.
    drawn_.options.textWidth = nullptr;
    // This copy is what the next drawing compares against.
    drawn_.content = next;
    content_ = std::move(next);
}

// Paints every item, or only those flagged in only, and returns the count. The label font is set
// once, at the first label. Brush and font colours are restored only if a label was painted.
int TNetworkPlot::PaintItems(Gui::Canvas& canvas, const ContentOptions& o, const Network::Content& content,
                             const std::vector<char>* only)
{
    canvas.SetPenMode(Gui::PenMode::Copy);
    canvas.SetPenStyle(Gui::PenStyle::Solid);
    bool labelFont = false;
    int painted = 0;
    for (std::size_t i = 0; i < content.items.size(); ++i) {
        if (only != nullptr && !(*only)[i])
            continue;
        ++painted;
        const Item& item = content.items[i];
        switch (item.kind) {
        case Item::Line:
            canvas.SetPenColour(item.colour);
            canvas.MoveTo(item.x1, item.y1);
            canvas.LineTo(item.x2, item.y2);
            break;
        case Item::Cross: {
            // The item's x2 holds the cross kind that sets the arm length. Arms run from x - a to
            // x + a + 1, so a = 3 at x = 10 spans 7 to 14. The pen is then left at the centre.
            const int a = CrossArm(o.pixelsPerInch, item.x2);
            canvas.SetPenColour(item.colour);
            canvas.MoveTo(item.x1 - a, item.y1);
            canvas.LineTo(item.x1 + a + 1, item.y1);
            canvas.MoveTo(item.x1, item.y1 - a);
            canvas.LineTo(item.x1, item.y1 + a + 1);
            canvas.MoveTo(item.x1, item.y1);
            break;
        }
        case Item::Polyline: {
            std::vector<QPoint> points;
            points.reserve(item.points.size());
            for (auto [x, y] : item.points)
                points.emplace_back(x, y);
            canvas.SetPenColour(item.colour);
            canvas.Polyline(points);
            break;
        }
        case Item::Label:
            if (!labelFont) {
                SetCanvasFontSize(canvas, LabelSize());
                canvas.SetBrushStyle(Gui::BrushStyle::Clear);
                labelFont = true;
            }
            canvas.SetFontColour(item.colour);
            canvas.TextOut(item.x1, item.y1, item.text);
            break;
        }
    }
    if (labelFont) {
        canvas.SetBrushStyle(Gui::BrushStyle::Solid);
        canvas.SetBrushColour(colours_.background);
        canvas.SetFontColour(colours_.font);
    }
    return painted;
}

void TNetworkPlot::DrawPageFurniture(Gui::Canvas& canvas)
{
    const Network::Geometry& g = geometry_;
    PaperFrame frame;
    // With MarginX 80 and MarginY 40 this gives left 60, top 10, right CanvasWidth - 40 and bottom
    // CanvasHeight - 20.
    frame.q = g.MarginY / 4;
    frame.p = 3 * g.MarginX / 4;
    frame.f = g.TitleHeight;
    frame.r = g.CanvasWidth - g.MarginX / 2;
    frame.b = g.CanvasHeight - g.MarginY / 2;
    frame.canvasWidth = g.CanvasWidth;
    frame.canvasHeight = g.CanvasHeight;
    DrawPaperFurniture(canvas, frame, windowTitle().toStdString(), menu_->PaperCaption(), colours_.font,
                       FontPixels(-8, canvas.FontPixelsPerInch()));
}

void TNetworkPlot::DrawFrameTicks(Gui::Canvas& canvas)
{
    const Network::Geometry& g = geometry_;
    const int q = g.MarginY / 4;
    const int p = 3 * g.MarginX / 4;
    const int f = g.TitleHeight;
    const int r = g.CanvasWidth - g.MarginX / 2;
    const int b = g.CanvasHeight - g.MarginY / 2;
    (void)q;
    const int h = canvas.TextHeight("0");
    const std::uint32_t brush = canvas.BrushColour();
    // On a black or white background the ticks take a contrasting pen; any other background keeps
    // the current pen.
    if (brush == Black || brush == White)
        canvas.SetPenColour(Gui::ContrastingTextColour(static_cast<std::int32_t>(brush)));
    SetCanvasFontSize(canvas, -10);
    canvas.SetBrushStyle(Gui::BrushStyle::Clear);
    canvas.SetFontColour(colours_.font);
    // Nothing to fit has no coordinates worth marking.
    if (!nothingToFit_) {
        const int ppi = canvas.FontPixelsPerInch();
        const double widest = std::max(std::fabs(g.MinE), std::fabs(g.MaxE));
        // The widest easting's text sets the minimum spacing between ticks, together with one line
        // height.
        const int labelWidth = canvas.TextWidth(Utils::FormatText("-%.1f", widest));
        // The footer keeps its place at the foot of the page; a value it would cover is left out.
        const int footerTop = g.CanvasHeight - FontPixels(-8, ppi) * 3 / 2;
        const int footerRight = p + 1 + canvas.TextWidth(CompanyFooter);
        for (const Tick& tick : EastingTicks(g, ppi, p, r, labelWidth + h).ticks) {
            canvas.MoveTo(tick.pixel, b - 1);
            canvas.LineTo(tick.pixel, b - 1 - h);
            const int left = tick.pixel - canvas.TextWidth(tick.text) / 2;
            // The label's top is half a line below the frame's bottom: b - 1 - h + 3h/2.
            const int top = b - 1 - h + 3 * h / 2;
            if (top + h > footerTop && left < footerRight)
                continue;
            canvas.TextOut(left, top, tick.text);
        }
        for (const Tick& tick :
             NorthingTicks(g, ppi, g.CanvasHeight - g.MarginY / 2 - f, g.MarginY / 2 + f, 2 * h).ticks) {
            canvas.MoveTo(p, tick.pixel);
            canvas.LineTo(p + h, tick.pixel);
            // Right-aligned, half a line left of the frame and centred vertically on the tick.
            canvas.TextOut(p - h / 2 - canvas.TextWidth(tick.text), tick.pixel - h / 2, tick.text);
        }
    }
    // Restores the brush the page was drawn with.
    canvas.SetBrushStyle(Gui::BrushStyle::Solid);
    canvas.SetBrushColour(brush);
}

void TNetworkPlot::BeginPaperPage(Gui::Canvas& canvas)
{
    SetCanvasFontSize(canvas, -12);
    canvas.SetBrushStyle(Gui::BrushStyle::Clear);
    // Set before ComputeScales reads geometry_: 1.5 times the height of an X in the 12 point font.
    geometry_.TitleHeight = static_cast<int>(1.5 * canvas.TextHeight("X"));
    ComputeScales(canvas, true);
    DrawPageFurniture(canvas);
    canvas.SetBrushStyle(Gui::BrushStyle::Solid);
    canvas.SetBrushColour(colours_.background);
    const int q = geometry_.MarginY / 4;
    const int p = 3 * geometry_.MarginX / 4;
    // Clips to the inside of the frame below the title band, so content never draws over the
    // furniture.
    canvas.SetClipRect(p + 1, q + geometry_.TitleHeight, geometry_.CanvasWidth - geometry_.MarginX / 2 - 1,
                       geometry_.CanvasHeight - geometry_.MarginY / 2 - 1);
}

void TNetworkPlot::DrawOnImage(QImage& image, bool overlay, bool paper)
{
    Gui::Canvas canvas(image);
    canvas.SetBrushColour(colours_.background);
    canvas.SetFontColour(colours_.font);
    canvas.SetFontName("Arial");
    SetCanvasFontSize(canvas, -10);
    // A plain screen drawing on picture_ leaves clearing to DrawScreenContent, which may clear
    // only damaged tiles.
    const bool screen = !paper && !overlay && &image == &picture_;
    if (!overlay && !screen)
        canvas.FillRect(0, 0, image.width(), image.height());
    if (paper) {
        BeginPaperPage(canvas);
    } else {
        geometry_.TitleHeight = 0;
        ComputeScales(canvas, false);
    }
    if (screen)
        DrawScreenContent(canvas, !menu_->MonochromeItem->isChecked());
    else
        DrawContent(canvas, paper, &image != &picture_ ? OnPicture::No : overlay ? OnPicture::Over : OnPicture::Cleared);
    if (paper) {
        canvas.ClearClip();
        DrawFrameTicks(canvas);
    }
}

void TNetworkPlot::Draw(bool rebuild, bool overlay)
{
    try {
        DrawMap(rebuild, overlay);
        // Clearing it after a success lets the same error show again the next time it occurs.
        shownDrawingError_.clear();
    } catch (const X_EMathError& e) {
        // The drawing stops at a value it cannot place; the map stays as usable as before.
        printing_ = false;
        previewing_ = false;
        drawn_.valid = false;
        // Returns to the screen's colours unless the screen shows the paper layout.
        ApplyTargetColours(colours_, TheColourMemory(), saveLayout_);
        ShowDrawingError(e.Message(), shownDrawingError_);
    }
}

void TNetworkPlot::DrawMap(bool rebuild, bool overlay)
{
    TWaitCursor wait;
    if (!Running())
        CaptureScene();
    // What was taken over is drawn now; later drawings copy the records again.
    sceneTaken_ = false;
    // Drops the prepared extents on every way out of this method, a thrown error included.
    struct ForgetExtents {
        std::optional<Network::PreparedScene>& extents;
        ~ForgetExtents() { extents.reset(); }
    } forget{preparedExtents_};
    // The view is the base less 4 pixels each way.
    viewHeight_ = ImageBase->height() - 4;
    viewWidth_ = ImageBase->width() - 4;
    const bool paper = printing_ || previewing_ || saveLayout_;
    ApplyTargetColours(colours_, TheColourMemory(), paper);
    // The last screen picture's shape, or else the view's. For a 600 by 400 view the ratio is
    // 0.667, and the max(1, ...) guards keep a zero size from dividing.
    const double aspect = geometry_.PictureWidth > 0
                              ? static_cast<double>(geometry_.PictureHeight) / geometry_.PictureWidth
                              : static_cast<double>(std::max(1, viewHeight_)) / std::max(1, viewWidth_);

    if (previewing_ || printing_) {
        // The screen's geometry and symbol pixels stay for the mouse.
        const KeepScreenDrawing keep(geometry_, content_);
        QPrinter& printer = menu_->Printer();
        const QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
        // Falls back to 1.414 when the page reports no width.
        const double pageAspect = page.width() > 0 ? static_cast<double>(page.height()) / page.width() : 1.414;
        if (previewing_) {
            DrawPreview(pageAspect, aspect);
        } else if (!PrintMap(printer, pageAspect, aspect)) {
            // The print job did not begin; PrintMap has already shown the message and restored the
            // colours.
            return;
        }
        // Back to the screen's colours unless the screen shows the paper layout.
        ApplyTargetColours(colours_, TheColourMemory(), saveLayout_);
        return;
    }

    DrawScreenPicture(rebuild, overlay);
}

void TNetworkPlot::DrawPreview(double pageAspect, double aspect)
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(1024, 768);
    // The preview canvas is sized from the screen and the page shape.
    PreviewCanvasSize(geometry_, pageAspect, size.width(), size.height());
    FitPictureToCanvas(geometry_, aspect);
    QImage bitmap(std::max(1, geometry_.CanvasWidth), std::max(1, geometry_.CanvasHeight),
                  QImage::Format_RGB32);
    DrawOnImage(bitmap, false, true);
    if (menu_->MonochromeItem->isChecked())
        bitmap = bitmap.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    menu_->lastPreview_ = bitmap;
    // Cleared before the modal preview opens, so a drawing made meanwhile does not preview again.
    previewing_ = false;
    ShowPreview(this, bitmap);
}

bool TNetworkPlot::PrintMap(QPrinter& printer, double pageAspect, double aspect)
{
    menu_->lastJobTitle_ = std::string(MakerShortName) + "_" + menu_->PaperCaption();
    printer.setDocName(Q(menu_->lastJobTitle_));
    QPainter painter;
    if (!painter.begin(&printer)) {
        printing_ = false;
        // Printing is switched off and the screen colours restored before returning.
        App::ShowErrorMessage(Gui::PrintJobNotBegunText);
        ApplyTargetColours(colours_, TheColourMemory(), saveLayout_);
        return false;
    }
    geometry_.CanvasWidth = painter.device()->width();
    // Page height follows from the width: 4800 pixels wide at 1.414 gives 6787.
    geometry_.CanvasHeight = static_cast<int>(geometry_.CanvasWidth * pageAspect);
    FitPictureToCanvas(geometry_, aspect);
    {
        Gui::Canvas canvas(painter);
        canvas.SetBrushColour(colours_.background);
        canvas.SetFontColour(colours_.font);
        canvas.SetFontName("Arial");
        BeginPaperPage(canvas);
        DrawContent(canvas, true);
        canvas.ClearClip();
        DrawFrameTicks(canvas);
    }
    painter.end();
    printing_ = false;
    return true;
}

void TNetworkPlot::DrawScreenPicture(bool rebuild, bool overlay)
{
    // Three views each way, at least one pixel: a 600 by 400 view gives an 1800 by 1200 picture.
    const QSize size(std::max(1, 3 * viewWidth_), std::max(1, 3 * viewHeight_));
    if (rebuild || picture_.isNull() || picture_.size() != size) {
        picture_ = Gui::NewLargeImage(size, QImage::Format_RGB32);
        // Moved up and left by the base's size, so the middle third shows and the mouse can pan
        // into either side.
        Image->setGeometry(-ImageBase->width(), -ImageBase->height(), size.width(), size.height());
        // A new picture holds nothing to draw over.
        overlay = false;
        drawn_.valid = false;  // a new picture holds nothing yet
    }
    geometry_.CanvasWidth = geometry_.PictureWidth = picture_.width();
    geometry_.CanvasHeight = geometry_.PictureHeight = picture_.height();
    DrawOnImage(picture_, overlay, saveLayout_);
    if (menu_->MonochromeItem->isChecked())
        picture_ = picture_.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)
                       .convertToFormat(QImage::Format_RGB32);
    // Receivers remember where the screen drew them.
    if (scene_.receivers.size() == receivers_.size() && !Running()) {
        for (std::size_t k = 0; k < receivers_.size(); ++k) {
            if (content_.receivers[k].drawn) {
                receivers_[k].map_x = content_.receivers[k].x;
                receivers_[k].map_y = content_.receivers[k].y;
            }
        }
    }
    ShowCounters();
    if (content_.hasLastPoint) {
        StatusPanels[0]->setText(Q(Utils::FormatText("E: %.1f", content_.lastE)));
        StatusPanels[1]->setText(Q(Utils::FormatText("N: %.1f", content_.lastN)));
    }
    Image->update();
}

void TNetworkPlot::ShowCounters()
{
    NumVisNodes->setText(QString::number(content_.visibleReceivers));
    NumGoodObs->setText(QString::number(content_.goodObs));
    NumBadObs->setText(QString::number(content_.badObs));
}

void TNetworkPlot::StorePlacement()
{
    // A map the program placed, left where it was put, keeps no place: it opens where the
    // screen of the next opening has room for it (beside the main window), not where this
    // screen happened to put it.
    if (!ownPlace_ && Gui::StillWherePlaced(*this))
        return;
    // Once stored, the window keeps its own place for later stores and openings.
    ownPlace_ = true;
    win_parms_struct& wp = parms_.Network_Wp;
    Gui::ReadFromForm(wp, *this);
    // Stored as a normal, visible window whatever state it is in now.
    wp.State = 0;
    wp.Visible = true;
}

// ---------------------------------------------------------------------------------------
// Commands.

void TNetworkPlot::ZoomExtentsBtnClick()
{
    // Outside a run, every receiver is marked again. All active sources are shown and every
    // receiver is plotted.
    if (!Running()) {
        CaptureScene();
        for (receiver_struct& r : receivers_)
            r.marked = true;
    }
    for (SceneSource& s : scene_.sources)
        s.shown = s.active;
    for (SceneReceiver& r : scene_.receivers)
        r.plotted = true;
    // Stopped so that a tick does not rebuild content_ between here and the drawing.
    RefreshClock->stop();
    if (extentsFixed_) {
        extentsFixed_ = false;
        // Leaving fixed extents needs a fresh picture fitted to the whole network.
        Draw(true, false);
    } else {
        Draw(false, false);
    }
}

void TNetworkPlot::TrueScaleBtnClick() { Draw(false, false); }

void TNetworkPlot::SingleRxBtnClick()
{
    TWaitCursor wait;
    // Pressed off, every receiver is drawn again, and so counts again: none stays left out
    // by the single receiver shown before.
    if (!SingleRxBtn->isChecked()) {
        if (!Running()) {
            CaptureScene();
            for (receiver_struct& r : receivers_)
                r.marked = true;
        }
        for (SceneReceiver& r : scene_.receivers)
            r.plotted = true;
    }
    Draw(false, false);
}

void TNetworkPlot::PlotLabelsBtnClick()
{
    // Turning labels on moves to the next placement first.
    if (PlotLabelsBtn->isChecked())
        RotateLabelPlacements(labelPlacements_);
    Draw(false, false);
}

void TNetworkPlot::PlotClassBtnClick(QToolButton* sender)
{
    // The class switched on last is drawn on top.
    if (sender == GoodBtn && GoodBtn->isChecked())
        badOnTop_ = false;
    if (sender == BadBtn && BadBtn->isChecked())
        badOnTop_ = true;
    // No picture yet, so a full drawing builds one.
    if (picture_.isNull()) {
        Draw(true, false);
        return;
    }
    // The content again with the current scales, over a cleared picture.
    Gui::Canvas canvas(picture_);
    canvas.SetBrushColour(colours_.background);
    canvas.SetFontName("Arial");
    canvas.SetFontColour(colours_.font);
    SetCanvasFontSize(canvas, -10);
    canvas.FillRect(0, 0, picture_.width(), picture_.height());
    DrawContent(canvas, false, OnPicture::Cleared);
    ShowCounters();
    Image->update();
}

void TNetworkPlot::SelectObservationsBtnClick() { Draw(false, false); }

void TNetworkPlot::SmaLabelClick(QLabel* label)
{
    QLabel* labels[3] = {SMA1, SMA2, SMA3};
    // The label's position in the key: 0, 1 or 2.
    const auto at = std::find(std::begin(labels), std::end(labels), label) - std::begin(labels);
    // The neighbours' tags bound the new value; 0 means that end has no neighbour.
    const std::int32_t lower = at > 0 ? TagOf(labels[at - 1]) : 0;
    const std::int32_t upper = at < 2 ? TagOf(labels[at + 1]) : 0;
    // The prompt starts with the shown value, the tag divided by ten.
    std::string text = std::to_string(TagOf(label) / 10);
    DialogResult result;
    SmaThresholdEntry entry;
    // Asked again with the text as typed until it is a threshold that keeps the key in order.
    for (;;) {
        result = PromptForText(this, "Set SMA Threshold", "Threshold", text);
        if (!result.Ok)
            break;
        entry = ReadSmaThreshold(result.Text1, lower, upper);
        if (entry.Problem.empty())
            break;
        App::ShowWarningMessage(entry.Problem, App::MB_OK);
        text = result.Text1;
    }
    if (result.Ok) {
        label->setProperty("Tag", entry.Tag);
        label->setText(Q("<" + Utils::TrimText(result.Text1) + "<"));
        if (!picture_.isNull()) {
            // The ellipses repainted in their new classes over the current picture.
            Gui::Canvas canvas(picture_);
            canvas.SetBrushColour(colours_.background);
            canvas.SetFontName("Arial");
            canvas.SetFontColour(colours_.font);
            SetCanvasFontSize(canvas, -10);
            DrawContent(canvas, saveLayout_, OnPicture::Over);
            Image->update();
        }
    }
    // Written whenever the prompt closes, cancelled or not.
    parms_.Sma_Size[0] = TagOf(SMA1) / 10;
    parms_.Sma_Size[1] = TagOf(SMA2) / 10;
    parms_.Sma_Size[2] = TagOf(SMA3) / 10;
}

void TNetworkPlot::EllipseMouseDown(int cls)
{
    // Only classes 0 to 3 have swatches.
    if (cls < 0 || cls > 3)
        return;
    std::uint32_t colour = colours_.ellipse[static_cast<std::size_t>(cls)];
    if (!ChooseColour(this, colour))
        return;
    colours_.ellipse[static_cast<std::size_t>(cls)] = colour;
    QPalette palette = Ellipse[static_cast<std::size_t>(cls)]->palette();
    palette.setColor(QPalette::Window, Gui::CanvasColour(colour));
    Ellipse[static_cast<std::size_t>(cls)]->setPalette(palette);
    Draw(false, false);
}

// ---------------------------------------------------------------------------------------
// Life cycle.

void TNetworkPlot::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    Draw(true, false);
    // Resize drawings start only after the first drawing.
    resizeAttached_ = true;
}

void TNetworkPlot::resizeEvent(QResizeEvent* event)
{
    // A narrow window shows the status panels that fit whole, from the left, rather than
    // squeeze them into one another.
    int room = event->size().width() - 24;
    for (QLabel* panel : StatusPanels) {
        if (!panel)
            continue;
        room -= panel->width() + 4;
        panel->setVisible(room >= 0);
    }
    QMainWindow::resizeEvent(event);
}

void TNetworkPlot::closeEvent(QCloseEvent* event)
{
    resizeAttached_ = false;
    if (MapExists)
        *MapExists = false;
    // Nulled so the destructor does not write through it again.
    MapExists = nullptr;
    StorePlacement();
    // Frees the picture's memory at once; the window itself goes later through deleteLater.
    picture_ = QImage();
    event->accept();
    deleteLater();
}

void TNetworkPlot::changeEvent(QEvent* event)
{
    // Losing activation while visible stores the placement.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        StorePlacement();
    QMainWindow::changeEvent(event);
}

bool TNetworkPlot::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ImageBase && event->type() == QEvent::Resize) {
        if (resizeAttached_)
            Draw(true, false);
    } else if (event->type() == QEvent::MouseButtonPress) {
        if (auto* label = qobject_cast<QLabel*>(watched); label && (label == SMA1 || label == SMA2 || label == SMA3)) {
            SmaLabelClick(label);
            // Consumed, so the click goes no further.
            return true;
        }
        for (std::size_t k = 0; k < Ellipse.size(); ++k) {
            if (watched == Ellipse[k]) {
                EllipseMouseDown(static_cast<int>(k));
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TNetworkPlot::wheelEvent(QWheelEvent* event)
{
    // Converted to Image coordinates, which are picture pixels.
    const QPoint at = Image->mapFrom(this, event->position().toPoint());
    if (event->angleDelta().y() > 0)
        mouse_->FormMouseWheelUp(at);
    else if (event->angleDelta().y() < 0)
        mouse_->FormMouseWheelDown(at);
    // Accepted even at zero vertical delta, so the wheel event never reaches the parent.
    event->accept();
}

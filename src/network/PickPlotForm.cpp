/*
 * Builds the pick plot window and draws it on one of three targets: the on-screen image, a preview
 * bitmap or the printer. Draw wraps DrawPicture, which picks the target from the Previewing and
 * Printing flags, sizes geometry_ for it and calls DrawOn. DrawOn sets colours and fonts, computes
 * extents and scales, then DrawAxes draws ticks, titles and axis lines. geometry_ is shared state:
 * a paper drawing overwrites it, and the screen geometry is put back afterwards. The destructor
 * writes the window's place to the shared placement, and closeEvent reports the close once, then
 * deletes the window.
 */
#include "network/PickPlotForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "framework/utils/Definitions.h"
#include "framework/app/Messageservice.h"
#include "framework/gui/Canvas.h"
#include "framework/gui/Textprintout.h"
#include "framework/gui/Graphicsutils.h"
#include "framework/gui/Winplacement.h"
#include "framework/utils/Mathutils.h"
#include "network/Mapdialogs.h"

namespace {

// Turns a point size into pixels, rounded to nearest and ignoring the sign, with 1 as the floor:
// -8 at 96 ppi gives (768 + 36) / 72 = 11.
int FontPixels(int size, int pixelsPerInch) { return std::max(1, (std::abs(size) * pixelsPerInch + 36) / 72); }

}  // namespace

TPickPlot::TPickPlot(QWidget* owner, const std::vector<receiver_struct>& receivers, win_parms_struct& placement,
                     PickPlotObserver* observer)
    : QMainWindow(owner, Qt::Window), receivers_(receivers), placement_(placement), observer_(observer)
{
    setObjectName(QStringLiteral("TPickPlot"));
    setWindowTitle(QString::fromLatin1(MakerShortName) + QStringLiteral(" " TESSOR_PRODUCT));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar = new QWidget(central);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    Gui::SetTopBar(*this, *ToolBar);
    ToolBar->setFixedHeight(30);
    auto* tools = new QHBoxLayout(ToolBar);
    tools->setContentsMargins(2, 1, 2, 1);
    tools->setSpacing(1);
    // Every tool button is checkable; only G and B start pressed.
    auto button = [&](const char* name, const char* text, const char* hint, bool down) {
        auto* b = new QToolButton(ToolBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(text));
        b->setToolTip(QString::fromLatin1(hint));
        b->setCheckable(true);
        b->setChecked(down);
        b->setAutoRaise(true);
        b->setFixedSize(25, 28);
        tools->addWidget(b);
        return b;
    };
    ZoomFixedBtn = button("ZoomFixedBtn", "Z", "Fixed Zoom Window", false);
    ZoomOriginalBtn = button("ZoomOriginalBtn", "O", "Zoom Original", false);
    GoodBtn = button("GoodBtn", "G", "Plot Good Obs", true);
    GoodBtn->setStyleSheet(QStringLiteral("QToolButton { color: #008000; font-weight: bold; }"));
    BadBtn = button("BadBtn", "B", "Plot Bad Obs", true);
    BadBtn->setStyleSheet(QStringLiteral("QToolButton { color: #FF0000; font-weight: bold; }"));
    tools->addStretch(1);
    layout->addWidget(ToolBar);

    ImageBase = new QWidget(central);
    ImageBase->setObjectName(QStringLiteral("ImageBase"));
    ImageBase->setAutoFillBackground(true);
    QPalette palette = ImageBase->palette();
    palette.setColor(QPalette::Window, Qt::black);
    ImageBase->setPalette(palette);
    Image = new QLabel(ImageBase);
    Image->setObjectName(QStringLiteral("Image"));
    layout->addWidget(ImageBase, 1);
    setCentralWidget(central);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    // Four fixed-width status panels, empty when created.
    for (int width : {100, 100, 65, 65}) {
        auto* panel = new QLabel(StatusBar);
        panel->setFixedWidth(width);
        StatusBar->addWidget(panel);
    }
    setStatusBar(StatusBar);

    auto* menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("MainMenu"));
    QMenu* options = menu->addMenu(QStringLiteral("&Options"));
    QMenu* save = options->addMenu(QStringLiteral("&Save"));
    save->addAction(QStringLiteral("Preview"));
    save->addAction(QStringLiteral("Save"));
    QMenu* print = options->addMenu(QStringLiteral("&Print"));
    print->addAction(QStringLiteral("Preview"));
    print->addAction(QStringLiteral("Print"));
    print->addAction(QStringLiteral("Printer Setup"));
    QMenu* colours = options->addMenu(QStringLiteral("&Colours"));
    colours->addAction(QStringLiteral("Background"));
    options->addAction(QStringLiteral("Exit"));
    setMenuBar(menu);

    // An image area of 419 by 271, plus the 30-pixel toolbar, the menu bar and the status bar.
    resize(419, 271 + 30 + menu->sizeHint().height() + StatusBar->sizeHint().height());
}

TPickPlot::~TPickPlot()
{
    // The window's place is saved at destruction into placement_, a reference, so that struct must
    // outlive the window.
    placement_.Top = y();
    placement_.Left = x();
    placement_.Height = height();
    placement_.Width = width();
}

QPrinter& TPickPlot::Printer()
{
    // Created on first use at screen resolution, then kept, so later previews and prints share one
    // printer object.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    return *printer_;
}

void TPickPlot::SetReceiver(int /*row*/) {}

void TPickPlot::SetFontSize(Gui::Canvas& canvas, int size)
{
    canvas.SetFontHeight(FontPixels(size, canvas.FontPixelsPerInch()));
}

void TPickPlot::Draw(bool setUp)
{
    // This is worked out before DrawPicture runs, because DrawPicture clears Previewing and
    // Printing; the catch block needs it to decide whether to restore the geometry.
    const bool paper = setUp && (Previewing || Printing);
    const Network::PickGeometry screen = geometry_;
    try {
        DrawPicture(setUp);
        // A successful drawing empties the remembered error message that ShowDrawingError
        // receives.
        shownDrawingError_.clear();
    } catch (const X_EMathError& e) {
        // The drawing stops at a value it cannot place; a paper drawing gives the screen
        // its geometry back.
        Previewing = false;
        Printing = false;
        if (paper)
            geometry_ = screen;
        Network::ShowDrawingError(e.Message(), shownDrawingError_);
    }
}

void TPickPlot::DrawPicture(bool setUp)
{
    // Clamped to 1, so the aspect below never divides by zero.
    const int viewHeight = std::max(1, ImageBase->height() - 4);
    const int viewWidth = std::max(1, ImageBase->width() - 4);
    // A paper drawing before any screen drawing takes the view's aspect.
    const double aspect = geometry_.PictureWidth > 0 && !picture_.isNull()
                              ? static_cast<double>(geometry_.PictureHeight) / geometry_.PictureWidth
                              : static_cast<double>(viewHeight) / viewWidth;
    if (setUp && (Previewing || Printing)) {
        const Network::PickGeometry screen = geometry_;
        QPrinter& printer = Printer();
        // The full page in device pixels, margins included.
        const QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
        // Height over width, with a fallback when the page reports no width.
        const double pageAspect = page.width() > 0 ? static_cast<double>(page.height()) / page.width() : 1.414;
        Network::Geometry sizes;
        if (Previewing) {
            const QScreen* s = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
            // A fixed size is used when no screen is available.
            const QSize screenSize = s ? s->size() : QSize(1024, 768);
            Network::PreviewCanvasSize(sizes, pageAspect, screenSize.width(), screenSize.height());
            Network::FitPictureToCanvas(sizes, aspect);
            geometry_.CanvasWidth = sizes.CanvasWidth;
            geometry_.CanvasHeight = sizes.CanvasHeight;
            geometry_.PictureWidth = sizes.PictureWidth;
            geometry_.PictureHeight = sizes.PictureHeight;
            QImage bitmap(std::max(1, sizes.CanvasWidth), std::max(1, sizes.CanvasHeight), QImage::Format_RGB32);
            {
                Gui::Canvas canvas(bitmap);
                DrawOn(canvas, true, true);
            }
            lastPreview_ = bitmap;
            Previewing = false;
            Network::ShowPreview(this, bitmap);
        } else {
            lastJobTitle_ = std::string(MakerShortName) + "_" + PrintCaption;
            printer.setDocName(QString::fromStdString(lastJobTitle_));
            QPainter painter;
            // Printing is cleared before the job begins, so a failed begin also leaves the window
            // in screen mode.
            Printing = false;
            if (!painter.begin(&printer)) {
                App::ShowErrorMessage(Gui::PrintJobNotBegunText);
                // On failure the screen geometry is put back before returning, and nothing is
                // drawn.
                geometry_ = screen;
                return;
            }
            DrawPage(painter, pageAspect, aspect);
            painter.end();
        }
        // After a preview or a print the screen geometry returns; picture_ is not redrawn here.
        geometry_ = screen;
        return;
    }
    // A new image is made only when setUp is given or none exists yet; otherwise the old picture
    // is drawn over at its old size. A 415 by 267 view at zoom 1 gives a 415 by 267 picture.
    if (setUp || picture_.isNull()) {
        geometry_.PictureHeight = geometry_.CanvasHeight = static_cast<int>(viewHeight * verticalZoom_);
        geometry_.PictureWidth = geometry_.CanvasWidth = static_cast<int>(viewWidth * horizontalZoom_);
        picture_ = QImage(std::max(1, geometry_.CanvasWidth), std::max(1, geometry_.CanvasHeight),
                          QImage::Format_RGB32);
    }
    {
        Gui::Canvas canvas(picture_);
        // SavingBitmap decides whether the screen picture takes paper colours.
        DrawOn(canvas, SavingBitmap, true);
    }
    Image->setPixmap(QPixmap::fromImage(picture_));
    Image->resize(picture_.size());
}

void TPickPlot::DrawPage(QPainter& painter, double pageAspect, double pictureAspect)
{
    Network::Geometry sizes;
    sizes.CanvasWidth = painter.device()->width();
    // The canvas takes the device's width, and its height comes from the page aspect: a width of
    // 4800 with an aspect of 1.5 gives 7200.
    sizes.CanvasHeight = static_cast<int>(sizes.CanvasWidth * pageAspect);
    // The picture sizes are fitted to the screen picture's aspect, so the page keeps the screen
    // drawing's shape.
    Network::FitPictureToCanvas(sizes, pictureAspect);
    geometry_.CanvasWidth = sizes.CanvasWidth;
    geometry_.CanvasHeight = sizes.CanvasHeight;
    geometry_.PictureWidth = sizes.PictureWidth;
    geometry_.PictureHeight = sizes.PictureHeight;
    // The painter must already be begun on the device.
    Gui::Canvas canvas(painter);
    // A page is never filled: the paper is its background.
    DrawOn(canvas, true, false);
}

void TPickPlot::DrawOn(Gui::Canvas& canvas, bool paper, bool fill)
{
    // Black on white on paper, white on black on the screen.
    drawBackground_ = BackgroundColour;
    drawText_ = TextColour;
    if (paper) {
        // Only exact black and exact white are swapped; any other chosen colour is kept on both
        // targets.
        if (drawBackground_ == 0x000000)
            drawBackground_ = 0xFFFFFF;
        if (drawText_ == 0xFFFFFF)
            drawText_ = 0x000000;
    } else {
        if (drawBackground_ == 0xFFFFFF)
            drawBackground_ = 0x000000;
        if (drawText_ == 0x000000)
            drawText_ = 0xFFFFFF;
    }
    canvas.SetBrushColour(drawBackground_);
    canvas.SetBrushStyle(Gui::BrushStyle::Solid);
    canvas.SetFontColour(drawText_);
    canvas.SetFontName(font().family().toStdString());
    SetFontSize(canvas, -8);
    if (fill)
        canvas.FillRect(0, 0, geometry_.CanvasWidth, geometry_.CanvasHeight);
    if (paper) {
        // On paper the band is 1.5 text heights of the 12-point font: a text height of 20 gives
        // 30.
        SetFontSize(canvas, -12);
        canvas.SetBrushStyle(Gui::BrushStyle::Clear);
        geometry_.BandHeight = static_cast<int>(canvas.TextHeight("X") * 1.5);
        // BandHeight is set before ComputeExtents, because the scale step reads geometry_.
        ComputeExtents(canvas);
        Network::PaperFrame frame;
        // The frame sits inside the margins: a quarter of the top margin, three quarters of the
        // left margin, and half of the right and bottom margins.
        frame.q = geometry_.TopMargin / 4;
        frame.p = geometry_.LeftMargin * 3 / 4;
        frame.f = geometry_.BandHeight;
        frame.r = geometry_.CanvasWidth - geometry_.RightMargin / 2;
        frame.b = geometry_.CanvasHeight - geometry_.BottomMargin / 2;
        frame.canvasWidth = geometry_.CanvasWidth;
        frame.canvasHeight = geometry_.CanvasHeight;
        Network::DrawPaperFurniture(canvas, frame, windowTitle().toStdString(), PrintCaption, drawText_,
                                    FontPixels(-8, canvas.FontPixelsPerInch()));
        // The frame is drawn with a clear brush; the solid background brush comes back afterwards.
        canvas.SetBrushStyle(Gui::BrushStyle::Solid);
        canvas.SetBrushColour(drawBackground_);
    } else {
        geometry_.BandHeight = 0;
        ComputeExtents(canvas);
    }
    SetReceiver(-1);
    DrawAxes(canvas);
}

void TPickPlot::ComputeExtents(Gui::Canvas& canvas)
{
    // The extents come from the receivers first; the scales then use the size of one character.
    Network::PickExtents(receivers_, geometry_);
    Network::PickScales(geometry_, canvas.TextWidth("X"), canvas.TextHeight("X"));
}

void TPickPlot::DrawAxes(Gui::Canvas& canvas)
{
    const Network::PickGeometry& g = geometry_;
    const int h = canvas.TextHeight("0");
    // The pen colour is set only on a plain black or white background; any other background keeps
    // the canvas's current pen.
    if (drawBackground_ == 0x000000 || drawBackground_ == 0xFFFFFF)
        canvas.SetPenColour(Gui::ContrastingTextColour(static_cast<std::int32_t>(drawBackground_)));
    canvas.SetPenStyle(Gui::PenStyle::Solid);
    canvas.SetPenMode(Gui::PenMode::Copy);
    SetFontSize(canvas, -10);
    // The brush is saved so it can be restored at the end, because labels are drawn with a clear
    // brush.
    const std::uint32_t brush = canvas.BrushColour();
    canvas.SetBrushStyle(Gui::BrushStyle::Clear);
    canvas.SetFontColour(drawText_);
    const int ppi = canvas.FontPixelsPerInch();

    timeAxis_ = Network::PickTimeTicks(g, ppi);
    // Without a tick the axes meet at the plot area's lower-left corner.
    const int axisY = timeAxis_.ticks.empty() ? g.CanvasHeight - g.BottomMargin : g.CanvasHeight - g.BottomMargin / 2 - 1;
    // Each tick is a line one text height long, rising from the axis, with its label centred on it
    // at axisY + h / 2.
    for (const Network::Tick& tick : timeAxis_.ticks) {
        canvas.MoveTo(tick.pixel, axisY);
        canvas.LineTo(tick.pixel, axisY - h);
        canvas.TextOut(tick.pixel - canvas.TextWidth(tick.text) / 2, axisY - h + 3 * h / 2, tick.text);
    }
    // The titles keep their distance from the frame's edges, also on a page wider or
    // taller than the drawing.
    const int frameBottom = g.CanvasHeight - g.BottomMargin / 2 - 1;
    const int frameLeft = g.LeftMargin * 3 / 4;
    // The left margin measured from the picture's own edge when it is centred in a wider canvas:
    // LeftMargin 100, canvas 1000 and picture 800 give 0.
    const int ownLeftMargin = g.LeftMargin - (g.CanvasWidth - g.PictureWidth) / 2;
    const std::string timeTitle = "Pick Time - t (msec)";
    canvas.TextOut(g.CanvasWidth / 2 - canvas.TextWidth(timeTitle) / 2, frameBottom + 1 + 3 * h / 2, timeTitle);

    distanceAxis_ = Network::PickDistanceTicks(g, ppi);
    // Labels are right-aligned half a line left of the axis, and vertically centred on their tick.
    const int axisX = distanceAxis_.ticks.empty() ? g.LeftMargin : g.LeftMargin * 3 / 4;
    for (const Network::Tick& tick : distanceAxis_.ticks) {
        canvas.MoveTo(axisX, tick.pixel);
        canvas.LineTo(axisX + h, tick.pixel);
        canvas.TextOut(axisX - h / 2 - canvas.TextWidth(tick.text), tick.pixel - h / 2, tick.text);
    }
    const std::string distanceTitle = "Horizontal Pick Distance - d (metres)";
    // The title starts half its width below the centre, so when drawn upward it ends up centred.
    Network::DrawUpwardText(canvas, frameLeft - ownLeftMargin * 3 / 4 + h / 2, g.CanvasHeight / 2 + canvas.TextWidth(distanceTitle) / 2,
                            distanceTitle);

    // The axis lines end inside the drawing area, and on paper inside the frame.
    const int right = g.BandHeight > 0 ? g.CanvasWidth - g.RightMargin / 2 - 1 : g.PictureWidth - 5;
    // The vertical axis stops at least 5 pixels below the top edge.
    const int top = std::max(5, g.TopMargin / 2 + g.BandHeight);
    canvas.MoveTo(axisX, axisY);
    canvas.LineTo(right, axisY);
    canvas.MoveTo(axisX, axisY);
    canvas.LineTo(axisX, top);
    canvas.SetBrushStyle(Gui::BrushStyle::Solid);
    canvas.SetBrushColour(brush);
}

void TPickPlot::closeEvent(QCloseEvent* event)
{
    // closedReported_ keeps the observer from hearing about the close a second time.
    if (observer_ && !closedReported_) {
        closedReported_ = true;
        observer_->PickPlotClosed();
    }
    event->accept();
    // deleteLater frees the window after the event has finished, which runs the destructor that
    // saves the placement.
    deleteLater();
}

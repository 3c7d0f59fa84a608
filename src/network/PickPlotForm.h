#pragma once
// The pick plot: used first-break picks of all receivers as time against horizontal
// distance, with its axes on the screen, in a print preview or on the printer. No
// command of the system opens it; the main window keeps its place and a shown flag.
#include <QImage>
#include <QMainWindow>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "model/Tessordefinitions.h"
#include "network/Pickplot.h"
#include "network/Pickplotobserver.h"

class QAction;
class QLabel;
class QPainter;
class QPrinter;
class QStatusBar;
class QToolButton;

namespace Gui {
class Canvas;
}

class TPickPlot : public QMainWindow {
    Q_OBJECT
public:
    TPickPlot(QWidget* owner, const std::vector<receiver_struct>& receivers, win_parms_struct& placement,
              PickPlotObserver* observer);
    ~TPickPlot() override;

    // Draws again; with setUp the target chosen by the mode flags is prepared first.
    void Draw(bool setUp);
    // Draws nothing: the picks of one receiver are not plotted.
    void SetReceiver(int row);
    // The printed page through a painter on the printer (or any page-sized device).
    void DrawPage(QPainter& painter, double pageAspect, double pictureAspect);

    // Mode of the next Draw with set-up; printing and previewing end with it.
    bool Printing = false;
    bool Previewing = false;
    bool SavingBitmap = false;
    std::string PrintCaption;
    std::uint32_t BackgroundColour = 0x000000;
    std::uint32_t TextColour = 0xFFFFFF;

    QWidget* ToolBar = nullptr;
    QToolButton* ZoomFixedBtn = nullptr;
    QToolButton* ZoomOriginalBtn = nullptr;
    QToolButton* GoodBtn = nullptr;
    QToolButton* BadBtn = nullptr;
    QWidget* ImageBase = nullptr;
    QLabel* Image = nullptr;
    QStatusBar* StatusBar = nullptr;

    const Network::PickGeometry& Geometry() const { return geometry_; }
    const QImage& Picture() const { return picture_; }
    const QImage& LastPreview() const { return lastPreview_; }
    const Network::PickAxis& TimeAxis() const { return timeAxis_; }
    QPrinter& Printer();
    const std::string& LastJobTitle() const { return lastJobTitle_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void DrawPicture(bool setUp);
    void DrawOn(Gui::Canvas& canvas, bool paper, bool fill);
    void ComputeExtents(Gui::Canvas& canvas);
    void DrawAxes(Gui::Canvas& canvas);
    void SetFontSize(Gui::Canvas& canvas, int size);

    const std::vector<receiver_struct>& receivers_;
    win_parms_struct& placement_;
    PickPlotObserver* observer_ = nullptr;
    Network::PickGeometry geometry_;
    Network::PickAxis timeAxis_;
    Network::PickAxis distanceAxis_;
    QImage picture_;
    QImage lastPreview_;
    std::unique_ptr<QPrinter> printer_;
    std::string lastJobTitle_;
    std::string shownDrawingError_;  // the math error shown for the last drawing
    std::uint32_t drawBackground_ = 0;
    std::uint32_t drawText_ = 0xFFFFFF;
    float verticalZoom_ = 1.0f;
    float horizontalZoom_ = 1.0f;
    bool closedReported_ = false;
};

#pragma once
// The multiplot window's zoom (width zoom of all plots, box zoom, step zoom and pan, the
// wheel zoom) and the pointer on its plots (read-outs, cursor cross, popup, box drag).
#include <QPoint>
#include <QString>
#include <Qt>
#include <cstdint>

class QTimer;
class QToolButton;
class TMultiplot;

class MultiplotZoomer {
public:
    explicit MultiplotZoomer(TMultiplot& window) : w_(window) { }

    void ZoomInBtnClick();
    void ZoomOutBtnClick();
    void ZoomOriginalBtnClick();
    void ZoomWindowBtnClick();
    void MainMenuViewZoomFactorClick();
    // Step zoom and pan buttons: held down they repeat.
    void ZoomBtnMouseDown(QToolButton* sender);
    void ZoomBtnMouseUp();
    void ZoomMoveBtnClick(QToolButton* sender);
    void ZoomTimerTimer();
    void StepZoomPan(std::int32_t plot, std::int32_t step);
    void WheelZoom(std::int32_t kind);
    // The wheel zoom around a point of the mouse plot's picture.
    void WheelZoomAt(std::int32_t kind, QPoint client);

    std::int32_t FullPlotWidth = 0;
    std::int32_t MaxPlotWidth = 0;
    double ZoomFactor = 2.0;
    bool Zoomed = false;
    QTimer* ZoomTimer = nullptr;

private:
    void ApplyWidthZoom(bool changed, std::int32_t width, std::int32_t height, bool zoomed, bool zoomIn, bool zoomOut,
                        bool zoomOriginal, bool scrollChanged, double scroll);

    TMultiplot& w_;
    int zoomStep_ = 0;
};

class MultiplotCursor {
public:
    explicit MultiplotCursor(TMultiplot& window) : w_(window) { }

    // Mouse on the plots (their events come here).
    void PlotMouseMove(std::int32_t plot, int x, int y);
    void PlotMouseDown(std::int32_t plot, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void PlotMouseUp(std::int32_t plot, Qt::KeyboardModifiers shift, int x, int y);
    void PlotMouseLeave();
    // Takes the cursor cross off the picture it is on (unless that was redrawn since).
    void HideCursorCross();
    // The Value read-out of a plot's reference series at a sample: empty for a rejected
    // or absent value or a sample the plot does not have.
    QString ValueText(std::int32_t plot, std::int32_t index) const;
    void ShowCursorCross(std::int32_t plot, int x, int y);

    bool PopupShown = false;
    bool CursorShown = false;
    // The plot whose value the Value read-out shows.
    std::int32_t ValuePlot = -1;
    // Where the XOR cursor cross was drawn, so that it is taken off there exactly once.
    std::int32_t CrossPlot = -1;
    int CrossX = 0;
    int CrossY = 0;

private:
    TMultiplot& w_;
};

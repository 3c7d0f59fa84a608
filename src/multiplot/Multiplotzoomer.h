#pragma once
// The multiplot window's zoom: width zoom of all plots, box zoom, step zoom and pan, the
// wheel zoom.
#include <QPoint>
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

#pragma once
// The network map's mouse: panning, the zoom box, zoom buttons and the wheel, measuring,
// selecting observations with a lasso, and the hints over sources and receivers. The
// map owns one and routes its picture's mouse signals here.
#include <Qt>
#include <QPoint>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "framework/utils/Definitions.h"
#include "network/Networkmaprules.h"

class QPainter;
class QToolButton;
class TNetworkPlot;
class TObsList;

namespace Gui {
class HintWindow;
class HintWindowMediator;
}

class NetworkMapMouse final {
public:
    explicit NetworkMapMouse(TNetworkPlot& map);
    ~NetworkMapMouse();
    NetworkMapMouse(const NetworkMapMouse&) = delete;
    NetworkMapMouse& operator=(const NetworkMapMouse&) = delete;

    Gui::HintWindow* HintWindow = nullptr;

    const std::string& LastHint() const { return lastHint_; }
    const std::vector<coord_struct>& SelectionPolygon() const { return selectionPolygon_; }
    TObsList* LastObservationList() const { return lastObservationList_; }
    float ZoomDivisor() const { return zoomDivisor_; }

    void ImageMouseDown(Qt::MouseButton button, int x, int y);
    void ImageMouseMove(int x, int y);
    void ImageMouseUp(Qt::MouseButton button, int x, int y);
    void ImageMouseLeave();
    void FormMouseWheelDown(QPoint imagePoint);
    void FormMouseWheelUp(QPoint imagePoint);
    void ZoomBtnMouseDown(QToolButton* sender);
    void ZoomBtnMouseUp();
    void ZoomTimerTimer();
    void ZoomStep();
    void WheelZoom(float divisor, QPoint imagePoint);
    void OpenSelectedObservations();
    // Drawn over the picture, never into it, so the picture needs no restoring.
    void PaintRubberBands(QPainter& painter);

private:
    void ShowDetailedHint(int x, int y);
    void ShowHint(const Network::HintRect& rect, const std::string& text, QPoint cursor);
    void HideHint();
    void EndSelection();
    int ScreenWidth() const;

    TNetworkPlot& map_;
    float zoomDivisor_ = 60.0f;
    // Mouse modes: at most one, from press to release.
    QPoint downPoint_;
    QPoint lastPoint_;
    QPoint selectionPen_;
    bool panning_ = false;
    bool zoomBox_ = false;
    bool selecting_ = false;
    bool measuring_ = false;
    bool clickHint_ = false;
    std::vector<coord_struct> selectionPolygon_;
    Network::Hover hover_;
    Network::HintState hintState_;
    std::string lastHint_;
    QPointer<TObsList> lastObservationList_;
    std::unique_ptr<Gui::HintWindowMediator> hint_;
};

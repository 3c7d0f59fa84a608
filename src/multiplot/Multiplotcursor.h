#pragma once
// The pointer on the multiplot window's plots: read-outs, cursor cross, popup, box drag.
#include <QString>
#include <Qt>
#include <cstdint>

class SinglePlot;
class SinglePlotModel;
class TMultiplot;
namespace Gui {
class Canvas;
}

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
    // The X read-out: the nearest shot (and its time) or the X coordinate.
    void ShowXReadout(const SinglePlotModel& m, double dataX);
    // Over an overlay's line: its name in a hint. Answers whether a hint shows.
    bool ShowOverlayHint(std::int32_t plot, SinglePlot& p, int x, int y);
    void DragZoomBox(Gui::Canvas& c, SinglePlotModel& m, int x, int y);

    TMultiplot& w_;
};

#pragma once
// The pointer on the multiplot window's plots: read-outs, cursor cross, popup, box drag.
#include <QString>
#include <Qt>
#include <cstdint>

class TMultiplot;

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

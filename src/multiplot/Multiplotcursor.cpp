/*
 * Turns mouse events on the page's plots into readouts, a cross-hair, overlay name hints and box
 * zooms. A move fills the info panel's X, index and Y fields, then either drags the zoom box or
 * swaps the cross and hint. A press other than a right one starts the box, and the release applies
 * it. Cross and box are drawn straight onto the plot's canvas and taken off by drawing them again,
 * so CursorShown, CrossPlot and the plot's Repainted flag must track whether the last one is still
 * on the picture.
 */
#include "multiplot/Multiplotcursor.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include "framework/app/Messageservice.h"
#include "framework/gui/Graphicsutils.h"
#include "framework/gui/Guimediators.h"
#include "framework/utils/Stringutils.h"
#include "multiplot/MultiplotForm.h"
#include "multiplot/Multiplotzoom.h"
#include "plot/Singleplot.h"

namespace {

// Colours here hold red in the low byte: 0x0000FF gives qRgb(255, 0, 0).
QRgb CanvasRgb(std::uint32_t bgr) { return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

}  // namespace

void MultiplotCursor::PlotMouseMove(std::int32_t plot, int x, int y)
{
    // Nothing is tracked while printing, or for a plot index that has no widget on the page.
    if (w_.Printing || !w_.IsShownPlot(plot))
        return;
    SinglePlot& p = *w_.Plots[static_cast<std::size_t>(plot)];
    SinglePlotModel& m = p.Model();
    w_.MousePlot = plot;
    w_.UpdateInfoPanel(plot, true);
    const double dataX = MultiplotZoom::PixelToDataX(m.Scale, x);

    ShowXReadout(m, dataX);
    std::int32_t index = -1;
    // The index is looked up only when the plot has samples; otherwise the -1 keeps the Y readout
    // below from reading a value.
    if (m.SampleCount > 0) {
        index = p.FindNearestIndex(dataX);
        w_.InfoPanel.Info5->setText(QString::number(index));
    }

    Gui::Canvas& c = p.Canvas();
    // While a box is dragged, the Y readout shows the pointer's data value, and that data point is
    // kept as the box's far corner for the release.
    if (m.ZoomBoxActive) {
        const double dataY = MultiplotZoom::PixelToDataY(m.Scale, y);
        m.CursorDataX = dataX;
        m.CursorDataY = dataY;
        w_.InfoPanel.Ycoord->setText(QString::fromStdString(m.FormatValue(dataY)));
    } else {
        const bool hint = ShowOverlayHint(plot, p, x, y);
        if (!hint)
            w_.HintMediator->Hide();
        // The cross: the one drawn last goes, a new one comes unless a hint shows.
        HideCursorCross();
        if (!hint)
            ShowCursorCross(plot, x, y);
        if (index >= 0)
            w_.InfoPanel.Ycoord->setText(ValueText(plot, index));
    }
    if (m.ZoomBoxActive)
        DragZoomBox(c, m, x, y);
    m.Repainted = false;
    m.CursorPlot = plot;
    m.CursorX = x;
    m.CursorY = y;
    p.update();
}

void MultiplotCursor::ShowXReadout(const SinglePlotModel& m, double dataX)
{
    if (w_.Model.XByShot && !m.ShotList.empty()) {
        const std::int32_t k = FindNearestShot(m.ShotList, dataX + m.XOffset);
        const shot_summary_struct& shot = m.ShotList[static_cast<std::size_t>(k)];
        std::string text = w_.Model.ShotLabels ? FormatShotLabel(shot)
            : w_.Model.TextLabels              ? shot.text1
                                               : std::to_string(shot.number);
        if (text.size() > 255)
            text.resize(255);
        w_.InfoPanel.Xcoord->setText(QString::fromStdString(text));
        // Date and time come from the data's own texts only when both lists reach shot k;
        // otherwise the shot's second text is shown.
        if (w_.Model.Data.DateTimeTexts && static_cast<std::size_t>(k) < w_.Model.Data.DateTexts.size() &&
            static_cast<std::size_t>(k) < w_.Model.Data.TimeTexts.size())
            w_.InfoPanel.TimeValue->setText(
                QString::fromStdString(w_.Model.Data.DateTexts[static_cast<std::size_t>(k)] + " " +
                                       w_.Model.Data.TimeTexts[static_cast<std::size_t>(k)]));
        else
            w_.InfoPanel.TimeValue->setText(QString::fromStdString(shot.text2));
    } else {
        w_.InfoPanel.Xcoord->setText(QString::fromStdString(Utils::FormatFixedDot(dataX, 1)));
    }
}

bool MultiplotCursor::ShowOverlayHint(std::int32_t plot, SinglePlot& p, int x, int y)
{
    const SinglePlotModel& m = p.Model();
    bool hint = false;
    const std::size_t n = m.OverlayList.size();
    if (n > 0) {
        const QImage& image = p.Picture();
        // A 5 by 5 pixel square around the pointer is searched, skipping pixels off the image; the
        // first match ends all three loops.
        for (int px = x - 2; px <= x + 2 && !hint; ++px) {
            for (int py = y - 2; py <= y + 2 && !hint; ++py) {
                if (px < 0 || py < 0 || px >= image.width() || py >= image.height())
                    continue;
                // Alpha is forced to opaque so the pixel can compare equal to qRgb, which sets
                // full alpha.
                const QRgb pixel = image.pixel(px, py) | 0xFF000000u;
                // Colour i on the ramp between the two ends marks the plot itself when i is 0 and
                // overlay i-1 after that; with two overlays the fractions are 0, 0.5 and 1.
                for (std::size_t i = 0; i <= n; ++i) {
                    const std::uint32_t colour = Gui::InterpolateColour(
                        0x0000FFu, 0x00FF00u, static_cast<float>(i) / static_cast<float>(n));
                    if (pixel != CanvasRgb(colour))
                        continue;
                    const std::int32_t named = i == 0 ? plot : m.OverlayList[i - 1];
                    if (named >= 0 && named < w_.Model.PlotCount)
                        w_.HintMediator->ShowText(p.mapToGlobal(QPoint(x, y)),
                                                  w_.Model.Data.PlotNames[static_cast<std::size_t>(named)]);
                    // A matching colour counts as a hint even when its index names no plot, so the
                    // cross stays hidden.
                    hint = true;
                    break;
                }
            }
        }
    }
    return hint;
}

void MultiplotCursor::DragZoomBox(Gui::Canvas& c, SinglePlotModel& m, int x, int y)
{
    // The old box goes (XOR), the new one comes.
    c.SetPenMode(Gui::PenMode::Xor);
    // Drawing the old rectangle again in XOR mode restores the pixels under it, and the same mode
    // then draws the new one; copy mode is put back for later drawing.
    c.SetBrushStyle(Gui::BrushStyle::Clear);
    c.SetPenStyle(Gui::PenStyle::Dash);
    c.SetPenColour(w_.Model.Colours[GridColour]);
    c.Rectangle(m.ZoomX1, m.ZoomY1, m.ZoomX2, m.ZoomY2);
    m.ZoomX2 = x;
    m.ZoomY2 = y;
    c.Rectangle(m.ZoomX1, m.ZoomY1, m.ZoomX2, m.ZoomY2);
    c.SetPenMode(Gui::PenMode::Copy);
}

void MultiplotCursor::PlotMouseDown(std::int32_t plot, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y)
{
    if (!w_.IsShownPlot(plot))
        return;
    w_.MousePlot = plot;
    SinglePlot& p = *w_.Plots[static_cast<std::size_t>(plot)];
    p.SetActive(true);
    w_.UpdateInfoPanel(plot, true);
    w_.Pages.SelectListItem();
    SinglePlotModel& m = p.Model();
    // A press takes the cross off; the next move puts it back where the mouse is.
    HideCursorCross();
    PopupShown = false;
    // A right press opens the plot's popup, titled with the plot's name, and starts no zoom box.
    if (button == Qt::RightButton) {
        w_.Menus.QCPopupTitle->setText(QString::fromStdString(w_.Model.Data.PlotNames[static_cast<std::size_t>(plot)]));
        w_.Menus.QCPopupMenu->popup(p.mapToGlobal(QPoint(x, y)));
        PopupShown = true;
        p.update();
        return;
    }
    const double dataX = MultiplotZoom::PixelToDataX(m.Scale, x);
    const double dataY = MultiplotZoom::PixelToDataY(m.Scale, y);
    if (button == Qt::LeftButton)
        w_.InfoPanel.Ycoord->setText(QString::fromStdString(m.FormatValue(dataY)));
    w_.EnableEditItems(false);
    m.ZoomDataX1 = dataX;
    m.ZoomDataY1 = dataY;
    // Both box corners start at the press point, so a release without a move zooms nothing.
    m.ZoomX1 = m.ZoomX2 = x;
    m.ZoomY1 = m.ZoomY2 = y;
    m.CursorDataX = dataX;
    m.CursorDataY = dataY;
    // The box starts only while the zoom window button is down; otherwise the press just selects
    // the plot and its series.
    if (w_.Tools.ZoomWindowBtn->isChecked())
        m.ZoomBoxActive = true;
    w_.Pages.UpdateNavigationButtons();
    w_.SelectSeries(plot);
    p.update();
}

void MultiplotCursor::PlotMouseUp(std::int32_t plot, Qt::KeyboardModifiers, int x, int y)
{
    if (!w_.IsShownPlot(plot))
        return;
    SinglePlot* p = w_.Plots[static_cast<std::size_t>(plot)];
    SinglePlotModel& m = p->Model();
    // With no box being dragged the release does nothing, and the cross stays where the moves left
    // it.
    if (!m.ZoomBoxActive)
        return;
    Gui::Canvas& c = p->Canvas();
    c.SetBrushStyle(Gui::BrushStyle::Clear);
    c.SetPenMode(Gui::PenMode::Xor);
    c.SetPenStyle(Gui::PenStyle::Dash);
    c.SetPenColour(w_.Model.Colours[GridColour]);
    // The last box is drawn once more in XOR to take it off before any redraw.
    c.Rectangle(m.ZoomX1, m.ZoomY1, m.ZoomX2, m.ZoomY2);
    c.SetPenMode(Gui::PenMode::Copy);
    c.SetPenStyle(Gui::PenStyle::Solid);
    // Both sides must exceed 10 pixels: a drag from (100, 50) to (108, 200) is 8 wide and zooms
    // nothing.
    if (std::abs(m.ZoomX2 - m.ZoomX1) > 10 && std::abs(m.ZoomY2 - m.ZoomY1) > 10) {
        const MultiplotZoom::BoxZoom box = MultiplotZoom::ZoomBox(m.ZoomX1, m.ZoomY1, m.ZoomDataX1, m.ZoomDataY1,
                                                                  m.ZoomX2, m.ZoomY2, m.CursorDataX, m.CursorDataY);
        // ZoomBox can still refuse the box. Only when it accepts are both axes marked zoomed and
        // the plot redrawn with the new limits.
        if (box.Apply) {
            m.XZoomed = m.YZoomed = true;
            m.Scale.Xmin = box.Xmin;
            m.Scale.Xmax = box.Xmax;
            m.Scale.Ymin = box.Ymin;
            m.Scale.Ymax = box.Ymax;
            w_.RedrawPlot(plot);
        }
    }
    m.ZoomBoxActive = false;
    HideCursorCross();
    // The cross goes back at the release point, since the press took it off.
    ShowCursorCross(plot, x, y);
    p->update();
}

void MultiplotCursor::PlotMouseLeave() { w_.HintMediator->Hide(); }

QString MultiplotCursor::ValueText(std::int32_t plot, std::int32_t index) const
{
    if (!w_.IsShownPlot(plot) || index < 0)
        return {};
    const SinglePlotModel& m = w_.Plots[static_cast<std::size_t>(plot)]->Model();
    const std::int32_t r = w_.Model.Data.Plots[static_cast<std::size_t>(plot)].ReferenceSeries;
    // The text is empty when the reference series is not one of the model's series, or when the
    // index lies past the status list or that series' values.
    if (!m.IsSeries(r) || static_cast<std::size_t>(index) >= m.Current.Status.size() ||
        static_cast<std::size_t>(index) >= m.Current.Y[static_cast<std::size_t>(r)].size())
        return {};
    const double value = m.Current.Y[static_cast<std::size_t>(r)][static_cast<std::size_t>(index)];
    const ObservationStatus status = m.Current.Status[static_cast<std::size_t>(index)];
    // Values whose status is below Good, or that equal NullDoubleValue, show as empty text.
    return status >= ObservationStatus::Good && value != NullDoubleValue ? QString::fromStdString(m.FormatValue(value))
                                                                          : QString();
}

void MultiplotCursor::HideCursorCross()
{
    if (CursorShown && w_.IsShownPlot(CrossPlot)) {
        SinglePlot& last = *w_.Plots[static_cast<std::size_t>(CrossPlot)];
        // Drawing the cross again at the same place takes it off. After a repaint it is already
        // gone, so it is not drawn a second time.
        if (!last.Model().Repainted) {
            last.DrawCursor(CrossX, CrossY);
            last.update();
        }
    }
    CursorShown = false;
}

void MultiplotCursor::ShowCursorCross(std::int32_t plot, int x, int y)
{
    if (!w_.IsShownPlot(plot))
        return;
    SinglePlot& p = *w_.Plots[static_cast<std::size_t>(plot)];
    p.DrawCursor(x, y);
    // Marks that the picture now carries a cross, so the next HideCursorCross draws it off.
    p.Model().Repainted = false;
    CrossPlot = plot;
    CrossX = x;
    CrossY = y;
    CursorShown = true;
}

#pragma once
// One plot of a multiplot window as a widget: it owns its model (samples, statistics,
// scales), a backing image that paintEvent shows, and the ordinate image on which its Y
// labels are written. It draws frame, axes, series, markers, PlotSpec lines and printed
// captions, XORs the cursor, and hands its mouse events to its window.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/gui/Canvas.h"
#include "plot/Plotimageview.h"
#include "plot/Singleplothost.h"
#include "plot/Singleplotrules.h"
#include "plot/Singleplotmodel.h"

class SinglePlot : public QWidget {
    Q_OBJECT
public:
    // A screen plot; record is the plot's entry of the window's plot data (not owned).
    SinglePlot(SinglePlotHost* host, single_plot_parms_struct* record, QWidget* parent = nullptr);
    ~SinglePlot() override;

    SinglePlotModel& Model() { return model_; }
    const SinglePlotModel& Model() const { return model_; }
    std::int32_t PlotIndex() const { return model_.PlotIndex; }

    // Screen plot: the picture's size; a new picture in the Background colour.
    void SetPlotSize(int width, int height);
    // The ordinate image beside the plot, in the window's ordinate panel.
    void PlaceOrdinate(QWidget* panel, int top, int width);
    QWidget* OrdinateView() const { return ordinateView_; }
    const QImage& OrdinateImage() const { return ordinateImage_; }
    Gui::Canvas* OrdinateCanvas() const { return ordinateCanvas_.get(); }
    // Width the widest Y label of the last screen drawing needs on the ordinate image,
    // its gaps to both edges included; 0 before any.
    int OrdinateTextWidth() const { return ordinateTextWidth_; }
    // Height of a line of the screen plots' axis labels in the font in use.
    static int ScreenLabelHeight();
    // Bottom margin that keeps the X labels above the selected plot's double frame.
    static int ScreenBottomMargin();

    // Print copy: draws on the given canvas (a printer's or an image's) as a cell of the
    // given size at the given pixel offsets, with that canvas's density; no mouse events.
    void SetPrintCanvas(Gui::Canvas* canvas, int width, int height, int offsetX, int offsetY);
    // Print copy: margins, in the print canvas's font, that keep the axis labels and the
    // caption (the overlays' series captions or the statistics) inside the cell.
    void FitPrintMargins(bool seriesCaptions);

    // The picture and the canvas on it (the window's rubber band and hint reads).
    const QImage& Picture() const { return image_; }
    Gui::Canvas& Canvas() { return *canvas_; }
    Gui::Canvas& DrawingCanvas();

    // Hidden, cut from its host at once, deleted by the event loop; forwards nothing more.
    void Dispose();

    // Data to canvas.
    void MoveToData(Gui::Canvas& canvas, double x, double y);
    void LineToData(Gui::Canvas& canvas, double x, double y);

    // Drawing.
    void SetActive(bool active);
    void Redraw();
    // The statistics, scales and label formats a redraw draws with.
    void ComputeScales();
    void DrawAxes();
    void DrawLineAxes();
    void DrawBarAxes();
    void DrawNominal(Gui::Canvas& canvas);
    void DrawSeries(std::int32_t series);
    void DrawLineSeries(std::int32_t series);
    void DrawBarSeries(std::int32_t series, bool goodBad);
    void DrawPointCross(std::uint32_t colour, int px, int py);
    void DrawCollectedLines(const std::vector<Gui::PlotLineAggregrator::CollectedPlotLine>& lines,
                            Gui::Canvas& canvas);
    void DrawMarkers();
    void DrawPlotSpecs();
    void DrawPlotSpecLine(const PlotLayout::PlotSpecLine& line);
    void DrawStatsCaption();
    void DrawSeriesCaptions();
    void DrawCursor(int x, int y);
    // The plot's series colour now: its own, or red to lime while overlays are drawn.
    std::uint32_t SeriesColour(std::int32_t series) const;

    // Reset: no comparison, no overlays (here and in the window), derived series again.
    void ResetEdits();

    // Model operations the window calls.
    void ResizeStats(std::int32_t count) { model_.ResizeStats(count); }
    void ComputeComparison() { model_.ComputeComparison(); }
    void ApplyDerivedSeries(bool restore) { model_.ApplyDerivedSeries(restore); }
    void ComputeAllSeriesStats() { model_.ComputeAllSeriesStats(); }
    std::int32_t FindNearestIndex(double x) const { return model_.FindNearestIndex(x); }
    bool IsOutsidePlotArea(int x, int y) const { return model_.IsOutsidePlotArea(x, y); }

    // The four mouse events, as the widget's events call them.
    void ImageMouseMove(int x, int y);
    void ImageMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void ImageMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void ImageMouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::uint32_t Colour(int entry) const;
    // Writes a red text centred in the picture.
    void CentredMessage(const std::string& text);
    // The label of a Y division, on the ordinate image on screen, left of the axis printed.
    void DrawYLabels(const PlotLayout::AxisLayout& axes, std::uint32_t fontColour, int gap);
    void DrawYGrid(const PlotLayout::AxisLayout& axes);
    void DrawPlotName();
    void Changed();

    SinglePlotHost* host_;
    SinglePlotModel model_;
    QImage image_;
    std::unique_ptr<Gui::Canvas> canvas_;
    QImage ordinateImage_;
    std::unique_ptr<Gui::Canvas> ordinateCanvas_;
    QPointer<PlotImageView> ordinateView_;
    Gui::Canvas* printCanvas_ = nullptr;
    int ordinateTextWidth_ = 0;
};

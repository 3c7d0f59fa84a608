/*
 * Builds and fills the overlay key window. ComputeLayout turns a plot index, its overlay list and
 * the plot names into coloured rows and a size without touching any widget. ShowSeries measures
 * text with the window's font, feeds that to ComputeLayout, and shows as many of the constructor's
 * fixed swatch and label pairs as there are rows, hiding the rest. Closing emits Closed before the
 * window deletes itself.
 */
#include "plot/PlotLegendForm.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

#include "framework/gui/Columnfit.h"
#include "framework/gui/Graphicsutils.h"

namespace PlotLegend {

Layout ComputeLayout(std::int32_t p, const std::vector<std::int32_t>& overlays,
                     const std::vector<std::string>& names, std::uint32_t colour,
                     const std::function<int(const std::string&)>& textWidth)
{
    auto nameOf = [&](std::int32_t index) {
        return index >= 0 && static_cast<std::size_t>(index) < names.size() ? names[static_cast<std::size_t>(index)]
                                                                           : std::string();
    };
    // With two overlays, for example, the plot is red and the overlays sit at t = 1/2 and t = 1
    // between red and lime. The height is 2 x 25 + 70 = 120, and the width stays 110 unless the
    // widest label exceeds 50 pixels.
    const int n = static_cast<int>(std::min<std::size_t>(overlays.size(), MaxOverlayRows));
    Layout layout;
    layout.Rows.push_back({n > 0 ? clRed : colour, nameOf(p)});
    for (int j = 1; j <= n; ++j)
        layout.Rows.push_back({Gui::InterpolateColour(clRed, clLime, static_cast<float>(j) / static_cast<float>(n)),
                               nameOf(overlays[static_cast<std::size_t>(j - 1)])});
    int widest = 0;
    for (const Row& row : layout.Rows)
        widest = std::max(widest, textWidth(row.Label));
    layout.Width = std::max(widest + 60, 110);
    layout.Height = n * RowPitch + 70;
    return layout;
}

}  // namespace PlotLegend

TPlotLegend::TPlotLegend(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName("TPlotLegend");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Overlay Key");
    QFont font("Tahoma");
    font.setPixelSize(11);
    setFont(font);
    resize(155, 188);
    // All 51 rows are made once, and ShowSeries only recolours, relabels, shows or hides them.
    // Each label sits 5 pixels lower than its swatch.
    for (int i = 0; i <= PlotLegend::MaxOverlayRows; ++i) {
        Swatches[i] = new LegendSwatch(this);
        Swatches[i]->setObjectName(QString("Swatch%1").arg(i));
        Swatches[i]->move(5, i * PlotLegend::RowPitch + 5);
        Labels[i] = new QLabel(this);
        Labels[i]->setObjectName(QString("Label%1").arg(i));
        Labels[i]->move(35, i * PlotLegend::RowPitch + 10);
        const bool first = i == 0;
        Swatches[i]->setVisible(first);
        Labels[i]->setVisible(first);
    }
    // Centres the key over the owner's frame.
    if (owner != nullptr) {
        const QRect frame = owner->frameGeometry();
        move(frame.center() - rect().center());
    }
}

void TPlotLegend::ShowSeries(std::int32_t p, const std::vector<std::int32_t>& overlays,
                             const std::vector<std::string>& names, std::uint32_t colour)
{
    const QFontMetrics metrics(font());
    const PlotLegend::Layout layout = PlotLegend::ComputeLayout(
        p, overlays, names, colour,
        [&](const std::string& text) { return metrics.horizontalAdvance(QString::fromStdString(text)); });
    for (int i = 0; i <= PlotLegend::MaxOverlayRows; ++i) {
        const bool shown = static_cast<std::size_t>(i) < layout.Rows.size();
        if (shown) {
            Swatches[i]->SetColour(layout.Rows[i].Colour);
            Labels[i]->setText(QString::fromStdString(layout.Rows[i].Label));
            Labels[i]->adjustSize();
        }
        Swatches[i]->setVisible(shown);
        Labels[i]->setVisible(shown);
    }
    // The width never falls below what Gui::CaptionFitWidth gives for this window.
    resize(std::max(layout.Width, Gui::CaptionFitWidth(*this)), layout.Height);
}

void TPlotLegend::closeEvent(QCloseEvent* event)
{
    // Closed goes out before the event is accepted, so the owner drops its pointer before
    // WA_DeleteOnClose frees the window.
    FormClose();
    event->accept();
}

void TPlotLegend::FormClose() { emit Closed(); }

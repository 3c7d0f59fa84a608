#pragma once
// The "Overlay Key": which colour belongs to which plot while overlays are drawn over the
// current plot of a multiplot window.
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plot/Legendswatch.h"

class QLabel;

namespace PlotLegend {

constexpr std::uint32_t clRed = 0x0000FF;
constexpr std::uint32_t clLime = 0x00FF00;
// Row 0 is the plot itself; the rest are overlays.
constexpr int MaxOverlayRows = 50;
constexpr int RowPitch = 25;

struct Row {
    std::uint32_t Colour = 0;  // 0x00BBGGRR
    std::string Label;
};

struct Layout {
    std::vector<Row> Rows;  // shown rows, the plot first
    int Width = 0;
    int Height = 0;
};

// Rows, colours and size of the key for plot p with its overlays: the plot in red when it
// has overlays (else in `colour`), overlay j of n at InterpolateColour(red, lime, j / n);
// width = widest label + 60, at least 110; height = n x 25 + 70. At most 50 overlays are
// shown; a plot index outside the names gives an empty label.
Layout ComputeLayout(std::int32_t p, const std::vector<std::int32_t>& overlays,
                     const std::vector<std::string>& names, std::uint32_t colour,
                     const std::function<int(const std::string&)>& textWidth);

}  // namespace PlotLegend

class TPlotLegend : public QWidget {
    Q_OBJECT
public:
    explicit TPlotLegend(QWidget* owner);

    void ShowSeries(std::int32_t p, const std::vector<std::int32_t>& overlays,
                    const std::vector<std::string>& names, std::uint32_t colour);

    std::array<LegendSwatch*, PlotLegend::MaxOverlayRows + 1> Swatches{};
    std::array<QLabel*, PlotLegend::MaxOverlayRows + 1> Labels{};

signals:
    // The key is closing and frees itself; the owner forgets it.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormClose();
};

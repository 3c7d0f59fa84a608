// The plot widgets of the shown page: made from the plot records, redrawn with their
// overlays, activated and freed.
#include "multiplot/MultiplotForm.h"

SinglePlot* TMultiplot::RepaintPlots(std::int32_t, std::int32_t, bool, bool) { return nullptr; }

void TMultiplot::RedrawPlot(std::int32_t) {}

void TMultiplot::ActivatePlot(std::int32_t plot) { CurrentPlot = plot; }

void TMultiplot::FreePlot(std::int32_t plot) { Plots[static_cast<std::size_t>(plot)] = nullptr; }

DerivedSeriesFlags TMultiplot::GetDerivedSeriesFlags() const { return {}; }

// The info panel, the scale and series controls and the legend link.
#include "multiplot/MultiplotForm.h"

void TMultiplot::UpdateInfoPanel(std::int32_t, bool) {}

void TMultiplot::SeriesBoxClicked(MultiplotSeriesCheckBox*) {}

void TMultiplot::SelectSeries() {}

void TMultiplot::ShowLegend() {}

void TMultiplot::EnableEditItems(bool) {}

void TMultiplot::SelectScaleClick() {}

// Keys and the mouse over the plots.
#include "multiplot/MultiplotForm.h"

void TMultiplot::HandleKey(int) {}

void TMultiplot::PlotMouseMove(std::int32_t, int, int) {}

void TMultiplot::PlotMouseDown(std::int32_t, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}

void TMultiplot::PlotMouseUp(std::int32_t, Qt::KeyboardModifiers, int, int) {}

void TMultiplot::PlotMouseLeave() {}

void TMultiplot::EditPopupMenuPlotZoomOutClick() {}

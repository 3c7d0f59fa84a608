// The point table, printing, bitmaps and the plot data export.
#include "multiplot/MultiplotForm.h"

void TMultiplot::ShowTable() {}

void TMultiplot::EditPopupMenuResetClick() {}

// Keys and the mouse over the plots.
#include "multiplot/MultiplotForm.h"

void TMultiplot::HandleKey(int) {}

#pragma once
#include <QSize>

#include "framework/utils/Definitions.h"

class QWidget;

namespace Gui {

// Applies a stored placement when it fits the screen; the form keeps its own otherwise.
void ApplyToForm(const win_parms_struct& parms, QWidget& form, QSize screen);
void ApplyToForm(const win_parms_struct& parms, QWidget& form);
// Copies the form's position and size; State and Visible keep their values.
void ReadFromForm(win_parms_struct& parms, const QWidget& form);

}  // namespace Gui

#pragma once
// Capturing a window's placement and putting it back, kept on a monitor.
#include <QRect>

#include "framework/utils/Definitions.h"

class QWidget;

namespace Gui {

// Window states as stored: 0 normal, 1 minimised, 2 maximised.
win_parms_struct GetWinParms(const QWidget* form);

// The bounds a placement gets on a screen whose work area and desktop width are given:
// top and left clamped to [0, extent - 20], height and width to the work area. A
// placement under 10 pixels high or wide gives an empty rectangle (nothing applied).
QRect ClampWinParms(const win_parms_struct& parms, const QRect& workArea, int desktopWidth);

// Applies the clamped bounds (not the state or visibility); undoes them when the form
// would then lie on no monitor. Unlike ApplyToForm it never refuses a placement.
void ApplyWinParms(QWidget* form, const win_parms_struct& parms);

// Whether some screen meets the window.
bool IsOnAMonitor(const QWidget* form);

}  // namespace Gui

#pragma once
#include <QMargins>
#include <QRect>
#include <QSize>

#include "framework/utils/Definitions.h"

class QWidget;

namespace Gui {

// Applies a stored placement when it fits the screen; the form keeps its own otherwise.
void ApplyToForm(const win_parms_struct& parms, QWidget& form, QSize screen);
// The same on the form's own screen; the form then lies inside its available area.
void ApplyToForm(const win_parms_struct& parms, QWidget& form);
// Copies the form's position and size; State and Visible keep their values.
void ReadFromForm(win_parms_struct& parms, const QWidget& form);

// A stored placement is one with a size; a project file without placement keys reads
// as zeros, which means "none" rather than a 0 x 0 window.
bool HasPlacement(const win_parms_struct& parms);

// The available area (screen less task bars) of the screen that shows the form.
QRect AvailableArea(const QWidget& form);

// What the window manager's frame adds around the client area: the form's own frame once
// it has one, else an allowance for a title bar and borders, so that a form placed before
// it is shown still fits with its frame.
QMargins FrameAllowance(const QWidget& form);

// The client bounds that put a frame of the given margins inside the area: moved in first,
// shrunk only when larger than the area, never below the minimum size and never grown.
QRect FitInside(const QRect& client, const QMargins& frame, const QRect& area, QSize minimum);

// Moves and, when it must, shrinks a top-level form so that it lies whole inside the
// available area of its screen.
void KeepInsideScreen(QWidget& form);

}  // namespace Gui

#pragma once
#include <QMargins>
#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

#include "framework/utils/Definitions.h"

class QWidget;

namespace Gui {

// Applies a stored placement when it fits the screen; the form keeps its own otherwise.
void ApplyToForm(const win_parms_struct& parms, QWidget& form, QSize screen);
// A stored placement on the form's own screen, with keepClear clear of the other windows'
// bars as PlaceWindow says: one saved on a larger screen is brought inside this one, whole.
// False when there is no placement (no size) and the form, kept inside, keeps its own.
bool ApplyToForm(const win_parms_struct& parms, QWidget& form, bool keepClear = false);
// Copies the form's place as placements store it (the frame's top-left corner and the
// client size); State and Visible keep their values. A form still where PlaceWindow put it
// gives the place PlaceWindow was asked for: a place the program chose to keep the window
// on the screen or clear of other windows is not stored in place of the person's.
void ReadFromForm(win_parms_struct& parms, const QWidget& form);
// True while the form stands where PlaceWindow or PlaceBeside last put it: the person has
// not moved or resized it since.
bool StillWherePlaced(const QWidget& form);

// A stored placement is one with a size; a project file without placement keys reads
// as zeros, which means "none" rather than a 0 x 0 window.
bool HasPlacement(const win_parms_struct& parms);

// The available area (screen less task bars) of the screen that shows the form.
QRect AvailableArea(const QWidget& form);
// Tests: every window is placed on an available area of this size, as on a smaller or
// larger screen; none restores the screen's own.
void AssumeAvailableArea(std::optional<QRect> area);

// What the window manager's frame adds around the client area: the form's own frame once
// it has one, else the main window's, else an allowance for a title bar and borders, so
// that a form placed before it is framed still fits with its frame.
QMargins FrameAllowance(const QWidget& form);

// Screens without a window manager (the tests') draw no frames; the frame given here is
// assumed for them instead, so that placements can be tried with a title bar.
void AssumeFrameMargins(std::optional<QMargins> margins);

// The top-left corner of the form's frame: where the person sees the window, and what a
// stored placement holds.
QPoint FrameTopLeft(const QWidget& form);

// The title, menu and tool bars of the program's other visible windows that carry a menu or
// tool bar, frames included.
std::vector<QRect> OtherWindowBars(const QWidget& form);

// The frames of the program's other visible windows, but for those given.
std::vector<QRect> OtherWindowFrames(const QWidget& form, const std::vector<const QWidget*>& except = {});
// A size the program gives a placed form (room for a tool window beside it): ReadFromForm
// still gives the place it was asked for while the person has not moved it.
void ResizePlaced(QWidget& form, QSize size);
// Whether a frame (global coordinates) would cover one of them.
bool CoversAnotherWindow(const QWidget& form, const QRect& frame, const std::vector<const QWidget*>& except = {});
// Opens a small tool window at `wanted` as PlaceWindow does with keepClear, then moved up
// or down, never shrunk, to where it covers least of the program's other windows but
// those given.
// alsoAvoid: areas besides (global coordinates), such as the plots of the window it serves.
void PlaceClearOfWindows(QWidget& form, const QRect& wanted, const std::vector<const QWidget*>& except,
                         const std::vector<QRect>& alsoAvoid = {});

// Names the bar a window draws at its top in place of a tool bar, so that other windows
// are opened clear of it.
void SetTopBar(QWidget& window, QWidget& bar);

// The client bounds that put a frame of the given margins inside the area: moved in first,
// shrunk only when larger than the area, never below the minimum size and never grown.
QRect FitInside(const QRect& client, const QMargins& frame, const QRect& area, QSize minimum);

// Opens a top-level form at `wanted` (the frame's top-left corner and the client size) with
// its frame inside its screen's available area; with keepClear also clear of the other
// windows' bars where there is room below them. When the form's frame is not known yet it is
// placed with the allowance and placed again once its window manager has framed it.
void PlaceWindow(QWidget& form, const QRect& wanted, bool keepClear = false);
// The same at `wanted`, a place the program made of the saved place `asked` for this
// screen (narrower, say): ReadFromForm gives `asked` until the person moves the form.
void PlaceWindow(QWidget& form, const QRect& wanted, bool keepClear, const QRect& asked);

// Places the form again at the place it was last asked for (its present place if none),
// clear of the other windows' bars, and beside `other` (to its right or left, narrowed to
// the room there) where that place would cover it. What ReadFromForm gives stays the
// place asked for.
void PlaceBeside(QWidget& form, const QWidget& other);
// The same beside an area of the screen (global coordinates), such as a list inside
// another window that the form is not to cover.
void PlaceBeside(QWidget& form, const QRect& other);

// The client width at which a window's title bar shows its caption whole: the caption in a
// title bar's bold font with room for the window's icon and buttons, at most a third of
// its screen.
int CaptionWidth(const QWidget& form);

// Moves and, when it must, shrinks a top-level form so that it lies whole inside the
// available area of its screen.
void KeepInsideScreen(QWidget& form);

}  // namespace Gui

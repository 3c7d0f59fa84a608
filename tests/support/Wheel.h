#pragma once
// The mouse wheel as a person turns it: over a control, delivered the way the window
// system delivers it, so Qt's own focus-by-wheel and passing-on take part.
#include <string>
#include <vector>

class QWidget;

namespace TestSupport {

// Turns the wheel by notches (negative: towards the person) over the middle of the
// widget, on whatever child lies there.
void TurnWheel(QWidget& over, int notches);

// Every combo box and spin box of the window (pages of tab and stacked widgets brought to
// the front in turn) gets the wheel turned over it both ways without having the focus.
// Answers what changed: a value, or the focus taken; empty when nothing did.
std::vector<std::string> UnfocusedWheelChanges(QWidget& window);

}  // namespace TestSupport

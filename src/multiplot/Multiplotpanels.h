#pragma once
// What the multiplot window's panels are made of.
#include <cstdint>

class QFrame;
class QWidget;

namespace MultiplotPanels {
// A raised (or sunken) frame of that name.
QFrame* MakePanel(QWidget* parent, const char* name, bool sunken = false);
// Fills the widget's background with a colour (0x00BBGGRR).
void SetBackground(QWidget* widget, std::uint32_t colour);
}  // namespace MultiplotPanels

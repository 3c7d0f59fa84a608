/*
 * Builds the framed panels the multiplot window is made of, and recolours a widget's background
 * through its palette.
 */
#include "multiplot/Multiplotpanels.h"

#include <QFrame>
#include <QPalette>
#include <QWidget>

#include "framework/gui/Graphicsutils.h"

QFrame* MultiplotPanels::MakePanel(QWidget* parent, const char* name, bool sunken)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | (sunken ? QFrame::Sunken : QFrame::Raised));
    return panel;
}

// Only the Window role of a copy of the widget's palette is changed; its other roles keep their
// colours.
void MultiplotPanels::SetBackground(QWidget* widget, std::uint32_t colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Gui::FromColourValue(colour));
    widget->setPalette(palette);
}

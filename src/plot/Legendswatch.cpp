/*
 * Paints a fixed 22-pixel square filled with the stored colour and outlined in black.
 */
#include "plot/Legendswatch.h"

#include <QPainter>

namespace {

// The low byte is red, then green, then blue: 0x0000FF gives pure red.
QColor ToQColor(std::uint32_t bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

}  // namespace

LegendSwatch::LegendSwatch(QWidget* parent) : QWidget(parent) { setFixedSize(22, 22); }

void LegendSwatch::SetColour(std::uint32_t colour)
{
    colour_ = colour;
    update();
}

void LegendSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(ToQColor(colour_));
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

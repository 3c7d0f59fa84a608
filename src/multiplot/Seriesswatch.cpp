/*
 * Paints a 22-pixel square in a colour stored as one integer, with red in the low byte and blue in
 * the third byte. It is outlined in black, and SetColour repaints.
 */
#include "multiplot/Seriesswatch.h"

#include <QColor>
#include <QPainter>

namespace {

QColor ToQColor(std::uint32_t bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

}  // namespace

SeriesSwatch::SeriesSwatch(QWidget* parent) : QWidget(parent) { resize(22, 22); }

void SeriesSwatch::SetColour(std::uint32_t colour)
{
    colour_ = colour;
    update();
}

void SeriesSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(ToQColor(colour_));
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

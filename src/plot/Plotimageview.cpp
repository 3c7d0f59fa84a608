/*
 * Paints the pointed-to image at the widget's top-left corner, marked opaque so Qt skips clearing
 * the background first.
 */
#include "plot/Plotimageview.h"

#include <QPainter>

PlotImageView::PlotImageView(const QImage* image, QWidget* parent) : QWidget(parent), image_(image)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlotImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, *image_);
}

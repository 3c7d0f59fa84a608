/*
 * Shows a picture owned elsewhere, lent by pointer through SetPicture, or black when it has none
 * or it is null, then lets the Overlay callback paint on top. Each mouse press, move, release and
 * leave becomes a signal with whole-pixel coordinates local to this widget.
 */
#include "network/Mapimage.h"

#include <QMouseEvent>
#include <QPainter>

MapImage::MapImage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Image"));
    // Tracking is on, so MouseMove is emitted even while no button is held.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MapImage::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    if (picture_ && !picture_->isNull())
        painter.drawImage(0, 0, *picture_);
    else
        painter.fillRect(rect(), Qt::black);
    if (Overlay)
        Overlay(painter);
}

void MapImage::mousePressEvent(QMouseEvent* event)
{
    emit MouseDown(event->button(), event->position().toPoint().x(), event->position().toPoint().y());
}

void MapImage::mouseMoveEvent(QMouseEvent* event)
{
    emit MouseMove(event->position().toPoint().x(), event->position().toPoint().y());
}

void MapImage::mouseReleaseEvent(QMouseEvent* event)
{
    emit MouseUp(event->button(), event->position().toPoint().x(), event->position().toPoint().y());
}

void MapImage::leaveEvent(QEvent* /*event*/) { emit MouseLeave(); }

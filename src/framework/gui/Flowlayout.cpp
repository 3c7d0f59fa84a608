/*
 * Lays items out left to right and starts a new row when the next item would pass the right edge.
 * DoLayout both places the items for setGeometry and measures for heightForWidth, so the reported
 * height matches the real placement.
 */
#include "framework/gui/Flowlayout.h"

#include <QWidget>
#include <algorithm>

namespace Gui {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent) { setSpacing(spacing); }

FlowLayout::~FlowLayout()
{
    // The layout owns its items and deletes each one.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

int FlowLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// No extra space is asked for in either direction.
Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

// Measures the height without moving any item.
int FlowLayout::heightForWidth(int width) const { return DoLayout(QRect(0, 0, width, 0), true); }

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item: one item a row.
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size.grownBy(margins);
}

QSize FlowLayout::sizeHint() const
{
    // Every item in one row.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    width += std::max(0, shown - 1) * spacing();
    return QSize(width, height).grownBy(contentsMargins());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    DoLayout(rect, false);
}

int FlowLayout::DoLayout(const QRect& rect, bool testOnly) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        // The first item of a row never wraps, even when it is wider than the area. QRect's
        // right() is x plus width minus one, hence the +1. With width 100, spacing 6 and items 40
        // wide, items go at 0 and 46; a third at 92 would end at 132, so it starts a new row.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + spacing();
            rowHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + spacing();
        rowHeight = std::max(rowHeight, size.height());
    }
    // y already includes the top margin, so adding the bottom margin gives the full height
    // measured from the top of rect.
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}

}  // namespace Gui

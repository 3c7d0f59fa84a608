/*
 * Divides a picture into 32-pixel tiles and keeps one flag per tile. Mark and Touches both go
 * through Walk, which visits every tile an item's pixels might reach. Mark sets flags and counts
 * newly set ones; Touches stops at the first flagged tile. Rects turns the flags into row
 * rectangles for a partial repaint.
 */
#include "network/Damagetiles.h"

#include <algorithm>
#include <cmath>

namespace Network {

// Rounds up so that a partial tile at the edge still counts. Example: width 100 gives (100 + 31) /
// 32 = 4 columns. A zero or negative size still gets one tile.
DamageTiles::DamageTiles(int width, int height)
    : columns_(std::max(1, (width + Size - 1) / Size)), rows_(std::max(1, (height + Size - 1) / Size)),
      tiles_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0)
{
}

// Visits the tiles of the pixels an item can paint, a few pixels of slack about each
// (pen ends, rounding, a glyph's overhang); stops when the visitor answers true.
template <typename Visit>
bool DamageTiles::Walk(const Item& item, int crossArm, int labelWidth, int labelHeight, Visit visit) const
{
    constexpr int Slack = 5;
    auto box = [&](long long left, long long top, long long right, long long bottom) {
        const long long c0 = std::max(0LL, (left - Slack) / Size);
        const long long c1 = std::min<long long>(columns_ - 1, (right + Slack) / Size);
        const long long r0 = std::max(0LL, (top - Slack) / Size);
        const long long r1 = std::min<long long>(rows_ - 1, (bottom + Slack) / Size);
        // A box wholly left of or above the picture visits nothing. One past the right or bottom
        // edge leaves c0 > c1 or r0 > r1, so its loops are empty.
        if (right + Slack < 0 || bottom + Slack < 0)
            return false;
        for (long long r = r0; r <= r1; ++r)
            for (long long c = c0; c <= c1; ++c)
                if (visit(static_cast<std::size_t>(r * columns_ + c)))
                    return true;
        return false;
    };
    auto segment = [&](int x1, int y1, int x2, int y2) {
        // Only the part inside the picture (and its slack) counts: clipped first.
        const double dx = static_cast<double>(x2) - x1;
        const double dy = static_cast<double>(y2) - y1;
        double t0 = 0.0;
        double t1 = 1.0;
        // Liang–Barsky clipping narrows t0..t1 to the part of the line inside the picture plus its
        // slack. If t0 passes t1, no part is inside.
        auto clip = [&](double p, double q) {
            if (p == 0.0)
                return q >= 0.0;
            const double r = q / p;
            if (p < 0.0)
                t0 = std::max(t0, r);
            else
                t1 = std::min(t1, r);
            return t0 <= t1;
        };
        const double lo = -Slack;
        const double right = static_cast<double>(columns_) * Size + Slack;
        const double bottom = static_cast<double>(rows_) * Size + Slack;
        if (!clip(-dx, x1 - lo) || !clip(dx, right - x1) || !clip(-dy, y1 - lo) || !clip(dy, bottom - y1))
            return false;
        // Points no further apart than the slack, so the boxes about them cover the line.
        const double length = std::max(std::fabs(dx), std::fabs(dy)) * (t1 - t0);
        // Sample points lie at most Slack pixels apart, so their slack boxes overlap along the
        // line. Example: a clipped length of 23 gives 5 steps, that is, 6 points 4.6 pixels apart.
        const int steps = static_cast<int>(length / Slack) + 1;
        for (int k = 0; k <= steps; ++k) {
            const double t = t0 + (t1 - t0) * k / steps;
            const auto x = static_cast<long long>(std::llround(x1 + t * dx));
            const auto y = static_cast<long long>(std::llround(y1 + t * dy));
            if (box(x, y, x, y))
                return true;
        }
        return false;
    };
    switch (item.kind) {
    case Item::Line:
        return segment(item.x1, item.y1, item.x2, item.y2);
    case Item::Cross:
        // A cross is treated as the square its arms span, with the extra pixel added on the right
        // and bottom.
        return box(static_cast<long long>(item.x1) - crossArm, static_cast<long long>(item.y1) - crossArm,
                   static_cast<long long>(item.x1) + crossArm + 1, static_cast<long long>(item.y1) + crossArm + 1);
    case Item::Polyline:
        for (std::size_t k = 1; k < item.points.size(); ++k)
            if (segment(item.points[k - 1].first, item.points[k - 1].second, item.points[k].first,
                        item.points[k].second))
                return true;
        // A polyline with one point is treated as that point alone. An empty polyline touches
        // nothing.
        return item.points.size() == 1 &&
               box(item.points[0].first, item.points[0].second, item.points[0].first, item.points[0].second);
    case Item::Label:
        // A label's box runs from half a text height above y1 to one and a half below it, and from
        // x1 to labelWidth plus half a height to the right.
        return box(item.x1, static_cast<long long>(item.y1) - labelHeight / 2,
                   static_cast<long long>(item.x1) + labelWidth + labelHeight / 2,
                   static_cast<long long>(item.y1) + 3 * labelHeight / 2);
    }
    return false;
}

void DamageTiles::Mark(const Item& item, int crossArm, int labelWidth, int labelHeight)
{
    Walk(item, crossArm, labelWidth, labelHeight, [this](std::size_t tile) {
        // A tile reached again is counted only once, so Marked never exceeds Count.
        if (!tiles_[tile]) {
            tiles_[tile] = 1;
            ++marked_;
        }
        return false;
    });
}

bool DamageTiles::Touches(const Item& item, int crossArm, int labelWidth, int labelHeight) const
{
    // With nothing marked there is no need to walk the item.
    if (marked_ == 0)
        return false;
    return Walk(item, crossArm, labelWidth, labelHeight, [this](std::size_t tile) { return tiles_[tile] != 0; });
}

std::vector<std::array<int, 4>> DamageTiles::Rects() const
{
    std::vector<std::array<int, 4>> rects;
    for (int r = 0; r < rows_; ++r) {
        for (int c = 0; c < columns_;) {
            if (!tiles_[static_cast<std::size_t>(r * columns_ + c)]) {
                ++c;
                continue;
            }
            int end = c;
            while (end < columns_ && tiles_[static_cast<std::size_t>(r * columns_ + end)])
                ++end;
            // Each run of marked tiles in one row becomes one rectangle. Example: columns 2..4
            // marked in row 1 give {64, 32, 96, 32}.
            rects.push_back({c * Size, r * Size, (end - c) * Size, Size});
            c = end;
        }
    }
    return rects;
}

}  // namespace Network

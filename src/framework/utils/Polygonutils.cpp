/*
 * Classifies a point against a polygon: the vertices are shifted so the point sits at the origin,
 * tiny offsets are snapped to zero, and the edges that cross the horizontal line through the point
 * are counted separately on each side.
 */
#include "framework/utils/Polygonutils.h"

#include <cmath>

namespace Utils {

std::int32_t PointInPolygon(const coord_struct& point, const std::vector<coord_struct>& polygon)
{
    const std::size_t n = polygon.size();
    std::vector<coord_struct> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        double x = polygon[i].x - point.x;
        double y = polygon[i].y - point.y;
        if (std::fabs(x) < 1e-8)
            x = 0.0;
        if (std::fabs(y) < 1e-8)
            y = 0.0;
        v[i] = coord_struct(x, y);
    }
    int right = 0;
    int left = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (v[i].x == 0.0 && v[i].y == 0.0)
            return PointOnVertex;
        // j is the vertex before i, wrapping so that vertex 0 pairs with the last one and the
        // closing edge is counted too.
        const std::size_t j = (i + n - 1) % n;
        const bool rightStraddle = (v[i].y > 0.0) != (v[j].y > 0.0);
        const bool leftStraddle = (v[i].y < 0.0) != (v[j].y < 0.0);
        if (rightStraddle || leftStraddle) {
            // x is where the edge from v[j] to v[i] meets y = 0; for v[j] = (1, -1) and v[i] = (1,
            // 1) it is (-1 - 1) / (-2) = 1, one crossing to the right.
            const double x = (v[i].x * v[j].y - v[j].x * v[i].y) / (v[j].y - v[i].y);
            if (rightStraddle && x > 0.0)
                ++right;
            if (leftStraddle && x < 0.0)
                ++left;
        }
    }
    // Crossing counts of different parity on the two sides put the point on an edge.
    if ((right % 2) != (left % 2))
        return PointOnEdge;
    return (right % 2 == 1) ? PointInside : PointOutside;
}

}  // namespace Utils

#pragma once
// Where a point lies with respect to a closed polygon (the last vertex joins the first).
#include <cstdint>
#include <vector>

#include "framework/utils/Definitions.h"

namespace Utils {

enum PointInPolygonResult : std::int32_t {
    PointInside = 1,
    PointOutside = 2,
    PointOnVertex = 3,
    PointOnEdge = 4,
};

// Crossing counts to the right and to the left of the point; coordinates within 1e-8 of
// the point count as equal. Either winding gives the same answers.
std::int32_t PointInPolygon(const coord_struct& point, const std::vector<coord_struct>& polygon);

}  // namespace Utils

/*
 * Checks PointInPolygon, which classifies a point against a list of vertices as inside, outside,
 * on an edge or on a vertex. The answer must not depend on the winding order, so every square row
 * runs against both orders.
 */
#include <gtest/gtest.h>

#include "framework/utils/Polygonutils.h"

using namespace Utils;

// One row gives the point and the expected classification.
struct PolygonCase {
    coord_struct point;
    int expected;
};

TEST(Polygonutils, UnitSquareInEitherWinding)
{
    const std::vector<coord_struct> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Reversing the counter-clockwise vertex list gives the clockwise square.
    const std::vector<coord_struct> clockwise(square.rbegin(), square.rend());
    // The point 5e-9 from the corner counts as the vertex, so a small tolerance applies. The last
    // two rows lie on the line of an edge, beyond its end, and must be outside.
    const PolygonCase cases[] = {
        {{0.5, 0.5}, PointInside}, {{2, 0.5}, PointOutside},  {{-1, 0.5}, PointOutside},
        {{0.5, 2}, PointOutside},  {{1, 1}, PointOnVertex},   {{0, 0}, PointOnVertex},
        {{1, 0.5}, PointOnEdge},   {{0.5, 0}, PointOnEdge},   {{0, 0.5}, PointOnEdge},
        {{0.5, 1}, PointOnEdge},   {{1 + 5e-9, 1 - 5e-9}, PointOnVertex},
        {{2, 0}, PointOutside},    {{2, 1}, PointOutside},   // on the line of an edge, beyond it
    };
    for (const PolygonCase& c : cases) {
        EXPECT_EQ(PointInPolygon(c.point, square), c.expected) << c.point.x << "," << c.point.y;
        EXPECT_EQ(PointInPolygon(c.point, clockwise), c.expected) << c.point.x << "," << c.point.y;
    }
}

TEST(Polygonutils, EmptyAndConcavePolygons)
{
    // With no vertices every point is outside.
    EXPECT_EQ(PointInPolygon({0, 0}, {}), PointOutside);
    // A U shape: the notch between the arms is outside.
    const std::vector<coord_struct> u = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
    // The notch at x 1 to 2 above y 1 is outside, while both arms and the base below the notch are
    // inside.
    EXPECT_EQ(PointInPolygon({1.5, 2}, u), PointOutside);
    EXPECT_EQ(PointInPolygon({0.5, 2}, u), PointInside);
    EXPECT_EQ(PointInPolygon({2.5, 2}, u), PointInside);
    EXPECT_EQ(PointInPolygon({1.5, 0.5}, u), PointInside);
    // (1.5, 1) lies on the bottom edge of the notch, and (2, 1) is one of its corners.
    EXPECT_EQ(PointInPolygon({1.5, 1}, u), PointOnEdge);
    EXPECT_EQ(PointInPolygon({2, 1}, u), PointOnVertex);
}

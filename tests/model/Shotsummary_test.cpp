/*
 * Tests shot-summary text and the nearest-shot lookup. A default shot has index -1, number text is
 * right-aligned to the given width without ever being cut, and once index 2 and name "L12" are set
 * the label appends them. FindNearestShot returns the position of the closest key in an ascending
 * list.
 */
#include <gtest/gtest.h>

#include "model/Shotsummary.h"

namespace {

TEST(ShotSummary, Texts)
{
    shot_summary_struct p;
    EXPECT_EQ(p.index, -1);
    p.number = 42;
    EXPECT_EQ(FormatShotNumber(p, 5), "   42");
    EXPECT_EQ(FormatShotNumber(p, 0), "42");
    p.number = 12345;
    EXPECT_EQ(FormatShotNumber(p, 1), "12345");

    p.number = 1207;
    EXPECT_EQ(FormatShotLabel(p), "1207.00");
    p.index = 2;
    p.name = "L12";
    EXPECT_EQ(FormatShotLabel(p), "1207.00 2 L12");
}

TEST(ShotSummary, NearestTable)
{
    auto points = [](std::initializer_list<double> keys) {
        std::vector<shot_summary_struct> v;
        for (double k : keys) {
            shot_summary_struct p;
            p.key = k;
            v.push_back(p);
        }
        return v;
    };
    const auto four = points({0, 1, 2, 3});
    struct Case {
        double x;
        int expected;
    } cases[] = {{2.4, 2}, {2.6, 3}, {2.5, 2}, {-5, 0}, {9, 3}, {1, 1}, {0.2, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(FindNearestShot(four, c.x), c.expected) << c.x;
    EXPECT_EQ(FindNearestShot(points({0, 10}), 5), 0);
    EXPECT_EQ(FindNearestShot(points({0, 10}), 5.1), 1);
    EXPECT_EQ(FindNearestShot(points({4}), 100), 0);
    EXPECT_EQ(FindNearestShot({}, 1), 0);
}

}  // namespace

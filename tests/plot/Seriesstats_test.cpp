/*
 * Tests SeriesStats, which takes values one at a time through Add and reports count, mean,
 * minimum, maximum and standard deviation. NullDoubleValue, NaN and both infinities are skipped.
 * An accumulator with nothing counted reports zero for every figure, and the deviation divides by
 * n, not n - 1.
 */
#include "plot/Seriesstats.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

struct StatsCase {
    const char* name;
    std::vector<double> values;
    int count;
    double mean, minimum, maximum, sd;
};

TEST(SeriesStats, EdgeCases)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // {1, 2, 3, 4} has mean 2.5 and squared deviations 2.25 + 0.25 + 0.25 + 2.25 = 5; 5 / 4 =
    // 1.25, so sd is sqrt(1.25). {-3, 7} has mean 2 and sd 5. It also shows that the first counted
    // value sets both extremes, so the maximum is not held at 0 by a negative first value.
    const std::vector<StatsCase> cases = {
        {"empty", {}, 0, 0, 0, 0, 0},
        {"only absent", {NullDoubleValue, NullDoubleValue}, 0, 0, 0, 0, 0},
        {"single", {5.0}, 1, 5, 5, 5, 0},
        {"population divisor", {1, 2, 3, 4}, 4, 2.5, 1, 4, std::sqrt(1.25)},
        {"absent in between", {2.0, NullDoubleValue, 4.0}, 2, 3, 2, 4, 1},
        {"first sets both", {-3.0, 7.0}, 2, 2, -3, 7, 5},
        {"positive first", {7.0, 8.0}, 2, 7.5, 7, 8, 0.5},
        // Values that are not numbers stay out as the absent value does.
        {"not numbers", {nan, 2.0, inf, 4.0, -inf}, 2, 3, 2, 4, 1},
        {"only not numbers", {nan, -inf}, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SeriesStats s;
        for (double v : c.values)
            s.Add(v);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.Count(), c.count);
        EXPECT_EQ(s.HasData(), c.count > 0);
        EXPECT_DOUBLE_EQ(s.Mean(), c.mean);
        EXPECT_DOUBLE_EQ(s.Min(), c.minimum);
        EXPECT_DOUBLE_EQ(s.Max(), c.maximum);
        EXPECT_NEAR(s.StdDev(), c.sd, 1e-12);
    }
}

TEST(SeriesStats, StatValuesAndClear)
{
    SeriesStats s;
    s.Add(1.0);
    s.Add(3.0);
    // Mean, minimum and maximum carry over from the accumulated values 1 and 3, with flag false.
    const SeriesStatValues v = s.GetStatValues();
    EXPECT_FALSE(v.flag);
    EXPECT_DOUBLE_EQ(v.mean, 2.0);
    EXPECT_DOUBLE_EQ(v.minimum, 1.0);
    EXPECT_DOUBLE_EQ(v.maximum, 3.0);
    EXPECT_DOUBLE_EQ(v.standardDeviation, 0.0);
    // Clear returns the accumulator to empty, so the extremes read 0 again.
    s.Clear();
    EXPECT_FALSE(s.HasData());
    EXPECT_DOUBLE_EQ(s.Max(), 0.0);
}

}  // namespace

/*
 * Tests the helpers that place receivers along a line from solved transponders, and the
 * fixed-width SPS field formatters. Lookup tests build line tables, each entry a line number with
 * the first and last row it covers in the vector, and check which row or group of transponders is
 * chosen. Interpolation tests fit eastings, northings and depths on lines built by LineOf, whose
 * exact straight-line values let each expected number be worked out by hand. Formatter tests are a
 * table of values, widths and units, plus the overflow exception.
 */
#include "compute/Interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <string>
#include <vector>

namespace {

// Builds a receiver with only the fields these tests read: line, point, offset, status, solved
// flag, computed position, and whether its depth was computed.
receiver_struct Station(double line, double point, double offset, ReceiverStatus status = ReceiverStatus::Solved,
                        bool solved = true, double e = 0.0, double n = 0.0, double z = 0.0,
                        bool depth = false)
{
    receiver_struct r;
    r.linenum = line;
    r.num = point;
    r.offset = offset;
    r.status = status;
    r.solved = solved;
    r.depth_computed = depth;
    r.compute.E = e;
    r.compute.N = n;
    r.compute.Z = z;
    return r;
}

receiver_struct Target(double offset)
{
    receiver_struct r;
    r.linenum = 1001;
    r.num = offset;
    r.offset = offset;
    r.compute.Z = 77.0;
    return r;
}

// Solved transponders on one line, E = 1000 + 2x, N = 5000 - x, Z = 40 + x/10.
std::vector<receiver_struct> LineOf(const std::vector<double>& offsets,
                                    const std::vector<ReceiverStatus>& statuses = {})
{
    // Point numbers run 100, 101 and so on. Only Solved entries get the solved flag and a computed
    // depth, so any other status counts as unsolved in both respects. Example: x = 150 lies at E
    // 1300, N 4850, Z 55.
    std::vector<receiver_struct> v;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const double x = offsets[i];
        const ReceiverStatus status = i < statuses.size() ? statuses[i] : ReceiverStatus::Solved;
        v.push_back(Station(1001, 100 + static_cast<double>(i), x, status, status == ReceiverStatus::Solved,
                            1000 + 2 * x, 5000 - x, 40 + x / 10, status == ReceiverStatus::Solved));
    }
    return v;
}

}  // namespace

TEST(FindReceiverLineIndex, FindsTheEntryWithTheSameLineNumber)
{
    // b lists the same lines in another order and lacks 1002.
    const std::vector<line_struct> a{{1001, 0, 3}, {1002, 4, 6}, {1003.5, 7, 7}};
    const std::vector<line_struct> b{{1003.5, 0, 1}, {1001, 2, 5}};
    EXPECT_EQ(FindReceiverLineIndex(0, a, b), 1);
    EXPECT_EQ(FindReceiverLineIndex(1, a, b), -1);
    EXPECT_EQ(FindReceiverLineIndex(2, a, b), 0);
    EXPECT_EQ(FindReceiverLineIndex(3, a, b), -1);
    EXPECT_EQ(FindReceiverLineIndex(-1, a, b), -1);
    EXPECT_EQ(FindReceiverLineIndex(0, a, {}), -1);
}

TEST(FindTransponderAtPoint, MatchesTheFirstTransponderWithTheSameOffset)
{
    const std::vector<receiver_struct> preplot{Station(1001, 100, 10), Station(1001, 101, 20),
                                               Station(1001, 102, NullDoubleValue),
                                               Station(1002, 100, 10)};
    const std::vector<line_struct> preplotLines{{1001, 0, 2}, {1002, 3, 3}};
    // Two transponders share offset 20 at rows 1 and 2, so the match must be the first of them.
    const std::vector<receiver_struct> transponders{Station(1001, 1, 5), Station(1001, 2, 20),
                                                    Station(1001, 3, 20),
                                                    Station(1001, 4, NullDoubleValue)};
    const std::vector<line_struct> transponderLines{{1001, 0, 3}};
    // Preplot line entry 0, preplot row 1 (offset 20); the transponder line is found by its line
    // number.
    EXPECT_EQ(FindTransponderAtPoint(0, 1, preplotLines, transponderLines, preplot, transponders),
              1);
    EXPECT_EQ(FindTransponderAtPoint(0, 0, preplotLines, transponderLines, preplot, transponders),
              -1);
    // Absent offsets on both sides are no match.
    EXPECT_EQ(FindTransponderAtPoint(0, 2, preplotLines, transponderLines, preplot, transponders),
              -1);
    // Line 1002 has no transponders.
    EXPECT_EQ(FindTransponderAtPoint(1, 3, preplotLines, transponderLines, preplot, transponders),
              -1);
}

TEST(FindInterpolationTransponders, ChoosesTheRangeOfTable)
{
    struct Case {
        const char* name;
        std::vector<double> offsets;
        std::vector<ReceiverStatus> statuses;
        double receiver;
        int count;
        int first;
        int last;
    };
    using enum ReceiverStatus;
    // Offsets are 0, 100, 200, 300 unless stated. A count of 2 asks for a bracket: the pair around
    // the receiver's offset, the pair starting on an exact match, or the end pair for a receiver
    // beyond either end. A bracket end on an unsolved row walks outward to a solved one. Larger
    // counts take that many rows around the nearest transponder, kept on the line; at 310 the
    // window 2..4 would start on the failed row 2 and comes out as 1..3.
    const std::vector<Case> cases{
        {"bracket inside", {0, 100, 200, 300}, {}, 150, 2, 1, 2},
        {"bracket on a transponder", {0, 100, 200, 300}, {}, 200, 2, 2, 3},
        {"bracket before the first extrapolates from the first two", {0, 100, 200, 300}, {},
         -50, 2, 0, 1},
        {"bracket after the last", {0, 100, 200, 300}, {}, 350, 2, 2, 3},
        {"count below 2 brackets", {0, 100, 200, 300}, {}, 150, 0, 1, 2},
        {"bracket on decreasing offsets", {300, 200, 100, 0}, {}, 150, 2, 1, 2},
        {"bracket walks past an unsolved transponder", {0, 100, 200, 300}, {Solved, Solved, Failed, Solved}, 150,
         2, 1, 3},
        {"bracket walks back to a solved first", {0, 100, 200, 300}, {Solved, Failed, Solved, Solved}, 150, 2, 0,
         2},
        {"three around the nearest", {0, 100, 200, 300, 400, 500}, {}, 260, 3, 2, 4},
        {"four around the nearest", {0, 100, 200, 300, 400, 500}, {}, 260, 4, 1, 4},
        {"three at the line end", {0, 100, 200, 300, 400, 500}, {}, 520, 3, 3, 5},
        {"three at the line start", {0, 100, 200, 300, 400, 500}, {}, -20, 3, 0, 2},
        {"three skip an unsolved first", {0, 100, 200, 300, 400, 500}, {Solved, Solved, Failed, Solved, Solved, Solved}, 310,
         3, 1, 3},
        {"more than the line holds", {0, 100, 200}, {}, 150, 5, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto transponders = LineOf(c.offsets, c.statuses);
        const std::vector<line_struct> lines{
            {1001, 0, static_cast<int>(transponders.size()) - 1}};
        const std::vector<receiver_struct> receivers{Target(c.receiver)};
        // Set to -9 so that a case leaving them unwritten fails.
        int first = -9;
        int last = -9;
        // The first argument is the receiver row and the second the line entry, which gives
        // transponder rows 0 to last.
        FindInterpolationTransponders(0, 0, first, last, c.count, lines, receivers, transponders);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

TEST(FindInterpolationTransponders, WorksOnALineInsideTheVector)
{
    auto transponders = LineOf({0, 100});
    const auto more = LineOf({0, 100, 200, 300});
    transponders.insert(transponders.end(), more.begin(), more.end());
    const std::vector<line_struct> lines{{1000, 0, 1}, {1001, 2, 5}};
    const std::vector<receiver_struct> receivers{Target(250)};
    int first = 0;
    int last = 0;
    // Line entry 1: offset 250 lies between rows 4 (200) and 5 (300), returned as rows of the
    // whole vector, not of the line.
    FindInterpolationTransponders(0, 1, first, last, 2, lines, receivers, transponders);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 5);
    // Line entry 2 does not exist, so both ends come back as -1.
    FindInterpolationTransponders(0, 2, first, last, 2, lines, receivers, transponders);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
}

TEST(InterpolateReceiversPolynomial, LinearBetweenTwoSolvedTransponders)
{
    const auto sources = LineOf({0, 100, 200, 300});
    std::vector<receiver_struct> targets{Target(150), Target(350), Target(-100)};
    bool positionOk = false;
    bool depthOk = false;
    // Bracket rows 1 and 2, model 2 (linear, as in the later case table), source line rows 0..3,
    // target rows 0..0, one coefficient. At 150, halfway between offsets 100 and 200, E is 1300, N
    // 4850 and Z 55.
    EXPECT_TRUE(InterpolateReceiversPolynomial(sources, 1, 2, 2, 0, 3, targets, 0, 0, 1,
                                               positionOk, depthOk));
    EXPECT_TRUE(positionOk);
    EXPECT_TRUE(depthOk);
    EXPECT_DOUBLE_EQ(targets[0].compute.E, 1300.0);
    EXPECT_DOUBLE_EQ(targets[0].compute.N, 4850.0);
    EXPECT_DOUBLE_EQ(targets[0].compute.Z, 55.0);
    // Outside the target range nothing changes.
    EXPECT_DOUBLE_EQ(targets[1].compute.E, 0.0);

    // Extrapolation along the same straight line.
    EXPECT_TRUE(InterpolateReceiversPolynomial(sources, 2, 3, 2, 0, 3, targets, 1, 2, 1,
                                               positionOk, depthOk));
    // The bracket 200..300 is extended both ways: 350 gives E 1000 + 700 = 1700, and -100 gives N
    // 5000 + 100 = 5100.
    EXPECT_DOUBLE_EQ(targets[1].compute.E, 1700.0);
    EXPECT_DOUBLE_EQ(targets[2].compute.N, 5100.0);
}

TEST(InterpolateReceiversPolynomial, LinearWalksPastUnsolvedTransponders)
{
    // Status Solved without the solved flag does not count for the linear model.
    using enum ReceiverStatus;
    // Rows 1 and 2 fail, and row 4 has status Solved without the solved flag, so only rows 0 and 3
    // can be used.
    auto sources = LineOf({0, 100, 200, 300, 400}, {Solved, Failed, Failed, Solved, Solved});
    sources[4].solved = false;
    std::vector<receiver_struct> targets{Target(150)};
    bool positionOk = false;
    bool depthOk = false;
    // Bracket 1..2 is wholly unsolved; the pair used is rows 0 and 3, and 150 on that line gives E
    // 1300.
    EXPECT_TRUE(InterpolateReceiversPolynomial(sources, 1, 2, 2, 0, 4, targets, 0, 0, 1,
                                               positionOk, depthOk));
    EXPECT_TRUE(positionOk);
    EXPECT_DOUBLE_EQ(targets[0].compute.E, 1300.0);

    // With no solved transponder above, the pair is the last two solved below.
    sources = LineOf({0, 100, 200, 300}, {Solved, Solved, Failed, Failed});
    targets = {Target(250)};
    // Rows 0 and 1 (offsets 0, 100) extended to 250: E = 1000 + 500 = 1500.
    EXPECT_TRUE(InterpolateReceiversPolynomial(sources, 2, 3, 2, 0, 3, targets, 0, 0, 1,
                                               positionOk, depthOk));
    EXPECT_DOUBLE_EQ(targets[0].compute.E, 1500.0);

    // With no solved transponder below, the pair is the first two solved above.
    sources = LineOf({0, 100, 200, 300}, {Failed, Failed, Solved, Solved});
    targets = {Target(50)};
    // Rows 2 and 3 (offsets 200, 300) extended back to 50: E = 1100.
    EXPECT_TRUE(InterpolateReceiversPolynomial(sources, 0, 1, 2, 0, 3, targets, 0, 0, 1,
                                               positionOk, depthOk));
    EXPECT_DOUBLE_EQ(targets[0].compute.E, 1100.0);
}

TEST(InterpolateReceiversPolynomial, LinearWithoutDepthsLeavesZAndSaysSo)
{
    auto sources = LineOf({0, 100});
    // One source of the pair has no computed depth, so no depth is interpolated.
    sources[1].depth_computed = false;
    std::vector<receiver_struct> targets{Target(50)};
    bool positionOk = false;
    bool depthOk = true;
    EXPECT_TRUE(InterpolateReceiversPolynomial(sources, 0, 1, 2, 0, 1, targets, 0, 0, 1,
                                               positionOk, depthOk));
    EXPECT_TRUE(positionOk);
    EXPECT_FALSE(depthOk);
    // 77 is Target's Z, left as it was.
    EXPECT_DOUBLE_EQ(targets[0].compute.Z, 77.0);
}

TEST(InterpolateReceiversPolynomial, LinearFailsOnEqualOffsetsAndWithoutAPair)
{
    using enum ReceiverStatus;
    // Two solved sources at the same offset give no line to interpolate along.
    auto sources = LineOf({100, 100});
    std::vector<receiver_struct> targets{Target(50)};
    bool positionOk = true;
    bool depthOk = true;
    EXPECT_FALSE(InterpolateReceiversPolynomial(sources, 0, 1, 2, 0, 1, targets, 0, 0, 1,
                                                positionOk, depthOk));
    EXPECT_FALSE(positionOk);
    EXPECT_FALSE(depthOk);
    // A failure writes nothing to the target.
    EXPECT_DOUBLE_EQ(targets[0].compute.E, 0.0);

    // Only row 1 is solved, so no pair exists.
    sources = LineOf({0, 100, 200}, {Failed, Solved, Failed});
    positionOk = depthOk = true;
    EXPECT_FALSE(InterpolateReceiversPolynomial(sources, 0, 2, 2, 0, 2, targets, 0, 0, 1,
                                                positionOk, depthOk));
    EXPECT_FALSE(positionOk);
    EXPECT_FALSE(depthOk);
}

TEST(InterpolateReceiversPolynomial, TwoSolvedSourcesUseTheLinearModel)
{
    using enum ReceiverStatus;
    // A polynomial asked over three sources of which two are solved: the straight line
    // through the two, whatever the unsolved one holds.
    auto sources = LineOf({0, 100, 200}, {Solved, Failed, Solved});
    // The unsolved row's easting is set far off; the result 1100 at offset 50 shows it is ignored.
    sources[1].compute.E = 99999.0;
    std::vector<receiver_struct> targets{Target(50)};
    bool positionOk = false;
    bool depthOk = false;
    EXPECT_TRUE(InterpolateReceiversPolynomial(sources, 0, 2, 3, 0, 2, targets, 0, 0, 3,
                                               positionOk, depthOk));
    EXPECT_DOUBLE_EQ(targets[0].compute.E, 1100.0);
}

TEST(InterpolateReceiversPolynomial, PolynomialFitsAtMostSolvedMinusOneCoefficients)
{
    // E is a quadratic in x; N a straight line.
    auto sources = LineOf({0, 100, 200, 300});
    for (auto& s : sources) {
        const double x = s.offset;
        // E becomes quadratic, 1000 + 2x + 0.01x², which is 1525 at x = 150.
        s.compute.E = 1000 + 2 * x + 0.01 * x * x;
    }
    struct Case {
        int coefficients;
        bool exactQuadratic;
    };
    // Four solved sources. Three and five coefficients both reproduce the quadratic exactly at
    // 150, while two or one miss it by more than 1.
    for (const Case c : {Case{3, true}, Case{5, true}, Case{2, false}, Case{1, false}}) {
        SCOPED_TRACE(c.coefficients);
        std::vector<receiver_struct> targets{Target(150)};
        bool positionOk = false;
        bool depthOk = false;
        EXPECT_TRUE(InterpolateReceiversPolynomial(sources, 0, 3, 4, 0, 3, targets, 0, 0,
                                                   c.coefficients, positionOk, depthOk));
        EXPECT_TRUE(positionOk);
        EXPECT_TRUE(depthOk);
        const double quadratic = 1000 + 2 * 150.0 + 0.01 * 150.0 * 150.0;
        if (c.exactQuadratic)
            EXPECT_NEAR(targets[0].compute.E, quadratic, 1e-6);
        else
            EXPECT_GT(std::fabs(targets[0].compute.E - quadratic), 1.0);
        // A straight line is never worse than a line: N and Z are exact at any count.
        EXPECT_NEAR(targets[0].compute.N, 4850.0, 1e-6);
        EXPECT_NEAR(targets[0].compute.Z, 55.0, 1e-6);
    }
}

TEST(InterpolateReceiversPolynomial, UnsolvedSourcesHaveNegligibleWeight)
{
    using enum ReceiverStatus;
    auto sources = LineOf({0, 100, 200, 300, 400}, {Solved, Solved, Failed, Solved, Solved});
    // Row 2 is failed and has a far-off easting; the fit across the other four still gives 1500 at
    // 250, within 0.01.
    sources[2].compute.E = 99999.0;
    std::vector<receiver_struct> targets{Target(250)};
    bool positionOk = false;
    bool depthOk = false;
    EXPECT_TRUE(InterpolateReceiversPolynomial(sources, 0, 4, 5, 0, 4, targets, 0, 0, 2,
                                               positionOk, depthOk));
    EXPECT_NEAR(targets[0].compute.E, 1500.0, 0.01);
}

TEST(InterpolateReceiversPolynomial, EvaluatesAtASinglePrecisionAbscissa)
{
    const auto sources = LineOf({0, 1, 2});
    std::vector<receiver_struct> targets{Target(0.1)};
    bool positionOk = false;
    bool depthOk = false;
    // The fitted E matches 1000 + 2x only with x rounded to float, and differs from 1000.2 by more
    // than 1e-9, so the offset is evaluated in single precision.
    EXPECT_TRUE(InterpolateReceiversPolynomial(sources, 0, 2, 3, 0, 2, targets, 0, 0, 2,
                                               positionOk, depthOk));
    const double x = static_cast<double>(static_cast<float>(0.1));
    EXPECT_NEAR(targets[0].compute.E, 1000 + 2 * x, 1e-10);
    EXPECT_GT(std::fabs(targets[0].compute.E - 1000.2), 1e-9);
}

TEST(InterpolateReceiversPolynomial, PolynomialDepthRules)
{
    using enum ReceiverStatus;
    // No source with a depth: the position is fitted, every target's depth becomes 0.
    auto sources = LineOf({0, 100, 200});
    for (auto& s : sources)
        s.depth_computed = false;
    std::vector<receiver_struct> targets{Target(50), Target(150)};
    bool positionOk = false;
    bool depthOk = true;
    // Target rows 0..1: both get Z 0 and depthOk is false, while E is still fitted (1300 at 150).
    EXPECT_TRUE(InterpolateReceiversPolynomial(sources, 0, 2, 3, 0, 2, targets, 0, 1, 2,
                                               positionOk, depthOk));
    EXPECT_TRUE(positionOk);
    EXPECT_FALSE(depthOk);
    EXPECT_DOUBLE_EQ(targets[0].compute.Z, 0.0);
    EXPECT_DOUBLE_EQ(targets[1].compute.Z, 0.0);
    EXPECT_NEAR(targets[1].compute.E, 1300.0, 1e-6);

    // Fewer than two solved sources: nothing is fitted.
    sources = LineOf({0, 100, 200}, {Solved, Failed, Failed});
    targets = {Target(50)};
    positionOk = depthOk = true;
    EXPECT_FALSE(InterpolateReceiversPolynomial(sources, 0, 2, 3, 0, 2, targets, 0, 0, 2,
                                                positionOk, depthOk));
    EXPECT_FALSE(positionOk);
    EXPECT_FALSE(depthOk);
    EXPECT_DOUBLE_EQ(targets[0].compute.E, 0.0);
}

TEST(InterpolateReceiversPolynomial, PointNumberAbscissa)
{
    // Both offsets are 0; the point numbers are 10 and 20 and the eastings 1000 and 1100.
    auto sources = LineOf({0, 0});
    sources[0].num = 10;
    sources[1].num = 20;
    sources[1].compute.E = 1100;
    std::vector<receiver_struct> targets{Target(0)};
    targets[0].num = 15;
    bool positionOk = false;
    bool depthOk = false;
    // By offset the two sources coincide, so the fit fails. By point number, 15 lies halfway,
    // giving E 1050.
    EXPECT_FALSE(InterpolateReceiversPolynomial(sources, 0, 1, 2, 0, 1, targets, 0, 0, 2,
                                                positionOk, depthOk));
    EXPECT_TRUE(InterpolateReceiversPolynomial(sources, 0, 1, 2, 0, 1, targets, 0, 0, 2,
                                               positionOk, depthOk,
                                               ReceiverAbscissa::PointNumber));
    EXPECT_DOUBLE_EQ(targets[0].compute.E, 1050.0);
}

TEST(InterpolateReceiversPolynomial, SourcesAndTargetsMayBeOneVector)
{
    using enum ReceiverStatus;
    // Row 1 is NotComputed and is both the only target and one of the source rows; rows 0 and 2
    // give E 1200 at offset 100.
    auto v = LineOf({0, 100, 200}, {Solved, NotComputed, Solved});
    bool positionOk = false;
    bool depthOk = false;
    EXPECT_TRUE(InterpolateReceiversPolynomial(v, 0, 2, 2, 0, 2, v, 1, 1, 2, positionOk,
                                               depthOk));
    EXPECT_DOUBLE_EQ(v[1].compute.E, 1200.0);
}

TEST(IsWithinInterpolationDistance, InterpolationLimitInsideExtrapolationLimitOutside)
{
    using enum ReceiverStatus;
    // Row 2 is unsolved, so distance is measured to the nearest solved row in the range.
    const auto transponders = LineOf({0, 100, 200, 300}, {Solved, Solved, Failed, Solved});
    struct Case {
        double offset;
        int first;
        int last;
        double maxInterpolation;
        double maxExtrapolation;
        bool within;
    };
    // Each case gives the receiver's offset, the first and last rows, the interpolation limit and
    // the extrapolation limit.
    const std::vector<Case> cases{
        {40, 0, 1, 40, 0, true},       // inside, 40 from the nearest
        {40, 0, 1, 39.9, 1000, false}, // inside: the extrapolation limit does not count
        {-30, 0, 1, 1000, 30, true},   // outside, 30 before the first
        {-30, 0, 1, 1000, 29, false},
        {0, 0, 1, 0, 0, true},         // on a transponder, bound included
        {190, 1, 2, 80, 0, false},     // 2 is not solved: nearest is 1, 90 away
        {190, 1, 3, 90, 0, true},
        {150, 2, 2, 1000, 1000, false}, // no solved transponder in the range
        {150, -1, -1, 1000, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(IsWithinInterpolationDistance(transponders, Target(c.offset), c.first, c.last,
                                                c.maxInterpolation, c.maxExtrapolation),
                  c.within);
    }
    // Decreasing offsets: the span is taken in either order.
    const auto reversed = LineOf({300, 200});
    // 250 lies 50 from both ends of 300..200, within a limit of 50.
    EXPECT_TRUE(IsWithinInterpolationDistance(reversed, Target(250), 0, 1, 50, 0));
}

TEST(SpsFieldFormatting, TableOfCases)
{
    struct Case {
        const char* field;
        int revision;
        double value;
        bool centimetres;
        const char* text;
    };
    // The null float value, widened to double, is the absent marker that these formatters write as
    // blanks.
    const double absent = static_cast<double>(NullFloatValue);
    // Widths: water depth takes 4 columns in revision 1 and 6 in revision 2, point depth 4,
    // easting 9, northing 10; centimetres scales the value by 100 first. When the value with one
    // decimal is too wide, it is written rounded to a whole number, so 150.4 becomes " 150" and
    // 12345678.4 becomes " 12345678".
    const std::vector<Case> cases{
        {"water", 1, 150.4, false, " 150"},
        {"water", 1, 12.34, false, "12.3"},
        {"water", 1, 99.9, false, "99.9"},
        {"water", 1, 100.0, false, " 100"},
        {"water", 1, absent, false, "    "},
        {"water", 1, -999999.9, true, "    "},
        {"water", 1, 45.3, true, "4530"},
        {"water", 1, -5.25, false, "-5.2"},
        {"water", 1, -12.3, false, " -12"},  // widest form that fits
        {"water", 1, 99.96, false, " 100"},  // "%4.1f" would give 100.0
        {"water", 2, 45.3, true, "4530.0"},
        {"water", 2, 123.4, true, " 12340"},
        {"water", 2, 123.4, false, " 123.4"},
        {"water", 2, absent, false, "      "},
        {"water", 2, 9999.9, false, "9999.9"},
        {"water", 2, 10000.0, false, " 10000"},
        {"point", 1, 12.5, false, "12.5"},
        {"point", 1, 100.0, false, " 100"},
        {"point", 1, 1.25, true, " 125"},
        {"point", 1, absent, true, "    "},
        {"easting", 0, 456789.12, false, " 456789.1"},
        {"easting", 0, 1234567.891, true, "123456789"},
        {"easting", 0, 9999999.94, false, "9999999.9"},
        {"easting", 0, 12345678.4, false, " 12345678"},
        {"easting", 0, -123456.75, false, "-123456.8"},
        {"northing", 0, 6543210.98, false, " 6543211.0"},
        {"northing", 0, 6543210.98, true, " 654321098"},
        {"northing", 0, 99999999.9, false, "99999999.9"},
        {"northing", 0, 123456789.6, false, " 123456790"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
        receiver_struct r;
        // Every field reads the same value, so one receiver serves each row of the table.
        r.sps_attributes.water_depth = c.value;
        r.sps_attributes.point_depth = c.value;
        r.compute.E = c.value;
        r.compute.N = c.value;
        const std::string field = c.field;
        std::string text;
        // Easting and northing are asked for from the computed position (second argument true).
        if (field == "water")
            text = FormatSpsWaterDepth(c.revision, r, c.centimetres);
        else if (field == "point")
            text = FormatSpsPointDepth(r, c.centimetres);
        else if (field == "easting")
            text = FormatSpsEasting(r, true, c.centimetres);
        else
            text = FormatSpsNorthing(r, true, c.centimetres);
        EXPECT_EQ(text, c.text);
    }
}

TEST(SpsFieldFormatting, OutputPositionUnlessComputedIsAsked)
{
    receiver_struct r;
    r.compute.E = 1.0;
    r.compute.N = 2.0;
    r.compute.Ef = 300000.0;
    r.compute.Nf = 6000000.0;
    // With false, Ef and Nf are written instead of the computed E and N.
    EXPECT_EQ(FormatSpsEasting(r, false, false), " 300000.0");
    EXPECT_EQ(FormatSpsNorthing(r, false, false), " 6000000.0");
    EXPECT_EQ(FormatSpsEasting(r, true, false), "      1.0");
}

TEST(SpsFieldFormatting, AValueThatCannotFitIsRefused)
{
    receiver_struct r;
    r.sps_attributes.water_depth = 123.4;
    // Values too wide even as whole numbers throw SpsFieldOverflow instead of being written.
    EXPECT_THROW(FormatSpsWaterDepth(1, r, true), SpsFieldOverflow);  // 12340 in 4 columns
    r.compute.E = 12345678.9;
    EXPECT_THROW(FormatSpsEasting(r, true, true), SpsFieldOverflow);
    r.compute.N = -1234567890.0;
    EXPECT_THROW(FormatSpsNorthing(r, true, false), SpsFieldOverflow);
    // -100 just fits point depth's four columns; -1000 needs five and throws.
    r.sps_attributes.point_depth = -100.0;
    EXPECT_EQ(FormatSpsPointDepth(r, false), "-100");
    r.sps_attributes.point_depth = -1000.0;
    EXPECT_THROW(FormatSpsPointDepth(r, false), SpsFieldOverflow);
}

TEST(InterpolateReceiversPolynomial, ValuesThatAreNotNumbersFailAndLeaveTheTargets)
{
    struct Case {
        const char* name;
        int model;  // 2 linear, 3 polynomial
        std::size_t source;
        double e;
        double n;
    };
    // The cases plant a NaN or an infinity in one source, or two finite eastings so far apart that
    // the linear interpolation overflows.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"linear, a source easting not a number", 2, 0, nan, 5000.0},
        {"linear, a source northing infinite", 2, 1, 1200.0, inf},
        {"linear, the interpolation overflows", 2, 0, -1.7e308, 5000.0},
        {"polynomial, a source easting not a number", 3, 1, nan, 5000.0},
        {"polynomial, a source northing infinite", 3, 2, 1400.0, -inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sources = LineOf({0, 100, 200});
        // In the overflow case, the next source gets the opposite extreme, so their difference
        // exceeds the double range.
        if (c.e == -1.7e308)
            sources[1].compute.E = 1.7e308;
        sources[c.source].compute.E = c.e;
        sources[c.source].compute.N = c.n;
        std::vector<receiver_struct> targets{Target(50)};
        bool positionOk = true;
        bool depthOk = true;
        // Linear uses the pair 0..1 and polynomial all three rows.
        const int last = c.model == 2 ? 1 : 2;
        // positionOk and depthOk start true, so the checks show that a failure clears positionOk.
        EXPECT_FALSE(InterpolateReceiversPolynomial(sources, 0, last, c.model, 0, last, targets, 0, 0, 2,
                                                    positionOk, depthOk));
        EXPECT_FALSE(positionOk);
        EXPECT_DOUBLE_EQ(targets[0].compute.E, 0.0);
        EXPECT_DOUBLE_EQ(targets[0].compute.N, 0.0);
    }
}

/*
 * Checks how transponder receivers take positions from preplot receivers on the same line. A
 * transponder at a preplot point takes that point's attributes and computed record; one between or
 * beyond points gets a position fitted through three preplot points near it; one whose line has no
 * preplot keeps its own position as the initial one. Preplot builds receivers with a known
 * position, and Transponder builds receivers whose status and position show whether anything was
 * copied. Project sorts both lists and builds their line indexes before matching, and each test
 * records the messages the match shows.
 */
#include "compute/Transpondermatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Recordsearch.h"
#include "support/Recordingmessageservice.h"

namespace {

// Preplot receivers as the SPS reader gives them: status Solved, solved flag clear, position in E0/E.
receiver_struct Preplot(double line, double point, double e, double n,
                        double offset = NullDoubleValue)
{
    receiver_struct r;
    r.linenum = line;
    r.linename = std::to_string(static_cast<int>(line));
    r.num = point;
    r.sps_index = 1;
    r.offset = offset;
    r.status = ReceiverStatus::Solved;
    r.solved = false;
    r.code = "N1";
    // Initial and current positions are both set, with Z at 0, so a copied position can be checked
    // against the same numbers.
    r.compute.E0 = r.compute.E = e;
    r.compute.N0 = r.compute.N = n;
    r.compute.Z0 = r.compute.Z = 0.0;
    return r;
}

// A status no list names, so that a copied one shows.
constexpr auto OwnStatus = static_cast<ReceiverStatus>(6);

// The position 11, 22, 33 and no initial position tell a value left alone from one taken from
// preplot; std::to_string of the point gives labels such as T101.000000.
receiver_struct Transponder(double line, double point, int index = 1,
                            double offset = NullDoubleValue)
{
    receiver_struct r;
    r.linenum = line;
    r.num = point;
    r.sps_index = index;
    r.offset = offset;
    r.label = "T" + std::to_string(point);
    r.status = OwnStatus;
    r.compute.E = 11.0;
    r.compute.N = 22.0;
    r.compute.Z = 33.0;
    r.compute.solve = true;
    return r;
}

struct Project {
    std::vector<receiver_struct> preplot;
    std::vector<receiver_struct> transponders;
    std::vector<line_struct> preplotLines;
    std::vector<line_struct> transponderLines;

    // Sorting comes first and each line index is built from the sorted list; showMessage and the
    // selector are passed through unchanged.
    void Match(bool showMessage = true, const TransponderSelector& selected = {})
    {
        SortReceivers(preplot);
        SortReceivers(transponders);
        BuildLineIndex(preplot, preplotLines);
        BuildLineIndex(transponders, transponderLines);
        MatchTranspondersToPreplot(preplot, transponders, preplotLines, transponderLines,
                                   showMessage, selected);
    }
};

// Points 100..103 of line 1001: 100 to 102 on E = 1000 + 10 (p - 100), N = 5000 + 5 (p - 100);
// 103 well off that line, so a fit that takes it in is visible.
Project LineWithKink(bool offsets)
{
    Project p;
    // With offsets, points 100 to 102 get 0, 25 and 50 and point 103 gets 75, so offsets step as
    // the point numbers do.
    for (int i = 0; i < 3; ++i)
        p.preplot.push_back(Preplot(1001, 100 + i, 1000 + 10 * i, 5000 + 5 * i,
                                    offsets ? 25.0 * i : NullDoubleValue));
    p.preplot.push_back(Preplot(1001, 103, 1100, 4000, offsets ? 75.0 : NullDoubleValue));
    return p;
}

}  // namespace

TEST(MatchTranspondersToPreplot, AtAPreplotPointTakesItsAttributesAndComputedRecord)
{
    TestSupport::ScopedRecordingMessageService messages;
    Project p = LineWithKink(false);
    // Fields set on the preplot point that the transponder is expected to take over.
    receiver_struct& source = p.preplot[1];
    source.code = "G2";
    source.sps_attributes.id = 44;
    source.sps_attributes.water_depth = 87.5;
    source.sps_attributes.day_str = "123";
    source.compute.id = 55;
    source.compute.solve = false;
    source.compute.coefficients = {1.0, 2.0};
    source.compute.poly_order = 4;

    // Index 2, its own ids and three observations show what matching leaves in place.
    receiver_struct t = Transponder(1001, 101, 2);
    t.sps_attributes.id = 7;
    t.compute.id = 8;
    t.fbs.resize(3);
    p.transponders = {t};
    p.Match();

    const receiver_struct& m = p.transponders[0];
    EXPECT_EQ(m.linename, "1001");
    EXPECT_EQ(m.code, "G2");
    EXPECT_EQ(m.sps_attributes.water_depth, 87.5);
    EXPECT_EQ(m.sps_attributes.day_str, "123");
    EXPECT_EQ(m.compute.E, 1010.0);
    EXPECT_EQ(m.compute.N, 5005.0);
    EXPECT_EQ(m.compute.Z, 0.0);
    EXPECT_EQ(m.compute.E0, 1010.0);
    EXPECT_EQ(m.compute.N0, 5005.0);
    EXPECT_FALSE(m.compute.solve);
    EXPECT_EQ(m.compute.coefficients, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(m.compute.poly_order, 4);
    // Its own identity, rows, status and observations stay.
    EXPECT_EQ(m.sps_index, 2);
    EXPECT_EQ(m.label, "T101.000000");
    EXPECT_EQ(m.status, OwnStatus);
    EXPECT_EQ(m.fbs.size(), 3u);
    EXPECT_EQ(m.sps_attributes.id, 7);
    EXPECT_EQ(m.compute.id, 8);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST(MatchTranspondersToPreplot, BetweenPointsFitsTheThreeReceiversAroundTheNearest)
{
    // Table: with and without offsets; the point number serves as abscissa without them.
    struct Case {
        bool offsets;
        double point;
        double offset;
        double e;
        double n;
    };
    // On E = 1000 + 10 (p - 100), N = 5000 + 5 (p - 100): 101.5 gives 1015 and 5007.5, and offset
    // 37.5 lies between 25 and 50 as 101.5 lies between 101 and 102. 100.5 gives 1005 and 5002.5,
    // and 99 is extrapolated from 100 to 102 to 990 and 4995.
    const Case cases[] = {
        // 101.5: 101 and 102 equally near, the first wins: sources 100, 101, 102.
        {true, 101.5, 37.5, 1015.0, 5007.5},
        {false, 101.5, NullDoubleValue, 1015.0, 5007.5},
        // The transponder without an offset on a line with offsets: point numbers.
        {true, 100.5, NullDoubleValue, 1005.0, 5002.5},
        // Before the first point: the first three.
        {false, 99.0, NullDoubleValue, 990.0, 4995.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        TestSupport::ScopedRecordingMessageService messages;
        Project p = LineWithKink(c.offsets);
        p.transponders = {Transponder(1001, c.point, 1, c.offset)};
        p.Match();
        const receiver_struct& m = p.transponders[0];
        EXPECT_NEAR(m.compute.E, c.e, 1e-3);
        EXPECT_NEAR(m.compute.N, c.n, 1e-3);
        // The fitted position becomes the initial one as well.
        EXPECT_EQ(m.compute.E0, m.compute.E);
        EXPECT_EQ(m.compute.N0, m.compute.N);
        // Not a preplot point: attributes and status are its own.
        EXPECT_EQ(m.code, "");
        EXPECT_EQ(m.status, OwnStatus);
    }
}

TEST(MatchTranspondersToPreplot, BeyondTheLastPointUsesTheLastThree)
{
    TestSupport::ScopedRecordingMessageService messages;
    Project p;
    p.preplot.push_back(Preplot(1001, 100, 0, 0));  // off the straight line of the last three
    for (int i = 1; i < 4; ++i)
        p.preplot.push_back(Preplot(1001, 100 + i, 1000 + 10 * i, 5000));
    // Point 105 is past 103, so the fit through 101 to 103 follows N = 5000 and extrapolates E to
    // 1050; taking in point 100 at (0, 0) would pull the result off that line.
    p.transponders = {Transponder(1001, 105)};
    p.Match();
    EXPECT_NEAR(p.transponders[0].compute.E, 1050.0, 1e-3);
    EXPECT_NEAR(p.transponders[0].compute.N, 5000.0, 1e-3);
}

TEST(MatchTranspondersToPreplot, ALineOfTwoPreplotReceiversInterpolatesBetweenThem)
{
    TestSupport::ScopedRecordingMessageService messages;
    Project p;
    // With only two points, the result is straight interpolation, halfway at 101: (1010, 5005).
    p.preplot = {Preplot(1001, 100, 1000, 5000), Preplot(1001, 102, 1020, 5010)};
    p.transponders = {Transponder(1001, 101)};
    p.Match();
    EXPECT_NEAR(p.transponders[0].compute.E, 1010.0, 1e-9);
    EXPECT_NEAR(p.transponders[0].compute.N, 5005.0, 1e-9);
}

TEST(MatchTranspondersToPreplot, AFitThatCannotBeMadeLeavesThePositionAsItWas)
{
    TestSupport::ScopedRecordingMessageService messages;
    Project p;
    // A single preplot point allows no fit: E, N and Z keep 11, 22, 33, Z0 still takes Z, and no
    // message is shown.
    p.preplot = {Preplot(1001, 100, 1000, 5000)};
    p.transponders = {Transponder(1001, 101)};
    p.Match();
    const receiver_struct& m = p.transponders[0];
    EXPECT_EQ(m.compute.E, 11.0);
    EXPECT_EQ(m.compute.N, 22.0);
    EXPECT_EQ(m.compute.Z, 33.0);
    EXPECT_EQ(m.compute.Z0, 33.0);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST(MatchTranspondersToPreplot, TwoIndexesAtOnePointBothTakeTheReceiver)
{
    TestSupport::ScopedRecordingMessageService messages;
    Project p = LineWithKink(false);
    // Both indexes of point 102 land on the preplot point and take its position and code.
    p.transponders = {Transponder(1001, 102, 1), Transponder(1001, 102, 2)};
    p.Match();
    for (const receiver_struct& m : p.transponders) {
        EXPECT_EQ(m.compute.E, 1020.0);
        EXPECT_EQ(m.code, "N1");
    }
}

TEST(MatchTranspondersToPreplot, ALineWithoutPreplotOnlyTakesItsPositionAsInitial)
{
    TestSupport::ScopedRecordingMessageService messages;
    Project p = LineWithKink(false);
    p.transponders = {Transponder(1001, 101), Transponder(2002, 101)};
    p.Match();
    const receiver_struct& other = p.transponders[1];
    EXPECT_EQ(other.linenum, 2002);
    EXPECT_EQ(other.compute.E, 11.0);
    EXPECT_EQ(other.compute.E0, 11.0);
    EXPECT_EQ(other.compute.N0, 22.0);
    EXPECT_EQ(other.compute.Z0, 33.0);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST(MatchTranspondersToPreplot, NoSharedLineIsReportedOnlyWhenAsked)
{
    struct Case {
        bool show;
        bool withPreplot;
        bool reported;
    };
    // Only the case that asks for messages and has a preplot list reports the error; with no
    // preplot at all, nothing is reported even when asked.
    for (const Case c : {Case{true, true, true}, Case{false, true, false},
                         Case{true, false, false}}) {
        TestSupport::ScopedRecordingMessageService messages;
        Project p;
        if (c.withPreplot)
            p.preplot = {Preplot(1001, 100, 1000, 5000)};
        p.transponders = {Transponder(2002, 100)};
        p.Match(c.show);
        ASSERT_EQ(messages.Messages().size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Error);
            EXPECT_EQ(messages.Messages()[0].text,
                      "No matching lines between preplot and transponders in data files");
            EXPECT_EQ(messages.Messages()[0].buttons, App::MB_OK);
        }
        // In every case the unmatched transponder's own easting becomes its initial one.
        EXPECT_EQ(p.transponders[0].compute.E0, 11.0);
    }
}

TEST(MatchTranspondersToPreplot, TransponderNotSelectedKeepsItsSolvedRecord)
{
    TestSupport::ScopedRecordingMessageService messages;
    Project p = LineWithKink(false);
    receiver_struct solved = Transponder(1001, 101, 1);
    solved.status = ReceiverStatus::Solved;
    solved.compute.E0 = 1009.0;
    solved.compute.E = 1012.5;
    solved.compute.solve = true;
    p.transponders = {solved, Transponder(1001, 101, 2)};
    // The selector picks only index 2, so index 1, already solved, keeps E 1012.5, E0 1009 and an
    // empty code, while index 2 takes point 101's 1010.
    p.Match(true, [](const receiver_struct& r) { return r.sps_index == 2; });
    EXPECT_EQ(p.transponders[0].compute.E, 1012.5);
    EXPECT_EQ(p.transponders[0].compute.E0, 1009.0);
    EXPECT_EQ(p.transponders[0].code, "");
    EXPECT_EQ(p.transponders[1].compute.E, 1010.0);
    EXPECT_EQ(p.transponders[1].compute.E0, 1010.0);
}

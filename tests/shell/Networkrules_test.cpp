/*
 * Tests for the NetworkCommands rules covering several behaviours: which receivers, sources and
 * observations end marked or active; what threshold labels read; how an observation list is titled
 * and counted; and which receiver a finished run leaves active. Obs and Receiver build bare
 * records, each receiver at E0 100 and N0 200, so each test sets only the fields a rule reads.
 * Each test calls its function on fresh vectors and then checks the flags it wrote, case by case.
 */
#include <gtest/gtest.h>

#include "shell/Networkrules.h"

using namespace NetworkCommands;

namespace {

// Builds one observation from a type letter, a status and a source index, where -1 ties it to no
// source.
FB_struct Obs(char type, ObservationStatus status, std::int32_t source, bool hasPosition = false, bool wasused = false)
{
    FB_struct fb;
    fb.type = type;
    fb.status = status;
    fb.s_idx = source;
    fb.has_position = hasPosition;
    fb.wasused = wasused;
    return fb;
}

// Every receiver lies at E0 100 and N0 200, which the first test reads back as the dist of its E
// and N observations.
receiver_struct Receiver(double line, double point, std::int32_t index, std::vector<FB_struct> fbs = {})
{
    receiver_struct r;
    r.linenum = line;
    r.num = point;
    r.sps_index = index;
    r.compute.E0 = 100.0;
    r.compute.N0 = 200.0;
    r.fbs = std::move(fbs);
    return r;
}

}  // namespace

TEST(NetworkCommandsTest, NetworkContentMarksWhatTheMapDraws)
{
    using enum ObservationStatus;
    std::vector<source_struct> sources(3);
    // All sources start active, so any left inactive after the call was cleared by it; source 1 is
    // also out of use.
    sources[1].use = false;
    for (source_struct& s : sources)
        s.active = true;
    // An observation with no source and no position, set active beforehand, shows the call leaves
    // such an observation as it found it.
    FB_struct untouched = Obs('B', Good, -1);
    untouched.active = true;
    std::vector<receiver_struct> receivers = {
        Receiver(1, 1, 1,
                 {Obs('E', Good, -1), Obs('N', Reject, -1), Obs('T', Good, 0), Obs('T', Good, 1),
                  Obs('L', Reject, 2), Obs('L', Good, 7, true), untouched}),
        Receiver(1, 2, 1)};
    receivers[0].compute.active = true;

    EXPECT_TRUE(MarkNetworkContent(receivers, sources, 1));
    const std::vector<FB_struct>& fbs = receivers[0].fbs;
    // Each case pairs an observation's index in receiver 0 with the active flag expected after the
    // call.
    struct Case {
        const char* what;
        std::size_t obs;
        bool active;
    } cases[] = {
        {"good E", 0, true},          {"rejected N", 1, false},         {"good pick of a used source", 2, true},
        {"source not in use", 3, false}, {"rejected range", 4, false}, {"own position", 5, false},
        {"no source, no position: left as it was", 6, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fbs[c.obs].active, c.active) << c.what;
    EXPECT_EQ(fbs[0].dist, 100.0);
    EXPECT_EQ(fbs[1].dist, 200.0);
    EXPECT_TRUE(sources[0].active);
    EXPECT_FALSE(sources[1].active);
    EXPECT_FALSE(sources[2].active);
    EXPECT_TRUE(receivers[1].compute.active);
    EXPECT_TRUE(receivers[0].compute.active) << "no other receiver is cleared";
    EXPECT_TRUE(sources[0].use && !sources[1].use);

    // With only a good L pick of source 0 and -1 as the last argument, the call answers false.
    receivers[0].fbs = {Obs('L', Good, 0)};
    EXPECT_FALSE(MarkNetworkContent(receivers, sources, -1)) << "no picks";
}

TEST(NetworkCommandsTest, SingleReceiverMarksItAndItsUsedSourcesOnly)
{
    using enum ObservationStatus;
    std::vector<source_struct> sources(4);
    sources[2].use = false;
    // Source 3 starts marked and only receiver 0 picks it, so its flag shows whether another
    // receiver's sources are cleared.
    sources[3].marked = true;
    std::vector<receiver_struct> receivers = {
        Receiver(1, 1, 1, {Obs('T', Good, 3, false, true)}),
        Receiver(1, 2, 1,
                 {Obs('T', Good, 0, false, true), Obs('T', Reject, 1, false, false),
                  Obs('L', Good, 2, false, true), Obs('E', Good, 1, false, true),
                  Obs('L', Good, 1, true, true), Obs('T', Good, 9, false, true)})};
    receivers[0].marked = true;
    receivers[0].compute.active = true;

    MarkSingleReceiver(receivers, sources, 1);
    EXPECT_FALSE(receivers[0].marked || receivers[0].compute.active);
    EXPECT_TRUE(receivers[1].marked && receivers[1].compute.active);
    // Only the rejected pick at index 1 ends inactive; the E, the own-position L and the pick of
    // source 9, which none of the four sources has, stay active.
    const std::vector<bool> active = {true, false, true, true, true, true};
    for (std::size_t k = 0; k < active.size(); ++k)
        EXPECT_EQ(receivers[1].fbs[k].active, active[k]) << k;
    EXPECT_TRUE(sources[0].marked && sources[0].active);
    EXPECT_FALSE(sources[1].marked || sources[1].active) << "rejected, E and own-position observations";
    // Source 2 ends marked and active although its use is false.
    EXPECT_TRUE(sources[2].marked && sources[2].active);
    EXPECT_FALSE(sources[3].marked) << "another receiver's source";
    EXPECT_FALSE(sources[2].use) << "a source's use is never written";
    EXPECT_TRUE(sources[0].use && sources[1].use && sources[3].use);
}

TEST(NetworkCommandsTest, ThresholdLabels)
{
    // SmaCaption wraps the metres in '<' signs and SmaTag is ten times the metres, so 5 gives
    // "<5<" and 50.
    const struct {
        std::int32_t metres;
        const char* caption;
        std::int32_t tag;
    } cases[] = {{5, "<5<", 50}, {10, "<10<", 100}, {20, "<20<", 200}, {0, "<0<", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(SmaCaption(c.metres), c.caption);
        EXPECT_EQ(SmaTag(c.metres), c.tag);
    }
}

TEST(NetworkCommandsTest, ObservationListTitleSelectionAndReads)
{
    std::vector<receiver_struct> receivers = {Receiver(1001, 2001.5, 2, std::vector<FB_struct>(3)),
                                              Receiver(1002, 7, 1), Receiver(1003, 8, 1)};
    receivers[0].label = "own";
    receivers[2].selected = true;
    std::vector<double> read;
    // Records the line of each receiver it is asked to read and gives it four observations,
    // showing which receivers were read.
    const auto reader = [&read](receiver_struct& r) {
        read.push_back(r.linenum);
        r.fbs.resize(4);
        return true;
    };

    ObservationListRequest one = PrepareObservationList(receivers, {0}, reader);
    EXPECT_EQ(one.title, "Observations - R1001.00-2001.50-2");
    EXPECT_EQ(one.total, 3);
    EXPECT_TRUE(read.empty()) << "observations in memory are not read again";
    EXPECT_EQ(receivers[0].label, "own") << "the receiver keeps its own label";
    EXPECT_FALSE(receivers[2].selected);

    ObservationListRequest two = PrepareObservationList(receivers, {0, 1}, reader);
    EXPECT_EQ(two.title, "Observations - R1001.00-2001.50-2R1002.00-7.00-1Multiple Transponders");
    // Three observations held by receiver 0 plus four read for receiver 1 make 7.
    EXPECT_EQ(two.total, 7);
    EXPECT_EQ(two.selectedCount, 2);
    EXPECT_EQ(read, std::vector<double>{1002});
    EXPECT_TRUE(receivers[0].selected && receivers[1].selected && !receivers[2].selected);

    // An empty selection reads nothing, counts zero and leaves the title at its prefix.
    ObservationListRequest none = PrepareObservationList(receivers, {}, reader);
    EXPECT_EQ(none.total, 0);
    EXPECT_EQ(none.title, "Observations - ");
    EXPECT_EQ(ObservationListQuestion(10001),
              "Listing 10001 observations\n\nThis may take some time - are you sure you want to continue?");
}

TEST(NetworkCommandsTest, ARunLeavesTheListsReceiverAloneActive)
{
    // A list row within range is returned, else the run's row if within range; a run row at the
    // end, a stopped run or an out-of-range list row give row 0, and no receivers give -1.
    struct Case {
        const char* what;
        int receivers;
        int listRow;
        int runRow;
        int shown;
    } cases[] = {
        {"the list's row", 3, 2, 1, 2},
        {"no list row: the run's row", 3, -1, 1, 1},
        {"the run passed the last row", 3, -1, 3, 0},
        {"stopped before any receiver", 3, -1, -1, 0},
        {"a list row beyond the receivers", 3, 5, -1, 0},
        {"no receivers", 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<receiver_struct> receivers;
        for (int k = 0; k < c.receivers; ++k)
            receivers.push_back(Receiver(1, k, 1));
        // What a run may leave: another receiver active, the shown one not counted.
        if (c.receivers > 1)
            receivers[1].compute.active = true;
        EXPECT_EQ(MarkRunEndReceiver(receivers, c.listRow, c.runRow), c.shown);
        for (int k = 0; k < c.receivers; ++k)
            EXPECT_EQ(receivers[static_cast<std::size_t>(k)].compute.active, k == c.shown) << k;
        if (c.shown >= 0) {
            EXPECT_TRUE(receivers[static_cast<std::size_t>(c.shown)].marked);
        }
    }
}

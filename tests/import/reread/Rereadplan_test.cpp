// What a re-read decides, with values: the rows given again, the points that change,
// where each new row goes and which mark it keeps.
#include "import/reread/Rereadplan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "import/reread/Observationcontent.h"

namespace {

using namespace Reread;

TEST(RereadStoredRows, EachStoredRowIsGivenAgainOnceAndTheRestChange)
{
    // Two rows of one digest (a record repeated in the file), and rows of two receivers.
    RowPairing pairing;
    for (const StoredRow& row : std::vector<StoredRow>{{7, 1, 10, 1}, {7, 2, 10, 1}, {9, 3, 10, 1}, {11, 4, 20, 2}})
        EXPECT_FALSE(pairing.Stored(row));
    EXPECT_EQ(pairing.Take(7)->id, 1);
    EXPECT_EQ(pairing.Take(7)->id, 2);
    EXPECT_FALSE(pairing.Take(7));  // a third copy is a new row
    EXPECT_FALSE(pairing.Take(12));
    EXPECT_EQ(pairing.Take(11)->id, 4);

    std::map<Point, PointChange> changes;
    changes[{1001, 2003}].stagedRows = 2;
    const std::vector<Point> changed = ChangedPoints(pairing.TakeLeft(), {{10, {1001, 2002}}}, changes);
    // Row 3 of receiver 10 was not given again; receiver 20 is not in the list.
    ASSERT_EQ(changed, (std::vector<Point>{{1001, 2002}, {1001, 2003}}));
    EXPECT_EQ(changes[Point(1001, 2002)].removed.at(10), std::vector<std::int32_t>{3});
    EXPECT_EQ(changes[Point(1001, 2002)].Rows(), 1u);
    EXPECT_TRUE(changes[Point(0, 0)].removed.empty());
    EXPECT_EQ(pairing.Held().at(10), (std::set<std::int32_t>{1}));
    EXPECT_EQ(pairing.Kept().at(20), (std::set<std::int32_t>{2}));
}

TEST(RereadStoredRows, FileRowsReadBeforeTheirStoredTwinsAreTakenBackFirstComeFirst)
{
    // The file gives a row of digest 5 twice before the stored rows of it are read, and
    // one of digest 6 whose stored row never comes.
    RowPairing pairing;
    EXPECT_FALSE(pairing.Take(5));
    pairing.Wait({5, 100, {1, 1}, 1});
    EXPECT_FALSE(pairing.Take(5));
    pairing.Wait({5, 101, {1, 1}, 1});
    pairing.Wait({6, 102, {1, 2}, 1});
    EXPECT_EQ(pairing.FileRowsWaiting(), 3u);
    EXPECT_EQ(pairing.Stored({5, 8, 10, 1})->stageRow, 100);
    EXPECT_EQ(pairing.Stored({5, 9, 10, 1})->stageRow, 101);
    EXPECT_FALSE(pairing.Stored({5, 10, 10, 1}));  // stored thrice, given twice
    EXPECT_FALSE(pairing.Stored({7, 11, 10, 1}));
    EXPECT_EQ(pairing.FileRowsWaiting(), 1u);
    std::vector<std::int32_t> left;
    for (const StoredRow& row : pairing.TakeLeft())
        left.push_back(row.id);
    EXPECT_EQ(left, (std::vector<std::int32_t>{10, 11}));
}

TEST(RereadStoredRows, RowsReadApartGoBeforeTheLaterRowsOfTheirDigestsReadSoFar)
{
    // The stream of stored rows read row 50 of digest 5 (a later read's) before the rows
    // of its receiver's block (10 and 20) were read apart: the file's rows take 10 and 20 first.
    RowPairing pairing;
    EXPECT_FALSE(pairing.Stored({5, 50, 10, 1}));
    EXPECT_FALSE(pairing.Stored({6, 51, 10, 1}));
    pairing.StoredAhead(std::vector<StoredRow>{{5, 10, 10, 1}, {8, 15, 30, 2}, {5, 20, 10, 1}});
    EXPECT_EQ(pairing.Take(5)->id, 10);
    EXPECT_EQ(pairing.Take(5)->id, 20);
    EXPECT_EQ(pairing.Take(5)->id, 50);
    EXPECT_FALSE(pairing.Take(5));
    std::vector<std::int32_t> left;
    for (const StoredRow& row : pairing.TakeLeft())
        left.push_back(row.id);
    EXPECT_EQ(left, (std::vector<std::int32_t>{15, 51}));
    EXPECT_EQ(pairing.Held().at(30), (std::set<std::int32_t>{2}));
}

PointChange ChangeGiving(std::vector<std::int32_t> indexes)
{
    PointChange change;
    for (const std::int32_t index : indexes) {
        change.fileIndexes.insert(index);
        change.staged.emplace_back(static_cast<std::int32_t>(change.staged.size()) + 1, index);
    }
    change.stagedRows = indexes.size();
    return change;
}

struct RouteCase {
    const char* name;
    std::vector<Holder> holders;  // positions 0, 1, ... in the list
    std::vector<std::int32_t> fileIndexesNow;
    bool knownIndexes;
    std::int32_t rowIndex;
    TimeKey rowTime;
    Destination expected;  // a holder, or the list's record of an index (a kept split's)
    std::vector<KeptSplit> kept = {};
    std::int32_t yearLength = 365;
    std::vector<std::int32_t> newDays = {};  // of the point's new rows
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class RereadRouting : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RereadRouting, ARowGoesWhereAFreshReadWithThePersonsEditsPutsIt)
{
    const RouteCase& c = GetParam();
    const PointChange change = ChangeGiving(c.fileIndexesNow);
    std::set<std::int32_t> pointIndexes;
    for (const Holder& h : c.holders)
        pointIndexes.insert(h.index);
    const std::int32_t latestNewDay = c.newDays.empty() ? 0 : *std::max_element(c.newDays.begin(), c.newDays.end());
    const PointRouting routing(c.holders, change, c.knownIndexes, c.yearLength, pointIndexes, c.kept, latestNewDay);
    const Destination got = routing.Target(c.rowIndex, c.rowTime);
    EXPECT_EQ(got.holder, c.expected.holder);
    if (!c.expected.holder) {
        EXPECT_EQ(got.index, c.expected.index);
        EXPECT_EQ(got.split, c.expected.split);
    }
}

// Receiver 0 holds the point's rows of days 100-101, receiver 1 (the person's split) those
// from day 102 on.
const std::vector<TimeKey> Early{{100, 10.0}, {101, 20.0}};
const std::vector<TimeKey> Late{{102, 5.0}, {103, 1.0}};

Destination Held(std::size_t position) { return {position, 0, {}}; }
Destination Record(std::int32_t index) { return {std::nullopt, index, {}}; }

// Holders of index 1 whose rows the file gave index 1: the first, and the person's split.
Holder First(std::set<std::int32_t> kept = {1}) { return {0, {1}, Early, 1, std::move(kept), {}}; }
Holder Split(std::set<std::int32_t> kept = {1}) { return {1, {1}, Late, 2, std::move(kept), {}}; }
// The person's split as it is kept: from day 102, whichever of its rows the file still gives.
constexpr TimeKey SplitStart{102, 0.0};
Holder SplitFrom(std::size_t position, std::vector<TimeKey> times) { return {position, {1}, times, 2, {1}, SplitStart}; }
// The split's index lost every row for a while: its split kept.
const KeptSplit KeptSecond{7, 2, SplitStart};
Destination MadeAgain(const KeptSplit& k) { return {std::nullopt, k.index, k}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, RereadRouting,
    ::testing::Values(
        // Whatever index the person gave it since.
        RouteCase{"TheReceiverThatHeldTheRowsTakesItsChangedRow", {{4, {1}, {}, 1, {1}}}, {1}, true, 1, {100, 0},
                  Held(4)},
        RouteCase{"ASplitKeepsItsTimeSpans", {First(), Split()}, {1}, true, 1, {102, 9.0}, Held(1)},
        RouteCase{"ARowBeforeTheSplitGoesToTheFirst", {First(), Split()}, {1}, true, 1, {101, 0}, Held(0)},
        RouteCase{"ARowBeforeEveryRowGoesToTheEarliest", {Split(), First()}, {1}, true, 1, {1, 0}, Held(0)},
        // The file now gives index 2 to rows that held index 1: the list's record of index 2.
        RouteCase{"AFileIndexNewToThePointGoesToItsRecord", {{0, {1}, {}, 1, {1}}}, {1, 2}, true, 2, {102, 0},
                  Record(2)},
        // The file gives index 1 back to rows it gave index 2: they join the receiver of index 1.
        RouteCase{"AFileIndexGivenBackGoesToItsHolder", {{0, {1}, {}, 1, {1}}, {1, {2}, {}, 2, {}}}, {1}, true, 1,
                  {102, 0}, Held(0)},
        RouteCase{"TheFilesOwnIndexesHoldWhereItGivesSeveral", {{0, {1}, {}, 1, {1}}, {1, {2}, {}, 2, {2}}}, {1, 2},
                  true, 2, {100, 0}, Held(1)},
        // The file gives a whole point another index: the record of that index.
        RouteCase{"APointTheFileRenumberedGoesToItsNewIndex", {{0, {1}, {}, 1, {}}}, {2}, true, 2, {100, 0},
                  Record(2)},
        // The file gives the early rows of a point the person split index 2: the split keeps
        // index 2, and the file's index takes the next.
        RouteCase{"AFileIndexWhoseRecordThePersonsSplitTookGetsAnIndexOfItsOwn", {First(), Split()}, {1, 2}, true, 2,
                  {100, 0}, Record(3)},
        // The file gives the split's later rows the split's index: they stay there.
        RouteCase{"TheSplitsRowsGivenTheSplitsIndexStayThere", {First(), Split({})}, {1, 2}, true, 2, {102, 0},
                  Record(2)},
        // The file gives every row of a split point another index, or gives it back: the
        // split holds on the new index.
        RouteCase{"ASplitPointRenumberedKeepsItsSplitEarly", {First({}), Split({})}, {2}, true, 2, {100, 5.0},
                  Held(0)},
        RouteCase{"ASplitPointRenumberedKeepsItsSplitLate", {First({}), Split({})}, {2}, true, 2, {103, 0}, Held(1)},
        // A point the person gave another index, renumbered by the file, keeps the person's index.
        RouteCase{"ThePersonsIndexHoldsWhenTheFileRenumbers", {{0, {1}, {}, 3, {}}}, {2}, true, 2, {100, 0},
                  Held(0)},
        // Rows stored before the file's index was kept: split by time where the file gives one index.
        RouteCase{"WithoutKnownIndexesASplitKeepsItsTimeSpans", {{0, {-1}, Early, 1, {}}, {1, {-1}, Late, 2, {}}},
                  {1}, false, 1, {103, 0}, Held(1)},
        RouteCase{"WithoutKnownIndexesSeveralIndexesGoToTheirRecords", {{0, {-1}, {}, 1, {}}}, {1, 2}, false, 1,
                  {100, 0}, Record(1)},
        // The split's index lost all its rows for a run: its rows back make it again, at its
        // start, however many of them come back.
        RouteCase{"AKeptSplitTakesTheRowsOfItsSpanBack", {First()}, {1}, true, 1, {102, 9.0}, MadeAgain(KeptSecond),
                  {KeptSecond}},
        RouteCase{"AKeptSplitTakesARowAtItsStart", {First()}, {1}, true, 1, SplitStart, MadeAgain(KeptSecond),
                  {KeptSecond}},
        RouteCase{"ARowBeforeAKeptSplitGoesToTheFirst", {First()}, {1}, true, 1, {101, 30.0}, Held(0), {KeptSecond}},
        // The whole point gone for a run: the early rows go to the file's index, the later
        // ones make the split's again.
        RouteCase{"AKeptSplitOfAPointGoneWhole", {}, {1}, true, 1, {103, 0}, MadeAgain(KeptSecond), {KeptSecond}},
        RouteCase{"AnEarlyRowOfAPointGoneWholeGoesToItsRecord", {}, {1}, true, 1, {100, 0}, Record(1), {KeptSecond}},
        // The first index lost all its rows: the split's index keeps its span, and an early row
        // makes the first again instead of joining the split.
        RouteCase{"ARowBeforeASplitWhoseFirstIndexWentGoesToItsRecord", {SplitFrom(1, Late)}, {1}, true, 1,
                  {100, 0}, Record(1)},
        RouteCase{"ARowOfASplitWhoseFirstIndexWentStaysWithIt", {SplitFrom(1, Late)}, {1}, true, 1, {103, 5.0},
                  Held(1)},
        // A change to a leap year brings the last day's rows back: the first index holds the
        // next year's first day (stored as read, day 1), the person's split kept from day 1 at
        // 3,160 s. The new rows place the year's end: the last day comes before both.
        RouteCase{"ANewRowOfTheLastDayGoesBeforeASplitOfTheNextYear", {{0, {1}, {{1, 700.0}, {1, 1190.0}}, 1, {1}}},
                  {1}, true, 1, {366, 85750.0}, Held(0), {{7, 2, {1, 3160.0}}}, 366, {366, 1}},
        RouteCase{"ANewRowOfTheNextYearAfterTheSplitMakesItAgain", {{0, {1}, {{1, 700.0}, {1, 1190.0}}, 1, {1}}},
                  {1}, true, 1, {1, 3200.0}, MadeAgain({7, 2, {1, 3160.0}}), {{7, 2, {1, 3160.0}}}, 366, {366, 1}},
        // A split that holds rows before its start (given them before) keeps them coming.
        RouteCase{"ASplitHoldingEarlierRowsTakesEarlierRows", {SplitFrom(1, Early)}, {1}, true, 1, {99, 0},
                  Held(1)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RereadRouting, ASplitAcrossTheYearsEndSortsTheNewYearLast)
{
    // The first receiver from day 364, the split from day 2 of the next year.
    const std::vector<Holder> holders{{0, {1}, {{364, 0.0}, {365, 0.0}}, 1, {1}}, {1, {1}, {{2, 0.0}, {3, 0.0}}, 2, {1}}};
    const PointChange change = ChangeGiving({1});
    const PointRouting routing(holders, change, true, 365);
    EXPECT_EQ(routing.Target(1, {365, 10.0}).holder, 0u);
    EXPECT_EQ(routing.Target(1, {4, 0.0}).holder, 1u);
}

TEST(RereadMarks, OnlyARejectIsCarriedAndEachOnce)
{
    MarkCarrier marks;
    marks.Add(1, ObservationStatus::Reject);
    marks.Add(2, ObservationStatus::Good);  // written by the adjustment
    marks.Add(3, ObservationStatus::AutoRej);
    EXPECT_EQ(marks.Take(1, ObservationStatus::NotUsed), ObservationStatus::Reject);
    EXPECT_EQ(marks.Take(1, ObservationStatus::NotUsed), ObservationStatus::NotUsed);
    EXPECT_EQ(marks.Take(2, ObservationStatus::Default), ObservationStatus::Default);
    EXPECT_EQ(marks.Take(3, ObservationStatus::NotUsed), ObservationStatus::NotUsed);
}

FB_struct Row(std::int32_t day, double time, double value, std::int32_t index)
{
    FB_struct fb;
    fb.type = 'T';
    fb.day = day;
    fb.time = time;
    fb.observed = value;
    fb.Tindex = index;
    fb.r_index_name.SetNumber(index);
    return fb;
}

RecordFinder Finds(std::map<std::int32_t, ListRecord> records)
{
    return [records](std::int32_t index) -> std::optional<ListRecord> {
        const auto found = records.find(index);
        return found == records.end() ? std::nullopt : std::optional<ListRecord>(found->second);
    };
}

TEST(RereadPointPlan, TheRowsThatGoAreRemovedAndEachNewRowGoesToItsReceiverWithThePersonsMark)
{
    PointChange change = ChangeGiving({1});
    change.removed = {{10, {101, 102}}, {11, {103}}};
    PointInput input;
    input.holders = {{4, {1}, {}, 1, {1}}};
    input.pointIndexes = {1};
    input.positioned = true;
    const FB_struct rejected = Row(100, 10.0, 1.5, 1);
    input.goingMarks = {{ObservationIdentityDigest(rejected, 365), ObservationStatus::Reject}};
    input.staged = {{rejected, Row(100, 20.0, 2.5, 1)}};
    input.listSize = 9;
    const PointPlan plan = PlanPoint(change, std::move(input));
    ASSERT_TRUE(plan.complete);
    EXPECT_EQ(plan.deleted, (std::vector<std::int32_t>{101, 102, 103}));
    EXPECT_EQ(plan.losing, (std::set<std::int32_t>{10, 11}));
    EXPECT_TRUE(plan.newRecords.empty());
    ASSERT_EQ(plan.groups.size(), 1u);
    ASSERT_EQ(plan.groups[0].size(), 1u);
    const PlannedRows& rows = plan.groups[0][0];
    EXPECT_EQ(rows.position, 4u);
    EXPECT_EQ(rows.index, 1);
    EXPECT_TRUE(rows.storedBefore);
    EXPECT_TRUE(rows.keepsPositions);  // the point's position observations stay where they are
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0].status, ObservationStatus::Reject);
    EXPECT_EQ(rows.rows[1].status, ObservationStatus::Default);
}

TEST(RereadPointPlan, AnIndexThePointLacksGetsARecordLikeTheFilesOwnWhichLaterRowsFind)
{
    // The person split index 1 at day 102 and gave the split index 2; the file now gives
    // its early rows index 2: they take index 3, a record made like the file's index 2.
    PointChange change = ChangeGiving({1, 2});
    change.staged.emplace_back(3, 2);  // a later group of the same index
    PointInput input;
    input.holders = {First(), Split()};
    input.pointIndexes = {1, 2};
    input.positioned = true;
    input.staged = {{}, {Row(100, 0.0, 1.0, 2), Row(100, 1.0, 2.0, 2)}, {Row(101, 0.0, 3.0, 2)}};
    input.find = Finds({{1, {0, true}}, {2, {1, true}}});
    input.listSize = 7;
    const PointPlan plan = PlanPoint(change, std::move(input));
    ASSERT_TRUE(plan.complete);
    ASSERT_EQ(plan.newRecords.size(), 1u);
    EXPECT_EQ(plan.newRecords[0].index, 3);
    EXPECT_EQ(plan.newRecords[0].model, 1u);
    ASSERT_EQ(plan.groups.size(), 3u);
    EXPECT_TRUE(plan.groups[0].empty());
    ASSERT_EQ(plan.groups[1].size(), 1u);
    EXPECT_EQ(plan.groups[1][0].position, 7u);
    EXPECT_EQ(plan.groups[1][0].index, 3);
    EXPECT_FALSE(plan.groups[1][0].storedBefore);
    EXPECT_FALSE(plan.groups[1][0].keepsPositions);  // a new receiver gets its own
    ASSERT_EQ(plan.groups[1][0].rows.size(), 2u);
    EXPECT_EQ(plan.groups[1][0].rows[0].Tindex, 3);
    // The made record holds rows by the later group.
    ASSERT_EQ(plan.groups[2].size(), 1u);
    EXPECT_EQ(plan.groups[2][0].position, 7u);
    EXPECT_TRUE(plan.groups[2][0].storedBefore);
}

TEST(RereadRouting, RowsGoByTimeWhereASplitBeganAReceiverOrAKeptSplitFollowsIt)
{
    const PointChange change = ChangeGiving({1});
    EXPECT_FALSE(PointRouting::NeedsTimes({First()}, change, true));
    EXPECT_TRUE(PointRouting::NeedsTimes({First()}, change, true, true));
    EXPECT_TRUE(PointRouting::NeedsTimes({SplitFrom(0, Late)}, change, true));
    EXPECT_TRUE(PointRouting::NeedsTimes({First(), Split()}, change, true));
    EXPECT_FALSE(PointRouting::NeedsTimes({}, change, true, true));
}

TEST(RereadPointPlan, AKeptSplitsRowsMakeItsIndexAgainWithoutPositionsOfItsOwn)
{
    // The person split 1001/2003 at day 102; its index 2 lost every row for a run. Now the
    // file gives rows of both spans again.
    const PointChange change = ChangeGiving({1});
    for (const bool positioned : {true, false}) {
        SCOPED_TRACE(positioned ? "the first index stored with its positions" : "the whole point gone");
        PointInput input;
        if (positioned)
            input.holders = {First()};
        input.pointIndexes = {1};
        input.positioned = positioned;
        input.keptSplits = {KeptSecond};
        input.staged = {{Row(101, 50.0, 1.0, 1), Row(102, 0.0, 2.0, 1), Row(103, 0.0, 3.0, 1)}};
        input.find = Finds({{1, {0, positioned}}});
        input.listSize = 5;
        const PointPlan plan = PlanPoint(change, std::move(input));
        ASSERT_TRUE(plan.complete);
        ASSERT_EQ(plan.newRecords.size(), 1u);
        EXPECT_EQ(plan.newRecords[0].index, 2);
        EXPECT_EQ(plan.newRecords[0].model, 0u);
        ASSERT_EQ(plan.groups.size(), 1u);
        ASSERT_EQ(plan.groups[0].size(), 2u);
        const PlannedRows& first = plan.groups[0][0];
        EXPECT_EQ(first.position, 0u);
        EXPECT_FALSE(first.split);
        ASSERT_EQ(first.rows.size(), 1u);
        const PlannedRows& made = plan.groups[0][1];
        EXPECT_EQ(made.position, 5u);
        EXPECT_EQ(made.index, 2);
        EXPECT_EQ(made.split, std::optional<KeptSplit>(KeptSecond));
        EXPECT_FALSE(made.storedBefore);
        // The split gave its index none: the first index's stay, or come with its rows.
        EXPECT_TRUE(made.keepsPositions);
        ASSERT_EQ(made.rows.size(), 2u);
        EXPECT_EQ(made.rows[0].Tindex, 2);
    }
}

// The kept split's index is another receiver's now (the file gives that index to records of
// its own): the split's rows stay with the index they were split from, apart from it.
TEST(RereadPointPlan, AKeptSplitWhoseIndexAnotherReceiverHoldsIsNotMadeAgain)
{
    PointInput input;
    input.holders = {First()};
    input.pointIndexes = {1, 2};
    input.keptSplits = {KeptSecond};
    input.staged = {{Row(103, 0.0, 3.0, 1)}};
    input.find = Finds({{1, {0, true}}, {2, {3, true}}});
    const PointPlan plan = PlanPoint(ChangeGiving({1}), std::move(input));
    ASSERT_TRUE(plan.complete);
    EXPECT_TRUE(plan.newRecords.empty());
    ASSERT_EQ(plan.groups.size(), 1u);
    ASSERT_EQ(plan.groups[0].size(), 1u);
    EXPECT_EQ(plan.groups[0][0].position, 0u);
    EXPECT_FALSE(plan.groups[0][0].split);
}

// Only the split's rows come back: its index gets the point's position observations unless
// another index of the point holds them (one that holds rows of other files only).
TEST(RereadPointPlan, AKeptSplitAloneAtItsPointGetsThePointsPositions)
{
    for (const bool elsewhere : {false, true}) {
        PointInput input;
        input.pointPositioned = elsewhere;
        input.keptSplits = {KeptSecond};
        input.staged = {{Row(103, 0.0, 3.0, 1)}};
        input.find = Finds({{1, {0, elsewhere}}});
        const PointPlan plan = PlanPoint(ChangeGiving({1}), std::move(input));
        ASSERT_TRUE(plan.complete);
        ASSERT_EQ(plan.groups.size(), 1u);
        ASSERT_EQ(plan.groups[0].size(), 1u);
        EXPECT_TRUE(plan.groups[0][0].split);
        EXPECT_EQ(plan.groups[0][0].keepsPositions, elsewhere);
    }
}

// A change to a leap year reads a record dated day 366 before as the year's last day where it
// was the next year's first (or back): the person's reject goes with the record, not with the
// day it was stored on. Its content is not the same: the row is written again.
TEST(RereadPointPlan, AMarkFollowsItsRecordAcrossTheYearsEnd)
{
    struct Case {
        const char* name;
        std::int32_t storedDay, yearLength, newDay;
    };
    for (const Case& c : {Case{"next year's first read as the last day", 367, 366, 366},
                          Case{"the last day read as the next year's first", 366, 366, 367},
                          Case{"stored in a common year, read in a leap year", 366, 365, 366}}) {
        SCOPED_TRACE(c.name);
        const FB_struct stored = Row(c.storedDay, 85290.0, 1.5, 1);
        const FB_struct read = Row(c.newDay, 85290.0, 1.5, 1);
        EXPECT_NE(ObservationContentDigest(stored, c.yearLength, false), ObservationContentDigest(read, 366, false));
        PointChange change = ChangeGiving({1});
        change.removed = {{10, {101}}};
        PointInput input;
        input.holders = {{4, {1}, {}, 1, {1}, {}}};
        input.pointIndexes = {1};
        input.yearLength = 366;
        input.goingMarks.push_back({ObservationIdentityDigest(stored, c.yearLength), ObservationStatus::Reject,
                                    ObservationRecordDigest(stored, c.yearLength)});
        input.staged = {{read}};
        const PointPlan plan = PlanPoint(change, std::move(input));
        ASSERT_TRUE(plan.complete);
        EXPECT_TRUE(plan.keptMarks.empty());
        EXPECT_EQ(plan.droppedMarks, 0u);
        ASSERT_EQ(plan.groups.size(), 1u);
        ASSERT_EQ(plan.groups[0].size(), 1u);
        ASSERT_EQ(plan.groups[0][0].rows.size(), 1u);
        EXPECT_EQ(plan.groups[0][0].rows[0].status, ObservationStatus::Reject);

        // Picked again as well (another value): the reject is dropped from the record, as on
        // either side of the year's end.
        PointInput again;
        again.holders = {{4, {1}, {}, 1, {1}, {}}};
        again.pointIndexes = {1};
        again.yearLength = 366;
        again.goingMarks = {{ObservationIdentityDigest(stored, c.yearLength), ObservationStatus::Reject,
                             ObservationRecordDigest(stored, c.yearLength)}};
        FB_struct picked = read;
        picked.observed = 1.75;
        again.staged = {{picked}};
        const PointPlan dropped = PlanPoint(change, std::move(again));
        EXPECT_EQ(dropped.droppedMarks, 1u);
    }
}

// Two rejected picks go: the record of the first is picked again (same shot, time and type,
// another value), the second's is gone for a while. The first reject is dropped from the
// record, whose new row starts usable, and waits for its old value as the second waits for
// its row.
TEST(RereadPointPlan, ARejectWhoseRecordIsPickedAgainIsDroppedAndOneWhoseRecordWentIsKept)
{
    PointChange change = ChangeGiving({1});
    change.removed = {{10, {101, 102}}};
    const FB_struct picked = Row(100, 10.0, 1.5, 1);
    const FB_struct gone = Row(100, 20.0, 2.5, 1);
    FB_struct pickedAgain = picked;
    pickedAgain.observed = 1.75;
    PointInput input;
    input.holders = {{4, {1}, {}, 1, {1}, {}}};
    input.pointIndexes = {1};
    for (const FB_struct& fb : {picked, gone})
        input.goingMarks.push_back(
            {ObservationIdentityDigest(fb, 365), ObservationStatus::Reject, ObservationRecordDigest(fb, 365)});
    input.staged = {{pickedAgain}};
    const PointPlan plan = PlanPoint(change, std::move(input));
    ASSERT_TRUE(plan.complete);
    EXPECT_EQ(plan.droppedMarks, 1u);
    EXPECT_EQ(plan.keptMarks, (std::vector<std::size_t>{0, 1}));
    ASSERT_EQ(plan.groups.size(), 1u);
    ASSERT_EQ(plan.groups[0].size(), 1u);
    ASSERT_EQ(plan.groups[0][0].rows.size(), 1u);
    EXPECT_EQ(plan.groups[0][0].rows[0].status, ObservationStatus::Default);

    // The file gave the record twice, both copies rejected; both go and one comes back as it
    // was: it takes one reject, and the other waits for its copy (none is picked again).
    PointInput twice;
    twice.holders = {{4, {1}, {}, 1, {1}, {}}};
    for (int copy = 0; copy < 2; ++copy)
        twice.goingMarks.push_back(
            {ObservationIdentityDigest(gone, 365), ObservationStatus::Reject, ObservationRecordDigest(gone, 365)});
    twice.staged = {{gone}};
    const PointPlan waiting = PlanPoint(change, std::move(twice));
    EXPECT_EQ(waiting.droppedMarks, 0u);
    EXPECT_EQ(waiting.keptMarks.size(), 1u);

    // The same record given again unchanged in another row takes its reject: nothing is kept.
    PointInput again;
    again.holders = {{4, {1}, {}, 1, {1}, {}}};
    again.goingMarks.push_back(
        {ObservationIdentityDigest(picked, 365), ObservationStatus::Reject, ObservationRecordDigest(picked, 365)});
    again.staged = {{picked}};
    const PointPlan carried = PlanPoint(change, std::move(again));
    EXPECT_EQ(carried.droppedMarks, 0u);
    EXPECT_TRUE(carried.keptMarks.empty());
    EXPECT_EQ(carried.groups[0][0].rows[0].status, ObservationStatus::Reject);
}

TEST(RereadPointPlan, ARowWithNoReceiverLeavesThePlanIncomplete)
{
    // The file renumbers the point to 2, and the list holds no record of index 2.
    PointChange change = ChangeGiving({2});
    PointInput input;
    input.holders = {{0, {1}, {}, 1, {}}};
    input.pointIndexes = {1};
    input.staged = {{Row(100, 0.0, 1.0, 2)}};
    input.find = Finds({{1, {0, true}}});
    EXPECT_FALSE(PlanPoint(change, std::move(input)).complete);
}

TEST(RereadCommits, ACommitTakesWholePointsUntilItsRowsReachTheStep)
{
    struct commit_case_struct {
        std::vector<std::size_t> pointRows;
        std::size_t step;
        std::vector<std::size_t> ends;
    };
    for (const commit_case_struct& c : std::vector<commit_case_struct>{{{3, 3, 3, 3}, 5, {2, 4}},
                                                                       {{10, 1}, 5, {1, 2}},
                                                                       {{1, 1, 1}, 10, {3}},
                                                                       {{}, 5, {}},
                                                                       {{0, 0}, 1, {2}}}) {
        EXPECT_EQ(CommitEnds(c.pointRows, c.step), c.ends);
    }
}

TEST(RereadList, ARecordOnlyAReReadBroughtIsKeptOnlyWithRowsStored)
{
    receiver_struct unstored;
    receiver_struct stored;
    stored.id = 12;
    receiver_struct holding;
    holding.fbs.emplace_back();
    EXPECT_FALSE(ListKeepsRecord(unstored, true, false));
    EXPECT_TRUE(ListKeepsRecord(unstored, true, true));
    EXPECT_TRUE(ListKeepsRecord(unstored, false, false));  // the list held it before the import
    EXPECT_TRUE(ListKeepsRecord(stored, true, false));
    EXPECT_TRUE(ListKeepsRecord(holding, true, false));
}

TEST(RereadLearnedIndexes, AReceiverWhoseRowsTheFileGivesSeveralIndexesKeepsItsOwnAndTheOthersLeave)
{
    // Receiver 10 (index 1): rows of file indexes 1 and 2. Receiver 20 (index 5, the
    // person's): its rows mostly index 3, one of index 4. Receiver 30: one index only.
    // Receiver 40 is not in the list.
    const std::vector<LearnedRow> rows{{1, 10, 1}, {2, 10, 2}, {3, 10, 1}, {4, 20, 3}, {5, 20, 3},
                                       {6, 20, 4}, {7, 30, 2}, {8, 30, 2}, {9, 40, 1}, {10, 40, 2}};
    const IndexSeparation separation = SeparateFileIndexes(rows, {{10, 1}, {20, 5}, {30, 1}});
    EXPECT_EQ(separation.leaving, (std::map<std::int32_t, std::int32_t>{{2, 2}, {6, 4}}));
    EXPECT_EQ(separation.receivers, (std::set<std::int32_t>{10, 20}));
}

TEST(RereadLearnedIndexes, ARowThatLeavesIsAsTheFileGivesIt)
{
    FB_struct stored;
    stored.id = 7;
    stored.receiver_id = 3;
    stored.status = ObservationStatus::Reject;
    stored.resid = 0.25;
    stored.observed = 1.5;
    stored.Tindex = 1;
    const FB_struct row = AsTheFileGivesIt(stored, 2);
    EXPECT_EQ(row.id, FB_struct().id);
    EXPECT_EQ(row.receiver_id, FB_struct().receiver_id);
    EXPECT_EQ(row.status, ObservationStatus::Default);
    EXPECT_EQ(row.resid, FB_struct().resid);
    EXPECT_EQ(row.observed, 1.5);
    EXPECT_EQ(row.file_index, 2);
    EXPECT_EQ(row.Tindex, 2);
}

}  // namespace

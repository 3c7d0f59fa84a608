// What a re-read decides, with values: the rows given again, the points that change,
// where each new row goes and which mark it keeps.
#include "import/Rereadplan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Reread;

TEST(RereadStoredRows, EachStoredRowIsGivenAgainOnceAndTheRestChange)
{
    // Two rows of one digest (a record repeated in the file), and rows of two receivers.
    StoredRows stored(std::vector<StoredRow>{{7, 1, 10, 1}, {7, 2, 10, 1}, {9, 3, 10, 1}, {11, 4, 20, 2}});
    EXPECT_TRUE(stored.KnowFileIndexes());
    ASSERT_NE(stored.Take(7), nullptr);
    const StoredRow* second = stored.Take(7);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(stored.Take(7), nullptr);  // a third copy is a new row
    EXPECT_EQ(stored.Take(12), nullptr);
    EXPECT_EQ(stored.Take(11)->id, 4);

    std::map<Point, PointChange> changes;
    changes[{1001, 2003}].stagedRows = 2;
    const std::vector<Point> changed = ChangedPoints(stored, {{10, {1001, 2002}}}, changes);
    // Row 3 of receiver 10 was not given again; receiver 20 is not in the list.
    ASSERT_EQ(changed, (std::vector<Point>{{1001, 2002}, {1001, 2003}}));
    EXPECT_EQ(changes[Point(1001, 2002)].removed.at(10), std::vector<std::int32_t>{3});
    EXPECT_EQ(changes[Point(1001, 2002)].Rows(), 1u);
    EXPECT_TRUE(changes[Point(0, 0)].removed.empty());
}

TEST(RereadStoredRows, ARowWithoutItsFileIndexMakesTheFileCompareWithoutIndexes)
{
    EXPECT_FALSE(StoredRows(std::vector<StoredRow>{{1, 1, 10, 1}, {2, 2, 10, -1}}).KnowFileIndexes());
    EXPECT_TRUE(StoredRows(std::vector<StoredRow>{}).KnowFileIndexes());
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
    std::optional<std::size_t> expected;  // nothing: the list's record of that index
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class RereadRouting : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RereadRouting, ARowGoesWhereAFreshReadWithThePersonsEditsPutsIt)
{
    const RouteCase& c = GetParam();
    const PointChange change = ChangeGiving(c.fileIndexesNow);
    const PointRouting routing(c.holders, change, c.knownIndexes, 365);
    EXPECT_EQ(routing.Target(c.rowIndex, c.rowTime), c.expected);
}

// Receiver 0 holds the point's rows of days 100-101, receiver 1 (the person's split) those
// from day 102 on.
const std::vector<TimeKey> Early{{100, 10.0}, {101, 20.0}};
const std::vector<TimeKey> Late{{102, 5.0}, {103, 1.0}};

INSTANTIATE_TEST_SUITE_P(
    Cases, RereadRouting,
    ::testing::Values(
        // Whatever index the person gave it since.
        RouteCase{"TheReceiverThatHeldTheRowsTakesItsChangedRow", {{4, {1}, {}}}, {1}, true, 1, {100, 0}, 4},
        RouteCase{"ASplitKeepsItsTimeSpans", {{0, {1}, Early}, {1, {1}, Late}}, {1}, true, 1, {102, 9.0}, 1},
        RouteCase{"ARowBeforeTheSplitGoesToTheFirst", {{0, {1}, Early}, {1, {1}, Late}}, {1}, true, 1, {101, 0}, 0},
        RouteCase{"ARowBeforeEveryRowGoesToTheEarliest", {{1, {1}, Late}, {0, {1}, Early}}, {1}, true, 1, {1, 0}, 0},
        // The file now gives index 2 to rows that held index 1: the list's record of index 2.
        RouteCase{"AFileIndexNewToThePointGoesToItsRecord", {{0, {1}, {}}}, {1, 2}, true, 2, {102, 0}, std::nullopt},
        // The file gives index 1 back to rows it gave index 2: they join the receiver of index 1.
        RouteCase{"AFileIndexGivenBackGoesToItsHolder", {{0, {1}, {}}, {1, {2}, {}}}, {1}, true, 1, {102, 0}, 0},
        RouteCase{"TheFilesOwnIndexesHoldWhereItGivesSeveral", {{0, {1}, {}}, {1, {2}, {}}}, {1, 2}, true, 2,
                  {100, 0}, 1},
        // Rows stored before the file's index was kept: split by time where the file gives one index.
        RouteCase{"WithoutKnownIndexesASplitKeepsItsTimeSpans", {{0, {-1}, Early}, {1, {-1}, Late}}, {1}, false, 1,
                  {103, 0}, 1},
        RouteCase{"WithoutKnownIndexesSeveralIndexesGoToTheirRecords", {{0, {-1}, {}}}, {1, 2}, false, 1, {100, 0},
                  std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RereadRouting, ASplitAcrossTheYearsEndSortsTheNewYearLast)
{
    // The first receiver from day 364, the split from day 2 of the next year.
    const std::vector<Holder> holders{{0, {1}, {{364, 0.0}, {365, 0.0}}}, {1, {1}, {{2, 0.0}, {3, 0.0}}}};
    const PointChange change = ChangeGiving({1});
    const PointRouting routing(holders, change, true, 365);
    EXPECT_EQ(routing.Target(1, {365, 10.0}), 0u);
    EXPECT_EQ(routing.Target(1, {4, 0.0}), 1u);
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

}  // namespace

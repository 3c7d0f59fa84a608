/*
 * Exercises the receiver index commands against a database fixture: splitting one receiver's
 * observations at a pivot into a new index, merging an index back into its parent, setting an
 * index number, adding an index from typed text, and deleting transponders. Each test stores
 * receivers through the fixture, runs a command on the in-memory list and the database together,
 * then checks both the list and the stored rows. Refused or failed commands must leave both
 * unchanged. Message boxes go through a recording service whose scripted answers drive the
 * confirmation questions, and several tests check that no box appears while a transaction is open.
 */
#include "compute/Indexmanager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "compute/Indexfixture.h"
#include "framework/utils/Stringutils.h"

namespace {

using TestSupport::IndexFixture;

// Empty subclass so the fixture's helpers (db, messages, Store, Observed, Stored, Exists, Count)
// serve each TEST_F below.
class IndexManagerTest : public IndexFixture {};

// EraseObservationRange works on a plain vector, so this test needs no fixture; it is a table of
// ranges over four observations numbered 0 to 3.
TEST(EraseObservationRangeTest, RemovesBothEndsOnlyWhenBothLieInside)
{
    struct Case {
        int first, last;
        std::vector<int> kept;
    };
    // Traced: 1..2 removes idx 1 and 2 and leaves 0 and 3, and 2..1 does the same, so the ends may
    // come in either order. 0..3 empties the list and 3..3 removes one. When either end lies
    // outside 0..3 (-1 or 4), nothing is removed.
    const std::vector<Case> cases = {
        {1, 2, {0, 3}}, {2, 1, {0, 3}}, {0, 3, {}}, {3, 3, {0, 1, 2}}, {-1, 2, {0, 1, 2, 3}}, {4, 3, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        // Rebuilt for every case because EraseObservationRange edits the vector in place.
        std::vector<FB_struct> fbs(4);
        for (int i = 0; i < 4; ++i)
            fbs[static_cast<size_t>(i)].idx = i;
        EraseObservationRange(c.first, c.last, fbs);
        std::vector<int> kept;
        for (const FB_struct& fb : fbs)
            kept.push_back(fb.idx);
        EXPECT_EQ(kept, c.kept) << c.first << ".." << c.last;
    }
}

TEST_F(IndexManagerTest, SplitAtAPivotThenMergeBackGivesTheOriginalObservations)
{
    std::vector<receiver_struct> receivers = {Receiver(10, 1, 1, Minutes(3)), Receiver(10, 2, 1, Minutes(12)),
                                              Receiver(10, 3, 1, Minutes(2))};
    // Movement-analysis and failure state is set on the row to be split, so the checks below can
    // see the split reset it.
    receivers[1].rmd_count = 1;
    receivers[1].rmd_status = RmdStatus::Ok;
    receivers[1].tla_count = 2;
    receivers[1].failflags.Include(3);
    receivers[1].rmd.fb_idx.resize(1);
    Store(receivers);

    // Pivot 5 on twelve observations: values 0 to 4 stay with index 1 and 5 to 11 go to a new
    // index 2. The new row is inserted directly after its parent, which makes the list four long
    // and pushes point 3 to row 3.
    ASSERT_TRUE(SplitReceiverIndex(receivers, 1, 5, *db)) << db->GetAllMessages().front();
    ASSERT_EQ(receivers.size(), 4u);
    EXPECT_EQ(receivers[1].sps_index, 1);
    EXPECT_EQ(receivers[2].sps_index, 2);
    EXPECT_EQ(receivers[2].num, 2);
    EXPECT_EQ(receivers[3].num, 3);
    // Both halves are reset for a fresh computation: status, solve flag, movement counts, fail
    // flags and in-memory observations are cleared, and both are marked saved.
    for (int row : {1, 2}) {
        const receiver_struct& r = receivers[static_cast<size_t>(row)];
        EXPECT_EQ(r.status, ReceiverStatus::NotComputed);
        EXPECT_TRUE(r.compute.solve);
        EXPECT_EQ(r.rmd_status, RmdStatus::None);
        EXPECT_EQ(r.rmd_count, 0);
        EXPECT_EQ(r.tla_count, 0);
        EXPECT_EQ(r.failflags.Bits(), 0);
        EXPECT_TRUE(r.fbs.empty());
        EXPECT_TRUE(r.saved);
    }
    EXPECT_EQ(receivers[2].label, "R10.00-2.00-2");

    EXPECT_EQ(Observed(10, 2, 1), Range(0, 4));
    EXPECT_EQ(Observed(10, 2, 2), Range(5, 11));
    const receiver_struct newIndex = Stored(10, 2, 2);
    EXPECT_EQ(newIndex.status, ReceiverStatus::NotComputed);
    EXPECT_TRUE(newIndex.compute.solve);
    EXPECT_EQ(newIndex.rmd_count, 0);
    // The new index's stored observations are renumbered from idx 0 and carry index 2 as their
    // Tindex.
    for (std::size_t i = 0; i < newIndex.fbs.size(); ++i) {
        EXPECT_EQ(newIndex.fbs[i].idx, static_cast<int>(i));
        EXPECT_EQ(newIndex.fbs[i].Tindex, 2);
    }
    // The split also drops the movement-analysis index rows from the database.
    EXPECT_EQ(Count("rmd_fb_idx"), 0);
    // The list row and the stored receiver share an id, so later commands on this row reach the
    // new database record.
    EXPECT_EQ(receivers[2].id, newIndex.id);

    // Row 2 is named as the child to merge; selected is set on it as a user selection would set
    // it.
    receivers[2].selected = true;
    ASSERT_TRUE(MergeReceiverIndexes(receivers, {2}, *db)) << db->GetAllMessages().front();
    ASSERT_EQ(receivers.size(), 3u);
    // Merging deletes the child index from the database and adds its observations back to index 1,
    // renumbered from 0.
    EXPECT_FALSE(Exists(10, 2, 2));
    EXPECT_EQ(Observed(10, 2, 1), Range(0, 11));
    const receiver_struct merged = Stored(10, 2, 1);
    for (std::size_t i = 0; i < merged.fbs.size(); ++i)
        EXPECT_EQ(merged.fbs[i].idx, static_cast<int>(i));
    EXPECT_FALSE(receivers[1].saved);
    EXPECT_TRUE(receivers[1].fbs.empty());
    // 17 stored observations is 3 + 12 + 2: the split and the merge neither lose nor duplicate
    // any.
    EXPECT_EQ(Count("fb"), 17);
    // No box was shown during the whole round trip.
    EXPECT_TRUE(messages.Texts().empty());
}

// A receiver belongs to the first file, in read order, that gives it observations, as a
// fresh read with the same split makes it; its position observations go with it.
TEST_F(IndexManagerTest, EachHalfOfASplitBelongsToTheFirstFileThatGivesItObservations)
{
    // A second source file is registered before any row names it, so rows can be assigned to
    // either file.
    file_attributes_struct first;
    first.type = 2;
    first.path = "/in/a.txt";  // read before /in/obs.txt
    ASSERT_TRUE(db->WriteFileAttribute(first));
    // Fourteen rows: two position rows (E, N), then twelve minutes. Rows 0, 1 and 8 onward come
    // from a.txt, and rows 2 to 7 come from obs.txt.
    std::vector<FB_struct> fbs = {Obs(0, 0, 'E', ObservationStatus::NotUsed), Obs(0, 0, 'N', ObservationStatus::NotUsed)};
    for (FB_struct& fb : Minutes(12))
        fbs.push_back(fb);
    for (std::size_t i = 0; i < fbs.size(); ++i)
        fbs[i].file_id = i < 2 || i >= 8 ? first.id : fileId;
    std::vector<receiver_struct> receivers = {Receiver(10, 2, 1, fbs)};
    // Before the split, the receiver belongs to a.txt.
    receivers[0].file_id = first.id;
    Store(receivers);
    // Counts the receivers with the given index whose file is obs.txt ("its", the fixture's file)
    // or, for any other text, a.txt.
    const auto fileOf = [&](std::int32_t index, const std::string& rows) {
        return Count("receiver where sps_index = " + std::to_string(index) + " and file_id = " +
                     std::to_string(rows == "its" ? fileId : first.id));
    };
    // Counts the stored position rows attributed to the given file.
    const auto positionRowsOf = [&](std::int32_t file) {
        return Count("fb where type in ('E', 'N') and file_id = " + std::to_string(file));
    };

    // Index 1 keeps the position rows and the rows of obs.txt; index 2 the rows of a.txt.
    ASSERT_TRUE(SplitReceiverIndex(receivers, 0, 8, *db)) << db->GetAllMessages().front();
    // Index 1's observations other than its position rows are idx 2 to 7, all from obs.txt. It
    // therefore moves to obs.txt, and its two position rows are reattributed to obs.txt with it.
    EXPECT_EQ(fileOf(1, "its"), 1);
    EXPECT_EQ(positionRowsOf(fileId), 2);
    // Index 2 holds idx 8 to 13, all from a.txt.
    EXPECT_EQ(fileOf(2, "a"), 1);
    EXPECT_EQ(receivers[0].file_id, fileId);
    EXPECT_EQ(receivers[1].file_id, first.id);

    // Once merged, the receiver has rows from both files and a.txt is read first, so the receiver
    // and its position rows return to a.txt.
    ASSERT_TRUE(MergeReceiverIndexes(receivers, {1}, *db)) << db->GetAllMessages().front();
    EXPECT_EQ(fileOf(1, "a"), 1);
    EXPECT_EQ(positionRowsOf(first.id), 2);
    EXPECT_EQ(receivers[0].file_id, first.id);
}

TEST_F(IndexManagerTest, PivotAtEitherEndLeavesOneIndexEmpty)
{
    struct Case {
        int pivot;
        std::vector<double> oldIndex, newIndex;
    };
    // Six observations: pivot 0 gives index 1 none and index 2 all, pivot 6 (the count itself)
    // does the reverse, and pivot 1 leaves index 1 a single value. Any pivot from 0 up to the
    // observation count is therefore accepted.
    const std::vector<Case> cases = {{0, {}, Range(0, 5)}, {6, Range(0, 5), {}}, {1, {0}, Range(1, 5)}};
    for (const Case& c : cases) {
        // Writing the list as a whole drops the indexes of the previous case.
        std::vector<receiver_struct> receivers = {Receiver(20, 1, 1, Minutes(6))};
        Store(receivers);
        // The list holds one row, so row 0 is split and the new index sits at row 1, which is the
        // row the merge below names.
        ASSERT_TRUE(SplitReceiverIndex(receivers, 0, c.pivot, *db)) << c.pivot;
        EXPECT_EQ(Observed(20, 1, 1), c.oldIndex) << c.pivot;
        EXPECT_EQ(Observed(20, 1, 2), c.newIndex) << c.pivot;
        // An index without observations merges back like any other.
        ASSERT_TRUE(MergeReceiverIndexes(receivers, {1}, *db)) << c.pivot;
        EXPECT_EQ(Observed(20, 1, 1), Range(0, 5)) << c.pivot;
    }
}

TEST_F(IndexManagerTest, PivotOutsideTheObservationsIsRefusedAndNothingChanges)
{
    // Twelve observations, so accepted pivots run from 0 to 12; -1 and 13 fall just outside.
    std::vector<receiver_struct> receivers = {Receiver(10, 1, 1, Minutes(12))};
    Store(receivers);
    for (int pivot : {-1, 13}) {
        // Each refusal must leave the list, the stored status and the observations unchanged, with
        // no index 2 written.
        ASSERT_FALSE(SplitReceiverIndex(receivers, 0, pivot, *db));
        ASSERT_EQ(receivers.size(), 1u);
        EXPECT_EQ(receivers[0].status, ReceiverStatus::Solved);
        EXPECT_EQ(Observed(10, 1, 1), Range(0, 11));
        EXPECT_FALSE(Exists(10, 1, 2));
    }
    // One box per refusal. The first starts with the pivot text and a blank line; the second names
    // the accepted range 0 to 12.
    ASSERT_EQ(messages.Texts().size(), 2u);
    EXPECT_EQ(messages.Texts()[0].rfind("Invalid pivot observation: -1\n\n", 0), 0u);
    EXPECT_NE(messages.Texts()[1].find("between 0 and 12"), std::string::npos);
    // PivotFromText turns typed text into a pivot: empty text gives -1, surrounding spaces are
    // allowed, and non-numeric text gives 0.
    EXPECT_EQ(PivotFromText(""), -1);
    EXPECT_EQ(PivotFromText(" 7 "), 7);
    EXPECT_EQ(PivotFromText("x"), 0);
}

TEST_F(IndexManagerTest, SplittingIndexOneRenumbersTheLaterIndexKeepingItsRecords)
{
    // Two indexes at point 1; index 2 holds movement-analysis results that must survive being
    // renumbered.
    std::vector<receiver_struct> receivers = {Receiver(10, 1, 1, Minutes(4)), Receiver(10, 1, 2, Minutes(3))};
    receivers[1].rmd_count = 1;
    receivers[1].rmd.threshold = 2.5;
    receivers[1].rmd.fb_idx.resize(2);
    receivers[1].rmd.fb_idx[1].idx_mid = 2;
    Store(receivers);

    // Splitting index 1 at pivot 2 takes index 2 for the new half, so the old index 2 becomes 3.
    // Its row moves to row 2 and is relabelled.
    ASSERT_TRUE(SplitReceiverIndex(receivers, 0, 2, *db)) << db->GetAllMessages().front();
    ASSERT_EQ(receivers.size(), 3u);
    EXPECT_EQ(receivers[0].sps_index, 1);
    EXPECT_EQ(receivers[1].sps_index, 2);
    EXPECT_EQ(receivers[2].sps_index, 3);
    EXPECT_EQ(receivers[2].label, "R10.00-1.00-3");
    // The renumbered index is also reset for computing, although its observations did not change.
    EXPECT_EQ(receivers[2].status, ReceiverStatus::NotComputed);
    EXPECT_TRUE(receivers[2].compute.solve);

    EXPECT_EQ(Observed(10, 1, 1), Range(0, 1));
    EXPECT_EQ(Observed(10, 1, 2), Range(2, 3));
    // The old index 2 is now index 3 with its own observations and movement results.
    const receiver_struct third = Stored(10, 1, 3);
    ASSERT_EQ(third.fbs.size(), 3u);
    EXPECT_EQ(third.fbs[0].Tindex, 3);
    EXPECT_EQ(third.rmd.threshold, 2.5);
    ASSERT_EQ(third.rmd.fb_idx.size(), 2u);
    EXPECT_EQ(third.rmd.fb_idx[1].idx_mid, 2);
    EXPECT_EQ(receivers[2].id, third.id);
    // Still 4 + 3 stored observations: the renumbering rewrote rows but added none.
    EXPECT_EQ(Count("receiver"), 3);
    EXPECT_EQ(Count("fb"), 7);
}

TEST_F(IndexManagerTest, FailedWriteLeavesReceiversAndObservationsAsTheyWere)
{
    std::vector<receiver_struct> receivers = {Receiver(10, 1, 1, Minutes(4)), Receiver(10, 1, 2, Minutes(3))};
    Store(receivers);
    // The renumbered index cannot be written.
    db->GetDatabase()->Execute(
        "create trigger refuse before insert on receiver when new.sps_index = 3 begin select raise(abort, 'refused'); end");
    // Snapshot to compare the list against once the command has failed.
    const std::vector<receiver_struct> before = receivers;

    // The insert fails after the split has started, so everything it changed in the list and the
    // database must be rolled back. Index 2 keeps its number, index 1 keeps its four values, and
    // db->Errors records the failure.
    EXPECT_FALSE(SplitReceiverIndex(receivers, 0, 2, *db));
    ASSERT_EQ(receivers.size(), 2u);
    EXPECT_EQ(receivers[1].sps_index, 2);
    EXPECT_EQ(receivers[0].status, before[0].status);
    EXPECT_FALSE(db->Errors.empty());
    EXPECT_EQ(Observed(10, 1, 1), Range(0, 3));
    EXPECT_EQ(Observed(10, 1, 2), Range(0, 2));
    EXPECT_FALSE(Exists(10, 1, 3));
    EXPECT_EQ(Count("receiver"), 2);
    EXPECT_EQ(Count("fb"), 7);

    // A receiver the database does not hold cannot be split either.
    std::vector<receiver_struct> unknown = {Receiver(99, 1, 1, {})};
    EXPECT_FALSE(SplitReceiverIndex(unknown, 0, 0, *db));
    EXPECT_EQ(unknown.size(), 1u);
}

TEST_F(IndexManagerTest, SeveralBreaksAreAppliedHighestFirstSoPivotsKeepTheirMeaning)
{
    // Point 1 has twelve observations and point 2 has six.
    std::vector<receiver_struct> receivers = {Receiver(10, 1, 1, Minutes(12)), Receiver(10, 2, 1, Minutes(6))};
    Store(receivers);
    // In any order; the repeated pair is applied once.
    ASSERT_TRUE(SplitReceiverIndexes(receivers, {{0, 3}, {1, 4}, {0, 8}, {0, 3}}, *db))
        << db->GetAllMessages().front();
    // Pivots 8 and 3 give point 1 three indexes and pivot 4 gives point 2 two: five rows, ordered
    // by point and then by index.
    ASSERT_EQ(receivers.size(), 5u);
    const std::vector<std::pair<double, int>> keys = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(receivers[i].num, keys[i].first) << i;
        EXPECT_EQ(receivers[i].sps_index, keys[i].second) << i;
    }
    // Pivots count from the original list. Splitting at 8 first leaves 0 to 7 in index 1, where
    // pivot 3 still marks value 3, giving 0..2, 3..7 and 8..11.
    EXPECT_EQ(Observed(10, 1, 1), Range(0, 2));
    EXPECT_EQ(Observed(10, 1, 2), Range(3, 7));
    EXPECT_EQ(Observed(10, 1, 3), Range(8, 11));
    EXPECT_EQ(Observed(10, 2, 1), Range(0, 3));
    EXPECT_EQ(Observed(10, 2, 2), Range(4, 5));

    // One refused pivot refuses them all.
    const std::vector<receiver_struct> before = receivers;
    // Row 3 is now point 2, index 1, with four observations, so pivot 40 is out of range, and the
    // otherwise valid split of row 0 at 1 is not made either.
    EXPECT_FALSE(SplitReceiverIndexes(receivers, {{0, 1}, {3, 40}}, *db));
    EXPECT_EQ(receivers.size(), before.size());
    EXPECT_EQ(Observed(10, 1, 1), Range(0, 2));
    EXPECT_FALSE(Exists(10, 2, 3));
}

TEST_F(IndexManagerTest, MergeJoinsOnlyAChildWithItsParentAtTheSamePoint)
{
    // Point 2 has indexes 2 and 3; points 1 and 3 each have only index 1.
    std::vector<receiver_struct> receivers = {Receiver(10, 1, 1, Minutes(2)), Receiver(10, 2, 2, Minutes(2)),
                                              Receiver(10, 2, 3, Minutes(3)), Receiver(10, 3, 1, Minutes(1))};
    Store(receivers);
    // Row 0 has no parent, row 1 stands after another point, row 3 is index 1.
    ASSERT_TRUE(MergeReceiverIndexes(receivers, {0, 1, 3}, *db));
    // Nothing is merged, yet the command reports success; its single box names the row that has no
    // parent.
    EXPECT_EQ(receivers.size(), 4u);
    EXPECT_EQ(Count("receiver"), 4);
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_NE(messages.Texts()[0].find("R10.00-2.00-2"), std::string::npos);

    // Index 3 into index 2, the later index gone; read back in time order (minutes 0, 0, 1,
    // 1, 2), as every receiver's observations are.
    ASSERT_TRUE(MergeReceiverIndexes(receivers, {2}, *db));
    ASSERT_EQ(receivers.size(), 3u);
    EXPECT_EQ(receivers[1].sps_index, 2);
    // Minutes(2) gives 0, 1 and Minutes(3) gives 0, 1, 2; once merged, they read back interleaved
    // by time.
    EXPECT_EQ(Observed(10, 2, 2), (std::vector<double>{0, 0, 1, 1, 2}));
    EXPECT_FALSE(Exists(10, 2, 3));
    for (const FB_struct& fb : Stored(10, 2, 2).fbs)
        EXPECT_EQ(fb.Tindex, 2);
}

TEST_F(IndexManagerTest, SettingAnIndexRewritesTheReceiverUnderItsNewKey)
{
    // Point 1 has indexes 1 and 2; point 2 has index 1.
    std::vector<receiver_struct> receivers = {Receiver(10, 1, 1, Minutes(2)), Receiver(10, 1, 2, Minutes(3)),
                                              Receiver(10, 2, 1, Minutes(1))};
    // Only row 0 gets a computed label, so the checks below can tell which label the command
    // rewrites.
    receivers[0].label = "R10.00-1.00-1";
    Store(receivers);

    // The text 5 is parsed, then row 0 is rewritten as index 5 and the record under index 1 is
    // deleted. The list is sorted again, so the two rows swap places.
    ASSERT_TRUE(SetReceiverIndexFromText(receivers, {0}, true, "5", *db)) << db->GetAllMessages().front();
    // Sorted again: index 2 before index 5.
    EXPECT_EQ(receivers[0].sps_index, 2);
    EXPECT_EQ(receivers[1].sps_index, 5);
    EXPECT_EQ(receivers[1].label, "R10.00-1.00-5");
    // The row still at index 2 keeps the label it was stored with; only the moved row is
    // relabelled.
    EXPECT_EQ(receivers[0].label, "T1-2");
    EXPECT_FALSE(Exists(10, 1, 1));
    const receiver_struct moved = Stored(10, 1, 5);
    ASSERT_EQ(moved.fbs.size(), 2u);
    EXPECT_EQ(moved.fbs[1].Tindex, 5);
    // The moved receiver keeps its id, so the rewrite is the same record under a new key.
    EXPECT_EQ(moved.id, receivers[1].id);
    // Counts are unchanged: 3 receivers and 2 + 3 + 1 observations.
    EXPECT_EQ(Count("receiver"), 3);
    EXPECT_EQ(Count("fb"), 6);
    EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(IndexManagerTest, SetIndexRefusalsChangeNothing)
{
    std::vector<receiver_struct> receivers = {Receiver(10, 1, 1, Minutes(2)), Receiver(10, 1, 2, Minutes(3)),
                                              Receiver(10, 2, 1, Minutes(1))};
    Store(receivers);
    struct Case {
        std::vector<int> rows;
        bool accepted;
        std::string text;
        std::string message;
    };
    // Refusals in order: empty text; a command not accepted (the box still names the text); text
    // that is not a whole number; a negative number; 36, past the highest index; an index already
    // taken at the same line and point; and two rows given one index at once, which would collide
    // with each other.
    const std::vector<Case> cases = {
        {{0}, true, "", "Invalid index number: "},
        {{0}, false, "3", "Invalid index number: 3"},
        {{0}, true, "abc", "Invalid index number: abc"},
        {{0}, true, "2.5", "Invalid index number: 2.5"},
        {{0}, true, "-1", "Invalid index number: -1"},
        {{0}, true, "36", "Invalid index number: 36"},
        {{0}, true, "2", "Index 2 is already used at this line and point:\n\nR10.00-1.00-2"},
        {{0, 1}, true, "7", "Index 7 is already used at this line and point:\n\nR10.00-1.00-7"},
    };
    // Every case runs on the same list, so after each refusal row 0 must still be index 1 and row
    // 1 index 2.
    for (const Case& c : cases) {
        EXPECT_FALSE(SetReceiverIndexFromText(receivers, c.rows, c.accepted, c.text, *db)) << c.text;
        ASSERT_FALSE(messages.Texts().empty());
        EXPECT_EQ(messages.Texts().back(), c.message);
        EXPECT_EQ(receivers[0].sps_index, 1);
        EXPECT_EQ(receivers[1].sps_index, 2);
    }
    EXPECT_TRUE(Exists(10, 1, 1));
    EXPECT_TRUE(Exists(10, 1, 2));
    EXPECT_EQ(Count("receiver"), 3);
    // Index 0 and 35 are indexes; another point may hold the index already.
    std::int32_t index = -1;
    // 35 is the highest index the parser accepts.
    EXPECT_TRUE(ParseReceiverIndexText(true, "35", index));
    EXPECT_EQ(index, 35);
    ASSERT_TRUE(SetReceiverIndex(receivers, {2}, 0, *db));
    EXPECT_TRUE(Exists(10, 2, 0));
}

TEST_F(IndexManagerTest, DeletingTransponderRemovesThemFromTheListOnly)
{
    // Four receivers with no observations.
    std::vector<receiver_struct> receivers = {Receiver(10, 1, 1, {}), Receiver(10, 2, 1, {}), Receiver(10, 3, 1, {}),
                                              Receiver(10, 4, 1, {})};
    Store(receivers);
    // Rows 1 and 3 are removed: the repeated 1 is removed once, and 7, past the end, is ignored.
    // The database still holds all four.
    DeleteReceivers(receivers, {1, 3, 7, 1});
    ASSERT_EQ(receivers.size(), 2u);
    EXPECT_EQ(receivers[0].num, 1);
    EXPECT_EQ(receivers[1].num, 3);
    EXPECT_EQ(Count("receiver"), 4);
}

// A point takes as many indexes as an SPS record can name (1 to 9, A to Z) and no more:
// a further split is refused whole, by Add Index as by any split.
TEST_F(IndexManagerTest, NoSplitPastTheLastIndexAnSpsRecordHolds)
{
    // Forty observations, enough for 35 indexes of at least one observation each.
    std::vector<receiver_struct> receivers = {Receiver(10, 1, 1, Minutes(40))};
    Store(receivers);
    std::vector<int_pair_struct> splits;
    // Pivots 1 to 34 on row 0 make 35 indexes: indexes 1 to 34 hold one value each and index 35
    // holds 34 to 39.
    for (std::int32_t pivot = 1; pivot < 35; ++pivot)
        splits.emplace_back(0, pivot);
    ASSERT_TRUE(SplitReceiverIndexes(receivers, splits, *db));
    ASSERT_EQ(receivers.size(), 35u);
    EXPECT_EQ(receivers.back().sps_index, 35);
    EXPECT_EQ(Observed(10, 1, 35), Range(34, 39));
    EXPECT_TRUE(messages.Texts().empty());

    const std::function<bool()> more[] = {
        [&] { return SplitReceiverIndex(receivers, 34, 2, *db); },
        [&] { return AddIndexToSelection(receivers, {34}, true, "2", *db); },
        [&] { return SplitReceiverIndexes(receivers, {{0, 0}, {34, 3}}, *db); },
    };
    for (const auto& split : more) {
        messages.ScriptAnswers({});
        const std::size_t before = messages.Texts().size();
        EXPECT_FALSE(split());
        EXPECT_EQ(receivers.size(), 35u);
        EXPECT_EQ(Observed(10, 1, 35), Range(34, 39));
        // Exactly one box per attempt, naming the receiver and saying that nothing was added.
        ASSERT_EQ(messages.Texts().size(), before + 1);
        EXPECT_EQ(messages.Texts().back(),
                  "R10.00-1.00-35 cannot take another index: an SPS record holds at most 35 indexes at a line and "
                  "point (1 to 9, then A to Z).\n\nNo index was added.");
    }
}

// Add Index takes a whole number that leaves each index at least one observation.
TEST_F(IndexManagerTest, AddIndexOnlyWithinTheReceiversObservations)
{
    // Point 1 has four observations, idx 0 to 3; point 2 has one.
    std::vector<receiver_struct> receivers = {Receiver(10, 1, 1, Minutes(4)), Receiver(10, 2, 1, Minutes(1))};
    Store(receivers);
    const std::string field = " is not a value for First obs index for new transponders.\n\n";
    // Refused inputs: 0 and 4 would leave one index empty, and -1, text, a fraction, an exponent
    // and a blank are not accepted as whole numbers. The box quotes the typed text trimmed, so the
    // blank one shows as empty quotes.
    for (const char* typed : {"0", "4", "-1", "abc", "2.5", "1e1", " "}) {
        SCOPED_TRACE(typed);
        EXPECT_FALSE(AddIndexToSelection(receivers, {0}, true, typed, *db));
        ASSERT_FALSE(messages.Texts().empty());
        EXPECT_EQ(messages.Texts().back(), "\"" + Utils::TrimText(typed) + "\"" + field +
                                               "Enter a whole number from 1 to 3.\n\nThe observations of R10.00-1.00-1 "
                                               "run from idx 0 to idx 3: each index keeps at least one of them.");
        EXPECT_EQ(receivers.size(), 2u);
        EXPECT_EQ(Observed(10, 1, 1), Range(0, 3));
    }
    // A single observation cannot be split at any pivot, so the box says so instead of naming a
    // range.
    EXPECT_FALSE(AddIndexToSelection(receivers, {1}, true, "1", *db));
    EXPECT_EQ(messages.Texts().back(), "R10.00-2.00-1 has 1 observation(s): it cannot be split into two indexes");
    // Pivot 3 puts idx 3 alone in the new index 2.
    ASSERT_TRUE(AddIndexToSelection(receivers, {0}, true, "3", *db));
    EXPECT_EQ(Observed(10, 1, 1), Range(0, 2));
    EXPECT_EQ(Observed(10, 1, 2), Range(3, 3));
}

// The position rows (eastings and northings) stand first in a receiver's list and solve
// nothing alone: a pivot that leaves either index with none but them is refused by the
// receiver's name, the range naming the idx of its first and last observations.
TEST_F(IndexManagerTest, AddIndexLeavesEachIndexAnObservationOtherThanPositionRows)
{
    // idx 0 and 1 the position rows, 2 to 6 observations, 7 a position row again.
    std::vector<FB_struct> fbs{Obs(199, 0.0, 'E'), Obs(199, 1.0, 'N')};
    // Minutes(5) adds five observations at idx 2 to 6.
    for (const FB_struct& fb : Minutes(5))
        fbs.push_back(fb);
    // A position row at the end (idx 7), so a pivot of 7 would leave index 2 with only a position
    // row.
    fbs.push_back(Obs(201, 0.0, 'E'));
    // Accepted pivots run from 3 (index 1 keeps idx 2) to 6 (index 2 keeps idx 6); 1, 2 and 7 are
    // refused.
    const std::string range = "\n\nEnter a whole number from 3 to 6.\n\nThe observations of R10.00-1.00-1 other than "
                              "its position rows run from idx 2 to idx 6: each index keeps at least one of them.";
    const struct {
        const char* typed;
        std::string refusal;  // empty: split there
    } cases[] = {
        {"1", "\"1\" is not a value for First obs index for new transponders." + range},
        {"2", "\"2\" is not a value for First obs index for new transponders." + range},
        {"7", "\"7\" is not a value for First obs index for new transponders." + range},
        {"3", ""},
        {"6", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case stores a fresh receiver so that a refusal or a split in one case does not
        // carry into the next.
        std::vector<receiver_struct> receivers = {Receiver(10, 1, 1, fbs)};
        Store(receivers);
        // Clears boxes from earlier cases, so the check sees only this command's boxes.
        messages.Clear();
        bool askAgain = false;
        // askAgain reports whether the refusal is one the user may correct by typing another
        // number.
        const bool split = AddReceiverIndex(receivers, 0, c.typed, *db, &askAgain);
        if (c.refusal.empty()) {
            EXPECT_TRUE(split);
            EXPECT_TRUE(messages.Texts().empty());
            const int pivot = std::stoi(c.typed);
            EXPECT_EQ(Observed(10, 1, 1), Range(0, pivot - 1));
            EXPECT_EQ(Observed(10, 1, 2), Range(pivot, 7));
            // Removes the new index from the database before the next case.
            ASSERT_TRUE(db->DeleteReceiver(Stored(10, 1, 2)));
        } else {
            EXPECT_FALSE(split);
            EXPECT_TRUE(askAgain);
            EXPECT_EQ(messages.Texts(), std::vector<std::string>{c.refusal});
            EXPECT_EQ(receivers.size(), 1u);
            EXPECT_EQ(Observed(10, 1, 1), Range(0, 7));
            EXPECT_FALSE(Exists(10, 1, 2));
        }
    }
    // One observation besides the position rows: nothing to split, and no number to ask for.
    std::vector<receiver_struct> receivers = {
        Receiver(10, 2, 1, {Obs(199, 0.0, 'E'), Obs(199, 1.0, 'N'), Obs(200, 0.0)})};
    Store(receivers);
    messages.Clear();
    // Set to true so the check proves the command clears it.
    bool askAgain = true;
    EXPECT_FALSE(AddReceiverIndex(receivers, 0, "2", *db, &askAgain));
    EXPECT_FALSE(askAgain);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"R10.00-2.00-1 has 1 observation(s) other than position "
                                                         "rows: it cannot be split into two indexes"});
}

TEST_F(IndexManagerTest, PopupCommandsAskFirstAndActOnTheSelection)
{
    std::vector<receiver_struct> receivers = {Receiver(10, 1, 1, Minutes(4)), Receiver(10, 1, 2, Minutes(2)),
                                              Receiver(10, 2, 1, Minutes(1))};
    Store(receivers);

    // Two rows are selected, so the command is refused with a box: it works on one receiver only.
    EXPECT_FALSE(AddIndexToSelection(receivers, {0, 2}, true, "1", *db));
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"This action can only be performed on a single transponders"}));
    // An empty selection and a command not accepted are refused without a box: the count stays at
    // one until the empty answer below.
    EXPECT_FALSE(AddIndexToSelection(receivers, {}, true, "1", *db));
    EXPECT_FALSE(AddIndexToSelection(receivers, {0}, false, "1", *db));
    EXPECT_EQ(receivers.size(), 3u);
    // An empty answer is no observation, which is refused.
    EXPECT_FALSE(AddIndexToSelection(receivers, {0}, true, "", *db));
    EXPECT_EQ(messages.Texts().size(), 2u);
    // The leading space is trimmed. Pivot 3 splits index 1 (0..3) into index 1 with 0..2 and a new
    // index 2 holding 3, and the former index 2 becomes index 3.
    ASSERT_TRUE(AddIndexToSelection(receivers, {0}, true, " 3", *db));
    EXPECT_EQ(receivers.size(), 4u);
    EXPECT_EQ(Observed(10, 1, 2), Range(3, 3));
    EXPECT_EQ(Observed(10, 1, 3), Range(0, 1));

    // The first merge question is cancelled and the second is confirmed.
    messages.ScriptAnswers({App::IDCANCEL, App::IDOK});
    EXPECT_FALSE(MergeSelectionWithParents(receivers, {1}, *db));
    EXPECT_EQ(receivers.size(), 4u);
    // Row 1 is index 2, merged back into index 1 to give 0..3 again; the row of index 3 remains.
    ASSERT_TRUE(MergeSelectionWithParents(receivers, {1}, *db));
    EXPECT_EQ(receivers.size(), 3u);
    EXPECT_EQ(Observed(10, 1, 1), Range(0, 3));
    EXPECT_EQ(messages.Messages().back().buttons, App::MB_OKCANCEL);
    EXPECT_EQ(messages.Texts().back(), "Merge selected transponders with parent?");

    // No, and Escape on the question (IDCANCEL), delete nothing.
    messages.ScriptAnswers({App::IDNO, App::IDCANCEL, App::IDYES});
    // Rows 0 and 2 are point 1, index 1 and point 2, index 1; only the third answer, Yes, lets the
    // deletion reach the database.
    EXPECT_FALSE(DeleteSelectedTransponders(receivers, {0, 2}, *db));
    EXPECT_EQ(receivers.size(), 3u);
    EXPECT_FALSE(DeleteSelectedTransponders(receivers, {0, 2}, *db));
    EXPECT_EQ(receivers.size(), 3u);
    EXPECT_EQ(Count("receiver"), 3);
    ASSERT_TRUE(DeleteSelectedTransponders(receivers, {0, 2}, *db));
    ASSERT_EQ(receivers.size(), 1u);
    EXPECT_EQ(Count("receiver"), 1);
    // The survivor is index 3 at point 1: the merge above did not renumber it.
    EXPECT_EQ(receivers[0].sps_index, 3);
    EXPECT_EQ(messages.Texts().back(), "Selected transponders will be permanetly deleted\n\nConfirm deletion?");
    EXPECT_EQ(messages.Messages().back().buttons, App::MB_YESNO);
    EXPECT_EQ(messages.CursorDepth(), 0);
}

// Every box an index command shows, refusal, failure or question, comes while no
// transaction is open: the person may take their time, and the database stays free.
TEST_F(IndexManagerTest, NoBoxIsShownInsideATransaction)
{
    // Records, beside each box, how deep the command's connection stood in transactions.
    class DepthRecording : public TestSupport::ScopedRecordingMessageService {
    public:
        // Keeps a reference to the command's DBManager so that each box can read the live
        // transaction depth.
        explicit DepthRecording(DBManager& db) : db_(db) {}
        int ShowMessage(App::MessageKind kind, const std::string& text, int buttons) override
        {
            // The depth is read before the box is passed on, so it reflects the moment the box
            // appears.
            depths.push_back(db_.GetDatabase()->GetConnection()->TransactionDepth());
            return ScopedRecordingMessageService::ShowMessage(kind, text, buttons);
        }
        std::vector<int> depths;

    private:
        DBManager& db_;
    };
    struct Case {
        const char* name;
        std::function<bool(std::vector<receiver_struct>&, DBManager&)> command;
        const char* box;  // the start of the box the command shows
    };
    // One case per kind of box: refused pivots, one refusal among several splits, a merge of an
    // index with no parent, an out-of-range index, and the two confirmation questions.
    const Case cases[] = {
        {"a pivot above the observations", [](auto& rs, DBManager& db) { return SplitReceiverIndex(rs, 1, 40, db); },
         "Invalid pivot observation: 40"},
        {"a pivot below 0", [](auto& rs, DBManager& db) { return SplitReceiverIndex(rs, 0, -1, db); },
         "Invalid pivot observation: -1"},
        {"one refused split of several",
         [](auto& rs, DBManager& db) { return SplitReceiverIndexes(rs, {{0, 1}, {1, 2}, {2, 9}}, db); },
         "Invalid pivot observation: 9"},
        {"a merge without a parent",
         [](auto& rs, DBManager& db) {
             // Row 2 is point 3; giving it index 2 with no index 1 at that point leaves the merge
             // without a parent. The loop discards the result and checks only the box and the
             // data.
             rs[2].sps_index = 2;
             return MergeReceiverIndexes(rs, {2}, db) && false;
         },
         "Not merged"},
        {"an index out of range", [](auto& rs, DBManager& db) { return SetReceiverIndex(rs, {0}, 40, db); },
         "Invalid index number: 40"},
        {"the merge question", [](auto& rs, DBManager& db) { return MergeSelectionWithParents(rs, {1}, db); },
         "Merge selected transponders with parent?"},
        {"the deletion question", [](auto& rs, DBManager& db) { return DeleteSelectedTransponders(rs, {0}, db); },
         "Selected transponders will be permanetly deleted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the stored receivers so every case starts from the same three.
        db->GetDatabase()->GetConnection()->Execute("delete from receiver");
        std::vector<receiver_struct> receivers = {Receiver(10, 1, 1, Minutes(3)), Receiver(10, 2, 1, Minutes(4)),
                                                  Receiver(10, 3, 1, Minutes(5))};
        Store(receivers);
        DepthRecording boxes(*db);
        // The questions are declined: what they guard does not happen either.
        boxes.ScriptAnswers({App::IDCANCEL, App::IDNO});
        // Observation count before the command, to check afterwards that it did not change.
        const int rows = Count("fb");
        c.command(receivers, *db);
        ASSERT_FALSE(boxes.Texts().empty());
        EXPECT_EQ(boxes.Texts().front().rfind(c.box, 0), 0u) << boxes.Texts().front();
        // Every recorded depth must be 0, not merely the first.
        EXPECT_EQ(boxes.depths, std::vector<int>(boxes.depths.size(), 0));
        EXPECT_EQ(Count("receiver"), 3);
        EXPECT_EQ(Count("fb"), rows);
        // No transaction is left open once the command returns.
        EXPECT_EQ(db->GetDatabase()->GetConnection()->TransactionDepth(), 0);
    }
}

// A stop asked for between splits undoes every split of the command.
TEST_F(IndexManagerTest, AStopBetweenSplitsLeavesEveryReceiverAsItWas)
{
    std::vector<receiver_struct> receivers = {Receiver(10, 1, 1, Minutes(6)), Receiver(10, 2, 1, Minutes(6))};
    Store(receivers);
    const std::vector<receiver_struct> before = receivers;
    std::vector<std::int64_t> reported;
    // The progress callback is called before each split with the count done and the total. It
    // returns false at 1, stopping before the second split.
    EXPECT_FALSE(SplitReceiverIndexes(receivers, {{0, 2}, {1, 3}}, *db, [&](std::int64_t done, std::int64_t total) {
        EXPECT_EQ(total, 2);
        reported.push_back(done);
        return done < 1;
    }));
    // The reports are 0 then 1: the first split ran, and its changes must be undone along with
    // everything else.
    EXPECT_EQ(reported, (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(receivers.size(), before.size());
    EXPECT_EQ(Count("receiver"), 2);
    EXPECT_EQ(Observed(10, 1, 1), Range(0, 5));
    EXPECT_EQ(Observed(10, 2, 1), Range(0, 5));
    // A stop asked for by the callback shows no box.
    EXPECT_TRUE(messages.Texts().empty());
}

}  // namespace

// An index command that changes the stored receivers marks the SPS files outdated in its
// own transaction; one refused or rolled back leaves them as they were.
TEST_F(IndexManagerTest, AnIndexChangeMarksTheSpsOutputOutdatedWithItsCommit)
{
    struct Case {
        const char* name;
        std::function<bool(std::vector<receiver_struct>&)> command;
        bool ok;
        bool outdated;
    };
    // Cases: a valid split; a pivot past twelve observations; a split whose insert of index 2 is
    // refused by a trigger; two splits in one batch with an empty progress callback; and a deleted
    // transponder row.
    const std::vector<Case> cases = {
        {"split", [&](std::vector<receiver_struct>& r) { return SplitReceiverIndex(r, 0, 5, *db); }, true, true},
        {"split refused", [&](std::vector<receiver_struct>& r) { return SplitReceiverIndex(r, 0, 13, *db); }, false,
         false},
        {"split that fails to write",
         [&](std::vector<receiver_struct>& r) {
             // The trigger is dropped after the command, so later cases can write index 2.
             db->GetDatabase()->Execute("create trigger refuse before insert on receiver when new.sps_index = 2 "
                                        "begin select raise(abort, 'refused'); end");
             const bool ok = SplitReceiverIndex(r, 0, 5, *db);
             db->GetDatabase()->Execute("drop trigger refuse");
             return ok;
         },
         false, false},
        {"several splits of a movement analysis",
         [&](std::vector<receiver_struct>& r) { return SplitReceiverIndexes(r, {{0, 4}, {0, 8}}, *db, {}); }, true,
         true},
        {"transponder deleted", [&](std::vector<receiver_struct>& r) { return DeleteTransponderRows(r, {0}, *db); },
         true, true},
    };
    // Each case uses the next line number, so its receiver does not meet earlier cases' rows.
    double line = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<receiver_struct> receivers = {Receiver(++line, 1, 1, Minutes(12))};
        Store(receivers);
        // The SPS output is marked written first, so an outdated flag afterwards can only come
        // from the command.
        ASSERT_TRUE(db->MarkSpsOutputWritten());
        EXPECT_EQ(c.command(receivers), c.ok);
        // A second DBManager opened with the same parameters reads the flag afresh, rather than
        // through db.
        DBManager other(parms);
        bool outdated = false;
        ASSERT_TRUE(other.ReadSpsOutputOutdated(outdated));
        EXPECT_EQ(outdated, c.outdated);
    }
}

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "database/Dbmanager.h"
#include "database/Rereadrows.h"
#include "database/Mapcounts.h"
#include "database/Tessordbdao.h"
#include "framework/db/Sqlitewrapper.h"
#include "framework/utils/Stringutils.h"
#include "support/Testutils.h"

namespace {

file_attributes_struct MakeFile(const std::string& path, int type)
{
    file_attributes_struct f;
    f.type = type;
    f.path = path;
    f.size = 10;
    f.date_time = 45000.5;
    return f;
}

FB_struct MakeObservation(int fileId, int day, char type, ObservationStatus status, bool rangeGated = false)
{
    FB_struct fb;
    fb.file_id = fileId;
    fb.day = day;
    fb.time = 0.5;
    fb.observed = 1000.0 + day;
    fb.type = type;
    fb.status = status;
    fb.range_gated = rangeGated;
    return fb;
}

// What the stored rows hold by receiver, counted here one row at a time by the map's rule.
std::map<std::int32_t, map_obs_counts_struct> CountedFromRows(DBManager& m)
{
    std::map<std::int32_t, map_obs_counts_struct> counts;
    auto rows = m.GetDatabase()->GetConnection()->Query("select receiver_id, status, range_gated from fb");
    if (rows) {
        do {
            map_obs_counts_struct& c = counts.try_emplace(rows->GetInt(0), map_obs_counts_struct{0, 0}).first->second;
            switch (MapCountClassOf(static_cast<ObservationStatus>(rows->GetInt(1)), rows->GetInt(2) != 0)) {
            case MapCountClass::Good: ++c.good; break;
            case MapCountClass::Bad: ++c.bad; break;
            case MapCountClass::None: break;
            }
        } while (rows->Next());
    }
    return counts;
}

// The kept counts of every stored receiver against the rows.
void ExpectCountsOfRows(DBManager& m, const std::string& step)
{
    std::vector<receiver_struct> receivers;
    ASSERT_TRUE(m.ReadReceivers(receivers, false, false)) << step;
    ASSERT_TRUE(m.ReadMapObservationCounts(receivers)) << step;
    const std::map<std::int32_t, map_obs_counts_struct> rows = CountedFromRows(m);
    for (const receiver_struct& r : receivers) {
        const auto at = rows.find(r.id);
        const map_obs_counts_struct expected = at == rows.end() ? map_obs_counts_struct{0, 0} : at->second;
        EXPECT_EQ(r.map_counts.good, expected.good) << step << ", receiver " << r.id;
        EXPECT_EQ(r.map_counts.bad, expected.bad) << step << ", receiver " << r.id;
    }
    // No count is kept of a receiver that is gone.
    EXPECT_EQ(m.GetDatabase()->GetConnection()->ExecuteScalar(
                  "select count(*) from map_count where receiver_id not in (select id from receiver)"),
              0)
        << step;
}

class MapCountsTest : public ::testing::Test {
protected:
    TestSupport::TempDir dir;
    tessor_parms_struct parms;
    file_attributes_struct rxFile, obsFile, otherFile;

    void SetUp() override
    {
        parms.Db_Folder = (dir / "db").string();
        parms.Project_Name = "counts";
        parms.Start_Year = 2023;
        DBManager m(parms);
        ASSERT_FALSE(m.HasErrors());
        std::vector<file_attributes_struct> files = {MakeFile("/in/rx.sps", 1), MakeFile("/in/a.txt", 2),
                                                     MakeFile("/in/b.txt", 2)};
        ASSERT_TRUE(m.WriteFileAttributes(files));
        rxFile = files[0];
        obsFile = files[1];
        otherFile = files[2];
    }

    receiver_struct Stored(DBManager& m, double point, const std::vector<FB_struct>& observations)
    {
        receiver_struct r;
        r.file_id = rxFile.id;
        r.linenum = 10;
        r.num = point;
        r.sps_index = 1;
        r.label = "R" + std::to_string(static_cast<int>(point));
        EXPECT_TRUE(m.WriteReceiver(r, false, false));
        r.fbs = observations;
        EXPECT_TRUE(RereadRows(m).AddFBs(r));
        return r;
    }
};

// Every way rows are written keeps the counts beside the receivers equal to the rows: a
// first read, a run's results (statuses, gates), a receiver written whole, a list's write,
// a file's removal, a receiver's removal.
TEST_F(MapCountsTest, EveryWriteOfTheRowsKeepsTheirCounts)
{
    DBManager m(parms);
    using S = ObservationStatus;
    // As read: no status the map counts.
    receiver_struct a = Stored(m, 1, {MakeObservation(obsFile.id, 1, 'T', S::Default),
                                      MakeObservation(obsFile.id, 2, 'T', S::Default),
                                      MakeObservation(obsFile.id, 3, 'E', S::Default),
                                      MakeObservation(obsFile.id, 4, 'N', S::Default)});
    receiver_struct b = Stored(m, 2, {MakeObservation(otherFile.id, 1, 'L', S::Good),
                                      MakeObservation(otherFile.id, 2, 'L', S::AutoRej),
                                      MakeObservation(obsFile.id, 3, 'L', S::Reject)});
    ExpectCountsOfRows(m, "first read");
    std::vector<receiver_struct> read;
    ASSERT_TRUE(m.ReadReceivers(read, false, false));
    ASSERT_TRUE(m.ReadMapObservationCounts(read));
    EXPECT_EQ(read.front().id == a.id ? read.front().map_counts : read.back().map_counts,
              (map_obs_counts_struct{0, 0}));

    // A run's results: used, reweighted, rejected, gated, and the E and N of a constrained
    // receiver.
    ASSERT_TRUE(m.ReadFBs(a));
    ASSERT_EQ(a.fbs.size(), 4u);
    a.fbs[0].status = S::Good;
    a.fbs[1].status = S::Good;
    a.fbs[1].range_gated = true;
    a.fbs[2].status = S::AutoWt;
    a.fbs[3].status = S::AutoRej;
    ASSERT_TRUE(m.WriteReceiverResults(a)) << Utils::JoinLines(m.Errors);
    ExpectCountsOfRows(m, "run");
    EXPECT_EQ(MapObservationCounts(a), (map_obs_counts_struct{2, 1}));

    // Solved again: every count moves.
    for (FB_struct& fb : a.fbs) {
        fb.status = S::Good;
        fb.range_gated = false;
    }
    ASSERT_TRUE(m.WriteReceiverResults(a));
    ExpectCountsOfRows(m, "second run");

    // A run's group of results holds the triggers off: each write sets its receiver's
    // counts, rows made in memory (written whole) too; after it the triggers count again.
    {
        DBManager::ScopedTransaction group(m, DBManager::ScopedTransaction::Writes::Results);
        ASSERT_TRUE(group.IsOpen());
        a.fbs[0].status = S::AutoRej;
        a.fbs[1].range_gated = true;
        ASSERT_TRUE(m.WriteReceiverResults(a)) << Utils::JoinLines(m.Errors);
        receiver_struct made = a;
        made.fbs.push_back(MakeObservation(obsFile.id, 5, 'T', S::Good));
        made.fbs.back().id = 0;
        ASSERT_TRUE(m.WriteReceiverResults(made)) << Utils::JoinLines(m.Errors);
        ASSERT_TRUE(group.Commit());
        a = made;
    }
    ExpectCountsOfRows(m, "group of results");
    ASSERT_TRUE(m.ReadFBs(a));
    a.fbs[0].status = S::Good;
    a.fbs[2].status = S::AutoRej;
    ASSERT_TRUE(m.WriteReceiverFull(a));
    ExpectCountsOfRows(m, "written whole after a group of results");

    // Written whole (the observation list's write), with one fewer row.
    ASSERT_TRUE(m.ReadFBs(b));
    b.fbs.pop_back();
    b.fbs[0].status = S::Reject;
    ASSERT_TRUE(m.WriteReceiverFull(b));
    ExpectCountsOfRows(m, "written whole");

    // A file's rows removed, in steps and whole.
    ASSERT_TRUE(m.DeleteFileObservationsInSteps(otherFile.id, true, 1));
    ExpectCountsOfRows(m, "file removed in steps");
    ASSERT_TRUE(m.DeleteFileRecords(obsFile));
    ExpectCountsOfRows(m, "file removed");

    // A receiver removed with its rows.
    receiver_struct c = Stored(m, 3, {MakeObservation(otherFile.id, 1, 'T', S::Good)});
    ExpectCountsOfRows(m, "added again");
    ASSERT_TRUE(m.DeleteReceiverById(c.id));
    ExpectCountsOfRows(m, "receiver removed");
}

// A re-read writes new rows over the rows that go: the counts move from what those rows
// were to what the new ones are, whether a few rows are written over (the triggers count
// them) or many (the writer counts them, the triggers held off), and the triggers count
// the next write again.
TEST_F(MapCountsTest, RowsWrittenOverMoveTheirCounts)
{
    using S = ObservationStatus;
    const S was[] = {S::Good, S::AutoRej, S::Good, S::Reject, S::Default, S::AutoWt};
    const S becomes[] = {S::Default, S::Good, S::AutoRej, S::Reject, S::AutoWt};
    DBManager m(parms);
    for (const int rows : {5, 200}) {
        const std::string step = std::to_string(rows) + " rows";
        std::vector<FB_struct> old;
        for (int k = 0; k < rows; ++k)
            old.push_back(MakeObservation(obsFile.id, k + 1, 'T', was[k % 6], k % 6 == 2));
        receiver_struct r = Stored(m, rows, old);
        ExpectCountsOfRows(m, step + ", stored");
        std::vector<OverRow> over;
        ASSERT_TRUE(RereadRows(m).ReceiverFileRows(r.id, obsFile.id, std::numeric_limits<std::int32_t>::max(), over));
        ASSERT_EQ(over.size(), static_cast<std::size_t>(rows));
        // One more new row than places: it is added.
        r.fbs.clear();
        for (int k = 0; k <= rows; ++k)
            r.fbs.push_back(MakeObservation(obsFile.id, 400 + k, 'T', becomes[k % 5], k % 5 == 1));
        std::size_t taken = 0;
        ASSERT_TRUE(RereadRows(m).AddFBs(r, over, taken)) << Utils::JoinLines(m.Errors);
        EXPECT_EQ(taken, over.size()) << step;
        EXPECT_EQ(r.fbs.front().id, over.front().id) << step;
        ExpectCountsOfRows(m, step + ", written over");
        ASSERT_TRUE(m.ReadFBs(r));
        for (FB_struct& fb : r.fbs)
            fb.status = fb.status == S::Good ? S::AutoRej : S::Good;
        ASSERT_TRUE(m.WriteReceiverResults(r));
        ExpectCountsOfRows(m, step + ", a run after");
    }
}

// A row written over holds what the same row added would hold, column by column, where the
// rows share values, change them and take them back (a number, a zero's sign, a text that is
// no number, a status): the writer keeps a value bound from the row before only where it is
// the same. So with a few rows written over and with many.
TEST_F(MapCountsTest, RowsWrittenOverHoldWhatTheSameRowsAddedHold)
{
    using S = ObservationStatus;
    DBManager m(parms);
    DB::SQLite& connection = *m.GetDatabase()->GetConnection();
    for (const int rows : {7, 130}) {
        const std::string step = std::to_string(rows) + " rows";
        std::vector<FB_struct> old;
        for (int k = 0; k < rows; ++k)
            old.push_back(MakeObservation(obsFile.id, 1, 'T', S::Good));
        receiver_struct over = Stored(m, 1000 + rows, old);
        std::vector<FB_struct> fresh;
        for (int k = 0; k < rows; ++k) {
            FB_struct fb = MakeObservation(obsFile.id, 1 + k / 4, k % 5 == 4 ? 'R' : 'T',
                                           k % 3 == 1 ? S::Reject : S::Default, k % 7 == 3);
            fb.time = k % 4 == 1 ? -0.0 : (k % 4 == 2 ? 0.0 : 0.25);
            fb.observed = k % 3 == 0 ? 1.5 : 2.5;
            fb.s_line_name = "5007.00";
            if (k % 6 >= 4)
                fb.s_id_name = "A" + std::to_string(k);
            else
                fb.s_id_name.SetNumber(1000 + k / 2);
            fb.depth = k % 2 == 0 ? 12.0 : 12.5;
            fresh.push_back(fb);
        }
        std::vector<OverRow> places;
        ASSERT_TRUE(
            RereadRows(m).ReceiverFileRows(over.id, obsFile.id, std::numeric_limits<std::int32_t>::max(), places));
        over.fbs = fresh;
        std::size_t taken = 0;
        ASSERT_TRUE(RereadRows(m).AddFBs(over, places, taken)) << Utils::JoinLines(m.Errors);
        ASSERT_EQ(taken, places.size()) << step;
        const receiver_struct added = Stored(m, 2000 + rows, fresh);
        for (const DB::ColumnDef<FB_struct>& column : DB::FBDao::Columns()) {
            if (column.name == "receiver_id")
                continue;
            const std::string sql = "select group_concat(quote(" + std::string(column.name) +
                                    "), ' ') from (select * from fb where receiver_id = ? order by id)";
            auto written = connection.Query(sql, DB::SQLiteFilter("", {over.id}));
            auto stored = connection.Query(sql, DB::SQLiteFilter("", {added.id}));
            ASSERT_TRUE(written && stored) << step;
            EXPECT_EQ(written->GetText(0), stored->GetText(0)) << step << ", column " << column.name;
        }
    }
}

// A receiver's rows that go, named twice where two lists of them meet: each place takes one
// new row, every new row is stored once, and the rows left after them are removed, as the
// re-read does; so with a few rows written over and with many (the triggers held off).
TEST_F(MapCountsTest, ARowNamedTwiceIsWrittenOverOnce)
{
    using S = ObservationStatus;
    DBManager m(parms);
    for (const int rows : {6, 200}) {
        const std::string step = std::to_string(rows) + " rows";
        std::vector<FB_struct> old;
        for (int k = 0; k < rows; ++k)
            old.push_back(MakeObservation(obsFile.id, k + 1, 'T', k % 3 == 0 ? S::AutoRej : S::Good));
        receiver_struct r = Stored(m, rows, old);
        std::vector<OverRow> stored;
        ASSERT_TRUE(RereadRows(m).ReceiverFileRows(r.id, obsFile.id, std::numeric_limits<std::int32_t>::max(), stored));
        ASSERT_EQ(stored.size(), static_cast<std::size_t>(rows));
        // The later half named by one list, the first two thirds by the other.
        std::vector<OverRow> going(stored.begin() + rows / 2, stored.end());
        going.insert(going.end(), stored.begin(), stored.begin() + 2 * rows / 3);
        SortOverRowsOnce(going);
        // A new row for each place but the last.
        r.fbs.clear();
        for (int k = 0; k + 1 < rows; ++k)
            r.fbs.push_back(MakeObservation(obsFile.id, 400 + k, 'T', k % 2 == 0 ? S::Good : S::Reject));
        std::size_t taken = 0;
        ASSERT_TRUE(RereadRows(m).AddFBs(r, going, taken)) << Utils::JoinLines(m.Errors);
        std::vector<std::int32_t> left;
        for (std::size_t k = taken; k < going.size(); ++k)
            left.push_back(going[k].id);
        ASSERT_TRUE(RereadRows(m).DeleteObservationRows(left));
        DB::SQLite& connection = *m.GetDatabase()->GetConnection();
        EXPECT_EQ(connection.ExecuteScalar("select count(*) from fb where receiver_id = ?", {r.id}), rows - 1) << step;
        EXPECT_EQ(connection.ExecuteScalar("select count(distinct day) from fb where receiver_id = ? and day >= 400",
                                           {r.id}),
                  rows - 1)
            << step;
        ExpectCountsOfRows(m, step + ", written over");
    }
}

// The counts' SQL and MapCountClassOf agree on every row: each status with its gate off, on
// or never written, of a pick, a range and a position row, counted again from the rows and
// moved by the triggers from each kind to each other and back, and taken off when deleted.
TEST_F(MapCountsTest, TheCountsOfTheRowsAndTheClassRuleAgreeOnEveryKindOfRow)
{
    struct Kind {
        int status;
        const char* gate;
        char type;
    };
    std::vector<Kind> kinds;
    for (int status = static_cast<int>(ObservationStatus::NotUsed); status <= static_cast<int>(ObservationStatus::Default);
         ++status)
        for (const char* gate : {"0", "1", "null"})
            for (char type : {'T', 'L', 'E'})
                kinds.push_back({status, gate, type});
    DBManager m(parms);
    DB::SQLite& connection = *m.GetDatabase()->GetConnection();
    std::vector<std::int32_t> receivers;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        receiver_struct r;
        r.file_id = rxFile.id;
        r.linenum = 10;
        r.num = static_cast<double>(k + 1);
        r.sps_index = 1;
        ASSERT_TRUE(m.WriteReceiver(r, false, false));
        receivers.push_back(r.id);
        connection.Execute("insert into fb (receiver_id, file_id, day, type, status, range_gated) values (" +
                           std::to_string(r.id) + ", " + std::to_string(obsFile.id) + ", 1, '" +
                           std::string(1, kinds[k].type) + "', " + std::to_string(kinds[k].status) + ", " +
                           kinds[k].gate + ")");
    }
    const auto write = [&](std::size_t row, const Kind& kind) {
        connection.Execute("update fb set status = " + std::to_string(kind.status) + ", range_gated = " + kind.gate +
                           " where receiver_id = " + std::to_string(receivers[row]));
    };
    const auto name = [](const Kind& kind) {
        return "status " + std::to_string(kind.status) + ", gate " + kind.gate + ", type " + std::string(1, kind.type);
    };
    MapCounts::Rebuild(connection);
    ExpectCountsOfRows(m, "counted from the rows");
    for (const Kind& to : kinds) {
        for (std::size_t k = 0; k < kinds.size(); ++k)
            write(k, to);
        ExpectCountsOfRows(m, "every row written as " + name(to));
        for (std::size_t k = 0; k < kinds.size(); ++k)
            write(k, kinds[k]);
        ExpectCountsOfRows(m, "every row written back from " + name(to));
    }
    connection.Execute("delete from fb");
    ExpectCountsOfRows(m, "the rows deleted");
}

// Held off twice (a group of results around a write over many rows), the triggers stay
// off until the outer hold ends, and count again after it.
TEST_F(MapCountsTest, TriggersHeldOffInsideAnotherHoldStayOffUntilItEnds)
{
    using S = ObservationStatus;
    DBManager m(parms);
    receiver_struct r = Stored(m, 1, {MakeObservation(obsFile.id, 1, 'T', S::Good)});
    DB::SQLite& connection = *m.GetDatabase()->GetConnection();
    const auto good = [&] {
        return connection.ExecuteScalar("select good from map_count where receiver_id = ?", {std::to_string(r.id)});
    };
    ASSERT_EQ(good(), 1);
    {
        MapCounts::TriggersOff outer(connection);
        { MapCounts::TriggersOff inner(connection); }
        connection.Execute("update fb set status = " + std::to_string(static_cast<int>(S::AutoRej)));
        EXPECT_EQ(good(), 1) << "counted while the outer hold lives";
        connection.Execute("update fb set status = " + std::to_string(static_cast<int>(S::Good)));
    }
    connection.Execute("update fb set status = " + std::to_string(static_cast<int>(S::AutoRej)));
    EXPECT_EQ(good(), 0) << "not counted after the holds ended";
    ExpectCountsOfRows(m, "after the holds");
}

// A run's own connection holds the triggers off for its life: its results, alone, in a
// group and with rows made in memory, each set their receiver's counts, and a group's end
// leaves the hold. Another connection's writes meanwhile are counted by its triggers, as are
// the next connection's; a manager whose database did not open holds nothing.
TEST_F(MapCountsTest, ARunsConnectionHoldsTheTriggersOffForItsLife)
{
    using S = ObservationStatus;
    receiver_struct a;
    receiver_struct b;
    {
        DBManager m(parms);
        a = Stored(m, 1, {MakeObservation(obsFile.id, 1, 'T', S::Default), MakeObservation(obsFile.id, 2, 'T', S::Default),
                          MakeObservation(obsFile.id, 3, 'T', S::Default)});
        b = Stored(m, 2, {MakeObservation(otherFile.id, 1, 'L', S::Default),
                          MakeObservation(otherFile.id, 2, 'L', S::Default)});
    }
    {
        DBManager run(parms);
        ASSERT_TRUE(run.HoldCountTriggersOff());
        DB::SQLite& connection = *run.GetDatabase()->GetConnection();
        ASSERT_TRUE(run.ReadFBs(a));
        a.fbs[0].status = S::Good;
        a.fbs[1].status = S::AutoRej;
        a.fbs[2].status = S::Good;
        a.fbs[2].range_gated = true;
        ASSERT_TRUE(run.WriteReceiverResults(a)) << Utils::JoinLines(run.Errors);
        ExpectCountsOfRows(run, "a result alone");
        {
            DBManager::ScopedTransaction group(run, DBManager::ScopedTransaction::Writes::Results);
            ASSERT_TRUE(group.IsOpen());
            ASSERT_TRUE(run.ReadFBs(b));
            b.fbs[0].status = S::AutoWt;
            b.fbs[1].status = S::AutoRej;
            ASSERT_TRUE(run.WriteReceiverResults(b)) << Utils::JoinLines(run.Errors);
            ASSERT_TRUE(group.Commit());
        }
        ExpectCountsOfRows(run, "a group of results");
        EXPECT_TRUE(MapCounts::TriggersHeldOff(connection)) << "the group's end left the hold";
        receiver_struct made = a;
        made.fbs[0].status = S::AutoRej;
        made.fbs.push_back(MakeObservation(obsFile.id, 4, 'T', S::Good));
        made.fbs.back().id = 0;
        ASSERT_TRUE(run.WriteReceiverResults(made)) << Utils::JoinLines(run.Errors);
        ExpectCountsOfRows(run, "rows made in memory, after the group");

        DBManager other(parms);
        ASSERT_TRUE(other.ReadFBs(b));
        b.fbs.pop_back();
        b.fbs[0].status = S::Good;
        ASSERT_TRUE(other.WriteReceiverFull(b)) << Utils::JoinLines(other.Errors);
        ExpectCountsOfRows(other, "another connection's write meanwhile");
    }
    DBManager next(parms);
    DB::SQLite& connection = *next.GetDatabase()->GetConnection();
    EXPECT_FALSE(MapCounts::TriggersHeldOff(connection));
    connection.Execute("update fb set status = " + std::to_string(static_cast<int>(S::AutoRej)));
    ExpectCountsOfRows(next, "the next connection's write");

    DBManager closed(tessor_parms_struct{});
    EXPECT_FALSE(closed.HoldCountTriggersOff());
}

// Many rows written over (the triggers held off) that fail part way, here on a constraint
// the database was given, store nothing of the write, and the triggers count the next writes
// on the same connection again.
TEST_F(MapCountsTest, AWriteOverThatFailsPartWayStoresNothingAndLeavesTheTriggersOn)
{
    using S = ObservationStatus;
    constexpr int Rows = 200;
    DBManager m(parms);
    std::vector<FB_struct> old;
    for (int k = 0; k < Rows; ++k)
        old.push_back(MakeObservation(obsFile.id, k + 1, 'T', k % 3 == 0 ? S::AutoRej : S::Good));
    receiver_struct r = Stored(m, 7, old);
    ExpectCountsOfRows(m, "stored");
    std::vector<OverRow> over;
    ASSERT_TRUE(RereadRows(m).ReceiverFileRows(r.id, obsFile.id, std::numeric_limits<std::int32_t>::max(), over));
    ASSERT_EQ(over.size(), static_cast<std::size_t>(Rows));
    DB::SQLite& connection = *m.GetDatabase()->GetConnection();
    // Two new rows the constraint refuses together, well past the first rows written over.
    connection.Execute("create unique index refused_value on fb (observed) where observed = 99999");
    r.fbs.clear();
    for (int k = 0; k < Rows; ++k) {
        FB_struct fb = MakeObservation(obsFile.id, 400 + k, 'T', k % 2 == 0 ? S::Good : S::AutoRej);
        if (k == 150 || k == 151)
            fb.observed = 99999;
        r.fbs.push_back(fb);
    }
    std::size_t taken = 0;
    EXPECT_FALSE(RereadRows(m).AddFBs(r, over, taken));
    EXPECT_FALSE(m.Errors.empty());
    EXPECT_EQ(connection.ExecuteScalar("select count(*) from fb where day >= 400"), 0);
    EXPECT_EQ(connection.ExecuteScalar("select count(*) from fb where receiver_id = ?", {r.id}), Rows);
    ExpectCountsOfRows(m, "failed part way");

    // A run's statuses, then a removal: each counted by the triggers.
    ASSERT_TRUE(m.ReadFBs(r));
    for (FB_struct& fb : r.fbs)
        fb.status = fb.status == S::Good ? S::AutoRej : S::Good;
    ASSERT_TRUE(m.WriteReceiverResults(r)) << Utils::JoinLines(m.Errors);
    ExpectCountsOfRows(m, "a run after");
    connection.Query("delete from fb where receiver_id = ? and day <= 20", DB::SQLiteFilter("", {r.id}));
    ExpectCountsOfRows(m, "rows removed after");
}

// A database made before the counts were kept, or whose triggers went (a copy made by
// another tool), gets them counted from its rows when opened; one whose counts are whole
// is not counted again.
TEST_F(MapCountsTest, ADatabaseWithoutThemGetsThemCountedOnce)
{
    using S = ObservationStatus;
    {
        DBManager m(parms);
        Stored(m, 1, {MakeObservation(obsFile.id, 1, 'T', S::Good), MakeObservation(obsFile.id, 2, 'T', S::AutoRej)});
        Stored(m, 2, {MakeObservation(obsFile.id, 3, 'E', S::Good)});
    }
    const std::string made = "drop trigger map_count_fb_change; drop trigger map_count_fb_delete; drop trigger "
                             "map_count_receiver_delete; drop table map_count;";
    // The earlier layout's update trigger (here one that counts every row written) goes.
    const std::string earlier = "drop trigger map_count_fb_change; create trigger map_count_fb_update after update "
                                "of status on fb begin update map_count set good = good + 1000; end;";
    for (const std::string& drop : {made, std::string("drop trigger map_count_fb_change;"),
                                    std::string("drop trigger map_count_fb_delete;"), earlier}) {
        {
            DBManager m(parms);
            DB::SQLite& connection = *m.GetDatabase()->GetConnection();
            connection.ExecuteScript(drop);
            // Rows written while the counts were not kept.
            connection.Execute("update fb set status = " + std::to_string(static_cast<int>(S::AutoRej)) +
                               " where day = 1");
            connection.Execute("insert into fb (receiver_id, file_id, day, type, status, range_gated) select "
                               "receiver_id, file_id, day + 10, type, status, range_gated from fb");
        }
        DBManager m(parms);
        ASSERT_FALSE(m.HasErrors()) << Utils::JoinLines(m.Errors);
        EXPECT_TRUE(MapCounts::Present(*m.GetDatabase()->GetConnection())) << drop;
        ExpectCountsOfRows(m, drop);
        m.GetDatabase()->GetConnection()->Execute("update fb set status = " + std::to_string(static_cast<int>(S::Good)) +
                                                  " where day = 1");
        ExpectCountsOfRows(m, drop + " then a status written");
    }
    // Whole: a count changed by hand stays as it is, so it is not counted again at each open.
    {
        DBManager m(parms);
        m.GetDatabase()->GetConnection()->Execute("update map_count set good = good + 100");
    }
    DBManager m(parms);
    EXPECT_GE(m.GetDatabase()->GetConnection()->ExecuteScalar("select min(good) from map_count"), 100);
}

}  // namespace

#include "import/reread/Rowblocks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/Dbmanager.h"
#include "database/Rereadrows.h"
#include "import/reread/Observationcontent.h"
#include "model/Tessordefinitions.h"
#include "support/Testutils.h"

namespace {

using Reread::FileBlocks;
using Ranges = std::vector<std::pair<std::int32_t, std::int32_t>>;

constexpr std::int32_t YearLength = 365;

file_attributes_struct MakeFile(const std::string& path, int type)
{
    file_attributes_struct f;
    f.type = type;
    f.path = path;
    f.size = 10;
    f.date_time = 45000.5;
    return f;
}

// A pick of shot n of the file, its index 1, as a read gives it (unadjusted); or a position
// observation.
FB_struct Row(std::int32_t fileId, int shot, char type = 'T')
{
    FB_struct fb;
    fb.file_id = fileId;
    fb.file_index = type == 'T' ? 1 : -1;
    fb.day = 100;
    fb.time = shot;
    fb.observed = 1000.0 + shot;
    fb.type = type;
    return fb;
}

// A data file's rows as a first read stores them: receiver 10/1 with a position observation
// among its picks, then 10/2; each with the block of its picks, as the read would keep it.
class RowBlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = std::make_unique<TestSupport::TempDir>();
        parms.Db_Folder = (*dir / "db").string();
        parms.Project_Name = "blocks";
        parms.Start_Year = 2023;
        DBManager m(parms);
        ASSERT_FALSE(m.HasErrors());
        std::vector<file_attributes_struct> files = {MakeFile("/in/rx.sps", 1), MakeFile("/in/a.txt", 2)};
        ASSERT_TRUE(m.WriteFileAttributes(files));
        rxFile = files[0];
        data = files[1];
        a = Stored(m, 1, {Row(data.id, 1), Row(data.id, 2), Row(data.id, 3, 'E'), Row(data.id, 4), Row(data.id, 5)});
        b = Stored(m, 2, {Row(data.id, 6), Row(data.id, 7), Row(data.id, 8)});
        blocks = {Block(a, 5), Block(b, 3)};
        ASSERT_TRUE(RereadRows(m).WriteFileRowBlocks(data.id, blocks));
    }

    receiver_struct Stored(DBManager& m, double point, std::vector<FB_struct> rows)
    {
        receiver_struct r;
        r.file_id = rxFile.id;
        r.linenum = 10;
        r.num = point;
        r.sps_index = 1;
        EXPECT_TRUE(m.WriteReceiver(r, false, false));
        r.fbs = std::move(rows);
        EXPECT_TRUE(RereadRows(m).AddFBs(r));
        std::size_t k = 0;
        if (auto ids = m.GetDatabase()->GetConnection()->Query("select id from fb where receiver_id = ? order by id",
                                                               DB::SQLiteFilter("", {r.id})))
            do {
                if (k < r.fbs.size())
                    r.fbs[k++].id = ids->GetInt(0);
            } while (ids->Next());
        EXPECT_EQ(k, r.fbs.size());
        return r;
    }

    // The block of the receiver's picks: from its first to its last, span rows of the file.
    static FileRowBlock Block(const receiver_struct& r, std::int64_t span)
    {
        Reread::BlockDigest digest(YearLength);
        for (const FB_struct& fb : r.fbs)
            if (!IsPositionObservation(fb))
                digest.Add(ObservationContentDigest(fb, YearLength));
        return Reread::MakeFileRowBlock(MakeTransponderKey(r), digest, r.fbs.front().id, r.fbs.back().id, span);
    }

    void Execute(const std::string& sql)
    {
        DBManager m(parms);
        m.GetDatabase()->GetConnection()->Execute(sql);
    }

    void Rewrite(const std::vector<FileRowBlock>& stored)
    {
        DBManager m(parms);
        ASSERT_TRUE(RereadRows(m).DeleteFileRowBlocks(data.id));
        ASSERT_TRUE(RereadRows(m).WriteFileRowBlocks(data.id, stored));
    }

    // The ranges a re-read of the file leaves unread.
    Ranges Trusted()
    {
        DBManager m(parms);
        FileBlocks loaded(m, YearLength);
        EXPECT_TRUE(loaded.Load(data));
        return loaded.SkipRanges();
    }

    Ranges RangeOf(const FileRowBlock& block) const { return {{block.firstId, block.lastId}}; }

    std::unique_ptr<TestSupport::TempDir> dir;
    tessor_parms_struct parms;
    file_attributes_struct rxFile, data;
    receiver_struct a, b;
    std::vector<FileRowBlock> blocks;
};

// Blocks as the read wrote them describe their rows: both are kept unread, the position
// observation in the first's range counted among its rows and not among its picks.
TEST_F(RowBlocks, AsWrittenBothAreKept)
{
    EXPECT_EQ(Trusted(), (Ranges{{blocks[0].firstId, blocks[0].lastId}, {blocks[1].firstId, blocks[1].lastId}}));
}

// The blocks describe their rows as read in the year they were read in: a dating with the
// same year's length keeps them, a change of the length (the rows' days dated again, a day
// of the year read otherwise) drops them, and the rows are compared.
TEST_F(RowBlocks, AChangeOfTheYearsLengthDropsThem)
{
    const auto date = [&](int year) {
        parms.Start_Year = year;
        DBManager m(parms);
        std::int32_t from = 0;
        std::vector<ReceiverDays> changed;
        EXPECT_TRUE(m.DateObservations(from, changed));
    };
    date(2023);
    date(2023);
    EXPECT_EQ(Trusted().size(), 2u);
    date(2024);
    EXPECT_TRUE(Trusted().empty());
}

// A block whose rows changed since it was written, as a repair made by hand leaves them, is
// read to be compared; the others stay kept.
TEST_F(RowBlocks, OneWhoseRowsNoLongerHoldWhatItCountedIsCompared)
{
    const std::string position = std::to_string(a.fbs[2].id);
    const std::string pick = std::to_string(a.fbs[3].id);
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        // One row of its file fewer, its picks all there.
        {"its position observation gone", [&] { Execute("delete from fb where id = " + position); }},
        // As many rows, one pick fewer.
        {"a pick made a position observation", [&] { Execute("update fb set type = 'E' where id = " + pick); }},
        // A pick of its file given to another file.
        {"a pick of another file", [&] { Execute("update fb set file_id = " + std::to_string(rxFile.id) + " where id = " + pick); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.change();
        EXPECT_EQ(Trusted(), RangeOf(blocks[1]));
    }
}

// Two blocks whose ranges meet are not as written: every row is compared, those of a block
// that still describes its rows too.
TEST_F(RowBlocks, TwoWhoseRangesMeetAreBothCompared)
{
    FileRowBlock second = blocks[1];
    second.firstId = blocks[0].lastId;
    Rewrite({blocks[0], second});
    EXPECT_EQ(Trusted(), Ranges{});
}

// The picks of the file by receiver, as the load counted them: given while no row came since.
TEST_F(RowBlocks, TheLoadsCountsServeWhileNoRowCameSince)
{
    DBManager m(parms);
    FileBlocks loaded(m, YearLength);
    ASSERT_TRUE(loaded.Load(data));
    std::int32_t upTo = 0;
    std::int32_t lastReceiver = 0;
    ASSERT_TRUE(m.LastRowIds(upTo, lastReceiver));
    std::vector<std::pair<std::int32_t, std::int64_t>> counts;
    ASSERT_TRUE(loaded.CountsUpTo(upTo, counts));
    EXPECT_EQ(counts, (std::vector<std::pair<std::int32_t, std::int64_t>>{{a.id, 4}, {b.id, 3}}));

    receiver_struct more = b;
    more.fbs = {Row(data.id, 9)};
    ASSERT_TRUE(RereadRows(m).AddFBs(more));
    ASSERT_TRUE(m.LastRowIds(upTo, lastReceiver));
    EXPECT_FALSE(loaded.CountsUpTo(upTo, counts));
}

// A first read keeps a block of a receiver's rows of the file alone: one whose step holds a
// row of another file gets none.
TEST_F(RowBlocks, AFirstReadKeepsNoneOfAReceiverHoldingAnotherFilesRow)
{
    DBManager m(parms);
    Reread::BlockRecorder recorder(m, YearLength);
    ASSERT_TRUE(recorder.Begin(data.id));
    receiver_struct own = Stored(m, 3, {Row(data.id, 11), Row(data.id, 12)});
    recorder.Stored(own, false, data.id);
    receiver_struct mixed = Stored(m, 4, {Row(data.id, 13), Row(rxFile.id, 14), Row(data.id, 15)});
    recorder.Stored(mixed, false, data.id);
    const std::vector<FileRowBlock> kept = recorder.Blocks();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front().num, 3.0);
    EXPECT_EQ(kept.front().firstId, own.fbs.front().id);
    EXPECT_EQ(kept.front().lastId, own.fbs.back().id);
}

// A stored row is counted by the map as its status and range gate say: a range-gated pick in
// no class, so that a row written over it moves no count that was never made.
TEST_F(RowBlocks, AStoredRowIsCountedAsItsGateSays)
{
    DBManager m(parms);
    // As an adjustment leaves them: all good, one range-gated.
    m.GetDatabase()->GetConnection()->Execute("update fb set status = " +
                                              std::to_string(static_cast<int>(ObservationStatus::Good)) +
                                              ", range_gated = id = " + std::to_string(b.fbs[1].id) +
                                              " where receiver_id = " + std::to_string(b.id));
    std::vector<Reread::StoredRow> rows;
    ASSERT_TRUE(RereadRows(m).VisitReceiverFileObservationValues(b.id, data.id, b.fbs.back().id, StoredContentColumns(),
                                                     [&](const DB::SQLiteResult& values) {
                                                         rows.push_back(StoredRowOf(values, YearLength, true));
                                                     }));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].counted, MapCountClass::Good);
    EXPECT_EQ(rows[1].counted, MapCountClass::None);
    EXPECT_EQ(rows[2].counted, MapCountClass::Good);
}

}  // namespace

// The receiver list as data files are merged into it: one record per key, the list's own
// record keeping its state and taking the observations of the file's records in order.
#include "import/reread/Receiverlistmerge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

receiver_struct Record(double line, double point, std::int32_t index, std::vector<double> picks = {},
                       std::int32_t id = -1)
{
    receiver_struct r;
    r.linenum = line;
    r.num = point;
    r.sps_index = index;
    r.id = id;
    for (const double pick : picks) {
        FB_struct fb;
        fb.observed = pick;
        r.fbs.push_back(fb);
    }
    return r;
}

std::vector<double> Picks(const receiver_struct& r)
{
    std::vector<double> picks;
    for (const FB_struct& fb : r.fbs)
        picks.push_back(fb.observed);
    return picks;
}

std::string Keys(const std::vector<receiver_struct>& list)
{
    std::string text;
    for (const receiver_struct& r : list)
        text += std::to_string(static_cast<int>(r.linenum)) + "/" + std::to_string(static_cast<int>(r.num)) + "." +
                std::to_string(r.sps_index) + " ";
    return text;
}

TEST(ReceiverListMerge, TheFirstMergeTakesTheWholeListAndEveryRecordMayHoldObservations)
{
    // The list as the import found it repeats a key (a receiver of two files); the first
    // file's records follow, out of order.
    std::vector<receiver_struct> list{Record(10, 2, 1, {}, 7), Record(10, 1, 1, {}, 5), Record(10, 2, 1, {}, 9),
                                      Record(10, 3, 1, {3.0}), Record(10, 1, 1, {1.0}), Record(10, 1, 1, {1.5})};
    ReceiverListMerge merge(list);
    EXPECT_FALSE(merge.FoundListMerged());
    const std::vector<std::size_t> touched = merge.MergeFileRecords();
    EXPECT_TRUE(merge.FoundListMerged());
    EXPECT_EQ(Keys(list), "10/1.1 10/2.1 10/3.1 ");
    EXPECT_EQ(touched, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(merge.Keys(), 3u);
    // The first record of a key keeps its stored state and takes the others' observations.
    EXPECT_EQ(list[0].id, 5);
    EXPECT_EQ(Picks(list[0]), (std::vector<double>{1.0, 1.5}));
    EXPECT_EQ(list[1].id, 7);
    EXPECT_EQ(Picks(list[2]), (std::vector<double>{3.0}));
}

TEST(ReceiverListMerge, ALaterFilesRecordsGoToTheListsRecordsOrAreAddedAfterThem)
{
    std::vector<receiver_struct> list{Record(10, 1, 1, {}, 5), Record(10, 2, 1, {}, 7)};
    ReceiverListMerge merge(list);
    merge.MergeFileRecords();
    // The next file: a new receiver (twice) between two known ones, and a known one.
    list.push_back(Record(10, 2, 1, {2.0}));
    list.push_back(Record(10, 1, 2, {4.0}));
    list.push_back(Record(10, 1, 2, {4.5}));
    list[2].offset = 12.5;
    const std::vector<std::size_t> touched = merge.MergeFileRecords();
    EXPECT_EQ(Keys(list), "10/1.1 10/2.1 10/1.2 ");
    // In key order: the new receiver, then the list's record of 10/2.
    EXPECT_EQ(touched, (std::vector<std::size_t>{2, 1}));
    EXPECT_EQ(Picks(list[1]), (std::vector<double>{2.0}));
    EXPECT_EQ(list[1].offset, 12.5);  // a record without an offset takes the file's
    EXPECT_EQ(Picks(list[2]), (std::vector<double>{4.0, 4.5}));
    EXPECT_EQ(merge.RecordOf({10, 1, 2}, list.size()), 2u);
    EXPECT_FALSE(merge.RecordOf({10, 3, 1}, list.size()));
}

TEST(ReceiverListMerge, BeforeTheFirstMergeAKeyFindsTheFirstRecordTheImportFound)
{
    std::vector<receiver_struct> list{Record(10, 2, 1, {}, 7), Record(10, 2, 1, {}, 9), Record(10, 1, 1, {}, 5)};
    ReceiverListMerge merge(list);
    // The file's own records (from position 3) are not the list's.
    list.push_back(Record(10, 4, 1, {1.0}));
    EXPECT_EQ(merge.RecordOf({10, 2, 1}, 3), 0u);
    EXPECT_EQ(merge.RecordOf({10, 1, 1}, 3), 2u);
    EXPECT_FALSE(merge.RecordOf({10, 4, 1}, 3));
}

TEST(ReceiverListMerge, AnAppendedRecordIsTheListsRecordOfItsKeyAndLaterFilesMergeAfterIt)
{
    std::vector<receiver_struct> list{Record(10, 1, 1, {}, 5)};
    ReceiverListMerge merge(list);
    merge.MergeFileRecords();
    EXPECT_EQ(merge.Append(Record(10, 1, 2)), 1u);
    EXPECT_EQ(merge.RecordOf({10, 1, 2}, 0), 1u);
    EXPECT_EQ(merge.Keys(), 2u);
    list.push_back(Record(10, 1, 2, {6.0}));
    EXPECT_EQ(merge.MergeFileRecords(), (std::vector<std::size_t>{1}));
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(Picks(list[1]), (std::vector<double>{6.0}));
}

}  // namespace

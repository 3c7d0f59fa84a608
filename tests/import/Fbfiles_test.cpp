/*
 * Checks the helpers that importing transponder files relies on: a key map from a receiver's line,
 * point and index to its position in the transponder list, the comparisons that order sources and
 * receivers, the text of a record problem, the offset fallback and the read context.
 * ResortTransponders ties the list and the key map together: it sorts the records from a given
 * position with the receiver order and rebuilds the map so it keys only those records at their new
 * positions. The read context holds the caller's own lists, so a record pushed through it lands in
 * them.
 */
#include "import/Fbfiles.h"

#include <gtest/gtest.h>

namespace {

// Builds a receiver with only the fields the key and the sort orders read; the offset stays
// NullDoubleValue unless one is given.
receiver_struct Receiver(double line, double point, int index, double offset = NullDoubleValue)
{
    receiver_struct r;
    r.linenum = line;
    r.num = point;
    r.sps_index = index;
    r.offset = offset;
    return r;
}

source_struct Source(double line, double point)
{
    source_struct s;
    s.linenum = line;
    s.num = point;
    return s;
}

TEST(TransponderKeyMap, KeysAreTheNumbersNotTheirJoinedText)
{
    // Joined as text, line 10 point 15 and line 101 point 5 would both read 1015.001.
    TransponderKeyMap keys;
    RegisterTransponderKey(Receiver(10, 15, 1), 0, keys);
    RegisterTransponderKey(Receiver(101, 5, 1), 1, keys);
    RegisterTransponderKey(Receiver(1001.5, 0.5, 2), 2, keys);
    RegisterTransponderKey(Receiver(1001, 5.5, 2), 3, keys);
    EXPECT_EQ(FindTransponderByKey(Receiver(10, 15, 1), keys), 0);
    EXPECT_EQ(FindTransponderByKey(Receiver(101, 5, 1), keys), 1);
    EXPECT_EQ(FindTransponderByKey(Receiver(1001.5, 0.5, 2), keys), 2);
    EXPECT_EQ(FindTransponderByKey(Receiver(1001, 5.5, 2), keys), 3);
    // A key matches only when line, point and index all agree, and a miss returns -1, so the same
    // line and point under index 2 is not found.
    EXPECT_EQ(FindTransponderByKey(Receiver(10, 15, 2), keys), -1);
    EXPECT_EQ(FindTransponderByKey(Receiver(1, 15, 1), keys), -1);
    EXPECT_EQ(keys.size(), 4u);
}

TEST(TransponderKeyMap, RegisteringTheSameKeyReplacesThePosition)
{
    TransponderKeyMap keys;
    receiver_struct r = Receiver(1001, 1234, 1, -125.0);
    RegisterTransponderKey(r, 4, keys);
    r.offset = 17.0;  // only line, point and index make the key
    RegisterTransponderKey(r, 9, keys);
    // The size stays 1 because the second registration overwrote position 4 with 9 rather than
    // adding an entry.
    EXPECT_EQ(keys.size(), 1u);
    EXPECT_EQ(FindTransponderByKey(Receiver(1001, 1234, 1), keys), 9);
}

TEST(ImportSortOrders, SourcesByLineThenPoint)
{
    EXPECT_TRUE(LessBySourceLinePoint(Source(1001, 5), Source(1001, 6)));
    EXPECT_TRUE(LessBySourceLinePoint(Source(1001, 5), Source(1002, 1)));
    EXPECT_FALSE(LessBySourceLinePoint(Source(1002, 1), Source(1001, 5)));
    // Equal line and point compare false in both directions, as a strict ordering requires.
    EXPECT_FALSE(LessBySourceLinePoint(Source(1001, 5), Source(1001, 5)));
}

TEST(ImportSortOrders, ReceiversByLinePointThenIndex)
{
    EXPECT_TRUE(LessByReceiverLinePointIndex(Receiver(1001, 5, 1), Receiver(1001, 5, 2)));
    EXPECT_TRUE(LessByReceiverLinePointIndex(Receiver(1001, 5, 2), Receiver(1001, 6, 1)));
    EXPECT_TRUE(LessByReceiverLinePointIndex(Receiver(1001, 9, 9), Receiver(1002, 1, 1)));
    EXPECT_FALSE(LessByReceiverLinePointIndex(Receiver(1001, 5, 1), Receiver(1001, 5, 1)));
    EXPECT_FALSE(LessByReceiverLinePointIndex(Receiver(1001, 6, 1), Receiver(1001, 5, 2)));
}

TEST(RecordProblem, NamesFileLineAndWhatWasWrong)
{
    // The message reads as the file name, then "line" and the number, then a colon and the problem
    // text.
    EXPECT_EQ(FormatRecordProblem("usbl.txt", 12, "field \"r\" (field 2) holds \"ab\", not a number"),
              "usbl.txt line 12: field \"r\" (field 2) holds \"ab\", not a number");
}

TEST(OffsetFallback, EveryOffsetBecomesThePointNumber)
{
    std::vector<receiver_struct> receivers{Receiver(1001, 1001.5, 1, -125.0), Receiver(1002, 7, 1)};
    // An offset that was already set, here -125, is replaced just as a null one is.
    SetOffsetsFromPointNumbers(receivers);
    EXPECT_DOUBLE_EQ(receivers[0].offset, 1001.5);
    EXPECT_DOUBLE_EQ(receivers[1].offset, 7.0);
}

TEST(ResortTransponders, SortsAndRebuildsTheKeyMap)
{
    std::vector<receiver_struct> transponders{Receiver(1001, 6, 1), Receiver(1001, 5, 2), Receiver(1000, 9, 1),
                                              Receiver(1001, 5, 1)};
    TransponderKeyMap keys;
    RegisterTransponderKey(Receiver(1001, 6, 1), 0, keys);
    RegisterTransponderKey(Receiver(7, 7, 7), 3, keys);  // a stale entry goes
    // The sorted order is 1000/9, then 1001/5 index 1, 1001/5 index 2, then 1001/6; the key for
    // 1001/6/1 moves from position 0 to 3.
    ResortTransponders(transponders, keys);

    ASSERT_EQ(transponders.size(), 4u);
    EXPECT_EQ(transponders[0].linenum, 1000);
    EXPECT_EQ(transponders[1].sps_index, 1);
    EXPECT_EQ(transponders[2].num, 5);
    EXPECT_EQ(transponders[2].sps_index, 2);
    EXPECT_EQ(transponders[3].num, 6);
    EXPECT_EQ(keys.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(FindTransponderByKey(transponders[i], keys), i);
    EXPECT_EQ(FindTransponderByKey(Receiver(7, 7, 7), keys), -1);
}

TEST(ResortTransponders, RecordsOfOneTransponderKeepTheirFileOrder)
{
    // A transponder read again by a later file has a second record; the first stays first.
    receiver_struct first = Receiver(1001, 5, 1);
    first.file_id = 1;
    receiver_struct second = first;
    second.file_id = 2;
    std::vector<receiver_struct> transponders{Receiver(1002, 1, 1), first, second};
    TransponderKeyMap keys;
    // The two records differ only in file_id, so their order must survive the sort; the key finds
    // position 1, which holds the first file's record.
    ResortTransponders(transponders, keys);
    EXPECT_EQ(transponders[0].file_id, 1);
    EXPECT_EQ(transponders[1].file_id, 2);
    EXPECT_EQ(FindTransponderByKey(first, keys), 1);
}

TEST(ResortTransponders, FromAPositionOnlyTheRecordsAfterItMove)
{
    // The list before a file stays as it is; the file's own records are sorted and keyed.
    std::vector<receiver_struct> transponders{Receiver(1002, 1, 1), Receiver(1001, 1, 1), Receiver(1001, 9, 1),
                                              Receiver(1000, 5, 1)};
    TransponderKeyMap keys;
    // Only the last two records, 1001/9 and 1000/5, are sorted; the map keys just those two, so
    // 1002/1 at position 0 has no entry.
    ResortTransponders(transponders, keys, 2);
    EXPECT_EQ(transponders[0].linenum, 1002);
    EXPECT_EQ(transponders[1].linenum, 1001);
    EXPECT_EQ(transponders[2].linenum, 1000);
    EXPECT_EQ(transponders[3].num, 9);
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(FindTransponderByKey(Receiver(1000, 5, 1), keys), 2);
    EXPECT_EQ(FindTransponderByKey(Receiver(1002, 1, 1), keys), -1);
    ResortTransponders(transponders, keys, 9);  // past the end: nothing to sort
    // The map is cleared even when nothing is sorted, so the two keys from before are gone.
    EXPECT_TRUE(keys.empty());
}

TEST(ReadContext, StopFlagIsAskedOnlyWhenGiven)
{
    tessor_parms_struct project;
    std::vector<file_attributes_struct> files;
    std::vector<source_struct> sources;
    std::vector<receiver_struct> preplot, transponders;
    fb_read_context_struct context(project, files, sources, preplot, transponders);
    // With no stop function set, StopRequested returns false.
    EXPECT_FALSE(context.StopRequested());
    bool closing = false;
    context.stop = [&closing] { return closing; };
    EXPECT_FALSE(context.StopRequested());
    closing = true;
    EXPECT_TRUE(context.StopRequested());

    context.transponders.push_back(Receiver(1, 2, 3));
    EXPECT_EQ(transponders.size(), 1u);  // the context works on the caller's lists
}

}  // namespace

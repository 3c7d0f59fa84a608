/*
 * GoogleTest cases for the record search and sort helpers: reading fixed-length text lines,
 * exact-match searches over source and receiver vectors, receiver sorting, renumbering and line
 * indexing, the observation time sort with its year wrap and tie-breaking, insertion of position
 * observations, nearest RMD window lookup and file ordering. The builders Source, Receiver and
 * Observation set only the fields these helpers compare, and every other field keeps its default
 * value. ReadAll writes the given text to a temporary file and collects ReadFixedLine results.
 * Every test builds its own vectors, so no state is shared between cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "model/Recordsearch.h"
#include "support/Testutils.h"

namespace {

// Fills the five fields that the source searches and sorts compare.
source_struct Source(int day, double time, double line, double point, int index)
{
    source_struct s;
    s.day = day;
    s.time = time;
    s.linenum = line;
    s.num = point;
    s.sps_index = index;
    return s;
}

// Receivers built without an index all share sps_index 1.
receiver_struct Receiver(double line, double point, int index = 1)
{
    receiver_struct r;
    r.linenum = line;
    r.num = point;
    r.sps_index = index;
    return r;
}

// Only type, day and time are set, so id, file_id and idx keep their defaults unless a test
// assigns them.
FB_struct Observation(char type, int day, double time)
{
    FB_struct fb;
    fb.type = type;
    fb.day = day;
    fb.time = time;
    return fb;
}

// Reads every line of a file with ReadFixedLine: (text without line end, result) pairs.
std::vector<std::pair<std::string, bool>> ReadAll(const std::string& content)
{
    // The temporary directory lives only for this call, so the file is written, read and closed
    // before it returns.
    TestSupport::TempDir dir;
    auto path = dir.Path() / "lines.txt";
    TestSupport::WriteFile(path, content);
    std::FILE* f = std::fopen(path.string().c_str(), "r");
    std::vector<std::pair<std::string, bool>> lines;
    // Room for 80 characters plus the terminating null, which matches the 80-character lines in
    // the test.
    char buffer[81];
    // Caps the loop at 20 reads, so a reader that never empties the buffer cannot loop forever.
    for (int guard = 0; guard < 20; ++guard) {
        bool ok = ReadFixedLine(f, buffer);
        std::string text = buffer;
        // The first read that leaves the buffer empty is taken as end of file.
        if (text.empty())
            break;
        // Only a trailing line feed is dropped here, yet the CR LF run expects the same text, so a
        // carriage return must not remain in the buffer.
        if (text.back() == '\n')
            text.pop_back();
        lines.emplace_back(text, ok);
    }
    std::fclose(f);
    return lines;
}

TEST(FixedLines, LengthsLineEndsAndEndOfFile)
{
    const std::string eighty(80, 'a');
    const std::string seventyNine(79, 'b');
    const std::string seventyEight(78, 'c');
    // All four expectations must hold for both LF and CR LF line ends.
    for (const std::string eol : {"\n", "\r\n"}) {
        auto lines = ReadAll(eighty + eol + seventyNine + eol + seventyEight + eol + "last");
        // The message names the line end so that a failure shows which run broke.
        ASSERT_EQ(lines.size(), 4u) << (eol.size() == 2 ? "CR LF" : "LF");
        EXPECT_EQ(lines[0], std::make_pair(eighty, true));
        EXPECT_EQ(lines[1], std::make_pair(seventyNine, true));  // 79 + line feed = 80
        // A 78-character line is read but reported as false, while the 79- and 80-character lines
        // report true.
        EXPECT_EQ(lines[2], std::make_pair(seventyEight, false));
        EXPECT_EQ(lines[3], std::make_pair(std::string("last"), true));  // end of file
    }

    // A read at the end leaves the buffer empty rather than repeating the last line.
    TestSupport::TempDir dir;
    auto path = dir.Path() / "one.txt";
    TestSupport::WriteFile(path, "only\n");
    std::FILE* f = std::fopen(path.string().c_str(), "r");
    char buffer[81];
    // ReadTextLine keeps the line feed in the buffer, and a read past the end still returns true
    // but leaves the buffer empty.
    EXPECT_TRUE(ReadTextLine(f, buffer));
    EXPECT_STREQ(buffer, "only\n");
    EXPECT_TRUE(ReadTextLine(f, buffer));
    EXPECT_STREQ(buffer, "");
    std::fclose(f);
}

TEST(SourceSearches, ExactMatchesOnly)
{
    std::vector<source_struct> byTime = {Source(122, 10.0, 1, 1, 1), Source(123, 3600.0, 1, 2, 1),
                                         Source(123, 3601.0, 1, 3, 1), Source(124, 0.0, 1, 4, 1)};
    // The input is already in day and time order, so the match for day 123 at 3600 s is at
    // position 1.
    std::sort(byTime.begin(), byTime.end(), SourceTimeLess);
    EXPECT_EQ(FindSourceByTime(byTime, Source(123, 3600.0, 0, 0, 0)), 1);
    // Times must match exactly, so 3600.0000001 finds nothing.
    EXPECT_EQ(FindSourceByTime(byTime, Source(123, 3600.0000001, 0, 0, 0)), -1);
    EXPECT_EQ(FindSourceByTime(byTime, Source(125, 0.0, 0, 0, 0)), -1);
    // An empty vector gives -1.
    EXPECT_EQ(FindSourceByTime({}, Source(125, 0.0, 0, 0, 0)), -1);

    for (bool reversed : {false, true}) {
        std::vector<source_struct> byPoint = {Source(0, 0, 1000, 5, 1), Source(0, 0, 1001, 2002, 1),
                                              Source(0, 0, 1001, 2002, 2), Source(0, 0, 1001, 2003, 1)};
        if (reversed)
            std::swap(byPoint[1], byPoint[2]);
        for (int index : {1, 2}) {
            std::int32_t at = FindSourceByLinePointIndex(byPoint, Source(0, 0, 1001, 2002, index));
            ASSERT_GE(at, 0);
            EXPECT_EQ(byPoint[at].sps_index, index);
        }
        EXPECT_EQ(FindSourceByLinePointIndex(byPoint, Source(0, 0, 1001, 2002, 3)), -1);
        // FindSourceByLinePoint ignores the index, so index 9 still finds position 3.
        EXPECT_EQ(FindSourceByLinePoint(byPoint, Source(0, 0, 1001, 2003, 9)), 3);
        EXPECT_EQ(FindSourceByLinePoint(byPoint, Source(0, 0, 1001, 2004, 1)), -1);
    }

    std::vector<source_struct> all = {Source(5, 1.0, 10, 1, 1), Source(5, 1.0, 10, 1, 2),
                                      Source(5, 1.0, 10, 2, 1), Source(6, 0.0, 9, 1, 1)};
    // After this sort the order is (5, 1.0, 10, 1, 1), (…, 1, 2), (…, 2, 1), (6, 0.0, 9, 1, 1), so
    // line, point and index break ties after day and time.
    std::sort(all.begin(), all.end(), SourceTimeAndPointLess);
    EXPECT_EQ(FindSourceByTimeAndPoint(all, Source(5, 1.0, 10, 1, 2)), 1);
    EXPECT_EQ(FindSourceByTimeAndPoint(all, Source(5, 1.0, 10, 1, 3)), -1);
    EXPECT_EQ(FindSourceByTimeAndPoint(all, Source(6, 0.0, 9, 1, 1)), 3);
}

TEST(ReceiverSearches, SortFindAndLines)
{
    std::vector<receiver_struct> rs = {Receiver(11, 1), Receiver(10, 2), Receiver(10, 1, 2),
                                       Receiver(10, 1, 1)};
    // Expected order is line, then point, then index: (10,1,1), (10,1,2), (10,2), (11,1).
    SortReceivers(rs);
    EXPECT_EQ(rs[0].sps_index, 1);
    EXPECT_EQ(rs[1].sps_index, 2);
    EXPECT_EQ(rs[2].num, 2);
    EXPECT_EQ(rs[3].linenum, 11);
    EXPECT_EQ(FindReceiverByLinePointIndex(rs, Receiver(10, 1, 2)), 1);
    EXPECT_EQ(FindReceiverByLinePointIndex(rs, Receiver(10, 1, 3)), -1);
    EXPECT_EQ(FindReceiverByLinePointIndex(rs, Receiver(12, 1, 1)), -1);

    // Returns the receiver count and sets each idx to the receiver's position.
    EXPECT_EQ(RenumberReceivers(rs), 4);
    EXPECT_EQ(rs[3].idx, 3);
    // The index is the first argument and the vector the second.
    EXPECT_EQ(FindReceiverByIndex(2, rs), 2);
    EXPECT_EQ(FindReceiverByIndex(7, rs), -1);

    EXPECT_EQ(ReceiversAtSamePoint(0, rs), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(ReceiversAtSamePoint(3, rs), (std::vector<std::int32_t>{3}));
    EXPECT_TRUE(ReceiversAtSamePoint(9, rs).empty());

    std::vector<receiver_struct> unsorted = {Receiver(12, 1), Receiver(10, 1), Receiver(12, 2)};
    // Lines are listed once each, in the order first seen (12 before 10), not sorted.
    EXPECT_EQ(ListReceiverLines(unsorted), (std::vector<double>{12, 10}));

    std::vector<receiver_struct> lines3 = {Receiver(10, 1), Receiver(10, 2), Receiver(11, 1)};
    std::vector<line_struct> index = {line_struct(99, 0, 0)};
    BuildLineIndex(lines3, index);
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].linenum, 10);
    EXPECT_EQ(index[0].first, 0);
    EXPECT_EQ(index[0].last, 1);
    EXPECT_EQ(index[1].linenum, 11);
    EXPECT_EQ(index[1].first, 2);
    EXPECT_EQ(index[1].last, 2);
    BuildLineIndex({}, index);
    EXPECT_TRUE(index.empty());

    // Unnumbered receivers (line -1) at the start belong to no line.
    std::vector<receiver_struct> withUnset = {receiver_struct(), Receiver(5, 1)};
    BuildLineIndex(withUnset, index);
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].first, 1);
}

TEST(ObservationSort, YearWrapKeepsPositionObservationsFirst)
{
    // wrapped2 and wrapped5 are the days 2 and 5 moved past the year's end, and positionDay is the
    // day given to the position observations. For 2021 that is 2 + 365 = 367, 5 + 365 = 370 and
    // 365. For 2020, and for year 0, 366 is added instead.
    struct Case {
        int year;
        int wrapped2, wrapped5, positionDay;
    } cases[] = {{2021, 367, 370, 365}, {2020, 368, 371, 366}, {0, 368, 371, 366}};
    for (const auto& c : cases) {
        std::vector<FB_struct> obs = {Observation('E', 0, 0), Observation('N', 0, 0),
                                      Observation('T', 5, 10), Observation('T', 360, 20),
                                      Observation('T', 2, 30)};
        SortObservationsByTime(obs, c.year);
        EXPECT_EQ(obs[0].type, 'E') << c.year;
        EXPECT_EQ(obs[0].day, c.positionDay) << c.year;
        EXPECT_EQ(obs[1].type, 'N') << c.year;
        EXPECT_EQ(obs[2].day, 360) << c.year;
        EXPECT_EQ(obs[3].day, c.wrapped2) << c.year;
        EXPECT_EQ(obs[4].day, c.wrapped5) << c.year;
        // idx is renumbered to the position after sorting.
        EXPECT_EQ(obs[4].idx, 4);
    }

    // Days stored by an earlier sort are sorted as the file's days are: the wrap follows the
    // rows held now, and goes with the rows of the year before.
    const struct Stored {
        int year;
        std::vector<int> days;      // as stored, the position observations' first
        std::vector<int> expected;  // as a sort of the file's days gives them
    } stored[] = {
        {2024, {366, 366, 367, 367}, {0, 0, 1, 1}},          // the year before's rows went
        {2023, {365, 365, 366, 367}, {0, 0, 1, 2}},
        {2024, {366, 366, 365, 367}, {366, 366, 365, 367}},  // still over the year's end
        {2024, {366, 366, 365, 1}, {366, 366, 365, 367}},    // a row of the new year came
        {2023, {0, 0, 340, 367}, {365, 365, 340, 367}},
    };
    for (const Stored& c : stored) {
        std::vector<FB_struct> rows = {Observation('E', c.days[0], 0), Observation('N', c.days[1], 0),
                                       Observation('T', c.days[2], 10), Observation('T', c.days[3], 20)};
        // First case traced: 2024 has 366 days, and both T rows stored as 367 lie past the end
        // with no row left on day 365 or 366. Each becomes 367 − 366 = 1, and the position
        // observations drop to 0.
        SortObservationsByTime(rows, c.year);
        std::vector<int> days;
        for (const FB_struct& fb : rows)
            days.push_back(fb.day);
        EXPECT_EQ(days, c.expected) << c.year << " " << c.days[2] << " " << c.days[3];
    }

    // Same day: time decides.
    std::vector<FB_struct> sameDay = {Observation('E', 0, 0), Observation('N', 0, 0),
                                      Observation('T', 3, 50), Observation('T', 3, 10)};
    SortObservationsByTime(sameDay, 2021);
    // Day 3 is the same for both rows, so the row at 10 s comes before the row at 50 s.
    EXPECT_EQ(sameDay[2].time, 10);
    EXPECT_EQ(sameDay[0].day, 0);  // no wrap: D = 3

    // An index split off another holds no position observations: its first rows are sorted too.
    std::vector<FB_struct> splitOff = {Observation('T', 3, 30), Observation('T', 3, 40), Observation('T', 3, 10),
                                       Observation('T', 3, 50)};
    // Without E or N rows, every row takes part in the time sort, including the first two.
    SortObservationsByTime(splitOff, 2021);
    std::vector<double> times;
    for (const FB_struct& fb : splitOff)
        times.push_back(fb.time);
    EXPECT_EQ(times, (std::vector<double>{10, 30, 40, 50}));

    // Position observations stored after the other rows (an index a re-read gave rows of its
    // own) lead as a fresh read stores them, E before N; a row of another type at time 0 does not.
    for (const int year : {2021, 2024}) {
        std::vector<FB_struct> late = {Observation('T', 362, 40), Observation('T', 362, 30),
                                       Observation('N', 365, 0), Observation('T', 362, 0), Observation('E', 365, 0)};
        // The E and N rows stored at the end move to the front, E first. The T row at time 0 sorts
        // only by its time, after them.
        SortObservationsByTime(late, year);
        std::string types;
        std::vector<double> lateTimes;
        for (const FB_struct& fb : late) {
            types += fb.type;
            lateTimes.push_back(fb.time);
        }
        EXPECT_EQ(types, "ENTTT") << year;
        EXPECT_EQ(lateTimes, (std::vector<double>{0, 0, 0, 30, 40})) << year;
        EXPECT_EQ(late[4].idx, 4) << year;
    }

    // Short vectors: nothing to sort, no read outside the vector.
    std::vector<FB_struct> two = {Observation('N', 0, 0), Observation('E', 0, 0)};
    // Even with two rows, E is put before N.
    SortObservationsByTime(two, 2021);
    EXPECT_EQ(two[0].type, 'E');
    EXPECT_EQ(two[1].type, 'N');
    std::vector<FB_struct> one = {Observation('T', 4, 0)};
    SortObservationsByTime(one, 2021);
    EXPECT_EQ(one[0].day, 4);
    std::vector<FB_struct> none;
    SortObservationsByTime(none, 2021);
    EXPECT_TRUE(none.empty());
}

// Rows of the same time follow the files' order, then their ids; the order of the files is
// asked for only where two times are alike, and files it does not name come last by id.
TEST(ObservationSort, EqualTimesFollowTheFilesOrderThenTheIds)
{
    // Every row is on day 3, so only the time, the file order and the id decide the order.
    const auto row = [](int id, int file, double time) {
        FB_struct fb = Observation('T', 3, time);
        fb.id = id;
        fb.file_id = file;
        return fb;
    };
    const struct Case {
        const char* name;
        std::vector<FB_struct> rows;
        std::vector<std::int32_t> files;
        std::vector<int> ids;  // expected
        // The number of times the file order callback is expected to be called.
        int asked;
    } cases[] = {
        {"no ties", {row(1, 7, 30), row(2, 5, 10), row(3, 5, 20)}, {5, 7}, {2, 3, 1}, 0},
        {"file order over ids", {row(1, 7, 10), row(2, 7, 10), row(3, 5, 10), row(4, 5, 20)}, {5, 7}, {3, 1, 2, 4}, 1},
        {"ids within a file", {row(9, 5, 10), row(4, 5, 10), row(6, 7, 5)}, {5, 7}, {6, 4, 9}, 1},
        {"unnamed files last", {row(1, 7, 10), row(2, 3, 10), row(3, 9, 10)}, {9, 7}, {3, 1, 2}, 1},
        {"asked once", {row(1, 7, 10), row(2, 5, 10), row(3, 7, 20), row(4, 5, 20)}, {5, 7}, {2, 1, 4, 3}, 1},
    };
    for (const Case& c : cases) {
        std::vector<FB_struct> rows = c.rows;
        int asked = 0;
        // The callback supplies the file ids in order, and the counter checks that it runs only
        // when two times are equal and at most once per sort.
        SortObservationsByTime(rows, 2021, [&] {
            ++asked;
            return c.files;
        });
        std::vector<int> ids;
        for (const FB_struct& fb : rows)
            ids.push_back(fb.id);
        EXPECT_EQ(ids, c.ids) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
    }
    // Without the files' order, ids decide among rows of one time.
    std::vector<FB_struct> rows = {row(5, 7, 10), row(2, 9, 10), row(1, 9, 10)};
    // Here the id 5 row of file 7 comes before ids 1 and 2 of file 9, so rows of one time still
    // group by file before the ids decide.
    SortObservationsByTime(rows, 2021);
    EXPECT_EQ(rows[0].file_id, 7);
    EXPECT_EQ(rows[1].id, 1);
}

TEST(PositionObservations, PrependedOnceWithApriori)
{
    receiver_struct r = Receiver(3003, 4004, 1);
    r.compute.E0 = 500000.0;
    r.compute.N0 = 6000000.0;
    FB_struct pick = Observation('T', 100, 5);
    pick.file_id = 7;
    r.fbs.push_back(pick);
    std::vector<receiver_struct> rs = {r, Receiver(1, 1)};
    AddPositionObservations(rs);
    // The receiver already holds E and N, so its size stays 3 after the second pass.
    AddPositionObservations(rs);  // a second pass adds nothing

    ASSERT_EQ(rs[0].fbs.size(), 3u);
    const FB_struct& e = rs[0].fbs[0];
    const FB_struct& n = rs[0].fbs[1];
    EXPECT_EQ(e.type, 'E');
    EXPECT_EQ(n.type, 'N');
    // The name is the type, two dashes, then line and point with two decimals, and the index.
    EXPECT_EQ(ObservationName(e), "E--3003.00-4004.00-1");
    EXPECT_EQ(ObservationName(n), "N--3003.00-4004.00-1");
    EXPECT_EQ(e.I, 500000.0);
    EXPECT_EQ(n.J, 6000000.0);
    EXPECT_EQ(e.status, ObservationStatus::NotUsed);
    // The position rows carry file id 7 from the receiver's existing pick. A receiver with no
    // picks gets file id 0.
    EXPECT_EQ(e.file_id, 7);
    EXPECT_TRUE(e.has_position);
    EXPECT_EQ(rs[0].fbs[2].type, 'T');
    ASSERT_EQ(rs[1].fbs.size(), 2u);
    EXPECT_EQ(rs[1].fbs[0].file_id, 0);

    // idx is set per receiver to each row's position within its own fbs.
    RenumberAllObservations(rs);
    EXPECT_EQ(rs[0].fbs[2].idx, 2);
}

TEST(NearestRmdWindow, NearestInTimeSkippingBadPositions)
{
    std::vector<FB_struct> obs = {Observation('T', 10, 0), Observation('T', 10, 1000),
                                  Observation('T', 10, 2000), Observation('T', 10, 2600)};
    // Only lo_max_fb_idx is set, and it is read as a position in obs.
    auto window = [](int at) {
        RMD_data_struct w;
        w.lo_max_fb_idx = at;
        return w;
    };
    // No windows gives -1.
    EXPECT_EQ(NearestRmdWindow(obs, 1, {}), -1);
    // From observation 2 (2000 s): windows at 0 s, 2600 s and 1000 s; 2600 s is nearest.
    EXPECT_EQ(NearestRmdWindow(obs, 2, {window(0), window(3), window(1)}), 1);
    // A tie (1000 s both ways) keeps the earlier window.
    EXPECT_EQ(NearestRmdWindow(obs, 1, {window(2), window(0)}), 0);
    // Positions outside the observations are passed over.
    EXPECT_EQ(NearestRmdWindow(obs, 0, {window(99), window(-1), window(3)}), 2);
    // When every window points outside obs, or the start position is out of range, the result is
    // -1.
    EXPECT_EQ(NearestRmdWindow(obs, 0, {window(99)}), -1);
    EXPECT_EQ(NearestRmdWindow(obs, 9, {window(0)}), -1);
}

TEST(FileOrder, TypeThenPath)
{
    file_attributes_struct a, b;
    a.type = 0;
    a.path = "z";
    b.type = 1;
    b.path = "a";
    // Type is compared first, so type 0 with path "z" precedes type 1 with path "a". With equal
    // types, path "a" precedes "z", and an element never precedes itself, as std::sort requires.
    EXPECT_TRUE(CompareFilesByTypeAndPath(a, b));
    EXPECT_FALSE(CompareFilesByTypeAndPath(b, a));
    b.type = 0;
    EXPECT_TRUE(CompareFilesByTypeAndPath(b, a));
    EXPECT_FALSE(CompareFilesByTypeAndPath(a, a));
}

}  // namespace

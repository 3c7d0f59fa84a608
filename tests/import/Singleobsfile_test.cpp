/*
 * Tests ReadSingleObservationFile, which reads one observation file under a format string, matches
 * each record to a shot (by time, by line and point, or by time and point), files the observation
 * under a transponder, and leaves messages, box texts and flags in the fixture's context. Each
 * test writes text through the fixture, reads it and checks the transponders' observation rows,
 * the parms fields and the messages. Tagged offset records ([TRAN_Y], [RCVR_Y]) set transponder or
 * preplot offsets and decide whether transponders are then matched by offset or by ID. The state
 * is shared across a test, so loops reset what they check before each read.
 */
#include "import/Singleobsfile.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "import/Cutrecord.h"
#include "import/Dataformat.h"
#include "import/Obsreadersupport.h"
#include "import/Skippedrecords.h"
#include "Obsreaderfixture.h"
#include "support/Zipfixture.h"

using namespace ObsReaderTest;

namespace {

// "[TRAN_Y]" or "[RCVR_Y]" with line, point and offset at columns 10, 21 and 32.
std::string OffsetRecord(const char* tag, const char* line, const char* point, const char* offset)
{
    // 96 bytes hold the three padded fields (9 + 11 + 11 = 31) and the offset; snprintf truncates
    // anything longer, so test values stay short.
    char buffer[96];
    // Left-justified padding puts the line at column 10, the point at column 21 and the offset
    // from column 32; a cut of the result at 28 characters therefore ends inside the point's
    // padding, before any offset.
    std::snprintf(buffer, sizeof buffer, "%-9s%-11s%-11s%s", tag, line, point, offset);
    return buffer;
}

// Delimited records "day,time,receiver line,receiver,value" matched by time.
const fbformat_struct TimeCsv = Format(0, "dhRrx", 1, ",");

class SingleObservationFile : public ::testing::Test {
protected:
    // The times 33693 + 10 * i give 09:21:33, 09:21:43, 09:21:53 and 09:22:03 on day 100 (33693 s
    // = 9 h 21 min 33 s), the clocks the time-matched records below use; the shot index i is the
    // s_idx they expect.
    void SetUp() override
    {
        // Shots one after another on line 1001, in time order as the source import leaves them.
        for (int i = 0; i < 4; ++i)
            f.sources.push_back(Shot(1001, 1001 + i, 100, 33693 + 10 * i, 500000 + i, 6000000 + i));
    }

    // The reader gets the last entry of the project's format list rather than the argument, so
    // each test reads with the format registered together with its file.
    bool Read(const std::string& text, const fbformat_struct& format = TimeCsv, const std::string& name = "obs.txt")
    {
        const file_attributes_struct file = f.AddFile(name, text, format);
        return ReadSingleObservationFile(f.context, file, f.project.Fb_Formats.back());
    }

    Context f;
};

// Of four records after the two H lines, three fall on shot times and one (09:30:00) on none; the
// shot 1003 record comes before the 1002 one, so matching goes by time, not by file order.
TEST_F(SingleObservationFile, SpsV21PresetMatchedByTimeAfterTheHeader)
{
    const std::string text = "H header line 1\nH header line 2\n" +
                             SpsV21Record(1001, 1001, 100, "09:21:33", 1234, 101, 1, 'T', "768.5") + "\r\n" +
                             SpsV21Record(1001, 1003, 100, "09:21:53", 1234, 102, 1, 'T', "800") + "\r\n" +
                             SpsV21Record(1001, 1002, 100, "09:21:43", 1234, 101, 1, 'T', "770.25") + "\r\n" +
                             SpsV21Record(1001, 1009, 100, "09:30:00", 1234, 103, 1, 'T', "1.5") + "\r\n";
    // Preset SPS 2.1 layout, given through the format argument rather than the delimited TimeCsv.
    ASSERT_TRUE(Read(text, Format(6, SpsV21Format, 0, "", false, 2)));

    // A file with some matched records puts up no message box; only the per-record message is
    // logged.
    EXPECT_TRUE(f.BoxTexts().empty());
    // The record of 09:30:00 has no shot: dropped, counted and named by its line.
    EXPECT_EQ(f.context.parms.messages,
              (std::vector<std::string>{"", "obs.txt line 6: no shot matches the record; 1 record of the file "
                                            "matched no shot and was skipped"}));
    // Source matching 0 is matching by time; the tests below set 1 for line and point and 2 for
    // time and point.
    EXPECT_EQ(f.context.parms.source_matching, 0);
    EXPECT_TRUE(f.context.parms.picks_read);
    EXPECT_FALSE(f.context.parms.ranges_read);
    ASSERT_EQ(f.transponders.size(), 2u);
    const receiver_struct& t = f.transponders[0];
    EXPECT_EQ(t.num, 101);
    EXPECT_EQ(f.transponders[1].num, 102);
    EXPECT_EQ(t.file_id, f.files[0].id);
    EXPECT_EQ(t.filename, "obs.txt");
    // Records of 09:21:33 and 09:21:43 both name point 101, so transponder 101 gets two rows and
    // 102 one.
    ASSERT_EQ(t.fbs.size(), 2u);

    const FB_struct& fb = t.fbs[0];
    EXPECT_EQ(fb.s_idx, 0);
    EXPECT_EQ(fb.type, 'T');
    EXPECT_DOUBLE_EQ(fb.observed, 768.5);
    EXPECT_TRUE(fb.has_position);
    EXPECT_EQ(fb.E, 500000);
    EXPECT_EQ(fb.N, 6000000);
    EXPECT_EQ(fb.day, 100);
    EXPECT_EQ(fb.time, 33693);
    EXPECT_EQ(fb.s_line_name, "1001.00");
    EXPECT_EQ(fb.s_id_name, "1001.00");
    EXPECT_EQ(fb.s_index_name, "1");
    EXPECT_EQ(fb.r_line_name, "1234.00");
    EXPECT_EQ(fb.r_id_name, "101.00");
    // The observation name joins the source and receiver names with hyphens, the source index
    // field left empty here, and ends with the receiver index.
    EXPECT_EQ(ObservationName(fb), "1001.00-1001.00--1234.00-101.00-1");
    EXPECT_EQ(fb.Tline, 1234);
    EXPECT_EQ(fb.Tnum, 101);
    EXPECT_EQ(fb.Tindex, 1);
    EXPECT_EQ(fb.status, ObservationStatus::Default);
    EXPECT_EQ(fb.file_id, f.files[0].id);
    EXPECT_EQ(fb.format_idx, 0);
    EXPECT_EQ(t.fbs[1].s_idx, 1);

    // No transponder offset records: matching by ID, offsets are the point numbers.
    EXPECT_EQ(f.context.parms.transponder_matching, 1);
    // With matching by ID the offset is the transponder's point number, 101.
    EXPECT_EQ(t.offset, 101);
}

// Shots in time order are 1002/5, 1001/7, 1001/6; after sorting by line and point they become
// 1001/6, 1001/7, 1002/5, so an earlier row pointing at shot 0 must be moved to 2.
TEST_F(SingleObservationFile, FormatWithoutTimeMatchesByLineAndPointAndKeepsEarlierObservationsOnTheirShots)
{
    // Time order is not line order: the switch must re-sort the sources.
    f.sources = {Shot(1002, 5, 1, 100), Shot(1001, 7, 1, 200), Shot(1001, 6, 1, 300)};
    receiver_struct earlier = Preplot(9, 9);
    FB_struct fb;
    fb.s_idx = 0;  // the shot 1002/5, read by an earlier file
    earlier.fbs.push_back(fb);
    f.transponders.push_back(earlier);

    // The "#" letter skips a field ("skip", "x"); "0101" and "0102" are read as points 101 and
    // 102.
    ASSERT_TRUE(Read("1001,7,skip,1234,0101,768.5\n1002,5,x,1234,0102,700\n", Format(0, "Ss#Rrx", 1, ",")));

    EXPECT_EQ(f.context.parms.source_matching, 1);
    ASSERT_EQ(f.sources.size(), 3u);
    EXPECT_EQ(f.sources[0].num, 6);
    EXPECT_EQ(f.sources[1].num, 7);
    EXPECT_EQ(f.sources[2].linenum, 1002);
    // The earlier transponder's row is re-pointed at the shot's new place after the re-sort.
    EXPECT_EQ(f.Transponder(9, 9)->fbs[0].s_idx, 2);
    ASSERT_NE(f.Transponder(1234, 101), nullptr);
    EXPECT_EQ(f.Transponder(1234, 101)->fbs[0].s_idx, 1);
    EXPECT_EQ(f.Transponder(1234, 102)->fbs[0].s_idx, 2);
    // Without a time in the record, the row takes day 1 and time 100 from the shot 1002/5.
    EXPECT_EQ(f.Transponder(1234, 102)->fbs[0].day, 1);  // the shot's day and time
    EXPECT_EQ(f.Transponder(1234, 102)->fbs[0].time, 100);
}

TEST_F(SingleObservationFile, TabDelimitedRecords)
{
    // Tab given as "^t"; the header row is not read as data, and "junk" falls in the skipped "#"
    // field. The 09:21:43 record matches shot 1.
    ASSERT_TRUE(Read("day\ttime\tline\tpoint\tvalue\n100\t09:21:43\tjunk\t1234\t101\t55.5\n", Format(0, "dh#Rrx", 1, "^t", false, 1)));
    ASSERT_EQ(f.transponders.size(), 1u);
    EXPECT_EQ(f.transponders[0].fbs[0].s_idx, 1);
    EXPECT_DOUBLE_EQ(f.transponders[0].fbs[0].observed, 55.5);
}

TEST_F(SingleObservationFile, GpsTimeInTheFixedWidthLayout)
{
    int day = 0;
    double time = 0.0;
    // The shot is given the same day and time the converter yields, so the record can only match
    // it by time.
    ASSERT_TRUE(GpsTimeToDayTime("1262304000123", day, time));
    f.sources = {Shot(1001, 1, day, time, 10, 20)};
    // Milliseconds since the GPS epoch.
    ASSERT_TRUE(Read("1262304000123 1234 0101 768.5\n", Format(0, "GGGGGGGGGGGGG RRRR rrrr xxxxx")));
    ASSERT_EQ(f.transponders.size(), 1u);
    EXPECT_EQ(f.transponders[0].fbs[0].s_idx, 0);
    EXPECT_EQ(f.transponders[0].fbs[0].day, day);
    EXPECT_EQ(f.context.parms.source_matching, 0);
}

TEST_F(SingleObservationFile, MatchingByTimeAndPointUsesIndexOne)
{
    // Both shots share one time; they differ only in point and in the index given last.
    f.sources = {Shot(1001, 1001, 100, 33693, 0, 0, 1), Shot(1001, 1002, 100, 33693, 0, 0, 2)};
    f.context.parms.source_matching = 2;
    // The record format has no index field, so the lookup uses index 1; point 1002's shot has
    // index 2 and its record finds none.
    ASSERT_TRUE(Read("100,09:21:33,1001,1001,1234,101,1\n100,09:21:33,1001,1002,1234,102,2\n", Format(0, "dhSsRrx", 1, ",")));
    // Without an index in the record only the index-1 shot is found.
    ASSERT_EQ(f.transponders.size(), 1u);
    EXPECT_EQ(f.transponders[0].num, 101);
}

// A whole last line without its line end is read; one whose value stops short of every
// value before it ("7" after 768.5555) is the file's end cutting it, and gives nothing.
TEST_F(SingleObservationFile, LastLineWithoutLineEndIsReadWhenWhole)
{
    // Both lines are whole, the last without a line end, so two transponders result.
    ASSERT_TRUE(Read("100,09:21:33,1234,101,768.5555\n100,09:21:43,1234,102,7.0001"));
    ASSERT_EQ(f.transponders.size(), 2u);
    EXPECT_DOUBLE_EQ(f.transponders[1].fbs[0].observed, 7.0001);

    f.transponders.clear();
    // Only "7" is cut: the first record stays, the second is dropped and the file is marked
    // incomplete.
    Read("100,09:21:33,1234,101,768.5555\n100,09:21:43,1234,102,7");
    ASSERT_EQ(f.transponders.size(), 1u);
    EXPECT_TRUE(f.context.fileIncomplete);
    EXPECT_TRUE(f.MessagesContain(CutRecordMessage("obs.txt", 2, {}, CutReason::ShorterThanBefore)));
}

TEST_F(SingleObservationFile, TransponderOffsetRecordOfTheOnlyReceiver)
{
    // The offset record names the only transponder, so its offset replaces the ID and matching
    // stays by offset (0).
    ASSERT_TRUE(Read("100,09:21:33,1234,101,768.5\n" + OffsetRecord("[TRAN_Y]", "1234", "101", "-125.5") + "\n"));
    ASSERT_EQ(f.transponders.size(), 1u);
    EXPECT_EQ(f.transponders[0].offset, -125.5);
    EXPECT_EQ(f.context.parms.transponder_matching, 0);
    EXPECT_TRUE(f.context.parms.messages.empty());
    EXPECT_TRUE(f.BoxTexts().empty());
}

TEST_F(SingleObservationFile, TwoOffsetsForOneTransponderAreWarnedAbout)
{
    // Two offsets for one transponder: the later (12) stays, one warning box, and one message
    // naming both values.
    ASSERT_TRUE(Read("100,09:21:33,1234,101,768.5\n" + OffsetRecord("[TRAN_Y]", "1234", "101", "10") + "\n" +
                     OffsetRecord("[TRAN_Y]", "1234", "101", "12") + "\n"));
    EXPECT_EQ(f.transponders[0].offset, 12);
    ASSERT_EQ(f.BoxTexts().size(), 1u);
    EXPECT_EQ(f.BoxTexts()[0], OffsetWarningText);
    const std::vector<std::string> expected = {
        "", "Transponder file: obs.txt line 1234 ID 101 has offsets 10 (file obs.txt) and 12 (file obs.txt)"};
    EXPECT_EQ(f.context.parms.messages, expected);
}

TEST_F(SingleObservationFile, TwoTranspondersWithOneOffset)
{
    // Equal offsets on two transponders are reported once, naming 102 before 101.
    ASSERT_TRUE(Read("100,09:21:33,1234,101,768.5\n100,09:21:43,1234,102,768.5\n" +
                     OffsetRecord("[TRAN_Y]", "1234", "101", "50") + "\n" + OffsetRecord("[TRAN_Y]", "1234", "102", "50") +
                     "\n"));
    const std::vector<std::string> expected = {
        "", "Transponder: file obs.txt line 1234 ID 102 and Transponder: file obs.txt line 1234 ID 101 both have offset 50"};
    EXPECT_EQ(f.context.parms.messages, expected);
}

TEST_F(SingleObservationFile, OffsetRecordBeforeAnyObservationNamesTheMissingTransponderOnce)
{
    // The same offset record twice before transponder 101 exists gives one "No data" message, not
    // two.
    const std::string tag = OffsetRecord("[TRAN_Y]", "1234", "101", "-3.25");
    ASSERT_TRUE(Read(tag + "\n" + tag + "\n100,09:21:33,1234,101,768.5\n"));
    const std::vector<std::string> expected = {"", "No data for transponder: line 1234 ID 101"};
    EXPECT_EQ(f.context.parms.messages, expected);
    // No offset reached a transponder: matching falls back to ID numbers.
    EXPECT_EQ(f.context.parms.transponder_matching, 1);
    // With no offset placed, the transponder's offset falls back to its point number.
    EXPECT_EQ(f.transponders[0].offset, 101);
}

TEST_F(SingleObservationFile, ReceiverOffsetRecordsSetPreplotOffsets)
{
    // Only receivers of index 1 take [RCVR_Y] offsets; point 101 already holds 7.5, so setting 8
    // is reported, while 102 had none and is not.
    f.preplot = {Preplot(1234, 101, 1, 7.5), Preplot(1234, 102, 1), Preplot(1234, 103, 2)};
    ASSERT_TRUE(Read("100,09:21:33,1234,101,768.5\n" + OffsetRecord("[TRAN_Y]", "1234", "101", "1") + "\n" +
                     OffsetRecord("[RCVR_Y]", "1234", "101", "8") + "\n" + OffsetRecord("[RCVR_Y]", "1234", "102", "9") +
                     "\n" + OffsetRecord("[RCVR_Y]", "1234", "103", "10") + "\n"));
    EXPECT_EQ(f.preplot[0].offset, 8);
    EXPECT_EQ(f.preplot[1].offset, 9);
    EXPECT_EQ(f.preplot[2].offset, NullDoubleValue);  // index 2 is not the record's receiver
    const std::vector<std::string> expected = {"", "Receiver line 1234 ID 101 has offsets 7.5 and 8"};
    EXPECT_EQ(f.context.parms.messages, expected);
}

TEST_F(SingleObservationFile, OffsetRecordsAreIgnoredWhenMatchingById)
{
    // Matching by ID set beforehand: neither tag is applied or reported, even for the unknown
    // transponder 999, and "[OTHER]" is passed over.
    f.context.parms.transponder_matching = 1;
    f.preplot = {Preplot(1234, 101, 1, 7.5)};
    ASSERT_TRUE(Read(OffsetRecord("[TRAN_Y]", "1234", "999", "1") + "\n100,09:21:33,1234,101,768.5\n" +
                     OffsetRecord("[RCVR_Y]", "1234", "101", "8") + "\n[OTHER] tag\n"));
    EXPECT_TRUE(f.context.parms.messages.empty());
    // The preplot's offset of 7.5 is replaced by the point number, not by the record's 8.
    EXPECT_EQ(f.preplot[0].offset, 101);
    EXPECT_EQ(f.transponders[0].offset, 101);
}

// An offset record is a record of the reader while transponders are matched by offset: the
// file's end cuts it as it cuts any record (its offset, running to the line's end, where it
// stops short of every offset before it); while they are matched by ID a tagged line is
// none, cut or not.
TEST_F(SingleObservationFile, AnOffsetRecordCutByTheFileEndIsACutRecordWhileOffsetsAreRead)
{
    // Each case sets the matching mode, the last line written without a line end, whether it
    // counts as cut, the offset lines written before it and the reason expected when cut.
    struct Case {
        const char* name;
        int matching;
        std::string last;
        bool cut;
        std::string before = "";  // offset records before the last line
        CutReason reason = CutReason::StopsShort;
    };
    const std::string whole = OffsetRecord("[TRAN_Y]", "1234", "101", "-125.5");
    const std::string other = OffsetRecord("[TRAN_Y]", "1234", "102", "-100.5") + "\n";
    const Case cases[] = {
        {"before its offset", 0, whole.substr(0, 28), true},
        {"inside its tag", 0, "[TRAN", true},
        {"whole", 0, whole, false},
        {"another tag, short", 0, "[OTHER] tag", false},
        {"matched by ID, before its offset", 1, whole.substr(0, 28), false},
        {"inside its offset, after whole ones", 0, whole.substr(0, whole.size() - 2), true, other,
         CutReason::ShorterThanBefore},
        {"as long as the offsets before it", 0, OffsetRecord("[TRAN_Y]", "1234", "101", "-1.5"), false, other},
        {"matched by ID, inside its offset", 1, whole.substr(0, whole.size() - 2), false, other},
    };
    // The fixture is shared across cases, so messages, errors, transponders and the incomplete
    // flag are cleared before each read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.context.parms.transponder_matching = c.matching;
        f.context.parms.messages.clear();
        f.context.parms.file_errors.clear();
        f.transponders.clear();
        f.context.fileIncomplete = false;
        Read("100,09:21:33,1234,101,768.5\n" + c.before + c.last);
        EXPECT_EQ(f.context.fileIncomplete, c.cut);
        // A cut record gives exactly one file error; any other case leaves the list empty.
        EXPECT_EQ(f.context.parms.file_errors,
                  c.cut ? std::vector<std::string>{CutRecordMessage("obs.txt", c.before.empty() ? 2 : 3, {}, c.reason)}
                        : std::vector<std::string>{});
    }
}

TEST_F(SingleObservationFile, OffsetRecordOfAFileWithItsLineOverriddenFindsItsTransponder)
{
    fbformat_struct format = TimeCsv;
    format.Use_Rline_Num = true;
    format.Rline_Num = 77;
    ASSERT_TRUE(Read("100,09:21:33,1234,101,768.5\n" + OffsetRecord("[TRAN_Y]", "1234", "101", "-4") + "\n", format));
    ASSERT_EQ(f.transponders.size(), 1u);
    EXPECT_EQ(f.transponders[0].linenum, 77);
    EXPECT_EQ(f.transponders[0].offset, -4);
    EXPECT_EQ(f.context.parms.transponder_matching, 0);
}

TEST_F(SingleObservationFile, BadRecordsAreReportedAndTheRestIsRead)
{
    // An offset tag with empty point and offset fields, to be reported at column 21.
    const std::string tag = OffsetRecord("[TRAN_Y]", "1234", "", "");
    ASSERT_TRUE(Read("100,09:21:33,1234,101,768.5\n"
                     "100,09:21:43,1234,abc,768.5\n"
                     "100,noon,1234,102,768.5\n"
                     "100,09:21:43,1234\n" +
                     tag + "\n" +
                     "\n"
                     "100,09:21:43,1234,102,1\n"));
    ASSERT_EQ(f.transponders.size(), 2u);
    const auto& m = f.context.parms.messages;
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[0], "");
    EXPECT_EQ(m[1].rfind("obs.txt line 2: ", 0), 0u) << m[1];
    EXPECT_NE(m[1].find("abc"), std::string::npos);
    EXPECT_EQ(m[2].rfind("obs.txt line 3: ", 0), 0u) << m[2];
    EXPECT_EQ(m[3].rfind("obs.txt line 4: ", 0), 0u) << m[3];
    EXPECT_EQ(m[4], "obs.txt line 5: [TRAN_Y] record without a number for its ID at column 21");
}

// Type "L" is used by the adjustment and is not named; "W" records match no shot, so they are
// counted as skipped rather than named as a type.
TEST_F(SingleObservationFile, TypeLettersTheAdjustmentDoesNotUseAreNamedWithCountAndFirstLine)
{
    // Acoustic ranges written "R" (slope ranges are "L"): stored as read, and named.
    ASSERT_TRUE(Read("100,09:21:33,1234,101,768.5,L\n"
                     "100,09:21:43,1234,101,768.5,R\n"
                     "100,09:21:53,1234,101,768.5,Q\n"
                     "100,09:22:03,1234,101,768.5,R\n"
                     "100,09:30:00,1234,101,768.5,W\n"  // no shot: not stored, counted
                     "100,09:40:00,1234,101,768.5,W\n",
                     Format(0, "dhRrxT", 1, ",")));
    ASSERT_EQ(f.transponders.size(), 1u);
    ASSERT_EQ(f.transponders[0].fbs.size(), 4u);
    EXPECT_EQ(f.transponders[0].fbs[1].type, 'R');
    EXPECT_EQ(f.context.parms.messages,
              (std::vector<std::string>{"",
                                        "obs.txt line 5: no shot matches the record; 2 records of the file matched "
                                        "no shot and were skipped",
                                        "File obs.txt: records of a type the adjustment does not use, stored as "
                                        "read: type \"R\" 2 records (first at line 2); type \"Q\" 1 record (first "
                                        "at line 3)."}));
}

TEST_F(SingleObservationFile, SkippedRecordsAreCappedPerFile)
{
    std::string text;
    // 25 unreadable records then one good one: the messages show only SkippedRecords::Shown
    // records and a summary of the rest.
    for (int i = 0; i < 25; ++i) text += "100,09:21:33,1234,x,1\n";
    text += "100,09:21:33,1234,101,768.5\n";
    ASSERT_TRUE(Read(text));
    const auto& m = f.context.parms.messages;
    ASSERT_EQ(m.size(), 1u + SkippedRecords::Shown + 1u);
    // The summary counts 25 minus the shown ones, 5, so Shown is 20 here.
    EXPECT_EQ(m.back(), "obs.txt: 5 more records skipped (25 in all)");
}

TEST_F(SingleObservationFile, IncompleteFormatIsNotRead)
{
    // A format of only "rx" is refused before reading; the message numbers formats from 1.
    EXPECT_FALSE(Read("100,09:21:33,1234,101,768.5\n", Format(0, "rx")));
    EXPECT_TRUE(f.transponders.empty());
    ASSERT_EQ(f.context.parms.messages.size(), 1u);
    EXPECT_EQ(f.context.parms.messages[0],
              "obs.txt: data format 1 (\"rx\") cannot be used (Data file format specification is incomplete "
              "Format:rx); the file was not read");
    // The refused format leaves the source matching mode as it was.
    EXPECT_EQ(f.context.parms.source_matching, 0);  // the refused format changed nothing
}

TEST_F(SingleObservationFile, NoRecordMatchedShowsTheMessageAndFails)
{
    // The only record's 10:00:00 matches no shot: with nothing matched the read fails and a box is
    // shown.
    EXPECT_FALSE(Read("100,10:00:00,1234,101,768.5\n"));
    ASSERT_EQ(f.BoxTexts().size(), 1u);
    // Named, as every import message names its file.
    EXPECT_EQ(f.BoxTexts()[0], "No matching sources found in obs.txt\n\nCheck that source line number parsing is correct and "
                  "data format string is correct");
}

TEST_F(SingleObservationFile, OwnSourcePositionsNeedNoSources)
{
    f.sources.clear();
    // E and N give each record its own source position, so no shot list is needed: s_idx is -1 and
    // the source is named by its count, "1.00".
    ASSERT_TRUE(Read("1234,101,768.5,skip,100.5,200.5\n1234,101,769,skip,100.5,200.5\n", Format(0, "Rrx#EN", 1, ",")));
    EXPECT_TRUE(f.BoxTexts().empty());
    ASSERT_EQ(f.transponders.size(), 1u);
    ASSERT_EQ(f.transponders[0].fbs.size(), 2u);
    const FB_struct& fb = f.transponders[0].fbs[0];
    EXPECT_EQ(fb.s_idx, -1);
    EXPECT_TRUE(fb.has_position);
    EXPECT_EQ(fb.E, 100.5);
    EXPECT_EQ(fb.s_id_name, "1.00");
    EXPECT_TRUE(fb.s_line_name.empty());
}

TEST_F(SingleObservationFile, ReceiverPositionsCountRepeatedTransponders)
{
    f.sources.clear();
    ASSERT_TRUE(Read("1234,101,768.5,skip,100.5,200.5,7,8\n1234,101,769,skip,100.5,200.5,7,8\n", Format(0, "Rrx#ENIJ", 1, ",")));
    ASSERT_EQ(f.transponders.size(), 1u);
    const receiver_struct& t = f.transponders[0];
    EXPECT_EQ(t.compute.E0, 7);
    ASSERT_EQ(t.fbs.size(), 2u);
    EXPECT_EQ(t.fbs[0].s_id_name, "1.00");
    EXPECT_EQ(t.fbs[1].s_id_name, "2.00");
    EXPECT_EQ(t.fbs[1].I, 7);
    EXPECT_EQ(t.fbs[1].J, 8);
}

TEST_F(SingleObservationFile, EachTransponderTakesItsRecordsFromOneRead)
{
    // Headers, blank and tagged lines, two transponders and one record without a shot.
    std::string text = "H header\n\n" + OffsetRecord("[TRAN_Y]", "1234", "101", "5") + "\n";
    const char* clocks[] = {"09:21:33", "09:21:43", "09:21:53", "09:22:03"};
    // i from 0 to 36 alternates points 101 and 102, giving 19 and 18 records, all on shot times.
    for (int i = 0; i < 37; ++i)
        text += "100," + std::string(clocks[i % 4]) + ",1234," + std::to_string(101 + i % 2) + ",768.5\n";
    // The last record's 10:00:00 matches no shot and adds nothing to either count.
    text += "100,10:00:00,1234,101,1.0\n";
    ASSERT_TRUE(Read(text, Format(0, "dhRrx", 1, ",", false, 1)));
    ASSERT_EQ(f.transponders.size(), 2u);
    for (const receiver_struct& t : f.transponders) {
        SCOPED_TRACE(t.num);
        EXPECT_EQ(t.fbs.size(), t.num == 101 ? 19u : 18u);
    }
    EXPECT_TRUE(f.BoxTexts().empty());
}

TEST_F(SingleObservationFile, FileThatCannotBeOpened)
{
    // The path is not registered through the fixture, so the file does not exist.
    file_attributes_struct file;
    file.path = (f.dir / "missing.txt").string();
    EXPECT_FALSE(ReadSingleObservationFile(f.context, file, TimeCsv));
    ASSERT_EQ(f.BoxTexts().size(), 1u);
    EXPECT_NE(f.BoxTexts()[0].find("missing.txt"), std::string::npos);
}

TEST_F(SingleObservationFile, ZipMemberIsRead)
{
    TestSupport::WriteZip(f.dir / "data.zip", {{"obs.txt", "100,09:21:33,1234,101,768.5\n"}});
    file_attributes_struct file;
    // " > " separates the zip file from the member named inside it.
    file.path = (f.dir / "data.zip").string() + " > obs.txt";
    ASSERT_TRUE(ReadSingleObservationFile(f.context, file, TimeCsv));
    ASSERT_EQ(f.transponders.size(), 1u);
    EXPECT_EQ(f.transponders[0].fbs.size(), 1u);
}

TEST_F(SingleObservationFile, ReadErrorAsksWhetherToGoOn)
{
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "100,09:21:33,1234,101,768.5\n";
    TestSupport::WriteZip(f.dir / "data.zip", {{"obs.txt", text}});
    // Cutting the first member to 100 makes its read fail after the first records.
    TestSupport::TruncateFirstZipMember(f.dir / "data.zip", 100);
    file_attributes_struct file;
    file.path = (f.dir / "data.zip").string() + " > obs.txt";
    // With a transponder already present, the return follows the answer to the box alone.
    f.transponders.push_back(Preplot(1, 1));  // an earlier file's, so that only the answer decides

    // Yes continues and returns true; No cancels the import and returns false; both leave the file
    // marked incomplete.
    for (const int answer : {App::IDYES, App::IDNO}) {
        SCOPED_TRACE(answer);
        f.context.cancelled = false;
        f.boxes.ScriptAnswers({answer});
        EXPECT_EQ(ReadSingleObservationFile(f.context, file, TimeCsv), answer == App::IDYES);
        EXPECT_EQ(f.context.cancelled, answer == App::IDNO);
        const auto texts = f.BoxTexts();
        // The box names the zip and member as the path gives them.
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Error reading FB file:\n\ndata.zip > obs.txt\n\nContinue reading FB files?"),
                  texts.end());
        EXPECT_TRUE(f.MessagesContain("data.zip > obs.txt line 1: "));
        EXPECT_TRUE(f.context.fileIncomplete);
    }
}

}  // namespace

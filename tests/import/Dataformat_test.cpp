/*
 * Checks how a format string of case-sensitive letters becomes a field layout and how that layout
 * reads records. Parse fills the format, resets the layout with ResetFormatFields and parses it
 * with ParseFormatSpec, which returns whether the format is complete and may set the time flag.
 * Extract then runs ExtractFormatFields on one record and updates the fixture's source and
 * receiver keys in place, so they carry over from record to record. Messages shown while parsing
 * are recorded for inspection. Other cases cover the cut-record rules, which can draw on
 * FieldShapes gathered by earlier extractions, the receiver-key reader, GPS time and the letter
 * table.
 */
#include "import/Dataformat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <string>
#include <vector>

#include "support/Recordingmessageservice.h"

namespace {

// Values for Fieldtype: a fixed-width format gives each column a letter, a delimited one gives
// each field a letter.
constexpr int Fixed = 0;
constexpr int Delimited = 1;
// Degrees to radians (pi/180); bearings and gyro read in degrees are compared after this scaling.
constexpr double Radian = 0.017453292519943295;

// Everything one extraction gives: its result, its problem text, the keys as they stand after it
// and the observations it appended.
struct Extracted {
    bool ok = false;
    std::string problem;
    source_struct source;
    receiver_struct receiver;
    std::vector<FB_struct> obs;
};

class DataFormat : public ::testing::Test {
protected:
    // Each call starts over with ResetFormatFields, so a letter the previous format had and this
    // one lacks reads -1 again. The aux and position flags end false unless the new format sets
    // them, and timeFlag is left as ParseFormatSpec leaves it.
    bool Parse(const std::string& text, int fieldtype = Fixed, const std::string& delimiter = ",", bool merge = false)
    {
        format.Format = text;
        format.Fieldtype = fieldtype;
        format.Delimiter = delimiter;
        format.Ignoreconsecdelim = merge;
        ResetFormatFields(layout, format, parms);
        return ParseFormatSpec(layout, timeFlag);
    }

    // Extracts with the keys the reader carries from record to record.
    Extracted Extract(std::string_view record)
    {
        Extracted e;
        // The keys go in by reference, so whatever the record does not hold stays from earlier
        // calls; copying them afterwards gives the state after this record.
        e.ok = ExtractFormatFields(layout, record, sourceKey, receiverKey, e.obs, &e.problem);
        e.source = sourceKey;
        e.receiver = receiverKey;
        return e;
    }

    TestSupport::ScopedRecordingMessageService messages;
    fbformat_struct format;
    fb_files_parms_struct parms;
    fb_field_layout_struct layout;
    // Passed in and out of ParseFormatSpec; cases set it beforehand to see whether a layout keeps
    // the caller's value.
    bool timeFlag = false;
    source_struct sourceKey;
    receiver_struct receiverKey;
};

// Columns are 1-based. S fills columns 4-7, giving start 4 and width 4, and x fills 34-38, giving
// start 34 and width 5; a letter absent from the format has start and width -1. Width runs from a
// letter's first column to its last, so "SS##SS" gives one field of width 6 spanning the #
// columns.
TEST_F(DataFormat, FixedWidthFieldRunsFromFirstToLastOccurrence)
{
    Parse("   SSSS     ssss     RRRR rrrr n xxxxx");
    EXPECT_EQ(layout.start[flSourceLine], 4);
    EXPECT_EQ(layout.width[flSourceLine], 4);
    EXPECT_EQ(layout.start[flValue], 34);
    EXPECT_EQ(layout.width[flValue], 5);
    EXPECT_EQ(layout.start[flReceiverIndex], 32);
    EXPECT_EQ(layout.width[flReceiverIndex], 1);
    EXPECT_EQ(layout.start[flDay], -1);
    EXPECT_EQ(layout.width[flDay], -1);

    Parse("SS##SS");
    EXPECT_EQ(layout.start[flSourceLine], 1);
    EXPECT_EQ(layout.width[flSourceLine], 6);
    Parse("rhhrx");  // other letters inside a field lie inside it
    EXPECT_EQ(layout.start[flReceiverPoint], 1);
    EXPECT_EQ(layout.width[flReceiverPoint], 4);
}

// A delimited field is the letter's 0-based position in the format, and a repeated letter takes
// its last one: r stands at 0 and 3, so field 3; x stands at 1 and h at 5, and the blank at 4
// counts as a field too. "^t" becomes a tab of length 1. In the record, "0101" falls under r and
// reads 101, and 09:21:33 under h gives 9*3600+21*60+33 = 33693 seconds.
TEST_F(DataFormat, DelimitedLetterTakesItsLastFieldAndTabDelimiter)
{
    Parse("rx#r h", Delimited, "^t");
    EXPECT_EQ(layout.field[flReceiverPoint], 3);
    EXPECT_EQ(layout.field[flValue], 1);
    EXPECT_EQ(layout.field[flTime], 5);
    EXPECT_EQ(layout.field[flDay], -1);
    EXPECT_EQ(layout.delimiter, "\t");
    EXPECT_EQ(layout.delimiter_length, 1);
    EXPECT_EQ(layout.format_length, 6);

    const Extracted e = Extract("1\t2.5\tskip\t0101\tx\t09:21:33");
    ASSERT_TRUE(e.ok) << e.problem;
    EXPECT_EQ(e.receiver.num, 101);
    EXPECT_EQ(e.source.time, 33693);
    EXPECT_EQ(e.obs.at(0).observed, 2.5);
}

// Time flag as the table shows it: in fixed width it is always overwritten, true with h, G or d
// and false otherwise, so rx turns a true flag false. In delimited layouts h or d set it, and
// without them the caller's value stands.
TEST_F(DataFormat, CompletenessAndTimeFlagOfEachLayout)
{
    struct Case {
        const char* format;
        int fieldtype;
        bool timeFlagBefore;
        bool complete;
        bool timeFlag;
    };
    const Case cases[] = {
        {"rhx", Fixed, false, true, true},
        {"rx", Fixed, true, false, false},  // fixed width always sets the flag
        {"rGx", Fixed, false, true, true},
        {"rdsx", Fixed, false, true, true},
        {"rsx", Fixed, false, true, false},
        {"rENH", Fixed, false, true, false},
        {"hrZ", Fixed, false, false, true},  // Z alone is no value
        {"hrLZ", Fixed, false, true, true},
        {"hL", Fixed, false, false, true},
        {"rhX", Delimited, false, true, true},
        {"rGx", Delimited, false, false, false},  // G counts in neither rule here
        {"rGx", Delimited, true, false, true},    // the caller's value stands
        {"rsx", Delimited, true, true, true},
        {"rsx", Delimited, false, true, false},
        {"drsB", Delimited, false, true, true},
        {"rENY", Delimited, false, true, false},
        {"rEY", Delimited, false, false, false},  // half a coordinate pair
        {"rhIx", Fixed, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + (c.fieldtype == Fixed ? " fixed" : " delimited"));
        timeFlag = c.timeFlagBefore;
        const std::size_t before = messages.Texts().size();
        EXPECT_EQ(Parse(c.format, c.fieldtype), c.complete);
        EXPECT_EQ(layout.complete, c.complete);
        EXPECT_EQ(timeFlag, c.timeFlag);
        // An incomplete format adds exactly one message, a complete one none.
        EXPECT_EQ(messages.Texts().size(), before + (c.complete ? 0 : 1));
    }
}

TEST_F(DataFormat, IncompleteFormatIsReportedOnceAsAnErrorBox)
{
    EXPECT_FALSE(Parse("rx"));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Error);
    // The message puts the format after a line break, and layout.problem keeps the same text.
    EXPECT_EQ(messages.Messages()[0].text, "Data file format specification is incomplete\nFormat:rx");
    EXPECT_EQ(layout.problem, messages.Messages()[0].text);
    // The layout is filled all the same, so a reader that goes on reads the real columns.
    EXPECT_EQ(layout.width[flValue], 1);
}

// A delimited layout with an empty delimiter fails to parse with that one message, and extraction
// with it refuses the record without appending anything.
TEST_F(DataFormat, EmptyDelimiterIsRefused)
{
    EXPECT_FALSE(Parse("rhx", Delimited, ""));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"No delimiter specified"});
    const Extracted e = Extract("1,09:00:00,2");
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.obs.empty());
}

TEST_F(DataFormat, KindCountFlagsAndReset)
{
    parms.has_pinger_positions = parms.has_receiver_positions = true;
    format.Has_Aux1 = format.Has_Aux2 = true;
    Parse("rhHHLx");
    EXPECT_EQ(layout.kind_count, 2);  // different letters in the fixed-width layout
    EXPECT_FALSE(parms.has_pinger_positions);
    EXPECT_FALSE(parms.has_receiver_positions);
    EXPECT_FALSE(format.Has_Aux1);
    EXPECT_FALSE(format.Has_Aux2);

    Parse("rhHHL", Delimited);
    EXPECT_EQ(layout.kind_count, 3);  // every occurrence in the delimited layout

    Parse("rhxabENIJ");
    EXPECT_TRUE(format.Has_Aux1);
    EXPECT_TRUE(format.Has_Aux2);
    EXPECT_TRUE(parms.has_pinger_positions);
    EXPECT_TRUE(parms.has_receiver_positions);
    EXPECT_EQ(layout.kind_count, 0);
}

// S at 4-7 and s at 13-16 both hold 1001, R at 22-25 holds 1234, r at 27-30 holds 0101 (read as
// 101), n at 32 holds 1 and x at 34-38 holds 768.5. The CR LF after the last field is ignored.
// Fields the format lacks keep their defaults: type T, null offset and depth, and day 0.
TEST_F(DataFormat, FixedWidthRecord)
{
    ASSERT_TRUE(Parse("   SSSS     ssss     RRRR rrrr n xxxxx"));
    EXPECT_FALSE(timeFlag);
    const Extracted e = Extract("ABC1001P001 1001 S01L1234 0101 1 768.5\r\n");
    ASSERT_TRUE(e.ok) << e.problem;
    EXPECT_EQ(e.source.linenum, 1001);
    EXPECT_EQ(e.source.num, 1001);
    EXPECT_EQ(e.receiver.linenum, 1234);
    EXPECT_EQ(e.receiver.num, 101);
    EXPECT_EQ(e.receiver.sps_index, 1);
    EXPECT_EQ(e.receiver.offset, NullDoubleValue);
    ASSERT_EQ(e.obs.size(), 1u);
    EXPECT_EQ(e.obs[0].type, 'T');
    EXPECT_EQ(e.obs[0].observed, 768.5);
    EXPECT_EQ(e.obs[0].depth, NullDoubleValue);
    EXPECT_EQ(e.obs[0].day, 0);
    EXPECT_EQ(e.obs[0].status, FB_struct().status);
}

TEST_F(DataFormat, DelimitedRecord)
{
    // # skips the third field; the others read as in the fixed-width record.
    ASSERT_TRUE(Parse("Ss#Rrx", Delimited, ","));
    const Extracted e = Extract("1001,1001,skip,1234,0101,768.5\n");
    ASSERT_TRUE(e.ok) << e.problem;
    EXPECT_EQ(e.source.linenum, 1001);
    EXPECT_EQ(e.source.num, 1001);
    EXPECT_EQ(e.receiver.linenum, 1234);
    EXPECT_EQ(e.receiver.num, 101);
    EXPECT_EQ(e.receiver.sps_index, 1);
    ASSERT_EQ(e.obs.size(), 1u);
    EXPECT_EQ(e.obs[0].type, 'T');
    EXPECT_EQ(e.obs[0].observed, 768.5);
}

TEST_F(DataFormat, ConsecutiveDelimiters)
{
    const std::string record = "1  09:21:33   179.5";
    // With merging, each run of blanks is one delimiter, leaving the fields 1, 09:21:33 and 179.5.
    ASSERT_TRUE(Parse("rhx", Delimited, " ", true));
    Extracted e = Extract(record);
    ASSERT_TRUE(e.ok) << e.problem;
    EXPECT_EQ(e.receiver.num, 1);
    EXPECT_EQ(e.source.time, 33693);
    EXPECT_EQ(e.obs[0].observed, 179.5);

    // Without merging, every delimiter ends a field: the empty fields shift the later
    // letters, and one under a key or value letter is no number.
    ASSERT_TRUE(Parse("r#hxxx", Delimited, " ", false));
    e = Extract(record);
    ASSERT_TRUE(e.ok) << e.problem;
    EXPECT_EQ(e.receiver.num, 1);
    EXPECT_EQ(e.source.time, 33693);
    EXPECT_EQ(e.obs[0].observed, 179.5);  // the sixth field
    // Shifting r by one puts it on the empty second field, which refuses the record; the message
    // gives the field as number 2.
    ASSERT_TRUE(Parse("#rhxxx", Delimited, " ", false));
    e = Extract(record);
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.problem, "field \"r\" (field 2) is empty, which is no number");
}

TEST_F(DataFormat, MultiCharacterDelimiter)
{
    // "; " splits the record into 12, 092133 and 150.25. A clock without colons still reads as
    // 33693, and L adds a second observation typed L that carries 150.25.
    ASSERT_TRUE(Parse("rhL", Delimited, "; "));
    const Extracted e = Extract("12; 092133; 150.25");
    ASSERT_TRUE(e.ok) << e.problem;
    EXPECT_EQ(e.receiver.num, 12);
    EXPECT_EQ(e.source.time, 33693);
    ASSERT_EQ(e.obs.size(), 2u);
    EXPECT_EQ(e.obs[1].type, 'L');
    EXPECT_EQ(e.obs[1].observed, 150.25);
}

TEST_F(DataFormat, TypeFieldAndBearingUnits)
{
    struct Case {
        const char* record;
        char type;
        double observed;
    };
    // Fixed width: receiver, shot, type, value.
    const Case cases[] = {
        {"00121T 768.5", 'T', 768.5},
        {"00121  768.5", 'T', 768.5},  // a blank type is a pick
        {"00121L 768.5", 'L', 768.5},
        {"00121B    90", 'B', 90.0},  // x stays as read whatever the type
    };
    // r fills columns 1-4, s column 5, T column 6 and x columns 8-12.
    ASSERT_TRUE(Parse("rrrrsT xxxxx"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        const Extracted e = Extract(c.record);
        ASSERT_TRUE(e.ok) << e.problem;
        ASSERT_EQ(e.obs.size(), 1u);
        EXPECT_EQ(e.obs[0].type, c.type);
        EXPECT_EQ(e.obs[0].observed, c.observed);
    }

    // Delimited: the empty T field gives T. B, read in degrees, is stored in radians, so 90
    // becomes pi/2, while x stays 90. The gyro reading of 180 becomes pi on both observations.
    ASSERT_TRUE(Parse("rsTxBg", Delimited, ","));
    const Extracted e = Extract("12,5,,90,90,180");
    ASSERT_TRUE(e.ok) << e.problem;
    ASSERT_EQ(e.obs.size(), 2u);
    EXPECT_EQ(e.obs[0].type, 'T');
    EXPECT_EQ(e.obs[0].observed, 90.0);
    EXPECT_EQ(e.obs[1].type, 'B');
    EXPECT_DOUBLE_EQ(e.obs[1].observed, 1.5707963267948966);
    EXPECT_DOUBLE_EQ(e.obs[0].gyro, 180 * Radian);
    EXPECT_DOUBLE_EQ(e.obs[1].gyro, 180 * Radian);
}

TEST_F(DataFormat, KindCopiesInOrderWithTheirDepths)
{
    // Fixed width: receiver, depth, then Z, L, H, X, B, Y written out of order.
    ASSERT_TRUE(Parse("rrrs zzzz ZZZZ LLLL HHHH XXXX BBBB YYYY DDD"));
    const Extracted e = Extract("0125 12.5 40.5 1500 1490 10.0 45.0 -3.5 0.2");
    ASSERT_TRUE(e.ok) << e.problem;
    const std::string types = [&] {
        std::string t;
        for (const auto& o : e.obs) t += o.type;
        return t;
    }();
    // Observations come out as T, H, L, B, X, Y, Z whatever the letter order. T and H take z as
    // their depth, and the copies from L on take Z. B is turned into radians, D fills tat on every
    // copy, and T reads 0 because the format has no x.
    EXPECT_EQ(types, "THLBXYZ");
    const double depths[] = {12.5, 12.5, 40.5, 40.5, 40.5, 40.5, 40.5};
    const double values[] = {0.0, 1490, 1500, 45.0 * Radian, 10.0, -3.5, 40.5};
    for (std::size_t i = 0; i < e.obs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(e.obs[i].depth, depths[i]);
        EXPECT_DOUBLE_EQ(e.obs[i].observed, values[i]);
        EXPECT_DOUBLE_EQ(e.obs[i].tat, 0.2);
    }

    // Without L the copies from L on carry no depth, even with Z.
    ASSERT_TRUE(Parse("rrrs zzzz ZZZZ HHHH"));
    const Extracted noL = Extract("0125 12.5 40.5 1490");
    ASSERT_TRUE(noL.ok) << noL.problem;
    ASSERT_EQ(noL.obs.size(), 3u);
    EXPECT_EQ(noL.obs[1].depth, 12.5);
    EXPECT_EQ(noL.obs[2].type, 'Z');
    EXPECT_EQ(noL.obs[2].depth, NullDoubleValue);
}

TEST_F(DataFormat, ReceiverLineOverrideIndexAndPositions)
{
    format.Use_Rline_Num = true;
    format.Rline_Num = 2002;
    ASSERT_TRUE(Parse("RRRR rrrr n EEEEEE NNNNNN IIIIII JJJJJJ xxx"));
    const Extracted e = Extract("1234 0101   500000 600000 500010 600020 7.5");
    ASSERT_TRUE(e.ok) << e.problem;
    EXPECT_EQ(e.receiver.linenum, 2002);
    EXPECT_EQ(e.receiver.sps_index, 1);  // a blank index is the default index
    EXPECT_EQ(e.receiver.compute.E0, 500010);
    EXPECT_EQ(e.receiver.compute.E, 500010);
    EXPECT_EQ(e.receiver.compute.N0, 600020);
    EXPECT_EQ(e.receiver.compute.N, 600020);
    EXPECT_TRUE(e.obs[0].has_position);
    EXPECT_EQ(e.obs[0].E, 500000);
    EXPECT_EQ(e.obs[0].N, 600000);
    EXPECT_EQ(e.obs[0].I, 0.0);
}

TEST_F(DataFormat, AuxiliaryValuesInBothLayouts)
{
    // Parsing sets Has_Aux1 and Has_Aux2 from a and b, and their fields land in aux1 and aux2.
    ASSERT_TRUE(Parse("rhxab", Delimited, ","));
    EXPECT_TRUE(format.Has_Aux1);
    EXPECT_TRUE(format.Has_Aux2);
    Extracted e = Extract("1,09:00:00,2.5,3.25,-4");
    ASSERT_TRUE(e.ok) << e.problem;
    EXPECT_EQ(e.obs[0].aux1, 3.25);
    EXPECT_EQ(e.obs[0].aux2, -4);

    // r fills column 1, h columns 2-7 (090000), x 8-10 (2.5), a 11-14 (1.25) and b 15-16 (33).
    ASSERT_TRUE(Parse("rhhhhhhxxxaaaabb"));
    e = Extract("10900002.51.2533");
    ASSERT_TRUE(e.ok) << e.problem;
    EXPECT_EQ(e.obs[0].observed, 2.5);
    EXPECT_EQ(e.obs[0].aux1, 1.25);
    EXPECT_EQ(e.obs[0].aux2, 33);
}

TEST_F(DataFormat, KeysCarryFromRecordToRecord)
{
    // The second record overwrites only what the format reads, receiver point and time. The line
    // numbers and E0 set beforehand stay, day stays 0 without a d field, and the observation's
    // time copies the source's: 10:00:00 is 36000 seconds.
    ASSERT_TRUE(Parse("rhx", Delimited, ","));
    sourceKey.linenum = 77;
    receiverKey.linenum = 88;
    receiverKey.compute.E0 = 5;
    Extract("1,09:00:00,1.5");
    const Extracted e = Extract("2,10:00:00,2.5");
    ASSERT_TRUE(e.ok) << e.problem;
    EXPECT_EQ(e.source.linenum, 77);
    EXPECT_EQ(e.source.time, 36000);
    EXPECT_EQ(e.source.day, 0);
    EXPECT_EQ(e.receiver.linenum, 88);
    EXPECT_EQ(e.receiver.num, 2);
    EXPECT_EQ(e.receiver.compute.E0, 5);
    EXPECT_EQ(e.obs[0].time, 36000);
}

TEST_F(DataFormat, ReceiverKeyAloneIsReadAsTheWholeRecordReadsIt)
{
    struct Case {
        const char* format;
        bool overrideLine;
        std::vector<const char*> records;
    };
    const std::vector<Case> cases = {
        // A blank index, a bad point, a record without its value.
        {"Rrnhx", false, {"12,5,2,09:00:00,1.5", "12,6,,09:00:00,1.5", "13,x,1,09:00:00,1.5", "14,7"}},
        {"Rrnhx", true, {"12,5,2,09:00:00,1.5", "99,6,3,09:00:00,1.5"}},  // the format's line wins
        {"rhx", false, {"5,09:00:00,1.5", "6,09:00:00,2.5"}},             // no line: it carries over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        format.Use_Rline_Num = c.overrideLine;
        format.Rline_Num = 2002;
        ASSERT_TRUE(Parse(c.format, Delimited, ","));
        receiverKey = receiver_struct();
        receiverKey.linenum = 88;
        record_receiver_key_struct key{88, 0, 1};
        for (const char* record : c.records) {
            SCOPED_TRACE(record);
            const Extracted e = Extract(record);
            const bool keyRead = ExtractReceiverKey(layout, record, key);
            // A bad key field refuses both; a record refused for another field ("14,7" has
            // no value) may still give its key, which only sizes storage.
            if (!keyRead) {
                EXPECT_FALSE(e.ok);
            }
            if (!e.ok) continue;
            EXPECT_TRUE(keyRead);
            EXPECT_EQ(key.linenum, receiverKey.linenum);
            EXPECT_EQ(key.num, receiverKey.num);
            EXPECT_EQ(key.sps_index, receiverKey.sps_index);
        }
    }
}

// An empty key or value field is no number: the record is refused, naming the field, never
// read as 0 ("...,1,T," is no pick of 0 ms). Only the receiver index takes a meaning for a
// blank (index 1, as in SPS files), and fields that are neither key nor value keep their
// defaults.
TEST_F(DataFormat, EmptyFieldsAreNoNumbersButOptionalOnesKeepTheirDefaults)
{
    ASSERT_TRUE(Parse("drhnzgDx", Delimited, ","));
    Extracted e = Extract("100,12,09:21:33,,,,,768.5");
    ASSERT_TRUE(e.ok) << e.problem;
    EXPECT_EQ(e.receiver.sps_index, 1);
    EXPECT_EQ(e.obs[0].depth, NullDoubleValue);
    EXPECT_EQ(e.obs[0].gyro, 0.0);
    EXPECT_EQ(e.obs[0].tat, 0.0);
    EXPECT_EQ(e.obs[0].observed, 768.5);

    struct Case {
        const char* format;
        int fieldtype;
        const char* record;
        const char* problem;
    };
    // Fixed-width problems name 1-based columns, delimited ones 1-based field numbers; blanks
    // after the last delimiter still count as an empty field.
    const Case cases[] = {
        {"SsdhRrnTx", Delimited, "5001,3,100,01:00:13,1001,101,1,T,", "field \"x\" (field 9) is empty, which is no number"},
        {"SsdhRrnTx", Delimited, "5001,3,100,01:00:13,1001,101,1,T,  ", "field \"x\" (field 9) is empty, which is no number"},
        {"SsdhRrnTx", Delimited, "5001,3,,01:00:13,1001,101,1,T,1.5", "field \"d\" (field 3) is empty, which is no number"},
        {"SsdhRrnTx", Delimited, "5001,3,100,,1001,101,1,T,1.5", "field \"h\" (field 4) is empty, which is no number"},
        {"SsdhRrnTx", Delimited, "5001,,100,01:00:13,1001,101,1,T,1.5", "field \"s\" (field 2) is empty, which is no number"},
        {"SsdhRrnTx", Delimited, "5001,3,100,01:00:13,,101,1,T,1.5", "field \"R\" (field 5) is empty, which is no number"},
        {"SsdhRrnTx", Delimited, "5001,3,100,01:00:13,1001,,1,T,1.5", "field \"r\" (field 6) is empty, which is no number"},
        {"rsGx", Delimited, "12,1,,1.5", "field \"G\" (field 3) is empty, which is no number"},
        {"rhENx", Delimited, "12,09:21:33,,5000,1.5", "field \"E\" (field 3) is empty, which is no number"},
        {"rhL#BZ", Delimited, "12,09:21:33,150.2,x,,9.5", "field \"B\" (field 5) is empty, which is no number"},
        {"rrrr hhhhhhhh xxxxx", Fixed, "0012 09:21:33      ", "field \"x\" (columns 15-19) is empty, which is no number"},
        {"rrrr hhhhhhhh xxxxx", Fixed, "     09:21:33 768.5", "field \"r\" (columns 1-4) is empty, which is no number"},
        {"rrrr hhhhhhhh n xxxxx", Fixed, "0012 09:21:33   768.5", nullptr},  // index 1
        {"rrrr hhhhhhhh xxxxx ggg", Fixed, "0012 09:21:33 768.5    ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " / " + c.record);
        // Parse's result goes unchecked; every format here parses with a comma delimiter.
        Parse(c.format, c.fieldtype, ",");
        receiverKey = receiver_struct();
        receiverKey.num = 99;
        e = Extract(c.record);
        if (!c.problem) {
            ASSERT_TRUE(e.ok) << e.problem;
            EXPECT_EQ(e.receiver.sps_index, 1);
            EXPECT_EQ(e.obs[0].gyro, 0.0);
            continue;
        }
        // A refusal appends no observation and leaves the receiver key as it was set, num 99.
        EXPECT_FALSE(e.ok);
        EXPECT_EQ(e.problem, c.problem);
        EXPECT_TRUE(e.obs.empty());
        EXPECT_EQ(receiverKey.num, 99);
    }
}

// A field is a number only when the whole field is one, and only within the range its
// kind can hold; anything else refuses the record, and nothing of it is kept.
// Each number a field holds is read as its exact value, whole numbers and signed zeros too.
TEST_F(DataFormat, FieldsReadAsTheExactValueOfTheirText)
{
    ASSERT_TRUE(Parse("rhx", Delimited, " "));
    for (const char* text : {"5006", "-0", "+0", "-12", "+12", "0000012", "99999999", "-99999999",
                             "12345678", "1234567.8", "0.1", "-0.0", "1e3", "2.5E-3", "768.5", "0.3", "2.675",
                             "900.4641", "-1251.1628", "99999999.9999999", "1234567.89012345", "12345678.90123456",
                             "0.00000000000001", "0.000000000000001", "000000000000000000.5", ".5", "5.", "-.5",
                             "+.25", "7.000000000000001", "0.1e1"}) {
        SCOPED_TRACE(text);
        const Extracted e = Extract(std::string("12 09:21:33 ") + text);
        ASSERT_TRUE(e.ok) << e.problem;
        ASSERT_EQ(e.obs.size(), 1u);
        // strtod gives the reference value; exact equality plus signbit rules out rounding and a
        // lost sign on -0 and -0.0.
        const double expected = std::strtod(text, nullptr);
        EXPECT_EQ(e.obs[0].observed, expected);
        EXPECT_EQ(std::signbit(e.obs[0].observed), std::signbit(expected));
    }
}

TEST_F(DataFormat, CorruptFieldsRefuseTheRecord)
{
    struct Case {
        const char* format;
        int fieldtype;
        std::string record;
        const char* problem;  // null: read
    };
    // Four bytes, "10", a NUL and "2"; giving the length keeps the NUL and what follows it inside
    // the string.
    const std::string nul("10\0" "2", 4);
    // Bounds shown here: a value of 99999999 reads, while 1e20 and 1e-320 are refused. A ten-digit
    // receiver point reads, and an E of 100000001 is refused where 684590.2 reads. Times refuse
    // 24:00:00 and a second 60 outside 23:59. Days take 366 but not 367 or -5, and hex floats, inf
    // and nan are no numbers.
    const Case cases[] = {
        {"rhx", Delimited, "12 09:21:33 214.10427.5x", "field \"x\" (field 3) holds \"214.10427.5x\", not a number"},
        {"rhx", Delimited, "12 09:21:33 " + nul, "not a number"},
        {"rhx", Delimited, "12 09:21:33 768.5e", "field \"x\" (field 3) holds \"768.5e\", not a number"},
        {"rhx", Delimited, "12 09:21:33 1e300", "field \"x\" (field 3) holds \"1e300\", outside the plausible range"},
        {"rhx", Delimited, "12 09:21:33 -1e300", "outside the plausible range"},
        {"rhx", Delimited, "12 09:21:33 1e20", "outside the plausible range"},
        {"rhx", Delimited, "12 09:21:33 1e-320", "outside the plausible range"},
        {"rhx", Delimited, "12 09:21:33 1e-400", "outside the plausible range"},
        {"rhx", Delimited, "12 09:21:33 1e400", "outside the plausible range"},
        {"rhx", Delimited, "12 09:21:33 -0.0", nullptr},
        {"rhx", Delimited, "12 09:21:33 99999999", nullptr},
        {"rhx", Delimited, "1e300 09:21:33 768.5", "field \"r\" (field 1) holds \"1e300\", outside the plausible range"},
        {"rhx", Delimited, "9999999999 09:21:33 768.5", nullptr},  // ten digits
        {"rhx", Delimited, "12 99:99:99 768.5", "field \"h\" (field 2) holds \"99:99:99\", not a time of day"},
        {"rhx", Delimited, "12 24:00:01 768.5", "not a time of day"},
        {"rhx", Delimited, "12 24:00:00 768.5", "field \"h\" (field 2) holds \"24:00:00\", not a time of day"},
        {"rhx", Delimited, "12 09:2x:33 768.5", "field \"h\" (field 2) holds \"09:2x:33\", not a time of day"},
        {"rhx", Delimited, "12 09-21-33 768.5", "not a time of day"},
        {"rrrr hhhhhh xxxxx", Fixed, "0012 09a133 768.5", "not a time of day"},
        {"rhx", Delimited, "12 092133 768.5", nullptr},
        {"rrrr hhhhhh xxxxx", Fixed, "0012 240000 768.5", "not a time of day"},
        {"rrrr hhhhhh xxxxx", Fixed, "0012 236000 768.5", "not a time of day"},
        {"rrrr hhhhhh xxxxx", Fixed, "0012 235959 768.5", nullptr},
        {"rhx", Delimited, "12 23:59:60 768.5", nullptr},  // a leap second
        // The one clock rule of every file read: a second 60 is a leap second only at 23:59.
        {"rhx", Delimited, "12 12:00:60 768.5", "field \"h\" (field 2) holds \"12:00:60\", not a time of day"},
        {"rrrr hhhhhh xxxxx", Fixed, "0012 120060 768.5", "not a time of day"},
        {"rdhx", Delimited, "12 -5 09:21:33 768.5", "field \"d\" (field 2) holds \"-5\", not a day of the year"},
        {"rdhx", Delimited, "12 367 09:21:33 768.5", "not a day of the year"},
        {"rdhx", Delimited, "12 366 09:21:33 768.5", nullptr},
        {"rrrr nnnnn hhhhhhhh xxxxx", Fixed, "0012 2001B 09:21:33 768.5",
         "field \"n\" (columns 6-10) holds \"2001B\", not a whole number"},
        {"rrrr hhhhhhhh xxxxx", Fixed, "0012 09:21:33 76 .5", "not a number"},
        {"rhx", Delimited, "12 09:21:33 0x1p3", "not a number"},
        {"rhx", Delimited, "12 09:21:33 inf", "not a number"},
        {"rhx", Delimited, "12 09:21:33 nan", "not a number"},
        {"rhENx", Delimited, "12 09:21:33 9.999e300 5000 768.5", "outside the plausible range"},
        {"rhENx", Delimited, "12 09:21:33 100000001 5000 768.5", "outside the plausible range"},
        {"rhENx", Delimited, "12 09:21:33 684590.2 3837867.6 768.5", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " / " + c.record);
        ASSERT_TRUE(Parse(c.format, c.fieldtype, " ", true));
        receiverKey = receiver_struct();
        receiverKey.num = 99;
        std::vector<FB_struct> obs;
        std::string problem;
        // Called directly with a fresh vector, so each case starts with no observations; on
        // success every value must also be finite.
        const bool ok = ExtractFormatFields(layout, c.record, sourceKey, receiverKey, obs, &problem);
        if (!c.problem) {
            EXPECT_TRUE(ok) << problem;
            for (const FB_struct& fb : obs) EXPECT_TRUE(std::isfinite(fb.observed));
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        EXPECT_TRUE(obs.empty());
        EXPECT_EQ(receiverKey.num, 99);
    }
}

TEST_F(DataFormat, UnusableRecordsSayWhyAndChangeNothing)
{
    struct Case {
        const char* format;
        int fieldtype;
        const char* record;
        const char* problem;
    };
    // Field text longer than 40 characters is quoted as its first 40 followed by "...", and a byte
    // outside ASCII is quoted in its UTF-8 form.
    const Case cases[] = {
        {"rrrr hhhhhhhh xxxxx", Fixed, "12ab 09:21:33 768.5",
         "field \"r\" (columns 1-4) holds \"12ab\", not a number"},
        {"rrrr hhhhhhhh xxxxx", Fixed, "ab12 09:21:33 768.5",
         "field \"r\" (columns 1-4) holds \"ab12\", not a number"},
        {"rrrr hhhhhhhh xxxxx", Fixed, "0012 09:21:33   n/a",
         "field \"x\" (columns 15-19) holds \"n/a\", not a number"},
        // A field the record ends inside of is not held whole, its line end kept or not.
        {"rrrr hhhhhhhh xxxxx", Fixed, "0012 09:21:33 768.", "the record ends inside field \"x\" (columns 15-19)"},
        {"rrrr hhhhhhhh xxxxx", Fixed, "0012 09:21:33 768.\r\n",
         "the record ends inside field \"x\" (columns 15-19)"},
        {"rrrr hhhhhhhh xxxxx", Fixed, "0012 09:21:33 n/a", "the record ends inside field \"x\" (columns 15-19)"},
        {"rrrr hhhhhhhh T xxxxxx", Fixed, "0012 09:21:33 T  949", "the record ends inside field \"x\" (columns 17-22)"},
        {"rrrr hhhhhhhh xxxxx ggg", Fixed, "0012 09:21:33 768.5 12",
         "the record ends inside field \"g\" (columns 21-23)"},
        // A clock with a blank inside it or a part cut short lacks a digit.
        {"rrrr hhhhhh xxxxx", Fixed, "0012 0148 0 768.5",
         "field \"h\" (columns 6-11) holds \"0148 0\", not a time of day (hh:mm:ss or hhmmss)"},
        {"rrrr hhhhhhhh xxxxx", Fixed, "0012 09:21: 3 768.5",
         "field \"h\" (columns 6-13) holds \"09:21: 3\", not a time of day (hh:mm:ss or hhmmss)"},
        {"rhx", Delimited, "12 09:21:3 768.5", "field \"h\" (field 2) holds \"09:21:3\", not a time of day (hh:mm:ss or hhmmss)"},
        {"rrrr hhhhhh xxxxx", Fixed, "0012 12 5 7 768.5", nullptr},  // parts padded alike
        {"rhx", Delimited, "12 09:21:33.250 768.5", nullptr},
        {"rrrr hhhhhhhh xxxxx", Fixed, "0012 9:21:33  768.5",
         "field \"h\" (columns 6-13) holds \"9:21:33\", not a time of day (hh:mm:ss or hhmmss)"},
        {"rrrr hhhhhhhh xxxxx", Fixed, "0012 ab:cd:ef 768.5",
         "field \"h\" (columns 6-13) holds \"ab:cd:ef\", not a time of day (hh:mm:ss or hhmmss)"},
        {"rrrr hhhhhhhh xxxxx", Fixed, "0012 09:21:33",
         "the record ends before field \"x\" (columns 15-19)"},
        {"rrrr hhhhhhhh xxxxx ggg", Fixed, "0012 09:21:33 768.5", nullptr},  // gyro optional
        {"rrrr hhhhhhhh xxxxx ggg", Fixed, "0012 09:21:33 768.5 N/A",
         "field \"g\" (columns 21-23) holds \"N/A\", not a number"},
        {"rhnx", Delimited, "12 09:21:33 1.5e 7", "field \"n\" (field 3) holds \"1.5e\", not a whole number"},
        {"rhnx", Delimited, "12 09:21:33 one 7",
         "field \"n\" (field 3) holds \"one\", not a whole number"},
        {"rhnx", Delimited, "12 09:21:33", "the record ends before field \"n\" (field 3)"},
        {"rsGx", Delimited, "12 1 -5 1", "field \"G\" (field 3) holds \"-5\", not a GPS time"},
        {"rx", Delimited, "12 7", "the data format has fewer than 3 fields"},
        {"rhx", Delimited, "12 09:21:33 \xb0" "C",  // Windows-1252 degree sign
         "field \"x\" (field 3) holds \"\xc2\xb0" "C\", not a number"},
        {"rhx", Delimited, "12 09:21:33 abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz",
         "field \"x\" (field 3) holds \"abcdefghijklmnopqrstuvwxyzabcdefghijklmn...\", not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " / " + c.record);
        // Parse's result is ignored, so the incomplete rx layout still reaches extraction, which
        // refuses it for having fewer than 3 fields.
        Parse(c.format, c.fieldtype, " ", true);
        sourceKey = source_struct();
        receiverKey = receiver_struct();
        receiverKey.num = 99;
        // The vector starts with one entry and the problem with stale text: a refusal must append
        // nothing and replace the text, and a success must clear it.
        std::vector<FB_struct> obs(1);
        std::string problem = "left from an earlier record";
        const bool ok = ExtractFormatFields(layout, c.record, sourceKey, receiverKey, obs, &problem);
        if (!c.problem) {
            EXPECT_TRUE(ok) << problem;
            EXPECT_EQ(problem, "");
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(obs.size(), 1u);
        EXPECT_EQ(receiverKey.num, 99);
        EXPECT_EQ(receiverKey.offset, NullDoubleValue);
        EXPECT_EQ(sourceKey.time, 0.0);
    }
}

// A file's last line without a line end is a cut record when it stops before a key or
// value field of the format ends (delimited: before it begins, its end being the record's),
// or inside any other field; optional fields may be left off.
TEST_F(DataFormat, ARecordEndsBeforeItsFieldsWhenItStopsInsideOrBeforeOne)
{
    struct Case {
        const char* format;
        int fieldtype;
        const char* record;
        bool cut;
    };
    // x spans columns 15-19, so the 17-character record ending in "768" stops inside it, while
    // "768.5" followed by blanks fills it.
    const Case cases[] = {
        {"rrrr hhhhhhhh xxxxx", Fixed, "0012 09:21:33 768.5", false},
        {"rrrr hhhhhhhh xxxxx", Fixed, "0012 09:21:33 768.5\r\n", false},
        {"rrrr hhhhhhhh xxxxx", Fixed, "0012 09:21:33 768.5   ", false},
        {"rrrr hhhhhhhh xxxxx", Fixed, "0012 09:21:33 768", true},    // inside the value
        {"rrrr hhhhhhhh xxxxx", Fixed, "0012 09:21:33 768.", true},   // one character short of its end
        {"rrrr hhhhhhhh xxxxx ggg", Fixed, "0012 09:21:33 768.5 12", true},  // inside the gyro
        {"rrrr hhhhhhhh xxxxx", Fixed, "0012 09:21:33 ", true},       // before the value
        {"rrrr hhhhhhhh xxxxx", Fixed, "0012 09:2", true},            // inside the time
        {"rrrr hhhhhhhh xxxxx ggg", Fixed, "0012 09:21:33 768.5", false},  // gyro optional
        {"rrrr hhhhhhhh xxxxx T", Fixed, "0012 09:21:33 768.5", false},    // so is the type
        {"rhx", Delimited, "12,09:21:33,768.5", false},
        {"rhx", Delimited, "12,09:21:33,7", false},  // a shorter value is no cut
        {"rhx", Delimited, "12,09:21:33,", true},    // ends where the value begins
        {"rhx", Delimited, "12,09:21:33,  ", true},  // and blanks do not begin it
        {"rhx", Delimited, "12,,768.5", false},      // an empty field inside the record is the record's
        {"rxh", Delimited, "12,,09:21:33", false},
        {"rhx", Delimited, "12,09:21:33", true},
        {"rhx", Delimited, "12,09:2", true},
        {"rhxg", Delimited, "12,09:21:33,768.5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " / " + c.record);
        ASSERT_TRUE(Parse(c.format, c.fieldtype, ","));
        EXPECT_EQ(RecordEndsBeforeItsFields(layout, c.record), c.cut);
    }
}

// A delimited field's end is the record's: a last line without its line end is cut where
// its last field stops short of that field in every record before it, fewer decimals than
// the fewest it had ("265.49" of 265.4966) or, where it had none, fewer characters. Without
// records before it, or with a field as long as before, it is read.
TEST_F(DataFormat, ALastFieldShorterThanInEveryRecordBeforeIsCut)
{
    struct Case {
        const char* name;
        const char* format;
        std::vector<const char*> before;  // records taken before the last line
        const char* last;
        bool cut;
    };
    // With 265.4966 and 241.6130 before it, the fewest decimals is 4, so "265.49" with 2 is cut;
    // once 241.61 has come before, the fewest is 2 and the same line reads.
    const Case cases[] = {
        {"fewer decimals", "SsdhRrnTx", {"5001,1,100,01:00:11,1001,101,1,T,265.4966", "5001,2,100,01:00:12,1001,101,1,T,241.6130"},
         "5001,3,100,01:00:13,1001,101,1,T,265.49", true},
        {"one digit of a value", "SsdhRrnTx", {"5001,1,100,01:00:11,1001,101,1,T,265.4966"},
         "5001,3,100,01:00:13,1001,101,1,T,2", true},
        {"a point and no decimals", "SsdhRrnTx", {"5001,1,100,01:00:11,1001,101,1,T,265.4966"},
         "5001,3,100,01:00:13,1001,101,1,T,265.", true},
        {"as many decimals", "SsdhRrnTx", {"5001,1,100,01:00:11,1001,101,1,T,265.4966"},
         "5001,3,100,01:00:13,1001,101,1,T,9.0001", false},
        {"the fewest decimals before", "SsdhRrnTx",
         {"5001,1,100,01:00:11,1001,101,1,T,265.4966", "5001,2,100,01:00:12,1001,101,1,T,241.61"},
         "5001,3,100,01:00:13,1001,101,1,T,265.49", false},
        {"fewer characters where there are no decimals", "SsdhRrnTx",
         {"5001,1,100,01:00:11,1001,101,1,T,2654", "5001,2,100,01:00:12,1001,101,1,T,2416"},
         "5001,3,100,01:00:13,1001,101,1,T,24", true},
        {"as many characters", "SsdhRrnTx", {"5001,1,100,01:00:11,1001,101,1,T,2654"},
         "5001,3,100,01:00:13,1001,101,1,T,9999", false},
        {"a clock cut in its seconds", "Ssdrxh", {"5001,1,100,101,1.5,01:00:11"}, "5001,3,100,101,1.5,01:00:1",
         true},
        {"no record before", "SsdhRrnTx", {}, "5001,3,100,01:00:13,1001,101,1,T,2", false},
        {"a field beyond the format", "SsdhRrnTx", {"5001,1,100,01:00:11,1001,101,1,T,265.4966,abcdef"},
         "5001,3,100,01:00:13,1001,101,1,T,265.4966,ab", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Parse(c.format, Delimited, ","));
        FieldShapes shapes;
        // Each successful Extract records field shapes through this pointer; it is cleared at the
        // end of the loop body, where shapes is destroyed.
        layout.shapes = &shapes;
        for (const char* record : c.before) ASSERT_TRUE(Extract(record).ok) << record;
        // The plain rule never cuts these last lines, so any cut comes from the shape rule alone.
        EXPECT_FALSE(RecordEndsBeforeItsFields(layout, c.last));
        EXPECT_EQ(LastFieldShorterThanBefore(layout, c.last), c.cut);
        // Built with the shape result as its last flag, the line must give ShorterThanBefore
        // exactly when that result is true.
        const cut_line_struct line{false, false, false, true, false, LastFieldShorterThanBefore(layout, c.last)};
        EXPECT_EQ(CutByTheFileEnd(line), c.cut ? CutReason::ShorterThanBefore : CutReason::None);
        layout.shapes = nullptr;
    }
}

TEST_F(DataFormat, FieldsBeyondTheRecordAreBoundsChecked)
{
    // A short record: optional letters it does not reach take their defaults.
    ASSERT_TRUE(Parse("rrrrs xxxxx T zzzz"));
    // r fills columns 1-4, s column 5 and x 7-11; the record ends there, so T and z, which lie
    // past it, keep type T and a null depth.
    Extracted e = Extract("00121 768.5");
    ASSERT_TRUE(e.ok) << e.problem;
    EXPECT_EQ(e.obs[0].type, 'T');
    EXPECT_EQ(e.obs[0].depth, NullDoubleValue);

    // Long records have no limit in either layout.
    std::string format(2000, '#');
    format.replace(0, 6, "hhhhhh");
    format.replace(1500, 4, "rrrr");
    format.replace(1990, 5, "LLLLL");
    ASSERT_TRUE(Parse(format));
    std::string record(2000, ' ');
    record.replace(0, 6, "092133");
    record.replace(1500, 4, "0042");
    record.replace(1990, 5, "123.5");
    e = Extract(record);
    ASSERT_TRUE(e.ok) << e.problem;
    EXPECT_EQ(e.source.time, 33693);
    EXPECT_EQ(e.receiver.num, 42);
    ASSERT_EQ(e.obs.size(), 2u);
    EXPECT_EQ(e.obs[1].observed, 123.5);

    // Across 300 delimited fields, h stands first, r at position 200 and H at 299; each field
    // after the time holds its own position, so r reads 200 and H 299.
    std::string delimitedFormat(300, '#');
    delimitedFormat[0] = 'h';
    delimitedFormat[200] = 'r';
    delimitedFormat[299] = 'H';
    ASSERT_TRUE(Parse(delimitedFormat, Delimited, ","));
    std::string delimitedRecord = "09:21:33";
    for (int i = 1; i < 300; ++i) delimitedRecord += "," + std::to_string(i);
    e = Extract(delimitedRecord);
    ASSERT_TRUE(e.ok) << e.problem;
    EXPECT_EQ(e.receiver.num, 200);
    EXPECT_EQ(e.obs.at(1).observed, 299);
}

// A record reads alike however many fields stand before the ones its format reads.
TEST_F(DataFormat, DelimitedFieldsReadWhereverTheyStand)
{
    for (int before = 0; before <= 40; ++before) {
        SCOPED_TRACE(before);
        ASSERT_TRUE(Parse(std::string(static_cast<std::size_t>(before), '#') + "rhx", Delimited, ","));
        FieldShapes shapes;
        layout.shapes = &shapes;
        std::string record;
        for (int i = 0; i < before; ++i) record += std::to_string(i) + ",";
        const Extracted e = Extract(record + "12,09:21:33,768.5");
        ASSERT_TRUE(e.ok) << e.problem;
        EXPECT_EQ(e.receiver.num, 12);
        EXPECT_EQ(e.source.time, 33693);
        EXPECT_EQ(e.obs.at(0).observed, 768.5);
        // The record's last field, as the cut rule sees it, is the value's.
        const Extracted cut = Extract(record + "12,09:21:33,76");
        ASSERT_TRUE(cut.ok) << cut.problem;
        EXPECT_TRUE(LastFieldShorterThanBefore(layout, record + "12,09:21:33,7"));
        EXPECT_FALSE(LastFieldShorterThanBefore(layout, record + "12,09:21:33,71"));
        layout.shapes = nullptr;
    }
}

TEST_F(DataFormat, GpsTimeGivesDayAndSecondsOfDay)
{
    int day = 0;
    double time = 0.0;
    // 1262304000 GPS seconds is 2020-01-06 00:00:00 GPS, 18 leap seconds ahead of UTC.
    ASSERT_TRUE(GpsTimeToDayTime("1262304000.5", day, time));
    EXPECT_EQ(day, 5);
    EXPECT_NEAR(time, 86382.5, 1e-6);
    // Milliseconds are scaled down below 1e10 first.
    ASSERT_TRUE(GpsTimeToDayTime("1262304000123", day, time));
    EXPECT_EQ(day, 5);
    EXPECT_NEAR(time, 86382.123, 1e-5);

    // A string that is no number fails and leaves day and time as they were.
    day = 3;
    time = 4.0;
    EXPECT_FALSE(GpsTimeToDayTime("abc", day, time));
    EXPECT_EQ(day, 3);
    EXPECT_EQ(time, 4.0);

    // G in a fixed-width layout sets the time flag and gives the source and its observation the
    // same day and seconds.
    ASSERT_TRUE(Parse("rrrr GGGGGGGGGGGGG xxx"));
    EXPECT_TRUE(timeFlag);
    const Extracted e = Extract("0012 1262304000123 1.5");
    ASSERT_TRUE(e.ok) << e.problem;
    EXPECT_EQ(e.source.day, 5);
    EXPECT_NEAR(e.source.time, 86382.123, 1e-5);
    EXPECT_EQ(e.obs[0].day, 5);
    EXPECT_EQ(e.obs[0].time, e.source.time);
}

TEST(FormatLetters, TwentyFiveCaseSensitiveLetters)
{
    // The table holds FormatLetterCount letters and is case-sensitive: S and s name different
    // fields, while '#', 't' and 'A' are no letters and give -1.
    EXPECT_EQ(FormatLetters.size(), static_cast<std::size_t>(FormatLetterCount));
    EXPECT_EQ(FormatLetterIndex('d'), flDay);
    EXPECT_EQ(FormatLetterIndex('Z'), flUsblZ);
    EXPECT_EQ(FormatLetterIndex('S'), flSourceLine);
    EXPECT_EQ(FormatLetterIndex('s'), flSourcePoint);
    EXPECT_EQ(FormatLetterIndex('#'), -1);
    EXPECT_EQ(FormatLetterIndex('t'), -1);
    EXPECT_EQ(FormatLetterIndex('A'), -1);
}

}  // namespace

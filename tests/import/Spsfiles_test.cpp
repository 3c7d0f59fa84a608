#include "import/Spsfiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "framework/app/Moduleerrorhandler.h"
#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Definitions.h"
#include "framework/utils/Stringutils.h"
#include "model/Recordsearch.h"
#include "model/Spsutils.h"
#include "import/Inputfiles.h"
#include "model/Tessordefinitions.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace {

using TestSupport::TempDir;
using TestSupport::WriteFile;

// An 80-column record built field by field (1-based columns).
class Record {
public:
    explicit Record(char letter, std::size_t length = 80) : text_(length, ' ') { text_[0] = letter; }
    Record& At(int column, const std::string& field)
    {
        const std::size_t at = static_cast<std::size_t>(column - 1);
        if (text_.size() < at + field.size())
            text_.resize(at + field.size(), ' ');
        text_.replace(at, field.size(), field);
        return *this;
    }
    // Right-aligned in a field of the given width.
    Record& Right(int column, int width, const std::string& field)
    {
        return At(column, std::string(static_cast<std::size_t>(width) - field.size(), ' ') + field);
    }
    Record& Cut(std::size_t length)
    {
        text_.resize(length);
        return *this;
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

Record SpsSource2(const std::string& line, const std::string& point, char index)
{
    Record r('S');
    r.Right(2, 10, line).Right(12, 10, point).At(24, std::string(1, index));
    r.Right(41, 6, "25.5").Right(47, 9, "500000.1").Right(56, 10, "6000000.2");
    r.At(72, "123").At(75, "123456");
    return r;
}

Record SpsSource1(const std::string& line, const std::string& point, char index)
{
    Record r('S');
    r.Right(2, 16, line).Right(18, 8, point).At(26, std::string(1, index));
    r.Right(43, 4, "12.5").Right(47, 9, "500000.1").Right(56, 10, "6000000.2");
    r.At(72, "045").At(75, "010203");
    return r;
}

std::string Lines(const std::vector<Record>& records, const std::string& end = "\n")
{
    std::string text;
    for (const auto& r : records)
        text += r.Text() + end;
    return text;
}

class SpsSourceTest : public ::testing::Test {
protected:
    std::vector<source_struct> Read(const std::string& content, int revision, int lineCol = 2, int lineLen = 10)
    {
        const auto path = dir / "s.sps";
        WriteFile(path, content);
        file_attributes_struct file;
        file.id = 42;
        file.path = path.string();
        file.file_format = revision;
        std::vector<source_struct> sources;
        result = ReadSpsSourceFile(file, sources, lineCol, lineLen, &errors);
        return sources;
    }

    TempDir dir;
    App::ModuleErrorHandler errors;
    TestSupport::ScopedRecordingMessageService messages;
    bool result = false;
};

TEST_F(SpsSourceTest, Revision21ColumnsAndNewSourceFlags)
{
    Record r = SpsSource2("1001", "2002.5", '3');
    r.At(22, "99");  // columns 22 and 23 are not part of any field
    auto s = Read(Lines({r}), 2);
    ASSERT_TRUE(result);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].linenum, 1001.0);
    EXPECT_EQ(s[0].num, 2002.5);
    EXPECT_EQ(s[0].sps_index, 3);
    EXPECT_EQ(s[0].water_depth, 25.5);
    EXPECT_EQ(s[0].E, 500000.1);
    EXPECT_EQ(s[0].N, 6000000.2);
    EXPECT_EQ(s[0].day, 123);
    EXPECT_EQ(s[0].time, 12 * 3600 + 34 * 60 + 56);
    EXPECT_EQ(s[0].file_id, 42);
    EXPECT_EQ(s[0].id, -1);
    EXPECT_EQ(s[0].Z, 0.0);
    EXPECT_FALSE(s[0].has_obs);
    EXPECT_FALSE(s[0].use);
    EXPECT_FALSE(s[0].active);
    EXPECT_TRUE(errors.Warnings.empty());
}

TEST_F(SpsSourceTest, Revision10ColumnsAndUnknownRevisionReadsAs21)
{
    auto s1 = Read(Lines({SpsSource1("77", "101", '2')}), 1, 2, 16);
    ASSERT_EQ(s1.size(), 1u);
    EXPECT_EQ(s1[0].linenum, 77.0);
    EXPECT_EQ(s1[0].num, 101.0);
    EXPECT_EQ(s1[0].sps_index, 2);
    EXPECT_EQ(s1[0].water_depth, 12.5);
    EXPECT_EQ(s1[0].day, 45);
    EXPECT_EQ(s1[0].time, 3723.0);

    auto s2 = Read(Lines({SpsSource2("1001", "2002", '1')}), -1);
    ASSERT_EQ(s2.size(), 1u);
    EXPECT_EQ(s2[0].num, 2002.0);
    EXPECT_EQ(s2[0].water_depth, 25.5);
}

TEST_F(SpsSourceTest, OnlySRecordsAndBlankIndex)
{
    Record header('H');
    header.At(1, "H00 SPS format version number    SPS 2.1");
    Record receiver = SpsSource2("1", "5", '1');
    receiver.At(1, "R");
    auto s = Read(Lines({header, SpsSource2("1", "1", ' '), receiver, Record('X'), SpsSource2("1", "2", '1')}) +
                      "\n",
                  2);
    ASSERT_TRUE(result);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].sps_index, 0);
    EXPECT_EQ(s[1].num, 2.0);
    EXPECT_TRUE(errors.Warnings.empty());

    EXPECT_TRUE(Read(Lines({header, header}), 2).empty());
    EXPECT_TRUE(result);
}

TEST_F(SpsSourceTest, LineEndsAndLineLengths)
{
    const Record a = SpsSource2("1", "1", '1');
    const Record b = SpsSource2("1", "2", '1');
    // CR LF reads like LF, with or without a line end on the last line.
    EXPECT_EQ(Read(Lines({a, b}, "\r\n"), 2).size(), 2u);
    EXPECT_EQ(Read(Lines({a}, "\r\n") + b.Text(), 2).size(), 2u);
    EXPECT_TRUE(errors.Warnings.empty());

    // A 100-character line is taken as its first 80; its tail is no record.
    Record longLine = SpsSource2("1", "3", '1');
    longLine.At(81, "S   extra text beyond the record  X");
    auto s = Read(Lines({a, longLine, b}), 2);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[1].num, 3.0);
    EXPECT_EQ(s[2].num, 2.0);
    EXPECT_TRUE(errors.Warnings.empty());

    // A line of 160 or more characters: its later pieces are not records either.
    Record veryLong = SpsSource2("1", "4", '1');
    veryLong.At(81, SpsSource2("9", "9", '9').Text()).At(161, "tail");
    s = Read(Lines({veryLong, b}), 2);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].num, 4.0);
    EXPECT_EQ(s[1].num, 2.0);
}

TEST_F(SpsSourceTest, ShortRecordsAreSkippedAndReportedExceptTheLastLine)
{
    Record shortRecord = SpsSource2("1", "7", '1');
    shortRecord.Cut(78);
    auto s = Read(Lines({SpsSource2("1", "1", '1'), shortRecord, SpsSource2("1", "2", '1'), shortRecord},
                        "\r\n"),
                  2);
    ASSERT_TRUE(result);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_TRUE(errors.Warnings.empty());
    ASSERT_EQ(errors.Errors.size(), 1u);
    EXPECT_NE(errors.Errors[0].find("s.sps"), std::string::npos);
    EXPECT_NE(errors.Errors[0].find("2 records that the file does not hold whole skipped (line 2: it ends inside "
                                    "the time (columns 75-80); line 4: it ends inside the time (columns 75-80))"),
              std::string::npos)
        << errors.Errors[0];
    EXPECT_EQ(errors.SkippedRecords, 2);

    // A whole record as the file's last line without a line end is taken; one that stops
    // before its fields do (a copy that stopped) fails the read, which gives nothing.
    errors = {};
    s = Read(Lines({SpsSource2("1", "1", '1')}) + SpsSource2("1", "8", '1').Text(), 2);
    ASSERT_TRUE(result);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].num, 8.0);
    EXPECT_TRUE(errors.Warnings.empty());
    for (const std::size_t length : {70u, 78u, 79u}) {  // 79: one character short of its end
        SCOPED_TRACE(length);
        errors = {};
        Record cut = SpsSource2("1", "8", '1');
        cut.Cut(length);
        s = Read(Lines({SpsSource2("1", "1", '1')}) + cut.Text(), 2);
        EXPECT_FALSE(result);
        EXPECT_TRUE(s.empty());
        ASSERT_EQ(errors.Errors.size(), 1u);
        EXPECT_NE(errors.Errors[0].find("s.sps line 2: the file ends in the middle of this record"), std::string::npos)
            << errors.Errors[0];
    }
}

TEST_F(SpsSourceTest, FieldsThatAreNotNumbersGiveZeroAndOneWarning)
{
    std::vector<Record> records;
    for (int i = 0; i < 7; ++i) {
        Record r = SpsSource2("1", std::to_string(i), '1');
        if (i >= 1)
            r.Right(41, 6, "25,5");  // a comma is not a decimal separator
        if (i == 2)
            r.At(24, "x");
        records.push_back(r);
    }
    Record blank = SpsSource2("1", "9", '1');
    blank.At(41, "      ");  // a blank water depth is 0 on purpose
    records.push_back(blank);
    auto s = Read(Lines(records), 2);
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(s[1].water_depth, 0.0);
    EXPECT_EQ(s[1].E, 500000.1);
    EXPECT_EQ(s[2].sps_index, 0);
    EXPECT_EQ(s[7].water_depth, 0.0);
    ASSERT_EQ(errors.Warnings.size(), 1u);
    const std::string& w = errors.Warnings[0];
    EXPECT_NE(w.find("6 records with fields that are not numbers"), std::string::npos) << w;
    EXPECT_NE(w.find("line 2 Water depth; line 3 Point index, Water depth; line 4 Water depth"),
              std::string::npos)
        << w;
    EXPECT_NE(w.find("; ...)"), std::string::npos) << w;
    EXPECT_EQ(w.find("line 8"), std::string::npos) << w;
}

TEST_F(SpsSourceTest, LineNumberParsingIsBoundedAndReportsText)
{
    Record r('S');
    r.At(2, "LINE_017").Right(12, 10, "5").At(24, "1").Right(47, 9, "1.0").Right(56, 10, "2.0");
    r.At(72, "123").At(75, "123456");
    const std::string text = Lines({r});
    EXPECT_EQ(Read(text, 2, 7, 3).at(0).linenum, 17.0);
    EXPECT_TRUE(errors.Warnings.empty());

    struct Case {
        int col, len;
        double line;
    };
    for (const Case& c : {Case{0, 5, 0.0}, Case{-3, 10, 0.0}, Case{7, -1, 0.0}, Case{500, 10, 0.0},
                          Case{80, 1, 6.0}, Case{81, 1, 0.0}}) {
        auto s = Read(text, 2, c.col, c.len);
        ASSERT_EQ(s.size(), 1u) << c.col << " " << c.len;
        EXPECT_EQ(s[0].linenum, c.line) << c.col << " " << c.len;
    }
    // A field running to the record's end takes the numbers after it, blanks between them:
    // no line number, and the record is named.
    errors = {};
    EXPECT_TRUE(Read(text, 2, 8, 100000).empty());
    ASSERT_FALSE(errors.Errors.empty());
    EXPECT_NE(errors.Errors[0].find("(line 1: the source line (columns 8-80) holds \"17  "), std::string::npos)
        << errors.Errors[0];

    errors = {};
    EXPECT_EQ(Read(text, 2).at(0).linenum, 0.0);  // "LINE_017" is no number
    ASSERT_EQ(errors.Warnings.size(), 1u);
    EXPECT_NE(errors.Warnings[0].find("line 1 Source line"), std::string::npos);
}

TEST_F(SpsSourceTest, MissingFileShowsTheAccessErrorAndStopsOnRequest)
{
    file_attributes_struct file;
    file.path = (dir / "missing.sps").string();
    std::vector<source_struct> sources;
    EXPECT_FALSE(ReadSpsSourceFile(file, sources, 2, 10));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Error);
    EXPECT_NE(messages.Messages()[0].text.find("missing.sps"), std::string::npos);

    std::vector<Record> many(5000, SpsSource2("1", "1", '1'));
    WriteFile(dir / "many.sps", Lines(many));
    file.path = (dir / "many.sps").string();
    file.file_format = 2;
    int calls = 0;
    EXPECT_FALSE(ReadSpsSourceFile(file, sources, 2, 10, nullptr, [&](std::int64_t done, std::int64_t total) {
        ++calls;
        EXPECT_LE(done, total);
        return false;
    }));
    EXPECT_EQ(calls, 1);
    EXPECT_LT(sources.size(), many.size());

    sources.clear();
    std::int64_t last = -1;
    EXPECT_TRUE(ReadSpsSourceFile(file, sources, 2, 10, nullptr, [&](std::int64_t done, std::int64_t total) {
        last = done;
        EXPECT_EQ(total, 81 * 5000);
        return true;
    }));
    EXPECT_EQ(sources.size(), many.size());
    EXPECT_EQ(last, 81 * 5000);
}

// ---------------------------------------------------------------- receivers

Record SpsReceiver2(const std::string& point, char index)
{
    Record r('R');
    r.At(2, "L100").Right(12, 10, point).At(24, std::string(1, index)).At(25, "G1");
    r.Right(27, 4, "-48").Right(31, 4, "1.5").Right(35, 4, "12").Right(39, 2, "7");
    r.Right(41, 6, "25.5").Right(47, 9, "684590.2").Right(56, 10, "3837867.6").Right(66, 6, "41.0");
    r.At(72, "253").At(75, "145210");
    return r;
}

class SpsReceiverTest : public ::testing::Test {
protected:
    std::vector<receiver_struct> Read(const std::string& content, int revision, int lineCol = 3, int lineLen = 3,
                                      std::vector<receiver_struct> receivers = {})
    {
        const auto path = dir / "r.rps";
        WriteFile(path, content);
        result = ReadSpsReceiverFile(path, receivers, revision, lineCol, lineLen, 7, &errors);
        return receivers;
    }

    TempDir dir;
    App::ModuleErrorHandler errors;
    TestSupport::ScopedRecordingMessageService messages;
    bool result = false;
};

TEST_F(SpsReceiverTest, Revision21FieldsAndStartingValues)
{
    auto r = Read(Lines({SpsReceiver2("5611", '1')}), 2, 3, 3);
    ASSERT_TRUE(result);
    ASSERT_EQ(r.size(), 1u);
    const receiver_struct& x = r[0];
    EXPECT_EQ(x.linenum, 100.0);
    EXPECT_EQ(x.linename, "L100      ");  // texts as they stand, blanks included
    EXPECT_EQ(x.num, 5611.0);
    EXPECT_EQ(x.sps_index, 1);
    EXPECT_EQ(x.code, "G1");
    EXPECT_EQ(x.sps_attributes.static_correction, -48);
    EXPECT_EQ(x.sps_attributes.point_depth, 1.5);
    EXPECT_EQ(x.sps_attributes.seismic_datum, 12);
    EXPECT_EQ(x.sps_attributes.uphole_time, 7);
    EXPECT_EQ(x.sps_attributes.water_depth, 25.5);
    EXPECT_EQ(x.compute.Z0, 25.5);
    EXPECT_EQ(x.compute.Z, 25.5);
    EXPECT_TRUE(x.depth_computed);
    EXPECT_EQ(x.compute.E0, 684590.2);
    EXPECT_EQ(x.compute.E, 684590.2);
    EXPECT_EQ(x.compute.N0, 3837867.6);
    EXPECT_EQ(x.compute.N, 3837867.6);
    EXPECT_EQ(x.sps_attributes.surface_elevation, 41.0);
    EXPECT_EQ(x.sps_attributes.day_str, "253");
    EXPECT_EQ(x.sps_attributes.time_str, "145210");
    // The fixed values over a record whose numbers all start at 0.
    EXPECT_EQ(x.file_id, 7);
    EXPECT_EQ(x.status, ReceiverStatus::Solved);
    EXPECT_FALSE(x.solved);
    EXPECT_EQ(x.last_ndx, 1);
    EXPECT_EQ(x.offset, NullDoubleValue);
    EXPECT_TRUE(x.compute.solve);
    EXPECT_TRUE(x.marked);
    EXPECT_EQ(x.id, 0);
    EXPECT_EQ(x.idx, 0);
    EXPECT_EQ(x.compute.id, 0);
    EXPECT_EQ(x.compute.receiver_id, 0);
    EXPECT_EQ(x.compute.extrelob, 0);
    EXPECT_EQ(x.sps_attributes.id, 0);
    EXPECT_EQ(x.rmd_status, RmdStatus::Ok);
    EXPECT_EQ(x.rmd.status, RmdStatus::Ok);
    EXPECT_EQ(x.rmd.win_len, 0);
    EXPECT_TRUE(x.fbs.empty());
    EXPECT_TRUE(x.filename.empty());
    EXPECT_TRUE(errors.Warnings.empty());
}

// A receiver file that ends inside its last record (a copy that stopped) gives nothing and
// leaves the list as it was; a whole last record without a line end is read.
TEST_F(SpsReceiverTest, ALastRecordCutShortFailsTheReadAndLeavesTheListAsItWas)
{
    std::vector<receiver_struct> held(1);
    held[0].num = 99.0;
    const std::string first = Lines({SpsReceiver2("1", '1')});
    auto r = Read(first + SpsReceiver2("2", '1').Text(), 2, 3, 3, held);
    ASSERT_TRUE(result);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[2].num, 2.0);
    for (const std::size_t length : {60u, 75u, 79u}) {  // 79: one character short of its end
        SCOPED_TRACE(length);
        errors = {};
        Record cut = SpsReceiver2("2", '1');
        cut.Cut(length);
        r = Read(first + cut.Text(), 2, 3, 3, held);
        EXPECT_FALSE(result);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].num, 99.0);
        ASSERT_EQ(errors.Errors.size(), 1u);
        EXPECT_NE(errors.Errors[0].find("r.rps line 2: the file ends in the middle of this record"), std::string::npos)
            << errors.Errors[0];
    }
}

TEST_F(SpsReceiverTest, IndexCharacters)
{
    struct Case {
        char c;
        int index;
        bool reported;
    };
    for (const Case& c : {Case{'0', 0, false}, Case{'1', 1, false}, Case{'A', 10, false}, Case{'Z', 35, false},
                          Case{'a', 1, true}, Case{' ', 1, false}, Case{'#', 1, true}}) {
        errors = {};
        auto r = Read(Lines({SpsReceiver2("1", c.c)}), 2);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].sps_index, c.index) << c.c;
        EXPECT_EQ(errors.Warnings.size(), c.reported ? 1u : 0u) << c.c;
    }
    // A line that ends before its index column has no position either: it is skipped, a
    // fault of the file.
    errors = {};
    Record shortLine = SpsReceiver2("1", 'B');
    EXPECT_TRUE(Read(shortLine.Cut(22).Text() + "\n", 2).empty());
    ASSERT_EQ(errors.Errors.size(), 2u);  // and the file gave no receiver
    EXPECT_NE(errors.Errors[0].find("(line 1: it ends before the easting (columns 47-55))"), std::string::npos)
        << errors.Errors[0];
}

TEST_F(SpsReceiverTest, WaterDepthRule)
{
    Record blank('R');
    blank.Right(18, 8, "5").At(26, "1").At(43, "    ").Right(47, 9, "1.0").Right(56, 10, "2.0");
    Record depth = blank;
    depth.Right(43, 4, "12.5");
    auto r = Read(Lines({blank, depth}), 1);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_FALSE(r[0].depth_computed);
    EXPECT_EQ(r[0].sps_attributes.water_depth, 0.0);
    EXPECT_EQ(r[0].compute.Z0, 0.0);
    EXPECT_TRUE(r[1].depth_computed);
    EXPECT_EQ(r[1].sps_attributes.water_depth, 12.5);
    EXPECT_EQ(r[1].compute.Z0, 12.5);
    EXPECT_EQ(r[1].compute.Z, 12.5);
    EXPECT_TRUE(errors.Warnings.empty());
    // Revision 2.1 needs six blanks.
    Record blank6 = SpsReceiver2("1", '1');
    blank6.At(41, "      ");
    EXPECT_FALSE(Read(Lines({blank6}), 2).at(0).depth_computed);
}

TEST_F(SpsReceiverTest, IndexBookkeeping)
{
    auto r = Read(Lines({SpsReceiver2("1", '1'), SpsReceiver2("1", '2'), SpsReceiver2("1", '3'),
                         SpsReceiver2("2", '1')}),
                  2);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].last_ndx, 3);
    EXPECT_EQ(r[1].last_ndx, 2);
    EXPECT_EQ(r[2].last_ndx, 1);
    EXPECT_EQ(r[3].last_ndx, 1);

    r = Read(Lines({SpsReceiver2("1", '3')}), 2);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].last_ndx, 1);

    // Receivers of earlier files count too.
    r = Read(Lines({SpsReceiver2("1", '2')}), 2, 3, 3, r);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].last_ndx, 2);
}

TEST_F(SpsReceiverTest, AnyLineLengthAndOtherRecords)
{
    Record s = SpsReceiver2("9", '1');
    s.At(1, "S");
    Record shortR = SpsReceiver2("3", '1');
    shortR.Cut(65);  // after its northing
    auto r = Read("H00 SPS 2.1\r\n" + Lines({SpsReceiver2("1", '1'), s, Record('X'), shortR}, "\r\n") + "\r\n" +
                      SpsReceiver2("4", '1').Text(),
                  2);
    ASSERT_TRUE(result);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].num, 3.0);
    EXPECT_EQ(r[1].sps_attributes.day_str, "");
    EXPECT_EQ(r[2].num, 4.0);
    EXPECT_TRUE(errors.Warnings.empty());
}

TEST_F(SpsReceiverTest, MissingFileAndCancel)
{
    std::vector<receiver_struct> receivers;
    EXPECT_FALSE(ReadSpsReceiverFile(dir / "none.rps", receivers, 2, 2, 10, 0));
    EXPECT_EQ(messages.Messages().size(), 1u);

    WriteFile(dir / "r.rps", Lines(std::vector<Record>(5000, SpsReceiver2("1", '1'))));
    EXPECT_FALSE(ReadSpsReceiverFile(dir / "r.rps", receivers, 2, 2, 10, 0, nullptr,
                                     [](std::int64_t, std::int64_t) { return false; }));
}

// ---------------------------------------------------------------- P1/90

Record P190(char type, const std::string& ids, const std::string& point)
{
    Record r(type);
    r.At(2, "MGL1407MCS15").At(17, ids).Right(20, 6, point);
    r.Right(47, 9, "636711.9").Right(56, 9, "3600409.1").Right(65, 6, "5083.6");
    r.At(71, "253").At(74, "145210");
    return r;
}

class P190Test : public ::testing::Test {
protected:
    std::vector<source_struct> Read(const std::string& content, P190Filter filter)
    {
        WriteFile(dir / "f.p190", content);
        std::vector<source_struct> sources;
        result = ReadP190SourceFile(dir / "f.p190", sources, filter, 9, &errors);
        return sources;
    }

    TempDir dir;
    App::ModuleErrorHandler errors;
    TestSupport::ScopedRecordingMessageService messages;
    bool result = false;
};

TEST_F(P190Test, FieldsOfAnAcceptedRecord)
{
    auto s = Read(Lines({P190('S', "11 ", "91010")}), {'S', 0, 0, 0});
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].num, 91010.0);
    EXPECT_EQ(s[0].E, 636711.9);
    EXPECT_EQ(s[0].N, 3600409.1);
    EXPECT_EQ(s[0].water_depth, 5083.6);
    EXPECT_EQ(s[0].day, 253);
    EXPECT_EQ(s[0].time, 14 * 3600 + 52 * 60 + 10);
    EXPECT_EQ(s[0].linenum, 0.0);
    EXPECT_EQ(s[0].sps_index, 1);
    EXPECT_EQ(s[0].file_id, 9);
    EXPECT_EQ(s[0].id, -1);
    EXPECT_FALSE(s[0].has_obs);
    EXPECT_FALSE(s[0].use);
}

TEST_F(P190Test, RecordFilter)
{
    const std::string file = "H0100 header\n" + Lines({P190('S', "111", "1"), P190('S', "121", "2"),
                                                         P190('S', "31 ", "3"), P190('V', "11 ", "4"),
                                                         P190('S', "11 ", "5")});
    struct Case {
        P190Filter filter;
        std::vector<double> points;
    };
    for (const Case& c : {Case{{'S', 0, '1', 0}, {1, 3, 5}}, Case{{0, 0, 0, 0}, {1, 2, 3, 4, 5}},
                          Case{{0, 0, 0, ' '}, {3, 4, 5}}, Case{{'S', '1', '1', ' '}, {5}},
                          Case{{'T', 0, 0, 0}, {}}}) {
        std::vector<double> points;
        for (const auto& s : Read(file, c.filter))
            points.push_back(s.num);
        EXPECT_EQ(points, c.points);
        EXPECT_TRUE(result);
    }
}

// A P1/90 file that ends inside a record the filter could take (a copy that stopped) gives
// nothing and answers false, naming the file and line, as an SPS file does; what the filter
// cannot judge because the cut took it counts as taken. A cut record of a kind the filter
// refuses, and a whole last record without its line end, are no cut.
TEST_F(P190Test, AFileEndingInsideARecordGivesNothing)
{
    struct Case {
        const char* name;
        P190Filter filter;
        char type;           // of the last record
        std::size_t length;  // the last record's length, no line end after it
        bool cut;
    };
    const std::string whole = "H0100 header\n" + Lines({P190('S', "111", "1"), P190('V', "111", "2")});
    for (const Case& c : {Case{"inside the position", {'S', 0, 0, 0}, 'S', 60, true},
                          Case{"inside the time", {'S', '1', '1', '1'}, 'S', 76, true},
                          Case{"before the filter columns", {'S', '1', '1', '1'}, 'S', 10, true},
                          Case{"any record when nothing is filtered", {0, 0, 0, 0}, 'V', 60, true},
                          Case{"a record the filter refuses", {'S', 0, 0, 0}, 'V', 60, false},
                          Case{"one character short of its end", {'S', 0, 0, 0}, 'S', 79, true},
                          Case{"a whole record", {'S', 0, 0, 0}, 'S', 80, false}}) {
        SCOPED_TRACE(c.name);
        errors = {};
        Record last = P190(c.type, "111", "3");
        last.Cut(c.length);
        const auto sources = Read(whole + last.Text(), c.filter);
        if (!c.cut) {
            EXPECT_TRUE(result);
            EXPECT_FALSE(sources.empty());
            EXPECT_TRUE(errors.Errors.empty());
            continue;
        }
        EXPECT_FALSE(result);
        EXPECT_TRUE(sources.empty());
        ASSERT_EQ(errors.Errors.size(), 1u);
        EXPECT_NE(errors.Errors[0].find("f.p190 line 4: the file ends in the middle of this record"), std::string::npos)
            << errors.Errors[0];
        EXPECT_NE(errors.Errors[0].find("the sources it gave before are kept"), std::string::npos) << errors.Errors[0];
    }
}

// A file ends with the format's end record "EOF", often without a line end after it: it is
// no record, neither a cut nor one too short, whether the record filter is open or set.
TEST_F(P190Test, TheEndRecordIsNoRecord)
{
    const std::string records = "H0100 header\n" + Lines({P190('S', "111", "1"), P190('V', "111", "2")});
    for (const std::string& end :
         std::vector<std::string>{"EOF", "EOF\n", "EOF\r\n", "EOF" + std::string(77, ' '), "EOF   \r\n"}) {
        for (const P190Filter& filter : {P190Filter{0, 0, 0, 0}, P190Filter{'S', 0, 0, 0}}) {
            SCOPED_TRACE(end + (filter[0] ? " filter set" : " filter open"));
            errors = {};
            const auto sources = Read(records + end, filter);
            EXPECT_TRUE(result);
            EXPECT_EQ(sources.size(), filter[0] ? 1u : 2u);
            EXPECT_TRUE(errors.Errors.empty()) << errors.Errors.at(0);
            EXPECT_TRUE(errors.Warnings.empty()) << errors.Warnings.at(0);
            EXPECT_EQ(errors.SkippedRecords, 0);
        }
    }
    // Anything else after "EOF" is a record as any other: cut by the file's end here.
    errors = {};
    EXPECT_TRUE(Read(records + "EOF 1", {0, 0, 0, 0}).empty());
    EXPECT_FALSE(result);
    int first = -5;
    WriteFile(dir / "t.p190", "H01\nEOF" + std::string(77, ' ') + "\n");
    EXPECT_TRUE(ReadP190FirstRecordTime(dir / "t.p190", first));
    EXPECT_EQ(first, -5);
}

TEST_F(P190Test, FractionalPointGivesZeroAndIsReported)
{
    auto s = Read(Lines({P190('S', "11 ", "1001.5")}), {});
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].num, 0.0);
    ASSERT_EQ(errors.Warnings.size(), 1u);
    EXPECT_NE(errors.Warnings[0].find("line 1 Point number"), std::string::npos);
}

TEST_F(P190Test, FirstRecordTime)
{
    struct Case {
        std::string content;
        int expected;
    };
    Record noDay = P190('S', "11 ", "1");
    noDay.At(71, "   ").At(74, "123456");
    Record day45 = noDay;
    day45.At(71, " 45");
    for (const Case& c : {Case{"H01\n" + Lines({day45, noDay}), 45123456}, Case{Lines({noDay}), 1123456},
                          Case{"H01\nH02\n", -5}, Case{"", -5}}) {
        WriteFile(dir / "t.p190", c.content);
        int result = -5;
        EXPECT_TRUE(ReadP190FirstRecordTime(dir / "t.p190", result));
        EXPECT_EQ(result, c.expected);
    }
    int unchanged = -5;
    EXPECT_FALSE(ReadP190FirstRecordTime(dir / "none.p190", unchanged));
    EXPECT_EQ(unchanged, -5);
    EXPECT_EQ(messages.Messages().size(), 1u);

    auto s = Read("H01\nH02\n", {});
    EXPECT_TRUE(result);
    EXPECT_TRUE(s.empty());
}

// ---------------------------------------------------------------- real files

TEST(SpsRealFiles, SourceAndReceiverFiles)
{
    TESSOR_REQUIRE_TESTDATA();
    const auto sps = TestSupport::TestDataDir() / "sps";
    App::ModuleErrorHandler errors;

    file_attributes_struct file;
    file.path = (sps / "l2sall.txt").string();
    file.file_format = 2;
    std::vector<source_struct> sources;
    ASSERT_TRUE(ReadSpsSourceFile(file, sources, 2, 10, &errors));
    EXPECT_EQ(sources.size(), 140u);

    std::vector<receiver_struct> receivers;
    ASSERT_TRUE(ReadSpsReceiverFile(sps / "l2rall.txt", receivers, 2, 2, 10, 1, &errors));
    ASSERT_EQ(receivers.size(), 550u);
    EXPECT_EQ(receivers[0].linenum, 100.0);
    EXPECT_EQ(receivers[0].num, 101.0);
    EXPECT_EQ(receivers[0].compute.E0, 338889.4);
    EXPECT_TRUE(receivers[0].depth_computed);  // "   0.0" is a depth
    EXPECT_TRUE(errors.Warnings.empty()) << errors.Warnings.at(0);

    // Revision 1.0 with the line number parsed out of "LINE_001".
    file.path = (sps / "Line_001.SPS").string();
    file.file_format = 1;
    sources.clear();
    ASSERT_TRUE(ReadSpsSourceFile(file, sources, 7, 3, &errors));
    ASSERT_EQ(sources.size(), 251u);
    EXPECT_EQ(sources[0].linenum, 1.0);
    EXPECT_EQ(sources[0].num, 701.0);
    EXPECT_EQ(sources[0].sps_index, 1);
    EXPECT_EQ(sources[0].E, 688081.8);
    receivers.clear();
    ASSERT_TRUE(ReadSpsReceiverFile(sps / "Line_001.RPS", receivers, 1, 7, 3, 1, &errors));
    ASSERT_EQ(receivers.size(), 782u);
    EXPECT_EQ(receivers[0].linename, "LINE_001        ");
    EXPECT_EQ(receivers[0].code, "G1");
    EXPECT_TRUE(errors.Warnings.empty()) << errors.Warnings.at(0);

    // Without parsing the line field holds letters: 0 and one warning per file.
    sources.clear();
    ASSERT_TRUE(ReadSpsSourceFile(file, sources, 2, 10, &errors));
    EXPECT_EQ(sources.size(), 251u);
    EXPECT_EQ(sources[0].linenum, 0.0);
    ASSERT_EQ(errors.Warnings.size(), 1u);
    EXPECT_NE(errors.Warnings[0].find("251 records with fields that are not numbers"), std::string::npos);

    for (const char* name : {"l2xall.txt", "l2xallBARE.txt"}) {
        file.path = (sps / name).string();
        file.file_format = 2;
        sources.clear();
        receivers.clear();
        EXPECT_TRUE(ReadSpsSourceFile(file, sources, 2, 10));
        EXPECT_TRUE(ReadSpsReceiverFile(file.path, receivers, 2, 2, 10, 1));
        EXPECT_TRUE(sources.empty()) << name;
        EXPECT_TRUE(receivers.empty()) << name;
    }
}

// A receiver file written by others begins with three remarks and a lone "R" before its
// records: text, not records, passed over with a warning naming the lines; its 550
// receivers are read without a fault. The file itself when the shared data holds it, and
// l2rall.txt led by the same lines.
TEST(SpsRealFiles, ReceiverFileLedByTextLines)
{
    TESSOR_REQUIRE_TESTDATA();
    const auto sps = TestSupport::TestDataDir() / "sps";
    const std::string lead = "Really good stuff up here.\r\nReally good stuff up here.\r\nReally good stuff up here.\r\nR\r\n";
    TempDir dir;
    WriteFile(dir / "l2rall_text.txt", lead + TestSupport::ReadFile(sps / "l2rall.txt"));
    std::vector<std::filesystem::path> files{dir / "l2rall_text.txt"};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(TestSupport::TestDataDir()))
        if (entry.is_regular_file() && TestSupport::ReadFile(entry.path()).starts_with("Really good stuff up here."))
            files.push_back(entry.path());
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.string());
        std::int32_t h023 = 0, index = 0;
        char letter = ' ';
        EXPECT_EQ(DetectSpsRevisionOfStream(file.string(), h023, index, letter), 2);
        EXPECT_EQ(letter, 'R');
        App::ModuleErrorHandler errors;
        std::vector<receiver_struct> receivers;
        ASSERT_TRUE(ReadSpsReceiverFile(file, receivers, 2, 2, 10, 1, &errors));
        EXPECT_EQ(receivers.size(), 550u);
        EXPECT_TRUE(errors.Errors.empty()) << errors.Errors.at(0);
        EXPECT_EQ(errors.SkippedRecords, 0);
        ASSERT_EQ(errors.Warnings.size(), 1u);
        EXPECT_NE(errors.Warnings[0].find("4 lines of text, not records, passed over (lines 1, 2, 3, 4)."),
                  std::string::npos)
            << errors.Warnings[0];
    }
}

TEST(SpsRealFiles, P190File)
{
    TESSOR_REQUIRE_TESTDATA();
    const auto path = TestSupport::TestDataDir() / "p190" / "MGL1407MCS15.TEST.p190";
    App::ModuleErrorHandler errors;
    std::vector<source_struct> sources;
    ASSERT_TRUE(ReadP190SourceFile(path, sources, {'S', '1', '1', ' '}, 3, &errors));
    ASSERT_EQ(sources.size(), 52u);
    EXPECT_EQ(sources.front().num, 91010.0);
    EXPECT_EQ(sources.back().num, 91061.0);
    for (const auto& s : sources) {
        EXPECT_EQ(s.day, 253);
        EXPECT_EQ(s.file_id, 3);
    }
    EXPECT_TRUE(errors.Warnings.empty()) << errors.Warnings.at(0);
    int first = 0;
    EXPECT_TRUE(ReadP190FirstRecordTime(path, first));
    EXPECT_EQ(first / 1000000, 253);
}

// Real navigation files end with the end record "EOF" and no line end after it: read as
// the file without it is read, with the record filter left open (as a project written by
// a script leaves it) or set.
TEST(SpsRealFiles, P190FileEndingWithEofWithoutALineEnd)
{
    TESSOR_REQUIRE_TESTDATA();
    const std::string text = TestSupport::ReadFile(TestSupport::TestDataDir() / "p190" / "MGL1407MCS15.TEST.p190");
    TempDir dir;
    WriteFile(dir / "nav.p190", text);
    WriteFile(dir / "nav_eof.p190", text + "EOF");
    for (const P190Filter& filter : {P190Filter{0, 0, 0, 0}, P190Filter{'S', '1', '1', ' '}}) {
        SCOPED_TRACE(filter[0] ? "filter set" : "filter open");
        App::ModuleErrorHandler plainErrors, errors;
        std::vector<source_struct> plain, sources;
        ASSERT_TRUE(ReadP190SourceFile(dir / "nav.p190", plain, filter, 3, &plainErrors));
        ASSERT_TRUE(ReadP190SourceFile(dir / "nav_eof.p190", sources, filter, 3, &errors));
        EXPECT_TRUE(errors.Errors.empty()) << errors.Errors.at(0);
        EXPECT_EQ(sources.size(), plain.size());
        EXPECT_GE(sources.size(), 52u);
        EXPECT_EQ(errors.SkippedRecords, plainErrors.SkippedRecords);
        ASSERT_FALSE(sources.empty());
        EXPECT_EQ(sources.back().num, plain.back().num);
    }
}

}  // namespace

namespace {

// A NUL byte anywhere in a line makes that record bad: it is skipped and reported as an
// error with its line number, and the records after it are read. Cases: at the start of a
// line, inside one.
struct NulCase {
    const char* name;
    std::size_t at;  // where in the middle line the NUL goes
};

void PrintTo(const NulCase& c, std::ostream* os) { *os << c.name; }

class NulByte : public ::testing::TestWithParam<NulCase> {
protected:
    // Three records of one kind with a NUL in the second.
    std::string WithNul(std::vector<Record> records, const std::string& end = "\r\n")
    {
        std::string middle = records[1].Text();
        middle[GetParam().at] = '\0';
        return records[0].Text() + end + middle + end + records[2].Text() + end;
    }

    // A fault of the file, among its errors, so that it stays told while the file holds it.
    void ExpectReported()
    {
        EXPECT_TRUE(errors.Warnings.empty());
        ASSERT_EQ(errors.Errors.size(), 1u);
        EXPECT_NE(errors.Errors[0].find("1 record holding a NUL byte skipped (line 2)"), std::string::npos)
            << errors.Errors[0];
        EXPECT_EQ(errors.SkippedRecords, 1);
    }

    TempDir dir;
    App::ModuleErrorHandler errors;
    TestSupport::ScopedRecordingMessageService messages;
};

TEST_P(NulByte, SpsSourcesAfterTheRecordAreRead)
{
    WriteFile(dir / "s.sps", WithNul({SpsSource2("1001", "1", '1'), SpsSource2("1001", "2", '1'),
                                      SpsSource2("1001", "3", '1')}));
    file_attributes_struct file;
    file.path = (dir / "s.sps").string();
    file.file_format = 2;
    std::vector<source_struct> sources;
    ASSERT_TRUE(ReadSpsSourceFile(file, sources, 2, 10, &errors));
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[1].num, 3);
    ExpectReported();
}

TEST_P(NulByte, SpsReceiversAfterTheRecordAreRead)
{
    WriteFile(dir / "r.rps", WithNul({SpsReceiver2("1", '1'), SpsReceiver2("2", '1'), SpsReceiver2("3", '1')}));
    std::vector<receiver_struct> receivers;
    ASSERT_TRUE(ReadSpsReceiverFile(dir / "r.rps", receivers, 2, 3, 3, 7, &errors));
    ASSERT_EQ(receivers.size(), 2u);
    EXPECT_EQ(receivers[1].num, 3);
    ExpectReported();
}

TEST_P(NulByte, P190SourcesAfterTheRecordAreRead)
{
    WriteFile(dir / "f.p190", WithNul({P190('S', "11 ", "1"), P190('S', "11 ", "2"), P190('S', "11 ", "3")}));
    std::vector<source_struct> sources;
    ASSERT_TRUE(ReadP190SourceFile(dir / "f.p190", sources, {'S', 0, 0, 0}, 9, &errors));
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[1].num, 3);
    ExpectReported();
}

INSTANTIATE_TEST_SUITE_P(Readers, NulByte,
                         ::testing::Values(NulCase{"AtLineStart", 0}, NulCase{"InsideTheLine", 30}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A record without a point number, easting or northing never becomes a position at 0, 0:
// it is skipped and counted with its line number and what was wrong, a fault of the file
// told while the file holds it. A line whose point number, easting and northing hold no
// digit at all is text, not a record: passed over with a warning naming it.
struct NoPositionCase {
    const char* name;
    std::string line;  // the second of three lines; the others are good records
    const char* why;   // the fault said, or with text the warning
    bool text = false;
};

void PrintTo(const NoPositionCase& c, std::ostream* os) { *os << c.name; }

class NoPosition : public ::testing::TestWithParam<NoPositionCase> {
protected:
    void ExpectSkipped(std::size_t read)
    {
        EXPECT_EQ(read, 2u);
        if (GetParam().text) {
            EXPECT_TRUE(errors.Errors.empty()) << errors.Errors.at(0);
            ASSERT_EQ(errors.Warnings.size(), 1u);
            EXPECT_NE(errors.Warnings[0].find(GetParam().why), std::string::npos) << errors.Warnings[0];
            EXPECT_EQ(errors.SkippedRecords, 0);
            return;
        }
        EXPECT_TRUE(errors.Warnings.empty());
        ASSERT_EQ(errors.Errors.size(), 1u);
        EXPECT_NE(errors.Errors[0].find(GetParam().why), std::string::npos)
            << errors.Errors[0];
        EXPECT_EQ(errors.SkippedRecords, 1);
    }

    // The case's line with its first character as the record letter.
    std::string Line(char letter) const
    {
        std::string line = GetParam().line;
        line[0] = letter;
        return line;
    }

    TempDir dir;
    App::ModuleErrorHandler errors;
    TestSupport::ScopedRecordingMessageService messages;
};

TEST_P(NoPosition, SpsSourceRecordIsSkipped)
{
    WriteFile(dir / "s.sps", SpsSource2("1001", "1", '1').Text() + "\r\n" + Line('S') + "\r\n" +
                                 SpsSource2("1001", "3", '1').Text() + "\r\n");
    file_attributes_struct file;
    file.path = (dir / "s.sps").string();
    file.file_format = 2;
    std::vector<source_struct> sources;
    ASSERT_TRUE(ReadSpsSourceFile(file, sources, 2, 10, &errors));
    ExpectSkipped(sources.size());
}

TEST_P(NoPosition, SpsReceiverRecordIsSkipped)
{
    WriteFile(dir / "r.rps", SpsReceiver2("1", '1').Text() + "\r\n" + Line('R') + "\r\n" +
                                 SpsReceiver2("3", '1').Text() + "\r\n");
    std::vector<receiver_struct> receivers;
    ASSERT_TRUE(ReadSpsReceiverFile(dir / "r.rps", receivers, 2, 3, 3, 7, &errors));
    ExpectSkipped(receivers.size());
}

constexpr const char* Implausible =
    "1 record with a point number, easting or northing outside the plausible range skipped (line 2)";
constexpr const char* TextLine = "1 line of text, not a record, passed over (line 2).";

Record Blanked(Record r, int column, int width) { return r.At(column, std::string(static_cast<std::size_t>(width), ' ')); }

INSTANTIATE_TEST_SUITE_P(
    Readers, NoPosition,
    ::testing::Values(
        NoPositionCase{"FreeText", "Remarks: the " + std::string(70, '-'), TextLine, true},
        NoPositionCase{"BareLetter", "R" + std::string(79, ' '), TextLine, true},
        NoPositionCase{"BareLetterAlone", "R", TextLine, true},
        NoPositionCase{"BlankPoint", Blanked(SpsSource2("1001", "2", '1'), 12, 10).Text(),
                       "1 record that the file does not hold whole skipped (line 2: the point number (columns 12-21) "
                       "is blank)"},
        NoPositionCase{"BlankEasting", Blanked(SpsSource2("1001", "2", '1'), 47, 9).Text(),
                       "1 record that the file does not hold whole skipped (line 2: the easting (columns 47-55) is "
                       "blank)"},
        NoPositionCase{"NorthingNotANumber", SpsSource2("1001", "2", '1').At(56, "   north  ").Text(),
                       "1 record with a field that is not a number skipped (line 2: the northing (columns 56-65) holds "
                       "\"north\", which is no number)"},
        // Numbers no survey holds: read, they would spread to neighbours by interpolation.
        NoPositionCase{"HugeEasting", SpsSource2("1001", "2", '1').At(47, "9.999e300").Text(), Implausible},
        NoPositionCase{"TinyEasting", SpsSource2("1001", "2", '1').At(47, "1.0e-0300").Text(), Implausible},
        NoPositionCase{"NorthingBeyondTenDigits", SpsSource2("1001", "2", '1').At(56, "   1.1e10").Text(), Implausible},
        NoPositionCase{"HugePoint", SpsSource2("1001", "2", '1').At(12, "     1e300").Text(), Implausible}),
    [](const auto& info) { return std::string(info.param.name); });

// Storage follows the records a file holds, not its bytes: a huge line is one record at most.
TEST(SpsStorage, SizedFromTheRecordsNotTheBytes)
{
    TempDir dir;
    App::ModuleErrorHandler errors;
    TestSupport::ScopedRecordingMessageService messages;
    const std::string huge(2'000'000, 'x');
    WriteFile(dir / "s.sps", SpsSource2("1001", "1", '1').Text() + "\r\n" + "S" + huge + "\r\n" +
                                 SpsSource2("1001", "3", '1').Text() + "\n");
    file_attributes_struct file;
    file.path = (dir / "s.sps").string();
    file.file_format = 2;
    std::vector<source_struct> sources;
    ASSERT_TRUE(ReadSpsSourceFile(file, sources, 2, 10, &errors));
    EXPECT_EQ(sources.size(), 2u);
    EXPECT_LE(sources.capacity(), 3u);

    WriteFile(dir / "r.rps", SpsReceiver2("1", '1').Text() + "\r\n" + "R" + huge + "\r\n");
    std::vector<receiver_struct> receivers;
    ASSERT_TRUE(ReadSpsReceiverFile(dir / "r.rps", receivers, 2, 3, 3, 7, &errors));
    EXPECT_EQ(receivers.size(), 1u);
    EXPECT_LE(receivers.capacity(), 2u);
}

TEST(NoPositionP190, RecordWithoutEastingIsSkipped)
{
    TempDir dir;
    App::ModuleErrorHandler errors;
    TestSupport::ScopedRecordingMessageService messages;
    WriteFile(dir / "f.p190", P190('S', "11 ", "1").Text() + "\r\n" +
                                  P190('S', "11 ", "2").At(47, "         ").Text() + "\r\n" +
                                  P190('S', "11 ", "3").Text() + "\r\n");
    std::vector<source_struct> sources;
    ASSERT_TRUE(ReadP190SourceFile(dir / "f.p190", sources, {'S', 0, 0, 0}, 9, &errors));
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[1].num, 3);
    EXPECT_TRUE(errors.Warnings.empty());
    ASSERT_EQ(errors.Errors.size(), 1u);
    EXPECT_NE(errors.Errors[0].find("(line 2: the easting (columns 47-55) is blank)"), std::string::npos)
        << errors.Errors[0];
}

}  // namespace

namespace {

// A file that gives no record at all says so, naming the file: empty, free text.
TEST(NoRecords, EachReaderNamesTheFile)
{
    TempDir dir;
    TestSupport::ScopedRecordingMessageService messages;
    WriteFile(dir / "empty", "");
    WriteFile(dir / "text", "nothing to read here\r\n");
    for (const char* name : {"empty", "text"}) {
        SCOPED_TRACE(name);
        const std::string path = (dir / name).string();
        App::ModuleErrorHandler errors;
        file_attributes_struct file;
        file.path = path;
        file.file_format = 2;
        std::vector<source_struct> sources;
        ReadSpsSourceFile(file, sources, 2, 10, &errors);
        ReadP190SourceFile(path, sources, {'S', 0, 0, 0}, 9, &errors);
        std::vector<receiver_struct> receivers;
        ReadSpsReceiverFile(path, receivers, 2, 2, 10, 7, &errors);
        EXPECT_TRUE(sources.empty());
        EXPECT_TRUE(receivers.empty());
        EXPECT_EQ(errors.Errors, (std::vector<std::string>{"No source records found in " + path,
                                                            "No source records found in " + path,
                                                            "No receiver records found in " + path}));
    }
}

// A folder given as a file is refused by name, as a file that cannot be opened is.
TEST(NoRecords, FolderIsNamedAsSuch)
{
    TempDir dir;
    TestSupport::ScopedRecordingMessageService messages;
    const std::string path = dir.Path().string();
    file_attributes_struct file;
    file.path = path;
    std::vector<source_struct> sources;
    std::vector<receiver_struct> receivers;
    int first = 7;
    EXPECT_FALSE(ReadSpsSourceFile(file, sources, 2, 10));
    EXPECT_FALSE(ReadP190SourceFile(path, sources, {'S', 0, 0, 0}, 9));
    EXPECT_FALSE(ReadP190FirstRecordTime(path, first));
    EXPECT_FALSE(ReadSpsReceiverFile(path, receivers, 2, 2, 10, 7));
    ASSERT_EQ(messages.Messages().size(), 4u);
    for (const auto& m : messages.Messages()) {
        EXPECT_EQ(m.kind, App::MessageKind::Error);
        EXPECT_EQ(m.text, "File: " + path + " - it is a folder");
    }
    EXPECT_EQ(first, 7);
}

}  // namespace

namespace {

// Every reader reads the same three records however the file is encoded and whatever its
// line ends: a byte-order mark's encoding first, UTF-16 without a mark recognised, line
// ends LF, CR LF or CR, and a file without any line end read as 80-character records.
struct EncodingCase {
    const char* name;
    std::function<std::string(const std::vector<Record>&)> content;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

std::string Joined(const std::vector<Record>& records, const std::string& end)
{
    std::string text;
    for (std::size_t i = 0; i < records.size(); ++i)
        text += records[i].Text() + (i + 1 < records.size() ? end : "");
    return text;
}

class Encodings : public ::testing::TestWithParam<EncodingCase> {
protected:
    void ExpectClean()
    {
        EXPECT_TRUE(errors.Errors.empty()) << errors.Errors.front();
        EXPECT_TRUE(errors.Warnings.empty()) << errors.Warnings.front();
        EXPECT_TRUE(messages.Messages().empty());
    }

    TempDir dir;
    App::ModuleErrorHandler errors;
    TestSupport::ScopedRecordingMessageService messages;
};

TEST_P(Encodings, SpsSources)
{
    WriteFile(dir / "s.sps", GetParam().content({SpsSource2("1001", "1", '1'), SpsSource2("1001", "2", '1'),
                                                  SpsSource2("1001", "3", '1')}));
    file_attributes_struct file;
    file.path = (dir / "s.sps").string();
    file.file_format = 2;
    std::vector<source_struct> sources;
    ASSERT_TRUE(ReadSpsSourceFile(file, sources, 2, 10, &errors));
    ASSERT_EQ(sources.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sources[static_cast<std::size_t>(i)].num, i + 1);
        EXPECT_EQ(sources[static_cast<std::size_t>(i)].N, 6000000.2);
        EXPECT_EQ(sources[static_cast<std::size_t>(i)].time, 45296.0);
    }
    ExpectClean();
}

TEST_P(Encodings, SpsReceivers)
{
    WriteFile(dir / "r.rps",
              GetParam().content({SpsReceiver2("1", '1'), SpsReceiver2("2", '1'), SpsReceiver2("3", '1')}));
    std::vector<receiver_struct> receivers;
    ASSERT_TRUE(ReadSpsReceiverFile(dir / "r.rps", receivers, 2, 3, 3, 7, &errors));
    ASSERT_EQ(receivers.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(receivers[static_cast<std::size_t>(i)].num, i + 1);
        EXPECT_EQ(receivers[static_cast<std::size_t>(i)].sps_attributes.time_str, "145210");
    }
    ExpectClean();
}

TEST_P(Encodings, P190Sources)
{
    WriteFile(dir / "f.p190",
              GetParam().content({P190('S', "11 ", "1"), P190('S', "11 ", "2"), P190('S', "11 ", "3")}));
    std::vector<source_struct> sources;
    ASSERT_TRUE(ReadP190SourceFile(dir / "f.p190", sources, {'S', 0, 0, 0}, 9, &errors));
    ASSERT_EQ(sources.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sources[static_cast<std::size_t>(i)].num, i + 1);
    ExpectClean();
    int first = 0;
    ASSERT_TRUE(ReadP190FirstRecordTime(dir / "f.p190", first));
    EXPECT_NE(first, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, Encodings,
    ::testing::Values(
        EncodingCase{"Utf8Mark", [](const auto& r) { return "\xEF\xBB\xBF" + Joined(r, "\r\n") + "\r\n"; }},
        EncodingCase{"Utf16LeMark", [](const auto& r) { return "\xFF\xFE" + Utils::Utf8ToUtf16(Joined(r, "\r\n"), false); }},
        EncodingCase{"Utf16BeMark", [](const auto& r) { return "\xFE\xFF" + Utils::Utf8ToUtf16(Joined(r, "\r\n"), true); }},
        EncodingCase{"Utf16LeWithoutMark", [](const auto& r) { return Utils::Utf8ToUtf16(Joined(r, "\r\n") + "\r\n", false); }},
        EncodingCase{"Utf16BeWithoutMark", [](const auto& r) { return Utils::Utf8ToUtf16(Joined(r, "\n"), true); }},
        EncodingCase{"CrOnly", [](const auto& r) { return Joined(r, "\r") + "\r"; }},
        EncodingCase{"NoLineEnds", [](const auto& r) { return Joined(r, ""); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that has line ends keeps the rule for a line longer than a record, also when
// that line comes first: its tail is no record.
TEST(LongFirstLine, TailIsSkippedWhenTheFileHasLineEnds)
{
    TempDir dir;
    App::ModuleErrorHandler errors;
    TestSupport::ScopedRecordingMessageService messages;
    WriteFile(dir / "r.rps", SpsReceiver2("1", '1').Text() + SpsReceiver2("9", '1').Text() + "\r\n" +
                                 SpsReceiver2("2", '1').Text() + "\r\n");
    std::vector<receiver_struct> receivers;
    ASSERT_TRUE(ReadSpsReceiverFile(dir / "r.rps", receivers, 2, 3, 3, 7, &errors));
    ASSERT_EQ(receivers.size(), 2u);
    EXPECT_EQ(receivers[0].num, 1);
    EXPECT_EQ(receivers[1].num, 2);
}

}  // namespace

namespace {

// A shot time that is no time of day (an hour above 23, a minute or second above 59) is
// named with the file, the line and the text, and the shot is kept without a time, so that
// it takes no part in matching by time; in every reader of shot times. A time within its
// units, and the leap second 23:59:60, is read as it stands. A time not written whole (a
// blank where a digit belongs, a number left-justified, a character that is no digit) is
// a fault of the file: the record is skipped and named with its field.
struct ClockCase {
    const char* name;
    const char* hhmmss;
    double seconds;  // the time read; NoTimeOfDay for none
    bool whole = true;
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class ShotTimes : public ::testing::TestWithParam<ClockCase> {
protected:
    // The sources the reader takes from a record with the time, and its warnings and errors.
    void ReadEach(const std::function<void(const std::vector<source_struct>&, const std::string& warnings,
                                           const std::string& errors, bool p190)>& check)
    {
        const std::string time = GetParam().hhmmss;
        struct Reader {
            const char* name;
            std::function<std::vector<source_struct>(const std::string& time)> read;
        };
        const Reader readers[] = {
            {"SPS 2.1", [&](const std::string& t) { return Sps(Record(SpsSource2("1", "7", '1')).At(75, t), 2); }},
            {"SPS 1.0", [&](const std::string& t) { return Sps(Record(SpsSource1("1", "7", '1')).At(75, t), 1); }},
            {"P1/90",
             [&](const std::string& t) {
                 WriteFile(dir / "f.p190", "H0100 header\n" + Lines({P190('S', "11 ", "7").At(74, t)}));
                 std::vector<source_struct> sources;
                 EXPECT_TRUE(ReadP190SourceFile(dir / "f.p190", sources, {}, 9, &errors));
                 return sources;
             }},
        };
        for (const Reader& reader : readers) {
            SCOPED_TRACE(reader.name);
            errors = {};
            const std::vector<source_struct> sources = reader.read(time);
            check(sources, Utils::JoinLines(errors.Warnings), Utils::JoinLines(errors.Errors),
                  std::string(reader.name) == "P1/90");
        }
    }

    std::vector<source_struct> Sps(const Record& record, int revision)
    {
        const auto path = dir / "s.sps";
        WriteFile(path, Lines({record}));
        file_attributes_struct file;
        file.id = 42;
        file.path = path.string();
        file.file_format = revision;
        std::vector<source_struct> sources;
        EXPECT_TRUE(ReadSpsSourceFile(file, sources, 2, revision == 1 ? 16 : 10, &errors));
        return sources;
    }

    TempDir dir;
    App::ModuleErrorHandler errors;
    TestSupport::ScopedRecordingMessageService messages;
};

TEST_P(ShotTimes, AShotTimeThatIsNoTimeOfDayIsNamedAndTakesNoPartInMatchingByTime)
{
    const ClockCase& c = GetParam();
    ReadEach([&](const std::vector<source_struct>& sources, const std::string& warnings, const std::string& faults,
                 bool p190) {
        if (!c.whole) {
            EXPECT_TRUE(sources.empty());
            EXPECT_NE(faults.find(std::string("1 record that the file does not hold whole skipped (line ") +
                                  (p190 ? "2: the time (columns 74-79)" : "1: the time (columns 75-80)") +
                                  " holds \"" + Utils::TrimText(c.hhmmss) + "\", no time written whole (hhmmss))."),
                      std::string::npos)
                << faults;
            EXPECT_EQ(warnings.find("no time of day"), std::string::npos) << warnings;
            return;
        }
        ASSERT_EQ(sources.size(), 1u);
        const source_struct& s = sources[0];
        EXPECT_EQ(faults, "");
        EXPECT_EQ(s.time, c.seconds);
        if (Utils::HasTimeOfDay(c.seconds)) {
            EXPECT_EQ(warnings, "");
            return;
        }
        // The P1/90 file has a header line first.
        EXPECT_NE(warnings.find(p190 ? "f.p190" : "s.sps"), std::string::npos) << warnings;
        EXPECT_NE(warnings.find(std::string("1 record whose time is no time of day (line ") + (p190 ? "2" : "1") +
                                " \"" + c.hhmmss + "\"): its shot takes no part in matching by time."),
                  std::string::npos)
            << warnings;
        // Not read as another time: no other shot's observations find it.
        std::vector<source_struct> shots{s};
        source_struct key = s;
        EXPECT_EQ(FindSourceByTime(shots, key), -1);
        EXPECT_EQ(FindSourceByTimeAndPoint(shots, key), -1);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Readers, ShotTimes,
    ::testing::Values(ClockCase{"InRange", "235959", 86399.0}, ClockCase{"Midnight", "000000", 0.0},
                      ClockCase{"LeapSecond", "235960", 86400.0},
                      // 08:06:57 written left-justified
                      ClockCase{"LeftJustified", "80657 ", Utils::NoTimeOfDay, false},
                      ClockCase{"EveryPartBeyond", "256199", Utils::NoTimeOfDay},
                      ClockCase{"HourTwentyFour", "240000", Utils::NoTimeOfDay},
                      ClockCase{"MinuteSixty", "126000", Utils::NoTimeOfDay},
                      ClockCase{"SecondSixtyBeforeMidnight", "120060", Utils::NoTimeOfDay},
                      // 21:09:07 written left-justified
                      ClockCase{"MinuteNinety", "21907 ", Utils::NoTimeOfDay, false},
                      ClockCase{"NotANumber", "12x000", Utils::NoTimeOfDay, false},
                      // A blank where the other parts show a digit would stand: a digit is missing.
                      ClockCase{"BlankInside", "0148 0", Utils::NoTimeOfDay, false},
                      ClockCase{"TrailingBlank", "01480 ", Utils::NoTimeOfDay, false},
                      ClockCase{"BlankInsideTheMinutes", "01 4 0", Utils::NoTimeOfDay, false},
                      // Parts padded alike, and a number right-aligned, are whole.
                      ClockCase{"PartsPaddedWithBlanks", " 0 0 0", 0.0},
                      ClockCase{"PartsPaddedWithBlanksAndTwoDigits", "12 5 7", 12 * 3600.0 + 5 * 60 + 7},
                      ClockCase{"RightAligned", " 80657", 8 * 3600.0 + 6 * 60 + 57}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// An SPS file's header says the units of what its records hold: the factor to metre (H201,
// value from column 33) for eastings and northings, and a depth-units record for depths.
// Both are applied to what is read, in source and receiver files of both revisions, and
// the warnings say so; a unit that cannot be used refuses the file, naming it and the line.
struct UnitsCase {
    const char* name;
    std::vector<std::string> headers;  // after the H00 record, from line 2
    bool converted;                    // centimetres read as metres
    const char* said;                  // in the warnings (converted) or the error (refused)
    bool refused = false;
};

void PrintTo(const UnitsCase& c, std::ostream* os) { *os << c.name; }

std::string FactorToMetre(const std::string& value)
{
    std::string line = "H201Factor to metre";
    line.resize(32, ' ');
    return line + value;
}

class SpsUnitsTest : public ::testing::TestWithParam<UnitsCase> {
protected:
    struct Reader {
        const char* name;
        int revision;
        bool receivers;
    };

    // The one record's easting, northing, water depth and point depth (receivers) as read.
    struct Read {
        bool ok = false;
        std::size_t count = 0;
        double e = 0.0, n = 0.0, depth = 0.0, pointDepth = 0.0, z0 = 0.0;
    };

    // A record in centimetres: E 450077.98 m, N 6700132.01 m, water depth 100.5 m (25.5 m
    // in the four columns of revision 1.0), point depth 1.5 m.
    Read ReadWith(const Reader& reader, const std::vector<std::string>& headers)
    {
        const bool rev1 = reader.revision == 1;
        Record r(reader.receivers ? 'R' : 'S');
        if (rev1)
            r.Right(2, 16, "100").Right(18, 8, "5").At(26, "1").Right(33, 4, "150").Right(43, 4, "2550");
        else
            r.Right(2, 10, "100").Right(12, 10, "5").At(24, "1").Right(31, 4, "150").Right(41, 6, "10050");
        r.Right(47, 9, "45007798").Right(56, 10, "670013201").At(72, "123").At(75, "101010");
        std::string text = std::string(rev1 ? "H00 SPS format version num.     SPS001" : "H00 SPS format version num.     SPS 2.1") +
                           "\n";
        for (const std::string& h : headers)
            text += h + "\n";
        text += Lines({r});
        path = dir / (reader.receivers ? "r.rps" : "s.sps");
        WriteFile(path, text);
        Read got;
        if (reader.receivers) {
            std::vector<receiver_struct> receivers(1);  // one held before stays
            got.ok = ReadSpsReceiverFile(path, receivers, reader.revision, 2, 4, 7, &errors);
            got.count = receivers.size() - 1;
            if (got.count == 1) {
                const receiver_struct& x = receivers[1];
                EXPECT_EQ(x.compute.E, x.compute.E0);
                EXPECT_EQ(x.compute.N, x.compute.N0);
                EXPECT_EQ(x.compute.Z, x.compute.Z0);
                got.e = x.compute.E0;
                got.n = x.compute.N0;
                got.depth = x.sps_attributes.water_depth;
                got.z0 = x.compute.Z0;
                got.pointDepth = x.sps_attributes.point_depth;
            }
        } else {
            file_attributes_struct file;
            file.id = 42;
            file.path = path.string();
            file.file_format = reader.revision;
            std::vector<source_struct> sources(1);
            got.ok = ReadSpsSourceFile(file, sources, 2, 4, &errors);
            got.count = sources.size() - 1;
            if (got.count == 1) {
                got.e = sources[1].E;
                got.n = sources[1].N;
                got.depth = got.z0 = sources[1].water_depth;
            }
        }
        return got;
    }

    TempDir dir;
    std::filesystem::path path;
    App::ModuleErrorHandler errors;
    TestSupport::ScopedRecordingMessageService messages;
};

TEST_P(SpsUnitsTest, TheHeadersUnitsAreAppliedToWhatIsRead)
{
    const UnitsCase& c = GetParam();
    for (const Reader& reader : {Reader{"SPS 2.1 sources", 2, false}, Reader{"SPS 1.0 sources", 1, false},
                                 Reader{"SPS 2.1 receivers", 2, true}, Reader{"SPS 1.0 receivers", 1, true}}) {
        SCOPED_TRACE(reader.name);
        errors = {};
        const Read got = ReadWith(reader, c.headers);
        std::string all;
        for (const std::string& m : errors.GetAllMessages())
            all += m + "\n";
        if (c.refused) {
            EXPECT_FALSE(got.ok);
            EXPECT_EQ(got.count, 0u);
            ASSERT_EQ(errors.Errors.size(), 1u) << all;
            EXPECT_EQ(errors.Errors[0], path.string() + " " + c.said + "; nothing of the file was read, the " +
                                            (reader.receivers ? "receivers" : "sources") + " it gave before are kept");
            continue;
        }
        ASSERT_TRUE(got.ok) << all;
        ASSERT_EQ(got.count, 1u) << all;
        const bool rev1 = reader.revision == 1;
        if (c.converted) {
            EXPECT_EQ(got.e, 450077.98);
            EXPECT_EQ(got.n, 6700132.01);
            EXPECT_EQ(got.depth, rev1 ? 25.5 : 100.5);
            EXPECT_EQ(got.z0, got.depth);
            if (reader.receivers)
                EXPECT_EQ(got.pointDepth, 1.5);
            ASSERT_EQ(errors.Warnings.size(), 1u) << all;
            EXPECT_EQ(errors.Warnings[0], "File " + path.string() + ": " + c.said);
        } else {
            EXPECT_EQ(got.e, 45007798.0);
            EXPECT_EQ(got.n, 670013201.0);
            EXPECT_EQ(got.depth, rev1 ? 2550.0 : 10050.0);
            EXPECT_TRUE(errors.Warnings.empty()) << all;
        }
        EXPECT_TRUE(errors.Errors.empty()) << all;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, SpsUnitsTest,
    ::testing::Values(
        UnitsCase{"NoUnitRecords", {}, false, ""},
        UnitsCase{"BlankFactorAndMetres", {FactorToMetre(""), "H26 Depth units Metres"}, false, ""},
        UnitsCase{"FactorOne", {FactorToMetre("1.00000000")}, false, ""},
        // As the SPS output writes a file with centimetre precision.
        UnitsCase{"Centimetres",
                  {"H20 Description of grid units   Centimetres", FactorToMetre("0.01000000"),
                   "H26 Depth units Centimetres"},
                  true,
                  "eastings and northings converted to metres by the factor to metre 0.01000000 (line 3); depths "
                  "read in centimetres (line 4) and converted to metres."},
        UnitsCase{"FactorZero", {FactorToMetre("0")}, false,
                  "line 2: its factor to metre \"0\" cannot be used (zero)", true},
        UnitsCase{"FactorNegative", {FactorToMetre("-0.01")}, false,
                  "line 2: its factor to metre \"-0.01\" cannot be used (negative)", true},
        UnitsCase{"FactorNotANumber", {FactorToMetre("one cm")}, false,
                  "line 2: its factor to metre \"one cm\" cannot be used (not a number)", true},
        UnitsCase{"DepthUnitUnknown", {"H26 Depth units Fathoms"}, false,
                  "line 2: its depth unit \"Fathoms\" is not a unit of length this program knows", true},
        // Grid units in centimetres with no factor to say how to read them: never metres.
        UnitsCase{"BlankFactorUnderCentimetres",
                  {"H20 Description of grid units   Centimetres", FactorToMetre(""), "H26 Depth units Centimetres"},
                  false, "line 3: its factor to metre is blank, while line 2 gives its grid units as \"Centimetres\"",
                  true},
        UnitsCase{"CentimetresWithoutAFactor", {"H20 Description of grid units   Centimetres"}, false,
                  "line 2 gives its grid units as \"Centimetres\", but it gives no factor to metre (H201)", true},
        UnitsCase{"BlankFactorUnderMetres", {"H20 Description of grid units   International Meters", FactorToMetre("")},
                  false, ""},
        UnitsCase{"BlankFactorUnderAnUnknownDescription", {"H20 Description of grid units   UTM grid", FactorToMetre("")},
                  false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Each reader hands on the digest of the bytes it parsed, taken as it read them: the same as
// the file's bytes read apart, whatever the encoding, line ends, length or steps back.
TEST(SpsFileDigest, EachReaderGivesTheDigestOfTheBytesItParsed)
{
    using Reader = std::function<bool(const std::filesystem::path&, std::int64_t&)>;
    const Reader source = [](const std::filesystem::path& path, std::int64_t& digest) {
        file_attributes_struct file;
        file.path = path.string();
        std::vector<source_struct> sources;
        return ReadSpsSourceFile(file, sources, 2, 10, nullptr, {}, &digest) && !sources.empty();
    };
    const Reader p190 = [](const std::filesystem::path& path, std::int64_t& digest) {
        std::vector<source_struct> sources;
        return ReadP190SourceFile(path, sources, {'S', 0, 0, 0}, 1, nullptr, {}, &digest) && !sources.empty();
    };
    const Reader receiver = [](const std::filesystem::path& path, std::int64_t& digest) {
        std::vector<receiver_struct> receivers;
        return ReadSpsReceiverFile(path, receivers, 2, 3, 3, 1, nullptr, {}, &digest) && !receivers.empty();
    };
    struct Case {
        const char* name;
        Reader read;
        std::string content;
    };
    std::vector<Record> many;
    for (int i = 0; i < 20000; ++i)
        many.push_back(SpsSource2("1", std::to_string(1000 + i), '1'));
    std::string fixed;  // 80-character records without any line end: the reader steps back
    for (int i = 0; i < 3; ++i)
        fixed += SpsSource2("1", std::to_string(10 + i), '1').Text();
    const std::vector<Case> cases = {
        {"SPS source, LF", source, Lines({SpsSource2("1", "10", '1'), SpsSource2("1", "11", '1')})},
        {"SPS source, CR LF and a byte-order mark", source, "\xEF\xBB\xBF" + Lines({SpsSource2("1", "10", '1')}, "\r\n")},
        {"SPS source, UTF-16", source,
         "\xFF\xFE" + Utils::Utf8ToUtf16(Lines({SpsSource2("1", "10", '1')}, "\r\n"), false)},
        {"SPS source, records without line ends", source, fixed},
        {"SPS source, larger than the stream's buffer", source, Lines(many)},
        {"P1/90 source", p190, "H0100 header\n" + Lines({P190('S', "11 ", "91010"), P190('S', "11 ", "91011")})},
        {"SPS receiver", receiver, Lines({SpsReceiver2("1", '1'), SpsReceiver2("2", '1')}, "\r\n")},
    };
    TempDir dir;
    std::set<std::int64_t> digests;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = dir / "f.txt";
        WriteFile(path, c.content);
        std::int64_t digest = 0;
        ASSERT_TRUE(c.read(path, digest));
        EXPECT_NE(digest, 0);
        EXPECT_EQ(digest, FileContentDigest(path.string()));
        digests.insert(digest);
    }
    EXPECT_EQ(digests.size(), cases.size());
}

}  // namespace

namespace {

// A source or receiver record is read only when the file holds it whole, in every reader:
// one that ends inside a field, or whose point, position or (of a shot) day and time are
// blank, gives nothing and is a fault of the file, said with its line among the errors so
// that it is told at every read while the file holds it; the records around it are read.
// A blank water depth or index is read as ever, and a receiver record may stop between
// its fields.
struct position_reader_struct {
    const char* name;
    bool receivers;
    int northingLength;  // 10 in SPS, 9 in P1/90
    int day;             // the day's column; the time follows it
    std::function<Record(const std::string& point)> record;
    // Reads the file: whether it was read, and how many records it gave.
    std::function<std::size_t(const std::filesystem::path&, App::ModuleErrorHandler&, bool&)> read;
};

const position_reader_struct PositionReaders[] = {
    {"Sps21Sources", false, 10, 72, [](const std::string& p) { return SpsSource2("1001", p, '1'); },
     [](const std::filesystem::path& path, App::ModuleErrorHandler& errors, bool& ok) {
         file_attributes_struct file;
         file.path = path.string();
         file.file_format = 2;
         std::vector<source_struct> sources;
         ok = ReadSpsSourceFile(file, sources, 2, 10, &errors);
         return sources.size();
     }},
    {"Sps10Sources", false, 10, 72, [](const std::string& p) { return SpsSource1("1001", p, '1'); },
     [](const std::filesystem::path& path, App::ModuleErrorHandler& errors, bool& ok) {
         file_attributes_struct file;
         file.path = path.string();
         file.file_format = 1;
         std::vector<source_struct> sources;
         ok = ReadSpsSourceFile(file, sources, 2, 16, &errors);
         return sources.size();
     }},
    {"P190Sources", false, 9, 71, [](const std::string& p) { return P190('S', "111", p); },
     [](const std::filesystem::path& path, App::ModuleErrorHandler& errors, bool& ok) {
         std::vector<source_struct> sources;
         ok = ReadP190SourceFile(path, sources, {'S', '1', '1', '1'}, 9, &errors);
         return sources.size();
     }},
    {"Sps21Receivers", true, 10, 72, [](const std::string& p) { return SpsReceiver2(p, '1'); },
     [](const std::filesystem::path& path, App::ModuleErrorHandler& errors, bool& ok) {
         std::vector<receiver_struct> receivers;
         ok = ReadSpsReceiverFile(path, receivers, 2, 2, 10, 7, &errors);
         return receivers.size();
     }},
    {"Sps10Receivers", true, 10, 72,
     [](const std::string& p) {
         Record r('R');
         r.At(2, "L100").Right(18, 8, p).At(26, "1").At(27, "G1").Right(43, 4, "25.5");
         r.Right(47, 9, "684590.2").Right(56, 10, "3837867.6").Right(66, 6, "41.0").At(72, "253").At(75, "145210");
         return r;
     },
     [](const std::filesystem::path& path, App::ModuleErrorHandler& errors, bool& ok) {
         std::vector<receiver_struct> receivers;
         ok = ReadSpsReceiverFile(path, receivers, 1, 2, 16, 7, &errors);
         return receivers.size();
     }},
};

void PrintTo(const position_reader_struct& r, std::ostream* os) { *os << r.name; }

struct whole_case_struct {
    const char* name;
    // The second of three records made faulty; its reader's record layout is given.
    std::function<void(Record&, const position_reader_struct&)> edit;
    bool sourceFault;    // sources: skipped, a fault (else read)
    bool receiverFault;  // receivers likewise
    const char* why;     // said of a fault, with the columns of the reader's layout ({D}: the day's)
    bool lastLine = false;  // the edited record is the file's last line, without a line end
};

std::string Columns(const char* why, const position_reader_struct& reader)
{
    std::string text = why;
    const auto put = [&](const char* key, const std::string& value) {
        const std::size_t at = text.find(key);
        if (at != std::string::npos)
            text.replace(at, std::strlen(key), value);
    };
    put("{N}", "56-" + std::to_string(55 + reader.northingLength));
    put("{D}", std::to_string(reader.day) + "-" + std::to_string(reader.day + 2));
    put("{T}", std::to_string(reader.day + 3) + "-" + std::to_string(reader.day + 8));
    return text;
}

void PrintTo(const whole_case_struct& c, std::ostream* os) { *os << c.name; }

class RecordsHeldWhole : public ::testing::TestWithParam<std::tuple<whole_case_struct, position_reader_struct>> {};

TEST_P(RecordsHeldWhole, ARecordNotHeldWholeGivesNothingAndIsAFaultOfTheFile)
{
    const auto& [c, reader] = GetParam();
    TempDir dir;
    TestSupport::ScopedRecordingMessageService messages;
    Record faulty = reader.record("2");
    c.edit(faulty, reader);
    const std::string end = "\r\n";
    const std::string text = c.lastLine ? reader.record("1").Text() + end + reader.record("3").Text() + end +
                                              faulty.Text()
                                        : reader.record("1").Text() + end + faulty.Text() + end +
                                              reader.record("3").Text() + end;
    WriteFile(dir / "f.txt", text);
    App::ModuleErrorHandler errors;
    bool ok = false;
    const std::size_t read = reader.read(dir / "f.txt", errors, ok);
    const bool fault = reader.receivers ? c.receiverFault : c.sourceFault;
    if (!fault) {
        EXPECT_TRUE(ok);
        EXPECT_EQ(read, 3u);
        EXPECT_TRUE(errors.Errors.empty()) << errors.Errors.at(0);
        EXPECT_EQ(errors.SkippedRecords, 0);
        return;
    }
    ASSERT_EQ(errors.Errors.size(), 1u);
    const std::string why = Columns(c.why, reader);
    EXPECT_NE(errors.Errors[0].find("f.txt"), std::string::npos) << errors.Errors[0];
    EXPECT_NE(errors.Errors[0].find(why), std::string::npos) << errors.Errors[0] << "\nwanted: " << why;
    if (c.lastLine) {  // a copy that stopped: nothing of the file
        EXPECT_FALSE(ok);
        EXPECT_EQ(read, 0u);
        return;
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(errors.SkippedRecords, 1);
}

Record& Blank(Record& r, int column, int length) { return r.At(column, std::string(static_cast<std::size_t>(length), ' ')); }

INSTANTIATE_TEST_SUITE_P(
    Readers, RecordsHeldWhole,
    ::testing::Combine(
        ::testing::Values(
            whole_case_struct{"Whole", [](Record&, const auto&) {}, false, false, ""},
            whole_case_struct{"BlankEasting", [](Record& r, const auto&) { Blank(r, 47, 9); }, true, true,
                              "(line 2: the easting (columns 47-55) is blank)"},
            whole_case_struct{"BlankNorthing", [](Record& r, const auto& k) { Blank(r, 56, k.northingLength); }, true,
                              true, "(line 2: the northing (columns {N}) is blank)"},
            whole_case_struct{"BlankPoint", [](Record& r, const auto& k) { Blank(r, k.day == 71 ? 20 : 12, 14); },
                              true, true, "(line 2: the point number (columns "},
            whole_case_struct{"BlankDay", [](Record& r, const auto& k) { Blank(r, k.day, 3); }, true, false,
                              "(line 2: the day of year (columns {D}) is blank)"},
            whole_case_struct{"BlankTime", [](Record& r, const auto& k) { Blank(r, k.day + 3, 6); }, true, false,
                              "(line 2: the time (columns {T}) is blank)"},
            whole_case_struct{"BlankWaterDepth", [](Record& r, const auto& k) { Blank(r, k.day == 71 ? 65 : 41, 6); },
                              false, false, ""},
            whole_case_struct{"OneCharacterShortOfItsTime",
                              [](Record& r, const auto& k) { r.Cut(static_cast<std::size_t>(k.day + 7)); }, true,
                              true, "(line 2: it ends inside the time (columns {T}))"},
            whole_case_struct{"EndsInsideTheNorthing", [](Record& r, const auto&) { r.Cut(60); }, true, true,
                              "(line 2: it ends inside the northing (columns {N}))"},
            whole_case_struct{"EndsBeforeTheDay",
                              [](Record& r, const auto& k) { r.Cut(static_cast<std::size_t>(k.day - 1)); }, true,
                              false, "(line 2: it ends before the day of year (columns {D}))"},
            whole_case_struct{"NulInTheEasting", [](Record& r, const auto&) { r.At(50, std::string(1, '\0')); }, true,
                              true, "1 record holding a NUL byte skipped (line 2)"},
            whole_case_struct{"WholeAsTheLastLineWithoutALineEnd", [](Record&, const auto&) {}, false, false, "",
                              true},
            whole_case_struct{"CutAsTheLastLineWithoutALineEnd",
                              [](Record& r, const auto& k) { r.Cut(static_cast<std::size_t>(k.day + 7)); }, true,
                              true, "line 3: the file ends in the middle of this record", true}),
        ::testing::ValuesIn(PositionReaders)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

}  // namespace

// Records are read alike by every reader, field by field: a field with a blank inside its
// number or its time, or an empty field that must hold a value, is a fault of the file named
// with its line and field, and the record is skipped; a line whose identifying fields hold
// no digit at all is text, passed over with a warning; a line with digits and one blank
// field stays a fault.
#include "import/Cutrecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "framework/app/Moduleerrorhandler.h"
#include "framework/utils/Stringutils.h"
#include "import/Importtestsupport.h"
#include "import/Singleobsfile.h"
#include "import/Spsfiles.h"
#include "Obsreaderfixture.h"

namespace {

using ImportTest::Record;
using TestSupport::WriteFile;

// What a reader made of three lines.
struct read_result_struct {
    std::size_t records = 0;  // records (observations) read
    std::size_t faults = 0;   // errors of the file
    std::string said;         // every error and warning
};

// A field of a reader's records: where it stands and how its messages name it.
struct reader_field_struct {
    std::string name;    // for the case's name
    std::string place;   // as the reader's messages name it
    bool needed = true;  // must hold a value
    // Takes a good record and a field value, and answers the record with the value written into
    // this field's place.
    std::function<std::string(const std::string& record, const std::string& text)> put;
    std::string blankInside;  // a value with a blank inside; empty for a field too narrow for one
};

// One reader under test: how to make its good records, how to read a text with it, which fields
// are checked, and two lines of text that are not records.
struct reader_struct {
    std::string name;
    std::function<std::string(int n)> record;  // good records 0, 1 and 2
    std::function<read_result_struct(const std::string& text)> read;
    std::vector<reader_field_struct> fields;
    std::string textLine;  // text that starts with the reader's record letter
    std::string textWithDigits;  // the same with a digit in its identifying fields
    std::string textWithDigitsPlace;  // the field that then holds no number
};

// A fixed-column field, right-aligned in its columns.
reader_field_struct Fixed(const std::string& name, int column, int width, bool needed, std::string place = {},
                          std::string blankInside = "1 2")
{
    // With no place given, the name used in messages is built from the columns: a point number at
    // column 12 with width 10 becomes "the point number (columns 12-21)".
    reader_field_struct f;
    f.name = name;
    f.place = place.empty() ? "the " + name + " (columns " + std::to_string(column) + "-" +
                                  std::to_string(column + width - 1) + ")"
                            : place;
    f.needed = needed;
    f.put = [column, width](const std::string& record, const std::string& text) {
        std::string r = record;
        // A record shorter than the field's last column is first padded with blanks, so replace
        // always has the full width to overwrite.
        if (r.size() < static_cast<std::size_t>(column + width - 1))
            r.resize(static_cast<std::size_t>(column + width - 1), ' ');
        // Blanks on the left right-align the value: width 6 and "1 2" give "   1 2", and the empty
        // value gives a field of blanks.
        const std::string field = std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
        return r.replace(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(width), field);
    };
    // A field under three columns cannot hold a digit, a blank and a digit, so it gets no
    // blank-inside case.
    f.blankInside = width >= 3 ? blankInside : "";
    return f;
}

// A field of a comma-delimited record, counted from 0.
reader_field_struct Delimited(char letter, std::size_t number, std::string blankInside = "1 2")
{
    // Messages count fields from 1, so field number 0 with letter d is named field "d" (field 1).
    reader_field_struct f;
    f.name = std::string(1, letter);
    f.place = "field \"" + f.name + "\" (field " + std::to_string(number + 1) + ")";
    f.put = [number](const std::string& record, const std::string& text) {
        // at throws when the record has fewer fields than the number, so the test ends with an
        // error instead of writing past the parts.
        std::vector<std::string> parts = Utils::SplitText(record, ',', false);
        parts.at(number) = text;
        std::string joined;
        for (const std::string& part : parts)
            joined += (joined.empty() && &part == &parts.front() ? "" : ",") + part;
        return joined;
    };
    f.blankInside = std::move(blankInside);
    return f;
}

std::string Lines(const std::vector<std::string>& lines)
{
    // Each line, the last one included, ends with CR LF.
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

read_result_struct FromErrors(std::size_t records, const App::ModuleErrorHandler& errors)
{
    // Only errors count as faults. The text holds the errors, a line break, then the warnings, so
    // one search finds a message of either kind.
    return {records, errors.Errors.size(),
            Utils::JoinLines(errors.Errors) + "\n" + Utils::JoinLines(errors.Warnings)};
}

read_result_struct ReadSpsSources(const std::string& text, int revision, int lineLength)
{
    // The folder and file last only for this call, and boxes go to a recording message service for
    // its length.
    TestSupport::TempDir dir;
    TestSupport::ScopedRecordingMessageService boxes;
    WriteFile(dir / "s.sps", text);
    file_attributes_struct file;
    file.path = (dir / "s.sps").string();
    file.file_format = revision;
    std::vector<source_struct> sources;
    App::ModuleErrorHandler errors;
    // The read itself must succeed: a bad line costs its record, not the file.
    EXPECT_TRUE(ReadSpsSourceFile(file, sources, 2, lineLength, &errors));
    return FromErrors(sources.size(), errors);
}

read_result_struct ReadSpsReceivers(const std::string& text, int revision, int lineLength)
{
    TestSupport::TempDir dir;
    TestSupport::ScopedRecordingMessageService boxes;
    WriteFile(dir / "r.rps", text);
    std::vector<receiver_struct> receivers;
    App::ModuleErrorHandler errors;
    EXPECT_TRUE(ReadSpsReceiverFile(dir / "r.rps", receivers, revision, 2, lineLength, 7, &errors));
    return FromErrors(receivers.size(), errors);
}

read_result_struct ReadP190(const std::string& text)
{
    TestSupport::TempDir dir;
    TestSupport::ScopedRecordingMessageService boxes;
    WriteFile(dir / "f.p190", text);
    std::vector<source_struct> sources;
    App::ModuleErrorHandler errors;
    EXPECT_TRUE(ReadP190SourceFile(dir / "f.p190", sources, {}, 9, &errors));
    return FromErrors(sources.size(), errors);
}

read_result_struct ReadData(const std::string& text, const fbformat_struct& format)
{
    // The shots' times of 33693, 33703 and 33713 seconds are 09:21:33, 09:21:43 and 09:21:53.
    // These are the clocks of the three good data records, so each record can find its shot.
    ObsReaderTest::Context f;
    for (int i = 0; i < 3; ++i)
        f.sources.push_back(ObsReaderTest::Shot(1001, 1001 + i, 100, 33693 + 10 * i, 500000 + i, 6000000 + i));
    const file_attributes_struct file = f.AddFile("obs.txt", text, format);
    ReadSingleObservationFile(f.context, file, f.project.Fb_Formats.back());
    std::size_t records = 0;
    // Records read are counted as the observations stored on the transponders, not as lines of the
    // file.
    for (const receiver_struct& t : f.transponders)
        records += t.fbs.size();
    return {records, f.context.parms.file_errors.size(),
            Utils::JoinLines(f.context.parms.file_errors) + "\n" + Utils::JoinLines(f.context.parms.messages)};
}

// Times of the three good source records, ten seconds apart.
const char* const Times[] = {"092133", "092143", "092153"};

std::vector<reader_struct> Readers()
{
    using ImportTest::P190Source;
    using ImportTest::SpsReceiver10;
    using ImportTest::SpsReceiver21;
    using ImportTest::SpsSource10;
    using ImportTest::SpsSource21;
    // Holds no digit, so any identifying field cut from it is pure text. It starts with R, as a
    // receiver record would.
    const std::string text = "Really good stuff up here.";
    // The text again, its position written after it: its point number holds letters.
    const auto withPosition = [&](char letter) {
        Record r(letter);
        // The text after its first letter fills the columns from 2 on, then an easting, northing,
        // day and time are written over it. The line therefore has digits, but its point number
        // columns still hold letters.
        r.At(2, text.substr(1)).Right(47, 9, "500000.1").Right(56, 10, "6000000.2").At(72, "100").At(75, "092143");
        return r.Text();
    };
    std::vector<reader_struct> readers;
    // Point numbers 10, 11 and 12 carry the three times. The blank-inside value of the time field
    // keeps six characters, so it fills all of its columns.
    readers.push_back({"Sps21Sources",
                       [](int n) { return SpsSource21("1001", std::to_string(10 + n), '1', "100", Times[n]).Text(); },
                       [](const std::string& t) { return ReadSpsSources(t, 2, 10); },
                       {Fixed("source line", 2, 10, false), Fixed("point number", 12, 10, true),
                        Fixed("water depth", 41, 6, false), Fixed("easting", 47, 9, true),
                        Fixed("northing", 56, 10, true), Fixed("day of year", 72, 3, true),
                        Fixed("time", 75, 6, true, {}, "0148 0")},
                       "Some shots were fired twice.", withPosition('S'), "the point number (columns 12-21)"});
    readers.push_back({"Sps10Sources",
                       [](int n) { return SpsSource10("1001", std::to_string(10 + n), '1', "100", Times[n]).Text(); },
                       [](const std::string& t) { return ReadSpsSources(t, 1, 16); },
                       {Fixed("source line", 2, 16, false), Fixed("point number", 18, 8, true),
                        Fixed("water depth", 43, 4, false), Fixed("easting", 47, 9, true),
                        Fixed("northing", 56, 10, true), Fixed("day of year", 72, 3, true),
                        Fixed("time", 75, 6, true, {}, "0148 0")},
                       "Some shots were fired twice.", withPosition('S'), "the point number (columns 18-25)"});
    // The P190 reader takes no revision, and its northing spans 9 columns where SPS uses 10.
    readers.push_back({"P190Sources",
                       [](int n) { return P190Source(std::to_string(91010 + n), "100", Times[n]).Text(); },
                       [](const std::string& t) { return ReadP190(t); },
                       {Fixed("point number", 20, 6, true), Fixed("easting", 47, 9, true),
                        Fixed("northing", 56, 9, true), Fixed("water depth", 65, 6, false),
                        Fixed("day of year", 71, 3, true), Fixed("time", 74, 6, true, {}, "0148 0")},
                       "Some shots were fired twice.", withPosition('S'), "the point number (columns 20-25)"});
    // Receivers need no day or time, so emptying those fields is no fault. The plain text line
    // starts with R, like a receiver record.
    readers.push_back({"Sps21Receivers",
                       [](int n) { return SpsReceiver21("1002", std::to_string(7 + n), '1', "G1").Text(); },
                       [](const std::string& t) { return ReadSpsReceivers(t, 2, 10); },
                       {Fixed("receiver line", 2, 10, false), Fixed("point number", 12, 10, true),
                        Fixed("static correction", 27, 4, false), Fixed("point depth", 31, 4, false),
                        Fixed("seismic datum", 35, 4, false), Fixed("water depth", 41, 6, false),
                        Fixed("easting", 47, 9, true), Fixed("northing", 56, 10, true),
                        Fixed("surface elevation", 66, 6, false), Fixed("day of year", 72, 3, false),
                        Fixed("time", 75, 6, false, {}, "0148 0")},
                       text, withPosition('R'), "the point number (columns 12-21)"});
    readers.push_back({"Sps10Receivers",
                       [](int n) { return SpsReceiver10("1001", std::to_string(5 + n), '1').Text(); },
                       [](const std::string& t) { return ReadSpsReceivers(t, 1, 16); },
                       {Fixed("point number", 18, 8, true), Fixed("static correction", 29, 4, false),
                        Fixed("point depth", 33, 4, false), Fixed("seismic datum", 37, 4, false),
                        Fixed("water depth", 43, 4, false), Fixed("easting", 47, 9, true),
                        Fixed("northing", 56, 10, true), Fixed("surface elevation", 66, 6, false),
                        Fixed("day of year", 72, 3, false), Fixed("time", 75, 6, false, {}, "0148 0")},
                       text, withPosition('R'), "the point number (columns 18-25)"});
    const auto fixedData = [](int n) {
        const char* clock[] = {"09:21:33", "09:21:43", "09:21:53"};
        return ObsReaderTest::SpsV21Record(1001, 1001 + n, 100, clock[n], 1234, 101 + n, 1, 'T', "768.5");
    };
    // Data fields are named by their format letter, with their columns in the message as for fixed
    // fields, and every one of them must hold a value.
    const auto letter = [](char c, int column, int width, std::string blankInside = "1 2") {
        return Fixed(std::string(1, c), column, width, true,
                     "field \"" + std::string(1, c) + "\" (columns " + std::to_string(column) + "-" +
                         std::to_string(column + width - 1) + ")",
                     std::move(blankInside));
    };
    // "Really good " is 12 characters, so it replaces columns 1 to 12 of a good record: field S
    // holds letters while the rest keeps its digits.
    readers.push_back(
        {"FixedData", fixedData,
         [](const std::string& t) { return ReadData(t, ObsReaderTest::Format(6, ObsReaderTest::SpsV21Format)); },
         {letter('S', 1, 10), letter('s', 12, 10), letter('d', 23, 3), letter('h', 27, 8, "09:21: 3"),
          letter('R', 36, 10), letter('r', 47, 10), letter('x', 62, 7)},
         text, "Really good " + fixedData(1).substr(12), "field \"S\" (columns 1-10)"});
    // Record 0 reads 100,09:21:33,1234,101,768.5. The text line with digits puts the text in the
    // day field and keeps the other fields.
    readers.push_back({"DelimitedData",
                       [](int n) {
                           const char* clock[] = {"09:21:33", "09:21:43", "09:21:53"};
                           return std::string("100,") + clock[n] + ",1234," + std::to_string(101 + n) + ",768.5";
                       },
                       [](const std::string& t) { return ReadData(t, ObsReaderTest::Format(0, "dhRrx", 1, ",")); },
                       {Delimited('d', 0), Delimited('h', 1, "09:21: 3"), Delimited('R', 2), Delimited('r', 3),
                        Delimited('x', 4)},
                       text, text + ",09:21:43,1234,102,768.5", "field \"d\" (field 1)"});
    return readers;
}

// BlankInside and Empty change one field of the second record; TextLine and TextWithDigits replace
// the whole line.
enum class Change { BlankInside, Empty, TextLine, TextWithDigits };

struct read_alike_case_struct {
    std::string name;
    reader_struct reader;
    reader_field_struct field;  // none for the text cases
    Change change;
};

// gtest prints a parameter through this, so a failure names its case instead of dumping the
// struct's bytes.
void PrintTo(const read_alike_case_struct& c, std::ostream* os) { *os << c.name; }

// Each field yields an Empty case, plus a BlankInside case when it can hold a blank inside. Each
// reader adds its two text cases.
std::vector<read_alike_case_struct> ReadAlikeCases()
{
    std::vector<read_alike_case_struct> cases;
    for (const reader_struct& reader : Readers()) {
        for (const reader_field_struct& field : reader.fields) {
            std::string name = field.name;
            std::replace(name.begin(), name.end(), ' ', '_');
            // One-letter data fields get their case spelled out: S becomes LetterSUpper and s
            // becomes LetterSLower.
            if (name.size() == 1)
                name = "Letter" + name + (std::isupper(static_cast<unsigned char>(name[0])) ? "Upper" : "Lower");
            if (!field.blankInside.empty())
                cases.push_back({reader.name + "_" + name + "_BlankInside", reader, field, Change::BlankInside});
            cases.push_back({reader.name + "_" + name + "_Empty", reader, field, Change::Empty});
        }
        cases.push_back({reader.name + "_TextLine", reader, {}, Change::TextLine});
        cases.push_back({reader.name + "_TextWithDigits", reader, {}, Change::TextWithDigits});
    }
    // Test names may hold only letters, digits and underscores, so every other character becomes
    // an underscore.
    for (read_alike_case_struct& c : cases)
        std::replace_if(c.name.begin(), c.name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); },
                        '_');
    return cases;
}

class ReadAlike : public ::testing::TestWithParam<read_alike_case_struct> {};

// The second of three lines changed: a fault is said with its line and field and skips
// that record alone; text is passed over with a warning naming its line; an optional field
// left blank is no fault.
TEST_P(ReadAlike, EveryReaderJudgesEachFieldByOneRule)
{
    const read_alike_case_struct& c = GetParam();
    std::string second = c.reader.record(1);
    switch (c.change) {
    case Change::BlankInside: second = c.field.put(second, c.field.blankInside); break;
    case Change::Empty: second = c.field.put(second, ""); break;
    case Change::TextLine: second = c.reader.textLine; break;
    case Change::TextWithDigits: second = c.reader.textWithDigits; break;
    }
    const read_result_struct read = c.reader.read(Lines({c.reader.record(0), second, c.reader.record(2)}));

    if (c.change == Change::TextLine) {
        EXPECT_EQ(read.records, 2u);
        EXPECT_EQ(read.faults, 0u) << read.said;
        EXPECT_NE(read.said.find("1 line of text, not a record, passed over (line 2)"), std::string::npos) << read.said;
        return;
    }
    // An optional field left empty keeps all three records and raises no fault.
    if (c.change == Change::Empty && !c.field.needed) {
        EXPECT_EQ(read.records, 3u);
        EXPECT_EQ(read.faults, 0u) << read.said;
        return;
    }
    EXPECT_EQ(read.records, 2u) << read.said;
    EXPECT_GE(read.faults, 1u) << read.said;
    const std::string place =
        c.change == Change::TextWithDigits ? c.reader.textWithDigitsPlace : c.field.place;
    EXPECT_NE(read.said.find("line 2: " + place), std::string::npos) << place << "\n" << read.said;
    if (c.change == Change::BlankInside)
        EXPECT_NE(read.said.find(" holds \"" + c.field.blankInside + "\""), std::string::npos) << read.said;
    // No case that reaches here may be taken for text.
    EXPECT_EQ(read.said.find("of text"), std::string::npos) << read.said;
}

INSTANTIATE_TEST_SUITE_P(Readers, ReadAlike, ::testing::ValuesIn(ReadAlikeCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace

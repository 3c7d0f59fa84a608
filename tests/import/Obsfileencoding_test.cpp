// Observation files are decoded as source and receiver files are: byte-order marks,
// UTF-16 with or without a mark, LF, CR LF and CR line ends; a record holding a NUL byte
// is reported with its file and line, and a file without records by its name. Both
// readers, single-observation and formatted.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Obsreaderfixture.h"
#include "framework/utils/Stringutils.h"
#include "import/Multiobsfile.h"
#include "import/Observationlinereader.h"
#include "import/Obsreadersupport.h"
#include "import/Singleobsfile.h"

using namespace ObsReaderTest;

namespace {

// Three records of each reader's layout, matched by time to three shots.
const fbformat_struct SingleFormat = Format(0, "dhRrx", 1, ",");
const std::vector<std::string> SingleRecords = {"100,09:21:33,1234,101,768.5", "100,09:21:43,1234,101,770.25",
                                                "100,09:21:53,1234,102,800.0"};
const fbformat_struct MultiFormat = Format(1, "ddd hhhhhhhh SSSS ssss RRRR rrrr LLLLLL", 0, "", false, 0);
const std::vector<std::string> MultiRecords = {"100 09:21:33 1001 1001 1234 0101 150.25",
                                               "100 09:21:43 1001 1002 1234 0101 151.50",
                                               "100 09:21:53 1001 1003 1234 0102 152.75"};

std::string Joined(const std::vector<std::string>& records, const std::string& end, bool last = true)
{
    std::string text;
    for (std::size_t i = 0; i < records.size(); ++i)
        text += records[i] + (i + 1 < records.size() || last ? end : "");
    return text;
}

struct EncodingCase {
    const char* name;
    std::function<std::string(const std::vector<std::string>&)> content;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class ObservationEncodings : public ::testing::TestWithParam<EncodingCase> {
protected:
    ObservationEncodings()
    {
        for (int i = 0; i < 3; ++i)
            f.sources.push_back(Shot(1001, 1001 + i, 100, 33693 + 10 * i, 500000 + i, 6000000 + i));
    }

    void ExpectThreeObservations(bool read)
    {
        EXPECT_TRUE(read);
        EXPECT_TRUE(f.context.parms.messages.empty()) << f.context.parms.messages.front();
        EXPECT_TRUE(f.BoxTexts().empty());
        ASSERT_EQ(f.transponders.size(), 2u);
        EXPECT_EQ(f.transponders[0].num, 101);
        EXPECT_EQ(f.transponders[0].fbs.size(), 2u);
        EXPECT_EQ(f.transponders[1].num, 102);
        EXPECT_EQ(f.transponders[1].fbs.size(), 1u);
    }

    Context f;
};

TEST_P(ObservationEncodings, SingleObservationFile)
{
    const file_attributes_struct file = f.AddFile("obs.txt", GetParam().content(SingleRecords), SingleFormat);
    ExpectThreeObservations(ReadSingleObservationFile(f.context, file, SingleFormat));
}

TEST_P(ObservationEncodings, FormattedFile)
{
    f.context.parms.source_matching = 2;
    const file_attributes_struct file = f.AddFile("usbl.txt", GetParam().content(MultiRecords), MultiFormat);
    ExpectThreeObservations(ReadMultiObservationFile(f.context, file, MultiFormat));
}

INSTANTIATE_TEST_SUITE_P(
    Readers, ObservationEncodings,
    ::testing::Values(
        EncodingCase{"Lf", [](const auto& r) { return Joined(r, "\n"); }},
        EncodingCase{"CrLfLastLineOpen", [](const auto& r) { return Joined(r, "\r\n", false); }},
        EncodingCase{"CrOnly", [](const auto& r) { return Joined(r, "\r"); }},
        EncodingCase{"MixedLineEnds", [](const auto& r) { return r[0] + "\r" + r[1] + "\r\n" + r[2] + "\n"; }},
        EncodingCase{"Utf8Mark", [](const auto& r) { return "\xEF\xBB\xBF" + Joined(r, "\r\n"); }},
        EncodingCase{"Utf16LeMark", [](const auto& r) { return "\xFF\xFE" + Utils::Utf8ToUtf16(Joined(r, "\r\n"), false); }},
        EncodingCase{"Utf16BeMark", [](const auto& r) { return "\xFE\xFF" + Utils::Utf8ToUtf16(Joined(r, "\r\n"), true); }},
        EncodingCase{"Utf16LeWithoutMark", [](const auto& r) { return Utils::Utf8ToUtf16(Joined(r, "\r\n"), false); }},
        EncodingCase{"Utf16BeCrOnly", [](const auto& r) { return "\xFE\xFF" + Utils::Utf8ToUtf16(Joined(r, "\r"), true); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A record holding a NUL byte is skipped with its file and line; the others are read.
TEST(ObservationRecords, NulRecordIsReportedWithFileAndLine)
{
    for (const bool formatted : {false, true}) {
        SCOPED_TRACE(formatted ? "formatted" : "single");
        Context f;
        for (int i = 0; i < 3; ++i)
            f.sources.push_back(Shot(1001, 1001 + i, 100, 33693 + 10 * i));
        f.context.parms.source_matching = formatted ? 2 : 0;
        std::vector<std::string> records = formatted ? MultiRecords : SingleRecords;
        records[1][8] = '\0';
        const std::string name = formatted ? "usbl.txt" : "obs.txt";
        const fbformat_struct& format = formatted ? MultiFormat : SingleFormat;
        const file_attributes_struct file = f.AddFile(name, Joined(records, "\r\n"), format);
        ASSERT_TRUE(formatted ? ReadMultiObservationFile(f.context, file, format)
                              : ReadSingleObservationFile(f.context, file, format));
        ASSERT_EQ(f.transponders.size(), 2u);
        EXPECT_EQ(f.transponders[0].fbs.size(), 1u);
        EXPECT_EQ(f.transponders[1].fbs.size(), 1u);
        EXPECT_TRUE(f.MessagesContain(name + " line 2: " + NulRecordProblem));
        // A fault of the file, told while the file holds it.
        EXPECT_EQ(f.context.parms.file_errors,
                  std::vector<std::string>{name + " line 2: the record holds a NUL byte and was skipped"});
    }
}

// A file without a record is named in the warnings and no shot is said to be missing.
TEST(ObservationRecords, FileWithoutRecordsIsNamed)
{
    for (const bool formatted : {false, true})
        for (const std::string text : {"", "\r\n  \r\n\n", "header only\r\n", "\xFF\xFE"}) {
            SCOPED_TRACE(std::string(formatted ? "formatted " : "single ") + std::to_string(text.size()));
            Context f;
            f.sources.push_back(Shot(1001, 1001, 100, 33693));
            fbformat_struct format = formatted ? MultiFormat : SingleFormat;
            format.SkipLines = text == "header only\r\n" ? 1 : 0;
            const file_attributes_struct file = f.AddFile("empty.txt", text, format);
            EXPECT_FALSE(formatted ? ReadMultiObservationFile(f.context, file, format)
                                   : ReadSingleObservationFile(f.context, file, format));
            EXPECT_EQ(f.context.parms.file_errors, (std::vector<std::string>{"No observation records found in empty.txt"}));
            EXPECT_TRUE(f.MessagesContain("No observation records found in empty.txt"));
            EXPECT_TRUE(f.BoxTexts().empty()) << f.BoxTexts().front();
        }
}

// Lines are cut the same wherever the reads of the file end, also between the CR and the
// LF of one line end.
TEST(ObservationLineReader, LineEndsAcrossReads)
{
    TestSupport::TempDir dir;
    const std::size_t chunk = 1 << 20;
    for (const std::string end : {"\r\n", "\r", "\n"}) {
        SCOPED_TRACE(end.size() == 2 ? "CR LF" : (end == "\r" ? "CR" : "LF"));
        // The first line fills the first read up to its line end's first byte.
        std::string text = std::string(chunk - 1, 'a') + end;
        std::vector<std::string> expected = {std::string(chunk - 1, 'a')};
        for (int i = 0; i < 50000; ++i) {
            expected.push_back("line " + std::to_string(i));
            text += expected.back() + end;
        }
        TestSupport::WriteFile(dir / "big.txt", text);
        ObservationLineReader reader;
        ASSERT_TRUE(reader.Open((dir / "big.txt").string(), true));
        std::vector<std::string> lines;
        std::string line;
        while (reader.Next(line))
            lines.push_back(line);
        EXPECT_EQ(lines.size(), expected.size());
        EXPECT_TRUE(lines == expected);
        EXPECT_EQ(reader.LineNumber(), static_cast<long long>(expected.size()));
    }
}

}  // namespace

/*
 * Covers ten-character number formatting and SPS revision detection from the first lines of a
 * file. Detection has two entry points, a stream reader and a file reader, with the same out
 * parameters. The helpers wrap both, and most cases run each one and expect the same revision,
 * point-index digit and record letter. Inputs are blank-padded 80-column records with characters
 * placed at chosen columns, written to a temporary folder. Some are also read as zip members named
 * "archive > member". An undecided revision is -1, and the H023 value comes from the sixth line.
 */
#include <gtest/gtest.h>

#include "framework/utils/Stringutils.h"
#include "model/Spsutils.h"

namespace {

TEST(FixedWidth10, Table)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {123456789.6, " 123456790"}, {12345678.44, "12345678.4"}, {1234.5, "   1234.50"},
        {-12345678.9, "-12345678."}, {0.0, "      0.00"},         {99999999.99, "100000000."},
        {1e12, "1000000000"},
    };
    // Every result is ten characters, and decimals are given up to fit. 1234.5 keeps two decimals,
    // 12345678.44 keeps one, 123456789.6 rounds to an integer, and -12345678.9 keeps only the
    // point. 99999999.99 rounds up to nine digits and a point.
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixedWidth10(c.value), c.text) << c.value;
}

}  // namespace

#include <filesystem>
#include <functional>

#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"
#include "support/Zipfixture.h"

namespace {

// Holds the return value and the three out parameters side by side so each case can compare them
// in one place.
struct Detected {
    std::int32_t revision;
    std::int32_t h023;
    std::int32_t pointIndex;
    char letter;
};

Detected DetectStream(const std::string& path)
{
    // The starting values stay visible when detection never writes them: 0 for both numbers and
    // '#' for the letter.
    Detected d{0, 0, 0, '#'};
    d.revision = DetectSpsRevisionOfStream(path, d.h023, d.pointIndex, d.letter);
    return d;
}

Detected DetectFile(const std::string& path)
{
    Detected d{0, 0, 0, '#'};
    d.revision = DetectSpsRevisionOfFile(path, d.h023, d.pointIndex, d.letter);
    return d;
}

// A data record with the given characters at 1-based columns, blanks elsewhere.
std::string Record(char letter, std::size_t length, std::vector<std::pair<int, char>> marks)
{
    // Columns are 1-based, so column 11 writes index 10, and the letter always occupies column 1.
    std::string line(length, ' ');
    line[0] = letter;
    for (auto [column, c] : marks)
        line[column - 1] = c;
    return line;
}

std::string Padded(std::string text, std::size_t length = 80)
{
    // Shorter text is padded with blanks to the length. Longer text is kept whole.
    text.resize(std::max(text.size(), length), ' ');
    return text;
}

TEST(SpsDetection, HeadersAndShapesBothVariants)
{
    // The first shape puts digits at columns 11, 21 and 26, and its point-index digit is the one
    // at 26. The second puts points at columns 9 and 19 and its point-index digit at 24, so rev2S
    // yields point index 3.
    const std::string rev1S = Record('S', 80, {{11, '1'}, {21, '2'}, {26, '1'}});
    const std::string rev2S = Record('S', 80, {{9, '.'}, {19, '.'}, {24, '3'}});
    // A revision 2.1 header is followed by five lines that the scan passes over.
    std::string headers, headersCrLf;
    // With five H0n lines after the H00 line, the first data record is the seventh line.
    for (int i = 1; i <= 5; ++i) {
        headers += Padded("H0" + std::to_string(i) + " header") + "\n";
        headersCrLf += Padded("H0" + std::to_string(i) + " header") + "\r\n";
    }
    // A revision-1 result comes only from an H00 text such as "SPS001" or "1.0", never from bare
    // records. Revision 2 can come from the header or from bare second-shape records, including an
    // R record with 'G' at column 25. An unrecognised H00 text, an H26 first line or a short
    // record gives -1, yet the letter still comes from the data record.
    struct Case {
        const char* name;
        std::string content;
        std::int32_t revision, pointIndex;
        char letter;
    } cases[] = {
        {"H00 2.1", Padded("H00 SPS format version number    SPS 2.1") + "\n" + headers + rev2S + "\n", 2, 3, 'S'},
        {"H00 SPS001", Padded("H00 SPS format version number    SPS001") + "\n" + rev1S + "\n", 1, 1, 'S'},
        {"H00 1.0", Padded("H00 version 1.0") + "\n" + rev1S + "\n", 1, 1, 'S'},
        {"H00 neither", Padded("H00 version x") + "\n" + rev1S + "\n", -1, 0, 'S'},
        {"H26 first", Padded("H26 comment 2.1") + "\n" + rev2S + "\n", -1, 0, 'S'},
        {"bare 2.1 dots", rev2S + "\n" + rev2S + "\n", 2, 3, 'S'},
        {"bare 2.1 letter", Record('R', 80, {{25, 'G'}, {24, '2'}}) + "\n", 2, 2, 'R'},
        {"bare 1.0 never 1", rev1S + "\n", -1, 0, 'S'},
        {"blank line first", "\n" + rev2S + "\n", 2, 3, 'S'},
        {"short record", "S    1.0  2.0\n", -1, 0, 'S'},
        {"bare X", Record('X', 80, {{5, '7'}, {25, '.'}, {67, '.'}, {77, '.'}}) + "\n", 2, 0, 'X'},
        // Lines of text ahead of the file (three remarks and a lone "R", as a file written by
        // others begins) are passed over: the header, or the first record, decides.
        {"text before H00 SPS001",
         "Really good stuff up here.\nReally good stuff up here.\nR\n" + Padded("H00 SPS001") + "\n" + rev1S + "\n", 1,
         1, 'S'},
        {"text before bare records", "Rows in columns, as usual.\nR\n" + rev2S + "\n", 2, 3, 'S'},
        {"text among bare records", "\nR\n" + Record('R', 30, {{2, 'x'}}) + "\n" + rev2S + "\n", 2, 3, 'S'},
        {"CR LF", Padded("H00 SPS 2.1") + "\r\n" + headersCrLf + rev2S + "\r\n", 2, 3, 'S'},
    };
    // One path is reused, and each case overwrites the file.
    TestSupport::TempDir dir;
    for (const auto& c : cases) {
        auto path = (dir.Path() / "case.sps").string();
        TestSupport::WriteFile(path, c.content);
        // Both readers must agree on every case.
        for (bool stream : {true, false}) {
            Detected d = stream ? DetectStream(path) : DetectFile(path);
            SCOPED_TRACE(std::string(c.name) + (stream ? " (stream)" : " (file)"));
            EXPECT_EQ(d.revision, c.revision);
            EXPECT_EQ(d.pointIndex, c.pointIndex);
            EXPECT_EQ(d.letter, c.letter);
        }
    }
}

TEST(SpsDetection, H023ValueFromTheSixthLine)
{
    // The H00 line and four H0n lines place H023 on the sixth line. Its value keeps only the
    // integer part, so 2020.7 gives 2020.
    std::string content = Padded("H00 SPS format version number    SPS 2.1") + "\n";
    for (int i = 1; i <= 4; ++i)
        content += Padded("H0" + std::to_string(i) + " header") + "\n";
    content += Padded("H023 Some text                   2020.7") + "\n";
    content += Record('R', 80, {{9, '.'}, {19, '.'}, {24, '1'}}) + "\n";
    TestSupport::TempDir dir;
    auto path = (dir.Path() / "h023.rps").string();
    TestSupport::WriteFile(path, content);
    Detected s = DetectStream(path);
    EXPECT_EQ(s.revision, 2);
    EXPECT_EQ(s.h023, 2020);
    EXPECT_EQ(s.pointIndex, 1);
    EXPECT_EQ(s.letter, 'R');
    Detected f = DetectFile(path);
    EXPECT_EQ(f.h023, 2020);
    EXPECT_EQ(f.letter, 'R');

    // Without an H023 line the value is -1.
    TestSupport::WriteFile(path, Padded("H00 SPS 2.1") + "\n" + Record('R', 80, {{24, '1'}}) + "\n");
    EXPECT_EQ(DetectStream(path).h023, -1);
}

// Sixteen columns of digits hold more than an integer: the value stops at the integers'
// end (a fuzzed receiver file once made the conversion undefined).
TEST(SpsDetection, H023BeyondTheIntegersStopsAtTheirEnd)
{
    struct Case {
        const char* text;
        std::int32_t stream, file;
    };
    // The stream reader clamps to INT32_MAX or INT32_MIN on both sides. The file reader clamps
    // high but gives 0 when a negative value overflows. A fraction after a limit does not move the
    // result past it.
    const Case cases[] = {
        {"6666666666666666", INT32_MAX, INT32_MAX},
        {"-666666666666666", INT32_MIN, 0},
        {"2147483647.9", INT32_MAX, INT32_MAX},
        {"-2147483648.9", INT32_MIN, 0},
    };
    TestSupport::TempDir dir;
    const auto path = (dir.Path() / "h023.rps").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string content = Padded("H00 SPS format version number    SPS 2.1") + "\n";
        for (int i = 1; i <= 4; ++i)
            content += Padded("H0" + std::to_string(i) + " header") + "\n";
        content += Padded("H023 Some text                   " + std::string(c.text)) + "\n";
        content += Record('R', 80, {{9, '.'}, {19, '.'}, {24, '1'}}) + "\n";
        TestSupport::WriteFile(path, content);
        EXPECT_EQ(DetectStream(path).h023, c.stream);
        EXPECT_EQ(DetectFile(path).h023, c.file);
    }
}

TEST(SpsDetection, MissingFileAndEmptyFile)
{
    // Installs the recording message service for this test's scope, since reading a missing file
    // may post messages.
    TestSupport::ScopedRecordingMessageService messages;
    TestSupport::TempDir dir;
    const std::string missing = (dir.Path() / "none.sps").string();
    Detected s = DetectStream(missing);
    EXPECT_EQ(s.revision, -1);
    // When the file cannot be read, h023 and pointIndex keep their starting 0, unlike a readable
    // file without H023, which gives -1.
    EXPECT_EQ(s.h023, 0);
    EXPECT_EQ(s.pointIndex, 0);
    EXPECT_EQ(s.letter, '#');  // left as it was
    Detected f = DetectFile(missing);
    EXPECT_EQ(f.revision, -1);
    EXPECT_EQ(f.h023, 0);

    const std::string empty = (dir.Path() / "empty.sps").string();
    TestSupport::WriteFile(empty, "");
    EXPECT_EQ(DetectStream(empty).revision, -1);
    EXPECT_EQ(DetectFile(empty).revision, -1);
}

TEST(SpsDetection, RealFiles)
{
    TESSOR_REQUIRE_TESTDATA();
    const auto sps = TestSupport::TestDataDir() / "sps";
    // Files without a recognised header give -1 but still report their record letter. X files give
    // point index 0, as the bare X case does.
    struct Case {
        const char* file;
        std::int32_t revision, pointIndex;
        char letter;
    } cases[] = {
        {"Line_001.SPS", -1, 0, 'S'}, {"Line_001.RPS", -1, 0, 'R'}, {"Line_001.XPS", -1, 0, 'X'},
        {"l2sall.txt", 2, 1, 'S'},    {"l2rall.txt", 2, 1, 'R'},    {"l2rmissing.txt", 2, 1, 'R'},
        {"l2scrook.txt", 2, 1, 'S'},  {"l2xall.txt", 2, 0, 'X'}, {"l2xallBARE.txt", 2, 0, 'X'},
    };
    for (const auto& c : cases) {
        const std::string path = (sps / c.file).string();
        for (bool stream : {true, false}) {
            SCOPED_TRACE(std::string(c.file) + (stream ? " (stream)" : " (file)"));
            Detected d = stream ? DetectStream(path) : DetectFile(path);
            EXPECT_EQ(d.revision, c.revision);
            EXPECT_EQ(d.pointIndex, c.pointIndex);
            EXPECT_EQ(d.letter, c.letter);
        }
    }
}

TEST(SpsDetection, ZipMembers)
{
    TESSOR_REQUIRE_TESTDATA();
    const auto sps = TestSupport::TestDataDir() / "sps";
    TestSupport::TempDir dir;
    const auto archive = dir.Path() / "survey.zip";
    TestSupport::WriteZip(archive,
                          {{"l2rall.txt", TestSupport::ReadFile(sps / "l2rall.txt")},
                           {"Line_001.SPS", TestSupport::ReadFile(sps / "Line_001.SPS"), false}});
    for (bool stream : {true, false}) {
        SCOPED_TRACE(stream ? "stream" : "file");
        // Both functions share one signature, so a single pointer serves either reader.
        auto detect = stream ? DetectStream : DetectFile;
        Detected r = detect(archive.string() + " > l2rall.txt");
        EXPECT_EQ(r.revision, 2);
        EXPECT_EQ(r.letter, 'R');
        EXPECT_EQ(r.pointIndex, 1);
        Detected s = detect(archive.string() + " > Line_001.SPS");
        EXPECT_EQ(s.revision, -1);
        EXPECT_EQ(s.letter, 'S');
        // A member that is not in the archive gives -1, just as a missing file does.
        EXPECT_EQ(detect(archive.string() + " > absent.txt").revision, -1);
    }
}

}  // namespace

namespace {

// The import's detection reads the H00 record through a byte-order mark, in UTF-16 with
// or without a mark, and over CR-only line ends or none at all.
TEST(SpsDetection, EncodingsAndLineEnds)
{
    std::string headers;
    for (int i = 1; i <= 4; ++i)
        headers += Padded("H0" + std::to_string(i) + " header") + "\r\n";
    headers += Padded("H023 Some text                   2020.7") + "\r\n";
    const std::string text = Padded("H00 SPS format version number    SPS 2.1") + "\r\n" + headers +
                             Record('S', 80, {{9, '.'}, {19, '.'}, {24, '3'}}) + "\r\n";
    std::string crOnly = text, noEnds = text;
    // The first loop removes the LF after each CR, and the second removes both characters, joining
    // every line into one.
    for (std::size_t at; (at = crOnly.find("\r\n")) != std::string::npos;)
        crOnly.erase(at + 1, 1);
    for (std::size_t at; (at = noEnds.find("\r\n")) != std::string::npos;)
        noEnds.erase(at, 2);
    // UTF-16 is checked both with and without a mark, and the second Utf8ToUtf16 argument chooses
    // big-endian for the BE case. Every variant must give the same four results as plain text.
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF" + text},
        {"UTF-16 LE mark", "\xFF\xFE" + Utils::Utf8ToUtf16(text, false)},
        {"UTF-16 BE mark", "\xFE\xFF" + Utils::Utf8ToUtf16(text, true)},
        {"UTF-16 LE", Utils::Utf8ToUtf16(text, false)},
        {"CR only", crOnly},
        {"no line ends", noEnds},
    };
    TestSupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = (dir.Path() / "case.sps").string();
        TestSupport::WriteFile(path, c.content);
        const Detected d = DetectStream(path);
        EXPECT_EQ(d.revision, SpsRevision2);
        EXPECT_EQ(d.h023, 2020);
        EXPECT_EQ(d.pointIndex, 3);
        EXPECT_EQ(d.letter, 'S');
    }
}

}  // namespace

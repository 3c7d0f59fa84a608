/*
 * Tests the stream source that CreateStreamSource opens from a plain path or from "archive >
 * member" text, and the zip filter under it. The fixture writes bytes to a temporary folder and
 * opens them. The tests read lines through ReadLine, ReadChars and Read, and move with
 * SetPosition, FindLineStart and CountLines. Files with a line feed late or missing are read as
 * 80-character records. Files that shrink, and zip members that are cut short or damaged, must
 * raise an Exception naming the file only after every whole line before the fault is handed on.
 */
#include "framework/app/Istreamsource.h"

#include <chrono>
#include <gtest/gtest.h>

#include "framework/utils/Exception.h"
#include "support/Testutils.h"
#include "support/Zipfixture.h"

using namespace App;
using TestSupport::TempDir;
using TestSupport::WriteFile;
using TestSupport::ZipMemberSpec;

namespace {

// Lines of varying length, so that line ends fall everywhere in a buffer.
std::string MakeLines(size_t minBytes, const std::string& lineEnd, std::vector<std::string>* lines = nullptr)
{
    std::string text;
    for (int i = 0; text.size() < minBytes; ++i) {
        std::string line = "R" + std::to_string(10000 + i) + " ";
        line.append(static_cast<size_t>(i * 7919 % 113), static_cast<char>('a' + i % 26));
        text += line + lineEnd;
        // Lines are kept without their line end, which is what ReadLine is expected to return.
        if (lines)
            lines->push_back(line);
    }
    return text;
}

// IsEof is checked before each read, so the empty string ReadLine gives once at the end is never
// collected.
std::vector<std::string> ReadAllLines(IStreamSource& source)
{
    std::vector<std::string> lines;
    while (!source.IsEof())
        lines.push_back(source.ReadLine());
    return lines;
}

// Whole days from 30 December 1899 to the given date; 1 January 1900 gives 2. The zip test adds
// the time of day to this as a fraction to get the expected GetFileDate.
double DaysSince18991230(int y, unsigned m, unsigned d)
{
    using namespace std::chrono;
    return static_cast<double>(
        (sys_days(year{y} / month{m} / day{d}) - sys_days(year{1899} / December / day{30})).count());
}

class StreamSourceTest : public ::testing::Test {
protected:
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function returning a
    // value. A failed open is recorded, but the source is still returned.
    std::unique_ptr<IStreamSource> OpenText(const std::string& bytes, const std::string& name = "data.txt")
    {
        WriteFile(dir / name, bytes);
        auto source = CreateStreamSource((dir / name).string());
        EXPECT_TRUE(source && source->IsOpen());
        return source;
    }
    TempDir dir;
};

}  // namespace

TEST(ArchiveNames, SplitAtTheFirstGreaterThanAndTrimBothSides)
{
    struct Case {
        std::string text, archive, member;
        bool hasMember;
    };
    const Case cases[] = {
        {"a.zip > m.txt", "a.zip", "m.txt", true},
        {"a.zip>m.txt", "a.zip", "m.txt", true},
        {"  /d/a.zip   >   M.Txt  ", "/d/a.zip", "M.Txt", true},
        {"a.zip > b > c", "a.zip", "b > c", true},
        {"/d/plain.txt", "/d/plain.txt", "/d/plain.txt", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetArchivePath(c.text), c.archive) << c.text;
        EXPECT_EQ(GetArchiveMemberName(c.text), c.member) << c.text;
        EXPECT_EQ(HasArchiveMember(c.text), c.hasMember) << c.text;
    }
    // The ".zip" ending is matched whatever its case. It must be the last extension, and a bare
    // "zip" with no dot is not a zip file.
    EXPECT_TRUE(IsZipFile("/d/Survey.ZIP"));
    EXPECT_TRUE(IsZipFile("a.zip"));
    EXPECT_FALSE(IsZipFile("a.zip.txt"));
    EXPECT_FALSE(IsZipFile("zip"));
    // An empty path makes no source and no filter at all, unlike a missing file, which gives a
    // source that is not open.
    EXPECT_EQ(CreateStreamSource(""), nullptr);
    EXPECT_EQ(CreateStreamFilter(""), nullptr);
}

TEST_F(StreamSourceTest, LfAndCrLfLinesReadAlikeAndTheLastLineKeepsItsBytes)
{
    for (const std::string end : {"\n", "\r\n"}) {
        // Header, an empty line, a data line, then "last\r" with no line feed at the end of the
        // file.
        auto source = OpenText("H00 header" + end + end + "S  1 2" + end + "last\r");
        ASSERT_TRUE(source->HasLineBreaks());
        EXPECT_EQ(source->ReadLine(), "H00 header");
        EXPECT_EQ(source->ReadLine(), "");
        EXPECT_EQ(source->ReadLine(), "S  1 2");
        // No line feed: handed on unchanged, the final CR included.
        EXPECT_EQ(source->ReadLine(), "last\r");
        EXPECT_TRUE(source->IsEof());
        // Four lines read so far, the empty one included.
        EXPECT_EQ(source->GetLineNumber(), 4);
        // At the end: empty, and still counted.
        EXPECT_EQ(source->ReadLine(), "");
        EXPECT_EQ(source->GetLineNumber(), 5);
        // Going back to the start also resets the line count to 0.
        EXPECT_TRUE(source->SetPosition(0));
        EXPECT_EQ(source->GetLineNumber(), 0);
        EXPECT_EQ(source->ReadLine(), "H00 header");
    }
}

TEST_F(StreamSourceTest, FirstLineFeedAtByte1000OrLaterMeansFixedRecords)
{
    // A line feed at byte 999 still means lines; at byte 1000 the file holds records.
    for (const size_t lf : {999u, 1000u}) {
        std::string bytes(lf, 'x');
        // A letter every 80 bytes gives each record a different first byte, so a record read from
        // the wrong offset shows up.
        for (size_t i = 0; i < lf; i += 80)
            bytes[i] = static_cast<char>('A' + (i / 80) % 26);
        bytes += "\nend\n";
        auto source = OpenText(bytes);
        EXPECT_EQ(source->HasLineBreaks(), lf < 1000) << lf;
        const std::string first = source->ReadLine();
        if (lf < 1000) {
            EXPECT_EQ(first, bytes.substr(0, lf));
        } else {
            EXPECT_EQ(first, bytes.substr(0, 80));
            EXPECT_EQ(source->ReadLine(), bytes.substr(80, 80));
        }
    }
}

// 80 + 80 + 1000 + 5 = 1165 bytes with no line feed at all.
TEST_F(StreamSourceTest, RecordModeReadsEightyCharacterRecordsAndPadsTheLast)
{
    const std::string a(80, 'a'), b(80, 'b');
    auto source = OpenText(a + b + std::string(1000, 'c') + "short");
    ASSERT_FALSE(source->HasLineBreaks());
    EXPECT_EQ(source->ReadLine(), a);
    EXPECT_EQ(source->ReadLine(), b);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(source->ReadLine(), std::string(80, 'c')) << i;
    // 1000 = 12 * 80 + 40: the rest of the c's, then the short record, padded.
    EXPECT_EQ(source->ReadLine(), std::string(40, 'c') + "short" + std::string(35, ' '));
    EXPECT_TRUE(source->IsEof());
    EXPECT_EQ(source->ReadLine(), "");
    EXPECT_EQ(source->GetLineNumber(), 16);
}

TEST_F(StreamSourceTest, ReadCharsStopsAtTheLineEndAndSkipsIt)
{
    auto source = OpenText("abc\r\ndefgh\nij");
    // "abc" is padded to the 10 asked for with spaces, and the CR LF is skipped, so the next read
    // starts at byte 5.
    EXPECT_EQ(source->ReadChars(10), "abc       ");
    EXPECT_EQ(source->GetPosition(), 5);
    EXPECT_EQ(source->ReadChars(3), "def");
    // Only "gh" is left before the line feed: padded to 3, and the line feed is skipped.
    EXPECT_EQ(source->ReadChars(3), "gh ");
    EXPECT_EQ(source->ReadChars(5), "ij   ");
    EXPECT_TRUE(source->IsEof());
    EXPECT_EQ(source->ReadChars(5), "");
    EXPECT_EQ(source->ReadChars(0), "");
}

TEST_F(StreamSourceTest, LinesAcrossBufferLoadsComeBackWhole)
{
    std::vector<std::string> expected;
    // Three full buffers and 12345 bytes more, so some lines straddle each buffer load.
    const std::string text = MakeLines(3 * StreamSource::BufferSize + 12345, "\r\n", &expected);
    auto source = OpenText(text);
    EXPECT_EQ(source->GetSize(), static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(ReadAllLines(*source), expected);
    // Every line ends with CR LF, so counting to the end gives exactly one per line.
    EXPECT_EQ(source->CountLinesTo(source->GetSize()), static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(source->GetPosition(), source->GetSize());  // counting restores the position
    // A line far into the file, found from a position inside it.
    const size_t lineIndex = expected.size() - 3;
    // Each line takes its text plus 2 bytes of CR LF.
    size_t lineStart = 0;
    for (size_t i = 0; i < lineIndex; ++i)
        lineStart += expected[i].size() + 2;
    // Three bytes into the line, the search goes back to where the line begins; from the start
    // itself it returns the same position.
    EXPECT_EQ(source->FindLineStart(static_cast<std::int64_t>(lineStart + 3)), static_cast<std::int64_t>(lineStart));
    EXPECT_EQ(source->FindLineStart(static_cast<std::int64_t>(lineStart)), static_cast<std::int64_t>(lineStart));
    ASSERT_TRUE(source->SetPosition(static_cast<std::int64_t>(lineStart)));
    EXPECT_EQ(source->ReadLine(), expected[lineIndex]);
}

TEST_F(StreamSourceTest, PositionsCountsAndLineStarts)
{
    auto source = OpenText("ab\ncd\n\nef");  // line feeds at 2, 5 and 6; size 9
    EXPECT_FALSE(source->IsValidPosition(-1));
    // The size itself is a valid position (the end), one past it is not.
    EXPECT_TRUE(source->IsValidPosition(9));
    EXPECT_FALSE(source->IsValidPosition(10));
    // A refused SetPosition leaves the position where it was.
    EXPECT_FALSE(source->SetPosition(10));
    EXPECT_EQ(source->GetPosition(), 0);

    // Counts line feeds in [start, end): (3, 6) takes the one at 5 but not the one at 6. A start
    // at the size is refused with -1, even though (4, 4) gives 0.
    EXPECT_EQ(source->CountLines(0, 9), 3);
    EXPECT_EQ(source->CountLines(3, 6), 1);
    EXPECT_EQ(source->CountLines(4, 4), 0);
    EXPECT_EQ(source->CountLines(9, 9), -1);
    EXPECT_EQ(source->CountLines(5, 4), -1);
    EXPECT_EQ(source->CountLinesTo(10), -1);

    struct Case {
        std::int64_t position, lineStart;
    };
    // Any position of the first line, its line feed included, has no line start.
    for (const Case c : {Case{0, -1}, Case{2, -1}, Case{3, 3}, Case{5, 3}, Case{6, 6}, Case{7, 7}, Case{8, 7},
                         Case{9, -1}, Case{-1, -1}})
        EXPECT_EQ(source->FindLineStart(c.position), c.lineStart) << c.position;
    // The nearest line feed before byte 8 is the one at 6.
    EXPECT_EQ(source->FindLineBreakBefore(8), 6);

    // An empty file has no line breaks, so it would be taken as records, yet it reads nothing and
    // has no line starts.
    auto empty = OpenText("", "empty.txt");
    EXPECT_FALSE(empty->HasLineBreaks());
    EXPECT_EQ(empty->GetSize(), 0);
    EXPECT_TRUE(empty->IsEof());
    EXPECT_EQ(empty->ReadLine(), "");
    EXPECT_EQ(empty->FindLineStart(0), -1);
}

TEST_F(StreamSourceTest, ReadCopiesBytesAcrossLoads)
{
    const std::string text = MakeLines(2 * StreamSource::BufferSize + 999, "\n");
    auto source = OpenText(text);
    std::string out(300000, '\0');
    // From the start, across the end of the first buffer, and 1000 bytes before the end, where the
    // read comes back short.
    for (const std::int64_t at : {std::int64_t{0}, StreamSource::BufferSize - 7,
                                  static_cast<std::int64_t>(text.size()) - 1000}) {
        ASSERT_TRUE(source->SetPosition(at));
        const std::int32_t n = source->Read(out.data(), static_cast<std::int32_t>(out.size()));
        // The count is the buffer size or what is left, whichever is smaller: at size - 1000 it is
        // 1000.
        const auto expected = std::min<std::int64_t>(static_cast<std::int64_t>(out.size()),
                                                     static_cast<std::int64_t>(text.size()) - at);
        ASSERT_EQ(n, expected) << at;
        EXPECT_EQ(out.substr(0, static_cast<size_t>(n)), text.substr(static_cast<size_t>(at), static_cast<size_t>(n)));
        EXPECT_EQ(source->GetPosition(), at + n);
    }
    // A null destination copies nothing and returns 0.
    EXPECT_EQ(source->Read(nullptr, 10), 0);
}

TEST_F(StreamSourceTest, ByteOrderMarksGoOnlyWhenDecodingIsOn)
{
    // A UTF-8 mark opens the first line, and an FF FE mark opens the second.
    const std::string bytes = "\xEF\xBB\xBFH00 first\r\n\xFF\xFEsecond\nthird\n";
    auto plain = OpenText(bytes);
    EXPECT_EQ(plain->ReadLine(), "\xEF\xBB\xBFH00 first");
    auto decoding = OpenText(bytes, "bom.txt");
    // With decoding on, a mark at the start of a later line is removed too, not only at the start
    // of the file.
    decoding->EnableBomDecoding(true);
    EXPECT_EQ(decoding->ReadLine(), "H00 first");
    EXPECT_EQ(decoding->ReadLine(), "second");
    // Two bytes of the three-byte mark are not a mark and stay as they are.
    EXPECT_EQ(DecodeBom("\xEF\xBB"), "\xEF\xBB");
    // Marks that follow one another are all removed, leaving only "x".
    EXPECT_EQ(DecodeBom("\xEF\xBB\xBF\xFE\xFFx"), "x");
}

TEST_F(StreamSourceTest, SaveToFileWritesCrLfLinesAndReportsFailure)
{
    auto source = OpenText("one\ntwo\r\nthree");
    ASSERT_TRUE(source->SaveToFile(dir / "copy.txt"));
    // Each line is written with CR LF, the last one too, whatever its ending in the source.
    EXPECT_EQ(TestSupport::ReadFile(dir / "copy.txt"), "one\r\ntwo\r\nthree\r\n");
    EXPECT_TRUE(source->IsEof());
    // A plain file used as a folder makes the target impossible to create, so SaveToFile must
    // return false.
    WriteFile(dir / "blocker", "x");
    EXPECT_FALSE(source->SaveToFile(dir / "blocker" / "copy.txt"));
}

TEST_F(StreamSourceTest, MissingFilesAndFoldersDoNotOpen)
{
    // A missing file, a folder, a member of a plain file that does not yet exist, and a missing
    // archive.
    for (const std::string& path : {(dir / "missing.txt").string(), dir.Path().string(),
                                   (dir / "notes.txt").string() + " > member.txt", (dir / "missing.zip").string()}) {
        auto source = CreateStreamSource(path);
        // Each case gives a source that is not open rather than a null pointer, and it reads as
        // empty.
        ASSERT_NE(source, nullptr);
        EXPECT_FALSE(source->IsOpen()) << path;
        EXPECT_EQ(source->GetSize(), -1);
        EXPECT_TRUE(source->IsEof());
        EXPECT_EQ(source->ReadLine(), "");
    }
    // A ">" after a plain file names no member: the whole text is the path.
    WriteFile(dir / "notes.txt", "text\n");
    EXPECT_FALSE(CreateStreamSource((dir / "notes.txt").string() + " > member.txt")->IsOpen());
}

TEST_F(StreamSourceTest, FileThatShrinksWhileReadIsAnErrorAfterTheLinesBeforeIt)
{
    std::vector<std::string> expected;
    const std::string text = MakeLines(3 * StreamSource::BufferSize, "\n", &expected);
    auto source = OpenText(text, "shrinking.txt");
    // Cut to one and a half buffers after the source was opened with the full size.
    std::filesystem::resize_file(dir / "shrinking.txt", StreamSource::BufferSize + StreamSource::BufferSize / 2);
    std::vector<std::string> lines;
    std::string line;
    try {
        while (!source->IsEof()) {
            // The overload that fills a string, so the test can see what is left in it when the
            // exception comes.
            source->ReadLine(line);
            lines.push_back(line);
        }
        FAIL() << "a shrunk file read to its end";
    } catch (const Exception& e) {
        EXPECT_EQ(line, "");  // the part of the line before the failure is not left behind
        EXPECT_NE(std::string(e.what()).find("shrinking.txt"), std::string::npos) << e.what();
        // The line number in the message is the one being read when the data ran out.
        EXPECT_NE(std::string(e.what()).find("line " + std::to_string(lines.size() + 1)), std::string::npos)
            << e.what();
    }
    // Every line handed on is whole and right; none is made of stale bytes.
    ASSERT_GT(lines.size(), 1000u);
    ASSERT_LT(lines.size(), expected.size());
    EXPECT_TRUE(std::equal(lines.begin(), lines.end(), expected.begin()));
}

// --------------------------------------------------------------------------------------
// Zip members

TEST_F(StreamSourceTest, ZipMembersByNameWhateverTheCase)
{
    const auto zip = dir / "Survey.zip";
    // The third member is stored rather than deflated.
    TestSupport::WriteZip(zip, {{"Rec_Line12.SPS", "R first\r\nR second\r\n"},
                                {"Survey", "member named like the archive\n"},
                                {"stored.txt", "kept as is\nlast", false}});
    struct Case {
        std::string spec, firstLine;
    };
    const Case cases[] = {
        {zip.string() + " > Rec_Line12.SPS", "R first"},
        {zip.string() + ">rec_line12.sps", "R first"},
        {"  " + zip.string() + "  >  REC_LINE12.sps ", "R first"},
        {zip.string(), "member named like the archive"},
        {zip.string() + " > STORED.TXT", "kept as is"},
    };
    for (const Case& c : cases) {
        auto source = CreateStreamSource(c.spec);
        ASSERT_TRUE(source->IsOpen()) << c.spec;
        EXPECT_EQ(source->ReadLine(), c.firstLine) << c.spec;
    }
    auto stored = CreateStreamSource(zip.string() + ">stored.txt");
    EXPECT_EQ(ReadAllLines(*stored), (std::vector<std::string>{"kept as is", "last"}));
    EXPECT_FALSE(CreateStreamSource(zip.string() + " > absent.txt")->IsOpen());
    // A ">" followed only by spaces names an empty member, which does not open.
    EXPECT_FALSE(CreateStreamSource(zip.string() + " > ")->IsOpen());

    // The member's date, its month counted from 0 in the archive.
    const double expected = DaysSince18991230(2023, 5, 17) + (10 * 3600 + 20 * 60 + 30) / 86400.0;
    EXPECT_NEAR(CreateStreamSource(zip.string() + " > stored.txt")->GetFileDate(), expected, 1e-6);
}

TEST_F(StreamSourceTest, ZipMemberOverTenMegabytesSeeksBothWays)
{
    std::vector<std::string> expected;
    const std::string text = MakeLines(10'500'000, "\n", &expected);
    const auto zip = dir / "big.zip";
    TestSupport::WriteZip(zip, {{"big.txt", text}});

    // The member is named in upper case here, and the lookup ignores case.
    ZlibStreamFilter filter(zip.string(), "BIG.TXT");
    ASSERT_TRUE(filter.IsOpen());
    ASSERT_EQ(filter.GetSize(), static_cast<std::int64_t>(text.size()));
    std::string out(100, '\0');
    // Far forward first, then back near the start, on both sides of byte 10,000,000, then back to
    // 0.
    for (const std::int64_t at : {std::int64_t{10'400'000}, std::int64_t{5}, std::int64_t{10'000'000},
                                  std::int64_t{10'000'001}, std::int64_t{0}}) {
        filter.Seek(at);
        ASSERT_EQ(filter.GetPosition(), at);
        ASSERT_EQ(filter.Read(out.data(), 100), 100);
        EXPECT_EQ(out, text.substr(static_cast<size_t>(at), 100)) << at;
    }
    // Seeking to the size leaves the filter at its end.
    filter.Seek(filter.GetSize());
    EXPECT_TRUE(filter.IsEof());

    auto source = CreateStreamSource(zip.string() + " > big.txt");
    ASSERT_TRUE(source->IsOpen());
    EXPECT_EQ(ReadAllLines(*source), expected);
    EXPECT_EQ(source->GetLineNumber(), static_cast<std::int32_t>(expected.size()));
    const std::int64_t late = source->FindLineStart(10'300'000);
    ASSERT_GT(late, 0);
    ASSERT_TRUE(source->SetPosition(late));
    const std::string line = source->ReadLine();
    // The line must be followed by a line feed at that offset, which shows the position found is a
    // real line start.
    EXPECT_EQ(text.substr(static_cast<size_t>(late), line.size() + 1), line + "\n");
    ASSERT_TRUE(source->SetPosition(0));
    EXPECT_EQ(source->ReadLine(), expected[0]);
}

TEST_F(StreamSourceTest, TruncatedZipMemberIsReportedAfterTheLinesBeforeIt)
{
    std::vector<std::string> expected;
    const std::string text = MakeLines(3 * StreamSource::BufferSize, "\r\n", &expected);
    const auto zip = dir / "cut.zip";
    TestSupport::WriteZip(zip, {{"Cut.txt", text}});
    const auto data = TestSupport::FirstZipMemberData(zip);
    // Cuts the member's data to two thirds of its length.
    TestSupport::TruncateFirstZipMember(zip, static_cast<std::uint32_t>(data.size * 2 / 3));

    auto source = CreateStreamSource(zip.string() + " > cut.txt");
    ASSERT_TRUE(source->IsOpen());
    std::vector<std::string> lines;
    try {
        while (!source->IsEof())
            lines.push_back(source->ReadLine());
        FAIL() << "a truncated member read to its end";
    } catch (const Exception& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("cut.zip"), std::string::npos) << message;
        // The message quotes the member as the archive spells it, not as it was asked for in lower
        // case.
        EXPECT_NE(message.find("\"Cut.txt\""), std::string::npos) << message;
    }
    ASSERT_GT(lines.size(), 1000u);
    ASSERT_LT(lines.size(), expected.size());
    EXPECT_TRUE(std::equal(lines.begin(), lines.end(), expected.begin()));

    // A seek past the damage leaves the member reopened at its start, not mid-stream.
    ZlibStreamFilter filter(zip.string(), "Cut.txt");
    ASSERT_TRUE(filter.IsOpen());
    filter.Seek(static_cast<std::int64_t>(text.size()) - 10);
    // The failed seek leaves the filter at 0 with its error text set, and reading from there still
    // gives the start of the member.
    EXPECT_EQ(filter.GetPosition(), 0);
    EXPECT_FALSE(filter.GetErrorText().empty());
    std::string out(64, '\0');
    ASSERT_EQ(filter.Read(out.data(), 64), 64);
    EXPECT_EQ(out, text.substr(0, 64));
    // Through the line source the same seek is an error naming the member.
    ASSERT_TRUE(source->SetPosition(static_cast<std::int64_t>(text.size()) - 10));
    EXPECT_THROW(source->ReadLine(), Exception);
    ASSERT_TRUE(source->SetPosition(0));
    EXPECT_EQ(source->ReadLine(), expected[0]);
}

// Read in blocks, as the observation reader does, the cut is reported wherever it falls,
// in the last window of the member too; the bytes handed on before are the member's.
TEST_F(StreamSourceTest, TruncatedZipMemberReadInBlocksIsReportedAfterTheBytesBeforeIt)
{
    const std::string text = MakeLines(3 * StreamSource::BufferSize, "\r\n");
    // A cut at a third and one at five sixths, the second falling in the last window of the
    // member.
    for (const int sixths : {2, 5}) {
        SCOPED_TRACE(sixths);
        const auto zip = dir / ("cut" + std::to_string(sixths) + ".zip");
        TestSupport::WriteZip(zip, {{"Cut.txt", text}});
        const auto data = TestSupport::FirstZipMemberData(zip);
        TestSupport::TruncateFirstZipMember(zip, static_cast<std::uint32_t>(data.size * sixths / 6));

        auto source = CreateStreamSource(zip.string() + " > cut.txt");
        ASSERT_TRUE(source->IsOpen());
        std::string read;
        std::string block(StreamSource::BufferSize, '\0');
        try {
            // Reads whole buffers until Read returns 0 or throws.
            for (std::int32_t got; (got = source->Read(block.data(), static_cast<std::int32_t>(block.size()))) > 0;)
                read.append(block, 0, static_cast<std::size_t>(got));
            // ADD_FAILURE rather than FAIL, so the second cut is still tried and the checks below
            // still run.
            ADD_FAILURE() << "a truncated member read to its end, " << read.size() << " of " << text.size();
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find("\"Cut.txt\""), std::string::npos) << e.what();
        }
        EXPECT_LT(read.size(), text.size());
        // Whatever came before the error must be an exact prefix of the member.
        EXPECT_EQ(read, text.substr(0, read.size()));
    }
}

TEST_F(StreamSourceTest, DamagedZipDataIsReportedNeverPassedSilently)
{
    const std::string text = MakeLines(2 * StreamSource::BufferSize, "\n");
    for (const bool deflate : {true, false}) {
        const auto zip = dir / (deflate ? "damaged.zip" : "damaged_stored.zip");
        TestSupport::WriteZip(zip, {{"Damaged.txt", text, deflate}});
        const auto data = TestSupport::FirstZipMemberData(zip);
        std::string bytes = TestSupport::ReadFile(zip);
        // Inverts 64 bytes in the middle of the member's data, for deflated and stored data alike.
        for (size_t i = 0; i < 64; ++i)
            bytes[data.offset + data.size / 2 + i] = static_cast<char>(~bytes[data.offset + data.size / 2 + i]);
        WriteFile(zip, bytes);

        auto source = CreateStreamSource(zip.string() + " > damaged.txt");
        ASSERT_TRUE(source->IsOpen());
        try {
            while (!source->IsEof())
                source->ReadLine();
            ADD_FAILURE() << "damaged data read without an error, deflate " << deflate;
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find("Damaged.txt"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(zip.filename().string()), std::string::npos) << e.what();
        }
    }
    // An archive cut short loses its directory and does not open.
    const auto zip = dir / "short.zip";
    TestSupport::WriteZip(zip, {{"a.txt", text}});
    // Halving the file removes the archive's directory at its end.
    std::filesystem::resize_file(zip, std::filesystem::file_size(zip) / 2);
    EXPECT_FALSE(CreateStreamSource(zip.string() + " > a.txt")->IsOpen());
}

// The archive is read through a window of it: the directory is found and the member read
// whole wherever they lie, whether the archive is smaller than the window, its directory
// longer than the window, or its end record behind a comment of nearly the most a search
// from the end covers.
TEST_F(StreamSourceTest, ZipDirectoryFoundWhereverItLies)
{
    std::vector<std::string> expected;
    const std::string text = MakeLines(200'000, "\n", &expected);
    struct Case {
        std::string name;
        std::vector<ZipMemberSpec> members;
        std::size_t commentBytes;
    };
    std::vector<ZipMemberSpec> many;
    // 2500 small stored members make a long directory, with the one that is read at its end.
    for (int i = 0; i < 2500; ++i)
        many.push_back({"member" + std::to_string(i) + ".txt", "x\n", false});
    many.push_back({"last.txt", text});
    const Case cases[] = {
        {"small.zip", {{"last.txt", "one\ntwo\n"}}, 0},
        {"many.zip", many, 0},
        {"comment.zip", {{"first.txt", "a\n"}, {"last.txt", text, false}}, 60'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto zip = dir / c.name;
        TestSupport::WriteZip(zip, c.members);
        if (c.commentBytes > 0) {
            std::string bytes = TestSupport::ReadFile(zip);
            // Finds the end record by its signature. Bytes 20 and 21 of it hold the comment
            // length, low byte first: 60000 gives 96 and 234. The comment bytes are then appended
            // after it.
            const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
            ASSERT_NE(end, std::string::npos);
            bytes[end + 20] = static_cast<char>(c.commentBytes & 0xFF);
            bytes[end + 21] = static_cast<char>(c.commentBytes >> 8);
            bytes.append(c.commentBytes, 'c');
            WriteFile(zip, bytes);
        }
        // The member count must match however the directory was found.
        EXPECT_EQ(ListZipMembers(zip.string()).size(), c.members.size());
        auto source = CreateStreamSource(zip.string() + " > last.txt");
        ASSERT_TRUE(source->IsOpen());
        const std::vector<std::string> small{"one", "two"};
        // Only the small archive has one member, so it alone expects the two short lines.
        EXPECT_EQ(ReadAllLines(*source), c.members.size() == 1 ? small : expected);
    }
}

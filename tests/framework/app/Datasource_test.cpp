/*
 * Tests TDataSource, which reads text one line at a time from a plain file or a zip member, opened
 * by OpenSpec from a spec such as "archive > member" or by Open with a path, a member name or
 * index, and a line length. ReadAll drains a reader into Line records, so whole files can be
 * compared at once. Each test runs against a fresh temporary folder and a recording message
 * service. That lets it check which failures show a message and which stay silent.
 */
#include "framework/app/Datasource.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "framework/app/Istreamsource.h"
#include "framework/utils/Exception.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"
#include "support/Zipfixture.h"

using namespace App;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

// One delivered line and the count of source bytes its read used up, line end and absorbed empty
// lines included; the defaulted == lets whole vectors be compared.
struct Line {
    std::string text;
    int consumed;
    bool operator==(const Line&) const = default;
};

// Lets gtest print a mismatched Line as quoted text followed by its consumed count.
std::ostream& operator<<(std::ostream& os, const Line& l)
{
    return os << '"' << l.text << "\" (" << l.consumed << ")";
}

// Reads until ReadLine reports 0 bytes consumed, the end of input.
std::vector<Line> ReadAll(TDataSource& reader)
{
    std::vector<Line> lines;
    // The buffer is the line length plus one byte for the terminator.
    std::vector<char> buffer(static_cast<size_t>(reader.GetLineLength()) + 1);
    for (;;) {
        int length = -1;
        const int consumed = reader.ReadLine(buffer.data(), length);
        if (consumed == 0)
            break;
        // The reported length must equal the terminated string's, so it counts neither padding nor
        // the terminator.
        EXPECT_EQ(length, static_cast<int>(std::strlen(buffer.data())));
        lines.push_back({std::string(buffer.data(), static_cast<size_t>(length)), consumed});
    }
    return lines;
}

class DataSourceTest : public ::testing::Test {
protected:
    TempDir dir;
    TestSupport::ScopedRecordingMessageService messages;
};

}  // namespace

TEST_F(DataSourceTest, PlainFileLinesCutAtTheLineLength)
{
    const std::string hundred(100, 'x');
    WriteFile(dir / "r.sps", "H00 first\r\n" + hundred + "\r\nS1\n\nS2\r\n\r\nlast");
    auto reader = TDataSource::OpenSpec((dir / "r.sps").string(), 87);
    ASSERT_NE(reader, nullptr);
    // Worked numbers: "H00 first\r\n" is 9 characters plus CR LF, so 11. The hundred x's at length
    // 87 give 87, then the other 13 plus CR LF, so 15. "S1\n\n" uses 4 and "S2\r\n\r\n" uses 6,
    // each taking its following empty line along.
    const std::vector<Line> expected = {
        {"H00 first", 11},
        {hundred.substr(0, 87), 87},
        {hundred.substr(87), 15},
        {"S1", 4},  // the empty line after it goes with it
        {"S2", 6},
        {"last", 4},  // no line end: still delivered
    };
    EXPECT_EQ(ReadAll(*reader), expected);
    // Rewind starts again from the first byte; the one-argument ReadLine gives the same first
    // line.
    reader->Rewind();
    char buffer[88];
    EXPECT_EQ(reader->ReadLine(buffer), 11);
    EXPECT_STREQ(buffer, "H00 first");
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(DataSourceTest, LineLengthEightyPadsAfterTheTerminator)
{
    WriteFile(dir / "p.txt", "abc\n");
    auto reader = TDataSource::Open((dir / "p.txt").string(), nullptr, 0, 80);
    ASSERT_NE(reader, nullptr);
    char buffer[81];
    // Filling with '#' first proves the 76 spaces after the terminator, bytes 4 to 79, were
    // written by the reader.
    std::memset(buffer, '#', sizeof buffer);
    int length = 0;
    EXPECT_EQ(reader->ReadLine(buffer, length), 4);
    EXPECT_EQ(length, 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(std::string(buffer + 4, 76), std::string(76, ' '));
    // At the end nothing is consumed and the buffer is left empty.
    EXPECT_EQ(reader->ReadLine(buffer, length), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(DataSourceTest, ZipMembersOpenByExactNameOrIndex)
{
    const auto zip = dir / "lines.ZIP";
    TestSupport::WriteZip(zip, {{"First.sps", "R first\r\n"}, {"Second.SPS", "R second\r\n"}});
    struct Case {
        std::string spec;
        std::string firstLine;  // empty: no reader
    };
    // Spaces around '>' and after the member name are ignored, the member name must match in case,
    // and a bare archive opens its first member.
    const Case cases[] = {
        {zip.string() + " > Second.SPS", "R second"},
        {zip.string() + ">Second.SPS", "R second"},
        {zip.string() + "   >  Second.SPS  ", "R second"},
        {zip.string() + " > second.sps", ""},  // the case of a member name counts here
        {zip.string() + " > Third.sps", ""},
        {zip.string(), "R first"},  // no member: the first one
    };
    for (const Case& c : cases) {
        auto reader = TDataSource::OpenSpec(c.spec, 87);
        if (c.firstLine.empty()) {
            EXPECT_EQ(reader, nullptr) << c.spec;
            continue;
        }
        ASSERT_NE(reader, nullptr) << c.spec;
        char buffer[88];
        EXPECT_GT(reader->ReadLine(buffer), 0);
        EXPECT_STREQ(buffer, c.firstLine.c_str()) << c.spec;
    }
    // By index, 1 is the second member, while 2, which is past the end, and -1 give no reader, as
    // does a missing archive.
    EXPECT_NE(TDataSource::Open(zip.string(), nullptr, 1, 87), nullptr);
    EXPECT_EQ(TDataSource::Open(zip.string(), nullptr, 2, 87), nullptr);
    EXPECT_EQ(TDataSource::Open(zip.string(), nullptr, -1, 87), nullptr);
    EXPECT_EQ(TDataSource::Open((dir / "absent.zip").string(), nullptr, 0, 87), nullptr);
    // Zip failures are silent.
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(DataSourceTest, ZipMemberGivesTheSameLinesAsThePlainFileAcrossBlocks)
{
    // Line ends land on every offset of a 1024-byte block, CR and LF split between blocks.
    std::string text;
    // Run lengths of 1 to 97, alternating LF and CR LF, and an extra blank line every 17th line
    // move line ends across every offset. Each line repeats one letter, so a cut line would show.
    for (int i = 0; text.size() < 6000; ++i) {
        text += std::string(static_cast<size_t>(i % 97 + 1), static_cast<char>('A' + i % 26));
        text += (i % 3 == 0) ? "\n" : "\r\n";
        if (i % 17 == 0)
            text += "\r\n";  // a blank line now and then
    }
    text += "tail without end";
    WriteFile(dir / "same.txt", text);
    const auto zip = dir / "same.zip";
    TestSupport::WriteZip(zip, {{"same.txt", text}});
    // For each length the zip member must give exactly the plain file's lines. The consumed counts
    // must add up to the file size, so no byte is lost or counted twice.
    for (const int lineLength : {87, 80, 30}) {
        auto plain = TDataSource::OpenSpec((dir / "same.txt").string(), lineLength);
        auto member = TDataSource::OpenSpec(zip.string() + " > same.txt", lineLength);
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(member, nullptr);
        const std::vector<Line> lines = ReadAll(*plain);
        EXPECT_EQ(ReadAll(*member), lines) << lineLength;
        int consumed = 0;
        for (const Line& l : lines)
            consumed += l.consumed;
        EXPECT_EQ(consumed, static_cast<int>(text.size())) << lineLength;
        EXPECT_EQ(lines.back().text, "tail without end");
        member->Rewind();
        EXPECT_EQ(ReadAll(*member), lines) << lineLength;
    }
    // Every line handed on is one of the file's lines, never cut at a block boundary.
    auto member = TDataSource::OpenSpec(zip.string() + " > same.txt", 200);
    // At length 200 no line exceeds the limit, since the longest run is 97, so each line before
    // the tail must be one letter repeated.
    std::vector<Line> lines = ReadAll(*member);
    lines.pop_back();  // the tail
    for (const Line& l : lines)
        EXPECT_TRUE(l.text.empty() || l.text.find_first_not_of(l.text[0]) == std::string::npos) << l.text;
}

TEST_F(DataSourceTest, MissingPlainFileShowsTheAccessErrorOnce)
{
    EXPECT_EQ(TDataSource::OpenSpec((dir / "gone.sps").string(), 87), nullptr);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].kind, MessageKind::Error);
    EXPECT_NE(messages.Messages()[0].text.find("gone.sps"), std::string::npos);
    // A folder is refused too and adds a second message.
    EXPECT_EQ(TDataSource::OpenSpec(dir.Path().string(), 87), nullptr);
    EXPECT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(TDataSource::OpenSpec("", 87), nullptr);
}

// A pipe or a device named as an input file is refused at once, named, and never waited
// on: opened to be read, a pipe holds its reader until something writes to it.
TEST_F(DataSourceTest, PipesAndDevicesAreRefusedWithoutWaiting)
{
    const std::string pipe = (dir / "pipe.txt").string();
    const std::string zipPipe = (dir / "pipe.zip").string();
    // mkfifo makes named pipes; opening one to read would block until a writer appears.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(zipPipe.c_str(), 0644), 0);
    for (const std::string& path : {pipe, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        const std::size_t before = messages.Texts().size();
        EXPECT_EQ(TDataSource::OpenSpec(path, 87), nullptr);
        ASSERT_EQ(messages.Texts().size(), before + 1);
        EXPECT_EQ(messages.Texts().back(), "File: " + path + " - it is not a plain file");
        // The stream source made by CreateStreamSource refuses the same path.
        EXPECT_FALSE(CreateStreamSource(path)->IsOpen());
    }
    // An archive that is a pipe is refused through both entry points.
    EXPECT_EQ(TDataSource::Open(zipPipe, "member.txt", 0, 87), nullptr);
    EXPECT_FALSE(CreateStreamSource(zipPipe + " > member.txt")->IsOpen());
}

TEST_F(DataSourceTest, DamagedZipMemberIsAnErrorNamingArchiveAndMember)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "R" + std::to_string(100000 + i * 37) + " line of a receiver file\r\n";
    const auto zip = dir / "cut.zip";
    TestSupport::WriteZip(zip, {{"Cut.sps", text}});
    const auto data = TestSupport::FirstZipMemberData(zip);
    // Cutting the member's data to half its size lets reading start and then fail partway, after
    // more than 10 lines.
    TestSupport::TruncateFirstZipMember(zip, static_cast<std::uint32_t>(data.size / 2));
    auto reader = TDataSource::OpenSpec(zip.string() + " > Cut.sps", 87);
    ASSERT_NE(reader, nullptr);
    char buffer[88];
    int lines = 0;
    try {
        while (reader->ReadLine(buffer) > 0)
            ++lines;
        FAIL() << "a truncated member read to its end";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("cut.zip"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Cut.sps"), std::string::npos) << e.what();
    }
    EXPECT_GT(lines, 10);
}

TEST_F(DataSourceTest, StoredMemberWithAWrongChecksumIsAnError)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "S" + std::to_string(5000 + i) + " source record\r\n";
    const auto zip = dir / "flipped.zip";
    TestSupport::WriteZip(zip, {{"flipped.sps", text, false}});
    const auto data = TestSupport::FirstZipMemberData(zip);
    std::string bytes = TestSupport::ReadFile(zip);
    // Changing one byte of the member's data keeps the archive readable while its checksum no
    // longer matches.
    bytes[data.offset + 7] = 'X';  // inside the first line's digits
    WriteFile(zip, bytes);
    auto reader = TDataSource::OpenSpec(zip.string() + ">flipped.sps", 87);
    ASSERT_NE(reader, nullptr);
    char buffer[88];
    try {
        while (reader->ReadLine(buffer) > 0) {
        }
        FAIL() << "a member with a wrong checksum read to its end";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("checksum"), std::string::npos) << e.what();
    }
    // After the error the reader delivers nothing more, and Rewind makes it readable from the
    // start again.
    EXPECT_EQ(reader->ReadLine(buffer), 0);  // nothing stale after the error
    reader->Rewind();
    EXPECT_GT(reader->ReadLine(buffer), 0);
}

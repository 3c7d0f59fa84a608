/*
 * Exercises the import of shot (source) files: ReadSourceFiles reads SPS of revisions 2.1 and 1.0
 * and P1/90 into the shared import state and database, CheckDuplicateSources finds equal shots by
 * time, by point or both and writes an aligned warning table, and SourceTimeLess and
 * SourceTimePointLess give the two orders. The fixtures write files under dir/src, list them in
 * context.Pages.SDstList and call Compare() before every ReadSourceFiles pass. Results are checked
 * in state.Sources, in the rows read back through DBManager, and in what the host recorded
 * (questions asked, status, messages). A parameterised suite damages one source file in several
 * ways and checks, for each reader, that the file keeps its earlier sources while another file
 * read in the same pass is replaced.
 */
#include "import/Sourceimport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>

#include "database/Dbmanager.h"
#include "framework/utils/Datetimeutils.h"
#include "import/Importtestsupport.h"
#include "import/Inputfiles.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace {

using namespace ImportTest;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

// Adds a two-file SPS project, an import pass and a read-back of the database to the project
// fixture; DuplicateTest builds on it.
class SourceImportTest : public ProjectFixture {
protected:
    // Revision 2.1 with its header, and revision 1.0 that the detection cannot tell.
    void WriteSpsProject()
    {
        WriteFile(dir / "src" / "a.s", Lines({SpsSource21("1001", "10", '1', "100", "010000"),
                                             SpsSource21("1001", "11", '1', "100", "010010")},
                                            Sps21Header));
        WriteFile(dir / "src" / "b.s", Lines({SpsSource10("2002", "20", '1', "100", "020000"),
                                             SpsSource10("2002", "21", '1', "100", "020010")}));
        context.Pages.SDstList = {"a.s", "b.s"};
    }

    // Compare() is run before every pass in this file; force is handed straight to
    // ReadSourceFiles.
    bool Import(bool force = false)
    {
        Compare();
        return ReadSourceFiles(context, false, force, warnings);
    }

    // A fresh DBManager on parms shows what the pass wrote, independent of state.Sources in
    // memory.
    std::vector<source_struct> Stored()
    {
        DBManager manager(parms);
        std::vector<source_struct> sources;
        manager.ReadSources(sources);
        return sources;
    }

};

TEST_F(SourceImportTest, EachSpsFileInItsOwnRevisionAndReReadWithoutDuplicates)
{
    WriteSpsProject();
    // The answer for a file whose revision cannot be detected; 1 is the answer the parameterised
    // suite gives for its SPS 1.0 reader.
    host.revisionAnswer = 1;
    ASSERT_TRUE(Import());
    // Only the file without a recognisable revision is asked about, and remembered.
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(fs::path(host.asked[0]).filename(), "b.s");
    // The answer is kept under the file's full path in the settings' format list, so later passes
    // need not ask again.
    EXPECT_EQ(settings.GetFormatList(), (App::FormatList{{(dir / "src" / "b.s").string(), 1}}));

    // Two shots from each of the two files.
    ASSERT_EQ(state.Sources.size(), 4u);
    // Time order: both files read with their own columns.
    EXPECT_EQ(state.Sources[0].linenum, 1001);
    EXPECT_EQ(state.Sources[0].num, 10);
    EXPECT_EQ(state.Sources[2].linenum, 2002);
    EXPECT_EQ(state.Sources[2].num, 20);
    // 020000 read as hh mm ss gives 2 × 3600 = 7200 seconds.
    EXPECT_EQ(state.Sources[2].time, 2 * 3600);
    EXPECT_EQ(Stored().size(), 4u);
    EXPECT_TRUE(warnings.empty());
    // The status ends at Ready after passing through the database-writing step.
    EXPECT_EQ(host.status, "Ready");
    EXPECT_NE(std::find(host.statusHistory.begin(), host.statusHistory.end(), "Writing DB: sources "),
              host.statusHistory.end());

    // Touch one file: it is read again, from the remembered revision, replacing its sources.
    host.asked.clear();
    const fs::path b = dir / "src" / "b.s";
    // Moving the write time 5 seconds forward makes the file look changed while its content stays
    // the same.
    fs::last_write_time(b, fs::last_write_time(b) + std::chrono::seconds(5));
    ASSERT_TRUE(Import());
    // No question this time: the revision remembered for b.s is used.
    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(state.Sources.size(), 4u);
    // Still four rows, so b.s's two old sources were replaced, not added to.
    EXPECT_EQ(Stored().size(), 4u);

    // Nothing changed: nothing read, the list is written again.
    ASSERT_TRUE(Import());
    // The counts stay at four, so writing the list again adds no rows.
    EXPECT_EQ(state.Sources.size(), 4u);
    EXPECT_EQ(Stored().size(), 4u);
}

TEST_F(SourceImportTest, AFailedPassKeepsTheStoredSources)
{
    WriteSpsProject();
    host.revisionAnswer = 1;
    ASSERT_TRUE(Import());
    ASSERT_EQ(Stored().size(), 4u);

    // A new file that is gone by the time it is read.
    WriteFile(dir / "src" / "c.s", Lines({SpsSource21("3003", "1", '1', "101", "000000")}, Sps21Header));
    // c.s exists while Compare() runs and is removed before the read, so it vanishes between the
    // two steps.
    context.Pages.SDstList.push_back("c.s");
    Compare();
    fs::remove(dir / "src" / "c.s");
    // The pass fails, and the database still holds the four sources of the first pass.
    EXPECT_FALSE(ReadSourceFiles(context, false, false, warnings));
    EXPECT_EQ(Stored().size(), 4u);
    // The answer of a failed pass is not remembered.
    EXPECT_EQ(host.asked.size(), 2u);
    EXPECT_EQ(settings.GetFormatList().size(), 1u);
    EXPECT_EQ(host.status, "Ready");
}

TEST_F(SourceImportTest, NoSourceFilesAndClosing)
{
    // No files are listed, so each of these three passes fails.
    EXPECT_FALSE(ReadSourceFiles(context, true, false, warnings));
    EXPECT_FALSE(ReadSourceFiles(context, false, false, warnings));
    context.Pages.SFormatSPS = false;
    EXPECT_FALSE(ReadSourceFiles(context, true, false, warnings));
    // Three failed calls give only two texts, so not every call reports the empty list.
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"No source files selected", "No source files selected"}));

    WriteSpsProject();
    context.Pages.SFormatSPS = true;
    // With the host closing, a pass over real files fails and leaves state.Sources empty.
    host.closing = true;
    EXPECT_FALSE(Import());
    EXPECT_TRUE(state.Sources.empty());
}

TEST_F(SourceImportTest, P190FilesReadInTheOrderOfTheirFirstRecord)
{
    // Listed first, but its first shot is on day 180.
    WriteFile(dir / "src" / "late.p190", Lines({P190Source("1", "180", "120000"), P190Source("2", "180", "120010")}));
    // A single shot on day 179 at 23:59:59, so this file is read first.
    WriteFile(dir / "src" / "early.p190", Lines({P190Source("3", "179", "235959")}));
    context.Pages.SDstList = {"late.p190", "early.p190"};
    context.Pages.SFormatSPS = false;
    context.Pages.SourceMatchingTime = false;  // no check, so the reading order shows
    ASSERT_TRUE(Import());
    ASSERT_EQ(state.Sources.size(), 3u);
    EXPECT_EQ(state.Sources[0].num, 3);
    EXPECT_EQ(state.Sources[1].num, 1);
    EXPECT_EQ(state.Sources[2].num, 2);
    // Each file gets its own file id.
    EXPECT_NE(state.Sources[0].file_id, state.Sources[1].file_id);
    EXPECT_EQ(Stored().size(), 3u);

    // Read again when forced: no source twice.
    ASSERT_TRUE(Import(true));
    EXPECT_EQ(state.Sources.size(), 3u);
}

// ---------------------------------------------------------------- duplicate check

source_struct Source(std::int32_t fileId, std::int32_t day, double time, double line, double point, std::int32_t index)
{
    // Builds a shot from file id, day, time in seconds, line, point and index; every other field
    // keeps the value source_struct gives it.
    source_struct s;
    s.file_id = fileId;
    s.day = day;
    s.time = time;
    s.linenum = line;
    s.num = point;
    s.sps_index = index;
    return s;
}

class DuplicateTest : public SourceImportTest {
protected:
    void SetUp() override
    {
        // Warning lines print the name found for a file id in UsedFileList: id 7 shows as "a.S" in
        // the expected text.
        file_attributes_struct file;
        file.id = 7;
        file.path = (dir / "a.S").string();
        state.UsedFileList = {file};
    }
    // Chooses the matching mode: by time, by ID (line, point, index) or by both;
    // CheckDuplicateSources reads these two flags.
    void Mode(bool time, bool id)
    {
        context.Pages.SourceMatchingTime = time;
        context.Pages.SourceMatchingID = id;
    }
};

TEST_F(DuplicateTest, TimeModeLinesAndBox)
{
    Mode(true, false);
    // The first and third shots share file, day 10 and time 3600 but differ in point; the day-9
    // shot of file 9 has no match.
    state.Sources = {Source(7, 10, 3600, 5, 2, 1), Source(9, 9, 50, 1, 1, 1), Source(7, 10, 3600, 5, 1, 1)};
    CheckDuplicateSources(context, warnings);
    // One heading line, then one line for each shot of the single pair.
    ASSERT_EQ(warnings.size(), 3u);
    // 21 leading blanks match the length of "Duplicate shot time: ", and "File" plus 36 blanks
    // spans the 40-wide file column.
    EXPECT_EQ(warnings[0], std::string(21, ' ') + "File" + std::string(36, ' ') + " Day     Time        S Line      S Num S index");
    // File column 40 wide ("a.S" + 37 blanks); the time prints as hh:mm:ss, line and point with
    // two decimals, then the index.
    EXPECT_EQ(warnings[1], "Duplicate shot time: a.S" + std::string(37, ' ') + "  10 01:00:00          5.00       2.00 1 ");
    EXPECT_EQ(warnings[2], "Duplicate shot time: a.S" + std::string(37, ' ') + "  10 01:00:00          5.00       1.00 1 ");
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Warning);
    EXPECT_EQ(messages.Messages()[0].text,
              "There are duplicate source times - check warning log.\n\nEither set source matching to ID or remove some "
              "data files or source files which may contain duplicate shot/pinger times");
    // Nothing removed; sorted by time.
    ASSERT_EQ(state.Sources.size(), 3u);
    // Sorted by time, the day-9 shot comes first.
    EXPECT_EQ(state.Sources[0].day, 9);
}

// A shot read without a time of day is listed as such among duplicate points.
TEST_F(DuplicateTest, APointWithoutATimeOfDayIsListedWithoutOne)
{
    Mode(false, true);
    // Line, point and index are equal; only the time differs, and ID matching ignores time.
    state.Sources = {Source(7, 10, Utils::NoTimeOfDay, 5, 2, 1), Source(7, 10, 3600, 5, 2, 1)};
    CheckDuplicateSources(context, warnings);
    ASSERT_EQ(warnings.size(), 3u);
    // The missing time prints as " no time", which fills the same 8 characters as "01:00:00".
    EXPECT_EQ(warnings[1], "Duplicate shot point: a.S" + std::string(37, ' ') + "  10  no time          5.00       2.00 1 ");
    EXPECT_EQ(warnings[2], "Duplicate shot point: a.S" + std::string(37, ' ') + "  10 01:00:00          5.00       2.00 1 ");
}

TEST_F(DuplicateTest, ThreeEqualSourcesGiveThreePairs)
{
    Mode(true, false);
    // Same file, day and time with points 1, 2 and 3: every pair is reported, giving 3 pairs × 2
    // lines + 1 heading = 7.
    state.Sources = {Source(7, 1, 10, 1, 1, 1), Source(7, 1, 10, 1, 2, 1), Source(7, 1, 10, 1, 3, 1)};
    CheckDuplicateSources(context, warnings);
    ASSERT_EQ(warnings.size(), 7u);
    // The pairs (1,2), (1,3) and (2,3), each listed as its two shots.
    const std::vector<char> points{'1', '2', '1', '3', '2', '3'};
    // A line ends "2.00 1 ", so counting 7 characters back from the end lands on the point's
    // whole-number digit.
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(warnings[i + 1][warnings[i + 1].size() - 7], points[i]) << warnings[i + 1];
}

TEST_F(DuplicateTest, PointAndBothModes)
{
    // lines is the expected warning count (0 when nothing matches), prefix the start of each shot
    // line, headingBlanks where "File" starts in the heading.
    struct Case {
        bool time, id;
        std::vector<source_struct> sources;
        std::size_t lines;
        std::string prefix;
        int headingBlanks;
    };
    // The other cases: ID mode with different indexes finds nothing, both modes need time and
    // point equal, fully equal shots get the time/ID prefix, and with no mode nothing is checked.
    const std::vector<Case> cases{
        // Equal points with another index between them are still found.
        {false, true, {Source(7, 1, 1, 5, 5, 1), Source(7, 2, 2, 5, 5, 2), Source(7, 3, 3, 5, 5, 1)}, 3,
         "Duplicate shot point: ", 22},
        {false, true, {Source(7, 1, 1, 5, 5, 1), Source(7, 1, 1, 5, 5, 2)}, 0, "", 0},
        {true, true, {Source(7, 1, 1, 5, 5, 1), Source(7, 1, 1, 5, 6, 1)}, 0, "", 0},
        {true, true, {Source(7, 1, 1, 5, 5, 1), Source(7, 1, 1, 5, 5, 1)}, 3, "Duplicate shot time/ID: ", 24},
        {false, false, {Source(7, 1, 1, 5, 5, 1), Source(7, 1, 1, 5, 5, 1)}, 0, "", 0},
    };
    for (const Case& c : cases) {
        warnings.clear();
        Mode(c.time, c.id);
        state.Sources = c.sources;
        CheckDuplicateSources(context, warnings);
        ASSERT_EQ(warnings.size(), c.lines) << c.time << c.id;
        if (c.lines == 0)
            continue;
        // The heading's blank count equals the prefix length: 22 for point, 24 for time/ID.
        EXPECT_EQ(warnings[0].find("File"), static_cast<std::size_t>(c.headingBlanks));
        EXPECT_EQ(warnings[1].rfind(c.prefix, 0), 0u) << warnings[1];
    }
    // The point mode leaves the list in line, point and index order.
    Mode(false, true);
    state.Sources = {Source(7, 1, 1, 5, 5, 2), Source(7, 1, 1, 5, 5, 1), Source(7, 1, 1, 4, 9, 1)};
    CheckDuplicateSources(context, warnings);
    EXPECT_EQ(state.Sources[0].linenum, 4);
    EXPECT_EQ(state.Sources[1].sps_index, 1);
    EXPECT_EQ(state.Sources[2].sps_index, 2);
    // These two texts come from the loop's first and fourth cases; the final call finds no equal
    // shots and adds none.
    const auto texts = messages.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].rfind("There are duplicate source points.\n\n", 0), 0u);
    EXPECT_EQ(texts[1], "There are duplicate sources - check warning log.\n\nRemove some data files.");
}

TEST(SourceOrders, TimePointOrder)
{
    source_struct a = Source(0, 1, 10, 5, 5, 1);
    source_struct b = a;
    // Equal shots are not less than each other.
    EXPECT_FALSE(SourceTimePointLess(a, b));
    b.sps_index = 2;
    // With everything else equal, the index decides.
    EXPECT_TRUE(SourceTimePointLess(a, b));
    b = a;
    b.day = 0;
    b.linenum = 9;
    EXPECT_TRUE(SourceTimePointLess(b, a));
    EXPECT_TRUE(SourceTimeLess(b, a));
}

}  // namespace

namespace {

class RealSourceFiles : public ImportTest::ProjectFixture {};

TEST_F(RealSourceFiles, SpsOfBothRevisionsAndP190)
{
    TESSOR_REQUIRE_TESTDATA();
    // Revision 1.0 with only H26 headers cannot be detected: asked once; 2.1 has its H00.
    context.Pages.SFolder = (TestSupport::TestDataDir() / "sps").string();
    context.Pages.SDstList = {"Line_001.SPS", "l2sall.txt"};
    context.Pages.SourceMatchingTime = false;
    host.revisionAnswer = 1;
    Compare();
    ASSERT_TRUE(ReadSourceFiles(context, false, false, warnings));
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(std::filesystem::path(host.asked[0]).filename(), "Line_001.SPS");
    // 251 shots from one file and 140 from the other.
    EXPECT_EQ(state.Sources.size(), 251u + 140u);

    context.Pages.SFolder = (TestSupport::TestDataDir() / "p190").string();
    context.Pages.SDstList = {"MGL1407MCS15.TEST.p190"};
    context.Pages.SFormatSPS = false;
    context.Pages.SourceMatchingTime = true;
    parms.P1_Id = {'S', '1', '1', 0};
    Compare();
    ASSERT_TRUE(ReadSourceFiles(context, false, false, warnings));
    // The SPS files are no longer used: their sources went with their rows.
    ASSERT_EQ(state.Sources.size(), 52u);
    // After time sorting, the first shot is on day 253.
    EXPECT_EQ(state.Sources.front().day, 253);
    // With time matching on, the list is left in SourceTimeLess order.
    EXPECT_TRUE(std::is_sorted(state.Sources.begin(), state.Sources.end(), SourceTimeLess));
    DBManager manager(parms);
    std::vector<source_struct> stored;
    manager.ReadSources(stored);
    EXPECT_EQ(stored.size(), 52u);
}

}  // namespace

TEST_F(DuplicateTest, ObservationsInMemoryFollowTheirShotsWhenTheListIsSorted)
{
    Mode(false, true);
    state.Sources = {Source(7, 1, 10, 5, 2, 1), Source(7, 1, 20, 5, 1, 1), Source(7, 1, 30, 4, 9, 1)};
    receiver_struct transponder;
    FB_struct fb;
    fb.type = 'T';
    fb.s_idx = 0;  // line 5 point 2 before the sort
    // The names are given as text in the same form the warnings print.
    fb.s_line_name = "5.00";
    fb.s_id_name = "2.00";
    fb.s_index_name = "1";
    fb.day = 1;
    fb.time = 10;
    transponder.fbs = {fb};
    state.Transponders = {transponder};

    CheckDuplicateSources(context, warnings);
    // After the sort, s_idx must point at the same shot in its new position.
    const std::int32_t at = state.Transponders[0].fbs[0].s_idx;
    ASSERT_GE(at, 0);
    EXPECT_EQ(state.Sources[static_cast<std::size_t>(at)].linenum, 5);
    EXPECT_EQ(state.Sources[static_cast<std::size_t>(at)].num, 2);
}

namespace {

using namespace ImportTest;

// A source file that fails is judged on its own before anything of it is put in place: a
// copy that stopped inside a record, a file rewritten to its header only, emptied,
// overwritten with garbage or whose header gives a unit that cannot be used keeps the
// sources it gave, is named, and is not counted as read; another file read in the same
// pass takes its new sources. In each reader.
struct FailedFileCase {
    const char* name;
    // The failed copy of a file that held text.
    std::function<std::string(const std::string& text, const std::string& header)> damage;
    bool sps = true;  // the damage applies to SPS files only
};

// Lets gtest print a case by its name in test output.
void PrintTo(const FailedFileCase& c, std::ostream* os) { *os << c.name; }

// Each byte is the low 8 bits of a 32-bit xorshift step (shifts 13, 17, 5) from a fixed seed, so
// every run writes the same bytes, NULs included.
std::string Garbage(std::size_t size)
{
    std::string noise(size, '\0');
    std::uint32_t x = 2463534242u;
    for (char& c : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xFF);
    }
    return noise;
}

class FailedSourceFile : public ProjectFixture, public ::testing::WithParamInterface<FailedFileCase> {
protected:
    // p190 chooses P1/90 over SPS; revision chooses the SPS record builder and is also the answer
    // given when the host asks.
    struct Reader {
        const char* name;
        bool p190;
        int revision;  // of the SPS files
    };

    // Two source files of the reader, two shots each, read and recorded.
    void WriteProject(const Reader& reader)
    {
        context.Pages.SFormatSPS = !reader.p190;
        context.Pages.SDstList = {"a.src", "b.src"};
        parms.P1_Id = {'S', '1', '1', ' '};
        host.revisionAnswer = reader.revision;
        // The same header goes in front of both files: P1/90 gets an H0100 line, SPS 2.1 its
        // detectable header, SPS 1.0 only an H26 line.
        header = reader.p190 ? "H0100 Survey header\r\n" : (reader.revision == 2 ? Sps21Header : "H26 Header\r\n");
        WriteFile(dir / "src" / "a.src", Text(reader, "1001", "100", "010000", "010010"));
        WriteFile(dir / "src" / "b.src", Text(reader, "2002", "100", "020000", "020010"));
        Compare();
        ASSERT_TRUE(ReadSourceFiles(context, false, false, warnings));
        RecordRead(0);
        ASSERT_EQ(state.Sources.size(), 4u);
    }

    std::string Text(const Reader& reader, const std::string& line, const std::string& day, const std::string& t1,
                     const std::string& t2)
    {
        std::vector<Record> records;
        const std::string point = line == "1001" ? "10" : "20";
        for (const std::string& t : {t1, t2}) {
            const std::string p = point + (t == t1 ? "1" : "2");
            records.push_back(reader.p190         ? P190Source(p, day, t)
                              : reader.revision == 2 ? SpsSource21(line, p, '1', day, t)
                                                     : SpsSource10(line, p, '1', day, t));
        }
        return Lines(records, header);
    }

    void Touch(const std::string& name)
    {
        const fs::path path = dir / "src" / name;
        // A later write time makes the next Compare() see the file as changed.
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(10));
    }

    // Sorted text keys of file id, point, day, time and E make two lists comparable whatever order
    // they are in.
    std::vector<std::string> SourceTexts(const std::vector<source_struct>& sources)
    {
        std::vector<std::string> texts;
        for (const source_struct& s : sources)
            texts.push_back(std::to_string(s.file_id) + " " + std::to_string(s.num) + " " + std::to_string(s.day) +
                            " " + std::to_string(s.time) + " " + std::to_string(s.E));
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    std::vector<source_struct> Stored()
    {
        DBManager manager(parms);
        std::vector<source_struct> sources;
        manager.ReadSources(sources);
        return sources;
    }

    // Set by WriteProject and used by Text and by the damage functions.
    std::string header;
};

TEST_P(FailedSourceFile, KeepsItsSourcesAndIsReadAgain)
{
    const FailedFileCase& c = GetParam();
    for (const Reader& reader : {Reader{"SPS 2.1", false, 2}, Reader{"SPS 1.0", false, 1}, Reader{"P1/90", true, 2}}) {
        // Damage that only applies to SPS files skips the P1/90 reader.
        if (reader.p190 && c.sps)
            continue;
        SCOPED_TRACE(reader.name);
        // Each reader starts from an empty state and an empty database folder.
        state = ImportState{};
        fs::remove_all(dir / "db");
        // The revision asked of an emptied file is not the next reader's.
        settings.SetFormatList({});
        WriteProject(reader);
        // Stays -1 if b.src is not among the used files; the size check below then fails.
        std::int32_t bId = -1;
        for (const file_attributes_struct& f : state.UsedFileList)
            if (fs::path(f.path).filename() == "b.src")
                bId = f.id;
        const auto ofB = [&](const std::vector<source_struct>& sources) {
            std::vector<source_struct> of;
            std::copy_if(sources.begin(), sources.end(), std::back_inserter(of),
                         [&](const source_struct& s) { return s.file_id == bId; });
            return SourceTexts(of);
        };
        const std::vector<std::string> bBefore = ofB(state.Sources);
        ASSERT_EQ(bBefore.size(), 2u);

        // b fails; a changes shot times on purpose and is taken.
        const fs::path b = dir / "src" / "b.src";
        // b.src is damaged, and a.src is rewritten on day 101 so its new shots can be told from
        // the old ones.
        WriteFile(b, c.damage(Text(reader, "2002", "100", "020000", "020010"), header));
        Touch("b.src");
        WriteFile(dir / "src" / "a.src", Text(reader, "1001", "101", "010000", "010010"));
        Touch("a.src");
        Compare();
        bool stored = false;
        std::vector<std::int32_t> failed;
        // The two extra outputs report whether the database was written and the ids of the files
        // that failed.
        ASSERT_TRUE(ReadSourceFiles(context, false, false, warnings, &stored, &failed));
        EXPECT_TRUE(stored);
        EXPECT_EQ(failed, std::vector<std::int32_t>{bId});

        EXPECT_EQ(ofB(state.Sources), bBefore) << "the failed file's shots are kept";
        std::size_t fromA = 0;
        for (const source_struct& s : state.Sources)
            if (s.file_id != bId) {
                EXPECT_EQ(s.day, 101);
                ++fromA;
            }
        EXPECT_EQ(fromA, 2u);
        // What is in memory and what is stored agree.
        EXPECT_EQ(SourceTexts(Stored()), SourceTexts(state.Sources));
        std::string all;
        for (const std::string& w : warnings)
            all += w + "\n";
        EXPECT_NE(all.find(b.string()), std::string::npos) << all;
        EXPECT_NE(all.find("the sources it gave before"), std::string::npos) << all;

        // Both failed: nothing changes, nothing is written.
        WriteFile(dir / "src" / "a.src", c.damage(Text(reader, "1001", "101", "010000", "010010"), header));
        Touch("a.src");
        Touch("b.src");
        const std::vector<std::string> held = SourceTexts(state.Sources);
        Compare();
        failed.clear();
        // With no file read successfully the pass returns false and nothing is written.
        EXPECT_FALSE(ReadSourceFiles(context, false, false, warnings, &stored, &failed));
        EXPECT_EQ(failed.size(), 2u);
        EXPECT_EQ(SourceTexts(state.Sources), held);
        EXPECT_EQ(SourceTexts(Stored()), held);
    }
}

// The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FailedSourceFile,
    ::testing::Values(
        FailedFileCase{"CutInsideItsLastRecord",
                       [](const std::string& text, const std::string&) { return text.substr(0, text.size() - 30); },
                       false},
        // A copy that stopped and kept the file's size: the rest is NUL bytes.
        FailedFileCase{"CutAndPaddedWithNulBytes",
                       [](const std::string& text, const std::string&) {
                           // The byte count stays the same: 30 characters cut and 30 NULs added.
                           return text.substr(0, text.size() - 30) + std::string(30, '\0');
                       },
                       false},
        FailedFileCase{"PaddedWithNulBytesAfterALineEnd",
                       [](const std::string& text, const std::string&) {
                           // Searching from size − 2 skips the final line end, so end falls just
                           // after the previous newline and the whole last record turns into NULs.
                           const std::size_t end = text.rfind('\n', text.size() - 2) + 1;
                           return text.substr(0, end) + std::string(text.size() - end, '\0');
                       },
                       false},
        FailedFileCase{"HeaderOnly", [](const std::string&, const std::string& header) { return header; }, false},
        FailedFileCase{"Emptied", [](const std::string&, const std::string&) { return std::string(); }, false},
        FailedFileCase{"Garbage", [](const std::string&, const std::string&) { return Garbage(64 * 1024); }, false},
        FailedFileCase{"UnitThatCannotBeUsed",
                       [](const std::string& text, const std::string& header) {
                           // An H201 factor of 0 is inserted between the header and the records;
                           // sps keeps its default, so only the SPS readers are tried.
                           return header + "H201Factor to metre             0\r\n" + text.substr(header.size());
                       }},
        FailedFileCase{"BlankFactorUnderCentimetreGridUnits",
                       [](const std::string& text, const std::string& header) {
                           // Grid units in centimetres with an empty factor line.
                           return header + "H20 Description of grid units   Centimetres\r\nH201Factor to metre\r\n" +
                                  text.substr(header.size());
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

/*
 * Tests ReadMultiObservationFile, which reads a text file of transponder records under a data
 * format string and gathers each record's observations into one receiver per transponder and file,
 * tying each observation to a shot in the context's sources. The fixture adds each file to a
 * Context and reads it with the project's last format. The cases cover the Trackpoint presets and
 * a user-defined fixed-width format. They check how shots are matched, which records are skipped
 * and reported with their line, when a format is refused or yields nothing, and which read flags
 * and source marks a read leaves.
 */
#include "import/Multiobsfile.h"

#include <gtest/gtest.h>

#include "Obsreaderfixture.h"
#include "framework/utils/Definitions.h"
#include "import/Obsreadersupport.h"

using namespace ObsReaderTest;

namespace {

class MultiObservationFile : public ::testing::Test {
protected:
    // Each call adds another file to the same Context, so a second Read in one test sees the
    // receivers and messages the first left.
    bool Read(const std::string& text, const fbformat_struct& format, const std::string& name = "usbl.txt")
    {
        const file_attributes_struct file = f.AddFile(name, text, format);
        return ReadMultiObservationFile(f.context, file, f.project.Fb_Formats.back());
    }

    // The Trackpoint presets: delimited by blanks, runs of blanks merged.
    static fbformat_struct Trackpoint(int preset, const std::string& text) { return Format(preset, text, 1, " ", true); }

    Context f;
};

// One Trackpoint record and what reading it must give; gyro is the gyro every observation must
// carry, in radians.
struct PresetCase {
    int preset;
    const char* format;
    const char* record;
    std::vector<std::pair<char, double>> observations;  // type and value, in order
    double gyro;
};

TEST_F(MultiObservationFile, TrackpointPresets)
{
    // Preset 2 reads a range only; preset 3 adds a bearing written in degrees, so 90 reads as
    // pi/2; preset 4 reads X and Y, and its gyro field of 90 reaches every observation as pi/2.
    // The read succeeds whatever the fields marked # hold.
    const std::vector<PresetCase> cases = {
        {2, "rh##L", "12 09:21:33 x y 150.25", {{'L', 150.25}}, 0.0},
        {3, "rh#BL", "12   09:21:33 x 90 150.25", {{'L', 150.25}, {'B', pi / 2}}, 0.0},
        {4, "rh###XY#g", "12 09:21:33 a b c 3.5 -4.5 z 90", {{'X', 3.5}, {'Y', -4.5}}, pi / 2},
    };
    for (const PresetCase& c : cases) {
        SCOPED_TRACE(c.format);
        // A fresh Context per case, so no receiver, flag or message carries over from one preset
        // to the next.
        Context fresh;
        // A shot of day 100 at second 33000 and one of day 0 at 33693, which is 09:21:33 (9*3600 +
        // 21*60 + 33). Sorting by day puts the day-0 shot, with id 5, at index 0.
        fresh.sources = {Shot(1001, 1001, 100, 33000), Shot(1001, 5, 0, 33693, 10, 20)};
        std::sort(fresh.sources.begin(), fresh.sources.end(), [](auto& a, auto& b) { return a.day < b.day; });
        // Cleared so that the checks below show only what this read marked.
        for (source_struct& s : fresh.sources) s.has_obs = s.use = false;
        const file_attributes_struct file = fresh.AddFile("tp.txt", std::string(c.record) + "\n", Trackpoint(c.preset, c.format));
        ASSERT_TRUE(ReadMultiObservationFile(fresh.context, file, fresh.project.Fb_Formats.back()));

        EXPECT_TRUE(fresh.BoxTexts().empty());
        ASSERT_EQ(fresh.transponders.size(), 1u);
        const receiver_struct& t = fresh.transponders[0];
        // No day in the record: the key's day is 0, so only the shot of day 0 matches.
        EXPECT_EQ(t.linenum, receiver_struct().linenum);
        EXPECT_EQ(t.num, 12);
        EXPECT_EQ(t.sps_index, 1);
        EXPECT_EQ(t.file_id, file.id);
        ASSERT_EQ(t.fbs.size(), c.observations.size());
        EXPECT_EQ(t.compute.num_obs, static_cast<int>(c.observations.size()));
        const std::size_t shot = 0;  // day 0 sorts first
        EXPECT_TRUE(fresh.sources[shot].has_obs);
        EXPECT_TRUE(fresh.sources[shot].use);
        EXPECT_FALSE(fresh.sources[1].use);
        for (std::size_t i = 0; i < t.fbs.size(); ++i) {
            const FB_struct& fb = t.fbs[i];
            // Kinds come in the order H, L, B, X, Y, Z whatever the format's order.
            const auto& expected = c.observations[i];
            EXPECT_EQ(fb.type, expected.first);
            EXPECT_DOUBLE_EQ(fb.observed, expected.second);
            EXPECT_DOUBLE_EQ(fb.gyro, c.gyro);
            EXPECT_EQ(fb.s_idx, 0);
            EXPECT_EQ(fb.s_line_name, "1001.00");
            EXPECT_EQ(fb.s_id_name, "5.00");
            EXPECT_EQ(ObservationName(fb), "");
            EXPECT_EQ(fb.status, ObservationStatus::NotUsed);
            EXPECT_EQ(fb.Tnum, 12);
            EXPECT_EQ(fb.Tindex, 1);
            EXPECT_EQ(fb.time, 33693);
            EXPECT_EQ(fb.file_id, file.id);
        }
        EXPECT_TRUE(fresh.context.parms.ranges_read);
        EXPECT_EQ(fresh.context.parms.bearings_read, c.preset == 3);
        EXPECT_FALSE(fresh.context.parms.picks_read);
        EXPECT_EQ(t.offset, 12);  // offsets fall back to point numbers after every file
    }
}

TEST_F(MultiObservationFile, UserDefinedFixedWidthMatchedByTimeAndPointWithIndexOne)
{
    f.context.parms.source_matching = 2;
    f.sources = {Shot(1001, 1001, 100, 33693, 0, 0, 1), Shot(1001, 1002, 100, 33693, 0, 0, 2)};
    ASSERT_TRUE(Read("ddd hhhhhhhh SSSS ssss RRRR rrrr LLLLLL ZZZZZ\n"
                     "100 09:21:33 1001 1001 1234 0101 150.25 -30.5\n"
                     "100 09:21:33 1001 1002 1234 0102 150.25 -30.5\n",
                     Format(1, "ddd hhhhhhhh SSSS ssss RRRR rrrr LLLLLL ZZZZZ", 0, "", false, 1)));
    ASSERT_EQ(f.transponders.size(), 1u);  // the index-2 shot is not found
    const receiver_struct& t = f.transponders[0];
    EXPECT_EQ(t.linenum, 1234);
    EXPECT_EQ(t.num, 101);
    ASSERT_EQ(t.fbs.size(), 2u);
    EXPECT_EQ(t.fbs[0].type, 'L');
    // The Z value of the record is also kept as the depth of its L observation.
    EXPECT_EQ(t.fbs[0].depth, -30.5);
    EXPECT_EQ(t.fbs[1].type, 'Z');
    EXPECT_EQ(t.fbs[1].observed, -30.5);
    // The record of the index-2 shot is counted, with its line.
    ASSERT_EQ(f.context.parms.messages.size(), 2u);
    EXPECT_EQ(f.context.parms.messages[1].rfind("usbl.txt line 3: no shot matches the record; 1 record", 0), 0u)
        << f.context.parms.messages[1];
}

TEST_F(MultiObservationFile, ObrlPresetIsRefused)
{
    // Preset 5 is refused outright: the read fails, leaves no receiver and writes one message
    // naming the file and the format.
    EXPECT_FALSE(Read("12 09:21:33 x y 150.25\n", Trackpoint(5, " ")));
    EXPECT_TRUE(f.transponders.empty());
    ASSERT_EQ(f.context.parms.messages.size(), 1u);
    EXPECT_EQ(f.context.parms.messages[0].rfind("usbl.txt: data format 1 (\" \") cannot be used", 0), 0u);
}

TEST_F(MultiObservationFile, FormatWithoutKindsReadsNothing)
{
    // rhx holds no observation kind, so the read shows a box text and fails instead of making
    // empty receivers.
    EXPECT_FALSE(Read("12 09:21:33 150.25\n", Trackpoint(1, "rhx")));
    const auto texts = f.BoxTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], NoValidDataFieldsText);
    EXPECT_TRUE(f.transponders.empty());
}

TEST_F(MultiObservationFile, TransponderRecordsPerFileAndSkippedLines)
{
    f.sources = {Shot(1001, 1, 0, 33693), Shot(1001, 2, 0, 33703)};
    const fbformat_struct format = Trackpoint(2, "rh##L");
    ASSERT_TRUE(Read("12 09:21:33 x y 150.25\n\n\n12 09:21:43 x y 151\n12 09:21:43 x y nine\n12 10:00:00 x y 1\n", format));
    ASSERT_EQ(f.transponders.size(), 1u);
    EXPECT_EQ(f.transponders[0].fbs.size(), 2u);
    EXPECT_EQ(f.transponders[0].compute.num_obs, 2);
    EXPECT_EQ(f.transponders[0].fbs[1].s_idx, 1);
    ASSERT_EQ(f.context.parms.messages.size(), 3u);
    EXPECT_EQ(f.context.parms.messages[1].rfind("usbl.txt line 5: ", 0), 0u) << f.context.parms.messages[1];
    EXPECT_EQ(f.context.parms.messages[2], "usbl.txt line 6: no shot matches the record; 1 record of the file "
                                           "matched no shot and was skipped");

    // The same transponder in the next file is a record of its own.
    ASSERT_TRUE(Read("12 09:21:33 x y 150.25\n", format, "next.txt"));
    ASSERT_EQ(f.transponders.size(), 2u);
    EXPECT_EQ(f.transponders[0].num, 12);
    EXPECT_EQ(f.transponders[1].num, 12);
    EXPECT_EQ(f.transponders[1].file_id, f.files[1].id);
}

TEST_F(MultiObservationFile, EachTransponderTakesItsRecordsFromOneRead)
{
    f.sources = {Shot(1001, 1, 0, 33693), Shot(1001, 2, 0, 33703)};
    std::string text;
    for (int i = 0; i < 21; ++i)
        text += std::to_string(12 + i % 2) + (i % 3 ? " 09:21:33" : " 09:21:43") + " x 90 150.25\n";
    ASSERT_TRUE(Read(text, Trackpoint(3, "rh#BL")));
    ASSERT_EQ(f.transponders.size(), 2u);
    for (const receiver_struct& t : f.transponders) {
        SCOPED_TRACE(t.num);
        EXPECT_EQ(t.fbs.size(), t.num == 12 ? 22u : 20u);  // a bearing and a range per record
    }
}

TEST_F(MultiObservationFile, OwnSourcePositionsNeedNoSources)
{
    // E and N give the source position in the record itself, so no shot is looked up and the empty
    // list of sources does not stop the read.
    ASSERT_TRUE(Read("12 09:21:33 500.5 600.5 150.25\n", Trackpoint(1, "rhENL")));
    EXPECT_TRUE(f.BoxTexts().empty());
    ASSERT_EQ(f.transponders.size(), 1u);
    const FB_struct& fb = f.transponders[0].fbs[0];
    EXPECT_EQ(fb.s_idx, -1);
    EXPECT_TRUE(fb.has_position);
    EXPECT_EQ(fb.E, 500.5);
    EXPECT_EQ(fb.N, 600.5);
    EXPECT_TRUE(fb.s_line_name.empty());
}

TEST_F(MultiObservationFile, NoMatchingSources)
{
    // The only shot lies at second 1, far from 09:21:33, so no record matches and the read fails
    // with a box text.
    f.sources = {Shot(1001, 1, 0, 1)};
    EXPECT_FALSE(Read("12 09:21:33 x y 150.25\n", Trackpoint(2, "rh##L")));
    const auto texts = f.BoxTexts();
    ASSERT_EQ(texts.size(), 1u);
    // Named, as every import message names its file.
    EXPECT_EQ(texts[0], "No matching sources found in usbl.txt\n\nCheck that source line number parsing is correct and "
                  "data format string is correct");
}

TEST_F(MultiObservationFile, FormatWithoutTimeMatchesByLineAndPoint)
{
    f.sources = {Shot(1002, 1, 0, 1), Shot(1001, 8, 0, 2)};
    // Without a time field, the read switches to matching by line and point and reorders the
    // sources. The 1001/8 shot ends up first, which is what s_idx 0 names.
    ASSERT_TRUE(Read("1001 8 12 150.25\n", Trackpoint(1, "SsrL")));
    EXPECT_EQ(f.context.parms.source_matching, 1);
    EXPECT_EQ(f.sources[0].linenum, 1001);
    EXPECT_EQ(f.transponders[0].fbs[0].s_idx, 0);
}

}  // namespace

/*
 * Tests PlotAttributesManager, which loads and saves each plot's display attributes in a binary
 * file of keyed entries. The helpers build entries byte by byte, little-endian. Each entry has a
 * 64-byte zero-padded name, a scale-by word, four floats, a spare word, the counts n1 and n2, a
 * reserved word and another word, 104 bytes in all. These are followed by n1 selected-series
 * indices and n2 overlay indices. A plot's key is its name after the first space, so plots with
 * different prefixes share an entry. Load takes the plot count and series count, which bound the
 * indices it keeps and set the defaults. Save writes the window's keys together with the file's
 * other keys.
 */
#include "plot/Plotattributesmanager.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace {

// Writes the low byte first: 1 becomes 01 00 00 00, and -1 becomes four 0xFF bytes.
void PutInt(std::string& out, std::int32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> shift) & 0xFF));
}

// Copies the float's bit pattern into an integer so it is stored exactly, with no conversion of
// the value.
void PutFloat(std::string& out, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    PutInt(out, static_cast<std::int32_t>(v));
}

// One file entry; n1 and n2 as stored, whatever the lists hold.
std::string Entry(const std::string& name, std::int32_t scaleBy, float scaleMin, std::int32_t n1,
                  std::int32_t n2, const std::vector<std::int32_t>& values, std::int32_t reserved2 = -1)
{
    // Names are cut to 63 characters before padding to 64, so a zero byte always ends the stored
    // name; a 64-character key therefore cannot be written in full.
    std::string out = name.substr(0, 63);
    out.resize(64, '\0');
    PutInt(out, scaleBy);
    PutFloat(out, scaleMin);
    PutFloat(out, 5.0f);
    PutFloat(out, 6.0f);
    PutFloat(out, 7.0f);
    PutInt(out, 0);
    PutInt(out, n1);
    PutInt(out, n2);
    PutInt(out, reserved2);
    PutInt(out, 0);
    for (auto v : values)
        PutInt(out, v);
    return out;
}

// Plots and Overlays get one entry per name, so an index into PlotNames is valid for all three.
MultiplotData Window(const std::vector<std::string>& names)
{
    MultiplotData data;
    data.PlotNames = names;
    data.Plots.resize(names.size());
    data.Overlays.resize(names.size());
    return data;
}

// The key is what follows the first space, trimmed: "R7  Range 2 " gives "Range 2", and a name
// with no space gives an empty key.
TEST(PlotAttributes, PlotKey)
{
    EXPECT_EQ(PlotAttributesManager::PlotKey("R7 Easting"), "Easting");
    EXPECT_EQ(PlotAttributesManager::PlotKey("Easting"), "");
    EXPECT_EQ(PlotAttributesManager::PlotKey("R7  Range 2 "), "Range 2");
}

// With an empty path, Load reports false and every plot gets the defaults. ScaleBy equals the
// series count passed (3), and ReferenceSeries is reset to 0 even though it was 2. Saving to an
// empty path must create nothing in the directory.
TEST(PlotAttributes, EmptyPathGivesDefaultsAndSaveWritesNothing)
{
    TestSupport::TempDir dir;
    MultiplotData data = Window({"R1 A", "R2 B"});
    data.Plots[1].ReferenceSeries = 2;
    PlotAttributesManager m(&data);
    EXPECT_FALSE(m.Load("", 2, 3));
    for (const auto& plot : data.Plots) {
        EXPECT_EQ(plot.Attributes.ScaleBy, 3);
        EXPECT_EQ(plot.Attributes.ScaleMin, 0.0f);
        EXPECT_EQ(plot.Attributes.ScaleMax, 1000.0f);
        EXPECT_EQ(plot.Attributes.MeanRange, 10.0f);
        EXPECT_EQ(plot.Attributes.NominalRange, 10.0f);
        EXPECT_EQ(plot.Attributes.SelectedSeries, std::vector<std::int32_t>{0});
        EXPECT_EQ(plot.ReferenceSeries, 0);
    }
    m.Save("", 2);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(PlotAttributes, LoadFromBytes)
{
    TestSupport::TempDir dir;
    const auto path = (dir / "plots.att").string();
    const std::string longKey(64, 'k');
    std::string bytes;
    // n1 = 2 and n2 = 1 with values 0, 2, 1 mean selected series {0, 2} and overlay {1}; a later
    // entry for the same key replaces all of it.
    bytes += Entry("Easting", 1, 1.5f, 2, 1, {0, 2, 1});
    // An empty stored name is the key of a plot whose name has no space, here "Lonely".
    bytes += Entry("", 5, 2.5f, 1, 0, {1});
    bytes += Entry(longKey, 0, 3.5f, 1, 0, {1});
    // n1 = 12: ten values are taken, two skipped; n2 = 1 follows them.
    bytes += Entry("Twelve", 0, 0.0f, 12, 1, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 1});
    // Out-of-range and repeated indices.
    bytes += Entry("Range", 2, 0.0f, 3, 4, {0, 3, -1, 1, 1, 7, -2}, 42);
    // Both "R1 Easting" and "R2 Easting" share the key Easting, so both plots take this later
    // entry.
    bytes += Entry("Easting", 4, 4.5f, 1, 0, {2});  // a later duplicate wins
    TestSupport::WriteFile(path, bytes);

    MultiplotData data =
        Window({"R1 Easting", "R2 Easting", "Lonely", longKey.substr(0, 1) + " " + longKey, "R1 Twelve", "R1 Range"});
    TestSupport::ScopedRecordingMessageService boxes;
    PlotAttributesManager m(&data);
    // Six plots and three series: selected indices must be 0 to 2 and overlay indices 0 to 5.
    ASSERT_TRUE(m.Load(path, 6, 3));
    // A file that reads to its end raises no message box.
    EXPECT_TRUE(boxes.Messages().empty());

    for (int i : {0, 1}) {
        const auto& a = data.Plots[i].Attributes;
        EXPECT_EQ(a.ScaleBy, 4);
        EXPECT_EQ(a.ScaleMin, 4.5f);
        EXPECT_EQ(a.ScaleMax, 5.0f);
        EXPECT_EQ(a.MeanRange, 6.0f);
        EXPECT_EQ(a.NominalRange, 7.0f);
        EXPECT_EQ(a.SelectedSeries, std::vector<std::int32_t>{2});
        // The winning Easting entry has n2 = 0, so the window's overlay lists for these plots are
        // left empty.
        EXPECT_TRUE(data.Overlays[i].empty());
    }
    EXPECT_EQ(data.Plots[2].Attributes.ScaleBy, 5);  // the empty key
    EXPECT_EQ(data.Plots[2].Attributes.ScaleMin, 2.5f);
    EXPECT_EQ(data.Plots[3].Attributes.ScaleBy, 3);  // 64-character key: not found, defaults
    EXPECT_EQ(data.Plots[3].Attributes.ScaleMax, 1000.0f);

    const auto& twelve = data.Plots[4].Attributes;
    EXPECT_EQ(twelve.SelectedCount, 10);
    EXPECT_EQ(twelve.SelectedSeries.size(), 10u);
    EXPECT_EQ(twelve.OverlayPlots, std::vector<std::int32_t>{1});
    EXPECT_EQ(data.Overlays[4], std::vector<std::int32_t>{1});

    const auto& range = data.Plots[5].Attributes;
    // Selected 3 is not below the series count of 3 and -1 is negative, so only 0 survives. Among
    // the overlays, the second 1 is a repeat, 7 is not below the plot count of 6 and -2 is
    // negative, leaving {1}.
    EXPECT_EQ(range.SelectedSeries, std::vector<std::int32_t>{0});  // 3 and -1 dropped
    EXPECT_EQ(range.OverlayPlots, std::vector<std::int32_t>{1});    // repeat and 7 dropped
    EXPECT_EQ(data.Overlays[5], std::vector<std::int32_t>{1});
    // The reserved word is carried through as read.
    EXPECT_EQ(range.Reserved2, 42);
}

// Entry B is three bytes short of its last index. A is applied and B's plot keeps its defaults,
// with a single warning naming the file; Load still returns true.
TEST(PlotAttributes, TruncatedLastEntryIsDroppedWithOneWarning)
{
    TestSupport::TempDir dir;
    const auto path = (dir / "plots.att").string();
    std::string bytes = Entry("A", 1, 0.0f, 1, 0, {1});
    const std::string cut = Entry("B", 2, 0.0f, 2, 0, {1, 0});
    // Removing three bytes cuts into the last four-byte index, so the entry cannot be read in
    // full.
    bytes += cut.substr(0, cut.size() - 3);
    TestSupport::WriteFile(path, bytes);

    MultiplotData data = Window({"x A", "x B"});
    TestSupport::ScopedRecordingMessageService boxes;
    PlotAttributesManager m(&data);
    EXPECT_TRUE(m.Load(path, 2, 2));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].kind, App::MessageKind::Warning);
    EXPECT_NE(boxes.Messages()[0].text.find(path), std::string::npos);
    EXPECT_EQ(data.Plots[0].Attributes.ScaleBy, 1);
    EXPECT_EQ(data.Plots[1].Attributes.ScaleBy, 2);  // defaults ("Fit" of 2 series)
    EXPECT_EQ(data.Plots[1].Attributes.ScaleMax, 1000.0f);

    // A cut head too.
    TestSupport::WriteFile(path, Entry("A", 1, 0.0f, 0, 0, {}).substr(0, 50));
    // Fifty bytes end inside the 64-byte name, so even the entry head is incomplete; this adds a
    // second warning.
    EXPECT_TRUE(m.Load(path, 2, 2));
    EXPECT_EQ(boxes.Messages().size(), 2u);
}

// An empty file is read successfully and leaves every plot with the defaults; here ScaleBy becomes
// the series count, 4.
TEST(PlotAttributes, ZeroLengthFileReadsAsDefaults)
{
    TestSupport::TempDir dir;
    const auto path = (dir / "plots.att").string();
    TestSupport::WriteFile(path, "");
    MultiplotData data = Window({"x A"});
    PlotAttributesManager m(&data);
    EXPECT_TRUE(m.Load(path, 1, 4));
    EXPECT_EQ(data.Plots[0].Attributes.ScaleBy, 4);
}

// The file already holds Zulu and Alpha, and the window adds Mike and alpha. After saving, the
// entries come out in byte order, with upper case before lower, so "Alpha" and "alpha" stay
// separate keys. Reloading with other prefixes shows that each key's values survived.
TEST(PlotAttributes, SaveKeepsOtherKeysSortedAndRoundTrips)
{
    TestSupport::TempDir dir;
    const auto path = (dir / "plots.att").string();
    TestSupport::WriteFile(path, Entry("Zulu", 1, 0.0f, 1, 0, {0}) + Entry("Alpha", 2, 0.0f, 0, 0, {}));

    MultiplotData data = Window({"R1 Mike", "R2 Mike", "R1 alpha"});
    data.Plots[0].Attributes.ScaleBy = 7;
    // Both plots have the key Mike; the saved entry is that of plot 1, the later one.
    data.Plots[1].Attributes.ScaleBy = 8;  // same key, the later plot wins
    data.Plots[1].Attributes.SelectedSeries = {1, 0};
    data.Overlays[1] = {2, 0};
    data.Plots[2].Attributes.ScaleBy = 9;
    PlotAttributesManager(&data).Save(path, 3);

    const std::string bytes = TestSupport::ReadFile(path);
    std::vector<std::string> names;
    // Walks the saved file: a 104-byte head, then n1 + n2 four-byte indices read from offsets 88
    // and 92.
    for (std::size_t pos = 0; pos + 104 <= bytes.size();) {
        names.emplace_back(bytes.c_str() + pos);
        std::int32_t n1, n2;
        std::memcpy(&n1, bytes.data() + pos + 88, 4);
        std::memcpy(&n2, bytes.data() + pos + 92, 4);
        pos += 104 + 4 * static_cast<std::size_t>(n1 + n2);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Mike", "Zulu", "alpha"}));

    MultiplotData again = Window({"Q Mike", "Q Zulu", "Q alpha"});
    ASSERT_TRUE(PlotAttributesManager(&again).Load(path, 3, 2));
    EXPECT_EQ(again.Plots[0].Attributes.ScaleBy, 8);
    EXPECT_EQ(again.Plots[0].Attributes.SelectedSeries, (std::vector<std::int32_t>{1, 0}));
    // Overlay order is kept as stored, and with three plots both 2 and 0 are within range.
    EXPECT_EQ(again.Overlays[0], (std::vector<std::int32_t>{2, 0}));
    // Zulu was not in the window that saved, so its value of 1 is the one carried over from the
    // old file.
    EXPECT_EQ(again.Plots[1].Attributes.ScaleBy, 1);
    EXPECT_EQ(again.Plots[2].Attributes.ScaleBy, 9);
}

// A plain file stands where the target's folder should be, so the save cannot create its file and
// the blocker keeps its contents.
TEST(PlotAttributes, FailedSaveLeavesTheOldFile)
{
    TestSupport::TempDir dir;
    const auto blocker = dir / "notafolder";
    TestSupport::WriteFile(blocker, "keep");
    MultiplotData data = Window({"x A"});
    PlotAttributesManager(&data).Save((blocker / "plots.att").string(), 1);
    EXPECT_EQ(TestSupport::ReadFile(blocker), "keep");
}

}  // namespace

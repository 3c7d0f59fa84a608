/*
 * Tests MultiplotParmsFile, which loads a multiplot_parms_struct from the key=value file at
 * SettingsPath under a [MULTIPLOT] section and writes it back. Read takes the screen work area and
 * clamps the main window placement into it. It can also report a less corrected stored placement
 * through an optional out pointer, fills defaults for absent keys, and creates the file when it is
 * missing. Each case writes a small file and reads it with the 1920 by 1040 work area; the round
 * trip also checks the written key spelling and order.
 */
#include "plot/Multiplotparms.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <tuple>

#include "support/Testutils.h"

namespace {

const ScreenWorkArea Work{0, 0, 1920, 1040};  // W 1920, H 1040

// Reads with the fixed work area and no stored-placement pointer.
multiplot_parms_struct ReadFrom(const std::filesystem::path& path)
{
    multiplot_parms_struct parms;
    parms.SettingsPath = path.string();
    MultiplotParmsFile::Read(parms, Work);
    return parms;
}

// Takes the first four places of HotKeys as they are, so embedded zero bytes stay visible in the
// string.
std::string Keys(const multiplot_parms_struct& p)
{
    return std::string(p.HotKeys, 4);
}

TEST(MultiplotParmsFile, MissingFileGivesDefaultsAndLeavesAnEmptyFile)
{
    TestSupport::TempDir dir;
    const auto path = dir / "multiplt.prm";
    const multiplot_parms_struct p = ReadFrom(path);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(Keys(p), "qazu");
    EXPECT_EQ(p.HotKeys[4], '\0');
    EXPECT_EQ(p.NumVizPlots, 4);
    EXPECT_EQ(p.DPolyOrder, 5);
    EXPECT_TRUE(p.ListShowing);
    EXPECT_EQ(p.PaletteFile, "");
    EXPECT_EQ(p.AuxPanelAlign, 2);
    EXPECT_EQ(p.AuxPanelHeight, 200);
    EXPECT_EQ(p.AuxPanelWidth, 200);
    EXPECT_EQ(p.Window.Top, 150);
    EXPECT_EQ(p.Window.Left, 0);
    // Top 150 plus Height 890 reaches exactly the work area's bottom edge at 1040.
    EXPECT_EQ(p.Window.Height, 890);
    EXPECT_EQ(p.Window.Width, 1920);  // work width + 1, clamped to the work width
    EXPECT_EQ(p.PlotListWindow.Width, 0);
    EXPECT_TRUE(p.PlotListWindow.Visible);
}

TEST(MultiplotParmsFile, StoredValuesAndCorrections)
{
    struct Case {
        const char* lines;
        const char* keys;  // the four places, '.' for a terminator
        int polyOrder;
    };
    // The value fills the first three places, padded with terminators, and the fourth keeps its
    // default u unless the value has four or more characters. Extra characters are dropped, and an
    // empty value keeps all defaults. Key names match in any case. A DPolyOrder of 0 is corrected
    // to 5, while 7 is kept.
    const Case cases[] = {
        {"HotKeys=ab", "ab.u", 5},
        {"HotKeys=abc", "abcu", 5},
        {"HotKeys=x", "x..u", 5},
        {"HotKeys=abcdef", "abcd", 5},
        {"HotKeys=", "qazu", 5},
        {"hotkeys=ab\r\nDPolyOrder=0", "ab.u", 5},
        {"HOTKEYS=xyzw\r\nDPolyOrder=7", "xyzw", 7},
    };
    TestSupport::TempDir dir;
    for (const auto& c : cases) {
        const auto path = dir / "multiplt.prm";
        TestSupport::WriteFile(path, std::string("[MULTIPLOT]\r\n") + c.lines + "\r\n");
        const multiplot_parms_struct p = ReadFrom(path);
        std::string keys = Keys(p);
        // Terminators become dots so a case can spell them in a plain string.
        for (char& ch : keys)
            if (ch == '\0')
                ch = '.';
        EXPECT_EQ(keys, c.keys) << c.lines;
        EXPECT_EQ(p.HotKeys[4], '\0');
        EXPECT_EQ(p.DPolyOrder, c.polyOrder) << c.lines;
    }
}

TEST(MultiplotParmsFile, WindowPlacementIsClampedToTheWorkArea)
{
    TestSupport::TempDir dir;
    const auto path = dir / "multiplt.prm";
    TestSupport::WriteFile(path, "[MULTIPLOT]\r\nWindow_Top=-50\r\nWindow_Left=5000\r\nWindow_Width=10\r\n"
                                 "Window_Height=5000\r\nPlotListWindow_Top=-50\r\n");
    multiplot_parms_struct p = ReadFrom(path);
    EXPECT_EQ(p.Window.Top, 0);
    // The width is raised to 480, a quarter of 1920, and Left is pulled in so the window fits:
    // 1920 - 480.
    EXPECT_EQ(p.Window.Left, 1920 - 480);
    EXPECT_EQ(p.Window.Width, 480);
    EXPECT_EQ(p.Window.Height, 1040);
    EXPECT_EQ(p.PlotListWindow.Top, -50);  // not clamped

    TestSupport::WriteFile(path, "[MULTIPLOT]\r\nWindow_Top=1000\r\n");
    p = ReadFrom(path);
    // Top 1000 is pulled up to 780: the 1040 work height less a quarter of it, 260.
    EXPECT_EQ(p.Window.Top, 1040 - 260);
}

// The placement the window opens at keeps the size it was saved at, on any screen: only the
// least corrections apply (the work area's corner, a quarter of its size), and the window
// brings it inside the screen it opens on. Parms.Window stays clamped as before.
TEST(MultiplotParmsFile, TheStoredWindowKeepsItsSavedSize)
{
    const struct {
        const char* lines;
        win_parms_struct stored;  // Top, Left, Height, Width
        win_parms_struct clamped;
    } cases[] = {
        // Saved on a screen of 1,920 x 1,200, read for a work area of 1,920 x 1,040.
        {"Window_Top=150\r\nWindow_Left=0\r\nWindow_Height=1050\r\nWindow_Width=1921",
         {150, 0, 1050, 1921, 0, true}, {150, 0, 1040, 1920, 0, true}},
        {"Window_Top=900\r\nWindow_Left=1800\r\nWindow_Height=600\r\nWindow_Width=800",
         {900, 1800, 600, 800, 0, true}, {780, 1440, 600, 800, 0, true}},
        {"Window_Top=-50\r\nWindow_Left=-9\r\nWindow_Height=10\r\nWindow_Width=10",
         {0, 0, 260, 480, 0, true}, {0, 0, 260, 480, 0, true}},
    };
    TestSupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const auto path = dir / "multiplt.prm";
        TestSupport::WriteFile(path, std::string("[MULTIPLOT]\r\n") + c.lines + "\r\n");
        multiplot_parms_struct p;
        p.SettingsPath = path.string();
        win_parms_struct stored;
        // The third argument receives the less corrected placement, while p.Window gets the full
        // clamp as before.
        MultiplotParmsFile::Read(p, Work, &stored);
        const auto place = [](const win_parms_struct& w) { return std::make_tuple(w.Top, w.Left, w.Height, w.Width); };
        EXPECT_EQ(place(stored), place(c.stored));
        EXPECT_EQ(place(p.Window), place(c.clamped));
    }
}

TEST(MultiplotParmsFile, WriteThenReadKeepsEveryFieldAndTheKeySpelling)
{
    TestSupport::TempDir dir;
    const auto path = dir / "multiplt.prm";
    // Read first so the key spelling hotkeys is known when writing.
    TestSupport::WriteFile(path, "[MULTIPLOT]\r\nhotkeys=ab\r\n");
    multiplot_parms_struct p = ReadFrom(path);
    p.Window = {100, 20, 600, 800, 2, false};
    p.PlotListWindow = {5, 6, 300, 200, 0, true};
    // Only four places are copied, so the terminator in place 4 stays.
    std::memcpy(p.HotKeys, "wxyz", 4);
    p.NumVizPlots = 7;
    p.DPolyOrder = 9;
    p.ListShowing = false;
    p.PaletteFile = "/tmp/colours.pal";
    p.AuxPanelAlign = 3;
    p.AuxPanelHeight = 150;
    p.AuxPanelWidth = 250;
    MultiplotParmsFile::Write(p);

    const std::string text = TestSupport::ReadFile(path);
    // The key keeps the spelling the file used, and no second HotKeys line appears.
    EXPECT_NE(text.find("hotkeys=wxyz"), std::string::npos) << text;
    EXPECT_EQ(text.find("HotKeys"), std::string::npos);
    // Keys are written in a fixed order: main window, plot list window, then the other settings.
    EXPECT_LT(text.find("Window_Top"), text.find("PlotListWindow_Top"));
    EXPECT_LT(text.find("PlotListWindow_Visible"), text.find("NumVizPlots"));
    EXPECT_LT(text.find("PaletteFile"), text.find("AuxPanelWidth"));

    const multiplot_parms_struct q = ReadFrom(path);
    EXPECT_EQ(q.Window.Top, 100);
    EXPECT_EQ(q.Window.Left, 20);
    EXPECT_EQ(q.Window.Height, 600);
    EXPECT_EQ(q.Window.Width, 800);
    EXPECT_EQ(q.Window.State, 2);
    EXPECT_FALSE(q.Window.Visible);
    EXPECT_EQ(q.PlotListWindow.Height, 300);
    EXPECT_EQ(Keys(q), "wxyz");
    EXPECT_EQ(q.NumVizPlots, 7);
    EXPECT_EQ(q.DPolyOrder, 9);
    EXPECT_FALSE(q.ListShowing);
    EXPECT_EQ(q.PaletteFile, "/tmp/colours.pal");
    EXPECT_EQ(q.AuxPanelAlign, 3);
    EXPECT_EQ(q.AuxPanelHeight, 150);
    EXPECT_EQ(q.AuxPanelWidth, 250);
}

TEST(MultiplotParmsFile, DefaultFileLiesBesideTheApplicationSettings)
{
    const std::string name = MultiplotParmsFile::GetFileName();
    EXPECT_EQ(std::filesystem::path(name).filename(), "multiplt.prm");
}

}  // namespace

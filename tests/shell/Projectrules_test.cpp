/*
 * Checks the project rules that need no window: window placement kept on a 1920 by 1080 screen,
 * panel and map size thresholds, the paths derived from a project file, the choice after a
 * database read, the row for a used input file, and which files deleting a project removes. Each
 * test feeds fixed inputs and compares the results with expected values, mostly as tables walked
 * in a loop. Only the last two tests touch the disk, inside a TempDir.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "framework/app/Messageservice.h"
#include "shell/Projectrules.h"
#include "support/Testutils.h"

using namespace ProjectRules;
namespace fs = std::filesystem;

namespace {

// Fills only the four placement fields, in the argument order top, left, height, width; every
// other field keeps the struct's default.
win_parms_struct Placement(int top, int left, int height, int width)
{
    win_parms_struct p;
    p.Top = top;
    p.Left = left;
    p.Height = height;
    p.Width = width;
    return p;
}

// Writes one byte so the file exists with content; the temporary stream closes at the end of the
// statement.
void Touch(const fs::path& path)
{
    std::ofstream(path) << "x";
}

}  // namespace

TEST(ProjectRulesTest, PlacementKeptOnTheScreen)
{
    struct Case {
        win_parms_struct stored;
        int top, left, height, width;
    };
    // On the 1920 by 1080 screen: a top of -5 becomes 0 and a height of 50 grows to 100; a 5000 by
    // 5000 window shrinks to the screen size with left 0; a left of 1910 comes back to 1900 while
    // a width of 99 grows to 100.
    const Case cases[] = {
        {Placement(-5, 10, 50, 800), 0, 10, 100, 800},
        {Placement(2000, -3, 5000, 5000), 1060, 0, 1080, 1920},
        {Placement(100, 1910, 600, 99), 100, 1900, 600, 100},
    };
    for (const Case& c : cases) {
        const WindowBounds b = ClampPlacement(c.stored, 1920, 1080);
        EXPECT_EQ(b.top, c.top);
        EXPECT_EQ(b.left, c.left);
        EXPECT_EQ(b.height, c.height);
        EXPECT_EQ(b.width, c.width);
    }
}

TEST(ProjectRulesTest, PanelWidthsAndMapThresholds)
{
    // The boundaries mark an open range: 50 and 950 out of 1000 are refused, while 51 and 949 are
    // accepted.
    EXPECT_FALSE(TakesPanelWidth(40, 1000));
    EXPECT_FALSE(TakesPanelWidth(50, 1000));
    EXPECT_TRUE(TakesPanelWidth(51, 1000));
    EXPECT_TRUE(TakesPanelWidth(949, 1000));
    EXPECT_FALSE(TakesPanelWidth(950, 1000));

    EXPECT_EQ(SmaSizeOf(0, 0), 5);
    EXPECT_EQ(SmaSizeOf(1, 0), 10);
    EXPECT_EQ(SmaSizeOf(2, 51), 20);
    EXPECT_EQ(SmaSizeOf(2, 50), 50);
    EXPECT_EQ(SmaSizeOf(1, 1), 1);
}

TEST(ProjectRulesTest, NamesOfTheProjectFiles)
{
    EXPECT_EQ(ProjectNameOf("/w/Project/north.fbp"), "north");
    EXPECT_EQ(RmdPathOf("/w/Project/north.fbp"), "/w/Project/north.rmd");
    const ProjectPaths recent = RecentProjectPaths("/w", "north");
    EXPECT_EQ(fs::path(recent.projectPath), fs::path("/w") / "Project" / "north.fbp");
    EXPECT_EQ(fs::path(recent.rmdPath), fs::path("/w") / "Project" / "north.rmd");
    // A full path that is gone is still its own path, never another project of its name.
    EXPECT_EQ(RecentProjectPaths("/w", "/gone/north.fbp").projectPath, "/gone/north.fbp");
    EXPECT_EQ(RecentProjectPaths("/w", "/gone/north.fbp").rmdPath, "/gone/north.rmd");
    // The bare name north expands to the Project folder under /w and equals the path being added,
    // so it appears once, first; the empty entry is dropped.
    EXPECT_EQ(RecentListWith({"north", "/w/Project/south.fbp", ""}, "/w", "/w/Project/north.fbp"),
              (std::vector<std::string>{"/w/Project/north.fbp", "/w/Project/south.fbp"}));
    // The chosen extension, here .txt, is replaced by .fbp and .rmd.
    const ProjectPaths saved = SaveAsPaths("/w/Project/copy.txt");
    EXPECT_EQ(saved.projectPath, "/w/Project/copy.fbp");
    EXPECT_EQ(saved.rmdPath, "/w/Project/copy.rmd");
    EXPECT_EQ(ProjectStatusText("/w/Project/north.fbp"), "Project: north");
    EXPECT_EQ(ReplaceProjectQuestion("/w/a.fbp"), "Project file already exists:\n\n    /w/a.fbp\n\nReplace it?");
}

TEST(ProjectRulesTest, ChoiceAfterTheDatabaseRead)
{
    struct Case {
        bool ok;
        bool receiversRead;
        int answer;
        bool asks;
        DatabaseReadChoice choice;
    };
    // Only a failed read with receivers read asks, and of its answers only Yes reverts.
    const Case cases[] = {
        {true, true, 0, false, DatabaseReadChoice::Keep},
        {true, false, 0, false, DatabaseReadChoice::Keep},
        {false, false, 0, false, DatabaseReadChoice::ReadInputs},
        {false, true, App::IDYES, true, DatabaseReadChoice::Revert},
        {false, true, App::IDNO, true, DatabaseReadChoice::Keep},
        {false, true, App::IDCANCEL, true, DatabaseReadChoice::Keep},  // a dismissed box is No
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AsksToRevert(c.ok, c.receiversRead), c.asks);
        EXPECT_EQ(ChooseAfterDatabaseRead(c.ok, c.receiversRead, c.answer), c.choice);
    }
}

TEST(ProjectRulesTest, UsedRowOnlyForAnExistingFile)
{
    TestSupport::TempDir dir;
    std::ofstream(dir / "a.R") << "12345";
    // The row carries the name and extra text as given, and the size in bytes, five here.
    const std::optional<FileRow> row = UsedFileRow(dir.Path().string(), "a.R", "1");
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->name, "a.R");
    EXPECT_EQ(row->size, 5);
    EXPECT_EQ(row->extra, "1");
    EXPECT_GT(row->modified, 40000.0);
    EXPECT_FALSE(UsedFileRow(dir.Path().string(), "gone.R", "1").has_value());
}

TEST(ProjectRulesTest, DeleteLeavesTheRmdFileAndTheDatabase)
{
    TestSupport::TempDir dir;
    for (const char* name : {"a.fbp", "a.rmd", "a.rsf", "a.rps", "b.fbp"})
        Touch(dir / name);
    // An empty result means no removal failed; the .rmd of the same name and another project's
    // .fbp are kept.
    EXPECT_TRUE(DeleteProjectFiles((dir / "a.fbp").string()).empty());
    EXPECT_FALSE(fs::exists(dir / "a.fbp"));
    EXPECT_FALSE(fs::exists(dir / "a.rsf"));
    EXPECT_FALSE(fs::exists(dir / "a.rps"));
    EXPECT_TRUE(fs::exists(dir / "a.rmd"));
    EXPECT_TRUE(fs::exists(dir / "b.fbp"));

    // A name that is a folder cannot be deleted as a file: it is reported, the rest goes.
    fs::create_directories(dir / "c.cps" / "inside");
    Touch(dir / "c.fbp");
    const std::vector<std::string> failures = DeleteProjectFiles((dir / "c.fbp").string());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("c.cps"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "c.fbp"));
}

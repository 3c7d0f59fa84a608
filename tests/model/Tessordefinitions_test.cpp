/*
 * Pins the defaults and small helpers of the project's record types. These cover receivers,
 * observations (FB_struct), sources, file attributes, fail-reason bit sets, time differences
 * across day and year boundaries, observation naming and receiver renumbering. They also cover
 * observation-kind predicates and the project parameter set, with its reset, its matching against
 * stored compute and rejection sets, the choice of database folder and the resolution of relative
 * folders. Tests build structs directly, set a few fields and compare results. The folder test
 * first switches the current folder under a guard so that relative project paths have a known
 * base.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "framework/utils/Pathutils.h"
#include "model/Tessordefinitions.h"
#include "model/Tessorprojectmanager.h"
#include "support/Testutils.h"

namespace {

TEST(RecordDefaults, ReceiverObservationSourceAndRmd)
{
    receiver_struct r;
    EXPECT_EQ(r.idx, -1);
    EXPECT_EQ(r.id, -1);
    EXPECT_EQ(r.file_id, -1);
    EXPECT_EQ(r.linenum, -1.0);
    EXPECT_EQ(r.num, -1.0);
    EXPECT_EQ(r.sps_index, 0);
    // NullDoubleValue marks an offset that was never given, as distinct from a zero offset.
    EXPECT_EQ(r.offset, NullDoubleValue);
    EXPECT_EQ(r.rmd_status, RmdStatus::None);
    EXPECT_TRUE(r.failflags.Empty());
    EXPECT_TRUE(r.compute.solve);
    EXPECT_EQ(r.compute.extrelob, -1);
    EXPECT_EQ(r.sps_attributes.id, -1);
    EXPECT_EQ(r.rmd.version, 2);
    EXPECT_EQ(r.rmd.win_len, 10);
    EXPECT_EQ(r.rmd.win_inc, 1);
    EXPECT_EQ(r.rmd.status, RmdStatus::None);

    FB_struct fb;
    EXPECT_EQ(fb.type, ' ');
    EXPECT_EQ(fb.status, ObservationStatus::Default);
    // The Default status counts as in use, so a new observation takes part before any status is
    // set.
    EXPECT_TRUE(IsObservationInUse(fb));
    EXPECT_EQ(fb.idx, -1);
    EXPECT_EQ(fb.ndx, -1);
    EXPECT_EQ(fb.s_idx, -1);
    // An observation's file_id starts at 0, while a receiver's starts at -1.
    EXPECT_EQ(fb.file_id, 0);

    source_struct s;
    EXPECT_EQ(s.id, -1);
    EXPECT_EQ(s.sps_index, 1);
    EXPECT_TRUE(s.has_obs);
    EXPECT_TRUE(s.use);
    EXPECT_FALSE(s.active);

    file_attributes_struct f;
    EXPECT_EQ(f.id, 0);
    EXPECT_EQ(f.file_format, -1);

    fb_id_struct ref;
    EXPECT_EQ(ref.receiver, -1);
    EXPECT_EQ(ref.fb, -1);
}

TEST(FailReasonSet, BitsAreReasons)
{
    FailReasonSet set;
    // Bit i stands for reason i, so reasons 0 and 3 give 1 + 8 = 9.
    set.Include(0).Include(3);
    EXPECT_EQ(set.Bits(), 9);
    EXPECT_TRUE(set.Contains(3));
    EXPECT_FALSE(set.Contains(1));
    set.Include(99);  // out of range: ignored
    EXPECT_EQ(set.Bits(), 9);
    EXPECT_FALSE(set.Contains(-1));
    set.Exclude(0);
    // After 0 is excluded only bit 3 remains, which equals FromBits(8).
    EXPECT_EQ(FailReasonSet::FromBits(8), set);
}

TEST(SecondsBetween, Table)
{
    // On the same day the result is the signed difference b - a. When b's day comes earlier, it is
    // counted either as early next year or as a reversed pair. Next year: 366 then 1 in 2020 makes
    // day 1 into day 367, giving 86400 + 60 = 86460. Reversed pair: 200 then 1 gives a - b = 199
    // days. A year of 0 is treated as a leap year.
    struct Case {
        ObservationTime a, b;
        int year;
        double expected;
    } cases[] = {
        {{10, 3600.0}, {10, 1800.0}, 2021, -1800.0},
        {{11, 0.0}, {10, 86000.0}, 2021, 400.0},         // reversed pair: positive difference
        {{366, 0.0}, {1, 60.0}, 2020, 86460.0},          // leap year: 1 January is day 367
        {{366, 0.0}, {1, 60.0}, 0, 86460.0},             // year never set counts as leap
        {{365, 86000.0}, {1, 400.0}, 2021, 800.0},       // non-leap year end: one night
        {{365, 0.0}, {1, 0.0}, 2021, 86400.0},
        {{365, 0.0}, {1, 0.0}, 2020, 2 * 86400.0},       // day 366 lies between
        {{200, 0.0}, {1, 0.0}, 2021, 199 * 86400.0},     // far apart in one year: reversed
        {{10, 0.0}, {12, 10.0}, 2021, 2 * 86400.0 + 10.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(SecondsBetween(c.a, c.b, c.year), c.expected)
            << c.a.day << " " << c.a.time << " -> " << c.b.day << " " << c.b.time << " in "
            << c.year;
}

TEST(ObservationNames, Table)
{
    FB_struct fb;
    // The numeric setters write two decimals. The source index "7" lands in s_index_name but not
    // in the name, which ends with the Tindex value 1.
    SetSourceLineText(fb, 1001.0);
    SetSourcePointText(fb, 2002.0);
    SetReceiverLineText(fb, 3003.0);
    SetReceiverPointText(fb, 4004.0);
    SetSourceIndexText(fb, 7);
    fb.Tindex = 1;
    BuildObservationName(fb);
    EXPECT_EQ(ObservationName(fb), "1001.00-2002.00--3003.00-4004.00-1");
    EXPECT_EQ(fb.s_index_name, "7");

    fb.s_line_name.clear();
    fb.s_id_name = "E";
    // With the source line cleared and an id name set, the name starts from the id name alone.
    BuildObservationName(fb);
    EXPECT_EQ(ObservationName(fb), "E--3003.00-4004.00-1");

    FB_struct empty;
    BuildObservationName(empty);
    // An observation with no name fields builds an empty name.
    EXPECT_EQ(ObservationName(empty), "");

    FB_struct lineOnly;
    lineOnly.r_line_name = "3003.00";
    BuildObservationName(lineOnly);
    EXPECT_EQ(ObservationName(lineOnly), "-3003.00");
}

TEST(ReceiverHelpers, IndexRenumberAndClear)
{
    receiver_struct r;
    r.sps_index = 3;
    r.fbs.resize(3);
    for (auto& fb : r.fbs) {
        fb.r_line_name = "10.00";
        fb.r_id_name = "20.00";
    }
    r.rmd.data.resize(2);
    r.rmd.fb_idx.resize(1);
    r.rmd.status = RmdStatus::Fail;
    // Renumbering sets idx to 0, 1, 2. Applying the receiver index copies sps_index 3 into Tindex
    // and r_index_name.
    RenumberObservations(r);
    ApplyReceiverIndexToObservations(r);
    EXPECT_EQ(ReceiverObservationCount(r), 3);
    EXPECT_EQ(r.fbs[2].idx, 2);
    EXPECT_EQ(r.fbs[1].Tindex, 3);
    EXPECT_EQ(r.fbs[1].r_index_name, "3");
    EXPECT_EQ(ObservationName(r.fbs[1]), "-10.00-20.00-3");  // only one leading "-" goes

    // Clearing removes the observations and the RMD data and fb_idx but keeps the RMD status.
    // ClearRmdResults also resets the status to Ok.
    ClearReceiverObservations(r);
    EXPECT_TRUE(r.fbs.empty());
    EXPECT_TRUE(r.rmd.data.empty());
    EXPECT_TRUE(r.rmd.fb_idx.empty());
    EXPECT_EQ(r.rmd.status, RmdStatus::Fail);  // the header stays
    r.rmd.data.resize(1);
    ClearRmdResults(r.rmd);
    EXPECT_EQ(r.rmd.status, RmdStatus::Ok);
    EXPECT_TRUE(r.rmd.data.empty());

    receiver_struct a, b;
    a.linenum = b.linenum = 5.0;
    a.num = 1.0;
    b.num = 1.0;
    b.sps_index = 2;
    // Only line and point take part; a different sps_index still counts as the same point.
    EXPECT_TRUE(IsSameReceiverPoint(a, b));
    b.num = 1.5;
    EXPECT_FALSE(IsSameReceiverPoint(a, b));
}

TEST(ObservationKinds, Table)
{
    // 'T' is a pick unless the slope-range flag is set, and then it is a range. 'L' is a range,
    // 'E' and 'N' are positions, and 'H' and 'B' are none of these.
    struct Case {
        char type;
        bool slope;
        bool position, range, pick;
    } cases[] = {
        {'T', false, false, false, true}, {'T', true, false, true, false},
        {'L', false, false, true, false}, {'H', false, false, false, false},
        {'E', false, true, false, false}, {'N', false, true, false, false},
        {'B', false, false, false, false},
    };
    for (const auto& c : cases) {
        FB_struct fb;
        fb.type = c.type;
        SetSlopeRangeFlag(fb, c.slope);
        EXPECT_EQ(IsPositionObservation(fb), c.position) << c.type;
        EXPECT_EQ(IsRangeObservation(fb), c.range) << c.type;
        EXPECT_EQ(IsPickObservation(fb), c.pick) << c.type;
    }
    FB_struct h;
    h.type = 'H';
    SetSlopeRangeFlag(h, true);
    // For 'H' the setter leaves the slope-range flag off.
    EXPECT_FALSE(h.is_slope_range);

    for (int status = 0; status <= 7; ++status) {
        FB_struct fb;
        fb.status = static_cast<ObservationStatus>(status);
        // Of codes 0 to 7, only Good, AutoWt and Default count as in use, and the status-only
        // overload must agree with the record form.
        EXPECT_EQ(IsObservationInUse(fb), fb.status == ObservationStatus::Good || fb.status == ObservationStatus::AutoWt ||
                                              fb.status == ObservationStatus::Default)
            << status;
        EXPECT_EQ(IsObservationInUse(fb.status), IsObservationInUse(fb)) << status;
    }
}

TEST(FileAttributes, SameFileIgnoresIdFormatAndStatus)
{
    file_attributes_struct a;
    a.path = "/data/a.txt";
    a.type = 2;
    a.size = 100;
    a.date_time = 45000.5;
    file_attributes_struct b = a;
    b.id = 7;
    b.status = 2;
    b.file_format = 2;
    b.fb_format_idx = 3;
    // IsSameFile compares path, size and date_time and ignores id, status, file_format and
    // fb_format_idx. The path comparison is case-sensitive, and a 1e-6 change in date_time breaks
    // the match.
    EXPECT_TRUE(IsSameFile(a, b));
    b.path = "/data/A.txt";
    EXPECT_FALSE(IsSameFile(a, b));
    b = a;
    b.date_time += 1e-6;
    EXPECT_FALSE(IsSameFile(a, b));
}

TEST(FileAttributes, FromPath)
{
    TestSupport::TempDir dir;
    auto path = (dir.Path() / "line.s01").string();
    TestSupport::WriteFile(path, "12345");
    // Building from a path reads the size (5 bytes here) and the file time. A missing file gives 0
    // for both.
    file_attributes_struct f(path);
    EXPECT_EQ(f.path, path);
    EXPECT_EQ(f.size, 5);
    EXPECT_GT(f.date_time, 40000.0);
    EXPECT_EQ(f.file_format, -1);
    EXPECT_TRUE(IsSameFile(f, file_attributes_struct(path)));

    file_attributes_struct missing((dir.Path() / "none").string());
    EXPECT_EQ(missing.size, 0);
    EXPECT_EQ(missing.date_time, 0.0);
}

TEST(ParameterSets, MatchAtStoredPrecision)
{
    tessor_parms_struct p;
    ResetProjectParms(p, screen_geometry_struct{});
    // 333.3 has no exact binary form, so the match must hold at the precision the set stores,
    // while 333.4 must not match. A new set starts with used false.
    for (double rxInt : {500.0, 333.3}) {
        p.Rx_Int = rxInt;
        comparmset_struct set(p);
        EXPECT_TRUE(MatchesComputeParmSet(set, p)) << rxInt;
        EXPECT_FALSE(set.used);
    }
    comparmset_struct set(p);
    p.Rx_Int = 333.4;
    EXPECT_FALSE(MatchesComputeParmSet(set, p));
    p.Rx_Int = 333.3;

    // Pinger depth counts only while it is in use.
    p.Pinger_Depth = 4.0f;
    EXPECT_TRUE(MatchesComputeParmSet(set, p));
    p.Use_Pinger_Depth = true;
    EXPECT_FALSE(MatchesComputeParmSet(set, p));
    p.Use_Pinger_Depth = false;
    p.Pinger_Depth = 0.0f;

    // Solve_CO takes part in the compute comparison.
    p.Solve_CO = true;
    EXPECT_FALSE(MatchesComputeParmSet(set, p));
    p.Solve_CO = false;

    // The rejection set compares at least Min_DoF and Max_Uv.
    rejparmset_struct rej(p);
    EXPECT_TRUE(MatchesRejectionParmSet(rej, p));
    p.Min_DoF = 11;
    EXPECT_FALSE(MatchesRejectionParmSet(rej, p));
    p.Min_DoF = 10;
    p.Max_Uv = 1.6f;
    EXPECT_FALSE(MatchesRejectionParmSet(rej, p));
}

TEST(SmallHelpers, IndexOfValueAndCompareSf)
{
    // Returns the first position of the value, or -1 when it is absent.
    EXPECT_EQ(IndexOfValue({4, 2, 4}, 4), 0);
    EXPECT_EQ(IndexOfValue({4, 2, 4}, 2), 1);
    EXPECT_EQ(IndexOfValue({}, 2), -1);

    std::vector<sf_struct> items = {{"c", 30}, {"a", 10}, {"b", 20}};
    // Sorting is by value. CompareSfValue returns -1, 0 or 1 for less, equal or greater.
    std::sort(items.begin(), items.end(), SfValueLess);
    EXPECT_EQ(items[0].name, "a");
    EXPECT_EQ(items[2].name, "c");
    EXPECT_EQ(CompareSfValue(items[0], items[0]), 0);
    EXPECT_EQ(CompareSfValue(items[0], items[1]), -1);
    EXPECT_EQ(CompareSfValue(items[2], items[1]), 1);
}

// --- Parameter sets -------------------------------------------------------------------

TEST(ProjectParms, FreshSetIsEmpty)
{
    // Before a reset the parameters hold empty lists and zeros, and the first character of P1_Id
    // is a null character.
    tessor_parms_struct p;
    EXPECT_TRUE(p.Fb_Formats.empty());
    EXPECT_TRUE(p.Src_Files.empty());
    EXPECT_EQ(p.Wp.Width, 0);
    EXPECT_FALSE(p.Wp.Visible);
    EXPECT_FALSE(p.Rmd_Wp.Visible);
    EXPECT_FALSE(p.Db_Folder_Is_File_Folder);
    EXPECT_FALSE(p.Suppress_Error_Messages);
    EXPECT_FALSE(p.Speedbutton_Down[0]);
    EXPECT_EQ(p.P1_Id[0], '\0');
}

TEST(ProjectParms, ResetGivesDefaultsAndScreenPlacements)
{
    tessor_parms_struct p;
    // For a 1366 x 768 screen at origin 0, 0, the main window is 819 x 460 at (10, 10) with
    // 409-wide panels. The network window is 546 x 307 at left 820.
    ResetProjectParms(p, screen_geometry_struct{1366, 768, 0, 0});
    EXPECT_EQ(p.Wp.Top, 10);
    EXPECT_EQ(p.Wp.Left, 10);
    EXPECT_EQ(p.Wp.Height, 460);
    EXPECT_EQ(p.Wp.Width, 819);
    EXPECT_EQ(p.Panel_Width[0], 409);
    EXPECT_EQ(p.Panel_Width[2], 409);
    EXPECT_EQ(p.Network_Wp.Top, 10);
    EXPECT_EQ(p.Network_Wp.Left, 820);
    EXPECT_EQ(p.Network_Wp.Height, 307);
    EXPECT_EQ(p.Network_Wp.Width, 546);
    EXPECT_EQ(p.Pick_Wp.Width, 200);
    EXPECT_EQ(p.Tla_Wp.Height, 350);
    EXPECT_FALSE(p.Wp.Visible);  // placements keep State and Visible

    EXPECT_TRUE(p.Db_Folder_Is_File_Folder);
    EXPECT_EQ(p.Sline_Col, 2);
    EXPECT_EQ(p.Rline_Len, 10);
    EXPECT_EQ(std::string(p.P1_Id.begin(), p.P1_Id.end()), "    ");
    EXPECT_EQ(p.Poly_Order, 3);
    EXPECT_EQ(p.Default_Fb_Sd, 10.0f);
    EXPECT_EQ(p.Max_Iterations, 50);
    EXPECT_EQ(p.Convergence, 0.1f);
    EXPECT_EQ(p.Confidence, 6);
    EXPECT_EQ(p.Power, 4);
    EXPECT_EQ(p.Test_Type, 1);
    EXPECT_EQ(p.Max_Pick_Time, 99999.0f);
    EXPECT_EQ(p.Max_Uv, 1.5f);
    EXPECT_EQ(p.Min_DoF, 10);
    EXPECT_EQ(p.Default_Bearing_Sd, 0.1f);
    EXPECT_TRUE(p.Compute_Depth);
    EXPECT_EQ(p.Rx_Int, 500.0);
    EXPECT_EQ(p.Rmd_Parms.RMD_Win_Len, 10);
    EXPECT_EQ(p.Rmd_Parms.RMD_DR_Threshold, 20.0);
    EXPECT_EQ(p.Rmd_Parms.RMD_Max_Failures, 30);
    EXPECT_EQ(p.Active_Page, 1);
    EXPECT_TRUE(std::all_of(p.Speedbutton_Down.begin(), p.Speedbutton_Down.end(),
                            [](bool b) { return b; }));
    EXPECT_EQ(p.Interpolation, 2);
    EXPECT_EQ(p.Output_Receivers, 1);
    EXPECT_EQ(p.Interpolate_Distance, 350.0);
    EXPECT_EQ(p.Instr_Codes, std::vector<std::string>{"HG"});
    EXPECT_TRUE(p.Suppress_Error_Messages);
    EXPECT_EQ(p.Sma_Size[2], 20);
    EXPECT_EQ(p.SPS_Output_Format, 1);
    EXPECT_EQ(p.Source_Matching, 2);

    ASSERT_EQ(p.Fb_Formats.size(), 1u);
    EXPECT_EQ(p.Fb_Formats[0].Fileformat, 6);
    EXPECT_EQ(p.Fb_Formats[0].Delimiter, ",");
    EXPECT_TRUE(p.Fb_Formats[0].Ignoreconsecdelim);
    EXPECT_EQ(p.Fb_Formats[0].Format, "");

    // Left untouched by the reset.
    EXPECT_FALSE(p.Apply_CO);
    EXPECT_EQ(p.TLA_RMD_Delta_Count, 0);
    EXPECT_EQ(p.Rmd_Wp.Width, 0);
}

TEST(ProjectParms, ResetKeepsProjectOnlyMembers)
{
    tessor_parms_struct p;
    p.Project_Name = "North";
    p.Apply_Scale = true;
    p.TLA_Min_Obs = 12;
    p.Transponder_Col_Widths = {40, 50};
    p.Wp.State = 2;
    p.Wp.Visible = true;
    p.Rmd_Wp.Width = 300;
    p.Src_Files = {"a.s01"};
    p.Fb_Formats.resize(4);
    // The last two geometry values shift placements: Left becomes 100 + 10 = 110 and Top becomes
    // 50 + 10 = 60. The reset empties Src_Files and trims Fb_Formats back to one default entry.
    ResetProjectParms(p, screen_geometry_struct{800, 600, 100, 50});
    EXPECT_EQ(p.Project_Name, "North");
    EXPECT_TRUE(p.Apply_Scale);
    EXPECT_EQ(p.TLA_Min_Obs, 12);
    EXPECT_EQ(p.Transponder_Col_Widths.size(), 2u);
    EXPECT_EQ(p.Wp.State, 2);
    EXPECT_TRUE(p.Wp.Visible);
    EXPECT_EQ(p.Wp.Top, 60);
    EXPECT_EQ(p.Wp.Left, 110);
    EXPECT_EQ(p.Rmd_Wp.Width, 300);
    EXPECT_TRUE(p.Src_Files.empty());
    EXPECT_EQ(p.Fb_Formats.size(), 1u);
}

TEST(ProjectParms, DatabaseFolderFollowsTheDataFolderWhenFlagged)
{
    struct Case {
        bool isFileFolder;
        const char* dataFolder;
        const char* dbFolder;
        const char* expected;
    };
    // When the flag is set, the trimmed data folder plus "/DB" is used. When it is not, the
    // trimmed database folder is used, and an empty one stays empty. The three-argument overload
    // must agree.
    for (const Case& c : {Case{true, "/data/x", "/elsewhere", "/data/x/DB"},
                          Case{true, " \t/data/x\r\n", "", "/data/x/DB"},
                          Case{false, "/data/x", " /elsewhere\t", "/elsewhere"}, Case{false, "/data/x", "", ""}}) {
        tessor_parms_struct p;
        p.Db_Folder_Is_File_Folder = c.isFileFolder;
        p.Fb_Folder = c.dataFolder;
        p.Db_Folder = c.dbFolder;
        EXPECT_EQ(ProjectDatabaseFolder(p), c.expected) << c.dataFolder << " | " << c.dbFolder;
        EXPECT_EQ(ProjectDatabaseFolder(c.isFileFolder, c.dataFolder, c.dbFolder), c.expected);
    }
}

// A project's relative folders belong to the folder that holds its "Project" folder,
// whatever folder is current.
TEST(ProjectParms, RelativeFoldersBelongToTheProjectsOwnWorkingFolder)
{
    TestSupport::TempDir start;
    const Utils::ScopedCurrentFolder inStart(start.Path().string());
    // Entered confirms the switch before any case relies on the current folder.
    ASSERT_TRUE(inStart.Entered());
    const std::string here = std::filesystem::current_path().string();
    struct Case {
        const char* projectPath;
        const char* folder;          // as the project file names it
        std::string workingFolder;   // of the project
        std::string resolved;        // the folder to use
    };
    // The working folder is the parent of a folder named "Project", matched without regard to case
    // after "." and ".." are resolved. Any other folder name, such as "Projects", uses the file's
    // own folder. Relative folders are joined and normalised, absolute ones are kept, and with no
    // project path the folder is returned unchanged.
    const Case cases[] = {
        {"/s/north/Project/Big.fbp", "./Data", "/s/north", "/s/north/Data"},
        {"/s/north/Project/Big.fbp", "Database/Big.db", "/s/north", "/s/north/Database/Big.db"},
        {"/s/north/Project/Big.fbp", "../common/Sources", "/s/north", "/s/common/Sources"},
        {"/s/north/Project/Big.fbp", "/elsewhere/Data", "/s/north", "/elsewhere/Data"},
        {"/s/north/Project/Big.fbp", "", "/s/north", ""},
        {"/s/north/project/Big.fbp", "./Data", "/s/north", "/s/north/Data"},
        {"/s/north/Project/./../Project/Big.fbp", "./Data", "/s/north", "/s/north/Data"},
        // Not in a "Project" folder: the project file's own folder.
        {"/s/north/Big.fbp", "./Data", "/s/north", "/s/north/Data"},
        {"/s/north/Projects/Big.fbp", "./Data", "/s/north/Projects", "/s/north/Projects/Data"},
        {"/Project/Big.fbp", "./Data", "/", "/Data"},
        // A relative project file is taken from the current folder, as the start takes it.
        {"Project/Survey.fbp", "./Data", here, here + "/Data"},
        {"Survey.fbp", "./Data", here, here + "/Data"},
        // No project: nothing to take a folder from.
        {"", "./Data", "", "./Data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.projectPath) + " | " + c.folder);
        const std::string working = ProjectWorkingFolder(c.projectPath);
        EXPECT_EQ(working, c.workingFolder);
        EXPECT_EQ(ResolveProjectPath(working, c.folder), c.resolved);
    }
}

TEST(ProjectParms, CopiesAreIndependent)
{
    tessor_parms_struct p;
    ResetProjectParms(p, screen_geometry_struct{});
    // The vectors are copied by value, so changes to the copy's formats and codes leave the
    // original as it was.
    tessor_parms_struct copy = p;
    copy.Fb_Formats[0].Format = "ABC";
    copy.Fb_Formats.push_back(DefaultFbFormat());
    copy.Instr_Codes.push_back("XX");
    EXPECT_EQ(p.Fb_Formats.size(), 1u);
    EXPECT_EQ(p.Fb_Formats[0].Format, "");
    EXPECT_EQ(p.Instr_Codes.size(), 1u);
}

}  // namespace

/*
 * Tests saving and loading of project parameter files, plus the defaults files and the whole-file
 * checks that decide whether a saved file may be opened. Each stored member is rendered to text
 * through ToText, and StoredFields pairs every member's name with its renderer. This lets a round
 * trip be compared member by member, with the failing name shown. NonDefaultParms gives a set
 * whose values differ from both reset and missing-key defaults, so a member that is silently
 * dropped shows up. Later tests write hand-made or cut bytes and check the refusal text, key
 * spellings, section order, encodings, and that failed saves or loads leave the file and the
 * caller's set unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include "framework/utils/Stringutils.h"
#include "model/Tessorprojectmanager.h"
#include "support/Filesizelimit.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace {

namespace fs = std::filesystem;

// Renders bool as a word so lists such as Speedbutton_Down compare readably.
std::string ToText(bool v) { return v ? "true" : "false"; }
// A char renders as itself, so P1_Id shows as its four characters.
std::string ToText(char v) { return std::string(1, v); }
// Declared ahead so that the template's element loop can render a vector of formats through this
// overload.
std::string ToText(const fbformat_struct& f);
template <class T>
std::string ToText(const T& v)
{
    std::ostringstream out;
    // The string branch must come before the range branch, because std::string also has begin().
    // Quoting keeps leading and trailing blanks visible in a failure message.
    if constexpr (std::is_same_v<T, std::string>) {
        out << '"' << v << '"';
    } else if constexpr (std::is_same_v<T, win_parms_struct>) {
        // Window geometry is joined field by field, because the struct has no stream output of its
        // own.
        out << v.Top << "," << v.Left << "," << v.Height << "," << v.Width << "," << v.State
            << "," << v.Visible;
    } else if constexpr (requires { v.begin(); }) {
        // Any other range renders each element followed by ';' inside brackets. So an empty list
        // "[]" differs from one empty entry "[\"\";]".
        out << "[";
        for (const auto& e : v)
            out << ToText(e) << ";";
        out << "]";
    } else {
        // Seventeen significant digits tell any two doubles apart. So a value that changes by its
        // last bit on the way through the file fails the comparison.
        out.precision(17);
        out << v;
    }
    return out.str();
}
std::string ToText(const fbformat_struct& f)
{
    // Joins every format field with '|', so one changed field makes the whole format differ.
    return ToText(f.Idx) + "|" + ToText(f.Format) + "|" + ToText(f.Fieldtype) + "|" +
           ToText(f.Fileformat) + "|" + ToText(f.Delimiter) + "|" + ToText(f.Ignoreconsecdelim) +
           "|" + ToText(f.Use_Rline_Num) + "|" + ToText(f.Rline_Num) + "|" +
           ToText(f.SkipLines) + "|" + ToText(f.Has_Aux1) + "|" + ToText(f.Aux1_Name) + "|" +
           ToText(f.Has_Aux2) + "|" + ToText(f.Aux2_Name);
}

using Field = std::pair<const char*, std::function<std::string(const tessor_parms_struct&)>>;
// Stringizes the member path, including nested ones like Rmd_Parms.RMD_Enable, so the name appears
// in the failure. The lambda renders that member of a given set.
#define FIELD(m) Field{#m, [](const tessor_parms_struct& p) { return ToText(p.m); }}

// Every member the project file stores.
const std::vector<Field>& StoredFields()
{
    // Built once. A member the file gains is only checked by the round trip once it is added to
    // this list.
    static const std::vector<Field> fields = {
        FIELD(Src_Folder), FIELD(Src_Files), FIELD(Rx_Folder), FIELD(Rx_Files),
        FIELD(Rx_Indexes), FIELD(Fb_Folder), FIELD(Db_Folder), FIELD(Db_Folder_Is_File_Folder),
        FIELD(Fb_Files), FIELD(Fb_Indexes), FIELD(has_pinger_positions),
        FIELD(has_receiver_positions), FIELD(Sline_Parse), FIELD(Rline_Parse), FIELD(Sline_Col),
        FIELD(Sline_Len), FIELD(Rline_Col), FIELD(Rline_Len), FIELD(P1_Source), FIELD(P1_Id),
        FIELD(Poly_Order), FIELD(Slope_Range), FIELD(Default_Fb_Sd), FIELD(Max_Iterations),
        FIELD(Convergence), FIELD(Confidence), FIELD(Power), FIELD(Test_Type),
        FIELD(Min_Pick_Time), FIELD(Max_Pick_Time), FIELD(Max_Delta_Pos), FIELD(Max_Sma),
        FIELD(Max_Extrel), FIELD(Max_Uv), FIELD(Max_Ellipse_Flat), FIELD(Min_DoF),
        FIELD(Cable_Depth), FIELD(Default_Acoustic_Sd), FIELD(Constrained_Sd), FIELD(Scale),
        FIELD(Tat), FIELD(Default_Bearing_Sd), FIELD(Compute_Depth), FIELD(Solve_CO),
        FIELD(Apply_CO), FIELD(Solve_Scale), FIELD(Apply_Scale), FIELD(Use_Pinger_Depth),
        FIELD(Pinger_Depth), FIELD(Force_Uv), FIELD(Rmd_Parms.RMD_Enable),
        FIELD(Rmd_Parms.RMD_Win_Len), FIELD(Rmd_Parms.RMD_Win_Inc),
        FIELD(Rmd_Parms.RMD_DR_Threshold), FIELD(Rmd_Parms.RMD_DR_Threshold_Len),
        FIELD(Rmd_Parms.RMD_Max_Failures), FIELD(Active_Page), FIELD(Wp), FIELD(Panel_Width),
        FIELD(Network_Wp), FIELD(Pick_Wp), FIELD(Tla_Wp), FIELD(Tla_Rmd_Wp), FIELD(Rmd_Wp),
        FIELD(Speedbutton_Down), FIELD(Transponder_Col_Widths), FIELD(Observation_Col_Widths),
        FIELD(Output_Folder), FIELD(Rx_Int), FIELD(Suffix), FIELD(Override_Index),
        FIELD(Index_Override), FIELD(Use_Time_Of_First_Shot), FIELD(Use_CM_Precision),
        FIELD(Interpolation), FIELD(Interp_Poly_Order), FIELD(Interpolate_Distance),
        FIELD(Extrapolate_Distance), FIELD(Output_Receivers), FIELD(Interp_Model),
        FIELD(Instr_Codes), FIELD(TLA_Delta_Min), FIELD(TLA_Delta_Hour), FIELD(TLA_Min_Obs),
        FIELD(TLA_RMD_Match_Type), FIELD(TLA_RMD_Delta_Count), FIELD(TLA_RMD_Delta_Hour),
        FIELD(Suppress_Error_Messages), FIELD(Sma_Size), FIELD(SPS_Output_Format),
        FIELD(Source_Matching), FIELD(Transponder_Matching), FIELD(Start_Year),
        FIELD(Has_Picks), FIELD(Fb_Formats),
    };
    return fields;
}

// A set whose every stored member differs from both kinds of default; reals are exact at
// their decimals.
tessor_parms_struct NonDefaultParms()
{
    // Reals are binary fractions such as 12.25 or 0.125, which print exactly at the file's
    // decimals. Rx_Int 333.3 is written with four decimals as 333.3000 and reads back as the same
    // double.
    tessor_parms_struct p;
    p.Src_Folder = "/survey/src";
    p.Src_Files = {"a.s01", "b.s01"};
    p.Rx_Folder = "/survey/rx";
    p.Rx_Files = {"r.r01"};
    p.Rx_Indexes = {4};
    p.Fb_Folder = "/survey/fb";
    p.Db_Folder = "/survey/fb/DB";
    p.Db_Folder_Is_File_Folder = false;
    p.Fb_Files = {"x.txt", "y.txt", "z.txt"};
    // A negative index is included, so a save that writes only non-negative values would be
    // caught.
    p.Fb_Indexes = {0, 1, -1};
    p.has_pinger_positions = true;
    p.has_receiver_positions = true;
    p.Sline_Parse = true;
    p.Rline_Parse = true;
    p.Sline_Col = 3;
    p.Sline_Len = 7;
    p.Rline_Col = 4;
    p.Rline_Len = 6;
    p.P1_Source = true;
    p.P1_Id = {'S', 'V', '1', 'Q'};
    p.Poly_Order = 5;
    p.Slope_Range = true;
    p.Default_Fb_Sd = 12.25f;
    p.Max_Iterations = 17;
    p.Convergence = 0.125f;
    p.Confidence = 2;
    p.Power = 1;
    p.Test_Type = 2;
    p.Min_Pick_Time = 1.5f;
    p.Max_Pick_Time = 8000.75f;
    p.Max_Delta_Pos = 60.5f;
    p.Max_Sma = 4.25f;
    p.Max_Extrel = 6.5f;
    p.Max_Uv = 2.75f;
    p.Max_Ellipse_Flat = 1.5f;
    p.Min_DoF = 12;
    p.Cable_Depth = 42.5f;
    p.Default_Acoustic_Sd = 1.25f;
    p.Constrained_Sd = 0.5f;
    p.Scale = 1.0625f;
    p.Tat = 0.125f;
    p.Default_Bearing_Sd = 0.25f;
    p.Compute_Depth = true;
    p.Solve_CO = true;
    p.Apply_CO = true;
    p.Solve_Scale = true;
    p.Apply_Scale = true;
    p.Use_Pinger_Depth = true;
    p.Pinger_Depth = 7.5f;
    p.Force_Uv = true;
    // Positional aggregate initialization, so the values follow the struct's declaration order.
    p.Rmd_Parms = {true, 12, 3, 22.5, 8, 40};
    p.Active_Page = 3;
    // Visible is false here, while a missing key leaves it true, as the missing-keys test shows.
    p.Wp = {11, 12, 600, 800, 2, false};
    p.Panel_Width = {100, 200, 300};
    p.Network_Wp = {21, 22, 300, 400, 1, false};
    p.Pick_Wp = {31, 32, 130, 230, 0, false};
    p.Tla_Wp = {41, 42, 140, 240, 1, false};
    p.Tla_Rmd_Wp = {51, 52, 150, 250, 2, false};
    p.Rmd_Wp = {61, 62, 160, 260, 0, false};
    p.Speedbutton_Down = {true, false, true, true, false, true, true};
    p.Transponder_Col_Widths = {50, 60, 70};
    p.Observation_Col_Widths = {80};
    p.Output_Folder = "/survey/out";
    p.Rx_Int = 333.3;
    p.Suffix = "v2";
    p.Override_Index = true;
    p.Index_Override = "3";
    p.Use_Time_Of_First_Shot = true;
    p.Use_CM_Precision = true;
    p.Interpolation = 1;
    p.Interp_Poly_Order = 4;
    p.Interpolate_Distance = 400.5;
    p.Extrapolate_Distance = 75.5;
    p.Output_Receivers = 2;
    p.Interp_Model = 3;
    p.Instr_Codes = {"HG", "GS"};
    p.TLA_Delta_Min = 2.25;
    p.TLA_Delta_Hour = 6.5;
    p.TLA_Min_Obs = 30;
    p.TLA_RMD_Match_Type = 1;
    p.TLA_RMD_Delta_Count = 15;
    p.TLA_RMD_Delta_Hour = 7;
    p.Suppress_Error_Messages = true;
    p.Sma_Size = {6, 11, 21};
    p.SPS_Output_Format = 1;
    p.Source_Matching = 1;
    p.Transponder_Matching = 1;
    p.Start_Year = 2021;
    p.Has_Picks = true;
    fbformat_struct f;
    f.Idx = 7;
    // Format strings are written between << and >>, which is how blanks at both ends survive.
    f.Format = "  TL NIJ  ";  // blanks at both ends survive
    f.Fieldtype = 1;
    f.Fileformat = 3;
    f.Delimiter = " ;";
    f.Ignoreconsecdelim = true;
    f.Use_Rline_Num = true;
    f.Rline_Num = 1234.5678;
    f.SkipLines = 2;
    f.Has_Aux1 = true;
    f.Aux1_Name = "Temp";
    f.Has_Aux2 = true;
    f.Aux2_Name = "Tilt";
    // A second, mostly default format makes sure a list of more than one format is written and
    // read back in order.
    fbformat_struct g;
    g.Format = "ABC";
    // "^t" is kept as these two characters; the key-spellings test finds it verbatim in the file.
    g.Delimiter = "^t";
    p.Fb_Formats = {f, g};
    return p;
}

TEST(ProjectFile, RoundTripOfEveryStoredMember)
{
    TestSupport::TempDir dir;
    const std::string path = (dir.Path() / "North.fbp").string();
    tessor_parms_struct saved = NonDefaultParms();
    std::string error;
    ASSERT_TRUE(SaveProjectFile(path, 6.1, saved, &error)) << error;

    tessor_parms_struct loaded;
    // Project_Name is not among the stored keys, so loading must leave the caller's value alone.
    loaded.Project_Name = "kept";
    double version = 0.0;
    ASSERT_TRUE(LoadProjectFile(path, version, loaded));
    EXPECT_DOUBLE_EQ(version, 6.1);
    EXPECT_EQ(loaded.Project_Name, "kept");
    for (const auto& [name, text] : StoredFields()) {
        // Comparing renderings rather than structs reports each differing member by name.
        EXPECT_EQ(text(loaded), text(saved)) << name;
    }
}

TEST(ProjectFile, RealsComeBackAtTheirDecimals)
{
    TestSupport::TempDir dir;
    const std::string path = (dir.Path() / "p.fbp").string();
    tessor_parms_struct p;
    ResetProjectParms(p, screen_geometry_struct{});
    p.Scale = 1.23456f;
    p.Max_Ellipse_Flat = 0.26f;
    p.Rx_Int = 333.33333;
    ASSERT_TRUE(SaveProjectFile(path, 6.1, p));
    tessor_parms_struct q;
    double version;
    LoadProjectFile(path, version, q);
    // Each real is rounded to its own number of decimals. Scale 1.23456 keeps four (1.2346),
    // Max_Ellipse_Flat 0.26 keeps one (0.3), and Rx_Int 333.33333 keeps four (333.3333).
    EXPECT_FLOAT_EQ(q.Scale, 1.2346f);
    EXPECT_FLOAT_EQ(q.Max_Ellipse_Flat, 0.3f);
    EXPECT_DOUBLE_EQ(q.Rx_Int, 333.3333);
}

TEST(ProjectFile, FileTextKeySpellingsAndQuoting)
{
    TestSupport::TempDir dir;
    const std::string path = (dir.Path() / "p.fbp").string();
    tessor_parms_struct p = NonDefaultParms();
    ASSERT_TRUE(SaveProjectFile(path, 6.1, p));
    const std::string text = TestSupport::ReadFile(path);
    // Some keys are spelled unlike their members, e.g. Solve_CO becomes "Solve_C-O". Version 6.1
    // prints as "6.10". Lists are stored as a _Count and entries numbered from 0, and P1_Id is
    // stored one character per key. Format strings are quoted with << >>.
    for (const char* expected :
         {"[APPLICATION]", "Name=Tessor", "Version=6.10", "Src_Folder=/survey/src",
          "Src_Files_Count=2", "Src_Files_1=b.s01", "P1_Id_0=S", "P1_Id_3=Q", "Solve_C-O=1",
          "Apply_C-O=1", "Convergence=0.125", "Scale=1.0625", "Max_Ellipse_Flat=1.5",
          "RMD_DR_Threshold=22.5", "Speedbutton_Down_6=1", "Network_Wp_Height=300",
          "Tla_Rmd_Wp_Visible=0", "Rx_Int=333.3000", "0_Format=<<  TL NIJ  >>",
          "0_Delimiter=<< ;>>", "1_Delimiter=<<^t>>", "0_Rline_Num=1234.5678",
          "Suffix=v2", "0_Aux1_Name=Temp"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
    // The aux flags stand in AUTOINDEX_SETTINGS, not FBFORMATS.
    const auto autoindex = text.find("[AUTOINDEX_SETTINGS]");
    const auto fbformats = text.find("[FBFORMATS]");
    const auto aux = text.find("0_Has_Aux1=1");
    ASSERT_NE(aux, std::string::npos);
    EXPECT_GT(aux, autoindex);
    // The aux flag must lie inside the AUTOINDEX section. Either the formats header comes after
    // it, or the next header after AUTOINDEX does.
    EXPECT_TRUE(fbformats > aux || text.find('[', autoindex + 1) > aux);
    // Sections in their order.
    std::size_t at = 0;
    for (const char* section :
         {"[APPLICATION]", "[SOURCE_FILES]", "[RECEIVER_FILES]", "[DATA_FILES]",
          "[SPS_FILE_SETTINGS]", "[P190_SETTINGS]", "[COMPUTE_SETTINGS]", "[FORM_SETTINGS]",
          "[OUTPUT_SETTINGS]", "[AUTOINDEX_SETTINGS]", "[MISC_SETTINGS]", "[FBFORMATS]"}) {
        // Each search starts at the previous header's position, so a header found earlier in the
        // text fails the order check.
        auto found = text.find(section, at);
        ASSERT_NE(found, std::string::npos) << section;
        at = found;
    }
}

TEST(ProjectFile, MissingKeysTakeTheirOwnDefaults)
{
    TestSupport::TempDir dir;
    const std::string path = (dir.Path() / "hand.fbp").string();
    // A hand-written file with CRLF line ends and backslash paths, holding only two sections and
    // two formats numbered 0 and 2.
    TestSupport::WriteFile(path,
                           "[DATA_FILES]\r\nHAS_PINGER_POSITIONS=1\r\nFb_Folder=C:\\survey\\data\r\n"
                           "[FBFORMATS]\r\n0_Format=<<AB>>\r\n0_Delimiter=<< >>\r\n"
                           "2_Format=<<CD>>\r\n2_Delimiter=<<>>\r\n2_Fileformat=4\r\n");
    tessor_parms_struct p;
    double version = 0;
    EXPECT_TRUE(LoadProjectFile(path, version, p));
    // Without an APPLICATION section, the version reads as 1.0.
    EXPECT_EQ(version, 1.0);
    EXPECT_TRUE(p.has_pinger_positions);
    // Backslashes in folder paths are read as forward slashes.
    EXPECT_EQ(p.Fb_Folder, "C:/survey/data");
    // Each missing key takes its own load default, which is not always the reset value.
    // Max_Iterations loads as 99 here, while the compute defaults file writes 50.
    EXPECT_EQ(p.Max_Iterations, 99);
    EXPECT_EQ(p.Default_Fb_Sd, 2.0f);
    EXPECT_FALSE(p.Compute_Depth);
    EXPECT_EQ(p.Max_Delta_Pos, 50.0f);
    EXPECT_TRUE(p.Db_Folder_Is_File_Folder);
    EXPECT_EQ(p.TLA_Delta_Min, 1.0);
    EXPECT_EQ(p.TLA_Min_Obs, 20);
    EXPECT_EQ(p.TLA_RMD_Delta_Count, 10);
    EXPECT_EQ(p.TLA_RMD_Delta_Hour, 3);
    EXPECT_EQ(p.Source_Matching, 2);
    EXPECT_TRUE(p.Wp.Visible);
    EXPECT_EQ(p.Wp.Width, 0);
    EXPECT_EQ(p.Rx_Int, 0.0);
    EXPECT_EQ(p.Interpolate_Distance, 350.0);
    EXPECT_EQ(std::string(p.P1_Id.begin(), p.P1_Id.end()), "    ");
    // Formats 0 and 2 without 1: two formats, the second being number 2.
    ASSERT_EQ(p.Fb_Formats.size(), 2u);
    EXPECT_EQ(p.Fb_Formats[0].Format, "AB");
    // An empty delimiter between the quotes comes back as a single blank, the same as format 0's
    // "<< >>".
    EXPECT_EQ(p.Fb_Formats[0].Delimiter, " ");
    // Format 0 has no Fileformat key, so it reads as 0. That is not the single default format's 6.
    EXPECT_EQ(p.Fb_Formats[0].Fileformat, 0);
    EXPECT_EQ(p.Fb_Formats[1].Format, "CD");
    EXPECT_EQ(p.Fb_Formats[1].Delimiter, " ");
    EXPECT_EQ(p.Fb_Formats[1].Fileformat, 4);
}

TEST(ProjectFile, LoadingIsReadOnly)
{
    TestSupport::TempDir dir;
    const std::string path = (dir.Path() / "odd.fbp").string();
    // The file has a ';' comment line, blanks around '=', and the MISC section twice.
    const std::string content =
        "; a comment\n[MISC_SETTINGS]\nStart_Year = 2020\n[COMPUTE_SETTINGS]\nPoly_Order=2\n"
        "[MISC_SETTINGS]\nStart_Year=1999\n";
    TestSupport::WriteFile(path, content);
    tessor_parms_struct p;
    double version;
    EXPECT_TRUE(LoadProjectFile(path, version, p));
    // Only the first section's Start_Year is taken; the repeated section's 1999 is ignored.
    EXPECT_EQ(p.Start_Year, 2020);
    EXPECT_EQ(p.Poly_Order, 2);
    // The file must stay byte for byte; loading never rewrites what it read.
    EXPECT_EQ(TestSupport::ReadFile(path), content);

    // A missing file: defaults, the caller is told, nothing is created.
    const fs::path missing = dir.Path() / "nofolder" / "none.fbp";
    tessor_parms_struct q;
    q.Project_Name = "x";
    // A missing file returns false and fills the set with load defaults. This includes one format
    // with Fileformat 6 and a ',' delimiter.
    EXPECT_FALSE(LoadProjectFile(missing.string(), version, q));
    EXPECT_EQ(version, 1.0);
    EXPECT_EQ(q.Max_Iterations, 99);
    ASSERT_EQ(q.Fb_Formats.size(), 1u);
    EXPECT_EQ(q.Fb_Formats[0].Fileformat, 6);
    EXPECT_EQ(q.Fb_Formats[0].Delimiter, ",");
    // The missing parent folder is not created on the way.
    EXPECT_FALSE(fs::exists(missing.parent_path()));

    // A folder in place of the file is no project file either.
    tessor_parms_struct r;
    // A directory path also fails and leaves the set at its defaults.
    EXPECT_FALSE(LoadProjectFile(dir.Path().string(), version, r));
    EXPECT_EQ(r.Max_Iterations, 99);
}

TEST(ProjectFile, EveryFormatComesBack)
{
    TestSupport::TempDir dir;
    const std::string path = (dir.Path() / "many.fbp").string();
    tessor_parms_struct p;
    ResetProjectParms(p, screen_geometry_struct{});
    p.Fb_Formats.clear();
    // 150 formats take the numbering past two digits, so keys such as 100_Format and 149_Idx must
    // be told apart from 10_ and 14_.
    for (int i = 0; i < 150; ++i) {
        fbformat_struct f = DefaultFbFormat();
        f.Idx = i;
        f.Format = "F" + std::to_string(i);
        p.Fb_Formats.push_back(f);
    }
    ASSERT_TRUE(SaveProjectFile(path, 6.1, p));
    tessor_parms_struct q;
    double version;
    LoadProjectFile(path, version, q);
    ASSERT_EQ(q.Fb_Formats.size(), 150u);
    EXPECT_EQ(q.Fb_Formats[149].Format, "F149");
    EXPECT_EQ(q.Fb_Formats[149].Idx, 149);
    EXPECT_EQ(q.Fb_Formats[100].Format, "F100");

    // Saving a set without formats gives it, and the file, the default format.
    tessor_parms_struct none;
    ASSERT_TRUE(SaveProjectFile(path, 6.1, none));
    // The save adds the default format to the caller's own set, not just to the file.
    EXPECT_EQ(none.Fb_Formats.size(), 1u);
    LoadProjectFile(path, version, q);
    // The file is replaced whole, so none of the 150 format keys from the earlier save remain.
    EXPECT_EQ(q.Fb_Formats.size(), 1u);  // the 150 old formats are gone
}

TEST(ProjectFile, SaveReplacesWholeOrFailsKeepingTheOldFile)
{
    TestSupport::TempDir dir;
    const std::string path = (dir.Path() / "p.fbp").string();
    TestSupport::WriteFile(path, "[OLD]\r\nJunk=1\r\n");
    tessor_parms_struct p;
    ResetProjectParms(p, screen_geometry_struct{});
    ASSERT_TRUE(SaveProjectFile(path, 6.1, p));
    std::string text = TestSupport::ReadFile(path);
    EXPECT_EQ(text.find("Junk"), std::string::npos);
    // Lists the folder, so a leftover temporary or backup file beside the project shows up.
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            found.push_back(entry.path().filename().string());
        return found;
    };
    EXPECT_EQ(names(), std::vector<std::string>{"p.fbp"});

    // The save cannot write its new file (the disk is full): the old one stays, the
    // failure is reported with its reason and no temporary file is left.
    const std::string before = TestSupport::ReadFile(path);
    p.Poly_Order = 9;
    std::string error;
    {
        // Caps the size of any file this process writes for the scope of the block. Writing the
        // new text fails, and the limit is lifted at the closing brace.
        const TestSupport::FileSizeLimit full(16);
        EXPECT_FALSE(SaveProjectFile(path, 6.1, p, &error));
    }
    // The reason is the system's message for the size cap, put after the path.
    EXPECT_EQ(error, "Unable to save " + path + ": File too large");
    EXPECT_EQ(TestSupport::ReadFile(path), before);
    EXPECT_EQ(names(), std::vector<std::string>{"p.fbp"});

    // A folder that cannot exist (under a regular file).
    const std::string underFile = (dir.Path() / "p.fbp" / "q.fbp").string();
    // The parent "folder" is a regular file, so the save fails and the existing file is untouched.
    EXPECT_FALSE(SaveProjectFile(underFile, 6.1, p, &error));
    EXPECT_EQ(TestSupport::ReadFile(path), before);

    // A folder where the file should go stays a folder.
    const fs::path folder = dir.Path() / "folder.fbp";
    fs::create_directories(folder / "inside");
    // A directory at the target path makes the save fail without removing the directory or its
    // contents.
    EXPECT_FALSE(SaveProjectFile(folder.string(), 6.1, p, &error));
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    // No file named with the ".saving" suffix is left beside the target.
    EXPECT_FALSE(fs::exists(folder.string() + ".saving"));
}

TEST(ProjectFile, SaveThroughALinkReplacesTheFileItPointsTo)
{
    TestSupport::TempDir dir;
    fs::create_directories(dir.Path() / "kept");
    const fs::path kept = dir.Path() / "kept" / "p.fbp";
    TestSupport::WriteFile(kept, "[OLD]\r\nJunk=1\r\n");
    const fs::path link = dir.Path() / "p.fbp";
    // The link target is relative, so it resolves from the link's own folder.
    fs::create_symlink("kept/p.fbp", link);
    tessor_parms_struct p;
    ResetProjectParms(p, screen_geometry_struct{});
    ASSERT_TRUE(SaveProjectFile(link.string(), 6.1, p));
    // After the save the link is still a link, and the file it points to holds the new text.
    EXPECT_TRUE(fs::is_symlink(link));
    const std::string text = TestSupport::ReadFile(kept);
    EXPECT_EQ(text.find("Junk"), std::string::npos);
    EXPECT_NE(text.find("[APPLICATION]"), std::string::npos);
}

TEST(DefaultsFiles, ProjectDefaultsDropFileListsAndAsk)
{
    TestSupport::ScopedRecordingMessageService messages;
    TestSupport::TempDir dir;
    const std::string path = (dir.Path() / ProjectDefaultsFileName()).string();
    // Both defaults file names are fixed and tested as exact strings.
    EXPECT_EQ(ProjectDefaultsFileName(), "_project_defaults._fbp");
    EXPECT_EQ(ComputeDefaultsFileName(), "_compute_defaults._fbp");

    tessor_parms_struct p = NonDefaultParms();
    // The first save finds no file, so nothing is asked and no message is recorded.
    EXPECT_TRUE(SaveProjectDefaults(path, 6.1, p));
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(p.Src_Files.size(), 2u);  // the caller's set is untouched
    std::string text = TestSupport::ReadFile(path);
    // File lists are written with zero counts and no entries. Index lists such as Rx_Indexes are
    // still written.
    EXPECT_NE(text.find("Src_Files_Count=0"), std::string::npos);
    EXPECT_EQ(text.find("Src_Files_0"), std::string::npos);
    EXPECT_NE(text.find("Rx_Indexes_0=4"), std::string::npos);

    // No keeps the old file byte for byte.
    messages.ScriptAnswers({App::IDNO});
    p.Poly_Order = 1;
    EXPECT_FALSE(SaveProjectDefaults(path, 6.1, p));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Warning);
    EXPECT_EQ(messages.Messages()[0].text,
              "There is already a project defaults file, do you want to overwrite it?");
    EXPECT_EQ(messages.Messages()[0].buttons, App::MB_YESNO);
    // After a No, the call returns false and the earlier file remains byte for byte.
    EXPECT_EQ(TestSupport::ReadFile(path), text);

    messages.ScriptAnswers({App::IDYES});
    EXPECT_TRUE(SaveProjectDefaults(path, 6.1, p));
    EXPECT_NE(TestSupport::ReadFile(path).find("Poly_Order=1"), std::string::npos);
}

TEST(DefaultsFiles, ComputeDefaultsHoldResetValuesOnly)
{
    TestSupport::ScopedRecordingMessageService messages;
    TestSupport::TempDir dir;
    const std::string path = (dir.Path() / ComputeDefaultsFileName()).string();
    TestSupport::WriteFile(path, "[OLD]\r\nStale=1\r\n");
    messages.ScriptAnswers({App::IDNO});
    // SaveComputeDefaults takes no parameter set. It writes reset values after asking, because a
    // file is already there.
    EXPECT_FALSE(SaveComputeDefaults(path, 6.1));
    EXPECT_EQ(TestSupport::ReadFile(path), "[OLD]\r\nStale=1\r\n");
    EXPECT_EQ(messages.Texts().at(0),
              "There is already a compute defaults file, do you want to overwrite it?");

    messages.ScriptAnswers({App::IDYES});
    EXPECT_TRUE(SaveComputeDefaults(path, 6.1));
    const std::string text = TestSupport::ReadFile(path);
    EXPECT_EQ(text.find("Stale"), std::string::npos);
    // Reset values such as Max_Iterations 50 and Default_Fb_Sd 10.00 differ from the missing-key
    // defaults (99 and 2.0). This shows the file was written from a reset set.
    EXPECT_NE(text.find("Max_Iterations=50"), std::string::npos);
    EXPECT_NE(text.find("Default_Fb_Sd=10.00"), std::string::npos);
    EXPECT_NE(text.find("RMD_Max_Failures=30"), std::string::npos);
    std::size_t sections = 0;
    // Each '[' starts a section header, because none of the written values contain one. Two
    // headers means only two sections were written.
    for (std::size_t at = text.find('['); at != std::string::npos; at = text.find('[', at + 1))
        ++sections;
    EXPECT_EQ(sections, 2u);

    tessor_parms_struct q;
    double version;
    LoadProjectFile(path, version, q);
    // Loading the compute defaults as a project gives the reset Poly_Order 3. Keys it lacks take
    // load defaults, such as Suppress_Error_Messages false.
    EXPECT_EQ(q.Poly_Order, 3);
    EXPECT_FALSE(q.Suppress_Error_Messages);
}

TEST(DefaultsFiles, LoadComputeSettingsReplacesTheAdjustmentOnly)
{
    TestSupport::ScopedRecordingMessageService messages;
    TestSupport::TempDir dir;
    const std::string path = (dir.Path() / ComputeDefaultsFileName()).string();
    ASSERT_TRUE(SaveComputeDefaults(path, 6.1));

    tessor_parms_struct p;
    ResetProjectParms(p);
    p.Max_Iterations = 7;
    p.Poly_Order = 1;
    p.Fb_Folder = "/survey/data";
    // Only the adjustment keys are replaced; Fb_Folder, which is not one of them, keeps its value.
    EXPECT_TRUE(LoadComputeSettings(path, p));
    EXPECT_EQ(p.Max_Iterations, 50);
    EXPECT_EQ(p.Poly_Order, 3);
    EXPECT_EQ(p.Fb_Folder, "/survey/data");

    // A missing file: every adjustment key takes its own default, nothing is created.
    p.Max_Iterations = 7;
    EXPECT_FALSE(LoadComputeSettings((dir.Path() / "none._fbp").string(), p));
    // A missing file still resets each adjustment key to its load default: 99, not the 7 set
    // before.
    EXPECT_EQ(p.Max_Iterations, 99);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "none._fbp"));
    EXPECT_EQ(p.Fb_Folder, "/survey/data");
}

}  // namespace

namespace {

TEST(ProjectFile, HugeListCountsLoadAtOnce)
{
    TestSupport::TempDir dir;
    const std::string path = (dir.Path() / "Huge.fbp").string();
    // Both counts far exceed the entries present. Fb_Indexes has a single entry, numbered 3.
    TestSupport::WriteFile(path, "[SOURCE_FILES]\r\nSrc_Files_Count=1437891359\r\n"
                                 "[DATA_FILES]\r\nFb_Indexes_Count=1437891359\r\nFb_Indexes_3=2\r\n");
    TestSupport::ScopedRecordingMessageService messages;
    tessor_parms_struct loaded;
    double version = 0.0;
    LoadProjectFile(path, version, loaded);
    // Entries are collected as found, not by the stated count. So no list is sized from the count,
    // and the entry numbered 3 ends up alone at position 0.
    EXPECT_TRUE(loaded.Src_Files.empty());
    EXPECT_EQ(loaded.Fb_Indexes, std::vector<std::int32_t>{2});
    // Said once, naming each list.
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Warning);
    EXPECT_EQ(messages.Messages()[0].text,
              "The project file " + path + " holds fewer entries than its lists count; the entries found were read:\n\n"
              "[SOURCE_FILES] Src_Files_Count=1437891359 (0 found)\n"
              "[DATA_FILES] Fb_Indexes_Count=1437891359 (1 found)");
}

}  // namespace

namespace {

// A saved project with file lists on every page and two formats, as its bytes.
std::string SavedProjectText(const fs::path& path, double version = 6.10)
{
    // Reset, then given entries in each file list. Two default formats are used, the second
    // renumbered to 1, so the saved text has every list and a last format to cut into.
    tessor_parms_struct parms;
    ResetProjectParms(parms);
    parms.Src_Folder = "./Source";
    parms.Src_Files = {"Survey.S01"};
    parms.Rx_Folder = "./Receiver";
    parms.Rx_Files = {"Survey.R01", "Survey.R02"};
    parms.Rx_Indexes = {1, 2};
    parms.Fb_Folder = "./Data";
    parms.Fb_Files = {"Survey_1001.txt", "Survey_1002.txt", "Survey_1003.txt"};
    parms.Fb_Indexes = {0, 0, 1};
    parms.Fb_Formats = {DefaultFbFormat(), DefaultFbFormat()};
    parms.Fb_Formats[1].Idx = 1;
    EXPECT_TRUE(SaveProjectFile(path.string(), version, parms));
    return TestSupport::ReadFile(path);
}

struct WholeFileCase {
    const char* name;
    // Produces the test file's bytes from the saved project's bytes.
    std::function<std::string(const std::string& saved)> cut;  // the file's bytes from the saved ones
    // Text the refusal must contain; an empty text means the file must be accepted.
    const char* why;                                             // in the refusal
};

// The saved bytes up to the start of the line that holds `text`.
std::string UpToLineOf(const std::string& saved, const std::string& text)
{
    const std::size_t at = saved.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    // Cuts after the newline before the match. If the match is on the first line, rfind returns
    // npos and npos + 1 wraps to 0, which gives an empty string.
    return saved.substr(0, saved.rfind('\n', at) + 1);
}

const WholeFileCase WholeFileCases[] = {
    {"Empty", [](const std::string&) { return std::string(); }, "it is empty"},
    {"BlankLines", [](const std::string&) { return std::string("\r\n\r\n"); }, "it is empty"},
    {"OnlySourceFiles",
     [](const std::string&) { return std::string("[SOURCE_FILES]\r\nSrc_Folder=./Source\r\nSrc_Files_Count=1\r\n"); },
     "it ends before its lists are whole ([SOURCE_FILES] Src_Files_Count=1 (0 found))"},
    {"OnlyTheFileListsWithoutTheirFiles",
     [](const std::string&) {
         // Three list sections without counts or entries, as an old file may have, count as whole.
         return std::string("[SOURCE_FILES]\r\n[RECEIVER_FILES]\r\n[DATA_FILES]\r\n");
     },
     ""},  // an old file's lists: whole
    {"CutAt150", [](const std::string& s) { return s.substr(0, 150); },
     "it lacks [DATA_FILES], [SPS_FILE_SETTINGS], [P190_SETTINGS], "},
    {"CutAt400", [](const std::string& s) { return s.substr(0, 400); },
     "it ends before its lists are whole ([DATA_FILES] Fb_Files_Count=3 (1 found))"},
    {"CutAtHalf", [](const std::string& s) { return s.substr(0, s.size() / 2); }, "it lacks "},
    {"CutMidList", [](const std::string& s) { return UpToLineOf(s, "Fb_Files_2="); },
     "it ends before its lists are whole ([DATA_FILES] Fb_Files_Count=3 (2 found))"},
    {"CutInTheLastFormat", [](const std::string& s) { return UpToLineOf(s, "1_Aux2_Name="); },
     "its data format 1 lacks [FBFORMATS] 1_Aux2_Name"},
    {"WithoutFormats",
     [](const std::string& s) { return s.substr(0, s.find("[FBFORMATS]")); }, "it lacks [FBFORMATS]"},
    {"CutInsideTheLastLine", [](const std::string& s) { return UpToLineOf(s, "1_Aux2_Name=") + "1_Aux2_Na"; },
     "its last line has no line end; the file may have been cut short"},
    {"CutInsideAKey", [](const std::string& s) { return UpToLineOf(s, "1_SkipLines=") + "1_Skip"; },
     "its last line has no line end"},
    // Bytes that are no text at all: not a project file, and not "empty" either.
    {"RandomBytes",
     [](const std::string&) {
         // A shift-and-xor generator from a fixed seed fills 64 KiB. The bytes are the same every
         // run, and they are not empty text.
         std::string bytes(64 * 1024, '\0');
         std::uint32_t x = 2463534242u;
         for (char& b : bytes) {
             x ^= x << 13, x ^= x >> 17, x ^= x << 5;
             b = static_cast<char>(x & 0xFF);
         }
         return bytes;
     },
     "it is not a project file"},
    {"TextOfAnotherKind", [](const std::string&) { return std::string("[MULTIPLOT]\r\nHotKeys=abc\r\n"); },
     "it is not a project file"},
};

// What the saved file holds tells whether it is whole: an empty or cut file, or one
// without the sections every saved project holds, is named with what is wrong.
TEST(WholeProjectFile, AnEmptyOrCutFileIsRefusedByName)
{
    TestSupport::TempDir dir;
    const std::string saved = SavedProjectText(dir / "Saved.fbp");
    for (const WholeFileCase& c : WholeFileCases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / "Survey.fbp";
        const std::string bytes = c.cut(saved);
        TestSupport::WriteFile(path, bytes);
        const std::string problem = ProjectFileProblem(path.string());
        // An accepted case must give no problem text at all, and the reading part is skipped.
        if (*c.why == '\0') {
            EXPECT_EQ(problem, "");
            continue;
        }
        const std::string named = "The project file " + path.string() + " cannot be read: ";
        // rfind with position 0 tests that the problem begins with the named file.
        EXPECT_EQ(problem.rfind(named, 0), 0u) << problem;
        EXPECT_NE(problem.find(c.why), std::string::npos) << problem;

        // Nothing is read into the set, nothing is said besides, the file stays as it is.
        TestSupport::ScopedRecordingMessageService messages;
        tessor_parms_struct parms;
        parms.Fb_Files = {"kept.txt"};
        double version = 4.5;
        std::string why;
        // A refused file is not read at all. The set keeps its file list and the version keeps
        // 4.5, and the reason given equals ProjectFileProblem's.
        EXPECT_FALSE(ReadWholeProjectFile(path.string(), version, parms, why));
        EXPECT_EQ(why, problem);
        EXPECT_EQ(parms.Fb_Files, std::vector<std::string>{"kept.txt"});
        EXPECT_EQ(version, 4.5);
        // The refusal comes back only through the out parameter; no message is shown.
        EXPECT_TRUE(messages.Texts().empty());
        EXPECT_EQ(TestSupport::ReadFile(path), bytes);
    }
}

TEST(WholeProjectFile, EverySavedFileIsWholeAndOlderOnesNeedOnlyTheirFileLists)
{
    TestSupport::TempDir dir;
    SavedProjectText(dir / "Survey.fbp");
    EXPECT_EQ(ProjectFileProblem((dir / "Survey.fbp").string()), "");
    tessor_parms_struct parms;
    double version = 0.0;
    std::string problem;
    EXPECT_TRUE(ReadWholeProjectFile((dir / "Survey.fbp").string(), version, parms, problem)) << problem;
    EXPECT_EQ(parms.Fb_Files.size(), 3u);
    EXPECT_DOUBLE_EQ(version, 6.10);

    // A set as constructed, a new project's, saved by this version and a later one.
    tessor_parms_struct empty;
    // A default-constructed set, never reset, also saves to a whole file.
    EXPECT_TRUE(SaveProjectFile((dir / "Empty.fbp").string(), 6.10, empty));
    EXPECT_EQ(ProjectFileProblem((dir / "Empty.fbp").string()), "");
    tessor_parms_struct reset;
    ResetProjectParms(reset);
    // The same holds under the .rmd extension and a later version number.
    EXPECT_TRUE(SaveProjectFile((dir / "New.rmd").string(), 7.0, reset));
    EXPECT_EQ(ProjectFileProblem((dir / "New.rmd").string()), "");

    // An older version's file without the later sections opens as before.
    TestSupport::WriteFile(dir / "Old.fbp",
                           "[APPLICATION]\r\nName=Tessor\r\nVersion=4.30\r\n"
                           "[SOURCE_FILES]\r\nSrc_Folder=C:\\Survey\\Source\r\nSrc_Files_Count=1\r\n"
                           "Src_Files_0=Survey.S01\r\n[RECEIVER_FILES]\r\nRx_Files_Count=0\r\n"
                           "[DATA_FILES]\r\nFb_Files_Count=0\r\n[COMPUTE_SETTINGS]\r\nPoly_Order=2\r\n");
    EXPECT_EQ(ProjectFileProblem((dir / "Old.fbp").string()), "");
    // This version's file cut after its file lists does not.
    std::string cut = TestSupport::ReadFile(dir / "Survey.fbp");
    // A current-version file cut right after its lists is refused, naming the first missing
    // section.
    TestSupport::WriteFile(dir / "Survey.fbp", cut.substr(0, cut.find("[SPS_FILE_SETTINGS]")));
    EXPECT_NE(ProjectFileProblem((dir / "Survey.fbp").string()).find("it lacks [SPS_FILE_SETTINGS], "),
              std::string::npos);

    // The RMD parameter file is named as such; a missing file is named too.
    TestSupport::WriteFile(dir / "Cut.rmd", "");
    // A .rmd path is named "The RMD parameter file" in the refusal.
    EXPECT_EQ(ProjectFileProblem((dir / "Cut.rmd").string()),
              "The RMD parameter file " + (dir / "Cut.rmd").string() + " cannot be read: it is empty");
    // A missing file gives its own reason and is not created by the check.
    EXPECT_EQ(ProjectFileProblem((dir / "None.fbp").string()),
              "The project file " + (dir / "None.fbp").string() + " cannot be read: it does not exist");
    EXPECT_FALSE(fs::exists(dir / "None.fbp"));
}

// A file that leaves out what only the windows and the optional settings keep (a project a
// script wrote) opens with their defaults, its gaps named once; one that lacks what decides
// how the input files are read, or shows a cut, does not.
TEST(WholeProjectFile, AFileThatLeavesOutOnlyOptionalSettingsOpensWithTheirDefaults)
{
    // LF line ends and only the sections that decide how input is read. Format 0 lacks Idx and its
    // aux keys.
    const std::string script =
        "[APPLICATION]\nVersion=6.10\n"
        "[SOURCE_FILES]\nSrc_Folder=./Source\nSrc_Files_Count=1\nSrc_Files_0=Survey.S01\n"
        "[RECEIVER_FILES]\nRx_Folder=./Receiver\nRx_Files_Count=1\nRx_Files_0=Survey.R01\n"
        "[DATA_FILES]\nFb_Folder=./Data\nFb_Files_Count=1\nFb_Files_0=Survey_1001.txt\nFb_Indexes_Count=1\n"
        "Fb_Indexes_0=0\n"
        "[SPS_FILE_SETTINGS]\nSline_Col=2\nSline_Len=10\n"
        "[P190_SETTINGS]\nP1_Source=0\n"
        "[MISC_SETTINGS]\nSource_Matching=2\n"
        "[FBFORMATS]\n0_Format=<<LPTD>>\n0_Fieldtype=1\n0_Fileformat=6\n0_Delimiter=<<,>>\n"
        "0_Ignoreconsecdelim=1\n0_Use_Rline_Num=0\n0_Rline_Num=0.0000\n0_SkipLines=1\n";
    TestSupport::TempDir dir;
    const fs::path path = dir / "Script.fbp";
    TestSupport::WriteFile(path, script);
    std::string gaps;
    EXPECT_EQ(ProjectFileProblem(path.string(), &gaps), "");
    // The gaps come back as one sentence. Each missing key is listed under the section it belongs
    // to, so the aux flags appear under AUTOINDEX, not FBFORMATS.
    EXPECT_EQ(gaps, "The project file " + path.string() +
                        " lacks [COMPUTE_SETTINGS], [FORM_SETTINGS], [OUTPUT_SETTINGS], [AUTOINDEX_SETTINGS], "
                        "[FBFORMATS] 0_Idx, [FBFORMATS] 0_Aux1_Name, [FBFORMATS] 0_Aux2_Name, "
                        "[AUTOINDEX_SETTINGS] 0_Has_Aux1, [AUTOINDEX_SETTINGS] 0_Has_Aux2; these settings take "
                        "their defaults");
    tessor_parms_struct parms;
    double version = 0.0;
    std::string problem;
    TestSupport::ScopedRecordingMessageService messages;
    // The file is read despite its gaps. The gaps come back through the out parameter, not as a
    // message.
    ASSERT_TRUE(ReadWholeProjectFile(path.string(), version, parms, problem, &gaps)) << problem;
    EXPECT_FALSE(gaps.empty());
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_DOUBLE_EQ(version, 6.10);
    EXPECT_EQ(parms.Fb_Files, std::vector<std::string>{"Survey_1001.txt"});
    ASSERT_EQ(parms.Fb_Formats.size(), 1u);
    EXPECT_EQ(parms.Fb_Formats[0].Format, "LPTD");
    EXPECT_EQ(parms.Fb_Formats[0].SkipLines, 1);
    // Keys of the absent sections take their missing-key defaults.
    EXPECT_EQ(parms.Max_Iterations, 99);  // the default of a missing key, as loading gives it
    EXPECT_EQ(parms.TLA_Min_Obs, 20);

    // A saved file holds every section: nothing is said of it.
    SavedProjectText(dir / "Saved.fbp");
    EXPECT_EQ(ProjectFileProblem((dir / "Saved.fbp").string(), &gaps), "");
    EXPECT_EQ(gaps, "");

    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    };
    const std::string saved = TestSupport::ReadFile(dir / "Saved.fbp");
    // A saved file with one format, stopped after the keys that decide its reading: the
    // flags written before its names show that the names were lost.
    tessor_parms_struct one;
    ResetProjectParms(one);
    ASSERT_TRUE(SaveProjectFile((dir / "One.fbp").string(), 6.10, one));
    const std::string oneFormat = TestSupport::ReadFile(dir / "One.fbp");
    // Each case lacks something required or shows a cut, so it is refused instead of being listed
    // as a gap.
    const Case refused[] = {
        {"WithoutItsLastLineEnd", script.substr(0, script.size() - 1), "its last line has no line end"},
        {"WithoutP190Settings",
         script.substr(0, script.find("[P190_SETTINGS]")) + script.substr(script.find("[MISC_SETTINGS]")),
         "it lacks [P190_SETTINGS], which every saved project holds"},
        {"WithoutAFormatsDelimiter",
         script.substr(0, script.find("0_Delimiter")) + script.substr(script.find("0_Ignoreconsecdelim")),
         "its data format 0 lacks [FBFORMATS] 0_Delimiter, which decides how its data files are read"},
        {"SavedWithOneFormatCutBeforeItsNames", UpToLineOf(oneFormat, "0_Aux1_Name="),
         "its data format 0 lacks [FBFORMATS] 0_Aux1_Name, [FBFORMATS] 0_Aux2_Name"},
        {"SavedCutAfterTheFileLists", saved.substr(0, saved.find("[SPS_FILE_SETTINGS]")),
         "it lacks [SPS_FILE_SETTINGS], [P190_SETTINGS], [MISC_SETTINGS], [FBFORMATS]"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        TestSupport::WriteFile(path, c.bytes);
        const std::string why = ProjectFileProblem(path.string(), &gaps);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        // A refused file reports no gaps; the out parameter is emptied.
        EXPECT_EQ(gaps, "");
    }
}

// Every count the file holds, each list's and the count setting's alike, is a whole number
// of 0 or more, or the file is refused by that key: read as it stands, "Fb_Files_Count=-1"
// gives a project without data files and "abc" takes as many entries as there are.
TEST(WholeProjectFile, ACountThatIsNotACountIsRefusedByItsKey)
{
    TestSupport::TempDir dir;
    const std::string saved = SavedProjectText(dir / "Saved.fbp");
    // Each "..._Count" line of the saved file with its section.
    struct Count {
        std::string section;
        std::string key;
        std::string line;  // as saved, without its line end
    };
    std::vector<Count> counts;
    std::string section;
    // Scans the saved text line by line, remembering the last header. Every key ending in _Count
    // is kept with its section and its exact saved line.
    for (const std::string& line : Utils::SplitText(saved, '\n', false)) {
        const std::string text = line.substr(0, line.find('\r'));
        if (text.size() > 2 && text.front() == '[')
            section = text.substr(1, text.size() - 2);
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos && text.substr(0, equals).ends_with("_Count"))
            counts.push_back({section, text.substr(0, equals), text});
    }
    // The lists of the three pages, the two column-width lists, the codes, and the setting.
    for (const char* key : {"Src_Files_Count", "Rx_Files_Count", "Rx_Indexes_Count", "Fb_Files_Count",
                            "Fb_Indexes_Count", "Transponder_Col_Widths_Count", "Observation_Col_Widths_Count",
                            "Instr_Codes_Count", "TLA_RMD_Delta_Count"})
        EXPECT_TRUE(std::any_of(counts.begin(), counts.end(), [&](const Count& c) { return c.key == key; })) << key;

    const fs::path path = dir / "Survey.fbp";
    for (const Count& count : counts)
        for (const char* value : {"-1", "abc", "", "2x", "-2147483648"}) {
            SCOPED_TRACE(count.key + "=" + value);
            std::string bytes = saved;
            const std::string line = count.key + "=" + value;
            // Replaces only the exact saved line, so every other count stays valid.
            bytes.replace(bytes.find(count.line), count.line.size(), line);
            TestSupport::WriteFile(path, bytes);
            EXPECT_EQ(ProjectFileProblem(path.string()), "The project file " + path.string() +
                                                               " cannot be read: its count [" + count.section + "] " +
                                                               line + " is not a count (a whole number of 0 or more)");
            tessor_parms_struct parms;
            parms.Fb_Files = {"kept.txt"};
            double version = 4.5;
            std::string problem;
            // A bad count leaves the set and the file untouched, as any refusal does.
            EXPECT_FALSE(ReadWholeProjectFile(path.string(), version, parms, problem));
            EXPECT_EQ(parms.Fb_Files, std::vector<std::string>{"kept.txt"});
            EXPECT_EQ(TestSupport::ReadFile(path), bytes);
        }

    // Two of them are named together; counts as every save writes them (0 and up) are whole.
    std::string bytes = saved;
    for (const char* key : {"Src_Files_Count", "Fb_Files_Count"}) {
        const auto found = std::find_if(counts.begin(), counts.end(), [&](const Count& c) { return c.key == key; });
        // Two counts made invalid at once must be named together in one plural sentence.
        bytes.replace(bytes.find(found->line), found->line.size(), std::string(key) + "=-1");
    }
    TestSupport::WriteFile(path, bytes);
    EXPECT_NE(ProjectFileProblem(path.string())
                  .find("its counts [SOURCE_FILES] Src_Files_Count=-1, [DATA_FILES] Fb_Files_Count=-1 are not counts"),
              std::string::npos);
    // Restoring the saved bytes gives no problem, so the refusals came only from the replaced
    // lines.
    TestSupport::WriteFile(path, saved);
    EXPECT_EQ(ProjectFileProblem(path.string()), "");
}

}  // namespace

// A project file is UTF-8 whatever names it holds, unless the file it replaces came as
// UTF-16 or with a byte-order mark; every file reads back as it was saved. The RMD file and
// the project defaults file are written the same way.
TEST(ProjectFile, SavedAsUtf8UnlessTheFileCameAsUtf16OrWithAMark)
{
    const std::string latin = "S\xC3\xBCrvey_1001.txt";                // Sürvey_1001.txt
    const std::string beyond = "\xE6\x97\xA5\xE6\x9C\xAC_1001.txt";   // beyond Windows-1252
    // Prefixes the UTF-16 little-endian byte-order mark and follows each ASCII character with a
    // zero byte. This is only valid for ASCII input.
    const auto utf16le = [](const std::string& ascii) {
        std::string bytes = "\xFF\xFE";
        for (char c : ascii) {
            bytes += c;
            bytes += '\0';
        }
        return bytes;
    };
    struct Case {
        const char* name;
        const char* fileName;
        std::string before;  // the file there before the save; empty for none
        std::string start;   // what the saved file begins with
        bool utf8;           // the names stand in it as UTF-8 bytes
    };
    // Only a file already in UTF-16 or starting with the UTF-8 mark keeps that form. A new file,
    // an old single-byte one and an unmarked UTF-8 one are all written as UTF-8 without a mark.
    const Case cases[] = {
        {"new project", "p.fbp", "", "[APPLICATION]", true},
        {"new RMD file", "p.rmd", "", "[APPLICATION]", true},
        {"new project defaults", "_project_defaults._fbp", "", "[APPLICATION]", true},
        {"old Windows-1252 project", "p.fbp", "[SOURCE_FILES]\r\nSrc_Folder=C:\\Donn\xE9" "es\r\n", "[APPLICATION]",
         true},
        {"UTF-8 project without a mark", "p.fbp", "[SOURCE_FILES]\r\nSrc_Folder=" + latin + "\r\n", "[APPLICATION]",
         true},
        {"UTF-8 project with a mark", "p.fbp", "\xEF\xBB\xBF[SOURCE_FILES]\r\nSrc_Folder=x\r\n",
         "\xEF\xBB\xBF[APPLICATION]", true},
        {"UTF-16 project", "p.fbp", utf16le("[SOURCE_FILES]\r\nSrc_Folder=x\r\n"), utf16le("[APPLICATION]"), false},
    };
    for (const Case& c : cases) {
        for (const std::string& name : {latin, beyond}) {
            SCOPED_TRACE(std::string(c.name) + " naming " + name);
            TestSupport::ScopedRecordingMessageService messages;
            TestSupport::TempDir dir;
            const std::string path = (dir.Path() / c.fileName).string();
            if (!c.before.empty())
                TestSupport::WriteFile(path, c.before);
            tessor_parms_struct p;
            ResetProjectParms(p, screen_geometry_struct{});
            p.Src_Files = {name};
            p.Fb_Folder = "/survey/" + name;
            // A Yes is queued in case a defaults save asks to overwrite; the project saves never
            // ask.
            messages.ScriptAnswers({App::IDYES});
            ASSERT_TRUE(c.name == std::string("new project defaults") ? SaveProjectDefaults(path, 6.1, p)
                                                                       : SaveProjectFile(path, 6.1, p));
            const std::string bytes = TestSupport::ReadFile(path);
            // The encoding is judged by the start of the file: the mark, if any, followed by the
            // first header.
            EXPECT_EQ(bytes.substr(0, c.start.size()), c.start);
            if (c.utf8)
                EXPECT_NE(bytes.find("Fb_Folder=/survey/" + name + "\r\n"), std::string::npos);
            // This byte sequence must appear in no case, whatever the encoding.
            EXPECT_EQ(bytes.find("S\xFCrvey"), std::string::npos);

            tessor_parms_struct q;
            double version = 0.0;
            LoadProjectFile(path, version, q);
            // Every case reads the folder name back exactly as it was given.
            EXPECT_EQ(q.Fb_Folder, "/survey/" + name);
            // The defaults file drops the file lists, so Src_Files is only compared for the other
            // cases.
            if (c.name != std::string("new project defaults"))
                EXPECT_EQ(q.Src_Files, std::vector<std::string>{name});
        }
    }
}

/*
 * Builds the defaults of a project's parameter set and derives the folders that a set names.
 * ResetProjectParms overwrites the input-file, adjustment, RMD, window-placement and output
 * settings field by field. It ends by replacing the data formats with the single default one, so
 * it can be called on a set that is already in use. The folder helpers only trim, join and resolve
 * text. The database folder follows from the data folder when the set's flag asks for it. Relative
 * project paths are taken from a working folder derived from where the project file lies.
 */
#include "model/Tessorprojectmanager.h"

#include <filesystem>

#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"

// Comma-delimited, with runs of delimiters counted as one. Every other field is left as a
// default-constructed fbformat_struct has it.
fbformat_struct DefaultFbFormat()
{
    fbformat_struct format;
    format.Fileformat = 6;
    format.Delimiter.assign(1, ',');
    format.Ignoreconsecdelim = true;
    return format;
}

void AddDefaultFbFormat(tessor_parms_struct& parms)
{
    // Clearing first means a set that already holds formats ends with exactly one format, not with
    // the default appended to the others.
    parms.Fb_Formats.clear();
    parms.Fb_Formats.push_back(DefaultFbFormat());
}

// Window placements come from the screen in use at the time of the call, so the same set can reset
// differently on another screen.
void ResetProjectParms(tessor_parms_struct& parms) { ResetProjectParms(parms, CurrentScreenGeometry()); }

std::string DbFolderOfDataFolder(std::string_view dataFolder)
{
    // Without a data folder "DB" would be made wherever the program happens to be.
    const std::string folder = Utils::TrimText(dataFolder);
    // Blanks alone count as empty once trimmed, so text of only spaces gives an empty folder
    // rather than a bare "DB".
    if (folder.empty())
        return {};
    return (std::filesystem::path(folder) / "DB").string();
}

std::string ProjectDatabaseFolder(bool dbFolderIsFileFolder, std::string_view dataFolder, std::string_view dbFolder)
{
    // With the flag set, Db_Folder is ignored even when it holds text. Without the flag, the data
    // folder plays no part.
    return dbFolderIsFileFolder ? DbFolderOfDataFolder(dataFolder) : Utils::TrimText(dbFolder);
}

std::string ProjectDatabaseFolder(const tessor_parms_struct& parms)
{
    return ProjectDatabaseFolder(parms.Db_Folder_Is_File_Folder, parms.Fb_Folder, parms.Db_Folder);
}

std::string ProjectWorkingFolder(const std::string& projectPath)
{
    // An empty path gives an empty folder, which ResolveProjectPath then treats as having no
    // working folder.
    if (projectPath.empty())
        return {};
    // The path is made absolute first so that a relative project path still has a parent to test.
    // For example, C:/Job/Project/a.prj gives C:/Job, and C:/Job/a.prj also gives C:/Job.
    const std::filesystem::path folder = std::filesystem::path(Utils::GetFullPath(projectPath)).parent_path();
    if (Utils::SameTextAscii(folder.filename().string(), "Project"))
        return folder.parent_path().string();
    return folder.string();
}

std::string ResolveProjectPath(const std::string& workingFolder, const std::string& path)
{
    // Relative paths without a working folder are returned unchanged rather than resolved.
    if (path.empty() || workingFolder.empty() || std::filesystem::path(path).is_absolute())
        return path;
    // The joined path is made absolute. For example, working folder C:/Job with ./Data gives the
    // full path of C:/Job/Data.
    return Utils::GetFullPath(Utils::JoinPath(workingFolder, path));
}

void ResetProjectParms(tessor_parms_struct& p, const screen_geometry_struct& screen)
{
    // Input files
    p.Src_Folder.clear();
    p.Src_Files.clear();
    p.Rx_Folder.clear();
    p.Rx_Files.clear();
    p.Rx_Indexes.clear();
    p.Fb_Folder.clear();
    p.Db_Folder.clear();
    // The database follows the data folder by default, so ProjectDatabaseFolder gives an empty
    // folder while Fb_Folder stays cleared.
    p.Db_Folder_Is_File_Folder = true;
    p.Fb_Files.clear();
    p.Fb_Indexes.clear();

    p.has_pinger_positions = false;
    p.has_receiver_positions = false;
    p.Sline_Parse = false;
    p.Rline_Parse = false;
    p.Sline_Col = 2;
    p.Sline_Len = 10;
    p.Rline_Col = 2;
    p.Rline_Len = 10;
    p.P1_Source = false;
    // Four blanks rather than an empty identifier.
    p.P1_Id = {' ', ' ', ' ', ' '};

    // Adjustment
    p.Poly_Order = 3;
    p.Slope_Range = false;
    p.Default_Fb_Sd = 10.0f;
    p.Max_Iterations = 50;
    p.Convergence = 0.1f;
    p.Confidence = 6;
    p.Power = 4;
    p.Test_Type = 1;
    p.Min_Pick_Time = 0.0f;
    p.Max_Pick_Time = 99999.0f;
    p.Max_Delta_Pos = 100.0f;
    p.Max_Sma = 5.0f;
    p.Max_Extrel = 5.0f;
    p.Max_Uv = 1.5f;
    p.Max_Ellipse_Flat = 0.5f;
    p.Min_DoF = 10;
    p.Cable_Depth = 10.0f;
    p.Default_Acoustic_Sd = 3.0f;
    p.Constrained_Sd = 2.0f;
    p.Scale = 1.0f;
    p.Tat = 0.0f;
    p.Default_Bearing_Sd = 0.1f;
    p.Compute_Depth = true;
    p.Solve_CO = false;
    p.Solve_Scale = false;
    p.Use_Pinger_Depth = false;
    p.Pinger_Depth = 0.0f;
    p.Force_Uv = false;
    p.Rx_Int = 500.0;

    p.Rmd_Parms.RMD_Enable = false;
    p.Rmd_Parms.RMD_Win_Len = 10;
    p.Rmd_Parms.RMD_Win_Inc = 1;
    p.Rmd_Parms.RMD_DR_Threshold = 20.0;
    p.Rmd_Parms.RMD_DR_Threshold_Len = 10;
    p.Rmd_Parms.RMD_Max_Failures = 30;

    p.Active_Page = 1;

    // Main window: 60 % of the screen at the work area's corner; State and Visible stay.
    p.Wp.Top = screen.WorkAreaTop + 10;
    p.Wp.Left = screen.WorkAreaLeft + 10;
    // Example: a 1920x1080 screen gives a 1152x648 window placed 10 pixels inside the work area's
    // corner.
    p.Wp.Height = static_cast<std::int32_t>(screen.Height * 0.6);
    p.Wp.Width = static_cast<std::int32_t>(screen.Width * 0.6);
    // Every panel starts at half the main window's width, which is 576 on that screen.
    for (auto& width : p.Panel_Width)
        width = p.Wp.Width / 2;

    // Network map: 40 % of the screen at its right edge.
    p.Network_Wp.Top = 10;
    p.Network_Wp.Width = static_cast<std::int32_t>(screen.Width * 0.4);
    // Right-aligned against the full screen width, not the work area. On a 1920-wide screen the
    // width is 768 and Left is 1152.
    p.Network_Wp.Left = screen.Width - p.Network_Wp.Width;
    p.Network_Wp.Height = static_cast<std::int32_t>(screen.Height * 0.4);

    // The pick and TLA windows get fixed sizes that are not scaled with the screen.
    p.Pick_Wp.Top = 10;
    p.Pick_Wp.Left = 10;
    p.Pick_Wp.Height = 100;
    p.Pick_Wp.Width = 200;
    p.Tla_Wp.Top = 10;
    p.Tla_Wp.Left = 10;
    p.Tla_Wp.Height = 350;
    p.Tla_Wp.Width = 630;

    p.Speedbutton_Down.fill(true);

    // Output
    p.Output_Folder.clear();
    p.Suffix.clear();
    p.Override_Index = false;
    p.Index_Override.clear();
    p.Use_Time_Of_First_Shot = false;
    p.Use_CM_Precision = false;
    p.Interpolation = 2;
    p.Interp_Poly_Order = 3;
    p.Interpolate_Distance = 350.0;
    p.Extrapolate_Distance = 50.0;
    p.Output_Receivers = 1;
    p.Interp_Model = 2;
    p.Instr_Codes.clear();
    // The instrument codes start as the single code HG.
    p.Instr_Codes.push_back("HG");

    p.Suppress_Error_Messages = true;
    p.Sma_Size = {5, 10, 20};
    p.SPS_Output_Format = 1;
    p.Source_Matching = 2;
    p.Transponder_Matching = 0;
    p.Start_Year = 0;
    p.Has_Picks = false;

    // Goes through AddDefaultFbFormat, so the formats are replaced rather than appended to.
    AddDefaultFbFormat(p);
}

/*
 * Each project-file key is named once, with its section, the decimals a float or double is written
 * with and the default it takes. One traversal can therefore fill a settings object or save it,
 * depending on `io`. ExchangeProjectSettings walks the sections in file order and calls
 * ExchangeComputeSettings between P190_SETTINGS and FORM_SETTINGS. ExchangeFormat is called
 * separately for each numbered format. Reading and writing share these calls, so adding, renaming
 * or moving a key changes both at once, and a key's text must stay as stored files spell it.
 */
#pragma once
// The keys of the project file, in the order they are written, with the decimals they are
// written with and the value each takes when the file lacks it. One list serves writing
// and reading: `io` either writes the member or reads it back (a const set for writing).
#include <string>

#include "model/Tessordefinitions.h"

namespace ProjectFileKeys {

// Exchanges only the COMPUTE_SETTINGS section. For Float and Double the trailing arguments are the
// decimals and then the default; for Int and Bool there is only the default.
template <class IO, class Parms>
void ExchangeComputeSettings(IO& io, Parms& p)
{
    // Every key below goes to this one section; the section and key together name a value.
    const char* s = "COMPUTE_SETTINGS";
    io.Int(s, "Poly_Order", p.Poly_Order, 3);
    io.Bool(s, "Slope_Range", p.Slope_Range, false);
    io.Float(s, "Default_Fb_Sd", p.Default_Fb_Sd, 2, 2.0f);
    io.Int(s, "Max_Iterations", p.Max_Iterations, 99);
    io.Float(s, "Convergence", p.Convergence, 3, 0.1f);
    io.Int(s, "Confidence", p.Confidence, 6);
    io.Int(s, "Power", p.Power, 4);
    io.Int(s, "Test_Type", p.Test_Type, 1);
    io.Float(s, "Min_Pick_Time", p.Min_Pick_Time, 2, 0.0f);
    io.Float(s, "Max_Pick_Time", p.Max_Pick_Time, 2, 99999.0f);
    io.Float(s, "Max_Delta_Pos", p.Max_Delta_Pos, 2, 50.0f);
    io.Float(s, "Max_Sma", p.Max_Sma, 2, 3.0f);
    io.Float(s, "Max_Extrel", p.Max_Extrel, 2, 3.0f);
    io.Float(s, "Max_Uv", p.Max_Uv, 2, 1.0f);
    io.Float(s, "Max_Ellipse_Flat", p.Max_Ellipse_Flat, 1, 0.5f);
    io.Int(s, "Min_DoF", p.Min_DoF, 10);
    io.Float(s, "Cable_Depth", p.Cable_Depth, 2, 10.0f);
    io.Float(s, "Default_Acoustic_Sd", p.Default_Acoustic_Sd, 2, 2.0f);
    io.Float(s, "Constrained_Sd", p.Constrained_Sd, 2, 2.0f);
    io.Float(s, "Scale", p.Scale, 4, 1.0f);
    io.Float(s, "Tat", p.Tat, 3, 0.0f);
    io.Float(s, "Default_Bearing_Sd", p.Default_Bearing_Sd, 2, 0.1f);
    io.Bool(s, "Compute_Depth", p.Compute_Depth, false);
    io.Bool(s, "Use_Pinger_Depth", p.Use_Pinger_Depth, false);
    io.Float(s, "Pinger_Depth", p.Pinger_Depth, 2, 0.0f);
    io.Bool(s, "Force_Uv", p.Force_Uv, false);
    io.Bool(s, "Solve_Scale", p.Solve_Scale, false);
    io.Bool(s, "Apply_Scale", p.Apply_Scale, false);
    // The key text keeps a hyphen that a member name cannot hold, so files store Solve_C-O and
    // Apply_C-O while the members are Solve_CO and Apply_CO.
    io.Bool(s, "Solve_C-O", p.Solve_CO, false);
    io.Bool(s, "Apply_C-O", p.Apply_CO, false);
    // The RMD keys share this section but read and write the nested Rmd_Parms members;
    // RMD_DR_Threshold is the only Double here, written with one decimal, e.g. 20.0.
    io.Bool(s, "RMD_Enable", p.Rmd_Parms.RMD_Enable, false);
    io.Int(s, "RMD_Win_Len", p.Rmd_Parms.RMD_Win_Len, 10);
    io.Int(s, "RMD_Win_Inc", p.Rmd_Parms.RMD_Win_Inc, 1);
    io.Double(s, "RMD_DR_Threshold", p.Rmd_Parms.RMD_DR_Threshold, 1, 20.0);
    io.Int(s, "RMD_DR_Threshold_Len", p.Rmd_Parms.RMD_DR_Threshold_Len, 10);
    io.Int(s, "RMD_Max_Failures", p.Rmd_Parms.RMD_Max_Failures, 30);
}

// Every section but APPLICATION and FBFORMATS, in file order.
template <class IO, class Parms>
void ExchangeProjectSettings(IO& io, Parms& p)
{
    // s only ever points at string literals, so reassigning it per section leaves nothing
    // dangling. Folder, StringList, IntList, String and Placement get no default here, so what a
    // missing key yields is up to io.
    const char* s = "SOURCE_FILES";
    io.Folder(s, "Src_Folder", p.Src_Folder);
    io.StringList(s, "Src_Files", p.Src_Files);

    s = "RECEIVER_FILES";
    io.Folder(s, "Rx_Folder", p.Rx_Folder);
    io.StringList(s, "Rx_Files", p.Rx_Files);
    io.IntList(s, "Rx_Indexes", p.Rx_Indexes);

    s = "DATA_FILES";
    io.Folder(s, "Fb_Folder", p.Fb_Folder);
    io.Folder(s, "Db_Folder", p.Db_Folder);
    // This is the one flag in these sections that defaults to true when the key is absent.
    io.Bool(s, "Db_Folder_Is_File_Folder", p.Db_Folder_Is_File_Folder, true);
    io.StringList(s, "Fb_Files", p.Fb_Files);
    io.IntList(s, "Fb_Indexes", p.Fb_Indexes);
    io.Bool(s, "has_pinger_positions", p.has_pinger_positions, false);
    io.Bool(s, "has_receiver_positions", p.has_receiver_positions, false);

    s = "SPS_FILE_SETTINGS";
    io.Bool(s, "Sline_Parse", p.Sline_Parse, false);
    io.Bool(s, "Rline_Parse", p.Rline_Parse, false);
    io.Int(s, "Sline_Col", p.Sline_Col, 0);
    io.Int(s, "Sline_Len", p.Sline_Len, 0);
    io.Int(s, "Rline_Col", p.Rline_Col, 0);
    io.Int(s, "Rline_Len", p.Rline_Len, 0);

    s = "P190_SETTINGS";
    io.Bool(s, "P1_Source", p.P1_Source, false);
    // Indexed keys are the name plus a digit, P1_Id_0 to P1_Id_3, so this bound must match the
    // length of P1_Id; the same holds for the 3 panel widths, 7 speed buttons and 3 Sma sizes
    // below.
    for (int n = 0; n < 4; ++n)
        io.Char(s, "P1_Id_" + std::to_string(n), p.P1_Id[n]);

    // Called at this point so the compute settings sit between P190_SETTINGS and FORM_SETTINGS in
    // the written file.
    ExchangeComputeSettings(io, p);

    s = "FORM_SETTINGS";
    io.Int(s, "Active_Page", p.Active_Page, 0);
    io.Placement(s, "Wp", p.Wp);
    for (int n = 0; n < 3; ++n)
        io.Int(s, "Panel_Width_" + std::to_string(n), p.Panel_Width[n], 0);
    io.Placement(s, "Network_Wp", p.Network_Wp);
    io.Placement(s, "Pick_Wp", p.Pick_Wp);
    io.Placement(s, "Tla_Wp", p.Tla_Wp);
    io.Placement(s, "Tla_Rmd_Wp", p.Tla_Rmd_Wp);
    io.Placement(s, "Rmd_Wp", p.Rmd_Wp);
    for (int n = 0; n < 7; ++n)
        io.Bool(s, "Speedbutton_Down_" + std::to_string(n), p.Speedbutton_Down[n], false);
    io.IntList(s, "Transponder_Col_Widths", p.Transponder_Col_Widths);
    io.IntList(s, "Observation_Col_Widths", p.Observation_Col_Widths);

    s = "OUTPUT_SETTINGS";
    io.Folder(s, "Output_Folder", p.Output_Folder);
    io.Double(s, "Rx_Int", p.Rx_Int, 4, 0.0);
    io.String(s, "Suffix", p.Suffix);
    io.Bool(s, "Override_Index", p.Override_Index, false);
    io.String(s, "Index_Override", p.Index_Override);
    io.Bool(s, "Use_Time_Of_First_Shot", p.Use_Time_Of_First_Shot, false);
    io.Bool(s, "Use_CM_Precision", p.Use_CM_Precision, false);
    // Interpolation and Output_Receivers go through Short, so those members are exchanged at that
    // width.
    io.Short(s, "Interpolation", p.Interpolation, 0);
    io.Int(s, "Interp_Poly_Order", p.Interp_Poly_Order, 0);
    io.Double(s, "Interpolate_Distance", p.Interpolate_Distance, 1, 350.0);
    io.Double(s, "Extrapolate_Distance", p.Extrapolate_Distance, 1, 50.0);
    io.Short(s, "Output_Receivers", p.Output_Receivers, 0);
    io.Int(s, "Interp_Model", p.Interp_Model, 0);
    io.StringList(s, "Instr_Codes", p.Instr_Codes);

    s = "AUTOINDEX_SETTINGS";
    io.Double(s, "TLA_Delta_Min", p.TLA_Delta_Min, 2, 1.0);
    io.Double(s, "TLA_Delta_Hour", p.TLA_Delta_Hour, 2, 0.0);
    io.Int(s, "TLA_Min_Obs", p.TLA_Min_Obs, 20);
    io.Int(s, "TLA_RMD_Match_Type", p.TLA_RMD_Match_Type, 0);
    io.Int(s, "TLA_RMD_Delta_Count", p.TLA_RMD_Delta_Count, 10);
    io.Int(s, "TLA_RMD_Delta_Hour", p.TLA_RMD_Delta_Hour, 3);

    s = "MISC_SETTINGS";
    io.Bool(s, "Suppress_Error_Messages", p.Suppress_Error_Messages, false);
    for (int n = 0; n < 3; ++n)
        io.Int(s, "Sma_Size_" + std::to_string(n), p.Sma_Size[n], 0);
    io.Int(s, "SPS_Output_Format", p.SPS_Output_Format, 0);
    // Unlike the other matching setting, Source_Matching falls back to 2 rather than 0 when
    // missing.
    io.Int(s, "Source_Matching", p.Source_Matching, 2);
    io.Int(s, "Transponder_Matching", p.Transponder_Matching, 0);
    io.Int(s, "Start_Year", p.Start_Year, 0);
    io.Bool(s, "Has_Picks", p.Has_Picks, false);
}

// The thirteen keys of format number n. The two aux flags live in AUTOINDEX_SETTINGS.
template <class IO, class Format>
void ExchangeFormat(IO& io, int n, Format& f)
{
    const char* s = "FBFORMATS";
    // Every key of a format carries its number as a prefix, so format 2 gives 2_Idx, 2_Format and
    // so on. Several formats can then share the FBFORMATS section without clashing.
    const std::string k = std::to_string(n) + "_";
    io.Int(s, k + "Idx", f.Idx, 0);
    // Format and Delimiter go through QuotedString rather than String.
    io.QuotedString(s, k + "Format", f.Format);
    io.Int(s, k + "Fieldtype", f.Fieldtype, 0);
    io.Int(s, k + "Fileformat", f.Fileformat, 0);
    io.QuotedString(s, k + "Delimiter", f.Delimiter);
    io.Bool(s, k + "Ignoreconsecdelim", f.Ignoreconsecdelim, false);
    io.Bool(s, k + "Use_Rline_Num", f.Use_Rline_Num, false);
    io.Double(s, k + "Rline_Num", f.Rline_Num, 4, 0.0);
    io.Int(s, k + "SkipLines", f.SkipLines, 0);
    // These flags use the same numbered prefix but are looked up under AUTOINDEX_SETTINGS, e.g.
    // 2_Has_Aux1 there. The aux names beside them stay under FBFORMATS.
    io.Bool("AUTOINDEX_SETTINGS", k + "Has_Aux1", f.Has_Aux1, false);
    io.String(s, k + "Aux1_Name", f.Aux1_Name);
    io.Bool("AUTOINDEX_SETTINGS", k + "Has_Aux2", f.Has_Aux2, false);
    io.String(s, k + "Aux2_Name", f.Aux2_Name);
}

}  // namespace ProjectFileKeys

/*
 * Describes each settings control as a row that names the control, says how its value converts and
 * reaches the matching field of a parameter set. ApplyRow and ShownValue use those rows to carry a
 * ControlValue into a set and back. The adjustment rows and the input rows are separate arrays,
 * and a fixed count splits the input rows into the file pages' part and the settings panel's part.
 * Typed numbers are checked against a second table of captions and ranges, found by control name,
 * and a refused number leaves the stored value untouched. Small helpers convert identifiers,
 * column numbers, matching choices and instrument codes the way the window stores them.
 */
#include "shell/Settingscontrols.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "compute/Computecontrols.h"
#include "framework/utils/Stringutils.h"
#include "model/Tessorprojectmanager.h"

namespace ControlRows {
namespace {

using P = tessor_parms_struct;
using C = Conversion;

// The controls bound to these rows must come in this same order, since the panel reads and shows
// them by position. Each lambda returns the address of a field inside the set passed in, so one
// table serves any parameter set. PolyOrder's trailing 10 is its maxWhole.
const ControlRow adjustmentRows[] = {
    {"MaxIterations", C::Whole, [](P& p) -> FieldRef { return &p.Max_Iterations; }},
    {"Convergence", C::Number, [](P& p) -> FieldRef { return &p.Convergence; }},
    {"ForceUV", C::Checked, [](P& p) -> FieldRef { return &p.Force_Uv; }},
    {"MinPickTime", C::Number, [](P& p) -> FieldRef { return &p.Min_Pick_Time; }},
    {"MaxPickTime", C::Number, [](P& p) -> FieldRef { return &p.Max_Pick_Time; }},
    {"DefaultFBSD", C::Number, [](P& p) -> FieldRef { return &p.Default_Fb_Sd; }},
    {"PolyOrder", C::Whole, [](P& p) -> FieldRef { return &p.Poly_Order; }, 10},
    {"SlopeRange", C::Checked, [](P& p) -> FieldRef { return &p.Slope_Range; }},
    {"DefaultAcousticSD", C::Number, [](P& p) -> FieldRef { return &p.Default_Acoustic_Sd; }},
    {"AcousticScale", C::Number, [](P& p) -> FieldRef { return &p.Scale; }},
    {"DefaultBearingSD", C::Number, [](P& p) -> FieldRef { return &p.Default_Bearing_Sd; }},
    {"TaT", C::Number, [](P& p) -> FieldRef { return &p.Tat; }},
    {"CableDepth", C::Number, [](P& p) -> FieldRef { return &p.Cable_Depth; }},
    {"ComputeCableDepth", C::Checked, [](P& p) -> FieldRef { return &p.Compute_Depth; }},
    {"UsePingerDepth", C::Checked, [](P& p) -> FieldRef { return &p.Use_Pinger_Depth; }},
    {"PingerDepth", C::Number, [](P& p) -> FieldRef { return &p.Pinger_Depth; }},
    {"SolveScale", C::Checked, [](P& p) -> FieldRef { return &p.Solve_Scale; }},
    {"SolveCO", C::Checked, [](P& p) -> FieldRef { return &p.Solve_CO; }},
    {"ConstrainedSD", C::Number, [](P& p) -> FieldRef { return &p.Constrained_Sd; }},
    {"ConfidenceList", C::ItemIndex, [](P& p) -> FieldRef { return &p.Confidence; }},
    {"PowerList", C::ItemIndex, [](P& p) -> FieldRef { return &p.Power; }},
    {"MaxDeltaPos", C::Number, [](P& p) -> FieldRef { return &p.Max_Delta_Pos; }},
    {"MaxSMA", C::Number, [](P& p) -> FieldRef { return &p.Max_Sma; }},
    {"MaxExtrel", C::Number, [](P& p) -> FieldRef { return &p.Max_Extrel; }},
    {"MaxUV", C::Number, [](P& p) -> FieldRef { return &p.Max_Uv; }},
    {"MaxEllipseFlat", C::Number, [](P& p) -> FieldRef { return &p.Max_Ellipse_Flat; }},
    {"MinDoF", C::Whole, [](P& p) -> FieldRef { return &p.Min_DoF; }},
    {"RMDWinLen", C::Whole, [](P& p) -> FieldRef { return &p.Rmd_Parms.RMD_Win_Len; }},
    {"RMDWinInc", C::Whole, [](P& p) -> FieldRef { return &p.Rmd_Parms.RMD_Win_Inc; }},
    {"RMDdRThreshold", C::Number, [](P& p) -> FieldRef { return &p.Rmd_Parms.RMD_DR_Threshold; }},
    {"RMDdRThresholdLen", C::Whole, [](P& p) -> FieldRef { return &p.Rmd_Parms.RMD_DR_Threshold_Len; }},
    {"RMDMaxFailures", C::Whole, [](P& p) -> FieldRef { return &p.Rmd_Parms.RMD_Max_Failures; }},
};

// The single-value input, output and general controls; folders, lists, the database
// folder, identifiers, matching and the window's own placement are handled beside them.
const ControlRow inputRows[] = {
    {"SFolder", C::Trimmed, [](P& p) -> FieldRef { return &p.Src_Folder; }},
    {"RFolder", C::Trimmed, [](P& p) -> FieldRef { return &p.Rx_Folder; }},
    {"XFolder", C::Trimmed, [](P& p) -> FieldRef { return &p.Fb_Folder; }},
    {"SLineParse", C::Checked, [](P& p) -> FieldRef { return &p.Sline_Parse; }},
    {"RLineParse", C::Checked, [](P& p) -> FieldRef { return &p.Rline_Parse; }},
    {"SLineCol", C::Whole, [](P& p) -> FieldRef { return &p.Sline_Col; }},
    {"SLineLen", C::Whole, [](P& p) -> FieldRef { return &p.Sline_Len; }},
    {"RLineCol", C::Whole, [](P& p) -> FieldRef { return &p.Rline_Col; }},
    {"RLineLen", C::Whole, [](P& p) -> FieldRef { return &p.Rline_Len; }},
    {"SFormatP1", C::Checked, [](P& p) -> FieldRef { return &p.P1_Source; }},
    // The settings panel's rows from here on.
    {"DBFolderCheckBox", C::Checked, [](P& p) -> FieldRef { return &p.Db_Folder_Is_File_Folder; }},
    {"OutputFolder", C::Text, [](P& p) -> FieldRef { return &p.Output_Folder; }},
    {"RxInt", C::Number, [](P& p) -> FieldRef { return &p.Rx_Int; }},
    {"Suffix", C::Text, [](P& p) -> FieldRef { return &p.Suffix; }},
    {"IndexOverride", C::Text, [](P& p) -> FieldRef { return &p.Index_Override; }},
    {"UseTimeOfFirstShot", C::Checked, [](P& p) -> FieldRef { return &p.Use_Time_Of_First_Shot; }},
    {"UseCMPrecision", C::Checked, [](P& p) -> FieldRef { return &p.Use_CM_Precision; }},
    {"Interpolation", C::ItemIndex, [](P& p) -> FieldRef { return &p.Interpolation; }},
    {"InterpPolyOrder", C::Whole, [](P& p) -> FieldRef { return &p.Interp_Poly_Order; }},
    {"InterpolateDistance", C::Number, [](P& p) -> FieldRef { return &p.Interpolate_Distance; }},
    {"ExtrapolateDistance", C::Number, [](P& p) -> FieldRef { return &p.Extrapolate_Distance; }},
    {"OutputReceivers", C::ItemIndex, [](P& p) -> FieldRef { return &p.Output_Receivers; }},
    {"InterpModel", C::Whole, [](P& p) -> FieldRef { return &p.Interp_Model; }},
    {"SuppressErrorMessages", C::Checked, [](P& p) -> FieldRef { return &p.Suppress_Error_Messages; }},
    {"TransponderMatchingOption", C::ItemIndex, [](P& p) -> FieldRef { return &p.Transponder_Matching; }},
    {"StartYear", C::Whole, [](P& p) -> FieldRef { return &p.Start_Year; }},
};

// The input file pages' rows come first.
constexpr std::size_t FilePageRowCount = 10;

// Each typed number's caption and range. Quantities that cannot be negative (deviations,
// distances, counts) start at 0; the upper bounds only keep out what no survey has. The
// settings every run checks take the run's own ranges.
struct NumberRow {
    // Matched to a ControlRow by comparing this text with the row's control name.
    const char* control;
    Utils::NumberField field;
};

// The outer bound of ranges that only keep out impossible values; its negation serves where
// negative numbers are allowed.
constexpr double Large = LargestSetting;
constexpr double Deepest = 12000.0;  // metres below the surface

// NumberFieldOf searches this table linearly, so its order does not matter. A Whole or Number row
// missing from it gets no range check and converts without one. The entries with a trailing true
// all belong to Whole rows. The named fields such as MaxIterationsField come from the compute
// controls and are the ranges a run also checks.
const NumberRow numberRows[] = {
    {"MaxIterations", MaxIterationsField},
    {"Convergence", ConvergenceField},
    {"MinPickTime", {"Min data value", -Large, Large}},
    {"MaxPickTime", {"Max data value", -Large, Large}},
    {"DefaultFBSD", {"First Break Observation SD", 0, Large}},
    {"PolyOrder", {"Polynomial order", 0, 10, true}},
    {"DefaultAcousticSD", {"Rng/USBL SD", 0, Large}},
    {"AcousticScale", {"Rng/USBL Scale", 0, Large}},
    {"DefaultBearingSD", {"Bearing SD", 0, Large}},
    {"TaT", {"Turnaround Time", 0, Large}},
    {"CableDepth", {"Transponder depth", -Deepest, Deepest}},
    {"PingerDepth", {"Pinger depth", -Deepest, Deepest}},
    {"ConstrainedSD", {"Constrained Observation SD", 0, Large}},
    {"MaxDeltaPos", MaxDeltaPosField},
    {"MaxSMA", MaxSmaField},
    {"MaxExtrel", MaxExtrelField},
    {"MaxUV", MaxUvField},
    {"MaxEllipseFlat", MaxEllipseFlatField},
    {"MinDoF", {"Min DoF", 0, 9999, true}},
    {"RMDWinLen", {"Win length (obs)", 0, 99999, true}},
    {"RMDWinInc", {"Win increment (obs)", 0, 99999, true}},
    {"RMDdRThreshold", {"Radial diff. threshold", 0, Large}},
    {"RMDdRThresholdLen", {"Threshold length (obs)", 0, 99999, true}},
    {"RMDMaxFailures", {"Max % failures allowed", 0, 100, true}},
    {"SLineCol", {"Source line from col", 0, 999, true}},
    {"SLineLen", {"Source line length", 0, 999, true}},
    {"RLineCol", {"Receiver line from col", 0, 999, true}},
    {"RLineLen", {"Receiver line length", 0, 999, true}},
    {"RxInt", {"Max transponder sep", 0, Large}},
    {"InterpPolyOrder", {"Polynomial order", 0, 99, true}},
    {"InterpolateDistance", {"Max. interpolation dist", 0, Large}},
    {"ExtrapolateDistance", {"Max. extrapolation dist", 0, Large}},
    {"InterpModel", {"No. transponders for model", 0, 999, true}},
    {"StartYear", {"Start year", 0, 9999, true}},
};

// Turns a control's value into the double that ApplyRow stores. Number rows parse their text
// through their range field, giving 0 when it yields no value; without a field the text reads as a
// dot-decimal number with 0 as fallback. Check boxes give 1 or 0, and combo boxes give their item
// index, -1 when none is chosen. Text and Trimmed rows give 0.
double NumberOf(const ControlRow& row, const ControlValue& value)
{
    switch (row.conversion) {
    case C::Whole:
    case C::Number: {
        const Utils::NumberField* field = NumberFieldOf(row);
        double number = field ? Utils::ReadNumberEntry(value.text, *field).value.value_or(0.0)
                              : Utils::StrToFloatDotTrimmed(value.text, 0.0);
        // A Whole row with maxWhole above 0 is capped: on a row with maxWhole 10, the number 12
        // becomes 10.
        if (row.conversion == C::Whole && row.maxWhole > 0 && number > row.maxWhole)
            number = row.maxWhole;
        return number;
    }
    case C::Checked:
        return value.checked ? 1.0 : 0.0;
    case C::ItemIndex:
        return value.index;
    default:
        return 0.0;
    }
}

// The shortest text that reads back to the same value, so a float shows "0.1".
template <typename T>
std::string ShortestText(T number)
{
    // 64 characters hold the shortest form of any float, double or 32-bit integer, so result.ptr
    // marks the end of the written text.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, result.ptr);
}

}  // namespace

// Spans over the static arrays, valid for the whole run of the program.
std::span<const ControlRow> AdjustmentRows() { return adjustmentRows; }
std::span<const ControlRow> InputRows() { return inputRows; }
// FilePageRowCount must equal the number of rows before the settings panel's comment in inputRows
// (ten, SFolder through SFormatP1); OutputRows takes every row after them.
std::span<const ControlRow> FilePageRows() { return InputRows().first(FilePageRowCount); }
std::span<const ControlRow> OutputRows() { return InputRows().subspan(FilePageRowCount); }

// Only Whole and Number rows can have a field; every other row returns nullptr before the search.
// The pointer returned refers into the static numberRows table.
const Utils::NumberField* NumberFieldOf(const ControlRow& row)
{
    if (row.conversion != C::Whole && row.conversion != C::Number)
        return nullptr;
    for (const NumberRow& number : numberRows)
        if (std::string_view(number.control) == row.control)
            return &number.field;
    return nullptr;
}

// Empty for every row without a range field, so check boxes, combo boxes and text rows are never
// refused; otherwise it is the reader's message for text that is not a number in range.
std::string RowProblem(const ControlRow& row, const ControlValue& value)
{
    const Utils::NumberField* field = NumberFieldOf(row);
    return field ? Utils::ReadNumberEntry(value.text, *field).problem : std::string();
}

// String fields take the text with no range check: Trimmed rows strip blanks and control
// characters first, and Text rows keep the text as typed. Every other field goes through
// RowProblem and then NumberOf. The variant's type decides how the number is stored: a bool is set
// when the number is not 0, and an integer or floating field takes a static_cast, so a fractional
// number reaching an integer field loses its fraction.
void ApplyRow(const ControlRow& row, const ControlValue& value, tessor_parms_struct& parms)
{
    const FieldRef field = row.field(parms);
    if (auto* text = std::get_if<std::string*>(&field)) {
        **text = row.conversion == C::Trimmed ? TrimFolder(value.text) : value.text;
        return;
    }
    // Text that is no number in range leaves the stored value: the command that uses it
    // refuses it with its message.
    if (!RowProblem(row, value).empty())
        return;
    const double number = NumberOf(row, value);
    std::visit(
        [number](auto* target) {
            using T = std::remove_pointer_t<decltype(target)>;
            if constexpr (std::is_same_v<T, bool>)
                *target = number != 0.0;
            else if constexpr (!std::is_same_v<T, std::string>)
                *target = static_cast<T>(number);
        },
        field);
}

ControlValue ShownValue(const ControlRow& row, tessor_parms_struct& parms)
{
    ControlValue value;
    std::visit(
        [&value, &row](auto* source) {
            using T = std::remove_pointer_t<decltype(source)>;
            if constexpr (std::is_same_v<T, std::string>) {
                value.text = *source;
            } else if constexpr (std::is_same_v<T, bool>) {
                value.checked = *source;
            } else {
                // Checked at run time because ItemIndex rows point to integer fields, whose type
                // alone does not tell a combo box from an edit.
                if (row.conversion == C::ItemIndex)
                    value.index = static_cast<int>(*source);
                else if constexpr (std::is_floating_point_v<T>)
                    value.text = ShortestText(*source);
                else
                    value.text = std::to_string(*source);
            }
        },
        row.field(parms));
    return value;
}

// Every byte at or below the space character counts as blank, which covers tabs, line breaks and
// other control characters. The unsigned cast keeps bytes above 127, such as parts of UTF-8
// letters, from being trimmed. "  C:\data\t" becomes "C:\data", and text that is all blank becomes
// empty.
std::string TrimFolder(std::string_view text)
{
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// Delegates to the model's rule for the database folder that belongs to a data folder.
std::string DbFolderOfFileFolder(std::string_view fileFolder) { return ::DbFolderOfDataFolder(fileFolder); }

// Only the first character counts: "AB" gives 'A'.
char P1IdOf(std::string_view text) { return text.empty() ? ' ' : text.front(); }

// Neither box checked also gives 0, the same as Time alone.
std::int32_t SourceMatchingOf(bool time, bool id)
{
    if (time && id)
        return 2;
    return id ? 1 : 0;
}

// Subtracts 1 from the number read, so "3" gives 2, and a reading of 0 (the fallback passed for
// unreadable text) gives -1.
std::int32_t ColumnIndexOf(std::string_view text) { return Utils::StrToIntTrimmed(text, 0) - 1; }

// Codes of two or more characters and empty text pass unchanged; "A" becomes "A ".
std::string DefinedCode(std::string_view text)
{
    std::string code(text);
    if (code.size() == 1)
        code += ' ';
    return code;
}

void AppendCodes(std::vector<std::string>& output, const std::vector<std::string>& selected)
{
    // Codes already in the list count toward MaxInstrumentCodes (10): with 8 present and 5
    // selected, only the first 2 selected are appended. Duplicates are not checked.
    for (const std::string& code : selected) {
        if (output.size() >= MaxInstrumentCodes)
            break;
        output.push_back(code);
    }
}

std::string TransponderMatchingHint(int option)
{
    // Every option other than 1, including 0 and the -1 of an empty combo box, gets the offset
    // hint.
    if (option == 1)
        return "Match transponders to receivers using ID number\n\nOffsets must be identical for the same number";
    return "Match transponders to receivers using offsets in Dravlen produced data file";
}

}  // namespace ControlRows

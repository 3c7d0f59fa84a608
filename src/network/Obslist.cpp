/*
 * Turns observations into the texts of a table. IsListed filters them by three flags, RowCells
 * builds one row's cells, ColumnCaptions names the columns and ColumnWidths merges stored widths
 * with defaults. CompareCells sorts cells with the comparer that ComparerOfColumn picks, reading
 * number cells back through NumberOfCell. WriteCsv joins CsvLine and EncodeTextForPeople for an
 * export to CsvPath, and FitWindowToColumns sizes the window when it opens. No state is kept; the
 * shared rule is the column order, which captions, widths, cells and comparers all index by the
 * same number.
 */
#include "network/Obslist.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <memory>

#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "model/Recordtexts.h"

namespace ObsList {

namespace {

// This order is the column order: RowCells fills cells in it and ComparerOfColumn numbers columns
// by it.
constexpr const char* FixedCaptions[FixedColumnCount] = {
    "idx    ", "Name", "S Line", "S ID", "SE", "SN", "R Line", "R ID", "R Ndx",
    "Day/Time", "Type", "Observed", "Derived", "Computed", "Residual", "W", "SD", "Status"};
// SE and SN are wide enough for a full easting or northing with its decimal.
constexpr int FixedWidths[FixedColumnCount] = {80, 150, 60, 60, 80, 80, 60, 60, 50,
                                               100, 75, 75, 75, 75, 60, 60, 50, 75};
// Default width of each aux column past the fixed ones.
constexpr int AuxWidth = 50;
// Floor for stored widths: a stored 0, 3 or -5 each shows as 3.
constexpr int MinimumWidth = 3;

}  // namespace

bool IsListed(const FB_struct& fb, const Filter& filter)
{
    // A range-gated row depends only on showRangeGated here, whatever its status; the position
    // check below still applies to it.
    if (fb.range_gated && !filter.showRangeGated)
        return false;
    if (!fb.range_gated && fb.status == ObservationStatus::NotUsed && !filter.showNotUsed)
        return false;
    if (IsPositionObservation(fb) && !filter.showEN)
        return false;
    return true;
}

// Numbers follow FixedCaptions: idx sorts by Index; Name, Day/Time, Type and Status sort as text;
// Computed and Residual sort by absolute value; every other column sorts as a number, including
// line, ID and aux columns.
Comparer ComparerOfColumn(int column)
{
    switch (column) {
    case 0:
        return Comparer::Index;
    case 1:
    case 9:
    case 10:
    case 17:
        return Comparer::Text;
    case 13:
    case 14:
        return Comparer::Magnitude;
    default:
        return Comparer::Number;
    }
}

// Aux captions are appended only when the format has them, Aux1 before Aux2, the same order
// RowCells appends aux cells; a null format gives the 18 fixed captions.
std::vector<std::string> ColumnCaptions(const fbformat_struct* format)
{
    std::vector<std::string> captions(std::begin(FixedCaptions), std::end(FixedCaptions));
    if (format && format->Has_Aux1)
        captions.push_back(format->Aux1_Name);
    if (format && format->Has_Aux2)
        captions.push_back(format->Aux2_Name);
    return captions;
}

std::vector<int> DefaultColumnWidths(int columnCount)
{
    std::vector<int> widths;
    // For example, 20 columns give the 18 fixed widths, then 50 and 50; a count of zero or less
    // gives an empty vector.
    for (int c = 0; c < columnCount; ++c)
        widths.push_back(c < FixedColumnCount ? FixedWidths[c] : AuxWidth);
    return widths;
}

std::vector<int> ColumnWidths(int columnCount, const std::vector<std::int32_t>& stored)
{
    std::vector<int> widths = DefaultColumnWidths(columnCount);
    // Only the first min(columnCount, stored.size()) widths come from storage: 20 columns with 18
    // stored keep 50 for both aux columns, and stored values past columnCount are ignored.
    const std::size_t n = std::min(widths.size(), stored.size());
    for (std::size_t c = 0; c < n; ++c)
        widths[c] = stored[c] <= MinimumWidth ? MinimumWidth : stored[c];
    return widths;
}

const fbformat_struct* FormatAt(const tessor_parms_struct& parms, std::int32_t index)
{
    // A negative or too large index gives nullptr, which ColumnCaptions and RowCells treat as a
    // format without aux columns.
    if (index < 0 || static_cast<std::size_t>(index) >= parms.Fb_Formats.size())
        return nullptr;
    return &parms.Fb_Formats[static_cast<std::size_t>(index)];
}

std::string ObservationTypeName(char type)
{
    switch (type) {
    case 'T': return "Pick";
    case 'L': return "Slope Range";
    case 'H': return "Horz Range";
    case 'E': return "Easting";
    case 'N': return "Northing";
    case 'B': return "Bearing";
    case 'X': return "USBL X";
    case 'Y': return "USBL Y";
    case 'Z': return "USBL Z";
    default: return std::string();
    }
}

std::string StatusCell(const FB_struct& fb)
{
    std::string text = fb.range_gated ? "Range Gated/" : "";
    return text + ObservationStatusText(fb.status);
}

std::vector<std::string> RowCells(const FB_struct& fb, const std::vector<source_struct>& sources,
                                  const fbformat_struct* format)
{
    std::vector<std::string> cells;
    cells.reserve(FixedColumnCount + 2);
    // Cells must follow ColumnCaptions' order exactly, because ObsListModel reads them by column
    // number.
    cells.push_back(std::to_string(fb.idx));
    cells.push_back(ObservationName(fb));
    cells.push_back(fb.s_line_name.str());
    cells.push_back(fb.s_id_name.str());
    // An observation without a position of its own or a valid source has no SE, SN.
    if (fb.has_position) {
        cells.push_back(Utils::FormatFixedDotNoNegativeZero(fb.E, 1));
        cells.push_back(Utils::FormatFixedDotNoNegativeZero(fb.N, 1));
    } else if (fb.s_idx >= 0 && static_cast<std::size_t>(fb.s_idx) < sources.size()) {
        const source_struct& s = sources[static_cast<std::size_t>(fb.s_idx)];
        cells.push_back(Utils::FormatFixedDotNoNegativeZero(s.E, 1));
        cells.push_back(Utils::FormatFixedDotNoNegativeZero(s.N, 1));
    } else {
        cells.emplace_back();
        cells.emplace_back();
    }
    cells.push_back(fb.r_line_name.str());
    cells.push_back(fb.r_id_name.str());
    // Tindex fills the R Ndx column.
    cells.push_back(std::to_string(fb.Tindex));
    cells.push_back(ObservationDayTimeText(fb));
    cells.push_back(ObservationTypeName(fb.type));
    // Observed, Derived (dist) and Computed show 2 decimals; Residual, W and SD show 1.
    cells.push_back(Utils::FormatFixedDotNoNegativeZero(fb.observed, 2));
    cells.push_back(Utils::FormatFixedDotNoNegativeZero(fb.dist, 2));
    cells.push_back(Utils::FormatFixedDotNoNegativeZero(fb.comp, 2));
    cells.push_back(Utils::FormatFixedDotNoNegativeZero(fb.resid, 1));
    cells.push_back(Utils::FormatFixedDotNoNegativeZero(fb.Wstat, 1));
    cells.push_back(Utils::FormatFixedDotNoNegativeZero(fb.SD, 1));
    cells.push_back(StatusCell(fb));
    // As every number cell: empty, never "NAN", for a value that is not a number.
    // A zero shows without a sign, as the other number cells.
    const auto aux = [](double value) {
        // value == 0.0 also holds for -0.0, so a negative zero is passed on as +0.0.
        return std::isfinite(value) ? Utils::FormatGeneralDot(value == 0.0 ? 0.0 : value) : std::string();
    };
    if (format && format->Has_Aux1)
        cells.push_back(aux(fb.aux1));
    if (format && format->Has_Aux2)
        cells.push_back(aux(fb.aux2));
    return cells;
}

double NumberOfCell(const std::string& text)
{
    // Only text starting with '-' or a digit is parsed: "+5", " 5", ".5" and "Pick" all give 0.
    // from_chars stops at the first character that is not part of the number, so "12.5 m" gives
    // 12.5.
    if (text.empty() || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9')))
        return 0.0;
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A failed parse ("-" alone, or a value out of range) and an infinite result also give 0.
    if (ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return value;
}

int CompareCells(Comparer comparer, const std::string& a, const std::string& b, int direction,
                 const TextCompare& textCompare)
{
    if (comparer == Comparer::Text) {
        int result;
        // An empty cell orders before any text when ascending and after it when descending; two
        // empty cells tie.
        if (a.empty() || b.empty())
            result = a.empty() == b.empty() ? 0 : (a.empty() ? -1 : 1);
        else
            result = textCompare ? textCompare(a, b) : a.compare(b);
        // The text result is clamped to -1, 0 or 1 before the direction flips it.
        result = result < 0 ? -1 : (result > 0 ? 1 : 0);
        return result * direction;
    }
    // The Index comparer also takes this numeric path. Empty and non-numeric cells count as 0, so
    // they tie with "0".
    double x = NumberOfCell(a);
    double y = NumberOfCell(b);
    if (comparer == Comparer::Magnitude) {
        x = std::fabs(x);
        y = std::fabs(y);
    }
    // Example with Magnitude: a = "-5" and b = "3" give 5 - 3 = 2, so 1 ascending and -1 with
    // direction -1.
    const double d = (x - y) * direction;
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

// ---------------------------------------------------------------------------------------

std::string CsvPath(const tessor_parms_struct& parms, const std::string& listName)
{
    // The list name is passed through MakeSafeFileName with "_" before it becomes part of a file
    // name in Output_Folder.
    return Utils::JoinPath(parms.Output_Folder, "Obs_" + Utils::MakeSafeFileName(listName, "_") + ".csv");
}

std::string CsvLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (const std::string& field : fields) {
        // Example: the fields "1" and x,y give 1,"x,y", and a field a"b becomes "a""b".
        if (field.find_first_of(",\"\r\n") == std::string::npos) {
            line += field;
        } else {
            line += '"';
            for (char c : field) {
                if (c == '"')
                    line += '"';
                line += c;
            }
            line += '"';
        }
        line += ',';
    }
    return line;
}

std::string EncodeTextForPeople(const std::string& utf8)
{
    std::string ansi;
    // The converted text is used only when Utf8ToCp1252 reports success; otherwise ansi is
    // discarded and the UTF-8 text is kept.
    if (Utils::Utf8ToCp1252(utf8, ansi))
        return ansi;
    return "\xEF\xBB\xBF" + utf8;
}

bool WriteCsv(const std::string& path, const std::vector<std::string>& captions,
              const std::vector<const std::vector<std::string>*>& rows)
{
    // The whole file is built in memory, captions first, then encoded once; rows are taken by
    // pointer, so CsvLine reads them where they are.
    std::string text = CsvLine(captions) + "\r\n";
    for (const std::vector<std::string>* row : rows)
        text += CsvLine(*row) + "\r\n";
    const std::string bytes = EncodeTextForPeople(text);
    // WritePlainFile's result is the only failure report.
    return Utils::WritePlainFile(path, bytes);
}

window_fit_struct FitWindowToColumns(int needed, int current, int most, int nameWidth, int nameLeast, bool nameStored)
{
    window_fit_struct fit;
    // The window never shrinks and grows toward needed, but not beyond most: needed 1400, current
    // 800 and most 1200 give 1200, leaving over = 200.
    fit.windowWidth = std::max(current, std::min(needed, most));
    fit.nameWidth = nameWidth;
    const int over = needed - fit.windowWidth;
    // Continuing the example: nameWidth 150, nameLeast 60 and over 200 give max(60, -50) = 60; an
    // over of 50 gives 100. A nameWidth already below nameLeast stays as it is.
    if (over > 0 && !nameStored)
        fit.nameWidth = std::max(std::min(nameLeast, nameWidth), nameWidth - over);
    return fit;
}

}  // namespace ObsList

/*
 * Turns one plot's samples into the text of the point table and the CSV export, and works out
 * where each plot goes on printed pages. The field helpers XField, LineField and IndexField all
 * find the sample's nearest shot through NearestShot, and WritesValue decides for each series
 * whether a value cell is filled. TableCells and CsvLines run those helpers once per sample.
 * ComputePageMetrics derives margins and header boxes from the page size, LayoutPrintedPlots uses
 * them to place plots row by row, and PageCount and PageText number the pages. No function keeps
 * state between calls.
 */
#include "multiplot/Multiplotexport.h"

#include <cmath>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"

namespace MultiplotExport {

namespace {

// Half away from zero, as the number patterns round.
double RoundToTenths(double value) { return std::round(value * 10.0) / 10.0; }

}  // namespace

// Rounds before formatting, and passes a rounded zero as plain 0.0. For example, -0.04 rounds to
// -0.0, which compares equal to 0.0 and so is handed over as 0.0.
std::string FormatOneDecimal(double value)
{
    const double rounded = RoundToTenths(value);
    return Utils::FormatFixedDot(rounded == 0.0 ? 0.0 : rounded, 1);
}

// Drops a trailing ".0" so whole values lose their decimal: 12.0 gives "12" and 0.04 gives "0",
// while 12.34 gives "12.3". The size check keeps at least one character.
std::string FormatOneDecimalOptional(double value)
{
    std::string text = FormatOneDecimal(value);
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
        text.resize(text.size() - 2);
    return text;
}

namespace {

// Returns null when the plot has no shot list or the list is empty; otherwise looks up the shot
// nearest the sample's time, which is X[k] plus the plot's X offset. The pointer points into
// ShotList, so it is valid only while that list is unchanged. k must index X.
const shot_summary_struct* NearestShot(const PlotSamples& plot, std::int32_t k)
{
    if (plot.ShotList == nullptr || plot.ShotList->empty())
        return nullptr;
    const std::int32_t nearest = FindNearestShot(*plot.ShotList, plot.X[static_cast<std::size_t>(k)] + plot.XOffset);
    return &(*plot.ShotList)[static_cast<std::size_t>(nearest)];
}

}  // namespace

std::string XField(const PlotSamples& plot, std::int32_t k, const XMode& mode)
{
    // In X-by-shot mode with no shots, shot stays null and the X value is written instead, exactly
    // as in the other mode.
    const shot_summary_struct* shot = mode.ByShot ? NearestShot(plot, k) : nullptr;
    if (shot != nullptr)
        return FormatShotNumber(*shot, 0);
    return FormatOneDecimalOptional(plot.X[static_cast<std::size_t>(k)]);
}

std::string LineField(const PlotSamples& plot, std::int32_t k)
{
    const shot_summary_struct* shot = NearestShot(plot, k);
    if (shot == nullptr)
        return {};
    // A receiver's label names its line as "line <number>".
    static constexpr std::string_view prefix = "line ";
    const std::string& name = shot->name;
    if (name.size() > prefix.size() && Utils::SameTextAscii(std::string_view(name).substr(0, prefix.size()), prefix))
        return Utils::TrimText(name.substr(prefix.size()));
    return name;
}

std::string IndexField(const PlotSamples& plot, std::int32_t k)
{
    const shot_summary_struct* shot = NearestShot(plot, k);
    // An index of -1 means the label gives none, so the field stays empty.
    return shot == nullptr || shot->index == -1 ? std::string() : std::to_string(shot->index);
}

bool WritesValue(const PlotSamples& plot, std::int32_t k, std::int32_t series, const XMode& mode)
{
    // Status[k] is read for every series other than the raw one, so k must be below the Status
    // span's size. Values are written only when their status is above Reject.
    return series == mode.RawSeries || plot.Status[static_cast<std::size_t>(k)] > ObservationStatus::Reject;
}

std::string TableTitle(const std::string& plotLabel, const std::string& partner, bool roc, bool delta, bool polyD)
{
    std::string title = partner.empty() ? plotLabel : plotLabel + " - " + partner;
    if (roc)
        title += " (ROC)";
    else if (delta)
        title += " (Delta)";
    else if (polyD)
        title += " (PolyD)";
    // The limit counts bytes of the std::string, not characters.
    if (title.size() > 255)
        title.resize(255);
    return title;
}

std::string XHeader(const std::string& xLabelCaption)
{
    // An empty caption stays empty, which keeps substr from being called with size() - 1 wrapping
    // around.
    return xLabelCaption.empty() ? std::string() : xLabelCaption.substr(0, xLabelCaption.size() - 1);
}

std::vector<std::vector<std::string>> TableCells(const PlotSamples& plot, const std::vector<std::string>& seriesNames,
                                                 const std::string& xHeader, const XMode& mode)
{
    const std::size_t series = plot.Y.size();
    // With point labels the columns are Point, X, Line, Index, and series start at 4; without them
    // series start at 2.
    const std::size_t first = mode.PointLabels ? 4 : 2;  // the first series column
    // Count + 1 rows, because row 0 is the header. Every cell starts empty, so values that
    // WritesValue rejects stay blank.
    std::vector<std::vector<std::string>> cells(static_cast<std::size_t>(plot.Count) + 1,
                                                std::vector<std::string>(series + first));
    cells[0][0] = "Point";
    cells[0][1] = xHeader;
    if (mode.PointLabels) {
        cells[0][2] = "Line";
        cells[0][3] = "Index";
    }
    for (std::size_t j = 0; j < series; ++j)
        cells[0][j + first] = series == 1 ? plot.Name : (j < seriesNames.size() ? seriesNames[j] : std::string());
    for (std::int32_t i = 0; i < plot.Count; ++i) {
        auto& row = cells[static_cast<std::size_t>(i) + 1];
        row[0] = std::to_string(i);
        row[1] = XField(plot, i, mode);
        if (mode.PointLabels) {
            row[2] = LineField(plot, i);
            row[3] = IndexField(plot, i);
        }
        for (std::size_t j = 0; j < series; ++j)
            if (WritesValue(plot, i, static_cast<std::int32_t>(j), mode))
                row[j + first] = plot.FormatValue(plot.Y[j][static_cast<std::size_t>(i)]);
    }
    return cells;
}

std::string CsvHeader(const std::string& xHeader, bool timeColumn, const std::vector<std::string>& seriesNames,
                      bool pointLabels)
{
    // Only the X header and the series names are quoted for commas; the fixed captions need no
    // quoting.
    std::string header = "Plot Name," + Utils::QuoteSeparatedField(xHeader, ',');
    if (pointLabels)
        header += ",Line,Index";
    if (timeColumn)
        header += ",Time";
    for (const std::string& name : seriesNames)
        header += "," + Utils::QuoteSeparatedField(name, ',');
    return header;
}

std::vector<std::string> CsvLines(const PlotSamples& plot, bool timeColumn, std::int32_t seriesCount,
                                  const XMode& mode)
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(plot.Count));
    const std::string name = Utils::QuoteSeparatedField(plot.Name, ',');
    for (std::int32_t k = 0; k < plot.Count; ++k) {
        std::string line = name + "," + XField(plot, k, mode);
        if (mode.PointLabels)
            line += "," + Utils::QuoteSeparatedField(LineField(plot, k), ',') + "," + IndexField(plot, k);
        // The time column holds the absolute time, X plus XOffset, always with one decimal.
        if (timeColumn)
            line += "," + FormatOneDecimal(plot.X[static_cast<std::size_t>(k)] + plot.XOffset);
        // Writes at most seriesCount series, and never more than the plot has Y spans.
        for (std::int32_t j = 0; j < seriesCount && static_cast<std::size_t>(j) < plot.Y.size(); ++j)
            if (WritesValue(plot, k, j, mode))
                line += "," + plot.FormatValue(plot.Y[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)]);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string ProposedCsvPath(const std::string& csvFolder, const std::string& caption)
{
    return Utils::JoinPath(csvFolder, Utils::MakeSafeFileName(caption, " ") + ".csv");
}

std::string DialogStartFolder(const std::string& projectFolder, const std::string& settingsFolder)
{
    std::error_code ec;
    // Uses the error_code overload, so an unreadable path counts as "not a folder" instead of
    // throwing.
    if (!projectFolder.empty() && std::filesystem::is_directory(projectFolder, ec))
        return projectFolder;
    return settingsFolder;
}

// Example: a 4800 x 3600 page with a 100-dot font gives margins of 240 and 180, HeaderInset 160,
// HeaderTop 45, a box 150 high, a text line at (150-100)/2+45 = 70, and a logo spanning 165,52 to
// 304,189.
PageMetrics ComputePageMetrics(std::int32_t width, std::int32_t height, std::int32_t headerFontHeight)
{
    PageMetrics m;
    m.Width = width;
    m.Height = height;
    m.HorizontalMargin = width / 20;
    m.VerticalMargin = height / 20;
    m.HeaderInset = 2 * m.HorizontalMargin / 3;
    m.HeaderTop = m.VerticalMargin / 4;
    m.HeaderBoxHeight = static_cast<std::int32_t>(headerFontHeight * 1.5);
    m.HeaderTextLine = (m.HeaderBoxHeight - headerFontHeight) / 2 + m.HeaderTop;
    m.LogoLeft = m.HeaderInset + 5;
    m.LogoTop = m.HeaderTop + 7;
    m.LogoRight = m.HeaderInset + m.HeaderBoxHeight - 6;
    m.LogoBottom = m.HeaderTop + m.HeaderBoxHeight - 6;
    return m;
}

std::vector<PrintedCell> LayoutPrintedPlots(const std::vector<std::int32_t>& plots, std::int32_t rows,
                                            std::int32_t columns, const PageMetrics& page)
{
    std::vector<PrintedCell> cells;
    if (rows < 1 || columns < 1)
        return cells;
    // Example: 4800 wide, 2 columns, margin 240 gives (4800-240)/2-240 = 2040 per cell. The second
    // column then starts at (2040+240)*1+240 = 2520, which leaves a margin on every side.
    const std::int32_t width = (page.Width - page.HorizontalMargin) / columns - page.HorizontalMargin;
    const std::int32_t height = (page.Height - page.VerticalMargin) / rows - page.VerticalMargin;
    std::int32_t m = 0;
    std::int32_t n = 0;
    std::int32_t pageNumber = 1;
    bool newPage = true;
    for (const std::int32_t plot : plots) {
        PrintedCell cell;
        cell.Plot = plot;
        cell.Page = pageNumber;
        cell.NewPage = newPage;
        newPage = false;
        cell.Width = width;
        cell.Height = height;
        cell.Left = (width + page.HorizontalMargin) * m + page.HorizontalMargin;
        cell.Top = (height + page.VerticalMargin) * n + page.VerticalMargin;
        cells.push_back(cell);
        // Fills the page row by row. After rows*columns plots the next plot starts a new page with
        // NewPage set, which is when the caller draws the header.
        if (++m == columns) {
            m = 0;
            if (++n == rows) {
                n = 0;
                ++pageNumber;
                newPage = true;
            }
        }
    }
    return cells;
}

std::int32_t PageCount(std::int32_t selected, std::int32_t rows, std::int32_t columns)
{
    // Example: 5 plots on a 2 x 2 grid gives ceil(1.25) = 2 pages.
    return static_cast<std::int32_t>(std::ceil(static_cast<double>(selected) / columns / rows));
}

std::string PageText(std::int32_t page, std::int32_t selected, std::int32_t rows, std::int32_t columns)
{
    return "Page " + std::to_string(page) + " of " + std::to_string(PageCount(selected, rows, columns));
}

std::string JobTitle(const std::string& title)
{
    std::string job = title;
    // Example: "a.b.c" becomes "a b c".
    for (char& c : job)
        if (c == '.')
            c = ' ';
    return job;
}

}  // namespace MultiplotExport

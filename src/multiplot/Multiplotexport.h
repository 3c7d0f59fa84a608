#pragma once
// What the multiplot window's table, CSV export and printouts hold, on plain values: the
// table's title and cells, the CSV file's header, lines and proposed path, and the page
// layout of a printout.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "model/Shotsummary.h"
#include "model/Tessordefinitions.h"

namespace MultiplotExport {

// "0.#" and "0.0" as the number patterns of the exports write them.
std::string FormatOneDecimalOptional(double value);
std::string FormatOneDecimal(double value);

// The samples of one plot as the exports read them.
struct PlotSamples {
    std::string Name;
    std::span<const double> X;
    std::vector<std::span<const double>> Y;  // one per series
    std::span<const ObservationStatus> Status;
    std::int32_t Count = 0;
    double XOffset = 0.0;
    const std::vector<shot_summary_struct>* ShotList = nullptr;
    std::function<std::string(double)> FormatValue;  // the plot's Y label format
};

struct XMode {
    bool ByShot = true;
    std::int32_t RawSeries = 10;
    // The points are receivers of several lines (their labels name line and index): rows
    // carry "Line" and "Index" after the X field, since point numbers repeat across lines.
    bool PointLabels = false;
};

// The X field of sample k: the nearest shot's number in X-by-shot mode (the value with
// "0.#" when the plot has no shots), else the value with "0.#".
std::string XField(const PlotSamples& plot, std::int32_t k, const XMode& mode);
// The line and index fields of sample k, from the nearest point's label: the line its name
// gives ("line 1001" gives "1001") and its index; empty where the label has none.
std::string LineField(const PlotSamples& plot, std::int32_t k);
std::string IndexField(const PlotSamples& plot, std::int32_t k);
// Whether series j of sample k is written: the raw series always, others only when used.
bool WritesValue(const PlotSamples& plot, std::int32_t k, std::int32_t series, const XMode& mode);

// The table window's title: the plot label, " - " and the comparison partner when there
// is one, then " (ROC)", " (Delta)" or " (PolyD)" by the first derived button down; at most
// 255 characters.
std::string TableTitle(const std::string& plotLabel, const std::string& partner, bool roc, bool delta, bool polyD);
// Header row and one row per sample: point number, X, line and index (with point labels),
// then each series.
std::vector<std::vector<std::string>> TableCells(const PlotSamples& plot, const std::vector<std::string>& seriesNames,
                                                 const std::string& xHeader, const XMode& mode);
// The X header: the X label's caption without its last character ("SP:" gives "SP").
std::string XHeader(const std::string& xLabelCaption);

// The CSV export.
// With point labels the line and index follow the X field, ahead of the time and series, so
// the plot name and X keep their places.
std::string CsvHeader(const std::string& xHeader, bool timeColumn, const std::vector<std::string>& seriesNames,
                      bool pointLabels = false);
std::vector<std::string> CsvLines(const PlotSamples& plot, bool timeColumn, std::int32_t seriesCount,
                                  const XMode& mode);
std::string ProposedCsvPath(const std::string& csvFolder, const std::string& caption);
// Where the window's file dialogs (CSV, palette, bitmap) start: the project's folder when it
// exists, else the per-user settings folder; never the program's folder.
std::string DialogStartFolder(const std::string& projectFolder, const std::string& settingsFolder);

// A printed page, in printer pixels.
struct PageMetrics {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t HorizontalMargin = 0;
    std::int32_t VerticalMargin = 0;
    std::int32_t HeaderInset = 0;
    std::int32_t HeaderTop = 0;
    std::int32_t HeaderBoxHeight = 0;
    std::int32_t HeaderTextLine = 0;
    std::int32_t LogoLeft = 0, LogoTop = 0, LogoRight = 0, LogoBottom = 0;
};
PageMetrics ComputePageMetrics(std::int32_t width, std::int32_t height, std::int32_t headerFontHeight);

struct PrintedCell {
    std::int32_t Plot = 0;
    std::int32_t Page = 0;  // from 1
    bool NewPage = false;   // the first plot of its page: the header goes first
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};
// Each selected plot's page and cell, row by row.
std::vector<PrintedCell> LayoutPrintedPlots(const std::vector<std::int32_t>& plots, std::int32_t rows,
                                            std::int32_t columns, const PageMetrics& page);
std::int32_t PageCount(std::int32_t selected, std::int32_t rows, std::int32_t columns);
std::string PageText(std::int32_t page, std::int32_t selected, std::int32_t rows, std::int32_t columns);
// The print job's title: the title with its dots as blanks.
std::string JobTitle(const std::string& title);

}  // namespace MultiplotExport

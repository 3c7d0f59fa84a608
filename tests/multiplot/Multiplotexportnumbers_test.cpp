/*
 * Passes NaN and both infinities through the CSV lines, the data table's file text and its copy
 * text, and checks that each writer leaves such values as empty fields. One plot of four good
 * samples has a NaN X in its last sample and NaN, +inf and -inf Y values in its last three. Each
 * writer's output is compared whole and then searched for nan and inf in either case.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "framework/utils/Stringutils.h"
#include "multiplot/Multiplotexport.h"
#include "plot/DataTableForm.h"

using namespace MultiplotExport;

// The CSV export and the data table (shown, copied and saved) write a value that is not a
// number as an empty field, never "nan" or "inf".
TEST(MultiplotExportNumbers, ValuesThatAreNotNumbersAreEmptyFields)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> x = {0, 1, 2, nan};
    const std::vector<double> y = {1.5, nan, inf, -inf};
    const std::vector<ObservationStatus> status(4, ObservationStatus::Good);
    PlotSamples plot;
    plot.Name = "P";
    plot.X = x;
    plot.Y = {y};
    plot.Status = status;
    plot.Count = 4;
    plot.FormatValue = [](double v) { return Utils::FormatFixedDot(v, 3); };
    const XMode seconds{false, 10};

    const DataTable::Cells cells = TableCells(plot, {"Depth"}, "Secs", seconds);
    struct Writer {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> expected;
    };
    // FileText ends each row with "\r\n", so splitting on '\n' leaves a trailing "\r" on each
    // piece and an empty last piece. The copied block is the X and value columns of the four data
    // rows, tab separated.
    const Writer writers[] = {
        {"CSV export", CsvLines(plot, true, 1, seconds), {"P,0,0.0,1.500", "P,1,1.0,", "P,2,2.0,", "P,,,"}},
        {"data table",
         Utils::SplitText(DataTable::FileText(cells, ','), '\n', false),
         {"Point,Secs,P\r", "0,0,1.500\r", "1,1,\r", "2,2,\r", "3,,\r", ""}},
        {"data table copy", Utils::SplitText(DataTable::CopyText(cells, {1, 1, 2, 4}), '\n', false),
         {"0\t1.500\r", "1\t\r", "2\t\r", "\t\r", ""}},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(w.lines, w.expected);
        for (const std::string& line : w.lines)
            for (const char* word : {"nan", "NAN", "inf", "INF"})
                EXPECT_EQ(line.find(word), std::string::npos) << line;
    }
}

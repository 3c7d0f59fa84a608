/*
 * Checks the text the export helpers make from a plot's samples: CSV header and lines, table
 * title, headers and cells, the printed page grid, a proposed CSV file name and the folder file
 * dialogs start in. A Fixture holds X values, one Y vector per series, a status per sample and a
 * shot list, and turns them into a PlotSamples with a three-decimal formatter; Shots builds a
 * numbered shot list. Results are compared as whole strings, so field order, quoting and number
 * formats are all pinned down.
 */
#include "multiplot/Multiplotexport.h"

#include <gtest/gtest.h>

#include "framework/utils/Stringutils.h"
#include "support/Testutils.h"

using namespace MultiplotExport;

namespace {

// Sample data for one plot: X values, a Y vector per series, a status per sample and a shot list.
struct Fixture {
    std::vector<double> x;
    std::vector<std::vector<double>> y;
    std::vector<ObservationStatus> status;
    std::vector<shot_summary_struct> shots;

    // ShotList points at the fixture's own list, so the returned PlotSamples is only good while
    // the Fixture lives. Values are written to three decimals with a dot.
    PlotSamples Plot(const std::string& name, double xOffset = 0.0)
    {
        PlotSamples p;
        p.Name = name;
        p.X = x;
        for (const auto& s : y)
            p.Y.emplace_back(s);
        p.Status = status;
        p.Count = static_cast<std::int32_t>(x.size());
        p.XOffset = xOffset;
        p.ShotList = &shots;
        p.FormatValue = [](double v) { return Utils::FormatFixedDot(v, 3); };
        return p;
    }
};

// Keys count up from 0 in the order given, so the shot at position n has key n.
std::vector<shot_summary_struct> Shots(std::initializer_list<std::int32_t> numbers)
{
    std::vector<shot_summary_struct> list;
    double key = 0;
    for (const std::int32_t n : numbers) {
        shot_summary_struct s;
        s.number = n;
        s.key = key++;
        list.push_back(s);
    }
    return list;
}

}  // namespace

TEST(MultiplotExportCsv, HeaderLinesAndPath)
{
    using enum ObservationStatus;
    // Sample 1 of a is rejected, and b's two X values are fractional, so the X rounding shows.
    Fixture a{{0, 1, 2}, {{1.5, 2, 2.5}, {-1, -2, -3}}, {Good, Reject, Good}, Shots({1001, 1002, 1003})};
    Fixture b{{0.25, 1.04}, {{7, 8}, {9, 10}}, {Good, Good}, Shots({2001, 2002})};
    const std::vector<std::string> series = {"dE", "dN"};
    // The Time column is added only when the second argument is true.
    EXPECT_EQ(CsvHeader("SP", true, series), "Plot Name,SP,Time,dE,dN");
    EXPECT_EQ(CsvHeader("Secs", false, series), "Plot Name,Secs,dE,dN");

    const XMode byShot{true, 10};
    std::vector<std::string> lines = CsvLines(a.Plot("R1 Easting"), true, 2, byShot);
    const auto more = CsvLines(b.Plot("R2 Easting", 10), true, 2, byShot);
    lines.insert(lines.end(), more.begin(), more.end());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "R1 Easting,1001,0.0,1.500,-1.000");
    EXPECT_EQ(lines[1], "R1 Easting,1002,1.0");  // rejected: name and X fields only
    EXPECT_EQ(lines[3], "R2 Easting,2002,10.3,7.000,9.000");
    EXPECT_EQ(lines[4].rfind("R2 Easting,", 0), 0u);

    // Seconds mode; the raw series is written whatever the status; a name with a comma is quoted.
    const auto seconds = CsvLines(a.Plot("Line 1, R1"), false, 2, XMode{false, 1});
    EXPECT_EQ(seconds[1], "\"Line 1, R1\",1,-2.000");
    EXPECT_EQ(CsvLines(b.Plot("B"), false, 2, XMode{false, 10})[0], "B,0.3,7.000,9.000");
    // X by shot with no shots: the X value.
    b.shots.clear();
    // With no shots to look up, the X value 1.04 is written as "1".
    EXPECT_EQ(CsvLines(b.Plot("B"), false, 2, byShot)[1], "B,1,8.000,10.000");

    // The colon and the question mark become spaces, so ": " turns into two spaces and a space is
    // left before ".csv"; the dots in the name are kept.
    EXPECT_EQ(ProposedCsvPath("/data/out", "R1200.00-300.00-1: Depth?"), "/data/out/R1200.00-300.00-1  Depth .csv");
}

TEST(MultiplotExportTable, TitleHeadersAndCells)
{
    using enum ObservationStatus;
    EXPECT_EQ(TableTitle("R1 Depth", "", false, false, false), "R1 Depth");
    // A second name is joined with " - ", and the chosen derived mode follows in brackets.
    EXPECT_EQ(TableTitle("R1 Depth", "R2 Depth", true, true, false), "R1 Depth - R2 Depth (ROC)");
    EXPECT_EQ(TableTitle("R1 Depth", "", false, true, true), "R1 Depth (Delta)");
    EXPECT_EQ(TableTitle("R1 Depth", "", false, false, true), "R1 Depth (PolyD)");
    // A long title is cut to 255 characters.
    EXPECT_EQ(TableTitle(std::string(300, 'x'), "", true, false, false).size(), 255u);
    EXPECT_EQ(XHeader("SP:"), "SP");
    EXPECT_EQ(XHeader("Secs:"), "Secs");

    Fixture one{{0, 1.25}, {{4, 5}}, {Good, IndexGated}, Shots({11, 12})};
    // With one series, its column is headed by the plot name. The index-gated sample leaves its
    // value empty, and X 1.25 shows as 1.3.
    auto cells = TableCells(one.Plot("R1 Depth"), {"Depth"}, "Secs", XMode{false, 10});
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0], (std::vector<std::string>{"Point", "Secs", "R1 Depth"}));
    EXPECT_EQ(cells[1], (std::vector<std::string>{"0", "0", "4.000"}));
    EXPECT_EQ(cells[2], (std::vector<std::string>{"1", "1.3", ""}));

    Fixture three{{0}, {{1}, {2}, {3}}, {Good}, Shots({7})};
    // With three series, the columns take the series names, and in shot mode the X column shows
    // the shot number.
    cells = TableCells(three.Plot("P"), {"dE", "dN", "dZ"}, "SP", XMode{true, 10});
    EXPECT_EQ(cells[0], (std::vector<std::string>{"Point", "SP", "dE", "dN", "dZ"}));
    EXPECT_EQ(cells[1][1], "7");
}

// Receivers of two lines that share point numbers: each row says which line and index it is.
TEST(MultiplotExportPointLabels, RowsOfTwoLinesWithOnePointNumberAreToldApart)
{
    using enum ObservationStatus;
    Fixture f{{0, 1, 2}, {{100.5, 200.5, 300.5}}, {Good, Good, IndexGated}, {}};
    const struct {
        std::int32_t number, index;
        const char* name;
    } receivers[] = {{2001, 1, "line 1001"}, {2001, 1, "line 1002"}, {2001, -1, "line 1002.5"}};
    for (const auto& r : receivers) {
        shot_summary_struct s;
        s.number = r.number;
        s.index = r.index;
        s.name = r.name;
        s.key = static_cast<double>(f.shots.size());
        f.shots.push_back(s);
    }
    // The third field asks for the Line and Index columns.
    const XMode labelled{true, 10, true};
    struct Case {
        const char* what;
        std::vector<std::string> got;
        std::vector<std::string> expected;
    };
    const auto table = TableCells(f.Plot("Easting"), {"Data"}, "SP", labelled);
    const Case cases[] = {
        {"CSV header", {CsvHeader("SP", false, {"Data"}, true), CsvHeader("SP", true, {"Data"}, true)},
         {"Plot Name,SP,Line,Index,Data", "Plot Name,SP,Line,Index,Time,Data"}},
        {"CSV lines",
         CsvLines(f.Plot("Easting"), false, 1, labelled),
         {"Easting,2001,1001,1,100.500", "Easting,2001,1002,1,200.500", "Easting,2001,1002.5,"}},
        {"CSV lines with time", {CsvLines(f.Plot("Easting"), true, 1, labelled)[1]}, {"Easting,2001,1002,1,1.0,200.500"}},
        {"table header", table[0], {"Point", "SP", "Line", "Index", "Easting"}},
        {"table row 1", table[1], {"0", "2001", "1001", "1", "100.500"}},
        {"table row 2", table[2], {"1", "2001", "1002", "1", "200.500"}},
        {"table row 3", table[3], {"2", "2001", "1002.5", "", ""}},
        // Points without labels (movement windows, plain series) keep the columns they had.
        {"unlabelled CSV", {CsvHeader("SP", false, {"Data"}), CsvLines(f.Plot("Easting"), false, 1, XMode{true, 10})[1]},
         {"Plot Name,SP,Data", "Easting,2001,200.500"}},
        {"unlabelled table", TableCells(f.Plot("Easting"), {"Data"}, "SP", XMode{true, 10})[1],
         {"0", "2001", "100.500"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    // The first two rows differ only in their Line field.
    EXPECT_NE(CsvLines(f.Plot("Easting"), false, 1, labelled)[0], CsvLines(f.Plot("Easting"), false, 1, labelled)[1]);
}

TEST(MultiplotExportPrint, PagesCellsAndTitles)
{
    // Both margins are a twentieth of the page side: 2400 / 20 = 120 and 3300 / 20 = 165.
    const PageMetrics page = ComputePageMetrics(2400, 3300, 50);
    EXPECT_EQ(page.HorizontalMargin, 120);
    EXPECT_EQ(page.VerticalMargin, 165);
    EXPECT_EQ(page.HeaderInset, 80);
    EXPECT_EQ(page.HeaderTop, 41);
    EXPECT_EQ(page.HeaderBoxHeight, 75);
    EXPECT_EQ(page.HeaderTextLine, 53);
    EXPECT_EQ(page.LogoLeft, 85);
    EXPECT_EQ(page.LogoRight, 149);
    EXPECT_EQ(page.LogoBottom, 110);

    const std::vector<std::int32_t> plots = {0, 1, 2, 3, 4, 5, 6};
    // Two rows by three columns: six plots fill page 1, and the seventh starts page 2.
    const auto cells = LayoutPrintedPlots(plots, 2, 3, page);
    ASSERT_EQ(cells.size(), 7u);
    EXPECT_EQ(PageCount(7, 2, 3), 2);
    EXPECT_EQ(PageText(1, 7, 2, 3), "Page 1 of 2");
    EXPECT_EQ(PageText(2, 7, 2, 3), "Page 2 of 2");
    EXPECT_TRUE(cells[0].NewPage);
    EXPECT_FALSE(cells[5].NewPage);
    EXPECT_EQ(cells[5].Page, 1);
    EXPECT_TRUE(cells[6].NewPage);
    EXPECT_EQ(cells[6].Page, 2);
    EXPECT_EQ(cells[6].Left, cells[0].Left);  // page 2: one plot, top left
    EXPECT_EQ(cells[6].Top, cells[0].Top);
    // Cells are spaced by the margins. Each width is a third of the page less one margin, then
    // less another margin: (2400 - 120) / 3 - 120 = 640.
    EXPECT_EQ(cells[1].Left, cells[0].Left + cells[0].Width + 120);
    EXPECT_EQ(cells[3].Top, cells[0].Top + cells[0].Height + 165);
    EXPECT_EQ(cells[0].Width, (2400 - 120) / 3 - 120);

    // Print Current: one cell filling the landscape page.
    const PageMetrics landscape = ComputePageMetrics(3300, 2400, 50);
    const auto current = LayoutPrintedPlots({4}, 1, 1, landscape);
    ASSERT_EQ(current.size(), 1u);
    // A single cell spans the page inside its margins: 3300 - 330 = 2970 wide and 2400 - 240 =
    // 2160 high.
    EXPECT_EQ(current[0].Width, 3300 - 2 * 165);
    EXPECT_EQ(current[0].Height, 2400 - 2 * 120);
    EXPECT_EQ(PageText(1, 1, 1, 1), "Page 1 of 1");

    // The dots in the name become spaces.
    EXPECT_EQ(JobTitle("R1200.00-300.00-1 Depth"), "R1200 00-300 00-1 Depth");
}

// The window's file dialogs start in the project's folder, else the per-user settings folder;
// never in the program's folder, and never in a project folder that has gone.
TEST(MultiplotExportCsv, DialogStartFolder)
{
    TestSupport::TempDir dir;
    const std::string project = dir.Path().string();
    const std::string settings = (dir / "settings").string();
    // The gone folder is never made, so it falls back to the settings folder, like an empty
    // project folder.
    const std::string gone = (dir / "gone").string();
    struct Case {
        std::string projectFolder;
        std::string expected;
    } const cases[] = {
        {project, project},
        {"", settings},
        {gone, settings},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MultiplotExport::DialogStartFolder(c.projectFolder, settings), c.expected) << c.projectFolder;
}

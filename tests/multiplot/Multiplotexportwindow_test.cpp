/*
 * Works the multiplot window's printing, bitmap saving, CSV export, data table, comparison and
 * overlay commands from the menu or tool button through to their output. File, list, layout and
 * print dialogs are answered by a ScriptedModalRunner, and message boxes are recorded. Print jobs
 * go to a PDF set on the exporter's printer, and their pages are counted in that file, while a
 * TextRecorder paint device gives the place of every text drawn. Write failures are made with a
 * FileSizeLimit held for the length of one command. Each test builds its own Window from a plot
 * set and closes it at the end of its scope.
 */
#include <QAbstractFileIconProvider>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <gtest/gtest.h>

#include "Multiplotfixture.h"
#include "framework/gui/Columnfit.h"
#include "framework/gui/Winplacement.h"
#include "multiplot/MultiplotForm.h"
#include "plot/DataTableForm.h"
#include "plot/PlotLegendForm.h"
#include "plot/PrintPlotForm.h"
#include "plot/Singleplot.h"
#include "support/Recordingmessageservice.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Filesizelimit.h"
#include "support/Testutils.h"
#include "support/Textrecorder.h"
#include "framework/utils/Definitions.h"
#include "framework/utils/Versioninfo.h"
#include "multiplot/Multiplotexport.h"
#include <QPainter>

using MultiplotTest::MakePlotSet;
using MultiplotTest::WriteSettings;
using TestSupport::Click;
using TestSupport::Do;

namespace {

// Builds the window from a given record, writing NumVizPlots from perScreen before Build reads the
// settings. Its destructor closes the window and flushes deferred deletes.
class Window {
public:
    explicit Window(const TestSupport::TempDir& dir, multiplot_parms_struct record, int perScreen = 3)
    {
        WriteSettings(dir, "NumVizPlots=" + std::to_string(perScreen) + "\r\nListShowing=0\r\n");
        w = new TMultiplot(nullptr);
        EXPECT_TRUE(w->Build(record));
        w->show();
    }
    ~Window()
    {
        if (w)
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TMultiplot* operator->() { return w; }
    QPointer<TMultiplot> w;
};

// Counts page objects: "/Type /Page" followed by anything but "s", so the /Pages tree node is not
// counted. The bytes are read as Latin-1, so each byte maps to one character.
int PdfPages(const std::filesystem::path& path)
{
    const QString text = QString::fromLatin1(QByteArray::fromStdString(TestSupport::ReadFile(path)));
    return static_cast<int>(text.count(QRegularExpression("/Type\\s*/Page[^s]")));
}

// Sends the exporter's next job to a PDF file; it must be called before a print is triggered.
void PrintTo(TMultiplot* w, const std::filesystem::path& pdf)
{
    w->Exporter.Printer().setOutputFormat(QPrinter::PdfFormat);
    w->Exporter.Printer().setOutputFileName(QString::fromStdString(pdf.string()));
}

// Colour table entries keep red in the low byte, green in the next and blue in the third, so
// 0x0000FF gives qRgb(255, 0, 0).
QRgb Rgb(std::uint32_t bgr) { return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Returns a scripted step that selects the given rows of the named list and clicks the named
// button. An ASSERT inside the lambda ends only the lambda.
auto ChooseRows(std::vector<int> rows, const char* button, const char* listName = "ListBox")
{
    return Do([rows, button, listName](QDialog& d) {
        auto* list = d.findChild<QListWidget*>(listName);
        ASSERT_NE(list, nullptr);
        list->clearSelection();
        for (int row : rows) {
            list->setCurrentRow(row, QItemSelectionModel::Select);
            list->item(row)->setSelected(true);
        }
        auto* ok = d.findChild<QAbstractButton*>(button);
        ASSERT_NE(ok, nullptr);
        ok->click();
    });
}

}  // namespace

// Several plots to a page: each plot's axis labels and caption lie in its own cell, the
// cells inside the page's margins, and only the header and footer outside them.
TEST(MultiplotPrint, EachPlotKeepsItsLabelsInItsCell)
{
    TestSupport::TempDir dir;
    multiplot_parms_struct record = MakePlotSet(dir, 7);
    // Values with long labels, the widest a plot of these prints.
    for (auto& series : record.Arrays->YValues[4])
        for (double& v : series)
            v = v * 1000.0 - 123456.789;
    Window w(dir, record);
    // Three page shapes and resolutions, with grids in both orientations.
    const struct {
        const char* name;
        int width, height, dpi;
        std::int32_t rows, columns;
    } pages[] = {
        {"Letter landscape, 2 x 3, 1200 dpi", 13200, 10200, 1200, 2, 3},
        {"A4 portrait, 2 x 3, 300 dpi", 2480, 3508, 300, 2, 3},
        {"A4 landscape, 3 x 2, 600 dpi", 7016, 4960, 600, 3, 2},
    };
    const std::vector<std::int32_t> plots = {0, 1, 2, 3, 4, 5};
    // Header and footer texts, which may lie outside the cells but must stay on the page.
    const std::vector<std::string> furniture = {"Fixture plots", "Page 1 of 1", CompanyFooter,
                                                Utils::GetProductAndVersion()};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.name);
        TestSupport::TextRecorder page(p.width, p.height, p.dpi);
        QPainter painter(&page);
        // The callback starts a new page on the recorder whenever the layout needs one.
        const auto cells = w->Exporter.PaintPages(painter, plots, p.rows, p.columns, "Fixture plots", [&] { page.NewPage(); });
        painter.end();
        ASSERT_EQ(cells.size(), 6u);
        // The printable body is the page less a twentieth on each side, the margins
        // ComputePageMetrics gives. Each cell must lie within it, with a pixel of slack for
        // rounding.
        const QRectF body(p.width / 20, p.height / 20, p.width - 2 * (p.width / 20), p.height - 2 * (p.height / 20));
        std::vector<QRectF> boxes;
        for (const auto& cell : cells) {
            boxes.emplace_back(cell.Left, cell.Top, cell.Width, cell.Height);
            EXPECT_TRUE(body.adjusted(-1, -1, 1, 1).contains(boxes.back())) << cell.Plot;
        }
        // In drawing order, every label in a cell, and the cells taken in turn.
        std::size_t current = 0;
        std::vector<int> captions(cells.size(), 0);
        for (const TestSupport::RecordedText& t : page.Texts()) {
            const std::string text = t.Text.toStdString();
            if (std::find(furniture.begin(), furniture.end(), text) != furniture.end()) {
                EXPECT_TRUE(QRectF(0, 0, p.width, p.height).adjusted(-1, -1, 1, 1).contains(t.Box))
                    << text << " " << t.Box.top() << " - " << t.Box.bottom();
                continue;
            }
            // in starts past the last cell and so means none; a text that fits no cell fails the
            // test.
            std::size_t in = boxes.size();
            for (std::size_t k = 0; k < boxes.size(); ++k)
                if (boxes[k].adjusted(-1, -1, 1, 1).contains(t.Box))
                    in = k;
            ASSERT_LT(in, boxes.size()) << "\"" << text << "\" at " << t.Box.left() << "," << t.Box.top() << " - "
                                        << t.Box.right() << "," << t.Box.bottom() << " lies in no cell";
            // Texts come in cell order: once a later cell's text has been drawn, no text of an
            // earlier cell may follow.
            EXPECT_GE(in, current) << "\"" << text << "\" of a later plot drawn in cell " << in;
            current = std::max(current, in);
            // Each cell's caption is its plot's name, and it must be drawn exactly once.
            if (text == w->Model.Data.PlotNames[static_cast<std::size_t>(cells[in].Plot)])
                ++captions[in];
        }
        EXPECT_EQ(captions, std::vector<int>(cells.size(), 1)) << "each plot's caption in its cell";
    }

    // A picture of the page for people to look at.
    QImage image(1650, 1275, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(qRound(150 / 0.0254));
    image.setDotsPerMeterY(qRound(150 / 0.0254));
    QPainter painter(&image);
    // Six plots fit on one 2 x 3 page, so the new-page callback does nothing.
    w->Exporter.PaintPages(painter, plots, 2, 3, "Fixture plots", [] {});
    painter.end();
    std::filesystem::create_directories(TESSOR_SCREENSHOT_DIR);
    image.save(QString(TESSOR_SCREENSHOT_DIR) + "/multiplot-print-2x3.png");
}

// Rows and columns typed into the print layout dialog are the pages' grid: 2 x 3 puts
// seven plots on two pages, not one a page.
TEST(MultiplotPrint, TypedRowsAndColumnsAreThePagesGrid)
{
    TestSupport::TempDir dir;
    Window w(dir, MakePlotSet(dir, 7, 2, 20));
    TestSupport::ScriptedModalRunner runner;
    runner.Expect("TPrintPlot", {Do([&](QDialog&) {
                      auto* dialog = w->findChild<TPrintPlot*>("TPrintPlot");
                      // Each box is emptied and typed into key by key, as a person would, rather
                      // than set with setValue.
                      for (auto [box, text] : {std::pair{dialog->RowsUpDown, "2"}, std::pair{dialog->ColsUpDown, "3"}}) {
                          box->selectAll();
                          QTest::keyClicks(box, QString::fromLatin1(text));
                      }
                      dialog->OKBtn->click();
                  })});
    runner.Expect("PrintDialog", {Do([](QDialog& d) { d.accept(); })});
    PrintTo(w.w, dir / "typed.pdf");
    w->findChild<QAction*>("MainMenuFilePrint")->trigger();
    // Both scripted dialogs were shown.
    EXPECT_EQ(runner.Pending(), 0u);
    // Seven plots at six to a page make two pages.
    EXPECT_EQ(PdfPages(dir / "typed.pdf"), 2);
}

TEST(MultiplotPrint, PagesThroughTheWindowsPrinter)
{
    TestSupport::TempDir dir;
    Window w(dir, MakePlotSet(dir, 7, 2, 20));
    {
        TestSupport::ScriptedModalRunner runner;
        runner.Expect("TPrintPlot", {Do([&](QDialog&) {
                          // The layout dialog opens with the plot set's title and all seven plots
                          // selected.
                          EXPECT_EQ(w->findChild<TPrintPlot*>("TPrintPlot")->PlotTitle->text(), "Fixture plots");
                          EXPECT_EQ(w->findChild<TPrintPlot*>("TPrintPlot")->ListBox->selectedItems().size(), 7);
                          w->findChild<TPrintPlot*>("TPrintPlot")->RowsUpDown->setValue(2);
                          w->findChild<TPrintPlot*>("TPrintPlot")->ColsUpDown->setValue(3);
                          w->findChild<TPrintPlot*>("TPrintPlot")->OKBtn->click();
                      })});
        runner.Expect("PrintDialog", {Do([](QDialog& d) { d.accept(); })});
        PrintTo(w.w, dir / "all.pdf");
        w->findChild<QAction*>("MainMenuFilePrint")->trigger();
    }
    EXPECT_EQ(PdfPages(dir / "all.pdf"), 2);
    EXPECT_EQ(w->Exporter.Printer().docName(), "Fixture plots");
    // Printing is cleared again once the job has ended.
    EXPECT_FALSE(w->Printing);

    {
        TestSupport::ScriptedModalRunner runner;
        runner.Expect("PrintDialog", {Do([](QDialog& d) { d.accept(); })});
        PrintTo(w.w, dir / "current.pdf");
        // PrintBtn prints the current plot alone, on one landscape page.
        w->findChild<QToolButton*>("PrintBtn")->click();
    }
    EXPECT_EQ(PdfPages(dir / "current.pdf"), 1);
    EXPECT_EQ(w->Exporter.Printer().pageLayout().orientation(), QPageLayout::Landscape);

    // A job that cannot begin (no printer, or here a file that cannot be made) says so.
    {
        TestSupport::ScopedRecordingMessageService messages;
        TestSupport::ScriptedModalRunner runner;
        runner.Expect("PrintDialog", {Do([](QDialog& d) { d.accept(); })});
        // The folder "missing" does not exist, so the PDF cannot be created and the job fails to
        // begin.
        PrintTo(w.w, dir / "missing" / "current.pdf");
        w->findChild<QAction*>("MainMenuFilePrintCurrent")->trigger();
        ASSERT_EQ(messages.Texts().size(), 1u);
        EXPECT_EQ(messages.Texts()[0], "The print job could not begin.\n\nCheck the printer and try again.");
        // Cancelled in the print dialog: nothing printed, nothing said.
        runner.Expect("PrintDialog", {Do([](QDialog& d) { d.reject(); })});
        PrintTo(w.w, dir / "cancelled.pdf");
        w->findChild<QToolButton*>("PrintBtn")->click();
        // A rejected print dialog makes no file and adds no message, so the count stays at one.
        EXPECT_FALSE(std::filesystem::exists(dir / "cancelled.pdf"));
        EXPECT_EQ(messages.Texts().size(), 1u);
    }

    {
        TestSupport::ScriptedModalRunner runner;
        runner.Expect("TPrintPlot", {Do([&](QDialog&) {
                          // With no plot chosen, only the layout dialog is scripted, and no PDF is
                          // made.
                          w->findChild<TPrintPlot*>("TPrintPlot")->ListBox->clearSelection();
                          w->findChild<TPrintPlot*>("TPrintPlot")->OKBtn->click();
                      })});
        PrintTo(w.w, dir / "none.pdf");
        w->findChild<QAction*>("MainMenuFilePrint")->trigger();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "none.pdf"));
}

TEST(MultiplotBitmaps, PlotPictureAndErrors)
{
    TestSupport::TempDir dir;
    Window w(dir, MakePlotSet(dir));
    TestSupport::ScriptedModalRunner runner;
    const std::string bmp = (dir / "plot.bmp").string();
    runner.Expect("SaveBitmapDialog", {TestSupport::ChooseFile(bmp)});
    w->findChild<QAction*>("MainMenuFileSavePlotBitmap")->trigger();
    const QImage saved(QString::fromStdString(bmp));
    const SinglePlot& plot = *w->Plots[0];
    ASSERT_FALSE(saved.isNull());
    // The saved bitmap is the plot's picture at its own size, and the trace pixel at sample 10 has
    // series 0's colour.
    EXPECT_EQ(saved.size(), plot.Picture().size());
    const SinglePlotModel& m = plot.Model();
    const PixelPoint p = m.DataToPixel(m.Current.X[10], m.Current.Y[0][10]);
    EXPECT_EQ(saved.pixel(p.X, p.Y), Rgb(w->Model.Colours[0]));

    TestSupport::ScopedRecordingMessageService messages;
    // A file whose writing fails: a disk that fills up, in this test's own folder (a
    // kernel folder would stay the folder the process's file dialogs open in).
    const std::string full = (dir / "full.bmp").string();
    runner.Expect("SaveBitmapDialog", {TestSupport::ChooseFile(full)});
    {
        // While fullDisk lives, writes beyond a small size limit fail, so the form bitmap cannot
        // be written whole.
        const TestSupport::FileSizeLimit fullDisk(16);
        w->findChild<QAction*>("MainMenuFileSaveFormBitmap")->trigger();
    }
    ASSERT_EQ(messages.Messages().size(), 1u);
    // The single message names the file that failed.
    EXPECT_NE(messages.Texts()[0].find(full), std::string::npos);
}

// The palette and bitmap dialogs start in the project's folder, not the program's, and
// type the files they list by name: reading one to type it blocks the window for good on a
// kernel file (/proc/kmsg) in a folder a dialog showed before.
TEST(MultiplotBitmaps, DialogsStartInProjectFolder)
{
    TestSupport::TempDir dir;
    const std::filesystem::path project = dir / "project";
    std::filesystem::create_directory(project);
    // scan.dat sits beside the project folder and starts like a PDF, so its type must come from
    // its name, not its content.
    const QFileInfo scan(QString::fromStdString((dir / "scan.dat").string()));
    TestSupport::WriteFile(dir / "scan.dat", "%PDF-1.4\n");
    multiplot_parms_struct record = MakePlotSet(dir);
    // CsvFolder is the project folder, which the dialogs must open in.
    record.CsvFolder = project.string();
    Window w(dir, record);
    TestSupport::ScriptedModalRunner runner;
    const struct {
        QAction* action;
        const char* dialog;
    } cases[] = {
        {w->findChild<QAction*>("MainMenuOptionsLoadPalette"), "OpenDialog"},
        {w->findChild<QAction*>("MainMenuOptionsSavePalette"), "SaveDialog"},
        {w->findChild<QAction*>("MainMenuFileSavePlotBitmap"), "SaveBitmapDialog"},
        {w->findChild<QAction*>("MainMenuFileSaveFormBitmap"), "SaveBitmapDialog"},
    };
    for (const auto& c : cases) {
        std::string start;
        QString type;
        runner.Expect(c.dialog, {Do([&](QDialog& d) {
                          auto& files = dynamic_cast<QFileDialog&>(d);
                          start = files.directory().absolutePath().toStdString();
                          // The icon provider types scan.dat as the dialog would list it; each
                          // dialog is then rejected.
                          if (const QAbstractFileIconProvider* icons = files.iconProvider())
                              type = icons->type(scan);
                          d.reject();
                      })});
        c.action->trigger();
        EXPECT_EQ(start, project.string()) << c.dialog;
        EXPECT_EQ(type.toStdString(), "DAT File") << c.dialog;
    }
    // Every dialog was cancelled, so nothing was written into the project folder.
    EXPECT_TRUE(std::filesystem::is_empty(project));
}

TEST(MultiplotCsv, ChosenPlotsAndWriteErrors)
{
    TestSupport::TempDir dir;
    multiplot_parms_struct record = MakePlotSet(dir, 6, 2, 4);
    record.CsvFolder = dir.Path().string();
    // With two plots to a screen, plot 4 is not on the screen shown when the export runs.
    Window w(dir, record, 2);
    TestSupport::ScriptedModalRunner runner;
    // Rows 1 and 4 choose plots R1002 and R1005.
    runner.Expect("TPlotListWindow", {ChooseRows({1, 4}, "OkButton", "List")});
    runner.Expect("", {Do([&](QDialog& d) {
                      EXPECT_EQ(d.windowTitle(), "Select CSV File Path");
                      auto& files = dynamic_cast<QFileDialog&>(d);
                      EXPECT_EQ(files.directory().absolutePath().toStdString(), dir.Path().string());
                      // The chosen name has no extension; the export writes export.csv.
                      TestSupport::ChooseFile((dir / "export").string())(d);
                  })});
    w->findChild<QAction*>("MainMenuFileSavePlotstoCSV")->trigger();
    const std::string text = TestSupport::ReadFile(dir / "export.csv");
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "Plot Name,SP,Time,Series 1,Series 2");
    EXPECT_NE(text.find("\r\nR1002 Easting,1,0.0,"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nR1005 Easting,3,2.0\r\n"), std::string::npos) << "rejected: name and X only";
    // One header line, plus four lines for each of the two plots.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 8);
    EXPECT_TRUE(w->Plots[4] == nullptr) << "the off-page plot was made for the export only";

    TestSupport::ScopedRecordingMessageService messages;
    runner.Expect("TPlotListWindow", {ChooseRows({0}, "OkButton", "List")});
    // A file whose writing fails: a disk that fills up.
    runner.Expect("", {TestSupport::ChooseFile((dir / "full.csv").string())});
    {
        // The size limit makes the CSV write fail, and the message names the file.
        const TestSupport::FileSizeLimit fullDisk(16);
        w->findChild<QAction*>("MainMenuFileSavePlotstoCSV")->trigger();
    }
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], "Unable to write to file:\n\n" + (dir / "full.csv").string());
}

// A time series of two lines whose receivers share point numbers: the CSV rows and the
// table's rows each say which line and index they are, as the read-out does.
TEST(MultiplotCsv, TimeSeriesRowsNameTheirLineAndIndex)
{
    TestSupport::TempDir dir;
    multiplot_parms_struct record = MakePlotSet(dir, 2, 1, 4);
    record.ShotLabels = true;
    record.CommonX = true;
    record.CsvFolder = dir.Path().string();
    std::vector<shot_summary_struct> points(4);
    for (int j = 0; j < 4; ++j) {
        points[static_cast<std::size_t>(j)].number = 2001 + j % 2;
        points[static_cast<std::size_t>(j)].key = j;
        points[static_cast<std::size_t>(j)].index = 1;
        points[static_cast<std::size_t>(j)].name = j < 2 ? "line 1001" : "line 1002";
    }
    record.Points.push_back(points);
    Window w(dir, record, 2);
    TestSupport::ScriptedModalRunner runner;
    runner.Expect("TPlotListWindow", {ChooseRows({0}, "OkButton", "List")});
    runner.Expect("", {TestSupport::ChooseFile((dir / "series").string())});
    w->findChild<QAction*>("MainMenuFileSavePlotstoCSV")->trigger();
    const std::string text = TestSupport::ReadFile(dir / "series.csv");
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "Plot Name,SP,Line,Index,Time,Series 1");
    EXPECT_NE(text.find("\r\nR1001 Easting,2001,1001,1,0.0,"), std::string::npos) << text;
    // The third point is rejected, so its row ends after the time.
    EXPECT_NE(text.find("\r\nR1001 Easting,2001,1002,1,2.0\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nR1001 Easting,2002,1002,1,3.0,"), std::string::npos) << text;

    // Table1 opens the data table of plot 0. Cell takes a column and then a row, with the headers
    // in row 0.
    w->findChild<QAction*>("Table1")->trigger();
    auto tables = w->findChildren<TDataTable*>();
    ASSERT_EQ(tables.size(), 1);
    TDataTable& table = *tables.front();
    const std::vector<std::string> header = {table.Cell(0, 0), table.Cell(1, 0), table.Cell(2, 0), table.Cell(3, 0),
                                             table.Cell(4, 0)};
    EXPECT_EQ(header, (std::vector<std::string>{"Point", "SP", "Line", "Index", "R1001 Easting"}));
    EXPECT_EQ(table.Cell(1, 1) + " " + table.Cell(2, 1) + " " + table.Cell(3, 1), "2001 1001 1");
    EXPECT_EQ(table.Cell(1, 3) + " " + table.Cell(2, 3) + " " + table.Cell(3, 3), "2001 1002 1");
    // Table values use the plot's Y label format.
    EXPECT_EQ(table.Cell(4, 1), w->Plots[0]->Model().FormatYLabel(w->Model.Arrays->YValues[0][0][0]));
    table.close();
}

TEST(MultiplotComparison, WithItselfAndReset)
{
    TestSupport::TempDir dir;
    Window w(dir, MakePlotSet(dir));
    TestSupport::ScriptedModalRunner runner;
    runner.Expect("", {ChooseRows({0}, "OKBtn")});
    // Row 0 compares plot 0 with itself, so every sample above Reject differs by zero.
    w->findChild<QToolButton*>("DeltaABBtn")->click();
    EXPECT_EQ(w->Model.ComparisonPartners[0], 0);
    const SinglePlotModel& m = w->Plots[0]->Model();
    for (int i = 0; i < m.SampleCount; ++i)
        if (m.Current.Status[static_cast<std::size_t>(i)] > ObservationStatus::Reject) {
            EXPECT_NEAR(m.Current.Y[0][static_cast<std::size_t>(i)], 0.0, 1e-9) << i;
        }
    // The info labels give the partner's name, with "Vs" beside it.
    EXPECT_EQ(w->findChild<QLabel*>("Info0")->text(), "R1001 Easting");
    EXPECT_EQ(w->findChild<QLabel*>("Label0")->text(), "Vs");

    runner.Expect("", {Do([](QDialog& d) { d.reject(); })});
    w->findChild<QToolButton*>("DeltaABBtn")->click();  // Cancel: nothing changes
    EXPECT_EQ(w->Model.ComparisonPartners[0], 0);

    // An overlay is added by hand, so Reset can be seen to clear it too.
    w->Model.Data.Overlays[0] = {2};
    w->findChild<QAction*>("Reset1")->trigger();
    // Reset sets the partner to -1 in both the window model and the plot model, empties the
    // overlays and blanks the info label.
    EXPECT_EQ(w->Model.ComparisonPartners[0], -1);
    EXPECT_TRUE(w->Model.Data.Overlays[0].empty());
    EXPECT_EQ(w->Plots[0]->Model().ComparisonPartner, -1);
    EXPECT_EQ(w->findChild<QLabel*>("Info0")->text(), "");
}

TEST(MultiplotOverlays, FiftyAtMostAndTheQuestion)
{
    TestSupport::TempDir dir;
    // Sixty-one plots give more rows than the fifty allowed.
    Window w(dir, MakePlotSet(dir, 61, 1, 10));
    TestSupport::ScriptedModalRunner runner;
    TestSupport::ScopedRecordingMessageService messages;
    std::vector<int> sixty(60);
    for (int i = 0; i < 60; ++i)
        sixty[static_cast<std::size_t>(i)] = i;
    runner.Expect("", {ChooseRows(sixty, "OKBtn")});
    w->findChild<QToolButton*>("OverlayBtn")->click();
    // Sixty rows are chosen, and the first fifty are kept, in order.
    ASSERT_EQ(w->Model.Data.Overlays[0].size(), 50u);
    EXPECT_EQ(w->Model.Data.Overlays[0].front(), 0);
    EXPECT_EQ(w->Model.Data.Overlays[0].back(), 49);
    EXPECT_TRUE(w->LegendShown);

    // Answers for the next two questions, in order: No, then Yes.
    messages.ScriptAnswers({App::IDNO, App::IDYES});
    w->findChild<QToolButton*>("OverlayBtn")->click();  // No: nothing changes
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], "Maximum 50 overlays allowed\n\nDelete current overlays?");
    EXPECT_EQ(w->Model.Data.Overlays[0].size(), 50u);
    runner.Expect("", {Do([](QDialog& d) { d.reject(); })});
    w->findChild<QToolButton*>("OverlayBtn")->click();  // Yes, then Cancel: the list is emptied, nothing added
    EXPECT_TRUE(w->Model.Data.Overlays[0].empty());
}

// Escape on the overlay list, its Cancel and its close control add nothing and open no
// Overlay Key; a key closed before stays closed.
TEST(MultiplotOverlays, CancelledListOpensNoKey)
{
    // Selects rows and gives the list focus without clicking anything, so the cancel step decides
    // the outcome and an Escape reaches the list.
    const auto select = [](std::vector<int> rows) {
        return Do([rows](QDialog& d) {
            auto* list = d.findChild<QListWidget*>("ListBox");
            ASSERT_NE(list, nullptr);
            for (int row : rows)
                list->item(row)->setSelected(true);
            list->setFocus();
        });
    };
    const std::pair<const char*, TestSupport::ModalAction> cancels[] = {
        {"Escape", TestSupport::PressKey(Qt::Key_Escape, "ListBox")},
        {"Cancel", Click("CancelBtn")},
        {"close control", TestSupport::CloseWindow()},
    };
    // Each way of cancelling gets a fresh folder and window.
    for (const auto& [how, cancel] : cancels) {
        SCOPED_TRACE(how);
        TestSupport::TempDir dir;
        Window w(dir, MakePlotSet(dir, 5, 1, 40));
        TestSupport::ScriptedModalRunner runner;
        runner.Expect("TListDialog", {select({1, 2}), cancel});
        w->findChild<QToolButton*>("OverlayBtn")->click();
        EXPECT_TRUE(w->Model.Data.Overlays[0].empty());
        EXPECT_FALSE(w->LegendShown);
        // No TPlotLegend child exists at all, not merely a hidden one.
        EXPECT_TRUE(w->findChildren<TPlotLegend*>().isEmpty()) << "no Overlay Key made";

        // Chosen with OK, the key opens; closed by the person, a cancelled list leaves it closed.
        runner.Expect("TListDialog", {ChooseRows({3}, "OKBtn")});
        w->findChild<QToolButton*>("OverlayBtn")->click();
        ASSERT_EQ(w->Model.Data.Overlays[0], std::vector<std::int32_t>{3});
        ASSERT_TRUE(w->LegendShown);
        w->Legend->close();
        // Deferred deletes are flushed, so the closed key's pending work is done before
        // LegendShown is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(w->LegendShown);
        runner.Expect("TListDialog", {select({4}), cancel});
        w->findChild<QToolButton*>("OverlayBtn")->click();
        // The cancelled list leaves the earlier overlay in both the window and the plot, and the
        // key stays closed.
        EXPECT_EQ(w->Model.Data.Overlays[0], std::vector<std::int32_t>{3});
        EXPECT_EQ(w->Plots[0]->Model().OverlayList, std::vector<std::int32_t>{3});
        EXPECT_FALSE(w->LegendShown);
        EXPECT_EQ(runner.Pending(), 0u);
    }
}

TEST(MultiplotOverlays, DrawnRedToLime)
{
    TestSupport::TempDir dir;
    multiplot_parms_struct record = MakePlotSet(dir, 5, 1, 40);
    Window w(dir, record);
    TestSupport::ScriptedModalRunner runner;
    runner.Expect("", {Do([](QDialog& d) {
                           EXPECT_EQ(d.windowTitle(), "Overlay Plots (max 50)");
                           EXPECT_GE(d.width(), Gui::CaptionFitWidth(d)) << "the prompt's caption shows whole";
                       }),
                       ChooseRows({1, 2}, "OKBtn")});
    w->findChild<QToolButton*>("OverlayBtn")->click();
    ASSERT_TRUE(w->Legend);
    EXPECT_EQ(w->Legend->windowTitle(), "Overlay Key");
    EXPECT_GE(w->Legend->width(), Gui::CaptionFitWidth(*w->Legend)) << "the key's caption shows whole";
    const SinglePlot& plot = *w->Plots[0];
    const SinglePlotModel& m = plot.Model();
    const PixelPoint own = m.DataToPixel(m.Current.X[10], m.Current.Y[0][10]);
    // The plot's own trace is red, and plot 2's value at the same sample is lime.
    EXPECT_EQ(plot.Picture().pixel(own.X, own.Y), qRgb(255, 0, 0));
    const double second = w->Model.Arrays->YValues[2][0][10];
    const PixelPoint other = m.DataToPixel(m.Current.X[10], second);
    EXPECT_EQ(plot.Picture().pixel(other.X, other.Y), qRgb(0, 255, 0));
    std::filesystem::create_directories(TESSOR_SCREENSHOT_DIR);
    w->grab().save(QString(TESSOR_SCREENSHOT_DIR) + "/multiplot-overlays.png");

    // The table of the plot: title, headers, scrolled to the last read-out.
    w->findChild<QLabel*>("Info5")->setText("5");
    w->findChild<QAction*>("Table1")->trigger();
    auto tables = w->findChildren<TDataTable*>();
    ASSERT_EQ(tables.size(), 1);
    TDataTable& table = *tables.front();
    EXPECT_EQ(table.windowTitle(), "R1001 Easting");
    EXPECT_EQ(table.Cell(2, 0), "R1001 Easting");
    EXPECT_EQ(table.Cell(1, 0), "SP");
    // Sample 2 is rejected, so its cell is empty.
    EXPECT_EQ(table.Cell(2, 3), "");  // rejected
    // Values in the plot's Y label format.
    int values = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string cell = table.Cell(2, i + 1);
        if (cell.empty())
            continue;
        ++values;
        EXPECT_EQ(cell, m.FormatYLabel(m.Current.Y[0][static_cast<std::size_t>(i)])) << i;
    }
    EXPECT_GT(values, 20);
    // Events are processed so the table has laid out its columns before the scroll bar is read.
    QApplication::processEvents();
    EXPECT_EQ(table.Grid->horizontalScrollBar()->maximum(), 0) << "wide enough for its values";
    EXPECT_EQ(table.TopRow(), 6);
    // The table's right edge lines up with the window's.
    EXPECT_EQ(table.x() + table.width(), w->x() + w->width());
    table.grab().save(QString(TESSOR_SCREENSHOT_DIR) + "/multiplot-table.png");
}

// The table opens at the plots' right edge below their title bar and tool bar: the window
// buttons and the tools stay in reach.
TEST(MultiplotTable, OpensClearOfThePlotsTitleAndToolBars)
{
    // Frame margins of 4, 28, 4 and 4 are assumed for left, top, right and bottom, so frame
    // rectangles are known; nullopt at the end drops the assumption.
    Gui::AssumeFrameMargins(QMargins(4, 28, 4, 4));
    TestSupport::TempDir dir;
    Window window(dir, MakePlotSet(dir, 5, 1, 40));
    TMultiplot* w = window.w;
    // The window is placed at a known spot before the table opens beside it.
    w->setGeometry(60, 100, 1200, 600);
    QApplication::processEvents();
    w->findChild<QAction*>("Table1")->trigger();
    auto tables = w->findChildren<TDataTable*>();
    ASSERT_EQ(tables.size(), 1);
    TDataTable& table = *tables.front();
    const QMargins frame(4, 28, 4, 4);
    // Both frames are the widget geometry plus the same assumed margins.
    const QRect tableFrame = table.geometry().marginsAdded(frame);
    const QRect plotsFrame = w->geometry().marginsAdded(frame);
    EXPECT_EQ(tableFrame.right(), plotsFrame.right());
    const std::vector<QRect> bars = Gui::OtherWindowBars(table);
    ASSERT_FALSE(bars.empty());
    // No title bar or tool bar of another window may fall inside the table's frame.
    for (const QRect& bar : bars)
        EXPECT_FALSE(tableFrame.intersects(bar)) << bar.y() << "+" << bar.height() << " against " << tableFrame.y();
    // The table's frame stays inside the screen area available to it.
    EXPECT_TRUE(Gui::AvailableArea(table).contains(tableFrame));
    table.close();
    Gui::AssumeFrameMargins(std::nullopt);
}

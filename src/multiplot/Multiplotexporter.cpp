// The point table, printing, bitmaps and the plot data export.
#include "multiplot/Multiplotexporter.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QToolButton>
#include <cerrno>
#include <cstdio>

#include "framework/app/Inisettings.h"
#include "framework/app/Messageservice.h"
#include "framework/gui/Canvas.h"
#include "framework/gui/Columnfit.h"
#include "framework/gui/Dialogutils.h"
#include "framework/gui/Graphicsutils.h"
#include "framework/gui/Winplacement.h"
#include "framework/gui/Listdialog.h"
#include "framework/gui/Modalseam.h"
#include "framework/gui/Textprintout.h"
#include "framework/utils/Definitions.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "framework/utils/Versioninfo.h"
#include "multiplot/MultiplotForm.h"
#include "multiplot/Multiplotcontrols.h"
#include "multiplot/Multiplotexport.h"
#include "plot/DataTableForm.h"
#include "plot/PlotListForm.h"
#include "plot/PrintPlotForm.h"
#include "plot/Singleplot.h"

namespace {

// The spans view m.Current and the formatting lambdas capture m by reference, so the result must
// not outlive the model. Count is the smaller of the sample count and the status count, which
// keeps Status[k] in range in WritesValue.
MultiplotExport::PlotSamples SamplesOf(const SinglePlotModel& m, const std::string& name,
                                       std::span<const ObservationStatus> statuses, bool labelFormat)
{
    MultiplotExport::PlotSamples samples;
    samples.Name = name;
    samples.X = m.Current.X;
    samples.Y = m.Current.Y;
    samples.Count = std::min<std::int32_t>(m.Current.Count, static_cast<std::int32_t>(statuses.size()));
    samples.Status = statuses;
    samples.XOffset = m.XOffset;
    samples.ShotList = &m.ShotList;
    // labelFormat chooses between the Y axis label format and the model's plain value format. Both
    // callers here pass true.
    if (labelFormat)
        samples.FormatValue = [&m](double v) { return m.FormatYLabel(v); };
    else
        samples.FormatValue = [&m](double v) { return m.FormatValue(v); };
    return samples;
}

int PointsToDots(int pt, int dpi)
{
    // Integer arithmetic truncates: 12 pt at 600 dpi gives 100 dots, and at 96 dpi gives 16.
    return pt * dpi / 72;
}

// A printed page's header box (logo, product, title and page) and the company footer.
void PrintPageFrame(QPainter& painter, Gui::Canvas& canvas, const MultiplotExport::PageMetrics& page, int pageWidth,
                    int pageHeight, const QPixmap& logo, const std::string& title, const std::string& pageText, int dpi)
{
    // The frame is drawn with no clip and with solid black copy-mode pens, whatever the previous
    // cell left on the shared canvas.
    canvas.ClearClip();
    canvas.SetFontHeight(PointsToDots(12, dpi));
    canvas.SetFontColour(Gui::clBlack);
    canvas.SetPenColour(Gui::clBlack);
    canvas.SetPenStyle(Gui::PenStyle::Solid);
    canvas.SetPenMode(Gui::PenMode::Copy);
    canvas.SetBrushStyle(Gui::BrushStyle::Clear);
    canvas.Rectangle(page.HeaderInset, page.HeaderTop, pageWidth - page.HeaderInset,
                     page.HeaderTop + page.HeaderBoxHeight);
    // The logo fills a square at the box's left whose side is about the box height.
    painter.drawPixmap(QRect(QPoint(page.LogoLeft, page.LogoTop), QPoint(page.LogoRight, page.LogoBottom)), logo);
    // The product text starts just right of that logo square, whose width is HeaderBoxHeight. The
    // title is centred on the page and the page text is right-aligned 15 dots inside the box.
    canvas.TextOut(page.HeaderInset + page.HeaderBoxHeight + 15, page.HeaderTextLine, Utils::GetProductAndVersion());
    canvas.TextOut((pageWidth - canvas.TextWidth(title)) / 2, page.HeaderTextLine, title);
    canvas.TextOut(pageWidth - page.HeaderInset - canvas.TextWidth(pageText) - 15, page.HeaderTextLine, pageText);
    canvas.SetFontHeight(PointsToDots(8, dpi));
    // The footer is written in 8 pt at the very bottom left, one text height above the page's
    // edge.
    canvas.TextOut(page.HeaderInset, pageHeight - canvas.TextHeight("X"), CompanyFooter);
}

}  // namespace

MultiplotExporter::MultiplotExporter(TMultiplot& window) : w_(window) { }

MultiplotExporter::~MultiplotExporter() = default;

// The print menu item, print-current item and print button all go to MainMenuFilePrintClick. Only
// the print menu sender opens the plot selection; the other two print the current plot alone. Both
// bitmap items share one handler that tells them apart by sender.
void MultiplotExporter::ConnectExport()
{
    QObject::connect(w_.Tools.DeltaABBtn, &QToolButton::clicked, &w_, [this] { w_.DeltaABBtnClick(); });
    QObject::connect(w_.Tools.OverlayBtn, &QToolButton::clicked, &w_, [this] { w_.OverlayBtnClick(); });
    QObject::connect(w_.Menus.MainMenuFilePrint, &QAction::triggered, &w_,
                     [this] { MainMenuFilePrintClick(w_.Menus.MainMenuFilePrint); });
    QObject::connect(w_.Menus.MainMenuFilePrintCurrent, &QAction::triggered, &w_,
                     [this] { MainMenuFilePrintClick(w_.Menus.MainMenuFilePrintCurrent); });
    QObject::connect(w_.Tools.PrintBtn, &QToolButton::clicked, &w_,
                     [this] { MainMenuFilePrintClick(w_.Tools.PrintBtn); });
    QObject::connect(w_.Menus.MainMenuFilePrinterSetup, &QAction::triggered, &w_,
                     [this] { MainMenuFilePrinterSetupClick(); });
    QObject::connect(w_.Menus.MainMenuFileSavePlotBitmap, &QAction::triggered, &w_,
                     [this] { MainMenuFileSaveBitmapClick(w_.Menus.MainMenuFileSavePlotBitmap); });
    QObject::connect(w_.Menus.MainMenuFileSaveFormBitmap, &QAction::triggered, &w_,
                     [this] { MainMenuFileSaveBitmapClick(w_.Menus.MainMenuFileSaveFormBitmap); });
    QObject::connect(w_.Menus.MainMenuFileSavePlotstoCSV, &QAction::triggered, &w_,
                     [this] { MainMenuFileSavePlotstoCSVClick(); });
}

void MultiplotExporter::ShowTable()
{
    // Does nothing when the current plot is not one shown on screen.
    if (!w_.IsShownPlot(w_.Model.CurrentPlot))
        return;
    TWaitCursor wait;
    const SinglePlotModel& m = w_.Plots[static_cast<std::size_t>(w_.Model.CurrentPlot)]->Model();
    // Created with the window as parent; nothing here deletes it.
    auto* table = new TDataTable(&w_);
    table->setWindowTitle(QString::fromStdString(MultiplotExport::TableTitle(
        w_.InfoPanel.PlotLabel->text().toStdString(), w_.InfoPanel.Info0->text().toStdString(),
        w_.Tools.ROCBtn->isChecked(), w_.Tools.DeltaBtn->isChecked(), w_.Tools.PolyDeltaBtn->isChecked())));
    const std::vector<ObservationStatus>& statuses =
        w_.Model.Arrays->Statuses[static_cast<std::size_t>(w_.Model.CurrentPlot)];
    const auto cells = MultiplotExport::TableCells(
        SamplesOf(m, w_.Model.Data.PlotNames[static_cast<std::size_t>(w_.Model.CurrentPlot)], statuses, true),
        w_.Model.Data.SeriesNames, MultiplotExport::XHeader(w_.InfoPanel.XLabel->text().toStdString()),
        MultiplotExport::XMode{w_.Model.XByShot, w_.Model.RawSeries, w_.Model.ShotLabels});
    // The column count comes from the header row, and the row count includes that header row.
    table->SetSize(static_cast<std::int32_t>(cells.front().size()), static_cast<std::int32_t>(cells.size()));
    for (std::size_t r = 0; r < cells.size(); ++r)
        for (std::size_t c = 0; c < cells[r].size(); ++c)
            table->SetCell(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r), cells[r][c]);
    // A remembered SavePath wins; otherwise the file dialog starts where the window's other
    // dialogs start.
    table->SetDefaultPath(SavePath.empty() ? DialogStartFolder() : SavePath);
    table->FitColumns();
    const int width = table->FittingWidth();
    // Its right edge on the plots' right edge, below their title bar and tool bar, so that
    // neither window's buttons are covered.
    const QMargins frame = Gui::FrameAllowance(*table);
    const QRect plots = w_.geometry().marginsAdded(Gui::FrameAllowance(w_));
    // x is the plots' outer right edge plus one, less the table's width and its frame sides, so
    // the table's outer right edge lines up with the window's.
    Gui::PlaceWindow(*table,
                     QRect(QPoint(plots.right() + 1 - width - frame.left() - frame.right(), plots.top()),
                           QSize(width, table->height())),
                     true);
    // The cross at the last read-out goes: the table holds a picture of nothing moving.
    w_.Cursor.HideCursorCross();
    table->show();
    // Scrolls to the point number shown in Info5 plus one, because row 0 is the header, so point n
    // sits in row n + 1.
    table->ScrollRowToTop(
        static_cast<std::int32_t>(MultiplotControls::LeadingNumber(w_.InfoPanel.Info5->text().toStdString())) + 1);
}

QPrinter& MultiplotExporter::Printer()
{
    // Created on first use and then kept, so the choices made in printer setup carry over to later
    // print jobs.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void MultiplotExporter::MainMenuFilePrinterSetupClick()
{
    QPrintDialog dialog(&Printer(), &w_);
    dialog.setObjectName("PrinterSetupDialog");
    Gui::ExecModal(dialog);
}

void MultiplotExporter::MainMenuFilePrintClick(QObject* sender)
{
    // Printing is true only while a print is chosen and running, and it is cleared again on every
    // exit path below.
    w_.Printing = false;
    std::string title = w_.windowTitle().toStdString();
    std::vector<std::int32_t> plots;
    std::int32_t rows = 1;
    std::int32_t columns = 1;
    std::int32_t orientation = 1;
    if (sender == w_.Menus.MainMenuFilePrint) {
        if (PrintWindow->PlotTitle->text().isEmpty())
            PrintWindow->PlotTitle->setText(w_.windowTitle());
        PrintWindow->ListBox->clear();
        for (const std::string& name : w_.Model.Data.PlotNames)
            PrintWindow->ListBox->addItem(QString::fromStdString(name));
        PrintWindow->ListBox->selectAll();
        Gui::ExecModal(*PrintWindow);
        title = PrintWindow->PlotTitle->text().toStdString();
        // Row numbers are plot indices, because the list was filled in PlotNames order.
        for (int row = 0; row < PrintWindow->ListBox->count(); ++row)
            if (PrintWindow->ListBox->item(row)->isSelected())
                plots.push_back(row);
        rows = PrintWindow->Rows();
        columns = PrintWindow->Columns();
        // Orientation 1 prints landscape in PrintPlots; any other value prints portrait.
        orientation = PrintWindow->Orientation();
        w_.Printing = PrintWindow->Accepted();
    } else {
        // Print-current path: the plot's name is appended to the window title with no separator,
        // and the plot prints alone on a 1 x 1 page.
        title += w_.Model.Data.PlotNames[static_cast<std::size_t>(w_.Model.CurrentPlot)];
        plots = {w_.Model.CurrentPlot};
        w_.Printing = true;
    }
    // Nothing chosen: no job, no empty page. The print dialog picks the printer or a PDF file.
    if (w_.Printing && !plots.empty()) {
        QPrintDialog dialog(&Printer(), &w_);
        dialog.setObjectName(QStringLiteral("PrintDialog"));
        if (Gui::ExecModal(dialog) == QDialog::Accepted)
            PrintPlots(plots, rows, columns, orientation, title);
    }
    w_.Printing = false;
}

void MultiplotExporter::PrintPlots(const std::vector<std::int32_t>& plots, std::int32_t rows, std::int32_t columns,
                                   std::int32_t orientation, const std::string& title)
{
    TWaitCursor wait;
    QPrinter& printer = Printer();
    printer.setDocName(QString::fromStdString(MultiplotExport::JobTitle(title)));
    printer.setPageOrientation(orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPainter painter;
    // If the painter cannot start on the printer, the error is shown and nothing is printed.
    if (!painter.begin(&printer)) {
        App::ShowErrorMessage(Gui::PrintJobNotBegunText);
        return;
    }
    // The new-page step is passed in as a callback, so PaintPages only paints and the printer
    // decides what a new page means.
    PaintPages(painter, plots, rows, columns, title, [&printer] { printer.newPage(); });
    painter.end();
}

// Page metrics are taken from the device's pixel size and from the height of "X" at 12 pt. newPage
// is called before each page after the first, never before page 1. The cells are returned to the
// caller after painting.
std::vector<MultiplotExport::PrintedCell> MultiplotExporter::PaintPages(QPainter& painter,
                                                                        const std::vector<std::int32_t>& plots,
                                                                        std::int32_t rows, std::int32_t columns,
                                                                        const std::string& title,
                                                                        const std::function<void()>& newPage)
{
    Gui::Canvas canvas(painter);
    // Logical DPI of the paint device, used for every point-to-dot conversion on the page.
    const int dpi = painter.device()->logicalDpiY();
    canvas.SetFontColour(Gui::clBlack);
    canvas.SetBrushStyle(Gui::BrushStyle::Clear);
    canvas.SetFontName("Arial");
    canvas.SetFontHeight(PointsToDots(12, dpi));
    const int pageWidth = painter.device()->width();
    const int pageHeight = painter.device()->height();
    const MultiplotExport::PageMetrics page =
        MultiplotExport::ComputePageMetrics(pageWidth, pageHeight, canvas.TextHeight("X"));
    const auto cells = MultiplotExport::LayoutPrintedPlots(plots, rows, columns, page);
    const QPixmap logo = Gui::GetLogo();
    const auto selected = static_cast<std::int32_t>(plots.size());
    for (const MultiplotExport::PrintedCell& cell : cells) {
        if (cell.NewPage) {
            if (cell.Page > 1)
                newPage();
            const std::string pageText = MultiplotExport::PageText(cell.Page, selected, rows, columns);
            PrintPageFrame(painter, canvas, page, pageWidth, pageHeight, logo, title, pageText, dpi);
        }
        PrintCell(canvas, cell, dpi);
    }
    return cells;
}

void MultiplotExporter::PrintCell(Gui::Canvas& canvas, const MultiplotExport::PrintedCell& cell, int dpi)
{
    // Prints from a fresh copy owned here, not from the on-screen plot, which is left untouched.
    std::unique_ptr<SinglePlot> copy(w_.RepaintPlots(cell.Plot, 0, true, false));
    copy->SetPrintCanvas(&canvas, cell.Width, cell.Height, cell.Left, cell.Top);
    SinglePlotModel& m = copy->Model();
    // A plot shown on screen keeps its zoom and axis limits on paper. A hidden plot prints with
    // the copy's own scales.
    if (w_.IsShownPlot(cell.Plot)) {
        const SinglePlotModel& screen = w_.Plots[static_cast<std::size_t>(cell.Plot)]->Model();
        m.XZoomed = screen.XZoomed;
        m.YZoomed = screen.YZoomed;
        m.Scale.Xmax = screen.Scale.Xmax;
        m.Scale.Xmin = screen.Scale.Xmin;
        m.Scale.Ymax = screen.Scale.Ymax;
        m.Scale.Ymin = screen.Scale.Ymin;
    }
    std::vector<std::unique_ptr<SinglePlot>> overlays;
    // Overlay indices outside the plot range are skipped. Each overlay's stats are merged pairwise
    // into the copy's, up to the shorter list.
    for (const std::int32_t other : m.OverlayList) {
        if (other < 0 || other >= w_.Model.PlotCount)
            continue;
        overlays.emplace_back(w_.RepaintPlots(other, w_.PlotHeight * cell.Plot, true, true));
        for (std::size_t i = 0; i < m.Stats.size() && i < overlays.back()->Model().Stats.size(); ++i)
            m.Stats[i].MergeMinMax(overlays.back()->Model().Stats[i]);
    }
    // Labels and caption stay in the cell: its margins are set from the printed font, and
    // nothing of it reaches a neighbour's cell.
    canvas.SetClipRect(cell.Left, cell.Top, cell.Left + cell.Width, cell.Top + cell.Height);
    canvas.SetFontHeight(PointsToDots(8, dpi));
    // Margins are fitted after the 8 pt font is set, since they are measured with that font.
    copy->FitPrintMargins(!overlays.empty());
    copy->Redraw();
    // Stats caption for a lone plot, series captions when overlays share the plot.
    if (overlays.empty())
        copy->DrawStatsCaption();
    else
        copy->DrawSeriesCaptions();
    const PlotScale& margins = m.Scale;
    // Clips to the plot area inside the fitted margins, with one extra dot at the bottom. It is
    // applied again before each overlay's pass.
    const auto clipToArea = [&] {
        canvas.SetClipRect(cell.Left + margins.LeftMargin, cell.Top + margins.TopMargin,
                           cell.Left + cell.Width - margins.RightMargin,
                           cell.Top + cell.Height - margins.BottomMargin + 1);
    };
    clipToArea();
    const single_plot_parms_struct& record = w_.Model.Data.Plots[static_cast<std::size_t>(cell.Plot)];
    for (const std::int32_t series : record.Attributes.SelectedSeries)
        if (series != record.ReferenceSeries && m.IsSeries(series))
            copy->DrawSeries(series);
    // The reference series is drawn after the other selected series, so it lies over them.
    if (m.IsSeries(record.ReferenceSeries))
        copy->DrawSeries(record.ReferenceSeries);
    for (std::size_t j = 0; j < overlays.size(); ++j) {
        m.OverlayNumber = static_cast<std::int32_t>(j) + 1;
        // The copy is given each overlay's samples in turn, so they are drawn on the copy's scales
        // under a 1-based OverlayNumber. All selected series are drawn, including the reference.
        m.SetCurrent(overlays[j]->Model().Current);
        clipToArea();
        for (const std::int32_t series : record.Attributes.SelectedSeries)
            if (m.IsSeries(series))
                copy->DrawSeries(series);
    }
    // Leaves the shared canvas unclipped for the next cell or page header.
    canvas.ClearClip();
}

std::string MultiplotExporter::DialogStartFolder() const
{
    // The data's CSV folder counts as the project folder; the per-user settings folder is the
    // fallback.
    return MultiplotExport::DialogStartFolder(w_.Model.Data.CsvFolder, App::IniSettings::GetDefaultFolder());
}

void MultiplotExporter::MainMenuFileSaveBitmapClick(QObject* sender)
{
    // Dialogs are created before SaveBitmapDialog is used.
    w_.CreateDialogs();
    Gui::PrepareSaveDialog(*SaveBitmapDialog, DialogStartFolder(), "");
    if (Gui::ExecModal(*SaveBitmapDialog) != QDialog::Accepted)
        return;
    const std::string path = Gui::GetDialogFileName(*SaveBitmapDialog);
    if (path.empty())
        return;
    TWaitCursor wait;
    QImage image;
    // The form item grabs the whole window. The plot item saves the current plot's picture only
    // when that plot is shown, and otherwise returns without saving or reporting anything.
    if (sender == w_.Menus.MainMenuFileSaveFormBitmap)
        image = w_.grab().toImage();
    else if (w_.IsShownPlot(w_.Model.CurrentPlot))
        image = w_.Plots[static_cast<std::size_t>(w_.Model.CurrentPlot)]->Picture();
    else
        return;
    errno = 0;
    if (!Gui::SaveBitmapFile(image, path))
        App::ShowFileAccessError(path);
}

void MultiplotExporter::MainMenuFileSavePlotstoCSVClick()
{
    TWaitCursor wait;
    TPlotListWindow picker(&w_, nullptr, "Select Plots to Save");
    // Else at the window's left and top, below its menu and tool bar.
    w_.PlaceListWindow(picker, QRect(Gui::FrameTopLeft(w_), picker.size()));
    picker.FillList(w_.Model.Data.PlotNames, w_.Model.CurrentPlot);
    picker.SetMultiSelectMode();
    if (Gui::ExecModal(picker) != QDialog::Accepted)
        return;
    // The chosen indices are read before the file dialog runs, and the CSV path is proposed from
    // the window title.
    const std::vector<std::int32_t> chosen = picker.GetSelectedIndices();
    const std::string folder = DialogStartFolder();
    std::string path = MultiplotExport::ProposedCsvPath(folder, w_.windowTitle().toStdString());
    Gui::FileDialogParms parms;
    parms.Title = "Select CSV File Path";
    parms.DefaultFolder = folder;
    parms.ProposeFileName = true;
    if (!Gui::ExecuteSaveDialog(parms, path))
        return;
    // A path given without an extension gets ".csv".
    path = Utils::AddExtensionIfMissing(path, "csv");

    // The time column is written only in X-by-shot mode, and only when the shot/time button is
    // enabled.
    const bool timeColumn = w_.Model.XByShot && w_.Tools.Shot_TimeBtn->isEnabled();
    const MultiplotExport::XMode mode{w_.Model.XByShot, w_.Model.RawSeries, w_.Model.ShotLabels};
    // One header line for the whole file, followed by every chosen plot's lines, each ending in
    // CRLF.
    std::string text = MultiplotExport::CsvHeader(MultiplotExport::XHeader(w_.InfoPanel.XLabel->text().toStdString()),
                                                  timeColumn, w_.Model.Data.SeriesNames, mode.PointLabels) +
        "\r\n";
    for (const std::int32_t plot : chosen) {
        if (plot < 0 || plot >= w_.Model.PlotCount)
            continue;
        std::unique_ptr<SinglePlot> temporary;
        // A plot shown on screen is exported from its own model. Any other plot is built
        // temporarily and freed at the end of the loop pass.
        const SinglePlot* p = w_.IsShownPlot(plot) ? w_.Plots[static_cast<std::size_t>(plot)] : nullptr;
        if (p == nullptr) {
            // Built for the export only: scales and label format as a redraw at the page's size.
            temporary.reset(w_.RepaintPlots(plot, 0, true, false));
            SinglePlotModel& m = temporary->Model();
            // Takes the on-screen plot size, so scales and label formats come out as they would on
            // screen.
            m.ImageWidth = w_.PlotWidth;
            m.ImageHeight = w_.PlotHeight;
            for (const std::int32_t series :
                 w_.Model.Data.Plots[static_cast<std::size_t>(plot)].Attributes.SelectedSeries)
                m.ComputeShownSeriesStats(series);
            m.ComputeScales();
            m.SetLabelFormats();
            p = temporary.get();
        }
        const auto lines =
            MultiplotExport::CsvLines(SamplesOf(p->Model(), w_.Model.Data.PlotNames[static_cast<std::size_t>(plot)],
                                                w_.Model.Arrays->Statuses[static_cast<std::size_t>(plot)], true),
                                      timeColumn, w_.Model.SeriesCount, mode);
        for (const std::string& line : lines)
            text += line + "\r\n";
    }
    // The whole text is encoded and written in one go, and a failed write shows the path in an
    // error message.
    const std::string bytes = Utils::EncodeTextForPeople(text);
    if (!Utils::WritePlainFile(path, bytes))
        App::ShowErrorMessage("Unable to write to file:\n\n" + path);
}

// The popup menu's table item opens the same table as ShowTable.
void MultiplotExporter::EditPopupMenuTableClick() { ShowTable(); }

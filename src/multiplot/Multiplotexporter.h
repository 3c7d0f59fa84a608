#pragma once
// The multiplot window's output commands: the data table of a plot, printouts, bitmaps of
// a plot or the window, and the CSV export of the plot data.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "multiplot/Multiplotexport.h"

class QFileDialog;
class QObject;
class QPainter;
class QPrinter;
class TMultiplot;
class TPrintPlot;
namespace Gui {
class Canvas;
}

class MultiplotExporter {
public:
    explicit MultiplotExporter(TMultiplot& window);
    ~MultiplotExporter();
    MultiplotExporter(const MultiplotExporter&) = delete;
    MultiplotExporter& operator=(const MultiplotExporter&) = delete;

    void ConnectExport();
    void ShowTable();
    void EditPopupMenuTableClick();
    void MainMenuFilePrintClick(QObject* sender);
    void MainMenuFilePrinterSetupClick();
    void MainMenuFileSaveBitmapClick(QObject* sender);
    void MainMenuFileSavePlotstoCSVClick();
    // Where the CSV, palette and bitmap dialogs start: the project's folder, else the
    // per-user settings folder.
    std::string DialogStartFolder() const;
    // The window's printer, kept for its life (Printer Setup changes it).
    QPrinter& Printer();

    // The pages of a printout on the painter's device (header, footer and each plot in its
    // cell); newPage runs between pages. Answers the cells as laid out.
    std::vector<MultiplotExport::PrintedCell> PaintPages(QPainter& painter, const std::vector<std::int32_t>& plots,
                                                         std::int32_t rows, std::int32_t columns,
                                                         const std::string& title,
                                                         const std::function<void()>& newPage);

    TPrintPlot* PrintWindow = nullptr;
    std::string SavePath;
    QFileDialog* SaveBitmapDialog = nullptr;

private:
    void PrintPlots(const std::vector<std::int32_t>& plots, std::int32_t rows, std::int32_t columns,
                    std::int32_t orientation, const std::string& title);
    // One plot of a printed page, with its overlays, drawn as the window shows it.
    void PrintCell(Gui::Canvas& canvas, const MultiplotExport::PrintedCell& cell, int dpi);

    TMultiplot& w_;
    std::unique_ptr<QPrinter> printer_;
};

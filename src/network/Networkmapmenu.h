#pragma once
// The network map's Options menu: saving and printing the map, its colours, the label
// size and the toolbar. The map owns one; the menu acts on the map it belongs to.
#include <QImage>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QPrinter;
class TNetworkPlot;

class NetworkMapMenu final {
public:
    explicit NetworkMapMenu(TNetworkPlot& map);
    ~NetworkMapMenu();
    NetworkMapMenu(const NetworkMapMenu&) = delete;
    NetworkMapMenu& operator=(const NetworkMapMenu&) = delete;

    QMenu* OptionsMenu = nullptr;
    QAction* SavePreviewItem = nullptr;
    QAction* SaveItem = nullptr;
    QAction* PrintPreviewItem = nullptr;
    QAction* PrintItem = nullptr;
    QAction* PrinterSetupItem = nullptr;
    QAction* BackgroundItem = nullptr;
    QAction* FontItem = nullptr;
    QAction* SourcesItem = nullptr;
    QAction* ReceiversItem = nullptr;
    QAction* GoodObsItem = nullptr;
    QAction* BadObsItem = nullptr;
    QAction* MonochromeItem = nullptr;
    QAction* IncreaseSizeItem = nullptr;
    QAction* DecreaseSizeItem = nullptr;
    QAction* ShowToolbarItem = nullptr;
    QAction* ExitItem = nullptr;

    void SavePreviewClick();
    void SaveClick();
    void PrintPreviewClick();
    void PrintClick();
    void PrinterSetupClick();
    void ColourItemClick(QAction* item);
    void MonochromeClick();
    void IncreaseSizeClick();
    void DecreaseSizeClick();
    void ShowToolbarClick();

    // The caption of the page, the printer and what the last print or preview made.
    const std::string& PaperCaption() const { return paperCaption_; }
    QPrinter& Printer();
    // The title the last print job carried.
    const std::string& LastJobTitle() const { return lastJobTitle_; }
    // The last page drawn for a preview.
    const QImage& LastPreview() const { return lastPreview_; }

private:
    friend class TNetworkPlot;

    TNetworkPlot& map_;
    std::string paperCaption_;
    std::string lastJobTitle_;
    QImage lastPreview_;
    std::unique_ptr<QPrinter> printer_;
};

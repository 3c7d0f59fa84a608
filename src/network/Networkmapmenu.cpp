/*
 * Builds the map's Options menu bar and carries out each of its commands on the map it is attached
 * to. The constructor creates the submenus and actions, names them, puts the bar on the map and
 * connects each action to a Click handler. Each handler changes state on the map, such as
 * saveLayout_, previewing_, printing_, colours_ or labelFontSize_, and then calls map_.Draw so the
 * change shows. The print and preview captions are kept in paperCaption_, and one QPrinter is
 * created lazily and shared by printing and printer setup.
 */
#include "network/Networkmapmenu.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>
#include <algorithm>

#include "framework/app/Messageservice.h"
#include "framework/gui/Dialogform.h"
#include "framework/gui/Graphicsutils.h"
#include "framework/gui/Modalseam.h"
#include "network/Mapdialogs.h"
#include "network/NetworkForm.h"

using namespace Network;

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Defaulted here rather than in the header because the unique_ptr to QPrinter needs the complete
// QPrinter type to destroy it, and the header only forward-declares it.
NetworkMapMenu::~NetworkMapMenu() = default;

QPrinter& NetworkMapMenu::Printer()
{
    // Created on first use and then reused, so settings chosen in Printer Setup carry over to the
    // next Print dialog.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    return *printer_;
}

NetworkMapMenu::NetworkMapMenu(TNetworkPlot& map) : map_(map)
{
    // The bar is parented to the map, so Qt deletes it with the map; the actions belong to their
    // menus, and the header's QAction pointers do not own them.
    auto* menuBar = new QMenuBar(&map);
    menuBar->setObjectName(QStringLiteral("MainMenu"));
    OptionsMenu = menuBar->addMenu(QStringLiteral("&Options"));
    OptionsMenu->setObjectName(QStringLiteral("Options"));
    QMenu* save = OptionsMenu->addMenu(QStringLiteral("&Save"));
    SavePreviewItem = save->addAction(QStringLiteral("Preview"));
    SavePreviewItem->setObjectName(QStringLiteral("SavePreviewItem"));
    SavePreviewItem->setCheckable(true);
    SaveItem = save->addAction(QStringLiteral("Save"));
    SaveItem->setObjectName(QStringLiteral("SaveItem"));
    // Save stays disabled until Preview is checked; SavePreviewClick keeps the two in step.
    SaveItem->setEnabled(false);
    QMenu* print = OptionsMenu->addMenu(QStringLiteral("&Print"));
    PrintPreviewItem = print->addAction(QStringLiteral("Preview"));
    PrintPreviewItem->setObjectName(QStringLiteral("PrintPreviewItem"));
    PrintItem = print->addAction(QStringLiteral("Print"));
    PrintItem->setObjectName(QStringLiteral("PrintItem"));
    PrintItem->setShortcut(QKeySequence::Print);
    PrinterSetupItem = print->addAction(QStringLiteral("Printer Setup"));
    PrinterSetupItem->setObjectName(QStringLiteral("PrinterSetupItem"));
    QMenu* colours = OptionsMenu->addMenu(QStringLiteral("&Colours"));
    BackgroundItem = colours->addAction(QStringLiteral("Background"));
    FontItem = colours->addAction(QStringLiteral("Font"));
    SourcesItem = colours->addAction(QStringLiteral("Sources"));
    ReceiversItem = colours->addAction(QStringLiteral("Receivers"));
    GoodObsItem = colours->addAction(QStringLiteral("Good Obs"));
    BadObsItem = colours->addAction(QStringLiteral("Bad Obs"));
    MonochromeItem = colours->addAction(QStringLiteral("Monochrome"));
    MonochromeItem->setObjectName(QStringLiteral("MonochromeItem"));
    MonochromeItem->setCheckable(true);
    const char* colourNames[] = {"BackgroundItem", "FontItem", "SourcesItem", "ReceiversItem", "GoodObsItem",
                                 "BadObsItem"};
    // Paired by position with colourNames, so both arrays must keep the same order and hold six
    // entries, as the loop count assumes.
    QAction* colourItems[] = {BackgroundItem, FontItem, SourcesItem, ReceiversItem, GoodObsItem, BadObsItem};
    for (int k = 0; k < 6; ++k)
        colourItems[k]->setObjectName(QString::fromLatin1(colourNames[k]));
    QMenu* labels = OptionsMenu->addMenu(QStringLiteral("&Labels"));
    IncreaseSizeItem = labels->addAction(QStringLiteral("Increase Size"));
    IncreaseSizeItem->setObjectName(QStringLiteral("IncreaseSizeItem"));
    DecreaseSizeItem = labels->addAction(QStringLiteral("Decrease Size"));
    DecreaseSizeItem->setObjectName(QStringLiteral("DecreaseSizeItem"));
    OptionsMenu->addSeparator();
    ShowToolbarItem = OptionsMenu->addAction(QStringLiteral("Show Toolbar"));
    ShowToolbarItem->setObjectName(QStringLiteral("ShowToolbarItem"));
    ShowToolbarItem->setCheckable(true);
    ShowToolbarItem->setChecked(true);
    OptionsMenu->addSeparator();
    ExitItem = OptionsMenu->addAction(QStringLiteral("Exit"));
    ExitItem->setObjectName(QStringLiteral("ExitItem"));
    map.setMenuBar(menuBar);

    // The map is the context object, so each connection is dropped when the map is destroyed; the
    // lambdas capture this, which lives as long as the map that owns it.
    QObject::connect(SavePreviewItem, &QAction::triggered, &map, [this] { SavePreviewClick(); });
    QObject::connect(SaveItem, &QAction::triggered, &map, [this] { SaveClick(); });
    QObject::connect(PrintPreviewItem, &QAction::triggered, &map, [this] { PrintPreviewClick(); });
    QObject::connect(PrintItem, &QAction::triggered, &map, [this] { PrintClick(); });
    QObject::connect(PrinterSetupItem, &QAction::triggered, &map, [this] { PrinterSetupClick(); });
    QObject::connect(colours, &QMenu::triggered, &map, [this](QAction* item) {
        // QMenu::triggered fires for every action in the Colours submenu, including Monochrome,
        // which has its own handler below.
        if (item != MonochromeItem)
            ColourItemClick(item);
    });
    QObject::connect(MonochromeItem, &QAction::triggered, &map, [this] { MonochromeClick(); });
    QObject::connect(IncreaseSizeItem, &QAction::triggered, &map, [this] { IncreaseSizeClick(); });
    QObject::connect(DecreaseSizeItem, &QAction::triggered, &map, [this] { DecreaseSizeClick(); });
    QObject::connect(ShowToolbarItem, &QAction::triggered, &map, [this] { ShowToolbarClick(); });
    // Exit closes the map widget directly, without going through a handler here.
    QObject::connect(ExitItem, &QAction::triggered, &map, &QWidget::close);
}

void NetworkMapMenu::SavePreviewClick()
{
    // Toggles save-preview mode; the checkmark and the Save action's enabled state both follow the
    // new value.
    map_.saveLayout_ = !map_.saveLayout_;
    SavePreviewItem->setChecked(map_.saveLayout_);
    SaveItem->setEnabled(map_.saveLayout_);
    if (map_.saveLayout_) {
        // The caption is asked for only when the mode is switched on, and cancelling keeps the
        // previous caption. The redraw below happens in either case.
        const DialogResult caption = PromptForText(&map_, "Network Caption", "Caption:", "");
        if (caption.Ok)
            paperCaption_ = caption.Text1;
    }
    map_.Draw(true, false);
}

void NetworkMapMenu::SaveClick()
{
    std::string path;
    if (!ChooseSaveFile(&map_, "Save Network Bitmap", "bmp", "Bitmap (*.bmp)|*.bmp|", path))
        return;
    // With Monochrome checked, the picture is reduced to one bit per pixel by threshold dithering
    // before saving; otherwise it is saved as drawn.
    const QImage image = MonochromeItem->isChecked()
                             ? map_.picture_.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)
                             : map_.picture_;
    if (!Gui::SaveBitmapFile(image, path))
        App::ShowFileAccessError(path);
}

void NetworkMapMenu::PrintPreviewClick()
{
    // Unlike save preview, this sets previewing_ unconditionally, and a cancelled caption only
    // keeps the old caption.
    map_.previewing_ = true;
    const DialogResult caption = PromptForText(&map_, "Network Caption", "Caption:", "");
    if (caption.Ok)
        paperCaption_ = caption.Text1;
    map_.Draw(true, false);
}

void NetworkMapMenu::PrintClick()
{
    const DialogResult caption = PromptForText(&map_, "Print Caption", "Caption:", "");
    // Cancelling the caption stops before the print dialog opens. A caption that was accepted
    // stays stored even if the print dialog is cancelled afterwards.
    if (!caption.Ok)
        return;
    paperCaption_ = caption.Text1;
    // The printer, or "Print to File (PDF)", is chosen for every job.
    QPrintDialog dialog(&Printer(), &map_);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (Gui::ExecModal(dialog) != QDialog::Accepted)
        return;
    // The wait cursor lasts until the end of this scope, which covers the printing draw.
    TWaitCursor wait;
    map_.printing_ = true;
    map_.Draw(true, false);
}

void NetworkMapMenu::PrinterSetupClick() { PrinterSetup(&map_, Printer()); }

void NetworkMapMenu::ColourItemClick(QAction* item)
{
    // Points at the one colours_ field that matches the action; any other action leaves it null
    // and the method returns.
    std::uint32_t* colour = nullptr;
    if (item == BackgroundItem)
        colour = &map_.colours_.background;
    else if (item == FontItem)
        colour = &map_.colours_.font;
    else if (item == SourcesItem)
        colour = &map_.colours_.sources;
    else if (item == ReceiversItem)
        colour = &map_.colours_.receivers;
    else if (item == GoodObsItem)
        colour = &map_.colours_.good;
    else if (item == BadObsItem)
        colour = &map_.colours_.bad;
    if (!colour)
        return;
    // The dialog edits a copy, so cancelling leaves the stored colour unchanged.
    std::uint32_t chosen = *colour;
    if (!ChooseColour(&map_, chosen))
        return;
    *colour = chosen;
    map_.Draw(false, false);
}

// Monochrome is checkable, so its check state has already changed when triggered fires; the
// handler only needs to redraw.
void NetworkMapMenu::MonochromeClick() { map_.Draw(true, false); }

void NetworkMapMenu::IncreaseSizeClick()
{
    // Label sizes are stored as negative numbers, and a more negative value is larger, so
    // increasing goes from -3 to -4. The shown code sets no lower bound.
    --map_.labelFontSize_;
    // Redraws only while labels are being plotted; otherwise the new size waits for the next draw.
    if (map_.PlotLabelsBtn->isChecked())
        map_.Draw(false, false);
}

void NetworkMapMenu::DecreaseSizeClick()
{
    // -1 is the smallest size there is.
    map_.labelFontSize_ = std::min(-1, map_.labelFontSize_ + 1);
    if (map_.PlotLabelsBtn->isChecked())
        map_.Draw(false, false);
}

void NetworkMapMenu::ShowToolbarClick()
{
    // The toolbar follows the action's check state, which Qt has already flipped by the time this
    // runs.
    map_.ToolBar->setVisible(ShowToolbarItem->isChecked());
    map_.Draw(true, false);
}


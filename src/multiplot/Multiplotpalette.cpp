/*
 * Loads, saves and edits the window's colour table. Reading a palette file fills Model.Colours and
 * gives each series check box its colour. Writing takes the series colours from the check boxes,
 * so the file holds what the boxes show, and the table is stored only after a successful write.
 * Both record the file path in the parameters. ViewColourClick maps a menu tag to a series colour
 * or one of six named colours, then repaints the backgrounds and the shown plots.
 */
#include "multiplot/Multiplotpalette.h"

#include <QAction>
#include <QColorDialog>
#include <QFileDialog>
#include <QMenu>
#include <QScrollArea>

#include "framework/app/Messageservice.h"
#include "framework/gui/Dialogutils.h"
#include "framework/gui/Graphicsutils.h"
#include "framework/gui/Modalseam.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "multiplot/MultiplotForm.h"
#include "multiplot/Multiplotpanels.h"
#include "multiplot/Multiplotseriescheckbox.h"
#include "plot/Palettefile.h"
#include "plot/Singleplot.h"

using MultiplotPanels::SetBackground;

bool MultiplotPalette::ReadPalette(const std::string& path)
{
    // A failed read returns false before any check box or the stored path is touched.
    if (!ReadPaletteFile(path, w_.Model.Colours))
        return false;
    for (std::size_t i = 0; i < w_.SeriesCheckBoxes.size(); ++i)
        w_.SeriesCheckBoxes[i]->SetColour(w_.Model.Colours[i]);
    w_.Model.Parms.PaletteFile = path;
    return true;
}

void MultiplotPalette::WritePalette(const std::string& path)
{
    // Working on a copy leaves Model.Colours unchanged when the write fails.
    MultiplotColourTable colours = w_.Model.Colours;
    for (std::size_t i = 0; i < w_.SeriesCheckBoxes.size(); ++i)
        colours[i] = w_.SeriesCheckBoxes[i]->Colour();
    if (!WritePaletteFile(path, colours))
        return;
    w_.Model.Colours = colours;
    w_.Model.Parms.PaletteFile = path;
}

void MultiplotPalette::ViewColourClick(QAction* item)
{
    const std::int32_t tag = item->data().toInt();
    w_.CreateDialogs();
    ColorDialog->setCurrentColor(
        Gui::FromColourValue(tag < w_.Model.SeriesCount ? w_.Model.Colours[static_cast<std::size_t>(tag)] : 0));
    if (Gui::ExecModal(*ColorDialog) != QDialog::Accepted)
        return;
    TWaitCursor wait;
    const std::uint32_t colour = Gui::ToColourValue(ColorDialog->selectedColor());
    static constexpr int Named[6] = {BackgroundColour, GridColour, CursorColour, NominalColour, InterpolationColour,
                                     EditColour};
    if (tag < w_.Model.SeriesCount) {
        w_.Model.Colours[static_cast<std::size_t>(tag)] = colour;
        w_.SeriesCheckBoxes[static_cast<std::size_t>(tag)]->SetColour(colour);
    } else if (tag - w_.Model.SeriesCount < 6) {
        w_.Model.Colours[static_cast<std::size_t>(Named[tag - w_.Model.SeriesCount])] = colour;
    }
    SetBackground(w_.PlotCanvas, w_.Model.Colours[BackgroundColour]);
    SetBackground(w_.PlotBox, w_.Model.Colours[BackgroundColour]);
    w_.RedrawShownPlots();
}

void MultiplotPalette::MainMenuOptionsLoadPaletteClick()
{
    w_.CreateDialogs();
    Gui::PrepareOpenDialog(*OpenDialog, w_.Exporter.DialogStartFolder(), "");
    if (Gui::ExecModal(*OpenDialog) != QDialog::Accepted)
        return;
    const std::string path = Gui::GetDialogFileName(*OpenDialog);
    // An empty name or a failed read leaves the plots as they are drawn.
    if (path.empty() || !ReadPalette(path))
        return;
    w_.RedrawShownPlots();
}

void MultiplotPalette::MainMenuOptionsSavePaletteClick()
{
    w_.CreateDialogs();
    Gui::PrepareSaveDialog(*SaveDialog, w_.Exporter.DialogStartFolder(), "");
    if (Gui::ExecModal(*SaveDialog) != QDialog::Accepted)
        return;
    const std::string path = Gui::GetDialogFileName(*SaveDialog);
    if (!path.empty())
        WritePalette(path);
}

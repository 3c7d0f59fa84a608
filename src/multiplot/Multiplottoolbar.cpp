/*
 * Builds the multiplot window's tool bar: a raised panel 33 pixels high, laid out left to right in
 * four sunken groups for close and print, zoom and pan, plot paging and display modes. Each group
 * is a frame with a horizontal row of its own. The buttons are fixed 25-pixel squares that never
 * take focus, and the axis-zoom and pan buttons carry a Tag property. Create must run first,
 * because the Build functions add to ToolBox; afterwards it raises each group's minimum width to
 * what its layout needs. Zoom Out, Zoom Original, Plot Up and Page Up start disabled.
 */
#include "multiplot/Multiplottoolbar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>
#include <utility>

#include "framework/gui/Winplacement.h"
#include "multiplot/Multiplotpanels.h"

using MultiplotPanels::MakePanel;

namespace {

// A tag of -1 sets no Tag property at all.
QToolButton* MakeButton(QWidget* parent, QHBoxLayout* row, const char* name, const char* hint, const char* caption,
                        int tag = -1)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setText(caption);
    button->setAutoRaise(false);
    button->setFixedSize(25, 25);
    // NoFocus means that clicking a button leaves keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    if (tag >= 0)
        button->setProperty("Tag", tag);
    row->addWidget(button);
    return button;
}

// One sunken group of buttons on the bar, in a row of its own.
std::pair<QFrame*, QHBoxLayout*> AddGroup(QFrame* toolBox, QHBoxLayout* toolLayout, const char* name, int width)
{
    QFrame* panel = MakePanel(toolBox, name, true);
    // The given width is only a starting minimum; Create later raises it to what the group's
    // buttons need.
    panel->setMinimumWidth(width);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(1);
    toolLayout->addWidget(panel);
    return std::pair{panel, row};
}

}  // namespace

QFrame* MultiplotToolBar::Create(QWidget* parent)
{
    // Tool bar: four button groups.
    ToolBox = MakePanel(parent, "ToolBox");
    Gui::SetTopBar(*parent->window(), *ToolBox);
    ToolBox->setFixedHeight(33);
    auto* toolLayout = new QHBoxLayout(ToolBox);
    toolLayout->setContentsMargins(2, 1, 2, 1);
    toolLayout->setSpacing(2);
    BuildUtilityGroup(toolLayout);
    BuildZoomGroup(toolLayout);
    BuildPageGroup(toolLayout);
    BuildDisplayGroup(toolLayout);
    toolLayout->addStretch(1);
    // A group is never narrower than its buttons: the window stops shrinking there rather
    // than draw one button over another.
    for (QFrame* group : {UtilityPanel, Panel4, Panel3, Panel1})
        group->setMinimumWidth(std::max(group->minimumWidth(), group->layout()->totalMinimumSize().width()));
    return ToolBox;
}

void MultiplotToolBar::BuildUtilityGroup(QHBoxLayout* toolLayout)
{
    auto [utility, utilityRow] = AddGroup(ToolBox, toolLayout, "UtilityPanel", 58);
    UtilityPanel = utility;
    CloseBtn = MakeButton(UtilityPanel, utilityRow, "CloseBtn", "Exit", "X");
    PrintBtn = MakeButton(UtilityPanel, utilityRow, "PrintBtn", "Print Highlighted Plot", "P");
}

void MultiplotToolBar::BuildZoomGroup(QHBoxLayout* toolLayout)
{
    // Its row ends in a stretch, so any width beyond the twelve buttons stays blank at the right.
    auto [zoom, zoomRow] = AddGroup(ToolBox, toolLayout, "Panel4", 315);
    Panel4 = zoom;
    ZoomInBtn = MakeButton(Panel4, zoomRow, "ZoomInBtn", "Zoom In", "+");
    ZoomOutBtn = MakeButton(Panel4, zoomRow, "ZoomOutBtn", "Zoom Out", "-");
    ZoomOutBtn->setEnabled(false);
    ZoomOriginalBtn = MakeButton(Panel4, zoomRow, "ZoomOriginalBtn", "Zoom Original", "=");
    ZoomOriginalBtn->setEnabled(false);
    ZoomWindowBtn = MakeButton(Panel4, zoomRow, "ZoomWindowBtn", "Enable Zoom Window", "[]");
    ZoomWindowBtn->setCheckable(true);
    // Tags 0..3 number the axis-zoom buttons, and the pan buttons continue the sequence with 4..7.
    ZoomInYBtn = MakeButton(Panel4, zoomRow, "ZoomInYBtn", "Zoom In Y", "Y+", 0);
    ZoomOutYBtn = MakeButton(Panel4, zoomRow, "ZoomOutYBtn", "Zoom Out Y", "Y-", 1);
    ZoomInXBtn = MakeButton(Panel4, zoomRow, "ZoomInXBtn", "Zoom In X", "X+", 2);
    ZoomOutXBtn = MakeButton(Panel4, zoomRow, "ZoomOutXBtn", "Zoom Out X", "X-", 3);
    BitBtn1 = MakeButton(Panel4, zoomRow, "BitBtn1", "Pan Up", "^", 4);
    BitBtn2 = MakeButton(Panel4, zoomRow, "BitBtn2", "Pan Down", "v", 5);
    LeftBtn = MakeButton(Panel4, zoomRow, "LeftBtn", "Pan Left", "<", 6);
    RightBtn = MakeButton(Panel4, zoomRow, "RightBtn", "Pan Right", ">", 7);
    zoomRow->addStretch(1);
}

void MultiplotToolBar::BuildPageGroup(QHBoxLayout* toolLayout)
{
    auto [page, pageRow] = AddGroup(ToolBox, toolLayout, "Panel3", 109);
    Panel3 = page;
    // The captions are Unicode arrows: single arrows move one plot, double arrows move one page.
    UpBtn = MakeButton(Panel3, pageRow, "UpBtn", "Plot Up", "\u2191");
    UpBtn->setEnabled(false);
    DownBtn = MakeButton(Panel3, pageRow, "DownBtn", "Plot Down", "\u2193");
    PageUpBtn = MakeButton(Panel3, pageRow, "PageUpBtn", "Page Up", "\u21D1");
    PageUpBtn->setEnabled(false);
    PageDownBtn = MakeButton(Panel3, pageRow, "PageDownBtn", "Page Down", "\u21D3");
}

void MultiplotToolBar::BuildDisplayGroup(QHBoxLayout* toolLayout)
{
    auto [display, displayRow] = AddGroup(ToolBox, toolLayout, "Panel1", 288);
    Panel1 = display;
    Shot_TimeBtn = MakeButton(Panel1, displayRow, "Shot_TimeBtn", "X=Time", "T");
    Shot_TimeBtn->setCheckable(true);
    DeltaBtn = MakeButton(Panel1, displayRow, "DeltaBtn", "Delta", "D");
    ROCBtn = MakeButton(Panel1, displayRow, "ROCBtn", "Rate of Change", "R");
    AccBtn = MakeButton(Panel1, displayRow, "AccBtn", "Acceleration", "A");
    // The A caption is set in the button's own font, made italic.
    QFont italic = AccBtn->font();
    italic.setItalic(true);
    AccBtn->setFont(italic);
    PolyDeltaBtn = MakeButton(Panel1, displayRow, "PolyDeltaBtn", "Polynomial Delta", "5");
    // The window reads these four toggles as its derived-series flags, so each must be checkable.
    for (QToolButton* button : {DeltaBtn, ROCBtn, AccBtn, PolyDeltaBtn})
        button->setCheckable(true);
    DPolyOrderUpDown = new QSpinBox(Panel1);
    DPolyOrderUpDown->setObjectName("DPolyOrderUpDown");
    // The polynomial order runs from 1 to 25 and starts at 5.
    DPolyOrderUpDown->setRange(1, 25);
    DPolyOrderUpDown->setValue(5);
    DPolyOrderUpDown->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    DPolyOrderUpDown->setFixedSize(36, 25);
    DPolyOrderUpDown->setToolTip("Polynomial order");
    // Unlike the buttons, the spin box takes focus when clicked, so a value can then be typed;
    // tabbing never reaches it.
    DPolyOrderUpDown->setFocusPolicy(Qt::ClickFocus);
    displayRow->addWidget(DPolyOrderUpDown);
    // Comparison and Overlay are plain buttons, not toggles.
    DeltaABBtn = MakeButton(Panel1, displayRow, "DeltaABBtn", "Comparison", "C");
    OverlayBtn = MakeButton(Panel1, displayRow, "OverlayBtn", "Overlay", "O");
    PlotPointsBtn = MakeButton(Panel1, displayRow, "PlotPointsBtn", "Plot Points", ".");
    PlotPointsBtn->setCheckable(true);
    NominalBtn = MakeButton(Panel1, displayRow, "NominalBtn", "Plot Nominal", "N");
    NominalBtn->setCheckable(true);
    ViewListBtn = MakeButton(Panel1, displayRow, "ViewListBtn", "List", "L");
    ViewListBtn->setCheckable(true);
}

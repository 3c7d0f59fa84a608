// The plot windows' buttons and commands of the main window.
#include "shell/Plotspanel.h"

#include <QAction>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>

#include "shell/Mainframe.h"
#include "shell/Panelcontrols.h"
#include "shell/Transponderlist.h"

PlotsPanel::PlotsPanel(MainFrame& frame) : frame_(frame), state_(frame.State()) {}

void PlotsPanel::AddButtons(QToolBar& toolBar)
{
    PlotBtn = PanelControls::Button(&toolBar, "PlotBtn", QStringLiteral("Plot"));
    TimeSeriesBtn = PanelControls::Button(&toolBar, "TimeSeriesBtn", QStringLiteral("Time Series"));
    TimeSeriesBtn->setEnabled(false);
    for (QPushButton* button : {PlotBtn, TimeSeriesBtn}) {
        button->setMinimumWidth(84);
        toolBar.addWidget(button);
    }
}

void PlotsPanel::ConnectPlotCommands()
{
    connect(PlotBtn, &QPushButton::clicked, this, [this] { PlotBtnClick(); });
    connect(TimeSeriesBtn, &QPushButton::clicked, this, [this] { TimeSeriesBtnClick(); });
}

std::vector<std::int32_t> PlotsPanel::SelectedTransponderRows() const
{
    const auto* list = frame_.Find<QTableView>("TransponderList");
    return list ? TransponderList::SelectedRows(*list) : std::vector<std::int32_t>();
}

void PlotsPanel::EnableTimeSeries(bool enable)
{
    TimeSeriesBtn->setEnabled(enable);
}

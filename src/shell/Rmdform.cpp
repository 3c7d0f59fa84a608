#include "shell/Rmdform.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>

#include "framework/app/Messageservice.h"

TRMD::TRMD(QWidget* owner, MovementHost& host)
    : MovementForm(owner, host, QStringLiteral("TRMD"), QStringLiteral("RMD"), &tessor_parms_struct::Rmd_Wp,
                   QSize(735, 439))
{
    ShowAll = new QCheckBox(QStringLiteral("ShowAll"), TopPanel);
    ShowAll->setObjectName(QStringLiteral("ShowAll"));
    ShowAll->setToolTip(QStringLiteral("List receivers without movement too"));
    auto* options = new QHBoxLayout(TopPanel);
    options->setContentsMargins(8, 8, 8, 8);
    options->addWidget(ShowAll);
    options->addStretch(1);

    SetColumns({{QStringLiteral("Receiver"), 180}, {QStringLiteral("RMD Obs"), 65}, {QStringLiteral("RMD Day-Time"), 140}});

    connect(ShowAll, &QCheckBox::clicked, this, &TRMD::ShowAllClick);
    connect(RMDResults, &QAction::triggered, this, &TRMD::RMDResultsClick);

    show();
    FillList();
}

void TRMD::AddRow(const RmdResults::row_struct& row)
{
    MovementForm::AddRow({row.receiverText, row.pivotText, row.dayTime});
}

void TRMD::FillList()
{
    if (RefusedDuringRun())
        return;
    ClearRows();
    rows_.clear();
    RmdResults::fill_result_struct filled = RmdResults::Fill(host_.Receivers(), ShowAll->isChecked(), *db_);
    rows_ = std::move(filled.rows);
    for (const RmdResults::row_struct& row : rows_)
        AddRow(row);
    if (filled.readError)
        App::ShowErrorMessage(RmdResults::ReadErrorText);
    if (RowCount() > 0) {
        PlotRow();
        ShowMovementPlot();
    }
}

void TRMD::ShowAllClick() { FillList(); }

void TRMD::RMDResultsClick() { ShowMovementPlot(); }

void TRMD::ShowMovementPlot()
{
    const int row = PlotRow();
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size() || RefusedDuringRun())
        return;
    const RmdResults::row_struct& listed = rows_[static_cast<std::size_t>(row)];
    if (!RmdResults::IsListedReceiver(host_.Receivers(), listed)) {
        ClosePlot();
        App::ShowInformationMessage(RmdResults::ChangedText);
        return;
    }
    std::vector<FB_struct> observations;
    double marker = -1.0;
    if (RmdResults::ReadRowObservations(host_.Receivers(), listed, *db_, observations))
        marker = RmdResults::MarkerPosition(listed, observations, host_.MainParms().Start_Year);
    ShowPlot(listed.key.receiver, observations, listed.rmd, marker, "RMD");
}

void TRMD::ApplyIndexes()
{
    if (RefusedDuringRun())
        return;
    for (std::size_t r = 0; r < rows_.size(); ++r)
        rows_[r].checked = IsRowChecked(static_cast<int>(r));
    ApplySplits([&] { return RmdResults::ApplyIndexes(host_.Receivers(), rows_, *db_); });
}

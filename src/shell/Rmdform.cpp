/*
 * Builds the RMD results window on MovementForm and does its reads through RunWork. FillList reads
 * the rows on the worker, ShowMovementPlot reads one row's observations for the plot, and
 * ApplyIndexes turns the checked rows into splits. Each read fills a shared_ptr that the work
 * writes. The completion on the window's side then moves it into rows_ or the plot, so the
 * window's data changes only after the work ends.
 */
#include "shell/Rmdform.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <memory>

#include "database/Dbmanager.h"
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

void TRMD::FillList()
{
    // Read on the window's side; the work gets only the flag's value, captured by copy.
    const bool showAll = ShowAll->isChecked();
    auto filled = std::make_shared<RmdResults::fill_result_struct>();
    RunWork(
        Gui::SessionState::Reading, "RMD Results",
        [showAll, filled](ReceiverJob& job) {
            // Read into copies; the list stays as it is.
            job.ChangesReceivers = false;
            DBManager db(job.Parms);
            *filled = RmdResults::Fill(job.Receivers, showAll, db, job.Progress());
        },
        [this, filled](ReceiverJob&) {
            // rows_ is replaced only here, so row r of the list and rows_[r] agree until the next
            // fill ends.
            rows_ = std::move(filled->rows);
            std::vector<std::vector<std::string>> texts;
            for (const RmdResults::row_struct& row : rows_)
                texts.push_back({row.receiverText, row.pivotText, row.dayTime});
            FillRows(std::move(texts));
            if (filled->readError)
                App::ShowErrorMessage(RmdResults::ReadErrorText);
            // An empty fill leaves the plot alone; otherwise the plot follows the list's plot row
            // at once.
            if (RowCount() > 0) {
                PlotRow();
                ShowMovementPlot();
            }
        });
}

void TRMD::ShowAllClick() { FillList(); }

void TRMD::RMDResultsClick() { ShowMovementPlot(); }

void TRMD::ShowMovementPlot()
{
    const int row = PlotRow();
    // A row outside rows_ (such as -1 when no row is current) returns without drawing, as does
    // PlotWaits().
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size() || PlotWaits())
        return;
    const RmdResults::row_struct& listed = rows_[static_cast<std::size_t>(row)];
    // rows_ keeps receiver positions from the fill; if the host's receivers no longer match, the
    // plot closes rather than show another receiver.
    if (!RmdResults::IsListedReceiver(host_.Receivers(), listed)) {
        ClosePlot();
        App::ShowInformationMessage(RmdResults::ChangedText);
        return;
    }
    auto observations = std::make_shared<std::vector<FB_struct>>();
    auto read = std::make_shared<bool>(false);
    RunWork(
        Gui::SessionState::Reading, "Movement plot",
        [listed, observations, read](ReceiverJob& job) {
            job.ChangesReceivers = false;
            DBManager db(job.Parms);
            *read = RmdResults::ReadRowObservations(job.Receivers, listed, db, *observations);
        },
        [this, listed, observations, read](ReceiverJob&) {
            // A failed read still shows the plot, with the marker at -1, the same value
            // MarkerPosition gives a row without movement.
            const double marker =
                *read ? RmdResults::MarkerPosition(listed, *observations, host_.MainParms().Start_Year) : -1.0;
            ShowPlot(listed.key.receiver, *observations, listed.rmd, marker, "RMD");
        });
}

void TRMD::ApplyIndexes()
{
    if (host_.Refused("Apply Indexes"))
        return;
    // The check boxes are copied into rows_ before splitting, because RmdResults::CheckedSplits
    // reads row.checked.
    for (std::size_t r = 0; r < rows_.size(); ++r)
        rows_[r].checked = IsRowChecked(static_cast<int>(r));
    std::vector<int_pair_struct> splits;
    if (!RmdResults::CheckedSplits(host_.Receivers(), rows_, splits))
        return;
    ApplySplits(std::move(splits));
}

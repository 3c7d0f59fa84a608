/*
 * Serves as the base of the windows that list the breaks of a time lapse analysis. The constructor
 * puts the report and RMD checks and the Run button on the top panel, and wires them and the
 * inherited RMDResults action to the slots. A subclass's RunAnalysis ends in ShowAnalysis, which
 * keeps one break per list row and remembers the report. ShowMovementPlot turns the plot row into
 * its break's receiver and observation. ApplyIndexes applies the checked splits once Tla accepts
 * them.
 */
#include "shell/Tlabreakform.h"

#include <QAction>
#include <QCheckBox>
#include <QSignalBlocker>
#include <QPushButton>

TlaBreakForm::TlaBreakForm(QWidget* owner, MovementHost& host, const QString& name, const QString& caption,
                           win_parms_struct tessor_parms_struct::*placement, QSize clientSize)
    : MovementForm(owner, host, name, caption, placement, clientSize)
{
    ShowTextReport = new QCheckBox(QStringLiteral("Show text report"), TopPanel);
    ShowTextReport->setObjectName(QStringLiteral("ShowTextReport"));
    ShowRMD = new QCheckBox(QStringLiteral("Show RMD"), TopPanel);
    ShowRMD->setObjectName(QStringLiteral("ShowRMD"));
    // Stays disabled until ShowAnalysis has listed at least one break.
    ShowRMD->setEnabled(false);
    RunBtn = new QPushButton(QStringLiteral("Run"), TopPanel);
    RunBtn->setObjectName(QStringLiteral("RunBtn"));
    RunBtn->setAutoDefault(false);
    RunBtn->setMinimumSize(75, 25);

    connect(ShowTextReport, &QCheckBox::clicked, this, &TlaBreakForm::ShowTextReportClick);
    connect(ShowRMD, &QCheckBox::clicked, this, &TlaBreakForm::ShowRMDClick);
    connect(RunBtn, &QPushButton::clicked, this, &TlaBreakForm::RunBtnClick);
    // RMDResults is inherited; it opens the plot of the current row whether or not Show RMD is
    // checked.
    connect(RMDResults, &QAction::triggered, this, &TlaBreakForm::RMDResultsClick);
}

void TlaBreakForm::RunBtnClick() { RunAnalysis(); }

void TlaBreakForm::ShowTextReportClick(bool checked)
{
    // An analysis under way shows its report when it ends.
    if (!checked || Working())
        return;
    // With no report yet, checking the box starts a run; ShowAnalysis opens the report at its end
    // because the box is still checked.
    if (reportWritten_)
        ShowReport();
    else
        RunAnalysis();
}

void TlaBreakForm::ShowReport()
{
    // report_ is a QPointer, so it reads null once its window is destroyed, and only then is a new
    // one made.
    if (report_) {
        report_->raise();
        report_->activateWindow();
        return;
    }
    report_ = MovementForms::ShowTextReport(parentWidget(), reportPath_, reportLines_);
}

void TlaBreakForm::ShowRMDClick(bool checked)
{
    if (checked) {
        ShowMovementPlot();
    } else if (!ClosePlot()) {
        // Closing the plot can be refused; the check is put back with its signals blocked so the
        // restore raises no toggled signal.
        QSignalBlocker keep(ShowRMD);
        ShowRMD->setChecked(true);
    }
}

void TlaBreakForm::RMDResultsClick() { ShowMovementPlot(); }

bool TlaBreakForm::PlotFollowsSelection() const { return ShowRMD->isChecked(); }

void TlaBreakForm::ShowAnalysis(std::vector<std::vector<std::string>> rows, std::vector<int_pair_struct> breaks,
                                bool reportWritten, const std::string& reportPath,
                                const std::vector<std::string>& reportLines)
{
    breaks_ = std::move(breaks);
    FillRows(std::move(rows));
    ShowRMD->setEnabled(!breaks_.empty());
    reportWritten_ = reportWritten;
    reportPath_ = reportPath;
    reportLines_ = reportLines;
    // A new run's report has a window of its own.
    report_ = nullptr;
    // The report opens only when it was written and the box is checked.
    if (reportWritten && ShowTextReport->isChecked())
        ShowReport();
}

void TlaBreakForm::ShowMovementPlot()
{
    const int row = PlotRow();
    // A negative row, a row past the last break (row 3 of 3 breaks) or a waiting plot shows
    // nothing.
    if (row < 0 || static_cast<std::size_t>(row) >= breaks_.size() || PlotWaits())
        return;
    const int_pair_struct& found = breaks_[static_cast<std::size_t>(row)];
    ShowAnalysedPlot(Analysis(), found.first, found.second, "TLA");
}

void TlaBreakForm::ApplyIndexes()
{
    if (host_.Refused("Apply Indexes"))
        return;
    const std::vector<int_pair_struct> splits = CheckedSplits();
    if (Tla::CanApplySplits(host_.Receivers(), Analysis(), splits))
        ApplySplits(splits);
}

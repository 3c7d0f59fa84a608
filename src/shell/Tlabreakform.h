#pragma once
// What the time lapse analysis and the RMD-TLA windows share: the "Show text report" and
// "Show RMD" checks and the Run button of the options panel, a list of breaks whose
// movement plot carries a "TLA" marker, and splits at the breaks the user checks.
#include <string>
#include <vector>

#include "compute/Tlaanalysis.h"
#include "shell/Movementform.h"

class QCheckBox;

class TlaBreakForm : public MovementForm {
    Q_OBJECT
public:
    QCheckBox* ShowTextReport = nullptr;
    QCheckBox* ShowRMD = nullptr;
    QPushButton* RunBtn = nullptr;

    // Runs the window's analysis on the session's worker, then fills the list.
    virtual void RunAnalysis() = 0;
    // The text window of the last run's report, while it is open.
    QWidget* ReportWindow() const { return report_.data(); }

public slots:
    void ShowTextReportClick(bool checked);
    void ShowRMDClick(bool checked);
    void RunBtnClick();
    void RMDResultsClick();

protected:
    // The three controls are made on the options panel; the window lays them out.
    TlaBreakForm(QWidget* owner, MovementHost& host, const QString& name, const QString& caption,
                 win_parms_struct tessor_parms_struct::*placement, QSize clientSize);

    // The analysis the listed breaks come from.
    virtual const Tla::analysis_result_struct& Analysis() const = 0;
    // The (receiver position, pivot) pairs of the rows checked in the list.
    virtual std::vector<int_pair_struct> CheckedSplits() = 0;

    // An analysis has ended: its rows listed with the break each shows, (receiver position,
    // observation), Show RMD usable when there are any, and its report shown when asked
    // for and written.
    void ShowAnalysis(std::vector<std::vector<std::string>> rows, std::vector<int_pair_struct> breaks,
                      bool reportWritten, const std::string& reportPath, const std::vector<std::string>& reportLines);

    void ShowMovementPlot() override;
    void ApplyIndexes() override;
    bool PlotFollowsSelection() const override;

    bool loading_ = false;  // the options are being shown: not a change by the user

private:
    // The report of the last analysis in its text window: brought up when it is open.
    void ShowReport();

    std::vector<int_pair_struct> breaks_;  // one a row
    QPointer<QWidget> report_;
    // The last analysis's report, as written: "Show text report" shows it instead of
    // running the analysis again, which would append the same report to the file once more.
    bool reportWritten_ = false;
    std::string reportPath_;
    std::vector<std::string> reportLines_;
};

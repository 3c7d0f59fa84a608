#pragma once
// The time lapse analysis window: breaks in the observation record of the receivers
// selected in the transponder list, the movement plot of a break's receiver with a
// "TLA" marker, and splits at the breaks the user checks.
#include <string>
#include <vector>

#include "compute/Tlaanalysis.h"
#include "shell/Movementform.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class TTLA : public MovementForm {
    Q_OBJECT
public:
    // Shows the options of the main set; the opener runs the analysis and shows the window.
    TTLA(QWidget* owner, MovementHost& host);

    QLabel* DeltaDayLabel = nullptr;
    QLineEdit* DeltaDay = nullptr;
    QLabel* DeltaHourLabel = nullptr;
    QLineEdit* DeltaHour = nullptr;
    QCheckBox* ShowTextReport = nullptr;
    QCheckBox* ShowRMD = nullptr;
    QPushButton* RunBtn = nullptr;

    // Analyses the selected receivers on the session's worker, then fills the list;
    // appends "TLA Report.txt".
    void RunAnalysis();
    void FillList();
    // The list's texts of the breaks, one vector per row.
    static std::vector<std::vector<std::string>> BreakRowTexts(const Tla::analysis_result_struct& result);
    const Tla::analysis_result_struct& Result() const { return result_; }
    // The text window of the last run's report, while it is open.
    QWidget* ReportWindow() const { return report_.data(); }

public slots:
    void OptionChange();
    void ShowTextReportClick(bool checked);
    void ShowRMDClick(bool checked);
    void RunBtnClick();
    void RMDResultsClick();

protected:
    void ShowMovementPlot() override;
    void ApplyIndexes() override;
    bool PlotFollowsSelection() const override;

private:
    bool loading_ = false;
    Tla::analysis_result_struct result_;
    QPointer<QWidget> report_;
};

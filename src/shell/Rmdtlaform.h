#pragma once
// The RMD-TLA auto-index window: time-lapse breaks of the selected receivers confirmed
// by a movement that movement detection found near them, within a number of
// observations or of hours, and splits at the confirmed breaks the user checks. It runs
// once when it is made and again on request.
#include "compute/Rmdtla.h"
#include "shell/Movementform.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class TRMD_TLA : public MovementForm {
    Q_OBJECT
public:
    // Loads the options and runs; the opener shows the window.
    TRMD_TLA(QWidget* owner, MovementHost& host);

    QGroupBox* MatchType = nullptr;
    QRadioButton* MatchTypeObs = nullptr;
    QRadioButton* MatchTypeTime = nullptr;
    QWidget* DeltaObsPanel = nullptr;
    QLabel* DeltaObsLabel = nullptr;
    QLineEdit* DeltaObs = nullptr;
    QWidget* DeltaHourPanel = nullptr;
    QLabel* DeltaHourLabel = nullptr;
    QLineEdit* DeltaHour = nullptr;
    QCheckBox* ShowTextReport = nullptr;
    QCheckBox* ShowRMD = nullptr;
    QPushButton* RunBtn = nullptr;

    void LoadOptions();
    void StoreOptions();
    void Run();
    // The match type checked: 0 "Delta Obs", 1 "Delta Time".
    int MatchTypeIndex() const;
    const RmdTla::run_result_struct& Result() const { return result_; }
    QWidget* ReportWindow() const { return report_.data(); }

public slots:
    void MatchTypeClick();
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
    RmdTla::options_struct ControlOptions() const;

    bool loading_ = false;
    RmdTla::run_result_struct result_;
    QPointer<QWidget> report_;
};

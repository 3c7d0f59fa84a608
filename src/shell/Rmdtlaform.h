#pragma once
// The RMD-TLA auto-index window: time-lapse breaks of the selected receivers confirmed
// by a movement that movement detection found near them, within a number of
// observations or of hours, and splits at the confirmed breaks the user checks. It runs
// once when it is made and again on request.
#include "compute/Rmdtla.h"
#include "shell/Tlabreakform.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class TRMD_TLA : public TlaBreakForm {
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

    void LoadOptions();
    void StoreOptions();
    void RunAnalysis() override;
    // The match type checked: 0 "Delta Obs", 1 "Delta Time".
    int MatchTypeIndex() const;
    const RmdTla::run_result_struct& Result() const { return result_; }

public slots:
    void MatchTypeClick();
    void OptionChange();

protected:
    const Tla::analysis_result_struct& Analysis() const override { return result_.analysis; }
    std::vector<int_pair_struct> CheckedSplits() override;

private:
    RmdTla::options_struct ControlOptions() const;

    RmdTla::run_result_struct result_;
};

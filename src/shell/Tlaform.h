#pragma once
// The time lapse analysis window: breaks in the observation record of the receivers
// selected in the transponder list, the movement plot of a break's receiver with a
// "TLA" marker, and splits at the breaks the user checks.
#include <string>
#include <vector>

#include "compute/Tlaanalysis.h"
#include "shell/Tlabreakform.h"

class QLabel;
class QLineEdit;

class TTLA : public TlaBreakForm {
    Q_OBJECT
public:
    // Shows the options of the main set; the opener runs the analysis and shows the window.
    TTLA(QWidget* owner, MovementHost& host);

    QLabel* DeltaDayLabel = nullptr;
    QLineEdit* DeltaDay = nullptr;
    QLabel* DeltaHourLabel = nullptr;
    QLineEdit* DeltaHour = nullptr;

    // Appends "TLA Report.txt".
    void RunAnalysis() override;
    // The list's texts of the breaks, one vector per row.
    static std::vector<std::vector<std::string>> BreakRowTexts(const Tla::analysis_result_struct& result);
    const Tla::analysis_result_struct& Result() const { return result_; }

public slots:
    void OptionChange();

protected:
    const Tla::analysis_result_struct& Analysis() const override { return result_; }
    std::vector<int_pair_struct> CheckedSplits() override;

private:
    Tla::analysis_result_struct result_;
};

#pragma once
// The RMD results window: the movements that movement detection stored for the
// receivers selected in the transponder list, one row per movement, the movement plot of
// a row with an "RMD" marker, and splits at the movements the user checks.
#include <vector>

#include "shell/Movementform.h"
#include "shell/Rmdresults.h"

class QCheckBox;

class TRMD : public MovementForm {
    Q_OBJECT
public:
    // Shows itself and fills the list; the first row's plot opens at once.
    TRMD(QWidget* owner, MovementHost& host);

    QCheckBox* ShowAll = nullptr;

    void FillList();
    const std::vector<RmdResults::row_struct>& Rows() const { return rows_; }

public slots:
    void ShowAllClick();
    void RMDResultsClick();

protected:
    void ShowMovementPlot() override;
    void ApplyIndexes() override;

private:
    std::vector<RmdResults::row_struct> rows_;
};

#pragma once
// The transponder list and the results panel on their controls: selecting rows exactly,
// reading the selection, and filling the panel's labels from the formatter's texts.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shell/Transponderrows.h"

class QLabel;
class QTableView;
class QWidget;

namespace TransponderList {

// The selected rows in ascending order.
std::vector<std::int32_t> SelectedRows(const QTableView& view);
// Exactly these rows become selected (the first also current); others are deselected.
void SelectExactly(QTableView& view, const std::vector<std::int32_t>& rows);
// The row becomes the current and only selected row and is scrolled fully into view,
// when it is a row of the list.
void SelectRow(QTableView& view, std::int32_t row);
// The focused (current) row, -1 when none.
std::int32_t FocusedRow(const QTableView& view);

// The results panel's controls, kept when it was built: its labels by their names and
// the coefficients memo.
struct ResultsPanelControls {
    std::map<std::string, QLabel*> labels;
    QWidget* coefficients = nullptr;
};

// Sets each label named in the texts (a name without a label is skipped) and fills the
// coefficients memo.
void ApplyResultsPanel(const ResultsPanelControls& controls, const ResultsPanelTexts& texts);

}  // namespace TransponderList

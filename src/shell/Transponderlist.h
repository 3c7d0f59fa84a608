#pragma once
// The transponder list and the results panel on their controls: selecting rows exactly,
// reading the selection, and filling the panel's labels from the formatter's texts.
#include <cstdint>
#include <vector>

#include "shell/Transponderrows.h"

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

// Sets each label named in the texts under `root` and fills the "CoeffList" memo.
void ApplyResultsPanel(QWidget& root, const ResultsPanelTexts& texts);

}  // namespace TransponderList

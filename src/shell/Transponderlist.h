#pragma once
// The transponder list and the results panel on their controls: selecting rows exactly,
// reading the selection, and filling the panel's labels from the formatter's texts.
#include <QObject>

#include <cstdint>
#include <functional>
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

// Hands a widget's key presses and releases to callbacks; a press the callback answers
// true for is taken, everything else goes on to the widget.
class KeyHooks : public QObject {
    Q_OBJECT
public:
    using Call = std::function<bool(int key, Qt::KeyboardModifiers modifiers)>;
    KeyHooks(QObject* watched, Call pressed, Call released);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Call pressed_;
    Call released_;
};

}  // namespace TransponderList

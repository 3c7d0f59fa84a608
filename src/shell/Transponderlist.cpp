/*
 * Provides helpers between a QTableView and row numbers: read the sorted selected rows, select
 * exactly a set, select and scroll to one row, read the focused row, and fill the results panel.
 * SelectedRows, SelectExactly and FocusedRow do nothing, or return empty or -1, when the view
 * lacks a selection model.
 */
#include "shell/Transponderlist.h"

#include <QItemSelection>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>

#include <algorithm>

namespace TransponderList {

std::vector<std::int32_t> SelectedRows(const QTableView& view)
{
    std::vector<std::int32_t> rows;
    if (view.selectionModel() == nullptr)
        return rows;
    for (const QModelIndex& index : view.selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Sorted, so clicking rows 7, 2, 5 gives {2, 5, 7}.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void SelectExactly(QTableView& view, const std::vector<std::int32_t>& rows)
{
    QItemSelectionModel* selection = view.selectionModel();
    const QAbstractItemModel* model = view.model();
    if (selection == nullptr || model == nullptr)
        return;
    const int last = model->columnCount() - 1;
    QItemSelection chosen;
    for (std::int32_t row : rows) {
        // Rows outside the model are skipped; each chosen row spans column 0 to the last column.
        if (row >= 0 && row < model->rowCount())
            chosen.select(model->index(row, 0), model->index(row, last));
    }
    // ClearAndSelect drops the old selection; an empty list just clears it.
    selection->select(chosen, QItemSelectionModel::ClearAndSelect);
    if (!rows.empty() && rows.front() >= 0 && rows.front() < model->rowCount())
        selection->setCurrentIndex(model->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
}

void SelectRow(QTableView& view, std::int32_t row)
{
    const QAbstractItemModel* model = view.model();
    if (model == nullptr || row < 0 || row >= model->rowCount())
        return;
    const QModelIndex index = model->index(row, 0);
    // Rows widens the selection to the whole row.
    view.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view.scrollTo(index, QAbstractItemView::EnsureVisible);
}

std::int32_t FocusedRow(const QTableView& view)
{
    if (view.selectionModel() == nullptr)
        return -1;
    const QModelIndex current = view.selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ApplyResultsPanel(const ResultsPanelControls& controls, const ResultsPanelTexts& texts)
{
    // Names with no label in the panel, or a null label, are skipped.
    for (const auto& [name, text] : texts.labels) {
        const auto label = controls.labels.find(name);
        if (label != controls.labels.end() && label->second != nullptr)
            label->second->setText(QString::fromStdString(text));
    }
    QStringList lines;
    for (const std::string& line : texts.coefficients)
        lines << QString::fromStdString(line);
    QWidget* memo = controls.coefficients;
    // The coefficient lines go to whichever of four widget types the memo is; any other type is
    // left as it is.
    if (auto* plain = qobject_cast<QPlainTextEdit*>(memo))
        plain->setPlainText(lines.join(QLatin1Char('\n')));
    else if (auto* rich = qobject_cast<QTextEdit*>(memo))
        rich->setPlainText(lines.join(QLatin1Char('\n')));
    else if (auto* list = qobject_cast<QListWidget*>(memo)) {
        list->clear();
        list->addItems(lines);
    } else if (auto* label = qobject_cast<QLabel*>(memo))
        label->setText(lines.join(QLatin1Char('\n')));
}

}  // namespace TransponderList

/*
 * Keeps the whole table in one Cells grid, header row 0 and fixed column 0 included, and shows Qt
 * views only the data part. Every view index is the grid cell one row and one column further on,
 * while row 0 and column 0 reach the views through headerData.
 */
#include "plot/Datatablemodel.h"

#include <algorithm>

namespace DataTable {

const std::string& CellOf(const Cells& cells, std::int32_t c, std::int32_t r)
{
    // A static empty string, so the returned reference stays valid for out-of-range cells.
    static const std::string empty;
    if (r < 0 || static_cast<std::size_t>(r) >= cells.size())
        return empty;
    const auto& row = cells[static_cast<std::size_t>(r)];
    return c >= 0 && static_cast<std::size_t>(c) < row.size() ? row[static_cast<std::size_t>(c)] : empty;
}

}  // namespace DataTable

void DataTableModel::SetSize(std::int32_t columns, std::int32_t rows)
{
    // Cells in the overlap keep their text and new ones start empty; negative sizes count as 0.
    beginResetModel();
    cols_ = std::max(columns, 0);
    cells_.resize(static_cast<std::size_t>(std::max(rows, 0)));
    for (auto& row : cells_)
        row.resize(static_cast<std::size_t>(cols_));
    endResetModel();
}

void DataTableModel::SetCell(std::int32_t c, std::int32_t r, const std::string& text)
{
    // Writes outside the grid are ignored; the corner (0, 0) raises no view signal.
    if (r < 0 || r >= RowCount() || c < 0 || c >= cols_)
        return;
    cells_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = text;
    if (r == 0 && c >= 1)
        emit headerDataChanged(Qt::Horizontal, c - 1, c - 1);
    else if (c == 0 && r >= 1)
        emit headerDataChanged(Qt::Vertical, r - 1, r - 1);
    else if (r >= 1 && c >= 1)
        emit dataChanged(index(r - 1, c - 1), index(r - 1, c - 1));
}

int DataTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: child parents have no rows, and the header row is not counted.
    return parent.isValid() ? 0 : std::max(RowCount() - 1, 0);
}

int DataTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : std::max(cols_ - 1, 0);
}

QVariant DataTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return QString::fromStdString(DataTable::CellOf(cells_, index.column() + 1, index.row() + 1));
}

QVariant DataTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    return orientation == Qt::Horizontal ? QString::fromStdString(DataTable::CellOf(cells_, section + 1, 0))
                                         : QString::fromStdString(DataTable::CellOf(cells_, 0, section + 1));
}

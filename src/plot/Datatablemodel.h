#pragma once
// The cells of the data table window's grid.
#include <QAbstractTableModel>
#include <cstdint>
#include <string>
#include <vector>

namespace DataTable {

// Cells by row, then column; row 0 is the header row, column 0 the fixed column.
using Cells = std::vector<std::vector<std::string>>;

// The cell at column c, row r; empty outside the cells.
const std::string& CellOf(const Cells& cells, std::int32_t c, std::int32_t r);

}  // namespace DataTable

// The grid's cells: row 0 feeds the column headers, column 0 the row headers.
class DataTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void SetSize(std::int32_t columns, std::int32_t rows);
    void SetCell(std::int32_t c, std::int32_t r, const std::string& text);
    const DataTable::Cells& AllCells() const { return cells_; }
    std::int32_t ColCount() const { return cols_; }
    std::int32_t RowCount() const { return static_cast<std::int32_t>(cells_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    DataTable::Cells cells_;
    std::int32_t cols_ = 0;
};

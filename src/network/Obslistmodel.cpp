/*
 * Shows an ObservationList to Qt views as a read-only text table. Each call reads the list's Rows
 * and Captions directly, so the model keeps no copy. Reset and RowChanged are how the owner tells
 * views that the list has changed.
 */
#include "network/Obslistmodel.h"

#include <QString>

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ObsListModel::ObsListModel(ObsList::ObservationList& list, QObject* parent) : QAbstractTableModel(parent), list_(list)
{
}

int ObsListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent stands for a child level, which has no rows.
    return parent.isValid() ? 0 : static_cast<int>(list_.Rows().size());
}

int ObsListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(list_.Captions().size());
}

QVariant ObsListModel::data(const QModelIndex& index, int role) const
{
    // The name also as a tip: on a small screen its column shows it in part.
    if ((role != Qt::DisplayRole && !(role == Qt::ToolTipRole && index.column() == 1)) || !index.isValid())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const auto column = static_cast<std::size_t>(index.column());
    // A row with fewer cells than the captions shows empty cells past its end.
    if (row >= list_.Rows().size() || column >= list_.Rows()[row].cells.size())
        return {};
    return Q(list_.Rows()[row].cells[column]);
}

QVariant ObsListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        static_cast<std::size_t>(section) >= list_.Captions().size())
        return {};
    return Q(list_.Captions()[static_cast<std::size_t>(section)]);
}

void ObsListModel::Reset()
{
    // Nothing happens between the two calls, because the list changes outside the model; the pair
    // only makes views drop and re-read every row and column.
    beginResetModel();
    endResetModel();
}

void ObsListModel::RowChanged(int row)
{
    // Covers every column of the row; a row outside rowCount gives invalid indexes.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

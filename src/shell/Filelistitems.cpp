/*
 * Reads and writes a file list view's rows as FileRow values through the view's item model, and
 * keeps its selection by row. Write is where a row's texts, tooltip mark, alignment and raw entry
 * are set; Append, Replace and Sort all go through it. RowAt reads the texts and raw entry back,
 * so a row can be taken out, sorted or moved and written again. Count and HasExtraColumn accept a
 * view with no model; the other functions dereference the model and need one.
 */
#include "shell/Filelistitems.h"

#include <QAbstractItemView>
#include <QColor>
#include <QItemSelection>

#include <algorithm>

#include "framework/gui/Columnfit.h"

namespace FileListItems {

namespace {

// Role under which the raw modification time (double) and size (qlonglong) sit beside their
// display texts, so RowAt gets them back without parsing what the columns show.
constexpr int EntryRole = Qt::UserRole + 1;

QAbstractItemModel& Model(const QAbstractItemView& list)
{
    return *list.model();
}

// The last column's index, clamped to 0 for a model with no columns; SetSelected and SelectAll
// span from 0 to it so that whole rows are selected.
int LastColumn(const QAbstractItemView& list)
{
    return std::max(Model(list).columnCount() - 1, 0);
}

void Write(QAbstractItemView& list, int position, const FileRow& row)
{
    QAbstractItemModel& model = Model(list);
    // Writes only to columns the model has, so a three-column list silently drops extra and its
    // alignment.
    const auto set = [&](int column, const QVariant& value, int role) {
        if (column < model.columnCount())
            model.setData(model.index(position, column), value, role);
    };
    set(NameColumn, QString::fromStdString(row.name), Qt::DisplayRole);
    // A file its last import did not read whole is marked, the reason in its tip.
    const bool marked = !row.readState.empty();
    set(NameColumn, marked ? QVariant(QString::fromStdString(row.readState)) : QVariant(), Qt::ToolTipRole);
    set(NameColumn, marked ? QVariant(QColor(Qt::darkRed)) : QVariant(), Qt::ForegroundRole);
    set(ModifiedColumn, QString::fromStdString(row.ModifiedText()), Qt::DisplayRole);
    set(ModifiedColumn, row.modified, EntryRole);
    set(SizeColumn, QString::fromStdString(row.SizeText()), Qt::DisplayRole);
    set(SizeColumn, static_cast<qlonglong>(row.size), EntryRole);
    set(SizeColumn, static_cast<int>(Gui::NumberAlignment), Qt::TextAlignmentRole);
    set(ExtraColumn, QString::fromStdString(row.extra), Qt::DisplayRole);
    set(ExtraColumn, static_cast<int>(Gui::NumberAlignment), Qt::TextAlignmentRole);
}

}  // namespace

int Count(const QAbstractItemView& list)
{
    // 0 for a view with no model, so the loops bounded by it do not run then.
    return list.model() != nullptr ? Model(list).rowCount() : 0;
}

std::string Text(const QAbstractItemView& list, int position, int column)
{
    const QAbstractItemModel& model = Model(list);
    return model.data(model.index(position, column)).toString().toStdString();
}

bool HasExtraColumn(const QAbstractItemView& list)
{
    // True only when the model has a fourth column (ExtraColumn is index 3).
    return list.model() != nullptr && Model(list).columnCount() > ExtraColumn;
}

FileRow RowAt(const QAbstractItemView& list, int position)
{
    const QAbstractItemModel& model = Model(list);
    FileRow row;
    row.name = Text(list, position, NameColumn);
    // Time and size come from EntryRole, not from the shown texts; a cell without that role reads
    // as 0.
    row.modified = model.data(model.index(position, ModifiedColumn), EntryRole).toDouble();
    row.size = model.data(model.index(position, SizeColumn), EntryRole).toLongLong();
    if (HasExtraColumn(list))
        row.extra = Text(list, position, ExtraColumn);
    return row;
}

std::vector<FileRow> Rows(const QAbstractItemView& list)
{
    std::vector<FileRow> rows;
    for (int i = 0; i < Count(list); ++i)
        rows.push_back(RowAt(list, i));
    return rows;
}

std::vector<std::string> Names(const QAbstractItemView& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < Count(list); ++i)
        names.push_back(Text(list, i, NameColumn));
    return names;
}

void Append(QAbstractItemView& list, const FileRow& row)
{
    const int position = Count(list);
    // When the model refuses the new row, nothing is written and the list is unchanged.
    if (!Model(list).insertRow(position))
        return;
    Write(list, position, row);
}

void Replace(QAbstractItemView& list, int position, const FileRow& row)
{
    if (position >= 0 && position < Count(list))
        Write(list, position, row);
}

void SetExtra(QAbstractItemView& list, int position, const std::string& text)
{
    if (HasExtraColumn(list))
        Model(list).setData(Model(list).index(position, ExtraColumn), QString::fromStdString(text));
}

void Remove(QAbstractItemView& list, int position)
{
    Model(list).removeRow(position);
}

void Clear(QAbstractItemView& list)
{
    // Removes every row in one call; an empty list is left as it is.
    if (Count(list) > 0)
        Model(list).removeRows(0, Count(list));
}

std::vector<int> SelectedPositions(const QAbstractItemView& list)
{
    std::vector<int> positions;
    const QItemSelectionModel* selection = list.selectionModel();
    for (int i = 0; selection != nullptr && i < Count(list); ++i) {
        // A row counts as selected when all its columns are selected or, with cell selection, when
        // its first cell is.
        if (selection->isRowSelected(i, QModelIndex()) || selection->isSelected(Model(list).index(i, 0)))
            positions.push_back(i);
    }
    return positions;
}

std::vector<bool> SelectedFlags(const QAbstractItemView& list)
{
    // Sized to the row count, so every position that SelectedPositions returns is in range.
    std::vector<bool> flags(static_cast<std::size_t>(Count(list)), false);
    for (int position : SelectedPositions(list))
        flags[static_cast<std::size_t>(position)] = true;
    return flags;
}

int FirstSelected(const QAbstractItemView& list)
{
    const std::vector<int> positions = SelectedPositions(list);
    return positions.empty() ? -1 : positions.front();
}

void SetSelected(QAbstractItemView& list, int position, bool selected)
{
    if (position < 0 || position >= Count(list) || list.selectionModel() == nullptr)
        return;
    const QAbstractItemModel& model = Model(list);
    // Spans column 0 to the last column, so that isRowSelected sees the whole row.
    list.selectionModel()->select(QItemSelection(model.index(position, 0), model.index(position, LastColumn(list))),
                                  selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void SelectOnly(QAbstractItemView& list, int position)
{
    if (list.selectionModel() == nullptr)
        return;
    // Cleared first, so an out-of-range position leaves nothing selected.
    list.selectionModel()->clearSelection();
    if (position < 0 || position >= Count(list))
        return;
    // Moves the current row to the position without touching the selection, which SetSelected then
    // sets.
    list.selectionModel()->setCurrentIndex(Model(list).index(position, 0), QItemSelectionModel::NoUpdate);
    SetSelected(list, position, true);
}

void SelectAll(QAbstractItemView& list)
{
    if (Count(list) == 0 || list.selectionModel() == nullptr)
        return;
    const QAbstractItemModel& model = Model(list);
    list.selectionModel()->select(QItemSelection(model.index(0, 0), model.index(Count(list) - 1, LastColumn(list))),
                                  QItemSelectionModel::Select);
}

// Copies every row with its selected and current flags, sorts the copies, then writes them back
// over rows 0 to n-1. The row count stays the same and only the contents move. Because stable_sort
// keeps equal rows in their previous order, sorting by size after sorting by name leaves
// equal-size files in name order.
void Sort(QAbstractItemView& list, const std::function<int(const FileRow&, const FileRow&)>& compare)
{
    struct Entry {
        FileRow row;
        bool selected;
        bool current;
    };
    const std::vector<bool> selected = SelectedFlags(list);
    const QModelIndex currentIndex = list.selectionModel() != nullptr ? list.selectionModel()->currentIndex() : QModelIndex();
    std::vector<Entry> entries;
    for (int i = 0; i < Count(list); ++i)
        entries.push_back({RowAt(list, i), selected[static_cast<std::size_t>(i)], currentIndex.row() == i});
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const Entry& a, const Entry& b) { return compare(a.row, b.row) < 0; });
    // The old selection belongs to positions whose contents are about to change, so it is cleared
    // first; each flag is then set again at its row's new position.
    if (list.selectionModel() != nullptr)
        list.selectionModel()->clearSelection();
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const Entry& entry = entries[static_cast<std::size_t>(i)];
        Write(list, i, entry.row);
        if (entry.current && list.selectionModel() != nullptr)
            list.selectionModel()->setCurrentIndex(Model(list).index(i, 0), QItemSelectionModel::NoUpdate);
        if (entry.selected)
            SetSelected(list, i, true);
    }
}

}  // namespace FileListItems

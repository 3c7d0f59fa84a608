#include "shell/Filelistitems.h"

#include <QTreeWidget>

#include <algorithm>

namespace FileListItems {

namespace {

constexpr int EntryRole = Qt::UserRole + 1;

}  // namespace

FileRow RowOf(const QTreeWidgetItem& item)
{
    FileRow row;
    row.name = item.text(NameColumn).toStdString();
    row.modified = item.data(ModifiedColumn, EntryRole).toDouble();
    row.size = item.data(SizeColumn, EntryRole).toLongLong();
    row.extra = item.text(ExtraColumn).toStdString();
    return row;
}

std::vector<FileRow> Rows(const QTreeWidget& list)
{
    std::vector<FileRow> rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        rows.push_back(RowOf(*list.topLevelItem(i)));
    return rows;
}

std::vector<std::string> Names(const QTreeWidget& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        names.push_back(list.topLevelItem(i)->text(NameColumn).toStdString());
    return names;
}

void Append(QTreeWidget& list, const FileRow& row)
{
    auto* item = new QTreeWidgetItem;
    item->setText(NameColumn, QString::fromStdString(row.name));
    item->setText(ModifiedColumn, QString::fromStdString(row.ModifiedText()));
    item->setData(ModifiedColumn, EntryRole, row.modified);
    item->setText(SizeColumn, QString::fromStdString(row.SizeText()));
    item->setData(SizeColumn, EntryRole, static_cast<qlonglong>(row.size));
    item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    if (list.columnCount() > ExtraColumn) {
        item->setText(ExtraColumn, QString::fromStdString(row.extra));
        item->setTextAlignment(ExtraColumn, Qt::AlignRight | Qt::AlignVCenter);
    }
    list.addTopLevelItem(item);
}

void SetExtra(QTreeWidgetItem& item, const std::string& text)
{
    item.setText(ExtraColumn, QString::fromStdString(text));
}

std::vector<int> SelectedPositions(const QTreeWidget& list)
{
    std::vector<int> positions;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        if (list.topLevelItem(i)->isSelected())
            positions.push_back(i);
    }
    return positions;
}

std::vector<bool> SelectedFlags(const QTreeWidget& list)
{
    std::vector<bool> flags;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        flags.push_back(list.topLevelItem(i)->isSelected());
    return flags;
}

int FirstSelected(const QTreeWidget& list)
{
    const std::vector<int> positions = SelectedPositions(list);
    return positions.empty() ? -1 : positions.front();
}

void SelectOnly(QTreeWidget& list, int position)
{
    list.clearSelection();
    if (QTreeWidgetItem* item = list.topLevelItem(position)) {
        list.setCurrentItem(item);
        item->setSelected(true);
    }
}

void SelectAll(QTreeWidget& list)
{
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        list.topLevelItem(i)->setSelected(true);
}

void Sort(QTreeWidget& list, const std::function<int(const FileRow&, const FileRow&)>& compare)
{
    struct Entry {
        QTreeWidgetItem* item;
        FileRow row;
        bool selected;
    };
    QTreeWidgetItem* current = list.currentItem();
    std::vector<Entry> entries;
    while (list.topLevelItemCount() > 0) {
        QTreeWidgetItem* item = list.topLevelItem(0);
        entries.push_back({item, RowOf(*item), item->isSelected()});
        list.takeTopLevelItem(0);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const Entry& a, const Entry& b) { return compare(a.row, b.row) < 0; });
    for (const Entry& entry : entries)
        list.addTopLevelItem(entry.item);
    if (current != nullptr)
        list.setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (const Entry& entry : entries)
        entry.item->setSelected(entry.selected);
}

}  // namespace FileListItems

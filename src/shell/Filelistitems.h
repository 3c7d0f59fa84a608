#pragma once
// The rows of a file list widget as FileRow values: each item keeps its file's directory
// entry (modification time and size) beside the texts it shows, so the entry moves with
// the row between lists and the time and size orders use it.
#include <functional>
#include <vector>

#include "shell/Filepagerules.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace FileListItems {

FileRow RowOf(const QTreeWidgetItem& item);
std::vector<FileRow> Rows(const QTreeWidget& list);
std::vector<std::string> Names(const QTreeWidget& list);

// Appends a row; the fourth column shows `extra` when the list has one.
void Append(QTreeWidget& list, const FileRow& row);
void SetExtra(QTreeWidgetItem& item, const std::string& text);

// Positions of the selected rows in list order.
std::vector<int> SelectedPositions(const QTreeWidget& list);
std::vector<bool> SelectedFlags(const QTreeWidget& list);
// Position of the first selected row, -1 when none.
int FirstSelected(const QTreeWidget& list);
void SelectOnly(QTreeWidget& list, int position);
void SelectAll(QTreeWidget& list);

// Sorts the rows by the order (negative: a before b); selection and current row kept.
void Sort(QTreeWidget& list, const std::function<int(const FileRow&, const FileRow&)>& compare);

}  // namespace FileListItems

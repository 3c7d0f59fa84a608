#pragma once
// The rows of a file list view as FileRow values: each row keeps its file's directory
// entry (modification time and size) beside the texts it shows, so the entry moves with
// the row between lists and the time and size orders use it. Works through the view's
// item model, so a tree or a table widget serves alike.
#include <functional>
#include <string>
#include <vector>

#include "shell/Filepagerules.h"

class QAbstractItemView;

namespace FileListItems {

int Count(const QAbstractItemView& list);
FileRow RowAt(const QAbstractItemView& list, int position);
std::vector<FileRow> Rows(const QAbstractItemView& list);
std::vector<std::string> Names(const QAbstractItemView& list);
std::string Text(const QAbstractItemView& list, int position, int column);
bool HasExtraColumn(const QAbstractItemView& list);

// Appends a row; the fourth column shows `extra` when the list has one.
void Append(QAbstractItemView& list, const FileRow& row);
// Rewrites the row at the position: texts and entry.
void Replace(QAbstractItemView& list, int position, const FileRow& row);
void SetExtra(QAbstractItemView& list, int position, const std::string& text);
void Remove(QAbstractItemView& list, int position);
void Clear(QAbstractItemView& list);

// Positions of the selected rows in list order.
std::vector<int> SelectedPositions(const QAbstractItemView& list);
std::vector<bool> SelectedFlags(const QAbstractItemView& list);
// Position of the first selected row, -1 when none.
int FirstSelected(const QAbstractItemView& list);
void SetSelected(QAbstractItemView& list, int position, bool selected);
void SelectOnly(QAbstractItemView& list, int position);
void SelectAll(QAbstractItemView& list);

// Sorts the rows by the order (negative: a before b); selection and current row kept.
void Sort(QAbstractItemView& list, const std::function<int(const FileRow&, const FileRow&)>& compare);

}  // namespace FileListItems

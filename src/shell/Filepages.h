#pragma once
// The work of the three input file pages on their controls: the folder scan, moving rows
// between the "Files in Folder" and "Files Used" lists, sorting by column, and the lists'
// popup commands. The main window's handlers find a page's controls and call these.
#include <functional>
#include <string>
#include <vector>

#include "shell/Filepagerules.h"

class QAbstractButton;
class QLineEdit;
class QAbstractItemView;
class QWidget;
class TFBFormat;

namespace FilePages {

// The controls of one page.
struct PageControls {
    int page = 0;
    QLineEdit* folder = nullptr;
    QAbstractItemView* folderList = nullptr;
    QAbstractItemView* usedList = nullptr;
    QAbstractButton* includeBtn = nullptr;
    QAbstractButton* incAllBtn = nullptr;
    QAbstractButton* excludeBtn = nullptr;
    QAbstractButton* exAllBtn = nullptr;

    std::string Folder() const;  // the folder field without surrounding blanks
};

// Fills the folder list from the folder, leaving out the files of the used list (the used
// list is emptied first unless keepUsed); used rows whose file is gone stay, shown as not
// found. Answers why the folder could not be listed, empty when it was.
std::string ScanFolderFiles(const PageControls& page, bool keepUsed);
// ">" and ">>" while the folder list has rows, "<" and "<<" while the used list has.
void UpdateIncludeButtons(const PageControls& page);

// Moves the selected rows of `from` to the end of `to`, each with the fourth column that
// `extraOf` gives, then sorts `to` in its current order. Rows of files not found are only
// taken off `from`.
void MoveSelectedFiles(QAbstractItemView& from, QAbstractItemView& to,
                       const std::function<std::string(const FileRow&)>& extraOf = {});
// Focuses the list and selects the row at p (0 for -1, the last when p lies beyond).
void SelectAfterMove(QAbstractItemView& list, int p);

// Column orders: each column of a list keeps a direction (+1 or -1); a list keeps the
// column it is sorted by (names at first).
int SortDirection(const QAbstractItemView& list, int column);
int SortColumn(const QAbstractItemView& list);
// Sorts by the column: the same column again reverses the order, another column sorts
// in the direction it had.
void ListColumnClick(QAbstractItemView& list, int column);
void SortList(QAbstractItemView& list);

// The "Format" column of every row of the data list, and back.
std::vector<std::string> FormatColumn(const QAbstractItemView& dataList);
void SetFormatColumn(QAbstractItemView& dataList, const std::vector<std::string>& column);

// The Data Format window for the selected data files. Not shown, it first selects the
// rows without a format too, and its close handler runs at once, so those files get the
// format of the first selected row. With no selected row nothing opens (nullptr).
TFBFormat* OpenFormatDialog(QWidget* owner, bool show, QAbstractItemView& dataList, const std::string& folder,
                            const std::vector<fbformat_struct>& formats,
                            std::function<void(TFBFormat&)> closeHandler);
// The close handler's work: unless cancelled, the dialog's format goes to the selected
// rows and into the format list (formats no row uses are dropped). True when the
// dialog's format was modified. The dialog is released.
bool ApplyDataFormat(TFBFormat& dialog, QAbstractItemView& dataList, std::vector<fbformat_struct>& formats);

// "Delete": asks, then deletes the selected rows' files from the folder, last row first.
// A file that cannot be deleted keeps its row; all such files are named in one error box.
void DeleteSelectedFiles(QAbstractItemView& list, const std::string& folder);
// "Set Receiver Index" with the prompt's answer: every selected row gets the index when
// the answer gives one (1 to 35).
bool SetReceiverIndexOfSelection(QAbstractItemView& receiverList, const std::string& answer);

// The column read-out of a first-record field.
std::string RecordColumnOf(const QLineEdit& record);

}  // namespace FilePages

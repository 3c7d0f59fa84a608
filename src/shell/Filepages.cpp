/*
 * Drives the three file pages' list views and buttons through the FileListItems helpers and the
 * page rules. Each page has a folder list and a used list. ScanFolderFiles refills the folder list
 * with the files not already used and brings the used rows in line with the disk;
 * MoveSelectedFiles carries rows between the two lists. Each list keeps its sort column and
 * per-column directions as dynamic properties on the view itself. OpenFormatDialog opens the data
 * page's format dialog, and ApplyDataFormat applies its result and schedules the dialog's
 * deletion.
 */
#include "shell/Filepages.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QVariant>

#include <filesystem>
#include <optional>
#include <system_error>

#include "framework/app/Messageservice.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "shell/Fbformat.h"
#include "shell/Filelistitems.h"
#include "shell/Projectrules.h"

namespace FilePages {

namespace {

constexpr const char* SortColumnProperty = "tessorSortColumn";
constexpr const char* SortDirectionsProperty = "tessorSortDirections";

// One direction per column, from Name to Extra, defaulting to +1 for columns never clicked.
QVariantList Directions(const QAbstractItemView& list)
{
    QVariantList directions = list.property(SortDirectionsProperty).toList();
    while (directions.size() < 4)
        directions.append(1);
    return directions;
}

}  // namespace

std::string PageControls::Folder() const
{
    return folder != nullptr ? Utils::TrimText(folder->text().toStdString()) : std::string();
}

std::string ScanFolderFiles(const PageControls& page, bool keepUsed)
{
    if (page.folderList == nullptr || page.usedList == nullptr)
        return {};
    if (!keepUsed)
        FileListItems::Clear(*page.usedList);
    FileListItems::Clear(*page.folderList);
    // Used names are passed in list order, so scan.usedExists[i] matches used row i.
    const FolderScan scan = ScanFolderRows(page.Folder(), FileListItems::Names(*page.usedList));
    for (const FileRow& row : scan.folderRows)
        FileListItems::Append(*page.folderList, row);
    SortList(*page.folderList);
    // A used file that is gone keeps its row, shown as not found: only taking it off the
    // list removes its data from the project. One that is back shows its entry again.
    for (std::size_t i = 0; i < scan.usedExists.size(); ++i) {
        const int position = static_cast<int>(i);
        const FileRow row = FileListItems::RowAt(*page.usedList, position);
        // Only rows whose on-disk state changed are rewritten; when UsedFileRow gives no entry for
        // a file that is back, the row stays not found.
        if (scan.usedExists[i] == row.Found())
            continue;
        const std::optional<FileRow> entry =
            scan.usedExists[i] ? ProjectRules::UsedFileRow(page.Folder(), row.name, row.extra) : std::nullopt;
        FileListItems::Replace(*page.usedList, position, entry.value_or(NotFoundFileRow(row.name, row.extra)));
    }
    UpdateIncludeButtons(page);
    return scan.problem;
}

void UpdateIncludeButtons(const PageControls& page)
{
    const bool inFolder = page.folderList != nullptr && FileListItems::Count(*page.folderList) > 0;
    const bool used = page.usedList != nullptr && FileListItems::Count(*page.usedList) > 0;
    if (page.includeBtn != nullptr)
        page.includeBtn->setEnabled(inFolder);
    if (page.incAllBtn != nullptr)
        page.incAllBtn->setEnabled(inFolder);
    if (page.excludeBtn != nullptr)
        page.excludeBtn->setEnabled(used);
    if (page.exAllBtn != nullptr)
        page.exAllBtn->setEnabled(used);
}

void MoveSelectedFiles(QAbstractItemView& from, QAbstractItemView& to, const std::function<std::string(const FileRow&)>& extraOf)
{
    const std::vector<int> selected = FileListItems::SelectedPositions(from);
    for (int position : selected) {
        FileRow row = FileListItems::RowAt(from, position);
        // A used file that is not on disk is only taken off: the folder does not hold it.
        if (!row.Found())
            continue;
        // The destination's fourth column is recomputed by extraOf, or left empty when none is
        // given.
        row.extra = extraOf ? extraOf(row) : std::string();
        FileListItems::Append(to, row);
    }
    // Rows are removed from the back so earlier positions stay valid (removing row 2 before row 5
    // would shift row 5 to 4); rows skipped above are removed too.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        FileListItems::Remove(from, *it);
    SortList(to);
}

void SelectAfterMove(QAbstractItemView& list, int p)
{
    list.setFocus();
    const int row = SelectionAfterMove(p, FileListItems::Count(list));
    if (row >= 0)
        FileListItems::SelectOnly(list, row);
}

int SortDirection(const QAbstractItemView& list, int column)
{
    const QVariantList directions = Directions(list);
    return column >= 0 && column < directions.size() ? directions[column].toInt() : 1;
}

int SortColumn(const QAbstractItemView& list)
{
    const QVariant column = list.property(SortColumnProperty);
    return column.isValid() ? column.toInt() : NameColumn;
}

void ListColumnClick(QAbstractItemView& list, int column)
{
    if (column < NameColumn || column > ExtraColumn)
        return;
    // Clicking the current sort column flips its direction, and clicking another column switches
    // to it with the direction it last had. Example: with names sorted ascending, a click on Name
    // sorts them descending, a click on Size sorts by size ascending, and a click on Name again
    // sorts names descending.
    if (column == SortColumn(list)) {
        QVariantList directions = Directions(list);
        directions[column] = -directions[column].toInt();
        list.setProperty(SortDirectionsProperty, directions);
    }
    list.setProperty(SortColumnProperty, column);
    SortList(list);
}

void SortList(QAbstractItemView& list)
{
    const int column = SortColumn(list);
    const int direction = SortDirection(list, column);
    FileListItems::Sort(list, [column, direction](const FileRow& a, const FileRow& b) {
        return CompareFileRows(column, direction, a, b);
    });
}

std::vector<std::string> FormatColumn(const QAbstractItemView& dataList)
{
    std::vector<std::string> column;
    // One text per row in list order: the vector form that ApplyFormatToRows edits.
    for (int i = 0; i < FileListItems::Count(dataList); ++i)
        column.push_back(FileListItems::Text(dataList, i, ExtraColumn));
    return column;
}

void SetFormatColumn(QAbstractItemView& dataList, const std::vector<std::string>& column)
{
    // Writes back only as many rows as both the list and the column have.
    for (int i = 0; i < FileListItems::Count(dataList) && i < static_cast<int>(column.size()); ++i)
        FileListItems::SetExtra(dataList, i, column[static_cast<std::size_t>(i)]);
}

TFBFormat* OpenFormatDialog(QWidget* owner, bool show, QAbstractItemView& dataList, const std::string& folder,
                            const std::vector<fbformat_struct>& formats,
                            std::function<void(TFBFormat&)> closeHandler)
{
    // When the dialog is not shown, rows with no format are added to the selection (existing
    // selections stay), so they receive the format too.
    if (!show) {
        for (int i = 0; i < FileListItems::Count(dataList); ++i) {
            if (Utils::TrimText(FileListItems::Text(dataList, i, ExtraColumn)).empty())
                FileListItems::SetSelected(dataList, i, true);
        }
    }
    const int first = FileListItems::FirstSelected(dataList);
    // With no selected row, no dialog is created and nullptr is returned.
    if (first < 0)
        return nullptr;
    const std::string sample = Utils::JoinPath(folder, FileListItems::Text(dataList, first, NameColumn));
    // The dialog opens on the first selected row's format and reads that row's file as its sample.
    const fbformat_struct format = FormatForColumn(FileListItems::Text(dataList, first, ExtraColumn), formats);
    TFBFormat* dialog = nullptr;
    {
        // The wait cursor covers only the dialog's construction.
        TWaitCursor wait;
        dialog = new TFBFormat(owner, show, format, sample);
    }
    // The handler is set before show or CloseAtOnce, so it is in place however the dialog then
    // closes.
    dialog->SetCloseHandler(std::move(closeHandler));
    if (show)
        dialog->show();
    else
        dialog->CloseAtOnce();
    return dialog;
}

bool ApplyDataFormat(TFBFormat& dialog, QAbstractItemView& dataList, std::vector<fbformat_struct>& formats)
{
    // Deletion is deferred to the event loop, so the dialog can still be read below; it is
    // scheduled on the cancel path too.
    dialog.deleteLater();
    if (dialog.ModalResult() == TFBFormat::ResultCancel)
        return false;
    fbformat_struct format;
    ReadFormatControls(dialog, format);
    std::vector<std::string> column = FormatColumn(dataList);
    // Only the selected rows get the format, but any row's number may change when formats are
    // dropped.
    ApplyFormatToRows(format, FileListItems::SelectedFlags(dataList), column, formats);
    SetFormatColumn(dataList, column);
    return dialog.FormatModified;
}

void DeleteSelectedFiles(QAbstractItemView& list, const std::string& folder)
{
    const std::vector<int> selected = FileListItems::SelectedPositions(list);
    if (selected.empty())
        return;
    std::vector<std::string> names;
    for (int position : selected)
        names.push_back(FileListItems::Text(list, position, NameColumn));
    if (App::ShowQuestionMessage(DeleteFilesQuestion(names), App::MB_OKCANCEL) == App::IDCANCEL)
        return;
    std::vector<std::string> kept;
    // The loop runs back to front so each Remove leaves the earlier positions valid; kept names
    // are inserted at the front so the error message lists them in list order.
    for (int i = static_cast<int>(selected.size()) - 1; i >= 0; --i) {
        const std::string& name = names[static_cast<std::size_t>(i)];
        std::error_code error;
        const std::filesystem::path path(Utils::JoinPath(folder, name));
        // A file that is already gone counts as deleted: remove returns false with no error, and
        // exists confirms the file is absent.
        if (std::filesystem::remove(path, error) || (!error && !std::filesystem::exists(path, error)))
            FileListItems::Remove(list, selected[static_cast<std::size_t>(i)]);
        else
            kept.insert(kept.begin(), name + (error ? " - " + error.message() : std::string()));
    }
    if (!kept.empty()) {
        std::string text = kept.size() == 1 ? "Unable to delete file:\n" : "Unable to delete files:\n";
        for (const std::string& line : kept)
            text += "\n    " + line;
        App::ShowErrorMessage(text);
    }
}

bool SetReceiverIndexOfSelection(QAbstractItemView& receiverList, const std::string& answer)
{
    const std::int32_t index = ReceiverIndexFromAnswer(answer);
    // An answer that sets nothing leaves the list as it was.
    if (index == 0)
        return false;
    for (int position : FileListItems::SelectedPositions(receiverList))
        FileListItems::SetExtra(receiverList, position, std::to_string(index));
    return true;
}

std::string RecordColumnOf(const QLineEdit& record)
{
    const bool selection = record.hasSelectedText();
    const int start = selection ? record.selectionStart() : record.cursorPosition();
    // Without a selection the length is 0, so the text gives the caret's 1-based column.
    const int length = selection ? static_cast<int>(record.selectedText().size()) : 0;
    return RecordColumnText(start, length);
}

}  // namespace FilePages

// The main window's input file pages: their building and their handlers.
#include "shell/Filepagespanel.h"

#include <QSignalBlocker>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTreeView>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "framework/app/Messageservice.h"
#include "framework/gui/Controlutils.h"
#include "framework/gui/Dialogform.h"
#include "framework/gui/Dialogutils.h"
#include "framework/gui/Logviewform.h"
#include "framework/gui/Modalseam.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "import/Inputfiles.h"
#include "framework/gui/Columnfit.h"
#include "shell/Fbformat.h"
#include "shell/Filelistitems.h"
#include "shell/Filepages.h"
#include "shell/Mainformstartup.h"
#include "shell/Projectrules.h"
#include "shell/Settingscontrols.h"
#include "shell/Panelcontrols.h"

using PanelControls::Button;
using PanelControls::CheckBox;
using PanelControls::Edit;
using PanelControls::SetTag;
using PanelControls::TagOf;
using PanelControls::ValueOf;

namespace {

void EnableCodeButtons(QListWidget* output, QPushButton* add, QPushButton* define)
{
    // Both buttons that grow the output list turn off once it holds
    // ControlRows::MaxInstrumentCodes rows. The remove button is not touched here;
    // RemoveCodeBtnClick turns the two back on itself.
    const bool room = output->count() < static_cast<int>(ControlRows::MaxInstrumentCodes);
    add->setEnabled(room);
    define->setEnabled(room);
}

// Reads the display text of every top-level row at one column, in row order; an empty list gives
// an empty vector. StorePageSettings reads the name and fourth columns of the same list this way,
// so the vectors line up index by index.
std::vector<std::string> ColumnTexts(const QAbstractItemView* list, int column)
{
    std::vector<std::string> texts;
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts.push_back(model->index(row, column).data().toString().toStdString());
    return texts;
}

// The stored value of the file at a row: rows were refilled from the file list in order,
// skipping files that no longer exist, so rows are matched to the list by name.
std::vector<int> ListPositionsOfRows(const QTreeWidget& list, const std::vector<std::string>& files)
{
    std::vector<int> positions;
    // Marks stored entries already matched, so duplicate names pair in order. For example, files
    // {a.r, b.r, a.r} and rows a.r, a.r give positions 0 and 2, not 0 and 0.
    std::vector<bool> taken(files.size(), false);
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        const std::string name = list.topLevelItem(row)->text(NameColumn).toStdString();
        // Stays -1 when no unmatched entry has the row's name; callers skip such rows and leave
        // their text as it is.
        int found = -1;
        for (std::size_t i = 0; i < files.size(); ++i)
            if (!taken[i] && files[i] == name) {
                taken[i] = true;
                found = static_cast<int>(i);
                break;
            }
        positions.push_back(found);
    }
    return positions;
}

}  // namespace

// One row of the pages' table: the page and the names of its controls.
struct FilePagesPanel::PageParts {
    // The page widget that the page's layout is built on.
    QWidget* page;
    // Object names under which BuildFilePage creates the folder field, the left panel and the two
    // lists.
    const char* folderName;
    const char* panelName;
    const char* srcName;
    const char* dstName;
    // Names of the ">", ">>", "<" and "<<" buttons, in that order; BuildFilePage pairs them with
    // its captions by index.
    const char* buttons[4];
    // Caption of the used list's fourth column, or null for a page whose used list has only name,
    // date and size.
    const char* extraColumn;
    // Caption above the used list.
    const char* usedCaption;
};

void FilePagesPanel::InsertAfter(QWidget* anchor, QWidget* added)
{
    // Only anchors recorded in rowOf_ can take a neighbour. An unknown or null anchor, or one no
    // longer in its recorded layout, makes this a no-op.
    const auto row = rowOf_.find(anchor);
    if (anchor == nullptr || row == rowOf_.end() || row->second == nullptr)
        return;
    const int at = row->second->indexOf(anchor);
    if (at >= 0)
        row->second->insertWidget(at + 1, added);
}

void FilePagesPanel::ShowLineFields(QCheckBox* parse, QLineEdit* column, QLineEdit* length)
{
    // Shows or hides the column and length fields and their labels together, following the check
    // box. lineLabels_.at needs the box to have been registered by BuildSourceGroups or
    // BuildReceiverGroups first.
    const bool visible = parse->isChecked();
    column->setVisible(visible);
    length->setVisible(visible);
    for (QLabel* label : lineLabels_.at(parse))
        label->setVisible(visible);
}

FilePages::PageControls FilePagesPanel::FilePageControls(int page) const
{
    // Maps a page index to its controls. Any other index gives a default PageControls whose
    // pointers are all null and whose page is 0, so callers test a list pointer before using it.
    switch (page) {
    case SourcePageIndex:
        return {page, SFolder, SSrcList, SDstList, SIncludeBtn, SIncAllBtn, SExcludeBtn, SExAllBtn};
    case ReceiverPageIndex:
        return {page, RFolder, RSrcList, RDstList, RIncludeBtn, RIncAllBtn, RExcludeBtn, RExAllBtn};
    case DataPageIndex:
        return {page, XFolder, XSrcList, XDstList, XIncludeBtn, XIncAllBtn, XExcludeBtn, XExAllBtn};
    default:
        return {};
    }
}

QLineEdit* FilePagesPanel::FolderFieldOfTag(int tag) const
{
    // Tags 0 to 2 are the three pages' folder fields. An Open button copies its browse button's
    // Tag, so both buttons resolve to the same field here.
    switch (tag) {
    case 0: return SFolder;
    case 1: return RFolder;
    case 2: return XFolder;
    // The output and database folders of the settings share the browse and open buttons.
    case 3: return sharedFolders_[0].field;
    case 4: return sharedFolders_[1].field;
    default: return nullptr;
    }
}

int FilePagesPanel::PageOfList(const QAbstractItemView* list) const
{
    // Gives the page whose folder or used list this is, or -1 for null or any other view.
    for (int page = SourcePageIndex; page <= DataPageIndex; ++page) {
        const FilePages::PageControls c = FilePageControls(page);
        if (list != nullptr && (list == c.folderList || list == c.usedList))
            return page;
    }
    return -1;
}

QAbstractItemView* FilePagesPanel::FocusedFileList() const
{
    // The window's focus widget: the list the popup was opened over, also while another
    // window is active.
    QWidget* focused = frame_.Owner().focusWidget();
    for (QAbstractItemView* list : {static_cast<QAbstractItemView*>(SSrcList), static_cast<QAbstractItemView*>(SDstList),
                                    static_cast<QAbstractItemView*>(RSrcList), static_cast<QAbstractItemView*>(RDstList),
                                    static_cast<QAbstractItemView*>(XSrcList), static_cast<QAbstractItemView*>(XDstList)}) {
        // Accepts the viewport as well as the list itself, since focus can rest on either.
        if (list != nullptr && (list == focused || list->viewport() == focused))
            return list;
    }
    return nullptr;
}

void FilePagesPanel::ScanFolderFiles(int page, bool keepUsed)
{
    // A scan can change the used list, so the watched paths are brought in line straight
    // afterwards.
    FilePages::ScanFolderFiles(FilePageControls(page), keepUsed);
    WatchPageFolders();
}

void FilePagesPanel::WatchPageFolders()
{
    // A file added, removed or renamed changes its folder; a file written in place changes
    // only itself, so the used files are watched too.
    if (folderWatcher_ == nullptr) {
        // Created on first use and parented to the panel, so it goes when the panel does. Both
        // signals lead to the same refresh.
        folderWatcher_ = new QFileSystemWatcher(this);
        connect(folderWatcher_, &QFileSystemWatcher::directoryChanged, this, [this] { RefreshUsedFiles(); });
        connect(folderWatcher_, &QFileSystemWatcher::fileChanged, this, [this] { RefreshUsedFiles(); });
    }
    // The folders the pages show: a typed folder is the project's only once it is saved.
    QStringList folders;
    QStringList files;
    for (int page : {SourcePageIndex, ReceiverPageIndex, DataPageIndex}) {
        const std::string folder = FilePageControls(page).Folder();
        if (folder.empty())
            continue;
        // A relative folder is resolved against the process's current directory. A folder that
        // does not exist is skipped, since it cannot be watched.
        const QString path = QDir::current().absoluteFilePath(QString::fromStdString(folder));
        if (!QDir(path).exists())
            continue;
        // Two pages showing the same folder watch it once.
        if (!folders.contains(path))
            folders << path;
        // Only used files that are present as regular files get a file watch; rows shown as not
        // found are left to the folder watch.
        for (const std::string& name : FileListItems::Names(*UsedListOf(page))) {
            const QString file = QDir(path).absoluteFilePath(QString::fromStdString(name));
            if (QFileInfo(file).isFile() && !files.contains(file))
                files << file;
        }
    }
    // Only the paths that changed are taken off and put on: a folder watched again would drop
    // what happened in it meanwhile (a file that came back while its watch was being changed).
    const QStringList watched = folderWatcher_->directories() + folderWatcher_->files();
    const QStringList wanted = folders + files;
    QStringList going;
    QStringList coming;
    // For example, watched {A, A/f1} and wanted {A, A/f2} give going {A/f1} and coming {A/f2},
    // while A's own watch is left alone.
    for (const QString& path : watched)
        if (!wanted.contains(path))
            going << path;
    for (const QString& path : wanted)
        if (!watched.contains(path))
            coming << path;
    // With nothing to change, no rows are refreshed either.
    if (going.isEmpty() && coming.isEmpty())
        return;
    if (!going.isEmpty())
        folderWatcher_->removePaths(going);
    if (!coming.isEmpty())
        folderWatcher_->addPaths(coming);
    // A file watched from now on may have changed before its watch began.
    ShowUsedFileStates();
}

void FilePagesPanel::ScheduleWatchUpdate()
{
    // std::exchange gives back the old flag, so only the first request before the timer fires
    // schedules anything. A burst of rowsInserted or rowsRemoved signals from one move therefore
    // costs one WatchPageFolders on the next event-loop pass.
    if (std::exchange(watchPending_, true))
        return;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so a change made during WatchPageFolders schedules a new pass
        // instead of being lost.
        watchPending_ = false;
        WatchPageFolders();
    });
}

void FilePagesPanel::UpdateIncludeButtons(int page)
{
    FilePages::UpdateIncludeButtons(FilePageControls(page));
}

void FilePagesPanel::MoveSelectedFiles(QAbstractItemView* from, QAbstractItemView* to)
{
    if (from == nullptr || to == nullptr)
        return;
    std::function<std::string(const FileRow&)> extraOf;
    // Only rows moved into the receiver used list get a fourth column: the index ReceiverFileIndex
    // gives for the file's full path in the receiver folder. The folder is read once and captured
    // by value for all moved rows.
    if (to == RDstList) {
        const std::string folder = FilePageControls(ReceiverPageIndex).Folder();
        extraOf = [folder](const FileRow& row) {
            return std::to_string(ReceiverFileIndex(Utils::JoinPath(folder, row.name)));
        };
    }
    FilePages::MoveSelectedFiles(*from, *to, extraOf);
}

void FilePagesPanel::SelectAfterMove(QAbstractItemView* list, int position)
{
    if (list == nullptr)
        return;
    // After selecting, the buttons of the list's page are refreshed. For the source and receiver
    // pages the first-record preview is refreshed too, since the first used file may have changed.
    // The data page has no preview.
    FilePages::SelectAfterMove(*list, position);
    const int page = PageOfList(list);
    UpdateIncludeButtons(page);
    if (page == SourcePageIndex || page == ReceiverPageIndex)
        ShowFirstRecord(page);
}

void FilePagesPanel::IncludeBtnClick(QObject* sender)
{
    const FilePages::PageControls c = FilePageControls(TagOf(sender));
    if (c.folderList == nullptr)
        return;
    // Taken before the move removes the selected rows. For example, rows a, b, c, d with b and c
    // selected give p = 1; afterwards the list is a, d and d, now at row 1, is selected.
    const int p = FileListItems::FirstSelected(*c.folderList);
    MoveSelectedFiles(c.folderList, c.usedList);
    SelectAfterMove(c.folderList, p);
    // Data files just taken into use pass through the hidden format dialog, so they receive a
    // format straight away.
    if (c.page == DataPageIndex)
        OpenFormatDialog(false);
}

void FilePagesPanel::IncAllBtnClick(QObject* sender)
{
    const FilePages::PageControls c = FilePageControls(TagOf(sender));
    if (c.folderList == nullptr)
        return;
    // Moves every row; selection then goes to row 0 of the list that was emptied.
    FileListItems::SelectAll(*c.folderList);
    MoveSelectedFiles(c.folderList, c.usedList);
    SelectAfterMove(c.folderList, 0);
    if (c.page == DataPageIndex)
        OpenFormatDialog(false);
}

void FilePagesPanel::ExcludeBtnClick(QObject* sender)
{
    const FilePages::PageControls c = FilePageControls(TagOf(sender));
    if (c.usedList == nullptr)
        return;
    // Same position rule as IncludeBtnClick. Rows going back to the folder list get no fourth
    // column, and no format dialog follows.
    const int p = FileListItems::FirstSelected(*c.usedList);
    MoveSelectedFiles(c.usedList, c.folderList);
    SelectAfterMove(c.usedList, p);
}

void FilePagesPanel::ExcAllBtnClick(QObject* sender)
{
    const FilePages::PageControls c = FilePageControls(TagOf(sender));
    if (c.usedList == nullptr)
        return;
    FileListItems::SelectAll(*c.usedList);
    MoveSelectedFiles(c.usedList, c.folderList);
    SelectAfterMove(c.usedList, 0);
}

void FilePagesPanel::BrowseClick(QObject* sender)
{
    const int tag = TagOf(sender);
    QLineEdit* field = FolderFieldOfTag(tag);
    // The dialog is the frame's shared folder dialog, set up afresh for each browse with this
    // field's title and current trimmed text.
    QFileDialog* dialog = &frame_.FolderDialog();
    if (field == nullptr || dialog == nullptr)
        return;
    Gui::PrepareFolderDialog(*dialog, FolderDialogTitle(tag), Utils::TrimText(field->text().toStdString()));
    // A cancel, or an accepted dialog with no name, leaves the field as it was.
    if (Gui::ExecModal(*dialog) != QDialog::Accepted)
        return;
    const std::string chosen = Gui::GetDialogFileName(*dialog);
    // setText emits textChanged but not textEdited, so for a page folder the textChanged handler
    // calls FolderChange at once and the page is rescanned.
    if (!chosen.empty())
        field->setText(QString::fromStdString(chosen));
}

void FilePagesPanel::ExploreBtnClick(QObject* sender)
{
    if (QLineEdit* field = FolderFieldOfTag(TagOf(sender)))
        Gui::OpenOrTell(Utils::TrimText(field->text().toStdString()), "folder");
}

void FilePagesPanel::Record1KeyUpDown(QObject* sender)
{
    auto* record = qobject_cast<QLineEdit*>(sender);
    // Only the two first-record fields have a column read-out; a call from any other sender
    // changes nothing.
    QLabel* label = record == SRecord1 ? SCol : record == RRecord1 ? RCol : nullptr;
    if (record != nullptr && label != nullptr)
        label->setText(QString::fromStdString(FilePages::RecordColumnOf(*record)));
}

void FilePagesPanel::Record1MouseUpDown(QObject* sender)
{
    // Mouse selection changes need the same read-out refresh as caret moves.
    Record1KeyUpDown(sender);
}

void FilePagesPanel::FBFileFormatBtnClick()
{
    // A format change reads the data files again, into the lists a run walks.
    if (frame_.RefusedWhileComputing("Data Format"))
        return;
    // The visible dialog needs a selected row in the data used list; without one the user is told
    // what to select.
    if (XDstList != nullptr && FileListItems::FirstSelected(*XDstList) >= 0)
        OpenFormatDialog(true);
    else
        App::ShowInformationMessage("No data files selected\n\nSelect the files in the \"Files in Database\" list "
                                    "to which to apply this format");
}

void FilePagesPanel::OpenFormatDialog(bool show)
{
    if (XDstList == nullptr)
        return;
    // The dialog works on the data used list, the data page's trimmed folder and the project's
    // format list. Its close handler comes back to ApplyDataFormat on this panel.
    FilePages::OpenFormatDialog(&frame_.Owner(), show, *XDstList, FilePageControls(DataPageIndex).Folder(),
                                frame_.MainParms().Fb_Formats,
                                [this](TFBFormat& dialog) { ApplyDataFormat(dialog); });
}

void FilePagesPanel::ApplyDataFormat(TFBFormat& dialog)
{
    // When refused, the handler returns without touching the list or the dialog.
    if (frame_.RefusedWhileComputing("Data Format"))
        return;
    if (XDstList == nullptr) {
        // deleteLater defers the release until control is back in the event loop, outside the
        // dialog's own close handling.
        dialog.deleteLater();
        return;
    }
    // The project is marked modified only when FilePages::ApplyDataFormat reports that the
    // dialog's format was changed.
    if (FilePages::ApplyDataFormat(dialog, *XDstList, frame_.MainParms().Fb_Formats))
        frame_.MarkModified();
}

void FilePagesPanel::SetDataFileFormatIndex(int row, int format)
{
    // Stores a format index as the text of the row's fourth column; GetDataFileFormatIndex reads
    // it back the same way.
    if (XDstList != nullptr)
        FileListItems::SetExtra(*XDstList, row, DataFormatColumnText(format));
}

int FilePagesPanel::GetDataFileFormatIndex(int row) const
{
    // Gives -1 when there is no data used list.
    return XDstList != nullptr ? DataFormatFromColumn(FileListItems::Text(*XDstList, row, ExtraColumn)) : -1;
}

void FilePagesPanel::ListColumnClick(QAbstractItemView* list, int column)
{
    // A null list is ignored; otherwise the sort order logic is left to FilePages.
    if (list != nullptr)
        FilePages::ListColumnClick(*list, column);
}

void FilePagesPanel::PopupMenuEditFileClick()
{
    // The list comes from the window's focus, which the context-menu request set to the list just
    // clicked. page is worked out before the null check, since PageOfList accepts null.
    QAbstractItemView* list = FocusedFileList();
    const int page = PageOfList(list);
    if (list == nullptr || FileListItems::FirstSelected(*list) < 0)
        return;
    const std::string path =
        Utils::JoinPath(FilePageControls(page).Folder(), FileListItems::Text(*list, FileListItems::FirstSelected(*list), NameColumn));
    // The viewer is parented to the main window and shows the file at the first selected row's
    // name, joined to the page's trimmed folder.
    auto* view = new TLogView(&frame_.Owner(), path, true, true, true);
    view->setWindowTitle(QString::fromStdString(view->FileName));
    // page + 1 follows the filter string's order, so pages 0, 1 and 2 line up with the source,
    // receiver and first-break entries.
    Gui::SetFileDialogFilter(*view->SaveDialog,
                             "Source Files (*.S)|*.s|Receiver Files (*.R)|*.r|First Break Files (*.txt)|*.txt|All Files (*.*)|*.*",
                             page + 1);
    // An empty default suffix leaves a saved name with exactly the extension the user typed.
    view->SaveDialog->setDefaultSuffix(QString());
    view->show();
}

void FilePagesPanel::PopupMenuDeleteFileClick()
{
    QAbstractItemView* list = FocusedFileList();
    const int page = PageOfList(list);
    if (list == nullptr)
        return;
    // Deletion works from the page's trimmed folder; afterwards the arrow buttons follow whatever
    // rows are left.
    FilePages::DeleteSelectedFiles(*list, FilePageControls(page).Folder());
    UpdateIncludeButtons(page);
}

void FilePagesPanel::PopupMenuSetReceiverIndexClick()
{
    // Applies only when the focused list is the receiver used list and one of its rows is
    // selected.
    if (RDstList == nullptr || FocusedFileList() != RDstList)
        return;
    const int first = FileListItems::FirstSelected(*RDstList);
    if (first < 0)
        return;
    // The prompt opens with the first selected row's current index as its text.
    const DialogResult answer = PromptForText(&frame_.Owner(), "Receiver Index", "Index (1-35 or A-Z)",
                                              FileListItems::Text(*RDstList, first, ExtraColumn));
    // Cancel and an empty answer do nothing. Only an answer SetReceiverIndexOfSelection rejects
    // brings up the message.
    if (answer.Ok && !answer.Text1.empty() && !FilePages::SetReceiverIndexOfSelection(*RDstList, answer.Text1))
        App::ShowInformationMessage("Invalid index number: " + answer.Text1);
}

void FilePagesPanel::ConnectFilePages()
{
    // Controls of these pages that the window's layout leaves to them: an "Open" button
    // beside each folder's browse button, the column read-outs of the first records and
    // the data page's "Format" button.
    sharedFolders_ = frame_.SharedFolderRows();
    for (const FolderRow& shared : sharedFolders_)
        rowOf_[shared.browse] = shared.row;
    // In the window's order: each page with the settings' folder it holds.
    for (QPushButton* browse : {folderBrowse_[0], folderBrowse_[1], sharedFolders_[0].browse, folderBrowse_[2],
                                sharedFolders_[1].browse}) {
        const QString name = browse->objectName();
        auto* explore = new QPushButton(QStringLiteral("Open"), browse->parentWidget());
        // The name is derived from the browse button's. For example, "SFolderBrowse" becomes
        // "SFolderExplore".
        explore->setObjectName(QString(name).replace(QLatin1String("Browse"), QLatin1String("Explore")));
        // Copying the Tag lets ExploreBtnClick find the same folder field through
        // FolderFieldOfTag.
        explore->setProperty("Tag", browse->property("Tag"));
        explore->setToolTip(QStringLiteral("Open the folder in the file manager"));
        // At least 48 pixels wide, or wider if the caption needs more.
        explore->setMaximumWidth(std::max(48, explore->sizeHint().width()));
        InsertAfter(browse, explore);
        connect(browse, &QAbstractButton::clicked, this, [this, browse] { BrowseClick(browse); });
        connect(explore, &QAbstractButton::clicked, this, [this, explore] { ExploreBtnClick(explore); });
    }
    // Each tuple holds a record field, the address of the member that gets its label, and the
    // label's object name. The label is created and placed right after the field in the field's
    // group row.
    for (auto [record, label, name] : {std::tuple{SRecord1, &SCol, "SCol"}, std::tuple{RRecord1, &RCol, "RCol"}}) {
        if (record == nullptr)
            continue;
        *label = new QLabel(QStringLiteral("Col: 1"), record->parentWidget());
        (*label)->setObjectName(QLatin1String(name));
        (*label)->setMinimumWidth((*label)->fontMetrics().horizontalAdvance(QStringLiteral("Col: 888")));
        (*label)->setToolTip(QStringLiteral("Column after the caret or selection"));
        InsertAfter(record, *label);
    }
    // The Format button goes after "<<" in the data page's button column, with 12 pixels of space
    // before it. The column was recorded in rowOf_ by BuildFilePage.
    if (XExAllBtn != nullptr) {
        FBFileFormatBtn = new QPushButton(QStringLiteral("Format"), XExAllBtn->parentWidget());
        FBFileFormatBtn->setObjectName(QStringLiteral("FBFileFormatBtn"));
        FBFileFormatBtn->setToolTip(QStringLiteral("Data format of the selected files in the database list"));
        SetTag(FBFileFormatBtn, DataPageIndex);
        if (QBoxLayout* layout = rowOf_[XExAllBtn]) {
            const int at = layout->indexOf(XExAllBtn);
            if (at >= 0) {
                layout->insertSpacing(at + 1, 12);
                layout->insertWidget(at + 2, FBFileFormatBtn);
            }
        }
    }

    for (int page = SourcePageIndex; page <= DataPageIndex; ++page) {
        const FilePages::PageControls c = FilePageControls(page);
        // Each button passes itself as sender, so the handler reads the page from the button's
        // Tag.
        const auto click = [this](QAbstractButton* button, void (FilePagesPanel::*handler)(QObject*)) {
            if (button != nullptr)
                connect(button, &QAbstractButton::clicked, this, [this, button, handler] { (this->*handler)(button); });
        };
        click(c.includeBtn, &FilePagesPanel::IncludeBtnClick);
        click(c.incAllBtn, &FilePagesPanel::IncAllBtnClick);
        click(c.excludeBtn, &FilePagesPanel::ExcludeBtnClick);
        click(c.exAllBtn, &FilePagesPanel::ExcAllBtnClick);
        for (QAbstractItemView* list : {c.folderList, c.usedList}) {
            QHeaderView* header = nullptr;
            // QTreeWidget derives from QTreeView, so the page lists take the first branch. A view
            // with neither kind of header gets no column sorting.
            if (auto* tree = qobject_cast<QTreeView*>(list))
                header = tree->header();
            else if (auto* table = qobject_cast<QTableView*>(list))
                header = table->horizontalHeader();
            if (header == nullptr)
                continue;
            header->setSectionsClickable(true);
            connect(header, &QHeaderView::sectionClicked, this, [this, list](int column) { ListColumnClick(list, column); });
        }
    }
    for (QLineEdit* record : {SRecord1, RRecord1}) {
        if (record == nullptr)
            continue;
        // Caret moves and selection changes both refresh the "Col:" read-out.
        connect(record, &QLineEdit::cursorPositionChanged, this, [this, record] { Record1KeyUpDown(record); });
        connect(record, &QLineEdit::selectionChanged, this, [this, record] { Record1MouseUpDown(record); });
    }
    if (FBFileFormatBtn != nullptr)
        connect(FBFileFormatBtn, &QAbstractButton::clicked, this, [this] { FBFileFormatBtnClick(); });
    // The P1/90 identifiers are stored as the adjustment settings are.
    for (QLineEdit* id : P1ID)
        connect(id, &QLineEdit::textEdited, this, [this, id] { frame_.SettingEdited(id); });
}

// Keeps a reference to the frame; the frame has to outlive the panel.
FilePagesPanel::FilePagesPanel(FilePagesFrame& frame) : frame_(frame) {}

void FilePagesPanel::BuildPopupMenu(QWidget& window)
{
    // The menu belongs to the main window. The lists' context-menu lambdas use it when a
    // right-click arrives, so it has to be built before then.
    FileListPopupMenu = Gui::Named(new QMenu(&window), "FileListPopupMenu");
    auto action = [this](const char* name, const QString& caption, void (FilePagesPanel::*handler)()) {
        QAction* item = FileListPopupMenu->addAction(caption);
        item->setObjectName(QLatin1String(name));
        // Each action calls its panel method with no arguments; that method finds the list from
        // the focus widget.
        connect(item, &QAction::triggered, this, handler);
        return item;
    };
    action("PopupMenuEdit", QStringLiteral("Edit"), &FilePagesPanel::PopupMenuEditFileClick);
    action("PopupMenuDelete", QStringLiteral("Delete"), &FilePagesPanel::PopupMenuDeleteFileClick);
    action("PopupMenuRefresh", QStringLiteral("Refresh (F5)"), &FilePagesPanel::FileListRefreshClick);
    // Kept so FileListPopupMenuPopup can show it only over the receiver used list.
    PopupMenuSetReceiverIndex = action("PopupMenuSetReceiverIndex", QStringLiteral("Set Receiver Index"),
                                       &FilePagesPanel::PopupMenuSetReceiverIndexClick);
    // aboutToShow runs just before each popup opens, so visibility follows the list that was
    // clicked.
    connect(FileListPopupMenu, &QMenu::aboutToShow, this, &FilePagesPanel::FileListPopupMenuPopup);
}

QTreeWidget* FilePagesPanel::FileList(const char* name, int page, const QStringList& columns)
{
    // Created without a parent; adding it to a layout gives it one.
    auto* list = Gui::Named(new QTreeWidget(nullptr), name);
    list->setColumnCount(static_cast<int>(columns.size()));
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    // ExtendedSelection allows shift and ctrl multi-selection, which the move buttons and the
    // popup commands work on.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->header()->setSectionResizeMode(QHeaderView::Interactive);
    list->setColumnWidth(0, 200);
    // The size and fourth columns are aligned as numbers.
    Gui::AlignNumberColumns(*list, {SizeColumn, ExtraColumn});
    Gui::FitColumnsWhenFilled(*list);
    // The Tag gives the page, which FileListKeyUp and PageOfFocus read.
    SetTag(list, page);
    // Key releases reach FileListKeyUp through the panel's eventFilter.
    list->installEventFilter(this);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
        // Focus moves to the list before the menu opens, so FocusedFileList and
        // FileListPopupMenuPopup both see this list.
        list->setFocus();
        FileListPopupMenu->popup(list->viewport()->mapToGlobal(pos));
    });
    return list;
}

FilePagesPanel::SettingsPlaces FilePagesPanel::BuildPages(QWidget& sourcePage, QWidget& receiverPage, QWidget& dataPage)
{
    // The receiver used list gets an "Index" column and the data used list a "Format" column; the
    // source used list has only three columns.
    const PageParts parts[3] = {
        {&sourcePage, "SFolder", "SPanel", "SSrcList", "SDstList",
         {"SIncludeBtn", "SIncAllBtn", "SExcludeBtn", "SExAllBtn"}, nullptr, "Files Used"},
        {&receiverPage, "RFolder", "RPanel", "RSrcList", "RDstList",
         {"RIncludeBtn", "RIncAllBtn", "RExcludeBtn", "RExAllBtn"}, "Index", "Files Used"},
        {&dataPage, "XFolder", "DPanel", "XSrcList", "XDstList",
         {"XIncludeBtn", "XIncAllBtn", "XExcludeBtn", "XExAllBtn"}, "Format", "Files in Database"},
    };
    SettingsPlaces places;
    // places.pages holds each page's vertical layout, which the group builders then add to below
    // the lists.
    for (int page = 0; page < 3; ++page)
        places.pages[static_cast<std::size_t>(page)] = BuildFilePage(parts[page], page);
    BuildSourceGroups(sourcePage, *places.pages[0]);
    // Must follow BuildSourceGroups, since the receiver record field copies SRecord1's font.
    BuildReceiverGroups(receiverPage, places);
    BuildDataGroups(dataPage, places);
    // pageRowControls_ lines up with ControlRows::FilePageRows() by index. StorePageSettings,
    // ShowEmptyNumberFields and TakeNumberFields rely on that order.
    pageRowControls_ = PanelControls::BindRows({&sourcePage, &receiverPage, &dataPage}, ControlRows::FilePageRows());

    // Connections come last, once every control they name exists.
    ConnectPageHandlers();
    ConnectInputSettings();
    return places;
}

QVBoxLayout* FilePagesPanel::BuildFilePage(const PageParts& p, int page)
{
    const QStringList fileColumns = {QStringLiteral("Name"), QStringLiteral("Modified"), QStringLiteral("Size")};
    auto* pageLayout = new QVBoxLayout(p.page);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("Folder:"), p.page));
    QLineEdit* folder = Edit(p.page, p.folderName);
    SetTag(folder, page);
    folderRow->addWidget(folder, 1);
    // The browse button's name is the folder field's name plus "Browse", which ConnectFilePages
    // turns into the Open button's name.
    QPushButton* browse = Button(p.page, (std::string(p.folderName) + "Browse").c_str(), QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Browse"));
    browse->setMaximumWidth(32);
    SetTag(browse, page);
    folderRow->addWidget(browse);
    pageLayout->addLayout(folderRow);
    folderBrowse_[static_cast<std::size_t>(page)] = browse;
    // Recorded so InsertAfter can put the Open button straight after this browse button.
    rowOf_[browse] = folderRow;

    auto* lists = new QHBoxLayout;
    QWidget* panel = Gui::Named(new QWidget(p.page), p.panelName);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(new QLabel(QStringLiteral("Files in Folder:"), panel));
    QTreeWidget* src = FileList(p.srcName, page, fileColumns);
    panelLayout->addWidget(src);
    lists->addWidget(panel);

    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    // Captions are matched to p.buttons by index, so include, include all, exclude and exclude all
    // keep the order the handlers expect.
    const char* captions[4] = {">", ">>", "<", "<<"};
    const char* hints[4] = {"Use the selected files", "Use every file", "Remove the selected files",
                            "Remove every file"};
    QPushButton* made[4];
    for (int b = 0; b < 4; ++b) {
        made[b] = Button(p.page, p.buttons[b], QLatin1String(captions[b]));
        made[b]->setToolTip(QLatin1String(hints[b]));
        made[b]->setFixedWidth(40);
        SetTag(made[b], page);
        buttons->addWidget(made[b]);
        // Each button records the column it sits in; ConnectFilePages uses the "<<" entry to place
        // the Format button.
        rowOf_[made[b]] = buttons;
    }
    buttons->addStretch(1);
    lists->addLayout(buttons);

    auto* usedLayout = new QVBoxLayout;
    usedLayout->addWidget(new QLabel(QLatin1String(p.usedCaption), p.page));
    QStringList usedColumns = fileColumns;
    // The used list copies the three file columns and adds the page's fourth column when it has
    // one.
    if (p.extraColumn)
        usedColumns << QLatin1String(p.extraColumn);
    QTreeWidget* dst = FileList(p.dstName, page, usedColumns);
    usedLayout->addWidget(dst);
    lists->addLayout(usedLayout, 1);
    pageLayout->addLayout(lists, 1);

    // Stores the built controls in the members for page 0 or 1. Any other index fills the data
    // page's members.
    if (page == 0) {
        SFolder = folder, SPanel = panel, SSrcList = src, SDstList = dst;
        SIncludeBtn = made[0], SIncAllBtn = made[1], SExcludeBtn = made[2], SExAllBtn = made[3];
    } else if (page == 1) {
        RFolder = folder, RPanel = panel, RSrcList = src, RDstList = dst;
        RIncludeBtn = made[0], RIncAllBtn = made[1], RExcludeBtn = made[2], RExAllBtn = made[3];
    } else {
        XFolder = folder, DPanel = panel, XSrcList = src, XDstList = dst;
        XIncludeBtn = made[0], XIncAllBtn = made[1], XExcludeBtn = made[2], XExAllBtn = made[3];
    }
    return pageLayout;
}

void FilePagesPanel::ConnectPageHandlers()
{
    // The small handlers; they also run on programmatic changes, as loading expects. A
    // folder the person types is a change only once the edit ends: every keystroke of a
    // re-typed path would otherwise empty "Files Used", and the next import would remove
    // everything read from those files.
    for (QLineEdit* folder : {SFolder, RFolder, XFolder}) {
        // Emitted just before textChanged, for the person's edits only.
        connect(folder, &QLineEdit::textEdited, this, [this, folder] { folderTyped_[TagOf(folder)] = true; });
        connect(folder, &QLineEdit::textChanged, this, [this, folder] {
            // exchange both reads and clears the flag. A typed change is skipped here and left to
            // editingFinished; a change made by code rescans at once.
            if (!std::exchange(folderTyped_[TagOf(folder)], false))
                FolderChange(folder);
        });
        // When an edit ends, FolderEditFinished rescans only if the folder differs from the one
        // last listed.
        connect(folder, &QLineEdit::editingFinished, this, [this, folder] { FolderEditFinished(folder); });
    }
    for (QLineEdit* edit : {SLineCol, SLineLen, RLineCol, RLineLen})
        connect(edit, &QLineEdit::textChanged, this, &FilePagesPanel::FileFormatChange);
    // rowsInserted and rowsRemoved fire once for each insert or removal, so a move of many rows
    // calls ListChange many times. ScheduleWatchUpdate folds those calls into one watch update.
    for (QTreeWidget* list : {SSrcList, SDstList, RDstList, XDstList}) {
        connect(list, &QTreeWidget::itemChanged, this, &FilePagesPanel::ListChange);
        connect(list->model(), &QAbstractItemModel::rowsInserted, this, &FilePagesPanel::ListChange);
        connect(list->model(), &QAbstractItemModel::rowsRemoved, this, &FilePagesPanel::ListChange);
    }
}

void FilePagesPanel::BuildSourceGroups(QWidget& page, QVBoxLayout& pageLayout)
{
    // First record, format, line parsing, P1/90 identifiers.
    auto* record = new QGroupBox(QStringLiteral("First Source Record"), &page);
    auto* recordLayout = new QHBoxLayout(record);
    SRecord1 = Edit(record, "SRecord1");
    // Read-only and in a fixed-pitch font, so the "Col:" read-out matches the characters the user
    // sees.
    SRecord1->setReadOnly(true);
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    SRecord1->setFont(fixed);
    recordLayout->addWidget(SRecord1);
    rowOf_[SRecord1] = recordLayout;
    pageLayout.addWidget(record);

    auto* options = new QHBoxLayout;
    auto* format = new QGroupBox(QStringLiteral("Source File Format"), &page);
    auto* formatLayout = new QVBoxLayout(format);
    SFormatSPS = new QRadioButton(QStringLiteral("SPS"), format);
    SFormatSPS->setObjectName(QStringLiteral("SFormatSPS"));
    // SPS starts checked, so the P1/90 identifier panel starts hidden and the line-number panel
    // shown.
    SFormatSPS->setChecked(true);
    SFormatP1 = new QRadioButton(QStringLiteral("P1/90"), format);
    SFormatP1->setObjectName(QStringLiteral("SFormatP1"));
    formatLayout->addWidget(SFormatSPS);
    formatLayout->addWidget(SFormatP1);
    options->addWidget(format);

    auto* parseBox = Gui::Named(new QGroupBox(&page), "SPSParsePanel");
    parseBox->setTitle(QStringLiteral("Line Number"));
    SPSParsePanel = parseBox;
    auto* parse = new QHBoxLayout(SPSParsePanel);
    SLineParse = CheckBox(SPSParsePanel, "SLineParse", QStringLiteral("Parse line no."));
    SLineCol = Edit(SPSParsePanel, "SLineCol", 0, 48);
    SLineLen = Edit(SPSParsePanel, "SLineLen", 0, 48);
    parse->addWidget(SLineParse);
    auto* sFrom = new QLabel(QStringLiteral("From col:"), SPSParsePanel);
    parse->addWidget(sFrom);
    parse->addWidget(SLineCol);
    auto* sLength = new QLabel(QStringLiteral("length:"), SPSParsePanel);
    parse->addWidget(sLength);
    parse->addWidget(SLineLen);
    // Registers the two labels so ShowLineFields shows and hides them with the fields.
    lineLabels_[SLineParse] = {sFrom, sLength};
    options->addWidget(SPSParsePanel);

    auto* idBox = Gui::Named(new QGroupBox(&page), "P1IDPanel");
    idBox->setTitle(QStringLiteral("P1/90 Identifiers"));
    P1IDPanel = idBox;
    auto* ids = new QHBoxLayout(P1IDPanel);
    const char* idCaptions[4] = {"Record ID:", "Vessel ID:", "Source ID:", "Other ID:"};
    for (int i = 0; i < 4; ++i) {
        ids->addWidget(new QLabel(QLatin1String(idCaptions[i]), P1IDPanel));
        P1ID[static_cast<std::size_t>(i)] = Edit(P1IDPanel, ("P1ID" + std::to_string(i)).c_str(), 1, 28);
        ids->addWidget(P1ID[static_cast<std::size_t>(i)]);
    }
    // Hidden until SFormatP1Click shows it.
    P1IDPanel->setVisible(false);
    options->addWidget(P1IDPanel);
    options->addStretch(1);
    pageLayout.addLayout(options);
}

void FilePagesPanel::BuildDataGroups(QWidget& page, SettingsPlaces& places)
{
    // How observations find their sources belongs with the data files that are matched;
    // the window adds the start year, transponder matching and database folder beside it.
    places.dataRow = new QHBoxLayout;
    auto* matching = new QGroupBox(QStringLiteral("Source Matching"), &page);
    auto* matchingLayout = new QHBoxLayout(matching);
    SourceMatchingTime = CheckBox(matching, "SourceMatchingTime", QStringLiteral("Time"));
    // Time starts checked, so at least one matching method is on from the start.
    SourceMatchingTime->setChecked(true);
    SourceMatchingID = CheckBox(matching, "SourceMatchingID", QStringLiteral("ID"));
    matchingLayout->addWidget(SourceMatchingTime);
    matchingLayout->addWidget(SourceMatchingID);
    places.dataRow->addWidget(matching);
    places.pages[2]->addLayout(places.dataRow);
}

void FilePagesPanel::BuildReceiverGroups(QWidget& page, SettingsPlaces& places)
{
    // First record, line parsing and components; the window adds the output settings beside.
    auto* record = new QGroupBox(QStringLiteral("First Receiver Record"), &page);
    auto* recordLayout = new QHBoxLayout(record);
    RRecord1 = Edit(record, "RRecord1");
    RRecord1->setReadOnly(true);
    // Copies the source record's font, so SRecord1 must already exist.
    RRecord1->setFont(SRecord1->font());
    recordLayout->addWidget(RRecord1);
    rowOf_[RRecord1] = recordLayout;
    places.pages[1]->addWidget(record);

    // The window adds output settings to this row beside the left column.
    places.receiverRow = new QHBoxLayout;
    auto* parseBox = new QGroupBox(QStringLiteral("Line Number"), &page);
    auto* parse = new QHBoxLayout(parseBox);
    RLineParse = CheckBox(parseBox, "RLineParse", QStringLiteral("Parse line no."));
    RLineCol = Edit(parseBox, "RLineCol", 0, 48);
    RLineLen = Edit(parseBox, "RLineLen", 0, 48);
    parse->addWidget(RLineParse);
    auto* rFrom = new QLabel(QStringLiteral("From col:"), parseBox);
    parse->addWidget(rFrom);
    parse->addWidget(RLineCol);
    auto* rLength = new QLabel(QStringLiteral("length:"), parseBox);
    parse->addWidget(rLength);
    parse->addWidget(RLineLen);
    lineLabels_[RLineParse] = {rFrom, rLength};

    auto* components = new QGroupBox(QStringLiteral("Components"), &page);
    auto* componentsLayout = new QHBoxLayout(components);
    InputComponentList = Gui::Named(new QListWidget(components), "InputComponentList");
    InputComponentList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    OutputComponentList = Gui::Named(new QListWidget(components), "OutputComponentList");
    OutputComponentList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (QListWidget* list : {InputComponentList, OutputComponentList}) {
        list->setMaximumWidth(90);
        list->setMaximumHeight(110);
    }
    auto* codeButtons = new QVBoxLayout;
    AddCodeBtn = Button(components, "AddCodeBtn", QStringLiteral("Add from input list"));
    DefineCodeBtn = Button(components, "DefineCodeBtn", QStringLiteral("+"));
    DefineCodeBtn->setToolTip(QStringLiteral("Define new code"));
    RemoveCodeBtn = Button(components, "RemoveCodeBtn", QStringLiteral("-"));
    RemoveCodeBtn->setToolTip(QStringLiteral("Remove the selected codes"));
    codeButtons->addWidget(AddCodeBtn);
    codeButtons->addWidget(DefineCodeBtn);
    codeButtons->addWidget(RemoveCodeBtn);
    codeButtons->addStretch(1);
    auto labelled = [components](const QString& caption, QWidget* list) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(caption, components));
        column->addWidget(list);
        column->addStretch(1);
        return column;
    };
    componentsLayout->addLayout(labelled(QStringLiteral("Input:"), InputComponentList));
    componentsLayout->addLayout(codeButtons);
    componentsLayout->addLayout(labelled(QStringLiteral("Output:"), OutputComponentList));

    auto* left = new QVBoxLayout;
    left->addWidget(parseBox);
    left->addWidget(components);
    places.receiverRow->addLayout(left);
    places.pages[1]->addLayout(places.receiverRow);
}

void FilePagesPanel::ConnectInputSettings()
{
    // clicked fires only for user clicks, not for setChecked, so loading settings does not run
    // these handlers.
    connect(SFormatSPS, &QRadioButton::clicked, this, &FilePagesPanel::SFormatSPSClick);
    connect(SFormatP1, &QRadioButton::clicked, this, &FilePagesPanel::SFormatP1Click);
    connect(SLineParse, &QCheckBox::clicked, this, &FilePagesPanel::ParseLineClick);
    connect(RLineParse, &QCheckBox::clicked, this, &FilePagesPanel::ParseLineClick);
    connect(DefineCodeBtn, &QPushButton::clicked, this, &FilePagesPanel::DefineCodeBtnClick);
    connect(RemoveCodeBtn, &QPushButton::clicked, this, &FilePagesPanel::RemoveCodeBtnClick);
    connect(AddCodeBtn, &QPushButton::clicked, this, &FilePagesPanel::AddCodeBtnClick);
    for (QCheckBox* box : {SourceMatchingTime, SourceMatchingID})
        connect(box, &QCheckBox::clicked, this, [this, box] { SourceMatchingOptionClick(box); });
    // Sets the fields' starting visibility from the check boxes' starting state.
    ShowLineFields(SLineParse, SLineCol, SLineLen);
    ShowLineFields(RLineParse, RLineCol, RLineLen);
}

bool FilePagesPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (qobject_cast<QTreeWidget*>(watched)) {
        // Every event on a tree passes through fileListKeys_, not only key releases.
        const Qt::KeyboardModifiers held = fileListKeys_.Of(event);
        if (event->type() == QEvent::KeyRelease)
            FileListKeyUp(watched, static_cast<QKeyEvent*>(event)->key(), held);
    }
    return QObject::eventFilter(watched, event);
}

QTreeWidget* FilePagesPanel::UsedListOf(int page) const
{
    // Any page other than 0 or 1 gives the data page's list; FolderOf follows the same rule.
    return page == 0 ? SDstList : page == 1 ? RDstList : XDstList;
}

QLineEdit* FilePagesPanel::FolderOf(int page) const
{
    return page == 0 ? SFolder : page == 1 ? RFolder : XFolder;
}

void FilePagesPanel::ShowFirstRecord(int page)
{
    // Pages 0 and 1 only; the data page has no record preview.
    QTreeWidget* used = UsedListOf(page);
    QLineEdit* preview = page == 0 ? SRecord1 : RRecord1;
    if (used->topLevelItemCount() == 0) {
        preview->clear();
        // Refreshing the read-out with a cleared field resets the column shown for the old record.
        Record1KeyUpDown(preview);
        return;
    }
    // Reads from the first row of the used list, joining its name to the folder field's text.
    const std::string path = Utils::JoinPath(Gui::GetControlText(FolderOf(page)),
                                             used->topLevelItem(0)->text(0).toStdString());
    std::string record;
    // A file that cannot be read, or holds no such record, clears the preview: it never
    // shows (nor counts columns of) another file's record.
    if (MainForm::FirstRecordOf(path, page == 0 ? 'S' : 'R', record))
        preview->setText(QString::fromStdString(record));
    else
        preview->clear();
    Record1KeyUpDown(preview);
}

void FilePagesPanel::FolderEditFinished(QObject* sender)
{
    const int page = TagOf(sender);
    // Ending an edit without changing the folder, or just leaving the field, keeps "Files Used" as
    // it is.
    if (FilePageControls(page).Folder() != listedFolders_[static_cast<std::size_t>(page)])
        FolderChange(sender, true);
}

void FilePagesPanel::FinishFolderEdits()
{
    // Applies any typed folder whose edit has not ended yet, page by page.
    for (QLineEdit* folder : {SFolder, RFolder, XFolder})
        FolderEditFinished(folder);
}

void FilePagesPanel::FolderChange(QObject* sender, bool typed)
{
    const int page = TagOf(sender);
    // Stored before the scan, so FolderEditFinished and ShowFolders can compare later edits with
    // what the lists now show.
    listedFolders_[static_cast<std::size_t>(page)] = FilePageControls(page).Folder();
    // A folder typed that cannot be listed would look like an empty one.
    const std::string problem = FilePages::ScanFolderFiles(FilePageControls(page), false);
    WatchPageFolders();
    frame_.MarkModified();
    // Whichever page changed, the data folder's raw text goes to the frame while the database
    // folder is set to follow the file folder.
    if (frame_.MainParms().Db_Folder_Is_File_Folder)
        frame_.FollowDataFolder(XFolder->text().toStdString());
    // Only a change the user typed brings up a warning; a folder set by code fails quietly.
    if (typed && !problem.empty())
        App::ShowWarningMessage(problem);
}

void FilePagesPanel::FileFormatChange()
{
    frame_.MarkModified();
}

void FilePagesPanel::ListChange()
{
    // Any row added, removed or edited in a used list, or in the source folder list, marks the
    // project modified and updates the watched paths.
    frame_.MarkModified();
    ScheduleWatchUpdate();
}

void FilePagesPanel::FileListKeyUp(QObject* sender, int key, Qt::KeyboardModifiers shift)
{
    const int page = TagOf(sender);
    // F5 rescans the page's folder and keeps its used files.
    if (key == Qt::Key_F5)
        ScanFolderFiles(page, true);
    // Ctrl+A selects every row of the list the key was released on.
    if (key == Qt::Key_A && shift.testFlag(Qt::ControlModifier))
        if (auto* list = qobject_cast<QTreeWidget*>(sender))
            list->selectAll();
}

int FilePagesPanel::PageOfFocus() const
{
    QWidget* focus = QApplication::focusWidget();
    // Walks up from the focused widget to the nearest ancestor with a Tag and takes that as the
    // page.
    for (QWidget* w = focus; w; w = w->parentWidget())
        if (w->property("Tag").isValid())
            return w->property("Tag").toInt();
    const int current = frame_.CurrentPage();
    // With no tagged widget in focus, the current page is used if it is one of the three file
    // pages, otherwise page 0.
    return current < 3 ? current : 0;
}

void FilePagesPanel::FileListRefreshClick()
{
    // Rescans the page the focus belongs to and keeps its used files.
    ScanFolderFiles(PageOfFocus(), true);
}

void FilePagesPanel::FileListPopupMenuPopup()
{
    if (PopupMenuSetReceiverIndex != nullptr)
        PopupMenuSetReceiverIndex->setVisible(QApplication::focusWidget() == RDstList);
}

void FilePagesPanel::ResizePanels(int windowWidth)
{
    const int width = MainForm::FilePanelWidth(windowWidth);
    // All three panels get the same fixed width, worked out from the window's width.
    for (QWidget* panel : {SPanel, RPanel, DPanel})
        panel->setFixedWidth(width);
}

void FilePagesPanel::ClearLists()
{
    for (QTreeWidget* list : {SSrcList, SDstList, RSrcList, RDstList, XSrcList, XDstList})
        list->clear();
}

void FilePagesPanel::SFormatSPSClick()
{
    // Both buttons are set explicitly, and the P1/90 identifiers take the place of the line-number
    // panel.
    SFormatSPS->setChecked(true);
    SFormatP1->setChecked(false);
    P1IDPanel->setVisible(false);
    SPSParsePanel->setVisible(true);
    // The source format goes straight into the project parameters here, not later through
    // StorePageSettings.
    frame_.MainParms().P1_Source = false;
    frame_.MarkModified();
}

void FilePagesPanel::SFormatP1Click()
{
    SFormatP1->setChecked(true);
    SFormatSPS->setChecked(false);
    SPSParsePanel->setVisible(false);
    P1IDPanel->setVisible(true);
    frame_.MainParms().P1_Source = true;
    frame_.MarkModified();
}

void FilePagesPanel::ParseLineClick()
{
    // Both pages are refreshed, whichever box was clicked.
    ShowLineFields(SLineParse, SLineCol, SLineLen);
    ShowLineFields(RLineParse, RLineCol, RLineLen);
    frame_.MarkModified();
}

void FilePagesPanel::DefineCodeBtnClick()
{
    const DialogResult answer = PromptForText(&frame_.Owner(), "Add Receiver Component",
                                              "Instrument Code (max 2 characters):", std::string());
    // DefinedCode turns the answer into a code, and an empty result means nothing is added. The
    // limit is not checked here; it is kept by EnableCodeButtons turning "+" off.
    const std::string code = ControlRows::DefinedCode(answer.Text1);
    if (!answer.Ok || code.empty())
        return;
    OutputComponentList->addItem(QString::fromStdString(code));
    EnableCodeButtons(OutputComponentList, AddCodeBtn, DefineCodeBtn);
    frame_.MarkModified();
}

void FilePagesPanel::RemoveCodeBtnClick()
{
    // Walks from the last row to the first, so taking a row out never shifts rows still to be
    // checked.
    for (int row = OutputComponentList->count() - 1; row >= 0; --row)
        if (OutputComponentList->item(row)->isSelected())
            delete OutputComponentList->takeItem(row);
    // Re-enabled even when nothing was selected and the list did not shrink.
    AddCodeBtn->setEnabled(true);
    DefineCodeBtn->setEnabled(true);
    frame_.MarkModified();
}

void FilePagesPanel::AddCodeBtnClick()
{
    std::vector<std::string> selected;
    for (int row = 0; row < InputComponentList->count(); ++row)
        if (InputComponentList->item(row)->isSelected())
            selected.push_back(InputComponentList->item(row)->text().toStdString());
    // With no input codes selected, the user is told and the output list is left as it was.
    if (selected.empty()) {
        App::ShowInformationMessage("Select instrument codes in input list");
        return;
    }
    std::vector<std::string> codes;
    for (int row = 0; row < OutputComponentList->count(); ++row)
        codes.push_back(OutputComponentList->item(row)->text().toStdString());
    const std::size_t before = codes.size();
    // Only the codes AppendCodes put past the old end become new rows, so the widget and the
    // vector stay in step.
    ControlRows::AppendCodes(codes, selected);
    for (std::size_t i = before; i < codes.size(); ++i)
        OutputComponentList->addItem(QString::fromStdString(codes[i]));
    EnableCodeButtons(OutputComponentList, AddCodeBtn, DefineCodeBtn);
    frame_.MarkModified();
}

void FilePagesPanel::SourceMatchingOptionClick(QObject* sender)
{
    // Nothing to do while at least one box is still on.
    if (SourceMatchingTime->isChecked() || SourceMatchingID->isChecked())
        return;
    // At least one way of matching stays on: the other box takes over.
    (sender == SourceMatchingID ? SourceMatchingTime : SourceMatchingID)->setChecked(true);
}

void FilePagesPanel::ShowFolders(const tessor_parms_struct& parms)
{
    // A changed folder empties its page's used files and lists the new ones.
    const std::pair<QLineEdit*, const std::string*> folders[3] = {
        {SFolder, &parms.Src_Folder}, {RFolder, &parms.Rx_Folder}, {XFolder, &parms.Fb_Folder}};
    for (const auto& [edit, folder] : folders) {
        if (edit->text().toStdString() != *folder)
            edit->setText(QString::fromStdString(*folder));
        else if (FilePageControls(TagOf(edit)).Folder() != listedFolders_[static_cast<std::size_t>(TagOf(edit))])
            FolderChange(edit);  // typed, but the edit had not ended: the lists are of another folder
    }
}

void FilePagesPanel::ShowLineSettings(const tessor_parms_struct& parms)
{
    // setChecked does not emit clicked, so ParseLineClick is called by hand to show or hide the
    // fields. That call also marks the project modified.
    SLineParse->setChecked(parms.Sline_Parse);
    RLineParse->setChecked(parms.Rline_Parse);
    ParseLineClick();
    for (std::size_t i = 0; i < P1ID.size(); ++i)
        P1ID[i]->setText(parms.P1_Id[i] == '\0' ? QString() : QString::fromStdString(std::string(1, parms.P1_Id[i])));
    // These setText calls emit textChanged, which runs FileFormatChange on each field.
    SLineCol->setText(QString::number(parms.Sline_Col));
    SLineLen->setText(QString::number(parms.Sline_Len));
    RLineCol->setText(QString::number(parms.Rline_Col));
    RLineLen->setText(QString::number(parms.Rline_Len));
}

void FilePagesPanel::ShowPanelWidths(const std::array<std::int32_t, 3>& widths, int windowWidth)
{
    QWidget* panels[3] = {SPanel, RPanel, DPanel};
    for (std::size_t i = 0; i < 3; ++i)
        if (ProjectRules::TakesPanelWidth(widths[i], windowWidth))
            panels[i]->setFixedWidth(widths[i]);
}

void FilePagesPanel::ShowOutputComponents(const std::vector<std::string>& codes)
{
    // Replaces the list and brings the add buttons in line with the new row count.
    OutputComponentList->clear();
    for (const std::string& code : codes)
        OutputComponentList->addItem(QString::fromStdString(code));
    EnableCodeButtons(OutputComponentList, AddCodeBtn, DefineCodeBtn);
}

void FilePagesPanel::ShowInputComponents(const std::vector<std::string>& codes)
{
    // The input list has no limit, so no buttons are updated.
    InputComponentList->clear();
    for (const std::string& code : codes)
        InputComponentList->addItem(QString::fromStdString(code));
}

void FilePagesPanel::ShowReceiverIndexes(const tessor_parms_struct& parms)
{
    // Rows are matched to stored names because rows of files that no longer exist may have been
    // skipped.
    const std::vector<int> positions = ListPositionsOfRows(*RDstList, parms.Rx_Files);
    for (std::size_t row = 0; row < positions.size(); ++row) {
        const int i = positions[row];
        if (i >= 0 && static_cast<std::size_t>(i) < parms.Rx_Indexes.size())
            RDstList->topLevelItem(static_cast<int>(row))
                ->setText(ExtraColumn, QString::number(parms.Rx_Indexes[static_cast<std::size_t>(i)] + 1));
    }
}

void FilePagesPanel::ShowSourceMatching(std::int32_t matching)
{
    // 0 means time only, 1 ID only and 2 both; any other value leaves both boxes off.
    SourceMatchingTime->setChecked(matching == 0 || matching == 2);
    SourceMatchingID->setChecked(matching == 1 || matching == 2);
}

FileRow FilePagesPanel::UsedFileRowOf(int page, const std::string& name, const std::string& extra) const
{
    // The folder the page shows, which an import reads: the project's own folder is stale
    // until the project is saved.
    const std::string folder = FilePageControls(page).Folder();
    // A file that is gone (a folder moved, a drive not mounted) stays in use, shown as
    // not found: the import then says so instead of removing what came from it.
    FileRow row = ProjectRules::UsedFileRow(folder, name, extra).value_or(NotFoundFileRow(name, extra));
    // Page 0 is source files, page 1 receiver files and any other page data files; this type is
    // the first half of the read-state key.
    const std::int32_t type = page == SourcePageIndex ? SourceFileType : page == ReceiverPageIndex ? ReceiverFileType
                                                                                                   : DataFileType;
    const auto state = readStates_.find({type, name});
    // Read states come from readStates_, keyed by file type and name, and are attached only to
    // rows whose file was found.
    if (state != readStates_.end() && row.Found())
        row.readState = state->second;
    return row;
}

void FilePagesPanel::ShowReadStates(const std::vector<file_attributes_struct>& used)
{
    // A file the import stopped before comparing (another file was missing) keeps its mark.
    std::map<std::pair<std::int32_t, std::string>, std::string> states;
    for (const file_attributes_struct& file : used) {
        // Keyed by file type and bare file name, so a path to the same name in another folder
        // shares one entry.
        const std::pair<std::int32_t, std::string> key{file.type, Utils::GetFileNameOf(file.path)};
        const auto kept = readStates_.find(key);
        // A file marked not compared keeps its previous text if it had one; otherwise the text
        // comes from FileReadStateText.
        const std::string text = file.status == FileStatusNotCompared && kept != readStates_.end()
                                     ? kept->second
                                     : FileReadStateText(file);
        // An empty text leaves the file out, so it shows no state.
        if (!text.empty())
            states[key] = text;
    }
    // The old map is replaced as a whole: a file missing from `used` loses its state.
    readStates_ = std::move(states);
    RefreshUsedFiles();
}

void FilePagesPanel::RefillUsedFiles(int page)
{
    const tessor_parms_struct& parms = frame_.MainParms();
    QTreeWidget* used = UsedListOf(page);
    QTreeWidget* folderList = page == SourcePageIndex ? SSrcList : page == ReceiverPageIndex ? RSrcList : XSrcList;
    const std::vector<std::string>& names = page == SourcePageIndex   ? parms.Src_Files
                                            : page == ReceiverPageIndex ? parms.Rx_Files
                                                                        : parms.Fb_Files;
    used->clear();
    // What an import of another project found says nothing of this one's files.
    readStates_.clear();
    for (const std::string& name : names) {
        // Source rows start with an empty fourth column; receiver and data rows start with "1".
        const std::string extra = page == SourcePageIndex ? std::string() : std::string("1");
        FileListItems::Append(*used, UsedFileRowOf(page, name, extra));
        const QString caption = QString::fromStdString(name);
        for (int i = 0; i < folderList->topLevelItemCount(); ++i)
            if (folderList->topLevelItem(i)->text(NameColumn) == caption) {
                delete folderList->takeTopLevelItem(i);
                break;
            }
    }
    // Brings the arrow buttons in line with the lists' new contents.
    UpdateIncludeButtons(page);
}

void FilePagesPanel::RefreshUsedFiles()
{
    // Re-reads each used file's time, size and read state from disk.
    ShowUsedFileStates();
    // A file written by a rename over it is no longer the file watched.
    ScheduleWatchUpdate();
}

void FilePagesPanel::ShowUsedFileStates()
{
    // Each row's time and size as its file now has them; its place, selection and fourth
    // column stay. Showing them changes nothing of the project.
    for (int page : {SourcePageIndex, ReceiverPageIndex, DataPageIndex}) {
        QTreeWidget* used = UsedListOf(page);
        // With signals blocked, the row updates do not reach ListChange, so they mark nothing
        // modified and schedule no further watch updates.
        const QSignalBlocker quiet(used);
        for (int i = 0; i < FileListItems::Count(*used); ++i) {
            const FileRow shown = FileListItems::RowAt(*used, i);
            // Keeps the row's name and fourth column and re-reads the rest through UsedFileRowOf.
            FileListItems::Replace(*used, i, UsedFileRowOf(page, shown.name, shown.extra));
        }
    }
}

void FilePagesPanel::ShowDataFileFormats()
{
    const tessor_parms_struct& parms = frame_.MainParms();
    // Projects older than ProjectRules::FormatColumnVersion store no per-file formats, so the rows
    // keep their defaults.
    if (frame_.ProjectFileVersion() < ProjectRules::FormatColumnVersion)
        return;
    const std::vector<int> positions = ListPositionsOfRows(*XDstList, parms.Fb_Files);
    for (std::size_t row = 0; row < positions.size(); ++row) {
        const int i = positions[row];
        if (i < 0 || static_cast<std::size_t>(i) >= parms.Fb_Indexes.size())
            continue;
        const std::int32_t format = parms.Fb_Indexes[static_cast<std::size_t>(i)];
        // A stored format outside the project's format list is skipped, and the row keeps its
        // default column text.
        if (format >= 0 && static_cast<std::size_t>(format) < parms.Fb_Formats.size())
            SetDataFileFormatIndex(static_cast<int>(row), format);
    }
}

void FilePagesPanel::StorePageSettings(tessor_parms_struct& parms) const
{
    // The single-value settings of the pages, by the control table.
    const std::span<const ControlRows::ControlRow> rows = ControlRows::FilePageRows();
    // Row i of the table is applied with the value of control i, the pairing BindRows made in
    // BuildPages.
    for (std::size_t i = 0; i < rows.size(); ++i)
        ControlRows::ApplyRow(rows[i], ValueOf(pageRowControls_[i]), parms);
    // Names and fourth columns are read from the same lists, so Rx_Files lines up with Rx_Indexes
    // and Fb_Files with Fb_Indexes entry by entry.
    parms.Src_Files = ColumnTexts(SDstList, NameColumn);
    parms.Rx_Files = ColumnTexts(RDstList, NameColumn);
    parms.Fb_Files = ColumnTexts(XDstList, NameColumn);
    parms.Rx_Indexes.clear();
    for (const std::string& text : ColumnTexts(RDstList, ExtraColumn))
        parms.Rx_Indexes.push_back(ControlRows::ColumnIndexOf(text));
    parms.Fb_Indexes.clear();
    for (const std::string& text : ColumnTexts(XDstList, ExtraColumn))
        parms.Fb_Indexes.push_back(ControlRows::ColumnIndexOf(text));
    for (std::size_t i = 0; i < P1ID.size(); ++i)
        parms.P1_Id[i] = ControlRows::P1IdOf(P1ID[i]->text().toStdString());
    const QWidget* panels[3] = {SPanel, RPanel, DPanel};
    // Stores the panels' current widths, which ShowPanelWidths applies when loading.
    for (std::size_t i = 0; i < 3; ++i)
        parms.Panel_Width[i] = panels[i]->width();
    parms.Instr_Codes.clear();
    for (int row = 0; row < OutputComponentList->count(); ++row)
        parms.Instr_Codes.push_back(OutputComponentList->item(row)->text().toStdString());
    // SourceMatchingOf turns the two boxes into the single stored value that ShowSourceMatching
    // reads.
    parms.Source_Matching = ControlRows::SourceMatchingOf(SourceMatchingTime->isChecked(), SourceMatchingID->isChecked());
}

void FilePagesPanel::ShowEmptyNumberFields(tessor_parms_struct& parms)
{
    // Both calls go through the same FilePageRows table and pageRowControls_ pairing as
    // StorePageSettings.
    PanelControls::ShowEmptyNumberRows(ControlRows::FilePageRows(), pageRowControls_, parms);
}

bool FilePagesPanel::TakeNumberFields()
{
    return PanelControls::TakeNumberRows(ControlRows::FilePageRows(), pageRowControls_, PanelControls::ShowPageOf);
}

void FilePagesPanel::ReadPages(import_pages_struct& pages) const
{
    // Each folder goes through TrimFolder before the import reads it.
    pages.SFolder = ControlRows::TrimFolder(SFolder->text().toStdString());
    pages.SDstList = FileListItems::Names(*SDstList);
    pages.SFormatSPS = SFormatSPS->isChecked();
    pages.SLineParse = SLineParse->isChecked();
    pages.SLineCol = Gui::GetControlInt(SLineCol, 0);
    pages.SLineLen = Gui::GetControlInt(SLineLen, 0);

    pages.RFolder = ControlRows::TrimFolder(RFolder->text().toStdString());
    pages.RDstList = FileListItems::Names(*RDstList);
    pages.RLineParse = RLineParse->isChecked();
    pages.RLineCol = Gui::GetControlInt(RLineCol, 0);
    pages.RLineLen = Gui::GetControlInt(RLineLen, 0);

    pages.XFolder = ControlRows::TrimFolder(XFolder->text().toStdString());
    // Each data file is paired with ColumnIndexOf of its fourth column plus one.
    for (int row = 0; row < FileListItems::Count(*XDstList); ++row)
        pages.XDstList.push_back({FileListItems::Text(*XDstList, row, NameColumn),
                                  ControlRows::ColumnIndexOf(FileListItems::Text(*XDstList, row, ExtraColumn)) + 1});

    pages.SourceMatchingTime = SourceMatchingTime->isChecked();
    pages.SourceMatchingID = SourceMatchingID->isChecked();
}

std::string FilePagesPanel::DataFolderText() const
{
    // The raw field text, not trimmed.
    return XFolder->text().toStdString();
}

std::vector<std::int32_t> FilePagesPanel::UsedDataFileFormatColumns() const
{
    std::vector<std::int32_t> columns;
    for (int row = 0; row < FileListItems::Count(*XDstList); ++row)
        columns.push_back(GetDataFileFormatIndex(row) + 1);
    return columns;
}

void FilePagesPanel::ClearSourceFields()
{
    // Clears only the folder field and the record preview; the lists are left to ClearLists.
    SFolder->clear();
    SRecord1->clear();
}

void FilePagesPanel::ClearReceiverAndDataFields()
{
    RFolder->clear();
    RRecord1->clear();
    XFolder->clear();
}

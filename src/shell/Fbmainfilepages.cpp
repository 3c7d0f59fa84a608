// TFBMain: the handlers of the three input file pages.
#include "shell/Fbmainform.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <tuple>

#include "framework/app/Messageservice.h"
#include "framework/gui/Controlutils.h"
#include "framework/gui/Dialogform.h"
#include "framework/gui/Dialogutils.h"
#include "framework/gui/Logviewform.h"
#include "framework/gui/Modalseam.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "shell/Fbformat.h"
#include "shell/Filelistitems.h"
#include "shell/Filepages.h"

namespace {

// Gives the sender's "Tag" property as an int, or -1 for a null sender or one with no Tag; -1
// reaches FilePageControls' default (empty controls) or FolderFieldOfTag's default (null).
int TagOf(const QObject* sender)
{
    return sender != nullptr && sender->property("Tag").isValid() ? sender->property("Tag").toInt() : -1;
}

// Puts a control right after another in the box layout that holds that one.
void InsertAfter(QWidget* anchor, QWidget* added)
{
    // Does nothing without a parent; otherwise it searches every box layout under the parent,
    // nested ones included, and inserts into the first one that holds the anchor. If none holds
    // it, the added widget keeps its parent but gets no place in a layout.
    if (anchor == nullptr || anchor->parentWidget() == nullptr)
        return;
    for (QBoxLayout* layout : anchor->parentWidget()->findChildren<QBoxLayout*>()) {
        const int at = layout->indexOf(anchor);
        if (at >= 0) {
            layout->insertWidget(at + 1, added);
            return;
        }
    }
}

}  // namespace

// Groups each input page's folder field, folder list, used list and four move buttons. Any other
// page gives value-initialised controls, so callers test folderList or usedList for null before
// using them.
FilePages::PageControls TFBMain::FilePageControls(int page) const
{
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

QLineEdit* TFBMain::FolderFieldOfTag(int tag) const
{
    // Tags 0 to 2 are the three input pages' folder fields; 3 and 4 are looked up by object name
    // and can be null if no such control exists.
    switch (tag) {
    case 0: return SFolder;
    case 1: return RFolder;
    case 2: return XFolder;
    case 3: return Find<QLineEdit>("OutputFolder");
    case 4: return Find<QLineEdit>("DBFolder");
    default: return nullptr;
    }
}

int TFBMain::PageOfList(const QAbstractItemView* list) const
{
    // Walks every page index from source to data; a null list or one that is on no page gives -1.
    for (int page = SourcePageIndex; page <= DataPageIndex; ++page) {
        const FilePages::PageControls c = FilePageControls(page);
        if (list != nullptr && (list == c.folderList || list == c.usedList))
            return page;
    }
    return -1;
}

QAbstractItemView* TFBMain::FocusedFileList() const
{
    // The window's focus widget: the list the popup was opened over, also while another
    // window is active.
    QWidget* focused = focusWidget();
    for (QAbstractItemView* list : {static_cast<QAbstractItemView*>(SSrcList), static_cast<QAbstractItemView*>(SDstList),
                                    static_cast<QAbstractItemView*>(RSrcList), static_cast<QAbstractItemView*>(RDstList),
                                    static_cast<QAbstractItemView*>(XSrcList), static_cast<QAbstractItemView*>(XDstList)}) {
        // The viewport is compared too, because the focus widget can be the list's viewport rather
        // than the list itself.
        if (list != nullptr && (list == focused || list->viewport() == focused))
            return list;
    }
    return nullptr;
}

void TFBMain::ScanFolderFiles(int page, bool keepUsed)
{
    FilePages::ScanFolderFiles(FilePageControls(page), keepUsed);
}

void TFBMain::UpdateIncludeButtons(int page)
{
    FilePages::UpdateIncludeButtons(FilePageControls(page));
}

int TFBMain::FirstSelectedIndex(const QAbstractItemView* list) const
{
    return list != nullptr ? FileListItems::FirstSelected(*list) : -1;
}

void TFBMain::MoveSelectedFiles(QAbstractItemView* from, QAbstractItemView* to)
{
    if (from == nullptr || to == nullptr)
        return;
    // Only a move into the receiver used list fills the extra column, with the file's
    // ReceiverFileIndex as decimal text; every other move passes an empty function.
    std::function<std::string(const FileRow&)> extraOf;
    if (to == RDstList) {
        const std::string folder = FilePageControls(ReceiverPageIndex).Folder();
        extraOf = [folder](const FileRow& row) {
            return std::to_string(ReceiverFileIndex(Utils::JoinPath(folder, row.name)));
        };
    }
    FilePages::MoveSelectedFiles(*from, *to, extraOf);
}

// The position is the first selected row taken before the move, so the selection lands near where
// the moved rows were. The buttons are then refreshed for the list's page.
void TFBMain::SelectAfterMove(QAbstractItemView* list, int position)
{
    if (list == nullptr)
        return;
    FilePages::SelectAfterMove(*list, position);
    const int page = PageOfList(list);
    UpdateIncludeButtons(page);
    // Only the source and receiver pages show a first record.
    if (page == SourcePageIndex || page == ReceiverPageIndex)
        ShowFirstRecord(page);
}

void TFBMain::IncludeBtnClick(QObject* sender)
{
    const FilePages::PageControls c = FilePageControls(TagOf(sender));
    if (c.folderList == nullptr)
        return;
    // Read before the move, since the move takes the selected rows out of the folder list.
    const int p = FirstSelectedIndex(c.folderList);
    MoveSelectedFiles(c.folderList, c.usedList);
    SelectAfterMove(c.folderList, p);
    // Files added to the data page go straight on to the format dialog, called with its show flag
    // false.
    if (c.page == DataPageIndex)
        OpenFormatDialog(false);
}

void TFBMain::IncAllBtnClick(QObject* sender)
{
    const FilePages::PageControls c = FilePageControls(TagOf(sender));
    if (c.folderList == nullptr)
        return;
    // With every row selected and moved, the folder list is empty, so its selection goes to
    // position 0.
    FileListItems::SelectAll(*c.folderList);
    MoveSelectedFiles(c.folderList, c.usedList);
    SelectAfterMove(c.folderList, 0);
    if (c.page == DataPageIndex)
        OpenFormatDialog(false);
}

void TFBMain::ExcludeBtnClick(QObject* sender)
{
    const FilePages::PageControls c = FilePageControls(TagOf(sender));
    if (c.usedList == nullptr)
        return;
    // Moving back to the folder list never opens the format dialog, on any page.
    const int p = FirstSelectedIndex(c.usedList);
    MoveSelectedFiles(c.usedList, c.folderList);
    SelectAfterMove(c.usedList, p);
}

void TFBMain::ExcAllBtnClick(QObject* sender)
{
    const FilePages::PageControls c = FilePageControls(TagOf(sender));
    if (c.usedList == nullptr)
        return;
    FileListItems::SelectAll(*c.usedList);
    MoveSelectedFiles(c.usedList, c.folderList);
    SelectAfterMove(c.usedList, 0);
}

void TFBMain::BrowseClick(QObject* sender)
{
    const int tag = TagOf(sender);
    QLineEdit* field = FolderFieldOfTag(tag);
    // Needs both a folder field for the tag and the shared folder dialog. The dialog starts at the
    // field's trimmed text, and a cancel or an empty choice leaves the field unchanged.
    if (field == nullptr || SelectFolderDialog == nullptr)
        return;
    Gui::PrepareFolderDialog(*SelectFolderDialog, FolderDialogTitle(tag), Utils::TrimText(field->text().toStdString()));
    if (Gui::ExecModal(*SelectFolderDialog) != QDialog::Accepted)
        return;
    const std::string chosen = Gui::GetDialogFileName(*SelectFolderDialog);
    if (!chosen.empty())
        field->setText(QString::fromStdString(chosen));
}

void TFBMain::ExploreBtnClick(QObject* sender)
{
    // Opens the trimmed folder text; an unknown tag does nothing.
    if (QLineEdit* field = FolderFieldOfTag(TagOf(sender)))
        Gui::ShellOpen(Utils::TrimText(field->text().toStdString()), "");
}

void TFBMain::Record1KeyUpDown(QObject* sender)
{
    auto* record = qobject_cast<QLineEdit*>(sender);
    // Only the two first-record fields have a column label; a sender that is neither is ignored.
    QLabel* label = record == SRecord1 ? SCol : record == RRecord1 ? RCol : nullptr;
    if (record != nullptr && label != nullptr)
        label->setText(QString::fromStdString(FilePages::RecordColumnOf(*record)));
}

void TFBMain::Record1MouseUpDown(QObject* sender)
{
    Record1KeyUpDown(sender);
}

// A format change is refused while a run exists, as are other commands that replace the lists a
// run walks.
void TFBMain::FBFileFormatBtnClick()
{
    // A format change reads the data files again, into the lists a run walks.
    if (RefusedWhileComputing("Data Format"))
        return;
    // The dialog opens with its show flag true only when a row of the data used list is selected;
    // otherwise a message explains what to select.
    if (XDstList != nullptr && FileListItems::FirstSelected(*XDstList) >= 0)
        OpenFormatDialog(true);
    else
        App::ShowInformationMessage("No data files selected\n\nSelect the files in the \"Files in Database\" list "
                                    "to which to apply this format");
}

void TFBMain::OpenFormatDialog(bool show)
{
    if (XDstList == nullptr)
        return;
    // The dialog works on the data folder and the main set's formats, and hands its result back
    // through ApplyDataFormat.
    FilePages::OpenFormatDialog(this, show, *XDstList, FilePageControls(DataPageIndex).Folder(), mainParms.Fb_Formats,
                                [this](TFBFormat& dialog) { ApplyDataFormat(dialog); });
}

void TFBMain::ApplyDataFormat(TFBFormat& dialog)
{
    // Checked again when the dialog's result is applied, not only when the button was clicked.
    if (RefusedWhileComputing("Data Format"))
        return;
    if (XDstList == nullptr) {
        // Without a data list nothing can be applied, so the dialog is scheduled for deletion.
        dialog.deleteLater();
        return;
    }
    // The window is marked modified only when the apply reports a change.
    if (FilePages::ApplyDataFormat(dialog, *XDstList, mainParms.Fb_Formats))
        modified = true;
}

void TFBMain::SetDataFileFormatIndex(int row, int format)
{
    // The format is kept as text in the data list's extra column; StartComputeRun reads it back
    // through GetDataFileFormatIndex and adds 1 to each value.
    if (XDstList != nullptr)
        FileListItems::SetExtra(*XDstList, row, DataFormatColumnText(format));
}

int TFBMain::GetDataFileFormatIndex(int row) const
{
    // Gives -1 when there is no data list.
    return XDstList != nullptr ? DataFormatFromColumn(FileListItems::Text(*XDstList, row, ExtraColumn)) : -1;
}

void TFBMain::ListColumnClick(QAbstractItemView* list, int column)
{
    if (list != nullptr)
        FilePages::ListColumnClick(*list, column);
}

void TFBMain::PopupMenuEditFileClick()
{
    QAbstractItemView* list = FocusedFileList();
    const int page = PageOfList(list);
    if (list == nullptr || FileListItems::FirstSelected(*list) < 0)
        return;
    // The path joins the page's folder with the name of the first selected row; the early return
    // above ensures the list is one of the six and that a row is selected.
    const std::string path =
        Utils::JoinPath(FilePageControls(page).Folder(), FileListItems::Text(*list, FileListItems::FirstSelected(*list), NameColumn));
    auto* view = new TLogView(this, path, true, true, true);
    view->setWindowTitle(QString::fromStdString(path));
    // The save dialog's default filter follows the page: the filter index is the page index plus
    // one.
    Gui::SetFileDialogFilter(*view->SaveDialog,
                             "Source Files (*.S)|*.s|Receiver Files (*.R)|*.r|First Break Files (*.txt)|*.txt|All Files (*.*)|*.*",
                             page + 1);
    view->SaveDialog->setDefaultSuffix(QString());
    view->show();
}

void TFBMain::PopupMenuDeleteFileClick()
{
    QAbstractItemView* list = FocusedFileList();
    const int page = PageOfList(list);
    if (list == nullptr)
        return;
    // Deletes the selected files from the focused list and from its page's folder, then refreshes
    // that page's buttons.
    FilePages::DeleteSelectedFiles(*list, FilePageControls(page).Folder());
    UpdateIncludeButtons(page);
}

void TFBMain::PopupMenuSetReceiverIndexClick()
{
    // Acts only when the receiver used list holds the focus.
    if (RDstList == nullptr || FocusedFileList() != RDstList)
        return;
    const int first = FileListItems::FirstSelected(*RDstList);
    if (first < 0)
        return;
    // The prompt starts from the first selected row's current index; a cancel or an empty answer
    // changes nothing.
    const DialogResult answer = PromptForText(this, "Receiver Index", "Index (1-35 or A-Z)",
                                              FileListItems::Text(*RDstList, first, ExtraColumn));
    if (answer.Ok && !answer.Text1.empty())
        FilePages::SetReceiverIndexOfSelection(*RDstList, answer.Text1);
}

// Creates controls as well as connecting them, so a second call would add more buttons and labels
// and a second set of connections.
void TFBMain::ConnectFilePages()
{
    // Controls of these pages that the window's layout leaves to them: an "Open" button
    // beside each folder's browse button, the column read-outs of the first records and
    // the data page's "Format" button.
    for (QAbstractButton* browse : findChildren<QAbstractButton*>()) {
        const QString name = browse->objectName();
        // Only buttons whose name ends in "Browse" and that carry a Tag get an "Open" button.
        if (!name.endsWith(QLatin1String("Browse")) || !browse->property("Tag").isValid())
            continue;
        auto* explore = new QPushButton(QStringLiteral("Open"), browse->parentWidget());
        explore->setObjectName(QString(name).replace(QLatin1String("Browse"), QLatin1String("Explore")));
        // The shared Tag makes ExploreBtnClick find the same folder field that BrowseClick fills.
        explore->setProperty("Tag", browse->property("Tag"));
        explore->setToolTip(QStringLiteral("Open the folder in the file manager"));
        explore->setMaximumWidth(std::max(48, explore->sizeHint().width()));
        InsertAfter(browse, explore);
        connect(browse, &QAbstractButton::clicked, this, [this, browse] { BrowseClick(browse); });
        connect(explore, &QAbstractButton::clicked, this, [this, explore] { ExploreBtnClick(explore); });
    }
    // Each label is passed by address so that SCol and RCol are set to the new labels; a missing
    // record field gets no label.
    for (auto [record, label, name] : {std::tuple{SRecord1, &SCol, "SCol"}, std::tuple{RRecord1, &RCol, "RCol"}}) {
        if (record == nullptr)
            continue;
        *label = new QLabel(QStringLiteral("Col: 1"), record->parentWidget());
        (*label)->setObjectName(QLatin1String(name));
        (*label)->setMinimumWidth((*label)->fontMetrics().horizontalAdvance(QStringLiteral("Col: 888")));
        (*label)->setToolTip(QStringLiteral("Column after the caret or selection"));
        InsertAfter(record, *label);
    }
    if (XExAllBtn != nullptr) {
        FBFileFormatBtn = new QPushButton(QStringLiteral("Format"), XExAllBtn->parentWidget());
        FBFileFormatBtn->setObjectName(QStringLiteral("FBFileFormatBtn"));
        FBFileFormatBtn->setToolTip(QStringLiteral("Data format of the selected files in the database list"));
        FBFileFormatBtn->setProperty("Tag", DataPageIndex);
        for (QBoxLayout* layout : XExAllBtn->parentWidget()->findChildren<QBoxLayout*>()) {
            const int at = layout->indexOf(XExAllBtn);
            if (at >= 0) {
                // The Format button follows the exclude-all button after a 12-pixel gap, placed in
                // the first layout that holds that button.
                layout->insertSpacing(at + 1, 12);
                layout->insertWidget(at + 2, FBFileFormatBtn);
                break;
            }
        }
    }

    for (int page = SourcePageIndex; page <= DataPageIndex; ++page) {
        const FilePages::PageControls c = FilePageControls(page);
        // Null buttons are skipped. The handler is stored as a member pointer and called with the
        // button as its sender, so the handler reads the page from that button's Tag.
        const auto click = [this](QAbstractButton* button, void (TFBMain::*handler)(QObject*)) {
            if (button != nullptr)
                connect(button, &QAbstractButton::clicked, this, [this, button, handler] { (this->*handler)(button); });
        };
        click(c.includeBtn, &TFBMain::IncludeBtnClick);
        click(c.incAllBtn, &TFBMain::IncAllBtnClick);
        click(c.excludeBtn, &TFBMain::ExcludeBtnClick);
        click(c.exAllBtn, &TFBMain::ExcAllBtnClick);
        for (QAbstractItemView* list : {c.folderList, c.usedList}) {
            QHeaderView* header = nullptr;
            // Only tree and table views have a header to make clickable; other views get no
            // column-click handling.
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
        // Caret moves and selection changes both refresh the column label.
        connect(record, &QLineEdit::cursorPositionChanged, this, [this, record] { Record1KeyUpDown(record); });
        connect(record, &QLineEdit::selectionChanged, this, [this, record] { Record1MouseUpDown(record); });
    }
    if (FBFileFormatBtn != nullptr)
        connect(FBFileFormatBtn, &QAbstractButton::clicked, this, [this] { FBFileFormatBtnClick(); });
    // Actions are found by object name; a missing action is skipped without notice.
    const auto action = [this](const char* name, void (TFBMain::*handler)()) {
        if (auto* a = findChild<QAction*>(QLatin1String(name)))
            connect(a, &QAction::triggered, this, handler);
    };
    action("PopupMenuEdit", &TFBMain::PopupMenuEditFileClick);
    action("PopupMenuDelete", &TFBMain::PopupMenuDeleteFileClick);
    action("PopupMenuSetReceiverIndex", &TFBMain::PopupMenuSetReceiverIndexClick);
}

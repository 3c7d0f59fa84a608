#pragma once
// The main window's three input file pages (source, receiver and data files): the folder
// fields, the file lists and their buttons, the first records, the source format and line
// parsing, source matching and the receiver components, with their handlers.
#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "import/Importcontext.h"
#include "model/Tessordefinitions.h"
#include "shell/Filepages.h"
#include "shell/Filepagesframe.h"
#include "framework/gui/Keymodifiers.h"

class QAbstractItemView;
class QAction;
class QBoxLayout;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;

class QTreeWidget;
class QVBoxLayout;
class QWidget;
class TFBFormat;

class FilePagesPanel : public QObject {
public:
    explicit FilePagesPanel(FilePagesFrame& frame);

    // The file lists' popup menu, a child of the window.
    void BuildPopupMenu(QWidget& window);
    // Where the window puts the settings it shows on these pages: below a page's groups,
    // and beside the receiver page's line and component groups.
    struct SettingsPlaces {
        std::array<QVBoxLayout*, 3> pages{};
        QHBoxLayout* receiverRow = nullptr;
        QHBoxLayout* dataRow = nullptr;
    };
    // The folder rows, file lists and buttons of the three pages, the source page's groups,
    // the receiver page's line and component groups and the data page's source matching,
    // with their small handlers.
    SettingsPlaces BuildPages(QWidget& sourcePage, QWidget& receiverPage, QWidget& dataPage);
    // Once every control of the window exists: the folder buttons of every page among them.
    void ConnectFilePages();

    // The project's settings into the pages, step by step as the window shows a project.
    void ShowFolders(const tessor_parms_struct& parms);
    void ShowLineSettings(const tessor_parms_struct& parms);
    void ShowPanelWidths(const std::array<std::int32_t, 3>& widths, int windowWidth);
    void ShowOutputComponents(const std::vector<std::string>& codes);
    void ShowReceiverIndexes(const tessor_parms_struct& parms);
    void ShowSourceMatching(std::int32_t matching);
    void ShowInputComponents(const std::vector<std::string>& codes);
    // The used files of the main set back into a page's list; files that are gone are shown
    // as not found.
    void RefillUsedFiles(int page);
    // The used files' times and sizes from the disk again, once they were read.
    void RefreshUsedFiles();
    // How the last import left each used file (not read, read with faults), from the rows
    // it holds; the lists show it.
    void ShowReadStates(const std::vector<file_attributes_struct>& used);
    void ShowDataFileFormats();
    // The pages' part of the settings and of what an import reads.
    void StorePageSettings(tessor_parms_struct& parms) const;
    void ReadPages(import_pages_struct& pages) const;
    // The line number columns and lengths hold whole numbers in range; otherwise the first
    // that does not is shown and told.
    bool TakeNumberFields();
    // Empty line number fields show the set's values.
    void ShowEmptyNumberFields(tessor_parms_struct& parms);
    void ClearLists();
    // The file panels' width for a window of the given width.
    void ResizePanels(int windowWidth);

    // Handlers.
    void ShowFirstRecord(int page);
    // The person ended an edit of a folder field (Enter, or the focus left it): a change
    // only when it names another folder than the one listed.
    void FolderEditFinished(QObject* sender);
    // Each folder typed with the focus still in its field, ended as if the focus left it:
    // a shortcut or the window's close moves no focus.
    void FinishFolderEdits();
    // typed: the person ended an edit of the folder, and is told when it cannot be listed.
    void FolderChange(QObject* sender, bool typed = false);
    void FileFormatChange();
    void ListChange();
    void FileListKeyUp(QObject* sender, int key, Qt::KeyboardModifiers shift);
    void FileListRefreshClick();
    void FileListPopupMenuPopup();
    void ScanFolderFiles(int page, bool keepUsed);
    void UpdateIncludeButtons(int page);
    void BrowseClick(QObject* sender);
    void ExploreBtnClick(QObject* sender);
    void IncludeBtnClick(QObject* sender);
    void IncAllBtnClick(QObject* sender);
    void ExcludeBtnClick(QObject* sender);
    void ExcAllBtnClick(QObject* sender);
    void Record1KeyUpDown(QObject* sender);
    void Record1MouseUpDown(QObject* sender);
    void FBFileFormatBtnClick();
    void ListColumnClick(QAbstractItemView* list, int column);
    void PopupMenuEditFileClick();
    void PopupMenuDeleteFileClick();
    void PopupMenuSetReceiverIndexClick();
    void SetDataFileFormatIndex(int row, int format);
    int GetDataFileFormatIndex(int row) const;
    // ---- What the other panels read and change of these pages, through the frame.
    // The data folder as its field holds it.
    std::string DataFolderText() const;
    // Per used data file, in list order, the column of its format.
    std::vector<std::int32_t> UsedDataFileFormatColumns() const;
    // The source folder and first record emptied for a new project; then the receiver
    // folder, its first record and the data folder.
    void ClearSourceFields();
    void ClearReceiverAndDataFields();
    void SFormatSPSClick();
    void SFormatP1Click();
    void ParseLineClick();
    void DefineCodeBtnClick();
    void RemoveCodeBtnClick();
    void AddCodeBtnClick();
    void SourceMatchingOptionClick(QObject* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Gui::KeyPressModifiers fileListKeys_;  // modifiers at each key's press
    struct PageParts;
    QTreeWidget* FileList(const char* name, int page, const QStringList& columns);
    // One page's folder row, its two lists and the buttons between them.
    QVBoxLayout* BuildFilePage(const PageParts& parts, int page);
    // The small handlers of the folder fields, the line fields and the lists.
    void ConnectPageHandlers();
    // Puts a control right after another in the row that holds that one.
    void InsertAfter(QWidget* anchor, QWidget* added);
    // The "From col:" and "length:" fields beside a "Parse line no." check box.
    void ShowLineFields(QCheckBox* parse, QLineEdit* column, QLineEdit* length);
    void BuildSourceGroups(QWidget& page, QVBoxLayout& pageLayout);
    void BuildReceiverGroups(QWidget& page, SettingsPlaces& places);
    void BuildDataGroups(QWidget& page, SettingsPlaces& places);
    void ConnectInputSettings();
    FilePages::PageControls FilePageControls(int page) const;
    QLineEdit* FolderFieldOfTag(int tag) const;
    int PageOfList(const QAbstractItemView* list) const;
    int PageOfFocus() const;
    QAbstractItemView* FocusedFileList() const;
    QTreeWidget* UsedListOf(int page) const;
    QLineEdit* FolderOf(int page) const;
    // A used file's row as the disk has it now, in the project's folder of the page.
    FileRow UsedFileRowOf(int page, const std::string& name, const std::string& extra) const;
    void MoveSelectedFiles(QAbstractItemView* from, QAbstractItemView* to);
    void SelectAfterMove(QAbstractItemView* list, int position);
    void OpenFormatDialog(bool show);
    void ApplyDataFormat(TFBFormat& dialog);

    FilePagesFrame& frame_;
    // The single-value settings of the pages, in the rows' order of their table.
    std::vector<QWidget*> pageRowControls_;
    // The row layout that holds a folder's browse button, a first record or the data page's
    // buttons, for the controls put beside them once every page exists.
    std::map<const QWidget*, QBoxLayout*> rowOf_;
    std::array<QPushButton*, 3> folderBrowse_{};
    // The output and database folders of the settings, which share the pages' folder commands.
    std::array<FolderRow, 2> sharedFolders_{};
    // The "From col:" and "length:" labels of a "Parse line no." check box.
    std::map<const QCheckBox*, std::array<QLabel*, 2>> lineLabels_;
    // The pages' folders: a used file that comes back (or goes) shows so at once, not only
    // after the next import.
    QFileSystemWatcher* folderWatcher_ = nullptr;
    bool watchPending_ = false;
    void WatchPageFolders();
    // Once the events of the moment are done: a list filled row by row asks once.
    void ScheduleWatchUpdate();
    // Each used file's time and size as the disk has them now.
    void ShowUsedFileStates();
    // Per file type and name (one folder a page): how its last read left it, for the used lists.
    std::map<std::pair<std::int32_t, std::string>, std::string> readStates_;
    // Per page: the folder the lists were filled from, and whether the folder field's next
    // text change is the person's typing.
    std::array<std::string, 3> listedFolders_{};
    std::array<bool, 3> folderTyped_{};

    QMenu* FileListPopupMenu = nullptr;
    QAction* PopupMenuSetReceiverIndex = nullptr;
    QLineEdit* SFolder = nullptr;
    QLineEdit* RFolder = nullptr;
    QLineEdit* XFolder = nullptr;
    QWidget* SPanel = nullptr;
    QWidget* RPanel = nullptr;
    QWidget* DPanel = nullptr;
    QTreeWidget* SSrcList = nullptr;
    QTreeWidget* SDstList = nullptr;
    QTreeWidget* RSrcList = nullptr;
    QTreeWidget* RDstList = nullptr;
    QTreeWidget* XSrcList = nullptr;
    QTreeWidget* XDstList = nullptr;
    QPushButton* SIncludeBtn = nullptr;
    QPushButton* SIncAllBtn = nullptr;
    QPushButton* SExcludeBtn = nullptr;
    QPushButton* SExAllBtn = nullptr;
    QPushButton* RIncludeBtn = nullptr;
    QPushButton* RIncAllBtn = nullptr;
    QPushButton* RExcludeBtn = nullptr;
    QPushButton* RExAllBtn = nullptr;
    QPushButton* XIncludeBtn = nullptr;
    QPushButton* XIncAllBtn = nullptr;
    QPushButton* XExcludeBtn = nullptr;
    QPushButton* XExAllBtn = nullptr;
    QLineEdit* SRecord1 = nullptr;
    QLineEdit* RRecord1 = nullptr;
    QLabel* SCol = nullptr;  // column read-outs of the first-record fields
    QLabel* RCol = nullptr;
    QRadioButton* SFormatSPS = nullptr;
    QRadioButton* SFormatP1 = nullptr;
    QWidget* SPSParsePanel = nullptr;
    QWidget* P1IDPanel = nullptr;
    std::array<QLineEdit*, 4> P1ID{};
    QCheckBox* SLineParse = nullptr;
    QLineEdit* SLineCol = nullptr;
    QLineEdit* SLineLen = nullptr;
    QCheckBox* RLineParse = nullptr;
    QLineEdit* RLineCol = nullptr;
    QLineEdit* RLineLen = nullptr;
    QCheckBox* SourceMatchingTime = nullptr;
    QCheckBox* SourceMatchingID = nullptr;
    QListWidget* InputComponentList = nullptr;
    QListWidget* OutputComponentList = nullptr;
    QPushButton* AddCodeBtn = nullptr;
    QPushButton* DefineCodeBtn = nullptr;
    QPushButton* RemoveCodeBtn = nullptr;
    QPushButton* FBFileFormatBtn = nullptr;  // the data page's "Format" button
};

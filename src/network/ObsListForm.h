#pragma once
// The observation list: every observation of the listed receivers, for inspection,
// rejection, re-enabling, sorting and CSV export. Shown modeless; frees itself on OK,
// Cancel and the close box. Edits not written are never dropped unasked: Cancel, Escape
// and the close box ask "Save changes?" with Yes, No and Cancel, and Cancel keeps the list
// open with them.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Tessordefinitions.h"
#include "network/Obslist.h"
#include "network/Obslistmodel.h"
#include "network/Observationlist.h"
#include "framework/gui/Keymodifiers.h"

class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class QTableView;
class QWidget;

class TObsList : public QDialog {
    Q_OBJECT
public:
    // Runs a write on a worker: work there, done (with what work answered) on the window
    // thread once it has ended; false when it could not start. Empty: the write runs here.
    using WorkRunner = std::function<bool(std::function<bool()> work, std::function<void(bool)> done)>;

    // runExists tells whether a computation run (or other long work) exists: edits are
    // refused then.
    TObsList(QWidget* owner, const std::string& caption, std::vector<source_struct>& sources,
             std::vector<receiver_struct>& receivers, tessor_parms_struct& parms,
             std::function<bool()> runExists = {}, WorkRunner runWork = {});
    ~TObsList() override;

    // Opens a written CSV file; the desktop's handler unless replaced.
    std::function<void(const std::string&)> OpenFile;
    // Whether the project the list was opened on is still the one open; unset, it is. A
    // list whose project has gone changes and writes nothing: its rows may find another
    // project's receivers at the same places.
    std::function<bool()> OwnProjectOpen;

    QWidget* Panel1 = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* RejectBtn = nullptr;
    QPushButton* EnableBtn = nullptr;
    QCheckBox* ShowRangeGated = nullptr;
    QCheckBox* ShowNotUsed = nullptr;
    QCheckBox* ShowEN = nullptr;
    QTableView* List = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* SaveAllToCSV = nullptr;
    QAction* SaveSelectedToCSV = nullptr;

    const ObsList::ObservationList& Observations() const { return *list_; }
    const std::string& ListName() const { return list_->ListName(); }
    std::int32_t FormatIndex() const { return list_->FormatIndex(); }
    bool Modified() const { return list_->Modified(); }

    // The list's project goes (another opened or made, the program closed). Edits not
    // written are asked about as Cancel asks, the question naming the list's receivers;
    // nothing is done yet, so that one window's Cancel can keep every window as it was.
    enum class Leave { Close, Write, Keep };
    Leave AskToLeave();
    // Writes the edits (on the worker when there is one), then closes as OK does; then runs
    // once they are stored. A failed write keeps the list with its edits and says why.
    void WriteAndClose(std::function<void()> then);
    // Closes as Cancel's No does: the edits are given up and the observations released.
    void CloseWithoutWriting();

public slots:
    void OkBtnClick();
    void CancelBtnClick();
    void RejectBtnClick();
    void EnableBtnClick();
    void OptionCheck();
    void ListColumnClick(int column);
    void SaveToCSVClick(QAction* sender);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Gui::KeyPressModifiers listKeys_;  // modifiers at each key's press
    void BuildList();
    void BuildButtonPanel();
    void BuildPopupMenu();
    void ConnectCommands();
    void CentreOnScreen(QWidget* owner);
    // The window as wide as its columns need, up to its screen's width.
    void FitToColumns(QWidget* owner);
    ObsList::Filter CurrentFilter() const;
    bool RefusedDuringRun() const;
    // The list's project has gone: told, and the list closes without writing.
    bool RefusedProjectGone();
    void SetSelectedStatus(ObservationStatus status);
    void StoreColumnWidths();
    // With the modifiers held when the key went down.
    void ListKeyUp(QKeyEvent* event, Qt::KeyboardModifiers modifiers);
    // Closes and frees the window after the current event.
    void Release();
    // Writes the changes, on the worker when there is one; then runs once they are stored.
    void WriteThen(std::function<void()> then);
    // Cancel, Escape and the close box: with edits, the question; false when the list stays.
    bool CloseAsCancel();

    tessor_parms_struct& parms_;
    std::function<bool()> runExists_;
    WorkRunner runWork_;
    bool writing_ = false;  // a write is under way: the window stays until it has ended
    bool released_ = false;  // closed by OK, Cancel or its project: it goes with the next event
    std::unique_ptr<ObsList::ObservationList> list_;
    ObsListModel* model_ = nullptr;
};

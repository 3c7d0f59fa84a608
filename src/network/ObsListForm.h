#pragma once
// The observation list: every observation of the listed receivers, for inspection,
// rejection, re-enabling, sorting and CSV export. Shown modeless; frees itself on OK,
// Cancel and the close box.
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
    ObsList::Filter CurrentFilter() const;
    bool RefusedDuringRun() const;
    void SetSelectedStatus(ObservationStatus status);
    void DropLostRows();
    void StoreColumnWidths();
    // With the modifiers held when the key went down.
    void ListKeyUp(QKeyEvent* event, Qt::KeyboardModifiers modifiers);
    // Closes and frees the window after the current event.
    void Release();
    // Writes the changes, on the worker when there is one; then runs once they are stored.
    void WriteThen(std::function<void()> then);

    tessor_parms_struct& parms_;
    std::function<bool()> runExists_;
    WorkRunner runWork_;
    bool writing_ = false;  // a write is under way: the window stays until it has ended
    std::unique_ptr<ObsList::ObservationList> list_;
    ObsListModel* model_ = nullptr;
};

#pragma once
// What the three movement-analysis windows share: a list of checkable rows between an
// options panel and a button panel, Select All/None and the popup Select/De-select,
// at most one movement plot at a time, and the placement kept in the main parameter set.
// Each window is modeless and frees itself when closed. Whatever a window reads or
// changes of the database is a piece of the session's work on the worker, with a
// connection of its own: refused while a run or other work is under way; Escape asks
// to stop the window's own work, and closing the window stops it.
#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compute/Tlaanalysis.h"
#include "shell/Movementhost.h"
#include "framework/gui/Keymodifiers.h"

class DBManager;
class QAction;
class QMenu;
class QPushButton;
class QTreeWidget;

class MovementForm : public QDialog {
    Q_OBJECT
public:
    ~MovementForm() override;

    QWidget* TopPanel = nullptr;
    QWidget* BottomPanel = nullptr;
    QPushButton* SelectAllBtn = nullptr;
    QPushButton* SelectNoneBtn = nullptr;
    QPushButton* ApplyIndexesBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QTreeWidget* List = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* RMDResults = nullptr;
    QAction* ListSelect = nullptr;
    QAction* ListDeselect = nullptr;

    int RowCount() const;
    // Rows of the last fill are still being added.
    bool Filling() const { return filling_; }
    std::vector<std::string> RowTexts(int row) const;
    bool IsRowChecked(int row) const;
    void SetRowChecked(int row, bool checked);
    // The movement plot this window shows; nullptr when none.
    QWidget* PlotWindow() const { return plot_.data(); }
    // Keeps where the window stands in the main parameter set, as closing it does.
    void StorePlacement();

    // Rows ticked and not yet applied: the window's edits.
    bool HasTickedRows() const;
    // The window's project goes (another opened or made, the program closed). With ticked
    // rows it asks whether to apply them, Yes, No or Cancel; nothing is done yet.
    enum class Leave { Close, Apply, Keep };
    Leave AskToLeave();
    // Applies the ticked rows as Apply Indexes does; then runs once they are applied and
    // the window has gone. False when nothing was started (refused, or the rows no longer
    // fit the receivers, told): the window stays, and then never runs.
    bool ApplyThen(std::function<void()> then);

public slots:
    void SelectAllBtnClick();
    void SelectNoneBtnClick();
    void ApplyIndexesBtnClick();
    void CloseBtnClick();
    void ListSelectClick();
    void ListDeselectClick();
    void ListClick();

protected:
    MovementForm(QWidget* owner, MovementHost& host, const QString& name, const QString& caption,
                 win_parms_struct tessor_parms_struct::*placement, QSize clientSize);

    void SetColumns(const std::vector<std::pair<QString, int>>& columns);
    void SetColumnCaption(int column, const QString& caption);
    void ClearRows();
    // Replaces the rows; a long list is added a few thousand rows per turn of the event
    // loop, the first at once, so that the window never stops for it. The buttons wait
    // for the last row.
    void FillRows(std::vector<std::vector<std::string>> rows);
    // The highlighted row the plot is of: the first selected one, else the first row
    // (which becomes selected); -1 with an empty list.
    int PlotRow();

    // The window's database work on the session's worker (refused with a box while a run
    // or other work is under way); done runs only while the window is still there.
    bool RunWork(Gui::SessionState state, const std::string& command, ReceiverWork work, ReceiverDone done);
    // Whether the window's own work is under way.
    bool Working() const { return working_; }
    // True when a plot asked for now waits for the window's own work: it is shown once
    // that has ended.
    bool PlotWaits();
    // False when the plot stays: the person kept a report edited in it.
    bool ClosePlot();
    // Shows the plot of the receiver with one marker, closing the one shown before.
    void ShowPlot(std::int32_t receiver, const std::vector<FB_struct>& observations, const RMD_results_struct& rmd,
                  double marker, const std::string& label);
    // The plot of an analysed receiver at a break: its results read again on the worker,
    // the observations those the analysis read; "Nothing to show" when the results cannot be read.
    void ShowAnalysedPlot(const Tla::analysis_result_struct& analysis, std::int32_t receiver,
                          std::int32_t observation, const std::string& label);
    // Reports, plots and the files they write start from the working folder.
    void RestoreWorkingFolder() const;
    // Closes and frees the window after the current event.
    void Release();
    // Splits receivers at (receiver position, pivot) pairs on the worker; when they were
    // made the main window's list shows them, its selection is cleared and this window
    // released. A database failure is shown.
    void ApplySplits(std::vector<int_pair_struct> splits);

    virtual void ShowMovementPlot() = 0;
    virtual void ApplyIndexes() = 0;
    // Whether a click or Up/Down in the list shows the plot of the row.
    virtual bool PlotFollowsSelection() const { return true; }

    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    MovementHost& host_;

private:
    Gui::KeyPressModifiers listKeys_;  // modifiers at each key's press
    // The list of rows, the button panel below it and the list's popup menu.
    void BuildList();
    void BuildButtons();
    void BuildPopupMenu();
    // The placement the main set keeps, else the client size at the left of the owner's screen.
    void RestorePlacement(QWidget* owner, QSize clientSize);
    // With the modifiers held when the key went down.
    void ListKeyUp(QKeyEvent* event, Qt::KeyboardModifiers modifiers);
    void SetHighlightedChecked(bool checked);

    win_parms_struct tessor_parms_struct::*placement_;
    QPointer<QWidget> plot_;
    void AddRowsFrom(std::shared_ptr<const std::vector<std::vector<std::string>>> rows, std::size_t first,
                     unsigned fill);

    bool working_ = false;
    bool plotPending_ = false;
    // The project the window was opened on: its work is refused once another is open.
    std::uint64_t projectTicket_ = 0;
    // Runs once ticked rows applied on the project's way out have been stored.
    std::function<void()> afterApply_;
    bool filling_ = false;
    unsigned fill_ = 0;  // the fill under way; a later one or a clear ends it
};

namespace MovementForms {

inline constexpr const char* RunRefusedText = "Movement analysis disabled when transponder computation is running";
inline constexpr const char* StopQuestion = "Stop the movement analysis?";
// Asked of a window with ticked rows before its project goes.
std::string ApplyTickedQuestion(const std::string& caption);
// A window whose project has gone refuses its work with this.
std::string ProjectGoneText(const std::string& caption);

// A plain text window captioned with the report file, holding one run's lines, scrolled
// to the start; it frees itself when closed.
QWidget* ShowTextReport(QWidget* owner, const std::string& path, const std::vector<std::string>& lines);

// An analysis that could not read or store some receivers tells which, with the
// manager's errors, once its work has ended; notDone is empty when it did all.
void KeepAnalysisFailures(const std::string& notDone, const DBManager& db, ReceiverJob& job);

}  // namespace MovementForms

#pragma once
// The transponder list of the main window, its popup commands, the results panel of the
// shown receiver and the index commands.
#include <QObject>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shell/Transponderlist.h"
#include "shell/Transponderrows.h"
#include "shell/Transponderrules.h"

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTableView;
class QWidget;
class TransponderFrame;
class TransponderListModel;

class TransponderPanel : public QObject {
public:
    explicit TransponderPanel(TransponderFrame& frame);

    // The popup menu of the list, owned by the window.
    void BuildPopupMenu(QWidget& window);
    // The list's commands greyed while no project is open.
    void EnableProjectCommands(bool enable);
    // The results panel and the list, right of the settings on the adjustment page.
    void BuildResultsAndList(QWidget& page, QHBoxLayout& layout);
    void ConnectTransponderList();

    void RefreshTransponderList();
    void RefreshTransponderRow(int row);
    void SelectTransponderRow(int row);
    // The results of the receiver at the row; empty for one not computed or no row.
    void ShowResultsPanel(int row);
    void ShowSelectedTransponder();
    void RefreshResultsOfFocusedRow();
    // The receiver a run ended on shown as a choice in the list shows it, its
    // observations read when the run left none in memory.
    void ShowRunEndReceiver(int row);
    // The list emptied before an import fills the receivers again.
    void ClearList();
    // The solve flags ticked while work ran, set again on the lists the work gave back.
    void ApplySolveFlagsOfWork();
    std::vector<std::int32_t> SelectedTransponderRows() const;
    // ---- What the other panels read and change of the list, through the frame.
    // The focused row, -1 when none; the rows the list shows, 0 without its model.
    int FocusedRow() const;
    int RowCount() const;
    // Where the list lies on the screen; empty while it is not laid out.
    QRect ListArea();
    void ClearSelection();
    // The start row of a run shown, none selected, until the run selects its first receiver.
    void ShowStartRow(int row);
    // The run's row made current without selecting it and scrolled into view.
    void FollowRunRow(int row);
    // The widths of the list's columns, as the project file keeps them.
    std::vector<std::int32_t> ColumnWidths() const;
    void SetColumnWidths(const std::vector<std::int32_t>& widths);

    // Handlers.
    void TransponderListMouseDown(Qt::MouseButton button, QPoint position);
    void TransponderListKeyUp(int key, Qt::KeyboardModifiers shift);
    void TransponderListKeyDown(int key);
    void SetAllToSolve();
    void SelectAll1Click();
    void SelectSolved1Click();
    void SelectFailures1Click();
    void SelectByIndexClick();
    void SelectRMDNotDoneClick();
    void SelectRMDFoundClick();
    void TLANotDoneClick();
    void SelectTLAFoundClick();
    void InvertSelection1Click();
    void Compute1Click();
    void DoNotCompute1Click();
    void SetAllSolveClick();
    void MarkasSolved1Click();
    void MarkasFailed1Click();
    void Constrain1Click();
    void Unconstrain1Click();
    void AddIndexClick();
    // The Add Index prompt for the rows, holding the text given.
    void AskAddIndex(const std::vector<std::int32_t>& rows, const std::string& typed);
    void DeleteIndexesClick();
    void SetIndexClick();
    void IndexReportClick();
    void DeleteTransponder1Click();

private:
    void AfterIndexCommand();
    void ShowReceiverOfRow(int row);
    // The command's work on the session's worker; notDone names what a failed write did not do.
    // then, when given, runs once the work has ended and the list shows its outcome.
    void RunIndexCommand(const char* command, const TransponderCommands::IndexWork& work, const char* notDone,
                         std::function<void()> then = {});

    // The labels of the settings page that show the settings a receiver was computed with.
    std::map<std::string, QLabel*> SettingsUsedLabels(const ResultsPanelTexts& texts) const;
    void ApplyResultsPanel(const ResultsPanelTexts& texts);

    TransponderFrame& frame_;
    QMenu* RxListPopupMenu = nullptr;
    // The popup's commands by their names, as the builder made them.
    std::map<std::string, QAction*> popupActions_;
    QWidget* ResultsPanel = nullptr;
    TransponderList::ResultsPanelControls resultsControls_;
    QPlainTextEdit* CoeffList = nullptr;
    QTableView* TransponderList = nullptr;
    TransponderListModel* transponderModel = nullptr;
    std::vector<SolveFlagEdit> solveFlagsOfWork_;
};

// TFBMain: the transponder list, its popup commands, the results panel and the index
// commands.
#include "shell/Fbmainform.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>

#include "compute/Indexmanager.h"
#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/gui/Columnfit.h"
#include "framework/gui/Dialogform.h"
#include "framework/gui/Logviewform.h"
#include "output/Outputreport.h"
#include "shell/Transpondercommands.h"
#include "shell/Transponderlist.h"
#include "shell/Transponderlistmodel.h"

void TFBMain::ConnectTransponderList()
{
    // The model is built over receivers. The column fit is passed a test that is true only for
    // columns that have an entry in Transponder_Col_Widths.
    transponderModel = new TransponderListModel(receivers, this);
    TransponderList->setModel(transponderModel);
    TransponderListModel::ConfigureView(*TransponderList);
    Gui::FitColumnsWhenFilled(*TransponderList, [this](int column) {
        return column < static_cast<int>(mainParms.Transponder_Col_Widths.size());
    });
    transponderModel->SetSolveToggled([this](int row) { TransponderListChange(row); });
    TransponderList->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click goes through TransponderListMouseDown, so the popup is refused while a run
    // exists.
    connect(TransponderList, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { TransponderListMouseDown(Qt::RightButton, at); });
    connect(TransponderList, &QAbstractItemView::pressed, this, [this] { ShowSelectedTransponder(); });
    // The first hook sees keys going down: Escape is consumed (true) after the stop question, and
    // every other key passes on. The second hook sees keys coming up and always returns false, so
    // the view still handles each key.
    new TransponderList::KeyHooks(
        TransponderList,
        [this](int key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_Escape) {
                TransponderListKeyDown(key);
                return true;
            }
            return false;
        },
        [this](int key, Qt::KeyboardModifiers modifiers) {
            TransponderListKeyUp(key, modifiers);
            return false;
        });
    const auto on = [this](const char* name, void (TFBMain::*handler)()) {
        // Popup actions are found by name in RxListPopupMenu; a name with no action is skipped.
        if (auto* action = RxListPopupMenu->findChild<QAction*>(QLatin1String(name)))
            connect(action, &QAction::triggered, this, handler);
    };
    on("SelectAll1", &TFBMain::SelectAll1Click);
    on("SelectSolved1", &TFBMain::SelectSolved1Click);
    on("SelectFailures1", &TFBMain::SelectFailures1Click);
    on("SelectByIndex", &TFBMain::SelectByIndexClick);
    on("SelectRMDNotDone", &TFBMain::SelectRMDNotDoneClick);
    on("SelectRMDFound", &TFBMain::SelectRMDFoundClick);
    on("TLANotDone", &TFBMain::TLANotDoneClick);
    on("SelectTLAFound", &TFBMain::SelectTLAFoundClick);
    on("InvertSelection1", &TFBMain::InvertSelection1Click);
    on("Compute1", &TFBMain::Compute1Click);
    on("DoNotCompute1", &TFBMain::DoNotCompute1Click);
    on("SetAllSolve", &TFBMain::SetAllSolveClick);
    on("MarkasSolved1", &TFBMain::MarkasSolved1Click);
    on("MarkasFailed1", &TFBMain::MarkasFailed1Click);
    on("Constrain1", &TFBMain::Constrain1Click);
    on("Unconstrain1", &TFBMain::Unconstrain1Click);
    on("AddIndex", &TFBMain::AddIndexClick);
    on("DeleteIndexes", &TFBMain::DeleteIndexesClick);
    on("SetIndex", &TFBMain::SetIndexClick);
    on("IndexReport", &TFBMain::IndexReportClick);
    on("DeleteTransponder1", &TFBMain::DeleteTransponder1Click);
    on("RMDResults", &TFBMain::RMDResultsClick);
    on("RunTLA", &TFBMain::RunTLAClick);
    on("RMDTLACorrelation", &TFBMain::RMDTLACorrelationClick);
}

// True while a computation run exists; the list commands below test it and do nothing during a
// run.
bool TFBMain::RunExists() const
{
    return ComputeRunExists();
}

std::vector<std::int32_t> TFBMain::SelectedTransponderRows() const
{
    return TransponderList::SelectedRows(*TransponderList);
}

void TFBMain::RefreshTransponderList()
{
    if (transponderModel != nullptr)
        transponderModel->Refresh();
}

void TFBMain::RefreshTransponderRow(int row)
{
    if (transponderModel != nullptr)
        transponderModel->RefreshRow(row);
}

void TFBMain::SelectTransponderRow(int row)
{
    TransponderList::SelectRow(*TransponderList, row);
}

void TFBMain::TransponderListChange(int row)
{
    (void)row;  // the model has set the receiver's solve flag from the check box
}

// The popup opens at the click point, mapped from viewport coordinates to the screen. Buttons
// other than the right one only show the focused transponder.
void TFBMain::TransponderListMouseDown(Qt::MouseButton button, QPoint position)
{
    if (button == Qt::RightButton) {
        if (RunExists()) {
            App::ShowInformationMessage("Popup menu disabled when transponder computation is running");
            return;
        }
        RxListPopupMenu->exec(TransponderList->viewport()->mapToGlobal(position));
        return;
    }
    ShowSelectedTransponder();
}

void TFBMain::TransponderListKeyUp(int key, Qt::KeyboardModifiers shift)
{
    if (RunExists())
        return;
    // Without Control, any key other than Control itself shows the focused transponder, so moving
    // with the arrow keys updates the panels. Releasing Control alone does nothing.
    if (!shift.testFlag(Qt::ControlModifier)) {
        if (key != Qt::Key_Control)
            ShowSelectedTransponder();
        return;
    }
    switch (key) {
    case Qt::Key_A:
        SelectAll1Click();
        break;
    // With Control held, C sets every receiver to solve rather than copying, and S sets the
    // selected rows to compute rather than saving.
    case Qt::Key_C:
        SetAllToSolve();
        break;
    case Qt::Key_S:
        Compute1Click();
        break;
    case Qt::Key_R:
        RMDResultsClick();
        break;
    case Qt::Key_T:
        RunTLAClick();
        break;
    case Qt::Key_X:
        RMDTLACorrelationClick();
        break;
    default:
        break;
    }
}

void TFBMain::TransponderListKeyDown(int key)
{
    // Only the flag is set here; the reading of transponders has to check stopReadingRequested
    // itself.
    if (key == Qt::Key_Escape &&
        App::ShowWarningMessage("Stop reading transponders?", App::MB_YESNO) == App::IDYES)
        stopReadingRequested = true;
}

void TFBMain::ShowSelectedTransponder()
{
    if (RunExists())
        return;
    const std::int32_t row = TransponderList::FocusedRow(*TransponderList);
    // A row outside the list (for example -1 when nothing has focus) returns before any receiver
    // is changed.
    if (row < 0 || row >= static_cast<std::int32_t>(receivers.size()))
        return;
    // Only the focused receiver keeps observations. With three receivers and row 1 focused, rows 0
    // and 2 get shown false and empty fbs, while row 1 gets shown true and its observations read
    // again.
    for (receiver_struct& receiver : receivers) {
        receiver.shown = false;
        receiver.fbs.clear();
    }
    receiver_struct& focused = receivers[static_cast<std::size_t>(row)];
    focused.shown = true;
    currentRow = row;
    TransponderCommands::ReadObservations(focused, mainParms, sources);
    // The results panel is shown only for a status above NotComputed, but the map always moves to
    // the focused transponder.
    if (focused.status > ReceiverStatus::NotComputed)
        ShowResultsPanel(row);
    ShowTransponderOnMap(row);
}

void TFBMain::SetAllToSolve()
{
    SetAllReceiversToSolve(receivers);
    RefreshTransponderList();
}

void TFBMain::ShowResultsPanel(int row)
{
    // The row is checked again here, so a caller can pass any row without reading past the end of
    // receivers.
    if (row < 0 || row >= static_cast<int>(receivers.size()))
        return;
    TransponderList::ApplyResultsPanel(
        *this, FormatResultsPanel(receivers[static_cast<std::size_t>(row)], mainParms, compSets, rejSets, sources));
}

void TFBMain::SelectAll1Click()
{
    TransponderList::SelectExactly(*TransponderList, AllRows(receivers));
}

void TFBMain::SelectSolved1Click()
{
    TransponderList::SelectExactly(*TransponderList, SolvedRows(receivers));
    RefreshTransponderList();
}

void TFBMain::SelectFailures1Click()
{
    TransponderList::SelectExactly(*TransponderList, FailureRows(receivers));
    RefreshTransponderList();
}

void TFBMain::SelectByIndexClick()
{
    const DialogResult answer = PromptForText(this, "Select by Index", "Index (1-9)", "");
    if (!answer.Ok || answer.Text1.empty())
        return;
    // An empty result from RowsOfIndexText leaves the current selection unchanged.
    if (const auto rows = RowsOfIndexText(receivers, answer.Text1))
        TransponderList::SelectExactly(*TransponderList, *rows);
}

void TFBMain::SelectRMDNotDoneClick()
{
    TransponderList::SelectExactly(*TransponderList, RmdIncompleteRows(receivers));
    RefreshTransponderList();
}

void TFBMain::SelectRMDFoundClick()
{
    TransponderList::SelectExactly(*TransponderList, RmdFoundRows(receivers));
}

void TFBMain::TLANotDoneClick()
{
    TransponderList::SelectExactly(*TransponderList, TlaNotDoneRows(receivers));
    RefreshTransponderList();
}

void TFBMain::SelectTLAFoundClick()
{
    TransponderList::SelectExactly(*TransponderList, TlaFoundRows(receivers));
}

void TFBMain::InvertSelection1Click()
{
    TransponderList::SelectExactly(*TransponderList,
                                   InvertedRows(static_cast<std::int32_t>(receivers.size()), SelectedTransponderRows()));
}

void TFBMain::Compute1Click()
{
    SetSolveOfRows(receivers, SelectedTransponderRows(), true);
    RefreshTransponderList();
}

void TFBMain::DoNotCompute1Click()
{
    SetSolveOfRows(receivers, SelectedTransponderRows(), false);
    RefreshTransponderList();
}

void TFBMain::SetAllSolveClick()
{
    SetAllToSolve();
}

void TFBMain::MarkasSolved1Click()
{
    MarkRowsSolved(receivers, SelectedTransponderRows());
    RefreshTransponderList();
}

void TFBMain::MarkasFailed1Click()
{
    MarkRowsFailed(receivers, SelectedTransponderRows());
    RefreshTransponderList();
}

void TFBMain::Constrain1Click()
{
    SetConstrainedOfRows(receivers, SelectedTransponderRows(), true);
    // Among the popup commands in this file, only constraining and unconstraining mark the project
    // modified; solve flags and solved or failed marks change without it.
    modified = true;
    RefreshTransponderList();
}

void TFBMain::Unconstrain1Click()
{
    SetConstrainedOfRows(receivers, SelectedTransponderRows(), false);
    modified = true;
    RefreshTransponderList();
}

void TFBMain::SplitReceiverIndex(int row, int pivot)
{
    TransponderCommands::SplitIndex(receivers, row, pivot, mainParms);
    RefreshTransponderList();
}

void TFBMain::DeleteReceiverAt(int row)
{
    ::DeleteReceiverAt(receivers, row);
}

namespace {

// The list is refreshed first and the selection cleared afterwards, so no earlier selection is
// carried over to a list that an index command may have changed.
void AfterIndexCommand(TFBMain& window)
{
    window.RefreshTransponderList();
    window.TransponderList->clearSelection();
}

}  // namespace

void TFBMain::AddIndexClick()
{
    // The prompt is passed as a callback, and AddIndex decides whether to ask; the answer carries
    // the Ok flag and the typed text.
    TransponderCommands::AddIndex(receivers, SelectedTransponderRows(), mainParms, [this] {
        const DialogResult answer = PromptForTextWithButtons(this, "Pivot observation vector idx",
                                                             "First obs index for new transponders:", "", "", "");
        return PromptAnswer{answer.Ok, answer.Text1};
    });
    AfterIndexCommand(*this);
}

void TFBMain::DeleteIndexesClick()
{
    TransponderCommands::DeleteIndexes(receivers, SelectedTransponderRows(), mainParms);
    AfterIndexCommand(*this);
}

void TFBMain::SetIndexClick()
{
    TransponderCommands::SetIndex(receivers, SelectedTransponderRows(), mainParms, [this] {
        const DialogResult answer = PromptForText(this, "Receiver Index", "Index", "");
        return PromptAnswer{answer.Ok, answer.Text1};
    });
    AfterIndexCommand(*this);
}

void TFBMain::DeleteTransponder1Click()
{
    TransponderCommands::DeleteTransponders(receivers, SelectedTransponderRows(), mainParms);
    AfterIndexCommand(*this);
}

void TFBMain::AppendIndexReportSection(int position, std::vector<std::string>& lines)
{
    // A DBManager is opened from mainParms for this call only; the lambda reads each receiver's
    // observations through it.
    DBManager db(mainParms);
    ::AppendIndexReportSection(position, receivers,
                               [&db](receiver_struct& receiver) { return ReadReceiverObservations(receiver, db); }, lines);
}

void TFBMain::IndexReportClick()
{
    std::vector<std::string> lines;
    {
        // The wait cursor lives in the inner block, so it is gone before the report window opens.
        TWaitCursor wait;
        lines = TransponderCommands::IndexReportLines(SelectedTransponderRows(), receivers, mainParms);
    }
    // The view gets a fixed font so the report lines keep their columns, and it opens at the start
    // of the report.
    auto* view = new TLogView(this);
    view->setWindowTitle(QString::fromLatin1(IndexReportTitle));
    view->UseFixedFont();
    view->AddLines(lines);
    view->ScrollToStart();
    view->show();
}

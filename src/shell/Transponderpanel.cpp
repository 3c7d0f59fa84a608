// The main window's transponder list, its popup commands, the results panel and the index
// commands.
#include "shell/Transponderpanel.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <memory>

#include "compute/Indexmanager.h"
#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/utils/Numberentry.h"
#include "framework/gui/Columnfit.h"
#include "framework/gui/Dialogform.h"
#include "framework/gui/Logviewform.h"
#include "output/Outputreport.h"
#include "shell/Keyhooks.h"
#include "shell/Transponderframe.h"
#include "shell/Transponderlistmodel.h"
#include "shell/Transponderrules.h"

// The panel keeps only a reference to the frame, so the frame must outlive it.
TransponderPanel::TransponderPanel(TransponderFrame& frame) : frame_(frame) {}

// Creates the popup menu, owned by the window, and registers every command action in popupActions_
// under its object name. ConnectTransponderList looks these names up with at(), so this must run
// first; a name that is not registered here makes that lookup throw std::out_of_range.
void TransponderPanel::BuildPopupMenu(QWidget& window)
{
    RxListPopupMenu = new QMenu(&window);
    RxListPopupMenu->setObjectName(QStringLiteral("RxListPopupMenu"));
    // Gives each action its object name and files it in popupActions_ under the same name.
    const auto action = [this](QMenu* menu, const char* name, const QString& caption) {
        QAction* item = menu->addAction(caption);
        item->setObjectName(QLatin1String(name));
        popupActions_[name] = item;
    };
    QMenu* select = RxListPopupMenu->addMenu(QStringLiteral("Select"));
    select->setObjectName(QStringLiteral("Select"));
    // The text after a tab is only a shortcut caption in the menu. The Ctrl keys themselves are
    // handled by TransponderListKeyUp.
    const std::pair<const char*, const char*> selectItems[] = {
        {"SelectAll1", "All\tCtrl+A"},           {"SelectSolved1", "Solved"},
        {"SelectFailures1", "Failures"},          {"SelectByIndex", "By Index"},
        {"SelectRMDNotDone", "RMD Incomplete"},   {"SelectRMDFound", "RMD Found"},
        {"TLANotDone", "Select TLA Not Done"},    {"SelectTLAFound", "TLA Found"}};
    for (const auto& [name, caption] : selectItems)
        action(select, name, QString::fromLatin1(caption));
    const std::pair<const char*, const char*> items[] = {
        {"InvertSelection1", "Invert Selection"}, {"-", ""},
        {"Compute1", "Solve\tCtrl+S"},            {"DoNotCompute1", "Do Not Solve"},
        {"SetAllSolve", "Set All to Solve\tCtrl+C"}, {"-", ""},
        {"MarkasSolved1", "Mark as Solved"},      {"MarkasFailed1", "Mark as Failed"},
        {"-", ""},
        {"Constrain1", "Constrain"},              {"Unconstrain1", "Unconstrain"},
        {"-", ""},
        {"ListObservations1", "List Observations"}, {"-", ""},
        {"AddIndex", "Add Index"},                {"DeleteIndexes", "Delete Index"},
        {"SetIndex", "Set Index"},                {"IndexReport", "Index Report"},
        {"-", ""},
        {"DeleteTransponder1", "Delete Transponder"}, {"-", ""},
        {"RMDResults", "RMD Results\tCtrl+R"},    {"RunTLA", "Run TLA\tCtrl+T"},
        {"RMDTLACorrelation", "RMD-TLA Correlation\tCtrl+X"}};
    // A "-" entry stands for a separator; its empty caption is never used.
    for (const auto& [name, caption] : items) {
        if (std::string(name) == "-")
            RxListPopupMenu->addSeparator();
        else
            action(RxListPopupMenu, name, QString::fromLatin1(caption));
    }
}

// Builds the results group box, with one selectable value label per name and the coefficients
// memo, then the transponder table. Both go into the given layout side by side, and the list takes
// the stretch.
void TransponderPanel::BuildResultsAndList(QWidget& page, QHBoxLayout& layout)
{
    // The results of the shown receiver.
    auto* resultsBox = new QGroupBox(&page);
    resultsBox->setObjectName(QStringLiteral("ResultsPanel"));
    resultsBox->setTitle(QStringLiteral("Results"));
    ResultsPanel = resultsBox;
    auto* results = new QFormLayout(ResultsPanel);
    // Pairs of a caption and an object name. The names are the keys of resultsControls_.labels,
    // which the panel texts are matched against.
    const std::pair<const char*, const char*> labels[] = {
        {"Line:", "Line"},           {"Station:", "Station"},
        {"Index:", "IndexNum"},      {"E:", "Easting"},
        {"N:", "Northing"},          {"Depth:", "Depth"},
        {"Scale:", "Scale"},         {"C-O", "CO"},
        {"dR:", "DeltaR"},           {"dE:", "DeltaE"},
        {"dN:", "DeltaN"},           {"Unit Variance:", "UnitVariance"},
        {"Deg. Freedom:", "DegreesFreedom"}, {"Percent Rejections:", "PercentRej"},
        {"No. Iterations:", "NumIterations"}, {"SMA:", "SMA"},
        {"Flattening:", "EllipseFlat"}, {"Ext. Reliability:", "Extrel"},
        {"Obs:", "ExtrelOb"}};
    for (const auto& [caption, name] : labels) {
        auto* value = new QLabel(ResultsPanel);
        value->setObjectName(QLatin1String(name));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        results->addRow(QLatin1String(caption), value);
        resultsControls_.labels[name] = value;
    }
    // The observation's shot is longer than the column: shown whole on up to two lines,
    // which stay reserved so the rows below do not move from receiver to receiver.
    QLabel* extrelOb = resultsControls_.labels.at("ExtrelOb");
    extrelOb->setWordWrap(true);
    extrelOb->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Two lines of height are reserved even for a one-line text, so the rows below keep their
    // place.
    extrelOb->setMinimumHeight(2 * extrelOb->fontMetrics().lineSpacing());
    results->addRow(new QLabel(QStringLiteral("Polynomial Coefficients:"), ResultsPanel));
    CoeffList = new QPlainTextEdit(ResultsPanel);
    CoeffList->setObjectName(QStringLiteral("CoeffList"));
    CoeffList->setReadOnly(true);
    CoeffList->setFrameShape(QFrame::NoFrame);
    CoeffList->setMaximumHeight(90);
    resultsControls_.coefficients = CoeffList;
    results->addRow(CoeffList);
    // The panel stays between 220 and 280 pixels wide; the list takes the rest of the width.
    ResultsPanel->setMinimumWidth(220);
    ResultsPanel->setMaximumWidth(280);

    TransponderList = new QTableView(&page);
    TransponderList->setObjectName(QStringLiteral("TransponderList"));
    TransponderList->setSelectionBehavior(QAbstractItemView::SelectRows);
    TransponderList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TransponderList->setContextMenuPolicy(Qt::CustomContextMenu);
    TransponderList->verticalHeader()->setVisible(false);
    // The click position is in viewport coordinates and is mapped to the screen for the menu.
    connect(TransponderList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { RxListPopupMenu->popup(TransponderList->viewport()->mapToGlobal(pos)); });
    layout.addWidget(ResultsPanel);
    layout.addWidget(TransponderList, 1);
}

// Only the cached rows go; the receiver vector is left to the import that rebuilds it.
void TransponderPanel::ClearList()
{
    if (transponderModel)
        transponderModel->Clear();
    // The panel showed a receiver of the list that went.
    ApplyResultsPanel(EmptyResultsPanel());
}

// Replays onto the receivers the ticks noted while work held copies of the lists, then forgets
// them so each is applied once.
void TransponderPanel::ApplySolveFlagsOfWork()
{
    ApplySolveFlagEdits(frame_.Receivers(), solveFlagsOfWork_);
    solveFlagsOfWork_.clear();
}

// Returns one width per model column, or an empty vector when the list has no model.
std::vector<std::int32_t> TransponderPanel::ColumnWidths() const
{
    std::vector<std::int32_t> widths;
    if (TransponderList->model())
        for (int column = 0; column < TransponderList->model()->columnCount(); ++column)
            widths.push_back(TransponderList->columnWidth(column));
    return widths;
}

// Gives the list's rectangle in screen coordinates, or an empty rectangle when there is no list or
// it has no size yet.
QRect TransponderPanel::ListArea()
{
    if (TransponderList == nullptr)
        return {};
    // On a page not shown yet the list has no place: the page is laid out at the size
    // the tab's pages have, where it will stand.
    QWidget* page = TransponderList->parentWidget();
    // The page gets its parent's rectangle and its layout is activated at once, so the hidden list
    // has a real size to report.
    if (!TransponderList->isVisible() && page && page->parentWidget() && page->layout()) {
        page->setGeometry(page->parentWidget()->rect());
        page->layout()->invalidate();
        page->layout()->activate();
    }
    if (TransponderList->width() <= 0 || TransponderList->height() <= 0)
        return {};
    return QRect(TransponderList->mapToGlobal(QPoint(0, 0)), TransponderList->size());
}

// Extra widths are ignored and columns without one keep their width; the resize guard can still
// raise a width below a column's minimum.
void TransponderPanel::SetColumnWidths(const std::vector<std::int32_t>& widths)
{
    if (!TransponderList->model())
        return;
    const int columns = std::min<int>(TransponderList->model()->columnCount(), static_cast<int>(widths.size()));
    for (int column = 0; column < columns; ++column)
        TransponderList->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
}

// Needs BuildPopupMenu and BuildResultsAndList to have run, for popupActions_ and the table. The
// model is a child of the table and is deleted with it.
void TransponderPanel::ConnectTransponderList()
{
    transponderModel = new TransponderListModel(frame_.Receivers(), TransponderList);
    TransponderList->setModel(transponderModel);
    TransponderListModel::ConfigureView(*TransponderList);
    // Work other than a run works on copies of the lists and hands back its own: a tick
    // made meanwhile is noted so it survives that. While the worker is at it (copying the
    // lists first) the receiver itself takes the tick only once the work has ended.
    transponderModel->SetSolveHeld([this] { return frame_.Session().WorkerBusy(); });
    // Outside idle and a run, each tick is noted in solveFlagsOfWork_ for ApplySolveFlagsOfWork.
    // The row is valid here because setData checked it, and CachedRow already holds the new tick.
    transponderModel->SetSolveToggled([this](int row) {
        const Gui::Session& session = frame_.Session();
        if (!session.IsIdle() && session.State() != Gui::SessionState::Running)
            NoteSolveFlagEdit(solveFlagsOfWork_, frame_.Receivers()[static_cast<std::size_t>(row)],
                              transponderModel->CachedRow(row)->solve);
    });
    // The predicate answers true for a column that has a stored width in the main parameters.
    Gui::FitColumnsWhenFilled(*TransponderList, [this](int column) {
        return column < static_cast<int>(frame_.MainParms().Transponder_Col_Widths.size());
    });
    TransponderList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TransponderList, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { TransponderListMouseDown(Qt::RightButton, at); });
    connect(TransponderList, &QAbstractItemView::pressed, this, [this] { ShowSelectedTransponder(); });
    // The first callback sends Escape to TransponderListKeyDown and returns true for Escape only.
    // The second passes every key with its modifiers to TransponderListKeyUp and always returns
    // false.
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
    // at() throws if an action name was not registered by BuildPopupMenu.
    const auto on = [this](const char* name, void (TransponderPanel::*handler)()) {
        connect(popupActions_.at(name), &QAction::triggered, this, handler);
    };
    on("SelectAll1", &TransponderPanel::SelectAll1Click);
    on("SelectSolved1", &TransponderPanel::SelectSolved1Click);
    on("SelectFailures1", &TransponderPanel::SelectFailures1Click);
    on("SelectByIndex", &TransponderPanel::SelectByIndexClick);
    on("SelectRMDNotDone", &TransponderPanel::SelectRMDNotDoneClick);
    on("SelectRMDFound", &TransponderPanel::SelectRMDFoundClick);
    on("TLANotDone", &TransponderPanel::TLANotDoneClick);
    on("SelectTLAFound", &TransponderPanel::SelectTLAFoundClick);
    on("InvertSelection1", &TransponderPanel::InvertSelection1Click);
    on("Compute1", &TransponderPanel::Compute1Click);
    on("DoNotCompute1", &TransponderPanel::DoNotCompute1Click);
    on("SetAllSolve", &TransponderPanel::SetAllSolveClick);
    on("MarkasSolved1", &TransponderPanel::MarkasSolved1Click);
    on("MarkasFailed1", &TransponderPanel::MarkasFailed1Click);
    on("Constrain1", &TransponderPanel::Constrain1Click);
    on("Unconstrain1", &TransponderPanel::Unconstrain1Click);
    on("AddIndex", &TransponderPanel::AddIndexClick);
    on("DeleteIndexes", &TransponderPanel::DeleteIndexesClick);
    on("SetIndex", &TransponderPanel::SetIndexClick);
    on("IndexReport", &TransponderPanel::IndexReportClick);
    on("DeleteTransponder1", &TransponderPanel::DeleteTransponder1Click);
    // The movement windows' commands and the observation list, which the window opens.
    const std::pair<const char*, void (TransponderFrame::*)()> opened[] = {
        {"RMDResults", &TransponderFrame::RMDResultsClick},
        {"RunTLA", &TransponderFrame::RunTLAClick},
        {"RMDTLACorrelation", &TransponderFrame::RMDTLACorrelationClick},
        {"ListObservations1", &TransponderFrame::ListObservations}};
    for (const auto& [name, handler] : opened)
        connect(popupActions_.at(name), &QAction::triggered, this, [this, handler = handler] { (frame_.*handler)(); });
}

// Enables or disables every popup action at once, the movement-window commands included.
void TransponderPanel::EnableProjectCommands(bool enable)
{
    for (const auto& [name, action] : popupActions_)
        action->setEnabled(enable);
}

std::vector<std::int32_t> TransponderPanel::SelectedTransponderRows() const
{
    return TransponderList::SelectedRows(*TransponderList);
}

void TransponderPanel::RefreshTransponderList()
{
    // Clearing the panel depends only on the vector being empty, and it runs even when no model
    // exists yet.
    if (transponderModel != nullptr)
        transponderModel->Refresh();
    // Another project opened, or a new one: no row is left to show results of.
    if (frame_.Receivers().empty())
        ApplyResultsPanel(EmptyResultsPanel());
}

void TransponderPanel::RefreshTransponderRow(int row)
{
    if (transponderModel != nullptr)
        transponderModel->RefreshRow(row);
}

void TransponderPanel::SelectTransponderRow(int row)
{
    TransponderList::SelectRow(*TransponderList, row);
}

// A right click opens the menu modally, unless a compute run exists or the session refuses. Any
// other button shows the focused row's receiver.
void TransponderPanel::TransponderListMouseDown(Qt::MouseButton button, QPoint position)
{
    if (button == Qt::RightButton) {
        if (frame_.ComputeRunExists()) {
            App::ShowInformationMessage("Popup menu disabled when transponder computation is running");
            return;
        }
        if (frame_.Session().Refused("Popup menu"))
            return;
        RxListPopupMenu->exec(TransponderList->viewport()->mapToGlobal(position));
        return;
    }
    ShowSelectedTransponder();
}

// Does nothing while the frame is busy. Without Ctrl, releasing any key but Ctrl itself shows the
// focused row, so arrow keys move what the panel shows. With Ctrl, A, C, S, R, T and X run the
// commands whose menu captions name those keys.
void TransponderPanel::TransponderListKeyUp(int key, Qt::KeyboardModifiers shift)
{
    if (frame_.Busy())
        return;
    if (!shift.testFlag(Qt::ControlModifier)) {
        if (key != Qt::Key_Control)
            ShowSelectedTransponder();
        return;
    }
    switch (key) {
    case Qt::Key_A:
        SelectAll1Click();
        break;
    case Qt::Key_C:
        SetAllToSolve();
        break;
    case Qt::Key_S:
        Compute1Click();
        break;
    case Qt::Key_R:
        frame_.RMDResultsClick();
        break;
    case Qt::Key_T:
        frame_.RunTLAClick();
        break;
    case Qt::Key_X:
        frame_.RMDTLACorrelationClick();
        break;
    default:
        break;
    }
}

void TransponderPanel::TransponderListKeyDown(int key)
{
    if (key != Qt::Key_Escape)
        return;
    // The question goes when the work it asks about ends while it is open.
    const bool aboutRun = frame_.ComputeRunExists();
    // The question is about the run when one exists, and otherwise about reading. The same choice
    // decides which condition keeps the question open.
    const char* question = aboutRun ? StopRunQuestion : "Stop reading transponders?";
    const auto stillAsked = [this, aboutRun] { return aboutRun ? frame_.ComputeRunExists() : frame_.Busy(); };
    if (App::AskAboutWork(App::MessageKind::Question, question, App::MB_YESNO, stillAsked) != App::IDYES)
        return;
    // While the question was open the steps before a run may have become the run.
    if (frame_.ComputeRunExists())
        frame_.StopComputeRun();
    else
        frame_.Session().RequestStop();
}

void TransponderPanel::ShowSelectedTransponder()
{
    // The row is checked against the vector, not the cache, because the two can differ, for
    // example after Clear.
    if (frame_.Busy())
        return;
    const std::int32_t row = TransponderList::FocusedRow(*TransponderList);
    if (row < 0 || row >= static_cast<std::int32_t>(frame_.Receivers().size()))
        return;
    ShowReceiverOfRow(row);
    frame_.ShowTransponderOnMap(row);
}

// The row's receiver becomes the one shown, with its observations as stored now.
void TransponderPanel::ShowReceiverOfRow(int row)
{
    // The observations let go of are freed off this thread: after a list of every
    // receiver they are all of the project's.
    std::vector<std::vector<FB_struct>> released;
    // Every receiver is marked as not shown, its map counts are kept, and its observations are
    // moved out, so only the focused receiver holds observations afterwards.
    for (receiver_struct& receiver : frame_.Receivers()) {
        receiver.shown = false;
        KeepMapCounts(receiver);
        if (!receiver.fbs.empty())
            released.push_back(std::move(receiver.fbs));
        // A moved-from vector is left in a valid but unspecified state; clearing it makes it
        // surely empty.
        receiver.fbs.clear();
    }
    if (!released.empty())
        frame_.Session().DisposeValue(std::move(released));
    receiver_struct& focused = frame_.Receivers()[static_cast<std::size_t>(row)];
    focused.shown = true;
    // The frame's current row is set before the observations are read and the panel is filled.
    frame_.CurrentRow() = row;
    TransponderCommands::ReadObservations(focused, frame_.MainParms(), frame_.Sources());
    ShowResultsPanel(row);
}

// After work that replaced the receivers or their observations the panel shows what the
// list's focused row holds now (a receiver to be solved again shows no results), or
// nothing when that row is gone.
void TransponderPanel::RefreshResultsOfFocusedRow()
{
    const std::int32_t row = TransponderList::FocusedRow(*TransponderList);
    if (row < 0 || row >= static_cast<std::int32_t>(frame_.Receivers().size())) {
        ApplyResultsPanel(EmptyResultsPanel());
        return;
    }
    ShowReceiverOfRow(row);
}

void TransponderPanel::ShowRunEndReceiver(int row)
{
    std::vector<receiver_struct>& receivers = frame_.Receivers();
    // Unlike ShowReceiverOfRow, this keeps the other receivers' observations and changes only
    // which receiver is shown.
    if (frame_.Busy() || row < 0 || row >= static_cast<int>(receivers.size()))
        return;
    for (receiver_struct& receiver : receivers)
        receiver.shown = false;
    receiver_struct& shown = receivers[static_cast<std::size_t>(row)];
    shown.shown = true;
    // A run with nothing to solve, or stopped before its first receiver, read none.
    if (shown.fbs.empty())
        TransponderCommands::ReadObservations(shown, frame_.MainParms(), frame_.Sources());
    ShowResultsPanel(row);
}

void TransponderPanel::SetAllToSolve()
{
    SetAllReceiversToSolve(frame_.Receivers());
    RefreshTransponderList();
}

void TransponderPanel::ShowResultsPanel(int row)
{
    if (row < 0 || row >= static_cast<int>(frame_.Receivers().size())) {
        ApplyResultsPanel(EmptyResultsPanel());
        return;
    }
    // The texts are built from the receiver together with the main parameters, the computation and
    // rejection settings, and the sources.
    ApplyResultsPanel(ResultsPanelOf(frame_.Receivers()[static_cast<std::size_t>(row)], frame_.MainParms(),
                                     frame_.CompSets(), frame_.RejSets(), frame_.Sources()));
}

void TransponderPanel::ApplyResultsPanel(const ResultsPanelTexts& texts)
{
    // The stored controls are copied, so the settings labels added here are used only for this
    // call. merge moves over only names the copy lacks, and SettingsUsedLabels already leaves out
    // the panel's own names.
    TransponderList::ResultsPanelControls controls = resultsControls_;
    controls.labels.merge(SettingsUsedLabels(texts));
    TransponderList::ApplyResultsPanel(controls, texts);
}

void TransponderPanel::SelectAll1Click()
{
    TransponderList::SelectExactly(*TransponderList, AllRows(frame_.Receivers()));
}

void TransponderPanel::SelectSolved1Click()
{
    TransponderList::SelectExactly(*TransponderList, SolvedRows(frame_.Receivers()));
    // The selection is set first. Refresh keeps the rows that remain selected, so the new
    // selection survives the rebuild.
    RefreshTransponderList();
}

void TransponderPanel::SelectFailures1Click()
{
    TransponderList::SelectExactly(*TransponderList, FailureRows(frame_.Receivers()));
    RefreshTransponderList();
}

void TransponderPanel::SelectByIndexClick()
{
    // Indexes run on past 9 (A to Z are 10 to 35); other text is refused by name, and the
    // prompt stays open with it.
    static constexpr Utils::NumberField index{"Index", 0, 35, true};
    const DialogResult answer =
        PromptForText(&frame_.Owner(), "Select by Index", "Index (1-9)", "", [](const std::string& text) {
            return text.empty() ? std::string() : Utils::ReadNumberEntry(text, index).problem;
        });
    if (!answer.Ok || answer.Text1.empty())
        return;
    // When RowsOfIndexText gives no rows, the selection is left as it was.
    if (const auto rows = RowsOfIndexText(frame_.Receivers(), answer.Text1))
        TransponderList::SelectExactly(*TransponderList, *rows);
}

void TransponderPanel::SelectRMDNotDoneClick()
{
    TransponderList::SelectExactly(*TransponderList, RmdIncompleteRows(frame_.Receivers()));
    RefreshTransponderList();
}

void TransponderPanel::SelectRMDFoundClick()
{
    TransponderList::SelectExactly(*TransponderList, RmdFoundRows(frame_.Receivers()));
}

void TransponderPanel::TLANotDoneClick()
{
    TransponderList::SelectExactly(*TransponderList, TlaNotDoneRows(frame_.Receivers()));
    RefreshTransponderList();
}

void TransponderPanel::SelectTLAFoundClick()
{
    TransponderList::SelectExactly(*TransponderList, TlaFoundRows(frame_.Receivers()));
}

void TransponderPanel::InvertSelection1Click()
{
    // Selects every row from 0 to the receiver count minus 1 that is not selected now.
    TransponderList::SelectExactly(*TransponderList,
                                   InvertedRows(static_cast<std::int32_t>(frame_.Receivers().size()), SelectedTransponderRows()));
}

void TransponderPanel::Compute1Click()
{
    SetSolveOfRows(frame_.Receivers(), SelectedTransponderRows(), true);
    RefreshTransponderList();
}

void TransponderPanel::DoNotCompute1Click()
{
    SetSolveOfRows(frame_.Receivers(), SelectedTransponderRows(), false);
    RefreshTransponderList();
}

void TransponderPanel::SetAllSolveClick()
{
    SetAllToSolve();
}

void TransponderPanel::MarkasSolved1Click()
{
    MarkRowsSolved(frame_.Receivers(), SelectedTransponderRows());
    RefreshTransponderList();
}

void TransponderPanel::MarkasFailed1Click()
{
    MarkRowsFailed(frame_.Receivers(), SelectedTransponderRows());
    RefreshTransponderList();
}

void TransponderPanel::Constrain1Click()
{
    SetConstrainedOfRows(frame_.Receivers(), SelectedTransponderRows(), true);
    // Only the constrain commands mark the project modified here; the solve and mark commands do
    // not.
    frame_.MarkModified();
    RefreshTransponderList();
}

void TransponderPanel::Unconstrain1Click()
{
    SetConstrainedOfRows(frame_.Receivers(), SelectedTransponderRows(), false);
    frame_.MarkModified();
    RefreshTransponderList();
}

// The work replaced the receivers or their observations. The selection is dropped, and the panel
// shows what the focused row holds now.
void TransponderPanel::AfterIndexCommand()
{
    RefreshTransponderList();
    TransponderList->clearSelection();
    RefreshResultsOfFocusedRow();
}

void TransponderPanel::RunIndexCommand(const char* command, const TransponderCommands::IndexWork& work,
                                       const char* notDone, std::function<void()> then)
{
    // A null work means the question was cancelled; nothing runs.
    if (!work)
        return;
    frame_.RunReceiverWork(
        Gui::SessionState::Indexing, command,
        [work, notDone](ReceiverJob& job) {
            std::vector<std::string> errors;
            // The first callback fills Ok, NotDone and Errors on the job; the second runs once the
            // work has ended.
            job.Ok = TransponderCommands::RunIndexWork(job.Receivers, job.Parms, work, &errors);
            // One transaction: a failed write leaves the database and the list as they were.
            // A refusal or a stop has no errors, and has said all.
            if (!job.Ok && !errors.empty()) {
                // For example, "Index not added" becomes "Index not added; nothing was changed:",
                // followed by the errors.
                job.NotDone = std::string(notDone) + "; nothing was changed:";
                job.Errors = std::move(errors);
            }
        },
        [this, then](ReceiverJob& job) {
            AfterIndexCommand();
            // The database marked the SPS files outdated with the change.
            if (job.Ok)
                frame_.ShowSpsOutputOutdated(true);
            if (then)
                then();
        });
}

void TransponderPanel::AddIndexClick()
{
    AskAddIndex(SelectedTransponderRows(), "");
}

// typed fills the prompt. The pivot-refused flag and the last answer are shared with the work and
// with the follow-up below.
void TransponderPanel::AskAddIndex(const std::vector<std::int32_t>& rows, const std::string& typed)
{
    if (frame_.RefusedWhileComputing("Add Index"))
        return;
    // The pivot's range is the receiver's stored observations, which only the work reads:
    // a pivot it refuses (after saying why) brings the prompt back holding what was typed.
    auto pivotRefused = std::make_shared<bool>(false);
    auto answered = std::make_shared<std::string>();
    const TransponderCommands::IndexWork work = TransponderCommands::AskAddIndex(
        rows,
        [this, &typed, answered] {
            const DialogResult answer = PromptForTextWithButtons(
                &frame_.Owner(), "Add Index", "First obs index for new transponders:", typed, "", "");
            *answered = answer.Text1;
            return PromptAnswer{answer.Ok, answer.Text1};
        },
        pivotRefused);
    // After a refused pivot, the same rows are selected again and the prompt comes back with the
    // text that was typed.
    RunIndexCommand("Add Index", work, "Index not added", [this, rows, pivotRefused, answered] {
        if (!*pivotRefused)
            return;
        TransponderList::SelectExactly(*TransponderList, rows);
        // Once the session is idle again: the prompt's answer starts new work.
        QMetaObject::invokeMethod(
            TransponderList, [this, rows, answered] { AskAddIndex(rows, *answered); }, Qt::QueuedConnection);
    });
}

void TransponderPanel::DeleteIndexesClick()
{
    if (!frame_.RefusedWhileComputing("Delete Index"))
        RunIndexCommand("Delete Index", TransponderCommands::AskDeleteIndexes(SelectedTransponderRows()),
                        "Indexes not merged");
}

void TransponderPanel::SetIndexClick()
{
    if (frame_.RefusedWhileComputing("Set Index"))
        return;
    RunIndexCommand("Set Index",
                    TransponderCommands::AskSetIndex(frame_.Receivers(), SelectedTransponderRows(), [this] {
                        const DialogResult answer = PromptForText(&frame_.Owner(), "Receiver Index", "Index", "");
                        return PromptAnswer{answer.Ok, answer.Text1};
                    }),
                    "Index not set");
}

void TransponderPanel::DeleteTransponder1Click()
{
    if (!frame_.RefusedWhileComputing("Delete Transponder"))
        RunIndexCommand("Delete Transponder", TransponderCommands::AskDeleteTransponders(SelectedTransponderRows()),
                        "Transponders not deleted");
}

void TransponderPanel::IndexReportClick()
{
    // The rows are taken before the work starts, so later selection changes do not affect the
    // report.
    const std::vector<std::int32_t> rows = SelectedTransponderRows();
    auto lines = std::make_shared<std::vector<std::string>>();
    frame_.RunReceiverWork(
        Gui::SessionState::Reading, "Index Report",
        [rows, lines](ReceiverJob& job) {
            // Reads into the job's copy, which the window does not take back.
            job.ChangesReceivers = false;
            auto report = TransponderCommands::IndexReportLines(rows, job.Receivers, job.Parms, job.Errors);
            if (report)
                *lines = std::move(*report);
            else
                job.NotDone = "Index report not made:";
        },
        [this, lines](ReceiverJob& job) {
            // A report missing what could not be read would pass for the whole.
            if (job.Failed() || !job.NotDone.empty())
                return;
            // The report window has the owner as parent and is shown without blocking the window.
            auto* view = new TLogView(&frame_.Owner());
            view->setWindowTitle(QString::fromLatin1(IndexReportTitle));
            view->UseFixedFont();
            view->AddLines(*lines);
            view->ScrollToStart();
            view->show();
        });
}

int TransponderPanel::FocusedRow() const
{
    return TransponderList::FocusedRow(*TransponderList);
}

int TransponderPanel::RowCount() const
{
    return TransponderList->model() != nullptr ? TransponderList->model()->rowCount() : 0;
}

void TransponderPanel::ClearSelection()
{
    TransponderList->clearSelection();
}

void TransponderPanel::ShowStartRow(int row)
{
    // SelectRow makes the row current and scrolls it fully into view. Clearing before and after
    // leaves the row current and visible but not selected.
    TransponderList->clearSelection();
    if (row >= 0 && row < static_cast<int>(frame_.Receivers().size()))
        TransponderList::SelectRow(*TransponderList, row);
    TransponderList->clearSelection();
}

void TransponderPanel::FollowRunRow(int row)
{
    QAbstractItemModel* model = TransponderList->model();
    if (model != nullptr && row >= 0 && row < model->rowCount()) {
        const QModelIndex index = model->index(row, 0);
        // NoUpdate moves the current row without changing the selection, so the run's progress
        // does not disturb what the person selected.
        TransponderList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        TransponderList->scrollTo(index, QAbstractItemView::EnsureVisible);
    }
}

// Only names that appear in the texts, have no label of their own in the panel, and have a
// settings "Used" label are returned.
std::map<std::string, QLabel*> TransponderPanel::SettingsUsedLabels(const ResultsPanelTexts& texts) const
{
    // The labels the panel did not build are the settings page's "Used" labels.
    std::map<std::string, QLabel*> labels;
    const std::map<std::string, QLabel*>& used = frame_.SettingsUsedLabels();
    for (const auto& [name, text] : texts.labels)
        if (!resultsControls_.labels.contains(name))
            if (auto found = used.find(name); found != used.end())
                labels.emplace(name, found->second);
    return labels;
}

/*
 * Gives the three movement-analysis windows their shared list, buttons, popup menu and placement.
 * It also runs their database work through the host. Rows are added in chunks on later turns of
 * the event loop, and each fill carries a generation number, so a newer fill or a clear drops the
 * older chunks. RunWork checks the project the window was opened on, marks the window as working
 * and shows a plot that waited once the work ends. Splits applied on the project's way out run a
 * stored follow-up once the window has gone.
 */
#include "shell/Movementform.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "database/Dbmanager.h"
#include "framework/app/Messageservice.h"
#include "framework/gui/Logviewform.h"
#include "framework/gui/Winplacement.h"
#include "framework/utils/Pathutils.h"

namespace {

// Shown when an analysed receiver is missing from the analysis or no longer matches the host's
// receivers.
constexpr const char* AnalysisChangedText = "The receivers have changed since the analysis ran\n\nRun the analysis again";

QPushButton* Button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Without this, a button that takes the focus would become the dialog's default, and Enter
    // would press it.
    button->setAutoDefault(false);
    button->setMinimumSize(75, 25);
    return button;
}

}  // namespace

// The project ticket is taken once, here; RunWork compares the host's current ticket with it
// before each piece of work.
MovementForm::MovementForm(QWidget* owner, MovementHost& host, const QString& name, const QString& caption,
                           win_parms_struct tessor_parms_struct::*placement, QSize clientSize)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                         Qt::WindowCloseButtonHint),
      host_(host),
      placement_(placement),
      projectTicket_(host.ProjectTicket())
{
    setObjectName(name);
    setWindowTitle(caption);
    setModal(false);
    // Closing the window deletes it, so nothing may keep a plain pointer to it past a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(true);

    TopPanel = new QWidget(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    // Both panels have to exist before the layout below adds them, together with the list.
    BuildList();
    BuildButtons();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TopPanel);
    layout->addWidget(List, 1);
    layout->addWidget(BottomPanel);

    BuildPopupMenu();

    connect(SelectAllBtn, &QPushButton::clicked, this, &MovementForm::SelectAllBtnClick);
    connect(SelectNoneBtn, &QPushButton::clicked, this, &MovementForm::SelectNoneBtnClick);
    connect(ApplyIndexesBtn, &QPushButton::clicked, this, &MovementForm::ApplyIndexesBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &MovementForm::CloseBtnClick);
    connect(ListSelect, &QAction::triggered, this, &MovementForm::ListSelectClick);
    connect(ListDeselect, &QAction::triggered, this, &MovementForm::ListDeselectClick);
    // Qt reports the position in the list's viewport coordinates, so it is mapped from the
    // viewport to place the menu.
    connect(List, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(List->viewport()->mapToGlobal(at)); });

    RestorePlacement(owner, clientSize);
}

void MovementForm::BuildList()
{
    List = new QTreeWidget(this);
    List->setObjectName(QStringLiteral("List"));
    List->setRootIsDecorated(false);
    List->setUniformRowHeights(true);
    List->setAllColumnsShowFocus(true);
    List->setAlternatingRowColors(true);
    List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List->header()->setStretchLastSection(false);
    List->header()->setSectionsMovable(false);
    List->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    List->setContextMenuPolicy(Qt::CustomContextMenu);
    List->installEventFilter(this);
    // Key events arrive at the list itself, while mouse releases arrive at its viewport. Both are
    // watched by eventFilter.
    List->viewport()->installEventFilter(this);
}

void MovementForm::BuildButtons()
{
    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    SelectAllBtn = Button(QStringLiteral("SelectAllBtn"), QStringLiteral("Select All"), BottomPanel);
    SelectNoneBtn = Button(QStringLiteral("SelectNoneBtn"), QStringLiteral("Select None"), BottomPanel);
    ApplyIndexesBtn = Button(QStringLiteral("ApplyIndexesBtn"), QStringLiteral("Apply Indexes to Selected Receivers"),
                             BottomPanel);
    CloseBtn = Button(QStringLiteral("CloseBtn"), QStringLiteral("Close"), BottomPanel);
    auto* buttons = new QHBoxLayout(BottomPanel);
    buttons->setContentsMargins(8, 6, 8, 6);
    buttons->setSpacing(8);
    buttons->addWidget(SelectAllBtn);
    buttons->addWidget(SelectNoneBtn);
    buttons->addStretch(1);
    buttons->addWidget(ApplyIndexesBtn);
    buttons->addSpacing(16);
    buttons->addWidget(CloseBtn);
}

void MovementForm::BuildPopupMenu()
{
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    RMDResults = PopupMenu->addAction(QStringLiteral("RMD Results"));
    RMDResults->setObjectName(QStringLiteral("RMDResults"));
    PopupMenu->addSeparator();
    ListSelect = PopupMenu->addAction(QStringLiteral("Select"));
    ListSelect->setObjectName(QStringLiteral("ListSelect"));
    ListDeselect = PopupMenu->addAction(QStringLiteral("De-select"));
    ListDeselect->setObjectName(QStringLiteral("ListDeselect"));
}

void MovementForm::RestorePlacement(QWidget* owner, QSize clientSize)
{
    resize(clientSize);
    // Clear of the other windows' menus and tool bars; without a place of its own at the
    // screen's left, so that the movement plot it opens has room beside it.
    if (!Gui::ApplyToForm(host_.MainParms().*placement_, *this, true)) {
        // With no owner, the window's own area is used. The fallback puts the client size at the
        // area's top-left.
        const QRect area = Gui::AvailableArea(owner ? *owner : static_cast<QWidget&>(*this));
        Gui::PlaceWindow(*this, QRect(area.topLeft(), clientSize), true);
    }
}

MovementForm::~MovementForm() = default;

void MovementForm::SetColumns(const std::vector<std::pair<QString, int>>& columns)
{
    QStringList captions;
    for (const auto& column : columns)
        captions << column.first;
    List->setColumnCount(static_cast<int>(columns.size()));
    List->setHeaderLabels(captions);
    // The second value of each pair is the column's width in pixels. The column count is set
    // first, so every section exists before it is resized.
    for (std::size_t c = 0; c < columns.size(); ++c)
        List->header()->resizeSection(static_cast<int>(c), columns[c].second);
}

void MovementForm::SetColumnCaption(int column, const QString& caption)
{
    List->headerItem()->setText(column, caption);
}

namespace {

// Rows added in one turn of the event loop.
constexpr std::size_t RowsPerTurn = 1000;

// Column 0 carries the tick box and starts unticked. The item is not editable, because the list
// has no edit triggers.
QTreeWidgetItem* RowItem(const std::vector<std::string>& texts)
{
    auto* item = new QTreeWidgetItem();
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    for (std::size_t c = 0; c < texts.size(); ++c)
        item->setText(static_cast<int>(c), QString::fromStdString(texts[c]));
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

}  // namespace

void MovementForm::ClearRows()
{
    // Raising the generation makes any chunk still queued from an earlier fill return at its first
    // check, and the buttons come back at once.
    ++fill_;
    filling_ = false;
    BottomPanel->setEnabled(true);
    List->clear();
}

void MovementForm::FillRows(std::vector<std::vector<std::string>> rows)
{
    ClearRows();
    // The rows move into a shared vector, so the queued chunks hold them without copying. The
    // first chunk is added before this returns.
    AddRowsFrom(std::make_shared<const std::vector<std::vector<std::string>>>(std::move(rows)), 0, fill_);
}

void MovementForm::AddRowsFrom(std::shared_ptr<const std::vector<std::vector<std::string>>> rows, std::size_t first,
                               unsigned fill)
{
    // A chunk from a fill that has since been replaced or cleared does nothing.
    if (fill != fill_)
        return;
    // For example, with 2500 rows the turns add rows 0 to 999, then 1000 to 1999, then 2000 to
    // 2499. The last turn ends with filling_ false.
    const std::size_t last = std::min(first + RowsPerTurn, rows->size());
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(last - first));
    for (std::size_t r = first; r < last; ++r)
        items.append(RowItem((*rows)[r]));
    List->addTopLevelItems(items);
    filling_ = last < rows->size();
    // Select All, Apply Indexes and the other buttons stay disabled until the last row is in, so
    // they never act on part of the list.
    BottomPanel->setEnabled(!filling_);
    if (filling_)
        QTimer::singleShot(0, this, [this, rows, last, fill] { AddRowsFrom(rows, last, fill); });
}

int MovementForm::RowCount() const { return List->topLevelItemCount(); }

std::vector<std::string> MovementForm::RowTexts(int row) const
{
    std::vector<std::string> texts;
    // A row out of range gives an empty vector.
    if (const QTreeWidgetItem* item = List->topLevelItem(row)) {
        for (int c = 0; c < List->columnCount(); ++c)
            texts.push_back(item->text(c).toStdString());
    }
    return texts;
}

bool MovementForm::IsRowChecked(int row) const
{
    const QTreeWidgetItem* item = List->topLevelItem(row);
    return item && item->checkState(0) == Qt::Checked;
}

void MovementForm::SetRowChecked(int row, bool checked)
{
    if (QTreeWidgetItem* item = List->topLevelItem(row))
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

int MovementForm::PlotRow()
{
    if (RowCount() == 0)
        return -1;
    // A current item that is also selected wins. After that comes the lowest index among the
    // selected rows. Otherwise the first row is made current, which selects it.
    QTreeWidgetItem* current = List->currentItem();
    if (current && current->isSelected())
        return List->indexOfTopLevelItem(current);
    int first = -1;
    for (QTreeWidgetItem* item : List->selectedItems()) {
        const int row = List->indexOfTopLevelItem(item);
        if (first < 0 || row < first)
            first = row;
    }
    if (first >= 0)
        return first;
    List->setCurrentItem(List->topLevelItem(0));
    return 0;
}

bool MovementForm::RunWork(Gui::SessionState state, const std::string& command, ReceiverWork work, ReceiverDone done)
{
    // The receivers listed now are another project's, though they may stand at the same
    // rows: nothing of this window reaches them.
    if (host_.ProjectTicket() != projectTicket_) {
        App::ShowInformationMessage(MovementForms::ProjectGoneText(windowTitle().toStdString()));
        Release();
        return false;
    }
    // Done may run after the window has been closed and deleted, so it checks this guard rather
    // than using this.
    QPointer<MovementForm> self(this);
    // Set first: a host that runs the work at once calls done before answering.
    working_ = true;
    const bool started =
        host_.RunReceiverWork(state, command, std::move(work), [self, done = std::move(done)](ReceiverJob& job) {
            if (!self)
                return;
            self->working_ = false;
            // A failure has been shown; the window keeps what it showed, and nothing waits
            // on it any more.
            if (job.Failed()) {
                self->afterApply_ = nullptr;
                return;
            }
            done(job);
            // The guard is checked again because done may itself have closed the window.
            if (self && self->plotPending_) {
                self->plotPending_ = false;
                self->ShowMovementPlot();
            }
        });
    // Work that never started will never reach done, so the flag set above is cleared here;
    // otherwise later plots and closes would wait on work that does not exist.
    if (!started)
        working_ = false;
    return started;
}

bool MovementForm::PlotWaits()
{
    // The plot is shown by RunWork's done once the work has ended.
    if (working_)
        plotPending_ = true;
    return working_;
}

bool MovementForm::ClosePlot()
{
    // A plot whose edited report the person keeps stays open.
    if (plot_ && !plot_->close())
        return false;
    if (plot_)
        plot_->deleteLater();
    plot_ = nullptr;
    return true;
}

void MovementForm::ShowPlot(std::int32_t receiver, const std::vector<FB_struct>& observations,
                            const RMD_results_struct& rmd, double marker, const std::string& label)
{
    if (!ClosePlot())
        return;
    // Restored before the plot opens, because the plot and any report it writes start from the
    // working folder.
    RestoreWorkingFolder();
    plot_ = host_.ShowReceiverMovementPlot(this, receiver, observations, rmd, {PlotMarker(marker, label, 1)});
    // Focus comes back to the list, so Up and Down go on stepping through the rows; where
    // the screen has no room for the plot beside the list, the plot stays in front of it,
    // readable, rather than under the window that takes the focus back.
    if (plot_ && plot_->frameGeometry().intersects(frameGeometry()))
        return;
    activateWindow();
    List->setFocus();
}

void MovementForm::ShowAnalysedPlot(const Tla::analysis_result_struct& analysis, std::int32_t receiver,
                                    std::int32_t observation, const std::string& label)
{
    // The analysis must still match the host's receivers, or its observations and indexes would
    // point to other data.
    const Tla::analysed_receiver_struct* analysed = analysis.Find(receiver);
    if (!analysed || !Tla::IsAnalysedReceiver(host_.Receivers(), *analysed)) {
        ClosePlot();
        App::ShowInformationMessage(AnalysisChangedText);
        return;
    }
    // Shared between the work on the worker and done: the work fills the results and the flag, and
    // done reads them afterwards.
    auto rmd = std::make_shared<RMD_results_struct>();
    auto read = std::make_shared<bool>(false);
    RunWork(
        Gui::SessionState::Reading, "Movement plot",
        [receiver, rmd, read](ReceiverJob& job) {
            // Reading only, so the host is told that the job leaves the receivers as they were.
            job.ChangesReceivers = false;
            // The index is checked against the worker's own copy of the receivers.
            if (receiver < 0 || receiver >= static_cast<std::int32_t>(job.Receivers.size()))
                return;
            DBManager db(job.Parms);
            *read = Tla::ReadMovementResults(job.Receivers[static_cast<std::size_t>(receiver)], db, *rmd);
        },
        [this, receiver, observation, label, observations = analysed->fbs, rmd, read](ReceiverJob&) {
            if (!*read) {
                ClosePlot();
                App::ShowInformationMessage("Nothing to show");
                activateWindow();
                return;
            }
            // The marker comes from the break's observation index, the results read again and the
            // main set's start year.
            const double marker = Tla::MarkerPosition(observations, observation, *rmd, host_.MainParms().Start_Year);
            ShowPlot(receiver, observations, *rmd, marker, label);
        });
}

void MovementForm::RestoreWorkingFolder() const
{
    Utils::SetCurrentFolder(host_.WorkingFolder());
}

void MovementForm::Release() { close(); }

void MovementForm::ApplySplits(std::vector<int_pair_struct> splits)
{
    RunWork(
        Gui::SessionState::Indexing, "Apply Indexes",
        [splits = std::move(splits)](ReceiverJob& job) {
            DBManager db(job.Parms);
            // The progress hook lets the session's stop request reach the split.
            job.Ok = Tla::SplitAt(job.Receivers, splits, db, job.Progress());
            // A stop has no errors; a failed write leaves its reasons in the manager, and
            // rolls every split back.
            if (!job.Ok && db.HasErrors()) {
                job.KeepErrors(db);
                job.NotDone = "Indexes not applied; nothing was changed:";
            }
        },
        [this](ReceiverJob& job) {
            // The follow-up is taken out and cleared before anything else, so it runs at most once
            // and never after a failure.
            std::function<void()> then = std::exchange(afterApply_, nullptr);
            // The window stays open with its list; a failure was told as the work ended.
            if (!job.Ok)
                return;
            // The list shows the new indexes already: it came back with them.
            host_.ClearTransponderSelection();
            // The window closes before the follow-up runs, as ApplyThen promises.
            Release();
            if (then)
                then();
        });
}

bool MovementForm::HasTickedRows() const
{
    for (int r = 0; r < RowCount(); ++r)
        if (IsRowChecked(r))
            return true;
    return false;
}

MovementForm::Leave MovementForm::AskToLeave()
{
    // A hidden window, or one with no ticked rows, closes without asking.
    if (!isVisible() || !HasTickedRows())
        return Leave::Close;
    raise();
    activateWindow();
    switch (App::ShowQuestionMessage(MovementForms::ApplyTickedQuestion(windowTitle().toStdString()),
                                     App::MB_YESNOCANCEL)) {
    case App::IDYES:
        return Leave::Apply;
    case App::IDNO:
        return Leave::Close;
    // Cancel, or the box closed some other way, keeps the window and its project.
    default:
        return Leave::Keep;
    }
}

bool MovementForm::ApplyThen(std::function<void()> then)
{
    // Stored before ApplyIndexes, because the done of ApplySplits takes it out.
    afterApply_ = std::move(then);
    ApplyIndexes();
    // Refused, or the rows no longer fit: nothing started, and the window stays as it was.
    if (afterApply_ && !working_) {
        afterApply_ = nullptr;
        return false;
    }
    return true;
}

void MovementForm::SelectAllBtnClick()
{
    for (int r = 0; r < RowCount(); ++r)
        SetRowChecked(r, true);
}

void MovementForm::SelectNoneBtnClick()
{
    for (int r = 0; r < RowCount(); ++r)
        SetRowChecked(r, false);
}

// Acts on the highlighted rows, not on the ticked ones.
void MovementForm::SetHighlightedChecked(bool checked)
{
    for (QTreeWidgetItem* item : List->selectedItems())
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void MovementForm::ListSelectClick() { SetHighlightedChecked(true); }

void MovementForm::ListDeselectClick() { SetHighlightedChecked(false); }

void MovementForm::ApplyIndexesBtnClick() { ApplyIndexes(); }

void MovementForm::CloseBtnClick() { Release(); }

void MovementForm::ListClick()
{
    if (RowCount() == 0)
        return;
    PlotRow();  // selects the first row when none is
    // A subclass can turn this off, and then a click only selects the row.
    if (PlotFollowsSelection())
        ShowMovementPlot();
}

// The modifiers come from the key's press, so Ctrl released before A still counts as Ctrl+A.
void MovementForm::ListKeyUp(QKeyEvent* event, Qt::KeyboardModifiers modifiers)
{
    // A held key steps through many rows; the plot follows once it is let go.
    if (event->isAutoRepeat())
        return;
    const bool control = modifiers & Qt::ControlModifier;
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && !control) {
        if (RowCount() > 0 && PlotFollowsSelection())
            ShowMovementPlot();
    } else if (event->key() == Qt::Key_A && control) {
        // Ctrl+A highlights every row; it ticks none.
        List->selectAll();
    }
}

bool MovementForm::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of the list goes through listKeys_, so it can record the modifiers at each
    // press.
    const Qt::KeyboardModifiers held = watched == List ? listKeys_.Of(event) : Qt::NoModifier;
    if (watched == List && event->type() == QEvent::KeyRelease)
        ListKeyUp(static_cast<QKeyEvent*>(event), held);
    else if (watched == List->viewport() && event->type() == QEvent::MouseButtonRelease &&
             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        ListClick();
    // Nothing is consumed here: every event goes on to its target.
    return QDialog::eventFilter(watched, event);
}

void MovementForm::closeEvent(QCloseEvent* event)
{
    // A plot that refuses to close keeps this window open as well.
    if (!ClosePlot()) {
        event->ignore();
        return;
    }
    // The window's own work ends early; its end finds the window gone.
    if (working_)
        host_.StopWork();
    // The placement is stored in the main parameter set on each accepted close.
    StorePlacement();
    event->accept();
}

void MovementForm::StorePlacement() { Gui::ReadFromForm(host_.MainParms().*placement_, *this); }

// Escape reaches here through QDialog.
void MovementForm::reject()
{
    // Escape during the window's own work asks to stop it, as in the main window.
    if (working_)
        host_.AskToStopWork();
    else
        close();
}

namespace MovementForms {

std::string ApplyTickedQuestion(const std::string& caption)
{
    return "Indexes ticked in " + caption + " not applied - apply now?";
}

std::string ProjectGoneText(const std::string& caption)
{
    return caption + " belongs to a project that is no longer open: nothing was done.\n\n"
                     "Open the window again from the project open now.";
}

QWidget* ShowTextReport(QWidget* owner, const std::string& path, const std::vector<std::string>& lines)
{
    // The window takes its caption from the view's file name, not from the path passed in.
    auto* view = new TLogView(owner, path, true);
    view->setWindowTitle(QString::fromStdString(view->FileName));
    view->AddLines(lines);
    view->ScrollToStart();
    view->show();
    return view;
}

void KeepAnalysisFailures(const std::string& notDone, const DBManager& db, ReceiverJob& job)
{
    // With an empty notDone the job is left as it was, and no errors are kept.
    if (notDone.empty())
        return;
    job.NotDone = notDone;
    job.KeepErrors(db);
}

}  // namespace MovementForms

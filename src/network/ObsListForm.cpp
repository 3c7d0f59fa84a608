/*
 * A non-modal dialog that shows one observation list in a table and lets the person reject or
 * enable rows, refilter, sort, export to CSV, and then write or drop the edits. The rows live in
 * list_, built over the caller's sources and receivers, and model_ presents them to the view; each
 * action changes list_ and then repaints a row or resets the model. Edits are written through
 * WriteThen, through runWork_ when a runner is given. Closing ends in Release, which hides the
 * dialog and schedules its deletion, or in the close box's own deletion when nothing was edited.
 * Actions are refused while runExists_ reports a run, and a dialog whose project has gone releases
 * itself.
 */
#include "network/ObsListForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QPointer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "framework/app/Messageservice.h"
#include "framework/gui/Columnfit.h"
#include "framework/gui/Controlutils.h"
#include "framework/gui/Winplacement.h"
#include "framework/utils/Pathutils.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Passed to the list's Sort so that text columns follow the locale's order; the result is below,
// at or above zero, as with QString::localeAwareCompare.
int LocaleAwareCompare(const std::string& a, const std::string& b)
{
    return QString::localeAwareCompare(Q(a), Q(b));
}

}  // namespace

// ---------------------------------------------------------------------------------------

TObsList::TObsList(QWidget* owner, const std::string& caption, std::vector<source_struct>& sources,
                   std::vector<receiver_struct>& receivers, tessor_parms_struct& parms,
                   std::function<bool()> runExists, WorkRunner runWork)
    : QDialog(owner), parms_(parms), runExists_(std::move(runExists)), runWork_(std::move(runWork))
{
    setObjectName(QStringLiteral("TObsList"));
    setWindowTitle(QStringLiteral("Observations"));
    setModal(false);
    setSizeGripEnabled(true);
    // The default opener for a written CSV file; as a member it can be replaced before a file is
    // offered.
    OpenFile = [](const std::string& path) { Gui::OpenOrTell(path, "file"); };

    // The table and the check boxes must exist before CurrentFilter reads the boxes below, and
    // before the menu and connections refer to them.
    BuildList();
    BuildButtonPanel();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(List, 1);
    layout->addWidget(Panel1);

    BuildPopupMenu();

    // Filled once here from the boxes' starting states; later changes refill through OptionCheck.
    list_ = std::make_unique<ObsList::ObservationList>(sources, receivers, parms_, CurrentFilter());
    model_ = new ObsListModel(*list_, this);
    List->setModel(model_);
    // Widths that StoreColumnWidths saved in parms_ come back here, fitted to the current column
    // count by ColumnWidths.
    const std::vector<int> widths =
        ObsList::ColumnWidths(static_cast<int>(list_->Captions().size()), parms_.Observation_Col_Widths);
    for (std::size_t c = 0; c < widths.size(); ++c)
        List->setColumnWidth(static_cast<int>(c), widths[c]);
    // The predicate is true just for columns that have a stored width in parms_.
    Gui::FitColumnsWhenFilled(*List, [this](int column) {
        return column < static_cast<int>(parms_.Observation_Col_Widths.size());
    });

    ConnectCommands();

    resize(1189, 539);
    CentreOnScreen(owner);
    // Once the columns are fitted to the rows (after the fitter's turn of the event loop).
    QTimer::singleShot(0, this, [this, owner = QPointer<QWidget>(owner)] { FitToColumns(owner); });
    // The caption replaces the provisional title set at the start.
    setWindowTitle(Q(caption));
}

// Uses the owner's screen, or the primary screen when there is no owner; with no screen at all the
// window stays where it is.
void TObsList::CentreOnScreen(QWidget* owner)
{
    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void TObsList::FitToColumns(QWidget* owner)
{
    // Runs from a deferred timer, so a dialog released in the meantime is left alone.
    if (released_ || model_ == nullptr)
        return;
    // Every column in view, those the person rejects by (Residual, W, SD, Status) at the
    // right end included: the window takes the width the columns need, up to its screen's.
    const QHeaderView* header = List->horizontalHeader();
    // chrome is the view's width beyond its viewport, plus a scroll bar's width when none is shown
    // yet, so needed is the width at which every column fits.
    const int chrome = List->width() - List->viewport()->width() +
                       (List->verticalScrollBar()->isVisible() ? 0 : List->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    const int needed = header->length() + chrome;
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QMargins frame = Gui::FrameAllowance(*this);
    // Without a screen the limit is the needed width itself.
    const int most = screen ? screen->availableGeometry().width() - frame.left() - frame.right() : needed;
    constexpr int NameColumn = 1;
    const ObsList::window_fit_struct fit = ObsList::FitWindowToColumns(
        needed, width(), most, List->columnWidth(NameColumn), header->sectionSizeHint(NameColumn),
        static_cast<int>(parms_.Observation_Col_Widths.size()) > NameColumn);
    // Only a changed width resizes and recentres; the name column's width from the fit is set in
    // every case.
    if (fit.windowWidth != width()) {
        resize(fit.windowWidth, height());
        CentreOnScreen(owner);
    }
    List->setColumnWidth(NameColumn, fit.nameWidth);
}

void TObsList::BuildList()
{
    List = new QTableView(this);
    List->setObjectName(QStringLiteral("List"));
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List->setAlternatingRowColors(true);
    List->setWordWrap(false);
    // A name shown in part keeps both ends, where its lines and points differ.
    List->setTextElideMode(Qt::ElideMiddle);
    List->verticalHeader()->hide();
    // Row height follows the font, with 6 pixels of room.
    List->verticalHeader()->setDefaultSectionSize(List->fontMetrics().height() + 6);
    List->horizontalHeader()->setSectionsClickable(true);
    List->horizontalHeader()->setHighlightSections(false);
    List->horizontalHeader()->setMinimumSectionSize(3);
    List->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    List->horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 shows no sort indicator until a column is clicked.
    List->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    List->setContextMenuPolicy(Qt::CustomContextMenu);
    // Key releases in the table reach ListKeyUp through eventFilter.
    List->installEventFilter(this);
}

void TObsList::BuildButtonPanel()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(32, 8, 16, 8);
    panelLayout->setSpacing(20);

    RejectBtn = new QPushButton(QStringLiteral("Reject"), Panel1);
    RejectBtn->setObjectName(QStringLiteral("RejectBtn"));
    RejectBtn->setToolTip(QStringLiteral("Reject selected observations"));
    RejectBtn->setAutoDefault(false);
    EnableBtn = new QPushButton(QStringLiteral("Enable"), Panel1);
    EnableBtn->setObjectName(QStringLiteral("EnableBtn"));
    EnableBtn->setToolTip(QStringLiteral("Enable selected observations"));
    EnableBtn->setAutoDefault(false);
    ShowRangeGated = new QCheckBox(QStringLiteral("Show range gated"), Panel1);
    ShowRangeGated->setObjectName(QStringLiteral("ShowRangeGated"));
    ShowNotUsed = new QCheckBox(QStringLiteral("Show not used"), Panel1);
    ShowNotUsed->setObjectName(QStringLiteral("ShowNotUsed"));
    ShowEN = new QCheckBox(QStringLiteral("Show E, N obs"), Panel1);
    ShowEN->setObjectName(QStringLiteral("ShowEN"));
    OkBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), Panel1);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), Panel1);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    for (QPushButton* b : {RejectBtn, EnableBtn, OkBtn, CancelBtn})
        b->setMinimumSize(75, 25);
    panelLayout->addWidget(RejectBtn);
    panelLayout->addWidget(EnableBtn);
    panelLayout->addSpacing(28);
    panelLayout->addWidget(ShowRangeGated);
    panelLayout->addWidget(ShowNotUsed);
    panelLayout->addWidget(ShowEN);
    panelLayout->addStretch(1);
    panelLayout->addWidget(OkBtn);
    panelLayout->addWidget(CancelBtn);
}

void TObsList::BuildPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    SaveAllToCSV = PopupMenu1->addAction(QStringLiteral("Save all obs to CSV file"));
    SaveAllToCSV->setObjectName(QStringLiteral("SaveAllToCSV"));
    SaveSelectedToCSV = PopupMenu1->addAction(QStringLiteral("Save selected obs to CSV file"));
    SaveSelectedToCSV->setObjectName(QStringLiteral("SaveSelectedToCSV"));
}

void TObsList::ConnectCommands()
{
    connect(OkBtn, &QPushButton::clicked, this, &TObsList::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TObsList::CancelBtnClick);
    connect(RejectBtn, &QPushButton::clicked, this, &TObsList::RejectBtnClick);
    connect(EnableBtn, &QPushButton::clicked, this, &TObsList::EnableBtnClick);
    // clicked fires on the person's clicks and not on setChecked, so the revert in OptionCheck
    // does not call the handler again.
    for (QCheckBox* box : {ShowRangeGated, ShowNotUsed, ShowEN})
        connect(box, &QCheckBox::clicked, this, &TObsList::OptionCheck);
    connect(List->horizontalHeader(), &QHeaderView::sectionClicked, this, &TObsList::ListColumnClick);
    connect(List, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(List->viewport()->mapToGlobal(at)); });
    // One handler serves both menu actions and tells them apart by the action.
    connect(PopupMenu1, &QMenu::triggered, this, &TObsList::SaveToCSVClick);
}

TObsList::~TObsList() = default;

ObsList::Filter TObsList::CurrentFilter() const
{
    ObsList::Filter filter;
    filter.showRangeGated = ShowRangeGated->isChecked();
    filter.showNotUsed = ShowNotUsed->isChecked();
    filter.showEN = ShowEN->isChecked();
    return filter;
}

// Without a runExists_ callback nothing is refused; a refusal shows its message and returns true.
bool TObsList::RefusedDuringRun() const
{
    if (!runExists_ || !runExists_())
        return false;
    App::ShowInformationMessage(ObsList::RunRefusedText);
    return true;
}

bool TObsList::RefusedProjectGone()
{
    // An unset OwnProjectOpen never refuses; once the project is gone, the dialog releases itself
    // without storing widths or releasing list_.
    if (!OwnProjectOpen || OwnProjectOpen())
        return false;
    App::ShowInformationMessage(ObsList::ProjectGoneText);
    // Nothing of the project open now is touched: not its receivers, not its settings.
    Release();
    return true;
}

void TObsList::SetSelectedStatus(ObservationStatus status)
{
    // The run is checked first, so a refused run leaves the dialog open even when its project is
    // gone.
    if (RefusedDuringRun() || RefusedProjectGone())
        return;
    TWaitCursor wait;
    // Only rows that SetStatus reports as changed are repainted; the list is marked modified after
    // the loop even when no row was selected.
    for (const QModelIndex& index : List->selectionModel()->selectedRows()) {
        if (list_->SetStatus(static_cast<std::size_t>(index.row()), status))
            model_->RowChanged(index.row());
    }
    list_->SetModified();
}

void TObsList::RejectBtnClick() { SetSelectedStatus(ObservationStatus::Reject); }

void TObsList::EnableBtnClick() { SetSelectedStatus(ObservationStatus::Good); }

void TObsList::OptionCheck()
{
    if (RefusedDuringRun()) {
        // The boxes keep showing what the rows were filled with.
        if (auto* box = qobject_cast<QCheckBox*>(sender()))
            box->setChecked(!box->isChecked());
        return;
    }
    // Refilling and resetting the model drops the view's selection.
    list_->Fill(CurrentFilter());
    model_->Reset();
}

void TObsList::ListColumnClick(int column)
{
    const int direction = list_->Sort(column, LocaleAwareCompare);
    model_->Reset();
    // Qt draws its ascending indicator pointing down; the list shows an upward triangle
    // for an ascending sort and a downward one for a descending sort.
    List->horizontalHeader()->setSortIndicator(column, direction > 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TObsList::StoreColumnWidths()
{
    // The stored list is replaced by each column's current width, in column order.
    parms_.Observation_Col_Widths.clear();
    for (int c = 0; c < model_->columnCount(); ++c)
        parms_.Observation_Col_Widths.push_back(List->columnWidth(c));
}

void TObsList::Release()
{
    // released_ is set first, so FitToColumns, AskToLeave and CloseWithoutWriting do nothing from
    // here on; deleteLater lets the callers still on the stack finish.
    released_ = true;
    hide();
    deleteLater();
}

void TObsList::WriteThen(std::function<void()> then)
{
    if (RefusedProjectGone())
        return;
    // The batch and the messages are shared by the work and its completion, which may run later
    // through runWork_.
    auto batch = std::make_shared<ObsList::ObservationList::WriteBatch>(list_->TakeWriteBatch());
    auto messages = std::make_shared<std::vector<std::string>>();
    QPointer<TObsList> self(this);
    // self becomes null if the dialog was deleted before the write finished, and done then does
    // nothing. On failure the messages are shown one per line, and neither PutBack nor then runs,
    // so the dialog stays open. On success the batch goes back into the list, lost edits are
    // warned about, and then runs.
    auto done = [self, batch, messages, then = std::move(then)](bool ok) {
        if (!self)
            return;
        self->writing_ = false;
        if (!ok) {
            std::string text;
            for (const std::string& m : *messages)
                text += (text.empty() ? "" : "\n") + m;
            App::ShowErrorMessage(text);
            return;
        }
        self->list_->PutBack(*batch);
        // Said before the list goes, so that the person knows which edits did not stay.
        if (const std::string lost = ObsList::ObservationList::NotWrittenText(*batch); !lost.empty())
            App::ShowWarningMessage(lost);
        then();
    };
    auto work = [batch, messages] { return ObsList::ObservationList::WriteBatchTo(*batch, *messages); };
    // While writing_ is set, closeEvent ignores the close box; done clears it.
    writing_ = true;
    // Without a runner the write runs here under a wait cursor; when the runner refuses the work,
    // writing_ is cleared and done is not called.
    if (!runWork_) {
        TWaitCursor wait;
        done(work());
    } else if (!runWork_(work, done)) {
        writing_ = false;
    }
}

void TObsList::OkBtnClick()
{
    if (RefusedDuringRun())
        return;
    WriteAndClose({});
}

void TObsList::CancelBtnClick()
{
    if (RefusedDuringRun())
        return;
    CloseAsCancel();
}

// Returns true when the dialog was released, and false when it stays or its closing waits on a
// write. Widths are stored before asking. Yes writes and closes once the write succeeds, No drops
// the edits and releases, and any other answer keeps everything.
bool TObsList::CloseAsCancel()
{
    if (RefusedProjectGone())
        return true;
    StoreColumnWidths();
    if (list_->Modified()) {
        // Escape and the close control answer Cancel: the person's edits stay.
        const int answer = App::ShowQuestionMessage(ObsList::SaveChangesQuestion, App::MB_YESNOCANCEL);
        if (answer == App::IDYES) {
            WriteAndClose({});
            return false;
        }
        if (answer != App::IDNO)
            return false;
    }
    list_->Release();
    Release();
    return true;
}

TObsList::Leave TObsList::AskToLeave()
{
    // A released dialog, or one without edits, can close without asking.
    if (released_ || !list_->Modified())
        return Leave::Close;
    // Brought to the front so that the question appears with its list.
    raise();
    activateWindow();
    // Several lists may ask in turn: each names its receivers.
    switch (App::ShowQuestionMessage(ObsList::SaveChangesNaming(list_->ReceiverNames()), App::MB_YESNOCANCEL)) {
    // Only the answer is returned; nothing is written or released here.
    case App::IDYES:
        return Leave::Write;
    case App::IDNO:
        return Leave::Close;
    default:
        return Leave::Keep;
    }
}

void TObsList::WriteAndClose(std::function<void()> then)
{
    // then runs only after a successful write, once the list and the dialog are released.
    StoreColumnWidths();
    WriteThen([this, then = std::move(then)] {
        list_->Release();
        Release();
        if (then)
            then();
    });
}

void TObsList::CloseWithoutWriting()
{
    // A second call, or a call after any other release, does nothing.
    if (released_)
        return;
    StoreColumnWidths();
    list_->Release();
    Release();
}

// Escape reaches reject, which goes through Cancel so that the run check and the save question
// apply.
void TObsList::reject() { CancelBtnClick(); }

void TObsList::closeEvent(QCloseEvent* event)
{
    // The changes being written are put back into the list's receivers first.
    if (writing_) {
        event->ignore();
        return;
    }
    // Edits not written are asked about as Cancel asks; the list stays unless they may go.
    if (list_->Modified()) {
        // The close is ignored in this case too; CloseAsCancel may then release the dialog itself.
        event->ignore();
        if (!RefusedDuringRun())
            CloseAsCancel();
        return;
    }
    // Without edits the close box keeps nothing open: widths stored, nothing written or released.
    StoreColumnWidths();
    event->accept();
    deleteLater();
}

bool TObsList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == List) {
        // listKeys_ sees every event on the table, not only key releases, and its modifiers go
        // with a release to ListKeyUp.
        const Qt::KeyboardModifiers held = listKeys_.Of(event);
        if (event->type() == QEvent::KeyRelease)
            ListKeyUp(static_cast<QKeyEvent*>(event), held);
    }
    return QDialog::eventFilter(watched, event);
}

void TObsList::ListKeyUp(QKeyEvent* event, Qt::KeyboardModifiers modifiers)
{
    // Ctrl+A acts on release and selects every row under a wait cursor.
    if (event->key() == Qt::Key_A && (modifiers & Qt::ControlModifier)) {
        TWaitCursor wait;
        List->selectAll();
    }
}

void TObsList::SaveToCSVClick(QAction* sender)
{
    // Any action other than Save all saves the selected rows.
    const bool all = sender == SaveAllToCSV;
    std::set<int> selected;
    if (!all) {
        for (const QModelIndex& index : List->selectionModel()->selectedRows())
            selected.insert(index.row());
    }
    // Rows are gathered in list order, whatever order they were selected in, as pointers into
    // list_'s rows.
    std::vector<const std::vector<std::string>*> rows;
    const auto& listRows = list_->Rows();
    for (std::size_t r = 0; r < listRows.size(); ++r) {
        if (all || selected.count(static_cast<int>(r)))
            rows.push_back(&listRows[r].cells);
    }
    const std::string path = ObsList::CsvPath(parms_, list_->ListName());
    if (!ObsList::WriteCsv(path, list_->Captions(), rows)) {
        // A failed write reports the path and offers nothing to open.
        App::ShowFileAccessError(path);
        return;
    }
    // The file is opened only on Yes and when an opener is set.
    if (App::ShowQuestionMessage("File created:\n\n" + path + "\n\nOpen file?", App::MB_YESNO) == App::IDYES &&
        OpenFile)
        OpenFile(path);
}

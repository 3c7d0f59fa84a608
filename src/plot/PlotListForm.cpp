/*
 * Implements the plot list window and its search. In browse mode the list follows the multiplot
 * window's current plot through SelectItem and reports rows the person moves to through the
 * observer's PlotSelected, skipping a row equal to the last one sent. SetMultiSelectMode turns the
 * same window into a modal picker, whose selection the caller reads with GetSelectedIndices after
 * the run. Closing in either mode calls the observer's ListClosed, and PlotList::Search is the
 * widget-free row search behind the search box and find buttons.
 */
#include "plot/PlotListForm.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace PlotList {

std::int32_t Search(const std::vector<std::string>& rows, std::int32_t current, const std::string& text,
                    bool forward)
{
    // Matching is by substring and ignores case. An empty text matches every row, so it simply
    // reaches the next or previous row.
    const QString needle = QString::fromStdString(text).toLower();
    const auto count = static_cast<std::int32_t>(rows.size());
    auto matches = [&](std::int32_t row) {
        return QString::fromStdString(rows[static_cast<std::size_t>(row)]).toLower().contains(needle);
    };
    if (forward) {
        // max(current + 1, 0) starts at row 0 when nothing is current. With rows Alpha, Beta,
        // alps, row 0 current and text "AL", a forward search gives row 2 and a backward one gives
        // -1.
        for (std::int32_t row = std::max(current + 1, 0); row < count; ++row)
            if (matches(row))
                return row;
    } else if (current >= 0) {
        // min clamps a current row past the end, so a backward search then starts at the last row.
        for (std::int32_t row = std::min(current, count) - 1; row >= 0; --row)
            if (matches(row))
                return row;
    }
    return -1;
}

}  // namespace PlotList

TPlotListWindow::TPlotListWindow(QWidget* owner, TPlotListWindowObserver* observer, const std::string& caption)
    : QDialog(owner, Qt::Tool), observer_(observer)
{
    setObjectName("TPlotListWindow");
    // A browse list frees itself when closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(caption));
    QFont font("Tahoma");
    font.setPixelSize(11);
    setFont(font);
    resize(176, 299);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    BuildListPanel(*layout);
    BuildSearchPanel(*layout);
    BuildMultiselectPanel(*layout);

    // The list's mouse events arrive at its viewport, so both are filtered. Mouse releases go to
    // ListMouseUp, list key releases to ListKeyUp, and Enter in the search box to
    // SearchStringKeyPress.
    List->installEventFilter(this);
    List->viewport()->installEventFilter(this);
    SearchString->installEventFilter(this);
    // textEdited fires only for the person's edits, so setting the text from code starts no
    // search.
    connect(SearchString, &QLineEdit::textEdited, this, [this] { SearchStringChange(); });
    connect(FindPreviousBtn, &QToolButton::clicked, this, [this] { FindPreviousBtnClick(); });
    connect(FindNextBtn, &QToolButton::clicked, this, [this] { FindNextBtnClick(); });
    connect(AllButton, &QPushButton::clicked, this, [this] { AllButtonClick(); });
    connect(NoneButton, &QPushButton::clicked, this, [this] { NoneButtonClick(); });
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TPlotListWindow::BuildListPanel(QVBoxLayout& layout)
{
    ListPanel = new QFrame(this);
    ListPanel->setObjectName("ListPanel");
    auto* listLayout = new QVBoxLayout(ListPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    List = new QListWidget(ListPanel);
    List->setObjectName("List");
    // Single selection suits browsing; the picker switches to extended selection.
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->setUniformItemSizes(true);
    List->setStyleSheet("QListWidget { background: white; }");
    listLayout->addWidget(List);
    layout.addWidget(ListPanel, 1);
}

void TPlotListWindow::BuildSearchPanel(QVBoxLayout& layout)
{
    SearchPanel = new QFrame(this);
    SearchPanel->setObjectName("SearchPanel");
    SearchPanel->setFixedHeight(27);
    auto* searchLayout = new QHBoxLayout(SearchPanel);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(0);
    SearchString = new QLineEdit(SearchPanel);
    SearchString->setObjectName("SearchString");
    SearchString->setToolTip("Enter search string");
    SearchString->setPlaceholderText("Search");
    FindPreviousBtn = new QToolButton(SearchPanel);
    FindPreviousBtn->setObjectName("FindPreviousBtn");
    FindPreviousBtn->setToolTip("Find previous");
    FindPreviousBtn->setArrowType(Qt::UpArrow);
    FindPreviousBtn->setFixedSize(25, 27);
    FindNextBtn = new QToolButton(SearchPanel);
    FindNextBtn->setObjectName("FindNextBtn");
    FindNextBtn->setToolTip("Find next");
    FindNextBtn->setArrowType(Qt::DownArrow);
    FindNextBtn->setFixedSize(25, 27);
    searchLayout->addWidget(SearchString, 1);
    searchLayout->addWidget(FindPreviousBtn);
    searchLayout->addWidget(FindNextBtn);
    layout.addWidget(SearchPanel);
}

void TPlotListWindow::BuildMultiselectPanel(QVBoxLayout& layout)
{
    MultiselectPanel = new QFrame(this);
    MultiselectPanel->setObjectName("MultiselectPanel");
    MultiselectPanel->setFixedHeight(80);
    auto* multiLayout = new QGridLayout(MultiselectPanel);
    multiLayout->setContentsMargins(8, 6, 8, 6);
    AllButton = new QPushButton("All", MultiselectPanel);
    AllButton->setObjectName("AllButton");
    NoneButton = new QPushButton("None", MultiselectPanel);
    NoneButton->setObjectName("NoneButton");
    OkButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "OK", MultiselectPanel);
    OkButton->setObjectName("OkButton");
    OkButton->setDefault(true);
    CancelButton =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), "Cancel", MultiselectPanel);
    CancelButton->setObjectName("CancelButton");
    multiLayout->addWidget(AllButton, 0, 0);
    multiLayout->addWidget(NoneButton, 0, 1);
    multiLayout->addWidget(OkButton, 1, 0);
    multiLayout->addWidget(CancelButton, 1, 1);
    layout.addWidget(MultiselectPanel);
    MultiselectPanel->hide();
}

void TPlotListWindow::FillList(const std::vector<std::string>& names, std::int32_t row)
{
    // The list is cleared first, so the row index refers to the new names; a row outside them
    // leaves no current row.
    List->clear();
    for (const std::string& name : names)
        List->addItem(QString::fromStdString(name));
    SelectItem(row);
}

void TPlotListWindow::SelectItem(std::int32_t row)
{
    if (row < 0 || row >= List->count()) {
        List->setCurrentRow(-1);
        return;
    }
    // In the picker, NoUpdate moves the current row without replacing the selection that selectAll
    // made.
    if (multiSelect_)
        List->setCurrentRow(row, QItemSelectionModel::NoUpdate);
    else
        List->setCurrentRow(row);
    // Moving the row here sends nothing to the observer.
    List->scrollToItem(List->item(row));
}

void TPlotListWindow::SetMultiSelectMode()
{
    multiSelect_ = true;
    // Extended selection must be set before selectAll, which selects nothing in single-selection
    // mode.
    List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SearchPanel->hide();
    MultiselectPanel->show();
    List->selectAll();
    // The caller reads the choice after the modal run, so the picker is its to free.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

std::vector<std::int32_t> TPlotListWindow::GetSelectedIndices() const
{
    std::vector<std::int32_t> rows;
    // Rows come out in ascending order.
    for (int row = 0; row < List->count(); ++row)
        if (List->item(row)->isSelected())
            rows.push_back(row);
    return rows;
}

void TPlotListWindow::Notify()
{
    const std::int32_t current = List->currentRow();
    // Nothing current: there is no plot to go to.
    if (current < 0 || current == lastNotified_)
        return;
    // Remembering the row stops repeats: a key release or click that leaves the same row current
    // sends nothing again. For example, pressing Down at the last row keeps that row current, so
    // no second PlotSelected follows.
    lastNotified_ = current;
    if (observer_ != nullptr)
        observer_->PlotSelected(current);
}

void TPlotListWindow::Search(bool forward, bool notify)
{
    // The search runs on a copy of the row texts, so PlotList::Search stays free of the list
    // widget.
    std::vector<std::string> rows;
    rows.reserve(static_cast<std::size_t>(List->count()));
    for (int row = 0; row < List->count(); ++row)
        rows.push_back(List->item(row)->text().toStdString());
    const std::int32_t found =
        PlotList::Search(rows, List->currentRow(), SearchString->text().toStdString(), forward);
    // With no match, the current row stays and nothing is sent.
    if (found < 0)
        return;
    SelectItem(found);
    if (notify)
        Notify();
}

void TPlotListWindow::ListMouseUp() { Notify(); }

void TPlotListWindow::ListKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    // Ctrl comes from the modifiers held when the key was pressed, since it may already be up at
    // the release. Every key release then calls Notify, which is how arrow keys move the plot.
    if (multiSelect_ && key == Qt::Key_A && (modifiers & Qt::ControlModifier))
        List->selectAll();
    Notify();
}

// Typing moves the highlight only; the observer hears of it on Enter or a find button. Each edit
// searches from the row after the current one.
void TPlotListWindow::SearchStringChange() { Search(true, false); }

void TPlotListWindow::SearchStringKeyPress(QChar key)
{
    if (key == QChar('\r'))
        Notify();
}

void TPlotListWindow::FindPreviousBtnClick() { Search(false, true); }

void TPlotListWindow::FindNextBtnClick() { Search(true, true); }

void TPlotListWindow::AllButtonClick()
{
    List->setUpdatesEnabled(false);
    List->selectAll();
    List->setUpdatesEnabled(true);
}

void TPlotListWindow::NoneButtonClick() { List->clearSelection(); }

bool TPlotListWindow::eventFilter(QObject* watched, QEvent* event)
{
    // listKeys_ is given every event of the list, presses included, so it can record modifiers
    // before the matching release arrives.
    const Qt::KeyboardModifiers held = watched == List ? listKeys_.Of(event) : Qt::NoModifier;
    if (watched == List->viewport() && event->type() == QEvent::MouseButtonRelease) {
        ListMouseUp();
    } else if (watched == List && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeat releases are skipped, so a held arrow key sends one notification when it is
        // let go.
        if (!key->isAutoRepeat())
            ListKeyUp(key->key(), held);
    } else if (watched == SearchString && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            SearchStringKeyPress(QChar('\r'));
            return true;  // Enter picks the plot; it does not close the list
        }
    }
    return QDialog::eventFilter(watched, event);
}

// In the picker, Escape ends the modal run with a rejected result.
void TPlotListWindow::reject()
{
    // Escape closes the browse list the way its close control does.
    if (multiSelect_)
        QDialog::reject();
    else
        close();
}

void TPlotListWindow::closeEvent(QCloseEvent* event)
{
    FormClose();
    // FormClose runs first in both modes; in the picker the dialog's own close handling then ends
    // the modal run.
    if (multiSelect_)
        QDialog::closeEvent(event);
    else
        event->accept();
}

void TPlotListWindow::FormClose()
{
    // A null observer is allowed, and then closing tells no one.
    if (observer_ != nullptr)
        observer_->ListClosed();
}

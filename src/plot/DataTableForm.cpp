/*
 * Shows a table of cells in a Qt grid but keeps its own selection rather than the view's. Mouse
 * presses, drags and header presses reach the DataTable selection functions through eventFilter
 * and the header signals, and ShowSelection then mirrors selection_ into the view's selection
 * model. Positions are grid coordinates: column and row 0 are the fixed header cells, data starts
 * at 1, and columns are counted as currently shown. ModelColumnOf and ShownColumnOf convert
 * between shown and model columns once headers have been dragged. Copy and Save both work on
 * ShownCells, so they write columns in their on-screen order.
 */
#include "plot/DataTableForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "framework/app/Messageservice.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"
#include "framework/gui/Dialogutils.h"
#include "framework/gui/Modalseam.h"

namespace DataTable {

namespace {

// Label and pattern pairs; the save code treats filter index 1 as the CSV entry and index 2 as the
// text entry.
constexpr const char* SaveFilter = "Comma Separated Value|*.csv|Text (Space Separated)|*.txt";

// Normalises two corners into a block whatever their order: Between(3, 5, 1, 2) gives Left 1, Top
// 2, Right 3, Bottom 5.
GridRect Between(std::int32_t c1, std::int32_t r1, std::int32_t c2, std::int32_t r2)
{
    return {std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2)};
}

}  // namespace

void MouseDown(SelectionState& state, std::int32_t c, std::int32_t r, bool shift, bool defaultCursor,
               std::int32_t rowCount)
{
    // A header press wins over Shift and always starts column mode over every data row, leaving
    // the anchor alone; with rowCount 5 (header plus four rows) the block is rows 1 to 4, and with
    // no data rows it still covers row 1.
    if (r == 0 && defaultCursor && c >= 1) {
        state.Selection = {c, 1, c, std::max(rowCount - 1, 1)};
        state.ColumnMode = true;
    } else if (shift && c >= 1) {
        state.Selection = Between(state.AnchorCol, state.AnchorRow, c, r);
        if (r < state.AnchorRow)
            state.AnchorRow = r;
        if (c < state.AnchorCol)
            state.AnchorCol = c;
        state.ColumnMode = false;
    } else {
        // A plain press on a fixed cell, such as a row header (c 0), only moves the anchor and
        // leaves the selection as it was.
        state.AnchorCol = c;
        state.AnchorRow = r;
        if (c >= 1 && r >= 1)
            state.Selection = {c, r, c, r};
        state.ColumnMode = false;
    }
}

void MouseMove(SelectionState& state, std::int32_t c, std::int32_t r, bool leftHeld)
{
    // Drags are ignored in column mode, so a header press keeps its whole column until the next
    // non-header press.
    if (leftHeld && !state.ColumnMode)
        state.Selection = Between(state.AnchorCol, state.AnchorRow, c, r);
}

std::string CopyText(const Cells& cells, const GridRect& block)
{
    std::string text;
    // Right and Bottom are included; cells past the table's edge come back empty from CellOf, so
    // an oversized block still yields empty tab-separated fields. Block {1, 1, 2, 2} over a, b /
    // c, d gives "a\tb\r\nc\td\r\n".
    for (std::int32_t r = block.Top; r <= block.Bottom; ++r) {
        for (std::int32_t c = block.Left; c <= block.Right; ++c) {
            if (c > block.Left)
                text += '\t';
            text += CellOf(cells, c, r);
        }
        text += "\r\n";
    }
    return text;
}

std::string FileText(const Cells& cells, char separator)
{
    std::string text;
    // Each row is written at its own length, header row and fixed column included, every field
    // passing through Utils::QuoteSeparatedField with the same separator.
    for (const auto& row : cells) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                text += separator;
            text += Utils::QuoteSeparatedField(row[c], separator);
        }
        text += "\r\n";
    }
    return text;
}

bool SaveToFile(const Cells& cells, char separator, const std::string& path)
{
    const std::string bytes = Utils::EncodeTextForPeople(FileText(cells, separator));
    // Cleared first so that errno after a failed write reflects this write rather than an earlier
    // call.
    errno = 0;
    return Utils::WritePlainFile(path, bytes);
}

}  // namespace DataTable

// A separate always-on-top window; WA_DeleteOnClose makes close() destroy it, so a pointer to it
// is not usable after closing.
TDataTable::TDataTable(QWidget* owner) : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName("TDataTable");
    setAttribute(Qt::WA_DeleteOnClose);
    QFont font("Tahoma");
    font.setPixelSize(11);
    setFont(font);
    resize(250, 355);

    // Build order matters: ConnectControls uses the grid, its headers and the menu actions that
    // the steps before it create.
    BuildGrid();
    BuildPopupMenu();
    BuildSaveDialog();
    ConnectControls();
}

void TDataTable::BuildGrid()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    GridModel = new DataTableModel(this);
    Grid = new QTableView(this);
    Grid->setObjectName("Grid");
    Grid->setModel(GridModel);
    // The grid is read only; NoSelection stops the view from selecting on its own, while
    // ShowSelection still writes the selection model directly.
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionMode(QAbstractItemView::NoSelection);
    Grid->setWordWrap(false);
    Grid->setShowGrid(true);
    // 60 is also the floor that FitColumns keeps.
    Grid->horizontalHeader()->setDefaultSectionSize(60);
    Grid->horizontalHeader()->setMinimumSectionSize(8);
    Grid->horizontalHeader()->setSectionsMovable(true);
    Grid->horizontalHeader()->setSectionsClickable(true);
    Grid->horizontalHeader()->setHighlightSections(false);
    // Each header stands where its values start, as the row headers do.
    Grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->verticalHeader()->setDefaultSectionSize(16);
    Grid->verticalHeader()->setMinimumSectionSize(16);
    Grid->verticalHeader()->setSectionsClickable(true);
    Grid->verticalHeader()->setHighlightSections(false);
    Grid->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Right clicks raise customContextMenuRequested, which ConnectControls turns into the popup
    // menu.
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(Grid);
    // The selection is the table's own (anchor, blocks, column mode), not the view's.
    disconnect(Grid->horizontalHeader(), SIGNAL(sectionPressed(int)), Grid, SLOT(selectColumn(int)));
    disconnect(Grid->horizontalHeader(), SIGNAL(sectionEntered(int)), Grid, SLOT(_q_selectColumn(int)));
    disconnect(Grid->verticalHeader(), SIGNAL(sectionPressed(int)), Grid, SLOT(selectRow(int)));
    disconnect(Grid->verticalHeader(), SIGNAL(sectionEntered(int)), Grid, SLOT(_q_selectRow(int)));
    // Qt gives no accessor for the corner button: it is the view's one button child.
    for (QObject* child : Grid->children()) {
        // From then on eventFilter draws this button's paint events with the corner cell's text.
        if (auto* corner = qobject_cast<QAbstractButton*>(child)) {
            corner->installEventFilter(this);
            break;
        }
    }
}

void TDataTable::BuildPopupMenu()
{
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName("PopupMenu");
    Copy1 = PopupMenu->addAction("Copy");
    Copy1->setObjectName("Copy1");
    Copy1->setShortcut(QKeySequence::Copy);
    Copy1->setShortcutContext(Qt::WidgetShortcut);  // the key itself is handled on release
    N1 = PopupMenu->addSeparator();
    N1->setObjectName("N1");
    SaveFile = PopupMenu->addAction("Save Table to File");
    SaveFile->setObjectName("SaveFile");
    ApplyEdits = PopupMenu->addAction("Apply Edits");
    ApplyEdits->setObjectName("ApplyEdits");
    ApplyEdits->setEnabled(false);
    Close = PopupMenu->addAction("Close");
    Close->setObjectName("Close");
}

void TDataTable::BuildSaveDialog()
{
    // Built once and reused; SaveFileClick resets its filter and suffix before each run.
    SaveDialog = new QFileDialog(this, "Save File");
    SaveDialog->setObjectName("SaveDialog");
    Gui::SetUpFileDialog(*SaveDialog, QFileDialog::AcceptSave);
    SaveDialog->setDefaultSuffix("csv");
    Gui::SetFileDialogFilter(*SaveDialog, DataTable::SaveFilter);
    // The extension follows the chosen file type.
    connect(SaveDialog, &QFileDialog::filterSelected, SaveDialog,
            [this] { SaveDialog->setDefaultSuffix(Gui::GetFileDialogFilterIndex(*SaveDialog) == 2 ? "txt" : "csv"); });
}

void TDataTable::ConnectControls()
{
    // The viewport brings mouse events and the view itself brings key events, both to eventFilter.
    Grid->viewport()->installEventFilter(this);
    Grid->installEventFilter(this);
    // A column header press arrives as row 0 of the shown column with defaultCursor true, which
    // MouseDown turns into column mode.
    connect(Grid->horizontalHeader(), &QHeaderView::sectionPressed, this, [this](int section) {
        GridMouseDown(ShownColumnOf(section), 0, QApplication::keyboardModifiers(), true);
    });
    // A row header press arrives as column 0 of that row, so it only moves the anchor.
    connect(Grid->verticalHeader(), &QHeaderView::sectionPressed, this, [this](int section) {
        GridMouseDown(0, section + 1, QApplication::keyboardModifiers(), true);
    });
    // Follows the view's current cell only when keys move it; mouseSelecting_ blocks it during a
    // press, which would otherwise reset the anchor to the clicked cell before MouseDown and
    // shrink a Shift-click to one cell.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Keys move a one-cell selection, as the grid did.
                if (mouseSelecting_ || !current.isValid())
                    return;
                selection_.AnchorCol = ShownColumnOf(current.column());
                selection_.AnchorRow = current.row() + 1;
                selection_.ColumnMode = false;
                selection_.Selection = {selection_.AnchorCol, selection_.AnchorRow, selection_.AnchorCol,
                                        selection_.AnchorRow};
                ShowSelection();
            });
    // The menu opens at the click, mapped from viewport coordinates to the screen.
    connect(Grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu->popup(Grid->viewport()->mapToGlobal(pos)); });
    connect(Copy1, &QAction::triggered, this, [this] { Copy1Click(); });
    connect(SaveFile, &QAction::triggered, this, [this] { SaveFileClick(); });
    connect(Close, &QAction::triggered, this, [this] { CloseClick(); });
}

void TDataTable::SetSize(std::int32_t columns, std::int32_t rows)
{
    GridModel->SetSize(columns, rows);
    // The old selection may lie outside the new size, so it returns to the default single cell (1,
    // 1), the anchor with it.
    selection_ = {};
    ShowSelection();
}

void TDataTable::SetCell(std::int32_t c, std::int32_t r, const std::string& text)
{
    GridModel->SetCell(c, r, text);
    if (c == 0 && r == 0)  // the corner shows it: the row headers make room
        Grid->verticalHeader()->setMinimumWidth(Grid->fontMetrics().horizontalAdvance(QString::fromStdString(text)) + 8);
}

std::string TDataTable::Cell(std::int32_t c, std::int32_t r) const
{
    // Bounds use the full grid counts, header row and fixed column included; outside them the
    // result is empty.
    if (r < 0 || r >= RowCount() || c < 0 || c >= ColCount())
        return {};
    return GridModel->AllCells()[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
}

void TDataTable::FitColumns()
{
    // Fits to contents first, then raises any narrower section back to 60, the default width.
    Grid->resizeColumnsToContents();
    for (int section = 0; section < GridModel->columnCount(); ++section)
        if (Grid->horizontalHeader()->sectionSize(section) < 60)
            Grid->horizontalHeader()->resizeSection(section, 60);
}

int TDataTable::FittingWidth() const
{
    const QHeaderView* rows = Grid->verticalHeader();
    // The row headers count as the larger of their hint and the minimum width SetCell sets for the
    // corner text; the frame counts on both sides.
    int width = 2 * Grid->frameWidth() + std::max(rows->sizeHint().width(), rows->minimumWidth()) +
                Grid->verticalScrollBar()->sizeHint().width();
    // Hidden sections add nothing.
    for (int section = 0; section < GridModel->columnCount(); ++section)
        if (!Grid->horizontalHeader()->isSectionHidden(section))
            width += Grid->horizontalHeader()->sectionSize(section);
    return width + 2;  // the grid's line at the right
}

std::int32_t TDataTable::ModelColumnOf(std::int32_t shown) const
{
    // The fixed column 0, and anything below it, maps to itself.
    if (shown < 1)
        return shown;
    // The shown column's place in the header (visual index shown - 1) gives the model section:
    // after the third column is dragged to the front, shown column 1 maps to model column 3. A
    // place past the header's end returns shown unchanged.
    const int logical = Grid->horizontalHeader()->logicalIndex(shown - 1);
    return logical < 0 ? shown : logical + 1;
}

std::int32_t TDataTable::ShownColumnOf(int modelSection) const
{
    // The reverse lookup; an unknown section keeps its own place. Either way the result counts
    // from 1.
    const int visual = Grid->horizontalHeader()->visualIndex(modelSection);
    return (visual < 0 ? modelSection : visual) + 1;
}

DataTable::Cells TDataTable::ShownCells() const
{
    // Starts as a full copy so column 0 keeps its row headers; every other column, header row
    // included, is then refilled from the model column shown there.
    DataTable::Cells shown = GridModel->AllCells();
    const DataTable::Cells& cells = GridModel->AllCells();
    for (std::size_t r = 0; r < cells.size(); ++r)
        for (std::int32_t c = 1; c < ColCount(); ++c)
            shown[r][static_cast<std::size_t>(c)] = cells[r][static_cast<std::size_t>(ModelColumnOf(c))];
    return shown;
}

void TDataTable::ScrollRowToTop(std::int32_t r)
{
    // With no data rows the clamp below would have its upper bound under its lower bound of 1, so
    // it returns early.
    if (GridModel->rowCount() == 0)
        return;
    // Rows past the end scroll to the last row: with RowCount 10, r 25 becomes grid row 9, model
    // row 8.
    const int row = std::clamp(r, 1, RowCount() - 1) - 1;
    Grid->scrollTo(GridModel->index(row, 0), QAbstractItemView::PositionAtTop);
}

std::int32_t TDataTable::TopRow() const
{
    // The data row at the viewport's top edge, as a grid row; an empty view reports 1.
    const int row = Grid->rowAt(0);
    return row < 0 ? 1 : row + 1;
}

void TDataTable::ShowSelection()
{
    auto* model = Grid->selectionModel();
    const DataTable::GridRect& s = selection_.Selection;
    // Clamps to the data cells and converts to 0-based shown columns and model rows; a Left of 0
    // from a fixed-column anchor becomes the first data column, and a block wholly outside the
    // data clears the view's selection.
    const int left = std::max(s.Left, 1) - 1;
    const int top = std::max(s.Top, 1) - 1;
    const int right = std::min(s.Right, ColCount() - 1) - 1;
    const int bottom = std::min(s.Bottom, RowCount() - 1) - 1;
    if (right < left || bottom < top) {
        model->clearSelection();
        return;
    }
    // Shown columns left to right, wherever the model keeps them.
    QItemSelection block;
    for (int column = left; column <= right; ++column) {
        const int logical = ModelColumnOf(column + 1) - 1;
        block.select(GridModel->index(top, logical), GridModel->index(bottom, logical));
    }
    // ClearAndSelect replaces whatever the view held, so the highlight matches selection_.
    model->select(block, QItemSelectionModel::ClearAndSelect);
}

bool TDataTable::CellAt(const QPoint& viewportPos, std::int32_t& c, std::int32_t& r) const
{
    const QModelIndex index = Grid->indexAt(viewportPos);
    if (!index.isValid())
        return false;
    // Hands back shown grid coordinates counted from 1, not model indexes; false over empty space.
    c = ShownColumnOf(index.column());
    r = index.row() + 1;
    return true;
}

void TDataTable::GridMouseDown(std::int32_t c, std::int32_t r, Qt::KeyboardModifiers modifiers, bool defaultCursor)
{
    // Only Shift is taken from the modifiers; the full row count, header included, sizes a
    // column-mode block.
    DataTable::MouseDown(selection_, c, r, (modifiers & Qt::ShiftModifier) != 0, defaultCursor, RowCount());
    ShowSelection();
}

void TDataTable::GridMouseMove(std::int32_t c, std::int32_t r, bool leftHeld)
{
    DataTable::MouseMove(selection_, c, r, leftHeld);
    ShowSelection();
}

void TDataTable::GridKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    // Ctrl with C or Insert copies; the modifiers are those held when the key went down.
    if ((modifiers & Qt::ControlModifier) && (key == Qt::Key_C || key == Qt::Key_Insert))
        Copy1Click();
}

void TDataTable::Copy1Click()
{
    TWaitCursor wait;
    // Left and Top are raised to 1 so the fixed row and column are never copied, for instance when
    // a row header press left the anchor at column 0 and a Shift-click spans from it; Right and
    // Bottom can reach past the data and then add empty fields.
    DataTable::GridRect block = selection_.Selection;
    block.Left = std::max(block.Left, 1);
    block.Top = std::max(block.Top, 1);
    QApplication::clipboard()->setText(QString::fromStdString(DataTable::CopyText(ShownCells(), block)));
}

void TDataTable::SaveFileClick()
{
    // Each run starts on the CSV entry with a csv suffix, since a previous run may have left the
    // text entry chosen.
    Gui::PrepareSaveDialog(*SaveDialog, defaultPath_, "");
    Gui::SetFileDialogFilter(*SaveDialog, DataTable::SaveFilter, 1);
    SaveDialog->setDefaultSuffix("csv");
    if (Gui::ExecModal(*SaveDialog) != QDialog::Accepted)
        return;
    const std::string path = Gui::GetDialogFileName(*SaveDialog);
    if (path.empty())
        return;
    // Filter index 1 is the CSV entry and gets commas; any other choice writes spaces.
    const char separator = Gui::GetFileDialogFilterIndex(*SaveDialog) == 1 ? ',' : ' ';
    // ShownCells keeps the columns in their on-screen order; a failed write is reported through
    // App::ShowFileAccessError.
    if (!DataTable::SaveToFile(ShownCells(), separator, path))
        App::ShowFileAccessError(path);
}

void TDataTable::CloseClick() { close(); }

bool TDataTable::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Grid->viewport()) {
        std::int32_t c = 0;
        std::int32_t r = 0;
        // A double click is handled as one more press.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Other buttons pass on to the view.
            if (mouse->button() != Qt::LeftButton)
                return false;
            Grid->setFocus();
            if (CellAt(mouse->position().toPoint(), c, r)) {
                mouseSelecting_ = true;
                // The view's current cell follows the press without selecting anything, so arrow
                // keys move on from the clicked cell.
                Grid->selectionModel()->setCurrentIndex(GridModel->index(r - 1, ModelColumnOf(c) - 1),
                                                        QItemSelectionModel::NoUpdate);
                mouseSelecting_ = false;
                GridMouseDown(c, r, mouse->modifiers(), true);
            }
            // Left presses are always consumed, even over empty space, so the view never runs its
            // own press handling.
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (CellAt(mouse->position().toPoint(), c, r))
                GridMouseMove(c, r, (mouse->buttons() & Qt::LeftButton) != 0);
            // Moves are consumed only while the left button is held; plain hovering reaches the
            // view.
            return (mouse->buttons() & Qt::LeftButton) != 0;
        }
    } else if (watched == Grid) {
        // gridKeys_ sees every grid event before the type checks, so held gives the release below
        // the modifiers recorded at its press.
        const Qt::KeyboardModifiers held = gridKeys_.Of(event);
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // The copy keys act on release, over the whole selection.
            if ((key->modifiers() & Qt::ControlModifier) && (key->key() == Qt::Key_C || key->key() == Qt::Key_Insert))
                return true;
        } else if (event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Auto-repeat releases are skipped, so holding Ctrl+C copies once.
            if (!key->isAutoRepeat())
                GridKeyUp(key->key(), held);
        }
    } else if (event->type() == QEvent::Paint) {
        // The corner shows the fixed column's header cell.
        auto* corner = static_cast<QWidget*>(watched);
        // Painted as a single header section carrying the corner cell's text; returning true stops
        // the button from drawing itself.
        QPainter painter(corner);
        QStyleOptionHeader option;
        option.initFrom(corner);
        option.rect = corner->rect();
        option.text = QString::fromStdString(Cell(0, 0));
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.position = QStyleOptionHeader::OnlyOneSection;
        corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

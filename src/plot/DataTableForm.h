#pragma once
// A plot's samples as a table beside the multiplot window: selecting cells, copying them
// as tab-separated text, saving the whole table as a CSV or space-separated file.
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "plot/Datatablemodel.h"
#include "framework/gui/Keymodifiers.h"

class QAction;
class QFileDialog;
class QMenu;
class QTableView;

namespace DataTable {

// A block of cells, corners included.
struct GridRect {
    std::int32_t Left = 1;
    std::int32_t Top = 1;
    std::int32_t Right = 1;
    std::int32_t Bottom = 1;
    bool operator==(const GridRect&) const = default;
};

struct SelectionState {
    std::int32_t AnchorCol = 1;
    std::int32_t AnchorRow = 1;
    bool ColumnMode = false;
    GridRect Selection;
};

// A press on cell (c, r): a header press on a data column selects that column (column
// mode); with Shift, the block between the anchor and the cell, the anchor moving to the
// block's top-left corner; otherwise the cell becomes the anchor (and the selection when it
// is no fixed cell). Column and row 0 are fixed.
void MouseDown(SelectionState& state, std::int32_t c, std::int32_t r, bool shift, bool defaultCursor,
               std::int32_t rowCount);
// A move with the left button held: the block between the anchor and the cell, except in
// column mode.
void MouseMove(SelectionState& state, std::int32_t c, std::int32_t r, bool leftHeld);

// The block's cells, joined by tabs, each line ended by CR LF.
std::string CopyText(const Cells& cells, const GridRect& block);
// Every row, header and fixed column included, fields separated and quoted where they
// hold the separator, a double quote or a line break; CR LF line ends. UTF-8.
std::string FileText(const Cells& cells, char separator);
// Writes FileText in the encoding of files for people; false when the file cannot be
// opened, written or closed completely (errno tells why).
bool SaveToFile(const Cells& cells, char separator, const std::string& path);

}  // namespace DataTable

class TDataTable : public QWidget {
    Q_OBJECT
public:
    explicit TDataTable(QWidget* owner);

    // Filling, as the multiplot window does it: size, cells, the proposed file.
    void SetDefaultPath(const std::string& path) { defaultPath_ = path; }
    void SetSize(std::int32_t columns, std::int32_t rows);
    void SetCell(std::int32_t c, std::int32_t r, const std::string& text);
    std::string Cell(std::int32_t c, std::int32_t r) const;
    std::int32_t ColCount() const { return GridModel->ColCount(); }
    std::int32_t RowCount() const { return GridModel->RowCount(); }
    // Widens the columns to their texts, never below the default width.
    void FitColumns();
    // The window width that shows every column whole beside the row headers and the
    // vertical scroll bar.
    int FittingWidth() const;
    // The cells with their columns in the order the person sees them (columns can be
    // dragged to new places): what Copy and Save write.
    DataTable::Cells ShownCells() const;
    // Makes grid row r (1 or more) the top data row shown.
    void ScrollRowToTop(std::int32_t r);
    std::int32_t TopRow() const;

    // The selection in grid columns as they are shown, moved columns in their new places.
    const DataTable::SelectionState& Selection() const { return selection_; }

    DataTableModel* GridModel = nullptr;
    QTableView* Grid = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* Copy1 = nullptr;
    QAction* N1 = nullptr;
    QAction* SaveFile = nullptr;
    QAction* ApplyEdits = nullptr;
    QAction* Close = nullptr;
    QFileDialog* SaveDialog = nullptr;

    void GridMouseDown(std::int32_t c, std::int32_t r, Qt::KeyboardModifiers modifiers, bool defaultCursor);
    void GridMouseMove(std::int32_t c, std::int32_t r, bool leftHeld);
    void GridKeyUp(int key, Qt::KeyboardModifiers modifiers);
    void Copy1Click();
    void SaveFileClick();
    void CloseClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Gui::KeyPressModifiers gridKeys_;  // modifiers at each key's press
    void BuildGrid();
    void BuildPopupMenu();
    void BuildSaveDialog();
    void ConnectControls();
    void ShowSelection();
    bool CellAt(const QPoint& viewportPos, std::int32_t& c, std::int32_t& r) const;
    // Grid column (1 on) as shown, and the model's column of it; and back.
    std::int32_t ModelColumnOf(std::int32_t shown) const;
    std::int32_t ShownColumnOf(int modelSection) const;
    DataTable::SelectionState selection_;
    std::string defaultPath_;
    bool mouseSelecting_ = false;
};

/*
 * Exercises the data table window and the DataTable helpers behind it. The helpers covered are the
 * selection state driven by mouse presses and moves, the copy and file text builders, and saving.
 * The window behaviour covered is keys, popup menu, save dialog, moved columns, scrolling and
 * width fitting. The pure functions are checked directly on a small Cells table. The window tests
 * fill a TDataTable through SetSize and SetCell, then drive it by synthetic mouse and key events,
 * header signals and action triggers. Save tests answer the modal file dialog through a
 * ScopedModalRunner set up before the action that opens it.
 */
#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <filesystem>
#include <gtest/gtest.h>

#include "plot/DataTableForm.h"
#include "Plotwindowtestutils.h"
#include "support/Recordingmessageservice.h"
#include "support/Filesizelimit.h"
#include "support/Testutils.h"

using DataTable::GridRect;
using DataTable::SelectionState;
using PlotWindowTest::PressAndRelease;

namespace {

// Three columns: the fixed point column, X and one series; the last cell holds a comma.
const DataTable::Cells Table = {
    {"Point", "SP", "Depth"},
    {"0", "1001", "12.5"},
    {"1", "1002", "say \"hi\""},
    {"2", "1003", "a,b"},
};

// Copies a Cells table into the form, header row included as row 0. The column count comes from
// cells[0], so cells must not be empty, and every row is written cell by cell at its own width.
void Fill(TDataTable& table, const DataTable::Cells& cells)
{
    // Arguments are columns first, then rows, matching the SetCell order below; for Table that is
    // SetSize(3, 4).
    table.SetSize(static_cast<std::int32_t>(cells[0].size()), static_cast<std::int32_t>(cells.size()));
    for (std::size_t r = 0; r < cells.size(); ++r)
        for (std::size_t c = 0; c < cells[r].size(); ++c)
            table.SetCell(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r), cells[r][c]);
}

// Table coordinates count the Point column as column 0 and the header row as row 0, while the
// model has neither. Cell (c, r) is therefore model index (r - 1, c - 1); for example (2, 1) is
// model row 0, column 1, the first Depth value.
QPoint CellCentre(TDataTable& table, int c, int r)
{
    return table.Grid->visualRect(table.GridModel->index(r - 1, c - 1)).center();
}

// Sends a full left click at the cell centre to the viewport, where the view receives mouse input.
// The press carries the button as held, the release carries none, and both carry the modifiers, so
// a Shift click reaches the selection logic as a Shift press.
void Press(TDataTable& table, int c, int r, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    PlotWindowTest::SendMouse(table.Grid->viewport(), QEvent::MouseButtonPress, CellCentre(table, c, r),
                              Qt::LeftButton, Qt::LeftButton, modifiers);
    PlotWindowTest::SendMouse(table.Grid->viewport(), QEvent::MouseButtonRelease, CellCentre(table, c, r),
                              Qt::LeftButton, Qt::NoButton, modifiers);
}

}  // namespace

// The last MouseDown argument is the row count including the header row. With 10, a column
// selection runs from row 1 to row 9.
TEST(DataTableSelection, AnchorShiftBlocksAndColumnMode)
{
    SelectionState s;
    // A plain press puts both the anchor and the selection on the single cell (3, 5).
    DataTable::MouseDown(s, 3, 5, false, true, 10);
    EXPECT_EQ(s.Selection, (GridRect{3, 5, 3, 5}));
    // With the button held, a move stretches the selection from the anchor to the cell under the
    // mouse.
    DataTable::MouseMove(s, 4, 7, true);
    EXPECT_EQ(s.Selection, (GridRect{3, 5, 4, 7}));
    DataTable::MouseMove(s, 1, 1, false);  // no button: nothing
    EXPECT_EQ(s.Selection, (GridRect{3, 5, 4, 7}));

    // Shift above and left of the anchor: the block, the anchor to its top-left.
    DataTable::MouseDown(s, 2, 2, true, true, 10);
    EXPECT_EQ(s.Selection, (GridRect{2, 2, 3, 5}));
    EXPECT_EQ(s.AnchorCol, 2);
    EXPECT_EQ(s.AnchorRow, 2);
    // The next Shift press extends from the moved anchor (2, 2), not from the first one at (3, 5),
    // so the block becomes 2,2 to 4,6.
    DataTable::MouseDown(s, 4, 6, true, true, 10);
    EXPECT_EQ(s.Selection, (GridRect{2, 2, 4, 6}));
    EXPECT_EQ(s.AnchorCol, 2);

    // Header of column 2: rows 1 to the last; a drag then changes nothing.
    DataTable::MouseDown(s, 2, 0, false, true, 10);
    EXPECT_TRUE(s.ColumnMode);
    EXPECT_EQ(s.Selection, (GridRect{2, 1, 2, 9}));
    DataTable::MouseMove(s, 3, 4, true);
    EXPECT_EQ(s.Selection, (GridRect{2, 1, 2, 9}));
    // Over a column border (sizing cursor) the header press is no column choice.
    DataTable::MouseDown(s, 3, 0, false, false, 10);
    EXPECT_FALSE(s.ColumnMode);
}

// GridRect is left, top, right, bottom, and its columns and rows index Cells directly, Point
// column and header row included.
TEST(DataTableText, CopyAndFileTexts)
{
    // A single cell still ends with CRLF.
    EXPECT_EQ(DataTable::CopyText(Table, {2, 1, 2, 1}), "12.5\r\n");
    // Copied text is tab separated with CRLF after each row and no quoting, so the quotes in say
    // "hi" pass through unchanged.
    EXPECT_EQ(DataTable::CopyText(Table, {0, 1, 2, 2}), "0\t1001\t12.5\r\n1\t1002\tsay \"hi\"\r\n");
    // File text adds the header row. With a comma separator, a field holding a quote or a comma is
    // quoted and inner quotes are doubled. With a space separator, a,b needs no quotes, but the
    // quoted field still does.
    EXPECT_EQ(DataTable::FileText(Table, ','),
              "Point,SP,Depth\r\n0,1001,12.5\r\n1,1002,\"say \"\"hi\"\"\"\r\n2,1003,\"a,b\"\r\n");
    EXPECT_EQ(DataTable::FileText(Table, ' '),
              "Point SP Depth\r\n0 1001 12.5\r\n1 1002 \"say \"\"hi\"\"\"\r\n2 1003 a,b\r\n");
}

TEST(DataTableWindow, MouseSelectionAndCopyKeys)
{
    TDataTable table(nullptr);
    // The form deletes itself on close unless told otherwise (the scrolling test relies on that),
    // which must not happen to an object on the stack.
    table.setAttribute(Qt::WA_DeleteOnClose, false);
    Fill(table, Table);
    table.setWindowTitle("Depth (ROC)");
    table.show();
    EXPECT_TRUE(table.windowFlags() & Qt::WindowStaysOnTopHint);
    // Model column 0 is SP, the first column after the Point column.
    EXPECT_EQ(table.Grid->horizontalHeader()->sectionSize(0), 60);
    // Model column 1 is Depth because the Point column is not a model column. The vertical header
    // shows Point values instead, so model row 2 reads 2.
    EXPECT_EQ(table.GridModel->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Depth");
    EXPECT_EQ(table.GridModel->headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), "2");

    // Click SP in row 1, then Shift-click Depth in row 2. The result is a 2 by 2 block, mirrored
    // into the view's selection model as four indexes.
    Press(table, 1, 1);
    Press(table, 2, 2, Qt::ShiftModifier);
    EXPECT_EQ(table.Selection().Selection, (GridRect{1, 1, 2, 2}));
    EXPECT_EQ(table.Grid->selectionModel()->selectedIndexes().size(), 4);

    auto* clipboard = QApplication::clipboard();
    const QString copied = "1001\t12.5\r\n1002\tsay \"hi\"\r\n";
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool copies;
    };
    // Ctrl with C or Insert copies whether or not Shift is also held. C alone and Shift+Insert
    // must leave the clipboard alone.
    const Key keys[] = {
        {Qt::Key_C, Qt::ControlModifier, true},
        {Qt::Key_Insert, Qt::ControlModifier, true},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, true},
        {Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier, true},
        {Qt::Key_C, Qt::NoModifier, false},
        {Qt::Key_Insert, Qt::ShiftModifier, false},
    };
    for (const Key& k : keys) {
        // The clipboard is reset before each key, so a key that copies nothing shows up as the
        // unchanged sentinel text.
        clipboard->setText("nothing");
        PressAndRelease(table.Grid, k.key, k.modifiers);
        EXPECT_EQ(clipboard->text(), k.copies ? copied : QString("nothing")) << k.key << " " << k.modifiers;
    }

    // A header press takes the whole column; the popup's Copy copies it.
    table.Grid->horizontalHeader()->sectionPressed(1);
    EXPECT_EQ(table.Selection().Selection, (GridRect{2, 1, 2, 3}));
    table.Copy1->trigger();
    EXPECT_EQ(clipboard->text(), "12.5\r\nsay \"hi\"\r\na,b\r\n");

    // Collects the popup's entries in order, writing "-" for each separator so the layout can be
    // compared as one list.
    const QStringList items = [&] {
        QStringList texts;
        for (QAction* action : table.PopupMenu->actions())
            texts << (action->isSeparator() ? "-" : action->text());
        return texts;
    }();
    EXPECT_EQ(items, (QStringList{"Copy", "-", "Save Table to File", "Apply Edits", "Close"}));
    // Apply Edits starts disabled.
    EXPECT_FALSE(table.ApplyEdits->isEnabled());
    PlotWindowTest::SaveScreenshot(table, "plot-data-table.png");
}

TEST(DataTableWindow, SavesCsvAndTextFilesByteForByte)
{
    TestSupport::TempDir dir;
    TDataTable table(nullptr);
    table.setAttribute(Qt::WA_DeleteOnClose, false);
    Fill(table, Table);
    // The default path's folder becomes the dialog's starting directory. The file Depth.csv itself
    // is only a suggested name.
    table.SetDefaultPath((dir / "Depth.csv").string());

    struct Case {
        int filter;
        const char* name;
        const char* expected;
    };
    // The filter index picks the separator: filter 0 writes commas, filter 1 writes spaces. Both
    // files carry the same quoting rules as FileText.
    const Case cases[] = {
        {0, "table.csv", "Point,SP,Depth\r\n0,1001,12.5\r\n1,1002,\"say \"\"hi\"\"\"\r\n2,1003,\"a,b\"\r\n"},
        {1, "table.txt", "Point SP Depth\r\n0 1001 12.5\r\n1 1002 \"say \"\"hi\"\"\"\r\n2 1003 a,b\r\n"},
    };
    for (const Case& c : cases) {
        // Runs while the modal dialog is open. It checks the dialog's name, title and starting
        // folder, picks the filter and file, and returns the dialog result to the caller of exec.
        PlotWindowTest::ScopedModalRunner runner([&](QDialog& dialog) {
            auto& save = dynamic_cast<QFileDialog&>(dialog);
            EXPECT_EQ(save.objectName(), "SaveDialog");
            EXPECT_EQ(save.windowTitle(), "Save File");
            EXPECT_EQ(save.directory().absolutePath().toStdString(), dir.Path().string());
            save.selectNameFilter(save.nameFilters()[c.filter]);
            save.selectFile(QString::fromStdString((dir / c.name).string()));
            // Accept is invoked by name because it is a slot on the dialog; the result it sets is
            // what the runner hands back.
            QMetaObject::invokeMethod(&save, "accept");
            return save.result();
        });
        table.SaveFile->trigger();
        EXPECT_EQ(TestSupport::ReadFile(dir / c.name), c.expected) << c.name;
    }

    // Cancel writes nothing.
    {
        PlotWindowTest::ScopedModalRunner runner([](QDialog& dialog) {
            dialog.reject();
            return dialog.result();
        });
        table.SaveFile->trigger();
    }
    // No file under the default name appeared: the cancelled dialog wrote nothing, and the two
    // saves used other names.
    EXPECT_FALSE(std::filesystem::exists(dir / "Depth.csv"));
}

TEST(DataTableWindow, AFileThatCannotBeWrittenGivesOneErrorBox)
{
    TestSupport::TempDir dir;
    TestSupport::ScopedRecordingMessageService messages;
    TDataTable table(nullptr);
    table.setAttribute(Qt::WA_DeleteOnClose, false);
    Fill(table, Table);
    // The folder "missing" is never created, so opening the chosen file fails.
    const auto path = dir / "missing" / "table.csv";
    PlotWindowTest::ScopedModalRunner runner([&](QDialog& dialog) {
        auto& save = dynamic_cast<QFileDialog&>(dialog);
        save.selectFile(QString::fromStdString(path.string()));
        QMetaObject::invokeMethod(&save, "accept");
        return save.result();
    });
    table.SaveFile->trigger();
    // The failure yields exactly one error box, and its text names the full path.
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Error);
    EXPECT_NE(messages.Texts()[0].find(path.string()), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));
    // A disk that fills up accepts the open and fails the write.
    const TestSupport::FileSizeLimit fullDisk(4);
    // With the size limit active, the open succeeds but writing the whole table fails, and
    // SaveToFile returns false.
    EXPECT_FALSE(DataTable::SaveToFile(Table, ',', (dir / "full.csv").string()));
}

TEST(DataTableWindow, ScrollsARowToTheTopAndFreesItselfOnClose)
{
    // Built on the heap with DeleteOnClose left at its default, so closing the window must delete
    // it. The QPointer turns null once that happens.
    auto* table = new TDataTable(nullptr);
    QPointer<TDataTable> alive(table);
    // Holds 201 rows, the header plus 200 data rows, with three columns each, so row 120 can be
    // scrolled to the top.
    DataTable::Cells cells(201, std::vector<std::string>(3, "x"));
    Fill(*table, cells);
    table->show();
    table->ScrollRowToTop(120);
    EXPECT_EQ(table->TopRow(), 120);
    table->Close->trigger();
    // The deletion is posted as a deferred delete; delivering those events here is what lets the
    // QPointer see it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST(DataTableWindow, MovedColumnsAreSelectedCopiedAndSavedAsShown)
{
    TestSupport::TempDir dir;
    TDataTable table(nullptr);
    table.setAttribute(Qt::WA_DeleteOnClose, false);
    Fill(table, {{"Point", "SP", "Depth", "Easting"},
                 {"0", "1001", "12.5", "500"},
                 {"1", "1002", "13.5", "501"},
                 {"2", "1003", "14.5", "502"}});
    table.show();
    // The person drags SP to the far right: shown Depth, Easting, SP.
    table.Grid->horizontalHeader()->moveSection(0, 2);
    QApplication::processEvents();

    // A drag from Easting to SP as shown: those two columns, nothing between in the model.
    const QPoint from = CellCentre(table, 3, 1);  // model column 3 (Easting), shown second
    const QPoint to = CellCentre(table, 1, 2);    // model column 1 (SP), shown third
    PlotWindowTest::SendMouse(table.Grid->viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
    PlotWindowTest::SendMouse(table.Grid->viewport(), QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton,
                              Qt::NoModifier);
    PlotWindowTest::SendMouse(table.Grid->viewport(), QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton,
                              Qt::NoModifier);
    // Selection columns count shown positions, not model columns. Shown 2 and 3 are Easting and
    // SP, so the rect is 2,1 to 3,2, even though their model columns, 2 and 0, enclose Depth.
    EXPECT_EQ(table.Selection().Selection, (GridRect{2, 1, 3, 2}));
    const QModelIndexList selected = table.Grid->selectionModel()->selectedIndexes();
    // Two rows by two columns, with Depth's model column 1 left out.
    EXPECT_EQ(selected.size(), 4);
    for (const QModelIndex& index : selected)
        EXPECT_NE(index.column(), 1) << "Depth is not between them as shown";

    table.Copy1->trigger();
    // Copy follows the shown order: Easting before SP.
    EXPECT_EQ(QApplication::clipboard()->text(), "500\t1001\r\n501\t1002\r\n");

    // A header press takes the shown column.
    table.Grid->horizontalHeader()->sectionPressed(1);  // Depth, shown first
    // Depth's logical section 1 is shown first, so the selection is shown column 1, rows 1 to 3.
    EXPECT_EQ(table.Selection().Selection, (GridRect{1, 1, 1, 3}));
    table.Copy1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "12.5\r\n13.5\r\n14.5\r\n");

    PlotWindowTest::ScopedModalRunner runner([&](QDialog& dialog) {
        auto& save = dynamic_cast<QFileDialog&>(dialog);
        save.selectFile(QString::fromStdString((dir / "shown.csv").string()));
        QMetaObject::invokeMethod(&save, "accept");
        return save.result();
    });
    table.SaveFile->trigger();
    // The saved file also follows the shown order, with the Point column kept first.
    EXPECT_EQ(TestSupport::ReadFile(dir / "shown.csv"),
              "Point,Depth,Easting,SP\r\n0,12.5,500,1001\r\n1,13.5,501,1002\r\n2,14.5,502,1003\r\n");
}

TEST(DataTableWindow, WideEnoughForItsValues)
{
    TDataTable table(nullptr);
    table.setAttribute(Qt::WA_DeleteOnClose, false);
    // Only a header row at first; the loop adds 200 data rows whose values are wider than short
    // headers.
    DataTable::Cells cells = {{"Point", "Transponder", "R1001 Easting with a long name"}};
    for (int i = 0; i < 200; ++i)
        cells.push_back({std::to_string(i), "1001 2001.00", "6700308.412345"});
    Fill(table, cells);
    // FitColumns sizes the columns first. FittingWidth then gives a window width that shows them
    // all, which the scroll bar check below confirms.
    table.FitColumns();
    table.resize(table.FittingWidth(), table.height());
    table.show();
    QApplication::processEvents();
    EXPECT_EQ(table.Grid->horizontalScrollBar()->maximum(), 0) << "no column cut off at the right";
    // Sections 0 and 1 must be at least as wide as the first value of their column. Cells is one
    // column ahead of the model because of the Point column.
    for (int section = 0; section < 2; ++section)
        EXPECT_GE(table.Grid->horizontalHeader()->sectionSize(section),
                  table.Grid->fontMetrics().horizontalAdvance(QString::fromStdString(cells[1][section + 1])));
    // Each header stands where its values start: left, as the values and the row headers.
    const QAbstractItemModel& model = *table.Grid->model();
    for (int section = 0; section < model.columnCount(); ++section) {
        const QVariant value = model.data(model.index(0, section), Qt::TextAlignmentRole);
        // When the model gives no alignment for a value, it is taken as left, the view's default.
        const Qt::Alignment values = value.isValid() ? Qt::Alignment(value.toInt()) : Qt::AlignLeft;
        EXPECT_EQ(table.Grid->horizontalHeader()->defaultAlignment() & Qt::AlignHorizontal_Mask,
                  values & Qt::AlignHorizontal_Mask) << section;
    }
    // Widened by 200 so the screenshot shows the headers with room beside them.
    table.resize(table.FittingWidth() + 200, table.height());
    QApplication::processEvents();
    std::filesystem::create_directories(TESSOR_SCREENSHOT_DIR);
    table.grab().save(QString(TESSOR_SCREENSHOT_DIR) + "/datatable-headers.png");
}

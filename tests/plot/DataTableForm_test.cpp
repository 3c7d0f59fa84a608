#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <gtest/gtest.h>

#include "plot/DataTableForm.h"
#include "Plotwindowtestutils.h"
#include "support/Recordingmessageservice.h"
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

void Fill(TDataTable& table, const DataTable::Cells& cells)
{
    table.SetSize(static_cast<std::int32_t>(cells[0].size()), static_cast<std::int32_t>(cells.size()));
    for (std::size_t r = 0; r < cells.size(); ++r)
        for (std::size_t c = 0; c < cells[r].size(); ++c)
            table.SetCell(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r), cells[r][c]);
}

QPoint CellCentre(TDataTable& table, int c, int r)
{
    return table.Grid->visualRect(table.GridModel->index(r - 1, c - 1)).center();
}

void Press(TDataTable& table, int c, int r, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    PlotWindowTest::SendMouse(table.Grid->viewport(), QEvent::MouseButtonPress, CellCentre(table, c, r),
                              Qt::LeftButton, Qt::LeftButton, modifiers);
    PlotWindowTest::SendMouse(table.Grid->viewport(), QEvent::MouseButtonRelease, CellCentre(table, c, r),
                              Qt::LeftButton, Qt::NoButton, modifiers);
}

}  // namespace

TEST(DataTableSelection, AnchorShiftBlocksAndColumnMode)
{
    SelectionState s;
    DataTable::MouseDown(s, 3, 5, false, true, 10);
    EXPECT_EQ(s.Selection, (GridRect{3, 5, 3, 5}));
    DataTable::MouseMove(s, 4, 7, true);
    EXPECT_EQ(s.Selection, (GridRect{3, 5, 4, 7}));
    DataTable::MouseMove(s, 1, 1, false);  // no button: nothing
    EXPECT_EQ(s.Selection, (GridRect{3, 5, 4, 7}));

    // Shift above and left of the anchor: the block, the anchor to its top-left.
    DataTable::MouseDown(s, 2, 2, true, true, 10);
    EXPECT_EQ(s.Selection, (GridRect{2, 2, 3, 5}));
    EXPECT_EQ(s.AnchorCol, 2);
    EXPECT_EQ(s.AnchorRow, 2);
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

TEST(DataTableText, CopyAndFileTexts)
{
    EXPECT_EQ(DataTable::CopyText(Table, {2, 1, 2, 1}), "12.5\r\n");
    EXPECT_EQ(DataTable::CopyText(Table, {0, 1, 2, 2}), "0\t1001\t12.5\r\n1\t1002\tsay \"hi\"\r\n");
    EXPECT_EQ(DataTable::FileText(Table, ','),
              "Point,SP,Depth\r\n0,1001,12.5\r\n1,1002,\"say \"\"hi\"\"\"\r\n2,1003,\"a,b\"\r\n");
    EXPECT_EQ(DataTable::FileText(Table, ' '),
              "Point SP Depth\r\n0 1001 12.5\r\n1 1002 \"say \"\"hi\"\"\"\r\n2 1003 a,b\r\n");
}

TEST(DataTableWindow, MouseSelectionAndCopyKeys)
{
    TDataTable table(nullptr);
    table.setAttribute(Qt::WA_DeleteOnClose, false);
    Fill(table, Table);
    table.setWindowTitle("Depth (ROC)");
    table.show();
    EXPECT_TRUE(table.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(table.Grid->horizontalHeader()->sectionSize(0), 60);
    EXPECT_EQ(table.GridModel->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Depth");
    EXPECT_EQ(table.GridModel->headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), "2");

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
    const Key keys[] = {
        {Qt::Key_C, Qt::ControlModifier, true},
        {Qt::Key_Insert, Qt::ControlModifier, true},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, true},
        {Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier, true},
        {Qt::Key_C, Qt::NoModifier, false},
        {Qt::Key_Insert, Qt::ShiftModifier, false},
    };
    for (const Key& k : keys) {
        clipboard->setText("nothing");
        PressAndRelease(table.Grid, k.key, k.modifiers);
        EXPECT_EQ(clipboard->text(), k.copies ? copied : QString("nothing")) << k.key << " " << k.modifiers;
    }

    // A header press takes the whole column; the popup's Copy copies it.
    table.Grid->horizontalHeader()->sectionPressed(1);
    EXPECT_EQ(table.Selection().Selection, (GridRect{2, 1, 2, 3}));
    table.Copy1->trigger();
    EXPECT_EQ(clipboard->text(), "12.5\r\nsay \"hi\"\r\na,b\r\n");

    const QStringList items = [&] {
        QStringList texts;
        for (QAction* action : table.PopupMenu->actions())
            texts << (action->isSeparator() ? "-" : action->text());
        return texts;
    }();
    EXPECT_EQ(items, (QStringList{"Copy", "-", "Save Table to File", "Apply Edits", "Close"}));
    EXPECT_FALSE(table.ApplyEdits->isEnabled());
    PlotWindowTest::SaveScreenshot(table, "plot-data-table.png");
}

TEST(DataTableWindow, SavesCsvAndTextFilesByteForByte)
{
    TestSupport::TempDir dir;
    TDataTable table(nullptr);
    table.setAttribute(Qt::WA_DeleteOnClose, false);
    Fill(table, Table);
    table.SetDefaultPath((dir / "Depth.csv").string());

    struct Case {
        int filter;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {0, "table.csv", "Point,SP,Depth\r\n0,1001,12.5\r\n1,1002,\"say \"\"hi\"\"\"\r\n2,1003,\"a,b\"\r\n"},
        {1, "table.txt", "Point SP Depth\r\n0 1001 12.5\r\n1 1002 \"say \"\"hi\"\"\"\r\n2 1003 a,b\r\n"},
    };
    for (const Case& c : cases) {
        PlotWindowTest::ScopedModalRunner runner([&](QDialog& dialog) {
            auto& save = dynamic_cast<QFileDialog&>(dialog);
            EXPECT_EQ(save.objectName(), "SaveDialog");
            EXPECT_EQ(save.windowTitle(), "Save File");
            EXPECT_EQ(save.directory().absolutePath().toStdString(), dir.Path().string());
            save.selectNameFilter(save.nameFilters()[c.filter]);
            save.selectFile(QString::fromStdString((dir / c.name).string()));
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
    EXPECT_FALSE(std::filesystem::exists(dir / "Depth.csv"));
}

TEST(DataTableWindow, AFileThatCannotBeWrittenGivesOneErrorBox)
{
    TestSupport::TempDir dir;
    TestSupport::ScopedRecordingMessageService messages;
    TDataTable table(nullptr);
    table.setAttribute(Qt::WA_DeleteOnClose, false);
    Fill(table, Table);
    const auto path = dir / "missing" / "table.csv";
    PlotWindowTest::ScopedModalRunner runner([&](QDialog& dialog) {
        auto& save = dynamic_cast<QFileDialog&>(dialog);
        save.selectFile(QString::fromStdString(path.string()));
        QMetaObject::invokeMethod(&save, "accept");
        return save.result();
    });
    table.SaveFile->trigger();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].kind, App::MessageKind::Error);
    EXPECT_NE(messages.Texts()[0].find(path.string()), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(DataTable::SaveToFile(Table, ',', "/dev/full"));
}

TEST(DataTableWindow, ScrollsARowToTheTopAndFreesItselfOnClose)
{
    auto* table = new TDataTable(nullptr);
    QPointer<TDataTable> alive(table);
    DataTable::Cells cells(201, std::vector<std::string>(3, "x"));
    Fill(*table, cells);
    table->show();
    table->ScrollRowToTop(120);
    EXPECT_EQ(table->TopRow(), 120);
    table->Close->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "framework/gui/Columnfit.h"

namespace {

// Every visible column shows its whole header and its whole values, and no more.
void ExpectColumnsFit(QAbstractItemView& view, QHeaderView& header)
{
    for (int column = 0; column < header.count(); ++column) {
        if (header.isSectionHidden(column))
            continue;
        SCOPED_TRACE(column);
        EXPECT_EQ(header.sectionSize(column), std::max(header.sectionSizeHint(column), view.sizeHintForColumn(column)));
    }
}

}  // namespace

TEST(Columnfit, ListsAreSizedToTheirContentsWhenFilled)
{
    // A file list as the file pages have it, filled row by row.
    QTreeWidget files;
    files.setHeaderLabels({"Name", "Modified", "Size", "Format"});
    for (int column = 0; column < 4; ++column)
        files.setColumnWidth(column, 30);
    files.setColumnWidth(2, 400);
    Gui::FitColumnsWhenFilled(files);
    files.show();
    QApplication::processEvents();
    EXPECT_EQ(files.columnWidth(1), 30) << "nothing to fit while empty";
    for (int k = 0; k < 5; ++k)
        new QTreeWidgetItem(&files, {QString("line%1.s01").arg(k), "13/12/26 21:05:14", "1234", "Tessor P1 format"});
    QApplication::processEvents();
    ExpectColumnsFit(files, *files.header());
    EXPECT_LT(files.columnWidth(2), 400) << "a column far wider than its values shrinks too";

    // A person's width in a list that keeps its rows stays; a list filled again after
    // being emptied is fitted again.
    files.setColumnWidth(3, 30);
    new QTreeWidgetItem(&files, {"more.s01", "", "", ""});
    QApplication::processEvents();
    EXPECT_EQ(files.columnWidth(3), 30);
    files.clear();
    QApplication::processEvents();
    new QTreeWidgetItem(&files, {"again.s01", "13/12/26 21:05:14", "1", "Tessor P1 format"});
    QApplication::processEvents();
    ExpectColumnsFit(files, *files.header());

    // A table filled before the view was watched; one column's width was stored.
    QStandardItemModel model(3, 3);
    model.setHorizontalHeaderLabels({"Name", "Type", "Residual"});
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            model.setItem(row, column, new QStandardItem(QString("-%1.123456").arg(row * 1000)));
    QTableView table;
    table.setModel(&model);
    for (int column = 0; column < 3; ++column)
        table.setColumnWidth(column, 30);
    Gui::FitColumnsWhenFilled(table, [](int column) { return column == 1; });
    table.show();
    QApplication::processEvents();
    EXPECT_EQ(table.columnWidth(1), 30);
    table.setColumnHidden(1, true);
    ExpectColumnsFit(table, *table.horizontalHeader());
}

// The layout of the manuals: what the Markdown says reaches the page as written, and a page's
// end never cuts a table row.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <gtest/gtest.h>

#include <vector>

#include "Doclayout.h"

namespace {

// The Markdown of a document's folder, its files in name order, as the build joins them.
QString FolderText(const char* folder)
{
    QDir dir(QStringLiteral(TESSOR_DOCS_DIR "/") + QLatin1String(folder));
    QString text;
    for (const QString& name : dir.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        text += QString::fromUtf8(file.readAll()) + "\n\n";
    }
    return text;
}

std::vector<QTextTable*> Tables(QTextDocument& document)
{
    std::vector<QTextTable*> tables;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (QTextTable* table = QTextCursor(block).currentTable())
            if (tables.empty() || tables.back() != table)
                tables.push_back(table);
    return tables;
}

QString CellText(QTextTable* table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor text = cell.firstCursorPosition();
    text.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return text.selectedText();
}

// A document laid out on A4 pages of a PDF, as the build lays out the manuals.
struct PagedDocument {
    explicit PagedDocument(const QString& markdown) : writer(&buffer)
    {
        buffer.open(QIODevice::WriteOnly);
        writer.setResolution(DocLayout::Resolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        geometry = DocLayout::GeometryOf(QSizeF(writer.width(), writer.height()));
        DocLayout::Read(document, markdown);
        DocLayout::Paginate(document, &writer, geometry);
    }
    QBuffer buffer;
    QPdfWriter writer;
    DocLayout::PageGeometry geometry;
    QTextDocument document;
};

}  // namespace

TEST(DocLayout, AnEscapedPipeInATableCellIsAPipeInCodeToo)
{
    QTextDocument document;
    DocLayout::Read(document, "| Option | Default |\n|---|---|\n| `--kinds picks\\|ranges\\|mixed` | a\\|b |\n");
    const std::vector<QTextTable*> tables = Tables(document);
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0]->columns(), 2);
    EXPECT_EQ(CellText(tables[0], 1, 0).toStdString(), "--kinds picks|ranges|mixed");
    EXPECT_EQ(CellText(tables[0], 1, 1).toStdString(), "a|b");
    // The manuals themselves: no cell shows the backslash of an escape.
    for (const char* folder : {"manual", "multiplot", "release"}) {
        SCOPED_TRACE(folder);
        QTextDocument manual;
        DocLayout::Read(manual, FolderText(folder));
        for (QTextTable* table : Tables(manual))
            for (int row = 0; row < table->rows(); ++row)
                for (int column = 0; column < table->columns(); ++column)
                    EXPECT_FALSE(CellText(table, row, column).contains(QStringLiteral("\\|")))
                        << CellText(table, row, column).toStdString();
    }
}

// A long table whose rows take several lines: rows a page's end would cut start the next
// page under the header row, and every row is still there, in order.
TEST(DocLayout, APageEndNeverCutsATableRow)
{
    QString markdown = "# Rows\n\nSome text before the table.\n\n| Name | Meaning |\n|---|---|\n";
    for (int i = 0; i < 60; ++i)
        markdown += QStringLiteral("| row %1 | %2 |\n").arg(i).arg(QString("a long explanation of the row ").repeated(6));
    PagedDocument paged(markdown);
    ASSERT_FALSE(DocLayout::RowsCutByPages(paged.document, paged.geometry).empty()) << "the case cuts no row";
    DocLayout::Settle(paged.document, paged.geometry);
    EXPECT_TRUE(DocLayout::RowsCutByPages(paged.document, paged.geometry).empty());
    std::vector<QString> names;
    for (QTextTable* table : Tables(paged.document)) {
        EXPECT_EQ(CellText(table, 0, 0), QStringLiteral("Name"));
        for (int row = 1; row < table->rows(); ++row)
            names.push_back(CellText(table, row, 0));
    }
    ASSERT_EQ(names.size(), 60u);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(names[static_cast<std::size_t>(i)], QStringLiteral("row %1").arg(i));
    EXPECT_GT(Tables(paged.document).size(), 1u);

    for (const char* folder : {"manual", "multiplot", "release"}) {
        SCOPED_TRACE(folder);
        PagedDocument manual(FolderText(folder));
        DocLayout::Settle(manual.document, manual.geometry);
        for (const DocLayout::CutRow& cut : DocLayout::RowsCutByPages(manual.document, manual.geometry))
            ADD_FAILURE() << "table " << cut.table << " row " << cut.row << " is cut by a page's end";
    }
}

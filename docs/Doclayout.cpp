#include "Doclayout.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QPaintDevice>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <cmath>

namespace DocLayout {

const char* const BodyFamily = "Liberation Sans";
const QColor HeadingColour(0x1f, 0x3b, 0x5a);
const QColor RuleColour(0x8a, 0x9b, 0xb0);

namespace {

const char* const CodeFamily = "Liberation Mono";
const QColor ShadeColour(0xee, 0xf1, 0xf5);
const QColor NoteColour(0xfb, 0xf6, 0xe4);
// Stands for an escaped "|" of a table row while the Markdown reader splits the row, which
// would keep the backslash inside code.
const QChar PipeMark(0xE000);

// Gives every fragment of a block (or of those of its fragments that a test picks) a changed
// copy of its own format. The ranges are taken first, since a format change may split or
// join fragments.
template <typename Pick, typename Change>
void ReformatFragments(const QTextBlock& block, Pick pick, Change change)
{
    struct Part {
        int from;
        int length;
        QTextCharFormat format;
    };
    std::vector<Part> parts;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (f.isValid() && pick(f.charFormat()))
            parts.push_back({f.position(), f.length(), f.charFormat()});
    }
    for (Part& part : parts) {
        QTextCursor cursor(block);
        cursor.setPosition(part.from);
        cursor.setPosition(part.from + part.length, QTextCursor::KeepAnchor);
        change(part.format);
        cursor.setCharFormat(part.format);
    }
}

void StyleHeading(QTextBlock block, bool first)
{
    const int level = block.blockFormat().headingLevel();
    static const qreal sizes[] = {0, 20, 14.5, 12, 10.5, 10, 10};
    QTextBlockFormat format = block.blockFormat();
    format.setTopMargin(Lu(level == 1 ? 0 : level == 2 ? 14 : 10));
    format.setBottomMargin(Lu(level == 1 ? 12 : 5));
    // Chapters begin on a page of their own; the first needs no break.
    if (level == 1 && !first)
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(block).setBlockFormat(format);
    ReformatFragments(
        block, [](const QTextCharFormat&) { return true; },
        [level](QTextCharFormat& text) {
            // A size adjustment left by the Markdown reader would hide the point size.
            text.clearProperty(QTextFormat::FontSizeAdjustment);
            text.setFontPointSize(sizes[qBound(1, level, 6)]);
            text.setFontWeight(QFont::Bold);
            text.setForeground(HeadingColour);
        });
}

bool IsCode(const QTextBlock& block)
{
    return block.isValid() && block.blockFormat().hasProperty(QTextFormat::BlockCodeFence);
}

// Code in the code font; a code block's lines on one shaded band with room around it.
void StyleCode(QTextBlock block)
{
    const bool fenced = IsCode(block);
    if (fenced) {
        QTextBlockFormat format = block.blockFormat();
        format.setBackground(ShadeColour);
        format.setLeftMargin(Lu(8));
        format.setTopMargin(IsCode(block.previous()) ? 0 : Lu(3));
        format.setBottomMargin(IsCode(block.next()) ? 0 : Lu(7));
        QTextCursor(block).setBlockFormat(format);
    }
    ReformatFragments(
        block, [fenced](const QTextCharFormat& f) { return fenced || f.fontFixedPitch(); },
        [fenced](QTextCharFormat& code) {
            code.setFontFamilies({QString(CodeFamily)});
            code.setFontFixedPitch(true);
            code.setFontPointSize(fenced ? 8.5 : 9);
        });
}

// Paragraphs and list items get a little room below; a quoted block is a shaded note.
void StyleParagraph(QTextBlock block)
{
    QTextBlockFormat format = block.blockFormat();
    if (format.hasProperty(QTextFormat::BlockQuoteLevel)) {
        format.setBackground(NoteColour);
        format.setLeftMargin(Lu(10));
        format.setRightMargin(Lu(10));
        format.setTopMargin(Lu(3));
        format.setBottomMargin(Lu(8));
    } else {
        format.setBottomMargin(Lu(block.textList() ? 2 : 5));
    }
    QTextCursor(block).setBlockFormat(format);
}

// Column widths in proportion to the mean length of the columns' texts, so that a column of
// short values does not take the room of a column of sentences; no column is narrower than
// its longest word. Lengths are in characters, about one per cent of the text width each.
QList<QTextLength> ColumnWidths(QTextTable* table)
{
    const int columns = table->columns();
    std::vector<double> share(static_cast<std::size_t>(columns)), least(share.size());
    double total = 0;
    for (int column = 0; column < columns; ++column) {
        double length = 0;
        qsizetype longestWord = 0;
        for (int row = 0; row < table->rows(); ++row) {
            const QTextTableCell cell = table->cellAt(row, column);
            QTextCursor text = cell.firstCursorPosition();
            text.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            const QString words = text.selectedText();
            length += words.size();
            for (const QString& word : words.split(' ', Qt::SkipEmptyParts))
                longestWord = std::max(longestWord, word.size());
        }
        const auto c = static_cast<std::size_t>(column);
        share[c] = std::clamp(length / std::max(1, table->rows()), 5.0, 60.0);
        least[c] = std::min(45.0, (static_cast<double>(longestWord) + 2) * 1.15);
        total += share[c];
    }
    // Each column its proportional share or its least width; what that adds beyond the whole
    // comes off the columns that have more than their least, in proportion to their surplus.
    double sum = 0, surplus = 0;
    for (std::size_t c = 0; c < share.size(); ++c) {
        share[c] = std::max(least[c], 100.0 * share[c] / total);
        sum += share[c];
        surplus += share[c] - least[c];
    }
    QList<QTextLength> widths;
    for (std::size_t c = 0; c < share.size(); ++c) {
        const double cut = sum > 100.0 && surplus > 0 ? (sum - 100.0) * (share[c] - least[c]) / surplus : 0;
        widths << QTextLength(QTextLength::PercentageLength, share[c] - cut);
    }
    return widths;
}

void StyleTable(QTextTable* table)
{
    QTextTableFormat format = table->format();
    format.setBorder(Lu(0.5));
    format.setBorderBrush(RuleColour);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellPadding(Lu(3));
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setHeaderRowCount(1);
    format.setColumnWidthConstraints(ColumnWidths(table));
    format.setTopMargin(Lu(2));
    format.setBottomMargin(Lu(8));
    table->setFormat(format);
    for (int row = 0; row < table->rows(); ++row)
        for (int column = 0; column < table->columns(); ++column) {
            QTextTableCell cell = table->cellAt(row, column);
            QTextTableCellFormat lines = cell.format().toTableCellFormat();
            lines.setBorder(Lu(0.5));
            lines.setBorderBrush(RuleColour);
            lines.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            if (row == 0)
                lines.setBackground(ShadeColour);
            cell.setFormat(lines);
            if (row == 0) {
                QTextCursor text = cell.firstCursorPosition();
                text.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                QTextCharFormat bold;
                bold.setFontWeight(QFont::Bold);
                text.mergeCharFormat(bold);
            }
        }
}

// Fonts, headings, paragraphs, code and tables in the house style.
void StyleDocument(QTextDocument& document)
{
    std::vector<QTextTable*> tables;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextTable* table = QTextCursor(block).currentTable();
        if (block.blockFormat().headingLevel() > 0)
            StyleHeading(block, block == document.begin());
        else if (!IsCode(block) && !table)
            StyleParagraph(block);
        StyleCode(block);
        if (table && std::find(tables.begin(), tables.end(), table) == tables.end())
            tables.push_back(table);
    }
    for (QTextTable* table : tables)
        StyleTable(table);
}

// An escaped "|" in a table row made a mark that the reader passes through untouched.
QString MarkEscapedPipes(const QString& markdown)
{
    QStringList lines = markdown.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.trimmed().startsWith(QLatin1Char('|')))
            line.replace(QStringLiteral("\\|"), QString(PipeMark));
    return lines.join(QLatin1Char('\n'));
}

void RestorePipes(QTextDocument& document)
{
    for (QTextCursor found = document.find(QString(PipeMark)); !found.isNull();
         found = document.find(QString(PipeMark), found))
        found.insertText(QStringLiteral("|"), found.charFormat());
}

std::vector<QTextTable*> TablesOf(QTextDocument& document)
{
    std::vector<QTextTable*> tables;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (QTextTable* table = QTextCursor(block).currentTable())
            if (std::find(tables.begin(), tables.end(), table) == tables.end())
                tables.push_back(table);
    return tables;
}

// The laid-out top and bottom of a table row: its cells' first and last blocks.
struct RowSpan {
    qreal top = 0;
    qreal bottom = 0;
};

RowSpan SpanOf(QTextDocument& document, QTextTable* table, int row)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    RowSpan span{1e300, -1e300};
    for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCell cell = table->cellAt(row, column);
        const QRectF first = layout->blockBoundingRect(cell.firstCursorPosition().block());
        const QRectF last = layout->blockBoundingRect(cell.lastCursorPosition().block());
        span.top = std::min(span.top, first.top());
        span.bottom = std::max(span.bottom, last.bottom());
    }
    return span;
}

int PageOf(qreal y, const PageGeometry& g) { return static_cast<int>(std::floor(y / g.paper.height())); }

// The first row, after the header, that a page's end cuts; -1 when none. A row taller than
// a page's text cannot be kept whole and is passed over.
int FirstCutRow(QTextDocument& document, QTextTable* table, const PageGeometry& g)
{
    const qreal textHeight = g.paper.height() - g.text.top() - g.text.bottom();
    for (int row = 1; row < table->rows(); ++row) {
        const RowSpan span = SpanOf(document, table, row);
        if (PageOf(span.top, g) != PageOf(span.bottom - 1, g) && span.bottom - span.top < textHeight * 0.9)
            return row;
    }
    return -1;
}

// The rows from `row` on move into a table of their own just after this one, on a new page
// under a copy of the header row; formats and column widths stay those of the table.
void MoveRowsToNextPage(QTextTable* table, int row)
{
    const int rows = table->rows();
    const int columns = table->columns();
    QTextCursor after(table->document());
    after.setPosition(table->lastPosition() + 1);
    QTextTableFormat format = table->format();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextTable* rest = after.insertTable(rows - row + 1, columns, format);
    const auto copyRow = [&](int from, int to) {
        for (int column = 0; column < columns; ++column) {
            const QTextTableCell source = table->cellAt(from, column);
            QTextCursor text = source.firstCursorPosition();
            text.setPosition(source.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            QTextTableCell target = rest->cellAt(to, column);
            target.setFormat(source.format());
            QTextCursor into = target.firstCursorPosition();
            into.setBlockFormat(source.firstCursorPosition().blockFormat());
            into.insertFragment(text.selection());
        }
    };
    copyRow(0, 0);
    for (int from = row; from < rows; ++from)
        copyRow(from, from - row + 1);
    table->removeRows(row, rows - row);
}

bool KeepRowsWhole(QTextDocument& document, const PageGeometry& g)
{
    for (QTextTable* table : TablesOf(document)) {
        const int row = FirstCutRow(document, table, g);
        if (row < 0)
            continue;
        // A cut under the header moves the whole table, once.
        if (row == 1) {
            QTextTableFormat format = table->format();
            if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                continue;
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            table->setFormat(format);
        } else {
            MoveRowsToNextPage(table, row);
        }
        return true;  // what follows moved: look again from the start
    }
    return false;
}

void PaginateDocument(QTextDocument& document, QPaintDevice* device, const PageGeometry& g)
{
    document.documentLayout()->setPaintDevice(device);
    document.setPageSize(g.paper);
    QTextFrameFormat root = document.rootFrame()->frameFormat();
    root.setMargin(0);
    const qreal toLayout = 96.0 / Resolution;
    root.setLeftMargin(g.text.left() * toLayout);
    root.setRightMargin(g.text.right() * toLayout);
    root.setTopMargin(g.text.top() * toLayout);
    root.setBottomMargin(g.text.bottom() * toLayout);
    document.rootFrame()->setFrameFormat(root);
}

// A heading that would stand at the foot of a page without a few lines of its text under it
// starts the next page instead. Answers whether a heading moved.
bool KeepHeadingsWithText(QTextDocument& document, const PageGeometry& g)
{
    const qreal pageHeight = g.paper.height();
    const qreal room = Px(60);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        if (format.headingLevel() < 2 || format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            continue;
        const QRectF box = document.documentLayout()->blockBoundingRect(block);
        const qreal pageBottom = (std::floor(box.top() / pageHeight) + 1) * pageHeight - g.text.bottom();
        if (box.bottom() + room > pageBottom) {
            QTextBlockFormat broken = format;
            broken.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(block).setBlockFormat(broken);
            return true;  // the pages after it move: look again from the start
        }
    }
    return false;
}

}  // namespace

PageGeometry GeometryOf(QSizeF paper)
{
    PageGeometry g;
    g.paper = paper;
    g.text = QMarginsF(Px(62), Px(72), Px(62), Px(64));
    return g;
}

void Read(QTextDocument& document, const QString& markdown)
{
    document.setDefaultFont(QFont(BodyFamily, 10));
    document.setMarkdown(MarkEscapedPipes(markdown), QTextDocument::MarkdownDialectGitHub);
    RestorePipes(document);
    StyleDocument(document);
}

void Paginate(QTextDocument& document, QPaintDevice* device, const PageGeometry& g)
{
    PaginateDocument(document, device, g);
}

void Settle(QTextDocument& document, const PageGeometry& g)
{
    // Each pass moves one heading or row on, so the passes end; the layout is completed
    // after each, as a format change only marks it for doing again.
    do
        document.documentLayout()->documentSize();
    while (KeepHeadingsWithText(document, g) || KeepRowsWhole(document, g));
}

std::vector<CutRow> RowsCutByPages(QTextDocument& document, const PageGeometry& g)
{
    document.documentLayout()->documentSize();
    std::vector<CutRow> cut;
    const std::vector<QTextTable*> tables = TablesOf(document);
    for (std::size_t t = 0; t < tables.size(); ++t)
        for (int row = 1; row < tables[t]->rows(); ++row) {
            const RowSpan span = SpanOf(document, tables[t], row);
            if (PageOf(span.top, g) != PageOf(span.bottom - 1, g))
                cut.push_back({static_cast<int>(t), row});
        }
    return cut;
}

}  // namespace DocLayout

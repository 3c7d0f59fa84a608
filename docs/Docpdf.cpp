// Lays out the manuals and release notes, written in Markdown, as PDF files: a title page,
// an optional table of contents, then the text under a running head with page numbers.
// Qt's own text layout and PDF writer do the work, so the build needs nothing beyond Qt.
//
//   tessor_docpdf --output FILE --title TEXT [--subtitle TEXT] [--set KEY=VALUE]...
//                 [--contents] SOURCE.md...
//
// The sources are read in the order given; "{{KEY}}" in them becomes the value set for KEY.
#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const char* const BodyFamily = "Liberation Sans";
const char* const CodeFamily = "Liberation Mono";
const QColor HeadingColour(0x1f, 0x3b, 0x5a);
const QColor RuleColour(0x8a, 0x9b, 0xb0);
const QColor ShadeColour(0xee, 0xf1, 0xf5);
const QColor NoteColour(0xfb, 0xf6, 0xe4);
constexpr int Resolution = 300;  // dots per inch of the layout

struct Options {
    QString output;
    QString title;
    QString subtitle;
    QMap<QString, QString> values;
    bool contents = false;
    QStringList sources;
};

struct Heading {
    int level = 0;
    QString text;
    int page = 0;  // 0-based page of the text pages
};

// Device pixels of a length in points: the page, the painter and the laid-out positions.
qreal Px(qreal points) { return points * Resolution / 72.0; }

// The same length in the units of the text layout's formats (margins, borders, padding),
// which the layout takes as pixels of a 96 dpi screen and scales to the device itself.
qreal Lu(qreal points) { return points * 96.0 / 72.0; }

bool ParseArguments(const QStringList& arguments, Options& options, QString& error)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (a == "--contents") {
            options.contents = true;
        } else if ((a == "--output" || a == "--title" || a == "--subtitle" || a == "--set") && !hasValue) {
            error = a + " needs a value";
            return false;
        } else if (a == "--output") {
            options.output = arguments[++i];
        } else if (a == "--title") {
            options.title = arguments[++i];
        } else if (a == "--subtitle") {
            options.subtitle = arguments[++i];
        } else if (a == "--set") {
            const QString pair = arguments[++i];
            const int equals = pair.indexOf('=');
            if (equals <= 0) {
                error = "--set needs KEY=VALUE, not " + pair;
                return false;
            }
            options.values.insert(pair.left(equals), pair.mid(equals + 1));
        } else if (a.startsWith("--")) {
            error = "unknown option " + a;
            return false;
        } else {
            options.sources << a;
        }
    }
    if (options.output.isEmpty() || options.title.isEmpty() || options.sources.isEmpty()) {
        error = "usage: tessor_docpdf --output FILE --title TEXT [--subtitle TEXT] [--set KEY=VALUE]... "
                "[--contents] SOURCE.md...";
        return false;
    }
    return true;
}

// The sources joined, with every "{{KEY}}" replaced; a key without a value is an error, so a
// misspelt one never reaches the page.
bool ReadSources(const Options& options, QString& text, QString& error)
{
    for (const QString& path : options.sources) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error = "cannot read " + path;
            return false;
        }
        text += QString::fromUtf8(file.readAll()) + "\n\n";
    }
    static const QRegularExpression placeholder(R"(\{\{([A-Za-z_]+)\}\})");
    QRegularExpressionMatch match;
    while ((match = placeholder.match(text)).hasMatch()) {
        const QString key = match.captured(1);
        if (!options.values.contains(key)) {
            error = "no value set for {{" + key + "}}";
            return false;
        }
        text.replace(match.capturedStart(), match.capturedLength(), options.values.value(key));
    }
    return true;
}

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

struct PageGeometry {
    QSizeF paper;    // device pixels
    QMarginsF text;  // the text area's distance from the paper's edges
};

PageGeometry Geometry(const QPdfWriter& writer)
{
    PageGeometry g;
    g.paper = QSizeF(writer.width(), writer.height());
    g.text = QMarginsF(Px(62), Px(72), Px(62), Px(64));
    return g;
}

// Lays the document out on pages of the paper's size with the text margins, as printing does.
void Paginate(QTextDocument& document, QPaintDevice* device, const PageGeometry& g)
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

std::vector<Heading> Headings(const QTextDocument& document, const PageGeometry& g, int deepest)
{
    std::vector<Heading> headings;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level < 1 || level > deepest)
            continue;
        const QRectF box = document.documentLayout()->blockBoundingRect(block);
        headings.push_back({level, block.text(), static_cast<int>(box.top() / g.paper.height())});
    }
    return headings;
}

// The table of contents as a document of its own: one row per heading, its page on the right.
void FillContents(QTextDocument& contents, const std::vector<Heading>& headings, int firstTextPage)
{
    contents.clear();
    contents.setDefaultFont(QFont(BodyFamily, 10));
    QTextCursor cursor(&contents);
    QTextBlockFormat title;
    title.setBottomMargin(Lu(12));
    QTextCharFormat titleText;
    titleText.setFontPointSize(20);
    titleText.setFontWeight(QFont::Bold);
    titleText.setForeground(HeadingColour);
    cursor.setBlockFormat(title);
    cursor.insertText("Contents", titleText);
    QTextTableFormat format;
    format.setBorder(0);
    format.setCellPadding(Lu(1.5));
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 90),
                                      QTextLength(QTextLength::PercentageLength, 10)});
    QTextTable* table = cursor.insertTable(static_cast<int>(headings.size()), 2, format);
    for (int row = 0; row < static_cast<int>(headings.size()); ++row) {
        const Heading& h = headings[static_cast<std::size_t>(row)];
        QTextCharFormat text;
        text.setFontWeight(h.level == 1 ? QFont::Bold : QFont::Normal);
        QTextBlockFormat entry;
        entry.setLeftMargin(Lu(h.level == 1 ? 0 : 14));
        entry.setTopMargin(h.level == 1 ? Lu(5) : 0);
        QTextCursor name = table->cellAt(row, 0).firstCursorPosition();
        name.setBlockFormat(entry);
        name.insertText(h.text, text);
        QTextCursor page = table->cellAt(row, 1).firstCursorPosition();
        QTextBlockFormat right;
        right.setAlignment(Qt::AlignRight);
        right.setTopMargin(entry.topMargin());
        page.setBlockFormat(right);
        page.insertText(QString::number(firstTextPage + h.page), text);
    }
}

void DrawTitlePage(QPainter& painter, const PageGeometry& g, const Options& options)
{
    const qreal left = g.text.left();
    const qreal width = g.paper.width() - g.text.left() - g.text.right();
    qreal y = g.paper.height() * 0.28;
    painter.setPen(HeadingColour);
    painter.setFont(QFont(BodyFamily, 34, QFont::Bold));
    const QString product = options.values.value("PRODUCT", "Tessor");
    painter.drawText(QRectF(left, y, width, Px(48)), Qt::AlignLeft | Qt::AlignBottom, product);
    y += Px(56);
    painter.fillRect(QRectF(left, y, width, Px(2)), HeadingColour);
    y += Px(14);
    painter.setFont(QFont(BodyFamily, 22));
    painter.drawText(QRectF(left, y, width, Px(32)), Qt::AlignLeft | Qt::AlignTop, options.title);
    y += Px(40);
    painter.setPen(Qt::black);
    painter.setFont(QFont(BodyFamily, 12));
    if (!options.subtitle.isEmpty()) {
        painter.drawText(QRectF(left, y, width, Px(60)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         options.subtitle);
        y += Px(60);
    }
    const QString version = options.values.value("VERSION");
    if (!version.isEmpty())
        painter.drawText(QRectF(left, y, width, Px(20)), Qt::AlignLeft | Qt::AlignTop, "Version " + version);
    const QString maker = options.values.value("MAKER");
    if (!maker.isEmpty()) {
        painter.setFont(QFont(BodyFamily, 11, QFont::Bold));
        painter.drawText(QRectF(left, g.paper.height() - g.text.bottom() - Px(30), width, Px(20)),
                         Qt::AlignLeft | Qt::AlignBottom, maker);
    }
}

// The title and version above the text, the page number below it.
void DrawRunningHead(QPainter& painter, const PageGeometry& g, const Options& options, int page, int pages)
{
    const qreal left = g.text.left();
    const qreal width = g.paper.width() - g.text.left() - g.text.right();
    const qreal headBase = g.text.top() - Px(28);
    const qreal footTop = g.paper.height() - g.text.bottom() + Px(22);
    painter.setFont(QFont(BodyFamily, 8.5));
    painter.setPen(RuleColour.darker(150));
    const QString product = options.values.value("PRODUCT", "Tessor");
    const QString version = options.values.value("VERSION");
    painter.drawText(QRectF(left, headBase - Px(12), width, Px(12)), Qt::AlignLeft | Qt::AlignBottom,
                     product + " - " + options.title);
    if (!version.isEmpty())
        painter.drawText(QRectF(left, headBase - Px(12), width, Px(12)), Qt::AlignRight | Qt::AlignBottom,
                         "Version " + version);
    painter.fillRect(QRectF(left, headBase + Px(2), width, Px(0.5)), RuleColour);
    painter.fillRect(QRectF(left, footTop, width, Px(0.5)), RuleColour);
    painter.drawText(QRectF(left, footTop + Px(3), width, Px(12)), Qt::AlignRight | Qt::AlignTop,
                     QString("Page %1 of %2").arg(page).arg(pages));
}

// Draws every page of a laid-out document, each after a new page of the writer.
void DrawDocument(QPainter& painter, QPdfWriter& writer, QTextDocument& document, const PageGeometry& g,
                  const Options& options, int firstPage, int pages)
{
    const qreal pageHeight = g.paper.height();
    for (int i = 0; i < document.pageCount(); ++i) {
        writer.newPage();
        painter.save();
        const QRectF view(0, i * pageHeight, g.paper.width(), pageHeight);
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
        DrawRunningHead(painter, g, options, firstPage + i, pages);
    }
}

// Lays out and writes the document. The file appears whole or not at all, so an interrupted
// build never leaves half a manual where the Help menu opens it.
int Write(const Options& options, const QString& markdown)
{
    QDir().mkpath(QFileInfo(options.output).absolutePath());
    QSaveFile file(options.output);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "tessor_docpdf: cannot write %s\n", qPrintable(options.output));
        return 1;
    }
    QPdfWriter writer(&file);
    writer.setResolution(Resolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    writer.setTitle(options.values.value("PRODUCT", "Tessor") + " - " + options.title);
    writer.setCreator(options.values.value("PRODUCT", "Tessor"));
    const PageGeometry g = Geometry(writer);

    QTextDocument text;
    text.setDefaultFont(QFont(BodyFamily, 10));
    text.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    StyleDocument(text);
    Paginate(text, &writer, g);
    // Each pass gives one more heading a page break, so the passes end; the layout is
    // completed after each, as a format change only marks it for doing again.
    do
        text.documentLayout()->documentSize();
    while (KeepHeadingsWithText(text, g));

    QTextDocument contents;
    int firstTextPage = 2;
    if (options.contents) {
        // The contents' own length does not depend on the page numbers it shows.
        FillContents(contents, Headings(text, g, 2), 0);
        Paginate(contents, &writer, g);
        firstTextPage += contents.pageCount();
        FillContents(contents, Headings(text, g, 2), firstTextPage);
        Paginate(contents, &writer, g);
    }
    const int pages = firstTextPage - 1 + text.pageCount();

    QPainter painter(&writer);
    if (!painter.isActive()) {
        std::fprintf(stderr, "tessor_docpdf: cannot write %s\n", qPrintable(options.output));
        return 1;
    }
    DrawTitlePage(painter, g, options);
    if (options.contents) {
        // The writer starts on the title page: every further page begins with newPage().
        DrawDocument(painter, writer, contents, g, options, 2, pages);
    }
    DrawDocument(painter, writer, text, g, options, firstTextPage, pages);
    painter.end();
    if (!file.commit()) {
        std::fprintf(stderr, "tessor_docpdf: cannot write %s\n", qPrintable(options.output));
        return 1;
    }
    return 0;
}

// Qt's notes go to the build log; the one about a missing runtime folder, which every
// display-less build machine gives and which the layout never needs, is left out.
void LogMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (!message.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set"))
        std::fprintf(stderr, "tessor_docpdf: %s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(LogMessage);
    // A build machine has no display: the layout needs fonts, never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    Options options;
    QString error;
    QString markdown;
    if (!ParseArguments(QCoreApplication::arguments(), options, error) || !ReadSources(options, markdown, error)) {
        std::fprintf(stderr, "tessor_docpdf: %s\n", qPrintable(error));
        return 2;
    }
    return Write(options, markdown);
}

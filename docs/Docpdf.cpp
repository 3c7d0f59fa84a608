// Lays out the manuals and release notes, written in Markdown, as PDF files: a title page,
// an optional table of contents, then the text under a running head with page numbers.
// Qt's own text layout and PDF writer do the work, so the build needs nothing beyond Qt.
//
//   tessor_docpdf --output FILE --title TEXT [--subtitle TEXT] [--set KEY=VALUE]...
//                 [--contents] SOURCE.md...
//
// The sources are read in the order given; "{{KEY}}" in them becomes the value set for KEY.
#include "Doclayout.h"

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

using namespace DocLayout;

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

PageGeometry Geometry(const QPdfWriter& writer)
{
    return GeometryOf(QSizeF(writer.width(), writer.height()));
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
    Read(text, markdown);
    Paginate(text, &writer, g);
    Settle(text, g);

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

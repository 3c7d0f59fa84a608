/*
 * Fills text windows with wide report rows and prints them through the printout helpers, checking
 * the result on a recording paint device and, where pdftotext exists, in a real PDF. PaintOn hands
 * a document and a page body in inches to PaintTextPages, whose callback starts a new recorder
 * page at each break. The recorder's boxes are checked against the body edges, and its page texts
 * are compared with the source lines field by field, so padding may change but no field may be
 * lost, split or reordered. SetTextOnPage reports the chosen wrap and scale apart from the
 * painting.
 */
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "framework/gui/Logviewform.h"
#include "framework/gui/Logviewframe.h"
#include "framework/gui/Textprintout.h"
#include "support/Testutils.h"
#include "support/Textrecorder.h"

using namespace TestSupport;

namespace {

// The head of the compute report's receiver table and a failed receiver's row: 183 and more
// characters, the widest lines a text window prints.
std::string Row(const char* line, const char* point, const char* status, const char* reasons)
{
    // snprintf stops at 511 characters instead of writing past the buffer; the longest row here is
    // 183 characters plus reasons longer than 16.
    char text[512];
    std::snprintf(text, sizeof text,
                  "%10s %10s %4s %-12s %4s %4s %10s %10s %10s %5s %8s %8s %9s %9s %9s %9s %9s %9s %-16s", line,
                  point, "1", status, "1", "1", "0.4", "-0.2", "1.3", "12", "40", "2.5", "3.1", "0.8", "0.2",
                  "4.4", "1.000", "0.002", reasons);
    return text;
}

// Same format string as Row, so the head and every row line up column for column, and both come to
// 183 characters when the reasons fit in 16.
const std::string Head = [] {
    char text[512];
    std::snprintf(text, sizeof text,
                  "%10s %10s %4s %-12s %4s %4s %10s %10s %10s %5s %8s %8s %9s %9s %9s %9s %9s %9s %-16s", "Line",
                  "Rcvr", "Ndx", "Status", "Comp", "Rej", "dE", "dN", "Unit Var.", "DoF", "Obs Init", "% Rej",
                  "SMA (95%)", "Ellip_f", "SDZ (95%)", "Ext. Rel.", "Scale", "C-O", "Failure Reasons");
    return std::string(text);
}();

// Splitting on runs of spaces makes comparisons blind to column padding, which a wrapped print or
// a PDF text extraction may change.
QStringList Fields(const std::string& line)
{
    return QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// With spaces and newlines gone, the painted text can be compared with the joined source lines
// whatever breaks the painter chose.
QString WithoutBlanks(QString text)
{
    text.remove(QLatin1Char(' ')).remove(QLatin1Char('\n'));
    return text;
}

// The body of a page with the text windows' 10 % margins, in inches.
QSizeF MarginBody(QPageSize::PageSizeId paper, QPageLayout::Orientation orientation)
{
    // The paper's portrait size; swapping gives landscape, so A4 at 8.27 by 11.69 inches becomes
    // 11.69 by 8.27, and the 0.8 factor then leaves a body of about 9.35 by 6.61.
    QSizeF full = QPageSize(paper).size(QPageSize::Inch);
    if (orientation == QPageLayout::Landscape)
        full.transpose();
    return full * 0.8;
}

struct Painted {
    int Pages = 0;
    QSizeF Body;  // device pixels
    std::unique_ptr<TextRecorder> Recorder;
};

// Paints the document on a page body the size given, at 300 dots per inch.
Painted PaintOn(const QTextDocument& document, const QSizeF& bodyInches)
{
    Painted out;
    // At 300 dots per inch the A4 landscape body becomes about 2806 by 1984 device pixels, the
    // recorder's page size.
    out.Body = bodyInches * 300.0;
    out.Recorder = std::make_unique<TextRecorder>(static_cast<int>(out.Body.width()),
                                                  static_cast<int>(out.Body.height()), 300);
    QPainter painter(out.Recorder.get());
    // The lambda runs at each page break so the recorder opens a new page; the returned count is
    // compared with the cases' expectations.
    out.Pages = Gui::PaintTextPages(document, painter, bodyInches, [&] { out.Recorder->NewPage(); });
    return out;
}

}  // namespace

TEST(TextPrintout, EveryCharacterOfEveryLineLiesOnThePage)
{
    const std::string failed = Row("1001.00", "2017.00", "Failed", "SMA");
    const std::string reasons = Row("1001.00", "2019.00", "Failed", "SMA Ext. Rel. Unit Var. Delta Pos");
    enum Wrap { No, Yes, EitherWay };  // either way: as the font's width decides
    struct Case {
        const char* name;
        QPageSize::PageSizeId paper;
        QPageLayout::Orientation orientation;
        std::vector<std::string> lines;
        Wrap wraps;
    };
    const Case cases[] = {
        {"compute report, A4 landscape", QPageSize::A4, QPageLayout::Landscape, {Head, failed}, No},
        {"compute report, Letter landscape", QPageSize::Letter, QPageLayout::Landscape, {Head, failed}, EitherWay},
        {"a failed receiver's reasons, A4 landscape", QPageSize::A4, QPageLayout::Landscape, {Head, reasons},
         EitherWay},
        {"twice as wide, A4 landscape", QPageSize::A4, QPageLayout::Landscape, {reasons + " " + reasons}, Yes},
        {"a line on portrait", QPageSize::A4, QPageLayout::Portrait, {"Receivers solved: 20"}, No},
    };
    // The cases rely on these widths: if the row format changes, the wrap expectations no longer
    // test the edge they were meant for.
    ASSERT_EQ(Head.size(), 183u);
    ASSERT_EQ(failed.size(), 183u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TLogView brings the text windows' own font and wrap setting, so the measured widths are
        // those a printed window would have.
        auto* view = new TLogView(nullptr);  // the text windows' own font and no-wrap setting
        std::vector<std::string> lines = c.lines;
        view->AddLines(lines);
        const QSizeF body = MarginBody(c.paper, c.orientation);
        const Painted painted = PaintOn(*view->MainLog->document(), body);
        EXPECT_EQ(painted.Pages, 1);
        const Gui::TextPageSetting setting = Gui::SetTextOnPage(*view->MainLog->document(), body);
        // Letter landscape and the long reasons lie close to the fitting edge, so only the cases
        // clearly inside or outside it check the wrap flag.
        if (c.wraps != EitherWay)
            EXPECT_EQ(setting.Wraps, c.wraps == Yes);
        EXPECT_LE(setting.Scale, 1.0);
        // Never below the smallest readable size: 12 pixels at 96 per inch are 9 points.
        EXPECT_GE(setting.Scale * 9.0, Gui::SmallestPrintedPoints - 1e-9);

        // Every character painted, in order, and none beyond the page body.
        QString expected;
        for (const std::string& line : lines)
            expected += QString::fromStdString(line);
        EXPECT_EQ(WithoutBlanks(painted.Recorder->PageText(0)), WithoutBlanks(expected));
        for (const RecordedText& t : painted.Recorder->Texts()) {
            // Half a pixel of slack on each edge absorbs rounding of glyph boxes at 300 dots per
            // inch.
            EXPECT_GE(t.Box.left(), -0.5) << t.Text.toStdString();
            EXPECT_LE(t.Box.right(), painted.Body.width() + 0.5) << t.Text.toStdString();
            EXPECT_LE(t.Box.bottom(), painted.Body.height() + 0.5) << t.Text.toStdString();
        }
        // A line that fits at a readable size stays one printed line, every field on it.
        if (!setting.Wraps) {
            const QStringList printed = painted.Recorder->PageText(0).split(QLatin1Char('\n'));
            // Only without wrapping does each source line map to exactly one printed line, so the
            // counts must match before fields are compared.
            ASSERT_EQ(printed.size(), static_cast<qsizetype>(lines.size()));
            for (std::size_t i = 0; i < lines.size(); ++i)
                EXPECT_EQ(Fields(printed[static_cast<qsizetype>(i)].toStdString()), Fields(lines[i]));
        }
        view->close();
    }
}

TEST(TextPrintout, ALongTextOnManyPagesKeepsEveryLine)
{
    auto* view = new TLogView(nullptr);
    std::vector<std::string> lines;
    for (int i = 0; i < 150; ++i)
        lines.push_back(Row("1001.00", std::to_string(2000 + i).c_str(), "Solved", ""));
    view->AddLines(lines);
    const QSizeF body = MarginBody(QPageSize::A4, QPageLayout::Landscape);
    const Painted painted = PaintOn(*view->MainLog->document(), body);
    // 150 rows cannot fit one A4 landscape body, so this forces at least one page break.
    ASSERT_GT(painted.Pages, 1);
    QStringList printed;
    for (int page = 0; page < painted.Pages; ++page)
        printed += painted.Recorder->PageText(page).split(QLatin1Char('\n'));
    // The pages' lines joined in order must give back exactly the 150 rows.
    ASSERT_EQ(printed.size(), 150);
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(Fields(printed[i].toStdString()), Fields(lines[static_cast<std::size_t>(i)]));
    for (const RecordedText& t : painted.Recorder->Texts())
        EXPECT_LE(t.Box.bottom(), painted.Body.height() + 0.5);
    view->close();
}

// Through the window's own print path to a PDF file: the long lines turn the page, and the
// file's text (where pdftotext is on the machine) holds every field.
TEST(TextPrintout, TheComputeReportPrintsWholeToAPdf)
{
    TempDir dir;
    struct Case {
        const char* name;
        bool frame;
    };
    // Both print paths are covered: the last argument of PrintTextDocument is true for the text
    // window and false for the frame.
    for (const Case c : {Case{"text window", false}, Case{"text frame", true}}) {
        SCOPED_TRACE(c.name);
        const std::string failed = Row("1001.00", "2017.00", "Failed", "SMA Ext. Rel.");
        auto* view = new TLogView(nullptr);
        view->AddLines({Head, failed});
        const auto pdf = dir / (std::string(c.frame ? "frame" : "window") + ".pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // Portrait is asked for here because the check below expects the print path to turn the
        // page to landscape for the wide rows.
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        Gui::PrintTextDocument(*view->MainLog->document(), printer, "Compute report", !c.frame);
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
        view->close();

        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // Without pdftotext the file's text cannot be read, so the case ends after the orientation
        // check.
        if (pdftotext.isEmpty())
            continue;
        QProcess process;
        // With -layout each printed line stays one output line, so the head and the failed row are
        // the first two lines of the text.
        process.start(pdftotext, {QStringLiteral("-layout"), QString::fromStdString(pdf.string()), QStringLiteral("-")});
        ASSERT_TRUE(process.waitForFinished(60000));
        const QStringList text = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
        ASSERT_GE(text.size(), 2);
        EXPECT_EQ(Fields(text[0].toStdString()), Fields(Head));
        EXPECT_EQ(Fields(text[1].toStdString()), Fields(failed));
    }
}

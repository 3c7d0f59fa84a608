#pragma once
// Text on paper: every character of every line is printed. A text too wide for a portrait
// page turns the page to landscape, is set smaller to fit the page's width down to the
// smallest readable size, and is wrapped below that.
#include <QSizeF>
#include <QString>
#include <functional>

class QPainter;
class QPrinter;
class QTextDocument;

namespace Gui {

// Said when a printer or PDF file does not start a job.
inline constexpr const char* PrintJobNotBegunText = "The print job could not begin.\n\nCheck the printer and try again.";

// The smallest size, in points, that a printed text is set down to before its lines wrap.
inline constexpr double SmallestPrintedPoints = 6.0;

// Prints the document under the job title; with page margins, the text fills the middle
// 80 % of the page both ways.
void PrintTextDocument(const QTextDocument& document, QPrinter& printer, const QString& title, bool pageMargins);

// The width of the document's widest line, unwrapped, in inches.
double WidestTextLineInches(const QTextDocument& document);

// How the text is set on a page body of the given width and height in inches.
struct TextPageSetting {
    double Scale = 1.0;     // of the document's own sizes: never above 1
    bool Wraps = false;     // lines too wide even at the smallest readable size
    double LayoutWidth = 0.0;   // the body in the document's own units, at that scale
    double LayoutHeight = 0.0;
};
TextPageSetting SetTextOnPage(const QTextDocument& document, const QSizeF& bodyInches);

// Paints the document's pages onto the painter's device, whose top left is the page body's
// top left; newPage is called between pages. Answers the number of pages painted.
int PaintTextPages(const QTextDocument& document, QPainter& painter, const QSizeF& bodyInches,
                   const std::function<void()>& newPage);

}  // namespace Gui

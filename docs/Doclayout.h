#pragma once
// The layout of the manuals: Markdown read into a text document in the house style and laid
// out on pages, headings kept with their text and table rows whole on one page.
#include <QColor>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <vector>

class QPaintDevice;
class QTextDocument;

namespace DocLayout {

extern const char* const BodyFamily;
extern const QColor HeadingColour;
extern const QColor RuleColour;
constexpr int Resolution = 300;  // dots per inch of the layout

// Device pixels of a length in points: the page, the painter and the laid-out positions.
inline qreal Px(qreal points) { return points * Resolution / 72.0; }

// The same length in the units of the text layout's formats (margins, borders, padding),
// which the layout takes as pixels of a 96 dpi screen and scales to the device itself.
inline qreal Lu(qreal points) { return points * 96.0 / 72.0; }

struct PageGeometry {
    QSizeF paper;    // device pixels
    QMarginsF text;  // the text area's distance from the paper's edges
};

// The text area of the house style on paper of that size (device pixels).
PageGeometry GeometryOf(QSizeF paper);

// The Markdown (GitHub dialect) in the house style: fonts, headings, paragraphs, code and
// tables. An escaped "\|" in a table cell is a "|", in code as well.
void Read(QTextDocument& document, const QString& markdown);

// Lays the document out on pages of the paper's size with the text margins, as printing does.
void Paginate(QTextDocument& document, QPaintDevice* device, const PageGeometry& g);

// Completes the layout: a heading that would stand at a page's foot starts the next page,
// and a table row that a page's end would cut starts the next page under the table's
// header row.
void Settle(QTextDocument& document, const PageGeometry& g);

// Where a page's end cuts a table row: the table's place among the document's tables and
// the row, in document order.
struct CutRow {
    int table = 0;
    int row = 0;
};
std::vector<CutRow> RowsCutByPages(QTextDocument& document, const PageGeometry& g);

}  // namespace DocLayout

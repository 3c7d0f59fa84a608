/*
 * Prints a QTextDocument by laying out a clone at a fixed 96 DPI and painting it scaled to the
 * printer's resolution. SetTextOnPage measures the widest line and picks a shrink factor that is
 * never below the smallest readable size. PaintTextPages then pages the clone at the scaled body
 * size and draws each page as a clipped band of the one layout. PrintTextDocument sets margins and
 * orientation first, so the body size it passes on is the final one.
 */
#include "framework/gui/Textprintout.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <memory>

#include "framework/app/Messageservice.h"

namespace Gui {

namespace {

// The document is laid out at this resolution and painted scaled to the device's, so the
// printed page shows the layout measured here.
constexpr int LayoutDpi = 96;

QImage LayoutDevice()
{
    QImage device(1, 1, QImage::Format_ARGB32);
    // 96 / 0.0254 is about 3779.5, which rounds to 3780 dots per metre on both axes.
    const int dotsPerMetre = qRound(LayoutDpi / 0.0254);
    device.setDotsPerMeterX(dotsPerMetre);
    device.setDotsPerMeterY(dotsPerMetre);
    return device;
}

std::unique_ptr<QTextDocument> CloneOn(const QTextDocument& document, QImage& device, QTextOption::WrapMode wrap)
{
    std::unique_ptr<QTextDocument> copy(document.clone());
    // The clone measures fonts on the 96 DPI image, not the screen, so its sizes do not depend on
    // the display.
    copy->documentLayout()->setPaintDevice(&device);
    QTextOption option = copy->defaultTextOption();
    option.setWrapMode(wrap);
    copy->setDefaultTextOption(option);
    return copy;
}

double DefaultFontPoints(const QTextDocument& document)
{
    const QFont font = document.defaultFont();
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    // A pixel-sized font is converted at 96 DPI, so 16 pixels count as 12 points. With neither
    // size set, 12 points is assumed.
    return font.pixelSize() > 0 ? font.pixelSize() * 72.0 / LayoutDpi : 12.0;
}

}  // namespace

double WidestTextLineInches(const QTextDocument& document)
{
    QImage device = LayoutDevice();
    auto copy = CloneOn(document, device, QTextOption::NoWrap);
    // With no wrapping and no text width, the layout is as wide as the longest line. For example,
    // 1440 pixels give 15 inches.
    copy->setTextWidth(-1);
    return copy->documentLayout()->documentSize().width() / LayoutDpi;
}

TextPageSetting SetTextOnPage(const QTextDocument& document, const QSizeF& bodyInches)
{
    TextPageSetting setting;
    const double widest = WidestTextLineInches(document);
    // The scale floor is the ratio that brings the default font down to SmallestPrintedPoints,
    // capped at 1 so the text is never enlarged.
    const double smallest = std::min(1.0, SmallestPrintedPoints / DefaultFontPoints(document));
    if (widest > bodyInches.width() && widest > 0.0)
        setting.Scale = std::max(bodyInches.width() / widest, smallest);
    // With a 7.5 inch body and a 10 inch widest line, the scale is 0.75 unless the floor is
    // higher. Lines wrap only when the floor stops the shrink. The small tolerance keeps an exact
    // fit like 10 × 0.75 = 7.5 from counting as too wide through rounding.
    setting.Wraps = widest * setting.Scale > bodyInches.width() * 1.0001;
    // The layout page is the body divided by the scale, so it becomes the body again once painted
    // scaled. 7.5 × 96 / 0.75 gives 960 pixels, exactly the 10 inch line.
    setting.LayoutWidth = bodyInches.width() * LayoutDpi / setting.Scale;
    setting.LayoutHeight = bodyInches.height() * LayoutDpi / setting.Scale;
    return setting;
}

int PaintTextPages(const QTextDocument& document, QPainter& painter, const QSizeF& bodyInches,
                   const std::function<void()>& newPage)
{
    const TextPageSetting setting = SetTextOnPage(document, bodyInches);
    QImage device = LayoutDevice();
    // Below the smallest readable size a line wraps, between words where it can.
    auto copy = CloneOn(document, device, QTextOption::WrapAtWordBoundaryOrAnywhere);
    copy->setPageSize(QSizeF(setting.LayoutWidth, setting.LayoutHeight));
    const int pages = copy->pageCount();
    const double dpiX = painter.device()->logicalDpiX();
    const double dpiY = painter.device()->logicalDpiY();
    painter.save();
    // On a 600 DPI printer with scale 0.75, one layout pixel becomes 600 / 96 × 0.75 = 4.6875
    // device pixels.
    painter.scale(dpiX / LayoutDpi * setting.Scale, dpiY / LayoutDpi * setting.Scale);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    for (int page = 0; page < pages; ++page) {
        // newPage runs only between pages, so no blank page is added after the last one.
        if (page > 0)
            newPage();
        const QRectF view(0.0, page * setting.LayoutHeight, setting.LayoutWidth, setting.LayoutHeight);
        painter.save();
        // Page n is the band of the layout starting at n × LayoutHeight, moved to the top and
        // clipped so the neighbouring pages do not show.
        painter.translate(0.0, -view.top());
        painter.setClipRect(view);
        context.clip = view;
        copy->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    painter.restore();
    return pages;
}

void PrintTextDocument(const QTextDocument& document, QPrinter& printer, const QString& title, bool pageMargins)
{
    printer.setDocName(title);
    const auto layoutFor = [&](QPageLayout::Orientation orientation) {
        QPageLayout layout = printer.pageLayout();
        layout.setOrientation(orientation);
        if (pageMargins) {
            const QSizeF page = layout.fullRect(QPageLayout::Millimeter).size();
            layout.setUnits(QPageLayout::Millimeter);
            // Each margin is 10% of the page side it lies on; on A4 (210 by 297 mm) that is 21 mm
            // left and right and 29.7 mm top and bottom.
            layout.setMargins(QMarginsF(page.width() * 0.1, page.height() * 0.1, page.width() * 0.1,
                                        page.height() * 0.1));
        }
        return layout;
    };
    QPageLayout layout = layoutFor(printer.pageLayout().orientation());
    // Long lines take the page's long side.
    if (layout.orientation() == QPageLayout::Portrait &&
        WidestTextLineInches(document) > layout.paintRect(QPageLayout::Inch).width())
        layout = layoutFor(QPageLayout::Landscape);
    printer.setPageLayout(layout);
    QPainter painter;
    if (!painter.begin(&printer)) {
        // The error box shows the unstarted job; nothing is painted.
        App::ShowErrorMessage(PrintJobNotBegunText);
        return;
    }
    PaintTextPages(document, painter, printer.pageLayout().paintRect(QPageLayout::Inch).size(),
                   [&printer] { printer.newPage(); });
    painter.end();
}

}  // namespace Gui

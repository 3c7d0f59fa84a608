/*
 * Implements the Canvas over one QPainter: either one it begins on the caller's QImage and ends
 * itself, or one the caller lends. Pen, brush, font and mode are plain fields and are pushed into
 * the painter by each drawing call through ApplyPen, ApplyMode and MakePen, so the setters cost
 * nothing and the painter's state may change between calls. Colours convert between 0x00BBGGRR and
 * QColor, and rectangles and clips treat x2 and y2 as exclusive. Pixel reads and XOR work only
 * with an image.
 */
#include "framework/gui/Canvas.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPen>
#include <utility>

namespace Gui {

// The low byte is red. For example, 0x0000FF gives QColor(255, 0, 0), the value of clRed; the top
// byte is ignored, so InvalidColour would give white.
QColor CanvasColour(std::uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// The inverse of CanvasColour with alpha dropped; for example, QColor(0, 128, 0) gives 0x008000.
std::uint32_t CanvasColourValue(const QColor& colour)
{
    return static_cast<std::uint32_t>(colour.red()) | (static_cast<std::uint32_t>(colour.green()) << 8) |
           (static_cast<std::uint32_t>(colour.blue()) << 16);
}

// The painter begins on the image here and stays active for the canvas's whole life.
Canvas::Canvas(QImage& image) : image_(&image), ownedPainter_(std::make_unique<QPainter>(&image))
{
    painter_ = ownedPainter_.get();
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, false);
    font_.setStyleStrategy(QFont::NoAntialias);
}

// Only shape antialiasing is switched off on a lent painter; for text the font's no-antialias
// strategy is relied on.
Canvas::Canvas(QPainter& painter) : painter_(&painter)
{
    painter_->setRenderHint(QPainter::Antialiasing, false);
    font_.setStyleStrategy(QFont::NoAntialias);
}

Canvas::~Canvas()
{
    // Ends only the painter this canvas began; a lent painter is left to its owner.
    if (ownedPainter_)
        ownedPainter_->end();
}

int Canvas::Width() const
{
    // With no device the size is 0.
    return painter_->device() ? painter_->device()->width() : 0;
}

int Canvas::Height() const
{
    return painter_->device() ? painter_->device()->height() : 0;
}

void Canvas::SetFontName(const std::string& name)
{
    font_.setFamily(QString::fromStdString(name));
}

void Canvas::SetFontHeight(int pixels)
{
    // A pixel size must be positive, so 0 or negative heights become 1.
    font_.setPixelSize(pixels > 0 ? pixels : 1);
}

int Canvas::FontPixelsPerInch() const
{
    // Falls back to 96 when the painter has no device.
    return painter_->device() ? painter_->device()->logicalDpiY() : 96;
}

QPen Canvas::MakePen() const
{
    QPen pen(CanvasColour(penColour_));
    pen.setWidth(penWidth_ <= 1 ? 0 : penWidth_);  // 0: one pixel whatever the transform
    // A flat end leaves out the last pixel, as the drawing code expects of a line.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    switch (penStyle_) {
    case PenStyle::Solid:
        pen.setStyle(Qt::SolidLine);
        break;
    case PenStyle::Dot:
        pen.setStyle(Qt::DotLine);
        break;
    case PenStyle::Dash:
        pen.setStyle(Qt::DashLine);
        break;
    case PenStyle::Clear:
        pen.setStyle(Qt::NoPen);
        break;
    }
    return pen;
}

void Canvas::ApplyMode()
{
    // XOR only where it means something (an image); every call sets its own mode.
    if (penMode_ == PenMode::Xor && image_)
        painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    else
        painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Canvas::ApplyPen(bool forText)
{
    if (forText) {
        // Text always uses the font colour and plain composition, whatever the pen mode.
        painter_->setPen(QPen(CanvasColour(fontColour_)));
        painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        painter_->setPen(MakePen());
        ApplyMode();
    }
    // No brush, so strokes never fill; fills go through fillRect instead.
    painter_->setBrush(Qt::NoBrush);
}

void Canvas::LineTo(int x, int y)
{
    const QPoint end(x, y);
    // A clear pen or a zero-length line draws nothing but still moves the pen.
    if (penStyle_ != PenStyle::Clear && end != penPos_) {
        ApplyPen();
        painter_->drawLine(penPos_, end);
    }
    penPos_ = end;
}

void Canvas::Polyline(const std::vector<QPoint>& points)
{
    if (points.empty())
        return;
    // A single point draws nothing and only moves the pen.
    if (penStyle_ != PenStyle::Clear && points.size() > 1) {
        ApplyPen();
        if (penMode_ == PenMode::Xor && image_) {
            // Segment by segment, so that shared corners are not XORed twice away.
            for (std::size_t i = 1; i < points.size(); ++i)
                if (points[i] != points[i - 1])
                    painter_->drawLine(points[i - 1], points[i]);
        } else {
            painter_->drawPolyline(points.data(), static_cast<int>(points.size()));
        }
    }
    penPos_ = points.back();
}

void Canvas::Rectangle(int x1, int y1, int x2, int y2)
{
    // The corners are normalised: Rectangle(10, 10, 5, 5) covers 5..9 on both axes.
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    // A rectangle of zero width or height draws nothing at all.
    if (x2 == x1 || y2 == y1)
        return;
    if (brushStyle_ == BrushStyle::Solid) {
        ApplyMode();
        painter_->fillRect(QRect(x1, y1, x2 - x1, y2 - y1), CanvasColour(brushColour_));
    }
    if (penStyle_ != PenStyle::Clear) {
        ApplyPen();
        QPen pen = MakePen();
        // Square caps close the corners of the outline.
        pen.setCapStyle(Qt::SquareCap);
        painter_->setPen(pen);
        const int inset = penWidth_ > 1 ? penWidth_ / 2 : 0;
        // A stroked QRect spans its size plus the pen's pixel, so for (0, 0, 10, 10) with a
        // one-pixel pen, QRect(0, 0, 9, 9) outlines pixels 0..9; a wider pen is inset by half its
        // width so it stays inside.
        painter_->drawRect(QRect(x1 + inset, y1 + inset, x2 - x1 - 1 - 2 * inset, y2 - y1 - 1 - 2 * inset));
    }
}

void Canvas::FillRect(int x1, int y1, int x2, int y2)
{
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    if (x2 == x1 || y2 == y1)
        return;
    // Always plain composition: FillRect ignores the XOR mode, unlike Rectangle.
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_->fillRect(QRect(x1, y1, x2 - x1, y2 - y1), CanvasColour(brushColour_));
}

void Canvas::SetClipRect(int x1, int y1, int x2, int y2)
{
    // A reversed rectangle gets size 0 and so clips everything away.
    painter_->setClipRect(QRect(x1, y1, std::max(0, x2 - x1), std::max(0, y2 - y1)));
}

void Canvas::ClearClip()
{
    painter_->setClipping(false);
}

void Canvas::TextOut(int x, int y, const std::string& text)
{
    if (text.empty())
        return;
    const QString s = QString::fromStdString(text);
    painter_->setFont(font_);
    // The metrics are taken for the painter's device, so sizes match its resolution, such as a
    // printer's.
    const QFontMetrics metrics(font_, painter_->device());
    if (brushStyle_ == BrushStyle::Solid) {
        painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The background box is the text's advance wide and one font height tall, starting at its
        // top-left corner.
        painter_->fillRect(QRect(x, y, metrics.horizontalAdvance(s), metrics.height()),
                           CanvasColour(brushColour_));
    }
    ApplyPen(true);
    // drawText takes the baseline; adding the ascent puts the top at y, so with ascent 12, text at
    // y 0 has its baseline at 12.
    painter_->drawText(QPoint(x, y + metrics.ascent()), s);
}

int Canvas::TextWidth(const std::string& text) const
{
    return QFontMetrics(font_, painter_->device()).horizontalAdvance(QString::fromStdString(text));
}

int Canvas::TextHeight(const std::string& text) const
{
    (void)text;
    // The height depends on the font alone, not on the text.
    return QFontMetrics(font_, painter_->device()).height();
}

std::uint32_t Canvas::Pixel(int x, int y) const
{
    // A lent painter has no image, so every read answers InvalidColour.
    if (!image_ || x < 0 || y < 0 || x >= image_->width() || y >= image_->height())
        return InvalidColour;
    // Alpha is dropped in the conversion.
    return CanvasColourValue(QColor(image_->pixel(x, y)));
}

void Canvas::SetPixel(int x, int y, std::uint32_t colour)
{
    if (image_) {
        // Points outside the image are ignored.
        if (x >= 0 && y >= 0 && x < image_->width() && y < image_->height()) {
            // Through the painter, so the clip rectangle holds as for every other call.
            painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter_->fillRect(QRect(x, y, 1, 1), CanvasColour(colour));
        }
        return;
    }
    // Without an image no bounds are known here, so only the painter's clip limits the write.
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_->fillRect(QRect(x, y, 1, 1), CanvasColour(colour));
}

}  // namespace Gui

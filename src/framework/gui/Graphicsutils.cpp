/*
 * Drawing and colour helpers, a record of the main form, a screen DPI lookup, huge-page backed
 * images, the logo and BMP saving. Colours pass between QColor and a packed value that holds red
 * in the low byte and blue in the high byte. Mixing and the contrast choice work on the packed
 * form.
 */
#include "framework/gui/Graphicsutils.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "framework/utils/Hugepages.h"
#include "framework/utils/Pathutils.h"

// Resources of a static library are registered by hand, outside any namespace.
static void InitGuiResources()
{
    Q_INIT_RESOURCE(Gui);
}

namespace Gui {
namespace {

// 2 << 20 bytes, that is 2 MiB per huge page.
constexpr std::size_t HugePageBytes = std::size_t{2} << 20;

QPointer<QWidget>& MainForm()
{
    // A QPointer becomes null when the form is destroyed, so GetMainForm then returns null.
    static QPointer<QWidget> form;
    return form;
}

}  // namespace

void DrawRotatedText(QPainter& painter, int x, int y, const QString& text, int angle)
{
    painter.save();
    painter.translate(x, y);
    // Qt's rotate turns clockwise on screen, so a positive angle turns the text counter-clockwise.
    painter.rotate(-angle);
    // (x, y) is the top-left corner of the text, not its baseline.
    painter.drawText(0, QFontMetrics(painter.font()).ascent(), text);
    painter.restore();
}

void DrawRotatedText(QPainter& painter, int x, int y, const std::string& text, int angle)
{
    DrawRotatedText(painter, x, y, QString::fromStdString(text), angle);
}

std::uint32_t ToColourValue(const QColor& colour)
{
    // Pure red (255, 0, 0) packs to 0x0000FF.
    return static_cast<std::uint32_t>(colour.red()) | (static_cast<std::uint32_t>(colour.green()) << 8) |
           (static_cast<std::uint32_t>(colour.blue()) << 16);
}

QColor FromColourValue(std::uint32_t value)
{
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

std::uint32_t InterpolateColour(std::uint32_t colour1, std::uint32_t colour2, float fraction)
{
    // An end value of 0 is taken as 1, so it also comes back as 1.
    if (colour1 == 0)
        colour1 = 1;
    if (colour2 == 0)
        colour2 = 1;
    if (fraction <= 0.0f)
        return colour1;
    if (fraction >= 1.0f)
        return colour2;
    std::uint32_t result = 0;
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>((colour1 >> shift) & 0xFF);
        const int b = static_cast<int>((colour2 >> shift) & 0xFF);
        // Each channel is rounded, so going from 0 to 255 at fraction 0.5 gives 128.
        const int channel = static_cast<int>(a + (b - a) * static_cast<double>(fraction) + 0.5);
        result |= static_cast<std::uint32_t>(channel & 0xFF) << shift;
    }
    return result;
}

QColor InterpolateColour(const QColor& colour1, const QColor& colour2, float fraction)
{
    return FromColourValue(InterpolateColour(ToColourValue(colour1), ToColourValue(colour2), fraction));
}

std::uint32_t ContrastingTextColour(std::int32_t background)
{
    // Compares the whole packed value, in which blue is the highest byte. White gives black text,
    // black gives white text, and any negative value gives white.
    return background >= 0x7FFFFF ? 0x000000u : 0xFFFFFFu;
}

QColor ContrastingTextColour(const QColor& background)
{
    return FromColourValue(ContrastingTextColour(static_cast<std::int32_t>(ToColourValue(background))));
}

void SetMainForm(QWidget* form)
{
    MainForm() = form;
}

QWidget* GetMainForm()
{
    return MainForm().data();
}

void PlaceNearForm(QWidget* form, QWidget* other, int dx, int dy)
{
    if (!form || !other)
        return;
    // With no offset, the form goes 20 right and 60 down from the other.
    if (dx != 0 || dy != 0)
        form->move(other->x() + dx, other->y() + dy);
    else
        form->move(other->x() + 20, other->y() + 60);
}

void PlaceNearMainForm(QWidget* form, int dx, int dy)
{
    PlaceNearForm(form, GetMainForm(), dx, dy);
}

int GetMonitorPixelsPerInch(const QWidget* control)
{
    const QWidget* window = control ? control->window() : nullptr;
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Rounded to the nearest whole, so 143.9 gives 144. With no screen at all, the result is 96.
    return screen ? static_cast<int>(screen->logicalDotsPerInch() + 0.5) : 96;
}

void ScaleToMonitorDpi(QWidget*) {}

void ScaleFontToMonitorDpi(QWidget*) {}

QImage NewLargeImage(const QSize& size, QImage::Format format)
{
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    // Qt's own line length: whole 32-bit words.
    const auto bytesPerLine = static_cast<std::size_t>((static_cast<qint64>(size.width()) * bits + 31) / 32 * 4);
    const std::size_t bytes = bytesPerLine * static_cast<std::size_t>(std::max(size.height(), 0));
    // Images under two huge pages (4 MiB), or built when huge pages are not offered, use Qt's own
    // storage.
    if (size.isEmpty() || bytes < 2 * HugePageBytes || !Utils::HugePagesOffered())
        return QImage(size, format);
    // Whole huge pages of its own, advised before anything touches them.
    const std::size_t reserved = (bytes + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
    void* data = std::aligned_alloc(HugePageBytes, reserved);
    if (data == nullptr)
        return QImage(size, format);
    Utils::AdviseHugePages(data, reserved);
    // The image uses the block in place; the cleanup function frees it when the last image sharing
    // it goes away.
    return QImage(static_cast<uchar*>(data), size.width(), size.height(), static_cast<qsizetype>(bytesPerLine), format,
                  [](void* storage) { std::free(storage); }, data);
}

QPixmap GetLogo()
{
    // The resources are registered on the first call only.
    static const bool registered = (InitGuiResources(), true);
    (void)registered;
    return QPixmap(QStringLiteral(":/gui/logo.png"));
}

bool SaveBitmapFile(const QImage& image, const std::string& path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP")) {
        // errno is set to 0 on this path, so it passes no earlier error on to the caller.
        errno = 0;
        return false;
    }
    return Utils::WritePlainFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace Gui

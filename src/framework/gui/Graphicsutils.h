#pragma once
// Drawing, colour, placement and pixel-density helpers shared by the windows.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <string>

class QPainter;
class QWidget;

namespace Gui {

// Draws the text with its top-left corner at (x, y) in the painter's font, turned by the
// angle in whole degrees (positive turns counter-clockwise, as on the screen).
void DrawRotatedText(QPainter& painter, int x, int y, const QString& text, int angle);
void DrawRotatedText(QPainter& painter, int x, int y, const std::string& text, int angle);

// Colours as stored in the system's files: 0x00BBGGRR, one byte per channel.
std::uint32_t ToColourValue(const QColor& colour);
QColor FromColourValue(std::uint32_t value);

// The colour the fraction of the way from the first to the second; black counts as 1.
std::uint32_t InterpolateColour(std::uint32_t colour1, std::uint32_t colour2, float fraction);
QColor InterpolateColour(const QColor& colour1, const QColor& colour2, float fraction);
// Black (0) on light backgrounds, white (0xFFFFFF) on dark ones, judged on the stored value.
std::uint32_t ContrastingTextColour(std::int32_t background);
QColor ContrastingTextColour(const QColor& background);

// The form that PlaceNearMainForm places against; the main window registers itself.
void SetMainForm(QWidget* form);
QWidget* GetMainForm();

// Moves the form by (dx, dy) from the other form's corner, by (20, 60) when both are 0.
void PlaceNearForm(QWidget* form, QWidget* other, int dx, int dy);
void PlaceNearMainForm(QWidget* form, int dx, int dy);

// Qt lays out in device-independent pixels, so the logical density is what a window
// sees and the scalers leave controls as they are.
int GetMonitorPixelsPerInch(const QWidget* control);
void ScaleToMonitorDpi(QWidget* control);
void ScaleFontToMonitorDpi(QWidget* control);

// An image of the size and format, not yet drawn on, whose storage the system may give in
// huge pages when it is large: its first drawing then costs a handful of page faults instead
// of one per 4 KiB (a map's picture of 12 MB held the window thread up to 170 ms on a loaded
// virtual machine). Otherwise the same as QImage(size, format).
QImage NewLargeImage(const QSize& size, QImage::Format format);

// Saves the image as a bitmap file through the plain-file writer, so a pipe at the name
// is refused instead of holding the window; false with errno when it is not written.
bool SaveBitmapFile(const QImage& image, const std::string& path);

// The program's logo, from the library's resources.
QPixmap GetLogo();

}  // namespace Gui

#pragma once
// A drawing surface with the conventions the plot and map drawing code is written for:
// colours 0x00BBGGRR, a pen position, lines that leave out their end pixel, rectangles and
// clip rectangles whose right and bottom edges are exclusive, text placed by its top-left
// corner, copy or XOR pen mode, and no antialiasing. It draws through one QPainter on a
// QImage (owned here) or on a printer or other device (the caller's painter).
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Gui {

enum class PenStyle { Solid, Dot, Dash, Clear };
enum class PenMode { Copy, Xor };
enum class BrushStyle { Solid, Clear };

inline constexpr std::uint32_t clBlack = 0x000000;
inline constexpr std::uint32_t clMaroon = 0x000080;
inline constexpr std::uint32_t clGreen = 0x008000;
inline constexpr std::uint32_t clTeal = 0x808000;
inline constexpr std::uint32_t clGray = 0x808080;
inline constexpr std::uint32_t clRed = 0x0000FF;
inline constexpr std::uint32_t clLime = 0x00FF00;
inline constexpr std::uint32_t clYellow = 0x00FFFF;
inline constexpr std::uint32_t clBlue = 0xFF0000;
inline constexpr std::uint32_t clFuchsia = 0xFF00FF;
inline constexpr std::uint32_t clAqua = 0xFFFF00;
inline constexpr std::uint32_t clWhite = 0xFFFFFF;
inline constexpr std::uint32_t clBtnFace = 0xF0F0F0;
// What Pixel answers outside the surface.
inline constexpr std::uint32_t InvalidColour = 0xFFFFFFFF;

QColor CanvasColour(std::uint32_t colour);
std::uint32_t CanvasColourValue(const QColor& colour);

class Canvas {
public:
    // Draws on the image for the canvas's life; the image must outlive it.
    explicit Canvas(QImage& image);
    // Draws through the caller's active painter (a printer's); Pixel answers invalid.
    explicit Canvas(QPainter& painter);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    QPainter& Painter() { return *painter_; }
    QImage* Image() const { return image_; }
    int Width() const;
    int Height() const;

    // Pen.
    void SetPenColour(std::uint32_t colour) { penColour_ = colour; }
    std::uint32_t PenColour() const { return penColour_; }
    void SetPenWidth(int width) { penWidth_ = width; }
    void SetPenStyle(PenStyle style) { penStyle_ = style; }
    void SetPenMode(PenMode mode) { penMode_ = mode; }

    // Brush.
    void SetBrushColour(std::uint32_t colour) { brushColour_ = colour; }
    std::uint32_t BrushColour() const { return brushColour_; }
    void SetBrushStyle(BrushStyle style) { brushStyle_ = style; }

    // Font; the height is in pixels.
    void SetFontName(const std::string& name);
    void SetFontHeight(int pixels);
    int FontHeight() const { return font_.pixelSize(); }
    void SetFontColour(std::uint32_t colour) { fontColour_ = colour; }
    std::uint32_t FontColour() const { return fontColour_; }
    const QFont& Font() const { return font_; }
    // Pixels per inch of the surface the font is drawn on.
    int FontPixelsPerInch() const;

    // Lines: LineTo leaves out the end pixel and moves the pen there.
    void MoveTo(int x, int y) { penPos_ = QPoint(x, y); }
    void LineTo(int x, int y);
    QPoint PenPos() const { return penPos_; }
    // Through every point, leaving out the last pixel; the pen ends at the last point.
    void Polyline(const std::vector<QPoint>& points);

    // Outline in the pen and inside in the brush, covering x1..x2-1 and y1..y2-1 (corners
    // in any order).
    void Rectangle(int x1, int y1, int x2, int y2);
    // The brush over x1..x2-1 and y1..y2-1.
    void FillRect(int x1, int y1, int x2, int y2);
    void SetClipRect(int x1, int y1, int x2, int y2);
    void ClearClip();

    // Text with its top-left corner at (x, y); a solid brush fills behind it.
    void TextOut(int x, int y, const std::string& text);
    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const;

    // The pixel's colour, InvalidColour outside the image (or without one).
    std::uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, std::uint32_t colour);

private:
    void ApplyPen(bool forText = false);
    void ApplyMode();
    QPen MakePen() const;

    QImage* image_ = nullptr;
    std::unique_ptr<QPainter> ownedPainter_;
    QPainter* painter_ = nullptr;

    std::uint32_t penColour_ = clBlack;
    int penWidth_ = 1;
    PenStyle penStyle_ = PenStyle::Solid;
    PenMode penMode_ = PenMode::Copy;
    std::uint32_t brushColour_ = clWhite;
    BrushStyle brushStyle_ = BrushStyle::Solid;
    QFont font_;
    std::uint32_t fontColour_ = clBlack;
    QPoint penPos_;
};

}  // namespace Gui

/*
 * Checks Gui::Canvas drawing on a QImage: lines and rectangles leave out their right and bottom
 * edges, clipping works, drawing with the pen in XOR mode twice undoes itself, and pixels, text
 * and resolution read back. Each test draws through a canvas and reads pixels as canvas colour
 * values so they compare directly with the cl constants.
 */
#include "framework/gui/Canvas.h"

#include <gtest/gtest.h>

namespace {

// RGB32 has no alpha, so every pixel compares by colour alone.
QImage WhiteImage(int w = 40, int h = 30)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Converts a pixel to the canvas's colour encoding for comparison with constants such as clRed.
std::uint32_t At(const QImage& image, int x, int y)
{
    return Gui::CanvasColourValue(QColor(image.pixel(x, y)));
}

TEST(Canvas, LinesLeaveOutTheirEndPixel)
{
    QImage image = WhiteImage();
    {
        // The image's pixels are read only after this block ends and the canvas is destroyed.
        Gui::Canvas c(image);
        c.SetPenColour(Gui::clRed);
        // The line from (2,5) to (10,5) covers x 2 to 9, and the pen ends at the endpoint. The
        // diagonal from (0,20) to (6,26) reaches (5,25) but not (6,26).
        c.MoveTo(2, 5);
        c.LineTo(10, 5);
        EXPECT_EQ(c.PenPos(), QPoint(10, 5));
        c.MoveTo(20, 2);
        c.LineTo(20, 12);
        c.MoveTo(0, 20);
        c.LineTo(6, 26);
        // Each polyline segment leaves out its end, but the next segment starts there, so only the
        // final point (35,8) stays white.
        c.Polyline({QPoint(30, 2), QPoint(35, 2), QPoint(35, 8)});
        EXPECT_EQ(c.PenPos(), QPoint(35, 8));
    }
    EXPECT_EQ(At(image, 2, 5), Gui::clRed);
    EXPECT_EQ(At(image, 9, 5), Gui::clRed);
    EXPECT_EQ(At(image, 10, 5), Gui::clWhite);
    EXPECT_EQ(At(image, 1, 5), Gui::clWhite);
    EXPECT_EQ(At(image, 20, 11), Gui::clRed);
    EXPECT_EQ(At(image, 20, 12), Gui::clWhite);
    EXPECT_EQ(At(image, 5, 25), Gui::clRed);
    EXPECT_EQ(At(image, 6, 26), Gui::clWhite);
    EXPECT_EQ(At(image, 35, 2), Gui::clRed);  // the corner is drawn
    EXPECT_EQ(At(image, 35, 7), Gui::clRed);
    EXPECT_EQ(At(image, 35, 8), Gui::clWhite);
}

TEST(Canvas, RectanglesAndClipAreRightAndBottomExclusive)
{
    QImage image = WhiteImage();
    {
        Gui::Canvas c(image);
        c.SetPenColour(Gui::clBlack);
        c.SetBrushColour(Gui::clLime);
        // The black outline covers 2 to 7 by 2 to 5 and the lime brush fills the inside; (8,5) and
        // (7,6) stay white.
        c.Rectangle(2, 2, 8, 6);  // outline 2..7 x 2..5
        c.SetBrushColour(Gui::clBlue);
        c.FillRect(10, 2, 14, 5);
        // The clip covers x 20 to 24 and y 0 to 9, so the wide fill lands only there: 19 and 25
        // stay white, and so does row 10.
        c.SetClipRect(20, 0, 25, 10);
        c.FillRect(15, 0, 40, 30);
        c.ClearClip();
    }
    EXPECT_EQ(At(image, 2, 2), Gui::clBlack);
    EXPECT_EQ(At(image, 7, 5), Gui::clBlack);
    EXPECT_EQ(At(image, 8, 5), Gui::clWhite);
    EXPECT_EQ(At(image, 7, 6), Gui::clWhite);
    EXPECT_EQ(At(image, 4, 4), Gui::clLime);
    EXPECT_EQ(At(image, 13, 4), Gui::clBlue);
    EXPECT_EQ(At(image, 14, 4), Gui::clWhite);
    EXPECT_EQ(At(image, 13, 5), Gui::clWhite);
    EXPECT_EQ(At(image, 19, 5), Gui::clWhite);
    EXPECT_EQ(At(image, 20, 9), Gui::clBlue);
    EXPECT_EQ(At(image, 24, 9), Gui::clBlue);
    EXPECT_EQ(At(image, 25, 9), Gui::clWhite);
    EXPECT_EQ(At(image, 22, 10), Gui::clWhite);
}

TEST(Canvas, XorTwiceRestoresTheImage)
{
    QImage image = WhiteImage();
    {
        Gui::Canvas c(image);
        // Teal and text give mixed colours under the XOR lines, so restoring is checked on more
        // than white.
        c.SetBrushColour(Gui::clTeal);
        c.FillRect(0, 0, 20, 30);
        c.SetFontHeight(13);
        c.TextOut(2, 2, "Xy");
    }
    const QImage before = image.copy();
    {
        Gui::Canvas c(image);
        c.SetPenColour(Gui::clGray);
        c.SetPenMode(Gui::PenMode::Xor);
        // Both passes draw the same lines; each pixel is XORed an even number of times, the
        // crossing included, so the image returns exactly.
        for (int pass = 0; pass < 2; ++pass) {
            c.MoveTo(15, 28);
            c.LineTo(15, 1);
            c.MoveTo(1, 12);
            c.LineTo(39, 12);
            if (pass == 0) {
                // The first pass must visibly change a pixel, or the restore check would prove
                // nothing.
                EXPECT_NE(c.Pixel(15, 20), Gui::CanvasColourValue(before.pixelColor(15, 20)));
            }
        }
        // A later copy-mode call draws plainly.
        c.SetPenMode(Gui::PenMode::Copy);
    }
    EXPECT_EQ(image, before);
}

TEST(Canvas, ColoursPixelsTextAndDensity)
{
    QImage image = WhiteImage(200, 40);
    // 11811 dots per metre is about 300 per inch, the value FontPixelsPerInch reports.
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    Gui::Canvas c(image);
    c.SetPixel(3, 4, Gui::clRed);
    // Red is read back in the low byte, so the value's byte order differs from QImage's own.
    EXPECT_EQ(c.Pixel(3, 4), 0x0000FFu);
    EXPECT_EQ(QColor(image.pixel(3, 4)), QColor(Qt::red));
    // Reads outside 0 to 199 by 0 to 39 return InvalidColour instead of a pixel.
    EXPECT_EQ(c.Pixel(-1, 0), Gui::InvalidColour);
    EXPECT_EQ(c.Pixel(200, 0), Gui::InvalidColour);
    EXPECT_EQ(c.Pixel(0, 40), Gui::InvalidColour);
    EXPECT_EQ(c.FontPixelsPerInch(), 300);

    c.SetFontName("Arial");
    c.SetFontHeight(13);
    c.SetFontColour(Gui::clBlack);
    // A clear brush leaves the text background unpainted, which the white column 49 below relies
    // on.
    c.SetBrushStyle(Gui::BrushStyle::Clear);
    const int w = c.TextWidth("Label");
    const int h = c.TextHeight("X");
    EXPECT_GT(w, 10);
    EXPECT_GE(h, 13);
    c.TextOut(50, 10, "Label");
    // Counts black pixels inside the box whose size TextWidth and TextHeight report, placed at the
    // text's origin.
    int dark = 0;
    for (int y = 10; y < 10 + h; ++y)
        for (int x = 50; x < 50 + w; ++x)
            dark += c.Pixel(x, y) == Gui::clBlack;
    EXPECT_GT(dark, 10);
    for (int y = 0; y < 40; ++y)
        EXPECT_EQ(c.Pixel(49, y), Gui::clWhite);
}

}  // namespace

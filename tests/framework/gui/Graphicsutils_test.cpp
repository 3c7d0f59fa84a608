#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include "framework/gui/Graphicsutils.h"
#include "support/Screenshots.h"

using namespace Gui;

TEST(Colours, InterpolateColourEdgeCases)
{
    struct Case {
        std::uint32_t a, b;
        float fraction;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {0x000000, 0xFFFFFF, 0.5f, 0x808080},  // black taken as 1: its low channel rounds to 0x80 too
        {0x000000, 0xFFFFFF, 0.0f, 0x000001},  // the end colours, black as 1
        {0x000000, 0xFFFFFF, 1.0f, 0xFFFFFF},
        {0xFFFFFF, 0x000000, 1.0f, 0x000001},
        {0x123456, 0xABCDEF, -0.5f, 0x123456},
        {0x123456, 0xABCDEF, 1.5f, 0xABCDEF},
        {0x0000FF, 0xFF0000, 0.25f, 0x4000BF},  // each channel in its own place
        {0x102030, 0x102030, 0.7f, 0x102030},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InterpolateColour(c.a, c.b, c.fraction), c.expected) << std::hex << c.a << " " << c.b << " " << c.fraction;
    // The QColor form works on the stored value: red is 0x0000FF there.
    EXPECT_EQ(InterpolateColour(QColor(Qt::red), QColor(Qt::blue), 0.25f), QColor(0xBF, 0x00, 0x40));
}

TEST(Colours, ContrastingTextColour)
{
    const std::pair<std::int32_t, std::uint32_t> cases[] = {
        {0x7FFFFE, 0xFFFFFF}, {0x7FFFFF, 0x000000}, {0xFFFFFF, 0x000000}, {0x000000, 0xFFFFFF},
        {static_cast<std::int32_t>(0x80000005), 0xFFFFFF},  // system colours are negative
    };
    for (const auto& [background, text] : cases)
        EXPECT_EQ(ContrastingTextColour(background), text) << std::hex << background;
    EXPECT_EQ(ContrastingTextColour(QColor(Qt::white)), QColor(Qt::black));
    EXPECT_EQ(ContrastingTextColour(QColor(Qt::darkBlue)), QColor(Qt::black));  // judged on the stored value
    EXPECT_EQ(ContrastingTextColour(QColor(Qt::yellow)), QColor(Qt::white));
}

TEST(RotatedText, NinetyDegreesRunsUpFromTheStartPoint)
{
    QImage image(120, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        DrawRotatedText(painter, 40, 180, std::string("Elevation"), 90);
        painter.setPen(Qt::red);
        painter.drawEllipse(QPoint(40, 180), 2, 2);
    }
    int inkAbove = 0, inkBelow = 0, inkLeft = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) < 100 && qGreen(p) < 100) {  // black ink, not the red marker
                if (y < 176)
                    ++inkAbove;
                if (y > 184)
                    ++inkBelow;
                if (x < 36)
                    ++inkLeft;
            }
        }
    EXPECT_GT(inkAbove, 50);
    EXPECT_EQ(inkBelow, 0);
    EXPECT_EQ(inkLeft, 0);  // the text's top faces left, so its body lies right of x
    EXPECT_TRUE(TestSupport::SaveScreenshot(image, "rotated_text_90.png"));
}

TEST(Placement, PlaceNearFormOffsets)
{
    QWidget other, form;
    other.move(100, 50);
    PlaceNearForm(&form, &other, 0, 0);
    EXPECT_EQ(form.pos(), QPoint(120, 110));
    PlaceNearForm(&form, &other, 5, 0);
    EXPECT_EQ(form.pos(), QPoint(105, 50));
    PlaceNearForm(&form, nullptr, 5, 5);  // nothing happens
    EXPECT_EQ(form.pos(), QPoint(105, 50));
    SetMainForm(&other);
    PlaceNearMainForm(&form, 0, 0);
    EXPECT_EQ(form.pos(), QPoint(120, 110));
    SetMainForm(nullptr);
    EXPECT_GT(GetMonitorPixelsPerInch(&form), 0);
    EXPECT_EQ(GetLogo().size(), QSize(64, 64));
}

// Small and large, lines of whole words or padded: each image is drawn on and read back
// like one Qt made, a copy keeps the storage it shares, and a copy changed leaves it as it was.
TEST(LargeImages, DrawnAndCopiedAsQtsOwn)
{
    struct Case {
        QSize size;
        QImage::Format format;
    };
    const Case cases[] = {
        {{40, 30}, QImage::Format_RGB32},
        {{2814, 1071}, QImage::Format_RGB32},      // a map's picture
        {{4001, 1201}, QImage::Format_RGB888},     // 3 bytes a pixel: lines padded
        {{4001, 1201}, QImage::Format_Grayscale8}, // 1 byte a pixel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()));
        QImage image = NewLargeImage(c.size, c.format);
        const QImage plain(c.size, c.format);
        ASSERT_EQ(image.size(), c.size);
        EXPECT_EQ(image.format(), c.format);
        EXPECT_EQ(image.bytesPerLine(), plain.bytesPerLine());
        {
            QPainter painter(&image);
            painter.fillRect(image.rect(), Qt::white);
            painter.fillRect(QRect(c.size.width() - 8, c.size.height() - 3, 8, 3), Qt::black);
        }
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(c.size.width() - 9, c.size.height() - 1), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(c.size.width() - 1, c.size.height() - 1), QColor(Qt::black));
        QImage copy = image;
        image = QImage();  // the storage stays with the copy that shares it
        EXPECT_EQ(copy.pixelColor(c.size.width() - 1, c.size.height() - 1), QColor(Qt::black));
        QImage changed = copy;
        changed.fill(Qt::black);
        EXPECT_EQ(copy.pixelColor(0, 0), QColor(Qt::white));
        EXPECT_EQ(changed.pixelColor(0, 0), QColor(Qt::black));
    }
}

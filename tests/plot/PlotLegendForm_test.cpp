/*
 * Tests the overlay key in two layers. The first is the pure function PlotLegend::ComputeLayout,
 * checked for row colours, labels and pixel size using a measurer that makes every character 10
 * pixels wide. The second is the TPlotLegend window, which shows that layout as a swatch and a
 * label per row. One window is refilled several times to check that it resizes and hides unused
 * rows. A heap window is closed to check that Closed fires once and the widget is gone once
 * deferred deletions are processed.
 */
#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

#include "plot/PlotLegendForm.h"
#include "Plotwindowtestutils.h"

namespace {

// Packs red into the low byte, green into the next and blue into the third, the order the expected
// colours are written in: qRgb(255, 0, 0) gives 0x0000FF.
std::uint32_t Bgr(QRgb rgb) { return static_cast<std::uint32_t>(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16)); }

// Ten pixels per byte makes every width predictable: "Easting" measures 70 and "Northing" 80.
int FixedWidth(const std::string& text) { return static_cast<int>(text.size()) * 10; }

// The fourth name has 28 characters, 280 pixels under FixedWidth, so it is the one that widens the
// key.
const std::vector<std::string> Names = {"Easting", "Northing", "Depth", "A rather long plot name here"};

}  // namespace

TEST(PlotLegendLayout, RowsColoursAndSizes)
{
    struct Case {
        std::vector<std::int32_t> overlays;
        std::vector<std::uint32_t> colours;
        int width;
        int height;
    };
    // Each row adds 25 to a 70-pixel base, so one row is 70, two are 95 and four are 145. The
    // width is the widest label plus 60: Easting alone gives 130, Northing gives 140, and the long
    // name gives 340. With three overlays the overlay colours run from red through two blends to
    // lime.
    const Case cases[] = {
        {{}, {0x123456}, 130, 70},                                    // plot alone: its own colour
        {{1, 2, 0}, {0x0000FF, 0x0055AA, 0x00AA55, 0x00FF00}, 140, 145},  // red, 1/3, 2/3, lime
        {{3}, {0x0000FF, 0x00FF00}, 280 + 60, 95},                    // wide label widens the key
    };
    for (const Case& c : cases) {
        // Plot index 0 always puts "Easting" on the first row, with the plot's own colour 0x123456
        // when it has no overlays.
        const PlotLegend::Layout layout = PlotLegend::ComputeLayout(0, c.overlays, Names, 0x123456, FixedWidth);
        ASSERT_EQ(layout.Rows.size(), c.colours.size());
        for (std::size_t i = 0; i < c.colours.size(); ++i)
            EXPECT_EQ(layout.Rows[i].Colour, c.colours[i]) << "row " << i;
        EXPECT_EQ(layout.Rows[0].Label, "Easting");
        EXPECT_EQ(layout.Width, c.width);
        EXPECT_EQ(layout.Height, c.height);
    }
    // Short labels: at least 110 wide.
    EXPECT_EQ(PlotLegend::ComputeLayout(0, {}, Names, 0, [](const std::string&) { return 5; }).Width, 110);
    // Indices outside the names give empty labels, not a read past the list.
    const auto odd = PlotLegend::ComputeLayout(9, {-1}, Names, 0, FixedWidth);
    // Index 9 and overlay -1 both fall outside the four names, so both rows get an empty label.
    EXPECT_EQ(odd.Rows[0].Label, "");
    EXPECT_EQ(odd.Rows[1].Label, "");
}

TEST(PlotLegendLayout, AtMostFiftyOverlayRows)
{
    // Sixty overlays are capped at fifty rows plus the plot's own row: 51 rows, 50 * 25 + 70 =
    // 1320 high, the last one lime.
    const std::vector<std::int32_t> overlays(60, 1);
    const auto layout = PlotLegend::ComputeLayout(0, overlays, Names, 0, FixedWidth);
    EXPECT_EQ(layout.Rows.size(), 51u);
    EXPECT_EQ(layout.Height, 50 * 25 + 70);
    EXPECT_EQ(layout.Rows[50].Colour, PlotLegend::clLime);
}

TEST(PlotLegendWindow, SwatchesShowTheLineColours)
{
    TPlotLegend legend(nullptr);
    // Keeps the stack object from deleting itself if it is closed, so the destructor runs only
    // once.
    legend.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(legend.windowTitle(), "Overlay Key");
    EXPECT_TRUE(legend.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE((legend.windowFlags() & Qt::Tool) == Qt::Tool);

    // Plot 0 with overlays 1, 2 and 3 gives four rows, so the window should be 145 high.
    legend.ShowSeries(0, {1, 2, 3}, Names, 0x808080);
    legend.show();
    EXPECT_EQ(legend.height(), 145);
    EXPECT_GE(legend.width(), 110);
    const QImage image = legend.grab().toImage();
    const std::uint32_t expected[] = {0x0000FF, 0x0055AA, 0x00AA55, 0x00FF00};
    for (int row = 0; row < 4; ++row) {
        // (16, row * 25 + 16) lies inside the swatch of that row, so the pixel read there is the
        // swatch's fill colour.
        EXPECT_EQ(Bgr(image.pixel(16, row * 25 + 16)), expected[row]) << "row " << row;
        EXPECT_EQ(legend.Labels[row]->text().toStdString(), Names[static_cast<std::size_t>(row)]);
    }
    PlotWindowTest::SaveScreenshot(legend, "plot-legend.png");

    // Refilled with fewer rows: the rest are hidden; the plot alone shows the given colour.
    legend.ShowSeries(1, {}, Names, 0x808080);
    // Only the plot's own row is left, so the height falls back to the 70-pixel base.
    EXPECT_EQ(legend.height(), 70);
    EXPECT_TRUE(legend.Swatches[0]->isVisible());
    for (int row = 1; row <= 3; ++row) {
        EXPECT_FALSE(legend.Swatches[row]->isVisible());
        EXPECT_FALSE(legend.Labels[row]->isVisible());
    }
    // With no overlays the single swatch takes the colour passed in, 0x808080, not red.
    EXPECT_EQ(Bgr(legend.grab().toImage().pixel(16, 16)), 0x808080u);
    EXPECT_EQ(legend.Labels[0]->text(), "Northing");

    // A refill with sixty overlays must show exactly 51 swatches, so the swatch list grows past
    // the four used before and stops at the cap.
    legend.ShowSeries(0, std::vector<std::int32_t>(60, 2), Names, 0);
    int shown = 0;
    for (auto* swatch : legend.Swatches)
        shown += swatch->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 51);
}

// The legend is on the heap and left to delete itself on close; the QPointer turns null only when
// the object is really destroyed.
TEST(PlotLegendWindow, ClosingSignalsAndFreesTheKey)
{
    auto* legend = new TPlotLegend(nullptr);
    QPointer<TPlotLegend> alive(legend);
    int closed = 0;
    QObject::connect(legend, &TPlotLegend::Closed, [&] { ++closed; });
    legend->ShowSeries(0, {}, Names, 0);
    legend->show();
    legend->close();
    // Deletion on close is posted, not immediate, so the deferred-delete events are flushed before
    // alive is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(alive.isNull());
}

/*
 * Drives a built TMultiplot window through its Qt widgets and checks its paging, drawing and
 * layout against pixels and sizes. Each test writes settings into a temporary directory, builds
 * the window from a generated plot set, shows it and pumps events before reading Plots, PlotWidth,
 * the ordinate panel and the navigation buttons. The helpers only read the window's public state:
 * ShownPlots lists which slots of Plots hold a widget, HasActiveFrame samples the top rows of a
 * plot's picture, and SettleResize pumps events until the window's Clock timer stops. Screenshots
 * are saved as PNG files under TESSOR_SCREENSHOT_DIR.
 */
#include <QImage>
#include <QPointer>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <gtest/gtest.h>

#include "Multiplotfixture.h"
#include "multiplot/MultiplotForm.h"
#include "plot/Singleplot.h"
#include "plot/Singleplotrules.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

using MultiplotTest::MakePlotSet;
using MultiplotTest::WriteSettings;

namespace {

// Unpacks a colour stored with red in the low byte, green in the next and blue in the third, so
// 0x0000FF gives qRgb(255, 0, 0) and stored colours compare directly with QImage pixels.
QRgb Rgb(std::uint32_t bgr) { return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

void SaveScreenshot(QWidget& widget, const std::string& name)
{
    // The directory must exist first, since QImage::save does not create folders and would just
    // return false.
    std::filesystem::create_directories(TESSOR_SCREENSHOT_DIR);
    widget.grab().save(QString::fromStdString(std::string(TESSOR_SCREENSHOT_DIR) + "/" + name));
}

// Whether the plot's picture has the active frame: white outside, grey inside on black.
bool HasActiveFrame(const SinglePlot& plot)
{
    const QImage& image = plot.Picture();
    // Only the middle column of the top two rows is sampled, so a frame drawn on other edges alone
    // would not count.
    return image.pixel(image.width() / 2, 0) == qRgb(255, 255, 255) &&
           image.pixel(image.width() / 2, 1) == qRgb(128, 128, 128);
}

std::vector<std::int32_t> ShownPlots(const TMultiplot& window)
{
    std::vector<std::int32_t> shown;
    // A null slot means that plot has no widget on the current page; indices come out ascending,
    // e.g. {2, 3, 4} after paging down from 0..2 of five.
    for (std::int32_t p = 0; p < window.Model.PlotCount; ++p)
        if (window.Plots[static_cast<std::size_t>(p)] != nullptr)
            shown.push_back(p);
    return shown;
}

// Lets the window's rebuild after a size change run.
void SettleResize(TMultiplot& window)
{
    QElapsedTimer clock;
    clock.start();
    do
        QCoreApplication::processEvents();
    while (window.Clock->isActive() && clock.elapsed() < 2000);
}

// Every Y label of a shown plot lies wholly on its ordinate image, four pixels clear of the
// window's edge and six clear of the plot beside it.
void ExpectLabelsFit(const SinglePlot& plot)
{
    const QImage& ordinate = plot.OrdinateImage();
    Gui::Canvas* canvas = plot.OrdinateCanvas();
    ASSERT_NE(canvas, nullptr);
    // The Y labels are computed with the same arguments as in the wide-label test, so the widths
    // measured there and here come from the same label texts.
    const PlotLayout::AxisLayout axes = PlotLayout::LayoutLineAxes(plot.Model(), false, 96, true);
    ASSERT_FALSE(axes.Y.empty());
    for (const auto& d : axes.Y)
        EXPECT_LE(canvas->TextWidth(d.Text) + 10, ordinate.width()) << d.Text;
    bool text = false;
    for (int y = 0; y < ordinate.height(); ++y)
        for (int x = 0; x < ordinate.width(); ++x) {
            // Any pixel not in the button-face colour counts as label ink.
            if (ordinate.pixel(x, y) == Rgb(Gui::clBtnFace))
                continue;
            text = true;
            ASSERT_GE(x, 4) << "text at the left edge, row " << y;
            ASSERT_LT(x, ordinate.width() - 6) << "text against the plot, row " << y;
        }
    // At least one ink pixel must exist, so a blank ordinate image cannot pass the edge checks.
    EXPECT_TRUE(text);
}

}  // namespace

TEST(MultiplotPage, ThreePerScreenOfFivePlots)
{
    TestSupport::TempDir dir;
    WriteSettings(dir, "NumVizPlots=3\r\nListShowing=0\r\n");
    TMultiplot window(nullptr);
    // The window lives on the stack, so deletion on close would free it a second time.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(window.Build(MakePlotSet(dir)));
    window.resize(1065, 560);
    window.show();
    QCoreApplication::processEvents();

    // The default set has five plots, and only the first three get widgets.
    EXPECT_EQ(ShownPlots(window), (std::vector<std::int32_t>{0, 1, 2}));
    const SinglePlot& first = *window.Plots[0];
    EXPECT_EQ(first.width(), window.PlotWidth);
    EXPECT_EQ(first.height(), window.PlotHeight);
    // Each plot is five pixels narrower than the box that holds it.
    EXPECT_EQ(window.PlotWidth, window.PlotBox->width() - 5);
    EXPECT_TRUE(HasActiveFrame(first));
    // Only the current plot, 0 at the start, carries the frame.
    EXPECT_FALSE(HasActiveFrame(*window.Plots[1]));
    // Up is off on the first plot, while Page Down is on because plots remain below the page.
    EXPECT_FALSE(window.findChild<QToolButton*>("UpBtn")->isEnabled());
    EXPECT_TRUE(window.findChild<QToolButton*>("PageDownBtn")->isEnabled());

    // Sample 10 of series 1 of plot 0 is drawn in the series colour; a corner of the plot
    // area far from the line is background.
    const SinglePlotModel& model = first.Model();
    // The sample's pixel comes from the plot's own model, so the test need not know the axis
    // scaling.
    const PixelPoint sample = model.DataToPixel(model.Current.X[10], model.Current.Y[0][10]);
    const QImage& image = first.Picture();
    EXPECT_EQ(image.pixel(sample.X, sample.Y), Rgb(window.Model.Colours[0]));
    EXPECT_EQ(image.pixel(window.LeftMargin + 2, window.TopMargin + 2), Rgb(window.Model.Colours[BackgroundColour]));
    SaveScreenshot(window, "multiplot-page.png");

    // Page Down from 0..2 goes to the last plot, 4, and rebuilds the page to end there, at 2..4.
    window.findChild<QToolButton*>("PageDownBtn")->click();
    EXPECT_EQ(ShownPlots(window), (std::vector<std::int32_t>{2, 3, 4}));
    EXPECT_EQ(window.Model.CurrentPlot, 4);
    EXPECT_TRUE(HasActiveFrame(*window.Plots[4]));
    EXPECT_FALSE(HasActiveFrame(*window.Plots[2]));
    EXPECT_FALSE(window.findChild<QToolButton*>("PageDownBtn")->isEnabled());
    window.findChild<QToolButton*>("UpBtn")->click();  // on the page: only the frame moves
    EXPECT_EQ(ShownPlots(window), (std::vector<std::int32_t>{2, 3, 4}));
    EXPECT_TRUE(HasActiveFrame(*window.Plots[3]));
    EXPECT_FALSE(HasActiveFrame(*window.Plots[4]));
    SaveScreenshot(window, "multiplot-page-down.png");

    // A target outside the plots changes nothing.
    window.Pages.GoToPlot(7);
    window.Pages.GoToPlot(-1);
    EXPECT_EQ(window.Model.CurrentPlot, 3);
}

TEST(MultiplotPage, PlotsWithoutSamplesBuildShowAndPage)
{
    TestSupport::TempDir dir;
    WriteSettings(dir, "NumVizPlots=2\r\nListShowing=0\r\n");
    multiplot_parms_struct record = MakePlotSet(dir, 3, 1, 0);
    // With MaxPointCount zeroed no plot has samples, yet Build, showing and paging must still
    // work.
    record.MaxPointCount = 0;
    TMultiplot window(nullptr);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(window.Build(record));
    window.show();
    EXPECT_EQ(ShownPlots(window), (std::vector<std::int32_t>{0, 1}));
    // With two per page of three plots, Page Down goes to plot 2 and the page becomes 1..2.
    window.findChild<QToolButton*>("PageDownBtn")->click();
    EXPECT_EQ(ShownPlots(window), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(window.Model.Arrays->XStarts, (std::vector<double>{0, 0, 0}));
}

TEST(MultiplotPage, PageChangesFreeTheOldPlots)
{
    TestSupport::TempDir dir;
    WriteSettings(dir, "NumVizPlots=2\r\nListShowing=0\r\n");
    TMultiplot window(nullptr);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(window.Build(MakePlotSet(dir)));
    window.show();
    // The QPointer turns null once the widget is destroyed, which shows when the old plot is
    // really freed.
    QPointer<SinglePlot> old(window.Plots[0]);
    window.findChild<QToolButton*>("PageDownBtn")->click();
    EXPECT_FALSE(old.isNull());  // handed to the event loop, not deleted under a handler
    EXPECT_TRUE(old->isHidden());
    // Runs the pending deferred deletions now, which destroys the replaced plot.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    // Triggering the N101 action sets five plots per page and must check N51; with five plots all
    // of them then get widgets.
    window.findChild<QAction*>("N101")->trigger();
    EXPECT_EQ(window.Model.PlotsPerScreen, 5);
    EXPECT_TRUE(window.findChild<QAction*>("N51")->isChecked());
    EXPECT_EQ(ShownPlots(window).size(), 5u);
}

TEST(MultiplotPage, WideYLabelsWidenTheOrdinatePanel)
{
    struct Labels {
        const char* name;
        double base;  // labels like base.0, wider than the panel in any usual sans-serif font
    };
    const Labels cases[] = {{"northings", 6700000.0}, {"nine-digits", 600000000.0}};
    for (const Labels& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        WriteSettings(dir, "NumVizPlots=3\r\nListShowing=0\r\n");
        multiplot_parms_struct record = MakePlotSet(dir, 3, 1, 20);
        // Spreads plot 0's first series around the large base, so its Y labels carry many digits.
        for (double& y : record.Arrays->YValues[0][0])
            y = c.base + 20.0 * y;
        TMultiplot window(nullptr);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        ASSERT_TRUE(window.Build(record));
        window.resize(1100, 700);
        window.show();
        // The resize schedules a rebuild; widths are read only after it has run.
        SettleResize(window);

        ASSERT_EQ(ShownPlots(window), (std::vector<std::int32_t>{0, 1, 2}));
        // The panel is as wide as the widest label needs in the font this machine gives
        // (six pixels of gap before the plot and four to spare), never narrower than its own 65.
        int needed = 0;
        // The needed width is the largest over every shown plot, since all shown plots share the
        // one panel width.
        for (const std::int32_t p : ShownPlots(window)) {
            const SinglePlot& plot = *window.Plots[static_cast<std::size_t>(p)];
            ASSERT_NE(plot.OrdinateCanvas(), nullptr);
            for (const auto& d : PlotLayout::LayoutLineAxes(plot.Model(), false, 96, true).Y)
                needed = std::max(needed, plot.OrdinateCanvas()->TextWidth(d.Text) + 10);
        }
        // Guards the premise: these labels must exceed the 65-pixel default, or the width check
        // below would pass without any widening.
        EXPECT_GT(needed, 65);
        EXPECT_EQ(window.OrdinatePanel->width(), std::max(65, needed));
        for (const std::int32_t p : ShownPlots(window)) {
            const SinglePlot& plot = *window.Plots[static_cast<std::size_t>(p)];
            EXPECT_EQ(plot.OrdinateImage().width(), window.OrdinatePanel->width());
            EXPECT_EQ(plot.width(), window.PlotBox->width() - 5);
            ExpectLabelsFit(plot);
        }
        SaveScreenshot(window, std::string("multiplot-wide-labels-") + c.name + ".png");
    }

    // Narrow labels keep the panel's own width.
    TestSupport::TempDir other;
    WriteSettings(other, "NumVizPlots=3\r\nListShowing=0\r\n");
    TMultiplot narrow(nullptr);
    narrow.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(narrow.Build(MakePlotSet(other, 3, 1, 20)));
    narrow.show();
    SettleResize(narrow);
    // Default labels fit within 65 pixels, so the panel keeps that width.
    EXPECT_EQ(narrow.OrdinatePanel->width(), 65);
    ExpectLabelsFit(*narrow.Plots[0]);
}

TEST(MultiplotPage, PlotsFollowTheWindowWidth)
{
    TestSupport::TempDir dir;
    WriteSettings(dir, "NumVizPlots=2\r\nListShowing=0\r\n");
    TMultiplot window(nullptr);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(window.Build(MakePlotSet(dir, 3, 1, 20)));
    window.resize(800, 500);
    window.show();
    SettleResize(window);
    const int before = window.Plots[0]->width();
    window.resize(1100, 700);
    SettleResize(window);
    ASSERT_NE(window.Plots[0], nullptr);
    // Widening the window by 300 pixels must widen the plot by more than 250, so nearly all the
    // extra width reaches the plot.
    EXPECT_GT(window.Plots[0]->width(), before + 250);
    EXPECT_EQ(window.Plots[0]->width(), window.PlotBox->width() - 5);
    EXPECT_EQ(window.Plots[0]->width(), window.PlotWidth);
}

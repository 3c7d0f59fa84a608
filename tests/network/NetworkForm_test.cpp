#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include "framework/utils/Definitions.h"
#include "network/Mapdialogs.h"
#include "framework/gui/Winplacement.h"
#include "network/NetworkForm.h"
#include "network/Networkmapmenu.h"
#include "network/Networkfixture.h"
#include "support/Recordingmessageservice.h"
#include "support/Screenshots.h"
#include "support/Testutils.h"

using namespace NetworkTesting;

TEST_F(NetworkFormTest, DrawsLinesAndCrossesInsideThePlotArea)
{
    OneLine();
    QPointer<TNetworkPlot> map = Open();
    const QImage& picture = map->Picture();
    const Network::Geometry& g = map->Geometry();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 3 * map->ViewWidth());
    ASSERT_TRUE(map->Content().receivers[0].drawn);
    const int rx = map->Content().receivers[0].x;
    const int ry = map->Content().receivers[0].y;
    EXPECT_EQ(receivers[0].map_x, rx);
    EXPECT_EQ(receivers[0].map_y, ry);
    EXPECT_EQ(PixelAt(picture, rx, ry), Network::Lime);
    EXPECT_EQ(PixelAt(picture, rx + 2, ry), Network::Lime);
    const int sx = map->Content().sources[0].x;
    const int sy = map->Content().sources[0].y;
    EXPECT_EQ(PixelAt(picture, sx, sy), Network::White);
    EXPECT_EQ(PixelAt(picture, (rx + sx) / 2, (ry + sy) / 2), Network::Green);
    // Stored observation pixels are left alone.
    EXPECT_EQ(receivers[0].fbs[0].I, 4321);
    EXPECT_EQ(map->NumGoodObs->text(), QStringLiteral("1"));
    EXPECT_EQ(map->NumVisNodes->text(), QStringLiteral("1"));
    EXPECT_TRUE(map->StatusPanels[0]->text().startsWith(QStringLiteral("E: 1100.")));
    // Labels off: nothing drawn outside the plot area.
    int outside = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (PixelAt(picture, x, y) != Network::Black &&
                (x < g.MarginX - 2 || x > g.MarginX + g.PlotWidth + 2 || y < g.MarginY - 2 ||
                 y > g.MarginY + g.PlotHeight + 2))
                ++outside;
    EXPECT_EQ(outside, 0);
    Save(map->grab().toImage(), "networkmap.png");

    // Labels and an ellipse, for people to look at.
    receivers[0].compute.sma = 2.5;
    receivers[0].compute.smb = 1.0;
    receivers[0].compute.psi = 0.5;
    map->PlotLabelsBtn->click();
    Save(map->grab().toImage(), "networkmap_labels.png");
    map->close();
    ProcessDeletes();
}

TEST_F(NetworkFormTest, PaperColoursPreviewAndPdf)
{
    OneLine();
    QPointer<TNetworkPlot> map = Open();
    EXPECT_EQ(PixelAt(map->Picture(), 5, 5), Network::Black);

    prompts.Answer("Line 5");
    prompts.Preview();
    map->Menu().PrintPreviewClick();
    const QImage preview = map->Menu().LastPreview();
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(PixelAt(preview, preview.width() / 2, preview.height() / 2 + 3), Network::White);
    Save(preview, "networkmap_preview.png");
    EXPECT_EQ(map->Menu().PaperCaption(), "Line 5");
    // The screen is black again, and the mouse keeps the screen's pixels.
    map->Draw(false, false);
    EXPECT_EQ(PixelAt(map->Picture(), 5, 5), Network::Black);
    EXPECT_EQ(map->Colours().font, Network::White);

    // A cancelled caption still previews, with the old caption.
    prompts.Cancel();
    prompts.Preview();
    map->Menu().PrintPreviewClick();
    EXPECT_EQ(map->Menu().PaperCaption(), "Line 5");

    TestSupport::TempDir dir;
    const std::string pdf = (dir / "map.pdf").string();
    map->Menu().Printer().setOutputFormat(QPrinter::PdfFormat);
    map->Menu().Printer().setOutputFileName(QString::fromStdString(pdf));
    prompts.Answer("North block");
    prompts.Print();
    map->Menu().PrintClick();
    EXPECT_EQ(map->Menu().LastJobTitle(), std::string(MakerShortName) + "_North block");
    EXPECT_GT(std::filesystem::file_size(pdf), 500u);
    // A job that cannot begin says so; a cancelled print dialog prints nothing.
    {
        TestSupport::ScopedRecordingMessageService messages;
        map->Menu().Printer().setOutputFileName(QString::fromStdString((dir / "missing" / "map.pdf").string()));
        prompts.Answer("Again");
        prompts.Print();
        map->Menu().PrintClick();
        ASSERT_EQ(messages.Texts().size(), 1u);
        EXPECT_EQ(messages.Texts()[0], "The print job could not begin.\n\nCheck the printer and try again.");
        map->Menu().Printer().setOutputFileName(QString::fromStdString((dir / "cancelled.pdf").string()));
        prompts.Answer("Cancelled");
        prompts.runner.Expect("PrintDialog", {TestSupport::Do([](QDialog& dialog) { dialog.reject(); })});
        map->Menu().PrintClick();
        EXPECT_FALSE(std::filesystem::exists(dir / "cancelled.pdf"));
        EXPECT_EQ(messages.Texts().size(), 1u);
    }
    EXPECT_EQ(PixelAt(map->Picture(), 5, 5), Network::Black);

    // The paper layout on screen: white, and back to black when left.
    prompts.Answer("Saved");
    map->Menu().SavePreviewClick();
    EXPECT_TRUE(map->Menu().SaveItem->isEnabled());
    EXPECT_EQ(PixelAt(map->Picture(), map->Picture().width() / 2, map->Picture().height() / 2 + 3), Network::White);
    Save(map->Picture(), "networkmap_savelayout.png");
    map->Menu().SavePreviewClick();
    EXPECT_FALSE(map->Menu().SaveItem->isEnabled());
    EXPECT_EQ(PixelAt(map->Picture(), 5, 5), Network::Black);
    map->close();
    ProcessDeletes();
}

TEST(NetworkPaper, TitleBandKeepsItsCaptionsApart)
{
    struct Case {
        const char* name;
        int canvasWidth, right, makerRight, captionWidth, paperWidth;
        int caption, paper;
    };
    const Case cases[] = {
        {"wide paper: centred and right-aligned", 1000, 990, 60, 50, 100, 475, 880},
        {"no paper caption", 300, 290, 60, 50, 0, 125, 280},
        {"narrow: the caption moves left", 300, 290, 60, 50, 120, 106, 160},
        {"very narrow: the paper caption follows", 200, 190, 60, 50, 120, 64, 118},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Network::TitleBandPlaces places =
            Network::PlaceTitleBand(c.canvasWidth, c.right, c.makerRight, c.captionWidth, c.paperWidth, 4);
        EXPECT_EQ(places.caption, c.caption);
        EXPECT_EQ(places.paperCaption, c.paper);
        if (c.paperWidth > 0) {
            EXPECT_GE(places.paperCaption - (places.caption + c.captionWidth), 4) << "a space between them";
        }
        EXPECT_GE(places.caption, c.makerRight);
    }
}

TEST_F(NetworkFormTest, ToolbarCountersStayWholeAtTheNarrowestWindow)
{
    QPointer<TNetworkPlot> map = Open();
    map->resize(100, 300);
    QApplication::processEvents();
    EXPECT_GE(map->width(), map->minimumWidth());
    for (QLabel* number : {map->NumVisNodes, map->NumGoodObs, map->NumBadObs}) {
        number->setText(QStringLiteral("1234567"));
        SCOPED_TRACE(number->objectName().toStdString());
        EXPECT_GE(number->width(), number->fontMetrics().horizontalAdvance(number->text()));
        const QPoint right = number->mapTo(map.data(), QPoint(number->width(), 0));
        EXPECT_LE(right.x(), map->width());
    }
    TestSupport::SaveScreenshot(*map, "network-map-narrowest.png");
    map->close();
    ProcessDeletes();
}

// The status panels hold the read-outs of a UTM survey and of a long measure whole; a
// narrow window hides the panels that do not fit rather than cut them.
TEST_F(NetworkFormTest, StatusPanelsHoldTheirTextsWhole)
{
    QPointer<TNetworkPlot> map = Open();
    const char* const texts[6] = {"E: 654321.9", "N: 6543210.9", "dE: -12345.6", "dN: -12345.6",
                                  "Dist: 123456.7", "Bearing: 359.9"};
    for (int k = 0; k < 6; ++k) {
        QLabel* panel = map->StatusPanels[static_cast<std::size_t>(k)];
        panel->setText(QString::fromLatin1(texts[k]));
        SCOPED_TRACE(texts[k]);
        EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(panel->text()));
    }
    for (const int width : {963, 500, 200}) {
        map->resize(width, 300);
        QApplication::processEvents();
        for (QLabel* panel : map->StatusPanels)
            if (panel->isVisible())
                EXPECT_LE(panel->mapTo(map.data(), QPoint(panel->width(), 0)).x(), map->width())
                    << width << " " << panel->objectName().toStdString();
    }
    TestSupport::SaveScreenshot(*map, "network-map-status-narrow.png");
    map->close();
    ProcessDeletes();
}

TEST_F(NetworkFormTest, EmptyProjectDrawsEverywhere)
{
    QPointer<TNetworkPlot> map = Open();
    // Nothing to fit: 2 m about the origin, centred, the wider axis taking the room to spare.
    EXPECT_NEAR(map->Geometry().MinE + map->Geometry().MaxE, 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(map->Geometry().MaxN, 1.0);
    EXPECT_EQ(map->NumGoodObs->text(), QStringLiteral("0"));
    prompts.Answer("");
    map->Menu().SavePreviewClick();
    prompts.Answer("");
    prompts.Preview();
    map->Menu().PrintPreviewClick();
    TestSupport::TempDir dir;
    map->Menu().Printer().setOutputFormat(QPrinter::PdfFormat);
    map->Menu().Printer().setOutputFileName(QString::fromStdString((dir / "empty.pdf").string()));
    prompts.Answer("");
    prompts.Print();
    map->Menu().PrintClick();
    EXPECT_TRUE(std::filesystem::exists(dir / "empty.pdf"));
    EXPECT_EQ(map->Menu().LastJobTitle(), std::string(MakerShortName) + "_");
    map->close();
    ProcessDeletes();
}

TEST_F(NetworkFormTest, Placement)
{
    // Older projects and files without a placement: the design size, as far as the screen
    // allows, at the work area's top right; any placement keeps the window whole on screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize design(std::min(TNetworkPlot::DesignWidth, area.width()),
                       std::min(TNetworkPlot::DesignHeight, area.height()));
    win_parms_struct older;
    older.Left = -99;
    win_parms_struct far;
    far.Left = 100000;
    far.Top = -5000;
    far.Width = 1200;  // wider than the toolbar needs
    far.Height = 200;
    const struct Case {
        win_parms_struct stored;
        QRect expected;
    } cases[] = {
        {older, QRect(QPoint(area.right() + 1 - design.width(), area.top()), design)},
        {win_parms_struct(), QRect(QPoint(area.right() + 1 - design.width(), area.top()), design)},
        {far, QRect(area.right() + 1 - 1200, area.top(), 1200, 200)},
    };
    for (const Case& c : cases) {
        parms.Network_Wp = c.stored;
        QPointer<TNetworkPlot> map = Open();
        EXPECT_EQ(map->geometry(), c.expected) << c.stored.Left;
        EXPECT_TRUE(area.contains(map->frameGeometry())) << c.stored.Left;
        map->close();
        ProcessDeletes();
        // Closing keeps the person's place as it was saved when the map was not moved since
        // (brought inside this screen, it comes back on a screen that holds it); a map the
        // program placed and nobody moved keeps none, so the next screen places it afresh.
        EXPECT_EQ(parms.Network_Wp.Width, c.stored.Width);
        EXPECT_EQ(parms.Network_Wp.Left, c.stored.Left);
        EXPECT_EQ(parms.Network_Wp.Top, c.stored.Top);
        EXPECT_TRUE(parms.Network_Wp.Visible);
    }
    // Moved by the person, it is the person's place.
    parms.Network_Wp = older;
    QPointer<TNetworkPlot> map = Open();
    const QRect moved(200, 150, 800, 450);
    map->setGeometry(moved);
    map->close();
    ProcessDeletes();
    EXPECT_EQ(QRect(parms.Network_Wp.Left, parms.Network_Wp.Top, parms.Network_Wp.Width, parms.Network_Wp.Height),
              moved);
}

// A placement saved on a larger screen opens whole inside a smaller one.
TEST_F(NetworkFormTest, PlacementSavedOnALargerScreen)
{
    const QRect small(0, 0, 1280, 800);
    Gui::AssumeAvailableArea(small);
    parms.Network_Wp.Left = 1199;
    parms.Network_Wp.Top = -20;
    parms.Network_Wp.Width = 400;
    parms.Network_Wp.Height = 486;
    QPointer<TNetworkPlot> map = Open();
    EXPECT_TRUE(small.contains(map->frameGeometry())) << map->frameGeometry().x();
    EXPECT_EQ(map->geometry(), QRect(880, 0, 400, 486));
    map->close();
    ProcessDeletes();
    Gui::AssumeAvailableArea(std::nullopt);
}

TEST_F(NetworkFormTest, ButtonsAndCommands)
{
    OneLine();
    QPointer<TNetworkPlot> map = Open();
    for (const char* name : {"TrueScaleBtn", "PanBtn", "ZoomFixedBtn", "ZoomInBtn", "ZoomOutBtn", "ZoomExtentsBtn",
                             "SingleRxBtn", "PlotLabelsBtn", "GoodBtn", "BadBtn", "EllipseBtn",
                             "SelectObservationsBtn", "NumVisNodes", "NumGoodObs", "NumBadObs", "SMA1", "SMA2",
                             "SMA3", "Ellipse0", "Ellipse3", "ImageBase", "Image", "StatusBar", "ZoomTimer"})
        EXPECT_NE(map->findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(map->PanBtn->toolTip(), QStringLiteral("Pan or Zoom (shift)"));
    EXPECT_TRUE(map->TrueScaleBtn->isChecked());
    EXPECT_FALSE(map->Menu().SaveItem->isEnabled());

    // Four presses bring the labels back to the first place.
    const auto first = map->LabelPlacements()[0];
    for (int i = 0; i < 4; ++i) {
        map->PlotLabelsBtn->click();  // down: moves on
        if (i < 3) {
            EXPECT_NE(map->LabelPlacements()[0].dx * 10 + map->LabelPlacements()[0].dy, first.dx * 10 + first.dy);
        }
        map->PlotLabelsBtn->click();  // up: stays
    }
    EXPECT_EQ(map->LabelPlacements()[0].dx, first.dx);
    EXPECT_EQ(map->LabelPlacements()[0].dy, first.dy);

    // Good up keeps BadOnTop; good down puts good lines on top; bad down puts bad on top.
    EXPECT_TRUE(map->BadOnTop());
    map->GoodBtn->click();
    EXPECT_TRUE(map->BadOnTop());
    EXPECT_EQ(map->NumGoodObs->text(), QStringLiteral("1"));
    map->GoodBtn->click();
    EXPECT_FALSE(map->BadOnTop());
    map->BadBtn->click();
    map->BadBtn->click();
    EXPECT_TRUE(map->BadOnTop());

    // Pan, fixed zoom and selection: at most one down.
    map->PanBtn->click();
    map->ZoomFixedBtn->click();
    EXPECT_FALSE(map->PanBtn->isChecked());
    map->ZoomFixedBtn->click();
    EXPECT_FALSE(map->ZoomFixedBtn->isChecked());

    // The SMA threshold command: a typed 7.5 shows as typed and counts as 7.
    prompts.Answer("7.5");
    map->SmaLabelClick(map->SMA1);
    EXPECT_EQ(prompts.initial.back(), "5");
    EXPECT_EQ(map->SMA1->text(), QStringLiteral("<7.5<"));
    EXPECT_EQ(map->SMA1->property("Tag").toInt(), 75);
    EXPECT_EQ(parms.Sma_Size[0], 7);
    // What is no threshold, or would put the key out of order, is refused with a warning and
    // asked for again with the text as typed; the key keeps its value until one is taken.
    std::size_t before = boxes.Messages().size();
    const std::size_t shown = prompts.initial.size();
    prompts.Answer("abc");
    prompts.Answer("30");
    prompts.Answer(" 15 ");
    map->SmaLabelClick(map->SMA2);
    EXPECT_EQ(std::vector<std::string>(prompts.initial.begin() + static_cast<std::ptrdiff_t>(shown), prompts.initial.end()),
              (std::vector<std::string>{"10", "abc", "30"}));
    ASSERT_EQ(boxes.Messages().size(), before + 2);
    EXPECT_EQ(boxes.Messages()[before].kind, App::MessageKind::Warning);
    EXPECT_EQ(boxes.Texts()[before], "\"abc\" is not an SMA threshold.\n\nEnter a number of metres from 1 to 50.");
    EXPECT_EQ(boxes.Texts()[before + 1], "An SMA threshold of 30 m would put the ellipse key out of order.\n\n"
                                "The thresholds rise from left to right: enter a number above 7.5 and below 20.");
    EXPECT_EQ(map->SMA2->text(), QStringLiteral("<15<"));
    EXPECT_EQ(parms.Sma_Size[1], 15);
    before = boxes.Messages().size();
    prompts.Answer("10");
    prompts.Cancel();
    map->SmaLabelClick(map->SMA3);  // refused, then cancelled: unchanged
    EXPECT_EQ(boxes.Messages().size(), before + 1);
    EXPECT_EQ(map->SMA3->text(), QStringLiteral("<20<"));
    EXPECT_EQ(parms.Sma_Size[2], 20);
    // Stored thresholds out of order are shown, and classify, in order.
    map->SetSmaSizes({30, 10, 20});
    EXPECT_EQ(map->SMA1->text() + map->SMA2->text() + map->SMA3->text(), QStringLiteral("<10<<20<<30<"));
    map->SetSmaSizes({5, 10, 20});
    EXPECT_EQ(map->SMA2->property("Tag").toInt(), 100);

    // Label sizes: larger without end, smaller down to -1.
    for (int i = 0; i < 20; ++i)
        map->Menu().DecreaseSizeItem->trigger();
    EXPECT_EQ(map->LabelFontSize(), -1);
    map->Menu().IncreaseSizeItem->trigger();
    EXPECT_EQ(map->LabelFontSize(), -2);

    // Closing clears the main window's flag and frees the window.
    map->close();
    ProcessDeletes();
    EXPECT_TRUE(map.isNull());
    EXPECT_FALSE(exists);
    EXPECT_EQ(boxes.Messages().size(), 3u) << "the three refused thresholds only";
}

TEST_F(NetworkFormTest, ZoomExtentsNeverWritesSourceUse)
{
    OneLine();
    sources[0].use = false;
    sources.push_back(sources[0]);
    sources[1].active = false;
    sources[1].use = true;
    QPointer<TNetworkPlot> map = Open();
    EXPECT_FALSE(sources[0].use);
    EXPECT_TRUE(sources[1].use);
    EXPECT_TRUE(map->Scene().sources[0].shown);
    EXPECT_FALSE(map->Scene().sources[1].shown);
    map->ShowSourcesOf(0);
    EXPECT_TRUE(map->Scene().sources[0].shown);
    EXPECT_FALSE(sources[0].use);
    map->close();
    ProcessDeletes();
}

// Zoom Extents, both axes at one scale, centres the network in the map and fills the map
// along the direction that limits the scale, whatever the shapes of network and window.
TEST_F(NetworkFormTest, ZoomExtentsCentresTheNetworkAndFillsTheMap)
{
    struct Case {
        const char* name;
        int width, height;     // the window
        double spanE, spanN;   // the network, m
        bool fillsWidth;
    };
    const Case cases[] = {
        {"two lines north-south, wide window", 1000, 450, 250.0, 450.0, false},
        {"two lines east-west, wide window", 1000, 450, 2000.0, 400.0, true},
        {"two lines east-west, tall window", 800, 900, 1500.0, 400.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        receivers.clear();
        for (int line = 0; line < 2; ++line) {
            for (int k = 0; k < 10; ++k) {
                receiver_struct r;
                const bool alongN = c.spanN > c.spanE;
                r.compute.E = 450000.0 + (alongN ? line * c.spanE : k * c.spanE / 9);
                r.compute.N = 6700000.0 + (alongN ? k * c.spanN / 9 : line * c.spanN);
                r.compute.active = true;
                r.marked = true;
                receivers.push_back(r);
            }
        }
        parms.Network_Wp.Width = c.width;
        parms.Network_Wp.Height = c.height;
        QPointer<TNetworkPlot> map = Open();
        ASSERT_TRUE(map->TrueScaleBtn->isChecked());
        map->ZoomExtentsBtn->click();
        const Network::Geometry& g = map->Geometry();
        const Network::View view = map->CurrentView();
        int left = std::numeric_limits<int>::max(), right = std::numeric_limits<int>::min();
        int top = left, bottom = right;
        for (const auto& drawn : map->Content().receivers) {
            ASSERT_TRUE(drawn.drawn);
            left = std::min(left, drawn.x);
            right = std::max(right, drawn.x);
            top = std::min(top, drawn.y);
            bottom = std::max(bottom, drawn.y);
        }
        EXPECT_NEAR((left + right) / 2.0, view.ox + view.width / 2.0, 6.0);
        EXPECT_NEAR((top + bottom) / 2.0, view.oy + view.height / 2.0, 6.0);
        if (c.fillsWidth)
            EXPECT_NEAR(right - left, g.PlotWidth, 2.0);
        else
            EXPECT_NEAR(bottom - top, g.PlotHeight, 2.0);
        Save(map->grab().toImage(), (std::string("networkmap_extents_") + std::to_string(&c - cases) + ".png").c_str());
        map->close();
        ProcessDeletes();
    }
}

TEST_F(NetworkFormTest, ZoomExtentsTakesInTheDrawnEllipses)
{
    OneLine();
    // Upright, across and small ellipses about receivers at the west, east and north edges.
    const struct {
        double E, N, sma, smb, psi;
    } placed[] = {{1100.0, 2050.0, 12.0, 2.0, 0.0}, {1250.0, 2000.0, 18.0, 3.0, 1.2}, {950.0, 2030.0, 4.0, 1.5, 0.3}};
    receivers.clear();
    for (const auto& p : placed) {
        OneLine();
        receiver_struct& r = receivers.back();
        r.compute.E = p.E;
        r.compute.N = p.N;
        r.compute.sma = p.sma;
        r.compute.smb = p.smb;
        r.compute.psi = p.psi;
    }
    sources.resize(1);
    QPointer<TNetworkPlot> map = Open();
    const Network::Geometry& g = map->Geometry();
    const Network::View view = map->CurrentView();
    int ellipses = 0;
    for (const Network::Item& item : map->Content().items) {
        if (item.kind != Network::Item::Polyline)
            continue;
        ++ellipses;
        for (const auto& [x, y] : item.points) {
            ASSERT_GE(x, g.MarginX - 1);
            ASSERT_LE(x, g.MarginX + g.PlotWidth + 1);
            ASSERT_GE(y, g.MarginY - 1);
            ASSERT_LE(y, g.MarginY + g.PlotHeight + 1);
            ASSERT_TRUE(view.Contains(x, y)) << x << ", " << y;
        }
    }
    EXPECT_EQ(ellipses, 3);
    // The receivers still spread over the map.
    const auto& drawn = map->Content().receivers;
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_GT(drawn[1].x - drawn[2].x, g.PlotWidth / 3);
    Save(map->grab().toImage(), "networkmap_ellipses.png");
    map->close();
    ProcessDeletes();
}

// An ellipse whose direction is not a number cannot be placed: the drawing stops and the
// person reads the math error, once however often the map is drawn again (the run's
// refreshes and a preview included) until a drawing succeeds. A preview that meets it
// previews nothing and leaves the screen's geometry and colours.
TEST_F(NetworkFormTest, AMathErrorStopsTheDrawingAndIsShownOnce)
{
    OneLine();
    receiver_struct& r = receivers.front();
    r.compute.sma = 12.0;
    r.compute.smb = 2.0;
    r.compute.psi = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::string> shown = {"Math error type DOMAIN: cos; NAN, 0"};
    QPointer<TNetworkPlot> map = Open();
    EXPECT_EQ(boxes.Texts(), shown);
    map->Draw(false, false);
    map->RunRefresh(false);
    QCoreApplication::processEvents();
    const Network::Geometry screen = map->Geometry();
    prompts.Answer("Line 5");
    map->Menu().PrintPreviewClick();
    EXPECT_TRUE(map->Menu().LastPreview().isNull());
    EXPECT_TRUE(map->Geometry() == screen);
    EXPECT_EQ(map->Colours().font, Network::White);
    EXPECT_EQ(boxes.Texts(), shown);

    r.compute.psi = 0.3;
    map->Draw(false, false);
    int ellipses = 0;
    for (const Network::Item& item : map->Content().items)
        ellipses += item.kind == Network::Item::Polyline;
    EXPECT_EQ(ellipses, 1);
    EXPECT_EQ(boxes.Texts(), shown);
    // After a drawing that succeeded the error is news again.
    r.compute.psi = std::numeric_limits<double>::infinity();
    map->Draw(false, false);
    ASSERT_EQ(boxes.Texts().size(), 2u);
    EXPECT_EQ(boxes.Texts()[1], "Math error type DOMAIN: cos; INF, 0");
    map->close();
    ProcessDeletes();
}

namespace {

// Hands a worker's call to the window thread and waits, with standard locks only, so a
// thread checker sees every hand-over the window code relies on.
class HandOverSynchronizer : public App::Synchronizer {
public:
    void Synchronize(const std::function<void()>& call) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        pending_ = &call;
        ran_.wait(lock, [this] { return pending_ == nullptr; });
    }
    // On the window thread: runs the waiting call, if any.
    void RunPending()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!pending_)
            return;
        (*pending_)();
        pending_ = nullptr;
        ran_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable ran_;
    const std::function<void()>* pending_ = nullptr;
};

}  // namespace

TEST_F(NetworkFormTest, WorkerRefreshesWhileTheWindowDraws)
{
    OneLine();
    std::atomic<bool> running{true};
    QPointer<TNetworkPlot> map = Open();
    map->RunExists = [&running] { return running.load(); };
    HandOverSynchronizer synchronizer;
    App::Synchronizer* previous = App::SetSynchronizer(&synchronizer);
    std::atomic<bool> done{false};
    double last = 0.0;
    std::thread worker([&] {
        for (int i = 1; i <= 30; ++i) {
            // The worker owns the records between refreshes.
            receivers[0].compute.E = 1100.0 + i;
            sources[0].active = (i % 2) == 0;
            last = receivers[0].compute.E;
            App::GetSynchronizer().Synchronize([&] { map->RunRefresh(i == 30); });
        }
        done = true;
    });
    while (!done) {
        synchronizer.RunPending();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        map->Draw(false, false);
        map->ZoomExtentsBtnClick();
    }
    worker.join();
    running = false;
    App::SetSynchronizer(previous);
    EXPECT_DOUBLE_EQ(map->Scene().receivers[0].E, last);
    map->ZoomExtentsBtnClick();
    const int x = map->Content().receivers[0].x;
    EXPECT_EQ(receivers[0].map_x, x);
    EXPECT_EQ(PixelAt(map->Picture(), x, map->Content().receivers[0].y), Network::Lime);
    map->close();
    ProcessDeletes();
}

TEST_F(NetworkFormTest, SavesTheBitmap)
{
    OneLine();
    QPointer<TNetworkPlot> map = Open();
    prompts.Answer("Bitmap");
    map->Menu().SavePreviewClick();
    TestSupport::TempDir dir;
    const std::string path = (dir / "map.bmp").string();
    prompts.runner.Expect("SaveDialog", {TestSupport::ChooseFile(path)});
    map->Menu().SaveClick();
    QImage saved(QString::fromStdString(path));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), map->Picture().size());
    EXPECT_TRUE(boxes.Messages().empty());
    // The dialog takes no file in a folder that does not exist.
    const std::string missing = (dir / "none" / "map.bmp").string();
    prompts.runner.Expect("SaveDialog", {TestSupport::ChooseFile(missing)});
    map->Menu().SaveClick();
    EXPECT_FALSE(std::filesystem::exists(missing));
    map->close();
    ProcessDeletes();
}

// A refresh after one receiver moved paints only the tiles about its old and new place,
// and the picture is the one a whole drawing gives.
TEST_F(NetworkFormTest, RefreshPaintsOnlyWhatChanged)
{
    for (int k = 0; k < 200; ++k) {
        receiver_struct r;
        r.label = "T" + std::to_string(k);
        r.compute.E = 1000.0 + 50.0 * (k % 20);
        r.compute.N = 2000.0 + 50.0 * (k / 20);
        r.compute.sma = 2.0;
        r.compute.smb = 1.0;
        r.compute.active = true;
        r.compute.solve = true;
        r.marked = true;
        receivers.push_back(r);
    }
    QPointer<TNetworkPlot> map = Open();
    map->Draw(false, false);
    const std::size_t items = map->Content().items.size();
    ASSERT_GE(items, 400u);

    // Nothing changed: nothing painted.
    map->Draw(false, false);
    EXPECT_TRUE(map->Drawn().partial);
    EXPECT_EQ(map->Drawn().paintedItems, 0);

    // One receiver solved a little away, with a larger ellipse: its cross and ellipse,
    // old and new, and the few neighbours reaching into the same tiles.
    receivers[110].compute.E += 7.0;
    receivers[110].compute.sma = 7.0;
    map->Draw(false, false);
    EXPECT_TRUE(map->Drawn().partial);
    EXPECT_GE(map->Drawn().paintedItems, 2);
    EXPECT_LE(map->Drawn().paintedItems, 40);
    const QImage partial = map->Picture().copy();

    // The same picture as a drawing of everything.
    map->Draw(true, false);
    EXPECT_FALSE(map->Drawn().partial);
    EXPECT_EQ(map->Drawn().paintedItems, static_cast<int>(items));
    EXPECT_EQ(partial, map->Picture());

    // Another view of the map is drawn whole.
    map->EllipseBtn->click();
    map->Draw(false, false);
    EXPECT_FALSE(map->Drawn().partial);
    map->close();
    ProcessDeletes();
}

// Single Receiver pressed off after one receiver's results were shown (which leaves every
// other receiver out of the counts): every receiver drawn counts again, each by what its
// stored rows hold.
TEST_F(NetworkFormTest, SingleReceiverPressedOffCountsEveryReceiverDrawn)
{
    OneLine();
    for (int k = 1; k <= 3; ++k) {
        receiver_struct r;
        r.label = "T" + std::to_string(7 + k);
        r.compute.E = 1100.0 + 50.0 * k;
        r.compute.N = 2050.0;
        r.compute.solve = false;
        r.map_counts = map_obs_counts_struct{10 * k, k};
        receivers.push_back(r);
    }
    QPointer<TNetworkPlot> map = Open();
    EXPECT_EQ(map->NumVisNodes->text(), QStringLiteral("4"));
    EXPECT_EQ(map->NumGoodObs->text(), QStringLiteral("61"));
    EXPECT_EQ(map->NumBadObs->text(), QStringLiteral("6"));

    // One receiver's results shown: it alone is marked and drawn.
    for (std::size_t k = 0; k < receivers.size(); ++k) {
        receivers[k].marked = k == 2;
        receivers[k].compute.active = k == 2;
    }
    map->SingleRxBtn->setChecked(true);
    map->Draw(false, false);
    EXPECT_EQ(map->NumVisNodes->text(), QStringLiteral("1"));
    EXPECT_EQ(map->NumGoodObs->text(), QStringLiteral("20"));
    EXPECT_EQ(map->NumBadObs->text(), QStringLiteral("2"));

    map->SingleRxBtn->click();
    ASSERT_FALSE(map->SingleRxBtn->isChecked());
    EXPECT_EQ(map->NumVisNodes->text(), QStringLiteral("4"));
    EXPECT_EQ(map->NumGoodObs->text(), QStringLiteral("61"));
    EXPECT_EQ(map->NumBadObs->text(), QStringLiteral("6"));
    map->close();
    ProcessDeletes();
}

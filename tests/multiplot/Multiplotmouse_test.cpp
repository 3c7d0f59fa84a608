/*
 * Drives a shown TMultiplot through synthetic mouse, wheel and key events and checks its read-out
 * labels, cursor cross, popup menu, zoom box, overlay hint, step and width zooms, and plot paging.
 * Window writes settings for three visible plots with the list hidden, builds the form from the
 * fixture record and shows it. The helpers turn a sample index and a Y value into a pixel through
 * the plot's own model, so the tests follow the scaling instead of hard-coding positions. Pictures
 * are compared before and after cursor moves to check that XOR drawing is undone exactly.
 */
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "Multiplotfixture.h"
#include "framework/gui/Guimediators.h"
#include "multiplot/MultiplotForm.h"
#include "plot/Singleplot.h"
#include "support/Testutils.h"

using MultiplotTest::MakePlotSet;
using MultiplotTest::WriteSettings;

namespace {

class Window {
public:
    explicit Window(const TestSupport::TempDir& dir, multiplot_parms_struct record)
    {
        // Written before Build so the form reads three visible plots; the later PlotHeight check
        // relies on this count.
        WriteSettings(dir, "NumVizPlots=3\r\nListShowing=0\r\n");
        w = new TMultiplot(nullptr);
        EXPECT_TRUE(w->Build(record));
        w->show();
    }
    ~Window()
    {
        if (w)
            w->close();
        // Runs pending deferred deletions so anything scheduled with deleteLater is destroyed
        // before the test's temporary folder goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TMultiplot* operator->() { return w; }
    // QPointer becomes null if the window is deleted, so the destructor's check never closes a
    // destroyed window.
    QPointer<TMultiplot> w;
};

// `button` is the button that changed and `buttons` the held set; moves pass a held set only while
// dragging.
void Send(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::NoButton,
          Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void Move(SinglePlot& plot, QPoint pos) { Send(&plot, QEvent::MouseMove, pos); }

void Click(SinglePlot& plot, QPoint pos, Qt::MouseButton button)
{
    Send(&plot, QEvent::MouseButtonPress, pos, button, button);
    Send(&plot, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

QPoint SamplePixel(const SinglePlot& plot, int i, double y)
{
    const PixelPoint p = plot.Model().DataToPixel(plot.Model().Current.X[static_cast<std::size_t>(i)], y);
    return {p.X, p.Y};
}

int outOfRangeWarnings = 0;
// Counts any message other than debug output that mentions "out of range"; the test resets the
// counter before each use.
void CountWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && message.contains("out of range"))
        ++outOfRangeWarnings;
}

}  // namespace

TEST(MultiplotMouse, ReadOutsAndCursor)
{
    TestSupport::TempDir dir;
    multiplot_parms_struct record = MakePlotSet(dir);
    // Makes sample 5 of plot 0's first series absent for the empty read-out check below.
    record.Arrays->YValues[0][0][5] = NullDoubleValue;
    Window w(dir, record);
    SinglePlot& plot = *w->Plots[0];
    const QImage before = plot.Picture().copy();

    Move(plot, SamplePixel(plot, 10, 0.0));
    // Info5 shows the zero-based sample index.
    EXPECT_EQ(w->findChild<QLabel*>("Info5")->text(), "10");
    EXPECT_EQ(w->findChild<QLabel*>("Xcoord")->text(), "11");  // the numbered point list counts from 1
    EXPECT_EQ(w->findChild<QLabel*>("Ycoord")->text().toStdString(),
              plot.Model().FormatValue(plot.Model().Current.Y[0][10]));
    EXPECT_TRUE(w->Cursor.CursorShown);
    const QImage atA = plot.Picture().copy();
    // The cross is drawn into the picture itself, so the picture changes.
    EXPECT_NE(atA, before);

    Move(plot, SamplePixel(plot, 2, 0.0));  // rejected sample: no value
    EXPECT_EQ(w->findChild<QLabel*>("Info5")->text(), "2");
    EXPECT_EQ(w->findChild<QLabel*>("Ycoord")->text(), "");
    Move(plot, SamplePixel(plot, 5, 0.0));  // absent value: no value
    EXPECT_EQ(w->findChild<QLabel*>("Ycoord")->text(), "");
    Move(plot, SamplePixel(plot, 10, 0.0));
    EXPECT_EQ(plot.Picture(), atA) << "moving away and back leaves one cross";

    // Seconds: the X value itself.
    w->findChild<QToolButton*>("Shot_TimeBtn")->click();
    Move(plot, SamplePixel(plot, 12, 0.0));
    // One decimal place in this mode.
    EXPECT_EQ(w->findChild<QLabel*>("Xcoord")->text(), "12.0");
}

TEST(MultiplotMouse, AClickLeavesNoStaleCursorLine)
{
    TestSupport::TempDir dir;
    Window w(dir, MakePlotSet(dir));
    SinglePlot& plot = *w->Plots[0];
    const QPoint a = SamplePixel(plot, 10, 0.0);
    Move(plot, a);
    Click(plot, a, Qt::LeftButton);
    // The press removes the cross.
    EXPECT_FALSE(w->Cursor.CursorShown) << "the press takes the cross off";
    const QImage clean = plot.Picture().copy();
    for (int i : {12, 20, 30})
        Move(plot, SamplePixel(plot, i, 0.0));
    // Moves after the click draw a cross again.
    EXPECT_NE(plot.Picture(), clean);
    // Hiding must XOR away exactly what the moves drew, giving the picture back as it was after
    // the click.
    w->Cursor.HideCursorCross();
    EXPECT_EQ(plot.Picture(), clean) << "no line left where the click was";

    // Across plots: the cross leaves the plot the mouse left.
    SinglePlot& other = *w->Plots[1];
    // Puts the cross back on plot 0 so the move to the other plot has to remove it there.
    Move(plot, a);
    const QImage otherClean = other.Picture().copy();
    Move(other, SamplePixel(other, 10, 0.0));
    Move(other, SamplePixel(other, 15, 0.0));
    w->Cursor.HideCursorCross();
    EXPECT_EQ(plot.Picture(), clean);
    EXPECT_EQ(other.Picture(), otherClean);
}

TEST(MultiplotMouse, ValueReadOutFollowsTheCurrentPlot)
{
    TestSupport::TempDir dir;
    Window w(dir, MakePlotSet(dir));
    SinglePlot& first = *w->Plots[0];
    Move(first, SamplePixel(first, 10, 0.0));
    const QString firstValue = w->findChild<QLabel*>("Ycoord")->text();
    EXPECT_EQ(firstValue.toStdString(), first.Model().FormatValue(first.Model().Current.Y[0][10]));
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // Down moves the current plot from 0 to 1.
    QApplication::sendEvent(w->PlotBox, &down);
    ASSERT_EQ(w->Model.CurrentPlot, 1);
    const SinglePlotModel& second = w->Plots[1]->Model();
    // The label shows the name without the fixture's padding spaces.
    EXPECT_EQ(w->findChild<QLabel*>("PlotLabel")->text(), "R1002 Easting");
    EXPECT_EQ(w->findChild<QLabel*>("Ycoord")->text().toStdString(), second.FormatValue(second.Current.Y[0][10]))
        << "the current plot's value at the point read out";
    EXPECT_NE(w->findChild<QLabel*>("Ycoord")->text(), firstValue);
}

TEST(MultiplotMouse, TheSelectedPlotsFrameClearsItsXLabels)
{
    TestSupport::TempDir dir;
    Window w(dir, MakePlotSet(dir));
    SinglePlot& plot = *w->Plots[0];
    Click(plot, SamplePixel(plot, 10, 0.0), Qt::LeftButton);
    const SinglePlotModel& m = plot.Model();
    // Pixel row of the X axis, taken from the lowest data corner.
    const int axis = m.DataToPixel(m.Scale.Xmin, m.Scale.Ymin).Y;
    // Labels take two pixels of gap below the axis plus one label height.
    const int labelsEnd = axis + 2 + SinglePlot::ScreenLabelHeight();
    EXPECT_LE(labelsEnd, plot.Picture().height() - 2) << "the labels end above the frame's two rows";
    // The frame's rows hold only the frame colours: no glyph runs into them.
    const QImage& picture = plot.Picture();
    // Skips two columns at each side and checks the bottom two rows.
    for (int x = 2; x < picture.width() - 2; ++x)
        for (int y : {picture.height() - 1, picture.height() - 2}) {
            // The alpha byte is masked off so only the colour is compared.
            const QRgb pixel = picture.pixel(x, y) & 0xFFFFFFu;
            EXPECT_TRUE(pixel == 0xFFFFFFu || pixel == 0x808080u) << x << "," << y;
            // Stops at the first bad pixel so one fault does not report hundreds of failures.
            if (::testing::Test::HasFailure())
                return;
        }
}

TEST(MultiplotMouse, PopupAndTheNextPress)
{
    TestSupport::TempDir dir;
    Window w(dir, MakePlotSet(dir));
    SinglePlot& plot = *w->Plots[1];
    // Sample 20 of plot 1 at height 1.0, inside plot 1's band of values.
    const QPoint a = SamplePixel(plot, 20, 1.0);
    Move(plot, a);
    Click(plot, a, Qt::RightButton);
    EXPECT_TRUE(w->Cursor.PopupShown);
    EXPECT_TRUE(w->findChild<QMenu*>("QCPopupMenu")->isVisible());
    EXPECT_EQ(w->findChild<QAction*>("QCPopupTitle")->text(), "R1002 Easting");
    EXPECT_EQ(w->Model.CurrentPlot, 1);
    // The menu is hidden by hand, as it would close before the next press.
    w->findChild<QMenu*>("QCPopupMenu")->hide();
    const QImage afterPopup = plot.Picture().copy();
    // Only the press is checked here; the release follows so the mouse ends up with no button
    // held.
    Send(&plot, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(plot.Picture(), afterPopup) << "the press after the popup XORs nothing";
    EXPECT_FALSE(w->Cursor.PopupShown);
    Send(&plot, QEvent::MouseButtonRelease, a, Qt::LeftButton, Qt::NoButton);
}

TEST(MultiplotMouse, ZoomBoxAndMiddleClick)
{
    TestSupport::TempDir dir;
    Window w(dir, MakePlotSet(dir));
    SinglePlot& plot = *w->Plots[0];
    const PlotScale full = plot.Model().Scale;
    w->findChild<QToolButton*>("ZoomWindowBtn")->click();
    // The drag goes left and down, so the corners arrive in reverse X order and the zoom must sort
    // them.
    const QPoint from(200, 40);
    const QPoint to(150, 90);
    Send(&plot, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Send(&plot, QEvent::MouseMove, QPoint(180, 60), Qt::NoButton, Qt::LeftButton);
    Send(&plot, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    // Pixel-to-data conversion using the unzoomed scale saved before the drag; the smaller pixel,
    // 150, gives Xmin.
    const double x1 = (150 - full.LeftMargin) / full.xscale + full.Xmin;
    const double x2 = (200 - full.LeftMargin) / full.xscale + full.Xmin;
    Send(&plot, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    const SinglePlotModel& m = w->Plots[0]->Model();
    EXPECT_TRUE(m.XZoomed && m.YZoomed);
    EXPECT_DOUBLE_EQ(m.Scale.Xmin, x1);
    EXPECT_DOUBLE_EQ(m.Scale.Xmax, x2);
    EXPECT_LT(m.Scale.Ymin, m.Scale.Ymax);
    EXPECT_TRUE(w->findChild<QAction*>("PlotZoomOut1")->isEnabled());

    // The middle click restores both axes to the full scale saved at the start.
    Click(*w->Plots[0], QPoint(300, 50), Qt::MiddleButton);
    EXPECT_FALSE(w->Plots[0]->Model().XZoomed);
    EXPECT_DOUBLE_EQ(w->Plots[0]->Model().Scale.Xmax, full.Xmax);
    EXPECT_DOUBLE_EQ(w->Plots[0]->Model().Scale.Ymin, full.Ymin);
}

TEST(MultiplotMouse, OverlayHintAndImageCorners)
{
    TestSupport::TempDir dir;
    Window w(dir, MakePlotSet(dir));
    // Gives plot 0 plot 3 as its only overlay; the page is rebuilt so the overlay is drawn.
    w->Model.Data.Overlays[0] = {3};
    w->Pages.GoToPlot(0);
    w->RebuildShownPlots();
    SinglePlot& plot = *w->Plots[0];
    // The overlay (plot 3, one more than plot 0... scaled together) is drawn in lime.
    const SinglePlotModel& m = plot.Model();
    ASSERT_EQ(m.OverlayList.size(), 1u);
    QPoint onOverlay(-1, -1);
    const QImage& image = plot.Picture();
    // Scans column 400 from the top for the first pure lime pixel.
    for (int y = 0; y < image.height() && onOverlay.x() < 0; ++y)
        if (image.pixel(400, y) == qRgb(0, 255, 0))
            onOverlay = QPoint(400, y);
    ASSERT_GE(onOverlay.x(), 0) << "no lime line in column 400";
    Move(plot, onOverlay);
    EXPECT_TRUE(w->HintMediator->IsShown());
    ASSERT_FALSE(w->HintMediator->Lines().empty());
    // The hint's first line names the overlay plot, whose name is R1004 since names count from
    // R1001.
    EXPECT_EQ(w->HintMediator->Lines().front(), "R1004 Easting");
    w->Cursor.PlotMouseLeave();
    EXPECT_FALSE(w->HintMediator->IsShown());

    outOfRangeWarnings = 0;
    // The counting handler stays in place only while the mouse visits the four picture corners,
    // then the previous one is restored.
    const QtMessageHandler previous = qInstallMessageHandler(CountWarnings);
    for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                                QPoint(image.width() - 1, image.height() - 1)})
        Move(plot, corner);
    qInstallMessageHandler(previous);
    EXPECT_EQ(outOfRangeWarnings, 0);
}

TEST(MultiplotMouse, StepButtonsTimerWheelAndKeys)
{
    TestSupport::TempDir dir;
    Window w(dir, MakePlotSet(dir));
    const double range = w->Plots[0]->Model().Scale.Ymax - w->Plots[0]->Model().Scale.Ymin;
    // The signal is emitted directly; it only starts the repeat timer, so one tick is run by hand
    // below.
    w->findChild<QToolButton*>("ZoomInYBtn")->pressed();
    EXPECT_TRUE(w->findChild<QTimer*>("ZoomTimer")->isActive());
    w->Zoomer.ZoomTimerTimer();
    // One tick shrinks the Y range to three quarters.
    EXPECT_DOUBLE_EQ(w->Plots[0]->Model().Scale.Ymax - w->Plots[0]->Model().Scale.Ymin, range * 0.75);
    EXPECT_TRUE(w->Plots[0]->Model().YZoomed);
    w->findChild<QToolButton*>("ZoomInYBtn")->released();
    EXPECT_FALSE(w->findChild<QTimer*>("ZoomTimer")->isActive());

    // The wheel over the plots pages; Shift zooms the plot under the mouse.
    QWheelEvent down(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // One notch down over the viewport, with five plots and three shown, moves the current plot to
    // the last one without horizontal scrolling.
    QApplication::sendEvent(w->PlotBox->viewport(), &down);
    EXPECT_EQ(w->Model.CurrentPlot, 4);
    EXPECT_EQ(w->PlotBox->horizontalScrollBar()->value(), 0);
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QApplication::sendEvent(w->PlotBox, &home);
    EXPECT_EQ(w->Model.CurrentPlot, 0);
    QApplication::sendEvent(w->PlotBox, &home);  // on the first plot: nothing
    EXPECT_EQ(w->Model.CurrentPlot, 0);
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(w->PlotBox, &end);
    EXPECT_EQ(w->Model.CurrentPlot, 4);
    QApplication::sendEvent(w->PlotBox->viewport(), &down);  // last plot: nothing
    EXPECT_EQ(w->Model.CurrentPlot, 4);

    // Set directly so the wheel zoom acts on plot 4.
    w->MousePlot = 4;
    SinglePlotModel& m = w->Plots[4]->Model();
    const double ymax = m.Scale.Ymax;
    // Zooming at the top margin row keeps the value under the mouse, Ymax, fixed.
    w->Zoomer.WheelZoomAt(0, QPoint(300, m.Scale.TopMargin));
    EXPECT_DOUBLE_EQ(w->Plots[4]->Model().Scale.Ymax, ymax);
    EXPECT_TRUE(w->Plots[4]->Model().YZoomed);
}

TEST(MultiplotMouse, WidthZoomRemakesThePlots)
{
    TestSupport::TempDir dir;
    // 400 samples per plot give the width zoom room to grow.
    Window w(dir, MakePlotSet(dir, 5, 2, 400));
    const int full = w->PlotWidth;
    QPointer<SinglePlot> old(w->Plots[0]);
    w->findChild<QToolButton*>("ZoomInBtn")->click();
    EXPECT_TRUE(w->Zoomer.Zoomed);
    // One step doubles the width, capped at 2000 pixels.
    EXPECT_EQ(w->PlotWidth, std::min(full * 2, 2000));
    EXPECT_EQ(w->Plots[0]->width(), w->PlotWidth);
    // The zoom builds new plot widgets, so the old one is deleted or at least hidden.
    EXPECT_TRUE(old.isNull() || old->isHidden());
    EXPECT_TRUE(w->findChild<QToolButton*>("ZoomOutBtn")->isEnabled());
    EXPECT_TRUE(w->findChild<QToolButton*>("ZoomOriginalBtn")->isEnabled());
    // Height is the box height less 20, split over the three visible plots from the settings.
    EXPECT_EQ(w->PlotHeight, (w->PlotBox->height() - 20) / 3);
    w->findChild<QToolButton*>("ZoomOriginalBtn")->click();
    EXPECT_FALSE(w->Zoomer.Zoomed);
    EXPECT_EQ(w->PlotWidth, full);
    EXPECT_FALSE(w->findChild<QToolButton*>("ZoomOutBtn")->isEnabled());
}

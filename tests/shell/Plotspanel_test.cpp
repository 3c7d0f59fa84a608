/*
 * Drives the plot windows that the main window's PlotsPanel opens: the receiver movement plot with
 * its report, the time series of lines picked in a line-list dialog, and the refusal to show a
 * plot whose parameters cannot be built. Messages are caught by a recording service, and each
 * modal dialog is answered by a scripted runner, so the tests run without a person. The runner's
 * Pending count confirms that every scripted dialog was met. Windows are watched through QPointer
 * so that a deleted plot reads as null.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTimer>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>

#include "Surveypages.h"
#include "Windowcontrols.h"
#include "framework/gui/Logviewframe.h"
#include "multiplot/MultiplotForm.h"
#include "plot/Singleplot.h"
#include "shell/Fbmainform.h"
#include "shell/Linelist.h"
#include "shell/Plotspanel.h"
#include "support/Recordingmessageservice.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Screenshots.h"
#include "support/Testutils.h"

using namespace TestSupport;

namespace {

// Rows with only a pivot index and dR set, pivots 0 to count - 1, against threshold 1.0; this is
// enough for the panel's row-count check.
RMD_results_struct MovementRows(int count)
{
    RMD_results_struct rmd;
    rmd.threshold = 1.0;
    for (int j = 0; j < count; ++j) {
        RMD_data_struct d;
        d.lo_max_fb_idx = j;
        d.dR = j;
        rmd.data.push_back(d);
    }
    return rmd;
}

}  // namespace

TEST(FbmainPlotsTest, MovementPlotNeedsThreeRowsAndShowsTheReport)
{
    ScopedRecordingMessageService messages;
    TempDir dir;
    TFBMain window;
    window.mainParms.Fb_Folder = (dir.Path() / "data").string();
    receiver_struct r;
    r.linenum = 1001;
    r.num = 2001.5;
    r.sps_index = 2;
    // The label R1001.00-2001.50-2 is built from the line, the point with two decimals, and the
    // sps index; it names both the window and its report.
    window.receivers = {r};
    // Three observations are passed beside the receiver, not stored in it.
    const std::vector<FB_struct> observations(3);
    QWidget owner;

    // The shared flag tracks whether a movement plot is open. It is cleared when the plot is
    // refused, set when one opens, and cleared again when that window goes.
    auto shown = std::make_shared<bool>(true);
    // Two rows are too few: no window opens, and one message says so.
    EXPECT_EQ(window.Plots().ShowReceiverMovementPlotAt(&owner, 0, observations, MovementRows(2), PlotMarker(1.0, "RMD"),
                                                          shown),
              nullptr);
    EXPECT_FALSE(*shown);
    ASSERT_EQ(messages.Texts(), (std::vector<std::string>{"Less than three points to plot"}));

    // Three rows is the least that opens a plot, here with a list of markers; the window belongs
    // to the given owner.
    QPointer<TMultiplot> plot =
        window.Plots().ShowReceiverMovementPlot(&owner, 0, observations, MovementRows(3), {PlotMarker(1.0, "TLA")},
                                                shown);
    ASSERT_TRUE(plot);
    EXPECT_EQ(plot->parent(), &owner);
    EXPECT_TRUE(*shown);
    // For this plot the time button is disabled and the x label names pivot observation indexes.
    EXPECT_FALSE(plot->findChild<QToolButton*>("Shot_TimeBtn")->isEnabled());
    EXPECT_EQ(plot->findChild<QLabel*>("XLabel")->text(), "Pivot obs idx:");
    EXPECT_EQ(plot->windowTitle().toStdString(), "Receiver Movement Detection - R1001.00-2001.50-2");
    auto* frame = plot->findChild<TLogViewFrame*>();
    ASSERT_NE(frame, nullptr);
    // The report goes in a Report folder under the observation folder, named after the receiver
    // label with _RMD.txt added.
    EXPECT_EQ(std::filesystem::path(frame->FileName), dir.Path() / "data" / "Report" / "R1001.00-2001.50-2_RMD.txt");
    const QString text = frame->Log->toPlainText();
    EXPECT_TRUE(text.startsWith("RMD - R1001.00-2001.50-2")) << text.toStdString();
    // The report text opens at its start and may be edited.
    EXPECT_EQ(frame->Log->textCursor().position(), 0);
    EXPECT_FALSE(frame->Log->isReadOnly());
    EXPECT_TRUE(window.receivers[0].fbs.empty()) << "the receiver's own observations stay as they were";
    // Deleting the window directly clears the shared flag, with no call on the panel.
    delete plot.data();
    EXPECT_FALSE(*shown);
}

TEST(FbmainPlotsTest, TimeSeriesOfTheChosenLines)
{
    ScopedRecordingMessageService messages;
    TempDir dir;
    TFBMain window;
    TestSupport::OpenAsProject(window, (dir / "survey.fbp").string());
    // With no receivers there is no line to offer, so no dialog opens and nothing is returned.
    EXPECT_EQ(window.Plots().TimeSeriesBtnClick(), nullptr) << "no receivers: no line list either";

    for (double line : {1001.0, 1002.0, 1001.0, 1001.0, 1001.0}) {
        receiver_struct r;
        r.linenum = line;
        r.num = 2000 + window.receivers.size();
        r.status = ReceiverStatus::Solved;
        r.compute.E = 500000 + 10.0 * window.receivers.size() + (window.receivers.size() % 2);
        r.compute.N = 6000000 - 5.0 * window.receivers.size();
        window.receivers.push_back(r);
    }
    std::vector<std::string> listed;
    {
        ScriptedModalRunner runner;
        // The first scripted step reads what the dialog lists, then Cancel closes it.
        runner.Expect("TLineList", {Do([&listed](QDialog& dialog) {
                                        auto& list = static_cast<TLineList&>(dialog);
                                        for (int i = 0; i < list.ListBox1->count(); ++i)
                                            listed.push_back(list.ListBox1->item(i)->text().toStdString());
                                    }),
                                    Click("CancelBtn")});
        EXPECT_EQ(window.Plots().TimeSeriesBtnClick(), nullptr);
        EXPECT_EQ(runner.Pending(), 0u);
    }
    // The dialog lists each line once, in the order first met.
    EXPECT_EQ(listed, (std::vector<std::string>{"1001", "1002"}));
    EXPECT_EQ(window.findChild<TMultiplot*>(), nullptr) << "Cancel opens nothing";
    {
        // The tool bar's button asks for the lines the same way.
        ScriptedModalRunner runner;
        runner.Expect("TLineList", {Click("CancelBtn")});
        auto* button = Child<QPushButton>(window, "TimeSeriesBtn");
        // A disabled QPushButton ignores click(), so the button is enabled first.
        button->setEnabled(true);
        button->click();
        EXPECT_EQ(runner.Pending(), 0u);
    }

    {
        // OK with no line chosen says so and opens nothing.
        TestSupport::ScopedRecordingMessageService boxes;
        ScriptedModalRunner runner;
        runner.Expect("TLineList", {Click("OkBtn")});
        EXPECT_EQ(window.Plots().TimeSeriesBtnClick(), nullptr);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                                     "No line was chosen: select one or more receiver lines for the time series."});
        EXPECT_EQ(window.findChild<TMultiplot*>(), nullptr);
    }

    QPointer<TMultiplot> plot;
    {
        ScriptedModalRunner runner;
        runner.Expect("TLineList", {SelectIndex("ListBox1", 0), Click("OkBtn")});
        plot = window.Plots().TimeSeriesBtnClick();
    }
    ASSERT_TRUE(plot);
    EXPECT_EQ(plot->parent(), &window);
    EXPECT_TRUE(plot->isVisible());
    EXPECT_EQ(plot->windowTitle(), "Time Series - Line 1001 - survey");
    EXPECT_EQ(plot->Model.PlotCount, 16);
    EXPECT_EQ(plot->Model.MaxPointCount, 4);
    EXPECT_FALSE(plot->findChild<QToolButton*>("Shot_TimeBtn")->isEnabled());
    EXPECT_EQ(plot->findChild<QLabel*>("XLabel")->text(), "Transponder:");
    // The first series takes the panel's time-series colour, which the pixel check below expects
    // to be pure green.
    EXPECT_EQ(plot->Model.Colours[0], PlotsPanel::TimeSeriesColour);

    // The first plot's line is drawn green.
    plot->resize(1100, 700);
    // The page is made again at the new size once the resize has settled.
    QElapsedTimer settle;
    settle.start();
    // Events are pumped until the redraw timer has fired, giving up after 30 seconds so a stuck
    // timer cannot hang the test.
    do
        QCoreApplication::processEvents();
    while (plot->Clock->isActive() && settle.elapsed() < 30000);
    ASSERT_NE(plot->Plots[0], nullptr);
    // After the rebuild the first plot fills the plot box less 5 pixels.
    EXPECT_EQ(plot->Plots[0]->width(), plot->PlotBox->width() - 5);
    const SinglePlot& first = *plot->Plots[0];
    const SinglePlotModel& model = first.Model();
    // The second point of the first series is mapped to a pixel, which must carry the line colour.
    const PixelPoint sample = model.DataToPixel(model.Current.X[1], model.Current.Y[0][1]);
    EXPECT_EQ(first.Picture().pixel(sample.X, sample.Y), qRgb(0, 255, 0));
    SaveScreenshot(*plot, "main-time-series.png");
    // The read-out names the receiver's line as well as its point.
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(sample.X, sample.Y), QPointF(plot->Plots[0]->mapToGlobal(QPoint(sample.X, sample.Y))),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(plot->Plots[0], &move);
        const QLabel* xcoord = plot->findChild<QLabel*>("Xcoord");
        EXPECT_TRUE(xcoord->text().endsWith(" line 1001")) << xcoord->text().toStdString();
        EXPECT_TRUE(xcoord->text().startsWith(QString::number(window.receivers[2].num, 'f', 2)))
            << xcoord->text().toStdString();
    }

    // Several may be open at once.
    {
        ScriptedModalRunner runner;
        runner.Expect("TLineList", {SelectIndex("ListBox1", 1), Click("OkBtn")});
        QPointer<TMultiplot> second = window.Plots().TimeSeriesBtnClick();
        ASSERT_TRUE(second);
        EXPECT_EQ(second->Model.MaxPointCount, 1);
    }
    EXPECT_EQ(window.findChildren<TMultiplot*>().size(), 2);
    // The outer recorder saw no message across the steps it covered.
    EXPECT_TRUE(messages.Texts().empty());
}

TEST(FbmainPlotsTest, APlotThatCannotBeBuiltLeavesNoWindow)
{
    ScopedRecordingMessageService messages;
    QWidget owner;
    // A default parameter set has no plots or arrays, and the builder rejects it.
    multiplot_parms_struct broken;  // no plots, no arrays
    EXPECT_EQ(PlotsPanel::BuildPlotWindow(&owner, broken), nullptr);
    // Events are processed first, so a window queued for deletion would be gone before the checks
    // look for one.
    QCoreApplication::processEvents();
    EXPECT_TRUE(owner.findChildren<TMultiplot*>().empty());
    // No plot window may be left, either as a child of the owner or at top level.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TMultiplot*>(top), nullptr) << "no empty plot window";
    ASSERT_EQ(messages.Texts().size(), 1u) << "Build says why";
}

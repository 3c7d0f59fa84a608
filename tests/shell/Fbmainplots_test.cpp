/*
 * Opens the main window's receiver-movement plot twice: with two RMD rows it refuses with one
 * message and returns no plot, and with three it opens under the given owner with its report
 * loaded. A shared bool follows the plot's life. It is false after the refusal, true while the
 * plot is open, and false again once the plot is deleted. The receiver's own observations are left
 * as they were.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>

#include "framework/gui/Logviewframe.h"
#include "multiplot/MultiplotForm.h"
#include "shell/Fbmainform.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

using namespace TestSupport;

namespace {

// Builds count rows where row j has lo_max_fb_idx and dR both equal to j, under threshold 1.0. For
// example, count 3 gives (0,0), (1,1), (2,2).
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
    window.receivers = {r};
    const std::vector<FB_struct> observations(3);
    QWidget owner;

    // Starts true so the refusal below is seen to clear it.
    auto shown = std::make_shared<bool>(true);
    EXPECT_EQ(window.ShowReceiverMovementPlotAt(&owner, 0, observations, MovementRows(2), PlotMarker(1.0, "RMD"), shown),
              nullptr);
    EXPECT_FALSE(*shown);
    ASSERT_EQ(messages.Texts(), (std::vector<std::string>{"Less than three points to plot"}));

    // The second call takes a list of markers where the first took one; both share the owner and
    // the flag.
    QPointer<TMultiplot> plot =
        window.ShowReceiverMovementPlot(&owner, 0, observations, MovementRows(3), {PlotMarker(1.0, "TLA")}, shown);
    ASSERT_TRUE(plot);
    EXPECT_EQ(plot->parent(), &owner);
    EXPECT_TRUE(*shown);
    EXPECT_FALSE(plot->Shot_TimeBtn->isEnabled());
    EXPECT_EQ(plot->XLabel->text(), "Pivot obs idx:");
    // The receiver part comes from linenum 1001, num 2001.5 and sps_index 2: both numbers with two
    // decimals and the index bare, giving "R1001.00-2001.50-2".
    EXPECT_EQ(plot->windowTitle().toStdString(), "Receiver Movement Detection - R1001.00-2001.50-2");
    auto* frame = plot->findChild<TLogViewFrame*>();
    ASSERT_NE(frame, nullptr);
    // The report goes under the data folder's "Report" folder, named after the receiver with
    // "_RMD.txt".
    EXPECT_EQ(std::filesystem::path(frame->FileName), dir.Path() / "data" / "Report" / "R1001.00-2001.50-2_RMD.txt");
    const QString text = frame->Log->toPlainText();
    EXPECT_TRUE(text.startsWith("RMD - R1001.00-2001.50-2")) << text.toStdString();
    EXPECT_EQ(frame->Log->textCursor().position(), 0);
    EXPECT_FALSE(frame->Log->isReadOnly());
    EXPECT_TRUE(window.receivers[0].fbs.empty()) << "the receiver's own observations stay as they were";
    delete plot.data();
    EXPECT_FALSE(*shown);
}

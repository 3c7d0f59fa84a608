#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <gtest/gtest.h>

#include "framework/gui/Logviewform.h"
#include "shell/Fbmainform.h"

TEST(TFBMainImportHost, StatusProgressBusyAndWarnings)
{
    TFBMain window;
    window.SetStatusText("Reading sources");
    EXPECT_EQ(window.GetStatusText(), "Reading sources");

    EXPECT_TRUE(window.ReportProgress(5, 10));
    EXPECT_TRUE(window.ReportProgress(std::int64_t{3} << 40, std::int64_t{4} << 40));  // beyond int
    window.closing = true;
    EXPECT_FALSE(window.ReportProgress(6, 10));
    EXPECT_TRUE(window.IsClosing());
    window.closing = false;

    window.SetImportBusy(true);
    EXPECT_FALSE(window.ToolBar->isEnabled());
    EXPECT_FALSE(window.MainMenuFileMenu->isEnabled());
    EXPECT_FALSE(window.idle);
    window.SetImportBusy(false);
    EXPECT_TRUE(window.ToolBar->isEnabled());
    EXPECT_TRUE(window.MainMenuFileMenu->isEnabled());
    EXPECT_TRUE(window.idle);

    window.ShowLogWindow("Warnings", {"first", "second"});
    ASSERT_TRUE(window.importLogView);
    EXPECT_EQ(window.importLogView->windowTitle(), QStringLiteral("Warnings"));
    EXPECT_TRUE(window.importLogView->isVisible());
    EXPECT_FALSE(window.importLogView->isModal());
}

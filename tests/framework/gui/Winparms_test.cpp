/*
 * Tests saving and restoring window geometry through win_parms_struct: ClampWinParms is checked as
 * a table of placements against a fixed work area, and GetWinParms with ApplyWinParms are checked
 * on a real widget, including a null widget and a placement too small to apply.
 */
#include <QWidget>
#include <gtest/gtest.h>

#include "framework/gui/Winparms.h"

using namespace Gui;

namespace {
win_parms_struct Parms(int top, int left, int height, int width)
{
    win_parms_struct p;
    p.Top = top;
    p.Left = left;
    p.Height = height;
    p.Width = width;
    return p;
}
}  // namespace

TEST(WinParms, ClampTable)
{
    const QRect work(0, 0, 1600, 860);  // work area below a 40-pixel panel row
    struct Case {
        win_parms_struct parms;
        QRect expected;
    };
    // The expected rects are QRect(Left, Top, Width, Height), the reverse of the Parms argument
    // order.
    const Case cases[] = {
        {Parms(100, 200, 400, 500), QRect(200, 100, 500, 400)},
        {Parms(-50, 10, 400, 500), QRect(10, 0, 500, 400)},     // top raised to 0
        {Parms(10, -30, 400, 500), QRect(0, 10, 500, 400)},     // left raised to 0
        {Parms(900, 1700, 400, 500), QRect(1580, 840, 500, 400)},  // lowered to extent - 20
        {Parms(0, 0, 2000, 3000), QRect(0, 0, 1600, 860)},      // cut to the work area
        {Parms(0, 0, 9, 500), QRect()},                         // too small: nothing
        {Parms(0, 0, 500, 9), QRect()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampWinParms(c.parms, work, 1600), c.expected)
            << c.parms.Top << "," << c.parms.Left << " " << c.parms.Height << "x" << c.parms.Width;
}

TEST(WinParms, GetAndApply)
{
    // With no widget, GetWinParms gives zero size yet Visible true.
    EXPECT_EQ(GetWinParms(nullptr).Height, 0);
    EXPECT_TRUE(GetWinParms(nullptr).Visible);
    QWidget form;
    form.setGeometry(30, 40, 300, 200);
    // Top -50 is raised to 0 while the size is kept whole.
    ApplyWinParms(&form, Parms(-50, 20, 350, 420));
    const win_parms_struct got = GetWinParms(&form);
    EXPECT_EQ(got.Top, 0);
    EXPECT_EQ(got.Left, 20);
    EXPECT_EQ(got.Height, 350);
    EXPECT_EQ(got.Width, 420);
    EXPECT_EQ(got.State, 0);
    // State is 0 and Visible false because the widget was never shown.
    EXPECT_FALSE(got.Visible);
    EXPECT_TRUE(IsOnAMonitor(&form));
    ApplyWinParms(&form, Parms(10, 10, 5, 5));  // ignored
    EXPECT_EQ(form.size(), QSize(420, 350));
}

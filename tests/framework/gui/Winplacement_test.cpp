#include <QWidget>
#include <gtest/gtest.h>

#include "framework/gui/Winplacement.h"

namespace {

win_parms_struct Placement(int top, int left, int height, int width, int state = 0)
{
    win_parms_struct p;
    p.Top = top;
    p.Left = left;
    p.Height = height;
    p.Width = width;
    p.State = state;
    return p;
}

}  // namespace

TEST(Winplacement, AppliedOnlyWhenItFits)
{
    const QSize screen(1280, 1024);
    struct Case {
        win_parms_struct parms;
        bool applied;
    } cases[] = {
        {Placement(0, 0, 11, 11), true},
        {Placement(20, 30, 400, 500), true},
        {Placement(0, 0, 10, 300), false},
        {Placement(0, 0, 300, 10), false},
        {Placement(1024, 0, 300, 300), false},
        {Placement(0, -1, 300, 300), false},
        {win_parms_struct(), false},
    };
    for (const auto& c : cases) {
        QWidget form;
        form.setGeometry(100, 110, 321, 234);
        const QRect before = form.geometry();
        Gui::ApplyToForm(c.parms, form, screen);
        if (c.applied) {
            EXPECT_EQ(form.y(), c.parms.Top);
            EXPECT_EQ(form.x(), c.parms.Left);
            EXPECT_EQ(form.height(), c.parms.Height);
            EXPECT_EQ(form.width(), c.parms.Width);
        } else {
            EXPECT_EQ(form.geometry(), before) << c.parms.Top << "," << c.parms.Left;
        }
    }
}

TEST(Winplacement, ReadFromFormKeepsStateAndVisible)
{
    QWidget form;
    form.setGeometry(40, 50, 600, 300);
    win_parms_struct p = Placement(0, 0, 0, 0, 2);
    p.Visible = false;
    Gui::ReadFromForm(p, form);
    EXPECT_EQ(p.Left, form.x());
    EXPECT_EQ(p.Top, form.y());
    EXPECT_EQ(p.Width, 600);
    EXPECT_EQ(p.Height, 300);
    EXPECT_EQ(p.State, 2);
    EXPECT_FALSE(p.Visible);

    // A read placement applies back to the same geometry.
    QWidget other;
    Gui::ApplyToForm(p, other, QSize(1280, 1024));
    EXPECT_EQ(other.geometry(), form.geometry());
}

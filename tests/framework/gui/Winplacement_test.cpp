#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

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

TEST(Winplacement, FitInsideTable)
{
    const QRect area(0, 30, 1600, 970);  // below a 30-pixel panel
    const QMargins frame(4, 28, 4, 4);
    const QSize minimum(300, 200);
    struct Case {
        QRect client;
        QRect expected;
    } cases[] = {
        {QRect(100, 200, 800, 500), QRect(100, 200, 800, 500)},  // inside: untouched
        {QRect(0, 0, 800, 500), QRect(4, 58, 800, 500)},         // frame pulled below the panel
        {QRect(1200, 700, 800, 500), QRect(1600 - 4 - 800, 1000 - 4 - 500, 800, 500)},  // moved in
        {QRect(50, 100, 1700, 1200), QRect(4, 58, 1592, 938)},   // larger than the screen: cut
        {QRect(50, 100, 200, 100), QRect(50, 100, 200, 100)},    // below the minimum: never grown
    };
    for (const auto& c : cases)
        EXPECT_EQ(Gui::FitInside(c.client, frame, area, minimum), c.expected) << c.client.x() << "," << c.client.y();
    // A minimum larger than the room wins: the frame's top-left stays on screen.
    EXPECT_EQ(Gui::FitInside(QRect(10, 10, 900, 900), frame, QRect(0, 0, 600, 500), QSize(700, 600)),
              QRect(4, 28, 700, 600));
}

TEST(Winplacement, KeepInsideScreenAndStoredPlacements)
{
    EXPECT_FALSE(Gui::HasPlacement(win_parms_struct()));
    EXPECT_FALSE(Gui::HasPlacement(Placement(0, 0, 9, 500)));
    EXPECT_TRUE(Gui::HasPlacement(Placement(-50, 9000, 10, 10)));

    QWidget form;
    const QRect area = Gui::AvailableArea(form);
    ASSERT_FALSE(area.isEmpty());
    form.setGeometry(area.right() - 100, area.bottom() - 50, 400, 300);
    Gui::KeepInsideScreen(form);
    EXPECT_TRUE(area.contains(form.frameGeometry()));
    EXPECT_EQ(form.size(), QSize(400, 300));
    form.setGeometry(-30, -40, area.width() + 200, area.height() + 100);
    Gui::KeepInsideScreen(form);
    EXPECT_TRUE(area.contains(form.frameGeometry()));

    // A stored placement whose corner is on the screen but whose body is not comes in whole.
    QWidget stored;
    Gui::ApplyToForm(Placement(area.bottom() - 20, area.right() - 20, 300, 400), stored);
    EXPECT_EQ(stored.size(), QSize(400, 300));
    EXPECT_TRUE(area.contains(stored.frameGeometry()));
}

namespace {

// A window manager's title bar and borders, assumed on the headless screen for one test.
class ScopedTitleBars {
public:
    explicit ScopedTitleBars(const QMargins& frame) { Gui::AssumeFrameMargins(frame); }
    ~ScopedTitleBars() { Gui::AssumeFrameMargins(std::nullopt); }
};

}  // namespace

TEST(Winplacement, StoredPlaceIsTheFrameCornerAndComesBackThere)
{
    const QMargins frame(1, 20, 1, 5);
    ScopedTitleBars titleBars(frame);
    QWidget form;
    EXPECT_EQ(Gui::FrameAllowance(form), frame);
    Gui::ApplyToForm(Placement(10, 10, 400, 600), form);
    EXPECT_EQ(form.geometry(), QRect(11, 30, 600, 400));  // the title bar whole on the screen
    win_parms_struct read;
    Gui::ReadFromForm(read, form);
    EXPECT_EQ(read.Top, 10);
    EXPECT_EQ(read.Left, 10);
    for (int again = 0; again < 3; ++again) {
        Gui::ApplyToForm(read, form);
        Gui::ReadFromForm(read, form);
    }
    EXPECT_EQ(form.geometry(), QRect(11, 30, 600, 400));
    EXPECT_EQ(Gui::FrameTopLeft(form), QPoint(10, 10));
    // At the top of the screen the frame, not the client, meets the edge.
    Gui::ApplyToForm(Placement(0, 0, 400, 600), form);
    EXPECT_EQ(form.geometry().topLeft(), QPoint(1, 20));
}

TEST(Winplacement, KeptClearOfAnotherWindowsMenuAndToolBar)
{
    const QMargins frame(1, 20, 1, 5);
    ScopedTitleBars titleBars(frame);
    QMainWindow main;
    main.setMenuBar(new QMenuBar(&main));
    main.menuBar()->addMenu(QStringLiteral("File"));
    QToolBar* tools = main.addToolBar(QStringLiteral("Tools"));
    tools->addAction(QStringLiteral("Start"));
    main.setGeometry(11, 30, 900, 500);
    main.show();
    QWidget other;
    const std::vector<QRect> bars = Gui::OtherWindowBars(other);
    const auto found = std::find_if(bars.begin(), bars.end(), [](const QRect& r) { return r.topLeft() == QPoint(10, 10); });
    ASSERT_NE(found, bars.end());
    const QRect mainBars = *found;
    // Frame and title bar, then the menu and the tool bar below it.
    EXPECT_EQ(mainBars.width(), 902);
    EXPECT_EQ(mainBars.bottom() + 1, 30 + tools->geometry().bottom() + 1);
    EXPECT_GT(tools->geometry().top(), 0);

    struct Case {
        const char* name;
        QRect wanted;
        bool keepClear;
        int frameTop;
    } cases[] = {
        {"over the tool bar goes below it", QRect(600, 10, 500, 300), true, mainBars.bottom() + 1},
        {"a stored place asked to stay", QRect(600, 10, 500, 300), false, 10},
        {"below the bars stays", QRect(600, 300, 500, 300), true, 300},
        {"beside the window stays", QRect(950, 10, 500, 300), true, 10},
    };
    for (const Case& c : cases) {
        QWidget form;
        Gui::PlaceWindow(form, c.wanted, c.keepClear);
        EXPECT_EQ(Gui::FrameTopLeft(form).y(), c.frameTop) << c.name;
        EXPECT_EQ(Gui::FrameTopLeft(form).x(), c.wanted.x()) << c.name;
        EXPECT_EQ(form.size(), c.wanted.size()) << c.name;
    }
}

// What is stored is the place the window was asked to open at while it stays where it was
// put; once the person moves or sizes it, where it then is.
TEST(Winplacement, ReadFromFormGivesThePlaceAskedForUntilThePersonMovesIt)
{
    const QMargins frame(1, 20, 1, 5);
    ScopedTitleBars titleBars(frame);
    QMainWindow main;
    main.setMenuBar(new QMenuBar(&main));
    main.menuBar()->addMenu(QStringLiteral("File"));
    main.addToolBar(QStringLiteral("Tools"))->addAction(QStringLiteral("Start"));
    main.setGeometry(11, 30, 900, 500);
    main.show();
    struct Case {
        const char* name;
        QRect wanted;
        std::optional<QRect> movedTo;  // client bounds the person gives it
        QRect stored;
    } cases[] = {
        {"moved clear of the tool bar", QRect(600, 10, 500, 300), std::nullopt, QRect(600, 10, 500, 300)},
        {"moved inside the screen", QRect(-300, 2000, 500, 300), std::nullopt, QRect(-300, 2000, 500, 300)},
        {"then moved by the person", QRect(600, 10, 500, 300), QRect(301, 420, 500, 300), QRect(300, 400, 500, 300)},
        {"then sized by the person", QRect(600, 10, 500, 300), QRect(601, 30, 450, 300), QRect(600, 10, 450, 300)},
    };
    for (const Case& c : cases) {
        QWidget form;
        Gui::PlaceWindow(form, c.wanted, true);
        EXPECT_NE(form.geometry().topLeft(), c.wanted.topLeft() + QPoint(1, 20)) << c.name;
        if (c.movedTo)
            form.setGeometry(*c.movedTo);
        win_parms_struct read;
        Gui::ReadFromForm(read, form);
        EXPECT_EQ(QRect(read.Left, read.Top, read.Width, read.Height), c.stored) << c.name;
    }
}

// A place the program makes of the saved one for this screen (narrower beside another
// window, moved up once its contents set a taller minimum) is never stored as the person's:
// the saved place comes back on a screen that holds it.
TEST(Winplacement, AProgramsPlaceIsNeverStoredAsThePersons)
{
    const QMargins frame(1, 20, 1, 5);
    ScopedTitleBars titleBars(frame);
    const QRect small(0, 0, 1280, 800);
    Gui::AssumeAvailableArea(small);
    const QRect saved(0, 500, 600, 200);
    struct Case {
        const char* name;
        std::function<void(QWidget&)> place;
    } cases[] = {
        {"kept inside once its contents grew",
         [&](QWidget& form) {
             Gui::PlaceWindow(form, saved, true);
             form.setMinimumHeight(400);
             Gui::KeepInsideScreen(form);
         }},
        {"made narrower for this screen", [&](QWidget& form) { Gui::PlaceWindow(form, QRect(0, 500, 450, 200), true, saved); }},
    };
    for (const Case& c : cases) {
        QWidget form;
        c.place(form);
        EXPECT_TRUE(small.contains(form.geometry().marginsAdded(frame))) << c.name;
        win_parms_struct read;
        Gui::ReadFromForm(read, form);
        EXPECT_EQ(QRect(read.Left, read.Top, read.Width, read.Height), saved) << c.name;
        // Moved by the person, where it then is.
        form.move(form.x() + 10, form.y());
        Gui::ReadFromForm(read, form);
        EXPECT_NE(QRect(read.Left, read.Top, read.Width, read.Height), saved) << c.name;
    }
    Gui::AssumeAvailableArea(std::nullopt);
}

// A tool window asked to open over another of the program's windows goes up or down, at its
// size, to where it covers least of them; the windows it serves are not counted.
TEST(Winplacement, AToolWindowOpensOffTheOtherWindows)
{
    const QMargins frame(1, 20, 1, 5);
    ScopedTitleBars titleBars(frame);
    Gui::AssumeAvailableArea(QRect(0, 0, 1600, 1000));
    QWidget other;
    other.setGeometry(1196, 20, 403, 486);  // a map at the top right
    other.show();
    QWidget served;
    served.setGeometry(1, 145, 1184, 850);
    served.show();
    QWidget list;
    Gui::PlaceClearOfWindows(list, QRect(1186, 196, 412, 299), {&served});
    EXPECT_FALSE(list.geometry().marginsAdded(frame).intersects(other.geometry().marginsAdded(frame)))
        << list.geometry().y();
    EXPECT_EQ(list.size(), QSize(412, 299));
    // What it serves is no reason to move.
    QWidget near;
    Gui::PlaceClearOfWindows(near, QRect(300, 196, 400, 299), {&served});
    EXPECT_EQ(Gui::FrameTopLeft(near), QPoint(300, 196));
    Gui::AssumeAvailableArea(std::nullopt);
}

// Placements saved on a larger screen come back inside a smaller one, whole with a title bar,
// for every window that restores one; a window's own place stays where it fits.
TEST(Winplacement, SavedOnALargerScreenComesBackInside)
{
    const QRect small(0, 0, 1280, 800);
    Gui::AssumeAvailableArea(small);
    Gui::AssumeFrameMargins(QMargins(1, 20, 1, 5));
    struct Case {
        win_parms_struct saved;
        QRect frame;  // where the frame lies
    } cases[] = {
        // The map saved at the right of a 1,600 px screen, its top above it.
        {Placement(-20, 1199, 486, 400), QRect(878, 0, 402, 511)},
        // A window taller and wider than the screen: the screen's size, its title bar inside.
        {Placement(150, 0, 850, 1584), QRect(0, 0, 1280, 800)},
        {Placement(30, 40, 300, 200), QRect(40, 30, 202, 325)},
    };
    for (const Case& c : cases) {
        QWidget form;
        form.setGeometry(5, 6, 321, 234);
        EXPECT_TRUE(Gui::ApplyToForm(c.saved, form, true));
        const QRect frame = form.geometry().marginsAdded(QMargins(1, 20, 1, 5));
        EXPECT_EQ(frame, c.frame) << c.saved.Left << "," << c.saved.Top;
        EXPECT_TRUE(small.contains(frame));
        // What is stored is still what was asked for: the larger screen gets it back.
        win_parms_struct stored;
        Gui::ReadFromForm(stored, form);
        EXPECT_EQ(stored.Left, c.saved.Left);
        EXPECT_EQ(stored.Top, c.saved.Top);
    }
    // No placement: the form keeps its own place, its frame brought inside.
    QWidget form;
    form.setGeometry(5, 6, 321, 234);
    EXPECT_FALSE(Gui::ApplyToForm(win_parms_struct(), form, true));
    EXPECT_EQ(form.geometry(), QRect(5, 20, 321, 234));
    Gui::AssumeAvailableArea(std::nullopt);
    Gui::AssumeFrameMargins(std::nullopt);
}

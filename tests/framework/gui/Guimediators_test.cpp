/*
 * Tests three mediators that wrap Qt widgets. The hint window is checked for its rectangle, its
 * lines and its show and hide. The progress bar mediator is checked for what it forwards to a task
 * bar and for its delayed reset after completion. The combo mediator is checked for its index and
 * tag rules. RecordingTaskbar keeps every call the progress mediator makes so the test can compare
 * them, and WaitUntil spins the event loop while the reset timer runs.
 */
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QWidget>
#include <gtest/gtest.h>

#include "framework/gui/Guimediators.h"
#include "framework/gui/Guitmsmediators.h"

using namespace Gui;

namespace {

// Records the calls a ProgressBarMediator makes on its TaskbarProgress: every value in order, the
// last maximum, and whether the state was ever set to none.
class RecordingTaskbar : public TaskbarProgress {
public:
    void SetProgressValue(int value) override { values.push_back(value); }
    void SetProgressMaxValue(int value) override { maximum = value; }
    void SetProgressStateNone() override { stateNone = true; }
    std::vector<int> values;
    int maximum = 0;
    bool stateNone = false;
};

// Pumps the event loop in 5 ms slices until done() is true or timeoutMs has passed. It returns
// silently in either case, so callers check the state again afterwards.
void WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

// A hint goes above and to the left of the point, 10 pixels clear, and is cut to the screen. For
// (500,400), width 100 and one 16-pixel line: right = 495, left = 390, bottom = 400 - 10 = 390,
// top = 390 - (16 + 2) = 372. Three lines give 390 - 50 = 340.
TEST(HintRectangleTest, AboveAndLeftOfThePointCutToTheScreen)
{
    const QSize screen(1024, 768);
    struct Case {
        QPoint point;
        int width, lines;
        int left, top, right, bottom;
    };
    // At (500,20) the top would be 10 - 50, which is above the screen, so it is raised to 0.
    const Case cases[] = {
        {{500, 400}, 100, 1, 390, 400 - 16 - 2 - 10, 495, 390},
        {{30, 400}, 200, 1, 0, 372, 25, 390},    // narrower than its text
        {{500, 400}, 100, 3, 390, 400 - 48 - 2 - 10, 495, 390},
        {{500, 20}, 100, 3, 390, 0, 495, 10},     // top raised to 0
        {{1020, 700}, 5000, 1, 1020 - 1014 - 10, 672, 1015, 690},  // width cut to screen - 10, left stays negative... raised to 0
    };
    for (const Case& c : cases) {
        const QRect r = HintRectangle(c.point, c.width, c.lines, 16, screen);
        // Expected lefts in the table may be negative, and the result must never be, hence the max
        // with 0.
        EXPECT_EQ(r.left(), std::max(0, c.left)) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(r.top(), c.top) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(r.left() + r.width(), c.right) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(r.top() + r.height(), c.bottom) << c.point.x() << "," << c.point.y();
    }
}

TEST(HintWindowMediatorTest, ShowsLinesAndHides)
{
    QWidget owner;
    HintWindowMediator hint(&owner);
    hint.ShowLines(QPoint(600, 500), {"Line 1001", "Point 2002", "Residual 0.35"});
    EXPECT_TRUE(hint.IsShown());
    EXPECT_TRUE(hint.Window()->isVisible());
    const int x = QFontMetrics(hint.Window()->font()).boundingRect(QStringLiteral("X")).height();
    // The window's height is the number of lines times the glyph height, plus 2. Its bottom edge
    // sits 10 pixels above the point, so 500 gives 490.
    EXPECT_EQ(hint.Window()->height(), 3 * x + 2);
    EXPECT_EQ(hint.Window()->geometry().bottom() + 1, 490);
    EXPECT_EQ(hint.Window()->palette().color(QPalette::Window), QColor(Qt::white));
    // ShowText replaces the earlier lines rather than adding to them.
    hint.ShowText(QPoint(600, 500), "one");
    EXPECT_EQ(hint.Lines().size(), 1u);
    hint.Hide();
    EXPECT_FALSE(hint.IsShown());
    EXPECT_FALSE(hint.Window()->isVisible());
}

TEST(ProgressBarMediatorTest, PositionsResetAndCompletion)
{
    EXPECT_EQ(ProgressPercentage(37, 100), 37);
    // ProgressPercentage passes a negative position through unchanged.
    EXPECT_EQ(ProgressPercentage(-3, 100), -3);
    QProgressBar bar;
    RecordingTaskbar taskbar;
    ProgressBarMediator progress(&bar, &taskbar, 60);
    // Construction sets the task bar's maximum to 100 and its state to none. The recorded values
    // are then cleared so only later calls are counted.
    EXPECT_EQ(taskbar.maximum, 100);
    EXPECT_TRUE(taskbar.stateNone);
    taskbar.values.clear();

    EXPECT_FALSE(progress.SetPosition(0));  // Reset on 0 changes nothing
    progress.Reset();
    EXPECT_TRUE(taskbar.values.empty());
    EXPECT_TRUE(progress.SetPosition(37));
    // A repeated position returns false and sends nothing, so the task bar sees 37 just once.
    EXPECT_FALSE(progress.SetPosition(37));
    EXPECT_EQ(taskbar.values, std::vector<int>{37});
    EXPECT_EQ(bar.value(), 37);

    // Complete fills the bar and schedules a reset to 0, which ResetPending reports until it has
    // run.
    progress.Complete();
    EXPECT_EQ(bar.value(), 100);
    EXPECT_TRUE(progress.ResetPending());
    progress.SetPosition(20);  // later positions do not cancel the reset
    progress.Complete();       // nor does a second completion restart it
    // Waits for the scheduled reset to empty the bar and send 0 to the task bar.
    WaitUntil([&] { return !progress.ResetPending(); }, 30000);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(taskbar.values.back(), 0);
}

TEST(SingleColumnComboMediatorTest, IndexAndTagRules)
{
    QComboBox combo;
    SingleColumnComboMediator mediator(&combo);
    // An empty combo reports tag -1.
    EXPECT_EQ(mediator.GetSelectedTag(), -1);
    mediator.BeginUpdate();
    mediator.AddItem("Always", 0);
    mediator.AddItem("Daily", 10);
    mediator.AddItem("Weekly", 20);
    mediator.EndUpdate();
    EXPECT_EQ(mediator.Count(), 3);
    mediator.SetItemIndex(2);
    EXPECT_EQ(mediator.GetSelectedTag(), 20);
    // An index past the end, or below -1, falls back to 0. -1 itself clears the selection, and the
    // tag then reads -1.
    mediator.SetItemIndex(3);
    EXPECT_EQ(mediator.GetItemIndex(), 0);
    mediator.SetItemIndex(-5);
    EXPECT_EQ(mediator.GetItemIndex(), 0);
    mediator.SetItemIndex(-1);
    EXPECT_EQ(mediator.GetItemIndex(), -1);
    EXPECT_EQ(mediator.GetSelectedTag(), -1);
    // SelectByTag selects the item carrying the tag; the second argument is the index used when no
    // item does.
    mediator.SelectByTag(10, 2);
    EXPECT_EQ(mediator.GetItemIndex(), 1);
    mediator.SelectByTag(99, 2);  // no item carries it: the default stays
    EXPECT_EQ(mediator.GetItemIndex(), 2);
}

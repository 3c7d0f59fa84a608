/*
 * Tests TPlotListWindow, a plot list that is either browsed with a text search or used as a picker
 * of several plots, together with its pure search helper PlotList::Search. CountingObserver
 * records every PlotSelected and ListClosed call in order. This lets the tests check that a pick
 * is reported once for each change of row, and that closing is reported once. Keys and mouse
 * releases go straight to the widgets through the shared helpers. The picker's modal run is
 * answered in code by a ScopedModalRunner body that clicks its buttons and reads its selection.
 */
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "plot/PlotListForm.h"
#include "Plotwindowtestutils.h"

using PlotWindowTest::PressAndRelease;

namespace {

// Three rows whose substrings overlap: "n" is in Northing only when matched in lower case against
// every row, and "th" is in both Northing and Depth.
const std::vector<std::string> Rows = {"Easting", "Northing", "Depth"};

// Keeps each notification so a test can compare the full sequence, not just the last value.
struct CountingObserver : TPlotListWindowObserver {
    std::vector<std::int32_t> selected;
    int closed = 0;
    void PlotSelected(std::int32_t index) override { selected.push_back(index); }
    void ListClosed() override { ++closed; }
};

// The key code is the upper-case character, as Qt uses for letter keys, while the event text keeps
// the character as typed.
void Type(QLineEdit* edit, const QString& text)
{
    for (const QChar ch : text)
        PressAndRelease(edit, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
}

// Sets the current row first and then sends only a button release at the row's centre, which is
// enough for the window to report a pick.
void ClickRow(TPlotListWindow& list, int row)
{
    list.List->setCurrentRow(row);
    const QPoint pos = list.List->visualItemRect(list.List->item(row)).center();
    PlotWindowTest::SendMouse(list.List->viewport(), QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

}  // namespace

TEST(PlotListSearch, FromTheCurrentRowWithoutWrap)
{
    struct Case {
        std::int32_t current;
        const char* text;
        bool forward;
        std::int32_t found;
    };
    // The search starts at the row after the current one (or before it, backwards), ignores case,
    // matches substrings and never wraps. With no current row, a forward search starts at row 0
    // and a backward one finds nothing. From row 2, a forward search for "th" has no rows left and
    // gives -1.
    const Case cases[] = {
        {0, "n", true, 1},      // row 0 itself is not searched
        {1, "no", true, -1},    // from row 2 on: "Northing" is not found again
        {-1, "east", true, 0},  // nothing current: forward from row 0
        {-1, "n", false, -1},   // nothing current: backward finds nothing
        {2, "N", false, 1},     // lower case both ways
        {1, "ing", false, 0},
        {0, "DEPTH", true, 2},
        {2, "th", true, -1},    // last row: nothing after it
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlotList::Search(Rows, c.current, c.text, c.forward), c.found)
            << c.current << " " << c.text << " " << c.forward;
}

TEST(PlotListWindow, TypingSearchesAndPickingNotifiesOnce)
{
    CountingObserver observer;
    // The third argument becomes the window title as given.
    TPlotListWindow list(nullptr, &observer, "Plots of R101");
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(list.windowTitle(), "Plots of R101");
    EXPECT_EQ(list.SearchString->toolTip(), "Enter search string");
    EXPECT_EQ(list.FindPreviousBtn->toolTip(), "Find previous");
    EXPECT_EQ(list.FindNextBtn->toolTip(), "Find next");
    // Fills the three rows with row 0 current; the multiselect panel stays hidden in browse mode.
    list.FillList(Rows, 0);
    list.show();
    EXPECT_FALSE(list.MultiselectPanel->isVisible());

    // "n" moves from row 0 to Northing. After "o" the text "no" still names row 1 and the current
    // row stays there; neither keystroke reports anything.
    Type(list.SearchString, "n");
    EXPECT_EQ(list.List->currentRow(), 1);
    Type(list.SearchString, "o");
    EXPECT_EQ(list.List->currentRow(), 1);
    EXPECT_TRUE(observer.selected.empty());  // typing alone reports nothing

    // Return reports the current row once and leaves the window open.
    PressAndRelease(list.SearchString, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(observer.selected, std::vector<std::int32_t>{1});
    EXPECT_TRUE(list.isVisible());

    // Find next at the last match stays; find previous goes back.
    list.SearchString->setText("th");
    // "th" from row 1 forward reaches Depth. A second Find next has no row after 2, so it stays,
    // and Find previous goes back to Northing. Each move is reported: 1, then 2, then 1.
    list.FindNextBtn->click();
    EXPECT_EQ(list.List->currentRow(), 2);
    list.FindNextBtn->click();
    EXPECT_EQ(list.List->currentRow(), 2);
    list.FindPreviousBtn->click();
    EXPECT_EQ(list.List->currentRow(), 1);
    EXPECT_EQ(observer.selected, (std::vector<std::int32_t>{1, 2, 1}));

    // The same row again reports nothing; another row reports once.
    ClickRow(list, 1);
    ClickRow(list, 0);
    ClickRow(list, 0);
    EXPECT_EQ(observer.selected, (std::vector<std::int32_t>{1, 2, 1, 0}));

    // Following the window's plot reports nothing; Ctrl+A selects nothing extra here.
    list.SelectItem(2);
    PressAndRelease(list.List, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list.GetSelectedIndices(), std::vector<std::int32_t>{2});
    PlotWindowTest::SaveScreenshot(list, "plot-list.png");

    // WA_DeleteOnClose was cleared above, so close here only hides the window and reports
    // ListClosed once.
    list.close();
    EXPECT_EQ(observer.closed, 1);
}

TEST(PlotListWindow, NothingCurrentReportsNothing)
{
    CountingObserver observer;
    TPlotListWindow list(nullptr, &observer, "Plots");
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    // FillList with -1 leaves no current row, so neither a stray key nor a backward search can
    // produce a pick.
    list.FillList(Rows, -1);
    list.show();
    PressAndRelease(list.List, Qt::Key_Shift);
    list.FindPreviousBtn->click();
    EXPECT_TRUE(observer.selected.empty());
}

// Escape closes this heap window; the QPointer turns null only after the posted deferred deletion
// is processed.
TEST(PlotListWindow, BrowseListFreesItselfAndReportsItsClosingOnce)
{
    CountingObserver observer;
    auto* list = new TPlotListWindow(nullptr, &observer, "Plots");
    QPointer<TPlotListWindow> alive(list);
    list->FillList(Rows, 0);
    list->show();
    PressAndRelease(list->List, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(observer.closed, 1);
    EXPECT_TRUE(alive.isNull());
}

TEST(PlotListWindow, PickerSelectsAllNoneAndAnswersAscending)
{
    // A picker needs no observer, so null is passed; SetMultiSelectMode starts with every row
    // selected.
    TPlotListWindow picker(nullptr, nullptr, "Select Plots to Save");
    picker.FillList(Rows, 0);
    picker.SetMultiSelectMode();
    EXPECT_EQ(picker.GetSelectedIndices(), (std::vector<std::int32_t>{0, 1, 2}));

    std::vector<std::int32_t> afterNone;
    std::vector<std::int32_t> afterCtrlA;
    std::vector<std::int32_t> picked;
    {
        // The body runs while ExecModal waits; the runner has already shown the picker, so panel
        // visibility can be checked. None clears, Ctrl+A selects all three, and a selection made
        // in the order 2 then 0 still comes back ascending.
        PlotWindowTest::ScopedModalRunner runner([&](QDialog&) {
            EXPECT_TRUE(picker.MultiselectPanel->isVisible());
            EXPECT_FALSE(picker.SearchPanel->isVisible());
            picker.NoneButton->click();
            afterNone = picker.GetSelectedIndices();
            PressAndRelease(picker.List, Qt::Key_A, Qt::ControlModifier);
            afterCtrlA = picker.GetSelectedIndices();
            picker.NoneButton->click();
            picker.List->item(2)->setSelected(true);
            picker.List->item(0)->setSelected(true);
            picked = picker.GetSelectedIndices();
            PlotWindowTest::SaveScreenshot(picker, "plot-picker.png");
            picker.OkButton->click();
            // OkButton accepts the dialog, so result() returns Accepted, and that is what
            // ExecModal hands back.
            return picker.result();
        });
        EXPECT_EQ(Gui::ExecModal(picker), QDialog::Accepted);
    }
    EXPECT_TRUE(afterNone.empty());
    EXPECT_EQ(afterCtrlA, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(picked, (std::vector<std::int32_t>{0, 2}));
    // The picker outlives its run: the caller reads it and frees it.
    EXPECT_EQ(picker.GetSelectedIndices(), (std::vector<std::int32_t>{0, 2}));
    // The picker keeps working after its run: All still selects all three rows.
    picker.AllButton->click();
    EXPECT_EQ(picker.GetSelectedIndices().size(), 3u);
}

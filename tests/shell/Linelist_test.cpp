/*
 * Tests the line-selection dialog TLineList: its caption, fixed size and controls, the rule that
 * decides Ctrl+A, double clicks that accept the selection as it stands, and the three ways to
 * cancel. Modal cases construct a ScriptedModalRunner before calling Gui::ExecModal; the runner
 * plays its script against the dialog named "TLineList" once it is open, and Pending() gives how
 * many scripted steps were never reached. TenLines supplies the ten items most cases share.
 */
#include "shell/Linelist.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include "framework/gui/Modalseam.h"
#include "support/Screenshots.h"
#include "support/Scriptedmodalrunner.h"

namespace {

using TestSupport::Click;
using TestSupport::CloseWindow;
using TestSupport::Do;
using TestSupport::PressKey;
using TestSupport::ScriptedModalRunner;

// Gives "1001" through "1010", so row r holds 1001 + r; for example, row 4 is "1005".
std::vector<std::string> TenLines()
{
    std::vector<std::string> lines;
    for (int line = 1001; line <= 1010; ++line)
        lines.push_back(std::to_string(line));
    return lines;
}

// A double click at a point of the list's viewport, as the mouse gives it.
void DoubleClickAt(QListWidget& list, QPoint at)
{
    // Mouse input goes to the viewport rather than the list, because a QListWidget, as a scroll
    // area, takes its mouse events there; positions are viewport-local and the global point is
    // mapped from the same spot.
    QWidget* viewport = list.viewport();
    const QPointF local(at);
    const QPointF global(viewport->mapToGlobal(at));
    // Press, release, double-click, release is the order Qt gives for a double click; the one
    // release event is sent twice.
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &dbl);
    QApplication::sendEvent(viewport, &release);
}

TEST(LineListTest, FormHasItsCaptionSizeAndControls)
{
    TLineList dialog(nullptr);
    EXPECT_EQ(dialog.objectName(), "TLineList");
    EXPECT_EQ(dialog.windowTitle(), "Select Lines");
    EXPECT_EQ(dialog.size(), QSize(210, 315));
    // Equal minimum and maximum sizes leave the user no room to resize.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());  // not resizable
    EXPECT_EQ(dialog.ListBox1->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(dialog.Panel1->height(), 41);
    EXPECT_EQ(dialog.OkBtn->size(), QSize(75, 25));
    EXPECT_EQ(dialog.CancelBtn->size(), QSize(75, 25));
    EXPECT_EQ(dialog.ListBox1->count(), 0);
}

TEST(LineListTest, SelectAllKeyRule)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers shift;
        bool all;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::ControlModifier, true},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, true},  // capital A
        {Qt::Key_A, Qt::NoModifier, false},
        {Qt::Key_A, Qt::ShiftModifier, false},
        {Qt::Key_A, Qt::AltModifier, false},
        {Qt::Key_B, Qt::ControlModifier, false},
    };
    // Ctrl+A and Ctrl+Shift+A select all; A alone, Shift+A, Alt+A and Ctrl+B do not.
    for (const Case& c : cases)
        EXPECT_EQ(IsSelectAllKey(c.key, c.shift), c.all) << c.key << " " << c.shift.toInt();
}

TEST(LineListTest, DoubleClickOnEmptyPartIsOkWithTheSelectionAsItStands)
{
    {
        TLineList dialog(nullptr);
        dialog.AddItems({"1001", "1002"});
        ScriptedModalRunner runner;
        // Below the last item: no item is hit, nothing is selected.
        runner.Expect("TLineList", {Do([](QDialog& d) {
                          auto& list = static_cast<TLineList&>(d);
                          // The click sits 5 pixels above the viewport's bottom, well past two
                          // short rows, so the double click alone must accept the dialog.
                          DoubleClickAt(*list.ListBox1, QPoint(20, list.ListBox1->viewport()->height() - 5));
                      })});
        EXPECT_EQ(Gui::ExecModal(dialog), QDialog::Accepted);
        EXPECT_TRUE(dialog.SelectedRows().empty());
        // Zero pending steps shows the scripted double click actually ran before the dialog
        // closed.
        EXPECT_EQ(runner.Pending(), 0u);
    }
    {
        TLineList dialog(nullptr);
        dialog.AddItems(TenLines());
        ScriptedModalRunner runner;
        runner.Expect("TLineList", {Do([](QDialog& d) {
                          auto& list = static_cast<TLineList&>(d);
                          list.ListBox1->item(1)->setSelected(true);
                          list.ListBox1->item(4)->setSelected(true);
                          // The handler is called directly with rows 1 and 4 already chosen, so Ok
                          // returns exactly those rows: "1002" and "1005".
                          list.ListBox1DblClick();
                      })});
        EXPECT_EQ(Gui::ExecModal(dialog), QDialog::Accepted);
        EXPECT_EQ(dialog.SelectedRows(), (std::vector<int>{1, 4}));
        EXPECT_EQ(dialog.SelectedItems(), (std::vector<std::string>{"1002", "1005"}));
    }
}

TEST(LineListTest, CtrlASelectsAllAndAAloneNothing)
{
    {
        TLineList dialog(nullptr);
        dialog.AddItems(TenLines());
        ScriptedModalRunner runner;
        // A without Ctrl, then Ok: the dialog still accepts, with nothing selected.
        runner.Expect("TLineList", {PressKey(Qt::Key_A, "ListBox1"), Click("OkBtn")});
        EXPECT_EQ(Gui::ExecModal(dialog), QDialog::Accepted);
        EXPECT_TRUE(dialog.SelectedItems().empty());
    }
    {
        TLineList dialog(nullptr);
        dialog.AddItems(TenLines());
        ScriptedModalRunner runner;
        runner.Expect("TLineList", {PressKey(Qt::Key_A, "ListBox1", Qt::ControlModifier), Do([](QDialog& d) {
                                        // The screenshot is taken between Ctrl+A and Ok, so it
                                        // shows all ten rows selected.
                                        TestSupport::SaveScreenshot(d, "tlinelist.png");
                                    }),
                                    Click("OkBtn")});
        EXPECT_EQ(Gui::ExecModal(dialog), QDialog::Accepted);
        EXPECT_EQ(dialog.SelectedItems(), TenLines());
    }
    {
        // The key release alone does it, whatever the list did on the press.
        TLineList dialog(nullptr);
        dialog.AddItems(TenLines());
        // No press is sent before this release, so the ten selected rows follow from the release
        // and its Control modifier alone.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier);
        QApplication::sendEvent(dialog.ListBox1, &release);
        EXPECT_EQ(dialog.SelectedRows().size(), 10u);
    }
}

TEST(LineListTest, CancelCloseBoxAndEscapeGiveCancel)
{
    const std::vector<std::vector<TestSupport::ModalAction>> scripts = {
        {Click("CancelBtn")},
        {CloseWindow()},
        {PressKey(Qt::Key_Escape, "ListBox1")},
    };
    for (const auto& script : scripts) {
        TLineList dialog(nullptr);
        dialog.AddItems(TenLines());
        // A row is selected beforehand so that each path is seen to reject even with a selection
        // in place.
        dialog.ListBox1->item(2)->setSelected(true);
        ScriptedModalRunner runner;
        runner.Expect("TLineList", script);
        EXPECT_EQ(Gui::ExecModal(dialog), QDialog::Rejected);
        EXPECT_EQ(runner.Pending(), 0u);
    }
}

}  // namespace

/*
 * Tests TPrintPlot, the dialog that chooses a page title, a grid of rows by columns each from 1 to
 * 10, an orientation and the plots to print. Each run goes through ScopedModalRunner: the body
 * clicks buttons or types into the spin boxes while the dialog is shown, and the test then reads
 * Rows, Columns, Orientation and Accepted. The same dialog object is run several times to show
 * that choices persist between showings and that Accepted is cleared at each one. Typed counts are
 * checked on OK or Return, and refused text keeps the dialog open with a message.
 */
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "plot/PrintPlotForm.h"
#include "Plotwindowtestutils.h"
#include "support/Recordingmessageservice.h"

using PlotWindowTest::PressAndRelease;

namespace {

// Clears first so Fill can be called again without duplicating the three plot names.
void Fill(TPrintPlot& dialog)
{
    dialog.ListBox->clear();
    dialog.ListBox->addItems({"Easting", "Northing", "Depth"});
}

// The body runs while the dialog is shown; returning result() after a button click hands ExecModal
// the dialog's own answer.
int RunModal(TPrintPlot& dialog, const std::function<void()>& body)
{
    PlotWindowTest::ScopedModalRunner runner([&](QDialog&) {
        body();
        return dialog.result();
    });
    return Gui::ExecModal(dialog);
}

}  // namespace

TEST(PrintPlotDialog, OkUntouchedGivesOneByOnePortrait)
{
    TPrintPlot dialog(nullptr);
    Fill(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Print Plots");
    EXPECT_EQ(dialog.RowsUpDown->objectName(), "Rows");
    EXPECT_EQ(dialog.ColsUpDown->objectName(), "Cols");
    EXPECT_EQ(dialog.ListBox->toolTip(), "<Crrl>+A to select all");
    EXPECT_EQ(RunModal(dialog, [&] {
                  // Either the title field holds focus or no widget has focus at all, which a run
                  // without a window system can produce.
                  EXPECT_TRUE(dialog.PlotTitle->hasFocus() || !QApplication::focusWidget());
                  PlotWindowTest::SaveScreenshot(dialog, "plot-print-layout.png");
                  dialog.OKBtn->click();
              }),
              QDialog::Accepted);
    // Untouched, the dialog gives one row, one column and orientation 0, portrait.
    EXPECT_EQ(dialog.Rows(), 1);
    EXPECT_EQ(dialog.Columns(), 1);
    EXPECT_EQ(dialog.Orientation(), 0);
    EXPECT_TRUE(dialog.Accepted());
    EXPECT_FALSE(dialog.isVisible());
}

TEST(PrintPlotDialog, CancelKeepsTheChoicesButIsNotAccepted)
{
    TPrintPlot dialog(nullptr);
    Fill(dialog);
    // The first run is accepted; the second changes rows and orientation and then cancels. The new
    // values stay readable, but Accepted reports false.
    RunModal(dialog, [&] { dialog.OKBtn->click(); });
    ASSERT_TRUE(dialog.Accepted());
    RunModal(dialog, [&] {
        EXPECT_FALSE(dialog.Accepted());  // cleared at every showing
        dialog.RowsUpDown->stepUp();
        dialog.LandscapeButton->click();
        dialog.CancelBtn->click();
    });
    EXPECT_FALSE(dialog.Accepted());
    EXPECT_EQ(dialog.Rows(), 2);
    EXPECT_EQ(dialog.Orientation(), 1);
}

TEST(PrintPlotDialog, CountsStayWithinOneToTenAndTypedOnesAreTaken)
{
    TPrintPlot dialog(nullptr);
    Fill(dialog);
    // Stepping down from 1 stays at 1, and twelve steps up from 1 stop at 10. Columns reads the
    // box straight away, without a run.
    dialog.RowsUpDown->stepDown();
    EXPECT_EQ(dialog.RowsUpDown->value(), 1);
    for (int i = 0; i < 12; ++i)
        dialog.ColsUpDown->stepUp();
    EXPECT_EQ(dialog.ColsUpDown->value(), 10);
    EXPECT_EQ(dialog.Columns(), 10);

    // Selecting all first makes the typed text replace the box's contents instead of adding to
    // them.
    const auto type = [](QSpinBox* box, const char* text) {
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(text));
    };
    TestSupport::ScopedRecordingMessageService messages;
    // Typed digits are the counts: 2 rows of 3.
    EXPECT_EQ(RunModal(dialog, [&] {
                  type(dialog.RowsUpDown, "2");
                  type(dialog.ColsUpDown, "3");
                  dialog.OKBtn->click();
              }),
              QDialog::Accepted);
    EXPECT_EQ(dialog.Rows(), 2);
    EXPECT_EQ(dialog.Columns(), 3);
    EXPECT_TRUE(messages.Texts().empty());

    // Anything else keeps the dialog open and the counts as they were.
    struct Case {
        QSpinBox* box;
        const char* typed;
        const char* message;
    };
    // A non-number, a value below 1, a value above 10 and trailing text are each refused. The
    // message quotes the text, names the field and gives the range, while the boxes still show 2
    // and 3.
    const Case cases[] = {
        {dialog.RowsUpDown, "x", "\"x\" is not a value for No. Rows.\n\nEnter a whole number from 1 to 10."},
        {dialog.RowsUpDown, "0", "\"0\" is not a value for No. Rows.\n\nEnter a whole number from 1 to 10."},
        {dialog.ColsUpDown, "11", "\"11\" is not a value for No. Columns.\n\nEnter a whole number from 1 to 10."},
        {dialog.ColsUpDown, "3x", "\"3x\" is not a value for No. Columns.\n\nEnter a whole number from 1 to 10."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        RunModal(dialog, [&] {
            type(c.box, c.typed);
            dialog.OKBtn->click();
            EXPECT_TRUE(dialog.isVisible());
            ASSERT_FALSE(messages.Texts().empty());
            EXPECT_EQ(messages.Texts().back(), c.message);
            EXPECT_EQ(dialog.RowsUpDown->value(), 2);
            EXPECT_EQ(dialog.ColsUpDown->value(), 3);
            // Cancel after a refusal leaves the last accepted counts, 2 by 3.
            dialog.CancelBtn->click();
        });
        EXPECT_FALSE(dialog.Accepted());
        EXPECT_EQ(dialog.Rows(), 2);
        EXPECT_EQ(dialog.Columns(), 3);
    }
    // Enter on text that is no count is refused too, and the next showing shows the counts.
    RunModal(dialog, [&] {
        // The next showing displays the stored count again, not the refused text.
        EXPECT_EQ(dialog.RowsUpDown->text(), QStringLiteral("2"));
        type(dialog.RowsUpDown, "y");
        // Return in a spin box goes through the same check as OK: "y" is refused and the dialog
        // stays open, then "4" with Return accepts.
        QTest::keyClick(dialog.RowsUpDown, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(messages.Texts().back(), "\"y\" is not a value for No. Rows.\n\nEnter a whole number from 1 to 10.");
        type(dialog.RowsUpDown, "4");
        QTest::keyClick(dialog.RowsUpDown, Qt::Key_Return);
    });
    EXPECT_TRUE(dialog.Accepted());
    EXPECT_EQ(dialog.Rows(), 4);
}

TEST(PrintPlotDialog, CtrlASelectsEveryPlotPlainADoesNot)
{
    TPrintPlot dialog(nullptr);
    Fill(dialog);
    dialog.show();
    dialog.ListBox->setCurrentRow(1);
    // A plain "a" selects fewer than all three plots; only Ctrl+A selects every one.
    PressAndRelease(dialog.ListBox, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_LT(dialog.ListBox->selectedItems().size(), 3);
    PressAndRelease(dialog.ListBox, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(dialog.ListBox->selectedItems().size(), 3);
}

TEST(PrintPlotDialog, ASecondShowingKeepsTheValues)
{
    TPrintPlot dialog(nullptr);
    Fill(dialog);
    RunModal(dialog, [&] {
        dialog.PlotTitle->setText("Line 1001");
        dialog.RowsUpDown->setValue(3);
        dialog.ColsUpDown->setValue(2);
        dialog.LandscapeButton->click();
        dialog.OKBtn->click();
    });
    // Title, row count and landscape all come back on the second showing, and OK there keeps 3 by
    // 2 landscape.
    RunModal(dialog, [&] {
        EXPECT_EQ(dialog.PlotTitle->text(), "Line 1001");
        EXPECT_EQ(dialog.RowsUpDown->value(), 3);
        EXPECT_TRUE(dialog.LandscapeButton->isChecked());
        dialog.OKBtn->click();
    });
    EXPECT_EQ(dialog.Rows(), 3);
    EXPECT_EQ(dialog.Columns(), 2);
    EXPECT_EQ(dialog.Orientation(), 1);
    EXPECT_TRUE(dialog.Accepted());
}

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include "plot/PrintPlotForm.h"
#include "Plotwindowtestutils.h"

using PlotWindowTest::PressAndRelease;

namespace {

void Fill(TPrintPlot& dialog)
{
    dialog.ListBox->clear();
    dialog.ListBox->addItems({"Easting", "Northing", "Depth"});
}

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
                  EXPECT_TRUE(dialog.PlotTitle->hasFocus() || !QApplication::focusWidget());
                  PlotWindowTest::SaveScreenshot(dialog, "plot-print-layout.png");
                  dialog.OKBtn->click();
              }),
              QDialog::Accepted);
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

TEST(PrintPlotDialog, CountsStayWithinOneToTenAndAreNotTyped)
{
    TPrintPlot dialog(nullptr);
    dialog.RowsUpDown->stepDown();
    EXPECT_EQ(dialog.RowsUpDown->value(), 1);
    for (int i = 0; i < 12; ++i)
        dialog.ColsUpDown->stepUp();
    EXPECT_EQ(dialog.ColsUpDown->value(), 10);
    EXPECT_EQ(dialog.Columns(), 10);
    auto* edit = dialog.RowsUpDown->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    PressAndRelease(dialog.RowsUpDown, Qt::Key_7, Qt::NoModifier, "7");
    EXPECT_EQ(dialog.RowsUpDown->value(), 1);
}

TEST(PrintPlotDialog, CtrlASelectsEveryPlotPlainADoesNot)
{
    TPrintPlot dialog(nullptr);
    Fill(dialog);
    dialog.show();
    dialog.ListBox->setCurrentRow(1);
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

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QWidget>
#include <clocale>
#include <gtest/gtest.h>

#include "framework/gui/Controlutils.h"
#include "support/Testutils.h"

using namespace Gui;

TEST(Controlutils, EditBoxesReadTrimmed)
{
    QLineEdit edit;
    edit.setText(QStringLiteral("  42   "));
    EXPECT_EQ(GetControlText(&edit), "42");
    EXPECT_EQ(GetControlInt(&edit, -1), 42);
    edit.setText(QString());
    EXPECT_EQ(GetControlInt(&edit, -1), -1);
    EXPECT_DOUBLE_EQ(GetControlFloat(&edit, 9.5), 9.5);
    EXPECT_DOUBLE_EQ(GetControlFloatOrZero(&edit), 0.0);
    edit.setText(QStringLiteral(" 12.5 "));
    EXPECT_DOUBLE_EQ(GetControlFloat(&edit, -1), 12.5);
    edit.setText(QStringLiteral("12,5"));
    EXPECT_DOUBLE_EQ(GetControlFloat(&edit, -1), -1);
    edit.setText(QStringLiteral(" Stra\u00DFe "));
    EXPECT_EQ(GetControlText(&edit), "Stra\xC3\x9F" "e");
}

TEST(Controlutils, GermanLocaleDoesNotChangeTheDecimalSeparator)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_FAIL() << "de_DE.UTF-8 is not installed";
    QLineEdit edit;
    edit.setText(QStringLiteral("1.25"));
    EXPECT_DOUBLE_EQ(GetControlFloat(&edit, -1), 1.25);
    edit.setText(QStringLiteral("1,25"));
    EXPECT_DOUBLE_EQ(GetControlFloat(&edit, -1), -1);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Controlutils, OtherControls)
{
    QComboBox editable;
    editable.setEditable(true);
    editable.setEditText(QStringLiteral(" 7 "));
    EXPECT_EQ(GetControlInt(&editable, 0), 7);
    QComboBox fixed;
    fixed.addItems({QStringLiteral("Offset"), QStringLiteral("ID Number")});
    fixed.setCurrentIndex(1);
    EXPECT_EQ(GetControlText(&fixed), "ID Number");
    QSpinBox spin;
    spin.setValue(5);
    EXPECT_EQ(GetControlInt(&spin, 0), 5);
    QPlainTextEdit plain;
    plain.setPlainText(QStringLiteral("\n text \n"));
    EXPECT_EQ(GetControlText(&plain), "text");
    QLabel label(QStringLiteral(" 3.5"));
    EXPECT_DOUBLE_EQ(GetControlFloat(&label, 0), 3.5);
    QWidget plainWidget;
    EXPECT_EQ(GetControlText(&plainWidget), "");
    EXPECT_EQ(GetControlText(nullptr), "");
    EXPECT_EQ(GetControlInt(nullptr, 3), 3);
}

TEST(Controlutils, IsChecked)
{
    QCheckBox box;
    EXPECT_FALSE(IsChecked(&box));
    box.setChecked(true);
    EXPECT_TRUE(IsChecked(&box));
    EXPECT_FALSE(IsChecked(nullptr));
}

TEST(Controlutils, ShellOpenRefusesMissingFiles)
{
    TestSupport::TempDir dir;
    EXPECT_EQ(ShellOpen((dir / "missing.pdf").string()), 2);
    EXPECT_EQ(ShellOpen(""), 2);
    EXPECT_EQ(ShellOpen("$(touch /tmp/x).pdf", "--flag"), 2);
}

/*
 * Checks the control helpers: reading trimmed text and numbers from many kinds of widget, reading
 * check boxes, opening files through the desktop with a message naming what failed, and the rule
 * that an unfocused combo or spin box passes the wheel on. The desktop is replaced with
 * SetDesktopOpener and messages are captured, so nothing opens and each result can be checked.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <clocale>
#include <functional>
#include <gtest/gtest.h>

#include "framework/gui/Controlutils.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"
#include "support/Wheel.h"

using namespace Gui;

// Text is trimmed before parsing; empty text gives the caller's default, or 0 for
// GetControlFloatOrZero. A comma is not a decimal point, and non-ASCII text comes back as UTF-8
// bytes.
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

// Switching the C locale to German must not make a comma acceptable; the locale is restored at the
// end.
TEST(Controlutils, GermanLocaleDoesNotChangeTheDecimalSeparator)
{
    // Copied into a std::string because the pointer setlocale returns may be overwritten by the
    // next setlocale call.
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
    // Editable combos read their edit text and fixed ones their current item; spin boxes read
    // their value. Labels are parsed too, while other widgets and null give empty text or the
    // default.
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
    // Missing and empty paths give 2. A name holding shell syntax is judged as a path like any
    // other and, since no such file exists, also gives 2.
    EXPECT_EQ(ShellOpen((dir / "missing.pdf").string()), 2);
    EXPECT_EQ(ShellOpen(""), 2);
    EXPECT_EQ(ShellOpen("$(touch /tmp/x).pdf", "--flag"), 2);
}

// What the person asked to open and nothing opened is told, with its path; what opened
// says nothing.
TEST(Controlutils, OpenOrTellNamesWhatDidNotOpen)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "Manual.pdf", "%PDF-1.4\n");
    const std::string file = (dir / "Manual.pdf").string();
    const std::string missing = (dir / "Missing.pdf").string();
    struct Case {
        const char* name;
        std::string path;
        const char* what;
        bool desktopOpens;
        int result;
        std::string message;  // empty: none
    };
    // Results: 42 when the desktop opens the item, 31 when no program takes it, 2 when it does not
    // exist, each with the message shown.
    const Case cases[] = {
        {"opened", file, "file", true, 42, ""},
        {"no program for the file", file, "file", false, 31,
         "Unable to open file:\n\n" + file + "\n\nNo program on this computer is set up to open it."},
        {"no program for the folder", dir.Path().string(), "folder", false, 31,
         "Unable to open folder:\n\n" + dir.Path().string() + "\n\nNo program on this computer is set up to open it."},
        {"missing file", missing, "file", true, 2, "Unable to find file:\n\n" + missing},
        {"empty folder field", "", "folder", true, 2, "Unable to find folder:\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::ScopedRecordingMessageService messages;
        std::vector<QUrl> handed;
        // The replacement returns whether the desktop "opens", and it is swapped back right after
        // the call. That restore keeps later code from calling a lambda that holds references to
        // this loop's locals.
        const DesktopOpener previous = SetDesktopOpener([&](const QUrl& url) {
            handed.push_back(url);
            return c.desktopOpens;
        });
        EXPECT_EQ(OpenOrTell(c.path, c.what), c.result);
        SetDesktopOpener(previous);
        EXPECT_EQ(messages.Texts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        // Only what exists reaches the desktop, as a local file.
        EXPECT_EQ(handed.size(), c.result == 2 ? 0u : 1u);
        if (!handed.empty()) {
            EXPECT_EQ(handed[0].toLocalFile().toStdString(), c.path);
        }
    }
}

namespace {

// Every control made here is a combo box or a spin box, so these two reads cover them all.
QString ShownValue(const QWidget* control)
{
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    return qobject_cast<const QAbstractSpinBox*>(control)->text();
}

// make builds one control under the parent it is given, so each kind can be placed both inside the
// scroll area and directly on the dialog.
struct WheelCase {
    const char* name;
    std::function<QWidget*(QWidget*)> make;
};

}  // namespace

// The application's one rule: a combo box or spin box without the focus passes the wheel
// to what holds it (here a scroll area, or the dialog), and takes it once focused.
TEST(Controlutils, OnlyAFocusedComboOrSpinBoxTakesTheWheel)
{
    const WheelCase cases[] = {
        {"list",
         [](QWidget* parent) -> QWidget* {
             auto* box = new QComboBox(parent);
             box->addItems({"Monthly", "Weekly", "Never", "Daily"});
             box->setCurrentIndex(1);
             return box;
         }},
        {"editable list",
         [](QWidget* parent) -> QWidget* {
             auto* box = new QComboBox(parent);
             box->setEditable(true);
             box->addItems({"1", "2", "3"});
             box->setCurrentIndex(1);
             return box;
         }},
        {"whole numbers",
         [](QWidget* parent) -> QWidget* {
             auto* box = new QSpinBox(parent);
             box->setRange(1, 10);
             box->setValue(3);
             return box;
         }},
        {"real numbers",
         [](QWidget* parent) -> QWidget* {
             auto* box = new QDoubleSpinBox(parent);
             box->setValue(2.5);
             return box;
         }},
    };
    // The line edit holds the focus elsewhere. The page is far taller than the 150-high area so
    // the wheel has room to scroll, and each control kind appears in both places.
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* elsewhere = new QLineEdit(&dialog);
    layout->addWidget(elsewhere);
    auto* area = new QScrollArea(&dialog);
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    page->setMinimumHeight(2000);
    area->setWidget(page);
    area->setWidgetResizable(true);
    area->setFixedHeight(150);
    layout->addWidget(area);
    struct Placed {
        const char* name;
        QWidget* control;
        bool scrolls;
    };
    std::vector<Placed> placed;
    for (const WheelCase& c : cases) {
        QWidget* inArea = c.make(page);
        pageLayout->insertWidget(pageLayout->count(), inArea);
        placed.push_back({c.name, inArea, true});
        QWidget* onDialog = c.make(&dialog);
        layout->addWidget(onDialog);
        placed.push_back({c.name, onDialog, false});
    }
    pageLayout->addStretch(1);
    dialog.show();
    dialog.activateWindow();
    // Focus only moves within an active window, so the checks below need the dialog active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QScrollBar* bar = area->verticalScrollBar();

    for (const Placed& p : placed) {
        SCOPED_TRACE(std::string(p.name) + (p.scrolls ? " in the scroll area" : " on the dialog"));
        // Resetting the scroll bar first means any movement comes from this wheel turn.
        bar->setValue(0);
        elsewhere->setFocus();
        ASSERT_TRUE(elsewhere->hasFocus());
        const QString before = ShownValue(p.control);
        // Unfocused, the value and focus stay put; the area scrolls only when the control lies
        // inside it.
        TestSupport::TurnWheel(*p.control, -1);
        EXPECT_EQ(ShownValue(p.control), before);
        EXPECT_TRUE(elsewhere->hasFocus());
        EXPECT_EQ(bar->value() > 0, p.scrolls);

        p.control->setFocus();
        bar->setValue(0);
        // Focused, the control takes the wheel: its value changes and the area does not scroll.
        TestSupport::TurnWheel(*p.control, -1);
        EXPECT_NE(ShownValue(p.control), before);
        EXPECT_EQ(bar->value(), 0);
    }
    EXPECT_TRUE(TestSupport::UnfocusedWheelChanges(dialog).empty());
}


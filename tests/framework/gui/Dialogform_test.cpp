/*
 * Drives the TDialog form and TListDialog through their public widgets. Each test builds a dialog
 * from DialogParms and a layout code, or runs one through a prompt helper, then checks one of four
 * things: which rows, buttons and sizes show, how text is trimmed and combo indexes kept in range,
 * how the edit fields react to events, and what the helpers return. Modal runs go through
 * ScriptedModalRunner. Each test lines its Expect calls up, one script per dialog, in the order
 * the code under test opens those dialogs.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include "framework/gui/Dialogform.h"
#include "framework/gui/Listdialog.h"
#include "framework/gui/Modalseam.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Screenshots.h"
#include "support/Testutils.h"

using namespace TestSupport;


// Each row of the table gives a layout code and what the shown dialog must reveal. Visibility is
// read after show(), because Qt reports any widget in a hidden window as not visible.
TEST(TDialogLayout, EachCodeShowsItsRowsButtonsAndSize)
{
    // These are the expected visibilities of Panel1, Edit1, Panel2, ComboPanel, BrowseBtn1,
    // BrowseBtn2 and CheckBox, in that order, then the dialog's height and width in pixels.
    struct Case {
        int code;
        bool row1, field1, row2, combo, browse1, browse2, check;
        int height, width;
    };
    // Codes 1 and 4 show a browse button and double the width to 760. Codes 4 to 6 show the second
    // row, which raises the height from 121 to 187. Code 7 shows only the combo row. Code 9 has no
    // layout of its own and must come out exactly like code 0.
    const Case cases[] = {
        {0, true, true, false, false, false, false, false, 121, 380},
        {1, true, true, false, false, true, false, false, 121, 760},
        {2, true, false, false, false, false, false, true, 121, 380},
        {3, true, true, false, false, false, false, true, 121, 380},
        {4, true, true, true, false, false, true, false, 187, 760},
        {5, true, true, true, false, false, false, false, 187, 380},
        {6, true, true, true, false, false, false, true, 187, 380},
        {7, false, false, false, true, false, false, false, 121, 380},
        {9, true, true, false, false, false, false, false, 121, 380},  // unknown: as 0
    };
    for (const Case& c : cases) {
        DialogParms parms;
        parms.Caption = "Layout";
        parms.Prompt1 = "First";
        parms.Prompt2 = "Second";
        // TDialog takes a parent, the parameters and the layout code. With a null parent the
        // dialog is a top-level window that show() can make visible by itself.
        TDialog dialog(nullptr, parms, c.code);
        dialog.show();
        EXPECT_EQ(dialog.Panel1->isVisible(), c.row1) << c.code;
        EXPECT_EQ(dialog.Edit1->isVisible(), c.field1) << c.code;
        EXPECT_EQ(dialog.Panel2->isVisible(), c.row2) << c.code;
        EXPECT_EQ(dialog.ComboPanel->isVisible(), c.combo) << c.code;
        EXPECT_EQ(dialog.BrowseBtn1->isVisible(), c.browse1) << c.code;
        EXPECT_EQ(dialog.BrowseBtn2->isVisible(), c.browse2) << c.code;
        EXPECT_EQ(dialog.CheckBox->isVisible(), c.check) << c.code;
        // With these parameters, every code in the table shows both OK and Cancel.
        EXPECT_TRUE(dialog.OKBtn->isVisible() && dialog.CancelBtn->isVisible()) << c.code;
        EXPECT_EQ(dialog.height(), c.height) << c.code;
        EXPECT_EQ(dialog.width(), c.width) << c.code;
        // Only the two-row layouts are saved as pictures: code 4 with its browse button and code 6
        // with its check box.
        if (c.code == 4) {
            EXPECT_TRUE(SaveScreenshot(dialog, "tdialog_layout4.png"));
        }
        if (c.code == 6) {
            EXPECT_TRUE(SaveScreenshot(dialog, "tdialog_layout6.png"));
        }
        dialog.hide();
    }
    // DialogClientHeight(1) and DialogClientHeight(2) must match the heights the table expects for
    // the one-row and two-row codes.
    EXPECT_EQ(DialogClientHeight(1), 121);
    EXPECT_EQ(DialogClientHeight(2), 187);
}

// Custom captions must land on OK, Cancel and the check box. YesNoButtons replaces the button
// captions, and HideCancel frees Cancel's slot for the check box.
TEST(TDialogLayout, CaptionsHideCancelAndLongPrompts)
{
    DialogParms parms;
    parms.OkCaption = "Split";
    parms.CancelCaption = "Skip";
    parms.CheckBoxCaption = "Case sensitive";
    {
        TDialog dialog(nullptr, parms, 3);
        EXPECT_EQ(dialog.OKBtn->text(), "Split");
        EXPECT_EQ(dialog.CancelBtn->text(), "Skip");
        EXPECT_EQ(dialog.CheckBox->text(), "Case sensitive");
        // While Cancel is shown, the check box's left edge is at x 223. The second dialog measures
        // the shift from this value.
        EXPECT_EQ(dialog.CheckBox->x(), 223);
    }
    // YesNoButtons takes precedence over the OkCaption and CancelCaption set above.
    parms.YesNoButtons = true;
    parms.HideCancel = true;
    {
        TDialog dialog(nullptr, parms, 3);
        EXPECT_EQ(dialog.OKBtn->text(), "Yes");
        EXPECT_EQ(dialog.CancelBtn->text(), "No");
        EXPECT_TRUE(dialog.CancelBtn->isHidden());
        // The check box moves into Cancel's place and widens by as much.
        EXPECT_EQ(dialog.CheckBox->x(), 223 - 88);
        // Beside Cancel the check box is 147 wide. With Cancel hidden it gains the 88 it moved
        // left, so its right edge stays put: 223 + 147 = 370 = 135 + 235.
        EXPECT_EQ(dialog.CheckBox->width(), 147 + 88);
        dialog.show();
        EXPECT_TRUE(SaveScreenshot(dialog, "tdialog_yesno_hidecancel.png"));
    }
    // A 120-character prompt is wider than the default 380. The dialog then widens to 29 + label
    // width × 1.1, truncated to int; for example, a 900-pixel label gives 29 + 990 = 1019.
    DialogParms longPrompt;
    longPrompt.Prompt2 = std::string(120, 'W');
    TDialog dialog(nullptr, longPrompt, 5);
    // The label is measured in its own font, so the expectation follows whatever font the platform
    // supplies.
    const int labelWidth = QFontMetrics(dialog.Label2->font()).horizontalAdvance(dialog.Label2->text());
    ASSERT_GT(labelWidth, 380);
    EXPECT_EQ(dialog.width(), static_cast<int>(29 + labelWidth * 1.1));
}

TEST(TDialogRules, TrimmingAndComboStartIndex)
{
    // TrimDialogText strips leading and trailing whitespace and control characters such as tab,
    // CR, LF, 0x01 and 0x1f. It keeps inner spaces and non-ASCII letters, and all-blank input
    // gives an empty string.
    const std::pair<std::string, std::string> trims[] = {
        {"  12 \t", "12"}, {"\t\r\n", ""}, {"   ", ""}, {"a b", "a b"}, {" \x01x\x1f ", "x"}, {"Zoë ", "Zoë"}};
    for (const auto& [in, out] : trims)
        EXPECT_EQ(TrimDialogText(in), out) << in;

    struct Case {
        int index, count, expected;
    };
    // DialogStartIndex keeps an index inside [0, count) as it is. An index at or past the end
    // becomes 0, -1 stays -1, and an empty list always gives -1; for example, (3, 3) gives 0 and
    // (5, 0) gives -1.
    const Case cases[] = {{0, 3, 0}, {2, 3, 2}, {3, 3, 0}, {7, 3, 0}, {-1, 3, -1}, {0, 0, -1}, {5, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(DialogStartIndex(c.index, c.count), c.expected) << c.index << " of " << c.count;

    DialogParms parms;
    parms.ComboItems = {"A", "B", "C"};
    // ComboIndex 3 on three items is out of range, so the dialog must open on item 0. Without
    // ComboEditable the combo is a plain drop-down.
    parms.ComboIndex = 3;
    TDialog dialog(nullptr, parms, 7);
    EXPECT_EQ(dialog.ComboBox->currentIndex(), 0);
    EXPECT_FALSE(dialog.ComboBox->isEditable());
    DialogParms empty;
    // An editable combo with no items gets a hint in its tool tip and reports -1 as its index in
    // Result().
    empty.ComboEditable = true;
    TDialog noItems(nullptr, empty, 7);
    EXPECT_TRUE(noItems.ComboBox->isEditable());
    EXPECT_EQ(noItems.ComboBox->toolTip(), "Enter text to edit");
    EXPECT_EQ(noItems.Result().ComboIndex, -1);
}

// With Text2FollowsText1 set, Edit2 shows Text2 joined to Edit1's text by '/'. After a key press
// in Edit2, later changes to Edit1 no longer rewrite it.
TEST(TDialogEvents, SecondFieldFollowsTheFirstUntilAKeyInIt)
{
    DialogParms parms;
    parms.Text2 = "/data";
    parms.Text2FollowsText1 = true;
    TDialog dialog(nullptr, parms, 5);
    EXPECT_EQ(dialog.Edit2->text(), "/data");
    dialog.Edit1->setText("line12");
    EXPECT_EQ(dialog.Edit2->text(), "/data/line12");
    // The key event carries the text "x", so it counts as a typed character. Edit2 then holds its
    // earlier value plus whatever the key inserted, so only the first 12 characters, exactly
    // "/data/line12", are compared.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(dialog.Edit2, &key);
    dialog.Edit1->setText("line13");
    EXPECT_EQ(dialog.Edit2->text().left(12), "/data/line12");
}

// The check box state reaches the edits only through the click handler.
TEST(TDialogEvents, CheckBoxDisablesEditsOnlyOnClick)
{
    DialogParms parms;
    parms.CheckBoxDisablesEdits = true;
    parms.Checked = true;
    TDialog dialog(nullptr, parms, 6);
    // Checked is true at construction, yet both edits stay enabled until a click.
    EXPECT_TRUE(dialog.Edit1->isEnabled());  // until the first click
    dialog.CheckBox->click();                // now unchecked
    EXPECT_TRUE(dialog.Edit1->isEnabled());
    // A click that leaves the box checked disables both edits, not just the first.
    dialog.CheckBox->click();  // checked
    EXPECT_FALSE(dialog.Edit1->isEnabled());
    EXPECT_FALSE(dialog.Edit2->isEnabled());
}

TEST(TDialogPrompts, PromptForTextThroughTheModalSeam)
{
    ScriptedModalRunner runner;
    // The four scripts are used by the four prompts below, in order: OK with padded text; Escape
    // after typing; OK after ticking the check box; and a probe of the button captions followed by
    // Cancel.
    runner.Expect("TDialog", {SetText("Edit1", "  7 \t"), Click("OKBtn")})
        .Expect("TDialog", {SetText("Edit1", "8"), PressKey(Qt::Key_Escape)})
        .Expect("TDialog", {SetChecked("CheckBox", true), Click("OKBtn")})
        .Expect("TDialog", {Do([](QDialog& d) {
                                auto& dialog = static_cast<TDialog&>(d);
                                EXPECT_EQ(dialog.OKBtn->text(), "Go");
                                EXPECT_EQ(dialog.CancelBtn->text(), "Cancel");
                            }),
                            Click("CancelBtn")});
    // The padded "  7 \t" comes back trimmed as "7". The runner records the dialog's title, which
    // is the prompt's caption.
    DialogResult r = PromptForText(nullptr, "Index", "Enter receiver index", "3");
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Text1, "7");
    // Seen() lists the dialogs opened so far, and only the first prompt has run at this point.
    ASSERT_EQ(runner.Seen().size(), 1u);
    EXPECT_EQ(runner.Seen()[0].title, "Index");

    r = PromptForText(nullptr, "Index", "Enter receiver index", "3");
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Text1, "8");  // as it stood; callers ignore it

    // The last two arguments set the check box caption and its initial state. The script ticks the
    // box, so Checked is true, and Text1 keeps the default "abc".
    r = PromptForTextWithOption(nullptr, "Filter", "Filter phrase", "abc", "Case sensitive", false);
    EXPECT_TRUE(r.Ok);
    EXPECT_TRUE(r.Checked);
    EXPECT_EQ(r.Text1, "abc");

    // An empty cancel caption leaves Cancel with its standard text, as the fourth script's probe
    // checks.
    r = PromptForTextWithButtons(nullptr, "New", "First index", "0", "Go", "");
    EXPECT_FALSE(r.Ok);
}

// Clicking BrowseBtn2 opens a file chooser on top of the TDialog. The chosen file replaces Text2,
// even though Text2 pointed into a folder that does not exist.
TEST(TDialogPrompts, BrowseButtonPutsTheChosenPathInItsField)
{
    TempDir dir;
    WriteFile(dir / "a.txt", "x");
    ScriptedModalRunner runner;
    // The file chooser opens between the TDialog script's two clicks, so it is queued second.
    runner.Expect("TDialog", {Click("BrowseBtn2"), Click("OKBtn")})
        .Expect("OpenDialog", {ChooseFile((dir / "a.txt").string())});
    DialogParms parms;
    parms.Text2 = (dir / "missing" / "b.txt").string();
    // Per the layout table, code 4 is the two-row layout that shows BrowseBtn2.
    const DialogResult r = ExecuteDialog(nullptr, 4, parms);
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Text2, (dir / "a.txt").string());
}

TEST(TListDialogTest, OkCancelDoubleClickAndSelectAll)
{
    {
        TListDialog dialog(nullptr);
        // Before any run, ChosenIndex starts at 0.
        EXPECT_EQ(dialog.ChosenIndex, 0);
        dialog.ListBox->addItems({"one", "two", "three"});
        ScriptedModalRunner runner;
        runner.Expect("TListDialog", {Click("OKBtn")});  // nothing selected: as Cancel
        EXPECT_EQ(Gui::ExecModal(dialog), QDialog::Rejected);
        // A rejected run sets ChosenIndex to -1.
        EXPECT_EQ(dialog.ChosenIndex, -1);
    }
    {
        TListDialog dialog(nullptr);
        dialog.ListBox->addItems({"one", "two", "three"});
        ScriptedModalRunner runner;
        runner.Expect("TListDialog", {SelectIndex("ListBox", 2), Click("OKBtn")});
        EXPECT_EQ(Gui::ExecModal(dialog), QDialog::Accepted);
        EXPECT_EQ(dialog.ChosenIndex, 2);
    }
    {
        TListDialog dialog(nullptr);
        dialog.ListBox->addItems({"one", "two", "three"});
        ScriptedModalRunner runner;
        runner.Expect("TListDialog", {Do([](QDialog& d) {
                                          auto& list = static_cast<TListDialog&>(d);
                                          // Row 1 is made current first, then the double-click
                                          // signal is emitted directly; it must accept the dialog
                                          // without OK.
                                          list.ListBox->setCurrentRow(1);
                                          emit list.ListBox->itemDoubleClicked(list.ListBox->item(1));
                                      })});
        EXPECT_EQ(Gui::ExecModal(dialog), QDialog::Accepted);
        EXPECT_EQ(dialog.ChosenIndex, 1);
    }
    {
        TListDialog dialog(nullptr);
        dialog.ListBox->addItems({"one", "two", "three"});
        // Ctrl+A selects every row only in a multi-selection list. OK then accepts with all three
        // rows selected.
        dialog.ListBox->setSelectionMode(QAbstractItemView::MultiSelection);
        ScriptedModalRunner runner;
        runner.Expect("TListDialog", {PressKey(Qt::Key_A, "ListBox", Qt::ControlModifier), Click("OKBtn")});
        EXPECT_EQ(Gui::ExecModal(dialog), QDialog::Accepted);
        EXPECT_EQ(dialog.ListBox->selectedItems().size(), 3);
        SaveScreenshot(dialog, "tlistdialog.png");
    }
    {
        TListDialog dialog(nullptr);
        dialog.ListBox->addItems({"one"});
        dialog.ListBox->setCurrentRow(0);
        ScriptedModalRunner runner;
        runner.Expect("TListDialog", {PressKey(Qt::Key_Escape)});
        EXPECT_EQ(Gui::ExecModal(dialog), QDialog::Rejected);
        // Escape rejects even with a row current, and leaves ChosenIndex at -1 rather than 0.
        EXPECT_EQ(dialog.ChosenIndex, -1);
    }
}

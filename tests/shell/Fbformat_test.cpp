/*
 * Tests the observation-format rules and the format dialog built on them. The rule functions are
 * checked alone: comparing formats, mapping the caret to a range in the data text, reading typed
 * numbers, and the preset table. The dialog is then driven through its controls. Make attaches a
 * close handler that copies the result, the modified flag and the controls' values into a Closed
 * record, so each test checks what a caller would receive on OK, Cancel, Escape, window close or
 * CloseAtOnce. Tests that pass a data file also check the preview text, its size cap and the
 * highlighting of the record under the caret.
 */
#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <QTest>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QSplitter>
#include <QStyle>
#include <QTextCursor>
#include <QToolButton>

#include <memory>

#include "shell/Fbformat.h"
#include "model/Tessorprojectmanager.h"
#include "shell/Fbformatrules.h"
#include "support/Recordingmessageservice.h"
#include "support/Testutils.h"

namespace {

using TestSupport::TempDir;
using TestSupport::WriteFile;

// Format text of the preset at index 6: nine blank-separated groups, 68 characters in all
// (10+1+10+1+3+1+8+1+10+1+10+1+1+1+1+1+7).
const std::string DravlenText = "SSSSSSSSSS ssssssssss ddd hhhhhhhh RRRRRRRRRR rrrrrrrrrr n T xxxxxxx";

// --- Plain rules ---------------------------------------------------------------------

TEST(Fbformatrules, FormatsEqualComparesTheOverrideLineOnlyWhenUsed)
{
    // b differs from a only in Rline_Num, Idx and Has_Aux1, and still compares equal. Idx and
    // Has_Aux1 are never compared, and Rline_Num is ignored while Use_Rline_Num is false.
    fbformat_struct a;
    a.Format = "Ssx";
    a.Rline_Num = 10;
    fbformat_struct b = a;
    b.Rline_Num = 20;
    b.Idx = 4;
    b.Has_Aux1 = true;
    EXPECT_TRUE(FormatsEqual(a, b));
    // Once the override is in use, 10 against 20 makes the formats differ; setting b back to 10
    // makes them equal again.
    a.Use_Rline_Num = b.Use_Rline_Num = true;
    EXPECT_FALSE(FormatsEqual(a, b));
    b.Rline_Num = 10;
    EXPECT_TRUE(FormatsEqual(a, b));

    // Copies a, applies one change and reports whether FormatsEqual notices it. Each call below
    // proves that one field takes part in the comparison.
    const auto differ = [&](auto change) {
        fbformat_struct c = a;
        change(c);
        return !FormatsEqual(a, c);
    };
    EXPECT_TRUE(differ([](fbformat_struct& c) { c.Format = "ssx"; }));
    EXPECT_TRUE(differ([](fbformat_struct& c) { c.Fieldtype = 1; }));
    EXPECT_TRUE(differ([](fbformat_struct& c) { c.Fileformat = 2; }));
    EXPECT_TRUE(differ([](fbformat_struct& c) { c.Delimiter = ","; }));
    EXPECT_TRUE(differ([](fbformat_struct& c) { c.Ignoreconsecdelim = true; }));
    EXPECT_TRUE(differ([](fbformat_struct& c) { c.SkipLines = 1; }));
    EXPECT_TRUE(differ([](fbformat_struct& c) { c.Aux1_Name = "t"; }));
    EXPECT_TRUE(differ([](fbformat_struct& c) { c.Aux2_Name = "t"; }));
    // a has Use_Rline_Num set since the step above, so clearing it in the copy is a difference.
    EXPECT_TRUE(differ([](fbformat_struct& c) { c.Use_Rline_Num = false; }));
}

TEST(Fbformatrules, HighlightRange)
{
    // Each line adds its length plus one newline, so the third line starts at 6 + 4 = 10. The
    // caret and selection are columns within the first line after the headers.
    const std::vector<std::int32_t> lines{5, 3, 20, 0};  // "H1234", "H12", a record, empty
    struct Case {
        std::int32_t headers, caret, selected;
        TextRange expected;
    } cases[] = {
        {2, 10, 0, {6 + 4 + 10, 1}},  // character 10 of the third line
        {0, 0, 3, {0, 3}},
        {2, 18, 5, {6 + 4 + 18, 2}},  // cut at the record's end
        {2, 20, 0, {0, 0}},           // caret past the record
        {3, 0, 0, {0, 0}},            // an empty record
        {4, 0, 0, {0, 0}},            // more header lines than lines
        {-1, 0, 0, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatHighlightRange(lines, c.headers, c.caret, c.selected), c.expected)
            << c.headers << " " << c.caret << " " << c.selected;
    // No lines at all gives the empty range rather than reading past the vector.
    EXPECT_EQ(FormatHighlightRange({}, 0, 0, 0), TextRange{});
}

TEST(Fbformatrules, TypedTexts)
{
    // Trailing blanks and tabs are dropped; leading blanks stay part of the format.
    EXPECT_EQ(FormatTextFromEdit("  rh#BL \t "), "  rh#BL");
    // The leading number is read and the rest ignored. No number, an empty text, inf and nan all
    // give 0; a leading blank and a plus sign are accepted.
    const std::pair<const char*, double> numbers[] = {
        {"12a", 12}, {"abc", 0}, {"", 0}, {" -3.5", -3.5}, {"1001.5", 1001.5}, {"inf", 0}, {"nan", 0}, {"+7", 7},
    };
    for (const auto& [text, value] : numbers)
        EXPECT_EQ(LeadingRealOrZero(text), value) << text;
    // Indices 0 to 6 map to themselves; anything outside falls back to preset 0.
    EXPECT_EQ(PresetIndexOf(6), 6);
    EXPECT_EQ(PresetIndexOf(7), 0);
    EXPECT_EQ(PresetIndexOf(-1), 0);
    EXPECT_EQ(FormatPresets()[6].formatText, DravlenText);
    // Pins the entry counts of the two help texts, so an edit to either table shows here.
    EXPECT_EQ(SingleObservationFormatHelp().size(), 46u);
    EXPECT_EQ(MultiObservationFormatHelp().size(), 35u);
}

// --- The dialog ------------------------------------------------------------------------

struct Closed {
    // Counts handler calls, so a test can tell a refused OK (no call) from a close (exactly one).
    int calls = 0;
    int result = -1;
    bool modified = false;
    fbformat_struct read;
};

// The handler captures closed by reference. Each test declares its Closed before the dialog, so
// the dialog is destroyed first and the handler never outlives the record.
std::unique_ptr<TFBFormat> Make(const fbformat_struct& format, Closed& closed, const std::string& file = {},
                                bool show = true)
{
    auto dialog = std::make_unique<TFBFormat>(nullptr, show, format, file);
    dialog->SetCloseHandler([&closed](TFBFormat& d) {
        ++closed.calls;
        closed.result = d.ModalResult();
        closed.modified = d.FormatModified;
        // Reads the controls at close time, whatever button closed the dialog, so Cancel results
        // are checked too.
        ReadFormatControls(d, closed.read);
    });
    return dialog;
}

// Each case opens the dialog on preset from with format "abc", a delimited field and a comma, then
// selects preset to.
TEST(Fbformat, PresetsFillTheControls)
{
    struct Case {
        int from;
        int to;
        std::string format;
        int field;
        QString delimiter;
        bool ignore;
        bool fieldPanel;
        bool singleHelp;
    } cases[] = {
        {1, 0, "abc", 1, ",", false, true, true},
        {0, 1, "abc", 1, ",", false, true, false},
        {0, 2, "rh##L", 1, " ", true, true, false},
        {0, 3, "rh#BL", 1, " ", true, true, false},
        {0, 4, "rh###XY#g", 1, " ", true, true, false},
        {0, 5, " ", 1, " ", true, false, false},
        {0, 6, DravlenText, 0, ",", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        fbformat_struct format;
        format.Format = "abc";
        format.Fileformat = c.from;
        format.Fieldtype = 1;
        format.Delimiter = ",";
        Closed closed;
        auto dialog = Make(format, closed);
        // Changing the combo index fills the controls from the chosen preset as the user would see
        // it.
        dialog->FileFormat->setCurrentIndex(c.to);
        EXPECT_EQ(dialog->Format->text().toStdString(), c.format);
        EXPECT_EQ(dialog->FieldIndex(), c.field);
        EXPECT_EQ(dialog->Delimiter->text(), c.delimiter);
        // The delimiter can be edited only for the delimited field type, index 1.
        EXPECT_EQ(dialog->Delimiter->isEnabled(), c.field == 1);
        EXPECT_EQ(dialog->IgnoreConsecutiveDelimiters->isChecked(), c.ignore);
        // Preset 5 hides both the field panel and its Details button; every other preset shows
        // them.
        EXPECT_EQ(dialog->FieldPanel->isHidden(), !c.fieldPanel);
        EXPECT_EQ(dialog->DetailsBtn->isHidden(), !c.fieldPanel);
        EXPECT_EQ(dialog->FormatDescription->toPlainText().toStdString(), FormatPresets()[c.to].description);
        // Only preset 0 shows the single-observation help (Format1); every other preset shows
        // Format2.
        EXPECT_EQ(dialog->Format1->isHidden(), !c.singleHelp);
        EXPECT_EQ(dialog->Format2->isHidden(), c.singleHelp);
    }
}

// Going back to preset 0 does not clear what preset 6 filled in: all 68 characters and the
// fixed-width field stay.
TEST(Fbformat, DravlenThenUserDefinedKeepsTheLayoutAndText)
{
    Closed closed;
    auto dialog = Make(fbformat_struct{}, closed);
    dialog->FileFormat->setCurrentIndex(6);
    dialog->FileFormat->setCurrentIndex(0);
    EXPECT_EQ(dialog->Format->text().toStdString(), DravlenText);
    EXPECT_EQ(dialog->Format->text().size(), 68);
    EXPECT_EQ(dialog->FieldIndex(), 0);
}

TEST(Fbformat, OpensWithTheFormatShown)
{
    fbformat_struct format;
    format.Format = "Ss#Rrx";
    // Out-of-range file formats go through PresetIndexOf, which gives 0.
    format.Fileformat = 9;  // unknown: the first preset
    format.Fieldtype = 1;
    format.Delimiter = ";";
    format.Ignoreconsecdelim = true;
    format.Use_Rline_Num = true;
    format.Rline_Num = 1001.5;
    format.SkipLines = 3;
    format.Aux1_Name = "Temp";
    format.Aux2_Name = "Tilt";
    Closed closed;
    auto dialog = Make(format, closed);
    EXPECT_EQ(dialog->windowTitle(), "Data Format");
    // The dialog stays on top and is not modal, so the main window remains usable behind it.
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->FileFormat->currentIndex(), 0);
    EXPECT_EQ(dialog->Format->text(), "Ss#Rrx");
    EXPECT_EQ(dialog->FieldIndex(), 1);
    EXPECT_EQ(dialog->Delimiter->text(), ";");
    EXPECT_TRUE(dialog->IgnoreConsecutiveDelimiters->isChecked());
    EXPECT_TRUE(dialog->OverrideRLineNum->isChecked());
    EXPECT_FALSE(dialog->RLineNumber->isHidden());
    EXPECT_EQ(dialog->RLineNumber->text(), "1001.5");
    EXPECT_EQ(dialog->SkipLines->text(), "3");
    EXPECT_EQ(dialog->Aux1Name->text(), "Temp");
    EXPECT_EQ(dialog->Aux2Name->text(), "Tilt");
    EXPECT_TRUE(dialog->DescriptionPanel->isHidden());

    // Unchecking the override hides the line number field; fixed width then disables the
    // delimiter.
    dialog->OverrideRLineNum->click();
    EXPECT_TRUE(dialog->RLineNumber->isHidden());
    dialog->FieldFixedWidth->click();
    EXPECT_FALSE(dialog->Delimiter->isEnabled());

    // Idx is preset to 5 to show that ReadFormatControls leaves it untouched. Rline_Num is still
    // read while the override is off.
    fbformat_struct read;
    read.Idx = 5;
    ReadFormatControls(*dialog, read);
    EXPECT_EQ(read.Idx, 5);
    EXPECT_EQ(read.Fieldtype, 0);
    EXPECT_FALSE(read.Use_Rline_Num);
    EXPECT_EQ(read.Rline_Num, 1001.5);
    EXPECT_EQ(read.SkipLines, 3);
    EXPECT_EQ(read.Aux2_Name, "Tilt");
}

TEST(Fbformat, EmptyTextTakesThePresetsAndOkUnchangedIsNotModified)
{
    // No Format text, so the dialog takes preset 3's text. InitialFormat holds that text too,
    // which is why OK without edits is not a modification.
    fbformat_struct format;
    format.Fileformat = 3;
    Closed closed;
    auto dialog = Make(format, closed);
    EXPECT_EQ(dialog->Format->text(), "rh#BL");
    EXPECT_EQ(dialog->InitialFormat.Format, "rh#BL");
    dialog->show();
    dialog->OkBtn->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(closed.calls, 1);
    EXPECT_EQ(closed.result, TFBFormat::ResultOk);
    EXPECT_FALSE(closed.modified);
    EXPECT_EQ(closed.read.Format, "rh#BL");
}

TEST(Fbformat, OkAfterEditsAndCancel)
{
    fbformat_struct format;
    format.Format = "Ss#Rrx";
    format.Fieldtype = 1;
    format.Delimiter = ",";
    {
        Closed closed;
        auto dialog = Make(format, closed);
        dialog->show();
        // FormatTextFromEdit drops the trailing blanks; the r/R case change alone counts as
        // modified.
        dialog->Format->setText("Ss#rrx  ");  // one letter's case, trailing blanks dropped
        dialog->OkBtn->click();
        EXPECT_EQ(closed.result, TFBFormat::ResultOk);
        EXPECT_TRUE(closed.modified);
        EXPECT_EQ(closed.read.Format, "Ss#rrx");
    }
    {
        Closed closed;
        auto dialog = Make(format, closed);
        dialog->show();
        // With the override off, "12a" is not refused at OK. It is read as 12 and not compared.
        dialog->RLineNumber->setText("12a");
        dialog->OkBtn->click();
        EXPECT_FALSE(closed.modified);  // the line is compared only when overridden
        EXPECT_EQ(closed.read.Rline_Num, 12.0);
    }
    {
        Closed closed;
        auto dialog = Make(format, closed);
        dialog->show();
        // Cancel still calls the handler once, with ResultCancel and not modified; the controls
        // are read anyway, so "abc" comes back as 0.
        dialog->OverrideRLineNum->setChecked(true);
        dialog->RLineNumber->setText("abc");
        dialog->Aux1Name->setText("Temp");
        dialog->CancelBtn->click();
        EXPECT_EQ(closed.calls, 1);
        EXPECT_EQ(closed.result, TFBFormat::ResultCancel);
        EXPECT_FALSE(closed.modified);
        EXPECT_EQ(closed.read.Rline_Num, 0.0);
    }
    {
        Closed closed;
        auto dialog = Make(format, closed);
        dialog->show();
        // Closing the window any other way reports ResultNone.
        dialog->close();  // the window's close control
        EXPECT_EQ(closed.calls, 1);
        EXPECT_EQ(closed.result, TFBFormat::ResultNone);
    }
    // Escape is Cancel wherever the focus is: the edited format is never applied.
    for (const bool inFormatEdit : {false, true}) {
        Closed closed;
        auto dialog = Make(format, closed);
        dialog->show();
        dialog->Format->setText("Ssx");
        // Escape goes either to the dialog or to the focused format edit; both must cancel.
        QWidget* target = inFormatEdit ? static_cast<QWidget*>(dialog->Format) : dialog.get();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &escape);
        EXPECT_EQ(closed.calls, 1);
        EXPECT_EQ(closed.result, TFBFormat::ResultCancel);
        EXPECT_FALSE(closed.modified);
        EXPECT_FALSE(dialog->isVisible());
    }
}

// A header count or an overriding line number that is no number keeps the dialog open
// and says which field and what was typed.
TEST(Fbformat, OkRefusesANumberFieldThatHoldsNoNumber)
{
    // Message boxes are recorded instead of shown, so the refusal text can be compared.
    TestSupport::ScopedRecordingMessageService messages;
    struct Case {
        bool overrideLine;
        const char* line;
        const char* headers;
        const char* message;
    };
    // With the override on, "12a" and "-4" are both refused against the range 0 to 10000000000. In
    // the third case the override is off, so "12a" is passed over and the empty header count is
    // refused instead.
    const Case cases[] = {
        {true, "12a", "0", "\"12a\" is not a value for Line No.\n\nEnter a number from 0 to 10000000000."},
        {true, "-4", "0", "\"-4\" is not a value for Line No.\n\nEnter a number from 0 to 10000000000."},
        {false, "12a", "", "\"\" is not a value for Num header records.\n\nEnter a whole number from 0 to 99999999."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Closed closed;
        auto dialog = Make(DefaultFbFormat(), closed);
        dialog->show();
        dialog->OverrideRLineNum->setChecked(c.overrideLine);
        dialog->RLineNumber->setText(c.line);
        dialog->SkipLines->setText(c.headers);
        dialog->OkBtn->click();
        // A refused OK leaves the dialog open without calling the handler; Cancel then closes it
        // before the next case.
        EXPECT_EQ(closed.calls, 0);
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_FALSE(messages.Texts().empty());
        EXPECT_EQ(messages.Texts().back(), c.message);
        dialog->CancelBtn->click();
    }
}

// Typed text is never cut or blocked: what a field cannot take is refused by name at OK, and
// the dialog stays open with it.
TEST(Fbformat, TypedTextIsNeverCutButRefusedByName)
{
    // keyClicks types one character at a time, so a validator or length limit would cut the text.
    // The test checks that nothing is cut.
    TestSupport::ScopedRecordingMessageService messages;
    struct Case {
        const char* field;
        QString typed;
        std::string message;
    };
    // 123456789 is one digit beyond the header limit of 99999999; 300 characters exceed the
    // format's limit of 255.
    const Case cases[] = {
        {"SkipLines", QStringLiteral("12a"),
         "\"12a\" is not a value for Num header records.\n\nEnter a whole number from 0 to 99999999."},
        {"SkipLines", QStringLiteral("123456789"),
         "\"123456789\" is not a value for Num header records.\n\nEnter a whole number from 0 to 99999999."},
        {"Format", QString(300, QLatin1Char('x')),
         "The Format holds 300 characters: it may hold at most 255.\n\nShorten it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Closed closed;
        auto dialog = Make(DefaultFbFormat(), closed);
        dialog->show();
        auto* edit = dialog->findChild<QLineEdit*>(QLatin1String(c.field));
        ASSERT_NE(edit, nullptr);
        edit->clear();
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->text(), c.typed);
        dialog->OkBtn->click();
        EXPECT_EQ(closed.calls, 0);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(edit->text(), c.typed);
        ASSERT_FALSE(messages.Texts().empty());
        EXPECT_EQ(messages.Texts().back(), c.message);
        dialog->CancelBtn->click();
    }
}

// With show false the data file is not loaded into the preview. CloseAtOnce reports ResultNone and
// hands back the format it was given.
TEST(Fbformat, NotShownClosesAtOnceWithoutLoadingTheFile)
{
    TempDir dir;
    WriteFile(dir / "obs.txt", "line 1\nline 2\nline 3\n");
    fbformat_struct format;
    format.Format = "Ssx";
    Closed closed;
    auto dialog = Make(format, closed, (dir / "obs.txt").string(), false);
    EXPECT_TRUE(dialog->Data->toPlainText().isEmpty());
    dialog->CloseAtOnce();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(closed.calls, 1);
    EXPECT_EQ(closed.result, TFBFormat::ResultNone);
    EXPECT_FALSE(closed.modified);
    EXPECT_EQ(closed.read.Format, "Ssx");
}

TEST(Fbformat, CaretInTheFormatMarksTheRecordAfterTheHeaders)
{
    TempDir dir;
    // Lines end in CRLF; the preview shows LF only. The record after two headers starts at 15 + 9
    // = 24.
    WriteFile(dir / "obs.txt", "H first header\r\nH second\r\n0123456789ABCDEFGHIJ\r\nnext record\r\n");
    fbformat_struct format;
    format.Format = "ssssssssssRRRR";
    format.SkipLines = 2;
    Closed closed;
    auto dialog = Make(format, closed, (dir / "obs.txt").string());
    dialog->show();
    EXPECT_EQ(dialog->Data->toPlainText(), "H first header\nH second\n0123456789ABCDEFGHIJ\nnext record\n");

    // Right arrow moves the caret from column 9 to 10. The highlight follows on the key release,
    // marking offset 24 + 10 = 34, the 'A' of the record.
    dialog->Format->setFocus();
    dialog->Format->setCursorPosition(9);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(dialog->Format, &press);
    QApplication::sendEvent(dialog->Format, &release);  // the key release highlights
    EXPECT_EQ(dialog->Data->textCursor().selectedText(), "A");
    EXPECT_EQ(dialog->Data->textCursor().selectionStart(), 15 + 9 + 10);

    // Selecting format columns 10 to 13 marks the same four columns of the record: "ABCD".
    dialog->Format->setSelection(10, 4);
    dialog->HighlightFormatColumns();
    EXPECT_EQ(dialog->Data->textCursor().selectedText(), "ABCD");

    // Nine header lines leave no record in the file's four lines, so the empty range clears the
    // selection.
    dialog->SkipLines->setText("9");  // more header records than lines: nothing marked
    dialog->HighlightFormatColumns();
    EXPECT_FALSE(dialog->Data->textCursor().hasSelection());
}

TEST(Fbformat, ShowsOnlyTheFirstMebibyteInWholeLines)
{
    TempDir dir;
    // 12000 lines of 100 bytes each, the newline included, give 1200000 bytes: more than the
    // preview keeps.
    const std::string line(99, 'x');
    std::string bytes;
    for (int i = 0; i < 12000; ++i)
        bytes += line + "\n";  // 1.2 MB
    WriteFile(dir / "big.txt", bytes);
    Closed closed;
    auto dialog = Make(fbformat_struct{}, closed, (dir / "big.txt").string());
    const QString text = dialog->Data->toPlainText();
    EXPECT_LE(text.size(), TFBFormat::MaxDataBytes);
    EXPECT_GT(text.size(), TFBFormat::MaxDataBytes - 100);
    // The cut falls on a line end, so the kept text is a whole number of 100-byte lines within 100
    // of the cap.
    EXPECT_EQ(text.size() % 100, 0);  // whole lines only
}

// OK and Cancel stand apart by the style's spacing and are equally high, however the
// splitter shares the window.
TEST(Fbformat, OkAndCancelAreEqualAndApart)
{
    Closed closed;
    auto dialog = Make(fbformat_struct{}, closed);
    dialog->show();
    QApplication::processEvents();
    // The gap between the buttons must be at least the style's vertical spacing, and never under 6
    // pixels.
    const int spacing = dialog->style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing);
    for (const int panel : {220, 120, 60}) {
        // The splitter's lower pane is squeezed to 220, 120 and then 60 pixels. processEvents lets
        // the layout settle before the geometry is read.
        dialog->Splitter1->setSizes({dialog->height() - panel, panel});
        QApplication::processEvents();
        SCOPED_TRACE(panel);
        const QRect ok = dialog->OkBtn->geometry();
        const QRect cancel = dialog->CancelBtn->geometry();
        EXPECT_EQ(cancel.height(), ok.height());
        EXPECT_GE(ok.height(), dialog->OkBtn->sizeHint().height());
        EXPECT_GE(cancel.top() - ok.bottom() - 1, std::max(spacing, 6));
    }
}

TEST(Fbformat, DravlenScreenshotWithDetails)
{
    TempDir dir;
    std::string bytes = "H00 Dravlen SPS V2.1 export\r\nH01 acoustic ranges\r\n";
    for (int i = 0; i < 12; ++i) {
        // Each record starts with six blanks and 1001, then five blanks, so the value 2001+i .0
        // sits at columns 15 to 20.
        bytes += "      1001     " + std::to_string(2001 + i) + ".0 201 10:1" + std::to_string(i % 10) +
                 ":22       5001       " + std::to_string(3001 + i) + " 1 L  " + std::to_string(800 + i) + ".4\r\n";
    }
    WriteFile(dir / "ranges.txt", bytes);
    fbformat_struct format;
    format.Fileformat = 6;
    format.SkipLines = 2;
    Closed closed;
    auto dialog = Make(format, closed, (dir / "ranges.txt").string());
    dialog->show();
    const QSize before = dialog->size();
    // The preset's wide format needs the dialog at least 804 pixels wide.
    EXPECT_GE(before.width(), 804);
    // Details shows the description panel with the multi-observation help and grows the dialog by
    // exactly 200 pixels; a second click hides it and restores the height.
    dialog->DetailsBtn->click();
    QApplication::processEvents();
    EXPECT_TRUE(dialog->DescriptionPanel->isVisible());
    EXPECT_TRUE(dialog->Format2->isVisible());
    EXPECT_FALSE(dialog->Format1->isVisible());
    EXPECT_EQ(dialog->height(), before.height() + 200);
    EXPECT_EQ(dialog->Format->text().toStdString(), DravlenText);
    EXPECT_EQ(dialog->FieldIndex(), 0);
    dialog->Format->setFocus();
    // Columns 11 to 20 cover the format's second ten-letter group: four blanks and "2001.0" in the
    // first record.
    dialog->Format->setSelection(11, 10);
    dialog->HighlightFormatColumns();
    EXPECT_EQ(dialog->Data->textCursor().selectedText().trimmed(), "2001.0");

    // TESSOR_SCREENSHOT_DIR is supplied by the build; the folder is made if it is missing.
    QDir().mkpath(TESSOR_SCREENSHOT_DIR);
    const QImage image = dialog->grab().toImage();
    // grab renders at the screen's pixel ratio, so the image size is the widget size scaled by it.
    EXPECT_EQ(image.size(), dialog->size() * image.devicePixelRatio());
    EXPECT_TRUE(image.save(QStringLiteral(TESSOR_SCREENSHOT_DIR "/Fbformat_dravlen_details.png")));

    dialog->DetailsBtn->click();
    EXPECT_TRUE(dialog->DescriptionPanel->isHidden());
    EXPECT_EQ(dialog->height(), before.height());
}

}  // namespace

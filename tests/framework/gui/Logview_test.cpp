/*
 * Tests the text windows. TLogView is checked for its status bar, pop-up menu, find, replace,
 * filter, open, save and close. Also tested are TLogViewFrame, RTF conversion, printing to PDF,
 * the picture preview and the SPS format revision dialog. ScriptedModalRunner answers modal
 * dialogs in the order they open, and ScopedRecordingMessageService records each message text and
 * hands out scripted answers in order. A view made with new deletes itself on close, which tests
 * watch through a QPointer and WaitUntil. Views on the stack switch that attribute off first.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QPageLayout>
#include <QPointer>
#include <QPrinter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "framework/gui/Finddialog.h"
#include "framework/gui/Replacedialog.h"
#include "framework/gui/Logviewform.h"
#include "framework/gui/Logviewframe.h"
#include "framework/gui/Previewform.h"
#include "framework/gui/Spsformatdialog.h"
#include "framework/gui/Textfiles.h"
#include "framework/utils/Versioninfo.h"
#include "support/Recordingmessageservice.h"
#include "support/Screenshots.h"
#include "support/Scriptedmodalrunner.h"
#include "support/Testutils.h"

using namespace TestSupport;

namespace {

// Pumps events in 5 ms slices until done() holds or the timeout passes, 30 s by default. It
// returns either way.
void WaitUntil(const std::function<bool()>& done, int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Sends only the release half of a keystroke; the shortcuts tested with it below respond to that
// alone.
void SendKeyRelease(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
}

}  // namespace

TEST(TLogViewTest, LinesStatusAndTheWindowFreesItself)
{
    // The QPointer turns null when the window deletes itself, which is how the end of the test
    // sees it freed.
    QPointer<TLogView> view = new TLogView(nullptr);
    view->setWindowTitle("Warnings");
    view->AddLines({"Line 1001 point 2002: no shot", "Line 1001 point 2004: no shot", "Überlauf"});
    view->ScrollToStart();
    view->show();
    // Line and column in the status bar count from 1. Placing the caret 5 characters into block 1
    // must therefore read "Line: 2  Col: 6".
    EXPECT_EQ(view->StatusBar->currentMessage(), "Line: 1  Col: 1");
    QTextCursor cursor = view->MainLog->textCursor();
    cursor.setPosition(view->MainLog->document()->findBlockByNumber(1).position() + 5);
    view->MainLog->setTextCursor(cursor);
    EXPECT_EQ(view->StatusBar->currentMessage(), "Line: 2  Col: 6");
    EXPECT_EQ(view->MainLog->document()->blockCount(), 3);
    QStringList menu;
    for (QAction* a : view->PopupMenu->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // Separators appear as "-" in the joined list.
    EXPECT_EQ(menu.join(","), "Find,Replace,Filter,-,Select All,Copy,Paste,-,Print,Save As,Open,-,Close");
    EXPECT_TRUE(SaveScreenshot(*view, "logview.png"));
    view->close();
    // Deletion after close is deferred, so events are pumped until the pointer clears.
    WaitUntil([&] { return view.isNull(); });
    EXPECT_TRUE(view.isNull());
}

TEST(TLogViewTest, MissingFileAndSaveAsOverAnExistingFile)
{
    ScopedRecordingMessageService messages;
    TempDir dir;
    {
        auto* view = new TLogView(nullptr, (dir / "none.txt").string(), true, true, true);
        // A missing file is reported through the message service, and the view is then deleted
        // directly.
        EXPECT_EQ(messages.Texts().back(), "Unable to find file: " + (dir / "none.txt").string());
        delete view;
    }
    WriteFile(dir / "a.txt", "first\r\nsecond\r\n");
    WriteFile(dir / "b.txt", "old");
    TLogView view(nullptr, (dir / "a.txt").string(), true, true, true);
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(view.windowTitle().toStdString(), (dir / "a.txt").string());
    // CRLF pairs read as single line breaks, and the final one adds no empty line.
    EXPECT_EQ(view.MainLog->toPlainText(), "first\nsecond");
    EXPECT_FALSE(view.IsModified());

    // Save As over b.txt: No (7) and Escape (2) keep it, Yes writes.
    for (int answer : {App::IDNO, App::IDCANCEL, App::IDYES}) {
        ScriptedModalRunner runner;
        // Each round chooses "b" with no suffix. ".txt" is added, which is why the overwrite
        // question names b.txt.
        runner.Expect("SaveDialog", {ChooseFile((dir / "b").string())});
        messages.ScriptAnswers({answer});
        EXPECT_EQ(view.SaveAs(), answer == App::IDYES);
        EXPECT_EQ(messages.Texts().back(), (dir / "b.txt").string() + "\n\nOverwrite existing file?");
        // Only Yes writes, and it writes the text back with CRLF line ends; No and Cancel leave
        // "old" in place.
        EXPECT_EQ(ReadFile(dir / "b.txt"), answer == App::IDYES ? "first\r\nsecond\r\n" : "old");
    }
    // After the final Yes, the view's file name and caption follow the new file.
    EXPECT_EQ(view.FileName, (dir / "b.txt").string());
    EXPECT_EQ(view.windowTitle().toStdString(), (dir / "b.txt").string());
}

// A file given relative to the current folder (a project's "./Output") is named whole in
// the caption, however the window came by it.
TEST(TLogViewTest, AFileGivenRelativeIsNamedWhole)
{
    ScopedRecordingMessageService messages;
    TempDir dir;
    std::filesystem::create_directories(dir / "Output");
    std::filesystem::create_directories(dir / "Data");
    WriteFile(dir / "Output" / "report.txt", "line\r\n");
    const std::filesystem::path before = std::filesystem::current_path();
    // The current folder is switched to the temp tree so the relative names resolve there. It is
    // set back after the loops.
    std::filesystem::current_path(dir.Path());
    const QString whole = QString::fromStdString((std::filesystem::current_path() / "Output" / "report.txt").string());
    struct Case {
        const char* name;
        std::function<TLogView*(const std::string&)> open;
    };
    const Case cases[] = {
        {"loaded at once", [](const std::string& path) { return new TLogView(nullptr, path, true, false, true); }},
        {"loaded later",
         [](const std::string& path) {
             // This view starts on a name that does not exist, with the second argument false, and
             // its caption gets a prefix. After LoadFile the caption must end in the whole path of
             // the loaded file.
             auto* view = new TLogView(nullptr, "Data/none.txt", false);
             view->setWindowTitle(QStringLiteral("Report: ") + QString::fromStdString(view->FileName));
             view->LoadFile(path);
             return view;
         }},
    };
    for (const Case& c : cases)
        for (const char* path : {"Output/report.txt", "./Output/report.txt", "Data/../Output/report.txt"}) {
            SCOPED_TRACE(std::string(c.name) + " " + path);
            std::unique_ptr<TLogView> view(c.open(path));
            EXPECT_TRUE(view->windowTitle().endsWith(whole)) << view->windowTitle().toStdString();
            EXPECT_FALSE(view->windowTitle().contains(QStringLiteral("./")));
            EXPECT_EQ(view->FileName, whole.toStdString());
            EXPECT_EQ(view->MainLog->toPlainText(), QStringLiteral("line"));
        }
    std::filesystem::current_path(before);
    // Neither the missing Data/none.txt nor any of the loads may produce a message.
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
}

TEST(TLogViewTest, OpenThenSaveWritesTheOpenedFile)
{
    ScopedRecordingMessageService messages;
    TempDir dir;
    WriteFile(dir / "a.txt", "aaa\r\n");
    WriteFile(dir / "b.txt", "bbb\r\n");
    TLogView view(nullptr, (dir / "a.txt").string(), true, true, true);
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    ScriptedModalRunner runner;
    runner.Expect("OpenDialog", {ChooseFile((dir / "b.txt").string())});
    // Open replaces both the text and the target file, so Save afterwards writes b.txt and leaves
    // a.txt alone.
    view.PopupMenuOpenClick();
    EXPECT_EQ(view.MainLog->toPlainText(), "bbb");
    view.MainLog->append("ccc ©");
    ASSERT_TRUE(view.Save());
    EXPECT_EQ(ReadFile(dir / "a.txt"), "aaa\r\n");
    EXPECT_EQ(ReadFile(dir / "b.txt"), "bbb\r\nccc \xA9\r\n");  // Windows-1252 when it fits
    view.MainLog->append("ΣΤ");
    ASSERT_TRUE(view.Save());
    // Once the text holds Greek letters that Windows-1252 cannot hold, the whole file is written
    // as UTF-8 with a three-byte prefix, including the lines that would have fitted.
    EXPECT_EQ(ReadFile(dir / "b.txt"), "\xEF\xBB\xBF" "bbb\r\nccc \xC2\xA9\r\n\xCE\xA3\xCE\xA4\r\n");
}

TEST(TLogViewTest, ModifiedTextWhoseSaveFailsStaysOpen)
{
    ScopedRecordingMessageService messages;
    TempDir dir;
    WriteFile(dir / "a.txt", "x\r\n");
    QPointer<TLogView> view = new TLogView(nullptr, (dir / "a.txt").string(), true, true, true);
    view->show();
    // Points the view at a folder that does not exist, so the save attempted on close must fail.
    view->SetFileName((dir / "gone" / "a.txt").string());  // a folder that does not exist
    view->MainLog->append("changed");
    {
        ScriptedModalRunner runner;
        runner.Expect("SaveDialog", {PressKey(Qt::Key_Escape)});
        // Yes answers "Save changes?" and OK dismisses the save error. The save dialog that also
        // opens is escaped, and the window must stay open and modified.
        messages.ScriptAnswers({App::IDYES, App::IDOK});
        EXPECT_FALSE(view->close());
        ASSERT_FALSE(view.isNull());
        EXPECT_TRUE(view->isVisible());
        EXPECT_TRUE(view->IsModified());
        const auto texts = messages.Texts();
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[texts.size() - 2], "Save changes?");
        EXPECT_EQ(texts.back().rfind("Unable to save file:\n\n    " + (dir / "gone" / "a.txt").string(), 0), 0u);
    }
    // Cancel at the question keeps the window open. No then closes it without saving, so a.txt
    // keeps its first content.
    messages.ScriptAnswers({App::IDCANCEL});
    EXPECT_FALSE(view->close());
    messages.ScriptAnswers({App::IDNO});
    EXPECT_TRUE(view->close());
    WaitUntil([&] { return view.isNull(); });
    EXPECT_EQ(ReadFile(dir / "a.txt"), "x\r\n");
}

TEST(TLogViewTest, FindReplaceAndTheirDialogs)
{
    ScopedRecordingMessageService messages;
    TLogView view(nullptr);
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    view.AddLines({"alpha beta", "beta gamma", "alpha"});
    view.ScrollToStart();
    view.show();
    view.FindDialog->FindEdit->setText("beta");
    view.FindDialog->FindNextBtn->click();
    EXPECT_EQ(view.MainLog->textCursor().selectedText(), "beta");
    EXPECT_EQ(view.StatusBar->currentMessage(), "Line: 1  Col: 7");
    SendKeyRelease(view.MainLog, Qt::Key_F3);
    EXPECT_EQ(view.StatusBar->currentMessage(), "Line: 2  Col: 1");
    SendKeyRelease(view.MainLog, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(view.FindDialog->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape pressed in the log hides the open find dialog.
    QApplication::sendEvent(view.MainLog, &escape);
    EXPECT_FALSE(view.FindDialog->isVisible());

    view.ReplaceSelection("gamma", "x");  // the selection is "beta": nothing happens
    EXPECT_EQ(view.MainLog->toPlainText(), "alpha beta\nbeta gamma\nalpha");
    view.ReplaceSelection("beta", "BETA");
    EXPECT_EQ(view.MainLog->toPlainText(), "alpha beta\nBETA gamma\nalpha");
    view.MainLog->moveCursor(QTextCursor::Start);
    // The replacement runs from the start of the text. It returns the count and reports it in a
    // message.
    EXPECT_EQ(view.ReplaceAllText("alpha", "a", {true, true}), 2);
    EXPECT_EQ(view.MainLog->toPlainText(), "a beta\nBETA gamma\na");
    EXPECT_EQ(messages.Texts().back(), "2 replacements made throughout document");
}

TEST(TLogViewTest, EscapeStopsALongFilterAndCancelRestoresTheText)
{
    ScopedRecordingMessageService messages;
    TLogView view(nullptr);
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    std::vector<std::string> lines;
    for (int i = 0; i < 5000; ++i)
        lines.push_back("shot " + std::to_string(i) + (i % 2 ? " odd" : " even"));
    view.AddLines(lines);
    view.show();
    // A slice of 100 lines means 5000 lines take many event-loop turns, which gives Escape time to
    // arrive mid-way.
    view.SetFilterSliceLines(100);
    {
        ScriptedModalRunner runner;
        // The dialog trims " ODD ", and the phrase must still match lines ending in "odd".
        runner.Expect("TDialog", {SetText("Edit1", " ODD "), Click("OKBtn")});
        view.PopupMenuFilterClick();
    }
    EXPECT_TRUE(view.FilterRunning());
    // The log is hidden while a filter runs.
    EXPECT_FALSE(view.MainLog->isVisible());
    // One pass of events lets the first slices run before Escape is sent.
    QApplication::processEvents();
    SendKeyRelease(&view, Qt::Key_Escape);
    WaitUntil([&] { return !view.FilterRunning(); });
    // A stopped filter leaves the view filtered with only the lines processed so far, fewer than
    // the 2500 odd lines in all.
    EXPECT_TRUE(view.Filtered);
    EXPECT_TRUE(view.MainLog->isVisible());
    const int kept = view.MainLog->document()->blockCount();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 2500);
    EXPECT_TRUE(view.MainLog->document()->firstBlock().text().endsWith("odd"));
    {
        ScriptedModalRunner runner;
        // Cancel in the filter dialog of a filtered view removes the filter and brings back all
        // 5000 lines.
        runner.Expect("TDialog", {Click("CancelBtn")});
        view.PopupMenuFilterClick();
    }
    EXPECT_FALSE(view.Filtered);
    EXPECT_EQ(view.MainLog->document()->blockCount(), 5000);
    // A whole filter, then a second one on the kept lines.
    view.ApplyFilter("odd", true);
    WaitUntil([&] { return !view.FilterRunning(); });
    EXPECT_EQ(view.MainLog->document()->blockCount(), 2500);
    // A second filter works on the lines the first one kept. "shot 1" matches shots 1, 10..19,
    // 100..199 and 1000..1999, but only the odd ones remain: 1 + 5 + 50 + 500 = 556.
    view.ApplyFilter("shot 1", true);
    WaitUntil([&] { return !view.FilterRunning(); });
    EXPECT_EQ(view.MainLog->document()->blockCount(), 556);  // 1, 11..19 odd, 101..199 odd, 1001..1999 odd
    // RemoveFilter brings back the full text, not just the input of the last filter.
    view.RemoveFilter();
    EXPECT_EQ(view.MainLog->document()->blockCount(), 5000);
}

// Edits survive a filter and its removal: closing still asks, and Yes saves the whole text.
TEST(TLogViewTest, FilteringKeepsTheModifiedStateAndClosingAsks)
{
    ScopedRecordingMessageService messages;
    TempDir dir;
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "shot " + std::to_string(i) + (i % 2 ? " odd" : " even") + "\r\n";
    WriteFile(dir / "a.txt", text);
    // Runs twice: once removing the filter before close, once closing while filtered. Both runs
    // must ask and then save all 40 lines.
    for (const bool removeFilter : {true, false}) {
        SCOPED_TRACE(removeFilter ? "filter removed" : "closed filtered");
        QPointer<TLogView> view = new TLogView(nullptr, (dir / "a.txt").string(), true, true, true);
        view->show();
        ASSERT_FALSE(view->IsModified());
        view->MainLog->moveCursor(QTextCursor::Start);
        // The replacement marks the text modified, and the filter that follows must not clear
        // that.
        EXPECT_EQ(view->ReplaceAllText("shot", "SHOT", {true, true}), 40);
        ASSERT_TRUE(view->IsModified());
        view->ApplyFilter("odd", true);
        WaitUntil([&] { return !view->FilterRunning(); });
        EXPECT_EQ(view->MainLog->document()->blockCount(), 20);
        EXPECT_TRUE(view->IsModified());
        if (removeFilter) {
            view->RemoveFilter();
            EXPECT_EQ(view->MainLog->document()->blockCount(), 40);
            EXPECT_TRUE(view->IsModified());
        }
        messages.ScriptAnswers({App::IDYES});
        EXPECT_TRUE(view->close());
        ASSERT_FALSE(messages.Texts().empty());
        EXPECT_EQ(messages.Texts().back(), "Save changes?");
        WaitUntil([&] { return view.isNull(); });
        const std::string saved = ReadFile(dir / "a.txt");
        // 40 line ends and no lowercase "shot" left show that the whole edited text was saved, not
        // the 20 filtered lines.
        EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 40) << saved;
        EXPECT_EQ(saved.find("shot "), std::string::npos);
        EXPECT_NE(saved.find("SHOT 0 even"), std::string::npos);
        // Restores the file for the next round.
        WriteFile(dir / "a.txt", text);
    }
    // An unmodified text filtered and unfiltered stays unmodified: no question.
    QPointer<TLogView> view = new TLogView(nullptr, (dir / "a.txt").string(), true, true, true);
    view->show();
    view->ApplyFilter("odd", true);
    WaitUntil([&] { return !view->FilterRunning(); });
    EXPECT_FALSE(view->IsModified());
    view->RemoveFilter();
    EXPECT_FALSE(view->IsModified());
    // Closing the unmodified view must add no message at all.
    const std::size_t asked = messages.Texts().size();
    EXPECT_TRUE(view->close());
    EXPECT_EQ(messages.Texts().size(), asked);
    WaitUntil([&] { return view.isNull(); });
}

TEST(TextFiles, RtfRoundTripKeepsStylesAndCharacters)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat plain, bold, italicUnder;
    bold.setFontWeight(QFont::Bold);
    italicUnder.setFontItalic(true);
    italicUnder.setFontUnderline(true);
    cursor.insertText("Receiver ", plain);
    cursor.insertText("moved {0.4 m}", bold);
    cursor.insertBlock();
    // Braces, a backslash and non-ASCII letters must survive the round trip as well as the styles
    // do.
    cursor.insertText("Überprüfung ΣΤ \\ ok", italicUnder);
    const std::string rtf = Gui::DocumentToRtf(document);
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    QTextDocument back;
    Gui::RtfToDocument(rtf, back);
    EXPECT_EQ(back.toPlainText(), document.toPlainText());
    QTextCursor probe(&back);
    // Position 12 lies inside the bold "moved {0.4 m}", which starts at 9. Position 4 lies inside
    // the plain "Receiver ".
    probe.setPosition(12);
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);
    probe.setPosition(4);
    EXPECT_NE(probe.charFormat().fontWeight(), QFont::Bold);
    probe.setPosition(back.findBlockByNumber(1).position() + 3);
    EXPECT_TRUE(probe.charFormat().fontItalic());
    EXPECT_TRUE(probe.charFormat().fontUnderline());
    // Unknown groups are skipped.
    QTextDocument other;
    // Hand-written RTF with destination groups and a hex character escape. The text inside the
    // groups must not appear, and \par becomes a line break.
    Gui::RtfToDocument("{\\rtf1{\\*\\generator x;}{\\info{\\title t}}A\\'e9\\par B}", other);
    EXPECT_EQ(other.toPlainText(), QStringLiteral("Aé\nB"));
}

TEST(TLogViewFrameTest, ReadOnlyMenuStylesAndFollowEnd)
{
    QWidget host;
    host.resize(500, 300);
    // A new frame is read-only: its editing entries are hidden from the menu and its status bar is
    // hidden.
    auto* frame = new TLogViewFrame(&host, &host, "", "");
    auto visible = [&](const char* caption) { return frame->MenuAction(caption)->isVisible(); };
    for (const char* caption : {"Replace", "Paste", "Open", "Save", "Save As"})
        EXPECT_FALSE(visible(caption)) << caption;
    EXPECT_TRUE(visible("Find") && visible("Filter") && visible("Copy") && visible("Print"));
    EXPECT_TRUE(frame->Log->isReadOnly());
    EXPECT_TRUE(frame->StatusBar->isHidden());
    frame->SetEditable(true);
    for (const char* caption : {"Replace", "Paste", "Open", "Save", "Save As"})
        EXPECT_TRUE(visible(caption)) << caption;
    // The open dialog has three filters. Switching to rich text adds a fourth save filter for RTF
    // and selects it.
    EXPECT_EQ(frame->OpenDialog->nameFilters().size(), 3);
    frame->SetRichText(true);
    EXPECT_EQ(frame->SaveDialog->nameFilters().size(), 4);
    EXPECT_EQ(frame->SaveDialog->selectedNameFilter(), "Rich Text Files (*.rtf)");

    host.show();
    for (int i = 0; i < 200; ++i)
        frame->AddLine("RMD window " + std::to_string(i));
    // Each added line moves the caret to the end, so the view follows the newest line.
    EXPECT_EQ(frame->Log->textCursor().blockNumber(), 199);  // the caret on the last line
    frame->ScrollToStart();
    EXPECT_EQ(frame->Log->textCursor().position(), 0);

    frame->Clear();
    frame->AddLine("bold me");
    QTextCursor select(frame->Log->document());
    select.setPosition(0);
    select.setPosition(4, QTextCursor::KeepAnchor);
    frame->Log->setTextCursor(select);
    // Ctrl+B toggles bold on the selection and keeps the selection in place.
    SendKeyRelease(frame->Log, Qt::Key_B, Qt::ControlModifier);
    QTextCursor probe(frame->Log->document());
    probe.setPosition(2);
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);
    SendKeyRelease(frame->Log, Qt::Key_B, Qt::ControlModifier);
    probe.setPosition(2);
    EXPECT_NE(probe.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(frame->Log->textCursor().selectedText(), "bold");

    // With no Title, the print title is the bare application caption; a Title is appended after "
    // - ".
    EXPECT_EQ(frame->PrintTitle().toStdString(), Utils::GetApplicationCaption(""));
    frame->Title = "Receiver 1001";
    EXPECT_EQ(frame->PrintTitle().toStdString(), Utils::GetApplicationCaption("") + " - Receiver 1001");
}

TEST(TextPrint, PrintsToAPdfUnderTheTitle)
{
    TempDir dir;
    QTextDocument document(QStringLiteral("Compute report\nline 2"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((dir / "out.pdf").string()));
    Gui::PrintTextDocument(document, printer, "Tessor report", true);
    // The title becomes the printer's document name, and margins wider than 15 mm are set.
    EXPECT_EQ(printer.docName(), "Tessor report");
    EXPECT_GT(printer.pageLayout().margins(QPageLayout::Millimeter).left(), 15.0);
    // The file must begin with the PDF header.
    EXPECT_EQ(ReadFile(dir / "out.pdf").rfind("%PDF", 0), 0u);
}

TEST(PreviewAndRevision, PreviewSizeShadowAndRevisionDialog)
{
    QImage picture(850, 425, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QImage before = picture.copy();
    auto* preview = new TPreview(nullptr);
    preview->SetPicture(picture);
    preview->show();
    // An 850×425 picture opens in a 1000×500 window. The shown copy gets a black shadow along its
    // bottom edge that does not reach its left end.
    EXPECT_EQ(preview->size(), QSize(1000, 500));
    EXPECT_EQ(picture, before);  // the caller's picture is untouched
    EXPECT_EQ(preview->ShownPicture().pixelColor(400, 424), QColor(Qt::black));
    EXPECT_NE(preview->ShownPicture().pixelColor(1, 424), QColor(Qt::black));
    EXPECT_TRUE(SaveScreenshot(*preview, "preview.png"));
    preview->close();

    ScopedRecordingMessageService messages;
    ScriptedModalRunner runner;
    // Both "Specify a format" messages come from this first run: the click with no revision
    // chosen, and the Escape, which leaves the dialog open as the Do step checks. Choosing
    // Revision21 then lets BitBtn1 close it.
    runner.Expect("TSPSFormat", {Click("BitBtn1"), PressKey(Qt::Key_Escape), Do([](QDialog& d) {
                                     EXPECT_TRUE(d.isVisible());
                                     SaveScreenshot(d, "sps_format_revision.png");
                                 }),
                                 SetChecked("Revision21", true), Click("BitBtn1")})
        .Expect("TSPSFormat", {SetChecked("Revision10", true), Click("BitBtn1")});
    // Revision21 yields 2, and Revision10 in the second run yields 1.
    EXPECT_EQ(AskSpsFormatRevision("/data/sources/line 1001.sps"), 2);
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Specify a format", "Specify a format"}));
    EXPECT_EQ(AskSpsFormatRevision("/data/x.sps"), 1);
}

// Escape is Cancel in every kind of text window the program opens (a report made of lines,
// a report file read in, one that asks to save its edits): it closes the window, asking
// first about edits to be saved, and takes away an open search before anything else.
TEST(TLogViewTest, EscapeClosesEveryKindOfTextWindow)
{
    ScopedRecordingMessageService messages;
    TempDir dir;
    WriteFile(dir / "report.txt", "Run report\r\n");
    const std::string path = (dir / "report.txt").string();
    struct Case {
        const char* name;
        std::function<TLogView*()> open;
        bool edited;
        std::vector<int> answers;  // to "Save changes?"
        bool closes;
    };
    // The rows differ in constructor flags. The last two are edited windows, which must ask before
    // closing.
    const Case cases[] = {
        {"lines", [] { return new TLogView(nullptr); }, false, {}, true},
        {"named report", [&] { return new TLogView(nullptr, path, true); }, false, {}, true},
        {"file read in", [&] { return new TLogView(nullptr, path, true, false, true); }, false, {}, true},
        {"saved on close", [&] { return new TLogView(nullptr, path, true, true, true); }, false, {}, true},
        {"edited, Cancel", [&] { return new TLogView(nullptr, path, true, true, true); }, true, {App::IDCANCEL}, false},
        {"edited, No", [&] { return new TLogView(nullptr, path, true, true, true); }, true, {App::IDNO}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<TLogView> view = c.open();
        view->AddLines({"Receiver 1001/2001 solved"});
        view->SetModified(c.edited);
        view->show();
        view->activateWindow();
        // Waits up to 2 s for the window to become active before any key is sent.
        WaitUntil([&] { return view->isActiveWindow(); }, 2000);
        // An open search goes first; the window stays.
        view->ShowFindDialog();
        ASSERT_TRUE(view->FindDialog->isVisible());
        view->activateWindow();
        WaitUntil([&] { return view->isActiveWindow(); }, 2000);
        QTest::keyClick(view->MainLog, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(view->FindDialog->isVisible());
        ASSERT_FALSE(view.isNull());
        EXPECT_TRUE(view->isVisible());
        // Then the window itself, whichever of its controls has the focus.
        messages.ScriptAnswers(c.answers);
        const std::size_t asked = messages.Texts().size();
        // Focus is moved to the status bar, so Escape is tested away from the log.
        view->StatusBar->setFocus();
        QTest::keyClick(view, Qt::Key_Escape);
        QApplication::processEvents();
        // Runs deferred deletions now, so a closed self-deleting window is already gone when
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(view.isNull() || !view->isVisible(), c.closes);
        EXPECT_EQ(messages.Texts().size() - asked, c.answers.size());
        if (!c.answers.empty())
            EXPECT_EQ(messages.Texts().back(), "Save changes?");
        // Any window still open is marked unmodified so closing it asks nothing, then waited on
        // until freed.
        if (view) {
            view->SetModified(false);
            view->close();
            WaitUntil([&] { return view.isNull(); });
        }
    }
}

/*
 * A text pane placed inside another control: the constructor builds the text control, a hidden
 * status bar and the popup menu, then scales to the monitor and starts plain and read-only.
 * SetEditable shows or hides the editing items of that menu, and SetRichText switches the mode and
 * rebuilds the dialog filters to match. Save writes to FileName or falls back to SaveAs; OpenFile
 * and AskToSaveChanges ask about unsaved edits first. AddLine keeps the modified state, so text
 * the program writes is never taken for an edit.
 */
#include "framework/gui/Logviewframe.h"

#include <QAction>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include "framework/app/Messageservice.h"
#include "framework/gui/Dialogutils.h"
#include "framework/gui/Finddialog.h"
#include "framework/gui/Replacedialog.h"
#include "framework/gui/Graphicsutils.h"
#include "framework/gui/Modalseam.h"
#include "framework/utils/Definitions.h"
#include "framework/utils/Versioninfo.h"

// The parent is parentControl when given, else owner. With parentControl the frame is also added
// to its layout, one being created when it has none, and that layout's margins are set to zero.
TLogViewFrame::TLogViewFrame(QWidget* owner, QWidget* parentControl, const std::string& fileName,
                             const std::string& title)
    : Gui::LogTextBase(parentControl ? parentControl : owner, Qt::Widget), FileName(fileName), Title(title)
{
    setObjectName(QString());
    Log = new QTextEdit(this);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    Log->setFont(font);
    Log->setLineWrapMode(QTextEdit::WidgetWidth);
    SetEditor(Log, QStringLiteral("Log"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Log, 1);
    layout->addWidget(StatusBar);
    if (parentControl) {
        auto* parentLayout = parentControl->layout() ? parentControl->layout() : new QVBoxLayout(parentControl);
        parentLayout->setContentsMargins(0, 0, 0, 0);
        parentLayout->addWidget(this);
    }
    resize(521, 426);

    AddMenuItem(QStringLiteral("Find"), [this] { PopupMenuFindClick(); }, QKeySequence::Find);
    AddMenuItem(QStringLiteral("Replace"), [this] { PopupMenuReplaceClick(); });
    AddMenuItem(QStringLiteral("Filter"), [this] { PopupMenuFilterClick(); });
    PopupMenu->addSeparator();
    AddMenuItem(QStringLiteral("Select All"), [this] { PopupMenuSelectAllClick(); });
    AddMenuItem(QStringLiteral("Copy"), [this] { PopupMenuCopyClick(); });
    AddMenuItem(QStringLiteral("Paste"), [this] { PopupMenuPasteClick(); });
    PopupMenu->addSeparator();
    AddMenuItem(QStringLiteral("Open"), [this] { PopupMenuOpenClick(); });
    AddMenuItem(QStringLiteral("Save"), [this] { PopupMenuSaveClick(); });
    AddMenuItem(QStringLiteral("Save As"), [this] { PopupMenuSaveAsClick(); });
    PopupMenu->addSeparator();
    AddMenuItem(QStringLiteral("Print"), [this] { PopupMenuPrintClick(); });

    // Scaling comes after the layout and menu exist.
    Gui::ScaleToMonitorDpi(this);
    Gui::ScaleFontToMonitorDpi(Log);
    // Sets the dialog filters as well, so the dialogs have them from the start; SetEditable(false)
    // then hides the editing items.
    SetRichText(false);
    SetEditable(false);
    StatusBar->hide();
}

void TLogViewFrame::SetEditable(bool editable)
{
    Log->setReadOnly(!editable);
    // Items are found by caption; a caption not found is skipped. Open is hidden too, so a
    // read-only pane can neither load nor save.
    for (const char* caption : {"Replace", "Paste", "Open", "Save", "Save As"})
        if (QAction* action = MenuAction(QLatin1String(caption)))
            action->setVisible(editable);
}

void TLogViewFrame::SetRichText(bool rich)
{
    SetPlainTextMode(!rich);
    SetDialogFilters();
}

void TLogViewFrame::SetDialogFilters()
{
    std::string filter = std::string(TextFileFilter) + LogFileFilter;
    if (!IsPlainText())
        filter += RichTextFileFilter;
    filter += AllFileFilter;
    // The default type is the first entry in plain mode, and the third when rich; with each piece
    // one entry, the rich list is text, log, rich text, all, so 3 selects rich text.
    const int index = IsPlainText() ? 1 : 3;
    Gui::SetFileDialogFilter(*OpenDialog, filter, index);
    Gui::SetFileDialogFilter(*SaveDialog, filter, index);
}

void TLogViewFrame::SetWordWrap(bool wrap)
{
    Log->setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    // Wrapping to the width needs no horizontal scroll bar; without wrapping it appears only when
    // a line is wider than the view.
    Log->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void TLogViewFrame::UseFixedFont()
{
    QFont font = Log->font();
    font.setFamily(QStringLiteral("Consolas"));
    font.setStyleHint(QFont::TypeWriter);
    Log->setFont(font);
}

void TLogViewFrame::AddLine(const std::string& line)
{
    // Lines the program writes are no edits of the person's: they ask nothing on close.
    const bool modified = IsModified();
    Log->append(QString::fromStdString(line));
    SetModified(modified);
    // With FollowEnd set, each new line is scrolled into view.
    if (FollowEnd)
        ScrollToEnd();
    UpdateStatus();
}

void TLogViewFrame::ScrollToEnd()
{
    Log->moveCursor(QTextCursor::End);
    // The scroll bar is set to its maximum after the caret has moved.
    Log->verticalScrollBar()->setValue(Log->verticalScrollBar()->maximum());
    Log->viewport()->update();
    UpdateStatus();
}

void TLogViewFrame::ScrollToStart()
{
    Log->moveCursor(QTextCursor::Start);
    Log->ensureCursorVisible();
    UpdateStatus();
}

void TLogViewFrame::Clear()
{
    Log->clear();
    UpdateStatus();
}

// Style 0 toggles bold, 1 italic, any other value underline, flipped from the format at the caret;
// any weight at or above Bold, such as Black, goes back to Normal. The change is merged into the
// selection and into the format for text typed next.
void TLogViewFrame::ToggleStyle(int style)
{
    QTextCursor cursor = Log->textCursor();
    const QTextCharFormat current = cursor.charFormat();
    QTextCharFormat change;
    if (style == 0)
        change.setFontWeight(current.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
    else if (style == 1)
        change.setFontItalic(!current.fontItalic());
    else
        change.setFontUnderline(!current.fontUnderline());
    cursor.mergeCharFormat(change);
    Log->mergeCurrentCharFormat(change);
    Log->setFocus();
}

void TLogViewFrame::OpenFile()
{
    // Cancel, or Yes with a failed save, keeps the current text and opens nothing.
    if (IsModified()) {
        const int answer = App::ShowQuestionMessage("Save changes?", App::MB_YESNOCANCEL);
        if (answer == App::IDCANCEL || (answer == App::IDYES && !Save()))
            return;
    }
    CloseSearchDialogs();
    Gui::PrepareOpenDialog(*OpenDialog, FileName, std::string());
    if (Gui::ExecModal(*OpenDialog) != QDialog::Accepted)
        return;
    const std::string chosen = Gui::GetDialogFileName(*OpenDialog);
    std::string error;
    // A failed read leaves FileName and the text as they were.
    if (!LoadTextFile(chosen, error)) {
        App::ShowErrorMessage("Unable to open file:\n\n    " + chosen + "\n\n" + error, App::MB_OK);
        return;
    }
    // Save writes the file now shown, not the one shown before.
    FileName = chosen;
}

bool TLogViewFrame::AskToSaveChanges()
{
    if (!IsModified())
        return true;
    const int answer = App::ShowQuestionMessage("Save changes?", App::MB_YESNOCANCEL);
    // No throws the edits away by clearing the flag, so the caller may go on.
    if (answer == App::IDNO) {
        SetModified(false);
        return true;
    }
    // Cancel, or any answer other than Yes, tells the caller to stop.
    if (answer != App::IDYES)
        return false;
    // A Save As given up saves nothing: the text stays.
    return Save() && !IsModified();
}

bool TLogViewFrame::Save()
{
    std::string error;
    // A failed write here gives no message before SaveAs.
    if (!FileName.empty() && WriteTextFile(FileName, !IsPlainText(), error)) {
        SetModified(false);
        return true;
    }
    return SaveAs();
}

bool TLogViewFrame::SaveAs()
{
    Gui::PrepareSaveDialog(*SaveDialog, FileName, std::string());
    // A cancelled dialog answers true and leaves the text marked modified, which AskToSaveChanges
    // checks.
    if (Gui::ExecModal(*SaveDialog) != QDialog::Accepted)
        return true;
    const std::string chosen = Gui::GetDialogFileName(*SaveDialog);
    std::string error;
    if (!WriteTextFile(chosen, !IsPlainText(), error)) {
        App::ShowErrorMessage("Unable to save file:\n\n    " + chosen + "\n\n" + error, App::MB_OK);
        return false;
    }
    SetModified(false);
    return true;
}

QString TLogViewFrame::PrintTitle() const
{
    // The application caption, then " - " and Title when Title is set; Title "Run" prints as the
    // caption followed by " - Run".
    std::string title = Utils::GetApplicationCaption("");
    if (!Title.empty())
        title += " - " + Title;
    return QString::fromStdString(title);
}

void TLogViewFrame::Print()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (Gui::ExecModal(dialog) != QDialog::Accepted)
        return;
    Gui::PrintTextDocument(*Log->document(), printer, PrintTitle(), false);
}

void TLogViewFrame::EditorKeyDown(QKeyEvent*)
{
    UpdateStatus();
}

void TLogViewFrame::EditorKeyUp(QKeyEvent* event, Qt::KeyboardModifiers modifiers)
{
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    if (event->key() == Qt::Key_Escape) {
        CloseSearchDialogs();
        StopFilter = true;
    } else if (event->key() == Qt::Key_F3) {
        FindDialogFind();
    } else if (control && event->key() == Qt::Key_F) {
        ShowFindDialog();
    } else if (control && event->key() == Qt::Key_B) {
        ToggleStyle(0);
    } else if (control && event->key() == Qt::Key_I) {
        ToggleStyle(1);
    } else if (control && event->key() == Qt::Key_U) {
        ToggleStyle(2);
    }
    // The status line is refreshed after every key, including the ones handled above.
    UpdateStatus();
}

/*
 * Base for text windows built on a QTextEdit that SetEditor supplies later; most methods use
 * editor_ and need it set. It provides a context menu, a caret line and column status, find and
 * replace through two dialogs, loading and saving plain or RTF text, and a line filter. The filter
 * runs in slices on a zero-interval timer. ApplyFilter backs up the text once, hides the editor
 * and splits the lines. Each FilterSlice tick scans the next filterSlice_ lines. FinishFilter
 * shows the kept lines, and RemoveFilter brings the backup back. While the filter runs, an
 * application-wide event filter lets Escape stop it.
 */
#include "framework/gui/Logtextbase.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include "framework/app/Messageservice.h"
#include "framework/gui/Dialogform.h"
#include "framework/gui/Dialogutils.h"
#include "framework/gui/Finddialog.h"
#include "framework/gui/Replacedialog.h"
#include "framework/gui/Textfiles.h"

namespace Gui {

// With a selection the caret counts as its start. Line and column are 1-based; caret 7 in the
// second block, which starts at 5, gives "Line: 2  Col: 3".
QString CaretStatusText(const QTextEdit& editor)
{
    const QTextCursor cursor = editor.textCursor();
    const int caret = cursor.selectionStart();
    const QTextBlock block = editor.document()->findBlock(caret);
    const int line = block.isValid() ? block.blockNumber() + 1 : 1;
    const int column = block.isValid() ? caret - block.position() + 1 : 1;
    return QStringLiteral("Line: %1  Col: %2").arg(line).arg(column);
}

LogTextBase::LogTextBase(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    FindDialog = new Gui::FindDialog(this);
    ReplaceDialog = new Gui::ReplaceDialog(this);
    connect(FindDialog, &Gui::FindDialog::Find, this, &LogTextBase::FindDialogFind);
    connect(ReplaceDialog, &Gui::ReplaceDialog::Find, this, &LogTextBase::ReplaceDialogFind);
    connect(ReplaceDialog, &Gui::ReplaceDialog::Replace, this, &LogTextBase::ReplaceDialogReplace);
    connect(ReplaceDialog, &Gui::ReplaceDialog::ReplaceAll, this, &LogTextBase::ReplaceDialogReplaceAll);

    OpenDialog = new QFileDialog(this);
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    SetUpFileDialog(*OpenDialog, QFileDialog::AcceptOpen);
    OpenDialog->setWindowTitle(QStringLiteral("Open File"));
    SaveDialog = new QFileDialog(this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SetUpFileDialog(*SaveDialog, QFileDialog::AcceptSave);
    SaveDialog->setWindowTitle(QStringLiteral("Save File"));
    // The windows ask about overwriting themselves, naming the file they write.
    SaveDialog->setOption(QFileDialog::DontConfirmOverwrite, true);

    // A zero interval runs one slice each time the event loop has handled pending events, so the
    // window keeps responding during a long filter.
    filterTimer_ = new QTimer(this);
    filterTimer_->setInterval(0);
    connect(filterTimer_, &QTimer::timeout, this, &LogTextBase::FilterSlice);
}

// The application-wide filter is only installed while a filter runs, so it is removed here if the
// window goes away mid-filter.
LogTextBase::~LogTextBase()
{
    if (FilterRunning())
        qApp->removeEventFilter(this);
}

// Key events arrive at the editor and mouse presses at its viewport, so both get the filter. The
// editor starts in plain-text mode.
void LogTextBase::SetEditor(QTextEdit* editor, const QString& name)
{
    editor_ = editor;
    editor_->setObjectName(name);
    editor_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu->popup(editor_->viewport()->mapToGlobal(pos)); });
    connect(editor_, &QTextEdit::cursorPositionChanged, this, &LogTextBase::UpdateStatus);
    editor_->installEventFilter(this);
    editor_->viewport()->installEventFilter(this);
    SetPlainTextMode(true);
}

// The object name is the caption without spaces, and any shortcut is also shown in the menu.
QAction* LogTextBase::AddMenuItem(const QString& caption, const std::function<void()>& handler,
                                  const QKeySequence& shortcut)
{
    QAction* action = PopupMenu->addAction(caption);
    action->setObjectName(QStringLiteral("PopupMenu") + QString(caption).remove(QLatin1Char(' ')));
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutVisibleInContextMenu(true);
    }
    connect(action, &QAction::triggered, this, [handler] { handler(); });
    return action;
}

// Matches the caption exactly and returns nullptr when no entry has it.
QAction* LogTextBase::MenuAction(const QString& caption) const
{
    for (QAction* action : PopupMenu->actions())
        if (action->text() == caption)
            return action;
    return nullptr;
}

void LogTextBase::SetPlainTextMode(bool plain)
{
    plainText_ = plain;
    editor_->setAcceptRichText(!plain);
}

QWidget* LogTextBase::DialogOwner()
{
    return window();
}

void LogTextBase::UpdateStatus()
{
    if (editor_)
        StatusBar->showMessage(CaretStatusText(*editor_));
}

// Searching down starts at the selection's end and searching up at its start, so repeated finds
// move past the last hit. A hit is selected and the editor takes the focus.
bool LogTextBase::FindText(const QString& what, const SearchOptions& options, bool down)
{
    const QString text = editor_->document()->toPlainText();
    const QTextCursor cursor = editor_->textCursor();
    const int pos = down ? FindDown(text, what, cursor.selectionEnd(), static_cast<int>(text.size()), options)
                         : FindUp(text, what, cursor.selectionStart(), options);
    if (pos < 0)
        return false;
    QTextCursor hit(editor_->document());
    hit.setPosition(pos);
    hit.setPosition(pos + static_cast<int>(what.size()), QTextCursor::KeepAnchor);
    editor_->setTextCursor(hit);
    editor_->setFocus();
    UpdateStatus();
    return true;
}

// Replaces only when the selection is exactly the searched text, as after a successful find;
// otherwise nothing changes.
void LogTextBase::ReplaceSelection(const QString& what, const QString& with)
{
    QTextCursor cursor = editor_->textCursor();
    if (!cursor.hasSelection() || cursor.selectedText() != what)
        return;
    cursor.insertText(with);
    editor_->setTextCursor(cursor);
}

// Works in the selection when there is one, else in the whole text. The edit block lets a single
// undo reverse every replacement.
int LogTextBase::ReplaceAllText(const QString& what, const QString& with, const SearchOptions& options)
{
    QTextCursor cursor = editor_->textCursor();
    const bool inSelection = cursor.hasSelection();
    QString text = editor_->document()->toPlainText();
    int start = 0;
    int end = static_cast<int>(text.size());
    if (inSelection) {
        start = cursor.selectionStart();
        end = cursor.selectionEnd();
    }
    QTextCursor edit(editor_->document());
    edit.beginEditBlock();
    int caret = start;
    const int count = ReplaceAllInRange(text, what, with, start, end, options, [&](int pos, int length) {
        edit.setPosition(pos);
        edit.setPosition(pos + length, QTextCursor::KeepAnchor);
        edit.insertText(with);
        caret = edit.position();
    });
    edit.endEditBlock();
    QTextCursor after(editor_->document());
    // The caret goes after the last replacement. It is capped at characterCount() - 1 because that
    // count includes the final paragraph separator.
    after.setPosition(std::min(caret, static_cast<int>(editor_->document()->characterCount()) - 1));
    editor_->setTextCursor(after);
    App::ShowInformationMessage(ReplacementCountText(count, inSelection), App::MB_OK);
    return count;
}

// A call while a filter runs is ignored. The backup is taken only on the first filter, so
// filtering again narrows the shown lines, while RemoveFilter still brings back the original.
void LogTextBase::ApplyFilter(const QString& phrase, bool caseSensitive)
{
    if (FilterRunning())
        return;
    filterCursor_ = std::make_unique<TWaitCursor>();
    if (!Filtered) {
        backupIsHtml_ = !plainText_;
        backup_ = backupIsHtml_ ? editor_->toHtml() : editor_->toPlainText();
        backupModified_ = IsModified();
    }
    Filtered = true;
    SetTextHidden(true);
    filterLines_ = editor_->toPlainText().split(QLatin1Char('\n'));
    filterKept_.clear();
    editor_->clear();
    StopFilter = false;
    filterPhrase_ = phrase;
    filterCaseSensitive_ = caseSensitive;
    filterIndex_ = 0;
    // Escape reaches the window whichever control has the focus while the text is hidden.
    qApp->installEventFilter(this);
    filterTimer_->start();
}

bool LogTextBase::FilterRunning() const
{
    return filterTimer_->isActive();
}

void LogTextBase::FilterSlice()
{
    // The end is worked out before the stop check, so a stop keeps only the lines already scanned.
    const int end = std::min<int>(filterIndex_ + filterSlice_, static_cast<int>(filterLines_.size()));
    if (StopFilter) {
        FinishFilter();
        return;
    }
    for (; filterIndex_ < end; ++filterIndex_) {
        const QString& line = filterLines_[filterIndex_];
        if (LineMatchesFilter(line, filterPhrase_, filterCaseSensitive_))
            filterKept_ << line;
    }
    if (filterIndex_ >= filterLines_.size())
        FinishFilter();
}

// Stops the timer and the application filter first. The kept lines go in as plain text, even when
// the backup was HTML. FilterFinished is emitted whether the scan completed or was stopped.
void LogTextBase::FinishFilter()
{
    filterTimer_->stop();
    qApp->removeEventFilter(this);
    // Replacing the shown text clears the document's modified flag: unsaved edits stay marked.
    const bool modified = IsModified() || backupModified_;
    editor_->setPlainText(filterKept_.join(QLatin1Char('\n')));
    SetModified(modified);
    filterLines_.clear();
    filterKept_.clear();
    editor_->moveCursor(QTextCursor::Start);
    SetTextHidden(false);
    filterCursor_.reset();
    UpdateStatus();
    emit FilterFinished();
}

// A running filter is finished first; the shown lines, with any edits made to them, are then
// replaced by the backup in its HTML or plain form, with its modified flag.
void LogTextBase::RemoveFilter()
{
    if (FilterRunning()) {
        StopFilter = true;
        FinishFilter();
    }
    if (Filtered) {
        if (backupIsHtml_)
            editor_->setHtml(backup_);
        else
            editor_->setPlainText(backup_);
        SetModified(backupModified_);
        backup_.clear();
        editor_->moveCursor(QTextCursor::Start);
    }
    Filtered = false;
    UpdateStatus();
}

// Cancelling the prompt removes the filter, and OK applies the typed phrase.
void LogTextBase::PopupMenuFilterClick()
{
    const DialogResult answer = PromptForTextWithOption(DialogOwner(), "Filter",
                                                        "Type filter phrase (cancel to remove filter):", "",
                                                        "Case sensitive", false);
    if (answer.Ok)
        ApplyFilter(QString::fromStdString(answer.Text1), answer.Checked);
    else
        RemoveFilter();
}

// Opening one search dialog closes the other, so only one is open at a time.
void LogTextBase::ShowFindDialog()
{
    ReplaceDialog->close();
    FindDialog->show();
    FindDialog->raise();
    FindDialog->FindEdit->setFocus();
}

void LogTextBase::ShowReplaceDialog()
{
    FindDialog->close();
    ReplaceDialog->show();
    ReplaceDialog->raise();
    ReplaceDialog->FindEdit->setFocus();
}

void LogTextBase::CloseSearchDialogs()
{
    FindDialog->close();
    ReplaceDialog->close();
}

void LogTextBase::FindDialogFind()
{
    FindText(FindDialog->FindText(), FindDialog->Options(), FindDialog->Down());
}

// The replace dialog always searches downward.
void LogTextBase::ReplaceDialogFind()
{
    FindText(ReplaceDialog->FindText(), ReplaceDialog->Options(), true);
}

void LogTextBase::ReplaceDialogReplace()
{
    ReplaceSelection(ReplaceDialog->FindText(), ReplaceDialog->ReplaceText());
}

void LogTextBase::ReplaceDialogReplaceAll()
{
    ReplaceAllText(ReplaceDialog->FindText(), ReplaceDialog->ReplaceText(), ReplaceDialog->Options());
}

void LogTextBase::PopupMenuSelectAllClick()
{
    editor_->selectAll();
}

void LogTextBase::PopupMenuCopyClick()
{
    editor_->copy();
}

void LogTextBase::PopupMenuPasteClick()
{
    editor_->paste();
}

// RTF is parsed only outside plain-text mode. Otherwise one trailing newline is dropped, so
// "a\nb\n" shows two lines without an empty third. The loaded text counts as unmodified.
bool LogTextBase::LoadTextFile(const std::string& path, std::string& error)
{
    QString text;
    if (!ReadTextFile(path, text, error))
        return false;
    if (!plainText_ && LooksLikeRtf(text)) {
        RtfToDocument(text.toStdString(), *editor_->document());
    } else {
        editor_->setPlainText(text.endsWith(QLatin1Char('\n')) ? text.chopped(1) : text);
    }
    editor_->document()->setModified(false);
    return true;
}

bool LogTextBase::WriteTextFile(const std::string& path, bool rich, std::string& error) const
{
    if (rich)
        return WriteBytesFile(path, DocumentToRtf(*editor_->document()), error);
    // The qualified name calls the free function that the member name would otherwise hide.
    return Gui::WriteTextFile(path, editor_->document()->toPlainText(), error);
}

bool LogTextBase::IsModified() const
{
    return editor_->document()->isModified();
}

void LogTextBase::SetModified(bool modified)
{
    editor_->document()->setModified(modified);
}

// These hooks are virtual points for the windows built on this class; here they only refresh the
// status.
void LogTextBase::EditorKeyDown(QKeyEvent*)
{
    UpdateStatus();
}

// The modifiers given are those held when the key went down, not those held at its release.
void LogTextBase::EditorKeyUp(QKeyEvent*, Qt::KeyboardModifiers)
{
    UpdateStatus();
}

void LogTextBase::EditorMouseDown()
{
    UpdateStatus();
}

void LogTextBase::SetTextHidden(bool hidden)
{
    editor_->setVisible(!hidden);
}

// While a filter runs, this sees events for the whole application. Releasing Escape anywhere sets
// StopFilter, and the next slice finishes. Events are never consumed here.
bool LogTextBase::eventFilter(QObject* watched, QEvent* event)
{
    if (FilterRunning() && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        StopFilter = true;
        return false;
    }
    if (editor_ && watched == editor_) {
        // Every editor event passes through editorKeys_ so press records stay current and focus
        // loss clears them.
        const Qt::KeyboardModifiers held = editorKeys_.Of(event);
        if (event->type() == QEvent::KeyPress)
            EditorKeyDown(static_cast<QKeyEvent*>(event));
        else if (event->type() == QEvent::KeyRelease)
            EditorKeyUp(static_cast<QKeyEvent*>(event), held);
    } else if (editor_ && watched == editor_->viewport() && event->type() == QEvent::MouseButtonPress) {
        EditorMouseDown();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace Gui

/*
 * A top-level text window, built once by Build and then filled from a file, from AddLines/AddLine,
 * or from Open. A white panel holds a "Please wait" label in the same grid cell as the text
 * control, so hiding the text during a filter uncovers the label. SetFileName keeps FileName full
 * and FileFolder beside it; Save writes there and falls back to SaveAs, which picks the type from
 * the save dialog's filter and chooses RTF or plain text by extension. Closing asks about unsaved
 * edits only when SaveOnClose is set, removing any filter first; Escape closes a search, stops a
 * filter, or closes the window.
 */
#include "framework/gui/Logviewform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <filesystem>

#include "framework/app/Messageservice.h"
#include "framework/gui/Dialogutils.h"
#include "framework/gui/Finddialog.h"
#include "framework/gui/Replacedialog.h"
#include "framework/gui/Modalseam.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"

namespace {

// Pairs of description and pattern split by '|'. The order of the pairs gives the filter indexes,
// counted from 1, that ApplySaveType and SaveAs turn into SaveExtensions[index - 1], so
// SaveExtensions is collected from this same string.
constexpr const char* LogViewFilter =
    "Text Files (*.txt)|*.txt|Log Files (*.log)|*.LOG|Rich Text Files (*.rtf)|*.rtf|All Files (*.*)|*.*";

// False for an empty path and for anything that is not a regular file, such as a folder; the
// error_code overload turns filesystem errors into false instead of throwing.
bool FileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// Qt::Window makes the form a top-level window even though it has an owner.
TLogView::TLogView(QWidget* owner) : Gui::LogTextBase(owner, Qt::Window)
{
    Build();
}

// Names the file but reads nothing; LoadFile or Open reads it later.
TLogView::TLogView(QWidget* owner, const std::string& fileName, bool plainText) : Gui::LogTextBase(owner, Qt::Window)
{
    Build();
    SetFileName(fileName);
    SetPlainTextMode(plainText);
}

// The mode is set before LoadAtStart because reading takes RTF only in rich mode.
TLogView::TLogView(QWidget* owner, const std::string& fileName, bool load, bool saveOnClose, bool plainText)
    : Gui::LogTextBase(owner, Qt::Window)
{
    Build();
    SetFileName(fileName);
    SetPlainTextMode(plainText);
    SaveOnClose = saveOnClose;
    if (load)
        LoadAtStart();
}

void TLogView::Build()
{
    setObjectName(QStringLiteral("TLogView"));
    // An accepted close frees the form, so a pointer held elsewhere must not be used after the
    // window closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("LogView"));

    MainPanel = new QWidget(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    MainPanel->setAutoFillBackground(true);
    QPalette white = MainPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    MainPanel->setPalette(white);
    // Added to the grid cell before MainLog, so MainLog covers it until SetTextHidden hides the
    // text.
    PleaseWait = new QLabel(QStringLiteral("Please wait"), MainPanel);
    PleaseWait->setAlignment(Qt::AlignCenter);
    MainLog = new QTextEdit(MainPanel);
    MainLog->setFrameShape(QFrame::NoFrame);
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPixelSize(12);
    MainLog->setFont(fixed);
    MainLog->document()->setDefaultFont(fixed);
    MainLog->setLineWrapMode(QTextEdit::NoWrap);
    MainLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MainLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MainLog->setTabChangesFocus(false);
    auto* panelLayout = new QGridLayout(MainPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(PleaseWait, 0, 0);
    panelLayout->addWidget(MainLog, 0, 0);
    // Comes after MainLog exists and before the lines below that use StatusBar, PopupMenu and the
    // file dialogs.
    SetEditor(MainLog, QStringLiteral("MainLog"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MainPanel, 1);
    layout->addWidget(StatusBar);

    // Most items pass their caption to PopupMenuClick, which compares it exactly, so a caption
    // changed here must change there too; Filter goes straight to the base.
    AddMenuItem(QStringLiteral("Find"), [this] { PopupMenuClick(QStringLiteral("Find")); }, QKeySequence::Find);
    AddMenuItem(QStringLiteral("Replace"), [this] { PopupMenuClick(QStringLiteral("Replace")); });
    AddMenuItem(QStringLiteral("Filter"), [this] { PopupMenuFilterClick(); });
    PopupMenu->addSeparator();
    AddMenuItem(QStringLiteral("Select All"), [this] { PopupMenuClick(QStringLiteral("Select All")); });
    AddMenuItem(QStringLiteral("Copy"), [this] { PopupMenuClick(QStringLiteral("Copy")); });
    AddMenuItem(QStringLiteral("Paste"), [this] { PopupMenuClick(QStringLiteral("Paste")); });
    PopupMenu->addSeparator();
    AddMenuItem(QStringLiteral("Print"), [this] { PopupMenuClick(QStringLiteral("Print")); });
    AddMenuItem(QStringLiteral("Save As"), [this] { PopupMenuClick(QStringLiteral("Save As")); });
    AddMenuItem(QStringLiteral("Open"), [this] { PopupMenuClick(QStringLiteral("Open")); });
    PopupMenu->addSeparator();
    AddMenuItem(QStringLiteral("Close"), [this] { PopupMenuClick(QStringLiteral("Close")); });

    Gui::SetFileDialogFilter(*OpenDialog, LogViewFilter);
    Gui::SetFileDialogFilter(*SaveDialog, LogViewFilter);
    // Picking another type in the save dialog changes its default suffix at once.
    connect(SaveDialog, &QFileDialog::filterSelected, this, [this] { SaveDialogTypeChange(); });

    // Escape anywhere in the window goes to EscapePressed; EditorKeyDown covers a press the text
    // control takes first.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { EscapePressed(); });

    // A 752 by 308 text area plus the status bar's height, centred on the primary screen's free
    // area; it is not moved when there is no primary screen.
    resize(752, 308 + StatusBar->sizeHint().height());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Building the controls counts as no edit, so a close straight after asks nothing.
    SetModified(false);
}

// Loading keeps the wait cursor up throughout. The caption becomes the full path only when the
// read succeeds. On either outcome the text is marked unmodified.
void TLogView::LoadAtStart()
{
    TWaitCursor wait;
    if (FileExists(FileName)) {
        std::string error;
        if (LoadTextFile(FileName, error))
            setWindowTitle(QString::fromStdString(FileName));
        else
            App::ShowErrorMessage("Unable to open file:\n\n" + FileName + "\n\n" + error, App::MB_OK);
    } else {
        App::ShowErrorMessage("Unable to find file: " + FileName, App::MB_OK);
    }
    SetModified(false);
}

// All lines go in as one append joined by '\n', with painting paused, so the document grows once
// and the view repaints once at the end; {"a", "b"} is appended as "a\nb".
void TLogView::AddLines(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return;
    QStringList all;
    all.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines)
        all << QString::fromStdString(line);
    MainLog->setUpdatesEnabled(false);
    MainLog->append(all.join(QLatin1Char('\n')));
    MainLog->setUpdatesEnabled(true);
    MainLog->viewport()->update();
}

// A single append with painting left on; the status line is not updated.
void TLogView::AddLine(const std::string& line)
{
    MainLog->append(QString::fromStdString(line));
}

void TLogView::ScrollToStart()
{
    MainLog->moveCursor(QTextCursor::Start);
    MainLog->ensureCursorVisible();
    UpdateStatus();
}

// A missing file is passed over silently here, unlike LoadAtStart.
void TLogView::LoadFile(const std::string& fileName)
{
    if (!FileExists(fileName))
        return;
    // The old name's place in the caption is found before SetFileName replaces it; with caption
    // "Log - C:/a.txt" and a new file C:/b.txt the caption becomes "Log - C:/b.txt", and a caption
    // without the old name stays as it is.
    QString caption = windowTitle();
    const QString old = QString::fromStdString(FileName);
    const qsizetype at = old.isEmpty() ? -1 : caption.indexOf(old, 0, Qt::CaseSensitive);
    // FileName takes the new file before the read, so it names that file even when reading fails.
    SetFileName(fileName);
    if (at >= 0)
        setWindowTitle(caption.replace(at, old.size(), QString::fromStdString(FileName)));
    std::string error;
    if (!LoadTextFile(FileName, error))
        App::ShowErrorMessage("Unable to open file:\n\n" + FileName + "\n\n" + error, App::MB_OK);
}

void TLogView::UseFixedFont()
{
    QFont font = MainLog->font();
    font.setFamily(QStringLiteral("Consolas"));
    font.setStyleHint(QFont::TypeWriter);
    MainLog->setFont(font);
}

void TLogView::SetFileName(const std::string& fileName)
{
    // Named whole: a project's folders may be given relative ("./Output"), and the caption
    // says which file this is wherever the person looks from.
    FileName = Utils::GetFullPath(fileName);
    // The starting folder for the open and save dialogs.
    FileFolder = Utils::GetFolderOf(FileName);
}

// A named file is written in the window's own mode. A failed write shows its error and then offers
// SaveAs; with no name, SaveAs comes straight away. The answer is SaveAs's, so a cancelled dialog
// answers false.
bool TLogView::Save()
{
    std::string error;
    if (!FileName.empty() && WriteTextFile(FileName, !IsPlainText(), error)) {
        SetModified(false);
        return true;
    }
    if (!FileName.empty())
        App::ShowErrorMessage("Unable to save file:\n\n    " + FileName + "\n\n" + error, App::MB_OK);
    return SaveAs();
}

void TLogView::CollectSaveExtensions()
{
    SaveExtensions = Gui::CollectSaveExtensions(LogViewFilter);
}

// The selected filter index, counted from 1, picks the default suffix; index 2 gives
// SaveExtensions[1], and an index out of range leaves the suffix as it was.
void TLogView::ApplySaveType()
{
    const int index = Gui::GetFileDialogFilterIndex(*SaveDialog);
    if (index >= 1 && index <= static_cast<int>(SaveExtensions.size()))
        SaveDialog->setDefaultSuffix(QString::fromStdString(SaveExtensions[static_cast<std::size_t>(index - 1)]));
}

void TLogView::SaveDialogTypeChange()
{
    ApplySaveType();
}

// Only the first call seeds the dialog's folder and file from FileName; later calls keep what the
// person last chose there.
bool TLogView::SaveAs()
{
    if (!FileName.empty() && !saveDialogPrepared_) {
        if (!FileFolder.empty())
            SaveDialog->setDirectory(QString::fromStdString(FileFolder));
        SaveDialog->selectFile(QString::fromStdString(Utils::GetFileNameOrEmpty(FileName)));
        saveDialogPrepared_ = true;
    }
    CollectSaveExtensions();
    const std::string current = Utils::GetExtensionWithoutDot(Gui::GetDialogFileName(*SaveDialog));
    int index = Gui::GetFileDialogFilterIndex(*SaveDialog);
    // A type whose extension equals the dialog file's extension is selected instead of the current
    // one, the last match winning; with no extension or no match the current type stays.
    for (std::size_t i = 0; i < SaveExtensions.size(); ++i)
        if (!current.empty() && SaveExtensions[i] == current)
            index = static_cast<int>(i) + 1;
    if (index >= 1 && index <= SaveDialog->nameFilters().size())
        SaveDialog->selectNameFilter(SaveDialog->nameFilters()[index - 1]);
    ApplySaveType();
    if (Gui::ExecModal(*SaveDialog) != QDialog::Accepted)
        return false;
    std::string chosen = Gui::GetDialogFileName(*SaveDialog);
    if (chosen.empty())
        return false;
    const int typeIndex = Gui::GetFileDialogFilterIndex(*SaveDialog);
    if (typeIndex >= 1 && typeIndex <= static_cast<int>(SaveExtensions.size())) {
        // The name takes the chosen type's extension, and a trailing '*' left by a wildcard type
        // is dropped.
        chosen = Utils::ChangeExtension(chosen, SaveExtensions[static_cast<std::size_t>(typeIndex - 1)]);
        if (!chosen.empty() && chosen.back() == '*')
            chosen.pop_back();
    }
    // The question names the file that is written.
    if (FileExists(chosen) &&
        App::ShowQuestionMessage(chosen + "\n\nOverwrite existing file?", App::MB_YESNO) != App::IDYES)
        return false;
    // The extension decides the format, ignoring case: "txt" always writes plain text, "rtf"
    // always writes RTF, and any other extension, such as "log", keeps the window's mode.
    const std::string extension = Utils::GetExtensionWithoutDot(chosen);
    bool rich = !IsPlainText();
    if (Utils::SameTextAscii(extension, "txt"))
        rich = false;
    else if (Utils::SameTextAscii(extension, "rtf"))
        rich = true;
    std::string error;
    if (!WriteTextFile(chosen, rich, error)) {
        App::ShowErrorMessage("Unable to save file:\n\n    " + chosen + "\n\n" + error, App::MB_OK);
        return false;
    }
    // Name, folder and caption switch to the written file only after a good write, so a failed
    // write leaves Save aimed at the old file.
    SetFileName(chosen);
    SetModified(false);
    setWindowTitle(QString::fromStdString(FileName));
    return true;
}

void TLogView::PopupMenuOpenClick()
{
    // Only the replace dialog is closed here; a find dialog stays open.
    ReplaceDialog->close();
    Gui::PrepareOpenDialog(*OpenDialog, FileFolder, std::string());
    if (Gui::ExecModal(*OpenDialog) != QDialog::Accepted)
        return;
    const std::string chosen = Gui::GetDialogFileName(*OpenDialog);
    // Tried without waiting: a pipe chosen here would hold the window.
    if (!Utils::CanOpenPlainFile(chosen)) {
        App::ShowErrorMessage("Unable to open file:\n\n" + chosen + "\n\n" + Utils::FileAccessReason(chosen), App::MB_OK);
        return;
    }
    // The caption is set before the read.
    setWindowTitle(QString::fromStdString(chosen));
    TWaitCursor wait;
    std::string error;
    if (!LoadTextFile(chosen, error)) {
        App::ShowErrorMessage("Unable to open file:\n\n" + chosen + "\n\n" + error, App::MB_OK);
        return;
    }
    // Save writes the file now shown, not the one shown before.
    SetFileName(chosen);
    SetModified(false);
}

void TLogView::PopupMenuPrintClick()
{
    ReplaceDialog->close();
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (Gui::ExecModal(dialog) != QDialog::Accepted)
        return;
    // The whole document is printed, with the file's name passed as its title.
    Gui::PrintTextDocument(*MainLog->document(), printer, QString::fromStdString(FileName), true);
}

// Captions match exactly; an unknown caption does nothing.
void TLogView::PopupMenuClick(const QString& caption)
{
    if (caption == QStringLiteral("Find"))
        ShowFindDialog();
    else if (caption == QStringLiteral("Replace"))
        ShowReplaceDialog();
    else if (caption == QStringLiteral("Select All"))
        PopupMenuSelectAllClick();
    else if (caption == QStringLiteral("Copy"))
        PopupMenuCopyClick();
    else if (caption == QStringLiteral("Paste"))
        PopupMenuPasteClick();
    else if (caption == QStringLiteral("Print"))
        PopupMenuPrintClick();
    else if (caption == QStringLiteral("Save As"))
        SaveAs();
    else if (caption == QStringLiteral("Open"))
        PopupMenuOpenClick();
    else if (caption == QStringLiteral("Close"))
        close();
}

void TLogView::showEvent(QShowEvent* event)
{
    Gui::LogTextBase::showEvent(event);
    // Each time the window shows, keys go to the text and the status line shows the caret.
    MainLog->setFocus();
    UpdateStatus();
}

void TLogView::closeEvent(QCloseEvent* event)
{
    if (SaveOnClose && IsModified()) {
        // What is saved is the whole text, not the lines a filter left shown.
        if (Filtered || FilterRunning()) {
            StopFilter = true;
            RemoveFilter();
        }
        // Brought to the front so the question is asked over this window.
        raise();
        activateWindow();
        const int answer = App::ShowQuestionMessage("Save changes?", App::MB_YESNOCANCEL);
        // Cancel keeps the window, and so does Yes when Save fails or its dialog is cancelled.
        if (answer == App::IDCANCEL || (answer == App::IDYES && !Save())) {
            event->ignore();
            return;
        }
    }
    // Reached when no question was asked: a running filter is stopped before the window goes.
    if (FilterRunning()) {
        StopFilter = true;
        RemoveFilter();
    }
    // The search dialogs are closed before the window is accepted as closed.
    CloseSearchDialogs();
    event->accept();
}

void TLogView::EscapePressed()
{
    if (FindDialog->isVisible() || ReplaceDialog->isVisible())
        CloseSearchDialogs();
    else if (FilterRunning())
        StopFilter = true;
    else
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void TLogView::EditorKeyDown(QKeyEvent* event)
{
    // A key press that reaches the text without the window's shortcut.
    if (event->key() == Qt::Key_Escape)
        EscapePressed();
    UpdateStatus();
}

// Escape's release stops a running filter, F3 finds the next match, and Ctrl+F opens the find
// dialog. Ctrl is judged by the modifiers held at the press, so letting Ctrl go first still
// counts.
void TLogView::EditorKeyUp(QKeyEvent* event, Qt::KeyboardModifiers modifiers)
{
    if (event->key() == Qt::Key_Escape) {
        StopFilter = true;
    } else if (event->key() == Qt::Key_F3) {
        FindDialogFind();
    } else if (event->key() == Qt::Key_F && modifiers.testFlag(Qt::ControlModifier)) {
        ShowFindDialog();
    } else {
        UpdateStatus();
    }
}

void TLogView::SetTextHidden(bool hidden)
{
    // Hiding the text uncovers the "Please wait" label beneath it in the same grid cell.
    MainLog->setVisible(!hidden);
}

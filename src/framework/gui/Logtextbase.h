#pragma once
// What the text window and the text frame share: the text control with its status line,
// popup menu, find and replace dialogs, a line filter that runs in slices so Escape can
// stop it, and reading and writing the text.
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <string>

#include "framework/gui/Textprintout.h"
#include "framework/gui/Textsearch.h"
#include "framework/gui/Keymodifiers.h"

class QFileDialog;
class QKeyEvent;
class QLabel;
class QMenu;
class QPrinter;
class QStatusBar;
class QTextDocument;
class QTextEdit;
class QTimer;

class TWaitCursor;

namespace Gui {

class FindDialog;
class ReplaceDialog;

// "Line: %d  Col: %d" of the caret (the selection's start), both counted from 1.
QString CaretStatusText(const QTextEdit& editor);

class LogTextBase : public QWidget {
    Q_OBJECT
public:
    LogTextBase(QWidget* parent, Qt::WindowFlags flags);
    ~LogTextBase() override;

    QStatusBar* StatusBar = nullptr;
    QMenu* PopupMenu = nullptr;
    Gui::FindDialog* FindDialog = nullptr;
    Gui::ReplaceDialog* ReplaceDialog = nullptr;
    QFileDialog* OpenDialog = nullptr;
    QFileDialog* SaveDialog = nullptr;

    bool Filtered = false;
    bool StopFilter = false;

    QAction* MenuAction(const QString& caption) const;

    void UpdateStatus();
    // Searches from the selection's end down, or for the nearest occurrence ending at or
    // before the caret up; a hit is selected. Answers whether one was found.
    bool FindText(const QString& what, const SearchOptions& options, bool down);
    // Replaces the selection when it equals the find text exactly.
    void ReplaceSelection(const QString& what, const QString& with);
    // Replaces within the selection (or the whole text) and reports the count in a box.
    int ReplaceAllText(const QString& what, const QString& with, const SearchOptions& options);

    // Starts a filter over the text's lines (the first one keeps the text to restore).
    void ApplyFilter(const QString& phrase, bool caseSensitive);
    void RemoveFilter();
    bool FilterRunning() const;
    // How many lines one slice of a filter tests before events run again.
    void SetFilterSliceLines(int lines) { filterSlice_ = lines; }

    void ShowFindDialog();
    void ShowReplaceDialog();
    void CloseSearchDialogs();
    void FindDialogFind();
    void ReplaceDialogFind();
    void ReplaceDialogReplace();
    void ReplaceDialogReplaceAll();
    void PopupMenuFilterClick();
    void PopupMenuSelectAllClick();
    void PopupMenuCopyClick();
    void PopupMenuPasteClick();

    bool IsPlainText() const { return plainText_; }
    void SetPlainTextMode(bool plain);

    // The text from a file (RTF in rich mode when the file holds RTF).
    bool LoadTextFile(const std::string& path, std::string& error);
    // The text to a file: RTF when rich, else plain text.
    bool WriteTextFile(const std::string& path, bool rich, std::string& error) const;

    bool IsModified() const;
    void SetModified(bool modified);

signals:
    void FilterFinished();

protected:
    void SetEditor(QTextEdit* editor, const QString& name);
    QAction* AddMenuItem(const QString& caption, const std::function<void()>& handler,
                         const QKeySequence& shortcut = {});
    virtual void EditorKeyDown(QKeyEvent* event);
    // With the modifiers held when the key went down.
    virtual void EditorKeyUp(QKeyEvent* event, Qt::KeyboardModifiers modifiers);
    virtual void EditorMouseDown();
    // Shown while a filter refills the text.
    virtual void SetTextHidden(bool hidden);
    QWidget* DialogOwner();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Gui::KeyPressModifiers editorKeys_;  // modifiers at each key's press
    void FilterSlice();
    void FinishFilter();

    QTextEdit* editor_ = nullptr;
    bool plainText_ = true;
    QString backup_;
    bool backupIsHtml_ = false;
    bool backupModified_ = false;  // the text's modified state when the filter began
    QStringList filterLines_;
    QStringList filterKept_;
    QString filterPhrase_;
    bool filterCaseSensitive_ = false;
    int filterIndex_ = 0;
    int filterSlice_ = 2000;
    QTimer* filterTimer_ = nullptr;
    std::unique_ptr<TWaitCursor> filterCursor_;
};

}  // namespace Gui

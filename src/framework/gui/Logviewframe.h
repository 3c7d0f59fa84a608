#pragma once
// The text frame: the text window's text with its menu, embedded in a panel of another
// window; read-only until made editable, plain until made rich.
#include <string>

#include "framework/gui/Logtextbase.h"

class TLogViewFrame : public Gui::LogTextBase {
    Q_OBJECT
public:
    // Fills the parent control; the owner (the parent when none) frees it.
    TLogViewFrame(QWidget* owner, QWidget* parentControl, const std::string& fileName, const std::string& title);

    std::string FileName;
    std::string Title;
    bool FollowEnd = true;

    QTextEdit* Log = nullptr;

    void SetEditable(bool editable);
    void SetRichText(bool rich);
    void SetWordWrap(bool wrap);
    void UseFixedFont();
    void AddLine(const std::string& line);
    void ScrollToEnd();
    void ScrollToStart();
    void Clear();
    void SetDialogFilters();
    void ToggleStyle(int style);  // 0 bold, 1 italic, 2 underline
    void OpenFile();
    // The text goes with the window that holds it: with edits not saved, "Save changes?"
    // with Yes, No and Cancel. False when the text must stay: Cancel (Escape, the close
    // control) or a Yes that saved nothing. No gives the edits up.
    bool AskToSaveChanges();
    bool Save();
    bool SaveAs();
    void Print();
    // The print job's title.
    QString PrintTitle() const;

    void PopupMenuFindClick() { ShowFindDialog(); }
    void PopupMenuReplaceClick() { ShowReplaceDialog(); }
    void PopupMenuOpenClick() { OpenFile(); }
    void PopupMenuSaveClick() { Save(); }
    void PopupMenuSaveAsClick() { SaveAs(); }
    void PopupMenuPrintClick() { Print(); }

protected:
    void EditorKeyDown(QKeyEvent* event) override;
    void EditorKeyUp(QKeyEvent* event, Qt::KeyboardModifiers modifiers) override;
};

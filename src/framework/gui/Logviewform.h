#pragma once
// The stay-open text window: text the system produced or a text file, with find,
// replace, filter, print, open and save. It frees itself when closed.
#include <string>
#include <vector>

#include "framework/gui/Logtextbase.h"

class QLabel;

class TLogView : public Gui::LogTextBase {
    Q_OBJECT
public:
    explicit TLogView(QWidget* owner);
    TLogView(QWidget* owner, const std::string& fileName, bool plainText);
    // With load, the file is read at once ("Unable to find file: " when missing).
    TLogView(QWidget* owner, const std::string& fileName, bool load, bool saveOnClose, bool plainText);

    std::string FileName;
    std::string FileFolder;
    bool SaveOnClose = false;
    std::vector<std::string> SaveExtensions;

    QWidget* MainPanel = nullptr;
    QLabel* PleaseWait = nullptr;
    QTextEdit* MainLog = nullptr;

    void AddLines(const std::vector<std::string>& lines);
    void AddLine(const std::string& line);
    void ScrollToStart();
    void LoadFile(const std::string& fileName);
    void UseFixedFont();
    void SetFileName(const std::string& fileName);
    bool Save();
    bool SaveAs();
    void CollectSaveExtensions();

    void PopupMenuClick(const QString& caption);
    void PopupMenuOpenClick();
    void PopupMenuPrintClick();
    void SaveDialogTypeChange();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void EditorKeyDown(QKeyEvent* event) override;
    void EditorKeyUp(QKeyEvent* event, Qt::KeyboardModifiers modifiers) override;
    void SetTextHidden(bool hidden) override;

private:
    // Escape is Cancel: it takes away an open search or stops a filter first, else it
    // closes the window as its close control does (asking about edits to be saved).
    void EscapePressed();
    void Build();
    void LoadAtStart();
    void ApplySaveType();
    bool saveDialogPrepared_ = false;
};

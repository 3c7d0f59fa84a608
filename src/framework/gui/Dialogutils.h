#pragma once
// Open, save and folder dialogs prepared from a remembered path. The dialogs are Qt's
// own (not the desktop's), so they run through the modal seam like every dialog.
#include <QFileDialog>
#include <string>
#include <string_view>

namespace Gui {

struct FileDialogParms {
    std::string Title;
    std::string DefaultFolder;  // where to start when the path names no existing folder
    std::string Filter;         // "Name|*.ext|..." as the system's filters are written
    bool ProposeFileName = false;
};

struct DialogPathParts {
    std::string FileName;
    std::string Folder;
};

// Whether the text holds a character no path may hold (control characters, "*", "?").
bool HasInvalidPathCharacters(std::string_view path);

// The folder a dialog starts in: the path's own folder (or the path when it is a
// folder), else the default folder, else empty when none of them exists.
std::string ResolveDialogFolder(const std::string& path, const std::string& defaultFolder);
// The file name to propose and the folder to start in.
DialogPathParts SplitDialogPath(const std::string& path, const std::string& defaultFolder);

// A dialog of Qt's own for opening or saving, named for tests.
void SetUpFileDialog(QFileDialog& dialog, QFileDialog::AcceptMode mode);
// Sets "Text files|*.txt|All files|*.*|" style filters; the index counts from 1.
void SetFileDialogFilter(QFileDialog& dialog, std::string_view filter, int filterIndex = 1);
// The chosen filter, counted from 1 (0 when none is chosen).
int GetFileDialogFilterIndex(const QFileDialog& dialog);
// The first chosen path, empty when none.
std::string GetDialogFileName(const QFileDialog& dialog);

// The folder an open dialog starts in. A dialog used before keeps the name chosen in it
// (Qt offers no call that empties it): a command that must offer no file takes a fresh dialog.
void PrepareOpenDialog(QFileDialog& dialog, const std::string& path, const std::string& defaultFolder);
void PrepareSaveDialog(QFileDialog& dialog, const std::string& path, const std::string& defaultFolder);
void PrepareFolderDialog(QFileDialog& dialog, const std::string& title, const std::string& folder);

// Runs a save dialog of its own; on acceptance the path becomes the chosen file.
bool ExecuteSaveDialog(const FileDialogParms& parms, std::string& path);

}  // namespace Gui

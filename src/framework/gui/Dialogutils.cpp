/*
 * Builds Qt's own file and folder dialogs with fixed icons, and points each one at a start folder
 * worked out from a remembered path. CleanPaths, ResolveDialogFolder and SplitDialogPath check on
 * disk what exists and turn a path and a default folder into a start folder and a proposed name.
 * The Prepare functions hand those results to a dialog. SetFileDialogFilter turns "Name|patterns"
 * text into Qt name filters, GetFileDialogFilterIndex maps the chosen filter back to a 1-based
 * index, and ExecuteSaveDialog chains these steps for one save.
 */
#include "framework/gui/Dialogutils.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QStyle>
#include <filesystem>

#include "framework/gui/Modalseam.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"

namespace fs = std::filesystem;

namespace Gui {
namespace {

// True only for a non-empty path that names an existing folder; the error_code overload turns a
// failed check into false instead of an exception.
bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(fs::path(path), ec);
}

// True for a non-empty path that exists and is not a folder; a failed check gives false.
bool IsFile(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::exists(fs::path(path), ec) && !fs::is_directory(fs::path(path), ec);
}

// Steps shared by both resolvers: invalid texts dropped, the default made full, both trimmed.
void CleanPaths(std::string& path, std::string& defaultFolder)
{
    if (HasInvalidPathCharacters(path))
        path.clear();
    if (HasInvalidPathCharacters(defaultFolder))
        defaultFolder.clear();
    // An empty default stays empty and never goes through GetFullPath.
    if (!defaultFolder.empty())
        defaultFolder = Utils::GetFullPath(defaultFolder);
    path = Utils::TrimText(path);
    defaultFolder = Utils::TrimText(defaultFolder);
}

// Makes one Qt name filter from a name and its ';'-separated patterns, for example "Text files"
// with "*.txt;*.*" gives "Text files (*.txt *)".
QString NameFilterOf(const std::string& name, const std::string& patterns)
{
    QStringList parts;
    for (const std::string& pattern : Utils::SplitText(patterns, ';', true)) {
        // "*.*" means every file, also one without an extension.
        parts << (pattern == "*.*" ? QStringLiteral("*") : QString::fromStdString(pattern));
    }
    QString caption = QString::fromStdString(name);
    // A name that already shows its patterns ("FB Project (*.fbp)") shows them once, as
    // the dialog reads them.
    const QString own = QStringLiteral("(") + QString::fromStdString(patterns) + QLatin1Char(')');
    if (caption.trimmed().endsWith(own))
        caption = caption.trimmed().chopped(own.size()).trimmed();
    return caption + QStringLiteral(" (") + parts.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// Icons made once on the window thread. The dialog's file model asks for icons on its own
// reading thread, where looking them up in the desktop theme is not safe.
class FixedIconProvider final : public QAbstractFileIconProvider {
public:
    // Reads the application style, so the provider must be made on the window thread after the
    // QApplication exists.
    FixedIconProvider()
        : folder_(QApplication::style()->standardIcon(QStyle::SP_DirIcon)),
          file_(QApplication::style()->standardIcon(QStyle::SP_FileIcon)),
          drive_(QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon))
    {
    }
    QIcon icon(IconType type) const override
    {
        return type == Folder ? folder_ : type == Drive ? drive_ : file_;
    }
    QIcon icon(const QFileInfo& info) const override
    {
        return info.isDir() ? folder_ : file_;
    }
    // The default types a file by reading its first bytes: a pipe or a kernel file in the
    // folder shown would block the window thread for good.
    QString type(const QFileInfo& info) const override
    {
        // Built from the name alone: "report.pdf" gives "PDF File", "Makefile" gives "File".
        if (info.isDir())
            return QStringLiteral("Folder");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
    }

private:
    QIcon folder_;
    QIcon file_;
    QIcon drive_;
};

void UseFixedIcons(QFileDialog& dialog)
{
    // One provider is made on the first call and never deleted, so every dialog shares it and it
    // outlives each of them.
    static FixedIconProvider* provider = new FixedIconProvider;
    dialog.setIconProvider(provider);
}

}  // namespace

bool HasInvalidPathCharacters(std::string_view path)
{
    // The unsigned cast keeps bytes from 128 up, as in UTF-8 text, from reading as negative
    // control characters.
    for (char c : path)
        if (static_cast<unsigned char>(c) < 32 || c == '*' || c == '?')
            return true;
    return false;
}

// Tries, in order, the folder of an existing file, an existing folder itself, the parent of a path
// that does not exist, and then the default folder. For a missing "/data/new.txt" it returns
// "/data" when that is a folder. Any exception gives an empty string.
std::string ResolveDialogFolder(const std::string& pathIn, const std::string& defaultIn)
{
    try {
        std::string path = pathIn;
        std::string defaultFolder = defaultIn;
        CleanPaths(path, defaultFolder);
        if (!path.empty()) {
            if (IsFile(path))
                return Utils::GetFolderOf(path);
            if (IsFolder(path))
                return path;
            const std::string folder = Utils::GetFolderOf(path);
            if (IsFolder(folder))
                return folder;
        }
        return IsFolder(defaultFolder) ? defaultFolder : std::string();
    } catch (...) {
        return {};
    }
}

// A folder path gives only that folder. Otherwise the file name is kept even when its folder is
// missing: "/gone/out.txt" with default "/tmp" gives "out.txt" in "/tmp". Any exception leaves
// both parts empty.
DialogPathParts SplitDialogPath(const std::string& pathIn, const std::string& defaultIn)
{
    try {
        std::string path = pathIn;
        std::string defaultFolder = defaultIn;
        CleanPaths(path, defaultFolder);
        DialogPathParts parts;
        if (!path.empty()) {
            if (IsFolder(path)) {
                parts.Folder = path;
                return parts;
            }
            parts.FileName = Utils::GetFileNameOrEmpty(path);
            const std::string folder = Utils::GetFolderOf(path);
            if (IsFolder(folder)) {
                parts.Folder = folder;
                return parts;
            }
        }
        if (IsFolder(defaultFolder))
            parts.Folder = defaultFolder;
        return parts;
    } catch (...) {
        return {};
    }
}

void SetUpFileDialog(QFileDialog& dialog, QFileDialog::AcceptMode mode)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    UseFixedIcons(dialog);
    dialog.setAcceptMode(mode);
    // A save dialog accepts a name that does not exist yet; an open dialog accepts only an
    // existing file.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
}

void SetFileDialogFilter(QFileDialog& dialog, std::string_view filter, int filterIndex)
{
    // Parts are taken two at a time as a name and its patterns. An unpaired last part is skipped,
    // and so is a pair with both sides empty.
    const std::vector<std::string> parts = Utils::SplitText(filter, '|', false);
    QStringList filters;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].empty() || !parts[i + 1].empty())
            filters << NameFilterOf(parts[i], parts[i + 1]);
    dialog.setNameFilters(filters);
    // The index counts from 1 among the filters kept; an index out of range leaves Qt's own
    // choice.
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dialog.selectNameFilter(filters[filterIndex - 1]);
}

int GetFileDialogFilterIndex(const QFileDialog& dialog)
{
    // indexOf gives -1 when the selected filter is not in the list, so the result is then 0.
    return static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
}

std::string GetDialogFileName(const QFileDialog& dialog)
{
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? std::string() : files.front().toStdString();
}

void PrepareOpenDialog(QFileDialog& dialog, const std::string& pathIn, const std::string& defaultFolder)
{
    std::string path = pathIn;
    // A zip member ("archive.zip > member") starts in the archive's folder.
    const std::size_t member = path.find(" >");
    if (member != std::string::npos)
        path.erase(member);
    const std::string folder = ResolveDialogFolder(path, defaultFolder);
    if (!folder.empty())
        dialog.setDirectory(QString::fromStdString(folder));
}

void PrepareSaveDialog(QFileDialog& dialog, const std::string& path, const std::string& defaultFolder)
{
    const DialogPathParts parts = SplitDialogPath(path, defaultFolder);
    if (!parts.Folder.empty())
        dialog.setDirectory(QString::fromStdString(parts.Folder));
    dialog.selectFile(QString::fromStdString(parts.FileName));
}

void PrepareFolderDialog(QFileDialog& dialog, const std::string& title, const std::string& folder)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    UseFixedIcons(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setWindowTitle(QString::fromStdString(title));
    // With an empty path, only the given folder counts, and only when it exists.
    const std::string start = ResolveDialogFolder(std::string(), folder);
    if (!start.empty())
        dialog.setDirectory(QString::fromStdString(start));
    dialog.selectFile(QString());
}

// Builds a fresh dialog, so no name from an earlier use carries over. The start folder comes from
// PrepareOpenDialog, so a zip member path starts in the archive's folder. A file name is proposed
// only when asked for.
bool ExecuteSaveDialog(const FileDialogParms& parms, std::string& path)
{
    QFileDialog dialog;
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    SetUpFileDialog(dialog, QFileDialog::AcceptSave);
    if (!parms.Filter.empty())
        SetFileDialogFilter(dialog, parms.Filter);
    PrepareOpenDialog(dialog, path, parms.DefaultFolder);
    dialog.setWindowTitle(QString::fromStdString(parms.Title));
    if (parms.ProposeFileName)
        dialog.selectFile(QString::fromStdString(Utils::GetFileNameOrEmpty(path)));
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    const std::string chosen = GetDialogFileName(dialog);
    // Acceptance with nothing chosen counts as a cancel, and path keeps its old value.
    if (chosen.empty())
        return false;
    path = chosen;
    return true;
}

}  // namespace Gui

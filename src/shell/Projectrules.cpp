/*
 * Rules of the project commands and the form transfer, kept apart from any control: window and
 * panel bounds, project and recent-list paths, the texts of refusals and questions, and the choice
 * after a database read. The recent-list functions all resolve an entry through
 * RecentProjectPaths, so a bare name and a full path can be matched against one project file. The
 * filesystem helpers delete project files, tell whether two paths are one file, and, through
 * FilesBefore, keep files as they were. A FilesBefore is to be made before a command writes, and
 * PutBack called only when that command fails.
 */
#include "shell/Projectrules.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "framework/app/Messageservice.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"

namespace fs = std::filesystem;

namespace ProjectRules {

// The std::max terms keep each upper bound at or above the lower one, which std::clamp requires,
// even on a screen under 20 or 100 pixels; e.g. Top 900 on an 800-high screen gives 780, and
// Height 50 gives 100.
WindowBounds ClampPlacement(const win_parms_struct& placement, int screenWidth, int screenHeight)
{
    WindowBounds bounds;
    bounds.top = std::clamp(placement.Top, 0, std::max(0, screenHeight - 20));
    bounds.left = std::clamp(placement.Left, 0, std::max(0, screenWidth - 20));
    bounds.height = std::clamp(placement.Height, 100, std::max(100, screenHeight));
    bounds.width = std::clamp(placement.Width, 100, std::max(100, screenWidth));
    return bounds;
}

// Both ends are exclusive: with a 600-wide window, 51 to 549 are taken, while 50 and 550 leave the
// panel at its own width.
bool TakesPanelWidth(std::int32_t stored, int windowWidth)
{
    return stored > 50 && stored < windowWidth - 50;
}

// A position past 2 takes the last default, so position 5 with stored 0 gives 20; position 1 with
// stored 60 gives 10.
std::int32_t SmaSizeOf(std::size_t position, std::int32_t stored)
{
    static constexpr std::int32_t defaults[3] = {5, 10, 20};
    if (stored >= 1 && stored <= 50)
        return stored;
    return defaults[std::min<std::size_t>(position, 2)];
}

std::string ProjectNameOf(const std::string& projectPath)
{
    return Utils::GetFileNameWithoutExtension(projectPath);
}

std::string RmdPathOf(const std::string& projectPath)
{
    return Utils::ChangeExtension(projectPath, "rmd");
}

// With the error_code overload, a status that cannot be found out counts as not existing, so it
// gets the "no longer exists" text too; only a regular file gives the empty string.
std::string RecentProjectGone(const std::string& projectPath)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(projectPath, ec);
    std::string why;
    if (!std::filesystem::exists(status))
        why = "Its file no longer exists (deleted or moved)";
    else if (std::filesystem::is_directory(status))
        why = "It is a folder, not a project file";
    else if (!std::filesystem::is_regular_file(status))
        why = "It is not a plain file";
    else
        return {};
    return "Project not opened:\n\n    " + projectPath + "\n\n" + why +
           ". It is taken off the Recent Projects list.\n\nOpen the project with File > Open Project where it is now.";
}

std::string LockNotMadeText(const std::string& refused, const std::string& path, const std::string& error)
{
    return refused + ":\n\n    " + path + "\n\n" + error +
           ".\n\nA project is kept from other instances by a lock file beside it, and its folder takes "
           "none: it is read-only or not yours to write. Nothing was changed.\n\nMake the folder writable, or "
           "copy the project's folder to one you can write to and open the copy.";
}

std::string DatabaseFolderNotWritableText(const std::string& refused, const std::string& databasePath,
                                          const std::string& error)
{
    return refused + ":\n\n    " + databasePath + "\n\n" + error +
           ".\n\nThe project's database is kept and written in its database folder, and that folder takes no "
           "file: it is read-only or not yours to write. Nothing was changed.\n\nMake the folder writable, or "
           "copy the project with its database folder to folders you can write to and open the copy.";
}

// A relative entry loses its own extension and folder part: "Old.txt" under working folder W gives
// W/Project/Old.fbp and W/Project/Old.rmd.
ProjectPaths RecentProjectPaths(const std::string& workingFolder, const std::string& entry)
{
    // A full path names its own file, there or not: another project of the same name in
    // the Project folder is not the one the person chose.
    const std::filesystem::path path(entry);
    if (path.is_absolute())
        return {entry, RmdPathOf(entry)};
    const std::string base =
        Utils::JoinPath(Utils::JoinPath(workingFolder, "Project"), Utils::GetFileNameWithoutExtension(entry));
    return {base + ".fbp", base + ".rmd"};
}

// Matches by exact string of the resolved path, not SameFile, so another spelling of the same file
// stays; empty entries are dropped, and the opened path is first even when the list was empty.
std::vector<std::string> RecentListWith(const std::vector<std::string>& list, const std::string& workingFolder,
                                        const std::string& projectPath)
{
    std::vector<std::string> result{projectPath};
    for (const std::string& entry : list)
        if (!entry.empty() && RecentProjectPaths(workingFolder, entry).projectPath != projectPath)
            result.push_back(entry);
    return result;
}

// Unlike RecentListWith this compares with SameFile, so a bare name and a full path of the gone
// file both leave; entry 0 is kept without any check whenever projectOpen is true.
std::vector<std::string> RecentListWithout(const std::vector<std::string>& list, const std::string& workingFolder,
                                           const std::string& projectFile, bool projectOpen)
{
    std::vector<std::string> result;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const bool current = i == 0 && projectOpen;
        if (current || !SameFile(RecentProjectPaths(workingFolder, list[i]).projectPath, projectFile))
            result.push_back(list[i]);
    }
    return result;
}

ProjectPaths SaveAsPaths(const std::string& chosen)
{
    const std::string base = Utils::GetFullPathWithoutExtension(chosen);
    return {base + ".fbp", base + ".rmd"};
}

std::string ProjectStatusText(const std::string& projectPath)
{
    return "Project: " + ProjectNameOf(projectPath);
}

// The data folder is checked only when the database sits in its "DB" folder; text of spaces alone
// counts as not set in either case.
std::string DatabaseFolderNotSetText(const std::string& command, bool dbFolderIsFileFolder,
                                     const std::string& dataFolder, const std::string& dbFolder)
{
    if (dbFolderIsFileFolder && Utils::TrimText(dataFolder).empty())
        return command +
               " needs the folder of the data files first: the project database is kept in its \"DB\" folder.\n\n"
               "On the Data Files page, choose the Folder that holds the data files, or untick \"Same as file "
               "folder\" under Database Folder and choose a folder for the database.";
    if (!dbFolderIsFileFolder && Utils::TrimText(dbFolder).empty())
        return command +
               " needs a folder for the project database first.\n\n"
               "On the Data Files page, choose one under Database Folder, or tick \"Same as file folder\" to "
               "keep the database in the \"DB\" folder of the data files.";
    return {};
}

bool AsksToRevert(bool readOk, bool receiversRead)
{
    return !readOk && receiversRead;
}

// Read ok gives Keep whatever the answer; a failed read with no receivers gives ReadInputs and
// ignores answer; otherwise only IDYES gives Revert.
DatabaseReadChoice ChooseAfterDatabaseRead(bool readOk, bool receiversRead, int answer)
{
    if (readOk)
        return DatabaseReadChoice::Keep;
    if (!receiversRead)
        return DatabaseReadChoice::ReadInputs;
    return answer == App::IDYES ? DatabaseReadChoice::Revert : DatabaseReadChoice::Keep;
}

// A folder or a missing path gives no row; a size that cannot be read gives a row with size 0
// rather than none.
std::optional<FileRow> UsedFileRow(const std::string& folder, const std::string& name, const std::string& extra)
{
    const fs::path path(Utils::JoinPath(Utils::TrimText(folder), name));
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    FileRow row;
    row.name = name;
    const std::uintmax_t size = fs::file_size(path, error);
    row.size = error ? 0 : static_cast<std::int64_t>(size);
    row.modified = Utils::GetFileDateTime(path.string());
    row.extra = extra;
    return row;
}

// The chosen path's extension is replaced, so choosing "x.rmd" deletes "x.fbp" and its companions;
// missing files are skipped, not reported.
std::vector<std::string> DeleteProjectFiles(const std::string& chosen)
{
    std::vector<std::string> failures;
    const std::string base = Utils::RemoveExtension(chosen);
    for (const char* extension : {".fbp", ".rsf", ".cps", ".rps"}) {
        const fs::path path(base + extension);
        std::error_code error;
        if (!fs::exists(path, error))
            continue;
        // remove answers false when nothing was removed, so a failure without an error code still
        // gets a line.
        if (!fs::remove(path, error) || error)
            failures.push_back(path.string() + ": " + (error ? error.message() : std::string("not deleted")));
    }
    return failures;
}

// Two empty strings are not the same file; two existing paths are compared by identity, otherwise
// by their canonical forms.
bool SameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error))
        return fs::equivalent(a, b, error);
    // One of them is gone already: the paths as they would be.
    return fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error);
}

// The chosen extension is dropped, so picking the open project's ".rps" also counts as deleting
// it.
bool DeletesOpenProject(const std::string& chosen, const std::string& projectPath)
{
    if (chosen.empty() || projectPath.empty())
        return false;
    return SameFile(Utils::RemoveExtension(chosen) + ".fbp", projectPath);
}

std::string OpenProjectNotDeletedText(const std::string& projectPath)
{
    return "Project " + ProjectNameOf(projectPath) + " is open and is not deleted:\n\n    " + projectPath +
           "\n\nOpen another project first, then delete this one.";
}

// A file that exists but cannot be read gets no bytes, as a missing one does, so PutBack would
// remove it: that is why the command must stop when Refused is not empty; only the first such file
// is named.
FilesBefore::FilesBefore(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        file_before_struct before{path, std::nullopt};
        std::error_code error;
        if (fs::exists(path, error)) {
            // A pipe there would hold the reader; what cannot be read cannot be put back.
            std::string bytes;
            if (Utils::ReadPlainFile(path, bytes))
                before.bytes = std::move(bytes);
            else if (refused_.empty())
                refused_ = Utils::FileAccessErrorText(path);
        }
        files_.push_back(std::move(before));
    }
}

std::vector<std::string> FilesBefore::PutBack() const
{
    std::vector<std::string> failures;
    for (const file_before_struct& before : files_) {
        std::error_code error;
        if (!before.bytes) {
            // Removing a file that is not there reports no error, so a file the command never made
            // adds no line.
            fs::remove(before.path, error);
            if (error)
                failures.push_back(before.path + ": " + error.message());
        } else if (!Utils::WriteFileReplacing(before.path, *before.bytes)) {
            // The reason is errno as WriteFileReplacing left it.
            failures.push_back(before.path + ": " + std::generic_category().message(errno));
        }
    }
    return failures;
}

std::string ReplaceProjectQuestion(const std::string& path)
{
    return "Project file already exists:\n\n    " + path + "\n\nReplace it?";
}

std::string SaveAsFailedText(const std::string& newProject, const std::string& reason,
                             const std::string& previousProject)
{
    // E.g. "Project not saved as B: <reason>.", then "The project is still A, with its database as
    // it was." when A was open.
    std::string text = "Project not saved as " + ProjectNameOf(newProject) + ": " + reason + ".\n\n";
    if (previousProject.empty())
        text += "Nothing was saved.";
    else
        text += "The project is still " + ProjectNameOf(previousProject) + ", with its database as it was.";
    return text + " The Write Database window lists the details.";
}

}  // namespace ProjectRules

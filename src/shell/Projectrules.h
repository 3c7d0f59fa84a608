#pragma once
// The project commands' and the form transfer's rules without controls: where the window
// goes, which panel widths and map thresholds a project file may set, how the project's
// files are named, what an open does after the database was read, and removing a project.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/Tessordefinitions.h"
#include "shell/Filepagerules.h"

namespace ProjectRules {

// Asked before a modified project is left, saved under another name, or its defaults loaded.
inline constexpr const char* NotSavedQuestion = "Current project not saved - save now?";

// Project files older than these versions lack the values named.
inline constexpr double FormatColumnVersion = 4.0;    // the data files' formats
inline constexpr double ReceiverIndexVersion = 4.34;  // receiver indexes, index override
inline constexpr double SpsFormatVersion = 4.52;      // the SPS output revision

// The window's bounds from a stored placement, kept on the screen: top within 0 and the
// screen height less 20, left within 0 and the screen width less 20, height and width
// within 100 and the screen's.
struct WindowBounds {
    int top = 0;
    int left = 0;
    int height = 0;
    int width = 0;
};
WindowBounds ClampPlacement(const win_parms_struct& placement, int screenWidth, int screenHeight);

// Whether a stored width of a "Files in Folder" panel is taken: above 50 and below the
// window's width less 50.
bool TakesPanelWidth(std::int32_t stored, int windowWidth);

// The network map's three ellipse thresholds: a stored size below 1 or above 50 gives the
// default of its position (5, 10, 20).
std::int32_t SmaSizeOf(std::size_t position, std::int32_t stored);

// Why a recent project cannot be opened at all: its file is gone or is not a plain file
// (a folder, a pipe). The refusal names the file by its own path, says that nothing was
// opened and that the entry leaves the list; empty when there is a file to read.
std::string RecentProjectGone(const std::string& projectPath);

// A project's lock that could not be made beside the file (a read-only folder, one not the
// person's to write): the refusal, the file, why, and what to do.
std::string LockNotMadeText(const std::string& refused, const std::string& path, const std::string& error);
// The same for the project's database, whose folder takes no file: the database could not
// be written there either.
std::string DatabaseFolderNotWritableText(const std::string& refused, const std::string& databasePath,
                                          const std::string& error);

// The project's name: the file name without folder and extension.
std::string ProjectNameOf(const std::string& projectPath);
// The RMD parameter file beside a project file.
std::string RmdPathOf(const std::string& projectPath);
// The files of a project opened from the recent list, in the working folder's "Project"
// folder.
struct ProjectPaths {
    std::string projectPath;
    std::string rmdPath;
};
// An entry is the project file's full path; an entry that is a bare name (older settings)
// or a path that no longer exists names the project in the working folder's "Project".
ProjectPaths RecentProjectPaths(const std::string& workingFolder, const std::string& entry);
// The recent list with the opened project's full path first and every other entry that
// named the same project dropped.
std::vector<std::string> RecentListWith(const std::vector<std::string>& list, const std::string& workingFolder,
                                        const std::string& projectPath);
// The recent list without every entry that names the project file, which is gone (however
// the entry spells it); entry 0 stays while it stands for the project open now.
std::vector<std::string> RecentListWithout(const std::vector<std::string>& list, const std::string& workingFolder,
                                           const std::string& projectFile, bool projectOpen);
// A chosen file of Save As: its full path without extension, with ".fbp" and ".rmd".
ProjectPaths SaveAsPaths(const std::string& chosen);
// "Project: " and the project's name.
std::string ProjectStatusText(const std::string& projectPath);

// What the person must set before a command can use the project's database: the data
// files' folder when the database is kept in its "DB" folder, else the database folder.
// Empty once that folder is set.
std::string DatabaseFolderNotSetText(const std::string& command, bool dbFolderIsFileFolder,
                                     const std::string& dataFolder, const std::string& dbFolder);

// After the project database was read: keep what was read, drop the receivers read and
// read the input files, or read the input files.
enum class DatabaseReadChoice { Keep, Revert, ReadInputs };
// Whether the revert question is asked: the read failed after some receivers were read.
bool AsksToRevert(bool readOk, bool receiversRead);
// The answer counts only when the question was asked; any answer but Yes keeps.
DatabaseReadChoice ChooseAfterDatabaseRead(bool readOk, bool receiversRead, int answer);

// A row of a "Files Used" list for a file of the project: the name, the file's time and
// size and the extra column's text; none when the file no longer exists.
std::optional<FileRow> UsedFileRow(const std::string& folder, const std::string& name, const std::string& extra);

// Deletes the project file and its ".rsf", ".cps" and ".rps" companions of the chosen
// path (the ".rmd" file and the database stay). Answers one line per file that exists but
// could not be deleted: "<path>: <reason>".
std::vector<std::string> DeleteProjectFiles(const std::string& chosen);
// Whether the project file the chosen path deletes is the open project's (the same file,
// however the two paths are spelt).
bool DeletesOpenProject(const std::string& chosen, const std::string& projectPath);
// Whether two paths name one file, however they are spelt; for a file that is gone, the
// paths as they would be.
bool SameFile(const std::string& a, const std::string& b);
// The refusal to delete the open project.
std::string OpenProjectNotDeletedText(const std::string& projectPath);

// The files a command is about to write, as they were: a command that fails puts them
// back, so that nothing of it stays (a file it made goes, one it replaced gets its bytes
// back). Meant for small files such as the parameter files.
class FilesBefore {
public:
    explicit FilesBefore(const std::vector<std::string>& paths);
    // Why a file that is there could not be read, naming it (FileAccessErrorText); empty
    // when all were read. The command is not to go on then.
    const std::string& Refused() const { return refused_; }
    // One line per file that could not be put back: "<path>: <reason>".
    std::vector<std::string> PutBack() const;

private:
    struct file_before_struct {
        std::string path;
        std::optional<std::string> bytes;  // none: there was no file
    };
    std::vector<file_before_struct> files_;
    std::string refused_;
};

// The question before New Project replaces an existing file.
std::string ReplaceProjectQuestion(const std::string& path);

// A Save As whose database could not be written: what happened, in the reason's words, and
// that the project open is still the one it was (none when previousProject is empty).
std::string SaveAsFailedText(const std::string& newProject, const std::string& reason,
                             const std::string& previousProject);

}  // namespace ProjectRules

#pragma once
// The main window's start-up and small rules as plain functions: moving stray project
// files into the "Project" folder, choosing the project to open, the first record of a
// file, and the file panels' width.
#include <string>
#include <vector>

namespace MainForm {

// The working folder of a start in the given folder: the folder itself, or its parent when
// it is a "Project" folder holding projects (started inside a survey's Project folder, its
// projects stay where they are and its survey's relative folders keep their meaning).
std::string StartWorkingFolder(const std::string& startFolder);

// Moves every project found in the working folder (with its ".rsf", ".cps", ".rps" and
// ".rmd" companions) into its "Project" folder; never overwrites. Answers one line per
// file: "Moved file <name> to <folder>/Project/" or "Unable to move file <name>: <reason>".
std::vector<std::string> MoveStrayProjectFiles(const std::string& workingFolder);

// Recent entries: full paths as they are (a project gone is named by its own path), others
// reduced to their names without folder and extension.
std::vector<std::string> RecentProjectNames(const std::vector<std::string>& recent);

struct ProjectChoice {
    std::string projectPath;
    std::string rmdPath;
    // "Unable to find project file:..." for a missing argument, "Unable to find the last
    // project's file:..." for a missing recent project; no project is chosen then.
    std::string warning;
};
// The argument when given (the recent list is not consulted), else the first recent entry
// (a bare name in the "Project" folder); either only when its file exists.
ProjectChoice ChooseProject(const std::vector<std::string>& arguments, const std::string& workingFolder,
                            const std::vector<std::string>& recentNames);

// The first record of the file that starts with the letter (at most 80 characters); false
// when the file cannot be read or holds none.
bool FirstRecordOf(const std::string& path, char letter, std::string& record);

// The width of the "Files in Folder" panels for a window width.
int FilePanelWidth(int windowWidth);

}  // namespace MainForm

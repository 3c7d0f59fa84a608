#include "shell/Mainformstartup.h"
#include "shell/Projectrules.h"

#include <cstdio>
#include <filesystem>

#include "framework/utils/Pathutils.h"
#include "model/Recordsearch.h"
#include "model/Tessorprojectmanager.h"

namespace fs = std::filesystem;

namespace MainForm {

namespace {

bool HoldsAProject(const fs::path& folder)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".fbp" && it->is_regular_file(ec))
            return true;
    return false;
}

}  // namespace

std::string StartWorkingFolder(const std::string& startFolder)
{
    if (startFolder.empty() || !HoldsAProject(startFolder))
        return startFolder;
    // The projects' own rule decides which folder is a "Project" folder.
    const std::string working = ProjectWorkingFolder((fs::path(startFolder) / "any.fbp").string());
    return working == Utils::GetFullPath(startFolder) ? startFolder : working;
}

std::vector<std::string> MoveStrayProjectFiles(const std::string& workingFolder)
{
    std::vector<std::string> lines;
    const fs::path folder(workingFolder);
    const fs::path projectFolder = folder / "Project";
    std::error_code ec;
    std::vector<fs::path> projects;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".fbp")
            projects.push_back(it->path());
    }
    for (const fs::path& project : projects) {
        // The RMD set belongs to its project: left behind, the moved project would lose it.
        for (const char* extension : {".fbp", ".rsf", ".cps", ".rps", ".rmd"}) {
            fs::path file = project;
            file.replace_extension(extension);
            if (!fs::is_regular_file(file, ec))
                continue;
            const std::string name = file.filename().string();
            const fs::path target = projectFolder / name;
            std::string reason;
            if (fs::exists(target, ec)) {
                reason = "a file of that name is already in the Project folder";
            } else {
                fs::rename(file, target, ec);
                if (ec)
                    reason = ec.message();
            }
            if (reason.empty())
                lines.push_back("Moved file " + name + " to " + workingFolder + "/Project/");
            else
                lines.push_back("Unable to move file " + name + ": " + reason);
        }
    }
    return lines;
}

std::vector<std::string> RecentProjectNames(const std::vector<std::string>& recent)
{
    // Full paths are kept, there or not: a project lives wherever it was opened, and one
    // gone is named by its own path, never by another of the same name.
    std::vector<std::string> names;
    for (const std::string& entry : recent)
        names.push_back(fs::path(entry).is_absolute() ? entry : Utils::GetFileNameWithoutExtension(entry));
    return names;
}

ProjectChoice ChooseProject(const std::vector<std::string>& arguments, const std::string& workingFolder,
                            const std::vector<std::string>& recentNames)
{
    ProjectChoice choice;
    if (arguments.empty()) {
        if (!recentNames.empty() && !recentNames.front().empty()) {
            const ProjectRules::ProjectPaths paths = ProjectRules::RecentProjectPaths(workingFolder, recentNames.front());
            // Deleted or moved since: opened, it would be a project of no files under that
            // name, holding its lock and offering its commands.
            std::error_code ec;
            if (!fs::exists(paths.projectPath, ec)) {
                choice.warning = "Unable to find the last project's file:\n\n    " + paths.projectPath +
                                 "\n\nNo project is open: open or create one in the File menu.";
                return choice;
            }
            choice.projectPath = paths.projectPath;
            choice.rmdPath = paths.rmdPath;
        }
        return choice;
    }
    std::error_code ec;
    if (fs::is_regular_file(arguments.front(), ec)) {
        choice.projectPath = Utils::GetFullPath(arguments.front());
        choice.rmdPath = Utils::ChangeExtension(choice.projectPath, "rmd");
    } else {
        choice.warning = "Unable to find project file:\n\n    " + arguments.front();
    }
    return choice;
}

bool FirstRecordOf(const std::string& path, char letter, std::string& record)
{
    // A pipe named as a used file must not hold the window.
    std::FILE* file = Utils::OpenPlainFile(path);
    if (!file)
        return false;
    char buffer[256];
    bool found = false;
    while (!std::feof(file) && !std::ferror(file)) {
        buffer[0] = '\0';
        ReadFixedLine(file, buffer);
        if (buffer[0] == letter) {
            record = buffer;
            while (!record.empty() && (record.back() == '\n' || record.back() == '\r'))
                record.pop_back();
            found = true;
            break;
        }
    }
    std::fclose(file);
    return found;
}

int FilePanelWidth(int windowWidth)
{
    return static_cast<int>(windowWidth * 0.453);
}

}  // namespace MainForm

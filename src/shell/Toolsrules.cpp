/*
 * Holds the path rules of the Tools menu. Each function joins a folder with a file name. The
 * project folder is the project file's parent. Saving falls back to the working folder's "Project"
 * folder when no path is set. Loading project defaults falls back there too when no regular file
 * exists at that path.
 */
#include "shell/Toolsrules.h"

#include <filesystem>
#include <system_error>

#include "model/Tessorprojectmanager.h"

namespace fs = std::filesystem;

namespace Tools {

namespace {

fs::path ProjectFolderOf(const std::string& workingFolder) { return fs::path(workingFolder) / "Project"; }

}  // namespace

std::string SaveDefaultsPath(const std::string& projectPath, const std::string& workingFolder,
                             const std::string& fileName)
{
    const fs::path folder = projectPath.empty() ? ProjectFolderOf(workingFolder) : fs::path(projectPath).parent_path();
    return (folder / fileName).string();
}

std::string LoadProjectDefaultsPath(const std::string& projectPath, const std::string& workingFolder)
{
    std::error_code ec;
    // The error_code overload makes an unreadable path count as missing instead of throwing.
    const bool exists = !projectPath.empty() && fs::is_regular_file(projectPath, ec);
    const fs::path folder = exists ? fs::path(projectPath).parent_path() : ProjectFolderOf(workingFolder);
    return (folder / ProjectDefaultsFileName()).string();
}

std::string ComputeDefaultsPathOf(const std::string& projectPath)
{
    return (fs::path(projectPath).parent_path() / ComputeDefaultsFileName()).string();
}

std::string DebugLogPathOf(const std::string& dataFolder)
{
    return (fs::path(dataFolder) / "debug_network.txt").string();
}

std::string ProjectStatusText(const std::string& projectPath)
{
    return "Project: " + fs::path(projectPath).stem().string();
}

}  // namespace Tools

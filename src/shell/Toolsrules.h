#pragma once
// Where the Tools menu's defaults files, the debug log and the compute report go; plain
// values in and out.
#include <string>

namespace Tools {

// The defaults file a save command writes: in the project's folder, or in the working
// folder's "Project" folder when no project is loaded (never the process's current folder).
std::string SaveDefaultsPath(const std::string& projectPath, const std::string& workingFolder,
                             const std::string& fileName);
// The project defaults file Load Project Defaults reads: in the folder of the project file
// when that file exists, else in the working folder's "Project" folder.
std::string LoadProjectDefaultsPath(const std::string& projectPath, const std::string& workingFolder);
// The compute defaults file beside the project file.
std::string ComputeDefaultsPathOf(const std::string& projectPath);

// "debug_network.txt" in the data-files folder.
std::string DebugLogPathOf(const std::string& dataFolder);

// "Project: " and the project file's name without folder and extension.
std::string ProjectStatusText(const std::string& projectPath);

}  // namespace Tools

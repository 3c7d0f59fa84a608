#pragma once
// Defaults of a parameter set; the project file, the RMD parameter file and the defaults
// files are read and written here too.
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/app/Screengeometry.h"
#include "model/Tessordefinitions.h"

// The defaults of a new project, window placements from the screen given.
void ResetProjectParms(tessor_parms_struct& parms, const screen_geometry_struct& screen);
// The same for the screen in use.
void ResetProjectParms(tessor_parms_struct& parms);

// The database folder kept with the data files: "DB" in the data folder, blanks around it
// not counted; none while no data folder is set.
std::string DbFolderOfDataFolder(std::string_view dataFolder);
// The database folder a set names: the data folder's when Db_Folder_Is_File_Folder is set,
// else Db_Folder, as the main window takes them from a project file.
std::string ProjectDatabaseFolder(const tessor_parms_struct& parms);
// The same from the flag and the two folders' texts, as the main window shows them.
std::string ProjectDatabaseFolder(bool dbFolderIsFileFolder, std::string_view dataFolder, std::string_view dbFolder);

// The working folder of a project: the folder that holds the "Project" folder its file lies
// in, or the file's own folder when that is not a "Project" folder (any case). The project's
// relative folders ("./Data") belong to it wherever the program started. Absolute; empty
// for no project.
std::string ProjectWorkingFolder(const std::string& projectPath);
// A path a project names (a folder, or a file in one) as it is meant from its working
// folder: a relative one is taken from there, an absolute one stays. Empty stays empty,
// and so does everything with no working folder.
std::string ResolveProjectPath(const std::string& workingFolder, const std::string& path);

// Empties the formats and appends the one default format.
void AddDefaultFbFormat(tessor_parms_struct& parms);
// The default data format alone.
fbformat_struct DefaultFbFormat();

namespace App {
class IniSettings;
}

// The project file and the RMD parameter file (same layout). Saving writes the whole file
// anew and renames it over the old one: a failed save keeps the old file and answers false
// with the reason in `error`. A set without formats first gets the default format.
bool SaveProjectFile(const std::string& path, double version, tessor_parms_struct& parms,
                     std::string* error = nullptr);
// Reads every key, each missing key taking its own default (not the reset value). The file
// is only read, never created or rewritten. False when the file is missing or unreadable
// (the set then holds the missing-key defaults).
bool LoadProjectFile(const std::string& path, double& version, tessor_parms_struct& parms);
// Why the file at path cannot be opened as a project file (or RMD parameter file), in
// words that name it: missing, not a plain file, empty, not a project file at all, or
// showing that it was cut (a list shorter than its count, a last line without its line end,
// the file lists or the settings that decide how input files are read missing, a data
// format without the keys that decide its reading). Empty when it can be opened. Files of
// older versions are held to their file lists and line ends only. A file that merely
// leaves out the adjustment, output or window settings (written by a script) opens; what
// it leaves out, which loading gives its defaults, is named in gaps (empty when nothing).
std::string ProjectFileProblem(const std::string& path, std::string* gaps = nullptr);
// Loads a project file only when ProjectFileProblem finds nothing; otherwise false with the
// problem, and version and parms are left as they were.
bool ReadWholeProjectFile(const std::string& path, double& version, tessor_parms_struct& parms,
                          std::string& problem, std::string* gaps = nullptr);
// The COMPUTE_SETTINGS section alone.
void WriteComputeSettings(App::IniSettings& ini, const tessor_parms_struct& parms);
// Reads the COMPUTE_SETTINGS section alone into parms, each missing key taking its own
// default; the rest of parms stays. False when the file is missing or unreadable.
bool LoadComputeSettings(const std::string& path, tessor_parms_struct& parms);

// The defaults files, kept in the project's folder.
std::string ProjectDefaultsFileName();
std::string ComputeDefaultsFileName();
// A project file without its file lists. Asks before replacing an existing file; false
// when the user declines or the save fails (then `error` says why).
bool SaveProjectDefaults(const std::string& path, double version, tessor_parms_struct parms,
                         std::string* error = nullptr);
// The adjustment settings of a new project alone, whatever the open project holds.
bool SaveComputeDefaults(const std::string& path, double version, std::string* error = nullptr);

#pragma once
// Path and file helpers. Paths are UTF-8 texts with native separators; the parts
// functions also split at "\" so that paths written on Windows still come apart.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace Utils {

// Path parts; each answers the empty text for an empty path.
std::string GetFileNameOrEmpty(std::string_view path);  // name with extension
std::string GetFileNameOf(std::string_view path);       // the same
std::string GetFileNameWithoutExtension(std::string_view path);
// The folder part without a trailing separator (a root keeps its own).
std::string GetFolderOf(std::string_view path);
// Absolute and normalised, relative paths taken from the current folder.
std::string GetFullPath(std::string_view path);
// The one name of the file a path stands for, however it was reached: absolute, with
// symbolic links and "." and ".." resolved as far as the path exists, normalised beyond.
// A relative path is taken from the current folder.
std::string CanonicalPath(std::string_view path);
std::string GetFullPathWithoutExtension(std::string_view path);
// The extension without its dot; a name ending in "." has none.
std::string GetExtensionWithoutDot(std::string_view path);
// The folder and the name without extension, or the name alone when there is no folder.
std::string GetPathWithoutExtension(std::string_view path);
std::string RemoveExtension(std::string_view path);
// folder + separator + name; an empty folder gives the name alone (never the root).
std::string JoinPath(std::string_view folder, std::string_view name);
// Replaces the extension; an empty ext just removes it.
std::string ChangeExtension(std::string_view path, std::string_view ext);
// Appends "." + ext unless ext is empty or already the extension (case-sensitive).
std::string AddExtensionIfMissing(std::string_view path, std::string_view ext);

// C-string forms, rewriting a NUL-terminated buffer in place.
void GetBaseNameInPlace(char* path);       // the name without extension
void GetExtensionInPlace(char* path);      // the extension with its dot, e.g. ".zip"
void RemoveExtensionInPlace(char* path);   // folder and name

// Program folders.
std::string GetExePath();          // the running program's file
std::string GetApplicationName();  // its name without extension
std::string GetExeFolder();
// The per-user configuration folder: $XDG_CONFIG_HOME, else ~/.config; empty when unknown.
std::string GetUserAppDataFolder();
// GetUserAppDataFolder / maker / sub.
std::string GetMakerAppDataFolder(std::string_view sub);
// Creates the folder with its parents when missing (failures ignored); whether it exists.
bool EnsureFolderExists(std::string_view folder);
// Makes the folder the process's current one; an empty or vanished folder leaves the
// current one. Whether it is current now.
bool SetCurrentFolder(const std::string& folder);
// The folder current for the object's life; the one current before comes back at its end.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::string& folder);
    ~ScopedCurrentFolder();
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;
    bool Entered() const { return entered_; }

private:
    std::filesystem::path before_;
    bool entered_ = false;
};

// File names.

// "_" + name + "_" for a reserved device name; then each of \ / : * ? " < > | replaced.
std::string MakeSafeFileName(std::string_view name, std::string_view replacement);
// The first free name base.NN.ext (two digits at least); with lastUsed the one before it
// (the highest of the run that starts at 00) when there is one.
std::string GetNumberedFileName(std::string_view base, std::string_view ext, bool lastUsed);
// name.NN.ext with its number moved by step; unchanged when that would go below 0.
std::string StepFileNumber(std::string_view path, int step);
std::string NextNumberedFileName(std::string_view path);
std::string PreviousNumberedFileName(std::string_view path);

// Files.
std::int64_t GetFileSize(std::FILE* file);         // size of an open file; 0 for null
std::int64_t GetFileSize(const std::string& path);  // 0 when it cannot be opened
// Last-write time as a local date-time; 0 when the file does not exist.
double GetFileDateTime(const std::string& path);
// Closes and nulls the handle; the close result, 0 for a null handle.
int CloseFileHandle(std::FILE** file);
// Why the path could not be opened, read or written, from the error number the failure
// left (errno when not given): "it is a folder" or "it is not a plain file" for what stands
// there, else the system's text of the error. The one wording of such a failure.
std::string FileAccessReason(const std::string& path);
std::string FileAccessReason(const std::string& path, int error);
// "Unable to access file - %s" (no error number) or "File: %s - %s" with FileAccessReason;
// App::ShowFileAccessError shows it.
std::string FileAccessErrorText(const std::string& path);
// Whether the path names a plain file (links followed), found without opening it: a named
// pipe, a socket or a device would hold its reader in open() until something wrote to it.
bool IsPlainFile(const std::string& path);
// Opens a file to read without waiting on a pipe, socket or device, and only when it is a
// plain file: -1 otherwise, errno saying why (EISDIR for a folder, ENODEV for the rest).
// The descriptor reads as usual (blocking).
int OpenPlainFileForReading(const char* path);
// The same as a stdio stream ("rb"); nullptr with errno when it is not opened.
std::FILE* OpenPlainFile(const std::string& path);
// Whether OpenPlainFileForReading opens it (closed again at once); errno says why not.
bool CanOpenPlainFile(const std::string& path);
// Opens a file to write without waiting on a pipe, socket or device: a missing file is
// made, one that is there is taken only when it is a plain file (links followed); -1
// otherwise, errno saying why (EISDIR for a folder, ENODEV for the rest). Nothing is cut
// before the check; without append the file is then emptied. The descriptor blocks as usual.
int OpenPlainFileForWriting(const char* path, bool append = false);
// The same as a stdio stream ("wb", or "ab" with append); nullptr with errno when not opened.
std::FILE* OpenPlainFileToWrite(const std::string& path, bool append = false);
// Writes the bytes as the whole of a file opened by OpenPlainFileForWriting; false with
// errno when it is not opened or a write or the close fails.
bool WritePlainFile(const std::string& path, std::string_view bytes);
// The whole of a file opened by OpenPlainFileForReading; false with errno when it is not
// opened or a read fails.
bool ReadPlainFile(const std::string& path, std::string& bytes);
// At most `most` bytes from the start of such a file (fewer when it is shorter); false with
// errno when it is not opened or a read fails.
bool ReadPlainFileStart(const std::string& path, std::size_t most, std::string& bytes);
// The one writer that replaces a file whole: writes the bytes to a new temporary file in the
// file's folder, flushes it to the disk, renames it over the file and syncs the folder, so
// a write that fails (a full disk) leaves no partial file behind, a file already there
// stays whole, and a crash after the answer cannot bring the old file back. The new file
// keeps the old one's permissions (a new one those of the process's mask). A symbolic link
// stays a link: the file it points to is replaced (and made, when the link points nowhere
// yet). An entry there that is not a plain file is refused at once, as
// OpenPlainFileForWriting refuses it, not replaced. False when it fails, with errno and
// (given error) FileAccessReason telling why; the temporary file is then removed (a folder
// that cannot be synced answers false too, the file having been replaced).
bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string* error = nullptr);

}  // namespace Utils

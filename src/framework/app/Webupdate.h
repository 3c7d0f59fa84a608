#pragma once
// The rules of the update check that need no window and no network: when an automatic
// check is due, where the control file lies, what it says, and which lines of the
// what's-new text belong to versions newer than the running one.
//
// Control file (INI):
//   [Update]   Version=<dotted numbers>   WhatsNew=<file name, optional>
//   [File_0], [File_1], ...   Name=<file name>   Size=<bytes>   Sha256=<64 hex digits>
// Every name is a plain file name in the control file's own folder on the server.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace App {

// Values of "UpdateCheckFrequency"; anything else counts as never.
enum UpdateCheckFrequencyValue : std::int32_t {
    UpdateCheckAlways = 0,
    UpdateCheckDaily = 1,
    UpdateCheckWeekly = 2,
    UpdateCheckMonthly = 3,
    UpdateCheckNever = 4,
};

// What the main window hands to the automatic check and stores afterwards.
struct UpdateCheckSchedule {
    std::int32_t frequency = UpdateCheckMonthly;
    double lastCheck = 0.0;  // date-time
};

// |a - b| in whole milliseconds divided by 86 400 000, truncated.
std::int64_t WholeDaysBetween(double a, double b);
// Always; more than 1, 7 or 30 whole days; never for any other value.
bool IsUpdateCheckDue(std::int32_t frequency, double lastCheck, double now);

// "https://" (any case) followed by a host.
bool IsHttpsAddress(std::string_view address);
// The folder holding the control file: site + "/media/software/" + product in lower case.
std::string UpdateFolderAddress(std::string_view siteAddress, std::string_view productName);
// UpdateFolderAddress + "/" + product + ".inf".
std::string UpdateControlFileAddress(std::string_view siteAddress, std::string_view productName);

// A name that can only mean a file in the download folder: not empty, no "/", "\" or
// "..", no control characters, not "." .
bool IsPlainUpdateFileName(std::string_view name);

struct UpdateFileEntry {
    std::string name;
    std::int64_t size = 0;
    std::string sha256;  // 64 lower-case hex digits
};

struct UpdateControlFile {
    std::string version;
    std::string whatsNew;  // empty when the file names none
    std::vector<UpdateFileEntry> files;
};

// Reads a control file. False, with the reason in error, when the version is missing or
// not a version, no file is listed, or an entry lacks a plain name, a size or a digest.
bool ParseUpdateControlFile(std::string_view text, UpdateControlFile& control, std::string& error);

// "Version: " + version at the start of the line, the version ending there as a whole
// token ("Version: 6.100" is no heading of 6.10).
bool IsWhatsNewHeading(std::string_view line, std::string_view version);
// How many leading lines of the what's-new text to show: every line when the running
// version's heading is missing; otherwise up to the line before the first line after the
// heading that does not mention "Version" (none when there is no such line).
std::size_t WhatsNewLineCount(const std::vector<std::string>& lines, std::string_view version);

}  // namespace App

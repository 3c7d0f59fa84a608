/*
 * Reads and writes the installation's settings in one INI file through an owned IniSettings, under
 * an application section and a format section. Getters pass a default for a missing key. Every
 * setter calls Save straight after writing, so the file on disk follows each change without a
 * separate flush.
 */
#include "model/Settings.h"

#include "framework/app/Inisettings.h"
#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Definitions.h"
#include "framework/utils/Pathutils.h"
#include "framework/utils/Stringutils.h"

namespace App {

namespace {
constexpr const char* Application = "APPLICATION";
constexpr const char* Format = "FORMAT";
}  // namespace

Settings::Settings() : Settings(std::string()) {}

Settings::Settings(const std::string& path, bool readOnly)
    : ini_(std::make_unique<IniSettings>(path, readOnly, 100))
{
}

std::string Settings::WindowSettingsPath()
{
    // The window program's name, as its settings file and folder take it.
    const std::string program = "tessor";
    // An empty app-data folder falls back to the executable's folder, so a path is always
    // returned.
    const std::string user = Utils::GetMakerAppDataFolder(program);
    return Utils::JoinPath(user.empty() ? Utils::GetExeFolder() : user, program + ".ini");
}

Settings::~Settings() = default;

std::vector<std::string> Settings::GetRecentProjects()
{
    return ini_->ReadStringList(Application, "RecentProjects");
}

void Settings::SetRecentProjects(const std::vector<std::string>& projects)
{
    ini_->WriteStringList(Application, "RecentProjects", projects);
    ini_->Save();
}

std::int32_t Settings::GetUpdateCheckFrequency()
{
    // Monthly (3) when nothing is stored.
    return ini_->ReadInteger(Application, "UpdateCheckFrequency", 3);
}

void Settings::SetUpdateCheckFrequency(std::int32_t frequency)
{
    ini_->WriteInteger(Application, "UpdateCheckFrequency", frequency);
    ini_->Save();
}

double Settings::GetLastUpdateCheck()
{
    // With nothing stored, the answer is the moment of the call.
    return ini_->ReadDateTime(Application, "LastUpdateCheck", Utils::NowDateTime());
}

void Settings::SetLastUpdateCheck(double dateTime)
{
    ini_->WriteDateTime(Application, "LastUpdateCheck", dateTime);
    ini_->Save();
}

std::string Settings::GetUpdateSiteAddress()
{
    return ini_->ReadString(Application, "UpdateSiteAddress", MakerWebAddress);
}

std::string Settings::GetUpdateServerAddress()
{
    return ini_->ReadString(Application, "UpdateServerAddress", MakerWebAddress);
}

std::string Settings::GetDebugLoggingCode()
{
    return ini_->ReadString(Application, "DebugLoggingCode", "KWELTAR");
}

FormatList Settings::GetFormatList()
{
    FormatList formats;
    // Each stored line has the form "name=revision"; names are trimmed, and an unreadable revision
    // becomes 0. A name that occurs twice keeps the later line's revision, because the map
    // assignment overwrites it.
    for (const std::string& line : ini_->ReadStringList(Format, "Format_List")) {
        std::string name, value;
        Utils::SplitAtFirst(line, name, value, '=', true);
        formats[Utils::TrimText(name)] = Utils::StrToIntTrimmed(value, 0);
    }
    return formats;
}

void Settings::SetFormatList(const FormatList& formats)
{
    std::vector<std::string> lines;
    lines.reserve(formats.size());
    // The map's order makes the lines come out sorted by name, in the same shape GetFormatList
    // reads back.
    for (const auto& [name, revision] : formats)
        lines.push_back(name + "=" + std::to_string(revision));
    ini_->WriteStringList(Format, "Format_List", lines);
    ini_->Save();
}

}  // namespace App

#pragma once
// The settings that belong to the installation rather than to a project: recent projects,
// the update check, and the SPS revision the user chose for files whose revision could not
// be detected. Every setter writes the file at once.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/Updatesettings.h"

namespace App {

class IniSettings;

// SPS revision remembered per file name, ordered by character code.
using FormatList = std::map<std::string, std::int32_t>;

class Settings : public UpdateSettings {
public:
    // The application's own INI file at its default place.
    Settings();
    // Another file (tests, portable installs); read only, it neither makes nor writes it.
    explicit Settings(const std::string& path, bool readOnly = false);
    // The file the window program keeps, wherever the program asking runs from: the
    // runner takes the revisions the person chose there.
    static std::string WindowSettingsPath();
    ~Settings() override;
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    std::vector<std::string> GetRecentProjects();
    void SetRecentProjects(const std::vector<std::string>& projects);
    // 0 Always, 1 Daily, 2 Weekly, 3 Monthly, 4 Never; a stored value out of range as it is.
    std::int32_t GetUpdateCheckFrequency() override;
    void SetUpdateCheckFrequency(std::int32_t frequency) override;
    // The current date-time when none is stored.
    double GetLastUpdateCheck() override;
    void SetLastUpdateCheck(double dateTime) override;
    // Base of the update control file's address, and the code server the update check
    // probes first; both default to the maker's web address.
    std::string GetUpdateSiteAddress() override;
    std::string GetUpdateServerAddress() override;
    // The code that opens the debug log; only read, never written or shown.
    std::string GetDebugLoggingCode();
    FormatList GetFormatList();
    void SetFormatList(const FormatList& formats);

private:
    std::unique_ptr<IniSettings> ini_;
};

}  // namespace App

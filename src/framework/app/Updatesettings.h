#pragma once
// What the update check reads and writes of the application settings. The settings
// object implements it; the window layer sees nothing else of it.
#include <cstdint>
#include <string>

namespace App {

class UpdateSettings {
public:
    virtual ~UpdateSettings() = default;
    // 0 Always, 1 Daily, 2 Weekly, 3 Monthly, 4 Never.
    virtual std::int32_t GetUpdateCheckFrequency() = 0;
    virtual void SetUpdateCheckFrequency(std::int32_t frequency) = 0;
    virtual double GetLastUpdateCheck() = 0;
    virtual void SetLastUpdateCheck(double dateTime) = 0;
    // Base of the update control file's address, and the code server probed first.
    virtual std::string GetUpdateSiteAddress() = 0;
    virtual std::string GetUpdateServerAddress() = 0;
};

}  // namespace App

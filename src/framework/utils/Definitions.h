#pragma once
// Common definitions every unit includes: absent-value sentinels, shared constants,
// and the small plain records used across the system.
#include <cstdint>
#include <string>

inline constexpr std::int32_t NullIntValue() { return INT32_MIN; }
inline constexpr double NullDoubleValue = -999999999.9;
inline constexpr float NullFloatValue = -999999.9f;

inline constexpr double pi = 3.141592653589793;
inline constexpr double DegToRad = pi / 180.0;
inline constexpr double RadToDeg = 180.0 / pi;

// Maker and product identity, compiled in.
inline constexpr const char* MakerShortName = TESSOR_MAKER;
inline constexpr const char* MakerWebAddress = "https://www.orvo.example";
inline constexpr const char* MakerSupportAddress = "support@orvo.example";
// The maker's line under the About box and the printouts.
inline const std::string CompanyFooter = std::string(MakerShortName) + " - " + MakerWebAddress;

// File-dialog filters; each ends with "|" so several join into one filter string.
inline constexpr const char* TextFileFilter = "Text files|*.txt|";
inline constexpr const char* RichTextFileFilter = "Rich Text Files|*.rtf|";
inline constexpr const char* LogFileFilter = "Log files|*.log|";
inline constexpr const char* AllFileFilter = "All files|*.*|";

struct coord_struct {
    double x = 0.0;
    double y = 0.0;
    coord_struct() = default;
    coord_struct(double x_, double y_) : x(x_), y(y_) {}
};

// Placement of one window as stored in parameter sets and settings files.
struct win_parms_struct {
    std::int32_t Top = 0;
    std::int32_t Left = 0;
    std::int32_t Height = 0;
    std::int32_t Width = 0;
    std::int32_t State = 0;
    bool Visible = true;

    // The screen size is the full screen, not the work area.
    bool FitsScreen(int screenWidth, int screenHeight, bool checkSize = true) const;
};

struct SeriesStatValues {
    bool flag = false;
    double mean = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    double standardDeviation = 0.0;

    void Clear() { *this = SeriesStatValues(); }
    // Widens this range by other's; a NaN on either side keeps this record's value.
    void MergeMinMax(const SeriesStatValues& other);
};

namespace App {

struct ApplicationSettings {
    bool ShowDatabasesPanel = true;
    bool ShowAppDataPanel = false;
    bool ShowLaunchOnStartupPanel = false;
    bool ShowDiskUsagePanel = false;
    std::string DatabasesPath;
    std::int32_t UpdateCheckFrequency = 3;  // 0 Always, 1 Daily, 2 Weekly, 3 Monthly, 4 Never
    bool UseAppDataPath = false;
    bool RunApplicationAtWindowsStartup = false;
    bool DiskSpaceWarningActive = true;
    std::int32_t DiskSpaceWarningThreshold = 95;
};

}  // namespace App

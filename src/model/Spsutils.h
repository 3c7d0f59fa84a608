#pragma once
// SPS revision values and detection, and the fixed-width numbers of SPS output records.
#include <cstdint>
#include <string>

// SPS revision values, also the file_format of SPS input files.
inline constexpr std::int32_t SpsRevisionUnknown = -1;
inline constexpr std::int32_t SpsRevision1 = 1;  // revision 1.0
inline constexpr std::int32_t SpsRevision2 = 2;  // revision 2.1

// "%10.0f" from 1e8, "%10.1f" from 1e7, else "%10.2f"; cut to 10 characters.
std::string FormatFixedWidth10(double value);

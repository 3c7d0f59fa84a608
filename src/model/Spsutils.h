#pragma once
// SPS revision values and detection, and the fixed-width numbers of SPS output records.
#include <cstdint>
#include <string>

// SPS revision values, also the file_format of SPS input files.
inline constexpr std::int32_t SpsRevisionUnknown = -1;
inline constexpr std::int32_t SpsRevision1 = 1;  // revision 1.0
inline constexpr std::int32_t SpsRevision2 = 2;  // revision 2.1

// Detects the revision of a plain file or zip member ("archive > member") from its H00
// record, else from the shape of its first data record; -1 when not detected. Lines of
// text (no digit at all) before them, and among the records, are passed over. Also
// answers the H023 value (-1 when there is none), the point index of the first S or R
// record and the letter of the first data record. Read errors of the file propagate.
std::int32_t DetectSpsRevisionOfStream(const std::string& path, std::int32_t& h023,
                                       std::int32_t& pointIndex, char& recordLetter);
// The same over the block reader (lines of at most 87 characters); any failure gives -1.
std::int32_t DetectSpsRevisionOfFile(const std::string& spec, std::int32_t& h023,
                                     std::int32_t& pointIndex, char& recordLetter);

// "%10.0f" from 1e8, "%10.1f" from 1e7, else "%10.2f"; cut to 10 characters.
std::string FormatFixedWidth10(double value);

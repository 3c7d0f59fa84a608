#pragma once
// Number-to-text conversions of the records, with "." whatever the locale.
#include <cstdint>
#include <string>

namespace Model {

// printf "%.<decimals>f"
std::string FormatFixed(double value, int decimals);
// printf "%d"
std::string FormatInt(std::int64_t value);

}  // namespace Model

#pragma once
// The refusal of an SPS field whose value does not fit its column.
#include <stdexcept>

// A value that does not fit its SPS column even without decimals.
class SpsFieldOverflow : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

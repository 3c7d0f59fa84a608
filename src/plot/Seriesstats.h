#pragma once
// Running statistics over one stream of values; the absent value and values that are not
// finite numbers never enter.
#include <cmath>
#include <cstdint>

#include "framework/utils/Definitions.h"

// The absent value, or a value that is not a finite number: no statistic takes it and no
// line is drawn through it.
inline bool IsAbsentValue(double value)
{
    return value == NullDoubleValue || !std::isfinite(value);
}

class SeriesStats {
public:
    SeriesStats() = default;

    void Clear() { *this = SeriesStats(); }
    void Add(double value);

    bool HasData() const { return count_ > 0; }
    std::int32_t Count() const { return count_; }
    double Min() const { return minimum_; }
    double Max() const { return maximum_; }
    double Mean() const;
    // Population standard deviation (divisor n); 0 for fewer than two values.
    double StdDev() const;
    // Mean, minimum and maximum; the standard deviation stays 0.
    SeriesStatValues GetStatValues() const;

private:
    std::int32_t count_ = 0;
    double sum_ = 0.0;
    double sumOfSquares_ = 0.0;
    double minimum_ = 0.0;
    double maximum_ = 0.0;
};

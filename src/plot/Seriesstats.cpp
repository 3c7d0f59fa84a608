#include "plot/Seriesstats.h"

#include <cmath>

void SeriesStats::Add(double value)
{
    // A value that is not a number would leave every statistic, and the scales drawn
    // from them, not a number: it stays out like the absent value.
    if (IsAbsentValue(value))
        return;
    if (count_ == 0) {
        minimum_ = value;
        maximum_ = value;
    } else {
        if (value < minimum_)
            minimum_ = value;
        if (maximum_ < value)
            maximum_ = value;
    }
    ++count_;
    sum_ += value;
    sumOfSquares_ += value * value;
}

double SeriesStats::Mean() const
{
    return count_ <= 0 ? 0.0 : sum_ / count_;
}

double SeriesStats::StdDev() const
{
    if (count_ < 2)
        return 0.0;
    const double m = Mean();
    const double v = std::fabs(sumOfSquares_ - (count_ * m) * m);
    return std::sqrt(v / count_);
}

SeriesStatValues SeriesStats::GetStatValues() const
{
    SeriesStatValues values;
    values.mean = Mean();
    values.minimum = Min();
    values.maximum = Max();
    return values;
}

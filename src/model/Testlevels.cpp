/*
 * Maps a parameter set's Confidence and Power positions to table values. A position outside its
 * table falls back to the new-project default position instead of being used as an index. The
 * critical value and the non-centrality are summed in double and narrowed to float only on return.
 */
#include "model/Testlevels.h"

#include "model/Tessordefinitions.h"

namespace {

// Positions a new project starts with: 99.9 % confidence and 20 % power.
constexpr int DefaultConfidence = 6;
constexpr int DefaultPower = 4;

double CriticalValueOfConfidence(int confidence)
{
    // Negative and too-large positions both fall back; for example, -1 reads position 6.
    if (confidence < 0 || confidence >= static_cast<int>(ConfidenceQuantiles.size()))
        confidence = DefaultConfidence;
    return ConfidenceQuantiles[static_cast<std::size_t>(confidence)];
}

double QuantileOfPower(int power)
{
    if (power < 0 || power >= static_cast<int>(PowerQuantiles.size()))
        power = DefaultPower;
    return PowerQuantiles[static_cast<std::size_t>(power)];
}

}  // namespace

double ConfidenceLevelOf(int confidence)
{
    if (confidence < 0 || confidence >= static_cast<int>(ConfidenceLevels.size()))
        confidence = DefaultConfidence;
    return ConfidenceLevels[static_cast<std::size_t>(confidence)];
}

double PowerLevelOf(int power)
{
    if (power < 0 || power >= static_cast<int>(PowerLevels.size()))
        power = DefaultPower;
    return PowerLevels[static_cast<std::size_t>(power)];
}

float CriticalValueOf(std::int32_t confidence)
{
    return static_cast<float>(CriticalValueOfConfidence(confidence));
}

float NonCentralityOf(std::int32_t confidence, std::int32_t power)
{
    // Each quantile is clamped on its own, so an out-of-range power does not change the confidence
    // part of the sum.
    return static_cast<float>(CriticalValueOfConfidence(confidence) + QuantileOfPower(power));
}

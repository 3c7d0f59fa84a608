/*
 * Maps confidence and power level positions to table values, falling back to a new project's
 * defaults, and stores the w-test's critical and non-centrality values in the parameter set.
 */
#include "compute/Tessorutils.h"

namespace {

// Positions a new project starts with: 99.9 % confidence and 20 % power.
constexpr int DefaultConfidence = 6;
constexpr int DefaultPower = 4;

}  // namespace

double CriticalValueOfConfidence(int confidence)
{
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

void ComputeCriticalValues(tessor_parms_struct& parms)
{
    const double critical = CriticalValueOfConfidence(parms.Confidence);
    // Non-centrality adds the power quantile to the critical value.
    const double nonCentrality = critical + QuantileOfPower(parms.Power);
    // Both are computed in double and stored narrowed to float.
    parms.Critical_Value = static_cast<float>(critical);
    parms.Non_Centrality = static_cast<float>(nonCentrality);
}

#pragma once
// The w-test's values from the levels a parameter set chooses. They are derived, never
// kept in the set: every user computes them from Confidence and Power.
#include <cstdint>

// The critical value of the w-test: the normal quantile of the confidence level at that
// position. A position outside its table takes the level a new project starts with
// (99.9 %), so the test never runs against 0. Single precision, as the adjustment's
// stored parameter sets keep it.
float CriticalValueOf(std::int32_t confidence);
// The non-centrality value: the critical value plus the quantile of the power level
// (20 % outside its table), in the same precision.
float NonCentralityOf(std::int32_t confidence, std::int32_t power);

// The levels in per cent by position, with the same fallback.
double ConfidenceLevelOf(int confidence);
double PowerLevelOf(int power);

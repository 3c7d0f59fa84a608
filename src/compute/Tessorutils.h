#pragma once
// Small computations of the adjustment settings that the windows call too.
#include "model/Tessordefinitions.h"

// The critical value of the w-test (normal quantile of the chosen confidence level) and
// the non-centrality value (that plus the quantile of the chosen power level), stored in
// the set. A level position outside its table takes the level a new project starts with
// (99.9 % confidence, 20 % power), so the test never runs against 0.
void ComputeCriticalValues(tessor_parms_struct& parms);

// The two quantiles by level position, with the same fallback.
double CriticalValueOfConfidence(int confidence);
double QuantileOfPower(int power);
// The levels in per cent by position, with the same fallback.
double ConfidenceLevelOf(int confidence);
double PowerLevelOf(int power);

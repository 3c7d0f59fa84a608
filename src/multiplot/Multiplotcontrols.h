#pragma once
// The multiplot window's control rules on plain values: info panel texts, scale edits,
// the reference-series history, and the answers of the zoom factor and hot-key prompts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plot/Multiplotdefinitions.h"

namespace MultiplotControls {

// The info panel's series text: the first derived series set names itself before the
// series name ("ROC ", "Acc ", "Delta ", "PolyD "); Raw - Processed stands alone.
std::string SeriesTypeText(const DerivedSeriesFlags& flags, const std::string& seriesName);

// The number a scale edit starts with: leading blanks skipped, read up to the first
// character that cannot continue it; 0 when there is none.
double LeadingNumber(std::string_view text);

// A float as the shortest text that reads back as the same float ("2", "0.1").
std::string ScaleEditText(float value);

// Fixed scale limits in order; `Swapped` tells the edits to show them again.
struct MinMax {
    float Min = 0.0f;
    float Max = 0.0f;
    bool Swapped = false;
};
MinMax OrderedMinMax(float min, float max);

// A series box clicked: checking makes that series the reference, the old one going to
// the front of the history; unchecking the reference brings back the last one, the
// history unchanged.
void ApplySeriesClick(std::vector<std::int32_t>& history, std::int32_t& reference, std::int32_t series,
                      bool checked);

// The zoom factor prompt's answer cut to one decimal; nothing when it is no number or
// not above 1 (such a factor would shrink, flip or divide by zero).
std::optional<double> ZoomFactorAnswer(const std::string& text);
// The hot key of an answer: its first character (as the settings file stores it);
// an empty answer keeps the key.
char HotKeyAnswer(char current, const std::string& text);

}  // namespace MultiplotControls

#pragma once
// What a person types into a numeric field is taken only when it is a number in the
// field's range. Anything else is refused with a message that names the field and the
// text, and the value stored before stays: a typo never becomes a 0 that a run, a split
// or a saved project then uses.
#include <optional>
#include <string>
#include <string_view>

namespace Utils {

struct NumberField {
    std::string_view name;  // the field as its window labels it: "Delta Hour"
    double lowest = 0.0;
    double highest = 0.0;
    bool whole = false;
    std::string_view unit = {};  // "metres": "Enter a number of metres from ..."
    std::string_view what = {};  // after "is not"; "a value for " and the name when empty
};

// Whether the number lies in the field's range.
bool InFieldRange(double value, const NumberField& field);

struct NumberEntry {
    std::optional<double> value;
    std::string problem;  // empty when the text was taken
};

NumberEntry ReadNumberEntry(std::string_view text, const NumberField& field);

// The message of a refused text (whatever the text is).
std::string NumberEntryProblem(std::string_view text, const NumberField& field);

}  // namespace Utils

/*
 * Reads a numeric field's text as a whole number or a dot-decimal number and keeps it only when
 * InFieldRange accepts it. Otherwise NumberEntry::problem is filled from NumberEntryProblem and
 * the value stays empty.
 */
#include "framework/utils/Numberentry.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "framework/utils/Stringutils.h"

namespace Utils {
namespace {

std::string Bound(double value)
{
    // std::to_chars without a precision writes the shortest digits that read back to the same
    // double: 0.5 stays 0.5.
    char buffer[64];
    // Fixed notation, as the person types it: 1000000, not 1e+06.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string NumberEntryProblem(std::string_view text, const NumberField& field)
{
    std::string what = field.what.empty() ? "a value for " + std::string(field.name) : std::string(field.what);
    std::string kind = field.whole ? "whole number" : "number";
    if (!field.unit.empty())
        kind += " of " + std::string(field.unit);
    return "\"" + TrimText(text) + "\" is not " + what + ".\n\nEnter a " + kind + " from " + Bound(field.lowest) +
        " to " + Bound(field.highest) + ".";
}

bool InFieldRange(double value, const NumberField& field)
{
    // A NaN fails both comparisons, so text that could not be read counts as out of range.
    return value >= field.lowest && value <= field.highest;
}

NumberEntry ReadNumberEntry(std::string_view text, const NumberField& field)
{
    NumberEntry entry;
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    double value = none;
    if (field.whole) {
        constexpr std::int32_t noWhole = std::numeric_limits<std::int32_t>::min();
        // INT32_MIN marks text that StrToIntTrimmed could not read; value then stays NaN.
        const std::int32_t whole = StrToIntTrimmed(text, noWhole);
        if (whole != noWhole)
            value = whole;
    } else {
        value = StrToFloatDotTrimmed(text, none);
    }
    // Unreadable and out-of-range text take the same path: a message, and no value.
    if (!InFieldRange(value, field)) {
        entry.problem = NumberEntryProblem(text, field);
        return entry;
    }
    entry.value = value;
    return entry;
}

}  // namespace Utils

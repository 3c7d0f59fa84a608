#pragma once
// What the Data Format dialog decides without its controls: the file-format presets, when
// two formats are the same, which characters of the data view a format column marks, and
// how the typed texts are read.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/Tessordefinitions.h"

// Layouts of a format (its Fieldtype and the item index of the layout choice).
inline constexpr std::int32_t FixedWidthLayout = 0;
inline constexpr std::int32_t DelimitedLayout = 1;

// One entry of the "File format" choice; its position is the format's Fileformat.
struct FormatPreset {
    const char* name;
    const char* description;
    // The format text the preset puts into the format edit; nullptr leaves it alone.
    const char* formatText;
    // Delimited by single blanks, consecutive delimiters ignored.
    bool setsBlankDelimited;
    // Fixed width.
    bool setsFixedWidth;
    // The layout controls and the "Format Description" button stay visible.
    bool showsFieldPanel;
};

inline constexpr int FormatPresetCount = 7;
const std::array<FormatPreset, FormatPresetCount>& FormatPresets();

// The preset shown for a stored Fileformat: its own when 0 to 6, else the first.
std::int32_t PresetIndexOf(std::int32_t fileformat);

// The letter descriptions: one observation per record (shown for preset 0) and several
// observations per record (every other preset).
const std::vector<std::string>& SingleObservationFormatHelp();
const std::vector<std::string>& MultiObservationFormatHelp();
// Which description the preset shows: true for the one-observation lines.
bool PresetShowsSingleObservationHelp(std::int32_t preset);

// Two formats are the same when their texts, layout, preset, delimiter, consecutive
// delimiter flag, line-override flag, header count and both auxiliary names are equal
// and, when the line is overridden, the override line too. Idx and the Has_Aux flags are
// not compared.
bool FormatsEqual(const fbformat_struct& a, const fbformat_struct& b);

// The characters of the data view that a selection in the format edit stands for: the
// record after `headerLines` header lines, from the caret on, `selectionLength`
// characters (at least one). Positions count one character for each line break, as the
// text view does. Nothing is marked past the end of that record; length 0 when there is
// nothing to mark (fewer lines than header lines, or the caret past the record's end).
struct TextRange {
    std::int32_t start = 0;
    std::int32_t length = 0;
    bool operator==(const TextRange&) const = default;
};
TextRange FormatHighlightRange(const std::vector<std::int32_t>& lineLengths, std::int32_t headerLines,
                               std::int32_t caret, std::int32_t selectionLength);

// The format edit's text as stored: trailing blanks and control characters dropped,
// leading ones kept.
std::string FormatTextFromEdit(std::string_view text);
// A number typed into a field as far as it reads as one: "12a" gives 12, "abc" 0.
double LeadingRealOrZero(std::string_view text);

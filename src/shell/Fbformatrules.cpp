/*
 * Implements the Data Format dialog's rules as free functions that need no controls. The preset
 * table and both help texts are function-local statics, built on the first call and returned by
 * reference afterwards. FormatPresetCount ties the table size to the range that PresetIndexOf
 * accepts. The highlight range works only on line lengths, so the dialog must pass the data view's
 * lines as it shows them.
 */
#include "shell/Fbformatrules.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "framework/utils/Stringutils.h"

// A preset's position in this table is its stored Fileformat, so adding or reordering entries
// changes the meaning of stored formats. The first two entries leave the format text alone. Preset
// 5 hides the layout controls. Preset 6 is the only one that selects fixed width.
const std::array<FormatPreset, FormatPresetCount>& FormatPresets()
{
    static const std::array<FormatPreset, FormatPresetCount> presets{{
        {"User defined 1",
         "One observation per record. Used for first break data, SBL acoustic ranges, USBL data "
         "exported from Dravlen.",
         nullptr, false, false, true},
        {"User defined 2", "Multiple observations per record. Used for USBL data formats e.g. Trackpoint.",
         nullptr, false, false, true},
        {"Trackpoint range", "Trackpoint II slope range", "rh##L", true, false, true},
        {"Trackpoint range/bearing", "Trackpoint II slope range and bearing", "rh#BL", true, false, true},
        {"Trackpoint X/Y", "Trackpoint II X and Y", "rh###XY#g", true, false, true},
        {"OBRL", "OBRL", " ", true, false, false},
        {"Dravlen SPS V2.1", "Dravlen SPS V2.1",
         "SSSSSSSSSS ssssssssss ddd hhhhhhhh RRRRRRRRRR rrrrrrrrrr n T xxxxxxx", false, true, true},
    }};
    return presets;
}

// Out-of-range stored values fall back to the first preset: 7 or -1 give 0, while 3 gives 3.
std::int32_t PresetIndexOf(std::int32_t fileformat)
{
    return fileformat >= 0 && fileformat < FormatPresetCount ? fileformat : 0;
}

const std::vector<std::string>& SingleObservationFormatHelp()
{
    // The lines are shown exactly as written; blank entries separate the sections and indented
    // entries continue the "T" item.
    static const std::vector<std::string> lines{
        "d = day of year (optional)",
        "h = time as hh:mm:ss or hhmmss (optional)",
        "G = GPS time (optional)",
        "S = source line number (required if source coordinates not recorded)",
        "s = shotpoint number (required if source coordinates not recorded)",
        "R = receiver line number",
        "r = receiver number",
        "n = receiver index number (optional)",
        "x = data value",
        "T = data type (optional):",
        "    not specified = FB pick time",
        "    T = FB pick time",
        "    X, Y, Z = USBL",
        "    H = horizontal range",
        "    L = slope range",
        "    B = bearing",
        "g = gyro value (for use with USBL data only)",
        "z = depth value, tranceiver relative (optional)",
        "D = transponder delay (TaT, same units as data, optional)",
        "E = pinger/source Easting (required if source line/ID not recorded)",
        "N = pinger/source Northing (required if source line/ID not recorded)",
        "I = receiver Easting (required if no receiver files available)",
        "J = receiver Northing (required if no receiver files available)",
        "a = auxiliary numeric field",
        "b = auxiliary numeric field",
        "",
        "File records must be terminated with crlf or lf",
        "Case sensitivity applies",
        "",
        "Fixed width:",
        "format characters must match exact file positions",
        "e.g.",
        "data:   ABC1001P001 1001 S01L1234 0101 1 768.5",
        "format:    SSSS     ssss     RRRR rrrr n xxxxx",
        "",
        "Delimited:",
        "Only one character is used to represent a field.",
        "",
        "# = skip field",
        "",
        "Field delimiter character(s) must be provided.",
        "Tab character is represented by ^t",
        "",
        "e.g.",
        "data:   1001,1001,skip,1234,0101,768.5",
        "format: Ss#Rrx      field delimiter: ,",
    };
    return lines;
}

const std::vector<std::string>& MultiObservationFormatHelp()
{
    // Unlike the one-observation text, this one has no optional markers and no "#" rule, because
    // any unlisted letter skips a delimited field.
    static const std::vector<std::string> lines{
        "h = time as hh:mm:ss or hhmmss",
        "S = shot line number",
        "s = shotpoint number",
        "R = receiver line number",
        "r = receiver number",
        "g = gyro value (for use with USBL data only)",
        "H = horizontal range",
        "L = slope range",
        "B = bearing",
        "X = USBL X value, oriented to gyro heading",
        "Y = USBL Y value, oriented to gyro heading",
        "Z = USBL depth value",
        "D = transponder delay (TaT, same units as data, optional)",
        "a = auxiliary numeric field",
        "b = auxiliary numeric field",
        "",
        "File records must be terminated with crlf or lf",
        "Case sensitivity applies",
        "",
        "Fixed width:",
        "format characters must match exact file positions",
        "e.g.",
        "data:   1 09:21:33 179  89.7   180.3     99.9      0.5   150.1",
        "format: rrtttttttt ggg BBBBB  HHHHHH    XXXXX    YYYYY   ZZZZZ",
        "",
        "Delimited:",
        "Only one character is used to represent a field.",
        "Any character other than those specified will skip",
        "that field.",
        "Field delimiter character(s) must be provided.",
        "Tab character is represented by ^t",
        "",
        "e.g.",
        "data:   1,09:21:33,179,89.7,180.3,99.9,0.5,150.1",
        "format: rtgBHXYZ      field delimiter: ,",
    };
    return lines;
}

bool PresetShowsSingleObservationHelp(std::int32_t preset)
{
    // Only preset 0 uses the one-observation text, so preset 1, although user defined, shows the
    // multi-observation lines.
    return preset == 0;
}

bool FormatsEqual(const fbformat_struct& a, const fbformat_struct& b)
{
    if (a.Format != b.Format || a.Fieldtype != b.Fieldtype || a.Fileformat != b.Fileformat ||
        a.Delimiter != b.Delimiter || a.Ignoreconsecdelim != b.Ignoreconsecdelim ||
        a.Use_Rline_Num != b.Use_Rline_Num || a.SkipLines != b.SkipLines ||
        a.Aux1_Name != b.Aux1_Name || a.Aux2_Name != b.Aux2_Name)
        return false;
    // By this point both Use_Rline_Num flags are equal, so Rline_Num is compared only when both
    // formats override the line; a leftover number in an unused field counts as equal.
    return !a.Use_Rline_Num || a.Rline_Num == b.Rline_Num;
}

TextRange FormatHighlightRange(const std::vector<std::int32_t>& lineLengths, std::int32_t headerLines,
                               std::int32_t caret, std::int32_t selectionLength)
{
    TextRange range;
    // Negative inputs, or fewer lines than headerLines + 1, leave no record to mark.
    if (headerLines < 0 || caret < 0 || static_cast<std::size_t>(headerLines) >= lineLengths.size())
        return range;
    std::int64_t lineStart = 0;
    for (std::int32_t i = 0; i < headerLines; ++i)
        lineStart += static_cast<std::int64_t>(lineLengths[static_cast<std::size_t>(i)]) + 1;
    const std::int32_t record = lineLengths[static_cast<std::size_t>(headerLines)];
    // A caret at or after the record's end, including an empty record, marks nothing.
    if (caret >= record)
        return range;
    range.start = static_cast<std::int32_t>(lineStart + caret);
    // For line lengths {5,10}, one header line and caret 3, start is 9. With selection 0 the
    // length is 1; with selection 20 it is cut to 7, the rest of the record.
    range.length = std::min(std::max(selectionLength, 1), record - caret);
    return range;
}

std::string FormatTextFromEdit(std::string_view text)
{
    // Leading blanks are kept because, in a fixed-width format, each character's position must
    // line up with the data column beneath it.
    return Utils::TrimRightText(text);
}

double LeadingRealOrZero(std::string_view text)
{
    std::size_t first = 0;
    // Blanks and control characters (all bytes up to space) are skipped, because from_chars does
    // not skip leading whitespace.
    while (first < text.size() && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    // from_chars rejects a leading '+', so a single one is stepped over: "  +12a" reads as 12.
    if (first < text.size() && text[first] == '+')
        ++first;
    double value = 0.0;
    // Reading stops at the first character that cannot continue the number. Out-of-range input
    // such as "1e999" sets an error, so the result is 0.
    const auto [end, error] = std::from_chars(text.data() + first, text.data() + text.size(), value,
                                              std::chars_format::general);
    (void)end;
    // The library also reads "inf" and "nan", which are no numbers here.
    return error == std::errc() && std::isfinite(value) ? value : 0.0;
}

/*
 * Works out from an SPS header the factors that turn eastings, northings and depths into metres.
 * Take is given header lines: "H201" lines give a grid factor to metre, other "H20 " lines may
 * name grid units, and a line whose description from column 5 begins "depth units" names a depth
 * unit. Settled is asked once the header is read and refuses grid units other than metres that
 * come with no usable factor. problem_ keeps the reason for RefuseUnits, while Applied and
 * SayUnits report any conversion as one warning.
 */
#include "import/Spsunits.h"

#include <algorithm>
#include <limits>

#include "framework/app/Moduleerrorhandler.h"
#include "framework/utils/Stringutils.h"
#include "import/Recordcursor.h"

using Utils::StrToFloatDot;
using Utils::ToUtf8Text;

namespace PositionRecords {

namespace {

// A unit of length named in a header, and its size in metres.
struct length_unit_struct {
    const char* name;
    double metres;
};

// The unit a word names, with a trailing ";", "." or "," taken off; nullptr for none this
// program knows.
const length_unit_struct* FindLengthUnit(std::string_view word)
{
    static constexpr length_unit_struct Units[] = {
        {"m", 1.0},           {"metre", 1.0},       {"metres", 1.0},       {"meter", 1.0},
        {"meters", 1.0},      {"cm", 0.01},         {"centimetre", 0.01},  {"centimetres", 0.01},
        {"centimeter", 0.01}, {"centimeters", 0.01}, {"mm", 0.001},        {"millimetre", 0.001},
        {"millimetres", 0.001}, {"millimeter", 0.001}, {"millimeters", 0.001}, {"dm", 0.1},
        {"decimetre", 0.1},   {"decimetres", 0.1},  {"decimeter", 0.1},    {"decimeters", 0.1},
        {"ft", 0.3048},       {"foot", 0.3048},     {"feet", 0.3048},
    };
    // Trailing punctuation is dropped first, so "feet;" and "ft." both find 0.3048.
    while (!word.empty() && (word.back() == ';' || word.back() == '.' || word.back() == ','))
        word.remove_suffix(1);
    for (const length_unit_struct& unit : Units)
        if (Utils::SameTextAscii(word, unit.name))
            return &unit;
    return nullptr;
}

}  // namespace

bool SpsUnits::Take(std::string_view line, long lineNumber)
{
    // An H201 line answers here, so it is never read as a depth-unit line.
    if (line.starts_with("H201"))
        return TakeGridFactor(line, lineNumber);
    // Only "H20" followed by a blank or the line's end counts; "H200" or "H209" is not a
    // grid-units line.
    if (line.starts_with("H20") && (line.size() == 3 || line[3] == ' '))
        TakeGridUnits(line, lineNumber);
    // std::min keeps substr in range for lines shorter than 4 characters, which give an empty
    // description.
    const std::string_view description = Trimmed(line.substr(std::min<std::size_t>(4, line.size())));
    constexpr std::string_view Label = "depth units";
    if (description.size() >= Label.size() && Utils::SameTextAscii(description.substr(0, Label.size()), Label))
        return TakeDepthUnit(Trimmed(description.substr(Label.size())), lineNumber);
    return true;
}

bool SpsUnits::Settled()
{
    // gridLine_ is set only by a usable H201 factor. So a file passes when it names no grid units,
    // names metres, or gave a usable factor.
    if (gridUnitsLine_ == 0 || gridUnitsMetres_ == 1.0 || gridLine_ > 0)
        return true;
    const std::string named = "line " + std::to_string(gridUnitsLine_) + " gives its grid units as \"" +
                              gridUnitsText_ + "\"";
    problem_ = blankFactorLine_ > 0 ? "line " + std::to_string(blankFactorLine_) +
                                          ": its factor to metre is blank, while " + named
                                    : named + ", but it gives no factor to metre (H201)";
    return false;
}

std::string SpsUnits::Applied(const std::string& path) const
{
    if (!Converts())
        return {};
    std::string text = "File " + path + ":";
    // Only a factor other than 1 is reported; with both, a ";" joins the two parts.
    if (gridFactor_ != 1.0)
        text += " eastings and northings converted to metres by the factor to metre " + gridText_ + " (line " +
                std::to_string(gridLine_) + ")";
    if (depthFactor_ != 1.0)
        text += std::string(gridFactor_ != 1.0 ? ";" : "") + " depths read in " + depthText_ + " (line " +
                std::to_string(depthLine_) + ") and converted to metres";
    return text + ".";
}

bool SpsUnits::TakeGridFactor(std::string_view line, long lineNumber)
{
    // The value stands in the header's value columns, from 33; a blank one says nothing.
    const std::string_view text = Trimmed(Field(line, 33, RecordLength));
    if (text.empty()) {
        // A blank factor only records its line, and gridFactor_ stays as it was.
        blankFactorLine_ = lineNumber;
        return true;
    }
    const double factor = StrToFloatDot(text, std::numeric_limits<double>::quiet_NaN());
    // The NaN fallback marks text that is no number; 0.3048 passes, while "0" or "-1" is refused
    // and stops the file.
    const char* why = std::isnan(factor) || !std::isfinite(factor) ? "not a number"
                      : factor == 0.0                               ? "zero"
                      : factor < 0.0                                ? "negative"
                                                                    : nullptr;
    if (why) {
        problem_ = "line " + std::to_string(lineNumber) + ": its factor to metre \"" + ToUtf8Text(text) +
                   "\" cannot be used (" + why + ")";
        return false;
    }
    gridFactor_ = factor;
    gridText_ = ToUtf8Text(text);
    gridLine_ = lineNumber;
    return true;
}

void SpsUnits::TakeGridUnits(std::string_view line, long lineNumber)
{
    std::string_view rest = Trimmed(Field(line, 33, RecordLength));
    // Words of the value field are tried in turn, and the first known unit wins; the whole field
    // is kept for messages. With no known word nothing is recorded.
    while (!rest.empty()) {
        // find_first_of gives npos on the last word, which std::min turns into the word's end.
        const std::size_t end = std::min(rest.find_first_of(" \t"), rest.size());
        if (const length_unit_struct* unit = FindLengthUnit(rest.substr(0, end))) {
            gridUnitsMetres_ = unit->metres;
            gridUnitsText_ = ToUtf8Text(Trimmed(Field(line, 33, RecordLength)));
            gridUnitsLine_ = lineNumber;
            return;
        }
        rest = Trimmed(rest.substr(end));
    }
}

bool SpsUnits::TakeDepthUnit(std::string_view text, long lineNumber)
{
    // Only the first word is tried; an empty text finds no unit and is refused.
    std::string_view word = text.substr(0, text.find_first_of(" \t"));
    if (const length_unit_struct* unit = FindLengthUnit(word)) {
        // The punctuation is cut again so the kept name is the bare word, e.g. "Feet;" becomes
        // "feet".
        while (!word.empty() && (word.back() == ';' || word.back() == '.' || word.back() == ','))
            word.remove_suffix(1);
        depthFactor_ = unit->metres;
        depthText_ = Utils::LowerCaseAscii(word);
        depthLine_ = lineNumber;
        return true;
    }
    problem_ = "line " + std::to_string(lineNumber) + ": its depth unit \"" + ToUtf8Text(text) +
               "\" is not a unit of length this program knows";
    return false;
}

void RefuseUnits(const SpsUnits& units, const std::string& path, const char* kept, App::ModuleErrorHandler* errors)
{
    // Without an error handler the refusal is not reported.
    if (errors)
        errors->Errors.push_back(path + " " + units.Problem() + "; nothing of the file was read, the " + kept +
                                 " it gave before are kept");
}

void SayUnits(const SpsUnits& units, const std::string& path, App::ModuleErrorHandler* errors)
{
    if (errors && units.Converts())
        errors->Warnings.push_back(units.Applied(path));
}

}  // namespace PositionRecords

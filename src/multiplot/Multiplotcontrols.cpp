/*
 * Plain-value helpers behind the multiplot window's controls. They turn flags and edit texts into
 * panel texts, scale numbers, zoom factors and hot keys, and keep the reference series and its
 * history in step. None of them holds state; each works only on its arguments.
 */
#include "multiplot/Multiplotcontrols.h"

#include <charconv>
#include <cmath>

#include "framework/utils/Stringutils.h"

namespace MultiplotControls {

std::string SeriesTypeText(const DerivedSeriesFlags& flags, const std::string& seriesName)
{
    // The flags are tested in this order, so with both ROC and Delta set the text is "ROC " plus
    // the name.
    if (flags.ROC)
        return "ROC " + seriesName;
    if (flags.Acc)
        return "Acc " + seriesName;
    if (flags.Delta)
        return "Delta " + seriesName;
    if (flags.PolyD)
        return "PolyD " + seriesName;
    if (flags.RawMinusProcessed)
        return "Raw - Processed";
    return seriesName;
}

double LeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ')
        ++i;
    // std::from_chars takes no leading plus sign, so it is stepped over here; " +2.5abc" reads as
    // 2.5.
    if (i < text.size() && text[i] == '+')
        ++i;
    double value = 0.0;
    const char* begin = text.data() + i;
    const auto result = std::from_chars(begin, text.data() + text.size(), value, std::chars_format::general);
    // Text such as "inf" or "nan" parses but is not finite, so it gives 0 like unreadable text.
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return value;
}

std::string ScaleEditText(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

MinMax OrderedMinMax(float min, float max)
{
    if (min > max)
        return {max, min, true};
    return {min, max, false};
}

void ApplySeriesClick(std::vector<std::int32_t>& history, std::int32_t& reference, std::int32_t series, bool checked)
{
    if (checked) {
        if (!history.empty()) {
            // The unsigned j stops at 1, so a one-entry history skips the loop. The oldest entry
            // falls off the end and the history's size never changes.
            for (std::size_t j = history.size() - 1; j >= 1; --j)
                history[j] = history[j - 1];
            history[0] = reference;
        }
        reference = series;
    } else if (series == reference && !history.empty()) {
        reference = history[0];
    }
}

std::optional<double> ZoomFactorAnswer(const std::string& text)
{
    const double value = Utils::StrToFloatDotTrimmed(text, 0.0);
    // The value is cut, not rounded: "2.37" gives 2.3 and "1.05" gives 1.0, which the test below
    // refuses; NaN also fails that test.
    const double cut = std::floor(value * 10.0) / 10.0;
    if (!(cut > 1.0))
        return std::nullopt;
    return cut;
}

char HotKeyAnswer(char current, const std::string& text)
{
    if (text.empty())
        return current;
    std::string bytes;
    // The key is the answer's first byte in CP-1252; an answer that converts to nothing keeps the
    // current key.
    Utils::Utf8ToCp1252(text, bytes);
    return bytes.empty() ? current : bytes[0];
}

}  // namespace MultiplotControls

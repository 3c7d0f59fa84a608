/*
 * Converts between an observation's texts and the numbers NumberText keeps. A text becomes a
 * number only when printing that number gives exactly the same text back; otherwise the text
 * itself is kept. Viewing prints a number into the caller's buffer. Whole indexes and two-decimal
 * lines and points are the two forms instantiated here.
 */
#include "model/Observationtexts.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "framework/utils/Stringutils.h"

namespace {

// The text of a number in the form Decimals gives; "" when it cannot be printed.
template <int Decimals>
std::string_view Print(double value, char* buffer)
{
    if constexpr (Decimals == 0) {
        const auto end = std::to_chars(buffer, buffer + 16, static_cast<std::int32_t>(value)).ptr;
        return {buffer, static_cast<std::size_t>(end - buffer)};
    } else {
        // The same text FormatFixedDot gives, without a string for each.
        if (std::fabs(value) < 1e15 && value == std::trunc(value) && !(value == 0.0 && std::signbit(value))) {
            char* end = std::to_chars(buffer, buffer + 20, static_cast<std::int64_t>(value)).ptr;
            *end++ = '.';
            for (int i = 0; i < Decimals; ++i)
                *end++ = '0';
            return {buffer, static_cast<std::size_t>(end - buffer)};
        }
        const std::string text = Utils::FormatFixedDot(value, Decimals);
        // The text is copied into the caller's buffer because the string is destroyed on return.
        return {buffer, text.copy(buffer, 399)};
    }
}

template <int Decimals>
bool ParseExact(std::string_view text, double& value)
{
    if (text.empty())
        return false;
    if constexpr (Decimals == 0) {
        std::int32_t whole = 0;
        // Any text outside the 32-bit range, or with characters after the digits, fails and is
        // kept as a text.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), whole);
        if (ec != std::errc() || end != text.data() + text.size())
            return false;
        value = whole;
    } else {
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
        if (ec != std::errc() || end != text.data() + text.size())
            return false;
    }
    // Only a text that prints back the same way becomes a number ("1001.5", "+7" stay texts).
    char buffer[400];
    return Print<Decimals>(value, buffer) == text;
}

}  // namespace

template <int Decimals>
void NumberText<Decimals>::Assign(std::string_view text)
{
    double value = 0.0;
    if (text.empty()) {
        Reset();
    } else if (ParseExact<Decimals>(text, value)) {
        SetNumber(value);
    } else if (kind_ == Kind::Text) {
        text_->assign(text);
    } else {
        text_ = new std::string(text);
        kind_ = Kind::Text;
    }
}

template <int Decimals>
std::string_view NumberText<Decimals>::View(char* buffer) const
{
    switch (kind_) {
    case Kind::Number: return Print<Decimals>(value_, buffer);
    case Kind::Text: return *text_;
    case Kind::Empty: break;
    }
    return {};
}

template <int Decimals>
std::string NumberText<Decimals>::str() const
{
    char buffer[400];
    return std::string(View(buffer));
}

template class NumberText<0>;
template class NumberText<2>;

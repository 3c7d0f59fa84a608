#include "model/Numbertext.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>

#include "framework/utils/Stringutils.h"

namespace {

// The text of a number in the form Decimals gives; "" when it cannot be printed.
template <int Decimals>
std::string_view Print(double value, ObservationTextBuffer& buffer)
{
    if constexpr (Decimals == 0) {
        const auto end = std::to_chars(buffer, buffer + 16, static_cast<std::int32_t>(value)).ptr;
        return {buffer, static_cast<std::size_t>(end - buffer)};
    } else {
        return {buffer, Utils::FormatFixedDotTo(buffer, value, Decimals)};
    }
}

// A whole number in the printed form of Decimals ("1001.00", "-7", "0.00"): digits without a
// leading zero, then Decimals zeros. Its value is exact, and it prints back to the same text.
template <int Decimals>
bool ParseWhole(std::string_view text, double& value)
{
    constexpr std::size_t tail = Decimals == 0 ? 0 : Decimals + 1;
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0);
    if (digits.size() <= tail || digits.size() - tail > 15)
        return false;
    const std::size_t whole = digits.size() - tail;
    if constexpr (Decimals > 0) {
        if (digits[whole] != '.')
            return false;
        for (std::size_t i = whole + 1; i < digits.size(); ++i)
            if (digits[i] != '0')
                return false;
    }
    // "-0" and "-0.00" print from a negative zero: left to the general path.
    if ((digits[0] == '0' && whole > 1) || (negative && digits[0] == '0'))
        return false;
    std::int64_t number = 0;
    for (std::size_t i = 0; i < whole; ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return false;
        number = number * 10 + (digits[i] - '0');
    }
    // Indexes are whole numbers of 32 bits.
    if (Decimals == 0 && number > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<double>(negative ? -number : number);
    return true;
}

template <int Decimals>
bool ParseExact(std::string_view text, double& value)
{
    if (text.empty())
        return false;
    if (ParseWhole<Decimals>(text, value))
        return true;
    if constexpr (Decimals == 0) {
        std::int32_t whole = 0;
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
    ObservationTextBuffer buffer;
    return Print<Decimals>(value, buffer) == text;
}

}  // namespace

namespace ObservationTextBits {

std::uint64_t KeepText(std::string_view text)
{
    const auto address = reinterpret_cast<std::uintptr_t>(new std::string(text));
    // Heap addresses are aligned and below 2^52 on the systems we build for.
    if ((address & ((std::uintptr_t{1} << AddressShift) - 1)) != 0 ||
        (static_cast<std::uint64_t>(address) >> AddressShift) > ~TagMask) {
        delete reinterpret_cast<std::string*>(address);
        throw std::bad_alloc();
    }
    return TextTag | (static_cast<std::uint64_t>(address) >> AddressShift);
}

}  // namespace ObservationTextBits

template <int Decimals>
void NumberText<Decimals>::SetNumber(double value)
{
    Reset();
    // A value that is not a number prints as nothing, so it is no text (and NaNs are the
    // tags, never a number held).
    if (!std::isfinite(value))
        return;
    bits_ = std::bit_cast<std::uint64_t>(value);
}

template <int Decimals>
void NumberText<Decimals>::Assign(std::string_view text)
{
    double value = 0.0;
    if (text.empty()) {
        Reset();
    } else if (ParseExact<Decimals>(text, value)) {
        SetNumber(value);
    } else if (IsText()) {
        Kept()->assign(text);
    } else {
        bits_ = ObservationTextBits::KeepText(text);
    }
}

template <int Decimals>
std::string_view NumberText<Decimals>::View(ObservationTextBuffer& buffer) const
{
    if (bits_ == ObservationTextBits::Empty)
        return {};
    if (IsText())
        return *Kept();
    return Print<Decimals>(std::bit_cast<double>(bits_), buffer);
}

template <int Decimals>
std::string NumberText<Decimals>::str() const
{
    ObservationTextBuffer buffer;
    return std::string(View(buffer));
}

template class NumberText<0>;
template class NumberText<2>;

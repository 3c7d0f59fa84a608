#pragma once
// The texts that name an observation's shot and receiver. Nearly every one is a number
// printed one fixed way (lines and points with two decimals, indexes whole), so the number
// is kept and the text made when asked: an import holds millions of observations. Any
// other text (a position observation's "E", a text another program stored) is kept as
// it stands, so a text read and written back never changes.
//
// Each text takes 8 bytes: the number itself, or a NaN whose payload says "no text" or
// points at a kept text. A number that is itself a NaN is kept as its printed text, so
// no number is taken for a tag.
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/utils/Stringutils.h"

// Room for any text a number prints to.
using ObservationTextBuffer = char[Utils::FixedDotBufferSize];

namespace ObservationTextBits {

inline constexpr std::uint64_t Empty = 0x7FF4'0000'0000'0000ULL;
inline constexpr std::uint64_t TextTag = 0x7FF5'0000'0000'0000ULL;
inline constexpr std::uint64_t TagMask = 0xFFFF'0000'0000'0000ULL;
// A kept text's address, shifted down by its alignment, fills the low 48 bits.
inline constexpr int AddressShift = 4;

std::uint64_t KeepText(std::string_view text);
inline std::string* KeptText(std::uint64_t bits)
{
    return reinterpret_cast<std::string*>(static_cast<std::uintptr_t>((bits & ~TagMask) << AddressShift));
}

}  // namespace ObservationTextBits

template <int Decimals>
class NumberText {
public:
    NumberText() noexcept = default;
    NumberText(const NumberText& other) : bits_(other.Copied()) {}
    NumberText(NumberText&& other) noexcept : bits_(other.bits_) { other.bits_ = ObservationTextBits::Empty; }
    NumberText& operator=(const NumberText& other)
    {
        if (this != &other) {
            const std::uint64_t bits = other.Copied();
            Reset();
            bits_ = bits;
        }
        return *this;
    }
    NumberText& operator=(NumberText&& other) noexcept
    {
        if (this != &other) {
            Reset();
            bits_ = other.bits_;
            other.bits_ = ObservationTextBits::Empty;
        }
        return *this;
    }
    ~NumberText() { Reset(); }

    NumberText& operator=(std::string_view text)
    {
        Assign(text);
        return *this;
    }
    // Keeps the number when the text is exactly its printed form, else the text.
    void Assign(std::string_view text);
    void SetNumber(double value);
    void clear() { Reset(); }

    bool empty() const { return bits_ == ObservationTextBits::Empty || (IsText() && Kept()->empty()); }
    bool IsNumber() const { return bits_ != ObservationTextBits::Empty && !IsText(); }
    // True, with the number, when a whole number is held: its text then reads back as it.
    bool WholeNumber(double& value) const
    {
        if (!IsNumber())
            return false;
        const double held = std::bit_cast<double>(bits_);
        if (!(held > -1e15 && held < 1e15) || held != static_cast<double>(static_cast<std::int64_t>(held)))
            return false;
        value = held;
        return true;
    }
    std::string str() const;
    // The printed form, written into buffer when it is a number.
    std::string_view View(ObservationTextBuffer& buffer) const;

    friend bool operator==(const NumberText& a, std::string_view b) { return a.str() == b; }

    // What it holds as 8 bytes, for a copy kept as bytes; false for a kept text, which is
    // copied as its text.
    bool Bits(std::uint64_t& bits) const
    {
        if (IsText())
            return false;
        bits = bits_;
        return true;
    }
    // The bits of Bits(); bits that would name a kept text leave it empty.
    void SetBits(std::uint64_t bits)
    {
        Reset();
        if ((bits & ObservationTextBits::TagMask) != ObservationTextBits::TextTag)
            bits_ = bits;
    }

private:
    bool IsText() const { return (bits_ & ObservationTextBits::TagMask) == ObservationTextBits::TextTag; }
    std::string* Kept() const { return ObservationTextBits::KeptText(bits_); }
    std::uint64_t Copied() const { return IsText() ? ObservationTextBits::KeepText(*Kept()) : bits_; }
    void Reset() noexcept
    {
        if (IsText())
            delete Kept();
        bits_ = ObservationTextBits::Empty;
    }

    std::uint64_t bits_ = ObservationTextBits::Empty;
};

using LinePointText = NumberText<2>;
using IndexText = NumberText<0>;

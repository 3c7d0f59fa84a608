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
    std::string str() const;
    // The printed form, written into buffer when it is a number.
    std::string_view View(ObservationTextBuffer& buffer) const;

    friend bool operator==(const NumberText& a, std::string_view b) { return a.str() == b; }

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

// An observation's name: made from its texts once built (see BuildObservationName), or a
// text it was given. 8 bytes: no name, made, or the address of the given text.
class ObservationNameText {
public:
    ObservationNameText() noexcept = default;
    ObservationNameText(const ObservationNameText& other) : state_(other.Copied()) {}
    ObservationNameText(ObservationNameText&& other) noexcept : state_(other.state_) { other.state_ = None; }
    ObservationNameText& operator=(const ObservationNameText& other)
    {
        if (this != &other) {
            const std::uintptr_t state = other.Copied();
            Reset();
            state_ = state;
        }
        return *this;
    }
    ObservationNameText& operator=(ObservationNameText&& other) noexcept
    {
        if (this != &other) {
            Reset();
            state_ = other.state_;
            other.state_ = None;
        }
        return *this;
    }
    ~ObservationNameText() { Reset(); }

    ObservationNameText& operator=(std::string_view text)
    {
        SetText(text);
        return *this;
    }
    void SetText(std::string_view text)
    {
        if (HasText() && !text.empty()) {
            Given()->assign(text);
            return;
        }
        Reset();
        if (!text.empty())
            state_ = reinterpret_cast<std::uintptr_t>(new std::string(text));
    }
    void SetBuilt()
    {
        Reset();
        state_ = Built;
    }
    bool IsBuilt() const { return state_ == Built; }
    // The given text; empty when built or unset.
    std::string_view Text() const { return HasText() ? std::string_view(*Given()) : std::string_view(); }

private:
    // A text's address is never 0 or 1.
    static constexpr std::uintptr_t None = 0;
    static constexpr std::uintptr_t Built = 1;

    bool HasText() const { return state_ > Built; }
    std::string* Given() const { return reinterpret_cast<std::string*>(state_); }
    std::uintptr_t Copied() const
    {
        return HasText() ? reinterpret_cast<std::uintptr_t>(new std::string(*Given())) : state_;
    }
    void Reset() noexcept
    {
        if (HasText())
            delete Given();
        state_ = None;
    }

    std::uintptr_t state_ = None;
};

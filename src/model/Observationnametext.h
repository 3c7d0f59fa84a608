#pragma once
// The name text of an observation.
#include <cstdint>
#include <string>
#include <string_view>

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

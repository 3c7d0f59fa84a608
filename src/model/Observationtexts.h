#pragma once
// The texts that name an observation's shot and receiver. Nearly every one is a number
// printed one fixed way (lines and points with two decimals, indexes whole), so the number
// is kept and the text made when asked: an import holds millions of observations. Any
// other text (a position observation's "E", a text another program stored) is kept as
// it stands, so a text read and written back never changes.
#include <cstdint>
#include <string>
#include <string_view>

template <int Decimals>
class NumberText {
public:
    NumberText() noexcept : value_(0.0) {}
    NumberText(const NumberText& other) : NumberText() { CopyFrom(other); }
    NumberText(NumberText&& other) noexcept : NumberText() { TakeFrom(other); }
    NumberText& operator=(const NumberText& other)
    {
        if (this != &other) {
            Reset();
            CopyFrom(other);
        }
        return *this;
    }
    NumberText& operator=(NumberText&& other) noexcept
    {
        if (this != &other) {
            Reset();
            TakeFrom(other);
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
    void SetNumber(double value)
    {
        Reset();
        value_ = value;
        kind_ = Kind::Number;
    }
    void clear() { Reset(); }

    bool empty() const { return kind_ == Kind::Empty || (kind_ == Kind::Text && text_->empty()); }
    bool IsNumber() const { return kind_ == Kind::Number; }
    std::string str() const;
    // The printed form, written into buffer when it is a number (at least 400 characters).
    std::string_view View(char* buffer) const;

    friend bool operator==(const NumberText& a, std::string_view b) { return a.str() == b; }

private:
    enum class Kind : std::uint8_t { Empty, Number, Text };

    void Reset() noexcept
    {
        if (kind_ == Kind::Text)
            delete text_;
        value_ = 0.0;
        kind_ = Kind::Empty;
    }
    void CopyFrom(const NumberText& other)
    {
        if (other.kind_ == Kind::Text)
            text_ = new std::string(*other.text_);
        else
            value_ = other.value_;
        kind_ = other.kind_;
    }
    void TakeFrom(NumberText& other) noexcept
    {
        if (other.kind_ == Kind::Text)
            text_ = other.text_;
        else
            value_ = other.value_;
        kind_ = other.kind_;
        other.value_ = 0.0;
        other.kind_ = Kind::Empty;
    }

    union {
        double value_;
        std::string* text_;
    };
    Kind kind_ = Kind::Empty;
};

using LinePointText = NumberText<2>;
using IndexText = NumberText<0>;

// An observation's name: made from its texts once built (see BuildObservationName), or a
// text it was given.
class ObservationNameText {
public:
    ObservationNameText() noexcept = default;
    ObservationNameText(const ObservationNameText& other)
        : text_(other.text_ ? new std::string(*other.text_) : nullptr), built_(other.built_)
    {
    }
    ObservationNameText(ObservationNameText&& other) noexcept : text_(other.text_), built_(other.built_)
    {
        other.text_ = nullptr;
        other.built_ = false;
    }
    ObservationNameText& operator=(const ObservationNameText& other)
    {
        if (this != &other) {
            SetText(other.text_ ? std::string_view(*other.text_) : std::string_view());
            built_ = other.built_;
        }
        return *this;
    }
    ObservationNameText& operator=(ObservationNameText&& other) noexcept
    {
        if (this != &other) {
            delete text_;
            text_ = other.text_;
            built_ = other.built_;
            other.text_ = nullptr;
            other.built_ = false;
        }
        return *this;
    }
    ~ObservationNameText() { delete text_; }

    ObservationNameText& operator=(std::string_view text)
    {
        SetText(text);
        return *this;
    }
    void SetText(std::string_view text)
    {
        built_ = false;
        if (text.empty()) {
            delete text_;
            text_ = nullptr;
        } else if (text_) {
            text_->assign(text);
        } else {
            text_ = new std::string(text);
        }
    }
    void SetBuilt()
    {
        SetText({});
        built_ = true;
    }
    bool IsBuilt() const { return built_; }
    // The given text; empty when built or unset.
    std::string_view Text() const { return text_ ? std::string_view(*text_) : std::string_view(); }

private:
    std::string* text_ = nullptr;
    bool built_ = false;
};

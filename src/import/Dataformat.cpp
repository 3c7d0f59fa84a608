#include "import/Dataformat.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

#include "framework/app/Messageservice.h"
#include "framework/utils/Blanks.h"
#include "framework/utils/Datetimeutils.h"
#include "framework/utils/Definitions.h"
#include "framework/utils/Stringutils.h"

namespace {

constexpr char FixedWidth = 0;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && Utils::IsWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && Utils::IsWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

enum class Scan { Empty, Bad, Number, OutOfRange };

// Smaller magnitudes than this are no measurement but corruption (subnormals among them).
constexpr double SmallestValue = 1e-30;

// Exact powers of ten as doubles: a decimal of at most 15 digits divided by one of them is
// the correctly rounded value, as the general conversion gives it.
constexpr double ExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool AllWhiteSpace(const char* at, const char* end)
{
    for (; at < end; ++at)
        if (!Utils::IsWhiteSpace(*at)) return false;
    return true;
}

// The longest decimal number at the start of the text after leading blanks ("." as the
// separator, optional sign and exponent); no hexadecimal, infinity or NaN.
Scan ScanReal(std::string_view text, double& value)
{
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end && Utils::IsBlank(*at)) ++at;
    const char* const begin = at;
    const bool negative = at < end && *at == '-';
    if (at < end && (*at == '+' || *at == '-')) ++at;
    // Digits of up to 15 are read whole on the way: most fields are such numbers.
    std::int64_t whole = 0;
    std::size_t digits = 0, decimals = 0;
    while (at < end && IsDigit(*at)) {
        whole = digits < 15 ? whole * 10 + (*at - '0') : whole;
        ++at, ++digits;
    }
    const bool point = at < end && *at == '.';
    if (point) {
        ++at;
        while (at < end && IsDigit(*at)) {
            whole = digits < 15 ? whole * 10 + (*at - '0') : whole;
            ++at, ++digits, ++decimals;
        }
    }
    if (digits == 0) return AllWhiteSpace(begin, end) ? Scan::Empty : Scan::Bad;
    bool exponent = false;
    if (at < end && (*at == 'e' || *at == 'E')) {
        const char* e = at + 1;
        if (e < end && (*e == '+' || *e == '-')) ++e;
        if (e < end && IsDigit(*e)) {
            while (e < end && IsDigit(*e)) ++e;
            at = e;
            exponent = true;
        }
    }
    // The whole field or nothing: "214.10427.5x" or "10<NUL>2" is no number.
    if (!AllWhiteSpace(at, end)) return Scan::Bad;
    // Up to 15 digits without an exponent are exact as read digit by digit.
    if (!exponent && digits <= 15) {
        const double magnitude = point ? static_cast<double>(whole) / ExactPowersOfTen[decimals]
                                       : static_cast<double>(whole);
        value = negative ? -magnitude : magnitude;
        return Scan::Number;
    }
    const char* from = begin;
    if (*from == '+') ++from;
    double result = 0.0;
    const auto [stop, error] = std::from_chars(from, at, result);
    if (error == std::errc::result_out_of_range) return Scan::OutOfRange;
    if (error != std::errc() || stop != at || !std::isfinite(result)) return Scan::Bad;
    if (result != 0.0 && std::fabs(result) < SmallestValue) return Scan::OutOfRange;
    value = result;
    return Scan::Number;
}

// The decimal digits at the start of the text after leading blanks, with an optional sign.
Scan ScanInteger(std::string_view text, int& value)
{
    std::size_t i = 0;
    while (i < text.size() && Utils::IsBlank(text[i])) ++i;
    if (Trim(text.substr(i)).empty()) return Scan::Empty;
    const bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') ++i;
    const std::size_t begin = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == begin || !Trim(text.substr(i)).empty()) return Scan::Bad;
    long long magnitude = 0;
    const auto [end, error] = std::from_chars(text.data() + begin, text.data() + i, magnitude);
    if (error != std::errc() || end != text.data() + i) return Scan::Bad;
    const long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue < std::numeric_limits<int>::min() || signedValue > std::numeric_limits<int>::max())
        return Scan::Bad;
    value = static_cast<int>(signedValue);
    return Scan::Number;
}

// The largest magnitude a field of the letter can plausibly hold: coordinates within
// 1e8 m, line and point numbers of at most ten digits, observations within 1e8 (ms, m or
// degrees). Beyond it a value is corruption and would spread through interpolation.
double PlausibleLimit(int letter)
{
    switch (letter) {
    case flSourceLine: case flSourcePoint: case flReceiverLine: case flReceiverPoint:
        return 1e10;
    default:
        return 1e8;
    }
}

constexpr int LastDayOfYear = 366;

// Hours, minutes and seconds of a clock text that ParseTimeOfDay took make a time of day
// by the clock rule of every file read ("99:99:99" and "24:00:00" do not).
bool ClockPartsInRange(std::string_view clock)
{
    const std::size_t minute = clock.size() == 6 ? 2 : 3;
    const std::size_t second = clock.size() == 6 ? 4 : 6;
    auto part = [&](std::size_t at) {
        int value = 0;
        for (std::size_t k = at; k < at + 2 && k < clock.size(); ++k)
            if (IsDigit(clock[k])) value = value * 10 + (clock[k] - '0');
        return value;
    };
    return Utils::IsClockTime(part(0), part(minute), part(second));
}

// Hours, minutes and seconds written whole (Utils::ClockPartsWhole): "hhmmss" or
// "hh:mm:ss" (a fraction of the second after it allowed). A blank inside ("0148 0") or a
// part cut short ("09:21:3") leaves a digit unknown.
bool IsWholeClock(std::string_view clock)
{
    if (clock.size() == 6) return Utils::ClockPartsWhole(clock.substr(0, 2), clock.substr(2, 2), clock.substr(4, 2));
    if (clock.size() < 8 || clock[2] != ':' || clock[5] != ':' ||
        !Utils::ClockPartsWhole(clock.substr(0, 2), clock.substr(3, 2), clock.substr(6, 2)))
        return false;
    if (clock.size() == 8) return true;
    if (clock[8] != '.') return false;
    for (std::size_t k = 9; k < clock.size(); ++k)
        if (!IsDigit(clock[k])) return false;
    return true;
}

// Key letters identify the source or the receiver; value letters carry the observations.
bool IsKeyOrValueLetter(int letter)
{
    switch (letter) {
    case flDay: case flTime: case flGpsTime: case flSourceLine: case flSourcePoint:
    case flReceiverLine: case flReceiverPoint: case flReceiverIndex: case flSourceEasting:
    case flSourceNorthing: case flReceiverEasting: case flReceiverNorthing: case flValue:
    case flHorizontalRange: case flSlopeRange: case flBearing: case flUsblX: case flUsblY:
    case flUsblZ:
        return true;
    default:
        return false;
    }
}

// An empty key or value field is no number: only the receiver index has a meaning for a
// blank, index 1, as an SPS index column has. Other fields left blank keep their defaults.
bool EmptyIsAFault(int letter) { return IsKeyOrValueLetter(letter) && letter != flReceiverIndex; }

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A field's text for a message: shortened when long, and always valid UTF-8.
std::string QuotedField(std::string_view text)
{
    constexpr std::size_t Shown = 40;
    if (text.size() <= Shown) return Quoted(Utils::ToUtf8Text(text));
    return Quoted(Utils::ToUtf8Text(text.substr(0, Shown)) + "...");
}

// The fields a delimited record is cut into, held without an allocation for formats of up
// to Inline fields: the readers cut millions of records.
class FieldViews {
public:
    FieldViews() = default;
    FieldViews(const FieldViews&) = delete;
    FieldViews& operator=(const FieldViews&) = delete;

    void push_back(std::string_view field)
    {
        if (size_ < Inline) {
            inline_[size_] = {field.data(), field.size()};
        } else {
            if (size_ == Inline)
                for (const Piece& piece : inline_) spill_.emplace_back(piece.data, piece.size);
            spill_.push_back(field);
        }
        ++size_;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view operator[](std::size_t i) const
    {
        return size_ <= Inline ? std::string_view(inline_[i].data, inline_[i].size) : spill_[i];
    }
    std::string_view back() const { return (*this)[size_ - 1]; }

private:
    static constexpr std::size_t Inline = 24;
    struct Piece {
        const char* data;
        std::size_t size;
    };
    Piece inline_[Inline];  // the first size_ are set
    std::vector<std::string_view> spill_;
    std::size_t size_ = 0;
};

// Hours, minutes and seconds of a clock of digits alone, "hh:mm:ss" or "hhmmss": the form
// nearly every record gives, read without the general clock rule (which takes it as it is).
bool DigitClock(std::string_view clock, int& hours, int& minutes, int& seconds)
{
    char d[6];
    if (clock.size() == 8 && clock[2] == ':' && clock[5] == ':') {
        d[0] = clock[0], d[1] = clock[1], d[2] = clock[3], d[3] = clock[4], d[4] = clock[6], d[5] = clock[7];
    } else if (clock.size() == 6) {
        for (std::size_t k = 0; k < 6; ++k) d[k] = clock[k];
    } else {
        return false;
    }
    for (const char c : d)
        if (!IsDigit(c)) return false;
    hours = (d[0] - '0') * 10 + (d[1] - '0');
    minutes = (d[2] - '0') * 10 + (d[3] - '0');
    seconds = (d[4] - '0') * 10 + (d[5] - '0');
    return true;
}

// Cuts one record into the fields of its layout and converts them, remembering the first
// thing that makes the record unusable.
class RecordFields {
public:
    RecordFields(const fb_field_layout_struct& layout, std::string_view record)
        : layout_(layout), delimited_(layout.Delimited())
    {
        if (!delimited_) {
            while (!record.empty() && (record.back() == '\n' || record.back() == '\r')) record.remove_suffix(1);
            record_ = record;
            return;
        }
        record_ = Trim(record);
        Split();
    }

    bool Failed() const { return !problem_.empty(); }
    const std::string& Problem() const { return problem_; }

    // Whether the record holds every column of the letter's field (fixed width), or has
    // begun it (delimited, whose field ends where the record does): an empty field at the
    // record's end, after its last delimiter, is not begun. A field that is neither key
    // nor value may be left off, but not cut (fixed width: ended inside).
    bool Reaches(int letter) const
    {
        if (!layout_.Has(letter)) return true;
        if (delimited_) {
            if (!IsKeyOrValueLetter(letter)) return true;
            const auto number = static_cast<std::size_t>(layout_.field[letter]);
            return number + 1 < fields_.size() || (number < fields_.size() && !Trim(fields_[number]).empty());
        }
        if (!IsKeyOrValueLetter(letter) && !Begun(letter)) return true;
        return !EndsInside(letter) && Begun(letter);
    }

    // Whether none of the key and value fields the format reads holds a digit, as far as
    // the record gives them: a line of text, not a record (HoldsNoDigit).
    bool IsText() const
    {
        std::vector<std::string_view> texts;
        for (int letter = 0; letter < FormatLetterCount; ++letter)
            if (IsKeyOrValueLetter(letter) && layout_.Has(letter)) texts.push_back(RawText(letter));
        return !texts.empty() && HoldsNoDigit(texts);
    }

    // Delimited: the record's last field, when the format reads it (a field beyond the
    // format's is not read); its number and text.
    bool LastField(std::size_t& number, std::string_view& text) const
    {
        if (!delimited_ || fields_.empty() || !lastIsRecordEnd_) return false;
        number = fields_.size() - 1;
        text = fields_.back();
        return true;
    }

    // The shape of the fields a cut last line can end in, for the cut rule's view of the
    // records before it: from the last key or value field on (a line that ends before it
    // stops before its fields anyway).
    void NoteShapes(FieldShapes& shapes) const
    {
        int from = 0;
        for (int letter = 0; letter < FormatLetterCount; ++letter)
            if (IsKeyOrValueLetter(letter)) from = std::max(from, layout_.field[letter]);
        for (auto i = static_cast<std::size_t>(from); i < fields_.size(); ++i) shapes.Note(i, fields_[i]);
    }

    // Real value of a present letter; empty fields give fallback where a blank has a
    // meaning (EmptyIsAFault). False when absent or unusable.
    bool Real(int letter, double& value, double fallback = 0.0)
    {
        std::string_view text;
        if (!Text(letter, text)) return false;
        double read = 0.0;
        switch (ScanReal(text, read)) {
        case Scan::Empty:
            if (EmptyIsAFault(letter)) return FailEmpty(letter);
            value = fallback;
            return true;
        case Scan::Number:
            if (std::fabs(read) > PlausibleLimit(letter)) break;
            value = read;
            return true;
        case Scan::OutOfRange: break;
        case Scan::Bad: return Fail(letter, text, "not a number");
        }
        return Fail(letter, text, "outside the plausible range");
    }

    // Integer value: the leading digits in the fixed-width layout, the real value cut
    // toward zero in the delimited one.
    bool Integer(int letter, int& value, int fallback = 0)
    {
        std::string_view text;
        if (!Text(letter, text)) return false;
        int read = 0;
        Scan scan = Scan::Bad;
        if (layout_.Delimited()) {
            double real = 0.0;
            scan = ScanReal(text, real);
            if (scan == Scan::OutOfRange) scan = Scan::Bad;
            if (scan == Scan::Number) {
                if (std::trunc(real) < std::numeric_limits<int>::min() || std::trunc(real) > std::numeric_limits<int>::max())
                    scan = Scan::Bad;
                else
                    read = static_cast<int>(std::trunc(real));
            }
        } else {
            scan = ScanInteger(text, read);
        }
        switch (scan) {
        case Scan::Empty:
            if (EmptyIsAFault(letter)) return FailEmpty(letter);
            value = fallback;
            return true;
        case Scan::Number:
            if (letter == flDay && (read < 0 || read > LastDayOfYear)) return Fail(letter, text, "not a day of the year");
            value = read;
            return true;
        case Scan::OutOfRange:
        case Scan::Bad: break;
        }
        return Fail(letter, text, "not a whole number");
    }

    // Seconds of day from a clock text written whole.
    bool TimeOfDay(int letter, double& value)
    {
        std::string_view text;
        if (!Text(letter, text)) return false;
        const std::string_view clock = Trim(text);
        if (clock.empty()) return FailEmpty(letter);
        int hours = 0, minutes = 0, secondsOfMinute = 0;
        if (DigitClock(clock, hours, minutes, secondsOfMinute)) {
            if (!Utils::IsClockTime(hours, minutes, secondsOfMinute))
                return Fail(letter, text, "not a time of day (hh:mm:ss or hhmmss)");
            value = hours * 3600 + minutes * 60 + secondsOfMinute;
            return true;
        }
        int seconds = -1;
        try {
            seconds = IsWholeClock(clock) ? Utils::ParseTimeOfDay(clock) : -1;
        } catch (const std::exception&) {
            seconds = -1;
        }
        if (seconds < 0 || !ClockPartsInRange(clock))
            return Fail(letter, text, "not a time of day (hh:mm:ss or hhmmss)");
        value = seconds;
        return true;
    }

    bool GpsTime(int letter, int& day, double& time)
    {
        std::string_view text;
        if (!Text(letter, text)) return false;
        if (Trim(text).empty()) return FailEmpty(letter);
        if (GpsTimeToDayTime(text, day, time)) return true;
        return Fail(letter, text, "not a GPS time");
    }

    // The first character of the type field; a blank or empty field gives "T".
    bool Type(char& type)
    {
        std::string_view text;
        if (!Text(flType, text)) return false;
        type = (text.empty() || Utils::IsWhiteSpace(text.front())) ? 'T' : text.front();
        return true;
    }

private:
    void Split()
    {
        const std::string_view delimiter = layout_.delimiter;
        const bool merge = layout_.format && layout_.format->Ignoreconsecdelim;
        const auto count = static_cast<std::size_t>(std::max(layout_.format_length, 0));
        if (delimiter.size() == 1 && !merge) {
            // The common case, byte by byte: fields are short.
            const char mark = delimiter.front();
            const char* at = record_.data();
            const char* const end = at + record_.size();
            while (fields_.size() < count) {
                const char* const first = at;
                while (at < end && *at != mark) ++at;
                fields_.push_back(std::string_view(first, static_cast<std::size_t>(at - first)));
                if (at == end) {
                    lastIsRecordEnd_ = true;
                    break;
                }
                ++at;
            }
            return;
        }
        std::size_t cursor = 0;
        while (fields_.size() < count) {
            const std::size_t next = delimiter.empty()       ? std::string_view::npos
                                     : delimiter.size() == 1 ? record_.find(delimiter.front(), cursor)
                                                             : record_.find(delimiter, cursor);
            fields_.push_back(record_.substr(cursor, next == std::string_view::npos ? std::string_view::npos : next - cursor));
            if (next == std::string_view::npos) {
                lastIsRecordEnd_ = true;
                break;
            }
            cursor = next + delimiter.size();
            if (merge)
                while (cursor < record_.size() && record_.compare(cursor, delimiter.size(), delimiter) == 0)
                    cursor += delimiter.size();
        }
    }

    // The letter's text as far as the record gives it; empty where it gives none.
    std::string_view RawText(int letter) const
    {
        if (delimited_) {
            const auto number = static_cast<std::size_t>(layout_.field[letter]);
            return number < fields_.size() ? fields_[number] : std::string_view();
        }
        if (!Begun(letter)) return {};
        return record_.substr(static_cast<std::size_t>(layout_.start[letter] - 1),
                              static_cast<std::size_t>(std::max(layout_.width[letter], 1)));
    }

    // Fixed width: whether the record reaches the letter's first column.
    bool Begun(int letter) const { return static_cast<std::size_t>(layout_.start[letter] - 1) < record_.size(); }

    // Fixed width: whether the record ends inside the letter's field, after its first
    // column and before its last (the type takes its first character alone).
    bool EndsInside(int letter) const
    {
        if (letter == flType || !Begun(letter)) return false;
        const auto last = static_cast<std::size_t>(layout_.start[letter] - 1 + std::max(layout_.width[letter], 1));
        return last > record_.size();
    }

    // The letter's text. False when the letter is not in the format, the record ends
    // inside its field (fixed width), or the record does not reach a key or value field (a
    // record cut short); other fields it does not reach are empty.
    bool Text(int letter, std::string_view& text)
    {
        if (Failed() || !layout_.Has(letter)) return false;
        if (delimited_) {
            const auto number = static_cast<std::size_t>(layout_.field[letter]);
            if (number < fields_.size()) {
                text = fields_[number];
                return true;
            }
        } else if (EndsInside(letter)) {
            return FailEndsInside(letter);
        } else if (Begun(letter)) {
            text = record_.substr(static_cast<std::size_t>(layout_.start[letter] - 1),
                                  static_cast<std::size_t>(std::max(layout_.width[letter], 0)));
            return true;
        }
        text = {};
        if (!IsKeyOrValueLetter(letter)) return true;
        return FailEndsBefore(letter);
    }

    // The messages are made apart from the reading, which stays small: nearly every field is good.
    [[gnu::noinline, gnu::cold]] bool FailEndsInside(int letter)
    {
        problem_ = "the record ends inside field " + Quoted(FormatLetters.substr(letter, 1)) + " (" +
                   Location(letter) + ")";
        return false;
    }

    [[gnu::noinline, gnu::cold]] bool FailEndsBefore(int letter)
    {
        problem_ = "the record ends before field " + Quoted(FormatLetters.substr(letter, 1)) + " (" + Location(letter) + ")";
        return false;
    }

    [[gnu::noinline, gnu::cold]] bool FailEmpty(int letter)
    {
        problem_ = "field " + Quoted(FormatLetters.substr(letter, 1)) + " (" + Location(letter) +
                   ") is empty, which is no number";
        return false;
    }

    [[gnu::noinline, gnu::cold]] bool Fail(int letter, std::string_view text, const char* what)
    {
        problem_ = "field " + Quoted(FormatLetters.substr(letter, 1)) + " (" + Location(letter) + ") holds " +
                   QuotedField(Trim(text)) + ", " + what;
        return false;
    }

    std::string Location(int letter) const
    {
        if (delimited_) return "field " + std::to_string(layout_.field[letter] + 1);
        const int first = layout_.start[letter];
        const int last = first + std::max(layout_.width[letter], 1) - 1;
        return first == last ? "column " + std::to_string(first)
                             : "columns " + std::to_string(first) + "-" + std::to_string(last);
    }

    const fb_field_layout_struct& layout_;
    const bool delimited_;
    std::string_view record_;
    FieldViews fields_;
    bool lastIsRecordEnd_ = false;  // the last field split off runs to the record's end
    std::string problem_;
};

void ShowIncomplete(fb_field_layout_struct& layout, std::string_view text)
{
    layout.problem = "Data file format specification is incomplete\nFormat:" + std::string(text);
    App::ShowErrorMessage(layout.problem, App::MB_OK);
}

std::string_view FormatTextOf(const fbformat_struct& format)
{
    return std::string_view(format.Format);
}

}  // namespace

int FormatLetterIndex(char c)
{
    const auto position = FormatLetters.find(c);
    return position == std::string_view::npos ? -1 : static_cast<int>(position);
}

bool fb_field_layout_struct::Delimited() const { return format && format->Fieldtype != FixedWidth; }

bool fb_field_layout_struct::Has(int letter) const
{
    if (letter < 0 || letter >= FormatLetterCount) return false;
    return Delimited() ? field[letter] >= 0 : start[letter] >= 1;
}

void ResetFormatFields(fb_field_layout_struct& layout, fbformat_struct& format, fb_files_parms_struct& parms)
{
    layout.format = &format;
    layout.parms = &parms;
    layout.start.fill(-1);
    layout.width.fill(-1);
    layout.field.fill(-1);
    layout.kind_count = 0;
    layout.format_length = 0;
    layout.delimiter.clear();
    layout.delimiter_length = 0;
    layout.complete = false;
    layout.problem.clear();
    layout.source_positions = false;
    layout.receiver_positions = false;
    layout.shapes = nullptr;
    parms.has_pinger_positions = false;
    parms.has_receiver_positions = false;
    format.Has_Aux1 = false;
    format.Has_Aux2 = false;
}

bool ParseFormatSpec(fb_field_layout_struct& layout, bool& timeFlag)
{
    if (!layout.format || !layout.parms) return false;  // ResetFormatFields was not run
    fbformat_struct& format = *layout.format;
    const std::string_view text = FormatTextOf(format);
    layout.format_length = static_cast<int>(text.size());
    layout.complete = false;
    layout.problem.clear();
    const bool delimited = layout.Delimited();

    if (delimited) {
        std::string delimiter(std::string_view(format.Delimiter));
        if (delimiter.empty()) {
            layout.problem = "No delimiter specified";
            App::ShowErrorMessage(layout.problem, App::MB_OK);
            return false;
        }
        for (std::size_t at = delimiter.find("^t"); at != std::string::npos; at = delimiter.find("^t", at + 1))
            delimiter.replace(at, 2, "\t");
        layout.delimiter = delimiter;
        layout.delimiter_length = static_cast<int>(delimiter.size());
    }

    for (std::size_t i = 0; i < text.size(); ++i) {
        const int letter = FormatLetterIndex(text[i]);
        if (letter < 0) continue;
        const int position = static_cast<int>(i);
        if (delimited) {
            layout.field[letter] = position;  // the last occurrence counts
            if (FormatKindLetters.find(text[i]) != std::string_view::npos) ++layout.kind_count;
        } else {
            if (layout.start[letter] < 0) layout.start[letter] = position + 1;
            layout.width[letter] = position - layout.start[letter] + 2;  // first to last occurrence
        }
    }

    auto has = [&](int letter) { return layout.Has(letter); };
    // Auxiliary values are read in both layouts.
    format.Has_Aux1 = has(flAux1);
    format.Has_Aux2 = has(flAux2);
    if (!delimited) {
        for (char kind : FormatKindLetters)
            if (has(FormatLetterIndex(kind))) ++layout.kind_count;
        timeFlag = has(flDay) || has(flTime) || has(flGpsTime);
    } else if (has(flDay) || has(flTime)) {
        timeFlag = true;  // otherwise the caller's value stands
    }

    // Coordinates come in pairs; half a pair would give positions with one axis at zero.
    const bool sourcePair = has(flSourceEasting) && has(flSourceNorthing);
    const bool receiverPair = has(flReceiverEasting) && has(flReceiverNorthing);
    layout.source_positions = sourcePair;
    layout.receiver_positions = receiverPair;
    layout.parms->has_pinger_positions = sourcePair;
    layout.parms->has_receiver_positions = receiverPair;
    const bool halfPair = has(flSourceEasting) != has(flSourceNorthing) ||
                          has(flReceiverEasting) != has(flReceiverNorthing);

    const bool sourceIdentified =
        has(flTime) || (!delimited && has(flGpsTime)) || has(flSourcePoint) || sourcePair;
    const bool hasValue = has(flValue) || has(flUsblX) || has(flUsblY) || has(flHorizontalRange) ||
                          has(flSlopeRange) || has(flBearing);
    layout.complete = sourceIdentified && has(flReceiverPoint) && hasValue && !halfPair;
    if (!layout.complete) ShowIncomplete(layout, text);
    return layout.complete;
}

bool GpsTimeToDayTime(std::string_view text, int& day, double& time)
{
    double seconds = 0.0;  // an empty text counts as 0, as any empty number field does
    const Scan scan = ScanReal(text, seconds);
    if (scan == Scan::Bad || scan == Scan::OutOfRange || seconds < 0.0) return false;
    while (seconds > 10000000000.0) seconds /= 10.0;
    int year = 0, dayOfYear = 0, hour = 0, minute = 0;
    double second = 0.0;
    Utils::GpsSecondsToDateParts(seconds, year, dayOfYear, hour, minute, second);
    day = dayOfYear;
    time = hour * 3600.0 + minute * 60.0 + second;
    return true;
}

namespace {

// The receiver key fields of a record; a field it lacks keeps the value before.
void ReadReceiverKey(RecordFields& fields, const fbformat_struct& format, record_receiver_key_struct& key)
{
    if (format.Use_Rline_Num)
        key.linenum = format.Rline_Num;
    else
        fields.Real(flReceiverLine, key.linenum);
    fields.Real(flReceiverPoint, key.num);
    key.sps_index = 1;
    fields.Integer(flReceiverIndex, key.sps_index, 1);
}

// A receiver's position as the records give it: the first and the current position alike.
struct ReceiverPosition {
    double E0, E, N0, N;
};

// One observation kind of a record: its field and type, and the value the record gives.
struct KindField {
    int letter;
    char type;
    double value = 0.0;
    bool present = false;
};

// The shot's fields: its day and time, in either form, and its line and point.
void ReadShotFields(RecordFields& fields, source_struct& source, FB_struct& base)
{
    int day = 0;
    double time = 0.0;
    if (fields.Integer(flDay, day)) source.day = base.day = day;
    if (fields.TimeOfDay(flTime, time)) source.time = base.time = time;
    if (fields.GpsTime(flGpsTime, day, time)) {
        source.day = base.day = day;
        source.time = base.time = time;
    }

    fields.Real(flSourceLine, source.linenum);
    fields.Real(flSourcePoint, source.num);
}

// The receiver's key and, when the format has them, its position.
void ReadReceiverFields(RecordFields& fields, const fb_field_layout_struct& layout, const fbformat_struct& format,
                        record_receiver_key_struct& receiver, ReceiverPosition& position)
{
    ReadReceiverKey(fields, format, receiver);
    if (layout.receiver_positions) {
        double easting = 0.0, northing = 0.0;
        if (fields.Real(flReceiverEasting, easting)) position.E0 = position.E = easting;
        if (fields.Real(flReceiverNorthing, northing)) position.N0 = position.N = northing;
    }
}

// The base observation's own fields: value, type, gyro, depth, delay, auxiliary values and
// the source position.
void ReadBaseObservationFields(RecordFields& fields, const fb_field_layout_struct& layout, FB_struct& base)
{
    fields.Real(flValue, base.observed);
    base.type = 'T';
    fields.Type(base.type);
    double degrees = 0.0;
    if (fields.Real(flGyro, degrees)) base.gyro = degrees * DegToRad;
    base.depth = NullDoubleValue;
    fields.Real(flDepth, base.depth, NullDoubleValue);
    fields.Real(flDelay, base.tat);
    fields.Real(flAux1, base.aux1);
    fields.Real(flAux2, base.aux2);
    if (layout.source_positions) {
        fields.Real(flSourceEasting, base.E);
        fields.Real(flSourceNorthing, base.N);
        base.has_position = true;
    }
}

// One observation per kind the record gives: the base with the kind's type and value.
void AddKindObservations(const FB_struct& base, const KindField (&kinds)[6], std::vector<FB_struct>& observations)
{
    FB_struct current = base;  // base is not used below: the pushes may move it
    for (const KindField& kind : kinds) {
        if (kind.type == 'L') {
            // Ranges from L on carry the USBL depth, not the record's depth.
            current.depth = NullDoubleValue;
            if (kind.present && kinds[5].present) current.depth = kinds[5].value;
        }
        if (!kind.present) continue;
        current.type = kind.type;
        current.observed = kind.type == 'B' ? kind.value * DegToRad : kind.value;
        observations.push_back(current);
    }
}

// The record's keys become the reader's, for the records after it that lack them.
void TakeRecordKeys(const fbformat_struct& format, record_receiver_key_struct& receiver,
                    const ReceiverPosition& position, const source_struct& source, receiver_struct& receiverKey,
                    source_struct& sourceKey)
{
    if (format.Use_Rline_Num) receiver.linenum = format.Rline_Num;
    receiverKey.linenum = receiver.linenum;
    receiverKey.num = receiver.num;
    receiverKey.sps_index = receiver.sps_index;
    receiverKey.compute.E0 = position.E0;
    receiverKey.compute.E = position.E;
    receiverKey.compute.N0 = position.N0;
    receiverKey.compute.N = position.N;
    receiverKey.offset = NullDoubleValue;
    sourceKey = source;
}

}  // namespace

bool RecordIsText(const fb_field_layout_struct& layout, std::string_view record)
{
    if (layout.Delimited() && layout.delimiter.empty()) return false;
    return RecordFields(layout, record).IsText();
}

bool RecordEndsBeforeItsFields(const fb_field_layout_struct& layout, std::string_view record)
{
    if (!layout.format) return false;
    const RecordFields fields(layout, record);
    for (int letter = 0; letter < FormatLetterCount; ++letter)
        if (!fields.Reaches(letter)) return true;
    return false;
}

bool LastFieldShorterThanBefore(const fb_field_layout_struct& layout, std::string_view record)
{
    if (!layout.format || !layout.shapes) return false;
    const RecordFields fields(layout, record);
    std::size_t number = 0;
    std::string_view text;
    return fields.LastField(number, text) && layout.shapes->ShorterThanBefore(number, text);
}

bool ExtractReceiverKey(const fb_field_layout_struct& layout, std::string_view record,
                        record_receiver_key_struct& key)
{
    if (!layout.format) return false;
    RecordFields fields(layout, record);
    record_receiver_key_struct read = key;
    ReadReceiverKey(fields, *layout.format, read);
    if (fields.Failed()) return false;
    key = read;
    return true;
}

bool ExtractFormatFields(const fb_field_layout_struct& layout, std::string_view record, source_struct& sourceKey,
                         receiver_struct& receiverKey, std::vector<FB_struct>& observations, std::string* problem)
{
    if (problem) problem->clear();
    auto refuse = [&](const std::string& what) {
        if (problem) *problem = what;
        return false;
    };
    if (!layout.format) return refuse("no data format");
    const fbformat_struct& format = *layout.format;
    if (layout.Delimited()) {
        if (layout.format_length < 3) return refuse("the data format has fewer than 3 fields");
        if (layout.delimiter.empty()) return refuse("no delimiter specified");
    }

    // Work on copies so that a record that cannot be used leaves the keys as they were;
    // of the receiver only the fields a record sets, as the whole record is large.
    RecordFields fields(layout, record);
    source_struct source = sourceKey;
    record_receiver_key_struct receiver{receiverKey.linenum, receiverKey.num, receiverKey.sps_index};
    ReceiverPosition position{receiverKey.compute.E0, receiverKey.compute.E, receiverKey.compute.N0,
                              receiverKey.compute.N};
    // The base observation is built where it is kept: the readers hold millions.
    observations.emplace_back();
    FB_struct& base = observations.back();

    ReadShotFields(fields, source, base);
    ReadReceiverFields(fields, layout, format, receiver, position);
    ReadBaseObservationFields(fields, layout, base);

    KindField kinds[] = {{flHorizontalRange, 'H'}, {flSlopeRange, 'L'}, {flBearing, 'B'},
                         {flUsblX, 'X'},           {flUsblY, 'Y'},      {flUsblZ, 'Z'}};
    for (KindField& kind : kinds) kind.present = fields.Real(kind.letter, kind.value);
    if (fields.Failed()) {
        observations.pop_back();
        return refuse(fields.Problem());
    }

    if (layout.kind_count > 0)
        AddKindObservations(base, kinds, observations);
    if (layout.shapes) fields.NoteShapes(*layout.shapes);

    TakeRecordKeys(format, receiver, position, source, receiverKey, sourceKey);
    return true;
}

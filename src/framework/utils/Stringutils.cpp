/*
 * Locale-independent text helpers. Number parsing first checks a strict grammar and only then
 * hands the text to std::from_chars; fixed-point formatting takes an integer shortcut before
 * falling back to std::to_chars. The encoding functions share one UTF-8 decoder, one encoder and a
 * 32-entry table for bytes 0x80..0x9F, so Windows-1252, UTF-8 and UTF-16 conversions all pass
 * through code points. ToUtf8Text is the entry point for bytes of unknown encoding, and
 * CopySubstring, Utf8ToUtf16 and the Windows-1252 writers build on it. The remaining functions
 * trim, split, compare, join, format and write lines.
 */
#include "framework/utils/Stringutils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "framework/utils/Blanks.h"
#include "framework/utils/Pathutils.h"

namespace Utils {
namespace {

// The unsigned cast keeps bytes from 0x80 up, such as UTF-8 lead and continuation bytes, from ever
// being trimmed.
bool IsTrimmable(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Windows-1252 0x80..0x9F; 0 marks the five undefined bytes (kept as C1 controls).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Picks one to four bytes by the range of cp; for example U+00E9 is below 0x800 and becomes C3 A9.
// The caller must pass a code point no higher than U+10FFFF, because nothing here checks it.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at i; false for a malformed one (overlong, surrogate, > U+10FFFF).
bool DecodeUtf8(std::string_view s, std::size_t& i, char32_t& cp)
{
    // The caller must ensure that i < s.size(). On failure i is left unchanged, so each caller
    // decides how far to skip.
    const auto b0 = static_cast<unsigned char>(s[i]);
    int len;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        ++i;
        return true;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return false;
    }
    // A lead byte whose sequence would run past the end of s counts as malformed.
    if (i + len > s.size())
        return false;
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    // The min check rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    i += len;
    return true;
}

// True when [first, last) is exactly a real number in the accepted grammar.
bool IsRealNumber(std::string_view s)
{
    // Digits before and after the point are counted together, so "1." and ".5" pass while "." and
    // "1e" fail.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && IsDigit(s[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    return i == s.size();
}

std::string_view StripBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

}  // namespace

double StrToFloatDot(std::string_view text, double defaultValue)
{
    std::string_view s = StripBlanks(text);
    if (!IsRealNumber(s))
        return defaultValue;
    // std::from_chars does not accept a leading '+', so the sign is dropped only after the grammar
    // check.
    if (s.front() == '+')
        s.remove_prefix(1);
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Out-of-range text such as "1e400" makes from_chars report an error, and the default is
    // returned.
    if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(value))
        return defaultValue;
    return value;
}

double StrToFloatDotTrimmed(std::string_view text, double defaultValue)
{
    // TrimText strips every byte up to the blank before StripBlanks runs.
    return StrToFloatDot(TrimText(text), defaultValue);
}

double StrToFloatDotOrZero(std::string_view text) { return StrToFloatDotTrimmed(text, 0.0); }

std::int32_t StrToIntDefault(std::string_view text, std::int32_t defaultValue)
{
    // No trimming here: " 5" holds a non-digit and gives the default.
    std::string_view s = text;
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        return defaultValue;
    std::int64_t value = 0;
    for (char c : s) {
        if (!IsDigit(c))
            return defaultValue;
        value = value * 10 + (c - '0');
        // The bound max + 1 lets "-2147483648" through the loop. It also stops a long run of
        // digits before the int64 value can overflow.
        if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1)
            return defaultValue;
    }
    if (negative)
        value = -value;
    // "2147483648" passes the loop, but the final range check rejects it because it is not
    // negated.
    if (value > std::numeric_limits<std::int32_t>::max() ||
        value < std::numeric_limits<std::int32_t>::min())
        return defaultValue;
    return static_cast<std::int32_t>(value);
}

std::int32_t StrToIntTrimmed(std::string_view text, std::int32_t defaultValue)
{
    return StrToIntDefault(TrimText(text), defaultValue);
}

std::size_t FormatFixedDotTo(char (&buffer)[FixedDotBufferSize], double value, int decimals)
{
    // Returning 0 writes nothing, so callers get an empty field.
    if (!std::isfinite(value))
        return 0;
    if (decimals < 0)
        decimals = 0;
    // Whole numbers (most line and point numbers) without the general fixed-point
    // conversion, which is slow; -0 keeps its sign through the general path.
    if (decimals <= 16 && std::fabs(value) < 1e15) {
        // A value such as 42.0 with 2 decimals goes through the integer shortcut and becomes
        // "42.00". Below 1e15 the digits and sign fit in 20 characters, and the point plus at most
        // 16 zeros still fit in the buffer.
        const auto whole = static_cast<std::int64_t>(value);
        if (static_cast<double>(whole) == value && !(value == 0.0 && std::signbit(value))) {
            char* end = std::to_chars(buffer, buffer + 20, whole).ptr;
            if (decimals > 0) {
                *end++ = '.';
                for (int k = 0; k < decimals; ++k) *end++ = '0';
            }
            return static_cast<std::size_t>(end - buffer);
        }
    }
    // Text that does not fit, such as 1e300 with 100 decimals (about 402 characters), falls back
    // to the general form, which is cut to the buffer size.
    const auto [ptr, ec] = std::to_chars(buffer, buffer + FixedDotBufferSize, value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return FormatGeneralDot(value).copy(buffer, FixedDotBufferSize);
    return static_cast<std::size_t>(ptr - buffer);
}

std::string FormatFixedDot(double value, int decimals)
{
    char buffer[FixedDotBufferSize];
    // Gives an empty string for a value that is not finite.
    return std::string(buffer, FormatFixedDotTo(buffer, value, decimals));
}

std::string FormatFixedDotNoNegativeZero(double value, int decimals)
{
    std::string text = FormatFixedDot(value, decimals);
    // Only zeros and points after the sign means the value rounded to zero: "-0.00" becomes
    // "0.00", while "-0.01" keeps its sign.
    if (!text.empty() && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::string FormatFixedDotField(double value, int width, int decimals)
{
    std::string text = FormatFixedDot(value, decimals);
    // Longer text is never cut to width.
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

std::string FormatDoubleDot(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    char buffer[64];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // If the conversion fails, the answer is the empty string.
    return std::string(buffer, ec == std::errc() ? ptr : buffer);
}

std::string FormatGeneralDot(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    char buffer[64];
    const auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, ec == std::errc() ? ptr : buffer);
}

// Each step returns a new string, so the left trim works on a copy.
std::string TrimText(std::string_view text) { return TrimLeftText(TrimRightText(text)); }

std::string TrimLeftText(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsTrimmable(text[i]))
        ++i;
    return std::string(text.substr(i));
}

std::string TrimRightText(std::string_view text)
{
    std::size_t n = text.size();
    while (n > 0 && IsTrimmable(text[n - 1]))
        --n;
    return std::string(text.substr(0, n));
}

std::string UpperCaseAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string LowerCaseAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool SameTextAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// Empty stretches are kept: "a,,b" gives "a", "", "b", and an empty text gives a single empty
// entry.
std::vector<std::string> SplitText(std::string_view text, char separator, bool trim)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t pos = text.find(separator, start);
        const std::string_view stretch =
            text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start);
        parts.push_back(trim ? TrimText(stretch) : std::string(stretch));
        if (pos == std::string_view::npos)
            break;
        start = pos + 1;
    }
    return parts;
}

void SplitAtFirst(std::string_view text, std::string& left, std::string& right, char separator,
                  bool trim)
{
    left.clear();
    right.clear();
    // Only the first separator splits the text, so later separators stay in right.
    const std::size_t pos = text.find(separator);
    if (pos == std::string_view::npos) {
        left = std::string(text);
    } else {
        left = std::string(text.substr(0, pos));
        right = std::string(text.substr(pos + 1));
    }
    if (trim) {
        left = TrimText(left);
        right = TrimText(right);
    }
}

// With source "ABCDE": start 4 and count 5 gives n = min(5, 2), so "DE" is copied. Start 6 gives
// an empty result and true; start 7 gives n = -1 and false.
bool CopySubstringC(const char* source, int start, int count, char* destination,
                    std::size_t destinationSize)
{
    if (source == nullptr || destination == nullptr || destinationSize == 0)
        return false;
    destination[0] = '\0';
    if (start < 1)
        return false;
    const auto length = static_cast<std::int64_t>(std::strlen(source));
    // The arithmetic is done in 64 bits so that length - start + 1 cannot overflow int. A negative
    // count also makes n negative and returns false.
    const std::int64_t n = std::min<std::int64_t>(count, length - start + 1);
    if (n < 0)
        return false;
    const auto copied = static_cast<std::size_t>(
        std::min<std::int64_t>(n, static_cast<std::int64_t>(destinationSize) - 1));
    std::memcpy(destination, source + (start - 1), copied);
    destination[copied] = '\0';
    return true;
}

bool CopySubstring(std::string_view text, int start, int count, std::string& result)
{
    result.clear();
    if (start < 1)
        return false;
    const auto length = static_cast<std::int64_t>(text.size());
    const std::int64_t n = std::min<std::int64_t>(count, length - start + 1);
    if (n < 0)
        return false;
    // The conversion can make the result longer than n bytes when the field holds bytes from 0x80
    // up that are not valid UTF-8.
    result = ToUtf8Text(text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n)));
    return true;
}

char* TrimInPlaceC(char* buffer)
{
    if (buffer == nullptr || buffer[0] == '\0')
        return nullptr;
    std::size_t n = std::strlen(buffer);
    // Trailing white space is cleared first, so n is the new length before the leading part is
    // measured.
    while (n > 0 && IsWhiteSpace(buffer[n - 1]))
        buffer[--n] = '\0';
    std::size_t first = 0;
    while (first < n && IsWhiteSpace(buffer[first]))
        ++first;
    if (first > 0)
        std::memmove(buffer, buffer + first, n - first + 1);
    return buffer;
}

std::int32_t GetTrailingNumber(std::string_view text)
{
    // Examples: "P12" gives 12, "P" gives -1, and a run too long for 32 bits gives -1 through the
    // default of StrToIntDefault.
    std::size_t first = text.size();
    while (first > 0 && IsDigit(text[first - 1]))
        --first;
    if (first == text.size())
        return -1;
    return StrToIntDefault(text.substr(first), -1);
}

bool HoldsNoDigit(std::string_view text)
{
    return std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsNumericText(std::string_view text)
{
    if (text.empty())
        return false;
    // Only the characters are checked, not their order, so "1.2.3" passes.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c) || c == '.' || (i == 0 && c == '-'))
            continue;
        return false;
    }
    return true;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

std::string JoinFirstLines(const std::vector<std::string>& lines, std::size_t shown, const std::string& what)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < shown; ++i)
        text += (i > 0 ? "\n" : "") + lines[i];
    // With 5 lines, shown 3 and what "files", the text is three lines followed by "2 more files (5
    // in all)".
    if (lines.size() > shown)
        text += "\n" + std::to_string(lines.size() - shown) + " more " + what + " (" + std::to_string(lines.size()) +
                " in all)";
    return text;
}

std::string FormatCount(std::int32_t number, std::string_view singular, std::string_view plural)
{
    std::string out = std::to_string(number);
    if (singular.empty())
        return out;
    out += ' ';
    if (number == 1)
        out += singular;
    else if (plural.empty())
        (out += singular) += 's';
    else
        out += plural;
    return out;
}

std::string FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf call uses up its va_list, so it measures with a copy and leaves args for
    // the real write.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    // A result of zero (empty output) or below zero (an error) leaves the string empty.
    if (needed > 0) {
        // The extra byte holds the terminator that vsnprintf writes; the second resize drops it
        // again.
        out.resize(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<std::size_t>(needed));
    }
    va_end(args);
    return out;
}

bool IsValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    char32_t cp;
    while (i < bytes.size())
        if (!DecodeUtf8(bytes, i, cp))
            return false;
    return true;
}

std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    // Bytes from 0x80 up grow to two or three bytes, and the reserve is only an estimate for
    // mostly ASCII text.
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out += c;
        else if (b < 0xA0 && kCp1252High[b - 0x80] != 0)
            AppendUtf8(out, kCp1252High[b - 0x80]);
        else
            AppendUtf8(out, b);  // Latin-1 range, and the undefined bytes as C1 controls
    }
    return out;
}

bool Utf8ToCp1252(std::string_view utf8, std::string& out)
{
    out.clear();
    out.reserve(utf8.size());
    bool ok = true;
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp;
        // Each malformed byte becomes one '?' and decoding resumes at the next byte, because
        // DecodeUtf8 does not move i on failure.
        if (!DecodeUtf8(utf8, i, cp)) {
            out += '?';
            ++i;
            ok = false;
            continue;
        }
        // ASCII and U+00A0..U+00FF have the same values in Windows-1252 and need no lookup.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        bool found = false;
        // Code points outside those ranges need a linear search of the 32 table entries, which
        // costs at most 32 comparisons each.
        for (int k = 0; k < 32; ++k) {
            // Undefined bytes round-trip as their C1 control characters.
            const char32_t mapped = kCp1252High[k] != 0 ? kCp1252High[k] : char32_t(0x80 + k);
            if (mapped == cp) {
                out += static_cast<char>(0x80 + k);
                found = true;
                break;
            }
        }
        if (!found) {
            out += '?';
            ok = false;
        }
    }
    return ok;
}

std::string ToUtf8Text(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    return Cp1252ToUtf8(bytes);
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    std::string out;
    // An odd trailing byte is ignored.
    const std::size_t n = bytes.size() / 2;
    auto unit = [&](std::size_t i) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    for (std::size_t i = 0; i < n; ++i) {
        char32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n) {
            const char32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // A pair combines into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else {
                // The unit after the lone high surrogate is not consumed, so it is decoded on its
                // own in the next round.
                cp = 0xFFFD;
            }
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

text_encoding_struct DetectTextEncoding(std::string_view head)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
    // A mark wins over content, and markLength tells the caller how many bytes to skip.
    if (head.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        return {TextEncoding::Utf8, 3};
    if (head.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE)
        return {TextEncoding::Utf16Le, 2};
    if (head.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF)
        return {TextEncoding::Utf16Be, 2};
    // Without a mark: nearly every unit an ASCII character, its zero byte always on the
    // same side. A stray NUL in 8-bit text does not look like that.
    const std::size_t units = std::min<std::size_t>(head.size() / 2, 256);
    // At least two 16-bit units are needed before the zero-byte test is tried; otherwise the
    // answer is Bytes.
    if (units < 2)
        return {};
    std::size_t zeroLow = 0, zeroHigh = 0, asciiLow = 0, asciiHigh = 0;
    for (std::size_t i = 0; i < units; ++i) {
        const unsigned char a = byte(2 * i), b = byte(2 * i + 1);
        if (b == 0 && a != 0 && a < 0x80)
            ++asciiLow;  // little-endian ASCII
        if (a == 0 && b != 0 && b < 0x80)
            ++asciiHigh;  // big-endian ASCII
        zeroLow += a == 0;
        zeroHigh += b == 0;
    }
    // Multiplying by 4 and 3 tests for at least three quarters without fractions. For "AB" in
    // little-endian (41 00 42 00), asciiLow is 2 and zeroLow is 0, giving Utf16Le with no mark.
    if (asciiLow * 4 >= units * 3 && zeroLow == 0)
        return {TextEncoding::Utf16Le, 0};
    if (asciiHigh * 4 >= units * 3 && zeroHigh == 0)
        return {TextEncoding::Utf16Be, 0};
    return {};
}

std::string Utf16ToRecordText(std::string_view bytes, bool bigEndian)
{
    std::string utf8 = Utf16ToUtf8(bytes, bigEndian);
    std::string single;
    // Only a lossless conversion is kept: a single "?" substitute sends back the UTF-8 text
    // instead.
    if (Utf8ToCp1252(utf8, single))
        return single;
    return utf8;
}

std::string Utf8ToUtf16(std::string_view utf8, bool bigEndian)
{
    // Bytes that are not UTF-8 are taken as Windows-1252 first.
    const std::string text = ToUtf8Text(utf8);
    std::string out;
    auto put = [&](char16_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        if (bigEndian) {
            out += hi;
            out += lo;
        } else {
            out += lo;
            out += hi;
        }
    };
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        if (!DecodeUtf8(text, i, cp))
            break;  // cannot happen: the text was made valid above
        // Code points above the BMP become a surrogate pair: the high 10 bits go into the first
        // unit and the low 10 bits into the second.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (cp >> 10)));
            put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            put(static_cast<char16_t>(cp));
        }
    }
    return out;
}

bool WriteLinesToFile(const std::filesystem::path& path, const std::vector<std::string>& lines,
                      bool append)
{
    // The file is opened through OpenPlainFileToWrite, and only a null result is checked here.
    std::FILE* file = OpenPlainFileToWrite(path.string(), append);
    if (file == nullptr)
        return false;
    bool ok = true;
    for (const std::string& line : lines) {
        // CR LF follows every line, the last one included, and the first failed write stops the
        // loop.
        if (std::fwrite(line.data(), 1, line.size(), file) != line.size() ||
            std::fwrite("\r\n", 1, 2, file) != 2) {
            ok = false;
            break;
        }
    }
    // Buffered data is written out at close, so a failed close also counts as failure.
    if (std::fclose(file) != 0)
        ok = false;
    return ok;
}

std::string EncodeTextForPeople(std::string_view utf8)
{
    std::string cp1252;
    // The conversion is kept only when every character fit; otherwise the UTF-8 text is returned
    // with the three-byte mark in front.
    if (Utf8ToCp1252(utf8, cp1252))
        return cp1252;
    return "\xEF\xBB\xBF" + std::string(utf8);
}

std::string QuoteSeparatedField(std::string_view field, char separator)
{
    // Fields without the separator, a quote, CR or LF come back unchanged. With ',' as separator,
    // a"b becomes "a""b".
    if (field.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string_view::npos)
        return std::string(field);
    std::string out = "\"";
    for (const char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace Utils

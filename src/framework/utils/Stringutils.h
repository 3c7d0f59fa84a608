#pragma once
// Text helpers used everywhere: number conversion with "." whatever the locale,
// splitting, fixed-column substrings, trimming, Windows-1252 text, and writing lines.
// Texts are std::string holding UTF-8.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Utils {

// Conversions. None of them depend on the C or C++ locale.

// Optional sign, digits with an optional "." fraction, optional exponent; blanks around
// the number are allowed. Anything else ("," as separator, "inf", "nan", hex, a value out
// of the double range) gives the default.
double StrToFloatDot(std::string_view text, double defaultValue);
double StrToFloatDotTrimmed(std::string_view text, double defaultValue);
double StrToFloatDotOrZero(std::string_view text);
// Optional sign and decimal digits; the default when it does not convert or leaves 32 bits.
std::int32_t StrToIntDefault(std::string_view text, std::int32_t defaultValue);
std::int32_t StrToIntTrimmed(std::string_view text, std::int32_t defaultValue);

// Writes a double with "." as separator: exactly `decimals` decimals (no rounding rule of
// its own: the value is printed as the C library prints "%.*f"). A value that is not a
// finite number writes nothing: a file, a table or a report shows an empty field, never
// "nan" or "inf".
std::string FormatFixedDot(double value, int decimals);
// The same text written into buffer, for callers that print millions; answers its length.
inline constexpr std::size_t FixedDotBufferSize = 400;
std::size_t FormatFixedDotTo(char (&buffer)[FixedDotBufferSize], double value, int decimals);
// FormatFixedDot for a value shown to people: one that rounds to zero at these decimals
// is written without a sign ("0.0", never "-0.0"), which reads as a value below zero.
// Files keep FormatFixedDot's text, as the C library prints it.
std::string FormatFixedDotNoNegativeZero(double value, int decimals);
// FormatFixedDot right-aligned in at least `width` characters, as "%*.*f" writes it; all
// blanks for a value that is not a finite number.
std::string FormatFixedDotField(double value, int width, int decimals);
// Shortest text that reads back as the same double ("." as separator).
std::string FormatDoubleDot(double value);
// Up to 15 significant digits, like "%.15g" with "." (INF and NAN as such).
std::string FormatGeneralDot(double value);

// Trimming removes every character up to and including the blank (blank and control
// characters) from both ends.
std::string TrimText(std::string_view text);
std::string TrimLeftText(std::string_view text);
std::string TrimRightText(std::string_view text);
std::string UpperCaseAscii(std::string_view text);
std::string LowerCaseAscii(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);  // case-insensitive (ASCII)

// Splitting and substrings.

// Separators + 1 entries; with trim every entry is trimmed.
std::vector<std::string> SplitText(std::string_view text, char separator, bool trim);
// Left is the text before the first separator (the whole text without one), right the
// rest; with trim both are trimmed at the end.
void SplitAtFirst(std::string_view text, std::string& left, std::string& right, char separator,
                  bool trim);
// Copies `count` bytes from the one-based `start` into destination (at most
// destinationSize - 1 bytes, always terminated). False, destination empty, when a pointer
// is missing, start is below 1 or start lies more than one past the end; a count that
// runs past the end is cut there. Never reads outside source.
bool CopySubstringC(const char* source, int start, int count, char* destination,
                    std::size_t destinationSize);
// The same on a text, cut on bytes; a field that is not valid UTF-8 is taken as
// Windows-1252 and converted.
bool CopySubstring(std::string_view text, int start, int count, std::string& result);
// Removes trailing, then leading white space in place; nullptr for a null or empty buffer.
char* TrimInPlaceC(char* buffer);

// Inspection and wording.

// The run of digits at the end of the text; -1 when there is none or it does not fit.
std::int32_t GetTrailingNumber(std::string_view text);
// Digits and "." only (a leading "-" allowed); false for an empty text.
bool IsNumericText(std::string_view text);
// No character 0 to 9 anywhere (an empty text included): words, not figures.
bool HoldsNoDigit(std::string_view text);
// "3 files", "1 file", "2 boxes", or the number alone when singular is empty.
std::string FormatCount(std::int32_t number, std::string_view singular, std::string_view plural);
// The lines one after the other, each but the last followed by a line feed.
std::string JoinLines(const std::vector<std::string>& lines);
// The first `shown` lines, then "<n> more <what> (<total> in all)" for the rest: a message
// box that names hundreds of things stays on the screen.
std::string JoinFirstLines(const std::vector<std::string>& lines, std::size_t shown, const std::string& what);
// printf-style formatting into a std::string.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Encodings.
bool IsValidUtf8(std::string_view bytes);
std::string Cp1252ToUtf8(std::string_view bytes);
// Converts UTF-8 to Windows-1252; false when a character has no Windows-1252 form (it is
// written as "?") or the input is not valid UTF-8.
bool Utf8ToCp1252(std::string_view utf8, std::string& out);
// Valid UTF-8 stays as it is; anything else is taken as Windows-1252.
std::string ToUtf8Text(std::string_view bytes);
// UTF-16 bytes (no byte-order mark) to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);
std::string Utf8ToUtf16(std::string_view utf8, bool bigEndian);
// The encoding a text file's first bytes show: a byte-order mark first; without one, text
// in UTF-16 is recognised by the zero bytes its ASCII characters carry. markLength is the
// size of the mark to pass over.
enum class TextEncoding { Bytes, Utf8, Utf16Le, Utf16Be };
struct text_encoding_struct {
    TextEncoding encoding = TextEncoding::Bytes;
    std::size_t markLength = 0;
};
text_encoding_struct DetectTextEncoding(std::string_view head);
// UTF-16 bytes (no mark) as one byte per character where every character fits
// Windows-1252, so that fixed columns stay where they were; else as UTF-8.
std::string Utf16ToRecordText(std::string_view bytes, bool bigEndian);
// Bytes of a text file for people and other tools: Windows-1252 when every character
// fits, else the UTF-8 text behind a byte-order mark.
std::string EncodeTextForPeople(std::string_view utf8);
// One field of a separated text line: quoted, inner quotes doubled, when it holds the
// separator, a double quote or a line break; unchanged otherwise.
std::string QuoteSeparatedField(std::string_view field, char separator);

// Files.

// Writes each line followed by CR LF, appending or replacing. False when the file does not
// open or any write (or the close) fails.
bool WriteLinesToFile(const std::filesystem::path& path, const std::vector<std::string>& lines,
                      bool append);

}  // namespace Utils

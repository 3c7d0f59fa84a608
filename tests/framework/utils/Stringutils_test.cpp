/*
 * Checks the string helpers in Utils: dot-decimal parsing and formatting that ignore the locale,
 * integer parsing, trimming and splitting, one-based substrings, Windows-1252, UTF-8 and UTF-16
 * conversion, field quoting, and writing lines to files. Tests whose results depend on the locale
 * run inside a GermanLocale guard, and the expected text is built with snprintf with the comma
 * turned into a dot.
 */
#include <clocale>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

#include <algorithm>
#include <cstdio>
#include <locale>

#include "framework/utils/Stringutils.h"
#include "support/Filesizelimit.h"
#include "support/Testutils.h"

using namespace Utils;

namespace {

// Runs the body under the German locale, whose decimal separator is ",".
class GermanLocale {
public:
    // Saves the C locale name, then switches the C locale and the global C++ locale. Active is
    // true only when the C switch succeeds. A failure to build the C++ locale is swallowed, so
    // only the C locale then changes.
    GermanLocale()
    {
        // The name is copied into a string because the pointer setlocale returns may be
        // overwritten by the next call.
        saved_ = std::setlocale(LC_ALL, nullptr);
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        if (active_) {
            try {
                savedGlobal_ = std::locale::global(std::locale("de_DE.UTF-8"));
            } catch (...) {
            }
        }
    }
    // Both locales are put back even when the switch failed, which leaves them as they were.
    ~GermanLocale()
    {
        std::setlocale(LC_ALL, saved_.c_str());
        std::locale::global(savedGlobal_);
    }
    bool Active() const { return active_; }

private:
    std::string saved_;
    std::locale savedGlobal_;
    bool active_ = false;
};

}  // namespace

// One row gives the text and the expected value, where -7 means the default was returned.
struct FloatCase {
    const char* text;
    double expected;  // -7 stands for the default
};

// Parsing always uses a dot, whatever the locale. A sign, a leading or trailing dot, an exponent
// and surrounding blanks are accepted. Commas, thousands separators, inf, nan, hex, trailing junk,
// a bare exponent, overflow, inner blanks and a doubled sign all give the default.
TEST(Stringutils, StrToFloatDotTableUnderGermanLocale)
{
    GermanLocale german;
    // Both asserts stop the test before the table when the locale is missing or does not use a
    // comma.
    ASSERT_TRUE(german.Active()) << "de_DE.UTF-8 is not installed";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    const FloatCase cases[] = {
        {"12.5", 12.5},  {"-12.5", -12.5}, {"+3", 3},       {".5", 0.5},       {"5.", 5},
        {"1e3", 1000},   {"1.5E-2", 0.015}, {" 12.5 ", 12.5}, {"12,5", -7},      {"", -7},
        {"1,000.5", -7}, {"inf", -7},       {"nan", -7},      {"INF", -7},       {"0x10", -7},
        {"1e", -7},      {"-", -7},         {".", -7},        {"12.5x", -7},     {"1e999", -7},
        {"1 2", -7},     {"--1", -7},       {"e5", -7},       {"0", 0},
    };
    for (const FloatCase& c : cases)
        EXPECT_DOUBLE_EQ(StrToFloatDot(c.text, -7), c.expected) << '"' << c.text << '"';

    // The trimmed form also strips tabs and line ends.
    EXPECT_DOUBLE_EQ(StrToFloatDotTrimmed("\t 12.5 \r\n", -1), 12.5);
    EXPECT_DOUBLE_EQ(StrToFloatDotOrZero("abc"), 0.0);
    EXPECT_DOUBLE_EQ(StrToFloatDotOrZero(" 2.25 "), 2.25);
    EXPECT_EQ(FormatFixedDot(2.5, 3), "2.500");
    // Whole numbers take a shorter way; it must print what the C library prints.
    for (double v : {0.0, -0.0, 1001.0, -5.0, 123456789012.0, 999999999999999.0, 1e15, -1e16, 0.5, 1001.005})
        for (int decimals : {0, 2, 5}) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "%.*f", decimals, v);
            // Under the German locale snprintf writes a comma, which is turned into a dot to match
            // what FormatFixedDot produces.
            std::replace(expected, expected + sizeof expected, ',', '.');  // this test runs under a German locale
            EXPECT_EQ(FormatFixedDot(v, decimals), expected) << v << " " << decimals;
        }
    EXPECT_EQ(FormatGeneralDot(-0.125), "-0.125");
    EXPECT_EQ(FormatDoubleDot(0.1), "0.1");
}

// With a width, the field is padded exactly as "%*.*f" pads it.
TEST(Stringutils, FixedFieldsAsPrintfWritesThemAndEmptyForValuesThatAreNotNumbers)
{
    for (double v : {0.0, -0.04, 12.25, -1234.5678, 1e9 + 0.05, 42.0})
        for (int width : {0, 6, 10}) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "%*.*f", width, 1, v);
            std::replace(expected, expected + sizeof expected, ',', '.');
            EXPECT_EQ(FormatFixedDotField(v, width, 1), expected) << v << " " << width;
        }
    // A file, a table or a report never shows "nan" or "inf": the field stays empty.
    for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
        // Non-finite values give empty text, the buffer form writes 0 characters, and a field of
        // width 7 becomes 7 blanks.
        EXPECT_EQ(FormatFixedDot(v, 2), "") << v;
        // FixedDotBufferSize is the buffer size the buffer form expects.
        char buffer[FixedDotBufferSize];
        EXPECT_EQ(FormatFixedDotTo(buffer, v, 0), 0u) << v;
        EXPECT_EQ(FormatFixedDotField(v, 7, 3), "       ") << v;
    }
}

TEST(Stringutils, ShownFixedValuesThatRoundToZeroHaveNoSign)
{
    struct Case {
        double value;
        int decimals;
        const char* shown;
    };
    // Only values that round to zero lose their sign, so -0.05 stays "-0.1" and -0.0001 at four
    // decimals stays negative. 12.25 gives "12.2" because printf rounds that exact tie to the even
    // digit.
    const Case cases[] = {
        {-0.04, 1, "0.0"},   {-0.0, 1, "0.0"},    {-0.0, 0, "0"},       {-0.4, 0, "0"},
        {-0.004, 2, "0.00"}, {-0.05, 1, "-0.1"},  {-0.051, 1, "-0.1"},  {-10.04, 1, "-10.0"},
        {0.04, 1, "0.0"},    {12.25, 1, "12.2"},  {-0.0001, 4, "-0.0001"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFixedDotNoNegativeZero(c.value, c.decimals), c.shown) << c.value << " " << c.decimals;
        // Files keep the C library's text.
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.*f", c.decimals, c.value);
        std::replace(printed, printed + sizeof printed, ',', '.');
        // FormatFixedDot keeps whatever sign printf prints, "-0.0" included.
        EXPECT_EQ(FormatFixedDot(c.value, c.decimals), printed) << c.value;
    }
    // NaN is shown as empty text.
    EXPECT_EQ(FormatFixedDotNoNegativeZero(std::numeric_limits<double>::quiet_NaN(), 1), "");
}

// One row gives the text and the expected value, where -7 means the default was returned.
struct IntCase {
    const char* text;
    int expected;  // -7 stands for the default
};

// The whole 32-bit range is accepted, and one step past either end gives the default. Leading
// zeros are allowed, but decimals, hex, inner blanks and a lone sign are not.
TEST(Stringutils, StrToIntTable)
{
    const IntCase cases[] = {
        {"42", 42},        {"-42", -42},     {"+7", 7},           {"2147483647", 2147483647},
        {"2147483648", -7}, {"-2147483649", -7}, {"99999999999999999999", -7}, {"", -7},
        {"4 2", -7},       {"4.2", -7},      {"0x10", -7},        {"-", -7}, {"007", 7},
    };
    for (const IntCase& c : cases)
        EXPECT_EQ(StrToIntDefault(c.text, -7), c.expected) << '"' << c.text << '"';
    // The lowest int is parsed with default 0, so a correct result cannot be mistaken for the
    // default.
    EXPECT_EQ(StrToIntDefault("-2147483648", 0), INT32_MIN);
    EXPECT_EQ(StrToIntTrimmed(" 42  ", 0), 42);
    // A leading blank is refused by the plain form, while the trimmed form accepts it.
    EXPECT_EQ(StrToIntDefault(" 42", 0), 0);
}

TEST(Stringutils, TrimRemovesBlanksAndControlCharacters)
{
    // Control characters such as \x01 are trimmed like blanks, but bytes above 0x7F are kept, so
    // multibyte UTF-8 characters survive.
    EXPECT_EQ(TrimText(" \t\r\n ab c \x01"), "ab c");
    EXPECT_EQ(TrimText("   "), "");
    EXPECT_EQ(TrimText("\xC3\xA9t\xC3\xA9 "), "\xC3\xA9t\xC3\xA9");  // UTF-8 kept whole
    EXPECT_EQ(TrimLeftText("  a "), "a ");
    EXPECT_EQ(TrimRightText("  a "), "  a");
}

// One row gives the text, whether each entry is trimmed, and the expected entries.
struct SplitCase {
    const char* text;
    bool trim;
    std::vector<std::string> expected;
};

// N separators always give N+1 entries, so empty text gives one empty entry. Trimming applies to
// each entry, and an entry of blanks becomes empty rather than disappearing.
TEST(Stringutils, SplitTextGivesSeparatorsPlusOneEntries)
{
    const SplitCase cases[] = {
        {"a,,b", false, {"a", "", "b"}},
        {"a,", false, {"a", ""}},
        {"", false, {""}},
        {",", false, {"", ""}},
        {" a , b ", true, {"a", "b"}},
        {" a , b ", false, {" a ", " b "}},
        {"a,   ,b", true, {"a", "", "b"}},
        {"  whole  ", true, {"whole"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(SplitText(c.text, ',', c.trim), c.expected) << '"' << c.text << '"';
}

TEST(Stringutils, SplitAtFirst)
{
    std::string left = "x", right = "y";
    // The split happens at the first separator only, and with trimming the blanks around it go.
    SplitAtFirst("archive.zip > member.txt", left, right, '>', true);
    EXPECT_EQ(left, "archive.zip");
    EXPECT_EQ(right, "member.txt");
    // With no separator the whole text goes to left, and right is cleared even though it held "y"
    // before.
    SplitAtFirst("no separator", left, right, '>', true);
    EXPECT_EQ(left, "no separator");
    EXPECT_EQ(right, "");
    SplitAtFirst("a>b>c", left, right, '>', false);
    EXPECT_EQ(left, "a");
    EXPECT_EQ(right, "b>c");
    SplitAtFirst("a>", left, right, '>', false);
    EXPECT_EQ(left, "a");
    EXPECT_EQ(right, "");
}

// One row gives the one-based start, the count, whether the copy succeeds, and the expected text.
struct CopyCase {
    int start;
    int count;
    bool ok;
    const char* expected;
};

// The start counts from 1. One past the end (11) succeeds with "", but 12 or any start below 1
// fails, and so does a negative count. A count that runs past the end is cut at the end. INT32_MAX
// for both must fail without overflowing. On failure the result is emptied.
TEST(Stringutils, CopySubstringIsOneBasedAndNeverReadsOutside)
{
    const std::string text = "0123456789";
    const CopyCase cases[] = {
        {8, 5, true, "789"},  {12, 1, false, ""},  {11, 3, true, ""},    {1, 3, true, "012"},
        {1, 0, true, ""},     {1, -1, false, ""},  {0, 3, false, ""},    {-5, 3, false, ""},
        {1, 1000, true, "0123456789"}, {INT32_MAX, INT32_MAX, false, ""}, {5, INT32_MAX, true, "456789"},
    };
    for (const CopyCase& c : cases) {
        std::string result = "junk";
        EXPECT_EQ(CopySubstring(text, c.start, c.count, result), c.ok) << c.start << "," << c.count;
        EXPECT_EQ(result, c.expected) << c.start << "," << c.count;

        char buffer[8];
        std::memset(buffer, 'x', sizeof buffer);
        const bool ok = CopySubstringC(text.c_str(), c.start, c.count, buffer, sizeof buffer);
        EXPECT_EQ(ok, c.ok);
        // The C form cuts the text to fit the 8-byte buffer, 7 characters plus the terminator, and
        // agrees with the string form on success.
        EXPECT_EQ(std::string(buffer), std::string(c.expected).substr(0, sizeof buffer - 1));
    }
    char buffer[4] = "abc";
    // A null source or a null target makes the C form fail.
    EXPECT_FALSE(CopySubstringC(nullptr, 1, 1, buffer, sizeof buffer));
    EXPECT_FALSE(CopySubstringC("abc", 1, 1, nullptr, 4));
}

TEST(Stringutils, CopySubstringTakesNonUtf8FieldsAsWindows1252)
{
    std::string result;
    // A field that is not valid UTF-8 is converted from Windows-1252 to UTF-8. The start and count
    // are in bytes of the source, so the valid UTF-8 version needs a count of 5 for the same text.
    ASSERT_TRUE(CopySubstring("X  Caf\xE9  Y", 4, 4, result));
    EXPECT_EQ(result, "Caf\xC3\xA9");
    ASSERT_TRUE(CopySubstring("X  Caf\xC3\xA9 Y", 4, 5, result));
    EXPECT_EQ(result, "Caf\xC3\xA9");
}

TEST(Stringutils, TrimInPlaceC)
{
    // The trim happens in the buffer itself, and the function returns the buffer on success.
    char buffer[] = " \t ab c \r\n";
    EXPECT_EQ(TrimInPlaceC(buffer), buffer);
    EXPECT_STREQ(buffer, "ab c");
    char empty[] = "";
    // Empty or null input returns nullptr, but input of blanks only returns an empty string.
    EXPECT_EQ(TrimInPlaceC(empty), nullptr);
    EXPECT_EQ(TrimInPlaceC(nullptr), nullptr);
    char blanks[] = "   ";
    EXPECT_STREQ(TrimInPlaceC(blanks), "");
}

TEST(Stringutils, InspectionAndWording)
{
    // The number is the run of digits at the end. A minus sign is not part of it ("a-5" gives 5).
    // No digits, or a number too large for int, gives -1.
    EXPECT_EQ(GetTrailingNumber("line12"), 12);
    EXPECT_EQ(GetTrailingNumber("123"), 123);
    EXPECT_EQ(GetTrailingNumber("line"), -1);
    EXPECT_EQ(GetTrailingNumber(""), -1);
    EXPECT_EQ(GetTrailingNumber("x99999999999"), -1);
    EXPECT_EQ(GetTrailingNumber("a-5"), 5);

    // Only digits, dots and a leading minus are accepted. The dots are not counted, so "1.2.3"
    // passes, but an exponent does not.
    EXPECT_TRUE(IsNumericText("-12.5"));
    EXPECT_TRUE(IsNumericText("1.2.3"));
    EXPECT_FALSE(IsNumericText("1e5"));
    EXPECT_FALSE(IsNumericText(""));
    EXPECT_FALSE(IsNumericText("1-2"));

    // An empty plural adds "s" to the singular, zero uses the plural, and an empty singular leaves
    // the number alone.
    EXPECT_EQ(FormatCount(1, "file", ""), "1 file");
    EXPECT_EQ(FormatCount(3, "file", ""), "3 files");
    EXPECT_EQ(FormatCount(2, "box", "boxes"), "2 boxes");
    EXPECT_EQ(FormatCount(5, "", ""), "5");
    EXPECT_EQ(FormatCount(0, "file", ""), "0 files");
}

TEST(Stringutils, Windows1252RoundTrip)
{
    // Every byte from 1 to 255 must survive the trip to UTF-8 and back unchanged.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = Cp1252ToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    std::string back;
    EXPECT_TRUE(Utf8ToCp1252(utf8, back));
    EXPECT_EQ(back, all);

    EXPECT_EQ(Cp1252ToUtf8("\x80\xE4"), "\xE2\x82\xAC\xC3\xA4");  // euro sign, a umlaut
    // A character Windows-1252 cannot hold makes the conversion return false and is written as
    // "?".
    EXPECT_FALSE(Utf8ToCp1252("\xE6\x97\xA5", back));               // a CJK character
    EXPECT_EQ(back, "?");
    // A truncated sequence, an overlong form and a surrogate are all invalid UTF-8.
    EXPECT_FALSE(IsValidUtf8("\xC3"));
    EXPECT_FALSE(IsValidUtf8("\xC0\x80"));         // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));     // surrogate
    EXPECT_EQ(ToUtf8Text("plain"), "plain");
}

TEST(Stringutils, WriteLinesToFileEndsLinesWithCrLf)
{
    TestSupport::TempDir dir;
    const auto path = dir / "lines.txt";
    // Every line, the last one included, ends with CR LF.
    ASSERT_TRUE(WriteLinesToFile(path, {"one", "t\xC3\xA9o"}, false));
    EXPECT_EQ(TestSupport::ReadFile(path), "one\r\nt\xC3\xA9o\r\n");
    // true appends, false replaces the file, and an empty list with false leaves an empty file.
    ASSERT_TRUE(WriteLinesToFile(path, {"three"}, true));
    EXPECT_EQ(TestSupport::ReadFile(path), "one\r\nt\xC3\xA9o\r\nthree\r\n");
    ASSERT_TRUE(WriteLinesToFile(path, {"four"}, false));
    EXPECT_EQ(TestSupport::ReadFile(path), "four\r\n");
    ASSERT_TRUE(WriteLinesToFile(path, {}, false));
    EXPECT_EQ(TestSupport::ReadFile(path), "");

    // A folder that is a regular file: the file cannot open.
    TestSupport::WriteFile(dir / "plain", "x");
    // When the parent is a regular file the open fails, and the function returns false.
    EXPECT_FALSE(WriteLinesToFile(dir / "plain" / "lines.txt", {"a"}, false));
}

TEST(Stringutils, WriteLinesToFileReportsAFailedWrite)
{
    // A disk that fills up accepts the open and fails the write.
    TestSupport::TempDir dir;
    // The limit lets the open succeed and makes the write fail, so a false result shows the write
    // itself is checked.
    const TestSupport::FileSizeLimit fullDisk(16);
    EXPECT_FALSE(WriteLinesToFile(dir / "full.txt", {std::string(100000, 'x')}, false));
}

TEST(Stringutils, Utf16BothWays)
{
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, e acute, euro, emoji
    // false gives the low byte first, as the expected bytes show, and the character outside the
    // 16-bit range becomes a surrogate pair of 4 bytes.
    const std::string le = Utf8ToUtf16(text, false);
    EXPECT_EQ(le, std::string("a\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE", 10));
    EXPECT_EQ(Utf16ToUtf8(le, false), text);
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text, true), true), text);
    // A lone surrogate decodes to the three bytes shown rather than failing.
    EXPECT_EQ(Utf16ToUtf8(std::string("\x00\xD8", 2), false), "\xEF\xBF\xBD");  // lone surrogate
    // Input that is not UTF-8 is read as Windows-1252 before it is encoded.
    EXPECT_EQ(Utf8ToUtf16("\xE9", false), std::string("\xE9\0", 2));  // not UTF-8: Windows-1252
}

TEST(StringutilsPeopleText, QuotesOnlyFieldsThatNeedIt)
{
    // A field is quoted only when it holds the separator in use, a quote or a line break, and
    // inner quotes are doubled. A comma is plain when the separator is a blank.
    EXPECT_EQ(Utils::QuoteSeparatedField("plain", ','), "plain");
    EXPECT_EQ(Utils::QuoteSeparatedField("a,b", ','), "\"a,b\"");
    EXPECT_EQ(Utils::QuoteSeparatedField("a,b", ' '), "a,b");
    EXPECT_EQ(Utils::QuoteSeparatedField("a b", ' '), "\"a b\"");
    EXPECT_EQ(Utils::QuoteSeparatedField("say \"hi\"", ','), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(Utils::QuoteSeparatedField("two\r\nlines", ','), "\"two\r\nlines\"");
}

TEST(StringutilsPeopleText, Windows1252WhenItFitsElseUtf8WithMark)
{
    // Text every character of which fits Windows-1252 is converted to it. Otherwise the UTF-8 is
    // kept and prefixed with a byte order mark.
    EXPECT_EQ(Utils::EncodeTextForPeople("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 \x80");
    EXPECT_EQ(Utils::EncodeTextForPeople("\xCE\xB1"), "\xEF\xBB\xBF\xCE\xB1");
}

TEST(StringutilsJoinFirstLines, NamesTheFirstAndCountsTheRest)
{
    const std::vector<std::string> three = {"a", "b", "c"};
    // Up to the limit the lines are joined with "\n". Past it, a final line gives how many were
    // left out and the total, and an empty list gives "".
    EXPECT_EQ(Utils::JoinFirstLines(three, 3, "receivers"), "a\nb\nc");
    EXPECT_EQ(Utils::JoinFirstLines(three, 2, "receivers"), "a\nb\n1 more receivers (3 in all)");
    EXPECT_EQ(Utils::JoinFirstLines({}, 2, "receivers"), "");
}

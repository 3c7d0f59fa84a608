/*
 * Checks the two observation text types and the observation name built from them. LinePointText
 * and IndexText return any assigned text unchanged. They report it as a number only when it is
 * exactly the form their own printing would produce: two decimals for a line or point, and a plain
 * integer in the 32-bit range for an index. SetNumber must print exactly as Utils::FormatFixedDot
 * does. An observation name counts as built only while it equals what building would give, and
 * only a built name follows later text changes.
 */
#include <cmath>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "framework/utils/Stringutils.h"
#include "model/Numbertext.h"
#include "model/Observationnametext.h"
#include "model/Tessordefinitions.h"

namespace {

// One input text and whether the type under test must report it as a number.
struct TextCase {
    const char* text;
    bool number;  // kept as a number, not as the text
};

// Every text comes back exactly; only the printed form of a number is kept as one.
template <typename Text>
void ExpectKeptExactly(const TextCase& c)
{
    // Assigns from a C string, then checks the copy and the move. The moved-from object must end
    // up empty, not hold a stale copy.
    Text t;
    t = c.text;
    EXPECT_EQ(t.str(), c.text);
    EXPECT_EQ(t.IsNumber(), c.number) << '"' << c.text << '"';
    EXPECT_EQ(t.empty(), std::string(c.text).empty());
    const Text copy = t;
    Text moved = std::move(t);
    EXPECT_EQ(copy.str(), c.text);
    EXPECT_EQ(moved.str(), c.text);
    EXPECT_TRUE(t.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty
}

}  // namespace

TEST(ObservationTexts, LineAndPointTextsComeBackAsTheyWereGiven)
{
    // Only an optional minus, digits without a leading zero, a dot and exactly two decimals count
    // as a number. So "-0.00" and "1.01" pass, while "1001.5", "+1001.00", "01001.00", "-01.00"
    // and ".00" are kept only as text.
    for (const TextCase& c : {TextCase{"1001.00", true}, {"-0.00", true}, {"-12.25", true}, {"0.50", true},
                              {"", false}, {"1001.5", false}, {"1001.500", false}, {"+1001.00", false},
                              {"01001.00", false}, {" 1001.00", false}, {"1e3", false}, {"N", false},
                              {"L12-3", false}, {"0.00", true}, {"-7.00", true}, {"100000000000000.00", true},
                              {"1000000000000000.00", true}, {"-01.00", false}, {"1.0", false}, {"1.000", false},
                              {"1.01", true}, {"12.", false}, {".00", false}, {"-.00", false}, {"-", false},
                              {"1001.0x", false}, {"10a1.00", false}}) {
        SCOPED_TRACE(c.text);
        ExpectKeptExactly<LinePointText>(c);
    }
}

TEST(ObservationTexts, IndexTextsComeBackAsTheyWereGiven)
{
    // Boundaries of the 32-bit range: "2147483647" and "-2147483648" are numbers, and "2147483648"
    // one past is not. "-0", "07" and "+7" are not the canonical print of any value.
    for (const TextCase& c : {TextCase{"7", true}, {"0", true}, {"-3", true}, {"", false}, {"07", false},
                              {"+7", false}, {"7.00", false}, {"99999999999", false}, {"x", false},
                              {"2147483647", true}, {"-2147483648", true}, {"2147483648", false}, {"-0", false},
                              {"-", false}, {"1x", false}}) {
        SCOPED_TRACE(c.text);
        ExpectKeptExactly<IndexText>(c);
    }
}

TEST(ObservationTexts, NumbersPrintAsTheTextsAlwaysDid)
{
    LinePointText line;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Covers the rounding edge 1001.005, negative zero, both NaN signs and infinity. The expected
    // text comes from the same formatter, so the test pins agreement with it rather than
    // particular digits.
    for (const double value : {1001.0, 1001.004, 1001.005, -0.0, 12.345, 1e16, 123456789.125, nan, -nan,
                               std::numeric_limits<double>::infinity()}) {
        line.SetNumber(value);
        EXPECT_EQ(line.str(), Utils::FormatFixedDot(value, 2)) << value;
        EXPECT_EQ(line.empty(), !std::isfinite(value)) << value;  // printed as nothing
        const LinePointText copy = line;  // a kept text is copied, not shared
        // Clearing the original after the copy shows that the copy holds its own text.
        line.clear();
        EXPECT_EQ(copy.str(), Utils::FormatFixedDot(value, 2)) << value;
    }
    IndexText index;
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int, so negating
    // it would not give an int minimum.
    index.SetNumber(-2147483647 - 1);
    EXPECT_EQ(index.str(), "-2147483648");
    // A text given after a number replaces it, and the other way round.
    line = "E";
    EXPECT_EQ(line.str(), "E");
    line.SetNumber(5);
    EXPECT_EQ(line.str(), "5.00");
}

TEST(ObservationTexts, AReadNameIsTakenAsMadeOnlyWhenItIsExactlyThat)
{
    FB_struct fb;
    SetSourceLineText(fb, 1001.0);
    SetSourcePointText(fb, 2002.0);
    fb.Tindex = 1;
    struct {
        const char* stored;
        bool made;
    } cases[] = {{"1001.00-2002.00", true}, {"1001.00-2002.0", false}, {"S1-2", false}, {"", false}};
    for (const auto& c : cases) {
        fb.name = c.stored;
        AdoptBuiltObservationName(fb);
        EXPECT_EQ(fb.name.IsBuilt(), c.made) << c.stored;
        // Whether built or given, ObservationName returns the stored text unchanged.
        EXPECT_EQ(ObservationName(fb), c.stored);
    }
    // A made name follows its texts; a given one does not.
    BuildObservationName(fb);
    SetReceiverLineText(fb, 3.0);
    SetReceiverPointText(fb, 4.0);
    // The built name now includes the receiver texts set after building, and ends with Tindex 1.
    EXPECT_EQ(ObservationName(fb), "1001.00-2002.00--3.00-4.00-1");
    fb.name = "kept";
    SetSourceLineText(fb, 9.0);
    // A plainly assigned name is no longer built, so a later source-line change leaves it alone.
    EXPECT_EQ(ObservationName(fb), "kept");
}

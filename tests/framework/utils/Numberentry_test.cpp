/*
 * Checks ReadNumberEntry, which reads typed text against a NumberField and returns either the
 * value or a problem text for the user. A field carries a name, an inclusive minimum and maximum,
 * an optional whole-number flag, and optionally a unit and a noun that change the wording of the
 * problem text.
 */
#include "framework/utils/Numberentry.h"

#include <gtest/gtest.h>

namespace {

// An entry is accepted from 0 to 1000, both ends included.
const Utils::NumberField hours{"Delta Hour", 0.0, 1000.0};
// The fourth argument asks for whole numbers, and the problem text then says "a whole number".
const Utils::NumberField iterations{"Max iterations", 0, 99, true};

// One entry row: the typed text, the field it is read against, the expected value, and the
// expected problem text.
struct Case {
    const char* text;
    const Utils::NumberField* field;
    double value;         // when taken
    const char* problem;  // empty when taken
};

// Surrounding blanks are ignored. Empty text, out-of-range values, overflow ("1e999"), "nan" and a
// decimal comma are all refused. The problem text quotes the raw text, blanks included, followed
// by a blank line and the allowed range.
TEST(NumberEntry, TakesOnlyANumberInTheFieldsRange)
{
    const Case cases[] = {
        {"6", &hours, 6.0, ""},
        {" 0.5 ", &hours, 0.5, ""},
        {"0", &hours, 0.0, ""},
        {"1000", &hours, 1000.0, ""},
        {"abc", &hours, 0, "\"abc\" is not a value for Delta Hour.\n\nEnter a number from 0 to 1000."},
        {"", &hours, 0, "\"\" is not a value for Delta Hour.\n\nEnter a number from 0 to 1000."},
        {"-1", &hours, 0, "\"-1\" is not a value for Delta Hour.\n\nEnter a number from 0 to 1000."},
        {"1000.5", &hours, 0, "\"1000.5\" is not a value for Delta Hour.\n\nEnter a number from 0 to 1000."},
        {"1e999", &hours, 0, "\"1e999\" is not a value for Delta Hour.\n\nEnter a number from 0 to 1000."},
        {"nan", &hours, 0, "\"nan\" is not a value for Delta Hour.\n\nEnter a number from 0 to 1000."},
        {"6,5", &hours, 0, "\"6,5\" is not a value for Delta Hour.\n\nEnter a number from 0 to 1000."},
        {"12", &iterations, 12.0, ""},
        {"4x", &iterations, 0, "\"4x\" is not a value for Max iterations.\n\nEnter a whole number from 0 to 99."},
        {"4.5", &iterations, 0, "\"4.5\" is not a value for Max iterations.\n\nEnter a whole number from 0 to 99."},
        {"100", &iterations, 0, "\"100\" is not a value for Max iterations.\n\nEnter a whole number from 0 to 99."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Utils::NumberEntry entry = Utils::ReadNumberEntry(c.text, *c.field);
        EXPECT_EQ(entry.problem, c.problem);
        // A value is present exactly when the problem text is empty; the two never appear
        // together.
        EXPECT_EQ(entry.value.has_value(), std::string(c.problem).empty());
        if (entry.value) {
            EXPECT_DOUBLE_EQ(*entry.value, c.value);
        }
    }
}

// The noun replaces "a value for <name>", and the unit gives "a number of metres".
TEST(NumberEntry, AFieldMayNameWhatItHoldsAndItsUnit)
{
    const Utils::NumberField threshold{"SMA threshold", 1, 50, false, "metres", "an SMA threshold"};
    EXPECT_EQ(Utils::ReadNumberEntry("x", threshold).problem,
              "\"x\" is not an SMA threshold.\n\nEnter a number of metres from 1 to 50.");
}

}  // namespace

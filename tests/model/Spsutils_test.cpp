#include <gtest/gtest.h>

#include "model/Spsutils.h"

namespace {

TEST(FixedWidth10, Table)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {123456789.6, " 123456790"}, {12345678.44, "12345678.4"}, {1234.5, "   1234.50"},
        {-12345678.9, "-12345678."}, {0.0, "      0.00"},         {99999999.99, "100000000."},
        {1e12, "1000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixedWidth10(c.value), c.text) << c.value;
}

}  // namespace

/*
 * Pins down the exact texts that numbers are written as and the grammar they are read by. Tables
 * pair values with expected texts for doubles in short form, fixed decimals and thousands groups.
 * The parsing tests then go to the limits of each type and just past them.
 */
#include "platform/text/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace duvran::text {
namespace {

TEST(Numbers, FormatDoubleHasTheRuntimeShape) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {1, "1"},
        {0.1, "0.1"},
        {1e20, "1E+20"},
        {1e-5, "1E-05"},
        {1e-4, "0.0001"},
        {1e15, "1E+15"},
        {1e14, "100000000000000"},
        {-60, "-60"},
        {1.5, "1.5"},
        {-0.0, "-0"},
        {123456789012345678.0, "1.2345678901234568E+17"},
        {12345678901234567.0, "12345678901234568"},
        {1e308, "1E+308"},
        {5e-324, "5E-324"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {0.30000000000000004, "0.30000000000000004"},
    };
    // The exponent form depends on the digits as well as the size. 1e15 has one significant digit
    // and becomes 1E+15, while 12345678901234567.0 needs 17 digits for its 17 places and is
    // written out; one place more brings the exponent back. Exponents have at least two digits.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatDouble(c.value), c.text);
    }
}

TEST(Numbers, FormatFixedRoundsHalfAwayFromZero) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {12.25, 1, "12.3"},
        {12.24, 1, "12.2"},
        {1, 1, "1.0"},
        {-12.25, 1, "-12.3"},
        {0.05, 1, "0.1"},
        {-0.04, 1, "0.0"},
        {9.96, 1, "10.0"},
        {999.5, 0, "1000"},
        {0.125, 2, "0.13"},
        {2.675, 2, "2.68"},
        {0, 3, "0.000"},
        {-0.0, 0, "0"},
        {1e20, 1, "100000000000000000000.0"},
        {1e-7, 2, "0.00"},
        {12.34, 1, "12.3"},
        {std::numeric_limits<double>::infinity(), 1, "Infinity"},
    };
    // 2.675 is stored slightly below that value, yet it rounds up to 2.68 as its written form
    // suggests. A result of zero loses its sign, so -0.04 gives 0.0, and a carry may add a digit:
    // 9.96 gives 10.0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text);
    }
}

TEST(Numbers, FormatGroupedByThousands) {
    struct Case {
        std::int64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {-999, "-999"},
        {-1234567, "-1,234,567"},
        {100000, "100,000"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    // The smallest value has no positive counterpart in 64 bits, so negating it first would
    // overflow. The minus is not counted as a digit: -999 gets no comma.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatGrouped(c.value), c.text);
    }
}

TEST(Numbers, FormatGroupedTextOfAnyLength) {
    struct Case {
        const char* number;
        const char* text;
    } cases[] = {
        {"100000000000000000000", "100,000,000,000,000,000,000"},
        {"-1234567.125", "-1,234,567.125"},
        {"999.5", "999.5"},
        {"0", "0"},
        {"NaN", "NaN"},
        {"-Infinity", "-Infinity"},
        {"1E+20", "1E+20"},
        {"-", "-"},
        {".5", ".5"},
        {"", ""},
    };
    // Grouping stops at the decimal point. A text that is not a plain number, such as 1E+20 or a
    // lone minus, comes back unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(FormatGrouped(std::string_view(c.number)), c.text);
    }
}

TEST(Numbers, ParseDoubleGrammar) {
    EXPECT_EQ(ParseDouble("1."), 1.0);
    EXPECT_EQ(ParseDouble(".5"), 0.5);
    EXPECT_EQ(ParseDouble("+1e3"), 1000.0);
    // Size is no reason to refuse: too large gives infinity and too small gives zero, although the
    // word Infinity itself is not read.
    EXPECT_TRUE(std::isinf(*ParseDouble("1e400")));
    EXPECT_EQ(ParseDouble("1e-400"), 0.0);
    for (const char* bad :
         {"", ".", "e5", "1e", "1e+", "--1", " 1", "1 ", "0x1A", "1_0", "Infinity", "1,5"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseDouble(bad));
    }
}

TEST(Numbers, ParseIntegers) {
    EXPECT_EQ(ParseInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(ParseInt64("+9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    // One above the largest value; it must be refused rather than wrap round to a negative number.
    EXPECT_FALSE(ParseInt64("9223372036854775808"));
    EXPECT_FALSE(ParseInt64("99999999999999999999"));
    // The second argument withdraws the leading plus that is accepted by default.
    EXPECT_FALSE(ParseInt64("+1", false));
    EXPECT_FALSE(ParseInt64("-"));
    EXPECT_FALSE(ParseInt32("2147483648"));
    EXPECT_EQ(ParseInt32("-2147483648"), std::numeric_limits<std::int32_t>::min());
}

}  // namespace
}  // namespace duvran::text

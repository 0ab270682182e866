#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

#include "platform/text/Base64.h"

namespace duvran::text {
namespace {

TEST(Utf8, OrdinalOrderFollowsUtf16CodeUnits) {
    // U+FF21 (BMP, above the surrogates) sorts after U+1F600 in UTF-16 but before it by code point.
    EXPECT_GT(CompareOrdinal("\xEF\xBC\xA1", "\xF0\x9F\x98\x80"), 0);
    EXPECT_LT(CompareOrdinal("a", "b"), 0);
    EXPECT_LT(CompareOrdinal("ab", "abc"), 0);
    EXPECT_EQ(CompareOrdinal("\xC3\xA9", "\xC3\xA9"), 0);
    EXPECT_LT(CompareOrdinal("Z", "a"), 0);
}

TEST(Utf8, WhiteSpaceTrimAndCase) {
    EXPECT_EQ(TrimEnd("done \t\xE3\x80\x80\n"), "done");  // ideographic space is white space
    EXPECT_EQ(Trim("\xC2\xA0x y "), "x y");
    EXPECT_EQ(ToLowerInvariant("API_KEY \xC3\x89"), "api_key \xC3\xA9");
    EXPECT_TRUE(EqualsIgnoreCase("Warning", "WARNING"));
    EXPECT_FALSE(EqualsIgnoreCase("warn", "warning"));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));  // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // surrogate
    EXPECT_TRUE(IsValidUtf8("\xEF\xBF\xBD ok"));
    EXPECT_FALSE(IsValidUtf8("\xE2\x82"));  // cut short
}

TEST(Base64, RoundTripsAndRefusesNonCanonical) {
    EXPECT_EQ(Base64UrlEncode("\xFB\xFF"), "-_8");
    EXPECT_EQ(Base64Encode("\xFB\xFF"), "+/8=");
    EXPECT_EQ(Base64UrlDecode("-_8"), std::string("\xFB\xFF"));
    EXPECT_FALSE(Base64UrlDecode("-_9"));  // unused bits set
    EXPECT_FALSE(Base64UrlDecode("+/8"));  // standard alphabet
    EXPECT_FALSE(Base64Decode("+/8"));     // padding missing
    EXPECT_EQ(Base64Decode(""), std::string());
}

}  // namespace
}  // namespace duvran::text

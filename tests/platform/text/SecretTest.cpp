/*
 * Checks, mostly at compile time, that a secret cannot turn into text by accident. Breaking one of
 * those rules stops the build instead of failing a test. The one run-time test covers revealing,
 * emptiness and comparison.
 */
#include "platform/text/Secret.h"

#include <fmt/format.h>
#include <fmt/ostream.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

namespace duvran::text {
namespace {

template <class T>
concept Streamable = requires(std::ostream& out, const T& value) {
    // std::string is asserted next to Secret below, so a concept that is false for everything
    // would be noticed.
    out << value;
};

// What must not compile: a secret reaches text only through Reveal.
static_assert(Streamable<std::string> && !Streamable<Secret>);
static_assert(fmt::is_formattable<std::string>::value && !fmt::is_formattable<Secret>::value);
static_assert(!std::is_convertible_v<Secret, std::string>);
// Convertible covers implicit conversions only; constructible also rules out an explicit
// std::string(secret).
static_assert(!std::is_constructible_v<std::string, Secret>);
static_assert(!std::is_convertible_v<Secret, std::string_view>);
static_assert(!std::is_constructible_v<std::string_view, Secret>);
static_assert(!std::is_convertible_v<Secret, const char*>);
static_assert(!std::is_convertible_v<Secret, bool>);
// Nor does a text become one unnoticed.
static_assert(!std::is_convertible_v<std::string, Secret>);
// Only the implicit way is closed: the explicit Secret("s3cret") below has to compile.
static_assert(!std::is_convertible_v<const char*, Secret>);

TEST(Secret, RevealsItsTextAndComparesByIt) {
    const Secret key("s3cret");
    EXPECT_EQ(key.Reveal(), "s3cret");
    EXPECT_FALSE(key.Empty());
    EXPECT_TRUE(Secret().Empty());
    EXPECT_TRUE(key == Secret("s3cret"));
    EXPECT_FALSE(key == Secret("S3CRET"));
}

}  // namespace
}  // namespace duvran::text

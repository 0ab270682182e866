/*
 * Runs ApiError::Refusal over a table of response bodies and compares each result with an optional
 * ApiError. A body that is absent, blank, not JSON, not an object or wrongly typed must give no
 * record and must not throw, since an exception would fail the test.
 */
#include <gtest/gtest.h>

#include "contracts/api/ApiError.h"

namespace duvran::contracts {
namespace {

using Details = std::optional<std::vector<std::optional<std::string>>>;

TEST(ApiError, RefusalNeverFails) {
    struct Case {
        std::optional<std::string_view> body;
        // Empty here means that the body could not be read as an error; ApiError{} means that it
        // was read and set none of the members.
        std::optional<ApiError> error;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {" \n ", std::nullopt},
        {"<html><body>Bad gateway</body></html>", std::nullopt},
        {"[]", std::nullopt},
        {R"("x")", std::nullopt},
        {"null", std::nullopt},
        {R"({"code":7})", std::nullopt},
        {R"({"details":"a"})", std::nullopt},
        {R"({"details":[1]})", std::nullopt},
        {R"({"code":"x"} trailing)", std::nullopt},
        {"{}", ApiError{}},
        {R"({"Code":"forbidden","trace":"y"})", ApiError{"forbidden", std::nullopt, std::nullopt}},
        {R"({"code":"x","detail":"Nope.","details":["a","b"]})", ApiError{"x", "Nope.", Details{{"a", "b"}}}},
        {R"({"details":null})", ApiError{}},
        {R"({"details":[]})",
         ApiError{std::nullopt, std::nullopt, Details{std::vector<std::optional<std::string>>{}}}},
        // A changed document's body reads as an error body without a code.
        {R"({"v":2,"kind":"project","updatedBy":"u1"})", ApiError{}},
    };
    for (const auto& c : cases) {
        // value_or keeps an absent body apart from an empty one in the failure output.
        SCOPED_TRACE(std::string(c.body.value_or("<absent>")));
        EXPECT_EQ(ApiError::Refusal(c.body), c.error);
    }
}

}  // namespace
}  // namespace duvran::contracts

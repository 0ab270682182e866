/*
 * Tabulates which texts are read as a request size and how many bytes they give, with units in
 * steps of 1024, so "10MB" is 10 * 1024 * 1024 = 10485760.
 */
#include <gtest/gtest.h>

#include "contracts/records/RequestSize.h"

namespace duvran::contracts {
namespace {

TEST(RequestSize, TryParse) {
    // One to nine digits are followed by an optional B, KB, MB or GB in any case. Leading zeros
    // count towards the nine, so "000000001KB" reads and one more zero is refused. The largest
    // value, 999999999GB, is about 1.07e18 and still fits in 64 bits. Zero is refused.
    struct Case {
        std::optional<std::string_view> text;
        bool reads;
        std::int64_t bytes;
    } cases[] = {
        {"10MB", true, 10485760},
        {"10mb", true, 10485760},
        {"10Mb", true, 10485760},
        {"1KB", true, 1024},
        {"1kB", true, 1024},
        {"512", true, 512},
        {"512B", true, 512},
        {"512b", true, 512},
        {"1GB", true, 1073741824},
        {"999999999GB", true, 999999999LL * 1073741824LL},
        {"000000001KB", true, 1024},
        {std::nullopt, false, 0},
        {"", false, 0},
        {"0", false, 0},
        {"0KB", false, 0},
        {"B", false, 0},
        {"KB", false, 0},
        {"10 MB", false, 0},
        {"1.5MB", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {"1TB", false, 0},
        {"1K", false, 0},
        {"0000000001KB", false, 0},
        {"1234567890", false, 0},
        {" 1KB", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.value_or("<absent>")));
        // The odd start value shows that a refusal sets the output to 0.
        std::int64_t bytes = -7;
        EXPECT_EQ(RequestSize::TryParse(c.text, bytes), c.reads);
        EXPECT_EQ(bytes, c.bytes);
    }
}

}  // namespace
}  // namespace duvran::contracts

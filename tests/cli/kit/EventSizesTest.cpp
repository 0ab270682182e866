// The byte cells of stream and entity-store tables: what is held, and the limit it is held to.
#include "cli/kit/EventSizes.h"

#include <gtest/gtest.h>

namespace duvran::cli {
namespace {

TEST(EventSizes, SizeAndLimit) {
    constexpr std::int64_t kTiB = std::int64_t{1} << 40;
    struct Case {
        std::int64_t bytes;
        std::string size;
        std::string limit;
    };
    const Case cases[] = {
        {0, "0 B", "-"},
        {-5, "0 B", "-"},
        {1023, "1023 B", "1023 B"},
        {1024, "1 KiB", "1 KiB"},
        {1536, "1.5 KiB", "1.5 KiB"},
        {1048575, "1 MiB", "1 MiB"},
        {5 * 1024 * kTiB, "5120 TiB", "5120 TiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(EventSizes::Size(c.bytes), c.size);
        EXPECT_EQ(EventSizes::Limit(c.bytes), c.limit);
    }
}

}  // namespace
}  // namespace duvran::cli

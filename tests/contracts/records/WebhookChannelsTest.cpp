/*
 * Pins the exact wording of the two-line message WebhookChannels::Undeclared returns, comparing
 * the whole text so that a change in quoting, spacing or line ending fails.
 */
#include <gtest/gtest.h>

#include "contracts/records/WebhookChannels.h"

namespace duvran::contracts {
namespace {

TEST(WebhookChannels, UndeclaredIsTheHubsTwoLines) {
    EXPECT_EQ(
        WebhookChannels::Undeclared("p", "api", "1.0", "orders"),
        "The webhook 'p/api@1.0' publishes into channel 'orders', but the project has no such channel, so no "
        "gateway serves it. Name a channel the project has, or create one:\n"
        "duvran channel create p/orders");
}

// With no version the '@' still stands and nothing follows it, so the webhook reads 'p/api@'; the
// rest of the text is unchanged.
TEST(WebhookChannels, AbsentPartsAddNothing) {
    EXPECT_EQ(
        WebhookChannels::Undeclared("p", "api", std::nullopt, "orders"),
        "The webhook 'p/api@' publishes into channel 'orders', but the project has no such channel, so no "
        "gateway serves it. Name a channel the project has, or create one:\n"
        "duvran channel create p/orders");
    // The break before the command must be a bare line feed.
    EXPECT_NE(
        WebhookChannels::Undeclared("p", "api", "1.0", "orders"),
        "The webhook 'p/api@1.0' publishes into channel 'orders', but the project has no such channel, so no "
        "gateway serves it. Name a channel the project has, or create one:\r\n"
        "duvran channel create p/orders");
}

}  // namespace
}  // namespace duvran::contracts

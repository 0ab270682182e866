// "project/name" arguments, display names of owners and publishers, and version texts.
#include "cli/resolution/Names.h"

#include <gtest/gtest.h>

namespace duvran::cli {
namespace {

// Only the first '/' divides, so "a/b/c" keeps "b/c" as its name and a later name check can refuse
// it. A missing project is nullopt, while "/x" gives an empty one, so the two stay apart. No
// argument at all gives an empty name.
TEST(Names, SplitProjectAtTheFirstSlash) {
    EXPECT_EQ(Names::SplitProject("a/b/c"), (Names::Split{"a", "b/c"}));
    EXPECT_EQ(Names::SplitProject("orders"), (Names::Split{std::nullopt, "orders"}));
    EXPECT_EQ(Names::SplitProject("/x"), (Names::Split{"", "x"}));
    EXPECT_EQ(Names::SplitProject(std::nullopt), (Names::Split{std::nullopt, ""}));
}

// A refusal is a message, and nullopt means the text may be used. The part before the slash
// follows the lower-case rule; the part after it may hold capitals, '.' and '_', but can't start
// with '-'. KameletRefusal is narrower: it turns down the '.' that ValueRefusal lets through.
TEST(Names, ValueAndKameletRefusals) {
    EXPECT_EQ(Names::ValueRefusal("sales/DB_URL.main"), std::nullopt);
    EXPECT_EQ(Names::ValueRefusal("DB_URL"), std::nullopt);
    EXPECT_EQ(Names::ValueRefusal("Sales/DB_URL"),
              "'Sales' isn't a valid name. A name can use only lower-case letters, digits and hyphens, such "
              "as 'sales'.");
    EXPECT_EQ(
        Names::ValueRefusal("sales/-x"),
        "'-x' isn't a variable or secret name the platform can use. A variable or secret name can use only "
        "letters (A-Z, a-z), digits, '.', '_' and '-'. It must start with a letter or digit and have at most "
        "200 characters.");
    EXPECT_EQ(Names::KameletRefusal("sales/my_kamelet-2"), std::nullopt);
    EXPECT_EQ(
        Names::KameletRefusal("sales/my.kamelet"),
        "'my.kamelet' can't name a kamelet: Camel reads a kamelet file name only up to its first '.', so "
        "kamelet:my.kamelet fails at startup. Use ASCII letters, digits, '_' and '-'.");
}

// An owner without a name falls back to its id, "u1"; one without a project shows the bare name.
// An integration as publisher falls back to its id already when the project is missing, and its
// version is left out.
TEST(Names, OwnersAndPublishers) {
    using contracts::EventPublisher;
    using contracts::RecordOwner;
    EXPECT_EQ(Names::Of(RecordOwner{"integration", "u1", "sales", "orders", true}), "sales/orders");
    EXPECT_EQ(Names::Of(RecordOwner{"integration", "u1", std::nullopt, "orders", false}), "orders (deleted)");
    EXPECT_EQ(Names::Of(RecordOwner{"integration", "u1", "sales", std::nullopt, true}), "u1");
    EXPECT_EQ(Names::Of(EventPublisher{"api", "u2", "sales", "orders", true, "1.2.0"}),
              "api:sales/orders/1.2.0");
    EXPECT_EQ(Names::Of(EventPublisher{"api", "u2", "sales", "orders", false, std::nullopt}),
              "api:sales/orders (deleted)");
    EXPECT_EQ(Names::Of(EventPublisher{"integration", "u3", "sales", "orders", true, "1.2.0"}),
              "sales/orders");
    EXPECT_EQ(Names::Of(EventPublisher{"integration", "u3", std::nullopt, "orders", true, std::nullopt}),
              "u3");
}

TEST(Names, Versions) {
    EXPECT_TRUE(Names::IsVersion("1.2.0"));
    EXPECT_TRUE(Names::IsVersion("1.3.0-beta.1"));
    // Build metadata after '+' is refused here although semantic versioning allows it.
    EXPECT_FALSE(Names::IsVersion("1.3.0+7"));
    EXPECT_FALSE(Names::IsVersion("1.3"));
    EXPECT_EQ(Names::VersionRefusal("v1"), "'v1' isn't a semantic version, such as 1.2.0 or 1.3.0-beta.1.");
}

}  // namespace
}  // namespace duvran::cli

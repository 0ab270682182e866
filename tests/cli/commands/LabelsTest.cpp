#include "cli/commands/Labels.h"

#include <gtest/gtest.h>

#include "cli/commands/Groups.h"

namespace duvran::cli {
namespace {

TEST(Labels, ReadKeepsFirstPlaceAndLastValue) {
    const auto labels = Labels::Read({"team=a", "tier", "team=b", "x=y=z", "=v"});
    EXPECT_EQ(labels.Entries(), (std::vector<std::pair<std::string, std::string>>{
                                    {"team", "b"}, {"tier", ""}, {"x", "y=z"}, {"", "v"}}));
    EXPECT_TRUE(Labels::Read({}).Empty());
}

TEST(Labels, Matches) {
    const auto held = Labels::Read({"team=a", "tier=", "on=yes"});
    struct Case {
        const char* name;
        std::optional<LabelMap> labels;
        std::vector<std::string> wanted;
        bool matches;
    } cases[] = {
        {"every wanted pair held", held, {"team=a", "on=yes"}, true},
        {"keys are case-sensitive", held, {"Team=a"}, false},
        {"values compare exactly", held, {"team=A"}, false},
        {"a key without '=' wants the empty value", held, {"tier"}, true},
        {"a key without '=' does not match a value", held, {"team"}, false},
        {"nothing wanted matches anything", held, {}, true},
        {"absent labels match only nothing wanted", std::nullopt, {}, true},
        {"absent labels match no pair", std::nullopt, {"team=a"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Labels::Matches(c.labels, Labels::Read(c.wanted)), c.matches);
    }
}

TEST(Labels, Text) {
    EXPECT_EQ(Labels::Text(Labels::Read({"team=a", "tier"})), "team=a, tier=");
    EXPECT_EQ(Labels::Text(std::nullopt), "");
}

TEST(Groups, FourVerbsAddedLastInOrder) {
    const auto groups = Groups::Build();
    cmdline::Command root("duvran", "Tool.");
    root.Add(std::make_shared<cmdline::Command>("login", "Log in."));
    Groups::AddTo(groups, root);
    std::vector<std::string> names;
    for (const auto& command : root.Subcommands()) names.emplace_back(command->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"login", "get", "describe", "delete", "create"}));
    EXPECT_EQ(groups.Create->Description(), "Create one thing, the same as <kind> create.");
    EXPECT_EQ(groups, groups);
    EXPECT_NE(groups, Groups::Build());
    EXPECT_EQ(groups.ToString(),
              "Groups { Get = get, Describe = describe, Delete = delete, Create = create }");
}

}  // namespace
}  // namespace duvran::cli

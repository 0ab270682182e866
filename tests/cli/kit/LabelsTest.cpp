/*
 * Checks how labels are read from KEY=VALUE words and from a stored document, how they are matched
 * against wanted labels, and how they are shown. Both sources end up as the same ordered map of
 * keys to optional texts, so a filter typed by a user can be compared with labels stored as JSON
 * of other types. The last test is separate: it checks the group commands and their place in the
 * command tree.
 */
#include "cli/kit/Labels.h"

#include <gtest/gtest.h>

#include "cli/kit/Groups.h"
#include "platform/json/Parser.h"

namespace duvran::cli {
namespace {

// "team=b" changes the value of the first entry but doesn't move it behind "tier". The split is at
// the first '=', so "x=y=z" has the value "y=z". A word without '=' gets an empty value, and "=v"
// is kept under an empty key.
TEST(Labels, ReadKeepsFirstPlaceAndLastValue) {
    const auto labels = Labels::Read({"team=a", "tier", "team=b", "x=y=z", "=v"});
    EXPECT_EQ(labels.Entries(), (std::vector<std::pair<std::string, std::optional<std::string>>>{
                                    {"team", "b"}, {"tier", ""}, {"x", "y=z"}, {"", "v"}}));
    EXPECT_TRUE(Labels::Read({}).Empty());
}

TEST(Labels, Matches) {
    // Matching asks whether each wanted pair is held; other held labels don't matter. "tier" and
    // "tier=" are the same pair, so a bare key isn't a test for mere presence: "team" fails
    // against "team=a".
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

TEST(Labels, OfADocument) {
    struct Case {
        const char* name;
        const char* document;
        // Two levels of absence are kept apart: the outer optional is empty when the document has
        // no label object, and an inner one is empty for a label whose value is null.
        std::optional<std::vector<std::pair<std::string, std::optional<std::string>>>> labels;
        std::string text;
    } cases[] = {
        {"every label as its cell text",
         R"({"spec":{"labels":{"team":"a","on":true,"off":false,"n":5,"f":1.50}}})",
         std::vector<std::pair<std::string, std::optional<std::string>>>{
             {"team", "a"}, {"on", "yes"}, {"off", "no"}, {"n", "5"}, {"f", "1.50"}},
         "team=a, on=yes, off=no, n=5, f=1.50"},
        // A null label stays none, so that a map written back holds it as it came; its text is empty.
        {"a null label", R"({"spec":{"labels":{"team":null,"tier":"1"}}})",
         std::vector<std::pair<std::string, std::optional<std::string>>>{{"team", std::nullopt},
                                                                         {"tier", "1"}},
         "team=, tier=1"},
        {"no spec", R"({"kind":"project"})", std::nullopt, ""},
        {"a spec that is no object", R"({"spec":"x"})", std::nullopt, ""},
        {"labels that are an array", R"({"spec":{"labels":["a=b"]}})", std::nullopt, ""},
        {"labels that are a text", R"({"spec":{"labels":"a=b"}})", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = json::Parse(c.document);
        const auto labels = Labels::Of(document);
        // This has to be an ASSERT, because the expected labels are dereferenced below when the
        // document has some.
        ASSERT_EQ(labels.has_value(), c.labels.has_value());
        if (labels) {
            EXPECT_EQ(labels->Entries(), *c.labels);
        }
        EXPECT_EQ(Labels::Text(document), c.text);
    }
    // A filter is compared with the shown text of a label, not with its JSON: true is held as
    // "yes", so "on=true" finds nothing.
    const auto on = json::Parse(R"({"spec":{"labels":{"on":true}}})");
    EXPECT_TRUE(Labels::Matches(Labels::Of(on), Labels::Read({"on=yes"})));
    EXPECT_FALSE(Labels::Matches(Labels::Of(on), Labels::Read({"on=true"})));
}

// AddTo appends to what the root already has, so "login" stays first and the four groups follow in
// a fixed order.
TEST(Groups, FourVerbsAddedLastInOrder) {
    const auto groups = Groups::Build();
    cmdline::Command root("duvran", "Tool.");
    root.Add(std::make_shared<cmdline::Command>("login", "Log in."));
    Groups::AddTo(groups, root);
    std::vector<std::string> names;
    for (const auto& command : root.Subcommands()) names.emplace_back(command->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"login", "get", "describe", "delete", "create"}));
    EXPECT_EQ(groups.Create->Description(), "Create one thing, the same as <kind> create.");
    // Two separately built sets are unequal although their commands have the same names, so
    // equality isn't decided by the names.
    EXPECT_EQ(groups, groups);
    EXPECT_NE(groups, Groups::Build());
    EXPECT_EQ(groups.ToString(),
              "Groups { Get = get, Describe = describe, Delete = delete, Create = create }");
}

}  // namespace
}  // namespace duvran::cli

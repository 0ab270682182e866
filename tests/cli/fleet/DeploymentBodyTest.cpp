// The deployment write texts and the k=v and header readers.
#include "cli/fleet/DeploymentBody.h"

#include <gtest/gtest.h>

namespace duvran::cli {
namespace {

// Brackets around key and value make empty texts and stray spaces visible: " a = 1 " shows as [ a
// ]=[ 1 ]. Entries follow the map's own order, which the expected texts depend on.
std::string Joined(const Body::Texts& map) {
    std::string text;
    for (const auto& [key, value] : map) text += "[" + key + "]=[" + value + "]";
    return text;
}

// An override without a value prints as (null), so it can't be confused with one set to an empty
// text.
std::string Joined(const Body::OverrideMap& map) {
    std::string text;
    for (const auto& [key, value] : map) text += key + "=" + value.value_or("(null)") + ";";
    return text;
}

TEST(DeploymentBody, WritesOnlyWhatWasGiven) {
    EXPECT_EQ(Body::Deployment(std::nullopt, std::nullopt, std::nullopt), "{}");
    // An empty version or state is left out like an absent one, but an override map that is
    // present and empty is still written, as {}.
    EXPECT_EQ(Body::Deployment("", "", std::nullopt), "{}");
    EXPECT_EQ(Body::Deployment(std::nullopt, std::nullopt, Body::OverrideMap{}),
              R"({"variableOverrides":{}})");
    EXPECT_EQ(Body::Deployment("1.4.0", "started", std::nullopt), R"({"version":"1.4.0","state":"started"})");
    EXPECT_EQ(Body::Deployment("1.3.0", std::nullopt, std::nullopt), R"({"version":"1.3.0"})");
    // b is given before a and is expected first in the JSON, so the overrides must keep the order
    // given rather than be sorted.
    Body::OverrideMap overrides{{"b", "2"}, {"a", std::nullopt}};
    EXPECT_EQ(Body::Deployment("latest", "started", overrides),
              R"({"version":"latest","state":"started","variableOverrides":{"b":"2","a":null}})");
}

TEST(DeploymentBody, RestartNonceKeepsItsSign) {
    EXPECT_EQ(Body::Restart(0), R"({"restartNonce":0})");
    EXPECT_EQ(Body::Restart(-42), R"({"restartNonce":-42})");
}

TEST(DeploymentBody, OverridesDropRemovedThenSetAdded) {
    Body::OverrideMap current{{"a", "1"}, {"b", "2"}};
    EXPECT_EQ(Joined(Body::Overrides(current, Body::Texts{{"b", "3"}, {"c", "4"}}, {"a"})), "b=3;c=4;");
    EXPECT_EQ(Joined(Body::Overrides(std::nullopt, {}, {"x"})), "");
    // Here a is both removed and added. Removal comes first, so the new value survives and a moves
    // behind b; in the other order a would be lost.
    EXPECT_EQ(Joined(Body::Overrides(current, Body::Texts{{"a", "9"}}, {"a"})), "b=2;a=9;");
}

TEST(DeploymentBody, PairsAndHeaders) {
    struct Case {
        bool headers;
        std::vector<std::string> texts;
        std::string map;  // empty with a bad text
        std::string bad;
    };
    // A pair splits at its first equals sign. A header splits at whichever of colon and equals
    // sign comes first, except that a leading colon belongs to the name, so ":x=y" gives :x and y.
    // A repeated name keeps the last value, and names differing in case stay apart.
    const Case cases[] = {
        {false, {"a=b=c"}, "[a]=[b=c]", ""},
        {false, {"k="}, "[k]=[]", ""},
        {false, {"=x"}, "", "=x"},
        {false, {"a=1", "plain", "b=2"}, "", "plain"},
        {false, {"a=1", "a=2"}, "[a]=[2]", ""},
        {false, {" a = 1 "}, "[ a ]=[ 1 ]", ""},
        {false, {}, "", ""},
        {true, {"X-Trace: 42"}, "[X-Trace]=[42]", ""},
        {true, {"a=b:c"}, "[a]=[b:c]", ""},
        {true, {"a:b=c"}, "[a]=[b=c]", ""},
        {true, {":x=y"}, "[:x]=[y]", ""},
        {true, {"Name:"}, "[Name]=[]", ""},
        {true, {"plain"}, "", "plain"},
        {true, {":"}, "", ":"},
        {true, {"=v"}, "", "=v"},
        {true, {"A: 1", "A: 2", "a: 3"}, "[A]=[2][a]=[3]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.headers ? "headers " : "pairs ") + (c.texts.empty() ? std::string() : c.texts[0]));
        const Body::PairResult result = c.headers ? Body::Headers(c.texts) : Body::Pairs(c.texts);
        if (c.bad.empty()) {
            // An assertion that ends the test here, because the map is dereferenced below.
            ASSERT_TRUE(result.Map.has_value());
            EXPECT_FALSE(result.Bad.has_value());
            EXPECT_EQ(Joined(*result.Map), c.map);
        } else {
            EXPECT_FALSE(result.Map.has_value());
            EXPECT_EQ(result.Bad, c.bad);
        }
    }
    // An absent list reads as an empty map, not as a bad text.
    EXPECT_TRUE(Body::Pairs(std::nullopt).Map->empty());
    EXPECT_TRUE(Body::Headers(std::nullopt).Map->empty());
}

}  // namespace
}  // namespace duvran::cli

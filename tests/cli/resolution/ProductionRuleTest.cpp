// The environment's sources, the production rule's decision and the typed line it suggests.
#include "cli/resolution/ProductionRule.h"

#include <gtest/gtest.h>

#include "cli/options/Verb.h"
#include "cli/resolution/EnvironmentResolution.h"
#include "platform/cmdline/Parser.h"

namespace duvran::cli {
namespace {

TEST(EnvironmentResolution, OptionThenVariableAreNamedTheContextsIsNot) {
    ResolvedEnvironment environment;
    std::optional<CliError> refusal;
    ASSERT_TRUE(EnvironmentResolution::TryResolve({"o", "v", "c"}, environment, refusal));
    EXPECT_EQ(environment, (ResolvedEnvironment{{"o", "--env"}, true}));
    ASSERT_TRUE(EnvironmentResolution::TryResolve({std::nullopt, "v", "c"}, environment, refusal));
    EXPECT_EQ(environment, (ResolvedEnvironment{{"v", "DUVRAN_ENV"}, true}));
    ASSERT_TRUE(EnvironmentResolution::TryResolve({std::nullopt, std::nullopt, "c"}, environment, refusal));
    EXPECT_EQ(environment, (ResolvedEnvironment{{"c", "context"}, false}));
    EXPECT_FALSE(EnvironmentResolution::TryResolve({}, environment, refusal));
    EXPECT_EQ(refusal->Message, "No environment is set.");

    const ResolvedEnvironment fromContext{{"prod", "context"}, false};
    EXPECT_FALSE(EnvironmentResolution::TryUseForWrite(fromContext, false, "duvran x", "--env"));
    EXPECT_FALSE(EnvironmentResolution::TryUseForWrite({{"prod", "--env"}, true}, true, "duvran x", "--env"));
    auto refused = EnvironmentResolution::TryUseForWrite(fromContext, true, "duvran x", "--env");
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused,
              CliError(2, "--env is required to write to production environment 'prod'.", std::nullopt,
                       std::vector<Fix>{{"To go ahead, run:", "duvran x --env prod"}}));
}

TEST(ProductionRule, TheTypedLineQuotesOnlyEmptyWordsAndWordsWithWhiteSpace) {
    auto root = Verb::Named("duvran", "");
    auto command = Verb::Named("set", "");
    command->Add(Verb::Text("--reason", ""));
    command->Add(Verb::Optional("name", "", Verb::Place::Name));
    root->Add(command);

    auto parse = cmdline::Parser::Parse(*root, {"set", "a\u00a0b\"c", "--reason", "", "--reason=two words"});

    EXPECT_EQ(ProductionRule::Typed(parse),
              "duvran set \"a\u00a0b\"c\" --reason \"\" --reason \"two words\"");
}

// The mark is read on its own: a member this client would refuse elsewhere in the spec must not make
// a production environment writable without naming it. Only the environment named, with its spec and
// a boolean mark, says whether it is production; anything else leaves the mark unknown, as a body that
// isn't JSON does, and nothing is written on that.
TEST(ProductionRule, TheMarkIsReadOnItsOwn) {
    using Mark = ProductionRule::Mark;
    struct Case {
        const char* name;
        const char* body;
        Mark mark;
    } const cases[] = {
        {"marked", R"({"id":"prod","spec":{"isProduction":true}})", Mark::Production},
        {"the mark in another case", R"({"id":"prod","spec":{"ISPRODUCTION":true}})", Mark::Production},
        {"another member unreadable",
         R"({"id":"prod","spec":{"isProduction":true,"protection":{"offlineStartMaxAge":90}}})", Mark::Production},
        {"not marked", R"({"id":"prod","spec":{"isProduction":false}})", Mark::NotProduction},
        {"a spec without the mark", R"({"id":"prod","spec":{"order":2}})", Mark::NotProduction},
        {"mark not a flag", R"({"id":"prod","spec":{"isProduction":"true"}})", Mark::Unknown},
        {"a null mark", R"({"id":"prod","spec":{"isProduction":null}})", Mark::Unknown},
        {"no spec", R"({"id":"prod","kind":"environment"})", Mark::Unknown},
        {"a null spec", R"({"id":"prod","spec":null})", Mark::Unknown},
        {"spec not an object", R"({"id":"prod","spec":[true]})", Mark::Unknown},
        {"the spec spelled otherwise", R"({"id":"prod","SPEC":{"isProduction":true}})", Mark::Unknown},
        {"null", "null", Mark::Unknown},
        {"an array", "[]", Mark::Unknown},
        {"another environment", R"({"id":"dev","spec":{"isProduction":false}})", Mark::Unknown},
        {"no name of it", R"({"spec":{"isProduction":false}})", Mark::Unknown},
        {"named by its name", R"({"name":"prod","spec":{"isProduction":true}})", Mark::Production},
        // An environment is named by its id: another id beside its name is another environment.
        {"another's id beside its name", R"({"id":"7f3a9c","name":"prod","spec":{"isProduction":true}})",
         Mark::Unknown},
        {"not JSON", "<html>", Mark::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProductionRule::Marked marked = ProductionRule::MarkOf("prod", c.body);
        EXPECT_EQ(marked.Value, c.mark);
        EXPECT_EQ(marked.Error.has_value(), c.mark == Mark::Unknown);
    }
}

}  // namespace
}  // namespace duvran::cli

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
    command->Add(Verb::Optional("name", ""));
    root->Add(command);

    auto parse = cmdline::Parser::Parse(*root, {"set", "a\u00a0b\"c", "--reason", "", "--reason=two words"});

    EXPECT_EQ(ProductionRule::Typed(parse),
              "duvran set \"a\u00a0b\"c\" --reason \"\" --reason \"two words\"");
}

}  // namespace
}  // namespace duvran::cli

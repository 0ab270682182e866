/*
 * Checks two functions that work from the documents of an apply: one writes a short summary for
 * each API version, the other lists the environments whose gateways are affected by the results.
 * Both get the parsed set and a default project, finance, for documents that name none. The sets
 * are split from inline YAML by SetOf, so no files or hub are needed.
 */
#include "cli/delivery/ApiRows.h"

#include <gtest/gtest.h>

namespace duvran::cli {
namespace {

ApplySet SetOf(const std::string& text) {
    ApplySet set;
    set.Documents = YamlDocument::Split("apis.yaml", text);
    return set;
}

TEST(ApiRowsTest, SummariesOfApiVersions) {
    const ApplySet set = SetOf(
        "kind: api-version\nmetadata: {api: orders, name: 1.0.0}\nspec: {rateLimit: {permitLimit: 100, "
        "window: 1m}}\n"
        "---\nkind: api-version\nmetadata: {api: orders, name: 2.0.0, project: sales}\nspec: {type: "
        "webhook}\n"
        "---\nkind: api-version\nmetadata: {api: hooks, name: 1.0.0}\nspec: {type: webhook, channel: in}\n"
        "---\nkind: api-version\nmetadata: {api: bad, name: 1.0.0}\nspec: [x]\n"
        "---\nkind: api-version\nmetadata: {name: 1.0.0}\nspec: {}\n");
    // The defaults show here. Without a type the summary says proxy, a webhook without a channel
    // takes the name of its API, and a spec that is a list counts as one with nothing set. The
    // last document names no API and gets no row.
    const Rows::Texts expected{
        {"api-version/finance/orders@1.0.0", "type proxy, rate limit 100/1m"},
        {"api-version/sales/orders@2.0.0", "type webhook, channel orders"},
        {"api-version/finance/hooks@1.0.0", "type webhook, channel in"},
        {"api-version/finance/bad@1.0.0", "type proxy"},
    };
    EXPECT_EQ(ApiRows::Summaries(set, "finance"), expected);
}

TEST(ApiRowsTest, EnvironmentsWhoseGatewaysChanged) {
    const ApplySet set = SetOf(
        "kind: gateway\nmetadata: {name: edge}\nspec: {environment: prod}\n"
        "---\nkind: API-Deployment\nmetadata: {api: orders, environment: test}\nspec: {}\n");
    const auto row = [](const char* kind, const char* name, const char* outcome, const char* environment) {
        contracts::ApplyResult result;
        result.kind = kind;
        result.name = name;
        result.project = "finance";
        result.outcome = outcome;
        if (*environment != '\0') result.environment = environment;
        return result;
    };
    const std::vector<contracts::ApplyResult> rows{
        row("gateway", "edge", "created", ""),         row("api", "orders", "updated", ""),
        row("api-deployment", "x", "created", "prod"), row("environment", "dev", "unchanged", ""),
        row("environment", "stage", "created", ""),
    };
    // The environments come in the order first met, without repeats. The gateway's document gives
    // prod, and the later prod row adds nothing. Only the API-Deployment document for orders can
    // supply test, so its kind matches despite the capitals. The unchanged dev is skipped, while
    // the created stage counts under its own name.
    EXPECT_EQ(ApiRows::Reprojected(set, rows, "finance"),
              (std::vector<std::string>{"prod", "test", "stage"}));
}

}  // namespace
}  // namespace duvran::cli

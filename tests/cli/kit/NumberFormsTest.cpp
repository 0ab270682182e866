// Every sentence that words a member its record binds as a whole number (a limit, a size, a count)
// reads the member as the record does: a JSON number or a string holding one, so the two forms a
// hub may send give the same text. The gateway rules are read as JSON, not as their record: a
// limit's calls given as a JSON text are no limit there.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/apis/GatewayRules.h"
#include "cli/develop/ApiRows.h"
#include "cli/kit/CommandsOnHub.h"
#include "platform/json/Parser.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// The text with every "#n#" written as the number n, or as a JSON string holding it.
std::string Written(std::string text, bool asString) {
    for (std::size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at)) {
        const std::size_t end = text.find('#', at + 1);
        const std::string number = text.substr(at + 1, end - at - 1);
        const std::string form = asString ? "\"" + number + "\"" : number;
        text.replace(at, end - at + 1, form);
        at += form.size();
    }
    return text;
}

// What a command prints on standard output with the hub answering each route with its body.
std::string Printed(const std::vector<std::pair<std::string, std::string>>& routes,
                    const std::vector<std::string>& words) {
    TestHub hub;
    for (const auto& [route, body] : routes) hub.On("GET", route, HubReply::Json(200, body));
    TestShell shell;
    OnHub(shell, hub, "p");
    const auto run = shell.Run(words);
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    return run.Out;
}

struct Case {
    const char* name;
    const char* json;                                     // "#600#" where a number stands
    std::function<std::string(const std::string&)> text;  // the sentence made of that JSON
    const char* words;                                    // what the number form must say
    bool textIsNone = false;  // the string form reads as no such number: the words are not said
};

TEST(NumberForms, EverySentenceOfABoundNumberReadsBothForms) {
    const Case cases[] = {
        {"gateway limits",
         R"({"callerLimit":{"permitLimit":#600#,"window":"1m"},"subscriptionLimit":{"permitLimit":#100#,"window":"1h"}})",
         [](const std::string& json) {
             const json::Value spec = json::Parse(json);
             return GatewayRules::LimitsSentence(&spec);
         },
         "600 calls per 1m from one caller address, counted by each APIM instance. 100 calls per 1h per "
         "subscription", true},
        {"gateway rule limit", R"({"permitLimit":#600#,"window":"90s"})",
         [](const std::string& json) {
             const json::Value limit = json::Parse(json);
             return GatewayRules::Limit(&limit).value_or("none");
         },
         "600/1m30s", true},
        {"what an API deployment narrows",
         R"({"callerLimit":{"permitLimit":#60#,"window":"1m"},"subscriptionLimit":{"permitLimit":#5#,"window":"1s"}})",
         [](const std::string& json) { return GatewayRules::Narrowing(json::Parse(json)); },
         "caller limit 60/1m; subscription limit 5/1s", true},
        {"an applied API version",
         R"({"kind":"api-version","metadata":{"api":"orders","name":"1.0.0"},)"
         R"("spec":{"rateLimit":{"permitLimit":#100#,"window":"1m"}}})",
         [](const std::string& json) {
             ApplySet set;
             set.Documents = YamlDocument::Split("apis.yaml", json);
             const Rows::Texts summaries = ApiRows::Summaries(set, "p");
             return summaries.empty() ? std::string() : summaries.begin()->second;
         },
         "type proxy, rate limit 100/1m"},
        {"describe gateway",
         R"({"id":"edge","spec":{"callerLimit":{"permitLimit":#600#,"window":"1m"},)"
         R"("subscriptionLimit":{"permitLimit":#100#,"window":"1h"}}})",
         [](const std::string& json) {
             return Printed({{"/api/v1/gateways/edge", json}, {"/api/v1/apim/instances", R"({"items":[]})"}},
                            {"describe", "gateway", "edge"});
         },
         "600 calls per 1m from one caller address", true},
        {"get apiversions",
         R"({"items":[{"name":"1","spec":{"type":"proxy","rateLimit":{"permitLimit":#600#,"window":"1m"}}}]})",
         [](const std::string& json) {
             return Printed({{"/api/v1/projects/p/apis/orders/versions", json},
                             {"/api/v1/environments", R"({"items":[]})"},
                             {"/api/v1/projects/p/apis/orders/deployments", R"({"items":[]})"}},
                            {"get", "apiversions", "orders"});
         },
         "600/1m"},
        {"get environments",
         R"({"items":[{"id":"dev","spec":{"order":#2#,"budgets":{"eventsBytes":#4294967296#,)"
         R"("entityEventsBytes":#1048576#,"entityStoreBytes":#536870912#,"runsBytes":#1024#}},)"
         R"("status":{"agentsOnline":#1#,"agentsTotal":#2#}}]})",
         [](const std::string& json) {
             return Printed({{"/api/v1/environments", json}, {"/api/v1/gateways", R"({"items":[]})"}},
                            {"get", "environments"});
         },
         "dev    2       no           4 GiB           1 MiB           512 MiB        -          1/2 online"},
        {"describe environment",
         R"({"id":"dev","spec":{"budgets":{"eventsBytes":#4294967296#,"entityStoreBytes":#536870912#}},)"
         R"("status":{"agentsOnline":#1#,"agentsTotal":#2#}})",
         [](const std::string& json) {
             return Printed({{"/api/v1/environments/dev", json}}, {"describe", "environment", "dev"});
         },
         "Events budget:         4 GiB\nEntity store budget:   512 MiB\n"},
        {"describe project",
         R"({"id":"shop","spec":{"budgets":{"storeBytes":#2147483648#}},"status":{"storeUsedBytes":#1024#}})",
         [](const std::string& json) {
             return Printed({{"/api/v1/projects/shop", json},
                             {"/api/v1/projects/shop/integrations", R"({"items":[]})"},
                             {"/api/v1/deployments?project=shop", R"({"items":[]})"}},
                            {"describe", "project", "shop"});
         },
         "Store size:    2 GiB\nStore used:    1 KiB\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string asNumber = c.text(Written(c.json, false));
        const std::string asString = c.text(Written(c.json, true));
        EXPECT_NE(asNumber.find(c.words), std::string::npos) << asNumber;
        if (c.textIsNone) {
            EXPECT_EQ(asString.find(c.words), std::string::npos) << asString;
        } else {
            EXPECT_EQ(asString, asNumber);
        }
    }
}

}  // namespace
}  // namespace duvran::cli

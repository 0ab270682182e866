// The trace commands run whole against the test hub: the list's query in its order, its refusals
// before anything is sent, the next-page hint in every format, and one trace looked up by its id.
#include "cli/telemetry/TraceCommands.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// The smallest page the tests need: no traces, but a retention value that can be looked for in the
// JSON output.
const std::string kPage = R"({"items":[],"total":0,"failed":0,"retention":"7d"})";

// The context's project is shop, which completes a bare integration name such as orders. The
// constructor's body runs once both members exist.
struct OnShop {
    TestHub hub;
    TestShell shell;
    OnShop() { OnHub(shell, hub, "shop"); }
};

// The query has a fixed order whatever was typed: in the first case the environment comes first
// although --env was last.
TEST(TraceCommands, ListSendsTheFiltersInOrder) {
    struct Case {
        const char* name;
        Words words;
        std::string query;
    };
    // A duration is sent in milliseconds, 1m30s being 90 s or 90000ms. A window of 1h is sent as
    // its start, one hour before the test shell's fixed time of 03:04:05, with the colons escaped.
    // The context's project is used only to complete an integration's name; without one, just a
    // typed project narrows the list.
    const Case cases[] = {
        {"errors and a duration",
         {"--errors", "--min-duration", "1m30s", "--env", "prod"},
         "environment=prod&status=error&minDuration=90000ms"},
        {"an api and a window",
         {"--api", "shop/orders@1.2.0", "--env", "prod", "--since", "1h"},
         "project=shop&api=orders&version=1.2.0&environment=prod&from=2024-01-02T02%3A04%3A05.0000000Z"},
        {"an integration",
         {"orders", "--env", "prod", "--route", "r1", "--limit", "5"},
         "project=shop&integration=orders&environment=prod&route=r1&limit=5"},
        {"the context's project doesn't narrow", {"--env", "prod"}, "environment=prod"},
        {"a typed project does",
         {"--env", "prod", "--project", "other", "--before", "p1"},
         "project=other&environment=prod&before=p1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnShop on;
        on.hub.On("GET", "/api/v1/traces?" + c.query, HubReply::Json(200, kPage));
        Words words{"traces"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const auto run = on.shell.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/traces?" + c.query});
    }
}

TEST(TraceCommands, ListRefusesBeforeSending) {
    struct Case {
        const char* name;
        Words words;
        std::string error;
    };
    // The second case also lacks an environment, yet the message about the clashing subjects must
    // appear. Only part of the error text is compared, so other lines may surround it.
    const Case cases[] = {
        {"no unit",
         {"traces", "--min-duration", "500", "--env", "prod"},
         "'500' isn't a duration: write --min-duration as a number and a unit, such as 30s, 10m, 12h or 7d."},
        {"an integration and an api, no environment",
         {"traces", "shop/orders", "--api", "shop/x"},
         "An integration and --api can't be used together."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnShop on;
        const auto run = on.shell.Run(c.words);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Error.find(c.error), std::string::npos) << run.Error;
        EXPECT_TRUE(on.hub.Requests().empty());
    }
}

// The hint takes only the before value from the Link header and adds it to the command as typed,
// so --env and -o are kept. It goes to the error stream, which leaves the output as pure JSON.
TEST(TraceCommands, JsonPrintsTheBodyAndThenTheHint) {
    OnShop on;
    on.hub.On("GET", "/api/v1/traces?environment=prod",
              HubReply::Json(200, kPage).With("Link", "<api/v1/traces?before=abc>; rel=\"next\""));
    const auto run = on.shell.Run({"traces", "--env", "prod", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The space after the colon isn't in the reply: the body is laid out anew for printing, with
    // its fields kept.
    EXPECT_NE(run.Out.find("\"retention\": \"7d\""), std::string::npos) << run.Out;
    EXPECT_NE(run.Error.find("To read older traces, run:\n  duvran traces --env prod -o json --before abc\n"),
              std::string::npos)
        << run.Error;
}

// The id is typed in capitals with spaces around it. The hub has a reply only for the lower-case
// path, so the id must be trimmed and lowered before it is sent.
TEST(TraceCommands, TraceLooksUpTheTrimmedLowerCaseId) {
    OnShop on;
    const std::string id = "0af7651916cd43dd8448eb211c80319c";
    on.hub.On("GET", "/api/v1/traces/" + id, HubReply::Json(200, R"({"traceId":")" + id + R"("})"));
    const auto run = on.shell.Run({"trace", " 0AF7651916CD43DD8448EB211C80319C "});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/traces/" + id});
}

}  // namespace
}  // namespace duvran::cli

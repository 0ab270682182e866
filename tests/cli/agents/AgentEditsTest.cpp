// agent set-capabilities and agent set-projects against the test hub: the PATCH bodies member by
// member, the result and kept lines, the forecast of leaving deployments with its question, and
// the refusals that send nothing.
#include <gtest/gtest.h>

#include "cli/agents/AgentCommands.h"
#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// Runs the agent edit commands whole against a scripted hub and checks the exit code, the text and
// the body of the PATCH. OnEdge registers the replies for the agent list, the desired state and
// the PATCH; a test then runs the command's words through the shell and reads the recorded body
// back with Patched. The agent edge described here is the starting state that the kept lines and
// the forecasts are measured against. The last test calls the comparison behind the forecast,
// Enough, directly, without a hub.
constexpr const char* kAgents =
    R"({"items":[{"id":"a1","spec":{"name":"edge","environments":["dev"],"gateways":["edge"],)"
    R"("capabilities":[{"identifier":"os","value":"linux"}],"projects":["billing"]}}]})";

// Two deployments of billing placed with the requirement memory=4096.
constexpr const char* kDesired =
    R"({"desired":{"runtimes":[{"uid":"d1","environment":"prod","project":"billing","name":"invoices",)"
    R"("environmentUid":"e1","projectUid":"p1","integrationUid":"i1","version":"1"},)"
    R"({"uid":"d2","environment":"prod","project":"billing","name":"refunds",)"
    R"("environmentUid":"e1","projectUid":"p1","integrationUid":"i2","version":"1"}]},)"
    R"("runtimes":[{"deploymentUid":"d1","matchedRequirements":[{"identifier":"memory","value":"4096"}]},)"
    R"({"deploymentUid":"d2","matchedRequirements":[{"identifier":"memory","value":"4096"}]}]})";

// The same deployments without requirements: only the projects decide.
std::string BillingOnly() {
    // The key "runtimes" occurs twice in kDesired, so the search includes the deploymentUid that
    // follows only in the outer list. The cut keeps the whole desired object with its comma, and
    // the added tail closes the document with an empty list.
    std::string desired = kDesired;
    return desired.substr(0, desired.find(R"("runtimes":[{"deploymentUid")")) + R"("runtimes":[]})";
}

// The revision is the ETag with its quotes, as HTTP sends it; the result line shows it without
// them, so "\"8\"" prints as revision 8. The default desired state is an empty object, which gives
// no deployments to forecast. The hub is declared before the shell, so the shell is destroyed
// first.
struct OnEdge {
    explicit OnEdge(HubReply desired = HubReply::Json(200, "{}"), const std::string& revision = "\"8\"",
                    const std::string& reply = R"({"id":"a1","spec":{"name":"edge"}})") {
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/agents", HubReply::Json(200, kAgents));
        hub.On("GET", "/api/v1/agents/a1/desired", std::move(desired));
        hub.On("PATCH", "/api/v1/agents/a1", HubReply::Json(200, reply).With("ETag", revision));
    }
    std::string Patched() const {
        for (const auto& request : hub.Requests()) {
            if (request.method == "PATCH") return request.body;
        }
        return "<none>";
    }
    TestHub hub;
    TestShell shell;
};

// A pair with an empty value clears its list: gateway= sends "gateways":[], while the lists not
// named stay out of the body and are reported as kept. The PATCH reply holds only the name in its
// spec, so os=linux and environment=dev in the result line can't come from it.
TEST(AgentSetCapabilities, SendsOnlyTheListsGivenAndSaysWhichItKept) {
    OnEdge on(
        HubReply::Json(200, "{}"), "\"8\"",
        R"({"id":"a1","spec":{"name":"edge"},"status":{"reachNarrows":"It no longer serves gateway edge."}})");
    const auto run = on.shell.Run({"agent", "set-capabilities", "edge", "gateway="});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(on.Patched(), R"({"gateways":[]})");
    EXPECT_NE(
        run.Out.find("agent edge updated (capabilities os=linux environment=dev, revision 8)\n"
                     "It no longer serves gateway edge.\n"
                     "Kept its environments: dev. To change them, give environment=NAME for each one.\n"
                     "Kept its other capabilities: os=linux. To change them, give each one as k=v, or os= "
                     "for none.\n"),
        std::string::npos)
        << run.Out;
}

// The environments are given first, once with a comma and a repeat, yet the body starts with the
// capabilities and holds dev once.
TEST(AgentSetCapabilities, BuildsTheBodyInItsOrderWithEachEnvironmentOnce) {
    OnEdge on;
    const auto run =
        on.shell.Run({"agent", "set-capabilities", "edge", "environment=dev,environment=dev", "os=linux"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(on.Patched(),
              R"({"capabilities":[{"identifier":"os","value":"linux"}],"environments":["dev"]})");
}

TEST(AgentSetCapabilities, RefusalsOfTheGrammarSendNothing) {
    struct Case {
        Words words;
        std::string error;
    };
    const Case cases[] = {
        {{"agent", "set-capabilities", "edge"},
         "error: Give at least one capability as k=v.\n"
         "       Example:\n"
         "         duvran agent set-capabilities edge os=linux\n"},
        {{"agent", "set-capabilities", "edge", "os"},
         "error: 'os' isn't a capability: write it as k=v, such as os=linux.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        OnEdge on;
        const auto run = on.shell.Run(c.words);
        // Exit code 2 with an empty request list shows that the words are checked before even the
        // agent is looked up.
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error, c.error);
        EXPECT_TRUE(Sent(on.hub).empty());
    }
}

TEST(AgentSetCapabilities, ForecastsTheDeploymentsThatLeave) {
    struct Case {
        std::string memory;
        Words more;
        int exitCode;
        bool patched;
        bool named;
    };
    // Both deployments need memory=4096. An offer of 2048 is too little, so they are named, and
    // without --yes the unanswered question stops the run with exit code 2 before the PATCH.
    // Offers of 8192 and 4096.0 are enough, so nothing leaves and no --yes is needed.
    const Case cases[] = {
        {"memory=2048", {"--yes"}, 0, true, true},
        {"memory=2048", {}, 2, false, true},
        {"memory=8192", {}, 0, true, false},
        {"memory=4096.0", {}, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memory + (c.more.empty() ? "" : " --yes"));
        OnEdge on(HubReply::Json(200, kDesired));
        Words words{"agent", "set-capabilities", "edge", c.memory};
        words.insert(words.end(), c.more.begin(), c.more.end());
        const auto run = on.shell.Run(words);
        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        EXPECT_EQ(on.Patched() != "<none>", c.patched);
        const std::string line =
            "2 deployments leave the agent at its next sync: prod/billing/invoices, prod/billing/refunds.\n";
        EXPECT_EQ(run.Out.find(line) != std::string::npos, c.named) << run.Out;
    }
}

// The forecast is only a help: when the desired state can't be read, the edit goes ahead without
// --yes and still ends with 0.
TEST(AgentSetCapabilities, AFailedDesiredReadAsksNothing) {
    OnEdge on(HubReply::Status(500));
    const auto run = on.shell.Run({"agent", "set-capabilities", "edge", "memory=1"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(on.Patched(), R"({"capabilities":[{"identifier":"memory","value":"1"}]})");
}

TEST(AgentSetProjects, SetsTheProjectsAndForecastsByThem) {
    {
        OnEdge on(HubReply::Json(200, BillingOnly()), "\"9\"");
        // An empty word means any project, so billing stays allowed and no question comes up.
        const auto run = on.shell.Run({"agent", "set-projects", "edge", ""});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(on.Patched(), R"({"projects":[]})");
        EXPECT_NE(run.Out.find("agent edge updated (projects any, revision 9)\n"), std::string::npos)
            << run.Out;
    }
    {
        OnEdge on(HubReply::Json(200, BillingOnly()));
        // With only sales allowed, both billing deployments would leave; nobody can answer the
        // question here, so nothing is sent.
        const auto run = on.shell.Run({"agent", "set-projects", "edge", "sales"});
        EXPECT_EQ(run.ExitCode, 2) << run.Error;
        EXPECT_EQ(on.Patched(), "<none>");
    }
}

TEST(AgentForecast, EnoughComparesNumbersAsNumbersAndTextsExactly) {
    struct Case {
        std::optional<std::string> required;
        std::optional<std::string> offered;
        bool enough;
    };
    // Blanks around a number don't count, and 1e3 equals 1000. Hexadecimal isn't read as a number,
    // so 0x10 and 16 differ as texts, and texts keep their case. No requirement is met by no
    // offer, but a requirement without an offer is not.
    const Case cases[] = {
        {"4096", "4096.0", true},  {" 4096", "8192 ", true},           {"0x10", "16", false},
        {"linux", "Linux", false}, {std::nullopt, std::nullopt, true}, {"4096", "2048", false},
        {"1e3", "1000", true},     {"4096", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.required.value_or("<none>") + " / " + c.offered.value_or("<none>"));
        EXPECT_EQ(AgentCommands::Enough(c.required, c.offered), c.enough);
    }
}

}  // namespace
}  // namespace duvran::cli

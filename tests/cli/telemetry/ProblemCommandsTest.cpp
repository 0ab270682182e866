// The problem list run whole against the test hub: the typed filters only, both layouts, the empty
// texts; and the subject and read command derived from each kind of problem.
#include "cli/telemetry/ProblemCommands.h"

#include <gtest/gtest.h>

#include "cli/client/DuvranClient.h"
#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using contracts::Problem;
using testing::HubReply;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// The problem has an API but no project of its own, so PROJECT stays a dash although the reference
// begins with shop. Its kind has no special handling, which leaves the read command to be derived
// from the API and the environment.
const std::string kProblem =
    R"([{"kind":"k","severity":"warn","title":"T","detail":"D","api":"shop/orders@2.0.0","environment":"prod",)"
    R"("commands":["duvran x"]}])";

// Joins the shell to the hub with shop as the context's project, which lets a test show that this
// project isn't sent as a filter. The hub is declared first and so outlives the shell.
struct OnShop {
    TestHub hub;
    TestShell shell;
    OnShop() { OnHub(shell, hub, "shop"); }
};

TEST(ProblemCommands, PipedRowsCarryTheDetailInTheNinthColumn) {
    OnShop on;
    on.hub.On("GET", "/api/v1/summary/problems?environment=prod", HubReply::Json(200, kProblem));
    const auto run = on.shell.Run({"problems", "--env", "prod"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(
        run.Out,
        "SEVERITY   KIND   ENVIRONMENT   PROJECT   SUBJECT            SINCE   FIGURE   TITLE   DETAIL\n"
        "warn       k      prod          -         api orders@2.0.0   -       -        T       D 'duvran "
        "x'. Read it with: duvran metrics --api shop/orders@2.0.0 --env prod\n");
}

TEST(ProblemCommands, OnATerminalTheDetailStandsUnderTheRow) {
    struct Case {
        const char* name;
        std::string problems;
        std::string out;
    };
    // The second reply has an empty string and a null among its commands; both are skipped,
    // leaving only duvran x. That problem names no API, integration or agent, so there is no line
    // saying how to read it either.
    const Case cases[] = {
        {"detail, command and read line", kProblem,
         "SEVERITY   KIND   ENVIRONMENT   PROJECT   SUBJECT            SINCE   FIGURE   TITLE\n"
         "warn       k      prod          -         api orders@2.0.0   -       -        T\n"
         "    D\n"
         "      duvran x\n"
         "    Read it with: duvran metrics --api shop/orders@2.0.0 --env prod\n"},
        {"an empty command of the hub gives no line",
         R"([{"kind":"k","severity":"warn","title":"T","detail":"D","commands":["",null,"duvran x"]}])",
         "SEVERITY   KIND   ENVIRONMENT   PROJECT   SUBJECT   SINCE   FIGURE   TITLE\n"
         "warn       k      -             -         -         -       -        T\n"
         "    D\n"
         "      duvran x\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnShop on;
        // This call selects the layout with the detail under the row. Without it the run would
        // print the nine columns of the test above.
        on.shell.Terminals(false, true, false);
        on.hub.On("GET", "/api/v1/summary/problems", HubReply::Json(200, c.problems));
        const auto run = on.shell.Run({"problems"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
    }
}

// An empty list exits with 0 and its notice goes to the error stream, worded differently when a
// filter was typed. The project of the context is no filter, so the plain run sends no query and
// reads as unfiltered.
TEST(ProblemCommands, EmptyTextsAndFormats) {
    struct Case {
        const char* name;
        Words words;
        std::string target;
        int code;
        std::string error;
    };
    const Case cases[] = {
        {"filtered",
         {"--env", "prod"},
         "/api/v1/summary/problems?environment=prod",
         0,
         "No problems match the filters.\n"},
        {"the context's project doesn't narrow", {}, "/api/v1/summary/problems", 0, "No problems found.\n"},
        {"csv",
         {"-o", "csv"},
         "",
         2,
         "error: Unknown output format 'csv'. Use table, json or yaml.\n       To see options, run:\n"
         "         duvran problems --help\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnShop on;
        // An empty target stands for a run that must send nothing, so no reply is set and the list
        // of requests is expected to be empty.
        if (!c.target.empty()) on.hub.On("GET", c.target, HubReply::Json(200, "[]"));
        Words words{"problems"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const auto run = on.shell.Run(words);
        EXPECT_EQ(run.ExitCode, c.code);
        EXPECT_EQ(run.Error, c.error);
        EXPECT_EQ(Sent(on.hub), c.target.empty() ? Words{} : Words{"GET " + c.target});
    }
}

// The kind is decisive for some problems: site-outside-allowed-networks leads to the settings even
// though an API is named. Otherwise the fields decide. An integration's version alone is
// described, but with an environment its status there is read. A gateway wins over the agent's id,
// and an agent's name gives the subject in place of its hostname.
TEST(ProblemCommands, ReadCommandsAndSubjects) {
    struct Case {
        const char* json;
        std::optional<std::string> read;
        std::optional<std::string> subject;
    };
    // The case with $(id) must come out in single quotes, so that a shell into which the command
    // is pasted doesn't run it. Its raw string needs the x delimiter because the JSON itself holds
    // a closing parenthesis followed by a quote, which would end a plain one. A reference without
    // a slash is used whole.
    const Case cases[] = {
        {R"({"kind":"deployment-names-nothing","api":"shop/orders@2.0.0"})",
         "duvran describe apiversion shop/orders@2.0.0", "api orders@2.0.0"},
        {R"({"kind":"deployment-names-nothing","project":"shop","integration":"orders"})",
         "duvran status shop/orders", "orders"},
        {R"({"project":"shop","integration":"orders","version":"1.2.0"})",
         "duvran describe version shop/orders 1.2.0", "orders 1.2.0"},
        {R"({"project":"shop","integration":"orders","version":"1.2.0","environment":"prod"})",
         "duvran status shop/orders --env prod", "orders 1.2.0"},
        {R"({"agentId":"a1","hostname":"h","agentName":"n"})", std::nullopt, "n"},
        {R"({"agentId":"a1","hostname":"h","gateway":"g"})", "duvran describe gateway g", std::nullopt},
        {R"({"agentId":"a1"})", "duvran describe agent a1", std::nullopt},
        {R"({"kind":"site-outside-allowed-networks","api":"a/b@1"})", "duvran settings get", "api b@1"},
        {R"({"apimInstance":"i"})", "duvran get apim-instances", std::nullopt},
        {R"({"keyId":"k1"})", "duvran describe apikey k1", "key k1"},
        {R"x({"api":"a/b@1","environment":"$(id)"})x", "duvran metrics --api a/b@1 --env '$(id)'", "api b@1"},
        {R"({"api":"noslash"})", "duvran metrics --api noslash", "api noslash"},
        {R"({})", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // The problem is parsed from JSON as a reply would be, so fields left out of a case are
        // really absent, and no hub or shell is needed.
        const auto problem = DuvranClient::Read<Problem>(c.json);
        EXPECT_EQ(ProblemCommands::ReadCommandOf(problem), c.read);
        EXPECT_EQ(ProblemCommands::SubjectOf(problem), c.subject);
    }
}

}  // namespace
}  // namespace duvran::cli

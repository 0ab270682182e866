// Questions answered on a real terminal: the built program runs on a pseudo-terminal against the
// test hub, and each answer is typed as a person types it (Enter, Ctrl+C) once its prompt shows.
// Each case checks the exit code, the requests the hub took and everything the terminal showed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "process/TerminalProgram.h"
#include "support/TempDir.h"
#include "support/TestHub.h"

namespace duvran {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TerminalProgram;
using testing::TestHub;
using Clock = std::chrono::steady_clock;

// The commands that ask, each with the hub it needs.
enum class Command {
    DeleteVariable,     // one [y/N] question
    DeleteEnvironment,  // the environment's name typed
    SetEnvironment,     // two [y/N] questions in one run
    SetSecret,          // a hidden value
};

constexpr std::string_view kVariable = "/api/v1/environments/dev/projects/shop/variables/K";
constexpr std::string_view kEnvironment = "/api/v1/environments/x";

HubReply Items(const std::string& rows = "") {
    return HubReply::Json(200, R"({"items":[)" + rows + "]}");
}

void Serve(TestHub& hub, const std::string& method, std::string_view target, HubReply reply) {
    hub.Always(method, std::string(target), [reply](const RecordedRequest&) { return reply; });
}

// What a change of a value of project shop in environment dev reads of its reach: nothing uses it.
void QuietShop(TestHub& hub) {
    for (const char* route :
         {"/api/v1/projects/shop/integration-variables", "/api/v1/projects/shop/integration-secrets",
          "/api/v1/projects/shop/integrations", "/api/v1/projects/shop/apis",
          "/api/v1/projects/shop/api-subscriptions", "/api/v1/environments/dev/projects/shop/deployments"})
        Serve(hub, "GET", route, Items());
    Serve(hub, "GET", "/api/v1/environments/dev",
          HubReply::Json(200, R"({"id":"dev","spec":{"isProduction":false}})"));
}

std::vector<std::string> Script(Command command, TestHub& hub) {
    switch (command) {
        case Command::DeleteVariable:
            QuietShop(hub);
            Serve(hub, "DELETE", kVariable, HubReply::Status(204));
            return {"delete", "variable", "shop/K", "--env", "dev"};
        case Command::DeleteEnvironment:
            Serve(hub, "GET", "/api/v1/version", HubReply::Json(200, R"({"productVersion":"2026.3.0"})"));
            Serve(hub, "DELETE", std::string(kEnvironment) + "?dryRun=true",
                  HubReply::Json(200, R"({"deletes":[]})").With("ETag", "\"9\""));
            Serve(hub, "DELETE", kEnvironment, HubReply::Status(204));
            return {"delete", "environment", "x"};
        case Command::SetEnvironment:
            // Trusted certificates restart a started deployment, and the lower events budget
            // deletes events the stream holds: two questions.
            Serve(hub, "GET", kEnvironment,
                  HubReply::Json(200, R"({"id":"x","spec":{"order":1,"budgets":{"eventsBytes":4294967296,)"
                                      R"("entityEventsBytes":0,"entityStoreBytes":1,"deadLetterBytes":0,)"
                                      R"("idempotencyBytes":0},"trustedCertificates":["OLD"]}})")
                      .With("ETag", "\"7\""));
            Serve(hub, "GET", "/api/v1/environments/x/deployments",
                  Items(R"({"id":"shop.orders","spec":{"state":"started"}})"));
            Serve(hub, "GET", "/api/v1/environments/x/streams",
                  Items(R"({"stream":"events","bytes":3221225472,"maxBytes":4294967296,"replicas":1})"));
            Serve(hub, "PUT", kEnvironment, HubReply::Json(200, R"({"id":"x"})").With("ETag", "\"8\""));
            return {"env", "set", "x", "--trusted-certificates", "a.pem", "--events-bytes", "1GiB"};
        case Command::SetSecret:
            QuietShop(hub);
            Serve(hub, "GET", "/api/v1/environments/dev/projects/shop/secrets/K", HubReply::Status(404));
            Serve(hub, "PUT", "/api/v1/environments/dev/projects/shop/secrets/K", HubReply::Json(200, "{}"));
            return {"secret", "set", "shop/K", "--env", "dev"};
    }
    return {};
}

// A prompt to wait for, then the keys typed at it.
struct Step {
    std::string prompt;
    std::string keys;
};

struct Case {
    const char* name;
    Command command;
    std::vector<Step> steps;
    int exitCode;
    std::vector<std::string> requests;  // method and target, in order
    std::string shown;                  // the whole terminal, "<hub>" for the hub's address
};

constexpr std::string_view kCtrlC = "\x03";

std::string Replaced(std::string text, const std::string& from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(PtyQuestions, EveryKindOfQuestionAnsweredOnATerminal) {
    const std::string deleteVariable = "Delete variable 'shop/K' of environment 'dev'? [y/N] ";
    const std::string variableTarget = "Target: <hub>, project shop (argument), environment dev (--env)\n";
    const std::vector<std::string> variableReads = {"GET /api/v1/projects/shop/integration-variables",
                                                    "GET /api/v1/projects/shop/integration-secrets",
                                                    "GET /api/v1/projects/shop/integrations",
                                                    "GET /api/v1/environments/dev",
                                                    "GET /api/v1/environments/dev/projects/shop/deployments",
                                                    "GET /api/v1/projects/shop/apis",
                                                    "GET /api/v1/projects/shop/api-subscriptions"};
    auto variableAnd = [&variableReads](std::vector<std::string> more) {
        std::vector<std::string> all = variableReads;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const std::string typeName =
        "Deleting environment 'x' also deletes its variables, secrets, stored events and dead letters. You "
        "can't undo this.\nType the environment's name to delete it: ";
    const std::string environmentTarget = "Target: <hub>, environment x (argument)\n";
    const std::vector<std::string> environmentReads = {"GET /api/v1/version",
                                                       "DELETE /api/v1/environments/x?dryRun=true"};
    const std::string restart = "Save and restart them? [y/N] ";
    const std::string lower = "Lower and delete them? [y/N] ";

    const Case cases[] = {
        {"y accepts",
         Command::DeleteVariable,
         {{deleteVariable, "y\r"}},
         0,
         variableAnd({"DELETE " + std::string(kVariable)}),
         variableTarget + deleteVariable + "y\nvariable shop/K deleted for dev\n"},
        {"n declines",
         Command::DeleteVariable,
         {{deleteVariable, "n\r"}},
         0,
         variableReads,
         variableTarget + deleteVariable + "n\nNothing was changed.\n"},
        {"Enter alone declines",
         Command::DeleteVariable,
         {{deleteVariable, "\r"}},
         0,
         variableReads,
         variableTarget + deleteVariable + "\nNothing was changed.\n"},
        {"yes in full accepts",
         Command::DeleteVariable,
         {{deleteVariable, "yes\r"}},
         0,
         variableAnd({"DELETE " + std::string(kVariable)}),
         variableTarget + deleteVariable + "yes\nvariable shop/K deleted for dev\n"},
        {"NO in capitals declines",
         Command::DeleteVariable,
         {{deleteVariable, "NO\r"}},
         0,
         variableReads,
         variableTarget + deleteVariable + "NO\nNothing was changed.\n"},
        {"Ctrl+C at a y/N question",
         Command::DeleteVariable,
         {{deleteVariable, std::string(kCtrlC)}},
         130,
         variableReads,
         variableTarget + deleteVariable + "^C\n"},
        {"the name typed",
         Command::DeleteEnvironment,
         {{typeName, "x\r"}},
         0,
         {"GET /api/v1/version", "DELETE /api/v1/environments/x?dryRun=true",
          "DELETE /api/v1/environments/x"},
         environmentTarget + typeName + "x\nenvironment x deleted\n"},
        {"another name typed",
         Command::DeleteEnvironment,
         {{typeName, "y\r"}},
         2,
         environmentReads,
         environmentTarget + typeName + "y\n'y' doesn't match 'x'. Nothing was changed.\n"},
        {"Ctrl+C at a typed name",
         Command::DeleteEnvironment,
         {{typeName, "x"}, {"x", std::string(kCtrlC)}},
         130,
         environmentReads,
         environmentTarget + typeName + "x^C\n"},
        {"two questions, each answered by its own line",
         Command::SetEnvironment,
         {{restart, "y\r"}, {lower, "y\r"}},
         0,
         {"GET /api/v1/environments/x", "GET /api/v1/environments/x/deployments",
          "GET /api/v1/environments/x/streams", "PUT /api/v1/environments/x"},
         "Target: <hub>, environment x (argument)\n"
         "Saving restarts these deployments in environment 'x': shop/orders.\n" +
             restart +
             "y\n"
             "Environment 'x' has 3 GiB of events, so lowering the budget to 1 GiB deletes the oldest events "
             "at once.\n" +
             lower + "y\nenvironment x updated (revision 8)\n"},
        {"a hidden value",
         Command::SetSecret,
         {{"Value: ", "s3cret\r"}},
         0,
         variableAnd({"GET /api/v1/environments/dev/projects/shop/secrets/K",
                      "PUT /api/v1/environments/dev/projects/shop/secrets/K"}),
         variableTarget + "Value: \nsecret shop/K set for dev\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        const std::vector<std::string> words = Script(c.command, hub);
        testing::TempDir home;
        testing::TempDir work;
        work.Write("a.pem", "PEM A");
        TerminalProgram program(
            words,
            {"XDG_CONFIG_HOME=" + home.Path(), "APPDATA", "DUVRAN_CONTEXT", "DUVRAN_PROJECT", "DUVRAN_ENV",
             "DUVRAN_SERVER=" + hub.Url(), "DUVRAN_API_KEY=k", "DUVRAN_KEYRING=off", "NO_COLOR=1",
             "TERM=dumb", "DUVRAN_ANIMATION=off"},
            work.Path());

        std::size_t from = 0;
        Clock::time_point typed;
        for (const Step& step : c.steps) {
            ASSERT_TRUE(program.WaitFor(step.prompt, from)) << program.Shown();
            from = program.Shown().size();
            program.Type(step.keys);
            typed = Clock::now();
        }
        const auto exitCode = program.Wait();
        const auto took = Clock::now() - typed;

        EXPECT_EQ(exitCode, c.exitCode);
        // The answer (or the Ctrl+C) ends the question at once: well within the bound of a second
        // that a person notices, with room for a loaded machine.
        EXPECT_LT(took, std::chrono::seconds(3));
        std::vector<std::string> sent;
        for (const auto& request : hub.Requests()) sent.push_back(request.method + " " + request.target);
        EXPECT_EQ(sent, c.requests);
        EXPECT_EQ(Replaced(program.Shown(), hub.Url(), "<hub>"), c.shown);
        if (c.command == Command::SetSecret && !hub.Requests().empty()) {
            EXPECT_NE(hub.Requests().back().body.find("s3cret"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace duvran

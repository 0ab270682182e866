// Questions answered on a real terminal: the built program runs on a pseudo-terminal against the
// test hub, and each answer is typed as a person types it (Enter, Ctrl+C, Ctrl+D) once its prompt
// shows. Each case checks the exit code, the requests the hub took and everything the terminal
// showed. Then the ways out of a question that a person also takes: Ctrl+Z under a shell with job
// control (and fg or kill afterwards), and Ctrl+\.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process/TerminalProgram.h"
#include "support/BuildPaths.h"
#include "support/Corpus.h"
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
// What a reply that isn't the record asked for ends a run with, before anything was changed.
constexpr std::string_view kUnexpectedReply =
    "error: Unexpected reply from the server.\n"
    "       To check the address, run:\n"
    "         duvran context show\n"
    "       To compare the CLI and server versions, run:\n"
    "         duvran version\n";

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
            Serve(hub, "PUT", "/api/v1/environments/dev/projects/shop/secrets/K", HubReply::Json(200, R"({"name":"K"})"));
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
constexpr std::string_view kCtrlD = "\x04";

// The run's environment: the test hub, no keyring, plain text on a terminal without animation.
std::vector<std::string> OnTheHub(const TestHub& hub, const testing::TempDir& home,
                                  std::vector<std::string> more = {"TERM=dumb", "DUVRAN_ANIMATION=off"}) {
    std::vector<std::string> environment{"XDG_CONFIG_HOME=" + home.Path(),
                                         "APPDATA",
                                         "DUVRAN_CONTEXT",
                                         "DUVRAN_PROJECT",
                                         "DUVRAN_ENV",
                                         "DUVRAN_SERVER=" + hub.Url(),
                                         "DUVRAN_API_KEY=k",
                                         "DUVRAN_KEYRING=off",
                                         "NO_COLOR=1"};
    for (auto& variable : more) environment.push_back(std::move(variable));
    return environment;
}

// "METHOD target" of each request the hub took, in order.
std::vector<std::string> Sent(const TestHub& hub) {
    std::vector<std::string> sent;
    for (const auto& request : hub.Requests()) sent.push_back(request.method + " " + request.target);
    return sent;
}

std::string Replaced(std::string text, const std::string& from, std::string_view to);

// A run on a terminal against the hub, its question (when one is given) answered with the keys once
// it shows; what it ended with, and all the terminal showed, the hub's address as "<hub>".
struct OnTerminal {
    int exitCode = -1;
    std::string shown;
};

OnTerminal RunAnswering(const TestHub& hub, const std::vector<std::string>& words,
                        const std::optional<std::string>& question, std::string_view keys) {
    testing::TempDir home;
    testing::TempDir work;
    TerminalProgram program(words, OnTheHub(hub, home), work.Path());
    if (question) {
        EXPECT_TRUE(program.WaitFor(*question)) << program.Shown();
        program.Type(keys);
    }
    const std::optional<int> exitCode = program.Wait();
    return {exitCode.value_or(-1), Replaced(program.Shown(), hub.Url(), "<hub>")};
}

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
        {"Ctrl+D at a y/N question",
         Command::DeleteVariable,
         {{deleteVariable, std::string(kCtrlD)}},
         0,
         variableReads,
         variableTarget + deleteVariable + "\nNothing was changed.\n"},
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
        {"Ctrl+D at a typed name",
         Command::DeleteEnvironment,
         {{typeName, std::string(kCtrlD)}},
         0,
         environmentReads,
         environmentTarget + typeName + "\nNothing was changed.\n"},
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
        work.Write("a.pem", "-----BEGIN CERTIFICATE-----\nQQ==\n-----END CERTIFICATE-----\n");
        TerminalProgram program(words, OnTheHub(hub, home), work.Path());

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
        // The answer (or the Ctrl+C) ends the question at once.
        EXPECT_LT(took, testing::kAtOnce);
        const std::vector<std::string> sent = Sent(hub);
        EXPECT_EQ(sent, c.requests);
        EXPECT_EQ(Replaced(program.Shown(), hub.Url(), "<hub>"), c.shown);
        if (c.command == Command::SetSecret && !hub.Requests().empty()) {
            EXPECT_NE(hub.Requests().back().body.find("s3cret"), std::string::npos);
        }
    }
}

TEST(PtyQuestions, OnlyAPlanOfTheIntegrationTypedIsAskedAbout) {
    // The question is worded from the dry run's plan: a plan of another integration asks nothing,
    // and the run ends as the unexpected reply before anything is deleted.
    constexpr std::string_view kIntegration = "/api/v1/projects/shop/integrations/orders";
    const std::string plan = R"({"integration":{"uid":"u1","project":"shop","name":"orders"},)"
                             R"("deletes":{"versions":0,"values":[]},"keeps":[],"namedBy":[]})";
    const std::string other = R"({"integration":{"uid":"u2","project":"shop","name":"billing"},)"
                              R"("deletes":{"versions":3,"values":[{"kind":"variable","name":"billing.url"}]}})";
    const std::string asked =
        "Integration 'shop/orders' will be deleted. You can't undo this.\nDelete it? [y/N] ";
    for (const bool foreign : {false, true}) {
        SCOPED_TRACE(foreign ? "a plan of shop/billing" : "the plan of shop/orders");
        TestHub hub;
        Serve(hub, "DELETE", std::string(kIntegration) + "?dryRun=true",
              HubReply::Json(200, foreign ? other : plan).With("ETag", "\"3\""));
        Serve(hub, "GET", kIntegration,
              HubReply::Json(200, R"({"kind":"integration","project":"shop","name":"orders",)"
                                  R"("spec":{"type":"integration"}})"));
        Serve(hub, "DELETE", kIntegration, HubReply::Status(204));
        const OnTerminal program = RunAnswering(hub, {"delete", "integration", "shop/orders"},
                                                foreign ? std::nullopt : std::optional(asked), "y\r");
        const int exitCode = program.exitCode;

        const std::string target = "Target: <hub>, project shop (argument)\n";
        const std::vector<std::string> sent = Sent(hub);
        if (foreign) {
            EXPECT_EQ(exitCode, 6);
            EXPECT_EQ(sent, std::vector<std::string>{"DELETE " + std::string(kIntegration) + "?dryRun=true"});
            EXPECT_EQ(program.shown, target + std::string(kUnexpectedReply));
        } else {
            EXPECT_EQ(exitCode, 0);
            EXPECT_EQ(sent.back(), "DELETE " + std::string(kIntegration));
            EXPECT_EQ(program.shown, target + asked + "y\nintegration shop/orders deleted\n");
        }
    }
}

TEST(PtyQuestions, AProjectCountedFromAnotherProjectsRowsIsNeitherAskedAboutNorDeleted) {
    // The integrations the question counts as going with project shop are read as its own: a list of
    // another project's rows ends the run before the question, and nothing is deleted. Its own rows
    // are counted, and asked about.
    constexpr std::string_view kIntegrations = "/api/v1/projects/shop/integrations";
    const std::string asked = "Deleting project 'shop' also deletes:\n"
                              "  - 2 integrations, with every version and deployment\n"
                              "  - its variables, secrets, built versions and entities\n"
                              "  - its stored events and dead letters\n"
                              "You can't undo this.\nType the project's name to delete it: ";
    for (const bool foreign : {true, false}) {
        SCOPED_TRACE(foreign ? "another project's rows" : "its own rows");
        const std::string project = foreign ? "other" : "shop";
        TestHub hub;
        Serve(hub, "GET", kIntegrations,
              Items(R"({"kind":"integration","project":")" + project + R"(","name":"a","spec":{}},)"
                    R"({"kind":"integration","project":")" + project + R"(","name":"b","spec":{}})"));
        for (const char* route : {"/api/v1/deployments?project=shop", "/api/v1/projects/shop/apis",
                                  "/api/v1/projects/shop/api-subscriptions", "/api/v1/environments"})
            Serve(hub, "GET", route, Items());
        Serve(hub, "DELETE", "/api/v1/projects/shop", HubReply::Status(204));
        const OnTerminal program =
            RunAnswering(hub, {"delete", "project", "shop"}, foreign ? std::nullopt : std::optional(asked), "n\r");
        for (const std::string& sent : Sent(hub)) EXPECT_TRUE(sent.starts_with("GET ")) << sent;
        if (foreign) {
            EXPECT_EQ(program.exitCode, 6);
            EXPECT_EQ(program.shown, "Target: <hub>\n" + std::string(kUnexpectedReply));
        } else {
            EXPECT_EQ(program.exitCode, 0);
            EXPECT_EQ(program.shown, "Target: <hub>\n" + asked + "n\nNothing was changed.\n");
        }
    }
}

TEST(PtyQuestions, AnotherProjectsPurgeIsNeitherWaitedForNorAskedAbout) {
    // A purge of project shop read as another project's running purge: the run neither skips its
    // question for it nor asks it, and starts nothing. This project's own purge, none yet, is asked
    // about.
    constexpr std::string_view kPurge = "/api/v1/projects/shop/telemetry/purge";
    const std::string asked =
        "The log lines, metrics and traces of project 'shop' will be purged. You can't undo this.\n"
        "Purge them? [y/N] ";
    for (const bool foreign : {true, false}) {
        SCOPED_TRACE(foreign ? "another project's purge" : "no purge yet");
        TestHub hub;
        Serve(hub, "GET", kPurge,
              foreign ? HubReply::Json(200, R"({"project":"other","state":"running","startedAt":"2026-01-01T00:00:00Z"})")
                      : HubReply::Json(404, R"({"code":"not_found","detail":"No purge."})"));
        Serve(hub, "POST", kPurge, HubReply::Json(202, R"({"project":"shop","state":"running"})"));
        const OnTerminal program =
            RunAnswering(hub, {"project", "purge", "shop"}, foreign ? std::nullopt : std::optional(asked), "n\r");
        const int exitCode = program.exitCode;
        EXPECT_EQ(Sent(hub), std::vector<std::string>{"GET " + std::string(kPurge)});
        if (foreign) {
            EXPECT_EQ(exitCode, 6);
            EXPECT_EQ(program.shown, "Target: <hub>\n" + std::string(kUnexpectedReply));
        } else {
            EXPECT_EQ(exitCode, 0);
            EXPECT_EQ(program.shown, "Target: <hub>\n" + asked + "n\nNothing was changed.\n");
        }
    }
}

TEST(PtyQuestions, APromoteFollowedOverAnotherDeploymentsProgressStopsThere) {
    // Followed on a terminal, the promoted deployment's progress is read as another deployment's,
    // whose agents all failed: the result line stands, then the unexpected reply says the change was
    // applied, and nothing of that record's counts or detail is shown.
    constexpr std::string_view kDev = "/api/v1/environments/dev/projects/shop/deployments/orders";
    const std::string prod = "/api/v1/environments/prod/projects/shop/deployments/orders";
    TestHub hub;
    Serve(hub, "GET", "/api/v1/environments/prod",
          HubReply::Json(200, R"({"kind":"environment","id":"prod","spec":{"isProduction":true}})"));
    Serve(hub, "GET", kDev,
          HubReply::Json(200, R"({"kind":"deployment","project":"shop","environment":"dev","name":"orders",)"
                              R"("spec":{"version":"1.2.0","state":"started"}})"));
    const std::string before = R"({"kind":"deployment","project":"shop","environment":"prod","name":"orders",)"
                               R"("spec":{"version":"1.1.0","state":"started"}})";
    const std::string written = R"({"kind":"deployment","project":"shop","environment":"prod","name":"orders",)"
                                R"("spec":{"version":"1.2.0","state":"started"}})";
    const std::string other =
        R"({"kind":"deployment","project":"shop","environment":"prod","name":"billing","spec":{"state":"started"},)"
        R"("status":{"total":3,"running":0,"failed":3,"detail":"billing's own failure"}})";
    hub.On("GET", prod, HubReply::Json(200, before));
    hub.Always("GET", prod, [other](const RecordedRequest&) { return HubReply::Json(200, other); });
    Serve(hub, "PATCH", prod, HubReply::Json(200, written));
    const OnTerminal program =
        RunAnswering(hub, {"promote", "shop/orders", "--from", "dev", "--to", "prod", "--yes"}, std::nullopt, "");
    const std::string& shown = program.shown;
    EXPECT_EQ(program.exitCode, 6) << shown;
    const std::string line = "deployment prod/shop/orders updated (version 1.1.0 -> 1.2.0)\n";
    const std::string failure = "error: Unexpected reply from the server.\n"
                                "       The change was applied.\n"
                                "       To see each copy as its agent reports it, run:\n"
                                "         duvran status shop/orders --env prod --watch\n";
    EXPECT_NE(shown.find(line), std::string::npos) << shown;
    EXPECT_TRUE(shown.ends_with(failure)) << shown;
    EXPECT_LT(shown.find(line), shown.find(failure)) << shown;
    for (const char* counted : {"Agents", "failed on", "billing"})
        EXPECT_EQ(shown.find(counted), std::string::npos) << counted << "\n" << shown;
    std::size_t patches = 0;
    for (const auto& request : hub.Requests()) patches += request.method == "PATCH" ? 1 : 0;
    EXPECT_EQ(patches, 1u);
}

// The two halves of a secret typed on both sides of a Ctrl+Z: neither shows.
constexpr std::string_view kFirstHalf = "Q7";
constexpr std::string_view kSecondHalf = "wz9X";
constexpr std::string_view kCtrlZ = "\x1a";
constexpr std::string_view kCtrlBackslash = "\x1c";
constexpr const char* kShell = "/bin/bash";

// Whether the hub was sent the secret's value (none: whether it was sent any).
bool SecretSent(const TestHub& hub, std::optional<std::string_view> value = std::nullopt) {
    for (const auto& request : hub.Requests()) {
        if (request.method != "PUT") continue;
        if (!value || request.body.find(*value) != std::string::npos) return true;
    }
    return false;
}

bool Shows(const TerminalProgram& terminal, std::string_view text) {
    return terminal.Shown().find(text) != std::string::npos;
}

// A person's interactive shell's environment: plain prompts, no history, no start-up files.
std::vector<std::string> AtThePrompt(std::vector<std::string> environment) {
    for (const char* variable : {"PS1=$ ", "PS2=> ", "HISTFILE=/dev/null", "PROMPT_COMMAND", "ENV", "BASH_ENV"})
        environment.emplace_back(variable);
    return environment;
}

// A person's interactive shell with job control on a terminal of its own, in `directory`.
TerminalProgram InteractiveShell(std::vector<std::string> environment, const std::string& directory) {
    return TerminalProgram(kShell, {"--norc", "--noprofile", "--noediting", "-i"},
                           AtThePrompt(std::move(environment)), directory);
}

// The program's command line as typed at the shell's prompt.
std::string TypedLine(const std::vector<std::string>& words) {
    std::string line = "'" + std::string(duvran::testing::ProgramPath()) + "'";
    for (const auto& word : words) line += " " + word;
    return line;
}

// A person's interactive shell with job control on the terminal, where the program runs as a job
// of its own: stopped by Ctrl+Z, continued by fg, ended by kill.
TEST(PtyQuestions, AHiddenValueStaysHiddenAcrossCtrlZ) {
    if (::access(kShell, X_OK) != 0) GTEST_SKIP() << "no " << kShell << " to run the program under";
    enum class After { Continued, Killed };
    for (After after : {After::Continued, After::Killed}) {
        SCOPED_TRACE(after == After::Continued ? "fg, then the rest typed" : "kill %1");
        TestHub hub;
        const std::vector<std::string> words = Script(Command::SetSecret, hub);
        testing::TempDir home;
        testing::TempDir work;
        TerminalProgram shell = InteractiveShell(OnTheHub(hub, home), work.Path());
        ASSERT_TRUE(shell.WaitFor("$ ")) << shell.Shown();
        shell.Type(TypedLine(words) + "\r");
        ASSERT_TRUE(shell.WaitFor("Value: ")) << shell.Shown();
        ASSERT_TRUE(shell.WaitForMode(ECHO, false));
        shell.Type(kFirstHalf);
        // As a person pauses before Ctrl+Z: keys still waiting then are dropped by the terminal.
        ASSERT_TRUE(shell.WaitUntilKeysAreTaken());
        shell.Type(kCtrlZ);
        ASSERT_TRUE(shell.WaitFor("Stopped")) << shell.Shown();
        ASSERT_TRUE(shell.WaitFor("$ ", shell.Shown().rfind("Stopped"))) << shell.Shown();
        // The shell has the terminal back as it was: what the user types now shows.
        EXPECT_TRUE(shell.WaitForMode(ECHO | ICANON, true));

        const std::size_t from = shell.Shown().size();
        if (after == After::Continued) {
            shell.Type("fg\r");
            // The run takes the quiet mode again before the rest of the value is typed.
            ASSERT_TRUE(shell.WaitForMode(ECHO, false)) << shell.Shown();
            shell.Type(std::string(kSecondHalf) + "\r");
            ASSERT_TRUE(shell.WaitFor("secret shop/K set for dev\n", from)) << shell.Shown();
            shell.Type("echo code=$?\r");
            ASSERT_TRUE(shell.WaitFor("code=0", from)) << shell.Shown();
            EXPECT_TRUE(SecretSent(hub, std::string(kFirstHalf) + std::string(kSecondHalf)))
                << (hub.Requests().empty() ? "" : hub.Requests().back().body);
        } else {
            // The job goes on in the background, where the terminal's mode is the shell's: it ends
            // with the termination request instead of stopping again to put a mode back.
            // The shell may still count the job as stopped for a moment after it continued it, or may
            // have reaped it and said so already ("Exit 130"), when `wait` no longer knows the job.
            shell.Type(
                "kill %1; while :; do wait %1; c=$?; [ $c = 148 ] || break; sleep 0.1; done; echo code=$c\r");
            // At the start of a line: the typed command shows "code=" too.
            ASSERT_TRUE(shell.WaitFor("\ncode=", from, std::chrono::seconds(5))) << shell.Shown();
            const std::string said = shell.Shown().substr(from);
            EXPECT_TRUE(said.find("code=130") != std::string::npos || said.find("Exit 130") != std::string::npos)
                << said;
            EXPECT_FALSE(SecretSent(hub));
        }
        // The terminal's mode is the one the run found.
        EXPECT_TRUE(shell.WaitForMode(ECHO | ICANON, true));
        EXPECT_FALSE(Shows(shell, kFirstHalf)) << shell.Shown();
        EXPECT_FALSE(Shows(shell, kSecondHalf)) << shell.Shown();
        shell.Type("exit\r");
        EXPECT_TRUE(shell.Wait().has_value());
    }
}

// What /proc says of a process: its state letter ('T' stopped, 'Z' ended and not yet reaped) and
// its parent; none once it is gone.
struct ProcessState {
    char state = 0;
    pid_t parent = 0;
};
std::optional<ProcessState> StateOf(pid_t pid) {
    const std::string text = testing::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name = text.rfind(')');
    if (name == std::string::npos) return std::nullopt;
    ProcessState state;
    int parent = 0;
    if (std::sscanf(text.c_str() + name + 1, " %c %d", &state.state, &parent) != 2) return std::nullopt;
    state.parent = parent;
    return state;
}

// The built program running as a child of `parent`, once it is there.
std::optional<pid_t> ProgramUnder(pid_t parent, std::chrono::milliseconds within) {
    const auto until = Clock::now() + within;
    do {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const pid_t pid = static_cast<pid_t>(std::stol(name));
            const auto state = StateOf(pid);
            std::error_code error;
            if (state && state->parent == parent &&
                std::filesystem::read_symlink(entry.path() / "exe", error) ==
                    std::filesystem::canonical(duvran::testing::ProgramPath())) {
                return pid;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < until);
    return std::nullopt;
}

// Waits until the process is in the state (or, for none, gone or ended).
bool WaitForState(pid_t pid, std::optional<char> wanted, std::chrono::milliseconds within) {
    const auto until = Clock::now() + within;
    for (;;) {
        const auto state = StateOf(pid);
        if (wanted ? state && state->state == *wanted : !state || state->state == 'Z') return true;
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The text of the file once it has a line, within the time.
std::optional<std::string> WaitForLine(const std::string& path, std::chrono::milliseconds within) {
    const auto until = Clock::now() + within;
    for (;;) {
        const std::string text = testing::ReadFile(path);
        if (text.ends_with("\n")) return text;
        if (Clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A hidden prompt started in the background (`&`) stops for the terminal, as a job that reads it
// does; a hang-up sent to it (with the continuation a shell sends a stopped job) ends it at once, as
// a shell reports a program a hang-up ended (129), with the terminal's mode as the shell has it: the
// job never changed it from the background, and never stops again for it. The job is a shell that
// runs the program and writes down how it ended, so the end is read from the job itself, whenever
// the interactive shell comes to report it.
TEST(PtyQuestions, AHangUpEndsAHiddenPromptStoppedInTheBackground) {
    if (::access(kShell, X_OK) != 0) GTEST_SKIP() << "no " << kShell << " to run the program under";
    TestHub hub;
    const std::vector<std::string> words = Script(Command::SetSecret, hub);
    testing::TempDir home;
    testing::TempDir work;
    TerminalProgram shell = InteractiveShell(OnTheHub(hub, home), work.Path());
    ASSERT_TRUE(shell.WaitFor("$ ")) << shell.Shown();
    const termios before = shell.Mode();
    const std::string job = work / "job";
    const std::string ended = work / "ended";
    shell.Type(std::string(kShell) + " -c 'echo $$ > " + job + "; " + TypedLine(words) + "; echo $? > " +
               ended + "' &\r");
    ASSERT_TRUE(shell.WaitFor("Value: ")) << shell.Shown();
    const auto wrapper = WaitForLine(job, std::chrono::seconds(20));
    ASSERT_TRUE(wrapper.has_value()) << shell.Shown();
    const auto program = ProgramUnder(static_cast<pid_t>(std::stol(*wrapper)), std::chrono::seconds(20));
    ASSERT_TRUE(program.has_value()) << shell.Shown();
    // Stopped for the terminal, as the system stops a job that reads it from the background.
    ASSERT_TRUE(WaitForState(*program, 'T', std::chrono::seconds(20))) << shell.Shown();

    ::kill(*program, SIGHUP);
    ::kill(*program, SIGCONT);
    const auto sent = Clock::now();
    const auto code = WaitForLine(ended, std::chrono::seconds(10));
    const auto took = Clock::now() - sent;
    EXPECT_EQ(code, "129\n") << shell.Shown();
    EXPECT_LT(took, testing::kAtOnce);
    const termios after = shell.Mode();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_FALSE(SecretSent(hub));
    shell.Type("exit\r");
    EXPECT_TRUE(shell.Wait().has_value());
}

// A question asked by a job left in an orphaned process group (its shell ended and nobody with job
// control is left who could give it the terminal; the system discards the stop it would take for
// the terminal) ends as input that ended, at once: a hidden value that is never given sets no
// value, a [y/N] that is never answered is declined. Nothing is sent.
TEST(PtyQuestions, AQuestionInAnOrphanedProcessGroupEndsAsInputThatEnded) {
    if (::access(kShell, X_OK) != 0) GTEST_SKIP() << "no " << kShell << " to run the program under";
    struct Case {
        const char* name;
        Command command;
        const char* prompt;
        const char* said;  // what the program says after the prompt
    };
    const Case cases[] = {
        {"a hidden value", Command::SetSecret,
         "Value: ", "Value: \nerror: No value was given: the terminal's input ended before Enter.\n"},
        {"a [y/N] question", Command::DeleteVariable, "[y/N] ", "[y/N] \nNothing was changed.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        const std::vector<std::string> words = Script(c.command, hub);
        testing::TempDir home;
        testing::TempDir work;
        TerminalProgram shell = InteractiveShell(OnTheHub(hub, home), work.Path());
        ASSERT_TRUE(shell.WaitFor("$ ")) << shell.Shown();
        const std::string started = work / "started";
        // The inner shell runs the program in the background of its own group and ends at once.
        shell.Type(std::string(kShell) + " -c '" + TypedLine(words) + " </dev/tty & echo $! > " + started +
                   "'\r");
        const auto pid = WaitForLine(started, std::chrono::seconds(20));
        ASSERT_TRUE(pid.has_value()) << shell.Shown();
        const pid_t program = static_cast<pid_t>(std::stol(*pid));
        ASSERT_TRUE(shell.WaitFor(c.prompt)) << shell.Shown();
        const auto asked = Clock::now();
        EXPECT_TRUE(WaitForState(program, std::nullopt, std::chrono::seconds(10))) << shell.Shown();
        EXPECT_LT(Clock::now() - asked, testing::kAtOnce);
        EXPECT_TRUE(shell.WaitFor(c.said)) << shell.Shown();
        for (const auto& request : hub.Requests()) EXPECT_EQ(request.method, "GET") << request.target;
        shell.Type("exit\r");
        EXPECT_TRUE(shell.Wait().has_value());
    }
}

// Ctrl+\ (SIGQUIT) ends the run at once, as a shell reports a program ended by it (131), with the
// terminal put back whatever the run had made of it: its mode, the prompt's line ended (the shell's
// prompt comes next), and no secret typed shown.
TEST(PtyQuestions, CtrlBackslashEndsTheRunWithTheTerminalPutBack) {
    struct Case {
        const char* name;
        Command command;
        std::string prompt;  // waited for before typing
        std::string typed;   // then Ctrl+\ is typed
        std::string ends;    // what the terminal shows last
    } cases[] = {
        {"at a y/N question", Command::DeleteVariable, "Delete variable 'shop/K' of environment 'dev'? [y/N] ", "",
         "[y/N] ^\\\n"},
        {"at a typed name", Command::DeleteEnvironment, "Type the environment's name to delete it: ", "x",
         "delete it: x^\\\n"},
        {"at a hidden value", Command::SetSecret, "Value: ", std::string(kFirstHalf), "Value: \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        const std::vector<std::string> words = Script(c.command, hub);
        testing::TempDir home;
        testing::TempDir work;
        TerminalProgram program(words, OnTheHub(hub, home), work.Path());
        ASSERT_TRUE(program.WaitFor(c.prompt)) << program.Shown();
        if (c.command == Command::SetSecret) {
            // The run's own mode: keys one by one, nothing echoed.
            ASSERT_TRUE(program.WaitForMode(ICANON, false)) << program.Shown();
        }
        program.Type(c.typed);
        if (!c.typed.empty()) {
            ASSERT_TRUE(program.WaitUntilKeysAreTaken());
        }
        program.Type(kCtrlBackslash);
        const auto typed = Clock::now();
        EXPECT_EQ(program.Wait(), 131);
        EXPECT_LT(Clock::now() - typed, testing::kAtOnce);
        EXPECT_TRUE(program.WaitForMode(ECHO | ICANON, true, std::chrono::milliseconds(0)));
        EXPECT_TRUE(program.Shown().ends_with(c.ends)) << program.Shown();
        EXPECT_FALSE(SecretSent(hub));
        if (c.command == Command::SetSecret) {
            EXPECT_FALSE(Shows(program, c.typed)) << program.Shown();
        }
    }
}

// The version command's animation on a terminal that gets its frames, while the hub does not
// answer: plain text off, colours on, no build-service marker.
struct Animated {
    Animated() { hub.On("GET", "/api/v1/version", HubReply::Hang()); }
    std::vector<std::string> Environment() const {
        return OnTheHub(hub, home,
                        {"TERM=xterm-256color", "DUVRAN_ANIMATION", "CI", "GITHUB_ACTIONS", "GITLAB_CI",
                         "TF_BUILD", "BUILD_BUILDID", "JENKINS_URL", "TEAMCITY_VERSION"});
    }
    TestHub hub;
    testing::TempDir home;
    testing::TempDir work;
};

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kCursor = "\x1b[?25";

// Whether the last cursor sequence in `text` (before `before`) shows the cursor.
bool CursorShown(std::string_view text, std::size_t before = std::string_view::npos) {
    const std::size_t at = text.rfind(kCursor, before);
    return at != std::string_view::npos && at + kCursor.size() < text.size() && text[at + kCursor.size()] == 'h';
}

// Ctrl+\ while the frames are drawn: the run's mode put back and the cursor shown again. Typed
// while the cursor is hidden; a run that showed it again before the key came (a loaded machine,
// the scene played to its end) is tried again.
TEST(PtyQuestions, CtrlBackslashDuringTheAnimationShowsTheCursorAgain) {
    bool hidden = false;
    for (int attempt = 1; attempt <= 5 && !hidden; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const Animated on;
        TerminalProgram program({"version"}, on.Environment(), on.work.Path());
        ASSERT_TRUE(program.WaitFor(kHideCursor)) << program.Shown();
        program.Type(kCtrlBackslash);
        hidden = !CursorShown(program.Shown());
        const auto typed = Clock::now();
        EXPECT_EQ(program.Wait(), 131);
        EXPECT_LT(Clock::now() - typed, testing::kAtOnce);
        EXPECT_TRUE(program.WaitForMode(ECHO | ICANON, true, std::chrono::milliseconds(0)));
        EXPECT_TRUE(CursorShown(program.Shown())) << program.Shown();
    }
    EXPECT_TRUE(hidden) << "Ctrl+\\ never came while the cursor was hidden";
}

// Ctrl+Z while the frames are drawn, under a shell with job control: the shell's prompt gets the
// cursor shown; fg hides it again while the frames go on, and the run's end shows it.
TEST(PtyQuestions, CtrlZDuringTheAnimationShowsTheCursorWhileStopped) {
    if (::access(kShell, X_OK) != 0) GTEST_SKIP() << "no " << kShell << " to run the program under";
    bool hidden = false;
    for (int attempt = 1; attempt <= 5 && !hidden; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const Animated on;
        TerminalProgram shell = InteractiveShell(on.Environment(), on.work.Path());
        ASSERT_TRUE(shell.WaitFor("$ ")) << shell.Shown();
        shell.Type("'" + std::string(duvran::testing::ProgramPath()) + "' version\r");
        ASSERT_TRUE(shell.WaitFor(kHideCursor)) << shell.Shown();
        shell.Type(kCtrlZ);
        ASSERT_TRUE(shell.WaitFor("Stopped")) << shell.Shown();
        ASSERT_TRUE(shell.WaitFor("$ ", shell.Shown().rfind("Stopped"))) << shell.Shown();
        const std::string before = shell.Shown().substr(0, shell.Shown().rfind("Stopped"));
        EXPECT_TRUE(CursorShown(before)) << shell.Shown();
        // The animation's own end shows the cursor on the line under the picture; shown on the
        // picture's row, it was hidden when the stop came.
        const std::size_t shown = before.rfind(kCursor);
        hidden = shown != std::string::npos && shown > 0 && before[shown - 1] != '\n';
        if (!hidden) {
            shell.Type("kill -9 %1; wait; exit\r");
            shell.Wait();
            continue;
        }

        const std::size_t from = shell.Shown().size();
        shell.Type("fg\r");
        // Hidden again while the frames go on, unless the scene had no frame left to draw.
        EXPECT_TRUE(shell.WaitFor(kHideCursor, from)) << shell.Shown().substr(from);
        shell.Type("\x03");
        ASSERT_TRUE(shell.WaitFor("$ ", from + 1)) << shell.Shown().substr(from);
        EXPECT_TRUE(CursorShown(shell.Shown())) << shell.Shown().substr(from);
        shell.Type("exit\r");
        EXPECT_TRUE(shell.Wait().has_value());
    }
    EXPECT_TRUE(hidden) << "Ctrl+Z never came while the cursor was hidden";
}

// A reason left out as a person types it on a terminal: the mistyped option after the flag is no
// reason, so nothing is asked and nothing removed; the terminal shows the line that gives it as the
// reason, and a word that would steer the terminal shows as text.
TEST(PtyQuestions, AMistypedOptionAfterTheReasonAsksNothingAndRemovesNothing) {
    struct Case {
        std::string word;
        std::string shown;
    } const cases[] = {
        {"--dry-run",
         "error: Unrecognized command or argument '--dry-run'.\n"
         "       To give it to --reason, join it to the flag with '=':\n"
         "         duvran undeploy shop/orders --env dev --reason=--dry-run\n"
         "       To see options, run:\n"
         "         duvran undeploy --help\n"},
        {"--x\x1b[2J",
         "error: Unrecognized command or argument '--x\\x1b[2J'.\n"
         "       To give it to --reason, join it to the flag with '=':\n"
         "         duvran undeploy shop/orders --env dev \"--reason=--x\\x1b[2J\"\n"
         "       To see options, run:\n"
         "         duvran undeploy --help\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        TestHub hub;
        testing::TempDir home;
        testing::TempDir work;
        TerminalProgram program({"undeploy", "shop/orders", "--env", "dev", "--reason", c.word},
                                OnTheHub(hub, home), work.Path());
        EXPECT_EQ(program.Wait(), 2);
        EXPECT_EQ(program.Shown(), c.shown);
        EXPECT_TRUE(hub.Requests().empty());
    }
}

TEST(PtyQuestions, TheHubsTextAtAQuestionIsWrittenOut) {
    // Names the hub gives, planted with an escape that clears the screen, a carriage return and a
    // title change: shown on the line above the question, or in it, they are written out, and the
    // question the person answers is the one on screen.
    const std::string planted = R"(\u001b[2J\r\u001b]0;owned\u0007)";
    const std::string shownAs = R"(\x1b[2J\r\x1b]0;owned\x07)";
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<std::pair<std::string, std::string>> reads;
        std::string shown;  // after the target line
    } const cases[] = {
        {"the exporters above the question of audit forwarding",
         {"forwarding", "audit-from", "now"},
         {{"/api/v1/forwarding",
           R"({"kind":"telemetry-forwarding","spec":{"audit":{"exporters":["siem)" + planted + R"("]}}})"}},
         "This skips the waiting audit records: only records written from now on are sent to siem" + shownAs +
             ".\nContinue? [y/N] n\nNothing was changed.\n"},
        {"a deployment's name in the question of an undeploy",
         {"undeploy", "--all", "--project", "shop", "--env", "dev"},
         {{"/api/v1/environments/dev", R"({"kind":"environment","id":"dev","spec":{"isProduction":false}})"},
          {"/api/v1/environments/dev/projects/shop/deployments",
           R"({"items":[{"kind":"deployment","project":"shop","environment":"dev","name":"orders)" + planted +
               R"(","spec":{}}]})"}},
         "1 deployment will be removed from environment 'dev': shop/orders" + shownAs +
             ".\nContinue? [y/N] n\nNothing was changed.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        for (const auto& [route, body] : c.reads) Serve(hub, "GET", route, HubReply::Json(200, body));
        const OnTerminal run = RunAnswering(hub, c.words, "Continue? [y/N] ", "n\r");
        EXPECT_EQ(run.exitCode, 0) << run.shown;
        EXPECT_EQ(run.shown.find('\x1b'), std::string::npos) << run.shown;
        EXPECT_EQ(run.shown.find('\x07'), std::string::npos) << run.shown;
        EXPECT_EQ(run.shown.find('\r'), std::string::npos) << run.shown;
        const std::size_t line = run.shown.find('\n');
        ASSERT_NE(line, std::string::npos) << run.shown;
        EXPECT_TRUE(run.shown.starts_with("Target: <hub>")) << run.shown;
        EXPECT_EQ(run.shown.substr(line + 1), c.shown);
        for (const std::string& sent : Sent(hub)) EXPECT_TRUE(sent.starts_with("GET ")) << sent;
    }
}

}  // namespace
}  // namespace duvran

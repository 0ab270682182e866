// Every command of the program that sends a write to the hub, run whole against the test hub, whose
// every write is taken with an odd success: 204, 202 without a body, null, [], text said to be JSON,
// plain text and {}. A write the hub took is never told as a bare failure: the command prints its
// result line made of what was sent (exit 0), or, where the answer doesn't read as what its result
// is made of, in every format alike, the unreadable reply with the line that the change was applied
// (exit 6); an answer that reads and tells that what was sent failed (an invoke's route without a
// status) is that result (exit 1). An answer said to be JSON that isn't is no answer of the API: whichever way
// the command reads it, the run ends once with the hub client's words for such a reply and the line
// that the change was applied (exit 6), never as the unexpected reply. The rows below are the list of
// those commands, and the test checks it against the tree: a new command that writes (one that
// takes --reason) belongs here; the options that make a command read or write more run too. A read
// sent with POST (AskingReads) is no write: its failure says that the change was applied only when
// the command's own write went before it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <map>
#include <set>

#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/WritingCommands.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;
using Command = WritingCommand;

constexpr std::string_view kApplied = "The change was applied.";
constexpr std::string_view kUnexpected = "Unexpected reply from the server.";

// The odd answers of a write the hub took; `api` when the answer is no answer of the API.
struct Odd {
    const char* name;
    std::function<HubReply()> reply;
    bool api = true;
};

const Odd kOdd[] = {
    {"204", [] { return HubReply::Status(204); }},
    {"202 without a body", [] { return HubReply::Status(202); }},
    {"null", [] { return HubReply::Json(200, "null"); }},
    {"[]", [] { return HubReply::Json(200, "[]"); }},
    {"text", [] { return HubReply::Json(200, "done, thanks"); }, false},
    {"plain text", [] { return HubReply::Text(200, "done, thanks"); }},
    {"{}", [] { return HubReply::Json(200, "{}"); }},
};

bool Writes(const RecordedRequest& request) {
    return request.method != "GET";
}

struct Outcome {
    int code = 0;
    std::string out;
    std::string error;
    std::size_t writes = 0;
    std::string server;
};

Outcome Run(const Command& c, const Odd& odd, const char* format) {
    static RowWorld world;
    TestHub& hub = world.Fresh();
    AnswerReads(hub, c.reads);
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE"})
        hub.Otherwise(method, [&odd](const RecordedRequest&) { return odd.reply(); });
    // A read no row scripts finds nothing: a command that needs it stops before it writes, which
    // the count of writes below catches.
    hub.Otherwise("GET", [](const RecordedRequest&) {
        return HubReply::Json(404, R"({"code":"not_found","detail":"Not found."})");
    });
    std::vector<std::string> words = c.words;
    if (std::string_view(format) != "table") words.insert(words.end(), {"-o", format});
    const auto run = world.Run(words);
    Outcome outcome{run.ExitCode, run.Out, run.Error, 0, hub.Url()};
    for (const auto& request : hub.Requests())
        if (Writes(request) && !IsPlannedRead(c, request)) ++outcome.writes;
    return outcome;
}

void Check(const Command& c, const Odd& odd, const char* format) {
    SCOPED_TRACE(std::string(c.name) + " answered " + odd.name + " as " + format);
    const Outcome run = Run(c, odd, format);
    EXPECT_GT(run.writes, 0u) << "no write was sent\n" << run.out << run.error;
    const std::string said = run.out + run.error;
    if (said.find(kUnexpected) != std::string::npos) {
        EXPECT_NE(run.error.find(kApplied), std::string::npos) << run.error;
    }
    // The reply is said not to be the API's, once, whether the command reads it first or prints
    // what it sent; the change was applied.
    if (!odd.api) {
        EXPECT_EQ(run.code, 6) << run.out << run.error;
        const std::string notTheApi = "error: The reply from " + run.server + " isn't the platform's API.\n";
        const std::size_t at = run.error.find(notTheApi);
        ASSERT_NE(at, std::string::npos) << run.out << run.error;
        EXPECT_EQ(run.error.find(notTheApi, at + 1), std::string::npos) << run.error;
        EXPECT_EQ(run.error.substr(at + notTheApi.size()).rfind("       The change was applied.\n", 0), 0u)
            << run.error;
        EXPECT_NE(run.error.find("To check the address, run:\n         duvran context show\n", at),
                  std::string::npos)
            << run.error;
        EXPECT_EQ(said.find(kUnexpected), std::string::npos) << run.out << run.error;
    }
    if (run.code == 0) {
        EXPECT_EQ(run.error.find("error: "), std::string::npos) << run.error;
    } else if (run.code == 1 && !c.told.empty() && run.out.find(c.told) != std::string::npos) {
        // The answer read, and told that what was sent failed: that is its result, no failure of
        // the run's own.
        EXPECT_EQ(run.error.find("error: "), std::string::npos) << run.error;
    } else {
        EXPECT_EQ(run.code, 6) << run.out << run.error;
        EXPECT_NE(run.error.find(kApplied), std::string::npos) << run.error;
    }
    if (!c.said.empty() && std::string_view(format) == "table" && run.code == 0) {
        EXPECT_NE(said.find(c.said), std::string::npos) << run.out << run.error;
    }
}

TEST(AcceptedWrites, AWriteTheHubTookIsNeverABareFailure) {
    for (const Command& c : WritingInvocations()) {
        for (const Odd& odd : kOdd) {
            Check(c, odd, "table");
            // With json the result is the reply's record: a body that is none, and one that is no
            // JSON, are the two ways it goes missing.
            if (odd.name == std::string_view("204") || odd.name == std::string_view("text")) Check(c, odd, "json");
        }
    }
}

TEST(AcceptedWrites, ALetterWhoseReplyDoesNotReadIsResentAndTheNextOneToo) {
    // A run stopped at the first odd reply leaves the rest unsent, and a re-run resends the first
    // twice: each letter is resent, and the end says the change was applied. An answer that says it
    // is JSON and isn't is no answer of the API: the run ends with that.
    const std::string resent = R"({"stream":"events","seq":345})";
    for (const char* odd : {"null", "[]", "done", "{}"}) {
        SCOPED_TRACE(odd);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        for (const char* seq : {"7", "8"}) {
            std::string letter = kDeadLetter;
            letter.replace(letter.find("7"), 1, seq);
            hub.Always("GET", std::string("/api/v1/environments/dev/dead-letters/") + seq,
                       [letter](const RecordedRequest&) { return HubReply::Json(200, letter); });
        }
        hub.Always("GET", "/api/v1/environments/dev",
                   [](const RecordedRequest&) { return HubReply::Json(200, R"({"id":"dev","spec":{}})"); });
        hub.On("POST", "/api/v1/environments/dev/dead-letters/7/resend", HubReply::Json(200, odd));
        hub.On("POST", "/api/v1/environments/dev/dead-letters/8/resend", HubReply::Json(200, resent));
        const auto run = shell.Run({"deadletters", "resend", "--env", "dev", "--seq", "7", "--seq", "8", "-y"});
        std::size_t resends = 0;
        for (const auto& request : hub.Requests()) resends += request.method == "POST";
        EXPECT_EQ(resends, 2u);
        EXPECT_EQ(run.Out.find("dead letter 7 resent"), std::string::npos) << run.Out << run.Error;
        EXPECT_NE(run.Out.find("dead letter 8 resent as event 345 of events"), std::string::npos)
            << run.Out << run.Error;
        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        if (odd == std::string_view("done")) {
            EXPECT_TRUE(run.Error.starts_with("error: The reply from " + hub.Url() +
                                              " isn't the platform's API.\n       The change was applied.\n"))
                << run.Error;
        } else {
            EXPECT_TRUE(
                run.Error.starts_with("error: Unexpected reply from the server.\n       The change was "
                                      "applied.\n"))
                << run.Error;
        }
    }
}

TEST(AcceptedWrites, AKeyShownOnceIsPrintedWhateverElseOfTheReplyDoesNotRead) {
    for (const char* format : {"table", "json"}) {
        SCOPED_TRACE(format);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.Always("GET", "/api/v1/whoami",
                   [](const RecordedRequest&) { return HubReply::Json(200, R"({"email":"a@b.example"})"); });
        hub.Always("GET", "/api/v1/version", [](const RecordedRequest&) {
            return HubReply::Json(200, R"({"productVersion":"2026.9.0"})");
        });
        hub.On("POST", "/api/v1/api-keys", HubReply::Json(201, R"({"credential":"dvk_once","key":5})"));
        const auto run = shell.Run({"apikey", "create", "--name", "ci", "--all-access", "-o", format});
        EXPECT_NE(run.Out.find("dvk_once"), std::string::npos) << run.Out << run.Error;
        if (run.ExitCode != 0) {
            EXPECT_EQ(run.ExitCode, 6);
            EXPECT_NE(run.Error.find(kApplied), std::string::npos) << run.Error;
        }
    }
}

TEST(AcceptedWrites, AnIntegrationsSourceTheHubTookIsNeverABareFailure) {
    // The directory's declaration and upload read; the source's manifest, the write that publishes
    // it, is taken with an answer that does not read. It is no refusal of the directory: the
    // change was applied.
    for (const Odd& odd : kOdd) {
        if (odd.name != std::string_view("text") && odd.name != std::string_view("{}")) continue;
        SCOPED_TRACE(odd.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        WriteRowFiles(shell);
        AnswerReads(hub, {});
        hub.Always("PUT", "/api/v1/configuration",
                   [](const RecordedRequest&) { return HubReply::Json(200, "[]"); });
        hub.Always("POST", "/api/v1/projects/shop/integrations/orders/source/missing",
                   [](const RecordedRequest&) { return HubReply::Json(200, "[]"); });
        hub.Always("PUT", "/api/v1/projects/shop/integrations/orders/source",
                   [&odd](const RecordedRequest&) { return odd.reply(); });
        hub.Otherwise("GET", [](const RecordedRequest&) {
            return HubReply::Json(404, R"({"code":"not_found","detail":"Not found."})");
        });
        const auto run = shell.Run({"apply", "-f", "orders"});
        bool published = false;
        for (const auto& request : hub.Requests())
            published =
                published || (request.method == "PUT" && request.target.find("/source") != std::string::npos);
        EXPECT_TRUE(published) << run.Out << run.Error;
        EXPECT_EQ(run.ExitCode, 6) << run.Out << run.Error;
        const std::string said =
            odd.api ? std::string(kUnexpected) : "The reply from " + hub.Url() + " isn't the platform's API.";
        EXPECT_TRUE(run.Error.starts_with("error: " + said + "\n       The change was applied.\n"))
            << run.Error;
        EXPECT_EQ(run.Out.find("refused"), std::string::npos) << run.Out;
    }
}

TEST(AcceptedWrites, ASourceRefusedAfterItsDeclarationTookSaysWhatWasLeft) {
    // The declaration created the integration; the manifest that publishes its source is refused.
    // The failure says the change was applied, that the source wasn't published, and the command
    // that publishes it; after a declaration the hub left unchanged it is the refusal alone.
    const struct {
        const char* name;
        const char* declared;
        bool applied;
    } declarations[] = {
        {"created", R"([{"kind":"integration","name":"orders","project":"shop","outcome":"created"}])", true},
        {"unchanged", R"([{"kind":"integration","name":"orders","project":"shop","outcome":"unchanged"}])", false},
    };
    for (const auto& declaration : declarations) {
        for (const char* command : {"apply", "run"}) {
            SCOPED_TRACE(std::string(command) + " after a declaration " + declaration.name);
            TestHub hub;
            TestShell shell;
            OnHub(shell, hub);
            WriteRowFiles(shell);
            AnswerReads(hub, {});
            const std::string declared = declaration.declared;
            hub.Always("PUT", "/api/v1/configuration",
                       [declared](const RecordedRequest&) { return HubReply::Json(200, declared); });
            hub.Always("POST", "/api/v1/projects/shop/integrations/orders/source/missing",
                       [](const RecordedRequest&) { return HubReply::Json(200, "[]"); });
            hub.Always("PUT", "/api/v1/projects/shop/integrations/orders/source", [](const RecordedRequest&) {
                return HubReply::Json(500, R"({"code":"down","detail":"The builder is down."})");
            });
            hub.Otherwise("GET", [](const RecordedRequest&) {
                return HubReply::Json(404, R"({"code":"not_found","detail":"Not found."})");
            });
            const std::vector<std::string> words =
                command == std::string_view("apply") ? std::vector<std::string>{"apply", "-f", "orders"}
                                                     : std::vector<std::string>{"run", "orders", "--env", "dev", "--no-logs"};
            const auto run = shell.Run(words);
            const std::string said = run.Out + run.Error;
            EXPECT_NE(run.ExitCode, 0) << said;
            EXPECT_NE(said.find("The builder is down."), std::string::npos) << said;
            EXPECT_EQ(said.find(kApplied) != std::string::npos, declaration.applied) << said;
            EXPECT_EQ(said.find("The source of integration 'shop/orders' wasn't published.") != std::string::npos,
                      declaration.applied)
                << said;
            if (declaration.applied) {
                EXPECT_NE(said.find("To publish it, run:\n"), std::string::npos) << said;
                EXPECT_NE(said.find("  duvran " + std::string(command) + " "), std::string::npos) << said;
            }
        }
    }
}

TEST(AcceptedWrites, APostThatOnlyAsksIsNoWrite) {
    // A read sent with POST changes nothing: whatever stops it, its failure never says that a change
    // was or may have been made, and an answer said to be JSON that isn't is the reply that isn't the
    // API alone. When the command's own write went before it, the failure says that the change was
    // applied, and nothing is sent after it.
    struct Answer {
        const char* name;
        std::function<HubReply()> reply;
    };
    const Answer answers[] = {
        {"500", [] { return HubReply::Json(500, ""); }},
        {"{}", [] { return HubReply::Json(200, "{}"); }},
        {"null", [] { return HubReply::Json(200, "null"); }},
        {"text", [] { return HubReply::Json(200, "nope"); }},
        {"cut", [] { return HubReply::Text(200, "[" + std::string(2000, ' '), "application/json").CutAfter(1000); }},
    };
    // The write before the ask, as the hub answers it: taken without a row to tell it, or with every
    // row unchanged, which changed nothing.
    const struct {
        const char* name;
        const char* body;
        bool changed;
    } writes[] = {
        {"taken", "[]", true},
        {"unchanged", R"([{"kind":"integration","name":"orders","project":"shop","outcome":"unchanged"}])", false},
    };
    for (const AskingRead& c : AskingReads()) {
        for (const auto& write : writes) {
            for (const Answer& answer : answers) {
                SCOPED_TRACE(std::string(c.name) + ": " + c.write + " " + write.name + ", " + c.ask + " answered " +
                             answer.name);
                TestHub hub;
                TestShell shell;
                OnHub(shell, hub);
                WriteRowFiles(shell);
                AnswerReads(hub, c.reads);
                hub.Always("POST", c.ask.substr(c.ask.find(' ') + 1),
                           [&answer](const RecordedRequest&) { return answer.reply(); });
                TakeEveryWrite(hub, write.body);
                const auto run = shell.Run(c.words);
                const std::string said = run.Out + run.Error;
                bool asked = false;
                bool wroteFirst = false;
                std::vector<std::string> after;
                for (const auto& request : hub.Requests()) {
                    const std::string sent = request.method + " " + request.path;
                    if (sent == c.ask) {
                        asked = true;
                    } else if (asked) {
                        after.push_back(sent);
                    } else {
                        wroteFirst = wroteFirst || sent == c.write;
                    }
                }
                EXPECT_TRUE(asked) << said;
                EXPECT_TRUE(after.empty()) << "sent " << after.front() << " after the ask\n" << said;
                EXPECT_NE(run.ExitCode, 0) << said;
                EXPECT_EQ(said.find("may have been applied"), std::string::npos) << said;
                EXPECT_EQ(said.find(kApplied) != std::string::npos, !c.write.empty() && write.changed) << said;
                if (!c.write.empty()) {
                    EXPECT_TRUE(wroteFirst) << said;
                }
                if (answer.name == std::string_view("text")) {
                    EXPECT_EQ(run.ExitCode, 6);
                    EXPECT_NE(run.Error.find("error: The reply from " + hub.Url() + " isn't the platform's API.\n"),
                              std::string::npos)
                        << run.Error;
                }
            }
        }
    }
}

TEST(AcceptedWrites, TheAsksAreOfCommandsOfTheTree) {
    // A command that only asks is no writing command; one that writes before it asks is swept as one.
    const std::set<std::string> tree = CommandsOfTheTree();
    std::set<std::string> writing;
    for (const Command& c : WritingInvocations()) writing.insert(c.name);
    for (const AskingRead& c : AskingReads()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(tree.contains(std::string(c.name).substr(0, std::string_view(c.name).find(" --"))));
        EXPECT_EQ(writing.contains(c.name), !c.write.empty());
    }
}

TEST(AcceptedWrites, TheTableHoldsEveryCommandThatWrites) {
    std::set<std::string> listed;
    for (const Command& c : WritingCommands()) listed.insert(c.name);
    const std::set<std::string> writing = WritingCommandsOfTheTree();
    for (const std::string& words : writing)
        EXPECT_TRUE(listed.contains(words)) << "'" << words << "' writes and is not in the table";
    for (const std::string& words : listed)
        EXPECT_TRUE(writing.contains(words)) << "'" << words << "' is no command that writes";
}

}  // namespace
}  // namespace duvran::cli

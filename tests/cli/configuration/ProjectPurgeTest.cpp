// project purge runs whole against the test hub: the refusal of a bad name, the question or the note
// of a purge already under way, the asynchronous POST, the finished counts in their words, a purge
// held up or refused, --no-wait, and the wait on a clock of the test's own: one read per pause, the
// progress notes of an interactive run, and a run stopped in a pause.
#include <gtest/gtest.h>

#include "cli/configuration/ProjectCommands.h"
#include "cli/kit/CommandsOnHub.h"
#include "cli/options/CommonOptions.h"
#include "cli/session/CommandActions.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// One path for both halves: a GET reads the record of the purge and a POST starts it. The hub's
// replies are therefore told apart by method, and those for the GET by the order they were set in.
constexpr const char* kPurge = "/api/v1/projects/shop/telemetry/purge";

// A monotonic clock whose pauses only move it on; it may stop the run in its nth pause.
class PauseClock final : public animation::IWaitClock {
  public:
    std::int64_t Milliseconds() const override { return now_; }
    // Returns at once, so a wait of half a minute costs the test no time. The stop is requested
    // before the check at the end, so that the nth pause itself is the one to throw and no read
    // follows it.
    void Delay(std::int64_t milliseconds, std::stop_token stop) override {
        pauses.push_back(milliseconds);
        now_ += milliseconds;
        // The pause is already recorded here, so the count starts at 1. That makes a stopIn of 0
        // match no pause.
        if (stopIn == pauses.size() && shell != nullptr)
            shell->Cancellation.Request(RunCancellation::Reason::Interrupt);
        ThrowIfCancelled(stop);
    }

    // The length of each pause in order, which lets a test check both how often and how long the
    // command waited.
    std::vector<std::int64_t> pauses;
    std::size_t stopIn = 0;
    // Not owned. It is set while the command tree is built and is needed only when stopIn is used.
    Shell* shell = nullptr;

  private:
    std::int64_t now_ = 5'000;
};

// "timed-purge <name>": the purge verb on the test's clock.
Client::TreeExtension OnClock(PauseClock& clock) {
    // The clock is held by reference, here and in the action below, so it has to outlive the run.
    // In OnPurge it is a member next to the shell, which sees to that.
    return [&clock](cmdline::Command& root, TreeOptions& options, Shell& shell) {
        auto command = Verb::Named("timed-purge", "The purge on the test's clock.");
        auto name = std::make_shared<Verb::TextArgument>("name", "Project name.", cmdline::kExactlyOne);
        auto noWait = Verb::Flag("--no-wait", "Don't wait.");
        command->Add(name);
        // The shared option and not a new one, because the action reads the answer through the
        // same object from the session's options.
        command->Add(options.Common.Yes);
        command->Add(noWait);
        // The shell is known only once the tree is built for a run, so the clock gets it here,
        // before any pause can happen.
        clock.shell = &shell;
        // The action runs after this function has returned. It therefore takes copies of the
        // handles to the argument and the flag, which keep working after the local ones are gone.
        root.Add(CommandActions::OnServer(
            command, options, shell,
            [&clock, name, noWait](Session& call, const cmdline::ParseResult& parse) {
                // Has to come before the call below: Purge waits on whatever clock the session
                // holds at that time.
                call.Wait = &clock;
                return ProjectCommands::Purge(call, parse.GetValue(*name),
                                              CommonOptions::Read(parse, *call.Options.Common.Yes),
                                              CommonOptions::Read(parse, *noWait));
            }));
    };
}

// Builds a purge record around the given members. They follow a comma, so there must be at least
// one. The start time is fixed, and the joining test expects it to read as "5m ago", so the two
// have to change together.
HubReply Purge(const std::string& members) {
    return HubReply::Json(200, R"({"project":"shop","startedAt":"2024-01-02T02:59:05Z",)" + members + "}");
}

// These texts are members without braces, to be passed to Purge. This one has only the state, so a
// run that reads it has no store to name in a progress note.
const std::string kRunning = R"("state":"running")";
// The erased part has no metrics count. A count left out means that no such store exists, which is
// where the expected sentence about the metric store comes from.
const std::string kFinished = R"("state":"finished","erased":{"project":"shop","logLines":120,"traces":4})";
const std::string kLogsErasing =
    R"("state":"running","store":"logs","stores":[{"store":"logs","state":"erasing","rows":1234}])";

// Every run gets the timed verb in addition to the real commands. Tests in which the command has
// to pause use "timed-purge"; "project purge" is run where the start's answer, or something before
// it, ends the run.
struct OnPurge {
    explicit OnPurge(bool interactive = false) {
        if (interactive) shell.Terminals(true, true, false);
        OnHub(shell, hub);
    }
    RunResult Run(const Words& words) { return shell.Run(words, OnClock(clock)); }
    std::string Target() const { return "Target: " + hub.Url() + "\n"; }

    TestHub hub;
    TestShell shell;
    PauseClock clock;
};

// Stricter than the check for create: not even the read of a purge under way may be sent for a
// name that can't exist.
TEST(ProjectPurge, ABadNameIsRefusedBeforeAnyRequest) {
    OnPurge on;
    const auto run = on.Run({"project", "purge", "Shop"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(on.hub.Requests().empty());
}

// The 404 to the first GET means that no purge is under way, so this one has to be confirmed, here
// by --yes. The POST is answered with a finished purge, so there is nothing to wait for and no
// further read.
TEST(ProjectPurge, StartsAfterTheQuestionAndSaysWhatWasErased) {
    OnPurge on;
    on.hub.On("GET", kPurge, HubReply::Json(404, "{}"));
    on.hub.On("POST", kPurge, Purge(kFinished));
    const auto run = on.Run({"project", "purge", "shop", "--yes", "--reason", "gone"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, on.Target() +
                           "Purged the telemetry of project 'shop': 120 log lines and 4 traces.\n"
                           "This installation has no metric store.\n");
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/projects/shop/telemetry/purge",
                                   "POST /api/v1/projects/shop/telemetry/purge"}));
    // Prefer: respond-async asks the hub to answer without waiting for the purge to end. The
    // reason travels in a header of its own, which leaves the body empty.
    const auto post = on.hub.Requests()[1];
    EXPECT_EQ(post.body, "");
    EXPECT_EQ(post.Header("Prefer"), "respond-async");
    EXPECT_EQ(post.Header("Duvran-Reason"), "gone");

    // JSON output is the erased part and not the whole record: state and startedAt aren't in it.
    // This finished record has no erased part, and an object with just the project is printed. The
    // target line is missing from the output too, so that it stays readable as JSON.
    OnPurge json;
    json.hub.On("GET", kPurge, HubReply::Json(404, "{}"));
    json.hub.On("POST", kPurge, Purge(R"("state":"finished")"));
    const auto printed = json.Run({"project", "purge", "shop", "--yes", "-o", "json"});
    EXPECT_EQ(printed.ExitCode, 0) << printed.Error;
    EXPECT_EQ(printed.Out, "{\n  \"project\": \"shop\"\n}\n");
}

// Two ways to get no consent. Without a terminal the question can't be put, which is an error with
// exit code 2. A "no" is a valid answer, so it ends with 0 and a note on the error stream.
TEST(ProjectPurge, WithoutATerminalOrWithANoNothingIsStarted) {
    OnPurge on;
    on.hub.On("GET", kPurge, HubReply::Json(404, "{}"));
    const auto run = on.Run({"project", "purge", "shop"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Error.find("Can't ask for confirmation: no terminal."), std::string::npos);

    OnPurge asked(true);
    asked.shell.Input("n\n");
    asked.hub.On("GET", kPurge, HubReply::Json(404, "{}"));
    const auto declined = asked.Run({"project", "purge", "shop"});
    EXPECT_EQ(declined.ExitCode, 0);
    EXPECT_EQ(declined.Out,
              asked.Target() +
                  "The log lines, metrics and traces of project 'shop' will be purged. You can't "
                  "undo this.\nPurge them? [y/N] ");
    EXPECT_EQ(declined.Error, "Nothing was changed.\n");
    // The read comes before the question, since it decides whether there is one to ask. After the
    // "no", no POST follows.
    EXPECT_EQ(Sent(asked.hub), Words{"GET /api/v1/projects/shop/telemetry/purge"});
}

// Neither state is one to wait out, so the command ends on the start's answer, with 6 for a purge
// held up and 1 for a refused one. With --no-wait the result is the same: the flag skips the
// waiting and doesn't hide a failure that is already known.
TEST(ProjectPurge, HeldUpOrRefusedPrintsTheHubsDetail) {
    struct Case {
        std::string state;
        bool noWait;
        int exitCode;
    };
    const Case cases[] = {
        {"waiting", false, 6}, {"waiting", true, 6}, {"refused", false, 1}, {"refused", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state + (c.noWait ? " --no-wait" : ""));
        OnPurge on;
        on.hub.On("GET", kPurge, HubReply::Json(404, "{}"));
        // The detail and the commands come from the hub and are printed as they are, the commands
        // indented on lines of their own.
        on.hub.On("POST", kPurge,
                  Purge(R"("state":")" + c.state +
                        R"(","detail":"The log store is away.","commands":["duvran platform health"])"));
        Words words{"project", "purge", "shop", "--yes"};
        if (c.noWait) words.push_back("--no-wait");
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Error, "error: The log store is away.\n         duvran platform health\n");
    }
}

// The flag shortens only what comes after the start. The purge is still read and posted, which
// makes two requests, and no read of its progress follows. The command it names is the purge
// itself, which joins one already running, as the next test shows.
TEST(ProjectPurge, NoWaitLeavesARunningPurgeToThePlatform) {
    OnPurge on;
    on.hub.On("GET", kPurge, HubReply::Json(404, "{}"));
    on.hub.On("POST", kPurge, Purge(kRunning));
    const auto run = on.Run({"project", "purge", "shop", "--yes", "--no-wait"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, on.Target() +
                           "The purge of project 'shop' runs on the platform. To see it finish, run:\n"
                           "  duvran project purge shop\n");
    EXPECT_EQ(on.hub.Requests().size(), 2u);
}

// The first read finds a purge running, so a note takes the place of the question: the run gets by
// without --yes and without a terminal. The POST is sent all the same, and the wait begins from
// its answer.
TEST(ProjectPurge, JoinsARunningPurgeAndReadsOncePerPause) {
    OnPurge on;
    on.hub.On("GET", kPurge, Purge(kRunning));
    on.hub.On("POST", kPurge, Purge(kRunning));
    on.hub.On("GET", kPurge, Purge(kRunning));
    on.hub.On("GET", kPurge, Purge(kFinished));
    const auto run = on.Run({"timed-purge", "shop"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(
        run.Error,
        "A purge of project 'shop' started 5m ago and is still running, so this command waits for it.\n");
    // Each pause of a second comes before a read: POST, pause, GET (running), pause, GET
    // (finished). With the GET at the start that makes four requests, and no reply is left over.
    EXPECT_EQ(on.clock.pauses, (std::vector<std::int64_t>{1000, 1000}));
    EXPECT_EQ(Sent(on.hub).size(), 4u);
    EXPECT_EQ(on.hub.Unused(), 0u);
}

// Progress is told only to someone at a terminal. The same replies without one must leave the
// error stream blank, though the command waits just as long.
TEST(ProjectPurge, AnInteractiveRunTellsTheStoreAndHowLongItErases) {
    for (const bool interactive : {true, false}) {
        SCOPED_TRACE(interactive);
        OnPurge on(interactive);
        on.hub.On("GET", kPurge, HubReply::Json(404, "{}"));
        on.hub.On("POST", kPurge, Purge(kLogsErasing));
        // With pauses of one second, the 30th of these reads comes after 30 s and brings the
        // second note. The finished record is read after the 31st pause. The first note appears
        // once, though the answer to the POST and all 30 reads name the same store.
        for (int i = 0; i < 30; ++i) on.hub.On("GET", kPurge, Purge(kLogsErasing));
        on.hub.On("GET", kPurge, Purge(kFinished));
        const auto run = on.Run({"timed-purge", "shop", "--yes"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(on.clock.pauses.size(), 31u);
        EXPECT_EQ(run.Error, interactive ? "Erasing 1,234 log lines from the log store.\n"
                                           "The log store is still erasing after 30 s.\n"
                                         : "");
    }
}

// The first pause passes and is followed by a read; the second one stops the run. That leaves
// three requests, GET, POST and GET, so nothing is sent to call the purge off, and the message
// says that it goes on.
TEST(ProjectPurge, AStoppedRunLeavesThePurgeGoing) {
    OnPurge on;
    on.clock.stopIn = 2;
    on.hub.On("GET", kPurge, HubReply::Json(404, "{}"));
    on.hub.On("POST", kPurge, Purge(kRunning));
    on.hub.On("GET", kPurge, Purge(kRunning));
    const auto run = on.Run({"timed-purge", "shop", "--yes"});
    // The shell convention for a run ended by an interrupt: 128 plus the signal's number, 2.
    EXPECT_EQ(run.ExitCode, 130);
    EXPECT_EQ(run.Error,
              "The platform goes on with the purge of project 'shop'. To see it finish, run:\n"
              "  duvran project purge shop\n");
    EXPECT_EQ(Sent(on.hub).size(), 3u);
}

TEST(ProjectPurgeWords, CountsStoresAndDurations) {
    using contracts::ProjectTelemetryPurged;
    // Counts get separators here, and 1 takes the singular. A store name that is neither logs nor
    // metrics is worded as traces, as "x" shows, and StoreOf falls back in the same way.
    EXPECT_EQ(ProjectCommands::Taken(1234, "logs"), "1,234 log lines");
    EXPECT_EQ(ProjectCommands::Taken(1, "metrics"), "1 metric");
    EXPECT_EQ(ProjectCommands::Taken(0, "traces"), "0 traces");
    EXPECT_EQ(ProjectCommands::Taken(1234567, "x"), "1,234,567 traces");
    // No count is different from a count of 0: a missing one gives no words at all, while 0 above
    // gives "0 traces".
    EXPECT_EQ(ProjectCommands::Taken(std::nullopt, "logs"), "");
    EXPECT_EQ(ProjectCommands::StoreOf("metrics"), "metric store");
    EXPECT_EQ(ProjectCommands::StoreOf("tempo"), "trace store");

    // With no count at all, the list of what was taken is empty and every store is named as
    // missing. With all three given below, it is the other way round. Each store thus turns up in
    // exactly one of the two texts.
    const ProjectTelemetryPurged none{.project = "p"};
    EXPECT_TRUE(ProjectCommands::Taken(none).empty());
    EXPECT_EQ(ProjectCommands::KeptByNoStore(none),
              "This installation has no log store, no metric store and no trace store.");
    const ProjectTelemetryPurged all{.project = "p", .logLines = 2, .metrics = 1, .traces = 999};
    EXPECT_EQ(ProjectCommands::Taken(all),
              (std::vector<std::string>{"2 log lines", "1 metric", "999 traces"}));
    EXPECT_EQ(ProjectCommands::KeptByNoStore(all), "");

    // Seconds up to a minute, then whole minutes, rounded down: 3,599 s is 59 min 59 s and reads
    // "59 min". From an hour on both parts are given: 3,900 s is 65 min, so "1 h 5 min".
    EXPECT_EQ(ProjectCommands::Lasted(30'000), "30 s");
    EXPECT_EQ(ProjectCommands::Lasted(60'000), "1 min");
    EXPECT_EQ(ProjectCommands::Lasted(3'599'000), "59 min");
    EXPECT_EQ(ProjectCommands::Lasted(3'900'000), "1 h 5 min");
}

}  // namespace
}  // namespace duvran::cli

namespace duvran::cli {
namespace {

// An accepted start may come back with no body, or with one that isn't JSON. That is no error: the
// command goes on to pause and read the record, and ends with the same words as after a full
// answer.
TEST(ProjectPurge, AStartAnsweredWithoutTheRecordIsFollowedFromTheRecord) {
    for (const HubReply& started : {HubReply::Status(202), HubReply::Text(202, "Accepted")}) {
        SCOPED_TRACE(started.body);
        OnPurge on;
        on.hub.On("GET", kPurge, HubReply::Json(404, "{}"));
        on.hub.On("POST", kPurge, started);
        on.hub.On("GET", kPurge, Purge(kRunning));
        on.hub.On("GET", kPurge, Purge(kFinished));
        const auto run = on.Run({"timed-purge", "shop", "--yes"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, on.Target() +
                               "Purged the telemetry of project 'shop': 120 log lines and 4 traces.\n"
                               "This installation has no metric store.\n");
        EXPECT_EQ(on.clock.pauses, (std::vector<std::int64_t>{1000, 1000}));
        EXPECT_EQ(on.hub.Unused(), 0u);
    }

    // With --no-wait no read follows that could tell the state, so the accepted start alone is
    // taken to mean that the purge runs.
    OnPurge noWait;
    noWait.hub.On("GET", kPurge, HubReply::Json(404, "{}"));
    noWait.hub.On("POST", kPurge, HubReply::Status(202));
    const auto left = noWait.Run({"project", "purge", "shop", "--yes", "--no-wait"});
    EXPECT_EQ(left.ExitCode, 0) << left.Error;
    EXPECT_EQ(left.Out, noWait.Target() +
                            "The purge of project 'shop' runs on the platform. To see it finish, run:\n"
                            "  duvran project purge shop\n");

    // A record that does not read while the purge runs says that the purge was started.
    OnPurge broken;
    broken.hub.On("GET", kPurge, HubReply::Json(404, "{}"));
    broken.hub.On("POST", kPurge, Purge(kRunning));
    // Valid JSON, but with a state that the command doesn't know. It is treated as an unexpected
    // reply, with exit code 6, and not waited on as if the purge were still running.
    broken.hub.On("GET", kPurge, HubReply::Json(200, R"({"state":"nearly"})"));
    const auto failed = broken.Run({"timed-purge", "shop", "--yes"});
    EXPECT_EQ(failed.ExitCode, 6);
    // 71 is the length of the expected text: 41 characters for the first line with its line break,
    // then 7 blanks and the 23 characters of the sentence.
    EXPECT_EQ(failed.Error.substr(0, 71),
              "error: Unexpected reply from the server.\n       The change was applied.");
    EXPECT_TRUE(failed.Error.ends_with("To see it finish, run:\n         duvran project purge shop\n"))
        << failed.Error;
}

// Run again, the whole command would start the purge again: the way on is the command that sees it
// finish.
TEST(ProjectPurge, AReadOfTheStartedPurgeThatFailsSaysItWasStarted) {
    OnPurge on;
    on.hub.On("GET", kPurge, HubReply::Json(404, "{}"));
    on.hub.On("POST", kPurge, Purge(kRunning));
    // This failure ends the wait at once. The exit code is 1, for a request that failed, where a
    // reply that can't be understood gives 6.
    on.hub.On("GET", kPurge, HubReply::Json(500, ""));
    const auto run = on.Run({"timed-purge", "shop", "--yes"});
    EXPECT_EQ(run.ExitCode, 1) << run.Error;
    // The advice that belongs to the status comes first and the way to see the purge finish comes
    // last. Other tests here rely on that order when they check only how the error ends.
    EXPECT_EQ(run.Error,
              "error: Request failed with status 500: no reason given.\n"
              "       The change was applied.\n"
              "       To check the backend's logs, run:\n"
              "         duvran platform logs backend\n"
              "       To see it finish, run:\n"
              "         duvran project purge shop\n");
}

}  // namespace
}  // namespace duvran::cli

namespace duvran::cli {
namespace {

TEST(ProjectPurge, AnotherProjectsPurgeIsNoPurgeOfThisOne) {
    // The purge read before the question, or the start's answer, or a later read, that names another
    // project (or another kind) says nothing of this project's purge: before the start nothing is
    // asked or sent; after it, the change was applied and how to see it finish.
    const std::string other = R"({"project":"other","state":"running","startedAt":"2024-01-02T02:59:05Z"})";
    const std::string kind = R"({"kind":"user","project":"shop","state":"running"})";
    // The record itself names the right project and only its erased part names another. The inner
    // name has to be checked as well, or the counts of the other project would be printed as this
    // one's.
    const std::string erased =
        R"({"project":"shop","state":"finished","erased":{"project":"other","logLines":5,"traces":1}})";
    // Both with and without --yes, because consent must not carry the run past a record that can't
    // be trusted to be about this project. The output stops after the target line, and the GET
    // stays the only request.
    for (const std::string& foreign : {other, kind}) {
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(foreign + (yes ? " with --yes" : ""));
            OnPurge on;
            on.hub.On("GET", kPurge, HubReply::Json(200, foreign));
            Words words{"timed-purge", "shop"};
            if (yes) words.emplace_back("--yes");
            const auto run = on.Run(words);
            EXPECT_EQ(run.ExitCode, 6) << run.Error;
            EXPECT_EQ(run.Error, "error: Unexpected reply from the server.\n"
                                 "       To check the address, run:\n"
                                 "         duvran context show\n"
                                 "       To compare the CLI and server versions, run:\n"
                                 "         duvran version\n");
            EXPECT_EQ(run.Out, on.Target());
            EXPECT_EQ(Sent(on.hub), Words{std::string("GET ") + kPurge});
        }
    }
    // The same foreign records, now after the start. The error has to say that the change was
    // applied, where the runs above are told to check the address and the versions.
    for (const std::string& foreign : {other, kind, erased}) {
        for (const bool started : {true, false}) {
            SCOPED_TRACE(foreign + (started ? " as the start's answer" : " as the read after it"));
            OnPurge on;
            on.hub.On("GET", kPurge, HubReply::Json(404, "{}"));
            // The foreign record arrives either as the answer to the POST or, after a proper
            // answer, in the read that follows. The expectations are the same for both.
            on.hub.On("POST", kPurge, started ? HubReply::Json(202, foreign) : Purge(kRunning));
            on.hub.On("GET", kPurge, HubReply::Json(200, foreign));
            const auto run = on.Run({"timed-purge", "shop", "--yes"});
            EXPECT_EQ(run.ExitCode, 6) << run.Error;
            EXPECT_TRUE(run.Error.starts_with("error: Unexpected reply from the server.\n"
                                              "       The change was applied.\n"))
                << run.Error;
            EXPECT_TRUE(run.Error.ends_with("To see it finish, run:\n         duvran project purge shop\n"))
                << run.Error;
            // Guards against a purge reported as done on the word of a foreign record: "erased" is
            // finished and has counts that could be printed.
            EXPECT_EQ(run.Out.find("Purged"), std::string::npos) << run.Out;
        }
    }
}

TEST(ProjectPurge, APurgeNeedsNoMemberButItsState) {
    // Every member but the state may be left out: a purge under way without its start is waited for,
    // a refused or held-up one shows the hub's detail and commands, and one refused earlier is no
    // purge under way, so it is asked about again.
    {
        OnPurge on;
        // No project is named here, and that is accepted: only a name that differs makes a record
        // foreign. With no start time, the note leaves out "started 5m ago".
        on.hub.On("GET", kPurge, HubReply::Json(200, R"({"state":"running"})"));
        on.hub.On("POST", kPurge, HubReply::Json(202, R"({"state":"running"})"));
        on.hub.On("GET", kPurge, Purge(kFinished));
        const auto run = on.Run({"timed-purge", "shop"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Error, "A purge of project 'shop' is still running, so this command waits for it.\n");
    }
    const std::string refused =
        R"({"state":"refused","detail":"The log store refused the erase.","commands":["duvran platform health"]})";
    {
        OnPurge on;
        on.hub.On("GET", kPurge, HubReply::Json(404, "{}"));
        // A refusal given in a 202: the state in the record decides the result, not the status of
        // the reply.
        on.hub.On("POST", kPurge, HubReply::Json(202, refused));
        const auto run = on.Run({"timed-purge", "shop", "--yes"});
        EXPECT_EQ(run.ExitCode, 1) << run.Error;
        EXPECT_EQ(run.Error, "error: The log store refused the erase.\n"
                             "         duvran platform health\n");
        EXPECT_EQ(run.Out, on.Target());
    }
    {
        OnPurge on;
        // The exit code 2 shows that the question was reached. Had the old refusal counted as a
        // purge under way, the run would have joined it and sent a POST.
        on.hub.On("GET", kPurge, HubReply::Json(200, refused));
        const auto run = on.Run({"timed-purge", "shop"});
        EXPECT_EQ(run.ExitCode, 2) << run.Error;
        EXPECT_TRUE(run.Error.starts_with("error: Can't ask for confirmation: no terminal.\n")) << run.Error;
        EXPECT_EQ(Sent(on.hub), Words{std::string("GET ") + kPurge});
    }
    {
        OnPurge on;
        on.hub.On("GET", kPurge, HubReply::Json(404, "{}"));
        // No commands are given, so the detail stands alone with no lines below it.
        on.hub.On("POST", kPurge,
                  HubReply::Json(202, R"({"state":"waiting","detail":"The trace store is unreachable."})"));
        const auto run = on.Run({"timed-purge", "shop", "--yes"});
        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        EXPECT_EQ(run.Error, "error: The trace store is unreachable.\n");
    }
}

TEST(ProjectPurge, EveryFailedReadOfTheStartedPurgeSaysHowToSeeItFinish) {
    // Whether the key came from the credentials file or from DUVRAN_API_KEY: a rejected key's own
    // lines come beside the way on, never in its place.
    for (const bool fromVariable : {false, true}) {
    // Together the loops make 20 runs: two sources of the key, five statuses, and a body with or
    // without a reason. The way to see the purge finish has to survive every one of them.
    for (const int status : {401, 403, 404, 500, 503}) {
    for (const std::string& body : {std::string(R"({"code":"x","detail":"No."})"), std::string()}) {
        SCOPED_TRACE(std::to_string(status) + " " + body + (fromVariable ? " (DUVRAN_API_KEY)" : ""));
        OnPurge on;
        if (fromVariable) on.shell.Variable("DUVRAN_API_KEY", "k");
        on.hub.On("GET", kPurge, HubReply::Json(404, "{}"));
        on.hub.On("POST", kPurge, Purge(kRunning));
        on.hub.On("GET", kPurge, HubReply::Json(status, body));
        const auto run = on.Run({"timed-purge", "shop", "--yes"});
        // The code depends on the status, so only a failure is asked for here.
        EXPECT_NE(run.ExitCode, 0);
        EXPECT_NE(run.Error.find("The change was applied."), std::string::npos) << run.Error;
        EXPECT_TRUE(run.Error.ends_with("To see it finish, run:\n         duvran project purge shop\n"))
            << run.Error;
        // Compares two truths, so it fails both when the line is missing and when it turns up
        // where it doesn't belong. It is expected in the two runs with the variable set and a 401;
        // for the other 18 the key's origin must not be mentioned.
        EXPECT_EQ(run.Error.find("The key comes from DUVRAN_API_KEY.") != std::string::npos,
                  fromVariable && status == 401)
            << run.Error;
    }
    }
    }
}

}  // namespace
}  // namespace duvran::cli

// delete integration run whole against the test hub (dry run, consequence, question, the delete on
// the plan's revision, what stays), the channel delete verb through a test command, and the
// wording of plans.
#include "cli/kit/IntegrationDelete.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"
#include "cli/output/Records.h"
#include "cli/session/Session.h"
#include "support/BashWords.h"

namespace duvran::cli {
namespace {

using contracts::IntegrationDeletePlan;
using testing::BashWords;
using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// The dry run, the read of the stored record and the delete itself all use this path. The dry run
// only adds "?dryRun=true", so the hub's answers for the two DELETEs are set up under different
// targets.
constexpr std::string_view kRoute = "/api/v1/projects/shop/integrations/orders";
// The plan's uid differs from the "u1" in kDocument, so an expected text shows which of the two
// replies an ID was taken from.
constexpr std::string_view kUid = "01J0000000000000000000ABCD";

// Each environment keeps one kind of thing: prod has 4 run records and no dead letters, test has
// no run records and 2 dead letters. The hints should therefore be two lines, one for each
// environment, with none for the zero counts. One value is visible and one is hidden, which brings
// in the "more" wording.
const std::string kPlan =
    R"({"integration":{"uid":"01J0000000000000000000ABCD","project":"shop","name":"orders","type":"integration"},)"
    R"("deletes":{"versions":3,"values":[{"kind":"variable","name":"url","environment":"prod"}],"valuesElsewhere":1},)"
    R"("keeps":[{"environment":"prod","runRecords":4,"deadLetters":0},{"environment":"test","runRecords":0,"deadLetters":2}],)"
    R"("namedBy":[{"project":"shop","deployment":"orders","environment":"prod"}],"namedByElsewhere":0})";

// The text kPlan must give: "3 versions" from deletes.versions, the visible variable by name and
// environment, then valuesElsewhere 1 as "1 more" in the singular. namedByElsewhere is 0, so no
// line about unseen deployments follows 'shop/orders'.
const std::string kConsequence =
    "Integration 'shop/orders' and its 3 versions will be deleted. You can't undo this.\n"
    "Also deleted:\n"
    "  variable 'url' in prod\n"
    "  1 more variable or secret you can't see\n"
    "Running deployments that use it fail at their next start:\n"
    "  'shop/orders' in prod\n";

// The stored record as the GET returns it. It names the same project and integration as the plan,
// which a delete needs to get past the check of what was named.
const std::string kDocument =
    R"({"kind":"integration","name":"orders","project":"shop","uid":"u1","spec":{"type":"integration"}})";

// A hub that already answers the dry run with kPlan, and a shell pointed at it. The GET and the
// real DELETE are left to each test, so a test that expects the command to stop early sets up
// neither.
struct OnDeleteHub {
    // With a typed answer the shell gets terminals and that input, so the command can ask. With
    // nullopt no terminal is set up: the command must be given --yes or it fails when it tries to
    // ask. NO_COLOR keeps the terminal output plain, so that whole texts can be compared.
    explicit OnDeleteHub(std::optional<std::string> typed) {
        if (typed) shell.Variable("NO_COLOR", "1").Terminals(true, true, false).Input(std::move(*typed));
        OnHub(shell, hub, "shop");
        // The plan's revision is 7. Tests that give the GET an ETag use "9", so a mix-up of the
        // two revisions shows in the If-Match header or in the printed record.
        hub.On("DELETE", std::string(kRoute) + "?dryRun=true",
               HubReply::Json(200, kPlan).With("ETag", "\"7\""));
    }
    // The line that comes before the command's own output. The hub's address is read at run time,
    // and "(argument)" is expected because these tests name the project in the argument, as in
    // shop/orders.
    std::string Target() const { return "Target: " + hub.Url() + ", project shop (argument)\n"; }

    TestHub hub;
    TestShell shell;
};

TEST(DeleteIntegration, AskedAndAcceptedDeletesOnThePlansRevisionAndSaysWhatStays) {
    // The input is one typed line. It isn't part of the captured output, so in the expected text
    // the result follows directly after "[y/N] ".
    OnDeleteHub on("y\n");
    // This ETag is a decoy: the record is read after the plan, and its revision 9 must not replace
    // the plan's 7 as the condition of the delete.
    on.hub.On("GET", std::string(kRoute), HubReply::Json(200, kDocument).With("ETag", "\"9\""));
    on.hub.On("DELETE", std::string(kRoute), HubReply::Status(204));
    auto run = on.shell.Run({"delete", "integration", "shop/orders", "--reason", "gone"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The kept data is traced from kPlan: prod's 4 run records give the events line with --env
    // prod, and test's 2 dead letters give the deadletters line with --env test. Both carry the
    // plan's uid, since the name no longer leads to them once the integration is gone.
    EXPECT_EQ(run.Out, on.Target() + kConsequence +
                           "Delete it? [y/N] integration shop/orders deleted\n"
                           "\n"
                           "Its run records and dead letters stay under ID " +
                           std::string(kUid) +
                           ". To read them, run:\n"
                           "  duvran events list --env prod --family mft --record-id " +
                           std::string(kUid) +
                           "\n"
                           "  duvran deadletters list --env test --record-id " +
                           std::string(kUid) + "\n");
    EXPECT_EQ(run.Error, "");
    // The order matters: the plan comes first because the question is worded from it, then the
    // record is read while it still exists, and the delete comes last.
    EXPECT_EQ(Sent(on.hub),
              (std::vector<std::string>{"DELETE " + std::string(kRoute) + "?dryRun=true",
                                        "GET " + std::string(kRoute), "DELETE " + std::string(kRoute)}));
    const auto requests = on.hub.Requests();
    // The dry run has no revision to hold to yet. The delete is bound to revision 7, the one whose
    // consequence was shown, so an integration changed since then isn't deleted on an outdated
    // answer.
    EXPECT_EQ(requests[0].Header("If-Match"), std::nullopt);
    EXPECT_EQ(requests[2].Header("If-Match"), "\"7\"");
    // The reason goes with both DELETEs, the dry run included. Index 1 is the GET, which this
    // check leaves out.
    for (const auto& request : {requests[0], requests[2]})
        EXPECT_TRUE(request.Header("Duvran-Reason").has_value());
}

// The plan's uid and environments are the hub's text: each hint line, pasted into bash, gives every
// one of them as one literal word and runs nothing in it.
TEST(DeleteIntegration, TheHintsGiveEachHubWordAsOneLiteralWord) {
    // Unquoted, this text would split at the spaces, run both forms of command substitution and
    // expand the star. The apostrophe and the double quotes also rule out simply wrapping it in
    // either kind of quote without escaping.
    const std::string uid = "u1 $(echo${IFS}PWNED) `echo ran` it's \"q\" !x *";
    // Unquoted, the semicolon would end the duvran command and start a second one.
    const std::string environment = "dev;echo PWNED";
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "shop");
    // The words are put in through Records::Compact, which writes them as JSON strings; pasted in
    // raw, the double quotes in the uid would break the document. All three counts are 1 in a
    // single environment, so each kind of hint appears once with both hostile words.
    hub.On("DELETE", std::string(kRoute) + "?dryRun=true",
           HubReply::Json(200, R"({"integration":{"uid":)" + Records::Compact(json::Value::String(uid)) +
                                   R"(,"project":"shop","name":"orders"},"keeps":[{"environment":)" +
                                   Records::Compact(json::Value::String(environment)) +
                                   R"(,"runRecords":1,"deadLetters":1,"channelEvents":1}]})"));
    hub.On("GET", std::string(kRoute), HubReply::Json(200, kDocument));
    hub.On("DELETE", std::string(kRoute), HubReply::Status(204));
    const auto run = shell.Run({"delete", "integration", "shop/orders", "--yes"});
    ASSERT_EQ(run.ExitCode, 0) << run.Error;

    std::vector<std::vector<std::string>> hints;
    // Each match starts at the newline before a hint, and adding 3 moves past that newline and the
    // two spaces to the "d" of duvran. The newline that ends the hint isn't consumed, so the next
    // search can still match a hint on the following line.
    for (std::size_t at = 0; (at = run.Out.find("\n  duvran ", at)) != std::string::npos;) {
        at += 3;
        // The word list is taken from one line only. For a last line without a newline, find gives
        // npos, and the count is then large enough for substr to run to the end of the text.
        hints.push_back(BashWords(run.Out.substr(at, run.Out.find('\n', at) - at)));
    }
    // The words compared start after the command's own name. Run records are read with family mft
    // and channel events with family ev, so one environment needs two events lines, with the dead
    // letters last.
    EXPECT_EQ(hints, (std::vector<std::vector<std::string>>{
                         {"events", "list", "--env", environment, "--family", "mft", "--record-id", uid},
                         {"events", "list", "--env", environment, "--family", "ev", "--record-id", uid},
                         {"deadletters", "list", "--env", environment, "--record-id", uid}}))
        << run.Out;
}

// Both ways of not getting a "yes" stop after the dry run, but they end differently: a "no" is a
// valid answer and exits with 0, while having no one to ask is a usage error and exits with 2.
TEST(DeleteIntegration, DeclinedOrUnaskableSendsNothingMore) {
    struct Case {
        const char* name;
        // nullopt is the case without a terminal, because OnDeleteHub then sets none up.
        std::optional<std::string> typed;
        int exitCode;
        std::string error;
    } cases[] = {
        {"declined", "n\n", 0, "Nothing was changed.\n"},
        {"no terminal", std::nullopt, 2, "error: Can't ask for confirmation: no terminal."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnDeleteHub on(c.typed);
        auto run = on.shell.Run({"delete", "integration", "shop/orders"});
        EXPECT_EQ(run.ExitCode, c.exitCode);
        // rfind from position 0 tests for a prefix, so whatever the message says after its first
        // sentence isn't fixed here.
        EXPECT_EQ(run.Error.rfind(c.error, 0), 0u) << run.Error;
        // The GET is missing too: the record is read only after the question is answered, not
        // together with the plan.
        EXPECT_EQ(Sent(on.hub), std::vector<std::string>{"DELETE " + std::string(kRoute) + "?dryRun=true"});
    }
}

// The hub may refuse the revision with 409 or with 412. Both must end in exit code 5, so that a
// script can tell a conflict from other failures.
TEST(DeleteIntegration, AChangedIntegrationIsRefusedByItsRevision) {
    for (int status : {409, 412}) {
        SCOPED_TRACE(status);
        // No terminal is needed, since --yes skips the question.
        OnDeleteHub on(std::nullopt);
        on.hub.On("GET", std::string(kRoute), HubReply::Json(200, kDocument));
        on.hub.On("DELETE", std::string(kRoute),
                  HubReply::Json(status, R"({"code":"revision_mismatch","detail":"It changed."})"));
        auto run = on.shell.Run({"delete", "integration", "shop/orders", "--yes"});
        EXPECT_EQ(run.ExitCode, 5) << run.Error;
        // Only the target line is left. With --yes the consequence isn't printed, and a refused
        // delete must claim neither that the integration is deleted nor that data stays.
        EXPECT_EQ(run.Out, on.Target());
    }
}

TEST(DeleteIntegration, AsJsonTheRecordAloneIsOnStandardOutput) {
    OnDeleteHub on(std::nullopt);
    // As in the first test, the record's revision is 9 and the plan's is 7, and here the printed
    // record shows which one is used.
    on.hub.On("GET", std::string(kRoute), HubReply::Json(200, kDocument).With("ETag", "\"9\""));
    on.hub.On("DELETE", std::string(kRoute), HubReply::Status(204));
    auto run = on.shell.Run({"delete", "integration", "shop/orders", "-y", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The record mixes two replies: the revision 7 comes from the dry run's ETag, and the uid "u1"
    // comes from the stored record, not from the plan.
    EXPECT_EQ(run.Out,
              "{\n  \"kind\": \"integration\",\n  \"name\": \"orders\",\n  \"project\": \"shop\",\n"
              "  \"outcome\": \"deleted\",\n  \"revision\": 7,\n  \"uid\": \"u1\"\n}\n");
    // The lines for a reader move to standard error, so standard output can be parsed as one JSON
    // value. The hints on kept data are left out here, although kPlan lists some.
    EXPECT_EQ(run.Error, on.Target() + "integration shop/orders deleted\n");
}

// --yes doesn't carry the command past a failed plan: a 403 ends it with exit code 3, and the one
// request is the dry run itself.
TEST(DeleteIntegration, AFailedDryRunIsPrintedAndNothingIsAsked) {
    TestShell shell;
    TestHub hub;
    OnHub(shell, hub, "shop");
    hub.On("DELETE", std::string(kRoute) + "?dryRun=true",
           HubReply::Json(403, R"({"code":"forbidden","detail":"No."})"));
    // The name comes without a project here, so "shop" is taken from what OnHub set up.
    auto run = shell.Run({"delete", "integration", "orders", "--yes"});
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(hub.Requests().size(), 1u);
}

// "probe channel <name>" runs the channel delete verb, which no word of its own runs yet.
Client::TreeExtension ChannelProbe() {
    // The probe is hung on the root while the command tree is built, and the action runs later,
    // after parsing. Whatever the action needs must therefore outlive this function.
    return [](cmdline::Command& root, TreeOptions& options, Shell& shell) {
        auto probe = Verb::Named("probe", "Test commands.");
        auto command = Verb::Named("channel", "Delete a channel.");
        // The argument is shared because both the command and the action below hold it. The action
        // needs this very object to look up its value in the parse result.
        auto name = std::make_shared<Verb::TextArgument>("channel", "The channel.", cmdline::kExactlyOne);
        command->Add(name);
        // The option has to be added to this command, since the action reads Common.Yes from the
        // parse and the test passes --yes.
        command->Add(options.Common.Yes);
        // The name is captured by value, which keeps the argument alive, but options is captured
        // by reference and must live until the command has run.
        probe->Add(CommandActions::OnServer(
            command, options, shell, [&options, name](Session& session, const cmdline::ParseResult& parse) {
                return IntegrationDelete::DeleteChannel(session, parse.GetValue(*name),
                                                        CommonOptions::Read(parse, *options.Common.Yes));
            }));
        root.Add(probe);
    };
}

// The type in the stored record decides, and it is read before any DELETE is sent. A plain
// integration is refused with the command that would delete it, and a missing name with the
// command that lists the channels.
TEST(DeleteChannel, OnlyAnEventChannelIsDeleted) {
    constexpr std::string_view kEvents = "/api/v1/projects/shop/integrations/events";
    struct Case {
        const char* name;
        HubReply read;
        int exitCode;
        std::string error;
        // One request means the command stopped after the GET. Three are the GET, the dry run and
        // the delete: unlike the integration verb, the channel verb reads first, and it doesn't
        // read the record a second time.
        std::size_t requests;
    } cases[] = {
        {"a plain integration",
         HubReply::Json(
             200, R"({"kind":"integration","name":"events","project":"shop","spec":{"type":"integration"}})"),
         1,
         "error: 'shop/events' isn't a channel: it's an integration of type 'integration'.\n"
         "       To delete it, run:\n"
         "         duvran delete integration shop/events\n",
         1},
        {"a missing name", HubReply::Json(404, R"({"code":"not_found","detail":"No."})"), 4,
         "error: Channel 'shop/events' doesn't exist.\n"
         "       To see the channels, run:\n"
         "         duvran get channels --project shop\n",
         1},
        {"a channel", HubReply::Json(200, R"({"name":"events","spec":{"type":"event-channel"}})"), 0, "", 3},
    };
    // The cases are taken by non-const reference because each reply is moved out into the hub
    // below, so each case can be used only once.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestShell shell;
        TestHub hub;
        OnHub(shell, hub, "shop");
        hub.On("GET", std::string(kEvents), std::move(c.read));
        // Both DELETEs are answered in the refused cases too. The count of 1 there shows that the
        // command itself stopped, not that the hub had no answer.
        hub.On("DELETE", std::string(kEvents) + "?dryRun=true",
               HubReply::Json(200, R"({"integration":{"project":"shop","name":"events"}})")
                   .With("ETag", "\"3\""));
        hub.On("DELETE", std::string(kEvents), HubReply::Status(204));
        auto run = shell.Run({"probe", "channel", "shop/events", "--yes"}, ChannelProbe());
        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        EXPECT_EQ(run.Error, c.error);
        EXPECT_EQ(hub.Requests().size(), c.requests);
        // This plan lists nothing kept, so no hint follows. The result line names the thing by its
        // stored type, "event-channel", not by the word typed. The record in this case has no
        // project member, which is accepted; a different project is not, as the next test shows.
        if (c.exitCode == 0) {
            EXPECT_EQ(run.Out, "Target: " + hub.Url() +
                                   ", project shop (argument)\nevent-channel shop/events deleted\n");
        }
    }
}

TEST(DeleteChannel, AReplyThatIsNotTheChannelAsStoredDeletesNothing) {
    // Whether the name is a channel is read from the record named, with its spec: any other reply
    // says nothing of its type.
    const struct {
        const char* name;
        // Each body is sent with status 200, so the refusal can only come from its content. The
        // first two have the right type and are refused for their name or project alone.
        const char* body;
    } cases[] = {
        {"another record's name", R"({"project":"shop","name":"billing","spec":{"type":"event-channel"}})"},
        {"another project", R"({"project":"store","name":"orders","spec":{"type":"event-channel"}})"},
        {"null", "null"},
        {"[]", "[]"},
        {"{}", "{}"},
        {"a null spec", R"({"project":"shop","name":"orders","spec":null})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestShell shell;
        TestHub hub;
        // No project is set up here; it comes from the argument "shop/orders".
        OnHub(shell, hub);
        hub.On("GET", std::string(kRoute), HubReply::Json(200, c.body));
        auto run = shell.Run({"delete", "channel", "shop/orders", "-y"});
        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        EXPECT_TRUE(run.Error.starts_with("error: Unexpected reply from the server.\n")) << run.Error;
        // The command ends at the read: not even the dry run is sent.
        EXPECT_EQ(Sent(hub), std::vector<std::string>{"GET " + std::string(kRoute)});
    }
}

TEST(DeleteIntegration, APlanOfAnotherIntegrationOrOfNoneAsksNothing) {
    // The question is worded from the plan: a plan that names another integration, or none, is no
    // plan of this delete, and nothing is asked or deleted from it.
    const std::string billing = R"({"integration":{"uid":"u","project":"shop","name":"billing"},)"
                                R"("deletes":{"versions":3,"values":[{"kind":"variable","name":"billing.url"}]}})";
    // The name is the right one but the project isn't, so comparing names alone would let this
    // plan through. The next plan has a uid and no names, and the last one in the loop has no
    // integration at all.
    const std::string store = R"({"integration":{"uid":"u","project":"store","name":"orders"}})";
    const std::string unnamed = R"({"integration":{"uid":"u"},"deletes":{"versions":1}})";
    // Both verbs go through the same check of the plan. The stored record below is an event
    // channel, so the channel verb gets past its type check and reaches the plan.
    for (const char* noun : {"integration", "channel"}) {
        for (const std::string& plan : {billing, store, unnamed, std::string("{}")}) {
            SCOPED_TRACE(std::string(noun) + " " + plan);
            TestShell shell;
            TestHub hub;
            // A "y" is waiting on a working terminal. If the question were asked, it would be
            // accepted and the delete sent, so the checks below can't pass merely because nobody
            // could answer.
            shell.Variable("NO_COLOR", "1").Terminals(true, true, false).Input("y\n");
            OnHub(shell, hub, "shop");
            hub.On("GET", std::string(kRoute),
                   HubReply::Json(200, R"({"kind":"integration","name":"orders","project":"shop",)"
                                       R"("spec":{"type":"event-channel"}})"));
            // The plan comes with a usable revision, which leaves what it names as the ground for
            // refusing it.
            hub.On("DELETE", std::string(kRoute) + "?dryRun=true", HubReply::Json(200, plan).With("ETag", "\"7\""));

            auto run = shell.Run({"delete", noun, "shop/orders"});

            EXPECT_EQ(run.ExitCode, 6) << run.Error;
            EXPECT_TRUE(run.Error.starts_with("error: Unexpected reply from the server.\n")) << run.Error;
            EXPECT_EQ(run.Out.find("Delete it?"), std::string::npos) << run.Out;
            EXPECT_EQ(run.Out.find("will be deleted"), std::string::npos) << run.Out;
            // The dry run is allowed, and its target differs by "?dryRun=true". Only a DELETE on
            // the bare route would be the real one.
            for (const auto& request : hub.Requests())
                EXPECT_NE(request.method + " " + request.target, "DELETE " + std::string(kRoute));
        }
    }
}

// The wording follows the counts: no versions member leaves versions out, 1 gives "its version",
// and 3, as in kPlan, gives "its 3 versions". "more" is used only after visible entries: 2 hidden
// values alone are "2 variables or secrets", but after secret 'k' they are "2 more". A value
// without an environment is shown without "in".
TEST(IntegrationDeleteWords, TheConsequenceOfAPlan) {
    struct Case {
        const char* name;
        std::string plan;
        // One entry for each printed line, without newlines. A heading such as "Also deleted:"
        // appears only when something is listed under it.
        std::vector<std::string> lines;
    } cases[] = {
        {"nothing else goes",
         R"({"integration":{"project":"p","name":"n"}})",
         {"Integration 'p/n' will be deleted. You can't undo this."}},
        {"only hidden values and deployments",
         R"({"integration":{"project":"p","name":"n"},"deletes":{"versions":1,"valuesElsewhere":2},"namedByElsewhere":1})",
         {"Integration 'p/n' and its version will be deleted. You can't undo this.",
          "Also deleted:", "  2 variables or secrets you can't see",
          "Running deployments that use it fail at their next start:",
          "  1 deployment in an environment you can't see"}},
        {"visible ones before the hidden",
         R"({"integration":{"project":"p","name":"n"},"deletes":{"values":[{"kind":"secret","name":"k"}],"valuesElsewhere":2},)"
         R"("namedBy":[{"project":"q","deployment":"d","environment":"dev"}],"namedByElsewhere":3})",
         {"Integration 'p/n' will be deleted. You can't undo this.", "Also deleted:", "  secret 'k'",
          "  2 more variables or secrets you can't see",
          "Running deployments that use it fail at their next start:", "  'q/d' in dev",
          "  3 more in environments you can't see"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            IntegrationDelete::Consequence("Integration", DuvranClient::Read<IntegrationDeletePlan>(c.plan)),
            c.lines);
    }
}

// In prod all three counts are above zero, so it gets three commands; dev has only zeros and gets
// none. The family passed in, "schedule", is used for the run records alone, while channel events
// are always read with family ev.
TEST(IntegrationDeleteWords, KeptReadsNameTheirFamilies) {
    const auto plan = DuvranClient::Read<IntegrationDeletePlan>(
        R"({"integration":{"uid":"U"},"keeps":[{"environment":"prod","runRecords":1,"deadLetters":1,"channelEvents":5},)"
        R"({"environment":"dev","runRecords":0,"deadLetters":0,"channelEvents":0}]})");
    const auto hint = IntegrationDelete::KeptReads(plan, "schedule");
    ASSERT_TRUE(hint);
    // The lead-in names just the kinds that are kept: with no channel events, as in kPlan, it
    // reads "Its run records and dead letters".
    EXPECT_EQ(hint->LeadIn, "Its run records, events and dead letters stay under ID U. To read them, run:");
    EXPECT_EQ(hint->Commands,
              (std::vector<std::string>{"duvran events list --env prod --family schedule --record-id U",
                                        "duvran events list --env prod --family ev --record-id U",
                                        "duvran deadletters list --env prod --record-id U"}));
    // With nothing kept there is no hint at all, rather than a lead-in with no commands under it.
    EXPECT_FALSE(
        IntegrationDelete::KeptReads(DuvranClient::Read<IntegrationDeletePlan>(R"({"keeps":[]})"), "x"));
    // A single item comes back as it is, with no comma or "and".
    const std::string one[] = {"a"};
    EXPECT_EQ(IntegrationDelete::Joined(one), "a");
}

}  // namespace
}  // namespace duvran::cli

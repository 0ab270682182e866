// Setting, listing and describing variables and secrets, and the platform secret commands, run whole
// against the test hub: what is read of the value and sent, the write over the stored revision,
// the reach and the restart around it, the merged lists and their notes, and what never shows a
// secret's value.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/kit/CommandsOnHub.h"
#include "platform/json/Parser.h"
#include "platform/text/Base64.h"
#include "support/Corpus.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// Rows are inserted as they come, so several rows need their commas from the caller.
std::string Items(const std::string& rows = "") {
    return R"({"items":[)" + rows + "]}";
}

// The production flag is what makes a restart ask for confirmation, so the tests of --restart
// choose it on purpose.
std::string Environment(const std::string& id, bool production) {
    return R"({"id":")" + id + R"(","spec":{"isProduction":)" + (production ? "true" : "false") + "}}";
}

// Wires a shell to a hub, with helpers for the two kinds of reach a set command reads: one named
// environment, or a default with no environments at all. The unnamed namespace keeps this type
// apart from others of the same name in the test program.
struct OnValues {
    TestHub hub;
    TestShell shell;

    OnValues() { OnHub(shell, hub); }
    RunResult Run(const Words& words) { return shell.Run(words); }
    void List(const std::string& route, const std::string& rows = "") {
        hub.On("GET", route, HubReply::Json(200, Items(rows)));
    }
    // A project value's reach over one environment (its reply given) that holds the deployments
    // given, each of version 1.0.0, which reads "x".
    void Reach(const std::string& environment, const std::string& reply,
               const std::string& deployments = "") {
        // Answered with Always, so a test needn't know how often the reach and the restart read
        // the same list.
        for (const char* route :
             {"/api/v1/projects/shop/integration-variables", "/api/v1/projects/shop/integration-secrets",
              "/api/v1/projects/shop/integrations", "/api/v1/projects/shop/apis",
              "/api/v1/projects/shop/api-subscriptions", "/api/v1/projects/shop/secrets"})
            Always(route, Items());
        const std::string in = "/api/v1/environments/" + environment;
        // An empty reply stands for an environment that can't be read and turns into a 500. The
        // test of --restart uses it to see what happens when nobody can tell whether it is
        // production.
        hub.Always("GET", in, [reply](const RecordedRequest&) {
            return reply.empty() ? HubReply::Json(500, R"({"code":"internal"})") : HubReply::Json(200, reply);
        });
        // The deployments are the one list here that a test fills. The environment's secrets and
        // variables below stay empty, so nothing stands above the value being set.
        Always(in + "/projects/shop/deployments", Items(deployments));
        Always(in + "/projects/shop/secrets", Items());
        Always(in + "/projects/shop/variables", Items());
        // Versions are ready for both names whether or not they are deployed. A deployment with
        // another name would find no version here.
        for (const char* name : {"a", "b"})
            Always(std::string("/api/v1/projects/shop/integrations/") + name + "/versions/1.0.0",
                   R"({"version":"1.0.0","spec":{"version":"1.0.0","variableNames":["x"]}})");
    }
    // The handler keeps its own copy of the body, since it is called long after the caller's
    // string may be gone.
    void Always(const std::string& route, const std::string& body) {
        hub.Always("GET", route, [body](const RecordedRequest&) { return HubReply::Json(200, body); });
    }
    // The reach of a default over an installation of no environments.
    void NoEnvironments() {
        // With no environments there are no deployments to reach, so the tests that use this look
        // only at the value that is read and sent.
        for (const char* route :
             {"/api/v1/projects/shop/integration-variables", "/api/v1/projects/shop/integration-secrets",
              "/api/v1/projects/shop/integrations", "/api/v1/environments", "/api/v1/projects/shop/apis",
              "/api/v1/projects/shop/api-subscriptions"})
            List(route);
    }
    // Picks requests by method in the order they were sent, so with two writes the first is at(0)
    // and the retry follows it.
    std::vector<RecordedRequest> Of(const std::string& method) const {
        std::vector<RecordedRequest> found;
        for (const auto& request : hub.Requests())
            if (request.method == method) found.push_back(request);
        return found;
    }
};

// Its version 1.0.0 matches the version route that Reach answers, and the started state is what
// the listing prints in parentheses.
std::string Deployment(const std::string& name) {
    return R"({"name":")" + name + R"(","spec":{"version":"1.0.0","state":"started","restartNonce":3}})";
}

// A file at exactly the limit is accepted and travels as Base64. The limit counts the file's
// bytes, not the encoded text: 131072 bytes become 174764 characters.
TEST(ValueSetting, AsFileSendsTheBytesInBase64UpToTheLimit) {
    OnValues on;
    on.NoEnvironments();
    // 131072 is 128 * 1024. The byte is a control character, which can't stand unescaped in a JSON
    // string, so the encoding matters.
    const std::string bytes(131072, '\x01');
    on.shell.WriteFile("f", bytes);
    const std::string route = "/api/v1/projects/shop/secrets/cert";
    // Nothing stored yet, so there is no revision to write over and the PUT must go without
    // If-Match.
    on.hub.On("GET", route, HubReply::Json(404, R"({"code":"not_found"})"));
    // The revision in the output is the ETag without its quotes.
    on.hub.On("PUT", route, HubReply::Json(201, R"({"name":"cert"})").With("ETag", "\"3\""));
    const auto run = on.Run({"secret", "set", "shop/cert", "--as-file", "--from-file", "f"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find("secret shop/cert set (revision 3)\n"), std::string::npos) << run.Out;
    const auto puts = on.Of("PUT");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].Header("If-Match"), std::nullopt);
    // The "format":"file" member marks the value as encoded. A value set as text is sent without
    // it, as the tests below show.
    EXPECT_EQ(puts[0].body, R"({"keyId":"","value":")" + text::Base64Encode(bytes) + R"(","format":"file"})");
}

// The file is checked after the target line is printed but before the hub is asked anything. That
// differs from a bad name on a delete, which prints no target at all.
TEST(ValueSetting, AsFileRefusalsComeBeforeAnyRequest) {
    const struct {
        Words words;
        // Size of the file to write, where 0 means that no file is made. The size 131073 is one
        // byte over the limit and is reported as 129 KiB because it is rounded up: 128 KiB "over
        // the 128 KiB limit" would make no sense.
        std::size_t size;
        std::string error;
    } cases[] = {
        {{"secret", "set", "shop/cert", "--as-file", "--from-file", "f"},
         131073,
         "error: 'f' is 129 KiB, over the 128 KiB limit for --as-file.\n"},
        {{"secret", "set", "shop/cert", "--as-file"}, 0, "error: --as-file needs --from-file <path>.\n"},
        {{"secret", "set", "shop/cert", "--from-file", "missing"},
         0,
         "error: File 'missing' doesn't exist.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        OnValues on;
        if (c.size) on.shell.WriteFile("f", std::string(c.size, 'a'));
        const auto run = on.Run(c.words);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Out.find("Target: "), std::string::npos);
        EXPECT_EQ(run.Error, c.error);
        // The stored value isn't read either, so a refusal leaves no trace on the hub.
        EXPECT_TRUE(on.hub.Requests().empty());
    }
}

TEST(ValueSetting, AValueFileThatIsNoRegularFileIsRefusedByTheRuleForSuchFiles) {
    // A pipe or a device named by --from-file is no missing file: the read refuses it as what it is
    // (exit 8) before it waits on it, and nothing is sent. The twin: a link to a regular file is read.
    struct Case {
        const char* name;
        Words words;
        const char* file;
        // The expected exit code also picks the checks below: with 0 the sent body is compared,
        // otherwise the error and the absence of a write.
        int code;
        std::string error;
    } const cases[] = {
        {"a pipe, as text", {"secret", "set", "shop/x", "--from-file", "pipe"}, "pipe", 8,
         "error: Can't read 'pipe': not a regular file.\n"},
        {"a pipe, as a file", {"secret", "set", "shop/x", "--as-file", "--from-file", "pipe"}, "pipe", 8,
         "error: Can't read 'pipe': not a regular file.\n"},
        {"a pipe, for a platform secret", {"platform", "secret", "set", "smtp", "--from-file", "pipe"}, "pipe", 8,
         "error: Can't read 'pipe': not a regular file.\n"},
        {"a device", {"secret", "set", "shop/x", "--from-file", "zero"}, "zero", 8,
         "error: Can't read 'zero': not a regular file.\n"},
        {"a link to a regular file", {"secret", "set", "shop/x", "--from-file", "value"}, "value", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnValues on;
        // Set up for the refused cases as well, so that a command which wrongly went on would get
        // as far as its write and be caught by the last check.
        on.NoEnvironments();
        const std::string work = on.shell.WorkingDirectory();
        // Opening a pipe for reading normally waits for a writer, and none ever comes here. A
        // command that opened it without looking first would hang the test.
        ASSERT_EQ(::mkfifo((work + "/pipe").c_str(), 0600), 0);
        // Reading /dev/zero never reaches an end, so a read to the end of the file wouldn't
        // return. The link also shows that the check looks at what a name leads to, not at the
        // link.
        ASSERT_EQ(::symlink("/dev/zero", (work + "/zero").c_str()), 0);
        on.shell.WriteFile("stored.txt", "s3");
        // The relative target is resolved from the directory that holds the link, which is the
        // working directory where stored.txt was just written.
        ASSERT_EQ(::symlink("stored.txt", (work + "/value").c_str()), 0);
        on.hub.On("GET", "/api/v1/projects/shop/secrets/x", HubReply::Json(404, "{}"));
        on.hub.On("PUT", "/api/v1/projects/shop/secrets/x", HubReply::Json(200, R"({"name":"x"})").With("ETag", "\"1\""));
        const auto run = on.Run(c.words);
        EXPECT_EQ(run.ExitCode, c.code) << run.Error;
        if (c.code == 0) {
            ASSERT_EQ(on.Of("PUT").size(), 1u);
            // The content of the linked file is sent, which shows that links as such aren't
            // refused.
            EXPECT_EQ(on.Of("PUT").front().body, R"({"keyId":"","value":"s3"})");
            continue;
        }
        EXPECT_EQ(run.Error, c.error);
        EXPECT_TRUE(on.Of("PUT").empty());
    }
}

// Sends real documents through --as-file and decodes what arrived, so line ends, indentation and
// characters outside ASCII must survive unchanged.
TEST(ValueSetting, EachKameletIsSentAsItsExactBytes) {
    const auto kamelets = testing::CorpusFiles("kamelets");
    // Without this an empty corpus would let the loop run zero times and the test pass without
    // having checked anything.
    ASSERT_FALSE(kamelets.empty());
    // One hub and one world for every file, each run as a fresh shell's with the file put there.
    OnValues on;
    on.shell.KeepForRunsAnew();
    for (const auto& path : kamelets) {
        SCOPED_TRACE(path.string());
        const std::string bytes = testing::ReadFile(path);
        // Files over the limit are refused by design, as the test of the refusals shows, so they
        // have no sent bytes to compare.
        if (bytes.size() > 131072) continue;
        // The hub is shared by all the files, so its record is cleared first. Otherwise the first
        // PUT found below would be that of an earlier file. The replies are then given again.
        on.hub.Reset();
        on.NoEnvironments();
        on.shell.WriteFile("k", bytes);
        on.hub.On("GET", "/api/v1/projects/shop/secrets/k", HubReply::Json(404, "{}"));
        on.hub.On("PUT", "/api/v1/projects/shop/secrets/k", HubReply::Json(200, R"({"name":"k"})"));
        const auto run = on.shell.RunAnew({"secret", "set", "shop/k", "--as-file", "--from-file", "k"});
        ASSERT_EQ(run.ExitCode, 0) << run.Error;
        // Held in a variable because the pointer taken from it below points into this document and
        // is valid only as long as it lives.
        const json::Value body = json::Parse(on.Of("PUT").at(0).body);
        const json::Value* value = body.AsObject().Find("value");
        ASSERT_NE(value, nullptr);
        // Compared inside EXPECT_TRUE, so a mismatch doesn't print two whole files. The trace
        // names the file.
        EXPECT_TRUE(text::Base64Decode(value->AsString()) == bytes);
    }
}

// Without --from-file the value comes from standard input. Piped text loses its line ends at the
// end only, and typed text ends at the Enter key and keeps its spaces. In neither case may the
// value appear in what the command prints.
TEST(ValueSetting, PipedAndTypedValuesAreSentAndNeverShown) {
    const struct {
        bool typed;
        std::string input;
        // Written as it stands inside the JSON body, with the line end escaped. From
        // "a\r\nb\r\n\n" the two line ends at the end go and the one between a and b stays.
        std::string sent;
    } cases[] = {
        {false, "a\r\nb\r\n\n", "a\\r\\nb"},
        {true, "  p w \r", "  p w "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        OnValues on;
        on.NoEnvironments();
        // A terminal is given keys, everything else a plain stream. The command must tell the two
        // apart by itself, since the command line is the same.
        if (c.typed)
            on.shell.Terminals(true, true, false).Keys(c.input);
        else
            on.shell.Input(c.input);
        on.hub.On("GET", "/api/v1/projects/shop/secrets/x", HubReply::Json(404, "{}"));
        on.hub.On("PUT", "/api/v1/projects/shop/secrets/x", HubReply::Json(200, R"({"name":"x"})").With("ETag", "\"1\""));
        const auto run = on.Run({"secret", "set", "shop/x"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(on.Of("PUT").at(0).body, R"({"keyId":"","value":")" + c.sent + R"("})");
        // The prompt appears only when someone is there to type. In a pipe it would end up in
        // captured output.
        EXPECT_EQ(run.Out.find("Value: ") != std::string::npos, c.typed) << run.Out;
        for (const std::string& shown : {run.Out, run.Error}) {
            // Both needles are searched for in both cases and in both streams, so an echo of the
            // typed keys would be found as well as a value quoted in a message.
            EXPECT_EQ(shown.find("p w"), std::string::npos);
            EXPECT_EQ(shown.find("a\r\nb"), std::string::npos);
        }
    }
}

TEST(ValueSetting, AStoredValueThatDoesntReadKeepsItsDescription) {
    // Without --description the stored one goes back: a stored document that doesn't read would
    // drop it at the revision read.
    for (const char* kind : {"variable", "secret"}) {
        SCOPED_TRACE(kind);
        const std::string route = std::string("/api/v1/projects/shop/") + kind + "s/x";
        OnValues on;
        on.NoEnvironments();
        on.shell.WriteFile("f", "1");
        // A variable takes its value as an argument and a secret from a file, so the words differ.
        // The kind is compared as a string_view because == on two char pointers would compare
        // addresses.
        const Words words = std::string_view(kind) == "variable"
                                ? Words{kind, "set", "shop/x", "1"}
                                : Words{kind, "set", "shop/x", "--from-file", "f"};
        // The description is an array where text belongs, while the rest of the reply is sound and
        // has an ETag. Only a reader that checks the type notices.
        on.hub.On("GET", route,
                  HubReply::Json(200, R"({"spec":{"description":["d"]}})").With("ETag", "\"1\""));
        on.hub.On("PUT", route, HubReply::Json(200, R"({"name":"x"})").With("ETag", "\"2\""));
        const auto run = on.Run(words);
        // The run stops between the read and the write, so the stored document stays as it was.
        EXPECT_EQ(run.ExitCode, 6) << run.Error;
        EXPECT_TRUE(on.Of("PUT").empty());
    }
}

// Three situations in turn: the variable is new, it is stored already, or it appears between the
// read and the write. The last takes a second PUT, built from what the conflict reply holds.
TEST(ValueSetting, VariableSetCreatesUpdatesAndWritesOverAConflictOnce) {
    const std::string route = "/api/v1/projects/shop/variables/x";
    {
        OnValues on;
        on.NoEnvironments();
        on.hub.On("GET", route, HubReply::Json(404, "{}"));
        on.hub.On("PUT", route, HubReply::Json(201, R"({"name":"x"})").With("ETag", "\"1\""));
        const auto run = on.Run({"variable", "set", "shop/x", "1"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // A reply of 201 to a first write is reported as "created", where the cases below with a
        // stored variable say "updated".
        EXPECT_NE(run.Out.find("variable shop/x created (revision 1)\n"), std::string::npos) << run.Out;
        EXPECT_EQ(on.Of("PUT").at(0).body, R"({"value":"1"})");
        EXPECT_EQ(on.Of("PUT").at(0).Header("If-Match"), std::nullopt);
    }
    // Holds a name and an unknown member "more" beside the description. Neither is sent back: the
    // body is built from the description and the value alone.
    const std::string stored = R"({"name":"x","spec":{"description":"d","value":"0","more":1}})";
    // Without --description the stored "d" goes along with the new value. With the flag its
    // argument takes the place of the stored text.
    const struct {
        Words extra;
        std::string body;
    } cases[] = {{{}, R"({"description":"d","value":"1"})"},
                 {{"--description", ""}, R"({"description":"","value":"1"})"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        OnValues on;
        on.NoEnvironments();
        on.hub.On("GET", route, HubReply::Json(200, stored).With("ETag", "\"1\""));
        on.hub.On("PUT", route, HubReply::Json(200, R"({"name":"x"})").With("ETag", "\"2\""));
        Words words{"variable", "set", "shop/x", "1"};
        words.insert(words.end(), c.extra.begin(), c.extra.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_NE(run.Out.find("variable shop/x updated (revision 2)\n"), std::string::npos) << run.Out;
        // The ETag goes back with its quotes, exactly as received. It binds the write to the
        // revision whose description was just carried over.
        EXPECT_EQ(on.Of("PUT").at(0).Header("If-Match"), "\"1\"");
        EXPECT_EQ(on.Of("PUT").at(0).body, c.body);
    }
    OnValues on;
    on.NoEnvironments();
    // The read finds nothing, so the first PUT has no If-Match. The 409 then says that someone
    // else has created the variable in between.
    on.hub.On("GET", route, HubReply::Json(404, "{}"));
    // The conflict reply brings the stored document and its ETag. That is all the second write
    // needs.
    on.hub.On("PUT", route, HubReply::Json(409, stored).With("ETag", "\"5\""));
    on.hub.On("PUT", route, HubReply::Json(200, R"({"name":"x"})").With("ETag", "\"6\""));
    const auto run = on.Run({"variable", "set", "shop/x", "1"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    const auto puts = on.Of("PUT");
    ASSERT_EQ(puts.size(), 2u);
    // The second PUT names revision 5 from the conflict, and its body has picked up the
    // description "d", which the first read couldn't know. Sending the first body again would have
    // wiped it out.
    EXPECT_EQ(puts[1].Header("If-Match"), "\"5\"");
    EXPECT_EQ(puts[1].body, R"({"description":"d","value":"1"})");
}

// A restart in production needs a confirmation, and it must come before the value is written.
// Otherwise a "no" would leave the new value stored with the deployments still running on the old
// one.
TEST(ValueSetting, RestartAsksBeforeWritingToProduction) {
    {
        OnValues on;
        on.Reach("prod", Environment("prod", true), Deployment("a"));
        const auto run = on.Run({"variable", "set", "shop/x", "v", "--env", "prod", "--restart"});
        EXPECT_EQ(run.ExitCode, 2);
        // The deployments are listed even though the command can't ask, so the user knows what a
        // later run with -y will restart.
        EXPECT_NE(run.Out.find("Deployments that will restart:\n  prod   shop/a\n"), std::string::npos)
            << run.Out;
        EXPECT_NE(run.Error.find("no terminal"), std::string::npos) << run.Error;
        EXPECT_TRUE(on.Of("PUT").empty());
    }
    {
        OnValues on;
        // The environment's read fails, so it isn't known whether it is production. The command
        // treats that as a reason to ask, not as permission.
        on.Reach("prod", "", Deployment("a"));
        const auto run = on.Run({"variable", "set", "shop/x", "v", "--env", "prod", "--restart"});
        EXPECT_NE(run.ExitCode, 0);
        // The refusal offers the line to run for confirming.
        EXPECT_NE(run.Error.find("To confirm, run:"), std::string::npos) << run.Error;
        EXPECT_TRUE(on.Of("PUT").empty());
    }
    OnValues on;
    on.Reach("prod", Environment("prod", true), Deployment("a"));
    const std::string route = "/api/v1/environments/prod/projects/shop/variables/x";
    on.hub.On("GET", route, HubReply::Json(404, "{}"));
    on.hub.On("PUT", route, HubReply::Json(201, R"({"name":"x"})").With("ETag", "\"1\""));
    // The restart is a change to the deployment, sent as a PATCH to its own route in the
    // environment.
    on.hub.On("PATCH", "/api/v1/environments/prod/projects/shop/deployments/a", HubReply::Json(200, "{}"));
    const auto run = on.Run({"variable", "set", "shop/x", "v", "--env", "prod", "--restart", "-y"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // One write and one restart: -y answers the question but changes nothing else about the run.
    EXPECT_EQ(on.Of("PUT").size(), 1u);
    EXPECT_EQ(on.Of("PATCH").size(), 1u);
    EXPECT_NE(run.Out.find("deployment prod/shop/a restarted\n"), std::string::npos) << run.Out;
}

// Without --restart the command writes the value, names the deployments that still run on the old
// one, and prints a line which does the same again with the restart.
TEST(ValueSetting, WithoutRestartTheReachedDeploymentsAndTheLineThatRestartsThem) {
    const struct {
        Words words;
        std::string kind;
        // The value "a b" is quoted so that the line can be pasted into a shell. The secret's line
        // has no value at all, because printing it would show the secret.
        std::string line;
    } cases[] = {
        {{"variable", "set", "shop/x", "a b", "--env", "dev"},
         "variables",
         "duvran variable set shop/x \"a b\" --env dev --restart"},
        {{"secret", "set", "shop/x", "--env", "dev"},
         "secrets",
         "duvran secret set shop/x --env dev --restart"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        OnValues on;
        // Only the secret reads this. The variable has its value among the arguments.
        on.shell.Input("s");
        on.Reach("dev", Environment("dev", false), Deployment("a"));
        const std::string route = "/api/v1/environments/dev/projects/shop/" + c.kind + "/x";
        on.hub.On("GET", route, HubReply::Json(404, "{}"));
        on.hub.On("PUT", route, HubReply::Json(200, R"({"name":"x"})"));
        const auto run = on.Run(c.words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_NE(
            run.Out.find("1 deployment takes the new value at its next start:\n  dev   shop/a   (started)\n"),
            std::string::npos)
            << run.Out;
        EXPECT_NE(run.Out.find("To restart it now, run:\n  " + c.line + "\n"), std::string::npos) << run.Out;
    }
}

// The reach is shown as in a real run, but in the conditional "would be set". No line for
// restarting follows, because there is no new value yet that a restart could pick up.
TEST(ValueSetting, DryRunWritesNothing) {
    OnValues on;
    on.Reach("dev", Environment("dev", false), Deployment("a"));
    on.hub.On("GET", "/api/v1/environments/dev/projects/shop/variables/x", HubReply::Json(404, "{}"));
    const auto run = on.Run({"variable", "set", "shop/x", "1", "--env", "dev", "--dry-run"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(
        run.Out.find("variable shop/x would be set for dev\n"
                     "1 deployment takes the new value at its next start:\n  dev   shop/a   (started)\n"),
        std::string::npos)
        << run.Out;
    EXPECT_EQ(run.Out.find("To restart"), std::string::npos);
    EXPECT_TRUE(on.Of("PUT").empty());
}

// Without --env only defaults are listed. The integrations' own values come in one list for all
// environments, so the command has to sort out those that belong to one: b has none and stays, c
// belongs to dev and is dropped.
TEST(ValueListing, DefaultsThenTheIntegrationsOwnWithoutEnvironment) {
    OnValues on;
    on.List("/api/v1/projects/shop/variables", R"({"name":"a","spec":{"value":"1"}})");
    on.List("/api/v1/projects/shop/integration-variables",
            R"({"name":"b","integration":"orders","environment":null,"spec":{"value":"2"}},)"
            R"({"name":"c","integration":"orders","environment":"dev","spec":{"value":"3"}})");
    const auto run = on.Run({"get", "variables", "shop", "--no-headers"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/projects/shop/variables",
                                   "GET /api/v1/projects/shop/integration-variables"}));
    // The project's values come first with "-" in the integration column. That column is as wide
    // as "orders", 6 characters and three spaces, so "-" is followed by 8 spaces.
    EXPECT_EQ(run.Out, "a   -        -   1   -   -\nb   orders   -   2   -   -\n");

    OnValues alone;
    alone.List("/api/v1/projects/shop/variables", R"({"name":"a","spec":{"value":"1"}})");
    // A hub that answers 404 for this list is taken to have no such values. The project's own
    // variables are still shown and the exit code is 0.
    alone.hub.On("GET", "/api/v1/projects/shop/integration-variables", HubReply::Json(404, "{}"));
    const auto first = alone.Run({"get", "variables", "shop", "--no-headers"});
    EXPECT_EQ(first.ExitCode, 0) << first.Error;
    EXPECT_EQ(first.Out, "a   -   -   1   -   -\n");
}

// With --env dev the project's part comes from dev's own route, while the integrations' list is
// the same as before and is filtered the other way: c of dev stays, b without an environment and d
// of prod are dropped.
TEST(ValueListing, OneEnvironmentsOverridesAndItsEmptyText) {
    OnValues on;
    on.List("/api/v1/environments/dev/projects/shop/variables", R"({"name":"a","spec":{"value":"1"}})");
    on.List("/api/v1/projects/shop/integration-variables",
            R"({"name":"b","integration":"orders","spec":{"value":"2"}},)"
            R"({"name":"c","integration":"orders","environment":"dev","spec":{"value":"3"}},)"
            R"({"name":"d","integration":"orders","environment":"prod","spec":{"value":"4"}})");
    const auto run = on.Run({"get", "variables", "shop", "--env", "dev", "--no-headers"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "a   -        dev   1   -   -\nc   orders   dev   3   -   -\n");

    // The sentence for an empty list names the environment and the owner, which is the project or,
    // with --integration, that integration. It goes to the error stream, so standard output stays
    // empty for a pipe.
    const struct {
        Words words;
        std::string route;
        std::string empty;
    } cases[] = {
        {{"get", "secrets", "shop", "--env", "dev"},
         "/api/v1/environments/dev/projects/shop/secrets",
         "No secret in environment dev for project shop.\n"},
        {{"get", "variables", "shop", "--env", "dev", "--integration", "orders"},
         "/api/v1/environments/dev/projects/shop/integrations/orders/variables",
         "No variable in environment dev for integration shop/orders.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        OnValues empty;
        empty.List(c.route);
        // Needed by the case of the secrets: without --integration the integrations' own secrets
        // are part of the listing.
        empty.List("/api/v1/projects/shop/integration-secrets");
        const auto none = empty.Run(c.words);
        EXPECT_EQ(none.ExitCode, 0) << none.Error;
        EXPECT_EQ(none.Out, "");
        EXPECT_EQ(none.Error, c.empty);
    }
}

// Shows what a deployment really gets and from which level. The integration is read before the
// configuration, and no list of values is read, since the hub has already worked out which one
// wins.
TEST(ValueListing, ResolvedReadsTheIntegrationThenTheConfiguration) {
    OnValues on;
    on.hub.On("GET", "/api/v1/projects/shop/integrations/orders", HubReply::Json(200, "{}"));
    on.hub.On("GET", "/api/v1/environments/dev/projects/shop/deployments/orders/configuration",
              HubReply::Json(200, R"({"entries":[{"name":"A","value":"1","source":"variable:default"},)"
                                  R"({"name":"S","value":"hush","secret":true,"source":"secret:dev"}]})"));
    const auto run =
        on.Run({"get", "variables", "shop", "--resolved", "--integration", "orders", "--env", "dev"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(Sent(on.hub),
              (Words{"GET /api/v1/projects/shop/integrations/orders",
                     "GET /api/v1/environments/dev/projects/shop/deployments/orders/configuration"}));
    // The secret is printed as eight stars although "hush" has four letters. The entry A carries
    // no secret member and is shown as a plain value.
    EXPECT_EQ(run.Out,
              "NAME   VALUE      SOURCE\nA      1          variable:default\nS      ********   secret:dev\n");
}

// The variable of the shell doesn't change what is listed. It only fills in the environment in the
// suggested command, so that a user who expected dev's values sees how to get them.
TEST(ValueListing, NoDefaultNoteSuggestsTheEnvironmentVariable) {
    OnValues on;
    on.shell.Variable("DUVRAN_ENV", "dev");
    on.List("/api/v1/projects/shop/variables");
    on.List("/api/v1/projects/shop/integration-variables");
    const auto run = on.Run({"get", "variables", "shop"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Error.find(
                  "note: No default variable for project shop. Without --env, only defaults are listed."),
              std::string::npos)
        << run.Error;
    EXPECT_NE(run.Error.find("To list one environment's values, run:"), std::string::npos);
    EXPECT_NE(run.Error.find("duvran get variables shop --env dev"), std::string::npos);

    // The same empty listing with -q: the note goes away altogether, not just its suggestion.
    OnValues quiet;
    quiet.List("/api/v1/projects/shop/variables");
    quiet.List("/api/v1/projects/shop/integration-variables");
    const auto q = quiet.Run({"get", "variables", "shop", "-q"});
    EXPECT_EQ(q.Error, "");
}

// A resolved value exists only for one integration, so leaving it out is refused before any
// request. The second half checks that the mask holds in both output formats.
TEST(ValueListing, ResolvedNeedsAnIntegrationAndMasksSecrets) {
    {
        OnValues on;
        const auto run = on.Run({"get", "variables", "shop", "--resolved"});
        EXPECT_EQ(run.ExitCode, 2);
        // rfind with position 0 can match only at the start, so this checks the beginning of the
        // message and leaves the rest open.
        EXPECT_EQ(run.Error.rfind("error: --resolved requires --integration.", 0), 0u) << run.Error;
        EXPECT_TRUE(on.hub.Requests().empty());
    }
    const std::string configuration =
        R"({"entries":[{"name":"A","value":"1","secret":false,"source":"variable:default"},)"
        R"({"name":"S","value":"hush","secret":true,"source":"secret:dev"}]})";
    // The table and the JSON are printed in different ways, so a mask applied only while laying
    // out the table would let the value through in the second round.
    for (const Words& format : {Words{}, Words{"-o", "json"}}) {
        OnValues on;
        on.hub.On("GET", "/api/v1/projects/shop/integrations/orders", HubReply::Json(200, "{}"));
        on.hub.On("GET", "/api/v1/environments/dev/projects/shop/deployments/orders/configuration",
                  HubReply::Json(200, configuration));
        Words words{"get", "variables", "shop", "--resolved", "--integration", "orders", "--env", "dev"};
        words.insert(words.end(), format.begin(), format.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out.find("hush"), std::string::npos);
        EXPECT_NE(run.Out.find("********"), std::string::npos) << run.Out;
    }
}

// The hub's reply holds a value here on purpose. The listing must drop the whole member, not only
// its content, whatever the hub sends.
TEST(ValueListing, SecretsAsJsonHoldNoValue) {
    OnValues on;
    on.List("/api/v1/projects/shop/secrets", R"({"name":"a","spec":{"keyId":"k","value":"hush"}})");
    on.List("/api/v1/projects/shop/integration-secrets");
    const auto run = on.Run({"get", "secrets", "shop", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out.find("hush"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("\"value\""), std::string::npos) << run.Out;
}

// Shows the texts for what isn't there: a stored but empty value reads "(empty)", a missing
// description reads "none". The revision comes from the ETag header and not from the document.
TEST(ValueListing, DescribeVariable) {
    OnValues on;
    on.hub.On("GET", "/api/v1/projects/shop/variables/x",
              HubReply::Json(200, R"({"name":"x","uid":"u1","spec":{"value":""}})").With("ETag", "\"4\""));
    const auto run = on.Run({"describe", "variable", "shop/x"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "Variable:     shop/x\nID:           u1\nValue:        (empty)\nDescription:  none\nRevision:  "
              "   4\n");
}

// Platform secrets follow the same limits as project values: no leading dot, 200 characters
// accepted, 201 refused.
TEST(PlatformSecrets, NamesAreCheckedBeforeAnythingIsSent) {
    const struct {
        std::string name;
        int exit;
    } cases[] = {{".hidden", 2}, {std::string(201, 'a'), 2}, {std::string(200, 'a'), 0}};
    for (const auto& c : cases) {
        // The length is enough to tell the cases apart: 7, 201 and 200.
        SCOPED_TRACE(c.name.size());
        OnValues on;
        on.shell.Input("v");
        // Replies are ready for the refused names too, so an empty record below means the command
        // didn't ask, not that it had nowhere to ask.
        on.hub.On("GET", "/api/v1/platform/secrets/" + c.name, HubReply::Json(404, "{}"));
        on.hub.On("PUT", "/api/v1/platform/secrets/" + c.name, HubReply::Json(200, R"({"name":")" + c.name + R"("})"));
        const auto run = on.Run({"platform", "secret", "set", c.name});
        EXPECT_EQ(run.ExitCode, c.exit) << run.Error;
        // One line for both outcomes: the record is empty exactly when the name was refused.
        EXPECT_EQ(on.hub.Requests().empty(), c.exit != 0);
    }
}

// A platform secret belongs to no project, so there is no reach around the write: one read for the
// revision and one PUT are all that is sent. The line end of the piped text is dropped.
TEST(PlatformSecrets, SetSendsThePipedValue) {
    OnValues on;
    on.shell.Input("s3\r\n");
    on.hub.On("GET", "/api/v1/platform/secrets/smtp", HubReply::Json(404, "{}"));
    on.hub.On("PUT", "/api/v1/platform/secrets/smtp", HubReply::Json(201, R"({"name":"smtp"})").With("ETag", "\"1\""));
    const auto run = on.Run({"platform", "secret", "set", "smtp"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(Sent(on.hub),
              (Words{"GET /api/v1/platform/secrets/smtp", "PUT /api/v1/platform/secrets/smtp"}));
    EXPECT_EQ(on.Of("PUT").at(0).body, R"({"keyId":"","value":"s3"})");
    EXPECT_NE(run.Out.find("platform-secret smtp set (revision 1)\n"), std::string::npos) << run.Out;
}

// A file read without --as-file is text, so its last newline goes: "hush\n" is sent as "hush".
// With --as-file the same file would be sent byte for byte.
TEST(PlatformSecrets, SetFromARelativeFileAndItsRecordWithoutTheValue) {
    OnValues on;
    on.shell.WriteFile("v.txt", "hush\n");
    // The secret exists at revision 1, and the write below must name that revision.
    on.hub.On("GET", "/api/v1/platform/secrets/smtp",
              HubReply::Json(200, R"({"name":"smtp","spec":{"keyId":"k"}})").With("ETag", "\"1\""));
    // The reply repeats the value, so a command that printed the document as received would show
    // it. The record must keep keyId and leave the value out.
    on.hub.On(
        "PUT", "/api/v1/platform/secrets/smtp",
        HubReply::Json(200, R"({"name":"smtp","spec":{"keyId":"k","value":"hush"}})").With("ETag", "\"2\""));
    const auto run = on.Run({"platform", "secret", "set", "smtp", "--from-file", "v.txt", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(on.Of("PUT").at(0).body, R"({"keyId":"","value":"hush"})");
    EXPECT_EQ(on.Of("PUT").at(0).Header("If-Match"), "\"1\"");
    EXPECT_NE(run.Out.find("\"keyId\": \"k\""), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("hush"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Error.find("hush"), std::string::npos) << run.Error;
}

// The last column puts the hub's references into words. One line number gives "line", several give
// "lines", several users are joined by commas, and a secret with no status gets "-".
TEST(PlatformSecrets, ListShowsWhatUsesEachSecret) {
    OnValues on;
    on.List("/api/v1/platform/secrets",
            R"({"name":"a","status":{"usedBy":[{"kind":"telemetry-forwarding","lines":[7]}]}},)"
            R"({"name":"b","status":{"usedBy":[{"kind":"telemetry-forwarding","lines":[12,30]}]}},)"
            R"({"name":"c","status":{"usedBy":[{"kind":"provider","name":"corp"},)"
            R"({"kind":"dns-connection","name":"zone-a"}]}},)"
            R"({"name":"d","spec":{"value":"hush"}})");
    const auto run = on.Run({"platform", "secret", "list", "--no-headers"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The newline at the end of each text makes sure that nothing follows it in the row. The bare
    // dash belongs to d.
    for (const char* cell : {"telemetry forwarding (line 7)\n", "telemetry forwarding (lines 12, 30)\n",
                             "identity provider corp, DNS connection zone-a\n", "  -\n"})
        EXPECT_NE(run.Out.find(cell), std::string::npos) << cell << "\n" << run.Out;

    const auto json = on.Run({"platform", "secret", "list", "-o", "json"});
    // The row of d carries a value in its spec, which the JSON output must not pass on.
    EXPECT_EQ(json.Out.find("hush"), std::string::npos) << json.Out;

    OnValues empty;
    empty.List("/api/v1/platform/secrets");
    const auto none = empty.Run({"platform", "secret", "list"});
    EXPECT_EQ(none.ExitCode, 0);
    // The sentence for an empty list goes to the error stream, so that a script reading standard
    // output sees no rows.
    EXPECT_EQ(none.Error, "No platform secrets.\n");
}

// The shell has no terminal here, so the question can't be asked and the command ends with exit
// code 2 before any DELETE. With -y the same command goes through.
TEST(PlatformSecrets, DeleteAsksFirst) {
    {
        OnValues on;
        const auto run = on.Run({"platform", "secret", "delete", "smtp"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(on.Of("DELETE").empty());
    }
    OnValues on;
    on.hub.On("DELETE", "/api/v1/platform/secrets/smtp", HubReply::Status(204));
    const auto run = on.Run({"platform", "secret", "delete", "smtp", "-y"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find("platform-secret smtp deleted\n"), std::string::npos) << run.Out;
}

}  // namespace
}  // namespace duvran::cli

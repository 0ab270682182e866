// env create and env set run whole against the test hub: the spec sent (defaults on create, the
// stored document sent back whole on set with its revision), the refusals before anything is sent,
// the schedule runs budget an older hub can't store, launch defaults and their next-start note, and
// the questions before trusted certificates restart deployments or a lowered budget deletes events.
#include "cli/configuration/EnvironmentWrites.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// Most tests work on the environment named x; a reply set for this path with GET answers the read
// in env set, and one set with PUT answers the write of either command.
constexpr std::string_view kEnvironment = "/api/v1/environments/x";
// Read when a schedule runs budget is about to be sent, because whether the hub can store it
// depends on its release.
constexpr std::string_view kVersion = "/api/v1/version";
// Read when a new budget may be lower than what the hub holds now. Tests that list the requests
// use it to tell whether that question came up.
constexpr std::string_view kStreams = "/api/v1/environments/x/streams";
// Every budget stored, so that nothing counts as lowered.
constexpr std::string_view kStoredBudgets =
    R"("budgets":{"eventsBytes":0,"entityEventsBytes":0,"entityStoreBytes":1,"deadLetterBytes":0,"idempotencyBytes":0)";
// The 1 is 64 bits wide so that multiples fit: 10 * kGiB is 10737418240, past the range of a
// 32-bit int.
constexpr std::int64_t kGiB = std::int64_t{1} << 30;
// Certificate files hold a certificate block; these two are sent as they are written.
constexpr std::string_view kPemA = "-----BEGIN CERTIFICATE-----\nQQ==\n-----END CERTIFICATE-----\n";
// No newline at the end, unlike kPemA, so a client that trimmed or completed the text of a
// certificate file would fail the comparison of bodies.
constexpr std::string_view kPemB = "-----BEGIN CERTIFICATE-----\nQg==\n-----END CERTIFICATE-----";

// The size in bytes as it stands in JSON and without a unit: GiB(4) gives "4294967296".
std::string GiB(std::int64_t count) {
    return std::to_string(count * kGiB);
}

// The version is pasted between the quotes unescaped, so it must hold nothing that JSON would need
// escaped.
HubReply Version(std::string version) {
    return HubReply::Json(200, R"({"productVersion":")" + version + R"("})");
}

// The stored environment x at revision 7, with the spec given.
HubReply StoredX(const std::string& spec) {
    // The spec goes in as raw text, so nulls, unknown members and the spelling of a number such as
    // 1.50 reach the client just as the test wrote them. The quotes are part of the ETag, and the
    // write is expected to return them in If-Match.
    return HubReply::Json(200, R"({"id":"x","uid":"u1","spec":)" + spec + "}").With("ETag", "\"7\"");
}

// The ETag of this reply is where the "revision 8" in the expected output comes from; the body
// carries no revision.
HubReply Saved() {
    return HubReply::Json(200, R"({"id":"x"})").With("ETag", "\"8\"");
}

// A hub and a shell whose context is on it; with `typed`, a terminal on which that is typed.
struct OnEnvironmentHub {
    // No value and an empty string differ: without a value the shell is left without a terminal,
    // so a command that has to ask fails instead of waiting. The members are built before this
    // body runs, so both can be used here.
    explicit OnEnvironmentHub(std::optional<std::string> typed = std::nullopt) {
        if (typed) shell.Terminals(true, true, false).Input(*typed);
        OnHub(shell, hub);
    }
    // The words are those after the program's name, so a test passes "env", "set", "x" for duvran
    // env set x.
    testing::RunResult Run(std::vector<std::string> words) { return shell.Run(words); }
    // The line the commands print before their result. It is missing when a command is refused on
    // its words alone, which is why those tests expect an empty output. "(argument)" says that the
    // environment was named on the command line.
    std::string Target(std::string_view name) const {
        return "Target: " + hub.Url() + ", environment " + std::string(name) + " (argument)\n";
    }
    // The body of the one PUT the hub took; empty when there was none.
    std::string Put() const {
        // Stops at the first PUT, so a second one wouldn't show here; tests that must rule that
        // out compare the whole list from Sent.
        for (const auto& request : hub.Requests()) {
            if (request.method == "PUT") return request.body;
        }
        return "";
    }

    // Declared before the shell, so it is built first and destroyed last: the hub outlives the
    // shell whose context points to it.
    TestHub hub;
    TestShell shell;
};

// With no options, create sends one PUT and reads nothing first: neither the version, as no
// schedule runs budget is given, nor the environment.
TEST(EnvironmentCreate, SendsTheDefaultsOfANewEnvironment) {
    OnEnvironmentHub on;
    // Revision 1 in the expected output is taken from this ETag.
    on.hub.On("PUT", "/api/v1/environments/dev",
              HubReply::Json(200, R"({"id":"dev"})").With("ETag", "\"1\""));

    const auto run = on.Run({"env", "create", "dev"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, on.Target("dev") + "environment dev created (order 1, revision 1)\n");
    EXPECT_EQ(run.Error, "");
    // An assertion that ends the test, because the header check below takes the first request and
    // there must be one.
    ASSERT_EQ(Sent(on.hub), std::vector<std::string>{"PUT /api/v1/environments/dev"});
    // Compared as text, so the order of members counts too. The entity store gets a real size,
    // 536870912 bytes or 512 MiB, while the other budgets send 0, which stands for the hub's
    // default. Display name, certificates and launch defaults are left out rather than sent empty,
    // and so is the schedule runs budget.
    EXPECT_EQ(
        on.Put(),
        R"({"order":1,"isProduction":false,"protection":{"allowSecretReveal":false,"allowLatestVersion":false,"startOffline":true},"budgets":{"eventsBytes":0,"entityEventsBytes":0,"entityStoreBytes":536870912,"deadLetterBytes":0,"idempotencyBytes":0}})");
    // A create has no earlier revision to name, so it sends no If-Match; env set does.
    EXPECT_EQ(on.hub.Requests()[0].Header("If-Match"), std::nullopt);
}

// Gives the options of create together, in the other word order, "create environments", which has
// to lead to the same command as "env create".
TEST(EnvironmentCreate, SendsWhatTheOptionsSay) {
    OnEnvironmentHub on;
    // One file lies in a subdirectory and is named by a relative path, the other is named by its
    // absolute path, so both ways of finding a file are covered.
    on.shell.WriteFile("certs/a.pem", kPemA);
    on.shell.WriteFile("b.pem", kPemB);
    // Without an ETag the result line can't name a revision, so it ends at "(order 4)". The 201
    // also shows that success isn't tied to status 200.
    on.hub.On("PUT", "/api/v1/environments/prod", HubReply::Json(201, R"({"id":"prod"})"));

    // Switches stand bare (--production) or take a value (--allow-latest false). Units count in
    // powers of 1024 with or without the "iB": 1G is 1073741824, 2MiB is 2097152 and 3K is 3072.
    // The limit of 36h is sent in its normal form, 1d12h. Certificates given by repeating the
    // option keep their order.
    const auto run = on.Run({"create",
                             "environments",
                             "prod",
                             "--production",
                             "--display-name",
                             "Production",
                             "--order",
                             "4",
                             "--allow-secret-reveal",
                             "--allow-latest",
                             "false",
                             "--start-offline",
                             "false",
                             "--offline-start-max-age",
                             "36h",
                             "--events-bytes",
                             "4GiB",
                             "--entity-events-bytes",
                             "1G",
                             "--entity-store-bytes",
                             "1024",
                             "--dead-letter-bytes",
                             "2MiB",
                             "--idempotency-bytes",
                             "3K",
                             "--trusted-certificates",
                             "certs/a.pem",
                             "--trusted-certificates",
                             on.shell.WorkingDirectory() + "/b.pem",
                             "--reason",
                             "new"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, on.Target("prod") + "environment prod created (order 4)\n");
    // Inside the raw string, \n is a backslash and an n, the JSON escape for the line breaks in
    // the files. The second certificate ends without one, as its file does.
    EXPECT_EQ(
        on.Put(),
        R"({"displayName":"Production","order":4,"isProduction":true,"protection":{"allowSecretReveal":true,"allowLatestVersion":false,"offlineStartMaxAge":"1d12h","startOffline":false},"budgets":{"eventsBytes":)" +
            GiB(4) + R"(,"entityEventsBytes":)" + GiB(1) +
            R"(,"entityStoreBytes":1024,"deadLetterBytes":2097152,"idempotencyBytes":3072},"trustedCertificates":["-----BEGIN CERTIFICATE-----\nQQ==\n-----END CERTIFICATE-----\n","-----BEGIN CERTIFICATE-----\nQg==\n-----END CERTIFICATE-----"]})");
    // The reason travels as a header of the request and isn't part of the stored document, so the
    // exact body above doesn't have it.
    EXPECT_EQ(on.hub.Requests()[0].Header("Duvran-Reason"), "new");
}

// Three groups: refusals whose whole error text is known, a stray --yes after a certificate file,
// and two errors of which a part is checked. In each of them the hub must have received no
// request.
TEST(EnvironmentCreate, RefusesBeforeAnythingIsSent) {
    struct Case {
        std::vector<std::string> words;
        std::string error;
        // A case that gives no code expects a usage error; the directory given as a certificate
        // file is the one that names another.
        int code = ExitCodes::kUsage;
    };
    // A missing certificate file is a usage error, while a path that exists but can't be read as a
    // file is bad input, with its own exit code. Zero is refused for the entity store, though it
    // is what create itself sends for other budgets.
    const Case cases[] = {
        {{"env", "create", "default"},
         "error: Environment name 'default' is reserved for default values. Choose another name.\n"},
        {{"env", "create", "x", "--entity-store-bytes", "0"},
         "error: --entity-store-bytes must be a size above zero, such as 512MiB.\n"},
        {{"env", "create", "x", "--events-bytes", "lots"},
         "error: 'lots' isn't a size: write --events-bytes as bytes with an optional unit, such as 512MiB or "
         "3GiB.\n"},
        {{"env", "create", "x", "--offline-start-max-age", "soon"},
         "error: 'soon' isn't a duration: write --offline-start-max-age as a number and a unit, such as 30s, "
         "10m, "
         "12h or 7d.\n"},
        {{"env", "create", "x", "--trusted-certificates", "missing.pem"},
         "error: Certificate file 'missing.pem' doesn't exist.\n"},
        // Read as every certificate file: what is there but no regular file is refused as such.
        {{"env", "create", "x", "--trusted-certificates", "."},
         "error: Can't read '.': Is a directory.\n",
         ExitCodes::kBadInput},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // A new hub for each case, so that the check for no requests speaks of this case alone.
        OnEnvironmentHub on;
        const auto run = on.Run(c.words);
        EXPECT_EQ(run.ExitCode, c.code);
        // Not even the target line is printed, as the refusal comes before the command reaches for
        // the hub.
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, c.error);
        EXPECT_TRUE(on.hub.Requests().empty());
    }

    // create has no --yes: after a certificate file it is an unrecognized word, never a file.
    {
        OnEnvironmentHub on;
        on.shell.WriteFile("a.pem", kPemA);
        // The option can take several files in a row, so --yes stands where another file name
        // could. It must be reported as an unknown word and not looked up as a missing file.
        const auto run = on.Run({"env", "create", "qa", "--trusted-certificates", "a.pem", "--yes"});
        EXPECT_EQ(run.ExitCode, ExitCodes::kUsage);
        // Just the start is compared, which leaves room for further text after the first line.
        EXPECT_TRUE(run.Error.starts_with("error: Unrecognized command or argument '--yes'.\n")) << run.Error;
        EXPECT_EQ(run.Error.find("Certificate file"), std::string::npos) << run.Error;
        EXPECT_TRUE(on.hub.Requests().empty());
    }

    OnEnvironmentHub on;
    // Both commands run against the same hub, and the check after the loop covers them together.
    for (const auto& words : {std::vector<std::string>{"env", "create", "x", "--order", "ten"},
                              std::vector<std::string>{"env", "create", "Dev"}}) {
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, ExitCodes::kUsage);
        // The last word tells the cases apart: for "ten" the full sentence is expected, for "Dev"
        // it is enough that the error quotes the refused name.
        EXPECT_NE(run.Error.find(words.back() == "ten"
                                     ? "error: 'ten' isn't a whole number. Give --order a whole number."
                                     : "'Dev'"),
                  std::string::npos)
            << run.Error;
    }
    EXPECT_TRUE(on.hub.Requests().empty());
}

// The hub, not the client, finds out that the name is taken: create sends its PUT without reading
// first and turns the 409 into advice. That is why the target line has already been printed.
TEST(EnvironmentCreate, ANameTakenIsRefusedWithTheCommandThatChangesIt) {
    OnEnvironmentHub on;
    on.hub.On("PUT", "/api/v1/environments/dev", HubReply::Json(409, R"({"name":"dev"})"));

    const auto run = on.Run({"env", "create", "dev"});

    EXPECT_EQ(run.ExitCode, ExitCodes::kConflict);
    EXPECT_EQ(run.Out, on.Target("dev"));
    EXPECT_EQ(run.Error,
              "error: Environment 'dev' already exists.\n"
              "       Choose another name.\n"
              "       To change it instead, run:\n"
              "         duvran env set dev\n");
}

// Giving --runs-bytes makes create read the hub's version before it writes. The cases sit on both
// sides of the limit: 2026.2.1 is refused and 2026.2.2 accepted, and a hub that answers 404 for
// its version counts as older.
TEST(EnvironmentCreate, TheScheduleRunsBudgetNeedsARecentHub) {
    struct Case {
        const char* name;
        HubReply version;
        int exitCode;
    };
    const Case cases[] = {
        {"an older release", Version("2026.2.1"), ExitCodes::kUsage},
        {"a hub without a version route", HubReply::Status(404), ExitCodes::kUsage},
        {"the first release with it", Version("2026.2.2"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnEnvironmentHub on;
        on.hub.On("GET", std::string(kVersion), c.version);
        // Set for the refused cases too, so a write sent by mistake would be answered normally and
        // show up in the list of requests.
        on.hub.On("PUT", std::string(kEnvironment), Saved());

        const auto run = on.Run({"env", "create", "x", "--runs-bytes", "1GiB"});

        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        if (c.exitCode == 0) {
            // The closing brace is part of the search: the schedule runs budget has to come last
            // among the budgets.
            EXPECT_NE(on.Put().find(R"("runsBytes":)" + GiB(1) + "}"), std::string::npos) << on.Put();
            continue;
        }
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error,
                  "error: The schedule runs budget can't be set: this installation runs a release before "
                  "2026.2.2.\n"
                  "       Upgrade Duvran to set it.\n");
        // The version is the one thing asked for; the write must not follow.
        EXPECT_EQ(Sent(on.hub), std::vector<std::string>{"GET " + std::string(kVersion)});
    }
}

// A stored spec with every member set, an unknown one among them.
const std::string kFullSpec =
    R"({"displayName":"Dev","order":3,"isProduction":true,"protection":{"allowSecretReveal":true,"allowLatestVersion":false,"startOffline":false,"offlineStartMaxAge":"1d","zp":1},"budgets":{"eventsBytes":)" +
    GiB(2) +
    R"(,"entityEventsBytes":0,"entityStoreBytes":1073741824,"deadLetterBytes":0,"idempotencyBytes":0,"zb":"b"},"trustedCertificates":["PEM-A"],"launchDefaults":{"jvmOptions":["-Xmx1g"]},"zz":{"a":1.50}})";

// The write replaces the whole spec, so whatever the client fails to send back would be lost. Each
// case therefore compares the full body, including members the client doesn't know (zp, zb and
// zz).
TEST(EnvironmentSet, SendsTheStoredDocumentBackWithWhatTheOptionsChange) {
    // Same values as kFullSpec, but offlineStartMaxAge now stands before startOffline: known
    // members are written in the client's own order, and the unknown ones follow with their text
    // kept, such as 1.50.
    const std::string sentBack =
        R"({"displayName":"Dev","order":3,"isProduction":true,"protection":{"allowSecretReveal":true,"allowLatestVersion":false,"offlineStartMaxAge":"1d","startOffline":false,"zp":1},"budgets":{"eventsBytes":)" +
        GiB(2) +
        R"(,"entityEventsBytes":0,"entityStoreBytes":1073741824,"deadLetterBytes":0,"idempotencyBytes":0,"zb":"b"},"trustedCertificates":["PEM-A"],"launchDefaults":{"jvmOptions":["-Xmx1g"]},"zz":{"a":1.50}})";
    const auto replaced = [](std::string body, std::string_view from, std::string_view to) {
        // Changes the first match. If the fragment isn't there, find gives npos and replace
        // throws, so a mistyped fragment can't pass as an unchanged body.
        body.replace(body.find(from), from.size(), to);
        return body;
    };
    // Starts from the unchanged body for each call, so a case shows just the fragment that its
    // options alter.
    const auto changed = [&](std::string_view from, std::string_view to) { return replaced(sentBack, from, to); };
    // Null elements of the stored lists and maps, which this client reads as absent ones.
    const auto withNulls = [&](const std::string& body) {
        // Used on both the stored spec and the expected body, so a null that was dropped or turned
        // into an empty string on the way would show as a difference.
        return replaced(replaced(body, R"("trustedCertificates":["PEM-A"])", R"("trustedCertificates":["PEM-A",null])"),
                        R"("launchDefaults":{"jvmOptions":["-Xmx1g"]})",
                        R"("launchDefaults":{"properties":{"k":null},"jvmOptions":[null,"-Xmx1g"]})");
    };
    struct Case {
        const char* name;
        std::string stored;
        std::vector<std::string> words;
        // The exact body of the PUT, member order included.
        std::string sent;
        // Budgets that aren't stored may lower what the hub holds, so their streams are read.
        bool streamsRead = false;
    };
    // Empty values differ by option: an empty display name removes the stored one, an empty
    // offline start limit keeps it. Raising events from 2 GiB to 4 GiB needs no look at the
    // streams. A stored entity store of 0 goes back as 0, although the option refuses 0; the 512
    // MiB of a new environment are filled in when the spec has no budgets at all. Missing
    // protection members become false, except startOffline, which becomes true.
    const Case cases[] = {
        {"no option writes the stored values back", kFullSpec, {}, sentBack},
        {"null elements go back as null", withNulls(kFullSpec), {"--order", "3"}, withNulls(sentBack)},
        {"a raised events budget changes only that",
         kFullSpec,
         {"--events-bytes", "4GiB"},
         changed(R"("eventsBytes":)" + GiB(2), R"("eventsBytes":)" + GiB(4))},
        {"an empty display name removes it",
         kFullSpec,
         {"--display-name", ""},
         changed(R"("displayName":"Dev",)", "")},
        {"an empty offline start limit keeps the stored one",
         kFullSpec,
         {"--offline-start-max-age", ""},
         sentBack},
        {"options that change the protection and the order",
         kFullSpec,
         {"--order", "5", "--allow-secret-reveal", "false", "--start-offline", "--offline-start-max-age",
          "2h"},
         changed(
             R"("order":3,"isProduction":true,"protection":{"allowSecretReveal":true,"allowLatestVersion":false,"offlineStartMaxAge":"1d","startOffline":false)",
             R"("order":5,"isProduction":true,"protection":{"allowSecretReveal":false,"allowLatestVersion":false,"offlineStartMaxAge":"2h","startOffline":true)")},
        {"a protection without startOffline sends true; no order sends 1",
         R"({"protection":{"allowSecretReveal":false},"budgets":{"entityStoreBytes":0}})",
         {"--allow-latest"},
         R"({"order":1,"isProduction":false,"protection":{"allowSecretReveal":false,"allowLatestVersion":true,"startOffline":true},"budgets":{"eventsBytes":0,"entityEventsBytes":0,"entityStoreBytes":0,"deadLetterBytes":0,"idempotencyBytes":0}})",
         true},
        {"a spec without budgets gets the new environment's entity store",
         R"({"order":2})",
         {},
         R"({"order":2,"isProduction":false,"protection":{"allowSecretReveal":false,"allowLatestVersion":false,"startOffline":true},"budgets":{"eventsBytes":0,"entityEventsBytes":0,"entityStoreBytes":536870912,"deadLetterBytes":0,"idempotencyBytes":0}})",
         true},
        {"launch defaults removed",
         kFullSpec,
         {"--no-launch-defaults"},
         changed(R"(,"launchDefaults":{"jvmOptions":["-Xmx1g"]})", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnEnvironmentHub on;
        on.hub.On("GET", std::string(kEnvironment), StoredX(c.stored));
        // An empty list means that no events are held, so the cases that read the streams go on to
        // write without a question.
        on.hub.On("GET", std::string(kStreams), HubReply::Json(200, R"({"items":[]})"));
        on.hub.On("PUT", std::string(kEnvironment), Saved());
        std::vector<std::string> words{"env", "set", "x"};
        words.insert(words.end(), c.words.begin(), c.words.end());

        const auto run = on.Run(words);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The note about the next start belongs to a change of launch defaults. Other cases send
        // stored launch defaults back too, and must not print it.
        const bool launch = c.words == std::vector<std::string>{"--no-launch-defaults"};
        EXPECT_EQ(run.Out,
                  on.Target("x") + "environment x updated (revision 8)\n" +
                      (launch ? "Launch defaults apply at each deployment's next start in environment 'x'.\n"
                                "\n"
                                "To restart a deployment now:\n"
                                "  duvran restart <project>/<integration> --env x\n"
                              : ""));
        EXPECT_EQ(run.Error, "");
        std::vector<std::string> sent{"GET " + std::string(kEnvironment)};
        if (c.streamsRead) sent.push_back("GET " + std::string(kStreams));
        sent.push_back("PUT " + std::string(kEnvironment));
        // The order matters: what the write depends on is read before it. The test stops here on a
        // difference, so the check of the last request has one to look at.
        ASSERT_EQ(Sent(on.hub), sent);
        EXPECT_EQ(on.Put(), c.sent);
        // The revision that was read goes out with the write, quotes included, so the hub can
        // refuse it if someone else saved in between.
        EXPECT_EQ(on.hub.Requests().back().Header("If-Match"), "\"7\"");
    }
}

// One --launch-property takes several pairs. The stored camel.main.shutdownTimeout and the given
// camel.main.shutdown-timeout are two spellings of one setting: the new one replaces the old, so
// 60 is sent and 90 is gone, rather than both being stored.
TEST(EnvironmentSet, ALaunchPropertyIsStoredAndAppliesAtTheNextStart) {
    OnEnvironmentHub on;
    // kStoredBudgets leaves its object open, so the text after it has to begin with the closing
    // brace. This allows a test to add a further budget before closing it.
    on.hub.On("GET", std::string(kEnvironment),
              StoredX(R"({"order":1,)" + std::string(kStoredBudgets) +
                      R"(},"launchDefaults":{"properties":{"camel.main.shutdownTimeout":"90"}}})"));
    on.hub.On("PUT", std::string(kEnvironment), Saved());

    const auto run =
        on.Run({"env", "set", "x", "--launch-property", "a=1", "camel.main.shutdown-timeout=60"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, on.Target("x") +
                           "environment x updated (revision 8)\n"
                           "Launch defaults apply at each deployment's next start in environment 'x'.\n"
                           "\n"
                           "To restart a deployment now:\n"
                           "  duvran restart <project>/<integration> --env x\n");
    // The search runs to the closing braces, so a leftover property under the old spelling would
    // make it fail. Values are sent as strings, even 60.
    EXPECT_NE(
        on.Put().find(R"("launchDefaults":{"properties":{"a":"1","camel.main.shutdown-timeout":"60"}})"),
        std::string::npos)
        << on.Put();
}

// What the words alone refuse is refused before the stored environment is read: nothing is sent.
TEST(EnvironmentSet, RefusesWhatItsWordsRefuseBeforeTheRead) {
    struct Case {
        std::vector<std::string> words;
        std::string error;
    };
    // The texts match those of create for the shared options. In "=y" the key is empty, and in
    // "1QB" the number is fine but the unit unknown.
    const Case cases[] = {
        {{"--launch-property", "=y"},
         "error: '=y' isn't KEY=VALUE. Write --launch-property as a Camel setting and its value, such as "
         "camel.main.shutdownTimeout=90.\n"},
        {{"--entity-store-bytes", "0"},
         "error: --entity-store-bytes must be a size above zero, such as 512MiB.\n"},
        {{"--idempotency-bytes", "1QB"},
         "error: '1QB' isn't a size: write --idempotency-bytes as bytes with an optional unit, such as "
         "512MiB or "
         "3GiB.\n"},
        {{"--trusted-certificates", "gone.pem"}, "error: Certificate file 'gone.pem' doesn't exist.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        OnEnvironmentHub on;
        // The read would succeed if it were made, so the empty list of requests below comes from
        // the refusal and not from a missing reply.
        on.hub.On("GET", std::string(kEnvironment), StoredX(kFullSpec));
        std::vector<std::string> words{"env", "set", "x"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, ExitCodes::kUsage);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, c.error);
        EXPECT_EQ(Sent(on.hub), std::vector<std::string>{});
    }

    // The contrast to the cases above: the words are fine, so the environment is read, and the
    // hub's 404 ends the command before any write.
    OnEnvironmentHub on;
    on.hub.On("GET", std::string(kEnvironment),
              HubReply::Json(404, R"({"code":"not_found","detail":"No such environment."})"));
    const auto run = on.Run({"env", "set", "x"});
    EXPECT_EQ(run.ExitCode, ExitCodes::kNotFound);
    EXPECT_EQ(Sent(on.hub), std::vector<std::string>{"GET " + std::string(kEnvironment)});
}

// On create, an older hub makes the budget an error, because the user asked for it. Here it merely
// comes along with the stored document, so the command drops it, says so and saves the rest.
TEST(EnvironmentSet, AStoredScheduleRunsBudgetIsLeftOutForAnOlderHub) {
    // The two closing braces end the budgets, which kStoredBudgets left open, and the spec.
    const std::string stored =
        R"({"order":1,)" + std::string(kStoredBudgets) + R"(,"runsBytes":)" + GiB(1) + "}}";
    struct Case {
        const char* name;
        HubReply version;
        // Expected on the error output; empty means that the budget is kept.
        std::string note;
    };
    // With a known version the note names it, 2026.2.1; after a 404 there is none to name, so it
    // speaks of a release before 2026.2.2.
    const Case cases[] = {
        {"an older release", Version("2026.2.1"),
         "This installation runs 2026.2.1, which has no schedule runs budget, so the environment will be "
         "saved "
         "without it.\n"},
        {"a hub without a version route", HubReply::Status(404),
         "This installation runs a release before 2026.2.2, which has no schedule runs budget, so the "
         "environment "
         "will be saved without it.\n"},
        {"a recent hub", Version("2026.3.0"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnEnvironmentHub on;
        on.hub.On("GET", std::string(kEnvironment), StoredX(stored));
        on.hub.On("GET", std::string(kVersion), c.version);
        on.hub.On("PUT", std::string(kEnvironment), Saved());

        const auto run = on.Run({"env", "set", "x"});

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, on.Target("x") + "environment x updated (revision 8)\n");
        EXPECT_EQ(run.Error, c.note);
        // The version is asked for after the environment, since the stored spec is what shows that
        // a schedule runs budget is there.
        EXPECT_EQ(Sent(on.hub), (std::vector<std::string>{"GET " + std::string(kEnvironment),
                                                          "GET " + std::string(kVersion),
                                                          "PUT " + std::string(kEnvironment)}));
        // Ties the two together: the budget is in the body exactly when no note was printed, so it
        // can't be dropped silently.
        EXPECT_EQ(on.Put().find("runsBytes") != std::string::npos, c.note.empty()) << on.Put();
    }
}

// Stored x with the events budget given (none when empty), and its events stream holding `held` bytes under
// the limit `max` with one replica.
struct Lowering {
    // JSON text and not a number, because two states must stay apart: "0" is a stored default,
    // while an empty string leaves the member out of the spec.
    std::string storedEvents;
    std::int64_t held;
    // What the stream is limited to now. It takes the place of the stored budget when that is 0 or
    // missing.
    std::int64_t max;
    // The options put after "env set x"; empty when a test writes out the command itself.
    std::vector<std::string> words;
};

// Call it before the command runs. It sets replies for the environment, its streams and the write.
void OnLoweringHub(OnEnvironmentHub& on, const Lowering& lowering) {
    on.hub.On(
        "GET", std::string(kEnvironment),
        StoredX(R"({"order":1,"budgets":{)" +
                (lowering.storedEvents.empty() ? "" : R"("eventsBytes":)" + lowering.storedEvents + ",") +
                R"("entityEventsBytes":0,"entityStoreBytes":1,"deadLetterBytes":0,"idempotencyBytes":0}})"));
    // Another stream comes first with 1 byte, so the events stream has to be found by its name and
    // not by its place.
    on.hub.On("GET", "/api/v1/environments/x/streams",
              HubReply::Json(200, R"({"items":[{"stream":"entities","bytes":1},{"stream":"events","bytes":)" +
                                      std::to_string(lowering.held) + R"(,"maxBytes":)" +
                                      std::to_string(lowering.max) + R"(,"replicas":1}]})"));
    on.hub.On("PUT", std::string(kEnvironment), Saved());
}

// Events are deleted when the new budget is below what the stream holds, so that is what decides
// about the question. The stored budget decides earlier, whether the streams need to be read at
// all.
TEST(EnvironmentSet, AsksBeforeALoweredBudgetDeletesEvents) {
    // Ends in a space and no line break, so whatever the command prints next follows on the same
    // line of the captured output.
    const std::string question = "Lower and delete them? [y/N] ";
    struct Case {
        const char* name;
        Lowering lowering;
        std::optional<std::string> typed;
        std::string said;  // between the target line and the question
        bool streamsRead;
        bool written;
    };
    // From 4 GiB to 1 GiB with 3 GiB held deletes events, so it asks; to 2 GiB with 1 GiB held it
    // reads the streams but doesn't ask. An option of 0 is weighed as the default of 2 GiB, below
    // the 5 GiB held. Over a stored 0 the stream's limit counts: with a limit of 2 GiB and 1.5 GiB
    // held, 1 GiB asks and 3 GiB doesn't. Where no question is due, "n" is typed, so an unexpected
    // one would stop the write.
    const Case cases[] = {
        {"below what is held",
         {GiB(4), 3 * kGiB, 4 * kGiB, {"--events-bytes", "1GiB"}},
         "n\n",
         "Environment 'x' has 3 GiB of events, so lowering the budget to 1 GiB deletes the oldest events at "
         "once.\n",
         true,
         false},
        {"the default below what is held, answered yes",
         {GiB(10), 5 * kGiB, 10 * kGiB, {"--events-bytes", "0"}},
         "yes\n",
         "Environment 'x' has 5 GiB of events, so lowering the budget to 2 GiB deletes the oldest events at "
         "once.\n",
         true,
         true},
        {"--yes answers for the user",
         {GiB(4), 3 * kGiB, 4 * kGiB, {"--events-bytes", "1GiB", "-y"}},
         std::nullopt,
         "Environment 'x' has 3 GiB of events, so lowering the budget to 1 GiB deletes the oldest events at "
         "once.\n",
         true,
         true},
        {"above what is held", {GiB(4), kGiB, 4 * kGiB, {"--events-bytes", "2GiB"}}, "n\n", "", true, true},
        {"a stored default isn't lowered",
         {"0", 5 * kGiB, 10 * kGiB, {"--events-bytes", "0"}},
         "n\n",
         "",
         false,
         true},
        {"a size below a stored default that the stream holds more than",
         {"0", 3 * kGiB / 2, 2 * kGiB, {"--events-bytes", "1GiB"}},
         "n\n",
         "Environment 'x' has 1.5 GiB of events, so lowering the budget to 1 GiB deletes the oldest events "
         "at once.\n",
         true,
         false},
        {"a size above a stored default",
         {"0", 3 * kGiB / 2, 2 * kGiB, {"--events-bytes", "3GiB"}},
         "n\n",
         "",
         true,
         true},
        {"without a stored budget the stream's limit counts",
         {"", 3 * kGiB, 2 * kGiB, {"--events-bytes", "1GiB"}},
         "n\n",
         "Environment 'x' has 3 GiB of events, so lowering the budget to 1 GiB deletes the oldest events at "
         "once.\n",
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnEnvironmentHub on(c.typed);
        OnLoweringHub(on, c.lowering);
        std::vector<std::string> words{"env", "set", "x"};
        words.insert(words.end(), c.lowering.words.begin(), c.lowering.words.end());

        const auto run = on.Run(words);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // With -y the warning is still printed, but the question is not.
        const bool asked = !c.said.empty() && c.typed;
        EXPECT_EQ(run.Out, on.Target("x") + c.said + (asked ? question : "") +
                               (c.written ? "environment x updated (revision 8)\n" : ""));
        // Answering no is a choice and not a failure: the exit code stays 0, and the error output
        // says that nothing was changed.
        EXPECT_EQ(run.Error, c.written ? "" : "Nothing was changed.\n");
        std::vector<std::string> sent{"GET " + std::string(kEnvironment)};
        if (c.streamsRead) sent.push_back("GET /api/v1/environments/x/streams");
        if (c.written) sent.push_back("PUT " + std::string(kEnvironment));
        EXPECT_EQ(Sent(on.hub), sent);
    }
}

// Nothing typed means no terminal. Rather than taking silence for yes or no, the command fails as
// a usage error and repeats the user's own command with -y added, ready to run.
TEST(EnvironmentSet, ALoweredBudgetWithoutATerminalNeedsYes) {
    OnEnvironmentHub on;
    // The options are left empty here because the command is written out in full on the next line.
    OnLoweringHub(on, {GiB(4), 3 * kGiB, 4 * kGiB, {}});
    const auto run = on.Run({"env", "set", "x", "--events-bytes", "1GiB"});
    EXPECT_EQ(run.ExitCode, ExitCodes::kUsage);
    EXPECT_EQ(run.Error,
              "error: Can't ask for confirmation: no terminal.\n"
              "       To confirm, run:\n"
              "         duvran env set x --events-bytes 1GiB -y\n");
    EXPECT_EQ(on.Put(), "");
}

// A change of trusted certificates restarts the started deployments, so they are listed and the
// user is asked before the write.
TEST(EnvironmentSet, AsksBeforeTrustedCertificatesRestartDeployments) {
    // The stopped shop.old must not be named in the question. The ids use a dot, while the output
    // writes project and integration with a slash: shop.orders becomes shop/orders.
    const std::string deployments =
        R"({"items":[{"id":"shop.orders","spec":{"state":"started"}},{"id":"shop.old","spec":{"state":"stopped"}},{"id":"ops.sync","spec":{"state":"started"}}]})";
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string deployments;
        std::optional<std::string> typed;
        std::string said;
        std::string sentCertificates;  // empty: nothing written
    };
    // A capital Y counts as yes. With none started there is nothing to confirm, so the command
    // goes through without a terminal. When both options are given, removal wins, and it sends an
    // empty list instead of leaving the member out.
    const Case cases[] = {
        {"started deployments, answered no",
         {"--trusted-certificates", "a.pem"},
         deployments,
         "no\n",
         "Saving restarts these deployments in environment 'x': shop/orders, ops/sync.\n"
         "Save and restart them? [y/N] ",
         ""},
        {"started deployments, answered y",
         {"--trusted-certificates", "a.pem"},
         deployments,
         "Y\n",
         "Saving restarts these deployments in environment 'x': shop/orders, ops/sync.\n"
         "Save and restart them? [y/N] ",
         R"(["-----BEGIN CERTIFICATE-----\nQg==\n-----END CERTIFICATE-----"])"},
        {"none started",
         {"--trusted-certificates", "a.pem"},
         R"({"items":[{"id":"a.b","spec":{"state":"stopped"}}]})",
         std::nullopt,
         "No deployments to restart in environment 'x'.\n",
         R"(["-----BEGIN CERTIFICATE-----\nQg==\n-----END CERTIFICATE-----"])"},
        {"removing wins over certificates given",
         {"--no-trusted-certificates", "--trusted-certificates", "a.pem"},
         deployments,
         "y\n",
         "Saving restarts these deployments in environment 'x': shop/orders, ops/sync.\n"
         "Save and restart them? [y/N] ",
         "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnEnvironmentHub on(c.typed);
        on.shell.WriteFile("a.pem", kPemB);
        // The stored certificate OLD must be gone afterwards: given certificates replace the list
        // and aren't added to it.
        on.hub.On(
            "GET", std::string(kEnvironment),
            StoredX(R"({"order":1,)" + std::string(kStoredBudgets) + R"(},"trustedCertificates":["OLD"]})"));
        on.hub.On("GET", "/api/v1/environments/x/deployments", HubReply::Json(200, c.deployments));
        on.hub.On("PUT", std::string(kEnvironment), Saved());
        std::vector<std::string> words{"env", "set", "x"};
        words.insert(words.end(), c.words.begin(), c.words.end());

        const auto run = on.Run(words);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The removal case expects "[]", which is text too and so counts as written.
        const bool written = !c.sentCertificates.empty();
        EXPECT_EQ(run.Out, on.Target("x") + c.said + (written ? "environment x updated (revision 8)\n" : ""));
        EXPECT_EQ(run.Error, written ? "" : "Nothing was changed.\n");
        if (written) {
            // The value searched for includes the list's brackets, so a certificate left over
            // beside the new one would be found out.
            EXPECT_NE(on.Put().find(R"("trustedCertificates":)" + c.sentCertificates), std::string::npos)
                << on.Put();
        } else {
            EXPECT_EQ(on.Put(), "");
        }
    }
}

// Here --yes doesn't help: it answers the question, but without the list the command can't say
// what would restart. The hub's 403 becomes the exit code for access, and no write follows.
TEST(EnvironmentSet, AnUnreadableDeploymentListStopsTheWrite) {
    OnEnvironmentHub on;
    on.hub.On("GET", std::string(kEnvironment), StoredX(R"({"order":1})"));
    on.hub.On("GET", "/api/v1/environments/x/deployments",
              HubReply::Json(403, R"({"code":"forbidden","detail":"No."})"));
    const auto run = on.Run({"env", "set", "x", "--no-trusted-certificates", "--yes"});
    EXPECT_EQ(run.ExitCode, ExitCodes::kAccess);
    EXPECT_EQ(on.Put(), "");
}

// Tests the first step on its own: from the stored budgets alone, could this value be lower than
// what the hub has now? A true answer means that it may be, not that it is.
TEST(EnvironmentWrites, MayLower) {
    // One budget with a real size and one stored as the default, 0; deadLetterBytes is left out on
    // purpose for the case without a stored number.
    const json::Value stored = json::Value(json::Value::Object{{"eventsBytes", json::Value::Number(100)},
                                                               {"runsBytes", json::Value::Number(0)}});
    struct Case {
        const char* name;
        // Null stands for a spec without budgets. The other cases point to the object above, which
        // outlives them.
        const json::Value* stored;
        std::string_view member;
        std::int64_t value;
        bool lowers;
    };
    // Against a stored 100, 99 may lower and 100 doesn't. A value of 0 isn't compared as a number:
    // it means the default, whose size isn't known here, so over 100 it may lower, but over
    // another 0 nothing changes. A stored 0 or a missing number leaves the present limit unknown,
    // so even 500 may lower it.
    const Case cases[] = {
        {"no stored budgets", nullptr, "eventsBytes", 500, true},
        {"no stored number", &stored, "deadLetterBytes", 500, true},
        {"below the stored number", &stored, "eventsBytes", 99, true},
        {"the stored number", &stored, "eventsBytes", 100, false},
        {"the default below a stored number", &stored, "eventsBytes", 0, true},
        {"the default over the default", &stored, "runsBytes", 0, false},
        {"a number may lower a stored default", &stored, "runsBytes", 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EnvironmentWrites::MayLower(c.stored, c.member, c.value), c.lowers);
    }
}

}  // namespace
}  // namespace duvran::cli
